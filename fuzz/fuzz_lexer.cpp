// Fuzzes the Kestrel lexer on statement text: every token of the input is read.
#include <cstdlib>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"

// The bytes are copied into a string so the lexer gets terminated text, then read token by token
// with a keyword lookup on each one. Lexing runs between a save and a restore of the interpreter
// context, so one input's reading position does not carry into the next.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("l1",
                      "Print \"a \"\"quoted\"\" text\" & 12.5e3 & &H1F & &O17 ' a comment\n"
                      "Dim x As Integer : x = 2 <> 3 >= 4 <= 5\n");
        FuzzWriteSeed("l2",
                      "Create Table T (A Char(10), B Decimal(8, 2)) File \"t.tab\"\n"
                      "Select * From T Where A Like \"x%\" Into Q\n");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string text(reinterpret_cast<const char*>(data), size);
    InterpreterContext saved;
    SaveInterpreterContext(&saved);
    LexBeginText(text.c_str());
    AdvanceToken();
    // The bound ends the loop after size + 2 passes even if the lexer stops moving forward: 3
    // bytes allow n from 0 to 4.
    for (std::size_t n = 0; HaveToken() && n <= size + 1; ++n) {
        CurrentKeyword();
        AdvanceToken();
    }
    RestoreInterpreterContext(&saved);
    return 0;
}
