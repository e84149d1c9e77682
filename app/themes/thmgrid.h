#pragma once
// The theme of a grid layer: the colours at its inflections (at values, or at
// percentages of the grid's range), how new inflections are spread, the step
// values are rounded to, and the legend rows that mirror the inflections one
// to one. The grid engine draws the grid; the theme is what the map's legends,
// dialogs and workspaces read and write.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "raster/gridobject.h"
#include "raster/inflectionset.h"
#include "raster/reliefshade.h"
#include "themes/theme.h"

struct TableRec;
class NamedParamList;

enum : int { kGridMaxInflections = 255, kGridMaxThemeParams = 32 };

// Spread methods: 0 percentages spread evenly, 1 values spread evenly,
// 2 percentages keeping the existing ones, 3 values keeping them.
enum : std::uint8_t {
    kGridSpreadPercent = 0,
    kGridSpreadValue = 1,
    kGridKeepPercent = 2,
    kGridKeepValue = 3
};

// One named decimal of the grid's interpolator.
struct GridThemeParam {
    char name[65];
    double value;
};

// The grid object of a grid theme, in four parts: the grid (how it is made
// again and the file it makes or shows), the inflections with their colour
// settings, the interpolator's named parameters, and the relief shading.
struct GridThemeObject {
    GridObject grid;  // its description names the table the grid is clipped to
    InflectionSet inflections;
    std::uint8_t spreadMethod;
    std::int32_t paramCount;
    GridThemeParam params[kGridMaxThemeParams];
    ReliefShadeSettings relief;
};

// The four parts made (an inflection set with its block, brightness and
// contrast neutral, spread method 3, the relief defaults); 0 when memory runs out.
Flag16 GridThemeObjectInit(GridThemeObject* object);
Flag16 GridThemeObjectCopy(GridThemeObject* object, const GridThemeObject* from);
// A new copy; null when memory runs out.
GridThemeObject* GridThemeObjectClone(const GridThemeObject* from);
// Releases the parts and the object, and clears the handle.
void GridThemeObjectFree(void** object);

// A grid theme with no inflections; null when memory runs out.
ThemeRec* ThmNewGrid();
GridThemeObject* ThmGridObject(const ThemeRec* theme);

// The interpolator's parameters and the relief settings again from the grid
// table's metadata (after the grid was shaded or made again).
void ThmGridRefreshSettings(ThemeRec* theme);

// After the grid's file was shaded again: the grid read again from the file
// it recorded and the relief settings from its table; the windows of the
// table are told (codes 8 and 39). 0 when the file cannot be read, the
// theme then unchanged.
Flag16 ThmGridReopenFile(ThemeRec* theme);
// After the grid was made again into its file: as reopening, with the
// interpolator's parameters read again, the values of inflections placed by
// percentage put over the new range of values, and the legend texts the
// user did not set made again.
Flag16 ThmGridRecreate(ThemeRec* theme);

// Takes the grid's inflections and range from its picture, the spread
// method and round-to step its table records (method 3 and step 0 without),
// the colour settings of its table and the relief settings it records.
// 0 when the grid gives no inflections; the theme is then unchanged.
Flag16 ThmGridAttachTable(ThemeRec* theme, TableRec* table);

inline bool GridSpreadByPercent(int method) {
    return method == kGridSpreadPercent || method == kGridKeepPercent;
}
std::int32_t ThmGridInflectionCount(const ThemeRec* theme);
// Inflection n's colour (0x00RRGGBB), value and percentage.
std::uint32_t ThmGridInflectionColor(const ThemeRec* theme, int n);
double ThmGridInflectionValue(const ThemeRec* theme, int n);
double ThmGridInflectionPercent(const ThemeRec* theme, int n);
// The grid's range of values.
double ThmGridRangeMin(const ThemeRec* theme);
double ThmGridRangeMax(const ThemeRec* theme);
// A new range of values, then the count rule with the count as it is.
void ThmGridSetRange(ThemeRec* theme, double minimum, double maximum);
int ThmGridSpreadMethod(const ThemeRec* theme);
void ThmGridSetSpreadMethod(ThemeRec* theme, int method);
// Inflection n's value or percentage set; the other position follows
// from the grid's range, percentages and values rounded by the round-to step.
void ThmGridSetInflectionValue(ThemeRec* theme, int n, double value);
void ThmGridSetInflectionPercent(ThemeRec* theme, int n, double percent);
// The whole list: colours with values, or percentages when byPercent.
Flag16 ThmGridSetInflections(ThemeRec* theme, int count, const std::uint32_t* colours,
                             const double* positions, int byPercent);
