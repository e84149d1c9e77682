// Timers and the hidden owner window.
#include "frame/timers.h"

#include <string>
#include <vector>

#include "core/file.h"
#include "dialogs/customctl.h"
#include "dialogs/dlgrun.h"
#include "frame/hooks.h"
#include "frame/wheelpan.h"
#include "frame/winreg.h"
#include "kestrel/dde.h"
#include "kestrel/program.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_window.h"

namespace {

PwlWindow* gHidden = nullptr;
// Each flag is 1 only after the native timer was really set, and the stop functions kill a timer
// only when its flag says so.
Flag16 gHeartbeat = 0, gDigitizer = 0, gAutoScroll = 0, gDdeTimer = 0;
uint32_t gAutoInterval = 0;
std::vector<std::string> gDeferred;
// Set while queued statements run, to keep a heartbeat that arrives meanwhile from starting a
// second run.
bool gRunningDeferred = false;

PwlNwnd HiddenNative() {
    // The validity test covers a hidden window that was destroyed without HiddenOwnerForget; the
    // timer functions then do nothing.
    return pwl_win_is_valid(gHidden) ? gHidden->native : nullptr;
}

bool SetNativeTimer(int id, unsigned ms) {
    PwlNwnd n = HiddenNative();
    // Fails without the hidden window, so HiddenOwnerCreate has to come before any timer is
    // started.
    return n && pwl_native_driver()->set_timer(n, id, ms) != 0;
}

void KillNativeTimer(int id) {
    if (PwlNwnd n = HiddenNative()) pwl_native_driver()->kill_timer(n, id);
}

}  // namespace

Flag16 HiddenOwnerCreate() {
    // A second call keeps the existing window and the timers it owns.
    if (gHidden) return 1;
    PwlRect r{-100, -100, -50, -50};
    PwlWindow* screen = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord));
    gHidden = WinCreate({.rect = &r,
                         .title = "Hidden",
                         .layerType = kPwlTypeDocument,
                         .parent = screen ? screen : nullptr,
                         .background = -1,
                         .kind = kWinKindHidden});
    return gHidden ? 1 : 0;
}

PwlWindow* HiddenOwnerWindow() {
    return gHidden;
}

// Only forgets: it closes no window and kills no timer. After it HiddenOwnerCreate makes a new
// window, and each timer has to be started again.
void HiddenOwnerForget() {
    gHidden = nullptr;
    gHeartbeat = gDigitizer = gAutoScroll = gDdeTimer = 0;
}

void HeartbeatTimerStart() {
    gHeartbeat = SetNativeTimer(kTimerHeartbeat, 1000) ? 1 : 0;
}

void HeartbeatTimerStop() {
    if (gHeartbeat) KillNativeTimer(kTimerHeartbeat);
    gHeartbeat = 0;
}

Flag16 HeartbeatTimerOn() {
    return gHeartbeat;
}

Flag16 HeartbeatKick() {
    PwlNwnd n = HiddenNative();
    if (!gHeartbeat || !n) return 0;
    // Posts the same message as a real tick, so queued work need not wait for the rest of the
    // second.
    pwl_queue_post(n, PWLM_TIMER, kTimerHeartbeat, 0, 0);
    return 1;
}

void DdeTimerStart() {
    gDdeTimer = SetNativeTimer(kTimerDde, 20) ? 1 : 0;
}

void DdeTimerStop() {
    if (gDdeTimer) KillNativeTimer(kTimerDde);
    gDdeTimer = 0;
}

Flag16 DigitizerTimerStart() {
    gDigitizer = SetNativeTimer(kTimerDigitizer, 10) ? 1 : 0;
    return gDigitizer;
}

void DigitizerTimerStop() {
    if (gDigitizer) KillNativeTimer(kTimerDigitizer);
    gDigitizer = 0;
}

Flag16 DigitizerTimerOn() {
    return gDigitizer;
}

void AutoScrollTimerStart(int kind) {
    uint32_t ms = (kind == kWinKindMap || kind == kWinKindLayout || kind == kWinKind3D) ? 30u
                  : kind == kWinKindBrowser                                             ? 300u
                                            : static_cast<uint32_t>(kind);
    // Kept even when the timer could not be set, and not cleared by AutoScrollStop, so it tells
    // the last interval asked for and not whether scrolling is on.
    gAutoInterval = ms;
    gAutoScroll = SetNativeTimer(kTimerAutoScroll, ms) ? 1 : 0;
}

void AutoScrollStop() {
    if (gAutoScroll) KillNativeTimer(kTimerAutoScroll);
    gAutoScroll = 0;
}

uint32_t AutoScrollInterval() {
    return gAutoInterval;
}

// The DDE timer sets handled too. Auto-scroll and unknown ids leave it as the caller had it, and
// the result is 0 for every timer.
int32_t TimerDispatch(PwlWindow*, int32_t timerId, Flag16* handled) {
    switch (timerId) {
        case kTimerHeartbeat:
            FileCloseIdleAll();
            // The frame's own queue runs before the applications' queue. When it is refused, its
            // statements stay for a later heartbeat.
            RunFrameStatements();
            RunDeferredStatements();  // the applications' own queue
            if (FrameGetHooks()->automationFlush) FrameGetHooks()->automationFlush();
            EditMenuStateUpdate();
            if (handled) *handled = 1;
            break;
        case kTimerDigitizer: {
            // The modifier keys are read at the tick itself, as the timer message carries none.
            uint32_t mods = pwl_native_driver()->modifiers();
            if (FrameGetHooks()->digitizerPoll)
                FrameGetHooks()->digitizerPoll((mods & PWLN_MOD_SHIFT) ? 1 : 0,
                                               (mods & PWLN_MOD_CONTROL) ? 1 : 0);
            if (handled) *handled = 1;
            break;
        }
        case kTimerAutoScroll:
            AutoScrollStep();
            break;
        case kTimerDde:
            DdePump(0);
            if (handled) *handled = 1;
            break;
        default:
            break;
    }
    return 0;
}

void QueueFrameStatement(const char* text) {
    if (!text || !text[0]) return;
    gDeferred.emplace_back(text);
    // The result is ignored: with the heartbeat off the statement just stays queued until a later
    // run.
    HeartbeatKick();
}

int FrameStatementCount() {
    return static_cast<int>(gDeferred.size());
}

// The pointer is into the queue's own string, so it holds only until the queue changes.
const char* FrameStatementAt(int index) {
    return index >= 0 && index < static_cast<int>(gDeferred.size()) ? gDeferred[index].c_str() : nullptr;
}

int RunFrameStatements() {
    // Each refusal here leaves the queue whole. Without the first test, a heartbeat during a long
    // statement would run the next one inside it, out of order.
    if (gRunningDeferred || gDeferred.empty()) return 0;
    if (DlgModalDepth() > 0) return 0;
    if (pwl_native_driver()->get_capture()) return 0;
    gRunningDeferred = true;
    int ran = 0;
    while (!gDeferred.empty()) {
        // Copied and taken off the queue before it runs, because the statement may queue others or
        // clear the queue, which would leave a reference dangling. Statements it adds run in this
        // same loop.
        std::string text = gDeferred.front();
        gDeferred.erase(gDeferred.begin());
        RunStatementText(text.c_str(), 1);
        ++ran;
    }
    gRunningDeferred = false;
    return ran;
}

void FrameStatementsClear() {
    gDeferred.clear();
}
