#pragma once
// Window text that comes from outside the session (a window pasted from the
// clipboard, which any program may own): it runs restricted to the statements
// a window's workspace text is made of. The whole text is looked at before
// any of it runs; while it runs, every statement is checked again (and the
// text a Run Command of it builds), its tables open read-only (a table whose
// rows come from a server not at all) and no function that reaches outside
// the program (a server, another program, a file it writes) may be called.
#include <string>

#include "core/types.h"
#include "kestrel/kwids.h"

// Looks at the whole text: 1 when it reads as window text; else 0 after the
// report (a statement that no window holds, a string not closed, brackets
// that do not match). Nothing runs.
Flag16 WindowTextCheck(const std::string& text);

// While one lives, the next statement run (the pasted text's) is restricted.
struct WindowTextRun {
    WindowTextRun();
    ~WindowTextRun();
    WindowTextRun(const WindowTextRun&) = delete;
    WindowTextRun& operator=(const WindowTextRun&) = delete;
};

// The statement runner tells where each run starts and ends (its depth).
void WindowTextRunStarts(int depth);
void WindowTextRunEnds(int depth);

// Whether the statements being run are restricted window text.
bool WindowTextRestricted();
// Whether the functions compiled now are held to window text's: in that text,
// or in what a table it opens runs (a view's or a saved query's statements).
bool WindowTextFunctionsRestricted();

// Whether a restricted run may run the statement that starts with the
// current token (its first keyword `first`, 0 for a name); 0 after the report.
Flag16 WindowTextAllowsStatement(KeywordId first, const char* name);

// Whether a restricted run may call the built-in function; 0 after the report.
Flag16 WindowTextAllowsFunction(const char* name);

// Lets the text a restricted statement runs (Run Command) run restricted too.
struct WindowTextCarry {
    WindowTextCarry();
    ~WindowTextCarry();
    WindowTextCarry(const WindowTextCarry&) = delete;
    WindowTextCarry& operator=(const WindowTextCarry&) = delete;

  private:
    int saved_;
};
