#pragma once
// The menu statements: Create Menu, Create Menu Bar, Alter Menu, Alter Menu
// Bar, Alter Menu Item and Menu Bar Show and Hide. They build definition
// texts (items joined by ";", each item "text[~id][?help][)command or
// )submenu]", the bar "BAR;)menu;)menu") and hand them to the frame's menus;
// a run without windows keeps the texts here instead. The frame installs
// them at its start in every mode.
#include <string>

#include "core/types.h"

// Installs the statements and the removal of a program's menu items as it
// ends (off restores the interpreter's "not available").
void MenuStatementsInstall(int on);
// The statements change the frame's menus (while it shows them) or the kept texts.
void MenuStatementsUseMenus(int on);

// The texts kept without a menu layer: a menu's items ("" when unknown) and
// the bar ("" for the standard one).
std::string MenuModelText(const char* name);
std::string MenuModelBar();
void MenuModelReset();
// The kept texts: an Alter Menu Item change (as the statement gives it), and
// the first item with an item ID that runs a command (its command and
// whether it is disabled); 0 when no such item is kept.
Flag16 MenuModelAlter(int key, int byId, int what, const char* text);
Flag16 MenuModelItemById(int id, int* command, int* disabled);
