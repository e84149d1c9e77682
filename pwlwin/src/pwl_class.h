#pragma once
// Window classes the program owns: a class name with the procedure that
// answers every native message of its windows, as a native class would.
#include "pwlwin/src/pwl_window.h"

// The end of a class window, before its PWLM_NCDESTROY.
constexpr uint32_t kPwlClassMsgDestroy = 2;

using PwlClassProc = intptr_t (*)(PwlNwnd window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Registers a class name (compared without case) with its procedure. 1 when
// registered or already registered with the same procedure; 0 for an empty
// name or procedure, a name taken by another procedure, or a full table.
PwlFlag pwl_class_register(const char* name, PwlClassProc proc);
// Takes a class out of the table; windows already made keep their procedure.
PwlFlag pwl_class_unregister(const char* name);
// The procedure of a registered class, or null.
PwlClassProc pwl_class_find(const char* name);

// Makes a native control. A control of a registered class gets PWLM_CREATE
// from its procedure first and then every message the native side sends it;
// a creation answered with -1 destroys it again (null).
PwlNwnd pwl_class_create_control(const PwlNativeControl* c);
// The procedure of a window made by the above, or null.
PwlClassProc pwl_class_window_proc(PwlNwnd native);
// Hands a message to a class window's procedure. Its end (PWLM_NCDESTROY)
// is preceded by PWLM_DESTROY and forgets the window.
intptr_t pwl_class_deliver(PwlNwnd native, PwlClassProc proc, uint32_t msg, uintptr_t wparam,
                           intptr_t lparam);
