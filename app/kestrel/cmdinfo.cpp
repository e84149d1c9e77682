// The CommandInfo slots and the Set Command Info statement.
#include "kestrel/cmdinfo.h"

#include <cstdarg>
#include <cstring>

#include "core/errors.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"

namespace {

// Holds 32 numbered value cells and one extra, which event code fills and a running program reads,
// each with a flag telling whether it was filled. Points take a detour: they are parked
// unconverted while slot 0 holds their mode, and the first read of slot 1, 2, 5 or 6, or of the
// text form, converts them into those slots and returns the mode to 0. That is why reads refuse
// slot 0, clearing passes over it and the statement takes only 1 to 31.
struct Slot {
    ValueCell cell;
    std::int16_t set;
};

Slot gSlots[kCommandInfoSlots];
Slot gExtra;

struct PendingPoints {
    double x1, y1, x2, y2;
    void (*convert)(double*, double*);
};
PendingPoints gPoints{};

Slot* SlotOf(int slot) {
    if (slot == kCommandInfoExtraSlot) return &gExtra;
    if (slot >= 0 && slot < kCommandInfoSlots) return &gSlots[slot];
    return nullptr;
}

// The slot number is not checked, so a caller must pass one SlotOf knows. The old value is freed
// before the memset because it may own text.
void StoreFloat(int slot, double v) {
    Slot* s = SlotOf(slot);
    FreeValue(&s->cell);
    std::memset(&s->cell, 0, sizeof s->cell);
    s->cell.type = kValFloat;
    s->cell.num = v;
    s->set = 1;
}

}  // namespace

// Anything but an integer in slot 0 counts as mode 0, nothing waiting.
int CommandInfoPendingMode() { return gSlots[0].cell.type == kValInteger ? gSlots[0].cell.lng : 0; }

Flag16 SetCommandInfo(int slot, int type, ...) {
    Slot* s = SlotOf(slot);
    if (!s) return 0;
    FreeValue(&s->cell);
    std::va_list args;
    va_start(args, type);
    // The old value is already gone here, so a failed build leaves the slot unset instead of
    // restoring it.
    Flag16 ok = MakeValueArgs(&s->cell, type, args);
    va_end(args);
    s->set = ok ? 1 : 0;
    return ok;
}

void CommandInfoSetPendingPoints(int mode, double x1, double y1, double x2, double y2,
                                 void (*convert)(double* x, double* y)) {
    gPoints = PendingPoints{x1, y1, x2, y2, convert};
    // Setting the mode makes the points count. Points not yet read are replaced, and slots 1, 2, 5
    // and 6 keep their old values until the next refresh.
    SetCommandInfo(0, kValInteger, mode);
}

void CommandInfoRefreshPoints() {
    int mode = CommandInfoPendingMode();
    if (mode != 1 && mode != 2) return;
    double x = gPoints.x1, y = gPoints.y1;
    if (gPoints.convert) gPoints.convert(&x, &y);
    StoreFloat(1, x);
    StoreFloat(2, y);
    // Mode 1 leaves slots 5 and 6 as they were.
    if (mode == 2) {
        x = gPoints.x2;
        y = gPoints.y2;
        if (gPoints.convert) gPoints.convert(&x, &y);
        StoreFloat(5, x);
        StoreFloat(6, y);
    }
    // Converted once, however often the slots are read.
    SetCommandInfo(0, kValInteger, 0);
}

Flag16 GetCommandInfo(ValueCell* cell, int slot) {
    // The cell is overwritten without being freed, so it must not own a value on entry.
    std::memset(cell, 0, sizeof *cell);
    if (slot == 0) return 0;
    Slot* s = SlotOf(slot);
    if (!s) return 0;
    // Refresh before testing the flag, since the refresh may be what sets it.
    if (slot == 1 || slot == 2 || slot == 5 || slot == 6) CommandInfoRefreshPoints();
    if (!s->set) return 0;
    if (!CopyValue(cell, &s->cell)) return 0;
    return s->set;
}

void ClearCommandInfo() {
    // Slot 1000 and waiting points survive this.
    for (int i = 1; i < kCommandInfoSlots; ++i) ClearCommandInfoSlot(i);
}

void ClearCommandInfoSlot(int slot) {
    if (slot == 0) return;
    Slot* s = SlotOf(slot);
    if (!s) return;
    FreeValue(&s->cell);
    std::memset(&s->cell, 0, sizeof s->cell);
    s->set = 0;
}

void CommandInfoToText(char* text, std::size_t size) {
    if (!text || size == 0) return;
    text[0] = '\0';
    CommandInfoRefreshPoints();
    std::size_t len = 0;
    for (int i = 1; i <= 15; ++i) {
        char piece[256];
        piece[0] = '\0';
        // An unset slot still adds its comma, which keeps positions fixed: slots 1 = a and 3 = b
        // give "a,,b" once the trailing commas are cut.
        if (gSlots[i].set) ValueToPlainText(&gSlots[i].cell, piece, sizeof piece, -1);
        std::size_t n = std::strlen(piece);
        // Leaves room for the comma and the terminator: with size 8 and len 4, a piece of 2 fits
        // and one of 3 ends the text. Pieces are never cut.
        if (len + n + 1 >= size) break;
        std::memcpy(text + len, piece, n);
        len += n;
        text[len++] = ',';
        text[len] = '\0';
    }
    while (len > 0 && text[len - 1] == ',') text[--len] = '\0';
}

Flag16 SetCommandInfoStmt() {
    // Entered on "command" (the Set dispatcher consumed "set").
    AdvanceToken();
    if (!ExpectKeyword(kKwInfo)) return 0;
    for (;;) {
        std::int32_t slot = 0;
        if (!ParseIntExpr(&slot)) return 0;
        // This range also guarantees that SlotOf below gives a real slot.
        if (slot < 1 || slot > 31) {
            ReportError(kSevError, kMsgCommandInfoSlot);
            return 0;
        }
        if (!ExpectKeyword(kKwTo)) return 0;
        ValueCell value;
        std::memset(&value, 0, sizeof value);
        if (!EvaluateExpressionText(&value, 0)) {
            FreeValue(&value);
            return 0;
        }
        // A deep copy: the evaluated cell may borrow text from the freed code.
        Slot* s = SlotOf(slot);
        FreeValue(&s->cell);
        std::memset(&s->cell, 0, sizeof s->cell);
        Flag16 ok = CopyValue(&s->cell, &value);
        FreeValue(&value);
        s->set = ok ? 1 : 0;
        if (!ok) return 0;
        // Pairs stored so far stay stored if a later one fails.
        if (!TestKeyword(kKwComma)) return 1;
        AdvanceToken();
    }
}
