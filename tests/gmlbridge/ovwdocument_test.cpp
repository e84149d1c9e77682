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

// Colours are packed as 0xRRGGBB, so kRed is read back as rgb(255,0,0) and kBlue as rgb(0,0,255).
constexpr int kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0, kWhite = 0xFFFFFF;
// The first three codes are lengths and come out as "orvane:length km", "in" and "m". The other
// three measure areas, and the codespace test passes them where a length is required to provoke
// the error.
constexpr std::int16_t kKm = 1, kInch = 2, kMetre = 7, kSquareMile = 14, kSquareKm = 15, kSquareMetre = 21;

// The tests pass different names, so one test's document does not overwrite another's.
std::string DocumentPath(const std::string& name) {
    return OrvTestFolder("ovw") + "/" + name + ".xml";
}

// Kept at file scope because the error callback is a plain function with no argument for the
// caller's own data. Whoever reads it clears it first.
std::vector<int> gRetrievedCodes;
// The signature is the one that the library's error retrieval calls; just the code is kept, and
// the other arguments are neither read nor changed.
void KeepCode(int& code, const char*&, unsigned&, const char*&, unsigned&) {
    gRetrievedCodes.push_back(code);
}

// GoogleTest builds a fresh fixture object for each test, so each one gets its own library handle
// object and shares no document with the others.
class OvwDocumentExports : public ::testing::Test {
  protected:
    // A fatal assertion in SetUp keeps the test body from running, so no test calls through an
    // export that was not found. The loader's own message is added to the failure.
    void SetUp() override { ASSERT_TRUE(lib_.Ready()) << dlerror(); }
    // A new document with the data source Towns and the map definition M, or null.
    OVWDocument* TownsDocument(const std::string& path, OVWMapDefinition** map) {
        *map = nullptr;
        // On success the caller owns both results: it releases the map definition and then
        // destroys the document.
        OVWDocument* doc = lib_.create(path.c_str());
        // The && makes the order fixed: the data source comes first and so gets the first
        // identifier, and the map definition is not attempted if that step fails.
        if (doc && !(doc->AddDataSourceDefinition("/data/towns.tab", "Towns", false, kOvwSourceTable) &&
                     doc->CreateMapDefinition(map, "M", "M"))) {
            // The half-made document is destroyed here because the caller receives null and has
            // nothing left to destroy.
            lib_.destroy(doc);
            return nullptr;
        }
        return doc;
    }
    // Holds the exported functions that the tests call to create and destroy documents and to
    // fetch errors.
    OvwLibrary lib_;
};

TEST_F(OvwDocumentExports, ANewDocumentHoldsItsFrameAndNothingElse) {
    // Saving straight after creation shows which parts the library writes by itself, before any
    // operation is called.
    const std::string path = DocumentPath("empty");
    OVWDocument* doc = lib_.create(path.c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->Save());
    lib_.destroy(doc);
    // Destroying nothing does nothing.
    lib_.destroy(nullptr);
    // The file is read after the document is destroyed, so the checks see what is on disk and not
    // what is held in memory.
    const std::string text = OrvTestReadFile(path);
    // rfind with a start position of 0 can match only at the beginning, so this is a prefix test:
    // the declaration must be the first bytes of the file.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", 0), 0u) << text;
    // Each case reads "expected <- XPath", with o: standing for the workspace namespace, and the
    // helper returns "ok" when they hold. A date such as 2000-01-02T03:04:05 has 10 + 1 + 8 = 19
    // characters, and XPath counts from 1, so its T is at 11. The name attribute has two cases
    // because it must be present and also empty. Counting node() and not * shows that the three
    // sets hold not even white space.
    EXPECT_EQ(OvwCheckCases(path,
                            "WorkSpace <- local-name(/*)\n"
                            "http://www.orvane.org/ovx <- namespace-uri(/*)\n"
                            "true <- boolean(/o:WorkSpace/@name)\n"
                            " <- string(/o:WorkSpace/@name)\n"
                            "OVX_WorkSpace_1_0 <- string(/o:WorkSpace/@version)\n"
                            "19 <- string-length(/o:WorkSpace/@date)\n"
                            "T <- substring(/o:WorkSpace/@date, 11, 1)\n"
                            "3 <- count(/o:WorkSpace/*)\n"
                            "ConnectionSet <- local-name(/o:WorkSpace/*[1])\n"
                            "DataSourceDefinitionSet <- local-name(/o:WorkSpace/*[2])\n"
                            "MapDefinitionSet <- local-name(/o:WorkSpace/*[3])\n"
                            "0 <- count(/o:WorkSpace/*/node())\n"
                            "http://www.opengis.net/gml <- string(/o:WorkSpace/namespace::gml)\n"
                            "http://www.orvane.org/ovx <- string(/o:WorkSpace/namespace::ovx)\n"),
              "ok");
}

