#pragma once
// MenuItemInfoByHandler and MenuItemInfoByID over the frame's menus: an
// item's state, texts and numbers. The frame installs them at its start (off
// restores the library's "not available"); without windows there are no
// menus, and every item is unknown.

// Installs or removes the two functions.
void MenuFunctionsInstall(int on);
