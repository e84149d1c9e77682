#pragma once
// The XML workspace document of the GML library: what an outside client of
// libgmlbridge.so knows of it. A client loads the library, starts it
// (InitUtilities), looks up the four exported functions of OVWDocument by the
// names below and reaches everything else through the objects they make: a
// document, its map definitions, their layers, themes and legends, each an
// abstract interface whose operations write the document's XML at once.
//
// Operations that write answer true when every step succeeded; a failing step
// ends its operation with false, and what was appended before it stays in the
// document. The one error that reaches a client through an ordinary operation
// is CodespaceFactory::eCodespaceError, thrown when a unit that is not a
// length names a length (zoom ranges, map zoom, pie diameter, bar size).
//
// Texts are in the library's character set. Colours are 24-bit RGB values
// (red in bits 16 to 23); pens and brushes take the program's Pen and Brush
// pattern numbers; sizes are points unless an operation says otherwise.
// Objects a client gets are freed with their Release operation, all before
// the document, which OVWDocument::Destroy frees.
#include <cstdint>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/gmlbridge.h"

class XmlNodeWrapper;
class OVWMapDefinition;
class OVWFeatureLayer;
class OVWLabelLayer;
class OVWGraduatedSymbolTheme;
class OVWBarTheme;
class OVWPieTheme;
class OVWThemeLegend;
class OVWStyleOverride;
class OVWDensityTheme;
class OVWUniqueValueTheme;
class OVWRangesTheme;

// Data source kinds of OVWDocument::AddDataSourceDefinition.
enum : int {
    kOvwSourceGrid = 5,
    kOvwSourceRaster = 7,
    kOvwSourceTable = 10,
    kOvwSourceWms = 11,
};

// The type of the values a theme classifies: 0 string, 1 number, 2 date,
// 3 logical.
using ThemeValueType = std::int32_t;
// A filter operator of a label condition, 0 "eq" to 17 "or"
// (CodespaceFactory::FilterOperator).
using FilterOperatorCode = std::int32_t;

class GML_EXPORT OVWDocument {
  public:
    virtual ~OVWDocument() = default;
    virtual bool AddDataSourceDefinition(const char* fileName, const char* dataSourceName, bool readOnly,
                                         int kind) = 0;
    virtual bool CreateMapDefinition(OVWMapDefinition** out, const char* name, const char* alias) = 0;
    virtual bool SelectDefaultMapDefinition(const char* mapDefinitionId) = 0;
    virtual bool Save() = 0;

    // A new document for the file (its frame written), or null.
    static OVWDocument* Create(const char* fileName);
    // Deletes the document; the caller's pointer is left as it is.
    static void Destroy(OVWDocument* document);
    // The library's error list (a failed start of the XML document: 201; a
    // failed save: 203, or 204 when access was denied).
    static bool ReportErrors(UtilErrorReportCallback callback);
    static bool RetrieveErrors(UtilErrorRetrieveCallback callback);
};

// The exported names and their types, for a client that loads the library.
inline constexpr char kOvwCreateName[] = "_ZN11OVWDocument6CreateEPKc";
inline constexpr char kOvwDestroyName[] = "_ZN11OVWDocument7DestroyEPS_";
inline constexpr char kOvwReportErrorsName[] = "_ZN11OVWDocument12ReportErrorsEPFvPKcE";
inline constexpr char kOvwRetrieveErrorsName[] = "_ZN11OVWDocument14RetrieveErrorsEPFvRiRPKcRjS3_S4_E";
using OvwCreateFn = OVWDocument* (*)(const char* fileName);
using OvwDestroyFn = void (*)(OVWDocument* document);
using OvwReportErrorsFn = bool (*)(UtilErrorReportCallback callback);
using OvwRetrieveErrorsFn = bool (*)(UtilErrorRetrieveCallback callback);

// The maker of the codespace texts ("orvane:length km", "orvane:pen 2", ...)
// that units, patterns, operators and coordinate systems are written as. A
// client meets it only through its error, which the writers let through.
class CodespaceFactory : public UtilHeapObject {
  public:
    // 0: a unit that is no length; 1: a filter operator outside 0 to 17;
    // 2: an angle unit other than degrees (0) and radians (1).
    enum eCodespaceError { kNotLinearUnit = 0, kBadOperator = 1, kBadAngleUnit = 2 };

