// The least of the style dialogs: each is one column of labelled fields
// built in code (numbers, colours as #RRGGBB or a number, a font name), checked
// on OK; a wrong field keeps the dialog open on it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "geometry/stylerec.h"
#include "geometry/styles.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Creation, close request, control and program events.
constexpr std::uint32_t kDialogEvents = 294947;
// Field i gets control id 10 + i and its label 40 + i, so a dialog holds at most 30 fields before
// the two ranges meet. Ids 1 and 2 are taken by the OK and Cancel buttons.
constexpr int kFirstField = 10, kFirstLabel = 40;
// Serves both as the mask that drops the top byte of a stored colour and as the upper limit of a
// colour field.
constexpr long kMostColour = 0xFFFFFF;

enum class FieldKind { kNumber, kColour, kText };

// One row of a dialog. The caller fills it in, RunFields shows it, and after OK the caller reads
// `number` or `text` back by the row's position in the vector.
struct Field {
    const char* label = "";
    FieldKind kind = FieldKind::kNumber;
    long low = 0, high = 0;  // numbers and colours; a text's longest length in `high`
    std::uint32_t bit = 0;   // its attribute in the masks; 0: always editable, never mixed
    long number = 0;         // in and out
    std::string text;        // in and out (text fields)
    // A disabled field is shown but skipped on OK, so its value comes back as it went in and is
    // not range-checked.
    bool enabled = true;
    bool blank = false;  // mixed: shown empty, left alone while empty
    // Set by ReadFields when the entry differs from the value passed in, or when a mixed field was
    // filled.
    bool changed = false;
};

// The window's data. It lives on RunFields' stack and points at the caller's vector, so the
// handler may use it just while RunFields is running.
struct FieldDialog {
    std::vector<Field>* fields;
    bool accepted = false;
};

// A negative colour, the -1 of an unpainted background, falls through to the decimal form and
// shows as "-1", which ParseNumber reads back in base 10. A colour of 255 shows as "#0000FF".
std::string Shown(const Field& f) {
    if (f.blank) return "";
    if (f.kind == FieldKind::kText) return f.text;
    if (f.kind == FieldKind::kColour && f.number >= 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%06lX", f.number & kMostColour);
        return hex;
    }
    return std::to_string(f.number);
}

// The number a field's text gives, or false.
bool ParseNumber(const Field& f, const std::string& text, long* out) {
    const char* s = text.c_str();
    while (*s == ' ') ++s;
    // Base 10 rather than 0, so that a leading zero does not turn the number octal: "010" is ten.
    int base = 10;
    if (f.kind == FieldKind::kColour && *s == '#') {
        ++s;
        base = 16;
    }
    // Without this test an empty text would pass as 0, because strtol then returns 0 with `end` at
    // the terminator.
    if (!*s) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old value would refuse
    // a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s, &end, base);
    while (end && *end == ' ') ++end;
    // Anything but blanks after the digits refuses the text: "12 px" fails, while "#FF " gives
    // 255. The range limits belong to the accepted values.
    if (errno || !end || *end || v < f.low || v > f.high) return false;
    *out = v;
    return true;
}

std::string FieldText(PwlWindow* dialog, int id) {
    return DialogFieldText(dialog, id, 256);
}

// Reads every field; the first wrong one is reported and stops the reading
// (nothing is taken then).
bool ReadFields(PwlWindow* dialog, std::vector<Field>* fields) {
    // The entries go into a copy that replaces the caller's fields after the last one has passed,
    // so an error in the third field leaves the first two as they were.
    std::vector<Field> read = *fields;
    for (std::size_t i = 0; i < read.size(); ++i) {
        Field& f = read[i];
        if (!f.enabled) continue;
        int id = kFirstField + static_cast<int>(i);
        std::string text = FieldText(dialog, id);
        // A mixed field left empty keeps the style's own value and stays unchanged. An empty
        // number field that is not mixed goes on to ParseNumber and is refused.
        if (f.blank && text.empty()) continue;
        bool ok = true;
        if (f.kind == FieldKind::kText) {
            ok = static_cast<long>(text.size()) <= f.high;
            if (ok && text != f.text) {
                f.text = text;
                f.changed = true;
            }
        } else {
            long v = 0;
            ok = ParseNumber(f, text, &v);
            // Typing into a mixed field counts as a change even when the number equals the one
            // held: with width 1 held and the objects differing, entering 1 must still reach them
            // all.
            if (ok && (v != f.number || f.blank)) {
                f.number = v;
                f.changed = true;
            }
        }
        if (!ok) {
            // For a text the reported limits are lengths, from 0 to `high`; for a colour they are
            // printed in decimal, up to 16777215.
            std::string low = std::to_string(f.kind == FieldKind::kText ? 0 : f.low);
            std::string high = std::to_string(f.high);
            ReportError(kSevError, kMsgValueNotBetween, low.c_str(), high.c_str());
            ErrFlush(0);
            return false;
        }
    }
    *fields = read;
    return true;
}

