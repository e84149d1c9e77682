// Window creation: kinds, classes, geometry, the deferral of events during
// creation, and document windows opening behind the active one.
#include "tests/pwlwin/win_support.h"

TEST(WinCreate, CreateAndDeferredEventsArriveBeforeCreateReturnsInPostingOrder) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    std::vector<int32_t> duringCreate;
    PwlWindow* creating = nullptr;
    WinLog::hook() = [&](PwlWindow* w, PwlEvent* e) {
        // Events of the task window are left out, so the record holds the new window's events
        // alone.
        if (w != WinLayer::task()) {
            creating = w;
            duringCreate.push_back(e->kind);
            EXPECT_EQ(w->creating, 0);  // events come only after creation ended
        }
    };
    PwlWindow* doc = WinLayer::doc("first");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(creating, doc);
    // The create event, then the size the native side gave while creating,
    // then the focus it gave when the window was shown.
    ASSERT_GE(duringCreate.size(), 3u);
    // At least three events are asked for, not exactly three, because others such as painting may
    // follow. The order of the first three is fixed.
    EXPECT_EQ(duringCreate[0], kPwlEvCreate);
    EXPECT_EQ(duringCreate[1], kPwlEvSize);
    EXPECT_EQ(duringCreate[2], kPwlEvFocus);
    std::vector<PwlEvent> evs = WinLog::of(doc);
    EXPECT_EQ(evs[1].size.width, 200);
    EXPECT_EQ(evs[1].size.height, 150);
    EXPECT_EQ(evs[2].focus.active, 1);
    for (uint32_t m = 2025; m <= 2036; ++m) EXPECT_FALSE(pwl_queue_holds(doc->native, m)) << m;
    EXPECT_EQ(pwl_win_get_focus(), doc);
    EXPECT_EQ(doc->kind, kPwlKindDoc);
    EXPECT_EQ(doc->top, doc);
    EXPECT_EQ(pwl_win_from_native(doc->native), doc);
}

TEST(WinCreate, KindsFollowTheParent) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* task = WinLayer::task();
    EXPECT_EQ(task->kind, kPwlKindTask);
    // The attribute holds the screen record's address as a number, hence the cast back to a
    // pointer and the validity check before it is used.
    auto* screen = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord));
    ASSERT_TRUE(pwl_win_is_valid(screen));
    EXPECT_EQ(screen->kind, kPwlKindScreen);
    PwlWindow* doc = WinLayer::doc("doc");
    // The order is top, left, bottom, right: 45 - 5 gives the width 40 and 25 - 5 the height 20
    // that the client rectangle shows below.
    PwlRect r{5, 5, 25, 45};
    PwlWindow* child = pwl_win_create(kPwlTypeNoBorder, &r, nullptr, 0, doc, 0, 0xffffffffu, WinHandler(), 7);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->kind, kPwlKindChild);
    // top leads to the document a window lies in; a document is its own top.
    EXPECT_EQ(child->top, doc);
    EXPECT_EQ(pwl_win_get_data(child), 7);
    PwlWindow* top =
        pwl_win_create(kPwlTypeDocument, &r, "float", 0, screen, 0x3, 0xffffffffu, WinHandler(), 0);
    // The type is the same as for an ordinary document. The screen as parent, in place of the task
    // window, is what gives it another kind.
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->kind, kPwlKindDetDoc);
    PwlRect c{};
    pwl_win_get_client_rect(child, &c);
    EXPECT_EQ(c.right, 40);
    EXPECT_EQ(c.bottom, 20);
    // A child of a document takes only types 2 and 7.
    WinLog::takeCodes();
    PwlWindow* bad = pwl_win_create(kPwlTypeDocument, &r, nullptr, 0, doc, 0, 0, nullptr, 0);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{34520});
    // The test is about the reported code and leaves open whether a window was made as well, so
    // one that exists is destroyed here.
    if (bad) pwl_win_destroy(bad);
    // A window whose parent is no window is not made.
    auto* bogus = reinterpret_cast<PwlWindow*>(&c);
    EXPECT_EQ(pwl_win_create(kPwlTypeDocument, &r, nullptr, 0, bogus, 0, 0, nullptr, 0), nullptr);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{34525});
}

