// The style palettes' pictures and templates, the colour control and the
// custom colour slots, the pen width codes and the symbol picker.
#include "dialogs/stylepalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/colouredit.h"
#include "dialogs/colourfile.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "dialogs/pickersample.h"
#include "dialogs/stylesample.h"
#include "draw/bitmap.h"
#include "draw/draw.h"
#include "geometry/styles.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_res.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// Cell sizes by palette, small and large: colour, line pattern, fill pattern, symbol.
constexpr int kPaletteCells[kPaletteCount][2][2] = {
    {{10, 10}, {15, 15}}, {{70, 10}, {105, 15}}, {{32, 32}, {32, 32}}, {{24, 24}, {36, 36}}};

// Codes count tenths of a point from 10 upwards, so this list runs from 0.2 points (12) to 6
// points (70).
constexpr std::int16_t kPointWidthCodes[kPointWidthCount] = {12, 15, 17, 20, 25, 30, 35, 40, 50, 60, 70};

// A palette's template: the grid's layout and its picture, which the slot owns. Code that fills a
// picker copies the template and sets dialog, id and selection in the copy.
struct PaletteSlot {
    PickerParams grid{};
    bool built = false;
};
PaletteSlot gPalettes[kPaletteCount];
// The position of a name is its cell in the few-colours palette and the index NearestPaletteColor
// is matched against.
std::vector<std::string> gColourNames;
// The colour last taken by StylePickerFillList or given to StyleSetLastChosenColour, without its
// top byte. ColorControlSelected answers from it for titled colour controls.
std::uint32_t gLastChosen = 0;
// -1 until FillPatternBitmapCount has counted the resources; the count is then kept.
int gFillBitmaps = -1;

// The symbol grid as last built: its kind and font.
struct SymbolGridState {
    // Cleared by SymbolPickerInvalidate to force a new grid at the next SymbolPickerSetup.
    bool built = false;
    std::uint8_t kind = 0;
    char font[32] = {};
    // The number of symbols, without the "none" cell in front, so it is also the index of the last
    // cell.
    std::int32_t count = 0;
};
SymbolGridState gSymbolGrid;

// Colours watched for a control, by dialog and id. The map keeps the caller's pointer, so the
// variable must outlive its entry, which ends with a null ColorControlBind, ColorControlForget or
// StylePickersFree.
std::map<std::pair<PwlWindow*, std::int32_t>, const std::uint32_t*> gColourBindings;

// Rectangles hold 16-bit coordinates. Clamping makes 40000 into 32000, where a plain cast would
// wrap it to a negative number.
std::int16_t PalS16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32000, 32000));
}

// Any of the hooks may be unset, so callers test the pointer before calling through it.
const DialogsHooks& PalHooks() {
    return DialogsGetHooks();
}

// Replaces a palette's picture; pickers that showed the old one get the new.
void PaletteTakePicture(int palette, BitmapRec* picture) {
    PickerParams& g = gPalettes[palette].grid;
    BitmapRec* old = g.picture;
    g.picture = picture;
    // The pickers are told before the old picture is freed; the other way round they would hold a
    // dangling pointer. Passing the picture already in the slot frees nothing. The old picture is
    // found in the slot, so callers must call this before they store a new layout there.
    if (old && old != picture) {
        if (PalHooks().pickerReplacePicture) PalHooks().pickerReplacePicture(picture, old);
        GdiRecordFree(&old);
    }
}

int Large() {
    return SymbolPickerLargeMode() ? 1 : 0;
}

// A text larger than the cell starts at the cell's left or top edge instead of outside it.
void DrawCentredText(PwlWindow* s, const PwlRect& cell, const char* text) {
    const int tw = StylePictureTextWidth(text), th = StylePictureLineHeight();
    StylePictureText(s, cell.left + std::max(0, (cell.right - cell.left - tw) / 2),
                     cell.top + std::max(0, (cell.bottom - cell.top - th) / 2), text);
}

// Where the picture of cell i lies: inside its frame box by the gap.
PwlRect PaletteCellRect(const PickerParams& g, int index) {
    // Cells run along the rows. With 16 columns of 10 by 10 cells, gap 1 and margin 1, index 17 is
    // column 1 of row 1 and starts at 2 + 11 = 13 both ways.
    const int column = index % g.columns, row = index / g.columns;
    const int left = g.margin + g.gap + column * (g.cellWidth + g.gap);
    const int top = g.margin + g.gap + row * (g.cellHeight + g.gap);
    return PwlRect{PalS16(top), PalS16(left), PalS16(top + g.cellHeight), PalS16(left + g.cellWidth)};
}

// There is one gap more than there are cells in each direction. Sixteen columns of 10 pixels give
// 16 * 11 + 1 + 2 = 179.
void PaletteGridPictureSize(const PickerParams& g, int* w, int* h) {
    *w = g.columns * (g.cellWidth + g.gap) + g.gap + 2 * g.margin;
    *h = g.rows * (g.cellHeight + g.gap) + g.gap + 2 * g.margin;
}

