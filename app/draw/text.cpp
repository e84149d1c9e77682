// Fonts, the surfaces' font state and the text entry points (the effects:
// texthalo.cpp).
#include "draw/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "core/strings.h"
#include "draw/bitmap.h"
#include "draw/drawstate.h"
#include "draw/drawsurface.h"
#include "draw/texteffects.h"
#include "geometry/drawsvc.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// One face of the list. An entry comes either from the display's enumeration or from
// FontRecToLogFont, which adds an unlisted face with kFontAdded set. Such a face can be found in
// the list but does not count as installed.
struct FontEntry {
    std::string name;
    std::uint32_t flags = 0;
    std::int32_t type = 0;
    std::int16_t symbol = 0;
    std::int16_t sansSerif = -1;
};

// Keyed by the face without regard to case; ordered by that key.
std::map<std::string, FontEntry> gFonts;
// Stays true even when the device listed nothing, so an empty list is not enumerated again by each
// lookup. Only FontListFree or a new FontListInit starts it afresh.
bool gListBuilt = false;

// The font a surface was last given, kept with the surface.
struct SurfaceFont {
    // False until FontSelectEx has run for the surface. While it is false the other fields mean
    // nothing, and the readers return 0.
    bool selected = false;
    // The caller's own record, with its face and size as given, before substitution and clamping.
    // The effects and the restoring of a font select from this record, while `used` and `lf` hold
    // what went to the device.
    FontStyle requested{};
    std::int16_t angle = 0;
    char used[32] = {};
    DrawLogFont lf{};
};
// Set for the one selection FontSelectForMeasure makes.
bool gFontMeasuring = false;

// The name is cut to 31 bytes as the 32-byte face areas are, so a long name and its stored copy
// give the same key. Null gives the empty key.
std::string Key(const char* face) {
    std::string k(face ? face : "");
    if (k.size() > 31) k.resize(31);
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

// A face, then up to three substitutes tried in order.
struct SubstRow {
    const char* face;
    const char* subs[3];
    int family;  // 0 sans serif, 1 serif, 2 fixed pitch
};
// The substitutes are tried in the order of their row, then the faces of its family. A null fills
// a place without a substitute and is skipped. A face with no row here is not substituted by
// FontLookup at all.
const SubstRow kSubst[] = {
    {"Arial", {"Helvetica", "Helv", "MS Sans Serif"}, 0},
    {"Helv", {"MS Sans Serif", "Helvetica", "Arial"}, 0},
    {"Helvetica", {"Arial", "Helv", "MS Sans Serif"}, 0},
    {"MS Sans Serif", {"Helv", "Helvetica", "Arial"}, 0},
    {"Tms Rmn", {"MS Serif", "Times", "Times New Roman"}, 1},
    {"MS Serif", {"Tms Rmn", "Times", "Times New Roman"}, 1},
    {"Times", {"Times New Roman", "Tms Rmn", "MS Serif"}, 1},
    {"Times New Roman", {"Times", "Tms Rmn", "MS Serif"}, 1},
    {"Courier", {"Courier New", nullptr, nullptr}, 2},
    {"Courier New", {"Courier", nullptr, nullptr}, 2},
};
// None of the faces of the table ships with Linux: the installed faces of
// the same family with the same metrics come after them.
const char* const kFamilyFaces[3][3] = {
    {"Liberation Sans", "DejaVu Sans", "Arimo"},
    {"Liberation Serif", "DejaVu Serif", "Tinos"},
    {"Liberation Mono", "DejaVu Sans Mono", "Cousine"},
};

void EnsureList() {
    if (!gListBuilt) FontListInit();
}

void Copy32(char out[32], const char* in) {
    StrCopyBounded(out, in, 32);
}

// The pointer leads into the map. Adding other faces leaves it valid, but FontListInit and
// FontListFree clear the map and end it.
const FontEntry* FindFont(const char* face) {
    EnsureList();
    auto it = gFonts.find(Key(face));
    return it == gFonts.end() ? nullptr : &it->second;
}

// Being in the list is not enough. A face that the program added itself must still be substituted,
// or one use of a missing face would make it look installed from then on.
bool Installed(const char* face) {
    const FontEntry* e = FindFont(face);
    return e && !(e->flags & kFontAdded);
}

// Merges one face the display enumerates into the list.
void FontEnumProc(const char* name, int type, void*) {
    if (!name || !*name) return;
    std::string key = Key(name);
    FontEntry& e = gFonts[key];
    // An empty name marks an entry the line above has just made. When a face is enumerated twice,
    // the first spelling and type stay and only the flags are merged.
    if (e.name.empty()) {
        e.name = std::string(name).substr(0, 31);
        e.type = type;
    }
    // Faces of the display are scalable outline faces.
    e.flags |= kFontOnScreen | kFontScreenVector | kFontScreenTrueType;
    // The key is already in lower case, so the patterns must be too. The first one matches any
    // name that begins with it, the second only the whole name.
    if (key.rfind("esri", 0) == 0 || key == "carta s") e.symbol = 1;
}

// The surface's font state, made when first needed.
SurfaceFont& StateOf(PwlWindow* w) {
    return DrawStateExtraOf<SurfaceFont>(w);
}

}  // namespace

