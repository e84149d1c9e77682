#pragma once
// The theme of a grid layer: the colours at its inflections (at values, or at
// percentages of the grid's range), how new inflections are spread, the step
// values are rounded to, and the legend rows that mirror the inflections one
// to one. The grid engine draws the grid; the theme is what the map's legends,
// dialogs and workspaces read and write.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "themes/theme.h"

struct TableRec;

enum : int { kGridMaxInflections = 255 };

// Spread methods: 0 percentages spread evenly, 1 values spread evenly,
// 2 percentages keeping the existing ones, 3 values keeping them.
enum : std::uint8_t {
    kGridSpreadPercent = 0,
    kGridSpreadValue = 1,
    kGridKeepPercent = 2,
    kGridKeepValue = 3
};

struct GridThemeObject {
    std::int32_t count;
    std::uint32_t colours[kGridMaxInflections];  // 0x00RRGGBB
    double values[kGridMaxInflections];
    double percents[kGridMaxInflections];
    std::uint8_t spreadMethod;
    double minimum, maximum;  // the grid's range of values
};

// A grid theme with no inflections; null when memory runs out.
ThemeRec* ThmNewGrid();
GridThemeObject* ThmGridObject(const ThemeRec* theme);
void ThmGridObjectFree(ThemeRec* theme);
Flag16 ThmGridObjectCopy(ThemeRec* to, const ThemeRec* from);

// Takes the grid's inflections and range from its picture, and the spread
// method and round-to step its table records (method 3 and step 0 without).
// 0 when the grid gives no inflections; the theme is then unchanged.
Flag16 ThmGridAttachTable(ThemeRec* theme, TableRec* table);

inline bool GridSpreadByPercent(int method) {
    return method == kGridSpreadPercent || method == kGridKeepPercent;
}
std::int32_t ThmGridInflectionCount(const ThemeRec* theme);
void ThmGridSetSpreadMethod(ThemeRec* theme, int method);
// Inflection n's value or percentage set; the other position follows
// from the grid's range, percentages and values rounded by the round-to step.
void ThmGridSetInflectionValue(ThemeRec* theme, int n, double value);
void ThmGridSetInflectionPercent(ThemeRec* theme, int n, double percent);
// The whole list: colours with values, or percentages when byPercent.
Flag16 ThmGridSetInflections(ThemeRec* theme, int count, const std::uint32_t* colours,
                             const double* positions, int byPercent);
// Entries from the inflections (one per inflection, its colour as the
// brush), with their legend texts.
Flag16 ThmGridBuildEntries(ThemeRec* theme);
void ThmGridLegendTexts(ThemeRec* theme, int force);

// "Inflect n [By Percent] At RGB(r, g, b) : position ... Round step Use method":
// one line in the one-line form; in the workspace form one colour a line,
// each indented by `indent` + 2.
std::string ThmGridInflectClause(const ThemeRec* theme, int indent, int workspace);
