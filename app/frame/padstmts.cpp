// Create ButtonPad, Create ButtonPads As Default, Alter ButtonPad and Alter
// Button: the statements are read here and carried out by the pad layer.
#include "frame/padstmts.h"

#include <cstdio>
#include <cstring>

#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "frame/menus.h"
#include "frame/pads.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/lexer.h"
#include "kestrel/menustmt.h"
#include "res/msgids.h"

namespace {

// Create ButtonPad is refused once this many pads exist. The As Default form returns before the
// limit is tested here.
constexpr int kPadLimit = 96;

// Whether the frame shows its pads; without them the statements are read
// and change nothing.
bool gPadLayer = false;

// Zero without the pad layer, so the limit in Create ButtonPad cannot stop a run that shows no
// pads.
int PadCount() {
    return gPadLayer ? ButtonPadCount() : 0;
}

// Menu state of a built-in command: which 0 enabled, 1 checked (without
// pads: enabled, unchecked).
Flag16 CommandState(int command, int which) {
    if (!gPadLayer) return which == 0 ? 1 : 0;
    return which == 0 ? CommandIsEnabled(command) : MenuCommandChecked(command);
}

Flag16 ParseShort(std::int32_t* out) {
    return ParseIntExpr(out);
}

// Reports 301 for a clause the button's kind does not take.
void ClauseNotForKind(KeywordId word) {
    // Reports and returns; the caller decides whether the clause is skipped or the whole statement
    // fails.
    ReportError(kSevError, kMsgSyntax, KeywordText(word));
}

Flag16 ParseIconClause(ButtonDef* b) {
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    b->icon = n;
    if (!TestKeyword(kKwFile)) return 1;
    AdvanceToken();
    std::string file;
    if (!ParseStringExprText(&file)) return 0;
    // The number read before the File word goes to the loader together with the file's name. A
    // result of zero or less is reported as a load failure.
    std::int32_t count = gPadLayer ? ButtonPadLoadIcons(file.c_str(), n) : 0;
    if (count <= 0) {
        ReportError(kSevError, kMsgIconFileLoad, file.c_str());
        return 0;
    }
    // The button takes the loader's result less one as its icon in place of the number written: a
    // result of 40 gives icon 39.
    b->icon = count - 1;
    return 1;
}

Flag16 ParseCursorClause(ButtonDef* b, bool fits) {
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    // The number is read in either case, so that the parser gets past the clause; it is stored
    // just for a kind that takes a cursor.
    if (fits) b->cursor = n;
    if (!TestKeyword(kKwFile)) return 1;
    AdvanceToken();
    std::string file;
    if (!ParseStringExprText(&file)) return 0;
    // Cursors from outside files are not loaded on this platform: the
    // button keeps the standard cursor of its number when the file is there.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        ReportError(kSevError, kMsgCursorFileLoad, file.c_str());
        return 0;
    }
    std::fclose(f);
    return 1;
}

// "ID n" or a name, with the standard ids limited to 1..6.
Flag16 ParsePadRef(std::string* name, int* id) {
    *id = -1;
    // The id stays -1 when a name was given, and the callers test id < 0 to choose between the
    // two. With an id, the name is left untouched.
    if (TestKeyword(kKwId)) {
        AdvanceToken();
        std::int32_t n = 0;
        if (!ParseShort(&n)) return 0;
        if (n < 1 || n > 6) {
            ReportError(kSevError, kMsgButtonPadIdRange);
            return 0;
        }
        *id = n;
        return 1;
    }
    return ParseStringExprText(name);
}

bool IsButtonKindWord(KeywordId kw) {
    return kw == kKwPushbutton || kw == kKwTogglebutton || kw == kKwToolbutton || kw == kKwSeparator;
}

}  // namespace

ButtonDef InitButtonDef(int kind) {
    ButtonDef b;
    b.kind = static_cast<std::int16_t>(kind);
    b.owner = RunningApp();
    // A tool button draws a fresh number from the pad layer at the moment it is defined; without
    // pads it gets -1.
    if (kind == kButtonTool) b.tool = static_cast<std::int16_t>(gPadLayer ? ButtonPadNewId() : -1);
    return b;
}

Flag16 ParseButtonKind(std::int16_t* kind) {
    switch (CurrentKeyword()) {
        case kKwPushbutton:
            *kind = kButtonPush;
            break;
        case kKwTogglebutton:
            *kind = kButtonToggle;
            break;
        case kKwToolbutton:
            *kind = kButtonTool;
            break;
        case kKwSeparator:
            *kind = kButtonSeparator;
            break;
        default: {
            // The word found is put into the message. It stays the current token, since the
            // advance below is reached after a match alone.
            char word[64];
            CurrentTokenText(word, sizeof word);
            ReportError(kSevError, kMsgButtonKindExpected, word);
            return 0;
        }
    }
    AdvanceToken();
    return 1;
}

