#pragma once
// A small assembler for compiled Kestrel programs (.ksx): a text listing in,
// the file's bytes out. Tests and examples make their programs with it.
//
// Listing (one item a line, '#' starts a comment, '#' and digits a keyword id):
//   version 780                 charset WindowsLatin1
//   global TYPE NAME [array N] [width W] [struct S] [byref]
//   struct S / member TYPE NAME [array N] [width W] [struct S] / end
//   library "path" / function NAME / end
//   proc NAME [result TYPE] [module M]
//     local ... | shared ...    (as global)
//     LABEL:
//     line N | source N | end_program | end_session [interactive]
//     call PROC (ARGS) | callrel PROC (ARGS) | calllib L F (ARGS)
//     assign VAR {EXPR} | replace VAR {EXPR} | result {EXPR} | cond {EXPR}
//     jt L | jf L | jmp L | ret | onerror L | onerror off | resume 1|2|3 [L]
//     stmt WORD {EXPR} "text" 12 #ID NAME ...   (a statement: keywords by word or id,
//                                  expressions, constants, names)
//     byte N ...                    (raw code bytes)
//   end
//   sources "a.kb" "b.kb"          (the source-file names of module 0)
// TYPE: string decimal integer smallint date logical float char pen brush
// symbol font struct, or a number. VAR: g:NAME, l:NAME or s:NAME, with
// subscripts [N]. ARGS: TYPE:VAR (by reference) or TYPE:{EXPR} (by value).
// EXPR is in postfix order. Items: numbers, "text", VAR, &VAR (a reference), @name, operators
// (+ - * / = <> < > <= >= and or not neg & ^), fn:INDEX/COUNT (built-in),
// (select ...) (a sub-select, in statement words), any:OP / all:OP after it,
// pcall:PROC/COUNT/TYPE[/ARGTYPES], pcallrel:..., lcall:L/F/COUNT/TYPE[/ARGTYPES]
// (ARGTYPES: TYPE.TYPE...), line:N.
#include <cstdint>
#include <string>
#include <vector>

namespace ksxasm {

struct Layout {
    // Where things landed (for tests that damage a file on purpose).
    std::uint32_t body = 0;
    std::uint32_t header = 0;
    std::vector<std::uint32_t> procHeaders;
};

bool Assemble(const std::string& text, std::vector<std::uint8_t>* out, std::string* error,
              Layout* layout = nullptr);
bool AssembleFile(const std::string& inPath, const std::string& outPath, std::string* error);

}  // namespace ksxasm