// Throws away the faces the program added as well as the enumerated ones. The flag is set before
// the enumeration, so the list counts as built whatever the device returns.
Flag16 FontListInit() {
    gFonts.clear();
    gListBuilt = true;
    DrawDev()->fontFamilies(&FontEnumProc, nullptr);
    return gFonts.empty() ? 0 : 1;
}

Flag16 PrinterDefaultChanged(int force) {
    // Printers are reached through the display's fonts here; without a
    // change nothing is rebuilt.
    if (!force && gListBuilt) return 1;
    return FontListInit();
}

void FontListFree() {
    gFonts.clear();
    gListBuilt = false;
}

std::int32_t FontListCount() {
    EnsureList();
    return static_cast<std::int32_t>(gFonts.size());
}

// Walks the map in key order and counts n down over the faces that qualify, so n is a place among
// the shown faces, not in the whole list. FontListCount includes added faces and can be larger
// than the number shown. A negative n finds nothing.
Flag16 FontListGetNthShown(std::int32_t n, char* out, std::int32_t size) {
    EnsureList();
    for (const auto& [k, e] : gFonts) {
        if (e.flags & kFontAdded) continue;
        if (n-- == 0) {
            StrCopyBounded(out, e.name.c_str(), size);
            return 1;
        }
    }
    return 0;
}

Flag16 FontListGetNthSymbol(std::int32_t n, char* out, std::int32_t size) {
    EnsureList();
    for (const auto& [k, e] : gFonts) {
        if ((e.flags & kFontAdded) || !e.symbol) continue;
        if (n-- == 0) {
            StrCopyBounded(out, e.name.c_str(), size);
            return 1;
        }
    }
    return 0;
}

std::uint32_t FontListFlags(const char* face) {
    const FontEntry* e = FindFont(face);
    return e ? e->flags : 0;
}

Flag16 FontIsInstalled(const char* face) {
    return Installed(face) ? 1 : 0;
}

// A face that is not in the list counts as printable, as does one with the screen or the printer
// flag.
Flag16 FontOnPrinter(const FontStyle* font) {
    const FontEntry* e = FindFont(font->faceName);
    // The display's faces print as they show.
    return !e || (e->flags & (kFontOnPrinter | kFontOnScreen)) ? 1 : 0;
}

Flag16 FontIsScalableOnOutput(const FontStyle* font) {
    const FontEntry* e = FindFont(font->faceName);
    if (!e) return 0;
    // Both bits of a mask must be set: 0x180 is kFontOnScreen with the upper bit of
    // kFontScreenVector, 0x208 the same pair for the printer. An enumerated face has 0x1D0 and
    // passes, while an added one has 0x900 and fails.
    return (e->flags & 0x180) == 0x180 || (e->flags & 0x208) == 0x208 ? 1 : 0;
}

void FontWindowDefault(FontStyle* out) {
    if (!out) return;
    *out = FontStyle{};
    Copy32(out->faceName, FontDefaultFace());
    out->pointSize = 9;
    out->foreColour = 0x000000;
    out->backColour = 0xFFFFFF;
}

