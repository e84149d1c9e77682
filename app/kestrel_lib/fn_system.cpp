// The shared no-argument handler and the system, session and program functions.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "kestrel_lib/fnstyles.h"
#include "kestrel_lib/fntime.h"
#include "kestrel_lib/hooks.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Serves both as the size of the stack buffer in BiNoArgs and as the limit handed to
// ErrCollectText, so the two can't drift apart.
constexpr int kErrorTextMax = 2048;
// Counts characters without the terminator; BiAsk adds one when it sizes its buffer, giving 300
// bytes.
constexpr int kAskPromptMax = 299;
constexpr int kClauseMax = 300;

// The null and empty tests come first, so an unset environment variable can be passed in directly.
// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// "/usr" becomes "/usr/" and "/usr/" stays as it is. An empty name stays empty: adding a slash
// would turn "unknown folder" into the root folder.
std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A null folder is turned into an empty string before the std::string is built, since constructing
// one from a null pointer is undefined.
std::string ProgramDir() {
    const char* f = ProgramFolder();
    return WithTrailingSlash(f ? f : "");
}

// The folder the user's files live in; the program folder when unknown.
std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (IsFolder(home)) return WithTrailingSlash(home);
    return ProgramDir();
}

// Cuts the running program's path just after its last slash: "/a/b.x" has it at index 2, so the
// first three characters, "/a/", are returned. With no running application, an empty path or a
// path without a slash the result is empty.
std::string ApplicationDir() {
    AppRec* app = RunningApp();
    if (!app || !app->programPath[0]) return "";
    std::string p = app->programPath;
    std::size_t cut = p.find_last_of('/');
    return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

}  // namespace

// One handler serves many rows of the function table and tells them apart by call.Id(). A setter's
// return value is passed straight on as the outcome; 0 means that the call gave no value.
Flag16 BiNoArgs(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    ValueCell* cell = call.Result();
    // The free top cell owns nothing yet; each setter gives it the row's type.
    *cell = ValueCell{};
    switch (call.Id()) {
        case 1033:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(ErrFirstCode()));
        case 1034: {
            char text[kErrorTextMax];
            // Ends the text at once, so that the result is an empty string if ErrCollectText
            // writes nothing.
            text[0] = 0;
            ErrCollectText(1, text, kErrorTextMax);
            return FnSetText(cell, text);
        }
        case 261:
            return FnSetInt(cell, FnTimerSeconds());
        case 1041:
            // The id can be read only while a program runs. In any other mode the call fails with
            // an empty cell and reports no error from here.
            if (GetRunMode() != kRunProgram) {
                *cell = ValueCell{};
                return 0;
            }
            // The hook is optional. If it is set but returns false, the call fails without a
            // message from here; if it is not set, the code goes on to report that there is no
            // dialog handler.
            if (const auto* hooks = KestrelLibGetHooks(); hooks->triggerControl) {
                std::int16_t id = 0;
                if (!hooks->triggerControl(&id)) return 0;
                return FnSetSmallInt(cell, id);
            }
            ReportError(kSevError, kMsgNoDialogHandler, call.Name());
            *cell = ValueCell{};
            return 0;
        case 2057:
            // Reading the current pen makes the border pen equal to it.
            CurrentStyles.borderPen = CurrentStyles.linePen;
            return FnMakePen(cell, CurrentStyles.linePen);
        // Returns the same pen as 2057 but leaves the border pen alone, so the two cases can't be
        // merged.
        case 3122:
            return FnMakePen(cell, CurrentStyles.linePen);
        case 3121:
            return FnMakePen(cell, CurrentStyles.borderPen);
        case 2058:
            return FnMakeBrush(cell, CurrentStyles.brush);
        case 2059:
            return FnMakeSymbol(cell, CurrentStyles.symbol);
        case 2060:
            return MakeFontValue(&CurrentStyles.font, cell);
        case 1285:
            // The temporary string lives until the whole return statement has finished, so its
            // pointer stays valid while FnSetText runs. The two folder cases below rely on the
            // same rule.
            return FnSetText(cell, ProgramDir().c_str());
        case 1286:
            return FnSetText(cell, HomeDir().c_str());
        case 1291:
            return FnSetText(cell, ApplicationDir().c_str());
        case 1028: {  // NumTables: the visible tables of the user list
            std::int16_t n = 0;
            for (TableRec* t = TableUserListFirst(); t; t = t->next)
                if (!t->hidden) ++n;
            return FnSetSmallInt(cell, n);
        }
        default:
            // FrontWindow, NumWindows, NumAllWindows: the window registry is
            // not built yet.
            *cell = ValueCell{};
            return FnNotAvailable(call);
    }
}