// On such a display the colour palette is a one-column list of names with no extra cell, and cell
// numbers are indexes into gColourNames.
bool FewColours() {
    return PickerDisplayClass() < 3;
}

void DrawColourCell(PwlWindow* s, const PickerParams& g, int index, int colours) {
    const PwlRect r = PaletteCellRect(g, index);
    if (index < colours) {
        StyleSampleFillRect(s, &r, CustomColourGet(index));
        return;
    }
    // The extra cell: three black squares along its foot.
    const int side = std::max(1, g.cellWidth / 3);
    for (int k = 0; k < 3; ++k) {
        const int left = r.left + k * (side + 1);
        const PwlRect sq{PalS16(r.bottom - side), PalS16(left), r.bottom,
                         PalS16(std::min<int>(left + side, r.right))};
        StyleSampleFillRect(s, &sq, 0x000000);
    }
}

// `g` must already have its cell size, margin and gap, and 16 columns, the number
// PaletteColourGridSize reckons with.
BitmapRec* DrawColourGrid(const PickerParams& g, int colours) {
    int w = 0, h = 0;
    PaletteColourGridSize(colours, g.cellWidth, g.cellHeight, &w, &h, nullptr);
    PwlWindow* s = StylePictureBegin(w, h);
    if (!s) return nullptr;
    // The loop includes index `colours`, which is the extra cell after the last colour.
    for (int i = 0; i <= colours; ++i) DrawColourCell(s, g, i, colours);
    return StylePictureEnd(s);
}

bool LoadColourNames() {
    gColourNames.clear();
    const std::string text = LoadResString(kStrColourNames);
    std::size_t start = 0;
    // `<=` lets an empty text go through once and stop, since `start` moves one past the end after
    // the last name.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        // Separators and empty entries take no index: "Black;(-;White" gives Black 0 and White 1.
        if (name != "(-" && !name.empty()) gColourNames.push_back(name);
        start = end + 1;
    }
    for (std::size_t i = 0; i < gColourNames.size(); ++i)
        PickerSetColourName(static_cast<int>(i), gColourNames[i].c_str());
    return !gColourNames.empty();
}

// The text picture of the mixed value, sized to a picker field's content.
BitmapRec* MixedPicture(PwlWindow* dialog, std::int32_t id) {
    return PicTextRender(dialog, id, LoadResString(kStrStyleMixed));
}

// A picker field's content area (the control less the drop button and margins).
bool FieldArea(PwlWindow* dialog, std::int32_t id, PwlRect* out) {
    PwlWindow* control = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!control) return false;
    PicCtlSharedInit();
    pwl_win_get_client_rect(control, out);
    RectShrinkForPicText(out);
    // False when the shrinking leaves no room, so callers do not begin a picture without width or
    // height.
    return out->right > out->left && out->bottom > out->top;
}

// The colour's sample in a field: the colour filling it, or on a screen of
// few colours the nearest colour's name.
BitmapRec* ColourFieldSample(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb) {
    PwlRect area{};
    if (!FieldArea(dialog, id, &area)) return nullptr;
    const int w = area.right - area.left, h = area.bottom - area.top;
    PwlWindow* s = StylePictureBegin(w, h);
    if (!s) return nullptr;
    const PwlRect all{0, 0, PalS16(h), PalS16(w)};
    if (FewColours()) {
        StyleSampleFillRect(s, &all, SysColourGet(15));
        const int n = NearestPaletteColor(rgb);
        // An index with no name leaves the field with just its background.
        if (n >= 0 && n < static_cast<int>(gColourNames.size()))
            StylePictureText(s, 1, std::max(0, (h - StylePictureLineHeight()) / 2), gColourNames[n].c_str());
    } else {
        StyleSampleFillRect(s, &all, rgb);
    }
    return StylePictureEnd(s);
}

// Puts the colour's sample into the picker field.
void PickerDrawSample(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb) {
    if (BitmapRec* sample = ColourFieldSample(dialog, id, rgb)) PicCtlSetContent(dialog, id, sample);
}

// Shows `content` in the picker field and gives it `grid` (registered when new).
void PaletteFieldSet(PwlWindow* dialog, std::int32_t id, BitmapRec* content, const PickerParams& grid) {
    if (!content) return;
    // The dialog and id go into a copy, so the shared template stays free of any one control.
    PickerParams g = grid;
    g.dialog = dialog;
    g.id = id;
    // A picture control already there keeps its place and gets the new content and layout. A
    // control of another type is removed first and made again as a picture; if that fails, the
    // content is freed here.
    if (PicCtlRec* r = PicCtlFind(dialog, id); r && r->type == kPicTypePicture) {
        PicCtlSetContent(dialog, id, content);
        if (PalHooks().pickerLayout) PalHooks().pickerLayout(&g, 0xFFFFFFFFu);
        return;
    }
    if (PicCtlFind(dialog, id)) PicCtlRemove(dialog, id);
    if (!PicCtlCreateFromPicture(dialog, id, content, kPicFlagPicture, &g)) {
        BitmapRec* c = content;
        GdiRecordFree(&c);
    }
}

