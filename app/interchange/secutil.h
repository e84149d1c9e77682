#pragma once
// Access questions asked before registering servers and writing paths. On
// this system they are answered by the file permissions and the user's
// identity: no helper library is loaded.
#include "core/types.h"

// Records whether the access helper is asked (the system has access control);
// gives whether the answers are available.
Flag16 LoadSecurityUtil(int isNtClass);
void UnloadSecurityUtil();
// Opens a folder the user owns to the members of its group (read, write and
// enter); 1 when it was done.
Flag16 AccessGrantPath(const char* path);
// Whether the user may write the path (an existing file or folder, or a new
// name in a folder the user may write). 1 with the answer in `allowed`.
Flag16 AccessCanWritePath(const char* path, Flag16* allowed);
// Whether the user is the administrator (root). 1 with the answer in `isAdmin`.
Flag16 AccessIsAdministrator(Flag16* isAdmin);
