// The least of the script run time that the core needs until the compiled
// program loader owns it.
#include "kestrel_lib/apprec.h"

namespace {
AppRec* gRunning = nullptr;
}

AppRec* RunningApp() { return gRunning; }
void SetRunningApp(AppRec* app) { gRunning = app; }

Flag16 CodeSeek(AppRec* program, ProcFrame* frame, std::int32_t position) {
    if (!program || !frame || position < 0) return 0;
    frame->codePos = position;
    return 1;
}

std::int32_t CodeTell(AppRec* program, ProcFrame* frame) {
    if (!program || !frame) return 0;
    return frame->codePos;
}
