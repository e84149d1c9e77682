#pragma once
// The boxes and the dialog of the exit and close questions, apart from the
// table logic that asks them.
#include <string>

struct PwlWindow;

// Answers of the table dialog and of the workspace question.
enum : int { kAnsSave = 1, kAnsCancel = 2, kAnsSaveAll = 4, kAnsDiscard = 5, kAnsDiscardAll = 6 };
enum : int { kAskYes = 1, kAskCancel = 2, kAskNo = 4 };

// A resource text as a string (empty when the library has none).
std::string ExitText(int id);

// Yes, No and Cancel: kAskYes, kAskNo or kAskCancel.
int ExitAskYesNoCancel(const char* text);
// Save, Discard and (with allowCancel) Cancel: kAnsSave, kAnsDiscard or kAnsCancel.
int ExitAskSaveDiscard(const char* text, int allowCancel);
// The table dialog of an exit: Save, Save All, Discard, Discard All and Cancel.
int ExitTableDialog(const char* text);
void ExitErrorBox(const char* text);
// Brings a window (null: the frame) to the front, enabled first with enable.
void ExitRaiseWindow(PwlWindow* window, int enable);
// Whether the boxes answer by themselves (no display).
bool ExitNoUser();