// This is more than a lookup: on a display with enough colours PaletteIndexOfColour may store an
// unknown colour in a slot and replace the grid picture. Picture pointers read before the call may
// be dead after it.
std::int32_t CellOfColour(std::uint32_t rgb) {
    return FewColours() ? NearestPaletteColor(rgb) : PaletteIndexOfColour(rgb);
}

// The title set by ColorControlInit is the mark that tells these controls from others, so changing
// the text there means changing it here.
bool ColourControlTitled(PwlWindow* dialog, std::int32_t id) {
    PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!c) return false;
    char title[32] = "";
    pwl_win_get_title(c, title, sizeof title);
    return std::strcmp(title, "Color Control") == 0;
}

// ---- Symbol grid ----

bool SymbolGridStale(const SymbolStyle& s) {
    // The vector and bitmap sets are stale when the symbolSetChanged hook says so, a font set when
    // its name differs from the one drawn. For other kinds a grid of the same kind stands.
    if (!gSymbolGrid.built || gSymbolGrid.kind != s.kind) return true;
    if (s.kind == kSymbolVector)
        return PalHooks().symbolSetChanged && PalHooks().symbolSetChanged(kSymbolVector);
    if (s.kind == kSymbolFont)
        return std::strncmp(gSymbolGrid.font, s.fontName, sizeof gSymbolGrid.font) != 0;
    if (s.kind == kSymbolBitmap)
        return PalHooks().symbolSetChanged && PalHooks().symbolSetChanged(kSymbolBitmap);
    return false;
}

void BuildSymbolGrid(const SymbolStyle& symbol) {
    const std::int32_t count = std::max<std::int32_t>(0, SymbolCount(&symbol));
    PickerParams g{};
    g.columns = 8;
    // The "none" cell makes count + 1 cells, rounded up to full rows: 32 symbols need 33 cells and
    // so 5 rows.
    g.rows = (count + 8) / 8;
    PaletteCellSize(kPaletteSymbol, Large(), &g.cellWidth, &g.cellHeight);
    // From 64 symbols on there are 65 cells and 9 rows, so the grid scrolls with eight rows in
    // view.
    g.scrolling = g.rows > 8 ? 1 : 0;
    g.visibleRows = g.scrolling ? 8 : g.rows;
    g.margin = g.scrolling ? 0 : 1;
    g.gap = 1;
    g.lastItem = count;
    g.background = 0xFFFFFF;
    int w = 0, h = 0;
    PaletteGridPictureSize(g, &w, &h);
    PwlWindow* s = StylePictureBegin(w, h);
    if (s) {
        const std::int16_t base = SymbolShapeBase(&symbol);
        for (std::int32_t i = 0; i <= count; ++i) {
            const PwlRect cell = PaletteCellRect(g, i);
            if (i == 0) {
                DrawCentredText(s, cell, LoadResString(kStrPaletteNone));
                continue;
            }
            // The grid shows the symbols black and unrotated whatever the style has, so a change
            // of colour or angle does not make it stale.
            SymbolStyle each = symbol;
            // Cell i stands for shape base + i, the same rule SymbolPickerSetup turns round to
            // find the selected cell.
            each.shape = static_cast<std::int16_t>(base + i);
            each.colour = 0x000000;
            each.rotation = 0;
            if (each.kind == kSymbolBitmap && PalHooks().symbolBitmapName)
                PalHooks().symbolBitmapName(&each, 1);
            if (PalHooks().symbolDrawInRect) PalHooks().symbolDrawInRect(s, &cell, &each);
        }
    }
    // This must come before the layout is stored: `g` has no picture yet, and writing it first
    // would lose the old one without freeing it or telling the pickers. The new picture is then
    // put back over the null that came with `g`.
    PaletteTakePicture(kPaletteSymbol, s ? StylePictureEnd(s) : nullptr);
    BitmapRec* picture = gPalettes[kPaletteSymbol].grid.picture;
    gPalettes[kPaletteSymbol].grid = g;
    gPalettes[kPaletteSymbol].grid.picture = picture;
    gPalettes[kPaletteSymbol].built = picture != nullptr;
    gSymbolGrid.built = true;
    gSymbolGrid.kind = symbol.kind;
    std::memcpy(gSymbolGrid.font, symbol.fontName, sizeof gSymbolGrid.font);
    gSymbolGrid.count = count;
}

struct FontSymbolSet {
    const char* name;
    std::int32_t count;
};
// These sets end before character 255, so their counts replace the general one in SymbolCount.
// Names are compared whole, without regard to case.
constexpr FontSymbolSet kOwnSymbolFonts[] = {
    {"Orvane Arrows", 10},  {"Orvane Cartographic", 81}, {"Orvane Miscellaneous", 109},
    {"Orvane Symbols", 36}, {"Orvane Real Estate", 53},  {"Orvane Transportation", 87},
    {"Orvane Weather", 32},
};

}  // namespace

