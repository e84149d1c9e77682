#pragma once
// The writers of the XML workspace document: the document itself with its
// identifier, key and data source tables, the style writer, and one class per
// object of the model, each implementing the interface a client knows
// (ovwdocument.h). Every object comes zero-filled from the library heap and
// keeps the wrappers of the elements it writes into; releasing an object
// releases its wrappers, never its elements.
#include <cstdint>
#include <map>
#include <memory>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/base/xmllayer.h"
#include "gmlbridge/document/ovwdocument.h"
#include "gmlbridge/document/ovwwrite.h"

// ---- The document ----

class OVWIdGenerator : public UtilHeapObject {
  public:
    explicit OVWIdGenerator(const char* prefix) : prefix_(prefix) {}
    virtual ~OVWIdGenerator() = default;
    // The next identifier: the prefix and the raised counter in decimal.
    UtilString Next();

  private:
    UtilString prefix_;
    std::int32_t counter_ = 0;
};

class OVWDocumentImpl : public OVWDocument, public UtilHeapObject {
  public:
    enum eCreateError { kNoXmlDocument = 0, kNoGenerator = 1, kNoCodespace = 2, kFrameFailed = 3 };

    explicit OVWDocumentImpl(const char* fileName);
    ~OVWDocumentImpl() override;
    OVWDocumentImpl(const OVWDocumentImpl&) = delete;
    OVWDocumentImpl& operator=(const OVWDocumentImpl&) = delete;

    bool AddDataSourceDefinition(const char* fileName, const char* dataSourceName, bool readOnly,
                                 int kind) override;
    bool CreateMapDefinition(OVWMapDefinition** out, const char* name, const char* alias) override;
    bool SelectDefaultMapDefinition(const char* mapDefinitionId) override;
    bool Save() override;

    // The document services of the model's writers.
    virtual UtilString NewIdForKey(int key);
    virtual UtilString NewId();
    virtual OVXmlDocument* XmlDocument();
    virtual CodespaceFactory* Codespace();
    virtual UtilString DataSourceId(const char* dataSourceName);
    virtual XmlNodeWrapper* ConnectionSetElement();
    virtual XmlNodeWrapper* DataSourceDefinitionSetElement();
    virtual XmlNodeWrapper* MapDefinitionSetElement();
    virtual UtilString IdForKey(int key);

  private:
    void WriteFrame();

    template <class K>
    using IdMap = std::map<K, UtilString, std::less<K>, UtilAllocator<std::pair<const K, UtilString>>>;

    UtilString fileName_;
    std::unique_ptr<OVXmlDocument> xml_;
    OvwNode root_;
    OvwNode connectionSet_;
    OvwNode dataSourceSet_;
    OvwNode mapDefinitionSet_;
    std::unique_ptr<OVWIdGenerator> ids_;
    std::unique_ptr<CodespaceFactory> codespace_;
    IdMap<UtilString> dataSources_;
    IdMap<std::int32_t> keys_;
};

// ---- Style elements ----

// The style elements of pens, brushes, symbols, fonts, raster and grid
// settings. Each Write operation builds one detached element, the caller's to
// append and release, or null when a step failed.
class StyleToXML : public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0 };

    explicit StyleToXML(OVWDocumentImpl* doc);
    virtual ~StyleToXML() = default;
    StyleToXML(const StyleToXML&) = delete;
    StyleToXML& operator=(const StyleToXML&) = delete;

    virtual XmlNodeWrapper* WriteLineStyle(double width, int penPattern, int colour, bool widthInPixels);
    virtual XmlNodeWrapper* WriteInterior(int brushPattern, int foreground, int background, bool transparent);
    virtual XmlNodeWrapper* WriteFontSymbol(const char* family, int character, int colour, double size,
                                            bool bold, bool border, bool halo, int haloColour, bool shadow,
                                            std::int16_t rotation);
    virtual XmlNodeWrapper* WriteBitmapSymbol(const char* bitmapFile, int colour, double size,
                                              bool showBackground, bool applyColour, bool nativeSize);
    virtual XmlNodeWrapper* WriteCompatibleSymbol(int character, int colour, double size);
    virtual XmlNodeWrapper* WriteFontStyle(const char* family, double size, int foreground, int background,
                                           bool italic, bool bold, bool box, bool halo, bool allCapitals,
                                           bool underline, bool strikeout, bool shadow, bool expanded);
    virtual XmlNodeWrapper* WriteRasterStyle(bool greyscale, bool transparent, int transparentColour,
                                             int opacity, int contrast, int brightness);
    virtual XmlNodeWrapper* WriteGridStyle(bool greyscale, int opacity, int contrast, int brightness);
    virtual UtilString ColorText(int colour);

    // The pattern definition of a brush (Defs > Pattern > Bitmap) and its new
    // identifier; the colour adjustments of a bitmap. Both throw a step.
    OvwNode WritePatternDefs(int brushPattern, int foreground, int background, bool transparent,
                             UtilString* id);
    OvwNode WriteColorAdjustmentSet(int colour1, double opacity1, int colour2, double opacity2);
    // The FontSymbol of both font symbol kinds with the attributes they
    // begin with: the character, size and colour; throws a step.
    OvwNode WriteFontSymbolHead(int character, int colour, double size);

  private:
    OVWDocumentImpl* doc_;
    OVXmlDocument* xml_;
};

