/*
 * Starts the window layer for one test, creates its task window and logs what the layer sends
 * back. A test constructs a WinLayer first, checks ok, makes windows and pumps before it reads
 * events; the destructor then takes the task window and the layer down. Windows created through it
 * share one handler, which the layer calls by way of WinLog::dispatch, and error codes arrive
 * through the callback in the startup record. The log is static and cleared by the WinLayer
 * constructor, so only one WinLayer should be alive at a time.
 */
#pragma once
// A running window layer for the window tests: the layer begun, the task
// window made (without entering the loop), every event of every window
// recorded, and the reported error codes collected.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/restext.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_menu.h"
#include "pwlwin/src/pwl_slist.h"
#include "pwlwin/src/pwl_window.h"

// The texts of a string list, in order.
inline std::vector<std::string> texts(PwlStringList* list) {
    std::vector<std::string> out;
    for (PwlStringElem* e = pwl_slist_first(list); e; e = pwl_slist_next(list, e)) out.push_back(e->text);
    return out;
}

struct WinSeen {
    PwlWindow* window;
    PwlEvent event;
};

struct WinLog {
    // A static inside an inline function is one object for the whole program, so every test file
    // that includes this header sees the same log.
    static std::vector<WinSeen>& events() {
        static std::vector<WinSeen> e;
        return e;
    }
    static std::vector<int32_t>& codes() {
        static std::vector<int32_t> c;
        return c;
    }
    // Optional extra step for a test. It runs after the event is stored, so whatever it changes in
    // the event does not show in the log.
    static std::function<void(PwlWindow*, PwlEvent*)>& hook() {
        static std::function<void(PwlWindow*, PwlEvent*)> h;
        return h;
    }
    static int32_t handler(PwlWindow* w, PwlEvent* e) {
        events().push_back(WinSeen{w, *e});
        if (hook()) hook()(w, e);
        return 0;
    }
    // Casts the untyped function and arguments back. Any handler given to a window must therefore
    // have exactly this signature.
    static int32_t dispatch(void* f, intptr_t a, intptr_t b) {
        return reinterpret_cast<int32_t (*)(PwlWindow*, PwlEvent*)>(f)(reinterpret_cast<PwlWindow*>(a),
                                                                       reinterpret_cast<PwlEvent*>(b));
    }
    static void error(int32_t code) { codes().push_back(code); }

    // The events one window received, in order.
    static std::vector<PwlEvent> of(PwlWindow* w) {
        // The result is a copy, so it stays usable after the log has been cleared.
        std::vector<PwlEvent> out;
        for (const auto& s : events())
            if (s.window == w) out.push_back(s.event);
        return out;
    }
    static std::vector<int32_t> kinds(PwlWindow* w) {
        std::vector<int32_t> out;
        for (const auto& e : of(w)) out.push_back(e.kind);
        return out;
    }
    static std::vector<int32_t> takeCodes() {
        // Reading also empties the list, so each call returns only the codes reported since the
        // one before.
        std::vector<int32_t> c = codes();
        codes().clear();
        return c;
    }
};

inline void* WinHandler() {
    return reinterpret_cast<void*>(&WinLog::handler);
}

// Begins the layer; `attrs` sets attributes before the task window is made.
struct WinLayer {
    PwlStartupRecord record{};
    PwlAppConfig config{};
    bool ok = false;

    explicit WinLayer(const std::function<void()>& attrs = {}, int16_t menu_bar = 0) {
        WinLog::events().clear();
        WinLog::codes().clear();
        WinLog::hook() = nullptr;
        record.version_block = &kPwlVersion;
        record.command_line = "orvanepro";
        record.show_state = 1;
        record.argument_count = 1;
        record.call_dispatch = &WinLog::dispatch;
        record.heap_free_fn = std::free;
        record.heap_alloc_fn = std::malloc;
        record.heap_realloc_fn = std::realloc;
        record.mem_free_fn = std::free;
        record.mem_alloc_fn = std::malloc;
        record.mem_realloc_fn = std::realloc;
        record.error_callback = &WinLog::error;
        // The program hands the layer the resource library it loaded.
        record.resource_module = ResTextLibrary();
        // An early return leaves ok false, and the destructor still runs and ends the layer.
        if (!pwlwi_Begin(&record)) return;
        if (!pwl_app_init(&record)) return;
        // Runs between init and start, the point for attributes that shape the task window, such
        // as the MDI mode.
        if (attrs) attrs();
        config.menu_bar = menu_bar;
        config.app_name = "orvane";
        config.task_title = "Orvane";
        ok = pwl_app_start(nullptr, WinHandler(), &config) == 1 && task() != nullptr;
        // Codes reported during startup are dropped, so a test begins with an empty list.
        WinLog::codes().clear();
    }
    ~WinLayer() {
        // The hook may refer to locals of the test declared after the WinLayer, which are already
        // gone here, while destroying the window can still send events.
        WinLog::hook() = nullptr;
        if (PwlWindow* t = task()) {
            // Destroying the task window can throw PwlUnwind. An exception that left the
            // destructor would end the program, and pwlwi_End would be skipped.
            try {
                pwl_win_destroy(t);
            } catch (const PwlUnwind&) {
            }
        }
        pwlwi_End();
    }
    // Looks the window up anew on each call and checks it, so the result is null once the window
    // is gone.
    static PwlWindow* task() {
        auto* t = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
        return pwl_win_is_valid(t) ? t : nullptr;
    }
    // A document of the task window with the given client rectangle.
    static PwlWindow* doc(const char* title, int16_t left = 10, int16_t top = 10, int16_t width = 200,
                          int16_t height = 150, uint32_t flags = 0x83) {
        // The order is top, left, bottom, right: the defaults give 10, 10, 160, 210.
        PwlRect r{top, left, static_cast<int16_t>(top + height), static_cast<int16_t>(left + width)};
        return pwl_win_create(kPwlTypeDocument, &r, title, 0, task(), flags, 0xffffffffu, WinHandler(), 0);
    }
    static void pump() {
        // Handling one message can post others, so the queue is worked through three times.
        for (int i = 0; i < 3; ++i) pwl_app_process_pending();
    }
    // Pumps for about ms milliseconds of wall time.
    static void pumpFor(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            // The short wait for input keeps the loop from spinning until the time is up.
            pwl_native_driver()->wait_input(10);
            pwl_app_process_pending();
        }
    }
};