// Reads one or more buttons, each a kind word followed by its clauses in whatever order they come.
// A repeated clause overwrites the value of the earlier one. On failure the buttons read so far
// stay in the vector, so the caller must drop the list when it gets -1.
int ParseButtonList(std::vector<ButtonDef>* buttons) {
    std::int16_t kind = 0;
    if (!ParseButtonKind(&kind)) return -1;
    int read = 0;
    for (;;) {
        // The button is appended first and filled in place. The reference below holds until the
        // next push_back, which may move the vector's storage, and is therefore taken anew on each
        // turn.
        buttons->push_back(InitButtonDef(kind));
        ++read;
        ButtonDef& b = buttons->back();
        const bool separator = kind == kButtonSeparator, tool = kind == kButtonTool;
        for (bool more = true; more;) {
            KeywordId kw = CurrentKeyword();
            switch (kw) {
                case kKwIcon:
                    AdvanceToken();
                    if (!ParseIconClause(&b)) return -1;
                    break;
                case kKwCursor:
                    AdvanceToken();
                    // A cursor on another kind is reported, but the clause is still read to its
                    // end, so that the clauses after it are understood.
                    if (!tool) ClauseNotForKind(kw);
                    if (!ParseCursorClause(&b, tool)) return -1;
                    break;
                case kKwDrawmode: {
                    AdvanceToken();
                    std::int32_t n = 0;
                    if (!ParseIntExpr(&n)) return -1;
                    // The number was read before the kind is tested: a button that takes no draw
                    // mode gets the report, and parsing goes on behind the number.
                    if (tool)
                        b.drawMode = static_cast<std::int16_t>(n);
                    else
                        ClauseNotForKind(kw);
                    break;
                }
                case kKwModifierkeys: {
                    AdvanceToken();
                    // The -1 passed in comes back when neither On nor Off follows, which is how a
                    // missing value is told from Off.
                    int on = ParseOnOff(-1);
                    if (on < 0) {
                        ReportSyntaxHere();
                        return -1;
                    }
                    if (tool)
                        b.modifierKeys = static_cast<std::int16_t>(on);
                    else
                        ClauseNotForKind(kw);
                    break;
                }
                case kKwHelpmsg: {
                    AdvanceToken();
                    // For a separator this clause ends the whole list with a failure, unlike
                    // Drawmode or ID, which are reported and passed over.
                    if (separator) {
                        ClauseNotForKind(kw);
                        return -1;
                    }
                    std::string help;
                    if (!ParseStringExprText(&help)) return -1;
                    // A help text longer than the field is cut to fit it.
                    StrCopyBounded(b.help, help.c_str(), sizeof b.help);
                    break;
                }
                case kKwCalling: {
                    AdvanceToken();
                    if (separator) {
                        ClauseNotForKind(kw);
                        return -1;
                    }
                    int command = 0;
                    if (!ParseCallingClause(&command, nullptr, 0)) return -1;
                    b.command = static_cast<std::int16_t>(command);
                    // A built-in command brings its present menu state along. This overwrites an
                    // Enable, Disable or Check written before Calling; one written after it wins.
                    // Commands from kAppCommandBase upwards keep the state the button already has.
                    if (command < kAppCommandBase) {
                        b.enabled = CommandState(command, 0) ? 1 : 0;
                        b.checked = CommandState(command, 1) ? 1 : 0;
                    }
                    break;
                }
                case kKwId: {
                    AdvanceToken();
                    std::int32_t n = 0;
                    if (!ParseIntExpr(&n)) return -1;
                    // The number has been consumed by now, so a separator gets the report and
                    // keeps its id, and the list continues.
                    if (separator)
                        ClauseNotForKind(kw);
                    else
                        b.id = static_cast<std::int16_t>(n);
                    break;
                }
                case kKwEnable:
                case kKwDisable:
                case kKwCheck:
                    AdvanceToken();
                    if (separator) {
                        ClauseNotForKind(kw);
                        return -1;
                    }
                    if (kw == kKwCheck)
                        b.checked = 1;
                    else
                        b.enabled = kw == kKwEnable ? 1 : 0;
                    break;
                case kKwUncheck:
                    AdvanceToken();
                    if (separator) ClauseNotForKind(kw);
                    break;
                default:
                    more = false;
                    break;
            }
        }
        // Another kind word starts the next button. Any other token ends the list and is left
        // unread for the caller, which may find a pad option there.
        if (!IsButtonKindWord(CurrentKeyword())) break;
        // The result needs no test: the check above accepts the same four words that this call
        // does.
        ParseButtonKind(&kind);
    }
    // The count is that of the whole vector, which includes buttons that were in it before the
    // call.
    return read > 0 ? static_cast<int>(buttons->size()) : -1;
}

