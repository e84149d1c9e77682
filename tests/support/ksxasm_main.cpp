// ksxasm LISTING OUTPUT.ksx: assembles a compiled Kestrel program.
#include <cstdio>
#include <string>

#include "tests/support/ksxasm.h"

// The exit status tells a calling script what happened: 2 for a wrong argument count, 1 when
// assembling failed, 0 when the output was made.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ksxasm LISTING OUTPUT.ksx\n");
        return 2;
    }
    std::string error;
    if (!ksxasm::AssembleFile(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "ksxasm: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