// ---- Geometry and templates ----

void PaletteCellSize(int palette, int large, int* width, int* height) {
    // A palette number outside the range takes the nearest valid one, and any non-zero `large`
    // means the large size.
    const int p = std::clamp(palette, 0, kPaletteCount - 1), l = large ? 1 : 0;
    if (width) *width = kPaletteCells[p][l][0];
    if (height) *height = kPaletteCells[p][l][1];
}

// The pointer leads into the palette's own slot, so what it shows changes when the palette is
// built again. Null means not built yet or the last build gave no picture.
const PickerParams* StylePaletteTemplate(int palette) {
    if (palette < 0 || palette >= kPaletteCount || !gPalettes[palette].built) return nullptr;
    return &gPalettes[palette].grid;
}

void PaletteColourGridSize(int colours, int cellWidth, int cellHeight, int* width, int* height, int* rows) {
    // Counts the extra cell: 47 colours fill 3 rows, while 48 need 49 cells and so 4 rows. The
    // width agrees with PaletteGridPictureSize for 16 columns, a gap of 1 and a margin of 1.
    const int r = (colours + 16) / 16;
    if (width) *width = 16 * cellWidth + 19;
    if (height) *height = r * (cellHeight + 1) + 3;
    if (rows) *rows = r;
}

void StylePickersInit() {
    // Loaded just when there are no colours yet, so a later call keeps the slots filled since. It
    // has to come before StylePaletteInit, which draws the grid from them.
    if (CustomColourTotal() == 0) ColourFileLoad();
    PickerSetPaletteSize(0);
    PickerSetCustomColourDialog(DlgRun1750);
    LoadColourNames();
    StylePaletteInit();
    BuildFillPatternPalette(-1);
    BuildLinePatternPalette(-1);
}

// The pictures are freed without telling the pickers, unlike in PaletteTakePicture, so this
// belongs after the controls showing them are gone. Colour names, the last chosen colour and the
// count of fill bitmaps are kept.
void StylePickersFree() {
    for (PaletteSlot& p : gPalettes) {
        GdiRecordFree(&p.grid.picture);
        p = PaletteSlot{};
    }
    gSymbolGrid = SymbolGridState{};
    gColourBindings.clear();
}

// Builds the colour palette in one of two forms: a list of names on a display of few colours, or
// the grid of colours with the extra cell. Until the new picture is finished the slot is not
// touched, so a return of 0 leaves the earlier palette in use.
Flag16 StylePaletteInit() {
    PickerParams g{};
    g.gap = 1;
    g.margin = 1;
    g.background = 0xFFFFFF;
    BitmapRec* picture = nullptr;
    if (FewColours()) {
        if (gColourNames.empty()) LoadColourNames();
        int widest = 0;
        for (const std::string& n : gColourNames) widest = std::max(widest, StylePictureTextWidth(n.c_str()));
        const int line = StylePictureLineHeight();
        const int names = static_cast<int>(gColourNames.size());
        // The same size PaletteGridPictureSize would give for one column with gap and margin 1,
        // and the texts start at 2, margin plus gap, so the cells match the names drawn.
        PwlWindow* s = StylePictureBegin(widest + 4, names * (line + 1) + 3);
        if (!s) return 0;
        for (int i = 0; i < names; ++i) StylePictureText(s, 2, 2 + i * (line + 1), gColourNames[i].c_str());
        picture = StylePictureEnd(s);
        g.columns = 1;
        g.rows = std::max(1, names);
        g.cellWidth = widest;
        g.cellHeight = line;
        g.lastItem = names - 1;
        g.background = SysColourGet(15);
    } else {
        const int colours = CustomColourTotal();
        PaletteCellSize(kPaletteColour, Large(), &g.cellWidth, &g.cellHeight);
        g.columns = 16;
        PaletteColourGridSize(colours, g.cellWidth, g.cellHeight, nullptr, nullptr, &g.rows);
        g.lastItem = colours;  // the extra cell opens the colour chooser
        picture = DrawColourGrid(g, colours);
    }
    if (!picture) return 0;
    g.visibleRows = g.rows;
    // The old picture has to be taken from the slot before the new layout overwrites it.
    PaletteTakePicture(kPaletteColour, picture);
    gPalettes[kPaletteColour].grid = g;
    gPalettes[kPaletteColour].grid.picture = picture;
    gPalettes[kPaletteColour].built = true;
    return 1;
}

