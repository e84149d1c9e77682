// The national mapping agency's style table: what the import attaches to a
// feature of each style code (areas 0-33, lines 34-52, symbols 53-75, texts 76).
#include <cstdio>

#include "gmlbridge/gml/gmlimportcb.h"

namespace {

// One row covers a run of codes with both ends included: {0, 0} is a single code, while {11, 26}
// gives sixteen codes the same pen and brush.
struct AreaRow {
    int first, last;
    const char* pen;
    const char* brush;
};
// The rows run from 0 to 33 without gap or overlap. A gap would leave a code without styles, and
// in an overlap the later row would win, since Put overwrites.
constexpr AreaRow kAreas[] = {
    {0, 0, "Pen(1, 2, 13421772)", "Brush(2, 16764057, 16777215)"},
    {1, 1, "Pen(1, 2, 13421772)", "Brush(2, 13421721, 16777215)"},
    {2, 2, "Pen(1, 2, 13421772)", "Brush(2, 16777164, 16777215)"},
    {3, 3, "Pen(1, 2, 13421772)", "Brush(2, 13434828, 16777215)"},
    {4, 4, "Pen(1, 2, 13421772)", "Brush(2, 13421721, 16777215)"},
    {5, 5, "Pen(1, 2, 13421772)", "Brush(2, 16764057, 16777215)"},
    {6, 6, "Pen(1, 2, 13421772)", "Brush(2, 13408614, 16777215)"},
    {7, 7, "Pen(1, 2, 13421772)", "Brush(2, 10092543, 16777215)"},
    {8, 8, "Pen(0, 1, 13421772)", "Brush(29, 6723942)"},
    {9, 9, "Pen(0, 1, 13434828)", "Brush(34, 6710886)"},
    {10, 10, "Pen(1, 2, 13421772)", "Brush(2, 13434828, 255)"},
    {11, 26, "Pen(1, 2, 13421772)", "Brush(53, 6723942, 13434828)"},
    {27, 27, "Pen(1, 2, 13421772)", "Brush(2, 13421772, 16777215)"},
    {28, 28, "Pen(1, 2, 13421772)", "Brush(2, 16777215, 16777215)"},
    {29, 30, "Pen(1, 2, 13421772)", "Brush(2, 13421772, 16777215)"},
    {31, 31, "Pen(1, 2, 13421772)", "Brush(2, 13408614, 16777215)"},
    {32, 33, "Pen(1, 2, 13421772)", "Brush(2, 10092543, 16777215)"},
};

// Position is the key: the pen at index i belongs to code 34 + i, from index 0 for 34 to index 18
// for 52. Inserting or removing a pen in the middle shifts all later codes.
constexpr const char* kLines[] = {
    "Pen(11, 2, 3355443)",  "Pen(11, 3, 3355443)",   "Pen(11, 2, 16711680)", "Pen(11, 3, 16711680)",
    "Pen(14, 2, 39423)",    "Pen(11, 3, 39423)",     "Pen(11, 2, 39423)",    "Pen(12, 5, 3355443)",
    "Pen(12, 4, 13408614)", "Pen(13, 3, 6723942)",   "Pen(11, 3, 6723942)",  "Pen(13, 4, 3355443)",
    "Pen(11, 4, 3355443)",  "Pen(14, 10, 16711935)", "Pen(12, 6, 16711935)", "Pen(14, 12, 16711935)",
    "Pen(14, 9, 16711935)", "Pen(13, 12, 16711935)", "Pen(11, 2, 16777215)",
};
static_assert(sizeof kLines / sizeof kLines[0] == 19, "line codes 34 to 52");

// The shape, colour, size and font are joined into one symbol clause by FillStyleTable. The colour
// is independent of the pen's: code 67 has 0 in its pen and 16711680 here.
struct SymbolRow {
    int first, last;
    const char* pen;
    int shape;
    long colour;
    int size;
    const char* font;
};
constexpr char kCarto[] = "Orvane Cartographic";
constexpr SymbolRow kSymbols[] = {
    {53, 53, "Pen(11, 2, 39423)", 69, 39423, 8, kCarto},
    {54, 54, "Pen(11, 2, 0)", 223, 0, 8, "Wingdings"},
    {55, 56, "Pen(11, 2, 16711935)", 42, 16711935, 6, kCarto},
    {57, 57, "Pen(11, 2, 39423)", 48, 39423, 8, "Webdings"},
    {58, 58, "Pen(11, 2, 39423)", 223, 39423, 8, "Wingdings"},
    {59, 59, "Pen(11, 2, 0)", 122, 0, 8, "Wingdings"},
    {60, 60, "Pen(11, 2, 6710886)", 42, 6710886, 6, kCarto},
    {61, 61, "Pen(11, 2, 0)", 41, 0, 4, kCarto},
    {62, 62, "Pen(11, 2, 6710886)", 103, 6710886, 8, kCarto},
    {63, 63, "Pen(11, 2, 6710886)", 104, 6710886, 8, kCarto},
    {64, 64, "Pen(11, 2, 6710886)", 107, 6710886, 8, kCarto},
    {65, 65, "Pen(11, 2, 0)", 48, 0, 8, "Webdings"},
    {66, 66, "Pen(11, 2, 0)", 223, 0, 8, "Wingdings"},
    {67, 67, "Pen(11, 2, 0)", 69, 16711680, 8, kCarto},
    {68, 68, "Pen(11, 2, 0)", 57, 0, 8, kCarto},
    {69, 69, "Pen(11, 2, 39423)", 41, 39423, 4, kCarto},
    {70, 71, "Pen(11, 2, 6710886)", 42, 6710886, 8, "Wingdings"},
    {72, 75, "Pen(11, 2, 6710886)", 43, 6710886, 8, "Wingdings"},
};

// Fills the four slots in a fixed order that readers of the map must share: pen, brush, font,
// symbol. A kind that the code lacks is passed as an empty text.
void Put(GmlStyleMap& map, int code, const char* pen, const char* brush, const char* font,
         const char* symbol) {
    GmlStyleEntry& entry = map[code];
    entry[0] = pen;
    entry[1] = brush;
    entry[2] = font;
    entry[3] = symbol;
}

}  // namespace

void FillStyleTable(GmlStyleMap& map) {
    for (const AreaRow& row : kAreas)
        for (int code = row.first; code <= row.last; ++code) Put(map, code, row.pen, row.brush, "", "");
    // The bound 19 has to follow the length of kLines; the static_assert checks the table, not
    // this number.
    for (int i = 0; i < 19; ++i) Put(map, 34 + i, kLines[i], "", "", "");
    for (const SymbolRow& row : kSymbols) {
        char symbol[128];
        // The doubled percent sign comes out as a single one, so the text keeps %3.1f as a format
        // of its own. Row 53 gives Symbol(69, 39423, 8, "Orvane Cartographic", 0, %3.1f).
        std::snprintf(symbol, sizeof symbol, "Symbol(%d, %ld, %d, \"%s\", 0, %%3.1f)", row.shape, row.colour,
                      row.size, row.font);
        for (int code = row.first; code <= row.last; ++code) Put(map, code, row.pen, "", "", symbol);
    }
    Put(map, 76, "", "", "Arial", "");
}
