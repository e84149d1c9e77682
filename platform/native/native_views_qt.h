#pragma once
// List views and tree views of the Qt driver: native_qt.cpp makes them as
// controls of the classes "SysListView32" and "SysTreeView32" and passes
// their operations here; they tell their parent through the driver.
#include <cstdint>

#include "platform/native/native.h"

class QString;
class QWidget;

// The widget of a view class (compared without regard to case), or null when
// cls names no view class.
QWidget* pwlViewCreate(PwlNwnd self, QWidget* host, const char* cls, uint32_t style);
// A PWLN_VW_ operation (or PWLN_CT_SET_REDRAW); -1 for an operation views do not know.
intptr_t pwlViewOp(QWidget* view, int op, intptr_t a);

// What the driver offers the views.
bool pwlNativeLive(PwlNwnd w);
// Copies the text as UTF-8 into out (cut to size, zero-ended); gives its full length.
int pwlNativeCopyText(const QString& text, char* out, int size);
// Sends PWLM_NOTIFY to the control's parent; the parent's answer, 0 when
// either is gone.
intptr_t pwlNativeNotifyParent(PwlNwnd control, PwlNativeNotify* n);
// The PWLK_ code of a Qt key, 0 for none.
uint32_t pwlNativeKeyCode(int qtKey);
