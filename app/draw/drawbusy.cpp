/*
 * Counts nested busy sections, so that the first disables the frame and the last enables it again,
 * and polls two break keys for long work. Both go through gServices, where an empty entry makes
 * the frame call do nothing and the key test answer no. The two key checks share one time gate, so
 * a poll by either holds the other back as well. A break seen by UserBreakPending stays latched
 * until a reset.
 */
#include "draw/drawbusy.h"

#include <time.h>

#include "core/utils.h"

namespace {

std::int32_t gBusy = 0;
std::int32_t gSuppress = 0;
bool gDisabled = false;
bool gTested = false;
std::uint32_t gLastTest = 0;
Flag16 gLatch = 0;
std::int32_t gOutputDrawings = 0;
BusyServices gServices{};
ORV_HOOK_TABLE(BusyServices, gServices, kBusyServicesSlots);

// Hundredths of a second from the coarse clock: a break check runs once per
// row of a long pass, where the precise clock's cost shows.
std::uint32_t CoarseTick100() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) return TickCount100();
    std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
    return static_cast<std::uint32_t>(ms / 10);
}

bool Due() {
    std::uint32_t now = CoarseTick100();
    // The unsigned difference stays right when the tick counter wraps. gTested lets the very first
    // test through whatever the clock says; a refused call leaves gLastTest alone.
    if (gTested && now - gLastTest <= 20) return false;
    gTested = true;
    gLastTest = now;
    return true;
}

}  // namespace

void BusySetServices(const BusyServices* s) {
    gServices = s ? *s : BusyServices{};
}

std::int32_t BusySuppressCount() {
    return gSuppress;
}

void BusySuppressAdjust(int enter) {
    gSuppress += enter ? 1 : -1;
    if (gSuppress < 0) gSuppress = 0;
}

void FrameBusy(int begin) {
    if (gSuppress) return;
    if (begin) {
        if (gBusy++ == 0) {
            if (gServices.enableFrame) gServices.enableFrame(0);
            gDisabled = true;
        }
        return;
    }
    if (gBusy == 0) return;
    if (--gBusy == 0) {
        gDisabled = false;
        // With a modal dialog up the frame stays disabled, although the depth is 0 and gDisabled
        // is already cleared.
        bool modal = gServices.modalDialogs && gServices.modalDialogs() > 0;
        if (!modal && gServices.enableFrame) gServices.enableFrame(1);
    }
}

Flag16 FrameDisabledByBusy() {
    return gDisabled ? 1 : 0;
}

std::int32_t FrameBusyDepth() {
    return gBusy;
}

Flag16 KeyPressedWhileForeground(int which) {
    if (which != 0 && which != 1) return 0;
    return gServices.keyPressed && gServices.keyPressed(which) ? 1 : 0;
}

void OutputDrawingAdjust(int enter) {
    gOutputDrawings += enter ? 1 : -1;
    if (gOutputDrawings < 0) gOutputDrawings = 0;
}

Flag16 UserBreakCheck() {
    if (gOutputDrawings > 0) return 0;
    if (!Due()) return 0;
    return KeyPressedWhileForeground(0);
}

Flag16 UserBreakPending(int reset) {
    if (reset) {
        gLatch = 0;
        return 0;
    }
    if (gLatch) return 1;
    gLatch = UserBreakCheck();
    return gLatch;
}

void UserBreakRaise() {
    gLatch = 1;
}

Flag16 UserCancelCheck() {
    if (!Due()) return 0;
    return KeyPressedWhileForeground(1);
}