// The style writer of a model object, made at its construction.
std::unique_ptr<StyleToXML> OvwMakeStyleWriter(OVWDocumentImpl* doc);
// A style writer's element as a holder; throws the style step when there is none.
OvwNode OvwStyled(XmlNodeWrapper* element);
// A style writer's element appended to the parent; throws as OvwStyled and OvwAppend.
void OvwAppendStyled(XmlNodeWrapper* parent, XmlNodeWrapper* element);
// The operation of a style setter: the element build gives (a style
// writer's), appended to the container; without one, nothing is built.
template <class Build>
bool OvwPutStyled(XmlNodeWrapper* container, Build&& build) {
    return OvwRun([&] {
        OvwCheck(container != nullptr, kOvwStepState);
        OvwAppendStyled(container, build());
    });
}

// ---- What the theme writers share ----

// Visibility (with VisibleRange and ZoomRange when a range is given), appended to the parent.
void OvwWriteVisibility(OVWDocumentImpl* doc, XmlNodeWrapper* parent, bool visible);
void OvwWriteVisibilityRange(OVWDocumentImpl* doc, XmlNodeWrapper* parent, bool visible, bool rangeEnabled,
                             const double* zoomRange, std::int16_t zoomUnit, bool minInclusive,
                             bool maxInclusive);
// DataSourceRef with the identifier of the named data source, appended.
void OvwWriteDataSourceRef(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* dataSourceName);
// The typed value expression (0 string, 1 number, 2 date, 3 logical), appended
// to the container first and filled after.
void OvwWriteValueExpression(OVWDocumentImpl* doc, XmlNodeWrapper* container, ThemeValueType valueType,
                             const char* expression, bool isColumn, bool hasNullValue, double nullValue);
// LegendRowOverride (or the graduated symbols' SymbolLegendRowOverride with
// its row): only making the elements can fail.
void OvwWriteLegendRowOverride(OVWDocumentImpl* doc, XmlNodeWrapper* container, const char* text,
                               bool visible);
void OvwWriteSymbolRowOverride(OVWDocumentImpl* doc, XmlNodeWrapper* set, int row, const char* text,
                               bool visible);
// The text of a graduation or size spread method (0, 16, 32), null for another.
const char* OvwGraduationText(int method);
// The named element with the method's text, appended; another method fails the step.
void OvwWriteGraduation(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* name, int method);
// The named element holding a length, its unit as uom, appended; a unit that
// is no length throws its codespace error to the caller.
void OvwWriteLength(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* name, double value,
                    std::int16_t unit);
// HorizontalAlignment and VerticalAlignment, appended; a null text leaves its element empty.
void OvwWriteAlignment(OVWDocumentImpl* doc, XmlNodeWrapper* alignment, const char* horizontal,
                       const char* vertical);
// The text of a base style part (1, 2, 15), null for another.
const char* OvwStylePartText(int part);
// The ObjectThemeLayer of an object theme, appended to the layer list, with
// its id, name and alias.
OvwNode OvwWriteObjectThemeLayer(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, const char* name,
                                 UtilString* id);