TEST(WinCreate, NullRectangleFillsTheTaskWindowAndIconIdsKeyTheClass) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    // Twenty icon ids are kept per class; the twenty-first is reported once and still made.
    WinLog::takeCodes();
    for (int i = 0; i < 21; ++i) {
        // Each document gets an id of its own, 500 to 520. The attribute serves one creation only
        // and reads 0 afterwards, so it is set again in each round.
        pwl_attr_set(nullptr, kPwlAttrNextIconId, 500 + i);
        PwlWindow* w = WinLayer::doc("icon");
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrNextIconId), 0);
    }
    int full = 0;
    // Other codes may have been reported meanwhile, so only 34302 is counted; each match adds 1.
    for (int32_t code : WinLog::takeCodes()) full += code == 34302;
    EXPECT_EQ(full, 1);
    PwlRect task{};
    pwl_win_get_client_rect(WinLayer::task(), &task);
    PwlWindow* doc = pwl_win_create(kPwlTypeDocument, nullptr, "full", 0, WinLayer::task(), 0x83, 0xffffffffu,
                                    WinHandler(), 0);
    ASSERT_NE(doc, nullptr);
    PwlRect c{};
    // Both sizes are client sizes, so frames and title bars do not enter the comparison.
    pwl_win_get_client_rect(doc, &c);
    EXPECT_EQ(c.right, task.right);
    EXPECT_EQ(c.bottom, task.bottom);
}

TEST(WinCreate, FromNativeIsCachedAndStaleHandlesFindNothing) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("doc");
    PwlNwnd native = doc->native;
    EXPECT_EQ(pwl_win_from_native(native), doc);
    EXPECT_EQ(pwl_win_is_native_known(native), 1);
    pwl_win_destroy(doc);
    EXPECT_FALSE(pwl_win_is_valid(doc));
    // Asked twice on purpose: the lookup keeps its last answer, and neither the answer from before
    // the destruction nor the first miss may bring the dead window back.
    EXPECT_EQ(pwl_win_from_native(native), nullptr);
    EXPECT_EQ(pwl_win_from_native(native), nullptr);
    EXPECT_EQ(pwl_win_is_native_known(nullptr), 0);
    // Destroying it again is a bad handle, not a crash.
    WinLog::takeCodes();
    pwl_win_destroy(doc);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{kPwlErrWinDestroy});
}

TEST(WinCreate, CloseEventOnlyTheWindowStaysUntilDestroyed) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("closing");
    WinLog::events().clear();
    pwl_queue_post(doc->native, PWLM_CLOSE, 0, 0, 0);
    pwl_app_process_pending();
    std::vector<int32_t> kinds;
    // Paint events may come with any round of processing and say nothing about closing, so they
    // are dropped before the comparison.
    for (int32_t k : WinLog::kinds(doc))
        if (k != kPwlEvUpdate) kinds.push_back(k);
    EXPECT_EQ(kinds, std::vector<int32_t>{kPwlEvClose});
    EXPECT_TRUE(pwl_win_is_valid(doc));
    // The close event is only a request. The program answers it by destroying the window, or
    // leaves the window open by doing nothing.
    pwl_win_destroy(doc);
    EXPECT_FALSE(pwl_win_is_valid(doc));
}

TEST(WinCreate, DestroyingTheTaskWindowUnwindsAndRunsDestructors) {
    bool unwound = false;
    {
        // The layer has its own scope so that its teardown, with the task window already gone,
        // also runs within the test.
        WinLayer layer;
        ASSERT_TRUE(layer.ok);
        PwlWindow* doc = WinLayer::doc("doc");
        ASSERT_NE(doc, nullptr);
        // The destructor shows how the end of the application leaves the program: by a C++
        // exception that cleans up locals on its way, not by a jump or an exit that would skip
        // them.
        struct Guard {
            bool* flag;
            ~Guard() { *flag = true; }
        };
        bool guardRan = false;
        try {
            Guard g{&guardRan};
            pwl_win_destroy(WinLayer::task());
        } catch (const PwlUnwind& u) {
            unwound = true;
            EXPECT_EQ(u.value, 1);
        }
        EXPECT_TRUE(guardRan);
        EXPECT_EQ(WinLayer::task(), nullptr);
        // The document lay under the task window and went with it.
        EXPECT_FALSE(pwl_win_is_valid(doc));
    }
    EXPECT_TRUE(unwound);
}

