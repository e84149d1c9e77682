#pragma once
// Map > Create Thematic Map (the wizard's steps: kind and template, layer and
// field, chart series, settings) and Map > Modify Thematic Map (the settings
// of a theme layer); both end in the statements that make or change the layer.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "themes/theme.h"

struct PwlWindow;
struct MapWinRec;
struct ThemeTemplateList;

// What the steps and the settings dialog share.
struct ThmWizardRec {
    ThemeRec* theme = nullptr;
    MapWinRec* map = nullptr;
    PwlWindow* window = nullptr;
    std::int16_t templateChanged = 1;
    std::int16_t newTheme = 0;
    std::int16_t wizard = 0;  // the create road (Back, template loading off)
    std::int16_t changedResult = 0;
    std::int32_t layerIndex = -1;
    std::string selectionLabel;
    ThmZoomInfo zoom{};
    std::int32_t layerChoice = -1;
    ThemeTemplateList* templates = nullptr;
    std::string templateName;
    std::uint8_t apply = 15;
    std::int32_t cartLegend = -2;  // -2 the map has none, -1 not to be touched
    PenStyle framePen{1, 1, 0, 0};
    std::int16_t settingsConfirmed = 0;
    std::int16_t legendChanged = 0;
    std::int16_t fromCartLegend = 0;  // opened from a theme's frame in its cartographic legend
    ThemeRec* saved = nullptr;
};

// The step that follows or precedes a step for a theme of that kind.
int ThmWizNextStep(int id, int kind);
int ThmWizPrevStep(int id, int kind);
void ThmWizSetExitCode(int code);
void DlgSetModeValue(int value);

Flag16 ThemeCreateWizard(PwlWindow* window, MapWinRec* map);
int ThemeWizardStep(ThmWizardRec* w, int step);
Flag16 ThemeWizardPrepare(ThmWizardRec* w);
Flag16 ThemeApplySettings(PwlWindow* window, int layerIndex, ThemeRec* theme, int isNew);
Flag16 ThemeLegendRebuild(PwlWindow* window, int layerIndex, ThemeRec* theme, int previousLayer);
// Map > Modify Thematic Map: a theme layer chosen, its settings, then Set Shade.
Flag16 ThemeModifyCommand(PwlWindow* window, MapWinRec* map);
// The settings of the theme of layer `layerIndex` (from 0), or a grid's colours.
Flag16 ThemeModifyLayer(PwlWindow* window, MapWinRec* map, std::int32_t layerIndex);
// The settings of a theme layer of a map; from its cartographic legend
// (fromLegend, the legend window) the frame takes a border changed there.
Flag16 ThemePropsFromWindow(PwlWindow* window, MapWinRec* map, struct LayerRec* layer, int fromLegend,
                            PwlWindow* legendWindow);
// The one layer whose theme can be modified; -1 when none or more than one.
std::int32_t ThemeSingleLegendLayer(const struct LayerList* layers);
// The index of the n-th such layer; -1 past the last.
std::int32_t ThemeLayerIndexOfNth(const struct LayerList* layers, int n);
// The layer chooser (dialog 6630) of Modify Thematic Map.
std::int32_t ThemeLayerChooseProc(PwlWindow* dialog, struct PwlEvent* event);
// Runs the texts in order (each freed), stopping at the first that fails.
Flag16 RunStatementList(MemHandle* texts, int count);
// The style picker of one entry for the layer's object class (1 points,
// 2 lines, 3 regions, 4 other) and the theme's apply byte; 1 when it changed.
Flag16 ThmEntryStylePick(int objectClass, int apply, ThemeStyleSet* set, int* borderChanged);
// An entry's style sample (entry -1: the inflection colour) in a picture control.
void ThmEntrySample(PwlWindow* dialog, int id, ThemeRec* theme, int entry);
// The ranges styles dialog on a ranges theme; 1 when OK changed the theme.
Flag16 ThmRangesStyleDialog(ThemeRec* theme);
// The ranges dialog of a ranges theme (method, number, rounding, custom
// bounds); 1 when OK put the changed copy back into the theme.
Flag16 ThmRangesDialog(ThemeRec* theme);
// The ranges list (11) of that dialog; pending: a recalculation is due.
void ThemeRangesListFill(ThemeRec* theme, PwlWindow* dialog, int event, int row, int pending);
std::int32_t ThemeRangesDialogProc(PwlWindow* dialog, struct PwlEvent* event);
// The styles dialog of an individual-values theme; 1 when OK changed the theme.
Flag16 ThmValuesStyleDialog(ThemeRec* theme);
// The settings of a dot-density theme; 1 when OK changed the theme.
Flag16 DotDensityDialog(ThemeRec* theme);
// The options of a graduated-symbol theme; 1 when OK changed the theme.
Flag16 GradSymbolOptionsDialog(ThemeRec* theme);
// The legend of the record's theme, and the cartographic legend and border
// its frame takes while a theme is made; 1 when OK changed the theme.
Flag16 ThmLegendDialog(ThmWizardRec* w);
// The styles dialogs of pie and bar chart themes; 1 when OK changed the theme.
Flag16 ThmPieStyleDialog(ThemeRec* theme);
Flag16 ThmBarStyleDialog(ThemeRec* theme);
// A chart's place around its object: button index 0..8 (rows above, centre,
// below; columns left, centre, right) and the horizontal and vertical codes.
void ThmChartPositionCodes(int index, int* horizontal, int* vertical);
int ThmChartPositionIndex(int horizontal, int vertical);
// Fills a list with the theme's numeric expressions; the slot of each line.
std::vector<int> ThmExprListFill(int id, PwlWindow* dialog, const ThemeSettings* settings);
// A series brush (control 7), the chart border pen (18, 28) or the bar frame (32) in its picture control.
void ThmSeriesSample(const ThemeSettings* settings, int series, int id, PwlWindow* dialog);
void ThmSeriesBrushesToEntries(ThemeSettings* settings);
// Map commands 307 and 308.
Flag16 ThemeMapCommand(std::int32_t command);