// A theme's MapScale and DataValueAtSize.
void OvwWriteSizeAt(OVWDocumentImpl* doc, XmlNodeWrapper* baseSize, double mapScale, double dataValue);
// RegisterId of a modifier theme: the id drawn for the key and the alias of the kept name.
void OvwRegisterModifierId(OVWDocumentImpl* doc, XmlNodeWrapper* theme, const UtilString& name, int key);

// ---- Map definitions ----

class OVWMapDefinitionImpl : public OVWMapDefinition, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWMapDefinitionImpl(OVWDocumentImpl* doc, XmlNodeWrapper* mapDefinitionSet, const char* name,
                         const char* alias);
    ~OVWMapDefinitionImpl() override;

    void Release() override;
    bool SetMapSize(int width, int height) override;
    bool SetResizeMethod(bool preserveZoom) override;
    bool SetDisplayCoordSys(const char* coordSysClause) override;
    bool SetZoomAndCenter(std::int16_t zoomUnit, const char* coordSysClause, double zoom,
                          const double* center) override;
    bool CreateFeatureLayer(OVWFeatureLayer** out, const char* name) override;
    bool CreateLabelLayer(OVWLabelLayer** out, const char* name) override;
    bool CreateLabelLayer2(OVWLabelLayer** out, const char* name) override;
    bool AddMapLegend() override;
    bool CreateGraduatedSymbolTheme(OVWGraduatedSymbolTheme** out, const char* name) override;
    bool CreateBarTheme(OVWBarTheme** out, int barCount, const char* name) override;
    bool CreatePieTheme(OVWPieTheme** out, int wedgeCount, const char* name) override;
    bool CreateModifierThemeLegend(OVWThemeLegend** out) override;
    bool CreateObjectThemeLegend(OVWThemeLegend** out) override;

    virtual const char* Id();
    virtual void Build(XmlNodeWrapper* mapDefinitionSet, const char* name, const char* alias);
    virtual void ReleaseElements();
    virtual bool SaveDocument();
    virtual XmlNodeWrapper* DisplayConditionsElement();

  private:
    OVWDocumentImpl* doc_;
    OvwNode mapDefinition_;
    OvwNode displayConditions_;
    OvwNode layerList_;
    OvwNode legendList_;
    UtilString id_;
};

// ---- What the layer and theme writers share ----

// The visibility operations, written under the element the kind keeps its
// visibility in (visibilityParent_, set by the kind's construction).
template <class Interface>
class OvwVisibleWriter : public Interface {
  public:
    bool SetVisibilityRange(bool visible, bool rangeEnabled, const double* zoomRange, std::int16_t zoomUnit,
                            bool minInclusive, bool maxInclusive) override {
        return OvwRun([&] {
            OvwWriteVisibilityRange(doc_, visibilityParent_, visible, rangeEnabled, zoomRange, zoomUnit,
                                    minInclusive, maxInclusive);
        });
    }
    bool SetVisible(bool visible) override {
        return OvwRun([&] { OvwWriteVisibility(doc_, visibilityParent_, visible); });
    }

  protected:
    explicit OvwVisibleWriter(OVWDocumentImpl* doc) : doc_(doc) {}
    OVWDocumentImpl* doc_;
    XmlNodeWrapper* visibilityParent_ = nullptr;
};

// ---- Layers ----

class OVWFeatureLayerImpl : public OvwVisibleWriter<OVWFeatureLayer>, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWFeatureLayerImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, const char* name);

    void Release() override;
    bool SetDataSourceRef(const char* dataSourceName) override;
    bool CreateStyleOverrideTheme(OVWStyleOverride** out, const char* name) override;
    bool CreateDensityTheme(OVWDensityTheme** out, const char* name) override;
    bool CreateUniqueValueTheme(OVWUniqueValueTheme** out, const char* name) override;
    bool CreateRangesTheme(OVWRangesTheme** out, const char* name) override;
    virtual const char* Id();

  private:
    // The theme list, made at the first theme.
    XmlNodeWrapper* ThemeList();
    // A theme of the kind under this layer's theme list (made at the first).
    template <class Impl, class Interface>
    bool CreateTheme(Interface** out, const char* name);

    XmlNodeWrapper* layerList_;
    OvwNode layer_;
    OvwNode themeList_;
    UtilString id_;
};

