// Open Table, Open Window, Close Table, Close All, Close Window and Map.
#include "kestrel/openclose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/support.h"
#include "kestrel/clauses.h"
#include "kestrel/filestmts.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/reportlink.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "kestrel/windows.h"
#include "kestrel/wintext.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

constexpr int kInch = 2;  // unit code of the inch

// Set only through InteractiveScope, and read by the rest of the engine through
// CloseInteractiveFlag. Close Table and Close All raise it; Close Window passes its choice on by
// SetWindowCloseByStatement instead.
bool gCloseInteractive = false;

// Tables (and base records) that a Close Table statement is closing now: a
// close reached again through its own prompt or notifications stops there.
std::vector<const void*> gClosing;

// Compares addresses only, so table and base records can share one list and an entry is never
// dereferenced.
bool IsClosing(const void* p) {
    for (const void* q : gClosing)
        if (q == p) return true;
    return false;
}

// Drops the first match and does nothing when there is none. The record may already be gone,
// because only its address is used.
void ForgetClosing(const void* p) {
    for (std::size_t i = 0; i < gClosing.size(); ++i)
        if (gClosing[i] == p) {
            gClosing.erase(gClosing.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Puts back the previous value rather than false, so a close nested inside an interactive one does
// not end the outer one's setting. The destructor covers the early returns too.
struct InteractiveScope {
    bool previous;
    explicit InteractiveScope(bool on) : previous(gCloseInteractive) { gCloseInteractive = on; }
    ~InteractiveScope() { gCloseInteractive = previous; }
};

// A statement format of the resource library with its one "%s" replaced.
std::string StatementFor(MessageId id, const char* name) {
    std::string text = LoadResString(id);
    // Only the first "%s" is replaced; a text without one comes back unchanged.
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

// Shows the table in its preferred kind of window. Only a plain name goes
// into statement text; what the view statement reports stays its own.
void ShowPreferredView(const char* name) {
    if (!name[0] || !IsValidIdentifier(name)) return;
    TableRec* table = nullptr;
    // A table without a base record can be browsed but not mapped, so the view choice is told
    // which case it has.
    bool mappable = FindTableByName(name, nullptr, &table) && table && BaseTableOf(table);
    int view = 0;
    if (!OpenTableViewChoice(&view, mappable ? 1 : 0, table)) return;
    // A view that fails must not make the finished open look failed, so its errors are cleared at
    // the end. That happens only if the count was 0 here; errors already pending stay.
    int before = ErrCount();
    if (!mappable) {
        // The chosen view is ignored for an unmappable table. Otherwise 16 adds to an existing map
        // window, or makes a new map when there is none, just as 2 does; 1 browses, and other
        // values show nothing.
        RunStatementText(StatementFor(kStrStmtBrowse, name).c_str(), 1);
    } else if (view == 16 && WinIdLastOfKind(kWinKindMap)) {
        ExecStatementText(StatementFor(kStrStmtAddToMap, name).c_str(), 1);
    } else if (view == 16 || view == 2) {
        RunStatementText(StatementFor(kStrStmtNewMap, name).c_str(), 1);
    } else if (view == 1) {
        RunStatementText(StatementFor(kStrStmtBrowse, name).c_str(), 1);
    }
    if (before == 0 && ErrCount() > 0) ErrClear();
}

// Reads the path and the clauses first and opens the table only after the last clause has parsed,
// so a syntax error among them leaves nothing opened.
Flag16 OpenTableStatement() {
    AdvanceToken();  // "table"
    // Cleared before the open, so that the LastOpenedTable test further down cannot pick up a
    // table from an earlier statement.
    SetLastOpenedTable(nullptr);
    MemHandle pathHandle = nullptr;
    if (!ParseTablePathExpr(&pathHandle)) return 0;
    char path[kPathSize];
    StrCopyBounded(path, static_cast<const char*>(pathHandle), sizeof path);
    FreeHandle(&pathHandle);

    char alias[32] = "";
    int hide = 0, interactive = 0, noSave = 0, readOnly = 0;
    std::string password;
    bool viewAutomatic = false;
    // Clauses may come in any order, and a repeated As or Password replaces the earlier one. The
    // first token that is no clause ends the loop and stays unread for the caller.
    for (;;) {
        KeywordId word = HaveToken() ? CurrentKeyword() : 0;
        if (word == kKwAs) {
            AdvanceToken();
            if (!ParseNameExpr(alias)) return 0;
        } else if (word == kKwHide) {
            AdvanceToken();
            hide = 1;
        } else if (word == kKwInteractive) {
            AdvanceToken();
            interactive = 1;
        } else if (word == kKwNoSave) {
            AdvanceToken();
            noSave = 1;
        } else if (word == kKwReadOnly) {
            AdvanceToken();
            readOnly = 1;
        } else if (word == kKwNoIndex || word == kKwDenyWrite) {
            // Accepted for the Access driver, which opens read-only and without its indexes here.
            AdvanceToken();
        } else if (word == kKwPassword) {
            // An Access database's password, handed to its driver.
            AdvanceToken();
            MemHandle text = nullptr;
            if (!ParseStringExpr(&text)) return 0;
            password.assign(text ? static_cast<const char*>(text) : "");
            FreeHandle(&text);
        } else if (word == kKwView) {
            AdvanceToken();
            if (!TestKeyword(kKwAutomatic)) {
                char found[64] = "";
                if (HaveToken()) TokenText(CurrentToken(), found, sizeof found);
                ReportError(kSevError, kMsgSyntax, found);
                return 0;
            }
            AdvanceToken();
            viewAutomatic = true;
        } else {
            break;
        }
    }

    // Window text from outside reads its tables, never edits them, and never
    // opens one that would connect to a server.
    if (WindowTextRestricted()) readOnly = 1;
    // A table found on the search path is opened from there.
    SearchPathRec* search = SearchPathLoad();
    char found[kPathSize];
    // When the search finds nothing, the path stays as the statement gave it and the open works
    // with that.
    if (search && SearchPathFind(search, path, kFileKindTab, found, sizeof found))
        StrCopyBounded(path, found, sizeof path);
    SearchPathFree(search);

    Flag16 ok = OpenTableDefinition({.path = path,
                                     .alias = alias,
                                     .hide = static_cast<std::int16_t>(hide != 0),
                                     .interactive = static_cast<std::int16_t>(interactive != 0),
                                     .readOnly = static_cast<std::int16_t>(readOnly != 0),
                                     .noSave = static_cast<std::int16_t>(noSave != 0),
                                     .password = password.empty() ? nullptr : password.c_str(),
                                     .localOnly = static_cast<std::int16_t>(WindowTextRestricted() ? 1 : 0)});
    // The open was given a pointer to these characters, so they can be overwritten only after it
    // returns. Doing it before the result test covers both outcomes.
    std::fill(password.begin(), password.end(), '\0');
    if (!ok) return ok;
    if (viewAutomatic) {
        // The alias given, unless the open had to choose another one.
        char name[32];
        StrCopyBounded(name, alias, sizeof name);
        // Without an As clause the alias is empty, and the record supplies the name. If there is
        // no record either, ShowPreferredView returns at once on the empty name.
        if (LastOpenedTable()) StrCopyBounded(name, LastOpenedTable()->alias, sizeof name);
        ShowPreferredView(name);
    }
    return 1;
}

// ParseWindowClause starts on the word "window" itself, so unlike Open Table nothing is skipped
// here.
Flag16 OpenWindowStatement() {
    std::int32_t window = 0;
    int kind = 0;
    if (!ParseWindowClause(&window, &kind, kWinKindNone)) return 0;
    if (!SpecialWindowRequest(kind, window, 1)) {
        ReportError(kSevError, kMsgWindowCannotOpenClose);
        return 0;
    }
    return 1;
}

// Marks the table and its first base record as closing, prompts if asked to, checks that the table
// is still there and then closes it by name. Each exit after marking must remove this statement's
// own marks, or later closes of the same record would be skipped.
Flag16 CloseTableStatement() {
    AdvanceToken();  // "table"
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    bool interactive = false;
    if (TestKeyword(kKwInteractive)) {
        AdvanceToken();
        interactive = true;
    }
    InteractiveScope scope(interactive);

    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;
    bool marked = false, baseMarked = false;
    // Selection is not looked up, so it gets no mark. Without Interactive, it and any unknown name
    // go straight to CloseTableByName, whose result decides.
    if (!StrEqualNoCase(name, "Selection")) {
        FindTableByName(name, nullptr, &table);
        if (table) {
            // Reached again from within its own close: success is returned and the outer statement
            // finishes the work.
            if (IsClosing(table)) return 1;
            gClosing.push_back(table);
            marked = true;
            base = table->baseCount > 0 ? table->bases[0] : nullptr;
            if (base) {
                if (IsClosing(base)) {
                    // Only the table's mark was set here. The base's mark belongs to the close
                    // already under way and must stay.
                    ForgetClosing(table);
                    return 1;
                }
                gClosing.push_back(base);
                baseMarked = true;
            }
        }
    }
    // The two flags limit the removal to marks this statement set, and clearing them makes a
    // second call harmless.
    auto unmark = [&]() {
        if (marked) ForgetClosing(table);
        if (baseMarked) ForgetClosing(base);
        marked = baseMarked = false;
    };
    if (interactive) {
        if (!table) return 1;
        // A 0 from the prompt ends the statement without closing, and this counts as success, not
        // as an error.
        if (!TableClosePrompt(table, 1, 0)) {
            unmark();
            return 1;
        }
    }
    // The prompt may have closed the table already.
    if (table) {
        // The old pointer may be stale by now, so it is only compared, not followed. Another table
        // that has taken the same name fails the comparison and is left open.
        TableRec* again = nullptr;
        if (!FindTableByName(name, nullptr, &again) || again != table) {
            unmark();
            return 1;
        }
    }
    Flag16 ok = CloseTableByName(name, 0);
    // Comes before the result test so that a failed close also clears its marks and can be tried
    // again.
    unmark();
    if (!ok) return 0;
    MenuRefreshFront();
    return 1;
}

Flag16 CloseAllStatement() {
    AdvanceToken();  // "all"
    bool interactive = false;
    if (TestKeyword(kKwInteractive)) {
        AdvanceToken();
        interactive = true;
    }
    {
        // The inner block restores the interactive flag as soon as the session close returns.
        InteractiveScope scope(interactive);
        SessionCloseAll(interactive ? 1 : 0);
    }
    if (PrintFlagGet()) PrintFlagSet(0);
    return 1;
}

// The window kind picks the route: document windows are sent a close event, special windows a hide
// or close request, and the rest are refused. Interactive is read for all kinds but affects
// document windows only.
Flag16 CloseWindowStatement() {
    std::int32_t window = 0;
    int kind = 0;
    if (!ParseWindowClause(&window, &kind, kWinKindNone)) return 0;
    const bool interactive = TestKeyword(kKwInteractive) != 0;
    if (interactive) AdvanceToken();
    switch (kind) {
        case kWinKindMap:
        case kWinKindCartLegend:
        case kWinKindBrowser:
        case kWinKindLayout:
        case kWinKindGraph:
        case kWinKind3D:
            // Document windows close as their close box closes them; only an
            // interactive close asks what would be lost.
            WinIdEnableCloseBox(window, 1);
            // Must be set before the event and reset after it; left at 1, it would still mark
            // later closes that no statement asked for. The event's outcome is not examined, so
            // the statement reports success either way.
            SetWindowCloseByStatement(interactive ? 0 : 1);
            DispatchWindowEvent(window, 5);
            SetWindowCloseByStatement(0);
            MenuRefreshFront();
            return 1;
        case kWinKindHelp:
        case kWinKindStatement:
        case kWinKindMessage:
        case kWinKindToolPicker:
        case kWinKindStylePicker:
        case kWinKindRuler:
        case kWinKindInfo:
        case kWinKindLegend:  // the floating theme legend hides, as its close box hides it; another closes
        case kWinKindStatistics:
        case kWinKindStatusBar:
        case kWinKindFrame:
        case kWinKindButtonPad:
            if (!SpecialWindowRequest(kind, window, 0)) {
                ReportError(kSevError, kMsgWindowCannotOpenClose);
                return 0;
            }
            return 1;
        default:
            ReportError(kSevError, kMsgWindowCannotOpenClose);
            MenuRefreshFront();
            return 0;
    }
}

// A paper distance with its optional Units clause, in inches.
Flag16 ParsePaperValue(double* inches) {
    // Without a Units clause the number already is in inches.
    if (!ParseDoubleExpr(inches)) return 0;
    // Below syntax version 200 the word Units is left unread, which ends the caller's clause loop.
    if (SyntaxVersion() >= 200 && TestKeyword(kKwUnits)) {
        std::int16_t unit = kInch;
        if (!ParseUnitsClause(0, &unit)) return 0;
        double converted = *inches;
        // Converts from the given unit to inches: 2.54 in centimetres becomes 1.
        UnitsConvert(&converted, kInch, *inches, unit);
        *inches = converted;
    }
    return 1;
}

}  // namespace

Flag16 CloseInteractiveFlag() {
    return gCloseInteractive ? 1 : 0;
}

// Table, Window and File handlers start with the cursor still on their own word and skip it
// themselves; Report is read here. At the end of the statement the word is 0, which leads to the
// "expected" report.
Flag16 OpenStatement() {
    AdvanceToken();  // "open"
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    if (word == kKwTable) return OpenTableStatement();
    if (word == kKwWindow) return OpenWindowStatement();
    if (word == kKwReport) {
        AdvanceToken();  // "report"
        MemHandle pathHandle = nullptr;
        if (!ParseStringExpr(&pathHandle)) return 0;
        // Copied so that the handle can be freed before the designer runs; a null handle gives an
        // empty path.
        std::string path = pathHandle ? static_cast<const char*>(pathHandle) : "";
        FreeHandle(&pathHandle);
        return ReportDesignerRun(path.c_str());
    }
    if (word == kKwFile) return OpenFileStatement();
    ReportExpected(kKwFile);
    return 0;
}

Flag16 CloseStatement() {
    AdvanceToken();  // "close"
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    if (word == kKwTable) return CloseTableStatement();
    if (word == kKwWindow) return CloseWindowStatement();
    if (word == kKwAll) return CloseAllStatement();
    if (word == kKwFile) return CloseFileStatement();
    ReportExpected(kKwFile);
    return 0;
}

Flag16 MapStatementParse(MapStatementArgs* args) {
    // Zeroing gives no tables, no position and a normal size state. It also means the struct must
    // stay plain data, without members that have constructors.
    std::memset(args, 0, sizeof *args);
    // Zero could be a written size, so -1 marks a width or height that was not given.
    args->width = args->height = -1;
    if (!ExpectKeyword(kKwFrom)) return 0;
    for (;;) {
        char name[32];
        TableRec* table = ParseOpenTable(name);
        if (!table) return 0;
        int c = table->tableClass;
        // A table needs both a base record and one of these four classes; one unsuitable table
        // fails the whole statement.
        if (!BaseTableOf(table) ||
            (c != kClassOrdinary && c != kClassCosmetic && c != kClassRaster && c != kClassSeamless)) {
            ReportError(kSevError, kMsgCannotMap, name);
            return 0;
        }
        // The array holds 64 tables. Further ones are still parsed and checked but not kept, and
        // no error is reported.
        if (args->tableCount < static_cast<int>(sizeof args->tables / sizeof args->tables[0]))
            args->tables[args->tableCount++] = table;
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    for (;;) {
        KeywordId word = HaveToken() ? CurrentKeyword() : 0;
        if (word == kKwPosition) {
            AdvanceToken();
            if (!ParsePointExpr(&args->x, &args->y)) return 0;
            if (SyntaxVersion() >= 200 && TestKeyword(kKwUnits)) {
                std::int16_t unit = kInch;
                if (!ParseUnitsClause(0, &unit)) return 0;
                // One Units clause applies to both coordinates. The values are copied first
                // because the results go back into the same fields.
                double x = args->x, y = args->y;
                UnitsConvert(&args->x, kInch, x, unit);
                UnitsConvert(&args->y, kInch, y, unit);
            }
            args->positionGiven = true;
        } else if (word == kKwWidth) {
            AdvanceToken();
            if (!ParsePaperValue(&args->width)) return 0;
        } else if (word == kKwHeight) {
            AdvanceToken();
            if (!ParsePaperValue(&args->height)) return 0;
        } else if (word == kKwMin) {
            AdvanceToken();
            args->sizeState = 1;
        } else if (word == kKwMax) {
            AdvanceToken();
            args->sizeState = 2;
        } else {
            break;
        }
    }
    return 1;
}

// Parses the clauses, turns inches into a pixel rectangle and passes it with the tables to the map
// kind's open function, whose result becomes the statement's.
Flag16 MapStatement() {
    AdvanceToken();  // "map"
    MapStatementArgs args;
    if (!MapStatementParse(&args)) return 0;
    if (args.tableCount == 0) return 0;
    const WinKindOps* map = WinKindGetOps(kWinKindMap);
    if (!map || !map->open) {
        // The tables are checked; no map window can be made in this run.
        ReportError(kSevError, kMsgNotAvailable, "Map");
        return 0;
    }
    // Position, Width and Height (inches) as a window rectangle at 96 pixels an inch.
    std::int16_t rect[4];
    const std::int16_t* initial = nullptr;
    // With no usable clause the pointer stays null and the open function gets no rectangle. A
    // width or height of 0 or less counts as not given.
    if (args.positionGiven || args.width > 0 || args.height > 0) {
        // Rounded, so that a window written to a workspace and read back keeps its place.
        auto px = [](double inches) {
            double p = inches * 96;
            // For sizes: 6.25 inches gives 600 pixels, negative values become 0 and large ones
            // stop at 16000.
            return static_cast<std::int16_t>(std::lround(p < 0 ? 0 : p > 16000 ? 16000 : p));
        };
        // A position is the window's outer corner, which may lie above or left of the area.
        auto at = [](double inches) {
            // Keeps the sign, unlike the size conversion: -0.5 inch gives -48.
            return static_cast<std::int16_t>(std::lround(std::clamp(inches * 96, -16000.0, 16000.0)));
        };
        // Without a Position only the size counts: the map takes the next default place.
        std::int16_t left = args.positionGiven ? at(args.x) : 0, top = args.positionGiven ? at(args.y) : 0;
        // A missing size falls back to 600 by 400 pixels, so giving only a Position still yields a
        // full rectangle.
        std::int16_t width = args.width > 0 ? px(args.width) : 600,
                     height = args.height > 0 ? px(args.height) : 400;
        // The order is top, left, bottom, right. Position (1, 2), Width 5 and Height 3 give 192,
        // 96, 480, 576.
        rect[0] = top;
        rect[1] = left;
        // A tiny size such as 0.001 inch rounds to 0 and is raised to 1, so the rectangle is never
        // empty. With both limits at 16000 the sum reaches at most 32000, which fits 16 bits.
        rect[2] = static_cast<std::int16_t>(top + (height < 1 ? 1 : height));
        rect[3] = static_cast<std::int16_t>(left + (width < 1 ? 1 : width));
        initial = rect;
    }
    // The last argument tells a real position from the 0, 0 corner filled in when only a size was
    // given.
    return map->open(args.tables, args.tableCount, initial, args.positionGiven ? 1 : 0);
}