namespace {

// "<n> [, <n>]...": the numbers of a Remove clause.
Flag16 ParseIdList(std::vector<std::int32_t>* ids) {
    for (;;) {
        std::int32_t n = 0;
        if (!ParseIntExpr(&n)) return 0;
        ids->push_back(n);
        // A number without a comma behind it ends the list; after a comma another number must
        // follow, or the clause fails.
        if (!TestKeyword(kKwComma)) return 1;
        AdvanceToken();
    }
}

}  // namespace

// Reads one option per call and is called in a loop until it sets s->end. That happens at the end
// of the statement and at a word that is no option in this mode; such a word stays unread, and the
// call still succeeds. Each option read sets its bit in s->changes.
Flag16 ParsePadOption(int mode, PadSettings* s) {
    KeywordId kw = HaveToken() ? CurrentKeyword() : 0;
    switch (kw) {
        case kKwTitle:
            AdvanceToken();
            if (!ParseStringExprText(&s->title)) return 0;
            s->changes |= kPadChangeTitle;
            return 1;
        case kKwWidth: {
            AdvanceToken();
            std::int32_t n = 0;
            if (!ParseIntExpr(&n)) return 0;
            if (n <= 0) {
                ReportError(kSevError, kMsgPadWidthNotPositive);
                return 0;
            }
            // Widths are kept in 16 bits, so 40000 is stored as 32767 instead of wrapping to a
            // negative number.
            s->width = static_cast<std::int16_t>(n > 32767 ? 32767 : n);
            s->changes |= kPadChangeWidth;
            return 1;
        }
        case kKwPosition: {
            AdvanceToken();
            double x = 0, y = 0;
            if (!ParsePointExpr(&x, &y)) return 0;
            // Coordinates count as inches unless a Units clause follows. Both are converted after
            // that clause, because it stands behind the point.
            std::int16_t unit = kUnitInch;
            if (TestKeyword(kKwUnits) && !ParseUnitsClause(0, &unit)) return 0;
            UnitsConvert(&s->x, kUnitInch, x, unit);
            UnitsConvert(&s->y, kUnitInch, y, unit);
            s->hasPosition = 1;
            s->changes |= kPadChangePosition;
            return 1;
        }
        case kKwToolbarposition: {
            AdvanceToken();
            std::int32_t a = 0, b = 0;
            if (!ParseIntPair(&a, &b)) return 0;
            // Row and column share the change bit of Position; hasPosition, which is set there and
            // not here, tells the two apart.
            s->dockRow = a;
            s->dockCol = b;
            s->changes |= kPadChangePosition;
            return 1;
        }
        case kKwShow:
        case kKwHide:
            AdvanceToken();
            s->show = kw == kKwShow ? 1 : 0;
            s->changes |= kPadChangeShow;
            return 1;
        case kKwFixed:
        case kKwFloat:
            AdvanceToken();
            s->fixed = kw == kKwFixed ? 1 : 0;
            s->changes |= kPadChangeFixed;
            return 1;
        default:
            break;
    }
    // Destroy, Add and Remove belong to Alter. In a Create statement these words fall through and
    // end the options.
    if (mode == 2) {
        if (kw == kKwDestroy) {
            AdvanceToken();
            s->show = 0;
            s->changes |= kPadChangeDestroy;
            return 1;
        }
        if (kw == kKwAdd) {
            AdvanceToken();
            if (ParseButtonList(&s->add) < 0) return 0;
            s->changes |= kPadChangeAdd;
            return 1;
        }
        if (kw == kKwRemove) {
            AdvanceToken();
            if (TestKeyword(kKwId)) {
                AdvanceToken();
                // With the ID word the numbers are button ids; without it the flag stays as it was
                // and the same list is handed on.
                s->removeById = 1;
            }
            if (!ParseIdList(&s->removeKeys)) return 0;
            s->changes |= kPadChangeRemove;
            return 1;
        }
    }
    s->end = 1;
    return 1;
}