class OVWLabelLayerImpl : public OvwVisibleWriter<OVWLabelLayer>, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWLabelLayerImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, const char* name);
    ~OVWLabelLayerImpl() override;

    void Release() override;
    bool AddLabelSource(const char* name, long maxLabels) override;
    bool SetDataSourceRef(const char* dataSourceName) override;
    bool SetSourceVisibilityRange(bool visible, bool rangeEnabled, const double* zoomRange,
                                  std::int16_t zoomUnit, bool minInclusive, bool maxInclusive) override;
    bool SetLabelVisibility(bool visible, bool allowOverlap, bool allowAllDuplicates,
                            bool allowOutOfView) override;
    bool SetLabelText(const char* family, double size, int foreground, int background, bool italic, bool bold,
                      bool box, bool halo, bool allCapitals, bool underline, bool strikeout, bool shadow,
                      bool expanded, const char* attributeName, XmlNodeWrapper* parent) override;
    bool SetLabelReserved(XmlNodeWrapper* parent) override;
    bool SetLabelCallout(bool visible, const char* end, double width, int penPattern, int colour,
                         bool widthInPixels, XmlNodeWrapper* parent) override;
    bool SetLabelReferencePosition(XmlNodeWrapper* parent) override;
    bool SetLabelLayout(int position, int reserved, int xOffset, int yOffset, bool parallel, double angle,
                        XmlNodeWrapper* parent) override;
    bool SetLabelBaseSize(bool useScale, double mapScale, XmlNodeWrapper* parent) override;
    bool SetLabelPriority(XmlNodeWrapper* parent) override;
    bool BeginLabelThemes() override;
    bool AddLabelSelectionTheme(const char* name) override;
    bool BeginSelectionConditions() override;
    bool AddLabelSelectionCondition(const char* attributeName, const char* value) override;
    bool SetConditionLabelText(const char* family, double size, int foreground, int background, bool italic,
                               bool bold, bool box, bool halo, bool allCapitals, bool underline,
                               bool strikeout, bool shadow, bool expanded,
                               const char* attributeName) override;
    bool SetConditionLabelReserved() override;
    bool SetConditionLabelCallout(bool visible, const char* end, double width, int penPattern, int colour,
                                  bool widthInPixels) override;
    bool SetConditionReferencePoint(const char* coordSysClause, double x, double y) override;
    bool SetConditionLabelLayout(int position, int reserved, int xOffset, int yOffset, bool parallel,
                                 double angle) override;
    bool SetConditionLabelBaseSize(bool useScale, double mapScale) override;
    bool SetConditionLabelPriority() override;

  private:
    // The LabelProperties a label property operation writes into: the
    // parent given, else the current source's; throws when there is none.
    XmlNodeWrapper* Properties(XmlNodeWrapper* parent);
    bool WritePriority(XmlNodeWrapper* properties, const char* expression);

    XmlNodeWrapper* layerList_;
    OvwNode layer_;
    OvwNode sourceList_;
    OvwNode source_;
    OvwNode baseProperties_;
    OvwNode sourceProperties_;
    OvwNode themeList_;
    OvwNode selectionTheme_;
    OvwNode conditionList_;
    OvwNode condition_;
    OvwNode conditionProperties_;
    UtilString id_;
    std::unique_ptr<StyleToXML> styles_;
    bool sourceAdded_ = false;
};

// ---- Object themes ----

// What the graduated symbol, bar and pie writers share: their
// ObjectThemeLayer, the theme element the first data source reference
// builds (BuildTheme, the kind's), its base size element and identifiers.
template <class Interface>
class OvwObjectThemeWriter : public OvwVisibleWriter<Interface> {
  public:
    void Release() override { delete this; }
    bool SetDataSourceRef(const char* dataSourceName) override {
        return OvwRun([&] {
            OvwWriteDataSourceRef(this->doc_, layer_.get(), dataSourceName);
            if (!theme_) BuildTheme();
        });
    }
    void RegisterId(int key) override {
        OvwRun([&] {
            OvwCheck(static_cast<bool>(theme_), kOvwStepState);
            OvwAttr(theme_.get(), kOvwId, this->doc_->NewIdForKey(key));
        });
    }
    bool SetSizeAt(double mapScale, double dataValue) override {
        return OvwRun([&] { OvwWriteSizeAt(this->doc_, baseSize_.get(), mapScale, dataValue); });
    }
    virtual void BuildTheme() = 0;

