#pragma once
// A running frame for the frame tests: the window layer begun with the
// program's own start-up record and the frame window made. Without `full`
// the initialisation stops after the preferences (no menus, no message
// window), so that the tests build the state they look at.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/appinit.h"
#include "frame/appmain.h"
#include "frame/dispatch.h"
#include "frame/menus.h"
#include "frame/msgwin.h"
#include "frame/notify.h"
#include "frame/recent.h"
#include "frame/testhooks.h"
#include "frame/timers.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_window.h"
#include "winkinds/winkind.h"

struct KindCall {
    PwlWindow* window;
    int32_t kind;     // the event kind the handler saw
    int32_t command;  // for commands
    int32_t notify;   // for notifications: the code
    void* table;      // for notifications: the record's table
    int32_t row;
};

struct KindLog {
    static std::vector<KindCall>& calls() {
        static std::vector<KindCall> c;
        return c;
    }
    static std::function<void(PwlWindow*, PwlEvent*)>& hook() {
        static std::function<void(PwlWindow*, PwlEvent*)> h;
        return h;
    }
    static void handler(PwlWindow* w, PwlEvent* e, void*) {
        KindCall c{w, e->kind, EventCommand(e), 0, nullptr, 0};
        if (NotifyEvent* n = EventNotify(e)) {
            c.notify = n->code;
            c.table = n->table;
            c.row = n->row;
        }
        calls().push_back(c);
        if (hook()) hook()(w, e);
    }
    static std::vector<KindCall> of(PwlWindow* w) {
        std::vector<KindCall> out;
        for (const KindCall& c : calls())
            if (c.window == w) out.push_back(c);
        return out;
    }
    static int notifications(PwlWindow* w, int code) {
        int n = 0;
        for (const KindCall& c : calls())
            if (c.window == w && c.notify == code) ++n;
        return n;
    }
};

// The tests' own table of each window kind: the recording handler and what
// a test sets beside it, registered by TestKindHandler.
inline WinKindOps& TestKindOps(int kind) {
    static WinKindOps ops[kWinKindSlots];
    return ops[kind];
}
inline void TestKindHandler(int kind, FrameKindHandler handler) {
    TestKindOps(kind).handler = handler;
    WinKindRegister(kind, &TestKindOps(kind));
}

struct FrameRun {
    bool ok = false;
    explicit FrameRun(bool full = false, const std::vector<std::string>& words = {}) {
        KindLog::calls().clear();
        KindLog::hook() = nullptr;
        FrameModesReset();
        FrameTestReset();
        FrameModesGet()->words = words;
        FrameModesGet()->windowless = full ? 0 : 1;
        if (!FrameLayerBegin("orvanepro", 1)) return;
        SetWindowLayerAttributes();
        ok = FrameAppStart() == 1 && frame() != nullptr;
        // The tests' windows are created visible and enabled.
        FrameModesGet()->windowless = 0;
    }
    ~FrameRun() {
        KindLog::hook() = nullptr;
        for (int k = 0; k < kWinKindSlots; ++k) {
            WinKindRegister(k, nullptr);
            TestKindOps(k) = WinKindOps{};
        }
        FrameSetAppHooks(nullptr);
        FrameSetDefaultHandler(nullptr);
        FrameSetCommandHandler(nullptr);
        FrameSetPaintSuppressed(0);
        MenuSetStateSource(nullptr);
        try {
            FrameAppExit(0);
        } catch (const PwlUnwind&) {
        }
        WinRegistryReset();
        MenuRecordsFree();
        FrameStatementsClear();
        FrameLayerEnd();
        FrameTestReset();
    }
    static PwlWindow* frame() {
        auto* t = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
        return pwl_win_is_valid(t) ? t : nullptr;
    }
    // A registered document window of a kind with the recording handler.
    static PwlWindow* window(int32_t kind, const char* title = "W", void* data = nullptr) {
        TestKindHandler(kind, &KindLog::handler);
        PwlRect r{10, 10, 110, 210};
        return WinCreate({.rect = &r,
                          .title = title,
                          .layerType = kPwlTypeDocument,
                          .resizable = 1,
                          .closeBox = 1,
                          .visible = 1,
                          .kind = kind,
                          .kindData = data});
    }
    static void pump() {
        for (int i = 0; i < 3; ++i) pwl_app_process_pending();
    }
};