// Closing the window acts like Cancel (id 2): the window goes and `accepted` stays false. On OK
// (id 1) a failed ReadFields returns before the destroy, which is what keeps the dialog open.
int32_t FieldHandler(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<FieldDialog*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvControl) {
        if (e->control.id == 1) {
            if (!ReadFields(w, d->fields)) return 1;
            d->accepted = true;
            pwl_win_destroy(w);
        } else if (e->control.id == 2) {
            pwl_win_destroy(w);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

// Runs the dialog; 1 when the user accepted it, the fields then hold what
// was entered.
Flag16 RunFields(const char* title, std::vector<Field>* fields) {
    // The control definitions hold pointers into these strings. A deque does not move its elements
    // on push_back; a vector would, and the pointers already taken would dangle.
    std::deque<std::string> texts;
    std::vector<PwlControlDef> defs;
    int rows = static_cast<int>(fields->size());
    // Four rows give 8 + 64 + 24 = 96 units of height, with the buttons from 76 to 90. Rectangles
    // are passed as top, left, bottom, right.
    int bottom = 8 + rows * 16 + 24;
    defs.push_back(DialogDef(kPwlTypeModal, 40, 40, 40 + bottom, 40 + 170, title, 0));
    for (int i = 0; i < rows; ++i) {
        const Field& f = (*fields)[static_cast<std::size_t>(i)];
        int y = 8 + i * 16;
        texts.push_back(f.label);
        defs.push_back(DialogDef(kPwlCtlText, y + 2, 6, y + 12, 70, texts.back().c_str(), kFirstLabel + i));
        texts.push_back(Shown(f));
        defs.push_back(DialogDef(kPwlCtlEdit, y, 74, y + 12, 164, texts.back().c_str(), kFirstField + i,
                                 f.enabled ? 0 : static_cast<int>(kPwlCtlDisabled)));
    }
    int y = 8 + rows * 16 + 4;
    texts.push_back("OK");
    defs.push_back(DialogDef(kPwlCtlPushButton, y, 54, y + 14, 104, texts.back().c_str(), 1, kPwlCtlDefault));
    texts.push_back(LoadResString(kStrCancel));
    defs.push_back(DialogDef(kPwlCtlPushButton, y, 110, y + 14, 160, texts.back().c_str(), 2));
    // No count is passed to RunModelessDialog, so the empty entry closes the list.
    defs.push_back(PwlControlDef{});
    FieldDialog d{fields};
    // A dialog that could not be run gives 0, the same answer as Cancel.
    if (!RunModelessDialog(defs.data(), kDialogEvents, FieldHandler, reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    return d.accepted ? 1 : 0;
}

// With bit 0 the masks are ignored. Otherwise `allowed` decides whether the field can be edited
// and `mixed` whether it starts empty; the two are independent.
Field Number(const char* label, long low, long high, std::uint32_t bit, long value, std::uint32_t allowed,
             std::uint32_t mixed) {
    Field f;
    f.label = label;
    f.low = low;
    f.high = high;
    f.bit = bit;
    f.number = value;
    f.enabled = bit == 0 || (allowed & bit) != 0;
    f.blank = bit != 0 && (mixed & bit) != 0;
    return f;
}

Field Colour(const char* label, std::uint32_t bit, long value, std::uint32_t allowed, std::uint32_t mixed,
             long low = 0) {
    Field f = Number(label, low, kMostColour, bit, value, allowed, mixed);
    f.kind = FieldKind::kColour;
    return f;
}

std::uint32_t ChangedMask(const std::vector<Field>& fields) {
    std::uint32_t mask = 0;
    for (const Field& f : fields)
        if (f.changed) mask |= f.bit;
    return mask;
}

}  // namespace

Flag16 StyleDlgPen(PenStyle* pen, std::uint32_t* changed, std::uint32_t allowed, std::uint32_t mixed) {
    if (!pen) return 0;
    // The order here fixes the indexes used to read the values back below.
    std::vector<Field> fields = {
        Number("Width:", 0, 2047, kStylePenWidth, pen->width, allowed, mixed),
        Number("Pattern:", 1, 255, kStylePenPattern, static_cast<long>(pen->pattern), allowed, mixed),
        Colour("Colour:", kStylePenColour, static_cast<long>(pen->colour & kMostColour), allowed, mixed),
    };
    if (!RunFields("Line Style", &fields)) return 0;
    PenStyle p = *pen;
    p.width = static_cast<std::int16_t>(fields[0].number);
    p.pattern = static_cast<std::uint32_t>(fields[1].number);
    p.colour = static_cast<std::uint32_t>(fields[2].number);
    // A zero-width pen only makes sense as the hollow pen, as for a Pen value.
    if ((p.width == 0 || p.width == 10) && p.pattern != 1) {
        // Code 10 is zero points, just as 0 is zero pixels. Width 0 with pattern 5 therefore comes
        // out as width 1 with pattern 2.
        p.width = 1;
        p.pattern = 2;
    }
    *pen = p;
    if (changed) *changed = ChangedMask(fields);
    return 1;
}

Flag16 StyleDlgBrush(BrushStyle* brush, std::uint32_t* changed, std::uint32_t allowed, std::uint32_t mixed) {
    if (!brush) return 0;
    // -1 as the background: the pattern's background is not painted.
    long back = brush->transparent ? -1 : static_cast<long>(brush->backColour & kMostColour);
    std::vector<Field> fields = {
        Number("Pattern:", 1, 255, kStyleBrushPattern, static_cast<long>(brush->pattern), allowed, mixed),
        Colour("Foreground:", kStyleBrushFore, static_cast<long>(brush->foreColour & kMostColour), allowed,
               mixed),
        Colour("Background:", kStyleBrushBack, back, allowed, mixed, -1),
    };
    if (!RunFields("Fill Style", &fields)) return 0;
    brush->pattern = static_cast<std::uint32_t>(fields[0].number);
    brush->foreColour = static_cast<std::uint32_t>(fields[1].number);
    // One field carries two members: -1 sets `transparent` and stores white as the back colour,
    // while a colour clears `transparent`.
    brush->transparent = fields[2].number < 0 ? 1 : 0;
    brush->backColour = fields[2].number < 0 ? 0xFFFFFFu : static_cast<std::uint32_t>(fields[2].number);
    if (changed) *changed = ChangedMask(fields);
    return 1;
}

Flag16 StyleDlgSymbol(SymbolStyle* symbol, std::uint32_t* changed, std::uint32_t allowed,
                      std::uint32_t mixed) {
    if (!symbol) return 0;
    std::vector<Field> fields = {
        Number("Shape:", 0, 32767, kStyleSymbolShape, symbol->shape, allowed, mixed),
        Colour("Colour:", kStyleSymbolColour, static_cast<long>(symbol->colour & kMostColour), allowed,
               mixed),
        Number("Size:", 1, 240, kStyleSymbolSize, symbol->size, allowed, mixed),
    };
    // A bitmap symbol's shape is its file, not a code.
    if (symbol->kind == kSymbolBitmap) fields[0].enabled = false;
    if (!RunFields("Symbol Style", &fields)) return 0;
    symbol->shape = static_cast<std::int16_t>(fields[0].number);
    symbol->colour = static_cast<std::uint32_t>(fields[1].number);
    symbol->size = static_cast<std::int16_t>(fields[2].number);
    if (changed) *changed = ChangedMask(fields);
    return 1;
}

Flag16 FontStyleDialog(const FontStyle* font, FontStyle* result) {
    if (!font || !result) return 0;
    Field name;
    name.label = "Font:";
    name.kind = FieldKind::kText;
    // One byte is kept back for the terminating zero.
    name.high = static_cast<long>(sizeof font->faceName) - 1;
    name.text = font->faceName;
    // The attribute bits are 0, so these fields are editable whatever the masks, which are passed
    // as 0.
    std::vector<Field> fields = {
        name,
        Number("Size:", 0, 999, 0, font->pointSize, 0, 0),
        Number("Style:", 0, 0x7FF, 0, FontStyleWord(font), 0, 0),
        Colour("Colour:", 0, static_cast<long>(font->foreColour & kMostColour), 0, 0),
    };
    if (!RunFields("Font", &fields)) return 0;
    // Starting from a copy carries over the members the dialog does not show, and lets `result` be
    // the same object as `font`.
    FontStyle f = *font;
    std::memset(f.faceName, 0, sizeof f.faceName);
    StrCopyBounded(f.faceName, fields[0].text.c_str(), sizeof f.faceName);
    f.pointSize = static_cast<std::int16_t>(fields[1].number);
    FontStyleFromWord(&f, static_cast<std::uint16_t>(fields[2].number));
    f.foreColour = static_cast<std::uint32_t>(fields[3].number);
    *result = f;
    return 1;
}