// The count rule: growing spreads the positions by the spread method and
// blends the new colours towards the old last one, which stays last.
void ThmGridSetInflectionCount(ThemeRec* theme, int count);
// Another grid theme's settings (a template's): its spread method, its
// inflections' colours and kept positions under the count rule, its
// interpolator and parameters when it names one, its colour settings and
// its relief shading.
Flag16 ThmGridCopySettings(ThemeRec* theme, const ThemeRec* from);
// The colours in reverse order, the values and percentages kept.
void ThmGridReverseColors(ThemeRec* theme);
// The inflections in order of their values (spread methods 1 and 3) or their
// percentages (0 and 2), so that the colours blend between neighbours.
void ThmGridBuildPalette(ThemeRec* theme);
// The colour (0x00RRGGBB) of a value, or of a percentage of the grid's
// values; with `mapped` after grey scale, brightness and contrast.
std::uint32_t ThmGridColorForValue(ThemeRec* theme, double value, int mapped);
std::uint32_t ThmGridColorForClass(ThemeRec* theme, double percent, int mapped);
// The theme's inflections and colour settings, then its relief switch, onto
// the grid table's picture; 0 when the grid engine refused them.
Flag16 ThmGridApplyToImage(ThemeRec* theme, TableRec* table);
// Whether the grid engine accepts the theme's grid file.
Flag16 ThmGridCheckFile(const ThemeRec* theme);
// Whether the grid must be shaded for the theme: its relief is on, the grid
// engine takes its file, and the file does not hold the shading the theme's
// light asks for.
Flag16 ThmGridReliefIfNeeded(const ThemeRec* theme);
// Computes the relief shading of the theme's grid with its settings; 0
// without a grid table or when it did not run to the end.
Flag16 ThmGridReliefRun(const ThemeRec* theme);
// The count alone (new inflections black at 0), with the entries to match.
Flag16 ThmGridSetInflectionCountRaw(ThemeRec* theme, int count);
void ThmGridSetInflectionColor(ThemeRec* theme, int n, std::uint32_t rgb);

// The interpolator and the drawing settings a grid template keeps.
const char* ThmGridInterpolatorName(const ThemeRec* theme);
void ThmGridSetInterpolatorName(ThemeRec* theme, const char* name);
const char* ThmGridInterpolatorVersion(const ThemeRec* theme);
void ThmGridSetInterpolatorVersion(ThemeRec* theme, const char* version);
std::int32_t ThmGridCellCount(const ThemeRec* theme);
void ThmGridSetCellCount(ThemeRec* theme, std::int32_t count);
double ThmGridBrightness(const ThemeRec* theme);
void ThmGridSetBrightness(ThemeRec* theme, int value);
double ThmGridContrast(const ThemeRec* theme);
void ThmGridSetContrast(ThemeRec* theme, int value);
std::int32_t ThmGridAlpha(const ThemeRec* theme);
void ThmGridSetAlpha(ThemeRec* theme, int alpha);
// Alpha as a percentage: (255 - alpha) / 2.55; a translucency t stores 255 - 2.55 t, truncated.
double ThmGridTranslucency(const ThemeRec* theme);
void ThmGridSetTranslucency(ThemeRec* theme, double percent);
Flag16 ThmGridGrayscale(const ThemeRec* theme);
void ThmGridSetGrayscale(ThemeRec* theme, int on);
Flag16 ThmGridRelief(const ThemeRec* theme);
void ThmGridSetRelief(ThemeRec* theme, int on);
double ReliefHorizontalAngle(const ThemeRec* theme);
double ReliefVerticalAngle(const ThemeRec* theme);
double ReliefVerticalScale(const ThemeRec* theme);
void ReliefSetHorizontalAngle(ThemeRec* theme, double angle);
void ReliefSetVerticalAngle(ThemeRec* theme, double angle);
void ReliefSetVerticalScale(ThemeRec* theme, double scale);