// Tries the sans serif family faces, then the first installed face in key order that is not a
// symbol face, and last a fixed name that may not be installed. The result lies in a static buffer
// which the next call overwrites, so callers copy it.
const char* FontDefaultFace() {
    static char face[32];
    for (const char* f : kFamilyFaces[0])
        if (Installed(f)) {
            Copy32(face, f);
            return face;
        }
    EnsureList();
    for (const auto& [k, e] : gFonts)
        if (!(e.flags & kFontAdded) && !e.symbol) {
            Copy32(face, e.name.c_str());
            return face;
        }
    Copy32(face, "DejaVu Sans");
    return face;
}

// The result has the spelling of the list, not that of the caller. When nothing matches, the face
// comes back unchanged, so a caller that needs an installed face must test the result, as
// FontSelectEx does.
void FontLookup(const char* face, char out[32]) {
    if (Installed(face)) {
        const FontEntry* e = FindFont(face);
        Copy32(out, e->name.c_str());
        return;
    }
    for (const SubstRow& row : kSubst) {
        if (!StrEqualNoCase(row.face, face ? face : "")) continue;
        for (const char* s : row.subs)
            if (s && Installed(s)) {
                Copy32(out, FindFont(s)->name.c_str());
                return;
            }
        for (const char* s : kFamilyFaces[row.family])
            if (Installed(s)) {
                Copy32(out, FindFont(s)->name.c_str());
                return;
            }
        // The row of the face has been used up, and no face has a second one.
        break;
    }
    Copy32(out, face);
}

double FontZoomFactor(PwlWindow* w) {
    return DrawSurfaceOf(w).resolution;
}

// Turns points into pixels at the surface's resolution. The face is taken as it stands, since
// FontSelectEx has already substituted it. A face missing from the list is added with type 1, so
// that the entry read below for the width always exists.
void FontRecToLogFont(PwlWindow* w, const FontStyle* font, std::int16_t angle, DrawLogFont* lf) {
    std::memset(lf, 0, sizeof *lf);
    EnsureList();
    char face[32];
    Copy32(face, font->faceName);
    const FontEntry* e = FindFont(face);
    if (!e) {
        FontEntry added;
        added.name = face;
        added.flags = kFontOnScreen | kFontAdded;
        added.type = 1;
        gFonts[Key(face)] = added;
        e = FindFont(face);
    }
    lf->charset = 0;
    lf->pitchFamily = 0x22;
    // The height is negative and rounded to the nearest pixel: 10 points at 96 pixels per inch are
    // 13.33, which gives -13. A size that rounds to 0 becomes -1 on the next line.
    std::int32_t height = -static_cast<std::int32_t>(font->pointSize * FontZoomFactor(w) / 72.0 + 0.5);
    lf->height = height == 0 ? -1 : height;
    lf->escapement = lf->orientation = angle;
    if (gFontMeasuring) lf->outPrecision = 7;
    // Type 0 gets an explicit width of half the height, so a height of -16 gives 8. For other
    // types the width stays 0.
    lf->width = e->type == 0 ? (-lf->height) / 2 : 0;
    lf->quality = 1;
    // Style bits 1, 2, 4 and 8 are bold, italic, underline and strikeout. The shadow bit, 32, has
    // no place in a logical font and lives on only in the surface's requested record.
    lf->weight = (font->style & 1) ? 700 : 400;
    lf->italic = (font->style & 2) ? 1 : 0;
    lf->underline = (font->style & 4) ? 1 : 0;
    lf->strikeOut = (font->style & 8) ? 1 : 0;
    std::memcpy(lf->face, face, 32);
}

void LogFontToFontRec(const DrawLogFont* lf, FontStyle* out) {
    std::memset(out, 0, sizeof *out);
    if (lf->weight == 700) out->style |= 1;
    if (lf->italic) out->style |= 2;
    if (lf->underline) out->style |= 4;
    if (lf->strikeOut) out->style |= 8;
    // Copies 31 bytes, so the last byte stays 0 from the memset and the name is terminated
    // whatever the source holds.
    std::memcpy(out->faceName, lf->face, 31);
    out->pointSize = static_cast<std::int16_t>(std::fabs(lf->height * 72.0 / FontZoomFactor(nullptr)));
}

