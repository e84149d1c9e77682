// Number texts through the built program: a statement file of
// tests/data/kestrel_lib_stmt/run (tests/support/progcase.h).
#include "tests/support/progcase.h"

namespace {

TEST(NumbersThroughTheProgram, NegativeZeroPrintsAsZero) {
    ExpectProgramCase("kestrel_lib_stmt", "negative_zero", 0);
}

}  // namespace
