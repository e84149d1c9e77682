// The program's own edit controls.
#include "frame/editctl.h"

#include <new>

#include "core/errors.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

int gMarginLeft = 3, gMarginRight = 3;

}  // namespace

ProgEditCtl* CtlCreate(const PwlRect* rect, PwlWindow* parent, int32_t id, int multiLine) {
    if (!rect || !pwl_win_is_valid(parent)) return nullptr;
    auto* c = new (std::nothrow) ProgEditCtl;
    if (!c) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    PwlControlDef def{};
    def.type = kPwlCtlEdit;
    def.rect = *rect;
    def.title = const_cast<char*>("");
    def.word5 = id;
    def.flags = kPwlCtlNativeStyle;
    def.native_style = multiLine ? 0x443000C4 : 0x44000080;
    c->control = pwl_ctl_create_from_def(&def, parent, 0);
    if (!c->control) {
        delete c;
        return nullptr;
    }
    c->parent = parent;
    c->shown = 1;
    return c;
}

ProgEditCtl* CtlCreateFocused(const PwlRect* rect, PwlWindow* parent, int32_t id) {
    ProgEditCtl* c = CtlCreate(rect, parent, id, 0);
    CtlSetFocus(c, 1);
    return c;
}

void CtlDestroy(ProgEditCtl** control) {
    if (!control || !*control) return;
    if (pwl_win_is_valid((*control)->control)) pwl_win_destroy((*control)->control);
    delete *control;
    *control = nullptr;
}

void CtlHide(ProgEditCtl* c) {
    if (!c || !c->shown) return;
    c->shown = 0;
    pwl_win_enable(c->control, 0);
    pwl_win_show(c->control, 0);
}

void CtlShowAt(ProgEditCtl* c, const PwlRect* rect, int repaint) {
    if (!c) return;
    if (rect) pwl_win_move(c->control, rect);
    if (!c->shown) {
        c->shown = 1;
        pwl_win_show(c->control, 1);
        pwl_win_enable(c->control, 1);
        if (c->control->native) pwl_native_driver()->set_focus(c->control->native);
    }
    if (repaint) WinInvalidateRect(c->control, nullptr);
}

void CtlSetFocus(ProgEditCtl* c, int doIt) {
    if (c && c->shown && doIt && c->control->native) pwl_native_driver()->set_focus(c->control->native);
}

Flag16 CtlIsVisible(const ProgEditCtl* c) {
    return c ? c->shown : 0;
}

void CtlGetText(ProgEditCtl* c, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    if (c) pwl_win_get_title(c->control, buffer, size);
}

Flag16 EditCtlKeyChar(int32_t key, int ctrl, int32_t* character, uint32_t* keyData) {
    if (ctrl) return 0;
    if (key == 9) {
        *character = 9;
        *keyData = 0x000F0001;
        return 1;
    }
    if (key == 13) {
        *character = 10;
        *keyData = 0x401C0001;
        return 1;
    }
    return 0;
}

Flag16 EditCtlEventHandler(PwlWindow*, ProgEditCtl* c, PwlEvent* event) {
    if (!c || !event || event->kind != kPwlEvChar) return 0;
    int32_t ch = 0;
    uint32_t data = 0;
    if (!EditCtlKeyChar(event->key.key, event->key.control, &ch, &data)) return 0;
    if (c->control->native)
        pwl_native_driver()->control_op(c->control->native, PWLN_CT_KEY, 0, ch, nullptr, 0);
    return 1;
}

int EditMarginLeftGet() {
    return gMarginLeft;
}
int EditMarginRightGet() {
    return gMarginRight;
}
void EditMarginsSet(int left, int right) {
    gMarginLeft = left;
    gMarginRight = right;
}