// Finds the cell of a colour, storing the colour when it has none. The fixed slots are searched
// before the recent ones at the end of the palette, and the last resort overwrites the slot
// PickerLargestEntry names and redraws the grid. Two calls with different new colours can
// therefore change what the pickers show.
std::int32_t PaletteIndexOfColour(std::uint32_t rgb) {
    rgb &= 0xFFFFFF;
    const int total = CustomColourTotal();
    // With fewer colours than recent slots this is 0, and the whole palette counts as recent.
    const int first = std::max(0, total - kPickerRecentSlots);
    for (int i = 0; i < first; ++i)
        if ((CustomColourGet(i) & 0xFFFFFF) == rgb) return i;
    for (int i = first; i < total; ++i)
        if ((CustomColourGet(i) & 0xFFFFFF) == rgb) {
            // Notes the use of a recent slot. The argument counts from the first recent slot,
            // while the returned index counts from the start of the palette.
            PickerTouchSlot(i - first);
            return i;
        }
    const int slot = PickerLargestEntry();
    CustomColourSet(slot, rgb);
    PaletteRedrawCell(slot);
    return slot;
}

// `cell` is just checked against the range; the whole grid is painted again. The stored layout
// stays, so this suits a changed colour, whereas a changed number of colours needs
// StylePaletteInit. If the picture cannot be made, the old one remains.
void PaletteRedrawCell(std::int32_t cell) {
    if (FewColours() || !gPalettes[kPaletteColour].built) return;
    const PickerParams& g = gPalettes[kPaletteColour].grid;
    const int colours = CustomColourTotal();
    if (cell < 0 || cell > colours) return;
    // A copy with the cell painted again; every picker showing the grid takes it.
    BitmapRec* picture = DrawColourGrid(g, colours);
    if (picture) PaletteTakePicture(kPaletteColour, picture);
}

// ---- The colour control ----

void ColorControlInit(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb, int mixed) {
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_win_set_title(c, "Color Control");
    ColorControlDraw(dialog, id, rgb, mixed);
}

void ColorControlDraw(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb, int mixed) {
    if (!dialog || !pwl_ctl_get(dialog, id)) return;
    if (!gPalettes[kPaletteColour].built) StylePaletteInit();
    PickerParams g = gPalettes[kPaletteColour].grid;
    // The lookup may store the colour and free the picture that `g` was copied with.
    g.selected = CellOfColour(rgb);
    // The grid picture may have changed with the colour's new slot.
    g.picture = gPalettes[kPaletteColour].grid.picture;
    // For a mixed value the field shows the text, but the grid still opens with the cell of `rgb`
    // selected.
    BitmapRec* content = mixed ? MixedPicture(dialog, id) : ColourFieldSample(dialog, id, rgb);
    PaletteFieldSet(dialog, id, content, g);
}

// A titled control answers with the last chosen colour, whichever control it was chosen in;
// another control answers with the colour bound to it, or -1 when nothing is bound. As
// CellOfColour does the lookup, asking may also store the colour in the palette.
std::int32_t ColorControlSelected(PwlWindow* dialog, std::int32_t id) {
    if (ColourControlTitled(dialog, id)) return CellOfColour(gLastChosen);
    auto it = gColourBindings.find({dialog, id});
    if (it == gColourBindings.end() || !it->second) return -1;
    return CellOfColour(*it->second);
}

void ColorControlBind(PwlWindow* dialog, std::int32_t id, const std::uint32_t* colour) {
    if (colour)
        gColourBindings[{dialog, id}] = colour;
    else
        gColourBindings.erase({dialog, id});
}

// To be called when a dialog goes away, so that a later window at the same address does not
// inherit its bindings.
void ColorControlForget(PwlWindow* dialog) {
    for (auto it = gColourBindings.begin(); it != gColourBindings.end();)
        it = it->first.first == dialog ? gColourBindings.erase(it) : std::next(it);
}

void ColourPickerSet(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb) {
    // The cell is found first because the lookup can bring in a new grid picture, which the
    // selection must refer to.
    const std::int32_t cell = CellOfColour(rgb);
    if (PalHooks().pickerSelect) PalHooks().pickerSelect(dialog, id, cell);
    PickerDrawSample(dialog, id, rgb);
}

// Takes the user's choice from the picker into `*rgb`. The result tells whether a colour was
// taken, not whether it differs: picking the present colour again also gives a non-zero result.
// Nothing is written to `*rgb` unless the colour is a new one.
Flag16 StylePickerFillList(PwlWindow* dialog, std::int32_t id, std::uint32_t* rgb, int mixed) {
    if (!rgb || !PalHooks().pickerGetSelection) return 0;
    const std::int32_t selected = PalHooks().pickerGetSelection(dialog, id);
    if (selected < 0) return 0;
    // The extra cell has the index just past the last colour; the list of names has none.
    const bool extra = !FewColours() && selected == CustomColourTotal();
    // While the picker is still showing, a selection on the extra cell is not acted on.
    if (extra && PalHooks().pickerIsShown && PalHooks().pickerIsShown(dialog, id)) return 0;
    std::uint32_t colour = *rgb & 0xFFFFFF;
    Flag16 taken = PickerColorByIndex(selected, &colour);
    bool changed = false;
    std::int32_t cell = selected;
    if (taken && (colour & 0xFFFFFF) != (*rgb & 0xFFFFFF)) {
        *rgb = colour & 0xFFFFFF;
        gLastChosen = *rgb;
        changed = true;
        // The extra cell is no colour, so the selection moves to the slot where the chosen colour
        // is found or stored.
        if (extra) cell = PaletteIndexOfColour(*rgb);
    }
    // No new colour came from the extra cell, so the selection goes back to the control's present
    // colour.
    if (extra && cell == selected) cell = ColorControlSelected(dialog, id);
    if (cell >= 0 && PalHooks().pickerSelect) PalHooks().pickerSelect(dialog, id, cell);
    // A mixed field is drawn again even when the colour is the same, because its text has to give
    // way to the sample.
    if (taken && (mixed || changed)) ColorControlDraw(dialog, id, *rgb, 0);
    return taken;
}