  protected:
    explicit OvwObjectThemeWriter(OVWDocumentImpl* doc) : OvwVisibleWriter<Interface>(doc) {}
    // The ObjectThemeLayer and the style writer; throws a step.
    void BuildLayer(XmlNodeWrapper* layerList, const char* name) {
        layer_ = OvwWriteObjectThemeLayer(this->doc_, layerList, name, &id_);
        this->visibilityParent_ = layer_.get();
        styles_ = OvwMakeStyleWriter(this->doc_);
    }
    // The theme element, appended with a fresh identifier.
    void MakeTheme(const char* elementName) {
        OvwNode theme = OvwMake(this->doc_, elementName);
        OvwAttr(theme.get(), kOvwId, this->doc_->NewId());
        OvwAppend(layer_.get(), theme.get());
        theme_ = std::move(theme);
    }

    std::unique_ptr<StyleToXML> styles_;
    OvwNode layer_;
    OvwNode theme_;
    OvwNode baseSize_;
    UtilString id_;
};

class OVWGraduatedSymbolThemeImpl : public OvwObjectThemeWriter<OVWGraduatedSymbolTheme>,
                                    public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWGraduatedSymbolThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, const char* name);

    bool AddSymbol(bool positive, const char* family, int character, int colour, double size, bool bold,
                   bool border, bool halo, int haloColour, bool shadow, std::int16_t rotation) override;
    bool AddSymbol(bool positive, const char* bitmapFile, int colour, double size, bool showBackground,
                   bool applyColour, bool nativeSize) override;
    bool AddSymbol(bool positive, int character, int colour, double size) override;
    bool SetGraduation(int method) override;
    bool SetValueExpression(const char* text, bool isAttribute, bool hasNullValue, double nullValue) override;
    bool AddLegendRowOverride(int row, const char* text, bool visible) override;
    void BuildTheme() override;

  private:
    bool AddSymbolElement(bool positive, XmlNodeWrapper* pointStyle);

    OvwNode rowOverrides_;
};

class OVWBarThemeImpl : public OvwObjectThemeWriter<OVWBarTheme>, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWBarThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, int barCount, const char* name);

    bool SetGraduation(int method) override;
    bool SetBarSize(double height, double width, std::int16_t unit) override;
    bool SetBarLayout(bool stacked, bool graduatedSize, bool independentSize, int horizontal,
                      int vertical) override;
    bool SetFramePen(double width, int penPattern, int colour, bool widthInPixels) override;
    bool SetFrameFill(bool visible, int brushPattern, int foreground, int background,
                      bool transparent) override;
    bool SetBarExpression(int bar, const char* text, bool isAttribute, bool hasNullValue,
                          double nullValue) override;
    bool SetBarStyle(int bar, int brushPattern, int foreground, int background, bool transparent) override;
    bool AddBarLegendRowOverride(int bar, const char* text, bool visible) override;
    void BuildTheme() override;

  private:
    OvwNode Bar(int bar);

    std::int32_t barCount_;
    OvwNode alignment_;
    OvwNode layout_;
    OvwNode definitions_;
    OvwNode frame_;
    OvwNode frameArea_;
};

class OVWPieThemeImpl : public OvwObjectThemeWriter<OVWPieTheme>, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWPieThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, int wedgeCount, const char* name);

    bool SetGraduation(int method) override;
    bool SetDiameter(double diameter, std::int16_t unit) override;
    bool SetPieLayout(bool graduatedSize, bool halfPie, bool clockwise, double startAngle, int horizontal,
                      int vertical) override;
    bool SetWedgeExpression(int wedge, const char* expression, bool isColumn, bool hasNullValue,
                            double nullValue) override;
    bool SetWedgeStyle(int wedge, int brushPattern, int foreground, int background, bool transparent,
                       double borderWidth, int borderPattern, int borderColour, bool borderInPixels) override;
    bool AddWedgeLegendRowOverride(int wedge, const char* text, bool visible) override;
    void BuildTheme() override;

    // The start angle of a half pie, in degrees.
    static double HalfPieStartAngle(int horizontal, int vertical, bool clockwise);

  private:
    OvwNode Wedge(int wedge);

    std::int32_t wedgeCount_;
    OvwNode alignment_;
    OvwNode layout_;
    OvwNode definitions_;
};