// Two functions share this handler and its single small-integer argument: id 264 formats the
// number as a time, while the other id treats it as an attribute for KestrelLibCommandInfo.
Flag16 BiCommandInfoTime(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t n = 0;
    if (!FnArgSmallInt(call, 1, &n)) return 0;
    if (call.Id() == 264) {
        char text[32];
        FnTimeText(n, text, sizeof text);
        return FnSetText(call.Result(), text);
    }
    // Starts out zeroed, so FreeValue has a defined cell to work on even if the lookup fails
    // before storing something.
    ValueCell value{};
    if (!KestrelLibCommandInfo(&value, n)) {
        FreeValue(&value);
        return FnOutOfRange(call, 1);
    }
    FnSetCell(call.Result(), &value);
    return 1;
}

// The argument is a reference to a variable rather than its value: ptr addresses a run of cells
// and extra is the index within it, so extra 2 selects the third cell. That cell must hold an
// array, whose VarBlock supplies the count.
Flag16 BiUBound(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    ValueCell* cell = call.Arg(1);
    if (cell->type != kValVarRef || !cell->ptr) return FnBadArg(call, 1);
    const ValueCell* target = static_cast<const ValueCell*>(cell->ptr) + cell->extra;
    if (target->type != kValArray || !target->ptr) return FnBadArg(call, 1);
    return FnSetInt(call.Result(), static_cast<const VarBlock*>(target->ptr)->count);
}

// Cases that are listed but can't be answered return "not available"; numbers that match no case
// leave the switch and are reported as out of range for argument 1. A new attribute needs its own
// case to avoid the latter.
Flag16 BiSystemInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t attr = 0;
    if (!FnArgSmallInt(call, 1, &attr)) return 0;
    ValueCell* cell = call.Result();
    switch (attr) {
        case 1:
            return FnSetSmallInt(cell, 1);
        case 2:
            return FnSetSmallInt(cell, SyntaxVersion());
        case 3:
            return FnSetSmallInt(cell, 780);
        case 4:
            return FnSetLogical(cell, true);
        case 5:
            return FnSetText(cell, CsName(SysCharset()));
        case 6:
            return FnSetLogical(cell, false);
        case 10: {
            MessageId id = LocNeutralNumbersInForce() ? 6900 : 6902;
            // Tests for the string before loading it, so a missing resource is reported as not
            // available instead of being passed on as text. Case 11 does the same with its own
            // pair of ids.
            if (!ResStringExists(id)) return FnNotAvailable(call);
            return FnSetText(cell, LoadResString(id));
        }
        case 11: {
            MessageId id = DateNeutralInForce() ? 6900 : 6901;
            if (!ResStringExists(id)) return FnNotAvailable(call);
            return FnSetText(cell, LoadResString(id));
        }
        case 12:
        case 13: {
            const KestrelLibHooks* h = KestrelLibGetHooks();
            // Both attributes go to the same hook, which receives the number to tell them apart.
            // Without a hook the short-circuit makes the answer false.
            return FnSetLogical(cell, h->digitizerInfo && h->digitizerInfo(attr));
        }
        case 14:
            return FnSetSmallInt(cell, 2);
        case 16:
            return FnSetInt(cell, 200);
        case 7:
        case 8:
        case 9:
        case 15:
        case 17:
            return FnNotAvailable(call);
    }
    return FnOutOfRange(call, 1);
}

