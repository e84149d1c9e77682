// The XML workspace document through the built library's exports, as an
// outside client writes one: a document with every layer, theme, legend,
// style element and codespace kind, read back with lxml by XPath; the
// identifiers in call order; the codespace errors a client receives; and
// what a failing operation leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gmlbridge/ovwtest.h"

namespace {

constexpr int kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0, kWhite = 0xFFFFFF;
constexpr std::int16_t kKm = 1, kInch = 2, kMetre = 7, kSquareMile = 14, kSquareKm = 15, kSquareMetre = 21;

std::string DocumentPath(const std::string& name) {
    return OrvTestFolder("ovw") + "/" + name + ".xml";
}

std::vector<int> gRetrievedCodes;
void KeepCode(int& code, const char*&, unsigned&, const char*&, unsigned&) {
    gRetrievedCodes.push_back(code);
}

class OvwDocumentExports : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(lib_.Ready()) << dlerror(); }
    OvwLibrary lib_;
};

TEST_F(OvwDocumentExports, ANewDocumentHoldsItsFrameAndNothingElse) {
    const std::string path = DocumentPath("empty");
    OVWDocument* doc = lib_.create(path.c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->Save());
    lib_.destroy(doc);
    // Destroying nothing does nothing.
    lib_.destroy(nullptr);
    const std::string text = OrvTestReadFile(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", 0), 0u) << text;
    EXPECT_EQ(OvwCheckCases(path,
                            "WorkSpace\tlocal-name(/*)\n"
                            "http://www.orvane.org/ovx\tnamespace-uri(/*)\n"
                            "true\tboolean(/o:WorkSpace/@name)\n"
                            "\tstring(/o:WorkSpace/@name)\n"
                            "OVX_WorkSpace_1_0\tstring(/o:WorkSpace/@version)\n"
                            "19\tstring-length(/o:WorkSpace/@date)\n"
                            "T\tsubstring(/o:WorkSpace/@date, 11, 1)\n"
                            "3\tcount(/o:WorkSpace/*)\n"
                            "ConnectionSet\tlocal-name(/o:WorkSpace/*[1])\n"
                            "DataSourceDefinitionSet\tlocal-name(/o:WorkSpace/*[2])\n"
                            "MapDefinitionSet\tlocal-name(/o:WorkSpace/*[3])\n"
                            "0\tcount(/o:WorkSpace/*/node())\n"
                            "http://www.opengis.net/gml\tstring(/o:WorkSpace/namespace::gml)\n"
                            "http://www.orvane.org/ovx\tstring(/o:WorkSpace/namespace::ovx)\n"),
              "ok");
}

// One document with one of each data source, layer, theme and legend kind,
// and every style element and codespace among them.
TEST_F(OvwDocumentExports, EveryKindIsWrittenWhereTheFormatPlacesIt) {
    const std::string path = DocumentPath("all");
    OVWDocument* doc = lib_.create(path.c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->AddDataSourceDefinition("/data/towns.tab", "Towns", false, kOvwSourceTable));
    EXPECT_TRUE(doc->AddDataSourceDefinition("/data/relief.tif", "Relief", true, kOvwSourceRaster));
    EXPECT_TRUE(doc->AddDataSourceDefinition("/data/height.mig", "Height", true, kOvwSourceGrid));
    EXPECT_TRUE(doc->AddDataSourceDefinition("http://127.0.0.1/wms?a=1&b=2", "Sky", true, kOvwSourceWms));
    // Once per name; an unknown kind writes nothing.
    EXPECT_TRUE(doc->AddDataSourceDefinition("/elsewhere/towns.tab", "Towns", true, kOvwSourceTable));
    for (int kind : {6, 8, 9, 12}) EXPECT_FALSE(doc->AddDataSourceDefinition("x", "Bad", false, kind));

    OVWMapDefinition* map = nullptr;
    ASSERT_TRUE(doc->CreateMapDefinition(&map, "Britain", "Britain map"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(doc->SelectDefaultMapDefinition("id5"));
    EXPECT_TRUE(map->SetMapSize(640, 480));
    EXPECT_TRUE(map->SetResizeMethod(true));
    EXPECT_TRUE(map->SetResizeMethod(false));
    EXPECT_TRUE(map->SetDisplayCoordSys("Earth Projection 1, 104"));
    const double center[2] = {1, 2};
    EXPECT_TRUE(map->SetZoomAndCenter(kKm, "Earth Projection 1, 104", 1650, center));

    OVWFeatureLayer* roads = nullptr;
    ASSERT_TRUE(map->CreateFeatureLayer(&roads, "Roads"));
    EXPECT_TRUE(roads->SetDataSourceRef("Towns"));
    EXPECT_TRUE(roads->SetVisible(true));
    const double range[2] = {0, 100000};
    EXPECT_TRUE(roads->SetVisibilityRange(true, true, range, kMetre, true, false));

    OVWStyleOverride* over = nullptr;
    ASSERT_TRUE(roads->CreateStyleOverrideTheme(&over, "Roads"));
    EXPECT_TRUE(over->SetTextFont("Arial", 9, kBlack, kWhite, true, false, true, false, true, false, true,
                                  false, true));
    EXPECT_TRUE(over->SetLineStyle(2, 2, kRed, true));
    EXPECT_TRUE(over->SetAreaInterior(2, kBlue, kWhite, false));
    EXPECT_TRUE(over->SetAreaBorder(1, 3, kBlack, false));
    EXPECT_TRUE(over->SetFontSymbol("Symbols", 0x141, kBlue, 12, true, true, true, kGreen, false, -450));
    EXPECT_TRUE(over->SetBitmapSymbol("pin.bmp", 0x123456, 16, false, false, false));
    EXPECT_TRUE(over->SetCompatibleSymbol(34, kBlack, 8));
    EXPECT_TRUE(over->SetTextLine(1, 2, kBlack, true));
    EXPECT_TRUE(over->SetRasterStyle(true, true, kWhite, 255, 50, 25));
    EXPECT_TRUE(over->SetGridStyle(false, 51, 100, 0));
    EXPECT_TRUE(over->SetAreaInterior(3, kRed, kGreen, true));
    over->Release();

    OVWDensityTheme* dots = nullptr;
    ASSERT_TRUE(roads->CreateDensityTheme(&dots, "Population"));
    EXPECT_TRUE(dots->SetValueExpression("Dots of", "Pop_1990", true, false, 0));
    EXPECT_TRUE(dots->SetValuePerDot(500));
    EXPECT_TRUE(dots->SetDotStyle(32, kRed, 2));
    EXPECT_TRUE(dots->AddLegendRowOverride(nullptr, true));
    dots->RegisterId(3);
    dots->Release();

    OVWUniqueValueTheme* values = nullptr;
    ASSERT_TRUE(roads->CreateUniqueValueTheme(&values, "Streets"));
    EXPECT_TRUE(values->SetValueExpression("By ", "Name", 0, true, true, 0));
    EXPECT_TRUE(values->SetBaseStyle(15));
    EXPECT_FALSE(values->SetBaseStyle(3));
    EXPECT_TRUE(values->AddBin("Main St", false));
    EXPECT_TRUE(values->SetBinAreaInterior(2, kBlue, kBlack, false));
    EXPECT_TRUE(values->SetBinAreaBorder(1, 2, kBlack, true));
    EXPECT_TRUE(values->AddBin("High St", false));
    EXPECT_TRUE(values->SetBinLineStyle(1, 2, kGreen, true));
    EXPECT_TRUE(values->SetBinAreaInterior(2, kGreen, kBlack, false));
    EXPECT_TRUE(values->AddBin(nullptr, true));
    EXPECT_TRUE(values->SetBinCompatibleSymbol(34, kBlack, 8));
    EXPECT_TRUE(values->AddBinLegendRowOverride(2, "Others", false));
    EXPECT_FALSE(values->AddBinLegendRowOverride(5, "None such", true));
    values->RegisterId(4);
    values->Release();

    OVWRangesTheme* ranges = nullptr;
    ASSERT_TRUE(roads->CreateRangesTheme(&ranges, "Population"));
    EXPECT_TRUE(ranges->SetValueExpression("Ranges by ", "Pop", 1, true, true, -1));
    EXPECT_TRUE(ranges->SetBaseStyle(1));
    EXPECT_TRUE(ranges->SetBaseArea(2, kWhite, kBlack, false));
    EXPECT_TRUE(ranges->SetBaseLineStyle(3, 2, kRed, false));
    EXPECT_TRUE(ranges->SetBaseFontSymbol("Symbols", 'A', kRed, 10, false, true, false, 0, true, 900));
    EXPECT_TRUE(ranges->SetBaseBitmapSymbol("flag.bmp", kRed, 12, true, true, false));
    EXPECT_TRUE(ranges->SetBaseCompatibleSymbol(35, kGreen, 9));
    EXPECT_TRUE(ranges->AddBin("0", "100", false));
    EXPECT_TRUE(ranges->SetBinAreaInterior(2, kRed, kWhite, false));
    EXPECT_TRUE(ranges->SetBinFontSymbol("Symbols", 'B', kRed, 10, false, false, false, 0, false, 0));
    EXPECT_TRUE(ranges->SetBinBitmapSymbol("dot.bmp", kBlue, 8, true, false, false));
    EXPECT_TRUE(ranges->AddBin("100", "1000", false));
    EXPECT_TRUE(ranges->AddBin(nullptr, nullptr, true));
    EXPECT_TRUE(ranges->AddBinLegendRowOverride(0, "Few", true));
    EXPECT_TRUE(ranges->SetRangeSpread(3, 0, true));
    EXPECT_TRUE(ranges->SetQuantileExpression("Pop", 1, true));
    EXPECT_TRUE(ranges->SetStyleSpread(1));
    EXPECT_TRUE(ranges->SetColorSpreadMethod(1));
    EXPECT_TRUE(ranges->AddColorInflection(0, kRed));
    EXPECT_TRUE(ranges->SetSizeSpreadMethod(32));
    ranges->RegisterId(5);
    EXPECT_TRUE(ranges->SetVisible(false));
    ranges->Release();
    roads->Release();

    OVWLabelLayer* labels = nullptr;
    ASSERT_TRUE(map->CreateLabelLayer(&labels, "Town names"));
    EXPECT_TRUE(labels->SetVisible(true));
    EXPECT_TRUE(labels->AddLabelSource("Towns", 500));
    EXPECT_TRUE(labels->SetSourceVisibilityRange(true, false, range, kKm, false, true));
    EXPECT_TRUE(labels->SetDataSourceRef("Towns"));
    EXPECT_TRUE(labels->SetLabelVisibility(true, false, true, false));
    EXPECT_TRUE(labels->SetLabelText("Arial", 10, kBlack, kWhite, false, true, false, true, false, true, true,
                                     false, false, "Name", nullptr));
    EXPECT_TRUE(labels->SetLabelReserved(nullptr));
    EXPECT_TRUE(labels->SetLabelCallout(true, "arrow", 1, 2, kBlack, true, nullptr));
    EXPECT_TRUE(labels->SetLabelReferencePosition(nullptr));
    EXPECT_TRUE(labels->SetLabelLayout(4, 0, 3, -2, false, 45, nullptr));
    EXPECT_TRUE(labels->SetLabelBaseSize(true, 50000, nullptr));
    EXPECT_TRUE(labels->SetLabelPriority(nullptr));
    EXPECT_TRUE(labels->BeginLabelThemes());
    EXPECT_TRUE(labels->AddLabelSelectionTheme("Capitals"));
    EXPECT_TRUE(labels->BeginSelectionConditions());
    EXPECT_TRUE(labels->AddLabelSelectionCondition("County", "Kent & <Surrey>"));
    EXPECT_TRUE(labels->SetConditionLabelText("Arial", 12, kRed, kWhite, false, false, true, false, false,
                                              false, false, true, false, nullptr));
    EXPECT_TRUE(labels->SetConditionLabelReserved());
    EXPECT_TRUE(labels->SetConditionLabelCallout(false, "none", 2, 2, kBlue, false));
    EXPECT_TRUE(labels->SetConditionReferencePoint("Earth Projection 1, 104", 1, 2));
    EXPECT_TRUE(labels->SetConditionLabelLayout(2, 0, 0, 0, true, 0));
    EXPECT_TRUE(labels->SetConditionLabelBaseSize(false, 1000));
    EXPECT_TRUE(labels->SetConditionLabelPriority());
    EXPECT_TRUE(labels->AddLabelSource("Second", 10));
    labels->Release();
    // A label layer left without a source leaves nothing.
    OVWLabelLayer* unused = nullptr;
    ASSERT_TRUE(map->CreateLabelLayer2(&unused, "Unused"));
    unused->Release();

    OVWGraduatedSymbolTheme* sizes = nullptr;
    ASSERT_TRUE(map->CreateGraduatedSymbolTheme(&sizes, "Sizes"));
    EXPECT_TRUE(sizes->SetDataSourceRef("Towns"));
    EXPECT_TRUE(sizes->SetSizeAt(50000, 1000));
    EXPECT_TRUE(sizes->AddSymbol(true, 34, kBlue, 24.0));
    EXPECT_TRUE(sizes->AddSymbol(false, "Symbols", 66, kRed, 18, false, false, false, 0, true, 0));
    EXPECT_TRUE(sizes->AddSymbol(true, "pin.bmp", kBlue, 12, true, false, true));
    EXPECT_TRUE(sizes->SetGraduation(16));
    EXPECT_FALSE(sizes->SetGraduation(1));
    EXPECT_TRUE(sizes->SetValueExpression("Population", true, false, 0));
    EXPECT_TRUE(sizes->AddLegendRowOverride(1, "Big", false));
    sizes->RegisterId(7);
    EXPECT_TRUE(sizes->SetVisible(true));
    sizes->Release();

    OVWBarTheme* bars = nullptr;
    ASSERT_TRUE(map->CreateBarTheme(&bars, 3, "Bars"));
    EXPECT_TRUE(bars->SetDataSourceRef("Towns"));
    EXPECT_TRUE(bars->SetDataSourceRef("Towns"));
    EXPECT_TRUE(bars->SetSizeAt(1e6, 500));
    EXPECT_TRUE(bars->SetGraduation(0));
    EXPECT_TRUE(bars->SetBarSize(0.5, 0.25, kInch));
    EXPECT_TRUE(bars->SetBarLayout(false, false, true, 3, 2));
    EXPECT_TRUE(bars->SetFramePen(1, 2, kBlack, true));
    EXPECT_TRUE(bars->SetFrameFill(true, 2, kWhite, kBlack, false));
    EXPECT_TRUE(bars->SetBarExpression(0, "Pop_1990", true, false, 0));
    EXPECT_TRUE(bars->SetBarExpression(1, "Pop_2000 * 2", false, true, -9999));
    EXPECT_TRUE(bars->SetBarStyle(1, 2, kBlue, kBlack, false));
    EXPECT_TRUE(bars->AddBarLegendRowOverride(2, "Third", true));
    EXPECT_FALSE(bars->SetBarExpression(3, "Pop", true, false, 0));
    bars->RegisterId(8);
    bars->Release();

    OVWPieTheme* pies = nullptr;
    ASSERT_TRUE(map->CreatePieTheme(&pies, 2, "Pies"));
    EXPECT_TRUE(pies->SetDataSourceRef("Towns"));
    EXPECT_TRUE(pies->SetSizeAt(25000, 10));
    EXPECT_TRUE(pies->SetGraduation(32));
    EXPECT_FALSE(pies->SetGraduation(8));
    EXPECT_TRUE(pies->SetDiameter(0.4, kInch));
    EXPECT_TRUE(pies->SetPieLayout(true, true, true, 45, 1, 3));
    EXPECT_TRUE(pies->SetWedgeExpression(0, "A", true, false, 0));
    EXPECT_TRUE(pies->SetWedgeStyle(1, 3, kBlue, kWhite, true, 1, 2, kBlack, true));
    EXPECT_TRUE(pies->AddWedgeLegendRowOverride(0, "A", true));
    pies->RegisterId(9);
    pies->Release();

    OVWThemeLegend* early = nullptr;
    EXPECT_FALSE(map->CreateModifierThemeLegend(&early));
    EXPECT_EQ(early, nullptr);
    EXPECT_TRUE(map->AddMapLegend());
    EXPECT_TRUE(map->AddMapLegend());
    OVWThemeLegend* legend = nullptr;
    ASSERT_TRUE(map->CreateModifierThemeLegend(&legend));
    EXPECT_TRUE(legend->SetProperties(3, true, false, false, false));
    EXPECT_TRUE(legend->SetCounts(true, false));
    EXPECT_TRUE(legend->SetTitle("Population & <dots>", "Arial", 10, kBlack, kWhite, false, true, false,
                                 false, false, false, false, false, false));
    EXPECT_TRUE(legend->SetTitle("Again", "Arial", 10, kBlack, kWhite, false, false, false, false, false,
                                 false, false, false, false));
    EXPECT_TRUE(legend->SetSubTitle("By district", "Arial", 8, kBlack, kWhite, true, false, false, false,
                                    false, false, false, false, false));
    EXPECT_TRUE(legend->SetRowStyle("Arial", 8, kBlack, kWhite, false, false, false, false, false, false,
                                    false, false, false));
    EXPECT_TRUE(legend->SetFrameStyle(2, kWhite, kBlack, false, 1, 2, kBlack, true));
    EXPECT_TRUE(legend->SetFrameLocation(10, 20));
    legend->Release();
    OVWThemeLegend* objects = nullptr;
    ASSERT_TRUE(map->CreateObjectThemeLegend(&objects));
    EXPECT_TRUE(objects->SetProperties(42, false, true, true, true));
    objects->Release();
    map->Release();
    ASSERT_TRUE(doc->Save());
    lib_.destroy(doc);

    const std::string text = OrvTestReadFile(path);
    // Texts reach the file escaped.
    EXPECT_TRUE(TextHas(text, "Kent &amp; &lt;Surrey&gt;")) << text;
    EXPECT_TRUE(TextHas(text, "wms?a=1&amp;b=2"));

    const std::string ds = "/o:WorkSpace/o:DataSourceDefinitionSet";
    const std::string md = "/o:WorkSpace/o:MapDefinitionSet/o:MapDefinition";
    const std::string dc = md + "/o:DisplayConditions";
    const std::string fl = md + "/o:LayerList/o:FeatureLayer";
    const std::string themes = fl + "/o:FeatureStyleModifierThemeList";
    const std::string so = themes + "/o:FeatureStyleOverrideTheme";
    const std::string cs = so + "/o:CompositeStyle";
    const std::string dd = themes + "/o:FeatureStyleDensityTheme";
    const std::string iv = themes + "/o:FeatureStyleIndividualValueTheme";
    const std::string rt = themes + "/o:FeatureStyleRangeTheme";
    const std::string ll = md + "/o:LayerList/o:LabelLayer";
    const std::string src = ll + "/o:LabelSourceList/o:LabelSource[@name='Towns']";
    const std::string lp = src + "/o:BaseLabelProperties/o:LabelProperties";
    const std::string cond = src +
                             "/o:LabelThemeList/o:LabelSelectionTheme/o:LabelSelectionConditionList/"
                             "o:LabelSelectionCondition";
    const std::string cp = cond + "/o:LabelProperties";
    const std::string gs = md + "/o:LayerList/o:ObjectThemeLayer[@name='Sizes']";
    const std::string gt = gs + "/o:FeatureGraduatedSymbolTheme";
    const std::string bt = md + "/o:LayerList/o:ObjectThemeLayer[@name='Bars']";
    const std::string bf = bt + "/o:FeatureBarTheme";
    const std::string pt = md + "/o:LayerList/o:ObjectThemeLayer[@name='Pies']";
    const std::string pf = pt + "/o:FeaturePieTheme";
    const std::string leg = md + "/o:MapLegendSet[2]/o:MapLegend/o:LegendList";
    const std::string cases =
        std::string() +
        // Data sources, each once, under its kind's element.
        "4\tcount(" + ds +
        "/*)\n"
        "TABFileDataSourceDefinition\tlocal-name(" +
        ds +
        "/*[1])\n"
        "RasterFileDataSourceDefinition\tlocal-name(" +
        ds +
        "/*[2])\n"
        "GridFileDataSourceDefinition\tlocal-name(" +
        ds +
        "/*[3])\n"
        "WMSDataSourceDefinition\tlocal-name(" +
        ds +
        "/*[4])\n"
        "false\tstring(" +
        ds +
        "/*[1]/@readOnly)\n"
        "true\tstring(" +
        ds +
        "/*[2]/@readOnly)\n"
        "Towns\tstring(" +
        ds +
        "/*[1]/*[1][self::o:DataSourceName])\n"
        "/data/towns.tab\tstring(" +
        ds +
        "/*[1]/*[2][self::o:FileName])\n"
        "http://127.0.0.1/wms?a=1&b=2\tstring(" +
        ds +
        "/*[4]/o:FileName)\n"
        // Identifiers in call order across every kind.
        "id1\tstring(" +
        ds +
        "/*[1]/@id)\n"
        "id2\tstring(" +
        ds +
        "/*[2]/@id)\n"
        "id3\tstring(" +
        ds +
        "/*[3]/@id)\n"
        "id4\tstring(" +
        ds +
        "/*[4]/@id)\n"
        "id5\tstring(" +
        md +
        "/@id)\n"
        "id6\tstring(" +
        fl +
        "/@id)\n"
        "id7\tstring(" +
        so +
        "/@id)\n"
        "id8\tstring(" +
        cs +
        "/o:AreaStyle/o:Interior[2]/o:Defs/o:Pattern/@id)\n"
        "id9\tstring(" +
        dd +
        "/@id)\n"
        "id10\tstring(" +
        iv +
        "/@id)\n"
        "id11\tstring(" +
        rt +
        "/@id)\n"
        "id12\tstring(" +
        ll +
        "/@id)\n"
        "id13\tstring(" +
        src +
        "/o:LabelThemeList/o:LabelSelectionTheme/@id)\n"
        "id15\tstring(" +
        gs +
        "/@id)\n"
        "id17\tstring(" +
        gt +
        "/@id)\n"
        "id18\tstring(" +
        bt +
        "/@id)\n"
        "id20\tstring(" +
        bf +
        "/@id)\n"
        "id21\tstring(" +
        pt +
        "/@id)\n"
        "id23\tstring(" +
        pf +
        "/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/o:Interior/o:Defs/"
        "o:Pattern/@id)\n"
        "id24\tstring(" +
        pf +
        "/@id)\n"
        "id25\tstring(" +
        md +
        "/o:MapLegendSet[1]/o:MapLegend/@id)\n"
        "id26\tstring(" +
        md +
        "/o:MapLegendSet[2]/o:MapLegend/@id)\n"
        // The map definition and its display conditions, in call order.
        "id5\tstring(/o:WorkSpace/o:MapDefinitionSet/@defaultMapDefinition)\n"
        "Britain\tstring(" +
        md +
        "/@name)\n"
        "Britain map\tstring(" +
        md +
        "/@alias)\n"
        "orvane:imagesize pixel\tstring(" +
        dc +
        "/o:MapSize/@uom)\n"
        "640\tstring(" +
        dc +
        "/o:MapSize/o:ImageWidth)\n"
        "480\tstring(" +
        dc +
        "/o:MapSize/o:ImageHeight)\n"
        "preserveZoom\tstring(" +
        dc +
        "/o:ResizeMethod[1])\n"
        "preserveScale\tstring(" +
        dc +
        "/o:ResizeMethod[2])\n"
        "orvane:coordsys Earth Projection 1, 104\tstring(" +
        dc +
        "/o:DisplayCoordSys/o:SRSName)\n"
        "ZoomAndCenter\tlocal-name(" +
        dc +
        "/*[last()])\n"
        "1650\tstring(" +
        dc +
        "/o:ZoomAndCenter/o:MapZoom)\n"
        "orvane:length km\tstring(" +
        dc +
        "/o:ZoomAndCenter/o:MapZoom/@uom)\n"
        "orvane:coordsys Earth Projection 1, 104\tstring(" +
        dc +
        "/o:ZoomAndCenter/gml:Point/@srsName)\n"
        "1.000000,2.000000\tstring(" +
        dc +
        "/o:ZoomAndCenter/gml:Point/gml:coordinates)\n"
        // The feature layer.
        "Roads id6\tstring(" +
        fl +
        "/@alias)\n"
        "unknown\tstring(" +
        fl +
        "/@volatile)\n"
        "id1\tstring(" +
        fl +
        "/o:DataSourceRef/@ref)\n"
        "2\tcount(" +
        fl +
        "/o:Visibility)\n"
        "0\tcount(" +
        fl +
        "/o:Visibility[1]/*)\n"
        "true\tstring(" +
        fl +
        "/o:Visibility[2]/o:VisibleRange/@enabled)\n"
        "0.000000 100000.000000\tstring(" +
        fl +
        "/o:Visibility[2]/o:VisibleRange/o:ZoomRange)\n"
        "orvane:length m\tstring(" +
        fl +
        "/o:Visibility[2]/o:VisibleRange/o:ZoomRange/@uom)\n"
        "true\tstring(" +
        fl +
        "/o:Visibility[2]/o:VisibleRange/o:ZoomRange/@minInclusive)\n"
        "false\tstring(" +
        fl +
        "/o:Visibility[2]/o:VisibleRange/o:ZoomRange/@maxInclusive)\n"
        "FeatureStyleModifierThemeList\tlocal-name(" +
        fl +
        "/*[last()])\n"
        // The style override and its style elements.
        "Roads id7\tstring(" +
        so +
        "/@alias)\n"
        "OrvaneTextObjectStyle\tlocal-name(" +
        cs +
        "/*[1])\n"
        "FontStyle\tlocal-name(" +
        cs +
        "/o:OrvaneTextObjectStyle/*[1])\n"
        "LineStyle\tlocal-name(" +
        cs +
        "/o:OrvaneTextObjectStyle/*[2])\n"
        "1\tcount(" +
        cs +
        "/o:AreaStyle)\n"
        "Interior,LineStyle,Interior\tconcat(local-name(" +
        cs + "/o:AreaStyle/*[1]), ',', local-name(" + cs + "/o:AreaStyle/*[2]), ',', local-name(" + cs +
        "/o:AreaStyle/*[3]))\n"
        "rgb(255,0,0)\tstring(" +
        cs +
        "/o:LineStyle/@stroke)\n"
        "1\tstring(" +
        cs +
        "/o:LineStyle/@stroke-opacity)\n"
        "2\tstring(" +
        cs +
        "/o:LineStyle/@width)\n"
        "orvane:imagesize pixel\tstring(" +
        cs +
        "/o:LineStyle/@width-unit)\n"
        "orvane:pen 2\tstring(" +
        cs +
        "/o:LineStyle/o:Pen)\n"
        "orvane:length pt\tstring(" +
        cs +
        "/o:AreaStyle/o:LineStyle/@width-unit)\n"
        "orvane:pen 3\tstring(" +
        cs +
        "/o:AreaStyle/o:LineStyle/o:Pen)\n"
        "rgb(0,0,255)\tstring(" +
        cs +
        "/o:AreaStyle/o:Interior[1]/@fill)\n"
        "1\tstring(" +
        cs +
        "/o:AreaStyle/o:Interior[1]/@fill-opacity)\n"
        "0\tcount(" +
        cs +
        "/o:AreaStyle/o:Interior[1]/*)\n"
        "(#id8)\tstring(" +
        cs +
        "/o:AreaStyle/o:Interior[2]/@fill)\n"
        "orvane:brush 3\tstring(" +
        cs +
        "/o:AreaStyle/o:Interior[2]/o:Defs/o:Pattern/o:Bitmap/@uri)\n"
        "nonWhite|rgb(255,0,0)|1\tconcat(" +
        cs + "/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[1]/@color-1, '|'," + cs +
        "/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[1]/@color-2, '|'," + cs +
        "/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[1]/@opacity)\n"
        "rgb(255,255,255)|rgb(0,255,0)|0\tconcat(" +
        cs + "/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[2]/@color-1, '|'," + cs +
        "/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[2]/@color-2, '|'," + cs +
        "/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[2]/@opacity)\n"
        // The font symbol: its low byte, the halo over the border, the rotation in degrees.
        "A\tstring(" +
        cs +
        "/o:PointStyle[1]/o:FontSymbol/@text)\n"
        "12\tstring(" +
        cs +
        "/o:PointStyle[1]/o:FontSymbol/@size)\n"
        "orvane:length pt\tstring(" +
        cs +
        "/o:PointStyle[1]/o:FontSymbol/@size-unit)\n"
        "Symbols\tstring(" +
        cs +
        "/o:PointStyle[1]/o:FontSymbol/@family)\n"
        "bold\tstring(" +
        cs +
        "/o:PointStyle[1]/o:FontSymbol/@font-weight)\n"
        "halo\tstring(" +
        cs +
        "/o:PointStyle[1]/o:FontSymbol/@effect-type)\n"
        "rgb(0,255,0)\tstring(" +
        cs +
        "/o:PointStyle[1]/o:FontSymbol/@effect)\n"
        "-45\tstring(" +
        cs +
        "/o:PointStyle[1]/o:FontSymbol/@angle)\n"
        "orvane:angle deg\tstring(" +
        cs +
        "/o:PointStyle[1]/o:FontSymbol/@angle-unit)\n"
        "pin.bmp\tstring(" +
        cs +
        "/o:PointStyle[2]/o:Bitmap/@uri)\n"
        "16\tstring(" +
        cs +
        "/o:PointStyle[2]/o:Bitmap/@height)\n"
        "orvane:length pt\tstring(" +
        cs +
        "/o:PointStyle[2]/o:Bitmap/@unit)\n"
        "0\tcount(" +
        cs +
        "/o:PointStyle[2]/o:Bitmap/*)\n"
        "Orvane 3.0 Compatible\tstring(" +
        cs +
        "/o:PointStyle[3]/o:FontSymbol/@family)\n"
        "\"\tstring(" +
        cs +
        "/o:PointStyle[3]/o:FontSymbol/@text)\n"
        "false\tboolean(" +
        cs +
        "/o:PointStyle[3]/o:FontSymbol/@effect-type)\n"
        // The text font in the order of its attributes.
        "9|orvane:length "
        "pt|rgb(0,0,0)|1|Arial|italic|rgb(255,255,255)|1|box|normal|line-through|upper|false|true\t"
        "concat(" +
        cs + "/o:OrvaneTextObjectStyle/o:FontStyle/@size,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@size-unit,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@stroke,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@stroke-opacity,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@family,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@font-style,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@effect,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@effect-opacity,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@effect-type,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@font-weight,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@text-decoration,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@text-case,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@shadow,'|'," + cs +
        "/o:OrvaneTextObjectStyle/o:FontStyle/@expand)\n"
        // Raster and grid styles: fractions of 100 and 255.
        "0.5|0.25|1|true|true|rgb(255,255,255)\tconcat(" +
        cs + "/o:RasterStyle/@contrast,'|'," + cs + "/o:RasterStyle/@brightness,'|'," + cs +
        "/o:RasterStyle/@opacity,'|'," + cs + "/o:RasterStyle/@grayscale,'|'," + cs +
        "/o:RasterStyle/@transparent,'|'," + cs +
        "/o:RasterStyle/@transparent-color)\n"
        "1|0|0.2|false\tconcat(" +
        cs + "/o:GridStyle/@contrast,'|'," + cs + "/o:GridStyle/@brightness,'|'," + cs +
        "/o:GridStyle/@opacity,'|'," + cs +
        "/o:GridStyle/@grayscale)\n"
        // The dot density theme.
        "Dots ofPop_1990\tstring(" +
        dd +
        "/@name)\n"
        "Population id9\tstring(" +
        dd +
        "/@alias)\n"
        "Pop_1990\tstring(" +
        dd +
        "/o:DensityValueExpression/o:NumericValueExpression/o:AttributeName)\n"
        "false\tboolean(" +
        dd +
        "/o:DensityValueExpression/o:NumericValueExpression/@nullValue)\n"
        "500\tstring(" +
        dd +
        "/o:ValuePerDot)\n"
        "Orvane 3.0 Compatible\tstring(" +
        dd +
        "/o:DotStyle/o:PointStyle/o:FontSymbol/@family)\n"
        "rgb(255,0,0)\tstring(" +
        dd +
        "/o:DotStyle/o:PointStyle/o:FontSymbol/@stroke)\n"
        "0\tcount(" +
        dd + "/o:LegendRowOverride/@* | " + dd +
        "/o:LegendRowOverride/node())\n"
        // The individual value theme and its bins.
        "By Name\tstring(" +
        iv +
        "/@name)\n"
        "Streets id10\tstring(" +
        iv +
        "/@alias)\n"
        "true\tstring(" +
        iv +
        "/o:IndividualValueExpression/o:StringValueExpression/@emptyStringAsNull)\n"
        "Name\tstring(" +
        iv +
        "/o:IndividualValueExpression/o:StringValueExpression/o:AttributeName)\n"
        "1\tcount(" +
        iv +
        "/o:IndividualValueBaseStyle)\n"
        "all\tstring(" +
        iv +
        "/o:IndividualValueBaseStyle/@applyStylePart)\n"
        "3\tcount(" +
        iv +
        "/o:IndividualValueBinSet/*)\n"
        "Main St\tstring(" +
        iv +
        "/o:IndividualValueBinSet/o:IndividualValueBin[1]/o:StringValue)\n"
        "1\tcount(" +
        iv +
        "/o:IndividualValueBinSet/o:IndividualValueBin[1]/o:CompositeStyle/o:AreaStyle)\n"
        "Interior,LineStyle\tconcat(local-name(" +
        iv +
        "/o:IndividualValueBinSet/o:IndividualValueBin[1]/o:CompositeStyle/o:AreaStyle/"
        "*[1]),',',local-name(" +
        iv +
        "/o:IndividualValueBinSet/o:IndividualValueBin[1]/o:CompositeStyle/o:AreaStyle/*[2]))\n"
        "LineStyle,AreaStyle\tconcat(local-name(" +
        iv + "/o:IndividualValueBinSet/o:IndividualValueBin[2]/o:CompositeStyle/*[1]),',',local-name(" + iv +
        "/o:IndividualValueBinSet/o:IndividualValueBin[2]/o:CompositeStyle/*[2]))\n"
        "AllOthersStyle\tlocal-name(" +
        iv +
        "/o:IndividualValueBinSet/*[3])\n"
        "PointStyle\tlocal-name(" +
        iv +
        "/o:IndividualValueBinSet/o:AllOthersStyle/o:CompositeStyle/*)\n"
        "0|Others\tconcat(" +
        iv + "/o:IndividualValueBinSet/o:AllOthersStyle/o:LegendRowOverride/@visible,'|'," + iv +
        "/o:IndividualValueBinSet/o:AllOthersStyle/o:LegendRowOverride/o:Text)\n"
        // The range theme: base style, bins and the classification settings.
        "Ranges by Pop\tstring(" +
        rt +
        "/@name)\n"
        "Population id11\tstring(" +
        rt +
        "/@alias)\n"
        "-1\tstring(" +
        rt +
        "/o:RangeValueExpression/o:NumericValueExpression/@nullValue)\n"
        "color\tstring(" +
        rt +
        "/o:RangeThemeBaseStyle/@applyStylePart)\n"
        "AreaStyle,LineStyle,PointStyle,PointStyle,PointStyle\tconcat(local-name(" +
        rt + "/o:RangeThemeBaseStyle/*[1]),',',local-name(" + rt +
        "/o:RangeThemeBaseStyle/*[2]),',',local-name(" + rt + "/o:RangeThemeBaseStyle/*[3]),',',local-name(" +
        rt + "/o:RangeThemeBaseStyle/*[4]),',',local-name(" + rt +
        "/o:RangeThemeBaseStyle/*[5]))\n"
        "rgb(0,0,0)|1|orvane:imagesize pixel|orvane:pen 2\tconcat(" +
        rt + "/o:RangeThemeBaseStyle/o:AreaStyle/o:LineStyle/@stroke,'|'," + rt +
        "/o:RangeThemeBaseStyle/o:AreaStyle/o:LineStyle/@width,'|'," + rt +
        "/o:RangeThemeBaseStyle/o:AreaStyle/o:LineStyle/@width-unit,'|'," + rt +
        "/o:RangeThemeBaseStyle/o:AreaStyle/o:LineStyle/o:Pen)\n"
        "halo|rgb(0,0,0)|true|90\tconcat(" +
        rt + "/o:RangeThemeBaseStyle/o:PointStyle[1]/o:FontSymbol/@effect-type,'|'," + rt +
        "/o:RangeThemeBaseStyle/o:PointStyle[1]/o:FontSymbol/@effect,'|'," + rt +
        "/o:RangeThemeBaseStyle/o:PointStyle[1]/o:FontSymbol/@shadow,'|'," + rt +
        "/o:RangeThemeBaseStyle/o:PointStyle[1]/o:FontSymbol/@angle)\n"
        "rgb(255,0,0)|1|rgb(255,255,255)|1\tconcat(" +
        rt +
        "/o:RangeThemeBaseStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[1]/"
        "@color-2,'|'," +
        rt +
        "/o:RangeThemeBaseStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[1]/"
        "@opacity,'|'," +
        rt +
        "/o:RangeThemeBaseStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[2]/"
        "@color-2,'|'," +
        rt +
        "/o:RangeThemeBaseStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[2]/"
        "@opacity)\n"
        "0 100\tstring(" +
        rt +
        "/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:NumericRange)\n"
        "100 1000\tstring(" +
        rt +
        "/o:RangeThemeBinSet/o:RangeThemeBin[2]/o:NumericRange)\n"
        "AllOthersStyle\tlocal-name(" +
        rt +
        "/o:RangeThemeBinSet/*[3])\n"
        "AreaStyle,PointStyle,PointStyle\tconcat(local-name(" +
        rt + "/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/*[1]),',',local-name(" + rt +
        "/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/*[2]),',',local-name(" + rt +
        "/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/*[3]))\n"
        "0|1\tconcat(" +
        rt +
        "/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/o:PointStyle[2]/o:Bitmap/"
        "o:ColorAdjustmentSet/o:ColorAdjustment[1]/@opacity,'|'," +
        rt +
        "/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/o:PointStyle[2]/o:Bitmap/"
        "o:ColorAdjustmentSet/"
        "o:ColorAdjustment[2]/@opacity)\n"
        "Few\tstring(" +
        rt +
        "/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:LegendRowOverride/o:Text)\n"
        "naturalBreak|true\tconcat(" +
        rt + "/o:RangeThemeBinValueConstraints/o:RangeSpreadMethod,'|'," + rt +
        "/o:RangeThemeBinValueConstraints/o:RangeSpreadMethod/@allowEmptyRanges)\n"
        "none\tstring(" +
        rt +
        "/o:RangeThemeBinValueConstraints/o:RoundTo)\n"
        "Pop\tstring(" +
        rt +
        "/o:RangeThemeBinValueConstraints/o:QuantileExpression/o:AttributeName)\n"
        "color\tstring(" +
        rt +
        "/o:RangeThemeBinStyleConstraints/@spreadMethod)\n"
        "hsv\tstring(" +
        rt +
        "/o:RangeThemeBinStyleConstraints/o:ColorSpreadMethod)\n"
        "0|rgb(255,0,0)\tconcat(" +
        rt + "/o:RangeThemeBinStyleConstraints/o:ColorSpreadInflection/@index,'|'," + rt +
        "/o:RangeThemeBinStyleConstraints/o:ColorSpreadInflection/@color)\n"
        "log\tstring(" +
        rt +
        "/o:RangeThemeBinStyleConstraints/o:SizeSpreadMethod)\n"
        "false\tstring(" +
        rt +
        "/o:Visibility/@visible)\n"
        // The label layer: its sources, the newest first, and their properties.
        "Town names id12\tstring(" +
        ll +
        "/@alias)\n"
        "Visibility\tlocal-name(" +
        ll +
        "/*[1])\n"
        "Second,Towns\tconcat(" +
        ll + "/o:LabelSourceList/o:LabelSource[1]/@name,','," + ll +
        "/o:LabelSourceList/o:LabelSource[2]/@name)\n"
        "500\tstring(" +
        src +
        "/@maxLabels)\n"
        "Visibility,DataSourceRef,BaseLabelProperties,LabelThemeList\tconcat(local-name(" +
        src + "/*[1]),',',local-name(" + src + "/*[2]),',',local-name(" + src + "/*[3]),',',local-name(" +
        src +
        "/*[4]))\n"
        "orvane:length km\tstring(" +
        src +
        "/o:Visibility/o:VisibleRange/o:ZoomRange/@uom)\n"
        "id1\tstring(" +
        src +
        "/o:DataSourceRef/@ref)\n"
        "LabelVisibility,LabelText,LabelCallout,LabelReferencePosition,LabelLayout,LabelBaseSize,"
        "LabelPriority\t"
        "concat(local-name(" +
        lp + "/*[1]),',',local-name(" + lp + "/*[2]),',',local-name(" + lp + "/*[3]),',',local-name(" + lp +
        "/*[4]),',',local-name(" + lp + "/*[5]),',',local-name(" + lp + "/*[6]),',',local-name(" + lp +
        "/*[7]))\n"
        "true|false|all|false\tconcat(" +
        lp + "/o:LabelVisibility/@visible,'|'," + lp + "/o:LabelVisibility/@allowOverlap,'|'," + lp +
        "/o:LabelVisibility/@allowDuplicates,'|'," + lp +
        "/o:LabelVisibility/@allowOutOfView)\n"
        "right\tstring(" +
        lp +
        "/o:LabelText/@justification)\n"
        "halo|underline line-through|bold\tconcat(" +
        lp + "/o:LabelText/o:BaseLabelStyle/o:FontStyle/@effect-type,'|'," + lp +
        "/o:LabelText/o:BaseLabelStyle/o:FontStyle/@text-decoration,'|'," + lp +
        "/o:LabelText/o:BaseLabelStyle/o:FontStyle/@font-weight)\n"
        "Name\tstring(" +
        lp +
        "/o:LabelText/o:StringTokenList/o:StringToken/o:StringValueExpression/o:AttributeName)\n"
        "2147483647|1\tconcat(" +
        lp + "/o:LabelText/o:LabelCharacterLimit,'|'," + lp +
        "/o:LabelText/o:LabelCharacterLimit/@spacing)\n"
        "true|arrow|orvane:imagesize pixel\tconcat(" +
        lp + "/o:LabelCallout/@visible,'|'," + lp + "/o:LabelCallout/@end,'|'," + lp +
        "/o:LabelCallout/o:LineStyle/@width-unit)\n"
        "outOfView|0\tconcat(" +
        lp + "/o:LabelReferencePosition/@recalculate,'|'," + lp +
        "/o:LabelReferencePosition/o:LineLabelPositionInterval)\n"
        "right|center|orvane:imagesize pixel|3|-2\tconcat(" +
        lp + "/o:LabelLayout/o:Alignment/o:HorizontalAlignment,'|'," + lp +
        "/o:LabelLayout/o:Alignment/o:VerticalAlignment,'|'," + lp + "/o:LabelLayout/o:Offset/@uom,'|'," +
        lp + "/o:LabelLayout/o:Offset/o:XOffset,'|'," + lp +
        "/o:LabelLayout/o:Offset/o:YOffset)\n"
        "45.000000|orvane:angle deg|referencePoint\tconcat(" +
        lp + "/o:LabelLayout/o:LabelAngle,'|'," + lp + "/o:LabelLayout/o:LabelAngle/@uom,'|'," + lp +
        "/o:LabelLayout/o:LabelAngle/@origin)\n"
        "true|50000.000000\tconcat(" +
        lp + "/o:LabelBaseSize/@useScale,'|'," + lp +
        "/o:LabelBaseSize/o:MapScale)\n"
        "2\tcount(" +
        lp +
        "/o:LabelPriority/*/o:NumericValueExpression/o:OrvaneNumericExpression[.=''])\n"
        // The selection theme and its condition.
        "Capitals|Capitals|true\tconcat(" +
        src + "/o:LabelThemeList/o:LabelSelectionTheme/@name,'|'," + src +
        "/o:LabelThemeList/o:LabelSelectionTheme/@alias,'|'," + src +
        "/o:LabelThemeList/o:LabelSelectionTheme/o:Visibility/@visible)\n"
        "County|orvane:op eq|Kent & <Surrey>\tconcat(" +
        cond + "/o:StringFilter/o:StringValueExpression/o:AttributeName,'|'," + cond +
        "/o:StringFilter/o:Operator,'|'," + cond +
        "/o:StringFilter/o:StringValue)\n"
        "LabelVisibility,LabelText,LabelCallout,LabelReferencePosition,LabelLayout,LabelBaseSize,"
        "LabelPriority\t"
        "concat(local-name(" +
        cp + "/*[1]),',',local-name(" + cp + "/*[2]),',',local-name(" + cp + "/*[3]),',',local-name(" + cp +
        "/*[4]),',',local-name(" + cp + "/*[5]),',',local-name(" + cp + "/*[6]),',',local-name(" + cp +
        "/*[7]))\n"
        "1\tcount(" +
        cp +
        "/o:LabelText/*)\n"
        "orvane:coordsys Earth Projection 1, 104|1.000000,2.000000\tconcat(" +
        cp + "/o:LabelReferencePosition/gml:Point/@srsName,'|'," + cp +
        "/o:LabelReferencePosition/gml:Point/gml:coordinates)\n"
        "parallel|0\tconcat(" +
        cp + "/o:LabelLayout/o:LabelRelativeOrientation,'|',count(" + cp +
        "/o:LabelLayout/o:LabelAngle))\n"
        "center|bottom\tconcat(" +
        cp + "/o:LabelLayout/o:Alignment/o:HorizontalAlignment,'|'," + cp +
        "/o:LabelLayout/o:Alignment/o:VerticalAlignment)\n"
        "2\tcount(" +
        cp +
        "/o:LabelPriority/*/o:NumericValueExpression/o:OrvaneNumericExpression[.='2147483647'])\n"
        // The label layer that never had a source is gone.
        "0\tcount(" +
        md +
        "/o:LayerList/o:LabelLayer[@name='Unused'])\n"
        // Layers and theme layers in creation order.
        "FeatureLayer,LabelLayer,ObjectThemeLayer,ObjectThemeLayer,ObjectThemeLayer\tconcat(local-name(" +
        md + "/o:LayerList/*[1]),',',local-name(" + md + "/o:LayerList/*[2]),',',local-name(" + md +
        "/o:LayerList/*[3]),',',local-name(" + md + "/o:LayerList/*[4]),',',local-name(" + md +
        "/o:LayerList/*[5]))\n"
        // The graduated symbol theme.
        "Sizes id15\tstring(" +
        gs +
        "/@alias)\n"
        "DataSourceRef,FeatureGraduatedSymbolTheme,Visibility\tconcat(local-name(" +
        gs + "/*[1]),',',local-name(" + gs + "/*[2]),',',local-name(" + gs +
        "/*[3]))\n"
        "center|center\tconcat(" +
        gt + "/o:Alignment/o:HorizontalAlignment,'|'," + gt +
        "/o:Alignment/o:VerticalAlignment)\n"
        "false\tstring(" +
        gt +
        "/o:SymbolBaseSize/@useScale)\n"
        "MapScale,DataValueAtSize,PositiveSymbol,NegativeSymbol,PositiveSymbol,SymbolGraduation\tconcat("
        "local-name(" +
        gt + "/o:SymbolBaseSize/*[1]),',',local-name(" + gt + "/o:SymbolBaseSize/*[2]),',',local-name(" + gt +
        "/o:SymbolBaseSize/*[3]),',',local-name(" + gt + "/o:SymbolBaseSize/*[4]),',',local-name(" + gt +
        "/o:SymbolBaseSize/*[5]),',',local-name(" + gt +
        "/o:SymbolBaseSize/*[6]))\n"
        "50000|1000\tconcat(" +
        gt + "/o:SymbolBaseSize/o:MapScale,'|'," + gt +
        "/o:SymbolBaseSize/o:DataValueAtSize)\n"
        "true\tstring(" +
        gt +
        "/o:SymbolBaseSize/o:NegativeSymbol/@visible)\n"
        "native\tstring(" +
        gt +
        "/o:SymbolBaseSize/o:PositiveSymbol[2]/o:PointStyle/o:Bitmap/@height)\n"
        "const\tstring(" +
        gt +
        "/o:SymbolBaseSize/o:SymbolGraduation)\n"
        "1\tcount(" +
        gt +
        "/o:SymbolBaseSize/o:SymbolGraduation)\n"
        "Alignment,SymbolBaseSize,SymbolLayout,NumericValueExpression,SymbolLegendRowOverrideSet\tconcat("
        "local-name(" +
        gt + "/*[1]),',',local-name(" + gt + "/*[2]),',',local-name(" + gt + "/*[3]),',',local-name(" + gt +
        "/*[4]),',',local-name(" + gt +
        "/*[5]))\n"
        "Population|false\tconcat(" +
        gt + "/o:NumericValueExpression/o:AttributeName,'|',boolean(" + gt +
        "/o:NumericValueExpression/@nullValue))\n"
        "1|0|Big\tconcat(" +
        gt + "/o:SymbolLegendRowOverrideSet/o:SymbolLegendRowOverride/@row,'|'," + gt +
        "/o:SymbolLegendRowOverrideSet/o:SymbolLegendRowOverride/@visible,'|'," + gt +
        "/o:SymbolLegendRowOverrideSet/o:SymbolLegendRowOverride/o:Text)\n"
        // The bar chart theme.
        "2|1\tconcat(count(" +
        bt + "/o:DataSourceRef),'|',count(" + bt +
        "/o:FeatureBarTheme))\n"
        "Alignment,BarBaseSize,BarLayout,BarFrame,BarDefinitionList\tconcat(local-name(" +
        bf + "/*[1]),',',local-name(" + bf + "/*[2]),',',local-name(" + bf + "/*[3]),',',local-name(" + bf +
        "/*[4]),',',local-name(" + bf +
        "/*[5]))\n"
        "center|top\tconcat(" +
        bf + "/o:Alignment/o:HorizontalAlignment,'|'," + bf +
        "/o:Alignment/o:VerticalAlignment)\n"
        "1\tstring(" +
        bf +
        "/o:BarBaseSize/@useScale)\n"
        "MapScale,DataValueAtSize,BarGraduation,Height,Width\tconcat(local-name(" +
        bf + "/o:BarBaseSize/*[1]),',',local-name(" + bf + "/o:BarBaseSize/*[2]),',',local-name(" + bf +
        "/o:BarBaseSize/*[3]),',',local-name(" + bf + "/o:BarBaseSize/*[4]),',',local-name(" + bf +
        "/o:BarBaseSize/*[5]))\n"
        "1000000|sqrt|0.5|0.25|orvane:length in\tconcat(" +
        bf + "/o:BarBaseSize/o:MapScale,'|'," + bf + "/o:BarBaseSize/o:BarGraduation,'|'," + bf +
        "/o:BarBaseSize/o:Height,'|'," + bf + "/o:BarBaseSize/o:Width,'|'," + bf +
        "/o:BarBaseSize/o:Width/@uom)\n"
        "180|degrees|1|rightToLeft\tconcat(" +
        bf + "/o:BarLayout/o:BarBaselineAngle,'|'," + bf + "/o:BarLayout/o:BarBaselineAngle/@uom,'|'," + bf +
        "/o:BarLayout/o:SideBySideBars/@independentSize,'|'," + bf +
        "/o:BarLayout/o:SideBySideBars/@order)\n"
        "1|LineStyle,Interior\tconcat(" +
        bf + "/o:BarFrame/@visible,'|',local-name(" + bf + "/o:BarFrame/o:AreaStyle/*[1]),',',local-name(" +
        bf +
        "/o:BarFrame/o:AreaStyle/*[2]))\n"
        "3\tcount(" +
        bf +
        "/o:BarDefinitionList/o:BarDefinition)\n"
        "Pop_1990\tstring(" +
        bf +
        "/o:BarDefinitionList/o:BarDefinition[1]/o:NumericValueExpression/o:AttributeName)\n"
        "-9999|Pop_2000 * 2\tconcat(" +
        bf +
        "/o:BarDefinitionList/o:BarDefinition[2]/o:NumericValueExpression/@nullValue,"
        "'|'," +
        bf +
        "/o:BarDefinitionList/o:BarDefinition[2]/o:NumericValueExpression/o:OrvaneNumericExpression)\n"
        "rgb(0,0,255)\tstring(" +
        bf +
        "/o:BarDefinitionList/o:BarDefinition[2]/o:AreaStyle/o:Interior/@fill)\n"
        "Third|false\tconcat(" +
        bf + "/o:BarDefinitionList/o:BarDefinition[3]/o:LegendRowOverride/o:Text,'|',boolean(" + bf +
        "/o:BarDefinitionList/o:BarDefinition[3]/o:LegendRowOverride/@visible))\n"
        // The pie chart theme.
        "Alignment,PieBaseSize,PieLayout,WedgeDefinitionList\tconcat(local-name(" +
        pf + "/*[1]),',',local-name(" + pf + "/*[2]),',',local-name(" + pf + "/*[3]),',',local-name(" + pf +
        "/*[4]))\n"
        "right|center\tconcat(" +
        pf + "/o:Alignment/o:HorizontalAlignment,'|'," + pf +
        "/o:Alignment/o:VerticalAlignment)\n"
        "1|25000|10|log|0.4|orvane:length in\tconcat(" +
        pf + "/o:PieBaseSize/@useScale,'|'," + pf + "/o:PieBaseSize/o:MapScale,'|'," + pf +
        "/o:PieBaseSize/o:DataValueAtSize,'|'," + pf + "/o:PieBaseSize/o:PieGraduation,'|'," + pf +
        "/o:PieBaseSize/o:Diameter,'|'," + pf +
        "/o:PieBaseSize/o:Diameter/@uom)\n"
        "1\tcount(" +
        pf +
        "/o:PieBaseSize/o:PieGraduation)\n"
        "1|-90|degrees|clockwise|half\tconcat(" +
        pf + "/o:PieLayout/@graduatedSize,'|'," + pf + "/o:PieLayout/o:PieStartAngle,'|'," + pf +
        "/o:PieLayout/o:PieStartAngle/@uom,'|'," + pf + "/o:PieLayout/o:PieDirection,'|'," + pf +
        "/o:PieLayout/o:PieArea)\n"
        "2\tcount(" +
        pf +
        "/o:WedgeDefinitionList/o:WedgeDefinition)\n"
        "A|A\tconcat(" +
        pf + "/o:WedgeDefinitionList/o:WedgeDefinition[1]/o:NumericValueExpression/o:AttributeName,'|'," +
        pf +
        "/o:WedgeDefinitionList/o:WedgeDefinition[1]/o:LegendRowOverride/o:Text)\n"
        "LineStyle,Interior|orvane:brush 3|0\tconcat(local-name(" +
        pf + "/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/*[1]),',',local-name(" + pf +
        "/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/*[2]),'|'," + pf +
        "/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/o:Interior/o:Defs/o:Pattern/o:Bitmap/"
        "@uri,'|'," +
        pf +
        "/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/o:Interior//o:ColorAdjustment[2]/@opacity)\n"
        // Map legends and their theme legends.
        "2\tcount(" +
        md +
        "/o:MapLegendSet)\n"
        "MapLegend|MapLegendid25|1\tconcat(" +
        md + "/o:MapLegendSet[1]/o:MapLegend/@name,'|'," + md + "/o:MapLegendSet[1]/o:MapLegend/@alias,'|'," +
        md +
        "/o:MapLegendSet[1]/o:MapLegend/@autoLayout)\n"
        "LegendList,LegendLayout\tconcat(local-name(" +
        md + "/o:MapLegendSet[1]/o:MapLegend/*[1]),',',local-name(" + md +
        "/o:MapLegendSet[1]/o:MapLegend/*[2]))\n"
        "orvane:imagesize pixel|0|0\tconcat(" +
        md +
        "/o:MapLegendSet[1]/o:MapLegend/o:LegendLayout/o:LegendFrameSpacing/@uom,"
        "'|'," +
        md + "/o:MapLegendSet[1]/o:MapLegend/o:LegendLayout/o:LegendFrameSpacing/o:VerticalSpacing,'|'," +
        md +
        "/o:MapLegendSet[1]/o:MapLegend/o:LegendLayout/o:LegendFrameSpacing/o:HorizontalSpacing)\n"
        "0\tcount(" +
        md +
        "/o:MapLegendSet[1]/o:MapLegend/o:LegendList/*)\n"
        "ModifierThemeLegend,ObjectThemeLegend\tconcat(local-name(" +
        leg + "/*[1]),',',local-name(" + leg +
        "/*[2]))\n"
        "1|0|0|id9|descending|0|1|0\tconcat(" +
        leg + "/*[1]/@visible,'|'," + leg + "/*[1]/@compact,'|'," + leg + "/*[1]/@showFrame,'|'," + leg +
        "/*[1]/@ref,'|'," + leg + "/*[1]/@rowOrder,'|'," + leg + "/*[1]/@currencyFormat,'|'," + leg +
        "/*[1]/@showCount,'|'," + leg +
        "/*[1]/@showZeroCountRow)\n"
        "LegendTitle,LegendTitle,LegendSubTitle,LegendRowStyle,LegendFrameStyle,LegendFrameLocation\tconcat("
        "local-name(" +
        leg + "/*[1]/*[1]),',',local-name(" + leg + "/*[1]/*[2]),',',local-name(" + leg +
        "/*[1]/*[3]),',',local-name(" + leg + "/*[1]/*[4]),',',local-name(" + leg +
        "/*[1]/*[5]),',',local-name(" + leg +
        "/*[1]/*[6]))\n"
        "Population & <dots>|FontStyle\tconcat(" +
        leg + "/*[1]/o:LegendTitle[1]/*[1][self::o:Text],'|',local-name(" + leg +
        "/*[1]/o:LegendTitle[1]/*[2]))\n"
        "LineStyle,Interior\tconcat(local-name(" +
        leg + "/*[1]/o:LegendFrameStyle/o:AreaStyle/*[1]),',',local-name(" + leg +
        "/*[1]/o:LegendFrameStyle/o:AreaStyle/*[2]))\n"
        "orvane:imagesize pixel|10|20\tconcat(" +
        leg + "/*[1]/o:LegendFrameLocation/o:Offset/@uom,'|'," + leg +
        "/*[1]/o:LegendFrameLocation/o:Offset/o:XOffset,'|'," + leg +
        "/*[1]/o:LegendFrameLocation/o:Offset/o:YOffset)\n"
        "true|\tconcat(boolean(" +
        leg + "/*[2]/@ref),'|'," + leg +
        "/*[2]/@ref)\n"
        "ascending|1\tconcat(" +
        leg + "/*[2]/@rowOrder,'|'," + leg +
        "/*[2]/@currencyFormat)\n"
        "false\tboolean(" +
        leg +
        "/*/@id)\n"
        // Every element of the model is in the workspace namespace, but for the GML ones.
        "0\tcount(//*[namespace-uri() != 'http://www.orvane.org/ovx' and namespace-uri() != "
        "'http://www.opengis.net/gml'])\n"
        "2\tcount(//gml:Point)\n";
    EXPECT_EQ(OvwCheckCases(path, cases), "ok");
}

// A unit that is no length reaches the client as the codespace error, with
// what the operation appended before that step left in the document.
TEST_F(OvwDocumentExports, AUnitThatIsNoLengthThrowsTheCodespaceErrorToTheClient) {
    const std::string path = DocumentPath("codespace");
    OVWDocument* doc = lib_.create(path.c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->AddDataSourceDefinition("/data/towns.tab", "Towns", false, kOvwSourceTable));
    OVWMapDefinition* map = nullptr;
    ASSERT_TRUE(doc->CreateMapDefinition(&map, "M", "M"));
    const double center[2] = {0, 0}, range[2] = {0, 1000};
    auto thrown = [](auto&& call) -> int {
        try {
            call();
        } catch (CodespaceFactory::eCodespaceError e) {
            return e;
        }
        return -1;
    };
    EXPECT_EQ(thrown([&] { map->SetZoomAndCenter(kSquareMetre, "NonEarth Units \"m\"", 10, center); }),
              CodespaceFactory::kNotLinearUnit);
    // Unit codes beyond the units table are no length either.
    EXPECT_EQ(thrown([&] { map->SetZoomAndCenter(38, "NonEarth Units \"m\"", 10, center); }), 0);
    EXPECT_EQ(thrown([&] { map->SetZoomAndCenter(-1, "NonEarth Units \"m\"", 10, center); }), 0);
    OVWFeatureLayer* layer = nullptr;
    ASSERT_TRUE(map->CreateFeatureLayer(&layer, "Towns"));
    EXPECT_EQ(thrown([&] { layer->SetVisibilityRange(true, true, range, kSquareMile, true, true); }), 0);
    // The operation after it works as before.
    EXPECT_TRUE(layer->SetVisibilityRange(true, true, range, kKm, true, true));
    layer->Release();
    OVWPieTheme* pies = nullptr;
    ASSERT_TRUE(map->CreatePieTheme(&pies, 1, "Pies"));
    ASSERT_TRUE(pies->SetDataSourceRef("Towns"));
    EXPECT_EQ(thrown([&] { pies->SetDiameter(1, kSquareKm); }), 0);
    pies->Release();
    OVWBarTheme* bars = nullptr;
    ASSERT_TRUE(map->CreateBarTheme(&bars, 1, "Bars"));
    ASSERT_TRUE(bars->SetDataSourceRef("Towns"));
    EXPECT_EQ(thrown([&] { bars->SetBarSize(1, 1, kSquareMile); }), 0);
    bars->Release();
    map->Release();
    ASSERT_TRUE(doc->Save());
    lib_.destroy(doc);
    const std::string md = "/o:WorkSpace/o:MapDefinitionSet/o:MapDefinition";
    EXPECT_EQ(OvwCheckCases(path, "3\tcount(" + md +
                                      "/o:DisplayConditions/o:ZoomAndCenter)\n"
                                      "0\tcount(" +
                                      md +
                                      "/o:DisplayConditions/o:ZoomAndCenter/*)\n"
                                      "2\tcount(" +
                                      md +
                                      "/o:LayerList/o:FeatureLayer/o:Visibility)\n"
                                      "1\tcount(" +
                                      md +
                                      "/o:LayerList/o:FeatureLayer/o:Visibility[1]/o:VisibleRange)\n"
                                      "0\tcount(" +
                                      md +
                                      "/o:LayerList/o:FeatureLayer/o:Visibility[1]//o:ZoomRange)\n"
                                      "0.000000 1000.000000\tstring(" +
                                      md +
                                      "/o:LayerList/o:FeatureLayer/o:Visibility[2]//o:ZoomRange)\n"
                                      "0\tcount(//o:Diameter)\n"
                                      "0\tcount(//o:Height | //o:Width)\n"),
              "ok");
}

// What an operation that fails leaves: the elements appended before the
// failing step stay, nothing after it is written.
TEST_F(OvwDocumentExports, AFailingOperationLeavesWhatItAppendedBefore) {
    const std::string path = DocumentPath("failing");
    OVWDocument* doc = lib_.create(path.c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->AddDataSourceDefinition("/data/towns.tab", "Towns", false, kOvwSourceTable));
    OVWMapDefinition* map = nullptr;
    ASSERT_TRUE(doc->CreateMapDefinition(&map, "M", "M"));
    // A theme without a name is not made, and writes nothing.
    OVWPieTheme* unnamed = reinterpret_cast<OVWPieTheme*>(1);
    EXPECT_FALSE(map->CreatePieTheme(&unnamed, 2, nullptr));
    EXPECT_EQ(unnamed, nullptr);
    OVWFeatureLayer* layer = nullptr;
    EXPECT_FALSE(map->CreateFeatureLayer(&layer, nullptr));
    ASSERT_TRUE(map->CreateFeatureLayer(&layer, "Towns"));
    // Operations on elements that do not exist yet fail and write nothing.
    OVWGraduatedSymbolTheme* sizes = nullptr;
    ASSERT_TRUE(map->CreateGraduatedSymbolTheme(&sizes, "Sizes"));
    EXPECT_FALSE(sizes->SetSizeAt(1, 1));
    EXPECT_FALSE(sizes->SetGraduation(0));
    ASSERT_TRUE(sizes->SetDataSourceRef("Nowhere"));
    sizes->Release();
    OVWLabelLayer* labels = nullptr;
    ASSERT_TRUE(map->CreateLabelLayer(&labels, "Labels"));
    EXPECT_FALSE(labels->SetDataSourceRef("Towns"));
    ASSERT_TRUE(labels->AddLabelSource("Towns", 100));
    EXPECT_FALSE(labels->SetLabelVisibility(true, true, true, true));
    EXPECT_FALSE(labels->SetLabelLayout(0, 0, 0, 0, false, 0, nullptr));
    EXPECT_FALSE(labels->AddLabelSelectionTheme("None"));
    EXPECT_FALSE(labels->SetConditionLabelPriority());
    ASSERT_TRUE(labels->SetDataSourceRef("Towns"));
    // A position beyond the table writes both alignments without text.
    EXPECT_TRUE(labels->SetLabelLayout(9, 0, 1, 1, false, 0, nullptr));
    labels->Release();
    // Ranges of a type that is neither number nor date: the expression stays
    // written but for its typed element, and no ranged bin can follow; the
    // all-others style still can.
    OVWRangesTheme* ranges = nullptr;
    ASSERT_TRUE(layer->CreateRangesTheme(&ranges, "R"));
    EXPECT_FALSE(ranges->SetValueExpression("R", "Name", 0, true, false, 0));
    EXPECT_FALSE(ranges->AddBin("a", "b", false));
    EXPECT_TRUE(ranges->AddBin(nullptr, nullptr, true));
    EXPECT_FALSE(ranges->SetBaseArea(2, 0, 0, false));
    EXPECT_FALSE(ranges->SetQuantileExpression("Pop", 2, true));
    EXPECT_FALSE(ranges->SetRangeSpread(6, 0, false));
    EXPECT_TRUE(ranges->SetRangeSpread(1, 10, false));
    EXPECT_FALSE(ranges->SetStyleSpread(3));
    EXPECT_FALSE(ranges->SetColorSpreadMethod(2));
    EXPECT_TRUE(ranges->AddColorInflection(1, 0));
    ranges->Release();
    OVWUniqueValueTheme* values = nullptr;
    ASSERT_TRUE(layer->CreateUniqueValueTheme(&values, "V"));
    // Bin setters before the first bin fail; bins before the expression are numbers.
    EXPECT_FALSE(values->SetBinLineStyle(1, 2, 0, true));
    EXPECT_TRUE(values->AddBin("7", false));
    EXPECT_FALSE(values->SetValueExpression(nullptr, "x", 0, true, false, 0));
    values->Release();
    OVWDensityTheme* dots = nullptr;
    ASSERT_TRUE(layer->CreateDensityTheme(&dots, "D"));
    EXPECT_FALSE(dots->SetValueExpression(nullptr, "Pop", true, false, 0));
    dots->Release();
    layer->Release();
    map->Release();
    ASSERT_TRUE(doc->Save());
    // A save that cannot write its file fails with the XML layer's error.
    OVWDocument* lost = lib_.create((OrvTestFolder("ovw") + "/no/such/folder/x.xml").c_str());
    ASSERT_NE(lost, nullptr);
    EXPECT_FALSE(lost->Save());
    gRetrievedCodes.clear();
    EXPECT_TRUE(lib_.retrieveErrors(&KeepCode));
    EXPECT_EQ(gRetrievedCodes, std::vector<int>{203});
    EXPECT_FALSE(lib_.retrieveErrors(&KeepCode));
    lib_.destroy(lost);
    lib_.destroy(doc);
    const std::string md = "/o:WorkSpace/o:MapDefinitionSet/o:MapDefinition";
    const std::string rt = md + "/o:LayerList/o:FeatureLayer//o:FeatureStyleRangeTheme";
    const std::string lp = md +
                           "/o:LayerList/o:LabelLayer/o:LabelSourceList/o:LabelSource/o:BaseLabelProperties/"
                           "o:LabelProperties";
    EXPECT_EQ(
        OvwCheckCases(
            path, "1\tcount(" + md +
                      "/o:LayerList/o:ObjectThemeLayer)\n"
                      "1\tcount(" +
                      md +
                      "/o:LayerList/o:FeatureLayer)\n"
                      "\tstring(" +
                      md +
                      "/o:LayerList/o:ObjectThemeLayer/o:DataSourceRef/@ref)\n"
                      "0\tcount(" +
                      md +
                      "/o:LayerList/o:ObjectThemeLayer//o:MapScale)\n"
                      "0\tcount(" +
                      md +
                      "/o:LayerList/o:ObjectThemeLayer//o:SymbolGraduation)\n"
                      "2\tcount(" +
                      md +
                      "/o:LayerList/o:LabelLayer/o:LabelSourceList/o:LabelSource/*)\n"
                      "1\tcount(" +
                      lp +
                      "/*)\n"
                      "0\tcount(" +
                      lp +
                      "/o:LabelLayout/o:Alignment/*/text())\n"
                      "RName\tstring(" +
                      rt +
                      "/@name)\n"
                      "0\tcount(" +
                      rt +
                      "/o:RangeValueExpression/*)\n"
                      "AllOthersStyle\tlocal-name(" +
                      rt +
                      "/o:RangeThemeBinSet/*)\n"
                      "1\tcount(" +
                      rt +
                      "/o:RangeThemeBinSet/*)\n"
                      "1\tcount(" +
                      rt +
                      "/o:RangeThemeBinValueConstraints/o:QuantileExpression)\n"
                      "0\tcount(" +
                      rt +
                      "/o:RangeThemeBinValueConstraints/o:QuantileExpression/*)\n"
                      "1\tcount(" +
                      rt +
                      "/o:RangeThemeBinValueConstraints/o:RangeSpreadMethod)\n"
                      "equalCount|10\tconcat(" +
                      rt + "/o:RangeThemeBinValueConstraints/o:RangeSpreadMethod,'|'," + rt +
                      "/o:RangeThemeBinValueConstraints/o:RoundTo)\n"
                      "0\tcount(" +
                      rt +
                      "/o:RangeThemeBinStyleConstraints)\n"
                      "7\tstring(//o:FeatureStyleIndividualValueTheme//o:IndividualValueBin/o:NumericValue)\n"
                      "false\tboolean(//o:FeatureStyleIndividualValueTheme/@name)\n"
                      "0\tcount(//o:FeatureStyleDensityTheme/@* | //o:FeatureStyleDensityTheme/*)\n"),
        "ok");
}

}  // namespace