    explicit CodespaceFactory(const char* prefix);
    virtual ~CodespaceFactory();
    CodespaceFactory(const CodespaceFactory&) = delete;
    CodespaceFactory& operator=(const CodespaceFactory&) = delete;

    UtilString PixelUnit() const;
    UtilString AngleUnit(int angleUnit) const;
    UtilString LengthUnit(std::int16_t unitCode) const;
    UtilString PenCode(std::int32_t pattern) const;
    UtilString BrushCode(std::int32_t pattern) const;
    UtilString FilterOperator(FilterOperatorCode operatorCode) const;
    UtilString CoordSysCode(const char* coordSysClause) const;

  private:
    UtilString prefix_;
};

class OVWMapDefinition {
  public:
    virtual ~OVWMapDefinition() = default;
    virtual void Release() = 0;
    virtual bool SetMapSize(int width, int height) = 0;
    virtual bool SetResizeMethod(bool preserveZoom) = 0;
    virtual bool SetDisplayCoordSys(const char* coordSysClause) = 0;
    // The zoom in a length unit (UnitCode); the centre x, y in the clause's system.
    virtual bool SetZoomAndCenter(std::int16_t zoomUnit, const char* coordSysClause, double zoom,
                                  const double* center) = 0;
    virtual bool CreateFeatureLayer(OVWFeatureLayer** out, const char* name) = 0;
    virtual bool CreateLabelLayer(OVWLabelLayer** out, const char* name) = 0;
    virtual bool CreateLabelLayer2(OVWLabelLayer** out, const char* name) = 0;
    virtual bool AddMapLegend() = 0;
    virtual bool CreateGraduatedSymbolTheme(OVWGraduatedSymbolTheme** out, const char* name) = 0;
    virtual bool CreateBarTheme(OVWBarTheme** out, int barCount, const char* name) = 0;
    virtual bool CreatePieTheme(OVWPieTheme** out, int wedgeCount, const char* name) = 0;
    // Theme legends go into the last map legend (false before the first).
    virtual bool CreateModifierThemeLegend(OVWThemeLegend** out) = 0;
    virtual bool CreateObjectThemeLegend(OVWThemeLegend** out) = 0;
};

// Layers and themes with a visibility; the zoom range is two doubles
// (minimum, maximum) in a length unit.
class OVWVisibleLayer {
  public:
    virtual ~OVWVisibleLayer() = default;
    virtual bool SetVisibilityRange(bool visible, bool rangeEnabled, const double* zoomRange,
                                    std::int16_t zoomUnit, bool minInclusive, bool maxInclusive) = 0;
    virtual bool SetVisible(bool visible) = 0;
};

class OVWFeatureLayer : public OVWVisibleLayer {
  public:
    virtual void Release() = 0;
    virtual bool SetDataSourceRef(const char* dataSourceName) = 0;
    virtual bool CreateStyleOverrideTheme(OVWStyleOverride** out, const char* name) = 0;
    virtual bool CreateDensityTheme(OVWDensityTheme** out, const char* name) = 0;
    virtual bool CreateUniqueValueTheme(OVWUniqueValueTheme** out, const char* name) = 0;
    virtual bool CreateRangesTheme(OVWRangesTheme** out, const char* name) = 0;
};