TEST(WinCreate, QuitQueryAnswersOnlyWhenTheHandlerAccepts) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlNwnd task = WinLayer::task()->native;
    // Without a handler that accepts, the answer is 0 and the session is asked to stay.
    EXPECT_EQ(pwl_win_proc(task, PWLM_QUERYENDSESSION, 0, 0), 0);
    WinLog::hook() = [](PwlWindow*, PwlEvent* e) {
        // With query set to 1 the event only asks whether quitting is possible. Accepting has to
        // happen while the event is handled, since the answer is returned by the same call.
        if (e->kind == kPwlEvQuit && e->quit.query == 1) pwl_app_accept_quit();
    };
    EXPECT_EQ(pwl_win_proc(task, PWLM_QUERYENDSESSION, 0, 0), 1);
}

TEST(WinCreate, ProcessPendingTakesTheQuitMessage) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    pwl_queue_post(WinLayer::task()->native, PWLM_QUIT, 0, 0, 0);
    // The call that takes the quit message returns 0 and the next one returns 1. The message is
    // used up and does not end the processing a second time.
    EXPECT_EQ(pwl_app_process_pending(), 0);
    EXPECT_EQ(pwl_app_process_pending(), 1);
}

TEST(WinCreate, LoopHookThatTakesEverythingStarvesTheProgram) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("doc");
    // A result of 1 claims the message, so it is not passed on to the window.
    pwl_app_get_instance()->call_loop_hook = [](void*, intptr_t, intptr_t) -> int32_t { return 1; };
    static int marker;
    // The attribute only has to be nonzero for the hook to be asked. The address of a static
    // serves as that value, and the hook itself ignores it.
    pwl_attr_set(nullptr, kPwlAttrLoopHook, reinterpret_cast<PwlAttrValue>(&marker));
    WinLog::events().clear();
    pwl_queue_post(doc->native, PWLM_CHAR, 'a', 1, 0);
    pwl_app_process_pending();
    for (const WinSeen& e : WinLog::events())
        EXPECT_EQ(e.event.kind, kPwlEvUpdate);  // painting is not queued
    // Switched off again before the layer is torn down, so that messages reach the windows once
    // more.
    pwl_attr_set(nullptr, kPwlAttrLoopHook, 0);
}

TEST(WinCreate, MdiDocumentOpeningBehindKeepsTheFocusOnTheActiveOne) {
    // Handed to the layer's constructor because the mode must be set by the time the task window
    // is made; the kind checked below depends on it.
    WinLayer layer([] {
        pwl_attr_set(nullptr, kPwlAttrMdiMode, 1);
        pwl_attr_set(nullptr, kPwlAttrMdiOpenBehind, 1);
    });
    ASSERT_TRUE(layer.ok);
    EXPECT_EQ(WinLayer::task()->kind, kPwlKindMdiTask);
    EXPECT_NE(pwl_attr_get(nullptr, kPwlAttrMdiClient), 0);
    // The first document has no active one to open behind.
    PwlWindow* front = WinLayer::doc("front");
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->kind, kPwlKindMdiDoc);
    WinLayer::pump();
    EXPECT_EQ(pwl_win_get_focus(), front);
    WinLog::events().clear();
    PwlWindow* behind = WinLayer::doc("behind", 40, 40);
    ASSERT_NE(behind, nullptr);
    WinLayer::pump();
    EXPECT_EQ(pwl_win_get_focus(), front);
    // The native side is asked as well. The focus the library keeps and the document the MDI
    // client has active must agree on the front one.
    EXPECT_EQ(pwl_native_driver()->mdi_active(
                  reinterpret_cast<PwlNwnd>(pwl_attr_get(nullptr, kPwlAttrMdiClient)), nullptr),
              front->native);
    // Opening behind means shown but not activated, not hidden.
    EXPECT_TRUE(pwl_native_driver()->is_visible(behind->native));
    for (const PwlEvent& e : WinLog::of(behind)) EXPECT_FALSE(e.kind == kPwlEvFocus && e.focus.active == 1);
    // The front one lost nothing: its last focus event (if any) says active.
    for (const PwlEvent& e : WinLog::of(front)) {
        if (e.kind == kPwlEvFocus) {
            EXPECT_EQ(e.focus.active, 1);
        }
    }
    // Without the attribute a new document takes the focus.
    pwl_attr_set(nullptr, kPwlAttrMdiOpenBehind, 0);
    PwlWindow* third = WinLayer::doc("third", 70, 70);
    WinLayer::pump();
    EXPECT_EQ(pwl_win_get_focus(), third);
    // Destroying a document does not end the application.
    pwl_win_destroy(third);
    // Only the end of the task window ends the application; in the test above that threw
    // PwlUnwind, and here nothing is thrown.
    EXPECT_NE(WinLayer::task(), nullptr);
}