// AskUser's answer 0 becomes true and any other answer becomes false.
Flag16 BiAsk(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char *prompt = nullptr, *ok = nullptr, *cancel = nullptr;
    if (!FnArgText(call, 1, &prompt) || !FnArgText(call, 2, &ok) || !FnArgText(call, 3, &cancel)) return 0;
    char text[kAskPromptMax + 1];
    // A longer prompt is cut to fit the buffer, so at most 299 characters are shown.
    StrCopyBounded(text, prompt, sizeof text);
    std::string okText = ok, cancelText = cancel;
    int answer = AskUser(okText.c_str(), cancelText.c_str(), nullptr, text);
    return FnSetLogical(call.Result(), answer == 0);
}

Flag16 BiUnitName(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char* name = nullptr;
    if (!FnArgText(call, 1, &name)) return 0;
    std::int16_t unit = 0;
    // The name must be parsed first, because both ways of finding the text below work from the
    // unit's number.
    if (!UnitParseShortName(name, &unit)) {
        ReportError(kSevError, kMsgUnknownUnit, name);
        return 0;
    }
    char text[256];
    // Id 1054 asks for the alternative name. Otherwise the number is added to the first
    // abbreviation's message id, so those messages must stay consecutive and in unit order: unit 0
    // loads kMsgUnitAbbrMi itself and unit 3 the id three higher.
    if (call.Id() == 1054)
        UnitAltName(unit, text, sizeof text);
    else
        StrCopyBounded(text, LoadResString(kMsgUnitAbbrMi + unit), sizeof text);
    return FnSetText(call.Result(), text);
}

Flag16 BiSessionInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t attr = 0;
    if (!FnArgSmallInt(call, 1, &attr)) return 0;
    // Attribute 1 is the current coordinate system written out as a clause. No current system
    // gives "not available"; a clause that can't be built fails without a message from here.
    if (attr == 1) {
        CoordSysRec current;
        char clause[kClauseMax + 1];
        if (!GetCurrentCoordSys(&current)) return FnNotAvailable(call);
        if (!CoordSysToClause(&current, clause, sizeof clause, 1)) return 0;
        return FnSetText(call.Result(), clause);
    }
    if (attr >= 2 && attr <= 4) {
        // Indexed by attr - 2, so 2 gives distance, 3 area and 4 paper. The range test above keeps
        // the index within 0 to 2, and the order here fixes the meaning of the attributes.
        static const int kKinds[] = {kUnitKindDistance, kUnitKindArea, kUnitKindPaper};
        char name[64];
        UnitShortName(GetCurrentUnits(kKinds[attr - 2]), name, sizeof name);
        return FnSetText(call.Result(), name);
    }
    return FnOutOfRange(call, 1);
}

Flag16 BiReadControlValue(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const KestrelLibHooks* hooks = KestrelLibGetHooks();
    // Checked before the argument is read, so a call outside a running program gets the "no
    // dialog" message even when its argument is bad too.
    if (!hooks->readControlValue || GetRunMode() != kRunProgram) {
        ReportError(kSevError, kMsgNoDialog, call.Name());
        return 0;
    }
    std::int16_t id = 0;
    if (!FnArgSmallInt(call, 1, &id)) return 0;
    ValueCell value{};
    if (!hooks->readControlValue(id, &value)) return 0;
    // The old content is released before the plain copy overwrites it, or it would be lost. The
    // copy takes over whatever the local value refers to, so the local must not be freed
    // afterwards.
    FreeValue(call.Result());
    *call.Result() = value;
    return 1;
}

Flag16 BiMenuItemInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    return FnNotAvailable(call);
}

Flag16 BiChooseProjection(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    return FnNotAvailable(call);
}