// Every font selection of this code ends here. The device gets the clamped size and the
// substituted face, and the surface's state is then overwritten with both the request and the
// result. Whoever selects a font for a moment must therefore save the old record and select it
// again.
void FontSelectEx(PwlWindow* w, const FontStyle* font, std::int16_t angle) {
    FontStyle f = *font;
    if (f.pointSize < 1) f.pointSize = 1;
    if (f.pointSize > 999) f.pointSize = 999;
    // The face actually drawn: installed, substituted, or the default face.
    char used[32];
    FontLookup(f.faceName, used);
    // FontLookup hands an unknown face back unchanged, so the installed default takes its place
    // here.
    if (!Installed(used)) Copy32(used, FontDefaultFace());
    FontStyle sel = f;
    std::memcpy(sel.faceName, used, 32);
    DrawLogFont lf;
    FontRecToLogFont(w, &sel, angle, &lf);
    const DrawDevice* d = DrawDev();
    d->setTextColours(w, f.foreColour & 0xFFFFFF, f.backColour & 0xFFFFFF, f.opaque ? 1 : 0);
    d->selectFont(w, &lf);
    SurfaceFont& s = StateOf(w);
    s.selected = true;
    s.requested = *font;
    s.angle = angle;
    std::memcpy(s.used, used, 32);
    s.lf = lf;
}

void FontSelect(PwlWindow* w, const FontStyle* font) {
    FontSelectEx(w, font, 0);
}

// Lends the caller's record a size of 24 points for the call and then puts its own size back. The
// surface is not put back: it keeps the 24-point font and a record of it, so the caller selects
// its own font again afterwards.
Flag16 FontSelectForMeasure(PwlWindow* w, FontStyle* font) {
    std::int16_t size = font->pointSize;
    double angle = font->angle;
    font->pointSize = 24;
    // Read by FontRecToLogFont, which sets outPrecision only under it. It is global, so it must be
    // cleared right after this one selection or later fonts would get the setting too.
    gFontMeasuring = true;
    FontSelectEx(w, font, 0);
    gFontMeasuring = false;
    // The test must run on the face really used, which may be a substitute, so it is read back
    // from the surface and not taken from `font`.
    FontStyle got;
    FontRecFromDc(w, &got);
    Flag16 ok = FontIsScalableOnOutput(&got);
    font->pointSize = size;
    font->angle = angle;
    return ok;
}

// With a surface, the font is selected there and the face read back. Without one, the result of
// FontLookup stands. A null layerFont leaves a blank record.
void FontRecApplyScaled(PwlWindow* w, const PwlFont* layerFont, FontStyle* out) {
    if (!out) return;
    *out = FontStyle{};
    if (!layerFont) return;
    FontStyle f{};
    StrCopyBounded(f.faceName, layerFont->face, sizeof f.faceName);
    f.pointSize = layerFont->size;
    f.style = static_cast<decltype(f.style)>(layerFont->style & 7);
    char used[32];
    FontLookup(f.faceName, used);
    if (w) {
        // A copy and not a reference, because the FontSelect below overwrites this very state.
        const SurfaceFont saved = StateOf(w);
        FontSelect(w, &f);
        FontStyle got;
        FontRecFromDc(w, &got);
        if (got.faceName[0]) Copy32(used, got.faceName);
        if (saved.selected)
            FontSelectEx(w, &saved.requested, saved.angle);
        else
            StateOf(w) = SurfaceFont{};
    }
    Copy32(out->faceName, used);
    out->pointSize = layerFont->size;
    out->style = f.style;
    constexpr int kSysWindowText = 21, kSysWindowFace = 18;
    out->foreColour = SysColourGet(kSysWindowText);
    out->backColour = SysColourGet(kSysWindowFace);
}

Flag16 WinGetFontRecord(PwlWindow* w, FontStyle* out, std::int16_t* angle) {
    const SurfaceFont& s = StateOf(w);
    if (!s.selected) return 0;
    if (out) *out = s.requested;
    if (angle) *angle = s.angle;
    return 1;
}

