#pragma once
// Driving the map window's dialogs as a user would, for tests that also hold
// the map records (which cannot share a file with the window layer).
#include <functional>
#include <string>

struct PwlWindow;

// Each dialog that opens until DlgTestEnd is answered by `act`; DlgTestOpened
// counts them.
void DlgTestBegin(std::function<void(PwlWindow*)> act);
void DlgTestEnd();
int DlgTestOpened();

std::string DlgField(PwlWindow* dialog, int id);
void DlgType(PwlWindow* dialog, int id, const char* text);
// A button pressed (its control event follows at once); the close box.
void DlgClick(PwlWindow* dialog, int id);
void DlgCloseBox(PwlWindow* dialog);
bool DlgChecked(PwlWindow* dialog, int id);
int DlgListCount(PwlWindow* dialog, int id);
std::string DlgListText(PwlWindow* dialog, int id, int index);
int DlgListSelected(PwlWindow* dialog, int id);
// A line chosen in a list, as a click gives it.
void DlgListPick(PwlWindow* dialog, int id, int index);
