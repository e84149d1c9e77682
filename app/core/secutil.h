#pragma once
// The binding of the access-control helper library (libovsecutil.so in the
// program's library folder): whether the user may write a path, whether the
// user is an administrator, and opening a folder to the users group. On a
// system without access control every question is answered yes without the
// helper.
#include "core/types.h"

// Records whether the system has access control; with it, the helper is
// loaded and its object made once, when a question first needs them.
void LoadSecurityUtil(int isNtClass);
// Releases the object and unloads the helper (at shut-down).
void UnloadSecurityUtil();
// Gives the users group access to a folder; 1 when it was done.
Flag16 AccessGrantPath(const char* path);
// Whether the user may write the path: 1 with the answer in `allowed` when
// the question could be asked.
Flag16 AccessCanWritePath(const char* path, Flag16* allowed);
// Whether the user is an administrator: 1 with the answer in `isAdmin`.
Flag16 AccessIsAdministrator(Flag16* isAdmin);
