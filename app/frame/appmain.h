#pragma once
// The program entry: the start-up record handed to the window layer, the
// command-line words and switches, the layer's application attributes and the
// run of its message loop.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PwlStartupRecord;
struct PwlWindow;

constexpr int kMaxCommandWords = 100;
constexpr int kMaxWordLength = 1027;

// Splits a command line into words: only blanks separate them, a double quote
// toggles quoting and stays part of the word. Counts the module path as the
// first word; `out` (may be null) receives the module path, then the words.
int SplitCommandLine(const char* commandLine, const char* modulePath, std::vector<std::string>* out);
// The command line's words with every file name converted from the system's
// UTF-8 to the system character set; a name the set cannot hold is reported
// (9793) and left out, and the answer is 0.
Flag16 CommandLineFromOs(int argc, char** argv, std::vector<std::string>* words);
// The command line as the layer keeps it: the words joined by blanks, a word
// with a blank in double quotes.
std::string JoinCommandLine(int argc, char** argv);

// Reads the switches of argv[1..]; the words are kept in FrameModesGet().
void ParseCommandLineSwitches(int argc, char** argv);
// Whether this run can and should show windows.
Flag16 FrameWantsWindows();

// Fills the start-up record (call-through entries, memory, error callback).
void FrameFillStartupRecord(PwlStartupRecord* record, const char* commandLine, int argumentCount);
// Begins the window layer with the program's record; 0 when it refused.
Flag16 FrameLayerBegin(const char* commandLine, int argumentCount);
void FrameLayerEnd();
void SetWindowLayerAttributes();
// Makes the frame (its creation runs the initialisation) without entering the loop.
Flag16 FrameAppStart();
// Runs the layer's message loop with the frame; returns when the program ends.
int RunApplication();
void ReportLayerFatal(int32_t code);
int CustomControlClassify(const char* className);

// What the program's entry adds to the frame's start: the libraries above
// the frame, started in every mode once the runtime runs (and stopped before
// it ends), and the service loop of an -Automation run.
struct ProgramParts {
    void (*start)();
    void (*stop)();
    int (*serveAutomation)();
    // -RegServer (1) and -UnregServer (0): writes or removes the registration
    // of the automation server and of the embeddable map object; the exit status.
    int (*registerServers)(int on);
};

// The whole program, one start for every mode: the runtime, the parts above
// the frame and the frame's initialisation, then windows when it can, the
// automation service with -Automation, otherwise the statement files run in
// the terminal. Gives the exit status.
int FrameProgramMain(int argc, char** argv, const ProgramParts* parts);