std::uint32_t StyleLastChosenColour() {
    return gLastChosen;
}

// Changes what ColorControlSelected reports for titled controls; no control is redrawn.
void StyleSetLastChosenColour(std::uint32_t rgb) {
    gLastChosen = rgb & 0xFFFFFF;
}

// ---- Fill and line patterns, widths ----

int FillPatternBitmapCount() {
    // The bitmaps are expected under numbers running from 1 without a gap: the first missing
    // number ends the count.
    if (gFillBitmaps < 0) {
        gFillBitmaps = 0;
        while (pwl_res_size(kPwlResBitmap, gFillBitmaps + 1, nullptr) > 0) ++gFillBitmaps;
    }
    return gFillBitmaps;
}

void BuildFillPatternPalette(int count) {
    // A negative `count` means counting the bitmap resources.
    const int n = (count >= 0 ? count : FillPatternBitmapCount()) + 7;
    PickerParams g{};
    // The grid is kept near square up to 8 columns: 20 bitmaps give 27 cells, whose root of 5.19
    // makes 5 columns and 6 rows.
    g.columns = std::clamp(static_cast<int>(std::floor(std::sqrt(static_cast<double>(n)))), 1, 8);
    g.rows = (n + g.columns - 1) / g.columns;
    PaletteCellSize(kPaletteFillPattern, Large(), &g.cellWidth, &g.cellHeight);
    g.margin = 0;
    g.gap = 1;
    g.lastItem = n - 1;
    g.scrolling = g.rows > 8 ? 1 : 0;
    g.visibleRows = std::min(8, g.rows);
    g.background = 0xFFFFFF;
    int w = 0, h = 0;
    PaletteGridPictureSize(g, &w, &h);
    PwlWindow* s = StylePictureBegin(w, h);
    // Leaving here keeps the palette built before, if there is one.
    if (!s) return;
    for (int i = 0; i < n; ++i) {
        const PwlRect cell = PaletteCellRect(g, i);
        if (i == 0) {
            DrawCentredText(s, cell, LoadResString(kStrPaletteNone));
            continue;
        }
        // Cell and pattern numbers differ, so the pattern comes from FillPatternOfCell, which
        // FillPatternCellOf reverses.
        BrushStyle brush{FillPatternOfCell(i), 0x000000, 0xFFFFFF, 0};
        DrawSetBrush(s, &brush);
        DrawSetHollowPen(s);
        PwlRect r{cell.top, cell.left, PalS16(cell.bottom + 1), PalS16(cell.right + 1)};
        DrawRectangle(s, &r);
    }
    BitmapRec* picture = StylePictureEnd(s);
    PaletteTakePicture(kPaletteFillPattern, picture);
    gPalettes[kPaletteFillPattern].grid = g;
    gPalettes[kPaletteFillPattern].grid.picture = picture;
    gPalettes[kPaletteFillPattern].built = picture != nullptr;
}

void BuildLinePatternPalette(int count) {
    const int patterns = count >= 0 ? count : static_cast<int>(PenPatternCount());
    // Patterns 1 to patterns - 1 get a cell, and the maximum keeps the "none" cell when the count
    // is lower. A count of 3 gives two cells, "none" and pattern 2.
    const int cells = std::max(1, patterns - 1);
    PickerParams g{};
    if (patterns > 3) {
        g.columns = 4;
        // The cells, one fewer than the patterns, are rounded up to rows of four: 118 patterns
        // make 117 cells in 30 rows.
        g.rows = (patterns + 2) / 4;
    } else {
        g.columns = 1;
        g.rows = std::max(1, patterns);
    }
    PaletteCellSize(kPaletteLinePattern, Large(), &g.cellWidth, &g.cellHeight);
    g.margin = 0;
    g.gap = 1;
    g.lastItem = patterns - 2;
    g.scrolling = g.rows > 10 ? 1 : 0;
    g.visibleRows = std::min(10, g.rows);
    g.background = 0xFFFFFF;
    int w = 0, h = 0;
    PaletteGridPictureSize(g, &w, &h);
    PwlWindow* s = StylePictureBegin(w, h);
    if (!s) return;
    for (int i = 1; i <= cells; ++i) {
        // Pattern i lies in cell i - 1, so the selected cell is the pattern less one.
        const PwlRect cell = PaletteCellRect(g, i - 1);
        if (i == 1) {
            DrawCentredText(s, cell, LoadResString(kStrPaletteNone));
            continue;
        }
        PenStyle pen{1, static_cast<std::uint32_t>(i), 0, 0x000000};
        DrawSetPen(s, &pen);
        const std::int16_t mid = PalS16((cell.top + cell.bottom) / 2);
        // Points are given vertical coordinate first. In a cell 70 wide the line runs from 5 to 63
        // pixels from the left edge.
        PwlPoint line[2] = {{mid, PalS16(cell.left + 5)}, {mid, PalS16(cell.left + g.cellWidth - 7)}};
        DrawOpenPolyline(s, line, 2);
    }
    BitmapRec* picture = StylePictureEnd(s);
    PaletteTakePicture(kPaletteLinePattern, picture);
    gPalettes[kPaletteLinePattern].grid = g;
    gPalettes[kPaletteLinePattern].grid.picture = picture;
    gPalettes[kPaletteLinePattern].built = picture != nullptr;
}