// One document with one of each data source, layer, theme and legend kind,
// and every style element and codespace among them.
TEST_F(OvwDocumentExports, EveryKindIsWrittenWhereTheFormatPlacesIt) {
    // The order of the calls below is part of the test. Identifiers are handed out from one
    // counter, and the cases at the end name them literally, so a new creating call in the middle
    // shifts the later ones. Many elements are also expected in the order in which their setters
    // ran.
    const std::string path = DocumentPath("all");
    OVWDocument* doc = lib_.create(path.c_str());
    ASSERT_NE(doc, nullptr);
    // The third argument becomes the readOnly attribute and the fourth picks the element: a table,
    // raster, grid or WMS definition. These four take id1 to id4.
    EXPECT_TRUE(doc->AddDataSourceDefinition("/data/towns.tab", "Towns", false, kOvwSourceTable));
    EXPECT_TRUE(doc->AddDataSourceDefinition("/data/relief.tif", "Relief", true, kOvwSourceRaster));
    EXPECT_TRUE(doc->AddDataSourceDefinition("/data/height.mig", "Height", true, kOvwSourceGrid));
    EXPECT_TRUE(doc->AddDataSourceDefinition("http://127.0.0.1/wms?a=1&b=2", "Sky", true, kOvwSourceWms));
    // Once per name; an unknown kind writes nothing.
    EXPECT_TRUE(doc->AddDataSourceDefinition("/elsewhere/towns.tab", "Towns", true, kOvwSourceTable));
    // Neither the repeated name above nor these refused kinds use up an identifier: the map
    // definition made next is still expected to be id5. The repeat reports success, yet the first
    // path stays.
    for (int kind : {6, 8, 9, 12}) EXPECT_FALSE(doc->AddDataSourceDefinition("x", "Bad", false, kind));

    OVWMapDefinition* map = nullptr;
    // The second argument is written as the name and the third as the alias, which here does not
    // get an identifier added as a layer's alias does.
    ASSERT_TRUE(doc->CreateMapDefinition(&map, "Britain", "Britain map"));
    ASSERT_NE(map, nullptr);
    // Selection is by identifier and not by name; id5 is the map definition just made, after the
    // four data sources.
    EXPECT_TRUE(doc->SelectDefaultMapDefinition("id5"));
    EXPECT_TRUE(map->SetMapSize(640, 480));
    // Repeated calls append and do not replace: true writes preserveZoom, then false adds a second
    // element with preserveScale.
    EXPECT_TRUE(map->SetResizeMethod(true));
    EXPECT_TRUE(map->SetResizeMethod(false));
    EXPECT_TRUE(map->SetDisplayCoordSys("Earth Projection 1, 104"));
    // The centre is an x, y pair and is written with six decimals as "1.000000,2.000000", while
    // the zoom of 1650 in the same element is written without any.
    const double center[2] = {1, 2};
    EXPECT_TRUE(map->SetZoomAndCenter(kKm, "Earth Projection 1, 104", 1650, center));

    OVWFeatureLayer* roads = nullptr;
    // The layer takes id6, and its alias is the name followed by that identifier, "Roads id6".
    ASSERT_TRUE(map->CreateFeatureLayer(&roads, "Roads"));
    // The source is given by the name it was added under, and the file gets its identifier, id1.
    EXPECT_TRUE(roads->SetDataSourceRef("Towns"));
    EXPECT_TRUE(roads->SetVisible(true));
    const double range[2] = {0, 100000};
    // SetVisible has already appended a Visibility element without children; this call appends a
    // second one that holds the range. The last two flags are the inclusive ends, so the minimum
    // belongs to the range and the maximum does not.
    EXPECT_TRUE(roads->SetVisibilityRange(true, true, range, kMetre, true, false));

    OVWStyleOverride* over = nullptr;
    // This theme takes id7. The style calls up to its release go into a single CompositeStyle.
    ASSERT_TRUE(roads->CreateStyleOverrideTheme(&over, "Roads"));
    // The nine flags alternate, so swapping two neighbours would change the result. Italic, box,
    // line-through, upper case and expand are expected to be on, while bold and shadow are off.
    EXPECT_TRUE(over->SetTextFont("Arial", 9, kBlack, kWhite, true, false, true, false, true, false, true,
                                  false, true));
    // Arguments are width, pen and colour, and then the unit: true gives image pixels, false gives
    // points. Here that is width 2 with pen 2 in pixels.
    EXPECT_TRUE(over->SetLineStyle(2, 2, kRed, true));
    // Pattern 2 is written as a plain fill colour, without child elements and without an
    // identifier. Compare the later call with pattern 3.
    EXPECT_TRUE(over->SetAreaInterior(2, kBlue, kWhite, false));
    // The border joins the AreaStyle that the interior call began. With false as its last argument
    // the width is in points.
    EXPECT_TRUE(over->SetAreaBorder(1, 3, kBlack, false));
    // Only the low byte of the character code is written: 0x141 & 0xFF is 0x41, the letter A. Halo
    // and border are both asked for and the halo wins. The angle is given in tenths of a degree,
    // so -450 becomes -45.
    EXPECT_TRUE(over->SetFontSymbol("Symbols", 0x141, kBlue, 12, true, true, true, kGreen, false, -450));
    // With both colour flags off the bitmap gets no colour adjustments at all, so the colour
    // passed does not show up in the element.
    EXPECT_TRUE(over->SetBitmapSymbol("pin.bmp", 0x123456, 16, false, false, false));
    // A compatible symbol is written as a font symbol of a fixed family, with the code as its
    // character: 34 is the double quote. It carries no effect attributes.
    EXPECT_TRUE(over->SetCompatibleSymbol(34, kBlack, 8));
    // Though other styles were written since the text font, this line goes into the same text
    // object style, after its FontStyle, and not beside the LineStyle set earlier.
    EXPECT_TRUE(over->SetTextLine(1, 2, kBlack, true));
    // Opacity is a fraction of 255 and contrast and brightness are fractions of 100: 255, 50 and
    // 25 give 1, 0.5 and 0.25. In the grid call below, 51 gives 0.2.
    EXPECT_TRUE(over->SetRasterStyle(true, true, kWhite, 255, 50, 25));
    EXPECT_TRUE(over->SetGridStyle(false, 51, 100, 0));
    // A second interior is appended to the same AreaStyle, giving Interior, LineStyle, Interior.
    // Pattern 3 needs a pattern definition, which takes id8, and the fill refers to it as (#id8).
    // The transparent flag sets the opacity of the white adjustment to 0.
    EXPECT_TRUE(over->SetAreaInterior(3, kRed, kGreen, true));
    over->Release();

    OVWDensityTheme* dots = nullptr;
    ASSERT_TRUE(roads->CreateDensityTheme(&dots, "Population"));
    // Prefix and expression are joined with nothing between them, hence the expected "Dots
    // ofPop_1990". With the null flag false, no nullValue attribute is written and the 0 is
    // ignored.
    EXPECT_TRUE(dots->SetValueExpression("Dots of", "Pop_1990", true, false, 0));
    EXPECT_TRUE(dots->SetValuePerDot(500));
    EXPECT_TRUE(dots->SetDotStyle(32, kRed, 2));
    // No text and the default visibility leave the override element in place but wholly empty.
    EXPECT_TRUE(dots->AddLegendRowOverride(nullptr, true));
    // Binds the client's own number 3 to this theme, id9. The legend made near the end passes 3
    // and gets id9 as its reference.
    dots->RegisterId(3);
    dots->Release();

    OVWUniqueValueTheme* values = nullptr;
    ASSERT_TRUE(roads->CreateUniqueValueTheme(&values, "Streets"));
    // Type 0 makes a string expression here, and the null flag is then written as
    // emptyStringAsNull instead of as a null value.
    EXPECT_TRUE(values->SetValueExpression("By ", "Name", 0, true, true, 0));
    // Codes are mapped to words: 15 gives "all", and in the range theme 1 gives "color". The
    // refused 3 writes nothing, so one base style element is expected.
    EXPECT_TRUE(values->SetBaseStyle(15));
    EXPECT_FALSE(values->SetBaseStyle(3));
    // The SetBin calls carry no index: they style the bin added last, so they must follow their
    // own AddBin.
    EXPECT_TRUE(values->AddBin("Main St", false));
    EXPECT_TRUE(values->SetBinAreaInterior(2, kBlue, kBlack, false));
    EXPECT_TRUE(values->SetBinAreaBorder(1, 2, kBlack, true));
    EXPECT_TRUE(values->AddBin("High St", false));
    // The elements follow the calls here as well: the line comes before the area in this bin.
    EXPECT_TRUE(values->SetBinLineStyle(1, 2, kGreen, true));
    EXPECT_TRUE(values->SetBinAreaInterior(2, kGreen, kBlack, false));
    // A null value with the flag set makes the style for all other values. It stays in the bin set
    // as its last entry and is styled like a bin.
    EXPECT_TRUE(values->AddBin(nullptr, true));
    EXPECT_TRUE(values->SetBinCompatibleSymbol(34, kBlack, 8));
    // Unlike the style setters, this one takes an index, counted from 0 and including the
    // all-others entry. With three entries, 2 is the last one and 5 is refused.
    EXPECT_TRUE(values->AddBinLegendRowOverride(2, "Others", false));
    EXPECT_FALSE(values->AddBinLegendRowOverride(5, "None such", true));
    values->RegisterId(4);
    values->Release();

    OVWRangesTheme* ranges = nullptr;
    ASSERT_TRUE(roads->CreateRangesTheme(&ranges, "Population"));
    // Type 1 is numeric, so the -1 is written as the nullValue attribute.
    EXPECT_TRUE(ranges->SetValueExpression("Ranges by ", "Pop", 1, true, true, -1));
    EXPECT_TRUE(ranges->SetBaseStyle(1));
    // Needs the base style from the line above. Although no border is asked for, the area also
    // gets a default one: black, width 1 in pixels, pen 2.
    EXPECT_TRUE(ranges->SetBaseArea(2, kWhite, kBlack, false));
    EXPECT_TRUE(ranges->SetBaseLineStyle(3, 2, kRed, false));
    // With only the halo flag set and colour 0, the halo is expected as rgb(0,0,0). The shadow is
    // on, and 900 tenths give an angle of 90.
    EXPECT_TRUE(ranges->SetBaseFontSymbol("Symbols", 'A', kRed, 10, false, true, false, 0, true, 900));
    // The first flag controls the white adjustment and the second the one that applies the colour.
    // Both are on, so both opacities are 1; the bin's bitmap further down passes true and false
    // and gets 0 for its colour and 1 for white.
    EXPECT_TRUE(ranges->SetBaseBitmapSymbol("flag.bmp", kRed, 12, true, true, false));
    EXPECT_TRUE(ranges->SetBaseCompatibleSymbol(35, kGreen, 9));
    // Both ends are texts and go into one element, separated by a space: "0 100".
    EXPECT_TRUE(ranges->AddBin("0", "100", false));
    EXPECT_TRUE(ranges->SetBinAreaInterior(2, kRed, kWhite, false));
    EXPECT_TRUE(ranges->SetBinFontSymbol("Symbols", 'B', kRed, 10, false, false, false, 0, false, 0));
    EXPECT_TRUE(ranges->SetBinBitmapSymbol("dot.bmp", kBlue, 8, true, false, false));
    // A bin may stay without any style of its own; the next AddBin simply starts another.
    EXPECT_TRUE(ranges->AddBin("100", "1000", false));
    EXPECT_TRUE(ranges->AddBin(nullptr, nullptr, true));
    // Index 0 reaches back to the first bin, although two entries were added after it.
    EXPECT_TRUE(ranges->AddBinLegendRowOverride(0, "Few", true));
    // Method 3 is written as naturalBreak, a rounding of 0 as "none", and the flag as
    // allowEmptyRanges.
    EXPECT_TRUE(ranges->SetRangeSpread(3, 0, true));
    EXPECT_TRUE(ranges->SetQuantileExpression("Pop", 1, true));
    // This call begins the style constraints that the colour and size settings below are written
    // into, so it has to come before them. The codes become "color", "hsv" and, for the size
    // spread of 32, "log".
    EXPECT_TRUE(ranges->SetStyleSpread(1));
    EXPECT_TRUE(ranges->SetColorSpreadMethod(1));
    EXPECT_TRUE(ranges->AddColorInflection(0, kRed));
    EXPECT_TRUE(ranges->SetSizeSpreadMethod(32));
    ranges->RegisterId(5);
    EXPECT_TRUE(ranges->SetVisible(false));
    ranges->Release();
    roads->Release();

    OVWLabelLayer* labels = nullptr;
    // The layer takes id12. It reaches the layer list only if it gets a source, as the unused
    // layer below shows.
    ASSERT_TRUE(map->CreateLabelLayer(&labels, "Town names"));
    EXPECT_TRUE(labels->SetVisible(true));
    // Starts a source, limited to 500 labels. The setters that follow fill this source until
    // another one is added.
    EXPECT_TRUE(labels->AddLabelSource("Towns", 500));
    EXPECT_TRUE(labels->SetSourceVisibilityRange(true, false, range, kKm, false, true));
    // The label properties depend on this reference: without it they fail, as the last test shows.
    // It comes after the visibility in the file because that was set first.
    EXPECT_TRUE(labels->SetDataSourceRef("Towns"));
    // The third flag is not written as true or false: duplicates that are allowed come out as
    // "all".
    EXPECT_TRUE(labels->SetLabelVisibility(true, false, true, false));
    // Underline and strike-through share one attribute, separated by a space. The expression
    // becomes the label's one string token, and the character limit is written as 2147483647, the
    // largest 32-bit int.
    EXPECT_TRUE(labels->SetLabelText("Arial", 10, kBlack, kWhite, false, true, false, true, false, true, true,
                                     false, false, "Name", nullptr));
    // Succeeds without writing: the expected children go straight from the label text to the
    // callout.
    EXPECT_TRUE(labels->SetLabelReserved(nullptr));
    EXPECT_TRUE(labels->SetLabelCallout(true, "arrow", 1, 2, kBlack, true, nullptr));
    EXPECT_TRUE(labels->SetLabelReferencePosition(nullptr));
    // Position 4 is right and centre, and 3 and -2 are the offsets in pixels. The flag is false,
    // so the angle is written; in the condition's layout it is true, which gives "parallel" and no
    // angle.
    EXPECT_TRUE(labels->SetLabelLayout(4, 0, 3, -2, false, 45, nullptr));
    EXPECT_TRUE(labels->SetLabelBaseSize(true, 50000, nullptr));
    // Writes two expressions, both empty here. The condition's priority below also writes two,
    // each holding 2147483647.
    EXPECT_TRUE(labels->SetLabelPriority(nullptr));
    // The nesting is built from the outside in: the theme list, a theme, its condition list, a
    // condition. The condition setters then fill the condition added last.
    EXPECT_TRUE(labels->BeginLabelThemes());
    EXPECT_TRUE(labels->AddLabelSelectionTheme("Capitals"));
    EXPECT_TRUE(labels->BeginSelectionConditions());
    // The value holds characters that XML reserves. It is checked twice: escaped in the raw file
    // and whole again after parsing.
    EXPECT_TRUE(labels->AddLabelSelectionCondition("County", "Kent & <Surrey>"));
    // The condition passes no expression, so its label text holds just the style, one child
    // instead of the three parts of the base label.
    EXPECT_TRUE(labels->SetConditionLabelText("Arial", 12, kRed, kWhite, false, false, true, false, false,
                                              false, false, true, false, nullptr));
    EXPECT_TRUE(labels->SetConditionLabelReserved());
    EXPECT_TRUE(labels->SetConditionLabelCallout(false, "none", 2, 2, kBlue, false));
    EXPECT_TRUE(labels->SetConditionReferencePoint("Earth Projection 1, 104", 1, 2));
    EXPECT_TRUE(labels->SetConditionLabelLayout(2, 0, 0, 0, true, 0));
    EXPECT_TRUE(labels->SetConditionLabelBaseSize(false, 1000));
    EXPECT_TRUE(labels->SetConditionLabelPriority());
    // A new source is placed before the older ones, so Second is first in the list although it was
    // added last. The path to Towns therefore selects by name and not by position.
    EXPECT_TRUE(labels->AddLabelSource("Second", 10));
    labels->Release();
    // A label layer left without a source leaves nothing.
    OVWLabelLayer* unused = nullptr;
    // Nothing of this layer is written, but it still uses up an identifier: the selection theme
    // has id13 and the next layer has id15.
    ASSERT_TRUE(map->CreateLabelLayer2(&unused, "Unused"));
    unused->Release();

    OVWGraduatedSymbolTheme* sizes = nullptr;
    // The layer takes id15 and the theme element inside it takes id17.
    ASSERT_TRUE(map->CreateGraduatedSymbolTheme(&sizes, "Sizes"));
    EXPECT_TRUE(sizes->SetDataSourceRef("Towns"));
    // The first number is the map scale and the second the data value drawn at that size.
    EXPECT_TRUE(sizes->SetSizeAt(50000, 1000));
    // The first argument chooses between the positive and the negative symbol. The three overloads
    // draw a compatible symbol, a font character and a bitmap; repeated positive symbols are
    // appended in call order.
    EXPECT_TRUE(sizes->AddSymbol(true, 34, kBlue, 24.0));
    EXPECT_TRUE(sizes->AddSymbol(false, "Symbols", 66, kRed, 18, false, false, false, 0, true, 0));
    // The last flag asks for the bitmap's own size, so the height is written as "native" and not
    // as 12.
    EXPECT_TRUE(sizes->AddSymbol(true, "pin.bmp", kBlue, 12, true, false, true));
    // Here 16 is written as "const"; the bar theme's 0 becomes "sqrt" and the pie theme's 32
    // becomes "log". The refused 1 leaves the one graduation element as it was.
    EXPECT_TRUE(sizes->SetGraduation(16));
    EXPECT_FALSE(sizes->SetGraduation(1));
    EXPECT_TRUE(sizes->SetValueExpression("Population", true, false, 0));
    EXPECT_TRUE(sizes->AddLegendRowOverride(1, "Big", false));
    sizes->RegisterId(7);
    EXPECT_TRUE(sizes->SetVisible(true));
    sizes->Release();

    OVWBarTheme* bars = nullptr;
    // The count fixes how many bar definitions exist from the start, so valid indexes are 0 to 2.
    ASSERT_TRUE(map->CreateBarTheme(&bars, 3, "Bars"));
    EXPECT_TRUE(bars->SetDataSourceRef("Towns"));
    // A second call appends another reference but does not make a second theme: two DataSourceRef
    // elements and one FeatureBarTheme are expected.
    EXPECT_TRUE(bars->SetDataSourceRef("Towns"));
    // 1e6 must come out as 1000000 and not in exponent form.
    EXPECT_TRUE(bars->SetSizeAt(1e6, 500));
    EXPECT_TRUE(bars->SetGraduation(0));
    // Height comes first, then width, both in the unit given.
    EXPECT_TRUE(bars->SetBarSize(0.5, 0.25, kInch));
    EXPECT_TRUE(bars->SetBarLayout(false, false, true, 3, 2));
    // The pen is set before the fill, so the frame's style holds the line first and the interior
    // second, the reverse of an area whose interior is set first.
    EXPECT_TRUE(bars->SetFramePen(1, 2, kBlack, true));
    EXPECT_TRUE(bars->SetFrameFill(true, 2, kWhite, kBlack, false));
    EXPECT_TRUE(bars->SetBarExpression(0, "Pop_1990", true, false, 0));
    // With the first flag false the text is an expression and not a column name, so it goes into
    // OrvaneNumericExpression instead of AttributeName.
    EXPECT_TRUE(bars->SetBarExpression(1, "Pop_2000 * 2", false, true, -9999));
    EXPECT_TRUE(bars->SetBarStyle(1, 2, kBlue, kBlack, false));
    EXPECT_TRUE(bars->AddBarLegendRowOverride(2, "Third", true));
    // One past the last bar: refused, and the list still holds three definitions.
    EXPECT_FALSE(bars->SetBarExpression(3, "Pop", true, false, 0));
    bars->RegisterId(8);
    bars->Release();

    OVWPieTheme* pies = nullptr;
    ASSERT_TRUE(map->CreatePieTheme(&pies, 2, "Pies"));
    EXPECT_TRUE(pies->SetDataSourceRef("Towns"));
    EXPECT_TRUE(pies->SetSizeAt(25000, 10));
    // As in the symbol theme, the accepted code is followed by a refused one, and one graduation
    // element must remain.
    EXPECT_TRUE(pies->SetGraduation(32));
    EXPECT_FALSE(pies->SetGraduation(8));
    EXPECT_TRUE(pies->SetDiameter(0.4, kInch));
    // The start angle expected for this call is -90, not the 45 passed in, together with a pie
    // area of "half" and a clockwise direction.
    EXPECT_TRUE(pies->SetPieLayout(true, true, true, 45, 1, 3));
    EXPECT_TRUE(pies->SetWedgeExpression(0, "A", true, false, 0));
    // Pattern 3 takes id23 for its definition, before the theme element gets its own id24. The
    // theme's number is therefore not the one that its place in the call order suggests.
    EXPECT_TRUE(pies->SetWedgeStyle(1, 3, kBlue, kWhite, true, 1, 2, kBlack, true));
    EXPECT_TRUE(pies->AddWedgeLegendRowOverride(0, "A", true));
    pies->RegisterId(9);
    pies->Release();

    // A theme legend needs a map legend to go into, so the first attempt fails and leaves the
    // pointer null.
    OVWThemeLegend* early = nullptr;
    EXPECT_FALSE(map->CreateModifierThemeLegend(&early));
    EXPECT_EQ(early, nullptr);
    // Two map legends are made to show which one is used: the theme legends go into the second,
    // and the first keeps an empty list.
    EXPECT_TRUE(map->AddMapLegend());
    EXPECT_TRUE(map->AddMapLegend());
    OVWThemeLegend* legend = nullptr;
    ASSERT_TRUE(map->CreateModifierThemeLegend(&legend));
    // 3 is the number registered by the dot density theme, so the reference is written as id9.
    EXPECT_TRUE(legend->SetProperties(3, true, false, false, false));
    EXPECT_TRUE(legend->SetCounts(true, false));
    EXPECT_TRUE(legend->SetTitle("Population & <dots>", "Arial", 10, kBlack, kWhite, false, true, false,
                                 false, false, false, false, false, false));
    // Titles accumulate too: the second call adds another LegendTitle, and the first keeps its
    // text.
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
    // No theme was registered as 42. The call still succeeds, and the ref attribute is present but
    // empty.
    EXPECT_TRUE(objects->SetProperties(42, false, true, true, true));
    objects->Release();
    map->Release();
    // The themes, layers and map definition have been released by now, so the file must not depend
    // on their handles staying open.
    ASSERT_TRUE(doc->Save());
    lib_.destroy(doc);

    // Escaping can be seen only in the raw text, because the XPath checks get values that the
    // parser has already unescaped.
    const std::string text = OrvTestReadFile(path);
    // Texts reach the file escaped.
    EXPECT_TRUE(TextHas(text, "Kent &amp; &lt;Surrey&gt;")) << text;
    EXPECT_TRUE(TextHas(text, "wms?a=1&amp;b=2"));

    // The paths build on one another and are put into the cases by name. Most rely on there being
    // a single element of their kind in the document; a second map definition or feature layer
    // would make them match more than one node.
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
    // Needs no index because the unused label layer left no element behind.
    const std::string ll = md + "/o:LayerList/o:LabelLayer";
    const std::string src = ll + "/o:LabelSourceList/o:LabelSource[@name='Towns']";
    const std::string lp = src + "/o:BaseLabelProperties/o:LabelProperties";
    const std::string cond = src +
                             "/o:LabelThemeList/o:LabelSelectionTheme/o:LabelSelectionConditionList/"
                             "o:LabelSelectionCondition";
    const std::string cp = cond + "/o:LabelProperties";
    // The three object theme layers share an element name, so each is chosen by its name
    // attribute.
    const std::string gs = md + "/o:LayerList/o:ObjectThemeLayer[@name='Sizes']";
    const std::string gt = gs + "/o:FeatureGraduatedSymbolTheme";
    const std::string bt = md + "/o:LayerList/o:ObjectThemeLayer[@name='Bars']";
    const std::string bf = bt + "/o:FeatureBarTheme";
    const std::string pt = md + "/o:LayerList/o:ObjectThemeLayer[@name='Pies']";
    const std::string pf = pt + "/o:FeaturePieTheme";
    // The second legend set is named outright: it is the one that received the theme legends.
    const std::string leg = md + "/o:MapLegendSet[2]/o:MapLegend/o:LegendList";
    // Each $name stands for one of the paths listed after the text, and no name is the beginning
    // of another, so replacing one cannot damage a longer one. Lines starting with # are headings.
    // Joined values separated by | or a comma check several attributes, or the order of child
    // elements, in a single case.
    const std::string cases = OvwCases(
        R"(
        # Data sources, each once, under its kind's element.
        4 <- count($ds/*)
        TABFileDataSourceDefinition <- local-name($ds/*[1])
        RasterFileDataSourceDefinition <- local-name($ds/*[2])
        GridFileDataSourceDefinition <- local-name($ds/*[3])
        WMSDataSourceDefinition <- local-name($ds/*[4])
        false <- string($ds/*[1]/@readOnly)
        true <- string($ds/*[2]/@readOnly)
        Towns <- string($ds/*[1]/*[1][self::o:DataSourceName])
        /data/towns.tab <- string($ds/*[1]/*[2][self::o:FileName])
        http://127.0.0.1/wms?a=1&b=2 <- string($ds/*[4]/o:FileName)
        # Identifiers in call order across every kind.
        id1 <- string($ds/*[1]/@id)
        id2 <- string($ds/*[2]/@id)
        id3 <- string($ds/*[3]/@id)
        id4 <- string($ds/*[4]/@id)
        id5 <- string($md/@id)
        id6 <- string($fl/@id)
        id7 <- string($so/@id)
        id8 <- string($cs/o:AreaStyle/o:Interior[2]/o:Defs/o:Pattern/@id)
        id9 <- string($dd/@id)
        id10 <- string($iv/@id)
        id11 <- string($rt/@id)
        id12 <- string($ll/@id)
        id13 <- string($src/o:LabelThemeList/o:LabelSelectionTheme/@id)
        id15 <- string($gs/@id)
        id17 <- string($gt/@id)
        id18 <- string($bt/@id)
        id20 <- string($bf/@id)
        id21 <- string($pt/@id)
        id23 <- string($pf/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/o:Interior/o:Defs/o:Pattern/@id)
        id24 <- string($pf/@id)
        id25 <- string($md/o:MapLegendSet[1]/o:MapLegend/@id)
        id26 <- string($md/o:MapLegendSet[2]/o:MapLegend/@id)
        # The map definition and its display conditions, in call order.
        id5 <- string(/o:WorkSpace/o:MapDefinitionSet/@defaultMapDefinition)
        Britain <- string($md/@name)
        Britain map <- string($md/@alias)
        orvane:imagesize pixel <- string($dc/o:MapSize/@uom)
        640 <- string($dc/o:MapSize/o:ImageWidth)
        480 <- string($dc/o:MapSize/o:ImageHeight)
        preserveZoom <- string($dc/o:ResizeMethod[1])
        preserveScale <- string($dc/o:ResizeMethod[2])
        orvane:coordsys Earth Projection 1, 104 <- string($dc/o:DisplayCoordSys/o:SRSName)
        ZoomAndCenter <- local-name($dc/*[last()])
        1650 <- string($dc/o:ZoomAndCenter/o:MapZoom)
        orvane:length km <- string($dc/o:ZoomAndCenter/o:MapZoom/@uom)
        orvane:coordsys Earth Projection 1, 104 <- string($dc/o:ZoomAndCenter/gml:Point/@srsName)
        1.000000,2.000000 <- string($dc/o:ZoomAndCenter/gml:Point/gml:coordinates)
        # The feature layer.
        Roads id6 <- string($fl/@alias)
        unknown <- string($fl/@volatile)
        id1 <- string($fl/o:DataSourceRef/@ref)
        2 <- count($fl/o:Visibility)
        0 <- count($fl/o:Visibility[1]/*)
        true <- string($fl/o:Visibility[2]/o:VisibleRange/@enabled)
        0.000000 100000.000000 <- string($fl/o:Visibility[2]/o:VisibleRange/o:ZoomRange)
        orvane:length m <- string($fl/o:Visibility[2]/o:VisibleRange/o:ZoomRange/@uom)
        true <- string($fl/o:Visibility[2]/o:VisibleRange/o:ZoomRange/@minInclusive)
        false <- string($fl/o:Visibility[2]/o:VisibleRange/o:ZoomRange/@maxInclusive)
        FeatureStyleModifierThemeList <- local-name($fl/*[last()])
        # The style override and its style elements.
        Roads id7 <- string($so/@alias)
        OrvaneTextObjectStyle <- local-name($cs/*[1])
        FontStyle <- local-name($cs/o:OrvaneTextObjectStyle/*[1])
        LineStyle <- local-name($cs/o:OrvaneTextObjectStyle/*[2])
        1 <- count($cs/o:AreaStyle)
        Interior,LineStyle,Interior <- concat(local-name($cs/o:AreaStyle/*[1]), ',', local-name($cs/o:AreaStyle/*[2]), ',', local-name($cs/o:AreaStyle/*[3]))
        rgb(255,0,0) <- string($cs/o:LineStyle/@stroke)
        1 <- string($cs/o:LineStyle/@stroke-opacity)
        2 <- string($cs/o:LineStyle/@width)
        orvane:imagesize pixel <- string($cs/o:LineStyle/@width-unit)
        orvane:pen 2 <- string($cs/o:LineStyle/o:Pen)
        orvane:length pt <- string($cs/o:AreaStyle/o:LineStyle/@width-unit)
        orvane:pen 3 <- string($cs/o:AreaStyle/o:LineStyle/o:Pen)
        rgb(0,0,255) <- string($cs/o:AreaStyle/o:Interior[1]/@fill)
        1 <- string($cs/o:AreaStyle/o:Interior[1]/@fill-opacity)
        0 <- count($cs/o:AreaStyle/o:Interior[1]/*)
        (#id8) <- string($cs/o:AreaStyle/o:Interior[2]/@fill)
        orvane:brush 3 <- string($cs/o:AreaStyle/o:Interior[2]/o:Defs/o:Pattern/o:Bitmap/@uri)
        nonWhite|rgb(255,0,0)|1 <- concat($cs/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[1]/@color-1, '|',$cs/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[1]/@color-2, '|',$cs/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[1]/@opacity)
        rgb(255,255,255)|rgb(0,255,0)|0 <- concat($cs/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[2]/@color-1, '|',$cs/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[2]/@color-2, '|',$cs/o:AreaStyle/o:Interior[2]//o:ColorAdjustment[2]/@opacity)
        # The font symbol: its low byte, the halo over the border, the rotation in degrees.
        A <- string($cs/o:PointStyle[1]/o:FontSymbol/@text)
        12 <- string($cs/o:PointStyle[1]/o:FontSymbol/@size)
        orvane:length pt <- string($cs/o:PointStyle[1]/o:FontSymbol/@size-unit)
        Symbols <- string($cs/o:PointStyle[1]/o:FontSymbol/@family)
        bold <- string($cs/o:PointStyle[1]/o:FontSymbol/@font-weight)
        halo <- string($cs/o:PointStyle[1]/o:FontSymbol/@effect-type)
        rgb(0,255,0) <- string($cs/o:PointStyle[1]/o:FontSymbol/@effect)
        -45 <- string($cs/o:PointStyle[1]/o:FontSymbol/@angle)
        orvane:angle deg <- string($cs/o:PointStyle[1]/o:FontSymbol/@angle-unit)
        pin.bmp <- string($cs/o:PointStyle[2]/o:Bitmap/@uri)
        16 <- string($cs/o:PointStyle[2]/o:Bitmap/@height)
        orvane:length pt <- string($cs/o:PointStyle[2]/o:Bitmap/@unit)
        0 <- count($cs/o:PointStyle[2]/o:Bitmap/*)
        Orvane 3.0 Compatible <- string($cs/o:PointStyle[3]/o:FontSymbol/@family)
        " <- string($cs/o:PointStyle[3]/o:FontSymbol/@text)
        false <- boolean($cs/o:PointStyle[3]/o:FontSymbol/@effect-type)
        # The text font in the order of its attributes.
        9|orvane:length pt|rgb(0,0,0)|1|Arial|italic|rgb(255,255,255)|1|box|normal|line-through|upper|false|true <- concat($cs/o:OrvaneTextObjectStyle/o:FontStyle/@size,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@size-unit,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@stroke,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@stroke-opacity,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@family,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@font-style,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@effect,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@effect-opacity,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@effect-type,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@font-weight,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@text-decoration,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@text-case,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@shadow,'|',$cs/o:OrvaneTextObjectStyle/o:FontStyle/@expand)
        # Raster and grid styles: fractions of 100 and 255.
        0.5|0.25|1|true|true|rgb(255,255,255) <- concat($cs/o:RasterStyle/@contrast,'|',$cs/o:RasterStyle/@brightness,'|',$cs/o:RasterStyle/@opacity,'|',$cs/o:RasterStyle/@grayscale,'|',$cs/o:RasterStyle/@transparent,'|',$cs/o:RasterStyle/@transparent-color)
        1|0|0.2|false <- concat($cs/o:GridStyle/@contrast,'|',$cs/o:GridStyle/@brightness,'|',$cs/o:GridStyle/@opacity,'|',$cs/o:GridStyle/@grayscale)
        # The dot density theme.
        Dots ofPop_1990 <- string($dd/@name)
        Population id9 <- string($dd/@alias)
        Pop_1990 <- string($dd/o:DensityValueExpression/o:NumericValueExpression/o:AttributeName)
        false <- boolean($dd/o:DensityValueExpression/o:NumericValueExpression/@nullValue)
        500 <- string($dd/o:ValuePerDot)
        Orvane 3.0 Compatible <- string($dd/o:DotStyle/o:PointStyle/o:FontSymbol/@family)
        rgb(255,0,0) <- string($dd/o:DotStyle/o:PointStyle/o:FontSymbol/@stroke)
        0 <- count($dd/o:LegendRowOverride/@* | $dd/o:LegendRowOverride/node())
        # The individual value theme and its bins.
        By Name <- string($iv/@name)
        Streets id10 <- string($iv/@alias)
        true <- string($iv/o:IndividualValueExpression/o:StringValueExpression/@emptyStringAsNull)
        Name <- string($iv/o:IndividualValueExpression/o:StringValueExpression/o:AttributeName)
        1 <- count($iv/o:IndividualValueBaseStyle)
        all <- string($iv/o:IndividualValueBaseStyle/@applyStylePart)
        3 <- count($iv/o:IndividualValueBinSet/*)
        Main St <- string($iv/o:IndividualValueBinSet/o:IndividualValueBin[1]/o:StringValue)
        1 <- count($iv/o:IndividualValueBinSet/o:IndividualValueBin[1]/o:CompositeStyle/o:AreaStyle)
        Interior,LineStyle <- concat(local-name($iv/o:IndividualValueBinSet/o:IndividualValueBin[1]/o:CompositeStyle/o:AreaStyle/*[1]),',',local-name($iv/o:IndividualValueBinSet/o:IndividualValueBin[1]/o:CompositeStyle/o:AreaStyle/*[2]))
        LineStyle,AreaStyle <- concat(local-name($iv/o:IndividualValueBinSet/o:IndividualValueBin[2]/o:CompositeStyle/*[1]),',',local-name($iv/o:IndividualValueBinSet/o:IndividualValueBin[2]/o:CompositeStyle/*[2]))
        AllOthersStyle <- local-name($iv/o:IndividualValueBinSet/*[3])
        PointStyle <- local-name($iv/o:IndividualValueBinSet/o:AllOthersStyle/o:CompositeStyle/*)
        0|Others <- concat($iv/o:IndividualValueBinSet/o:AllOthersStyle/o:LegendRowOverride/@visible,'|',$iv/o:IndividualValueBinSet/o:AllOthersStyle/o:LegendRowOverride/o:Text)
        # The range theme: base style, bins and the classification settings.
        Ranges by Pop <- string($rt/@name)
        Population id11 <- string($rt/@alias)
        -1 <- string($rt/o:RangeValueExpression/o:NumericValueExpression/@nullValue)
        color <- string($rt/o:RangeThemeBaseStyle/@applyStylePart)
        AreaStyle,LineStyle,PointStyle,PointStyle,PointStyle <- concat(local-name($rt/o:RangeThemeBaseStyle/*[1]),',',local-name($rt/o:RangeThemeBaseStyle/*[2]),',',local-name($rt/o:RangeThemeBaseStyle/*[3]),',',local-name($rt/o:RangeThemeBaseStyle/*[4]),',',local-name($rt/o:RangeThemeBaseStyle/*[5]))
        rgb(0,0,0)|1|orvane:imagesize pixel|orvane:pen 2 <- concat($rt/o:RangeThemeBaseStyle/o:AreaStyle/o:LineStyle/@stroke,'|',$rt/o:RangeThemeBaseStyle/o:AreaStyle/o:LineStyle/@width,'|',$rt/o:RangeThemeBaseStyle/o:AreaStyle/o:LineStyle/@width-unit,'|',$rt/o:RangeThemeBaseStyle/o:AreaStyle/o:LineStyle/o:Pen)
        halo|rgb(0,0,0)|true|90 <- concat($rt/o:RangeThemeBaseStyle/o:PointStyle[1]/o:FontSymbol/@effect-type,'|',$rt/o:RangeThemeBaseStyle/o:PointStyle[1]/o:FontSymbol/@effect,'|',$rt/o:RangeThemeBaseStyle/o:PointStyle[1]/o:FontSymbol/@shadow,'|',$rt/o:RangeThemeBaseStyle/o:PointStyle[1]/o:FontSymbol/@angle)
        rgb(255,0,0)|1|rgb(255,255,255)|1 <- concat($rt/o:RangeThemeBaseStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[1]/@color-2,'|',$rt/o:RangeThemeBaseStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[1]/@opacity,'|',$rt/o:RangeThemeBaseStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[2]/@color-2,'|',$rt/o:RangeThemeBaseStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[2]/@opacity)
        0 100 <- string($rt/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:NumericRange)
        100 1000 <- string($rt/o:RangeThemeBinSet/o:RangeThemeBin[2]/o:NumericRange)
        AllOthersStyle <- local-name($rt/o:RangeThemeBinSet/*[3])
        AreaStyle,PointStyle,PointStyle <- concat(local-name($rt/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/*[1]),',',local-name($rt/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/*[2]),',',local-name($rt/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/*[3]))
        0|1 <- concat($rt/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[1]/@opacity,'|',$rt/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:CompositeStyle/o:PointStyle[2]/o:Bitmap/o:ColorAdjustmentSet/o:ColorAdjustment[2]/@opacity)
        Few <- string($rt/o:RangeThemeBinSet/o:RangeThemeBin[1]/o:LegendRowOverride/o:Text)
        naturalBreak|true <- concat($rt/o:RangeThemeBinValueConstraints/o:RangeSpreadMethod,'|',$rt/o:RangeThemeBinValueConstraints/o:RangeSpreadMethod/@allowEmptyRanges)
        none <- string($rt/o:RangeThemeBinValueConstraints/o:RoundTo)
        Pop <- string($rt/o:RangeThemeBinValueConstraints/o:QuantileExpression/o:AttributeName)
        color <- string($rt/o:RangeThemeBinStyleConstraints/@spreadMethod)
        hsv <- string($rt/o:RangeThemeBinStyleConstraints/o:ColorSpreadMethod)
        0|rgb(255,0,0) <- concat($rt/o:RangeThemeBinStyleConstraints/o:ColorSpreadInflection/@index,'|',$rt/o:RangeThemeBinStyleConstraints/o:ColorSpreadInflection/@color)
        log <- string($rt/o:RangeThemeBinStyleConstraints/o:SizeSpreadMethod)
        false <- string($rt/o:Visibility/@visible)
        # The label layer: its sources, the newest first, and their properties.
        Town names id12 <- string($ll/@alias)
        Visibility <- local-name($ll/*[1])
        Second,Towns <- concat($ll/o:LabelSourceList/o:LabelSource[1]/@name,',',$ll/o:LabelSourceList/o:LabelSource[2]/@name)
        500 <- string($src/@maxLabels)
        Visibility,DataSourceRef,BaseLabelProperties,LabelThemeList <- concat(local-name($src/*[1]),',',local-name($src/*[2]),',',local-name($src/*[3]),',',local-name($src/*[4]))
        orvane:length km <- string($src/o:Visibility/o:VisibleRange/o:ZoomRange/@uom)
        id1 <- string($src/o:DataSourceRef/@ref)
        LabelVisibility,LabelText,LabelCallout,LabelReferencePosition,LabelLayout,LabelBaseSize,LabelPriority <- concat(local-name($lp/*[1]),',',local-name($lp/*[2]),',',local-name($lp/*[3]),',',local-name($lp/*[4]),',',local-name($lp/*[5]),',',local-name($lp/*[6]),',',local-name($lp/*[7]))
        true|false|all|false <- concat($lp/o:LabelVisibility/@visible,'|',$lp/o:LabelVisibility/@allowOverlap,'|',$lp/o:LabelVisibility/@allowDuplicates,'|',$lp/o:LabelVisibility/@allowOutOfView)
        right <- string($lp/o:LabelText/@justification)
        halo|underline line-through|bold <- concat($lp/o:LabelText/o:BaseLabelStyle/o:FontStyle/@effect-type,'|',$lp/o:LabelText/o:BaseLabelStyle/o:FontStyle/@text-decoration,'|',$lp/o:LabelText/o:BaseLabelStyle/o:FontStyle/@font-weight)
        Name <- string($lp/o:LabelText/o:StringTokenList/o:StringToken/o:StringValueExpression/o:AttributeName)
        2147483647|1 <- concat($lp/o:LabelText/o:LabelCharacterLimit,'|',$lp/o:LabelText/o:LabelCharacterLimit/@spacing)
        true|arrow|orvane:imagesize pixel <- concat($lp/o:LabelCallout/@visible,'|',$lp/o:LabelCallout/@end,'|',$lp/o:LabelCallout/o:LineStyle/@width-unit)
        outOfView|0 <- concat($lp/o:LabelReferencePosition/@recalculate,'|',$lp/o:LabelReferencePosition/o:LineLabelPositionInterval)
        right|center|orvane:imagesize pixel|3|-2 <- concat($lp/o:LabelLayout/o:Alignment/o:HorizontalAlignment,'|',$lp/o:LabelLayout/o:Alignment/o:VerticalAlignment,'|',$lp/o:LabelLayout/o:Offset/@uom,'|',$lp/o:LabelLayout/o:Offset/o:XOffset,'|',$lp/o:LabelLayout/o:Offset/o:YOffset)
        45.000000|orvane:angle deg|referencePoint <- concat($lp/o:LabelLayout/o:LabelAngle,'|',$lp/o:LabelLayout/o:LabelAngle/@uom,'|',$lp/o:LabelLayout/o:LabelAngle/@origin)
        true|50000.000000 <- concat($lp/o:LabelBaseSize/@useScale,'|',$lp/o:LabelBaseSize/o:MapScale)
        2 <- count($lp/o:LabelPriority/*/o:NumericValueExpression/o:OrvaneNumericExpression[.=''])
        # The selection theme and its condition.
        Capitals|Capitals|true <- concat($src/o:LabelThemeList/o:LabelSelectionTheme/@name,'|',$src/o:LabelThemeList/o:LabelSelectionTheme/@alias,'|',$src/o:LabelThemeList/o:LabelSelectionTheme/o:Visibility/@visible)
        County|orvane:op eq|Kent & <Surrey> <- concat($cond/o:StringFilter/o:StringValueExpression/o:AttributeName,'|',$cond/o:StringFilter/o:Operator,'|',$cond/o:StringFilter/o:StringValue)
        LabelVisibility,LabelText,LabelCallout,LabelReferencePosition,LabelLayout,LabelBaseSize,LabelPriority <- concat(local-name($cp/*[1]),',',local-name($cp/*[2]),',',local-name($cp/*[3]),',',local-name($cp/*[4]),',',local-name($cp/*[5]),',',local-name($cp/*[6]),',',local-name($cp/*[7]))
        1 <- count($cp/o:LabelText/*)
        orvane:coordsys Earth Projection 1, 104|1.000000,2.000000 <- concat($cp/o:LabelReferencePosition/gml:Point/@srsName,'|',$cp/o:LabelReferencePosition/gml:Point/gml:coordinates)
        parallel|0 <- concat($cp/o:LabelLayout/o:LabelRelativeOrientation,'|',count($cp/o:LabelLayout/o:LabelAngle))
        center|bottom <- concat($cp/o:LabelLayout/o:Alignment/o:HorizontalAlignment,'|',$cp/o:LabelLayout/o:Alignment/o:VerticalAlignment)
        2 <- count($cp/o:LabelPriority/*/o:NumericValueExpression/o:OrvaneNumericExpression[.='2147483647'])
        # The label layer that never had a source is gone.
        0 <- count($md/o:LayerList/o:LabelLayer[@name='Unused'])
        # Layers and theme layers in creation order.
        FeatureLayer,LabelLayer,ObjectThemeLayer,ObjectThemeLayer,ObjectThemeLayer <- concat(local-name($md/o:LayerList/*[1]),',',local-name($md/o:LayerList/*[2]),',',local-name($md/o:LayerList/*[3]),',',local-name($md/o:LayerList/*[4]),',',local-name($md/o:LayerList/*[5]))
        # The graduated symbol theme.
        Sizes id15 <- string($gs/@alias)
        DataSourceRef,FeatureGraduatedSymbolTheme,Visibility <- concat(local-name($gs/*[1]),',',local-name($gs/*[2]),',',local-name($gs/*[3]))
        center|center <- concat($gt/o:Alignment/o:HorizontalAlignment,'|',$gt/o:Alignment/o:VerticalAlignment)
        false <- string($gt/o:SymbolBaseSize/@useScale)
        MapScale,DataValueAtSize,PositiveSymbol,NegativeSymbol,PositiveSymbol,SymbolGraduation <- concat(local-name($gt/o:SymbolBaseSize/*[1]),',',local-name($gt/o:SymbolBaseSize/*[2]),',',local-name($gt/o:SymbolBaseSize/*[3]),',',local-name($gt/o:SymbolBaseSize/*[4]),',',local-name($gt/o:SymbolBaseSize/*[5]),',',local-name($gt/o:SymbolBaseSize/*[6]))
        50000|1000 <- concat($gt/o:SymbolBaseSize/o:MapScale,'|',$gt/o:SymbolBaseSize/o:DataValueAtSize)
        true <- string($gt/o:SymbolBaseSize/o:NegativeSymbol/@visible)
        native <- string($gt/o:SymbolBaseSize/o:PositiveSymbol[2]/o:PointStyle/o:Bitmap/@height)
        const <- string($gt/o:SymbolBaseSize/o:SymbolGraduation)
        1 <- count($gt/o:SymbolBaseSize/o:SymbolGraduation)
        Alignment,SymbolBaseSize,SymbolLayout,NumericValueExpression,SymbolLegendRowOverrideSet <- concat(local-name($gt/*[1]),',',local-name($gt/*[2]),',',local-name($gt/*[3]),',',local-name($gt/*[4]),',',local-name($gt/*[5]))
        Population|false <- concat($gt/o:NumericValueExpression/o:AttributeName,'|',boolean($gt/o:NumericValueExpression/@nullValue))
        1|0|Big <- concat($gt/o:SymbolLegendRowOverrideSet/o:SymbolLegendRowOverride/@row,'|',$gt/o:SymbolLegendRowOverrideSet/o:SymbolLegendRowOverride/@visible,'|',$gt/o:SymbolLegendRowOverrideSet/o:SymbolLegendRowOverride/o:Text)
        # The bar chart theme.
        2|1 <- concat(count($bt/o:DataSourceRef),'|',count($bt/o:FeatureBarTheme))
        Alignment,BarBaseSize,BarLayout,BarFrame,BarDefinitionList <- concat(local-name($bf/*[1]),',',local-name($bf/*[2]),',',local-name($bf/*[3]),',',local-name($bf/*[4]),',',local-name($bf/*[5]))
        center|top <- concat($bf/o:Alignment/o:HorizontalAlignment,'|',$bf/o:Alignment/o:VerticalAlignment)
        1 <- string($bf/o:BarBaseSize/@useScale)
        MapScale,DataValueAtSize,BarGraduation,Height,Width <- concat(local-name($bf/o:BarBaseSize/*[1]),',',local-name($bf/o:BarBaseSize/*[2]),',',local-name($bf/o:BarBaseSize/*[3]),',',local-name($bf/o:BarBaseSize/*[4]),',',local-name($bf/o:BarBaseSize/*[5]))
        1000000|sqrt|0.5|0.25|orvane:length in <- concat($bf/o:BarBaseSize/o:MapScale,'|',$bf/o:BarBaseSize/o:BarGraduation,'|',$bf/o:BarBaseSize/o:Height,'|',$bf/o:BarBaseSize/o:Width,'|',$bf/o:BarBaseSize/o:Width/@uom)
        180|degrees|1|rightToLeft <- concat($bf/o:BarLayout/o:BarBaselineAngle,'|',$bf/o:BarLayout/o:BarBaselineAngle/@uom,'|',$bf/o:BarLayout/o:SideBySideBars/@independentSize,'|',$bf/o:BarLayout/o:SideBySideBars/@order)
        1|LineStyle,Interior <- concat($bf/o:BarFrame/@visible,'|',local-name($bf/o:BarFrame/o:AreaStyle/*[1]),',',local-name($bf/o:BarFrame/o:AreaStyle/*[2]))
        3 <- count($bf/o:BarDefinitionList/o:BarDefinition)
        Pop_1990 <- string($bf/o:BarDefinitionList/o:BarDefinition[1]/o:NumericValueExpression/o:AttributeName)
        -9999|Pop_2000 * 2 <- concat($bf/o:BarDefinitionList/o:BarDefinition[2]/o:NumericValueExpression/@nullValue,'|',$bf/o:BarDefinitionList/o:BarDefinition[2]/o:NumericValueExpression/o:OrvaneNumericExpression)
        rgb(0,0,255) <- string($bf/o:BarDefinitionList/o:BarDefinition[2]/o:AreaStyle/o:Interior/@fill)
        Third|false <- concat($bf/o:BarDefinitionList/o:BarDefinition[3]/o:LegendRowOverride/o:Text,'|',boolean($bf/o:BarDefinitionList/o:BarDefinition[3]/o:LegendRowOverride/@visible))
        # The pie chart theme.
        Alignment,PieBaseSize,PieLayout,WedgeDefinitionList <- concat(local-name($pf/*[1]),',',local-name($pf/*[2]),',',local-name($pf/*[3]),',',local-name($pf/*[4]))
        right|center <- concat($pf/o:Alignment/o:HorizontalAlignment,'|',$pf/o:Alignment/o:VerticalAlignment)
        1|25000|10|log|0.4|orvane:length in <- concat($pf/o:PieBaseSize/@useScale,'|',$pf/o:PieBaseSize/o:MapScale,'|',$pf/o:PieBaseSize/o:DataValueAtSize,'|',$pf/o:PieBaseSize/o:PieGraduation,'|',$pf/o:PieBaseSize/o:Diameter,'|',$pf/o:PieBaseSize/o:Diameter/@uom)
        1 <- count($pf/o:PieBaseSize/o:PieGraduation)
        1|-90|degrees|clockwise|half <- concat($pf/o:PieLayout/@graduatedSize,'|',$pf/o:PieLayout/o:PieStartAngle,'|',$pf/o:PieLayout/o:PieStartAngle/@uom,'|',$pf/o:PieLayout/o:PieDirection,'|',$pf/o:PieLayout/o:PieArea)
        2 <- count($pf/o:WedgeDefinitionList/o:WedgeDefinition)
        A|A <- concat($pf/o:WedgeDefinitionList/o:WedgeDefinition[1]/o:NumericValueExpression/o:AttributeName,'|',$pf/o:WedgeDefinitionList/o:WedgeDefinition[1]/o:LegendRowOverride/o:Text)
        LineStyle,Interior|orvane:brush 3|0 <- concat(local-name($pf/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/*[1]),',',local-name($pf/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/*[2]),'|',$pf/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/o:Interior/o:Defs/o:Pattern/o:Bitmap/@uri,'|',$pf/o:WedgeDefinitionList/o:WedgeDefinition[2]/o:AreaStyle/o:Interior//o:ColorAdjustment[2]/@opacity)
        # Map legends and their theme legends.
        2 <- count($md/o:MapLegendSet)
        MapLegend|MapLegendid25|1 <- concat($md/o:MapLegendSet[1]/o:MapLegend/@name,'|',$md/o:MapLegendSet[1]/o:MapLegend/@alias,'|',$md/o:MapLegendSet[1]/o:MapLegend/@autoLayout)
        LegendList,LegendLayout <- concat(local-name($md/o:MapLegendSet[1]/o:MapLegend/*[1]),',',local-name($md/o:MapLegendSet[1]/o:MapLegend/*[2]))
        orvane:imagesize pixel|0|0 <- concat($md/o:MapLegendSet[1]/o:MapLegend/o:LegendLayout/o:LegendFrameSpacing/@uom,'|',$md/o:MapLegendSet[1]/o:MapLegend/o:LegendLayout/o:LegendFrameSpacing/o:VerticalSpacing,'|',$md/o:MapLegendSet[1]/o:MapLegend/o:LegendLayout/o:LegendFrameSpacing/o:HorizontalSpacing)
        0 <- count($md/o:MapLegendSet[1]/o:MapLegend/o:LegendList/*)
        ModifierThemeLegend,ObjectThemeLegend <- concat(local-name($leg/*[1]),',',local-name($leg/*[2]))
        1|0|0|id9|descending|0|1|0 <- concat($leg/*[1]/@visible,'|',$leg/*[1]/@compact,'|',$leg/*[1]/@showFrame,'|',$leg/*[1]/@ref,'|',$leg/*[1]/@rowOrder,'|',$leg/*[1]/@currencyFormat,'|',$leg/*[1]/@showCount,'|',$leg/*[1]/@showZeroCountRow)
        LegendTitle,LegendTitle,LegendSubTitle,LegendRowStyle,LegendFrameStyle,LegendFrameLocation <- concat(local-name($leg/*[1]/*[1]),',',local-name($leg/*[1]/*[2]),',',local-name($leg/*[1]/*[3]),',',local-name($leg/*[1]/*[4]),',',local-name($leg/*[1]/*[5]),',',local-name($leg/*[1]/*[6]))
        Population & <dots>|FontStyle <- concat($leg/*[1]/o:LegendTitle[1]/*[1][self::o:Text],'|',local-name($leg/*[1]/o:LegendTitle[1]/*[2]))
        LineStyle,Interior <- concat(local-name($leg/*[1]/o:LegendFrameStyle/o:AreaStyle/*[1]),',',local-name($leg/*[1]/o:LegendFrameStyle/o:AreaStyle/*[2]))
        orvane:imagesize pixel|10|20 <- concat($leg/*[1]/o:LegendFrameLocation/o:Offset/@uom,'|',$leg/*[1]/o:LegendFrameLocation/o:Offset/o:XOffset,'|',$leg/*[1]/o:LegendFrameLocation/o:Offset/o:YOffset)
        true| <- concat(boolean($leg/*[2]/@ref),'|',$leg/*[2]/@ref)
        ascending|1 <- concat($leg/*[2]/@rowOrder,'|',$leg/*[2]/@currencyFormat)
        false <- boolean($leg/*/@id)
        # Every element of the model is in the workspace namespace, but for the GML ones.
        0 <- count(//*[namespace-uri() != 'http://www.orvane.org/ovx' and namespace-uri() != 'http://www.opengis.net/gml'])
        2 <- count(//gml:Point)
)",
        {{"bf", bf}, {"bt", bt}, {"cond", cond}, {"cp", cp}, {"cs", cs}, {"dc", dc},   {"dd", dd},
         {"ds", ds}, {"fl", fl}, {"gs", gs},     {"gt", gt}, {"iv", iv}, {"leg", leg}, {"ll", ll},
         {"lp", lp}, {"md", md}, {"pf", pf},     {"pt", pt}, {"rt", rt}, {"so", so},   {"src", src}});
    // The expanded cases are put through a one-line template and then evaluated on the saved file;
    // on a mismatch the assertion prints what the helper returned in place of "ok".
    EXPECT_EQ(OvwCheckCases(path, OvwCases(R"(
        $cases
)",
                                           {{"cases", cases}})),
              "ok");
}

// A unit that is no length reaches the client as the codespace error, with
// what the operation appended before that step left in the document.
TEST_F(OvwDocumentExports, AUnitThatIsNoLengthThrowsTheCodespaceErrorToTheClient) {
    const std::string path = DocumentPath("codespace");
    OVWMapDefinition* map = nullptr;
    OVWDocument* doc = TownsDocument(path, &map);
    ASSERT_NE(doc, nullptr);
    // Two arrays of two doubles: the centre as x and y, the range as minimum and maximum.
    const double center[2] = {0, 0}, range[2] = {0, 1000};
    // Runs the call and turns the outcome into a number: the error's value if the codespace error
    // was thrown, or -1 if the call returned normally. -1 keeps "nothing thrown" apart from the
    // error value 0 expected below. Any other exception type passes through and fails the test.
    auto thrown = [](auto&& call) -> int {
        try {
            call();
        } catch (CodespaceFactory::eCodespaceError e) {
            return e;
        }
        return -1;
    };
    // The element is appended before the unit is looked up, so this call and the next two each
    // leave an empty ZoomAndCenter, which makes the three counted at the end.
    EXPECT_EQ(thrown([&] { map->SetZoomAndCenter(kSquareMetre, "NonEarth Units \"m\"", 10, center); }),
              CodespaceFactory::kNotLinearUnit);
    // Unit codes beyond the units table are no length either.
    EXPECT_EQ(thrown([&] { map->SetZoomAndCenter(38, "NonEarth Units \"m\"", 10, center); }), 0);
    // A negative code is tried as well as one that is too large, so both ends of the table are
    // covered.
    EXPECT_EQ(thrown([&] { map->SetZoomAndCenter(-1, "NonEarth Units \"m\"", 10, center); }), 0);
    OVWFeatureLayer* layer = nullptr;
    ASSERT_TRUE(map->CreateFeatureLayer(&layer, "Towns"));
    // This throws later in its work: the Visibility and its VisibleRange are already in place, and
    // only the ZoomRange is absent.
    EXPECT_EQ(thrown([&] { layer->SetVisibilityRange(true, true, range, kSquareMile, true, true); }), 0);
    // The operation after it works as before.
    EXPECT_TRUE(layer->SetVisibilityRange(true, true, range, kKm, true, true));
    layer->Release();
    OVWPieTheme* pies = nullptr;
    ASSERT_TRUE(map->CreatePieTheme(&pies, 1, "Pies"));
    // The reference creates the theme element; without it the size call would not get as far as
    // the unit.
    ASSERT_TRUE(pies->SetDataSourceRef("Towns"));
    // A square unit is no diameter. The unit is resolved before the element is written, so the
    // file has no Diameter at all.
    EXPECT_EQ(thrown([&] { pies->SetDiameter(1, kSquareKm); }), 0);
    pies->Release();
    OVWBarTheme* bars = nullptr;
    ASSERT_TRUE(map->CreateBarTheme(&bars, 1, "Bars"));
    ASSERT_TRUE(bars->SetDataSourceRef("Towns"));
    // Neither Height nor Width is expected, so the unit is resolved before the first of the two is
    // appended.
    EXPECT_EQ(thrown([&] { bars->SetBarSize(1, 1, kSquareMile); }), 0);
    bars->Release();
    map->Release();
    // The document can still be saved after the exceptions, with the partial elements in it.
    ASSERT_TRUE(doc->Save());
    lib_.destroy(doc);
    const std::string md = "/o:WorkSpace/o:MapDefinitionSet/o:MapDefinition";
    // The counts tell the partial elements from the complete one: three empty centres, a first
    // Visibility without a range and a second one that has it.
    EXPECT_EQ(OvwCheckCases(path, OvwCases(R"(
        3 <- count($md/o:DisplayConditions/o:ZoomAndCenter)
        0 <- count($md/o:DisplayConditions/o:ZoomAndCenter/*)
        2 <- count($md/o:LayerList/o:FeatureLayer/o:Visibility)
        1 <- count($md/o:LayerList/o:FeatureLayer/o:Visibility[1]/o:VisibleRange)
        0 <- count($md/o:LayerList/o:FeatureLayer/o:Visibility[1]//o:ZoomRange)
        0.000000 1000.000000 <- string($md/o:LayerList/o:FeatureLayer/o:Visibility[2]//o:ZoomRange)
        0 <- count(//o:Diameter)
        0 <- count(//o:Height | //o:Width)
)",
                                           {{"md", md}})),
              "ok");
}

// What an operation that fails leaves: the elements appended before the
// failing step stay, nothing after it is written.
TEST_F(OvwDocumentExports, AFailingOperationLeavesWhatItAppendedBefore) {
    const std::string path = DocumentPath("failing");
    OVWMapDefinition* map = nullptr;
    OVWDocument* doc = TownsDocument(path, &map);
    ASSERT_NE(doc, nullptr);
    // A theme without a name is not made, and writes nothing.
    OVWPieTheme* unnamed = reinterpret_cast<OVWPieTheme*>(1);
    EXPECT_FALSE(map->CreatePieTheme(&unnamed, 2, nullptr));
    EXPECT_EQ(unnamed, nullptr);
    OVWFeatureLayer* layer = nullptr;
    // The later count of exactly one feature layer shows that this attempt left nothing.
    EXPECT_FALSE(map->CreateFeatureLayer(&layer, nullptr));
    ASSERT_TRUE(map->CreateFeatureLayer(&layer, "Towns"));
    // Operations on elements that do not exist yet fail and write nothing.
    OVWGraduatedSymbolTheme* sizes = nullptr;
    ASSERT_TRUE(map->CreateGraduatedSymbolTheme(&sizes, "Sizes"));
    // The theme element does not exist until a data source reference is set, so both size calls
    // have nothing to write into.
    EXPECT_FALSE(sizes->SetSizeAt(1, 1));
    EXPECT_FALSE(sizes->SetGraduation(0));
    // An unknown source name is no failure: the reference is written with an empty ref.
    ASSERT_TRUE(sizes->SetDataSourceRef("Nowhere"));
    sizes->Release();
    OVWLabelLayer* labels = nullptr;
    ASSERT_TRUE(map->CreateLabelLayer(&labels, "Labels"));
    // The steps must come in order: a source first, then its data source reference, then the label
    // properties. This call fails for lack of a source.
    EXPECT_FALSE(labels->SetDataSourceRef("Towns"));
    ASSERT_TRUE(labels->AddLabelSource("Towns", 100));
    // The source exists now but has no reference yet, so these property calls are refused. Once
    // the reference is set, the source ends with just two children: the reference and the base
    // label properties.
    EXPECT_FALSE(labels->SetLabelVisibility(true, true, true, true));
    EXPECT_FALSE(labels->SetLabelLayout(0, 0, 0, 0, false, 0, nullptr));
    EXPECT_FALSE(labels->AddLabelSelectionTheme("None"));
    // There is no selection condition to attach to, because none was begun.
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
    // The theme's name is written before the type is examined, so the failing call still leaves
    // "RName" and an empty RangeValueExpression.
    EXPECT_FALSE(ranges->SetValueExpression("R", "Name", 0, true, false, 0));
    EXPECT_FALSE(ranges->AddBin("a", "b", false));
    EXPECT_TRUE(ranges->AddBin(nullptr, nullptr, true));
    // No base style was begun in this theme, so there is nowhere to put the area.
    EXPECT_FALSE(ranges->SetBaseArea(2, 0, 0, false));
    // Leaves a QuantileExpression element without children; type 1 was accepted in the full
    // document.
    EXPECT_FALSE(ranges->SetQuantileExpression("Pop", 2, true));
    // An unknown method is rejected before anything is written, so the valid call after it gives
    // the only RangeSpreadMethod: "equalCount", rounded to 10.
    EXPECT_FALSE(ranges->SetRangeSpread(6, 0, false));
    EXPECT_TRUE(ranges->SetRangeSpread(1, 10, false));
    // With this refused, no style constraints element exists. The inflection added below still
    // reports success, yet nothing of it is in the file.
    EXPECT_FALSE(ranges->SetStyleSpread(3));
    EXPECT_FALSE(ranges->SetColorSpreadMethod(2));
    EXPECT_TRUE(ranges->AddColorInflection(1, 0));
    ranges->Release();
    OVWUniqueValueTheme* values = nullptr;
    ASSERT_TRUE(layer->CreateUniqueValueTheme(&values, "V"));
    // Bin setters before the first bin fail; bins before the expression are numbers.
    EXPECT_FALSE(values->SetBinLineStyle(1, 2, 0, true));
    // With no expression there is no type to go by, and the value is stored in NumericValue; in
    // the full document, after a string expression, it was a StringValue.
    EXPECT_TRUE(values->AddBin("7", false));
    // A null prefix fails before the name is written, so the theme has no name attribute.
    EXPECT_FALSE(values->SetValueExpression(nullptr, "x", 0, true, false, 0));
    values->Release();
    OVWDensityTheme* dots = nullptr;
    ASSERT_TRUE(layer->CreateDensityTheme(&dots, "D"));
    // The same failure in a density theme: no attribute and no child is expected on its element,
    // not even the alias, which the full document has.
    EXPECT_FALSE(dots->SetValueExpression(nullptr, "Pop", true, false, 0));
    dots->Release();
    layer->Release();
    map->Release();
    // Saved before the failing save below, so the checks at the end read a complete file.
    ASSERT_TRUE(doc->Save());
    // A save that cannot write its file fails with the XML layer's error.
    OVWDocument* lost = lib_.create((OrvTestFolder("ovw") + "/no/such/folder/x.xml").c_str());
    ASSERT_NE(lost, nullptr);
    EXPECT_FALSE(lost->Save());
    // The list is shared by the whole file, so codes from earlier retrievals are dropped before
    // the comparison.
    gRetrievedCodes.clear();
    // Retrieval passes each pending error to the callback and reports whether there were any.
    // Exactly one is expected, with code 203.
    EXPECT_TRUE(lib_.retrieveErrors(&KeepCode));
    EXPECT_EQ(gRetrievedCodes, std::vector<int>{203});
    // The second retrieval finds nothing: fetching the errors also removes them.
    EXPECT_FALSE(lib_.retrieveErrors(&KeepCode));
    // A document whose save failed is still owned by the client and is destroyed like any other.
    lib_.destroy(lost);
    lib_.destroy(doc);
    const std::string md = "/o:WorkSpace/o:MapDefinitionSet/o:MapDefinition";
    // The // finds the range theme at any depth under the feature layer; there is one, so the
    // counts below refer to it alone.
    const std::string rt = md + "/o:LayerList/o:FeatureLayer//o:FeatureStyleRangeTheme";
    const std::string lp = md +
                           "/o:LayerList/o:LabelLayer/o:LabelSourceList/o:LabelSource/o:BaseLabelProperties/"
                           "o:LabelProperties";
    // These cases are joined by hand from the three paths. The counts of 1 show what was appended
    // before a failing step, and the counts of 0 show what that step did not reach. The line with
    // nothing before its arrow expects an empty string, the reference to the unknown source.
    EXPECT_EQ(
        OvwCheckCases(
            path,
            "1 <- count(" + md +
                "/o:LayerList/o:ObjectThemeLayer)\n"
                "1 <- count(" +
                md +
                "/o:LayerList/o:FeatureLayer)\n"
                " <- string(" +
                md +
                "/o:LayerList/o:ObjectThemeLayer/o:DataSourceRef/@ref)\n"
                "0 <- count(" +
                md +
                "/o:LayerList/o:ObjectThemeLayer//o:MapScale)\n"
                "0 <- count(" +
                md +
                "/o:LayerList/o:ObjectThemeLayer//o:SymbolGraduation)\n"
                "2 <- count(" +
                md +
                "/o:LayerList/o:LabelLayer/o:LabelSourceList/o:LabelSource/*)\n"
                "1 <- count(" +
                lp +
                "/*)\n"
                "0 <- count(" +
                lp +
                "/o:LabelLayout/o:Alignment/*/text())\n"
                "RName <- string(" +
                rt +
                "/@name)\n"
                "0 <- count(" +
                rt +
                "/o:RangeValueExpression/*)\n"
                "AllOthersStyle <- local-name(" +
                rt +
                "/o:RangeThemeBinSet/*)\n"
                "1 <- count(" +
                rt +
                "/o:RangeThemeBinSet/*)\n"
                "1 <- count(" +
                rt +
                "/o:RangeThemeBinValueConstraints/o:QuantileExpression)\n"
                "0 <- count(" +
                rt +
                "/o:RangeThemeBinValueConstraints/o:QuantileExpression/*)\n"
                "1 <- count(" +
                rt +
                "/o:RangeThemeBinValueConstraints/o:RangeSpreadMethod)\n"
                "equalCount|10 <- concat(" +
                rt + "/o:RangeThemeBinValueConstraints/o:RangeSpreadMethod,'|'," + rt +
                "/o:RangeThemeBinValueConstraints/o:RoundTo)\n"
                "0 <- count(" +
                rt +
                "/o:RangeThemeBinStyleConstraints)\n"
                "7 <- string(//o:FeatureStyleIndividualValueTheme//o:IndividualValueBin/o:NumericValue)\n"
                "false <- boolean(//o:FeatureStyleIndividualValueTheme/@name)\n"
                "0 <- count(//o:FeatureStyleDensityTheme/@* | //o:FeatureStyleDensityTheme/*)\n"),
        "ok");
}

}  // namespace
