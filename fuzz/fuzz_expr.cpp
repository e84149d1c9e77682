// Fuzzes the Kestrel expression compiler: the text is compiled, evaluated,
// and its compiled code turned back into text.
#include <cstdlib>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "kestrel/expr.h"
#include "values/value.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        const char* seeds[] = {
            "1 + 2 * (3 - 4) / 5 Mod 6 \\ 7 ^ 2",
            "\"a\" + \"b\" & Str$(12.5) & Format$(1234.5, \"#,###.00\")",
            "Upper$(Left$(\"hello\", 3)) = \"HEL\" And Not (1 > 2) Or 3 <= 4",
            "Round(Sqr(2), 0.01) + Abs(-3) + Int(2.7) + Fix(-2.7)",
            "Len(Space$(10)) + InStr(1, \"abc\", \"c\") + Asc(Chr$(65))",
            "StringToDate(\"20240228\") + 1",
            "CurDate() > NumberToDate(20000101)",
            "Mid$(\"abcdef\", 2, 3) Like \"b%\"",
            "-(-(-1)) + +2 - 1e308 * 10",
            "CreatePoint(1, 2)",
            "ObjectGeography(CreateLine(0, 0, 1, 1), 1)",
        };
        int i = 0;
        for (const char* s : seeds) FuzzWriteSeed(("e" + std::to_string(i++)).c_str(), s);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string text(reinterpret_cast<const char*>(data), size);
    ExprCode code = nullptr;
    std::uint8_t cls = 0;
    // Success alone is not enough: the code pointer is tested too, since all the steps below use
    // it.
    if (CompileExpressionText(text.c_str(), &code, &cls) && code) {
        // Zeroed first because the evaluator's result is not checked and FreeValue runs either
        // way.
        ValueCell v{};
        EvaluateExpression(code, &v);
        FreeValue(&v);
        int type = 0, width = 0;
        char buffer[512];
        ExpressionToText(code, &type, &width, buffer, sizeof buffer);
        // Freed last, since ExpressionToText still reads the code after evaluation.
        FreeExprCode(&code);
    }
    return 0;
}
