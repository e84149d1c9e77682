// The projection list as the chooser reads it.
#include <cstring>

#include "commands/projchooser.h"
#include "coordsys/hooks.h"
#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "frame/winwrap.h"
#include "geometry/rect.h"
#include "kestrel_lib/builtins.h"
#include "kestrel_lib/fnargs.h"
#include "res/msgids.h"
#include "values/value.h"

// Sorts the projection list into categories for the chooser and carries the user's choice back
// into a coordinate system. ProjListLoad walks the entries in list order, files them through
// ProjCategoriesAdd and marks the first equal to the record's system; the entry numbers kept there
// are what ProjListTakeEntry reads an entry by. ChooseCoordSysEx keeps one choice in a
// ProjChooserRec, runs the dialogs on it and writes the caller's system last, so a cancel leaves
// that system as it was. The commands' hook and ChooseProjection$ both go through it. A header
// such as "-- World --" is cut to "World".
std::string ProjCategoryName(const char* header) {
    std::string s = header ? header : "";
    std::size_t begin = s.find_first_not_of("- ");
    if (begin == std::string::npos) return "";
    std::size_t end = s.find_last_not_of("- ");
    return s.substr(begin, end - begin + 1);
}

void ProjCategoriesAdd(std::vector<ProjCategory>* categories, const char* name, int entry) {
    if (!categories || !name) return;
    // A header opens a category even when its name comes out empty, and the entries after it go
    // there until the next header.
    if (name[0] == '-') {
        categories->push_back(ProjCategory{ProjCategoryName(name), {}, {}});
        return;
    }
    while (static_cast<unsigned char>(*name) == 0xFF) ++name;
    // The test comes after the 0xFF bytes are skipped, so a name made up of nothing else is left
    // out too.
    if (!name[0]) return;
    if (categories->empty()) categories->push_back(ProjCategory{LoadResString(kStrPickerNone), {}, {}});
    // Names and entry numbers are pushed together: position i in one belongs to position i in the
    // other, and the chooser's position counts on that. A name is cut at 100 characters.
    categories->back().names.push_back(std::string(name).substr(0, 100));
    categories->back().entries.push_back(entry);
}

Flag16 ProjListLoad(const ProjChooserRec* rec, std::vector<ProjCategory>* categories, int* category,
                    int* position) {
    // Both results are set before the first return, so the caller reads -1 also when there is no
    // list.
    if (category) *category = -1;
    if (position) *position = -1;
    if (!categories) return 0;
    categories->clear();
    CSysList* list = nullptr;
    if (!CSysListOpen(&list)) return 0;
    bool matched = false;
    int count = CSysListCount(list);
    for (int n = 0; n < count; ++n) {
        char name[101] = {};
        if (!CSysListEntryName(list, n, name, sizeof name)) continue;
        // The sizes before the call tell afterwards what the entry did, as ProjCategoriesAdd
        // returns nothing. For a projection in an empty list the categories go from 0 to 1 and the
        // new one holds a name, so it counts as added; after a header the new category is empty
        // and does not.
        std::size_t before = categories->empty() ? 0 : categories->back().names.size();
        std::size_t kinds = categories->size();
        ProjCategoriesAdd(categories, name, n);
        if (categories->empty()) continue;
        // A projection was added when the last category grew without a new one.
        bool added = categories->size() == kinds ? categories->back().names.size() > before
                                                 : !categories->back().names.empty();
        // Once a match is found the remaining entries are still filed but no longer read in full,
        // so the first of several equal entries wins.
        if (!added || matched || name[0] == '-' || !rec) continue;
        std::int16_t type = 0;
        ProjParams params{};
        DRect bounds{};
        Flag16 hasBounds = 0;
        // An entry that cannot be read is no match and no error for the user. Its reports are
        // cleared, but just when the queue was empty before the read, so that earlier errors are
        // kept.
        int queued = ErrCount();
        if (CSysListReadEntry(list, n, &type, &params, &bounds, &hasBounds) &&
            CSysParamsEqual(type, &params, rec->type, &rec->params, 0)) {
            matched = true;
            if (category) *category = static_cast<int>(categories->size()) - 1;
            if (position) *position = static_cast<int>(categories->back().names.size()) - 1;
        }
        if (queued == 0 && ErrCount() > 0) ErrClear();
    }
    CSysListClose(list);
    return 1;
}

Flag16 ProjListTakeEntry(int entry, ProjChooserRec* rec) {
    if (!rec) return 0;
    CSysList* list = nullptr;
    if (!CSysListOpen(&list)) return 0;
    std::int16_t type = 0;
    ProjParams params{};
    DRect bounds{};
    Flag16 hasBounds = 0;
    Flag16 ok = CSysListReadEntry(list, entry, &type, &params, &bounds, &hasBounds);
    // The list is closed before the result is looked at, so the failing way out does not leave it
    // open.
    CSysListClose(list);
    if (!ok) return 0;
    // An entry equal to the record's system leaves the changed flag as it stands; it is set here
    // and not taken back, so a change made earlier in the same choice still counts.
    if (!CSysParamsEqual(type, &params, rec->type, &rec->params, 0)) {
        rec->type = type;
        std::memcpy(&rec->params, &params, sizeof params);
        rec->changed = 1;
    }
    // Bounds that come with the entry count as a change even when the system itself is the same.
    if (rec->wantBounds && hasBounds) {
        rec->bounds[0] = bounds.x1;
        rec->bounds[1] = bounds.y1;
        rec->bounds[2] = bounds.x2;
        rec->bounds[3] = bounds.y2;
        rec->boundsChanged = 1;
        rec->changed = 1;
    }
    return 1;
}