// ---- Theme legends ----

class OVWThemeLegendImpl : public OVWThemeLegend, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWThemeLegendImpl(OVWDocumentImpl* doc, XmlNodeWrapper* legendList, const char* elementName);

    void Release() override;
    bool SetProperties(int themeKey, bool visible, bool showFrame, bool ascending,
                       bool currencyFormat) override;
    bool SetCounts(bool showCount, bool showZeroCountRow) override;
    bool SetTitle(const char* text, const char* family, double size, int foreground, int background,
                  bool italic, bool bold, bool box, bool halo, bool allCapitals, bool underline,
                  bool strikeout, bool shadow, bool expanded) override;
    bool SetSubTitle(const char* text, const char* family, double size, int foreground, int background,
                     bool italic, bool bold, bool box, bool halo, bool allCapitals, bool underline,
                     bool strikeout, bool shadow, bool expanded) override;
    bool SetRowStyle(const char* family, double size, int foreground, int background, bool italic, bool bold,
                     bool box, bool halo, bool allCapitals, bool underline, bool strikeout, bool shadow,
                     bool expanded) override;
    bool SetFrameStyle(int brushPattern, int foreground, int background, bool transparent, double width,
                       int penPattern, int penColour, bool widthInPixels) override;
    bool SetFrameLocation(double x, double y) override;

  private:
    bool WriteTitle(const char* elementName, const char* text, XmlNodeWrapper* fontStyle);

    OVWDocumentImpl* doc_;
    OvwNode legend_;
    std::unique_ptr<StyleToXML> styles_;
};

// ---- Feature style modifier themes ----

class OVWStyleOverrideImpl : public OVWStyleOverride, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWStyleOverrideImpl(OVWDocumentImpl* doc, XmlNodeWrapper* themeList, const char* name);

    void Release() override;
    bool SetLineStyle(double width, int penPattern, int colour, bool widthInPixels) override;
    bool SetAreaBorder(double width, int penPattern, int colour, bool widthInPixels) override;
    bool SetAreaInterior(int brushPattern, int foreground, int background, bool transparent) override;
    bool SetFontSymbol(const char* family, int character, int colour, double size, bool bold, bool border,
                       bool halo, int haloColour, bool shadow, std::int16_t rotation) override;
    bool SetBitmapSymbol(const char* bitmapFile, int colour, double size, bool showBackground,
                         bool applyColour, bool nativeSize) override;
    bool SetCompatibleSymbol(int character, int colour, double size) override;
    bool SetTextFont(const char* family, double size, int foreground, int background, bool italic, bool bold,
                     bool box, bool halo, bool allCapitals, bool underline, bool strikeout, bool shadow,
                     bool expanded) override;
    bool SetTextLine(double width, int penPattern, int colour, bool widthInPixels) override;
    bool SetRasterStyle(bool greyscale, bool transparent, int transparentColour, int opacity, int contrast,
                        int brightness) override;
    bool SetGridStyle(bool greyscale, int opacity, int contrast, int brightness) override;

  private:
    // Appends the element a style writer builds to the container (made at
    // first use), or to CompositeStyle when there is none.
    template <class Build>
    bool Put(OvwNode* container, const char* containerName, Build&& build);

    OVWDocumentImpl* doc_;
    OvwNode composite_;
    OvwNode area_;
    OvwNode text_;
    std::unique_ptr<StyleToXML> styles_;
};

// The theme element of a modifier theme that keeps its name for its alias
// (dot density, individual values, ranges), appended to the theme list with
// no attributes yet, and the style writer; throws a step.
void OvwBuildModifierTheme(OVWDocumentImpl* doc, XmlNodeWrapper* themeList, const char* elementName,
                           const char* name, UtilString* keptName, OvwNode* theme,
                           std::unique_ptr<StyleToXML>* styles);