// The label property operations take the LabelProperties to write into;
// null is the current label source's own.
class OVWLabelLayer : public OVWVisibleLayer {
  public:
    virtual void Release() = 0;
    virtual bool AddLabelSource(const char* name, long maxLabels) = 0;
    virtual bool SetDataSourceRef(const char* dataSourceName) = 0;
    virtual bool SetSourceVisibilityRange(bool visible, bool rangeEnabled, const double* zoomRange,
                                          std::int16_t zoomUnit, bool minInclusive, bool maxInclusive) = 0;
    virtual bool SetLabelVisibility(bool visible, bool allowOverlap, bool allowAllDuplicates,
                                    bool allowOutOfView) = 0;
    virtual bool SetLabelText(const char* family, double size, int foreground, int background, bool italic,
                              bool bold, bool box, bool halo, bool allCapitals, bool underline,
                              bool strikeout, bool shadow, bool expanded, const char* attributeName,
                              XmlNodeWrapper* parent) = 0;
    virtual bool SetLabelReserved(XmlNodeWrapper* parent) = 0;
    virtual bool SetLabelCallout(bool visible, const char* end, double width, int penPattern, int colour,
                                 bool widthInPixels, XmlNodeWrapper* parent) = 0;
    virtual bool SetLabelReferencePosition(XmlNodeWrapper* parent) = 0;
    virtual bool SetLabelLayout(int position, int reserved, int xOffset, int yOffset, bool parallel,
                                double angle, XmlNodeWrapper* parent) = 0;
    virtual bool SetLabelBaseSize(bool useScale, double mapScale, XmlNodeWrapper* parent) = 0;
    virtual bool SetLabelPriority(XmlNodeWrapper* parent) = 0;
    virtual bool BeginLabelThemes() = 0;
    virtual bool AddLabelSelectionTheme(const char* name) = 0;
    virtual bool BeginSelectionConditions() = 0;
    virtual bool AddLabelSelectionCondition(const char* attributeName, const char* value) = 0;
    // The same label properties for the current selection condition.
    virtual bool SetConditionLabelText(const char* family, double size, int foreground, int background,
                                       bool italic, bool bold, bool box, bool halo, bool allCapitals,
                                       bool underline, bool strikeout, bool shadow, bool expanded,
                                       const char* attributeName) = 0;
    virtual bool SetConditionLabelReserved() = 0;
    virtual bool SetConditionLabelCallout(bool visible, const char* end, double width, int penPattern,
                                          int colour, bool widthInPixels) = 0;
    virtual bool SetConditionReferencePoint(const char* coordSysClause, double x, double y) = 0;
    virtual bool SetConditionLabelLayout(int position, int reserved, int xOffset, int yOffset, bool parallel,
                                         double angle) = 0;
    virtual bool SetConditionLabelBaseSize(bool useScale, double mapScale) = 0;
    virtual bool SetConditionLabelPriority() = 0;
};

// What the object theme layers share, in the same slots: the data source
// reference, which builds the theme element (every other operation needs
// it), the identifier by key and the size at a map scale. Graduation
// methods: 0 square root, 16 constant, 32 logarithmic.
class OVWObjectTheme : public OVWVisibleLayer {
  public:
    virtual void Release() = 0;
    virtual bool SetDataSourceRef(const char* dataSourceName) = 0;
    virtual void RegisterId(int key) = 0;
    virtual bool SetSizeAt(double mapScale, double dataValue) = 0;
};

class OVWGraduatedSymbolTheme : public OVWObjectTheme {
  public:
    virtual bool AddSymbol(bool positive, const char* family, int character, int colour, double size,
                           bool bold, bool border, bool halo, int haloColour, bool shadow,
                           std::int16_t rotation) = 0;
    virtual bool AddSymbol(bool positive, const char* bitmapFile, int colour, double size,
                           bool showBackground, bool applyColour, bool nativeSize) = 0;
    virtual bool AddSymbol(bool positive, int character, int colour, double size) = 0;
    virtual bool SetGraduation(int method) = 0;
    virtual bool SetValueExpression(const char* text, bool isAttribute, bool hasNullValue,
                                    double nullValue) = 0;
    virtual bool AddLegendRowOverride(int row, const char* text, bool visible) = 0;
};