// Draws a new picture for one picker instead of filling a shared palette; ownsPicture hands the
// picture to that picker. `out` is written at the very end, so a return of 0 leaves it as it was.
Flag16 BuildPenWidthPicker(PwlWindow* dialog, std::int32_t id, PickerParams* out, int cellWidth,
                           int cellHeight, const PenStyle* pen) {
    if (!out || cellWidth <= 0 || cellHeight <= 0) return 0;
    PickerParams g{};
    g.dialog = dialog;
    g.id = id;
    g.columns = 1;
    g.rows = 7;
    g.cellWidth = cellWidth;
    g.cellHeight = cellHeight;
    g.margin = 1;
    g.gap = 1;
    g.lastItem = 6;
    g.visibleRows = 7;
    g.background = 0xFFFFFF;
    g.ownsPicture = 1;
    // Widths 1 to 7 select cells 0 to 6, and 8 and 9 take the last cell. A null pen, width 0 and
    // the point codes from 10 up select the first.
    g.selected = pen && pen->width < 10 && pen->width >= 1 ? std::min(pen->width, std::int16_t{7}) - 1 : 0;
    int w = 0, h = 0;
    PaletteGridPictureSize(g, &w, &h);
    PwlWindow* s = StylePictureBegin(w, h);
    if (!s) return 0;
    const int textWidth = StylePictureTextWidth("7") + 6;
    for (int i = 0; i < 7; ++i) {
        const PwlRect cell = PaletteCellRect(g, i);
        char label[12];
        std::snprintf(label, sizeof label, "%d", i + 1);
        StylePictureText(s, cell.left + 2,
                         cell.top + std::max(0, (cellHeight - StylePictureLineHeight()) / 2), label);
        // The line, clipped to the cell less 2 pixels each side.
        const int half = (i + 1) / 2;
        const int mid = (cell.top + cell.bottom) / 2;
        const PwlRect band{PalS16(std::max<int>(cell.top + 2, mid - half)), PalS16(cell.left + textWidth),
                           PalS16(std::min<int>(cell.bottom - 2, mid - half + i + 1)),
                           PalS16(cell.right - 2)};
        // In a very low cell the clipping can leave nothing to fill.
        if (band.bottom > band.top) StyleSampleFillRect(s, &band, 0x000000);
    }
    g.picture = StylePictureEnd(s);
    if (!g.picture) return 0;
    *out = g;
    return 1;
}

// The texts go in by the order of kPointWidthCodes; PointWidthCode turns a table index back into
// its code.
void FillPointWidthList(PwlWindow* list) {
    if (!list) return;
    for (int i = 0; i < kPointWidthCount; ++i) {
        char text[32];
        FormatPenWidth(kPointWidthCodes[i], text, sizeof text);
        pwl_list_insert(list, -1, text);
    }
}

std::int16_t PointWidthCode(int index) {
    // An index outside the table gives the first code, 12, which is 0.2 points.
    return index >= 0 && index < kPointWidthCount ? kPointWidthCodes[index] : kPointWidthCodes[0];
}

// Cell 0 is "none", pattern 1. Cells 1 to 7 are patterns 2 to 8 and cell 8 goes on at pattern 12,
// so patterns 9 to 11 have no cell.
std::uint32_t FillPatternOfCell(std::int32_t cell) {
    if (cell <= 0) return 1;
    if (cell <= 7) return static_cast<std::uint32_t>(cell + 1);
    return static_cast<std::uint32_t>(cell + 4);
}

std::int32_t FillPatternCellOf(std::uint32_t pattern) {
    // Has to match the number of cells in BuildFillPatternPalette. With 20 bitmaps it is 27, and
    // the highest pattern with a cell is 30, in cell 26.
    const std::int32_t n = FillPatternBitmapCount() + 7;
    if (pattern <= 1) return 0;
    if (pattern <= 8) return static_cast<std::int32_t>(pattern) - 1;
    if (pattern >= 12 && static_cast<std::int32_t>(pattern) < n + 4)
        return static_cast<std::int32_t>(pattern) - 4;
    // A pattern without a cell, such as 10, selects cell 1, which is pattern 2.
    return 1;
}