void ThmGridSetInfoText(ThemeRec* theme, const char* text);
const char* ThmGridInfoText(const ThemeRec* theme);
void ThmGridSetClipTable(ThemeRec* theme, const char* table);
const char* ThmGridClipTable(const ThemeRec* theme);

// The interpolator's named parameters.
std::int32_t ThmGridParamCount(const ThemeRec* theme);
Flag16 ThmGridParamAt(const ThemeRec* theme, int n, char* name, std::size_t size, double* value);
Flag16 ThmGridSetParam(ThemeRec* theme, const char* name, double value);
// Every name but "CELL SIZE", "GRID HEIGHT" and "GRID WIDTH", which follow
// from the table the grid is made of.
Flag16 GridParamIsOther(const char* name);
// A new grid theme's interpolator: inverse distance weighting.
void ThmGridIdwDefaults(ThemeRec* theme);

// The folder of the table's base file, with its closing "/"; 0 (an empty
// buffer) when the table has no file.
Flag16 GridTableFolder(TableRec* table, char* buffer, std::size_t size);

// A grid theme's legend title: what its grid table records, else "table by
// expression" of the table it is made of, else the name of its grid's table or file.
std::string ThmGridDefaultTitle(const ThemeRec* theme);

// A new grid theme's legend: the default fonts, rows not in ascending order.
void ThmGridLegendDefaults(ThemeRec* theme);
// The grid table's "\Legend\Title"; 0 when it records none.
Flag16 ThmGridLegendTitleMeta(const ThemeRec* theme, char* buffer, std::size_t size);

// The theme's interpolator parameters as a named list; null when memory runs out.
NamedParamList* ThmGridParamList(const ThemeRec* theme);
// Whether the grid's table records the theme's interpolator, version and
// parameters (1 too for a theme without a grid table).
Flag16 ThmGridParamsMatch(const ThemeRec* theme);

// Entries from the inflections (one per inflection, its colour as the
// brush), with their legend texts.
Flag16 ThmGridBuildEntries(ThemeRec* theme);
void ThmGridLegendTexts(ThemeRec* theme, int force);

// "Inflect n [By Percent] At RGB(r, g, b) : position ... Round step Use method":
// one line in the one-line form; in the workspace form one colour a line,
// each indented by `indent` + 2.
std::string ThmGridInflectClause(const ThemeRec* theme, int indent, int workspace);

// The statements that make a new grid layer from a grid theme, one line
// each: Create Grid of the theme's table, expression and interpolator into
// its grid file, in the grid type of the preferences; Add Map of that file;
// and the Set Map grid clause for layer `layerNumber` (inflections unless
// `previousLayer`, contrast, brightness, alpha, grey scale, relief).
std::string ThmGridWorkspaceText(std::uint32_t window, const ThemeRec* theme);
std::string ThmGridAddMapText(std::uint32_t window, const ThemeRec* theme);
// Create Grid of the source the grid's table records (the theme's table
// holding it open), with the expression and ignore value recorded, into the
// grid's file, with the grid's colour table and the theme's interpolator
// settings. Empty without a source, a recorded expression or an interpolator.
std::string ThmGridCreateText(const ThemeRec* theme);
std::string ThmWriteGridClause(std::uint32_t window, const ThemeRec* theme, int layerNumber, int workspace,
                               int previousLayer);
// "relief shade grid NAME horizontal h vertical v scale s", NAME the alias of
// the theme's grid file (`byAlias`) or its grid table's name; the angles
// rounded to whole degrees. Empty without a name.
std::string ThmGridReliefStatement(const ThemeRec* theme, int byAlias);
// The grid handler the preferences name for new grids; empty for none.
std::string ThmGridPrefsHandler();