TEST(WinCreate, FromDefinitionLists) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    WinLog::takeCodes();
    EXPECT_EQ(pwl_win_create_from_def(nullptr, WinLayer::task(), 0, nullptr, 0), nullptr);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{34526});
    char title[] = "defined";
    // The entries start as zeros, and a zero type ends the list. The first call therefore sees a
    // window and nothing after it, until defs[1] gets a type.
    PwlControlDef defs[3] = {};
    defs[0].type = kPwlTypeDocument;
    defs[0].rect = PwlRect{10, 20, 110, 220};
    defs[0].title = title;
    defs[0].flags = 0x83;
    PwlWindow* w = pwl_win_create_from_def(defs, WinLayer::task(), 0xffffffffu, WinHandler(), 5);
    ASSERT_NE(w, nullptr);
    PwlRect c{};
    pwl_win_get_client_rect(w, &c);
    // The rectangle is top 10, left 20, bottom 110, right 220, which makes 200 wide and 100 high.
    EXPECT_EQ(c.right, 200);
    EXPECT_EQ(c.bottom, 100);
    EXPECT_EQ(pwl_win_get_data(w), 5);
    // A list with a control entry is refused whole, and its window goes without events.
    defs[1].type = 10;
    WinLog::events().clear();
    EXPECT_EQ(pwl_win_create_from_def(defs, WinLayer::task(), 0xffffffffu, WinHandler(), 0), nullptr);
    for (const WinSeen& e : WinLog::events()) EXPECT_NE(e.event.kind, kPwlEvDestroy);
}

TEST(WinCreate, EndingTheApplicationInsideANativeHandlerUnwindsOutsideIt) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("doc");
    ASSERT_NE(doc, nullptr);
    // The size event comes while Qt lays the window out; the end of the
    // application it asks for surfaces once Qt has returned.
    WinLog::hook() = [doc](PwlWindow* w, PwlEvent* e) {
        // Ends the application from inside the handler, while native code is still on the call
        // stack. An exception must not pass through Qt's event handling, so the unwinding has to
        // wait until those calls are done.
        if (w == doc && e->kind == kPwlEvSize) pwl_win_destroy(WinLayer::task());
    };
    // The new size, 400 wide and 300 high, differs from the document's, so that the move brings
    // the size event the hook waits for.
    PwlRect r{0, 0, 300, 400};
    bool unwound = false;
    try {
        pwl_win_move(doc, &r);
    } catch (const PwlUnwind& u) {
        unwound = u.value == 1;
    }
    // The hook holds the pointer of a document that is gone and would act on the task window
    // again, so it is removed before the layer is torn down.
    WinLog::hook() = nullptr;
    EXPECT_TRUE(unwound);
    EXPECT_EQ(WinLayer::task(), nullptr);
}