// Rebuilds a record from what was selected: face, size and style from the logical font, effects
// and colours from the request. A result of 0 can also mean that the device reports no height; the
// record is then filled in all the same.
Flag16 FontRecFromDc(PwlWindow* w, FontStyle* out) {
    std::memset(out, 0, sizeof *out);
    const SurfaceFont& s = StateOf(w);
    if (!s.selected) return 0;
    std::memcpy(out->faceName, s.used, 32);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawDev()->fontMetrics(w, &leading, &ascent, &descent);
    // The pixel size the device gave, back in points at the current scale.
    double r = FontZoomFactor(w);
    std::int32_t px = -s.lf.height;
    // Adds half the resolution before dividing, so the size is rounded and survives the trip: 10
    // points at 96 became 13 pixels, and (936 + 48) / 96 is 10.25, giving 10 again.
    out->pointSize = static_cast<std::int16_t>((px * 72 + r / 2) / r);
    out->style = (s.lf.weight > 699 ? 1u : 0u) | (s.lf.italic ? 2u : 0u) | (s.lf.underline ? 4u : 0u) |
                 (s.lf.strikeOut ? 8u : 0u) | (s.requested.style & 0x20);
    out->halo = s.requested.halo;
    out->allCaps = s.requested.allCaps;
    out->expanded = s.requested.expanded;
    out->foreColour = s.requested.foreColour;
    out->backColour = s.requested.backColour;
    out->opaque = s.requested.opaque;
    return ascent + descent > 0 ? 1 : 0;
}

void FontWindowGone(PwlWindow* w) {
    StateOf(w) = SurfaceFont{};
}

// The surface's pen and brush are read first and set again at the end, so the caller's drawing
// state is unchanged.
void DrawRotatedBox(PwlWindow* w, const PwlRect* rect, std::int16_t angle, std::uint32_t colour) {
    const DrawDevice* d = DrawDev();
    DrawDevPen pen;
    DrawDevBrush brush;
    d->getPen(w, &pen);
    d->getBrush(w, &brush);
    const DrawDevPen hollow{0, 1, 0, 0};
    const DrawDevBrush solid{2, colour & 0xFFFFFF};
    d->setPen(w, &hollow);
    d->setBrush(w, &solid);
    if (angle % 3600 == 0) {
        std::int16_t r4[4] = {rect->top, rect->left, static_cast<std::int16_t>(rect->bottom + 1),
                              static_cast<std::int16_t>(rect->right + 1)};
        d->rectangle(w, r4);
    } else {
        // The y axis points down, hence the minus sign in y: a positive angle turns
        // counterclockwise on the screen. With a box 10 wide and 4 high at (0, 0) and an angle of
        // 900, the corner (10, 0) goes to (3, -3).
        double a = angle * 3.141592653589793 / 1800.0, ca = std::cos(a), sa = std::sin(a);
        double cx = (rect->left + rect->right) / 2.0, cy = (rect->top + rect->bottom) / 2.0;
        const double xs[4] = {static_cast<double>(rect->left), static_cast<double>(rect->right),
                              static_cast<double>(rect->right), static_cast<double>(rect->left)};
        const double ys[4] = {static_cast<double>(rect->top), static_cast<double>(rect->top),
                              static_cast<double>(rect->bottom), static_cast<double>(rect->bottom)};
        std::uint32_t pts[4];
        for (int i = 0; i < 4; ++i) {
            double x = cx + (xs[i] - cx) * ca + (ys[i] - cy) * sa;
            double y = cy - (xs[i] - cx) * sa + (ys[i] - cy) * ca;
            auto h = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(x)));
            auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(y)));
            // One point in 32 bits, x in the upper half and y in the lower. The casts through 16
            // unsigned bits keep the sign of a negative y out of x: (3, -3) becomes 0x0003FFFD.
            pts[i] = static_cast<std::uint32_t>(v) | (static_cast<std::uint32_t>(h) << 16);
        }
        d->polygon(w, pts, 4);
    }
    d->setPen(w, &pen);
    d->setBrush(w, &brush);
}

void DrawTextAt(PwlWindow* w, int h, int v, const char* text, std::int32_t length) {
    if (!text) return;
    // A negative length means the whole terminated text. It is resolved here because the effects
    // code needs a real count.
    if (length < 0) length = static_cast<std::int32_t>(std::strlen(text));
    TextDrawWithEffects(w, h, v, text, length);
}

std::int32_t DrawTextWidth(PwlWindow* w, const char* text, std::int32_t length) {
    if (!text) return 0;
    if (length < 0) length = static_cast<std::int32_t>(std::strlen(text));
    return TextWidthWithEffects(w, text, length);
}

void DrawFontMetrics(PwlWindow* w, std::int32_t* leading, std::int32_t* ascent, std::int32_t* descent) {
    TextMetricsWithEffects(w, leading, ascent, descent);
}