class OVWDensityThemeImpl : public OvwVisibleWriter<OVWDensityTheme>, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWDensityThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* themeList, const char* name);

    void Release() override;
    void RegisterId(int key) override;
    bool SetValueExpression(const char* name, const char* expression, bool isColumn, bool hasNullValue,
                            double nullValue) override;
    bool SetValuePerDot(double value) override;
    bool SetDotStyle(int character, int colour, double size) override;
    bool AddLegendRowOverride(const char* text, bool visible) override;

  private:
    OvwNode theme_;
    std::unique_ptr<StyleToXML> styles_;
    UtilString name_;
};

// The bins of an individual value or range theme: the bin set, the current
// bin with its CompositeStyle and AreaStyle, and the bin setters over them.
class OvwThemeBins {
  public:
    OvwThemeBins(const char* binSetName, const char* binName) : binSetName_(binSetName), binName_(binName) {}

    // Ends the current bin and starts a new one (the all-others style, or a
    // bin whose value element the caller adds through the function); throws.
    template <class ValueWriter>
    void Add(OVWDocumentImpl* doc, XmlNodeWrapper* theme, bool allOthers, ValueWriter&& value);
    // The bin setters: the element a style writer builds, into the current
    // bin's CompositeStyle or its AreaStyle (made at the bin's first area setter).
    template <class Build>
    bool PutStyle(Build&& build);
    template <class Build>
    bool PutArea(OVWDocumentImpl* doc, Build&& build);
    bool AddLegendRowOverride(OVWDocumentImpl* doc, int bin, const char* text, bool visible);

  private:
    const char* binSetName_;
    const char* binName_;
    OvwNode binSet_;
    OvwNode bin_;
    OvwNode composite_;
    OvwNode area_;
};

template <class ValueWriter>
void OvwThemeBins::Add(OVWDocumentImpl* doc, XmlNodeWrapper* theme, bool allOthers, ValueWriter&& value) {
    // The previous bin is complete in the document.
    area_.Reset();
    composite_.Reset();
    bin_.Reset();
    if (!binSet_) {
        OvwNode set = OvwMake(doc, binSetName_);
        OvwAppend(theme, set.get());
        binSet_ = std::move(set);
    }
    OvwNode bin = OvwMake(doc, allOthers ? "AllOthersStyle" : binName_);
    if (!allOthers) value(bin.get());
    OvwAppend(binSet_.get(), bin.get());
    OvwNode composite = OvwMake(doc, "CompositeStyle");
    bin_ = std::move(bin);
    OvwAppend(bin_.get(), composite.get());
    composite_ = std::move(composite);
}

template <class Build>
bool OvwThemeBins::PutStyle(Build&& build) {
    return OvwPutStyled(composite_.get(), build);
}

template <class Build>
bool OvwThemeBins::PutArea(OVWDocumentImpl* doc, Build&& build) {
    return OvwRun([&] {
        OvwCheck(doc->XmlDocument() != nullptr && composite_, kOvwStepState);
        if (!area_) {
            OvwNode area = OvwMake(doc, "AreaStyle");
            OvwAppend(composite_.get(), area.get());
            area_ = std::move(area);
        }
        OvwAppendStyled(area_.get(), build());
    });
}

// What the individual value and range writers share: the theme element,
// the bins and their setters, the identifier by key with the alias.
template <class Interface>
class OvwBinnedThemeWriter : public OvwVisibleWriter<Interface> {
  public:
    bool SetBinLineStyle(double width, int penPattern, int colour, bool widthInPixels) override {
        return bins_.PutStyle(
            [&] { return styles_->WriteLineStyle(width, penPattern, colour, widthInPixels); });
    }
    bool SetBinAreaBorder(double width, int penPattern, int colour, bool widthInPixels) override {
        return bins_.PutArea(
            this->doc_, [&] { return styles_->WriteLineStyle(width, penPattern, colour, widthInPixels); });
    }
    bool SetBinAreaInterior(int brushPattern, int foreground, int background, bool transparent) override {
        return bins_.PutArea(this->doc_, [&] {
            return styles_->WriteInterior(brushPattern, foreground, background, transparent);
        });
    }
    bool SetBinFontSymbol(const char* family, int character, int colour, double size, bool bold, bool border,
                          bool halo, int haloColour, bool shadow, std::int16_t rotation) override {
        return bins_.PutStyle([&] {
            return styles_->WriteFontSymbol(family, character, colour, size, bold, border, halo, haloColour,
                                            shadow, rotation);
        });
    }
    bool SetBinBitmapSymbol(const char* bitmapFile, int colour, double size, bool showBackground,
                            bool applyColour, bool nativeSize) override {
        return bins_.PutStyle([&] {
            return styles_->WriteBitmapSymbol(bitmapFile, colour, size, showBackground, applyColour,
                                              nativeSize);
        });
    }
    bool SetBinCompatibleSymbol(int character, int colour, double size) override {
        return bins_.PutStyle([&] { return styles_->WriteCompatibleSymbol(character, colour, size); });
    }
    bool AddBinLegendRowOverride(int bin, const char* text, bool visible) override {
        return bins_.AddLegendRowOverride(this->doc_, bin, text, visible);
    }
    void Release() override { delete this; }
    void RegisterId(int key) override {
        OvwRun([&] { OvwRegisterModifierId(this->doc_, theme_.get(), name_, key); });
    }