void ProjBoundsOrder(double b[4]) {
    // Goes through a DRect to use its normalizing: 10, 5, -10, 20 comes back as -10, 5, 10, 20.
    DRect r{b[0], b[1], b[2], b[3]};
    DRectNormalize(&r);
    b[0] = r.x1;
    b[1] = r.y1;
    b[2] = r.x2;
    b[3] = r.y2;
}

Flag16 ChooseCoordSysEx(CoordSysRec* rec, int withBounds, Flag16* changed, int noBoundsDialog) {
    if (changed) *changed = 0;
    // Without windows nobody can choose: as a cancel.
    if (!rec || FrameIsHeadless()) return 0;
    CursorBeginWait();
    // The dialogs work on this copy; rec stays untouched until the end and still gives its own
    // bounds further down.
    ProjChooserRec c;
    c.type = CSysGetType(rec);
    CSysGetParams(rec, &c.params);
    c.wantBounds = withBounds ? 1 : 0;
    // No list, no dialog: the opening reported why.
    if (ProjectionChooserDialog(&c) && withBounds) {
        CoordSysRec chosen{};
        CSysInit(&chosen, c.type, &c.params);
        // Bounds taken from the list entry stand as they are; the defaults and the bounds dialog
        // are for a choice that brought none.
        if (!c.boundsChanged) {
            DRect bounds{};
            CSysDefaultBounds(c.type, &c.params, &bounds);
            if (c.type == 0 && !noBoundsDialog) {
                c.boundsUnits = CSysGetUnits(&chosen);
                // The system's own bounds, read in its own units, replace the defaults as the
                // starting values when it is non-earth already.
                if (CSysGetType(rec) == 0) CSysGetBounds(rec, &bounds, CSysGetUnits(rec));
                c.bounds[0] = bounds.x1, c.bounds[1] = bounds.y1, c.bounds[2] = bounds.x2,
                c.bounds[3] = bounds.y2;
                // Cancel there cancels the whole choice.
                ProjectionBoundsDialog(&c);
            } else {
                c.bounds[0] = bounds.x1, c.bounds[1] = bounds.y1, c.bounds[2] = bounds.x2,
                c.bounds[3] = bounds.y2;
            }
        }
    }
    // The ok flag is looked at here and not the chooser's result, because the bounds dialog ran on
    // the same record after it.
    if (c.ok && c.changed) {
        if (withBounds) {
            const DRect bounds{c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3]};
            CSysInitWithBounds(rec, c.type, &c.params, &bounds);
        } else {
            CSysInit(rec, c.type, &c.params);
        }
    }
    // Told after a cancel as well, so a caller has to look at the result and at this flag before
    // it takes the system as replaced.
    if (changed) *changed = c.changed;
    return c.ok;
}

Flag16 ChooseCoordSys(CoordSysRec* rec, int withBounds, Flag16* changed) {
    return ChooseCoordSysEx(rec, withBounds, changed, 0);
}

Flag16 ProjChooseForSystem(CoordSysRec* rec, int withBounds, const char*) {
    Flag16 changed = 0;
    // A confirmed choice equal to the old system gives 0, so a caller redoes its work just for a
    // real change.
    return ChooseCoordSys(rec, withBounds, &changed) && changed ? 1 : 0;
}

namespace {

// ChooseProjection$(clause, hide bounds): the chooser from the clause's
// system (the session's current one when the clause is empty or no clause),
// the bounds dialog allowed unless hidden; the chosen system's clause, or an
// empty text when the user cancelled.
Flag16 ProjChooseFunction(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char* clause = nullptr;
    if (!FnArgText(call, 1, &clause)) return 0;
    // The second argument may be left out; the bounds dialog is then allowed.
    const bool hideBounds = call.argc >= 2 && ValueIsTrue(call.Arg(2));
    CoordSysRec sys{};
    std::int16_t type = 0;
    ProjParams params{};
    DRect bounds{};
    const int queued = ErrCount();
    if (clause && *clause && CoordSysParseClauseText(clause, &type, &params, &bounds)) {
        CSysInitWithBounds(&sys, type, &params, &bounds);
    } else {
        // A clause that does not read is no error here: the chooser starts from the session's system.
        if (queued == 0 && ErrCount() > 0) ErrClear();
        GetCurrentCoordSys(&sys);
    }
    Flag16 changed = 0;
    // The text starts empty and is filled on a confirmed choice, so a cancel returns "" without a
    // branch of its own.
    char text[301] = {};
    if (ChooseCoordSysEx(&sys, 1, &changed, hideBounds ? 1 : 0)) CoordSysToClause(&sys, text, sizeof text, 1);
    return FnSetText(call.Result(), text);
}

}  // namespace

void ProjChooserFunctionInstall(int on) {
    // The function is registered with a null handler when it is switched off.
    BuiltinInstall("ChooseProjection$", on ? ProjChooseFunction : nullptr);
}