std::int16_t PixelWidthOfCell(std::int32_t cell) {
    // Reverses the selection made in BuildPenWidthPicker; a cell outside the seven gives one
    // pixel.
    return cell >= 0 && cell <= 6 ? static_cast<std::int16_t>(cell + 1) : 1;
}

void FormatPenWidth(std::int32_t code, char* out, std::size_t size) {
    if (!out || size == 0) return;
    // Codes below 10 are widths in pixels and are printed as they are. From 10 on the points are
    // (code - 10) / 10, so 25 reads as 1.5.
    if (code < 10) {
        std::snprintf(out, size, "%d", code);
        return;
    }
    FormatNumberAuto((code - 10) / 10.0, out, size, 1);
}

// ---- Symbols ----

std::int32_t SymbolCount(const SymbolStyle* symbol) {
    if (!symbol) return 0;
    switch (symbol->kind) {
        case kSymbolVector:
            return PalHooks().symbolSetCount ? PalHooks().symbolSetCount(kSymbolVector) : 0;
        case kSymbolBitmap:
            return PalHooks().symbolSetCount ? PalHooks().symbolSetCount(kSymbolBitmap) : 0;
        case kSymbolFont: {
            // The name may fill all 32 bytes without a terminator; the extra zero byte ends it for
            // the comparisons.
            char face[33] = {};
            std::memcpy(face, symbol->fontName, 32);
            for (const FontSymbolSet& f : kOwnSymbolFonts)
                if (StrEqualNoCase(face, f.name)) return f.count;
            // A match on the first ten characters is enough here, so names that go on after them
            // count too. The length test rules out shorter ones.
            if (StrEqualNoCaseN(face, "Orvane Oil", 10) && std::strlen(face) >= 10) return 19;
            // Any other font: the characters from 33 to the last of the one-byte set.
            return 255 - 32;
        }
        default:
            return 0;
    }
}

std::int16_t SymbolShapeBase(const SymbolStyle* symbol) {
    // The base is the shape of the "none" cell: the first symbol is 33 in a font and 32 in the
    // other kinds.
    return symbol && symbol->kind == kSymbolFont ? 32 : 31;
}

void SymbolPickerSetup(const SymbolStyle* symbol, PwlWindow* dialog, int mixed, int keep) {
    if (!symbol || !dialog) return;
    constexpr std::int32_t kShapeControl = 6;
    // Comes before the grid is copied below, so that the copy holds the new picture and the symbol
    // count belongs to this set.
    if (SymbolGridStale(*symbol)) BuildSymbolGrid(*symbol);
    // Without `keep` the control goes, and PaletteFieldSet makes a new one; with it, an existing
    // picture control just gets new content.
    if (!keep) PicCtlRemove(dialog, kShapeControl);
    PickerParams g = gPalettes[kPaletteSymbol].grid;
    const std::int16_t base = SymbolShapeBase(symbol);
    // A shape below the base selects "none" and one past the set the last symbol. Vector shape 35
    // with base 31 selects cell 4.
    g.selected = symbol->shape < base ? 0 : std::min<std::int32_t>(symbol->shape - base, gSymbolGrid.count);
    BitmapRec* content = nullptr;
    if (mixed) {
        content = MixedPicture(dialog, kShapeControl);
    } else {
        PwlRect area{};
        if (FieldArea(dialog, kShapeControl, &area)) content = SymbolSampleForControl(symbol, &area);
    }
    if (g.picture) PaletteFieldSet(dialog, kShapeControl, content, g);
}

BitmapRec* SymbolSampleForControl(const SymbolStyle* symbol, const PwlRect* rect) {
    if (!symbol || !rect) return nullptr;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    PwlWindow* s = StylePictureBegin(w, h);
    if (!s) return nullptr;
    const PwlRect all{0, 0, PalS16(h), PalS16(w)};
    // The base itself and anything under it stand for no symbol, in line with cell 0 of the grid.
    if (symbol->shape <= SymbolShapeBase(symbol)) {
        DrawCentredText(s, all, LoadResString(kStrSampleNone));
    } else if (PalHooks().symbolDrawInRect) {
        // Unlike the grid cells the sample keeps the style's own colour; just the rotation is
        // dropped. Without the drawing hook the picture stays empty.
        SymbolStyle shown = *symbol;
        shown.rotation = 0;
        PalHooks().symbolDrawInRect(s, &all, &shown);
    }
    return StylePictureEnd(s);
}

void SymbolPickerInvalidate() {
    // The old picture is left in place, since open pickers may still show it; the rebuild replaces
    // it through PaletteTakePicture.
    gSymbolGrid.built = false;
}