// Bars count from 0. Alignment codes: horizontal 1 right, 2 left, 3 centre;
// vertical 1 bottom, 2 top, 3 centre.
class OVWBarTheme : public OVWObjectTheme {
  public:
    virtual bool SetGraduation(int method) = 0;
    virtual bool SetBarSize(double height, double width, std::int16_t unit) = 0;
    virtual bool SetBarLayout(bool stacked, bool graduatedSize, bool independentSize, int horizontal,
                              int vertical) = 0;
    virtual bool SetFramePen(double width, int penPattern, int colour, bool widthInPixels) = 0;
    virtual bool SetFrameFill(bool visible, int brushPattern, int foreground, int background,
                              bool transparent) = 0;
    virtual bool SetBarExpression(int bar, const char* text, bool isAttribute, bool hasNullValue,
                                  double nullValue) = 0;
    virtual bool SetBarStyle(int bar, int brushPattern, int foreground, int background, bool transparent) = 0;
    virtual bool AddBarLegendRowOverride(int bar, const char* text, bool visible) = 0;
};

// Wedges count from 0.
class OVWPieTheme : public OVWObjectTheme {
  public:
    virtual bool SetGraduation(int method) = 0;
    virtual bool SetDiameter(double diameter, std::int16_t unit) = 0;
    virtual bool SetPieLayout(bool graduatedSize, bool halfPie, bool clockwise, double startAngle,
                              int horizontal, int vertical) = 0;
    virtual bool SetWedgeExpression(int wedge, const char* expression, bool isColumn, bool hasNullValue,
                                    double nullValue) = 0;
    virtual bool SetWedgeStyle(int wedge, int brushPattern, int foreground, int background, bool transparent,
                               double borderWidth, int borderPattern, int borderColour,
                               bool borderInPixels) = 0;
    virtual bool AddWedgeLegendRowOverride(int wedge, const char* text, bool visible) = 0;
};

class OVWThemeLegend {
  public:
    virtual ~OVWThemeLegend() = default;
    virtual void Release() = 0;
    // The theme is named by the key it registered (RegisterId).
    virtual bool SetProperties(int themeKey, bool visible, bool showFrame, bool ascending,
                               bool currencyFormat) = 0;
    virtual bool SetCounts(bool showCount, bool showZeroCountRow) = 0;
    virtual bool SetTitle(const char* text, const char* family, double size, int foreground, int background,
                          bool italic, bool bold, bool box, bool halo, bool allCapitals, bool underline,
                          bool strikeout, bool shadow, bool expanded) = 0;
    virtual bool SetSubTitle(const char* text, const char* family, double size, int foreground,
                             int background, bool italic, bool bold, bool box, bool halo, bool allCapitals,
                             bool underline, bool strikeout, bool shadow, bool expanded) = 0;
    virtual bool SetRowStyle(const char* family, double size, int foreground, int background, bool italic,
                             bool bold, bool box, bool halo, bool allCapitals, bool underline, bool strikeout,
                             bool shadow, bool expanded) = 0;
    virtual bool SetFrameStyle(int brushPattern, int foreground, int background, bool transparent,
                               double width, int penPattern, int penColour, bool widthInPixels) = 0;
    // Offsets in pixels.
    virtual bool SetFrameLocation(double x, double y) = 0;
};

class OVWStyleOverride {
  public:
    virtual ~OVWStyleOverride() = default;
    virtual void Release() = 0;
    virtual bool SetLineStyle(double width, int penPattern, int colour, bool widthInPixels) = 0;
    virtual bool SetAreaBorder(double width, int penPattern, int colour, bool widthInPixels) = 0;
    virtual bool SetAreaInterior(int brushPattern, int foreground, int background, bool transparent) = 0;
    virtual bool SetFontSymbol(const char* family, int character, int colour, double size, bool bold,
                               bool border, bool halo, int haloColour, bool shadow,
                               std::int16_t rotation) = 0;
    virtual bool SetBitmapSymbol(const char* bitmapFile, int colour, double size, bool showBackground,
                                 bool applyColour, bool nativeSize) = 0;
    virtual bool SetCompatibleSymbol(int character, int colour, double size) = 0;
    virtual bool SetTextFont(const char* family, double size, int foreground, int background, bool italic,
                             bool bold, bool box, bool halo, bool allCapitals, bool underline, bool strikeout,
                             bool shadow, bool expanded) = 0;
    virtual bool SetTextLine(double width, int penPattern, int colour, bool widthInPixels) = 0;
    // Opacity 0 to 255, contrast and brightness in percent.
    virtual bool SetRasterStyle(bool greyscale, bool transparent, int transparentColour, int opacity,
                                int contrast, int brightness) = 0;
    virtual bool SetGridStyle(bool greyscale, int opacity, int contrast, int brightness) = 0;
};