namespace {

// Create ButtonPad (entered on "buttonpad").
Flag16 CreateButtonPadStmt() {
    AdvanceToken();
    std::string name;
    int id = -1;
    if (!ParsePadRef(&name, &id)) return 0;
    if (!ExpectKeyword(kKwAs)) return 0;
    if (TestKeyword(kKwDefault)) {
        AdvanceToken();
        if (!gPadLayer) return 1;
        return ButtonPadLoadDefault(id < 0 ? name.c_str() : nullptr, id);
    }
    // Tested before the buttons are read, so a refused pad has drawn no tool numbers from the pad
    // layer.
    if (PadCount() >= kPadLimit) {
        ReportError(kSevError, kMsgButtonPadLimit);
        return 0;
    }
    PadSettings s;
    if (ParseButtonList(&s.add) < 0) return 0;
    // What a new pad is without options: shown, two wide and floating. Set before the loop, so
    // that an option written in the statement replaces it.
    s.show = 1;
    s.width = 2;
    s.fixed = 0;
    while (!s.end)
        if (!ParsePadOption(1, &s)) return 0;
    // A pad without a Title clause is titled with its name. A pad given by ID has no name here, so
    // its title is then empty.
    if (!(s.changes & kPadChangeTitle)) s.title = name;
    // The statement has been read to its end by now, so a syntax error is reported in a run
    // without pads as well.
    if (!gPadLayer) return 1;
    return ButtonPadCreateFromSettings(id < 0 ? name.c_str() : nullptr, id, &s);
}

// Create ButtonPads As Default (entered on "buttonpads").
Flag16 CreateButtonPadsDefaultStmt() {
    AdvanceToken();
    if (!ExpectKeyword(kKwAs) || !ExpectKeyword(kKwDefault)) return 0;
    return gPadLayer ? ButtonPadLoadDefault(nullptr, 0) : 1;
}

Flag16 AlterButtonPadStmt() {
    // Entered on "buttonpad" (the Alter dispatcher consumed "alter").
    AdvanceToken();
    std::string name;
    int id = -1;
    if (!ParsePadRef(&name, &id)) return 0;
    PadSettings s;
    // Stands for "neither Show nor Hide was written", which 0 could not do because Hide sets it.
    s.show = -1;
    while (!s.end)
        if (!ParsePadOption(2, &s)) return 0;
    // Settings are applied after the loop has read each option, so an error in a later one leaves
    // the pad as it was.
    if (!gPadLayer) return 1;
    return ButtonPadApplySettings(id < 0 ? name.c_str() : nullptr, id, &s);
}

Flag16 AlterButtonStmt() {
    // Entered on "button".
    AdvanceToken();
    // Looked up before ParseCallingClause consumes the word; it decides which of the two results
    // below is the key.
    const bool byId = TestKeyword(kKwId) != 0;
    int command = 0, itemId = 0;
    if (!ParseCallingClause(&command, &itemId, 1)) return 0;
    int key = byId ? itemId : command;
    // Zero means that the statement does not mention this state. If a pair is written twice the
    // later word counts: Check Uncheck leaves 2.
    int check = 0, enable = 0;  // 1 set, 2 clear
    bool any = false;
    for (;;) {
        KeywordId kw = HaveToken() ? CurrentKeyword() : 0;
        if (kw == kKwCheck || kw == kKwUncheck)
            check = kw == kKwCheck ? 1 : 2;
        else if (kw == kKwEnable || kw == kKwDisable)
            enable = kw == kKwEnable ? 1 : 2;
        else
            break;
        any = true;
        AdvanceToken();
    }
    if (!any) {
        return ReportSyntaxHere();
    }
    if (!gPadLayer) return 1;
    // The pad layer takes one action number: 1 check, 2 uncheck, 3 enable, 4 disable. If the first
    // change fails, the second is not tried.
    if (check && !ButtonsAlterState(key, byId, check == 1 ? 1 : 2)) return 0;
    if (enable && !ButtonsAlterState(key, byId, enable == 1 ? 3 : 4)) return 0;
    return 1;
}

}  // namespace

void PadStatementsInstall(int on) {
    // A null handler takes the statement away again, so the same four calls serve for installing
    // and removing.
    StatementInstall(kKwCreate, kKwButtonPad, on ? &CreateButtonPadStmt : nullptr);
    StatementInstall(kKwCreate, kKwButtonPads, on ? &CreateButtonPadsDefaultStmt : nullptr);
    StatementInstall(kKwAlter, kKwButtonPad, on ? &AlterButtonPadStmt : nullptr);
    StatementInstall(kKwAlter, kKwButton, on ? &AlterButtonStmt : nullptr);
}

void PadStatementsUsePads(int on) {
    gPadLayer = on != 0;
}
