#pragma once
// Helpers of the interpreter tests: run text with errors kept queued, read a
// clause from text, capture Print output.
#include <string>
#include <vector>

#include "core/errors.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"
#include "tests/support/testsupport.h"

// Keeps errors queued (display mode 2) for the life of the guard.
struct QueuedErrors {
    int previous;
    QueuedErrors() : previous(ErrGetDisplayMode()) {
        ErrClear();
        ErrSetDisplayMode(2);
    }
    ~QueuedErrors() {
        ErrSetDisplayMode(previous);
        ErrClear();
    }
};

// Puts the token cursor on `text` for a parser under test, inside a saved
// interpreter state.
struct TextCursor {
    InterpreterContext saved;
    explicit TextCursor(const char* text) {
        SaveInterpreterContext(&saved);
        LexBeginText(text);
        AdvanceToken();
    }
    ~TextCursor() { RestoreInterpreterContext(&saved); }
};

// Collects Print output while alive.
struct PrintCapture {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Sink(const char* text) { Lines().push_back(text); }
    PrintCapture() {
        Lines().clear();
        SetPrintOutput(Sink);
    }
    ~PrintCapture() { SetPrintOutput(nullptr); }
};
