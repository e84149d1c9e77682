#pragma once
// The statement window: a document window in which statements are typed and
// run, the current line or the selected lines with Enter (Ctrl+Enter starts
// a new line). Every statement the menus run is echoed into it. Typed
// statements run as statement text (the interactive variables of Dim); their
// errors are printed into the message window, and the window stays open.
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;

// The window (null until first shown or placed).
PwlWindow* StatementWindow();
// Makes the window (hidden) when it does not exist yet; null in a run
// without windows.
PwlWindow* StatementWindowEnsure();
// 1 shows, 0 hides, negative toggles; 0 when the window cannot be made.
Flag16 StatementWindowShow(int show);
Flag16 StatementWindowIsShown();
// Appends statement text as lines of its own at the end.
void StatementWindowEcho(const char* text);
// The whole text (lines end with "\n").
std::string StatementWindowText();
void StatementWindowSetText(const char* text);
// Selects characters first..last (last -1: the end).
void StatementWindowSelect(std::int32_t first, std::int32_t last);
// Runs what Enter runs, once: the line of the caret, or every line the
// selection touches. The caret first moves to a new line after them: the
// empty line that follows them, else one put in there.
Flag16 StatementWindowRunSelection();
// The lines of `text` that the selection first..last touches; a selection
// that ends at the start of a line leaves that line out. `end` (when given)
// receives where the last of those lines ends.
std::string StatementLinesAt(const std::string& text, std::int32_t first, std::int32_t last,
                             std::int32_t* end = nullptr);
// Where the caret goes after lines that end at `end`: the start of the
// empty line that follows them (*insert false), else `end`, where a line
// break goes in (*insert true).
std::int32_t StatementLineAfter(const std::string& text, std::int32_t end, bool* insert);
// Runs typed statement text; errors go to the message window. 1 when every statement ran.
Flag16 StatementTextRunTyped(const char* text);

void StatementWinEventHandler(PwlWindow* window, PwlEvent* event, void* record);
// The window's kind handler and the recording of statements; the uninstall
// removes them and the window.
void StatementWindowInstall(int install);
// Registers the statement window's table (0 takes it back).
void StatementKindInstall(int on);