class OVWDensityTheme : public OVWVisibleLayer {
  public:
    virtual void Release() = 0;
    virtual void RegisterId(int key) = 0;
    virtual bool SetValueExpression(const char* name, const char* expression, bool isColumn,
                                    bool hasNullValue, double nullValue) = 0;
    virtual bool SetValuePerDot(double value) = 0;
    virtual bool SetDotStyle(int character, int colour, double size) = 0;
    virtual bool AddLegendRowOverride(const char* text, bool visible) = 0;
};

// What individual value and range themes share, in the same slots: the
// expression, the base style part and the styles of the current bin (made by
// the kind's AddBin). Value types: 0 string, 1 number, 2 date, 3 logical
// (ranges: 1 or 2). Base style parts: 1 colour, 2 size, 15 all.
class OVWBinnedTheme : public OVWVisibleLayer {
  public:
    virtual bool SetValueExpression(const char* name, const char* expression, ThemeValueType valueType,
                                    bool isColumn, bool hasNullValue, double nullValue) = 0;
    virtual bool SetBaseStyle(int stylePart) = 0;
    virtual bool SetBinLineStyle(double width, int penPattern, int colour, bool widthInPixels) = 0;
    virtual bool SetBinAreaBorder(double width, int penPattern, int colour, bool widthInPixels) = 0;
    virtual bool SetBinAreaInterior(int brushPattern, int foreground, int background, bool transparent) = 0;
    virtual bool SetBinFontSymbol(const char* family, int character, int colour, double size, bool bold,
                                  bool border, bool halo, int haloColour, bool shadow,
                                  std::int16_t rotation) = 0;
    virtual bool SetBinBitmapSymbol(const char* bitmapFile, int colour, double size, bool showBackground,
                                    bool applyColour, bool nativeSize) = 0;
    virtual bool SetBinCompatibleSymbol(int character, int colour, double size) = 0;
    // The bin by its position among the bins, the all-others style included.
    virtual bool AddBinLegendRowOverride(int bin, const char* text, bool visible) = 0;
    virtual void Release() = 0;
    virtual void RegisterId(int key) = 0;
};

class OVWUniqueValueTheme : public OVWBinnedTheme {
  public:
    virtual bool AddBin(const char* value, bool allOthers) = 0;
};

// Spread methods: 1 equal count, 2 equal size, 3 natural break, 4 standard
// deviation, 5 quantile. Style spread: 0 none, 1 colour, 2 size; colour
// spread 0 RGB, 1 HSV; size spread as graduation.
class OVWRangesTheme : public OVWBinnedTheme {
  public:
    virtual bool SetBaseLineStyle(double width, int penPattern, int colour, bool widthInPixels) = 0;
    virtual bool SetBaseArea(int brushPattern, int foreground, int background, bool transparent) = 0;
    virtual bool SetBaseFontSymbol(const char* family, int character, int colour, double size, bool bold,
                                   bool border, bool halo, int haloColour, bool shadow,
                                   std::int16_t rotation) = 0;
    virtual bool SetBaseBitmapSymbol(const char* bitmapFile, int colour, double size, bool showBackground,
                                     bool applyColour, bool nativeSize) = 0;
    virtual bool SetBaseCompatibleSymbol(int character, int colour, double size) = 0;
    virtual bool AddBin(const char* low, const char* high, bool allOthers) = 0;
    virtual bool SetRangeSpread(int method, double roundTo, bool allowEmptyRanges) = 0;
    virtual bool SetQuantileExpression(const char* expression, ThemeValueType valueType, bool isColumn) = 0;
    virtual bool SetStyleSpread(int kind) = 0;
    virtual bool SetColorSpreadMethod(int method) = 0;
    virtual bool AddColorInflection(std::int32_t index, int colour) = 0;
    virtual bool SetSizeSpreadMethod(int method) = 0;
};