  protected:
    OvwBinnedThemeWriter(OVWDocumentImpl* doc, const char* binSetName, const char* binName)
        : OvwVisibleWriter<Interface>(doc), bins_(binSetName, binName) {}
    // The theme element and the style writer; throws a step.
    void BuildTheme(XmlNodeWrapper* themeList, const char* elementName, const char* name) {
        OvwBuildModifierTheme(this->doc_, themeList, elementName, name, &name_, &theme_, &styles_);
        this->visibilityParent_ = theme_.get();
    }
    // The name attribute (the name text and the expression) and the
    // expression's container; throws a step.
    OvwNode WriteExpressionContainer(const char* name, const char* expression, const char* containerName) {
        OvwCheck(name != nullptr, kOvwStepState);
        OvwAttr(theme_.get(), kOvwName, name + UtilString(expression ? expression : ""));
        return OvwAppendNew(this->doc_, theme_.get(), containerName);
    }

    ThemeValueType valueType_ = 1;
    OvwNode theme_;
    OvwThemeBins bins_;
    std::unique_ptr<StyleToXML> styles_;
    UtilString name_;
};

class OVWUniqueValueThemeImpl : public OvwBinnedThemeWriter<OVWUniqueValueTheme>, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWUniqueValueThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* themeList, const char* name);

    bool SetValueExpression(const char* name, const char* expression, ThemeValueType valueType, bool isColumn,
                            bool hasNullValue, double nullValue) override;
    bool SetBaseStyle(int stylePart) override;
    bool AddBin(const char* value, bool allOthers) override;
};

class OVWRangesThemeImpl : public OvwBinnedThemeWriter<OVWRangesTheme>, public UtilHeapObject {
  public:
    enum eCreateError { kNoDocument = 0, kBuildFailed = 1 };

    OVWRangesThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* themeList, const char* name);

    bool SetValueExpression(const char* name, const char* expression, ThemeValueType valueType, bool isColumn,
                            bool hasNullValue, double nullValue) override;
    bool SetBaseStyle(int stylePart) override;
    bool SetBaseLineStyle(double width, int penPattern, int colour, bool widthInPixels) override;
    bool SetBaseArea(int brushPattern, int foreground, int background, bool transparent) override;
    bool SetBaseFontSymbol(const char* family, int character, int colour, double size, bool bold, bool border,
                           bool halo, int haloColour, bool shadow, std::int16_t rotation) override;
    bool SetBaseBitmapSymbol(const char* bitmapFile, int colour, double size, bool showBackground,
                             bool applyColour, bool nativeSize) override;
    bool SetBaseCompatibleSymbol(int character, int colour, double size) override;
    bool AddBin(const char* low, const char* high, bool allOthers) override;
    bool SetRangeSpread(int method, double roundTo, bool allowEmptyRanges) override;
    bool SetQuantileExpression(const char* expression, ThemeValueType valueType, bool isColumn) override;
    bool SetStyleSpread(int kind) override;
    bool SetColorSpreadMethod(int method) override;
    bool AddColorInflection(std::int32_t index, int colour) override;
    bool SetSizeSpreadMethod(int method) override;

  private:
    template <class Build>
    bool PutBase(Build&& build);

    OvwNode baseStyle_;
    OvwNode valueConstraints_;
    OvwNode styleConstraints_;
};
