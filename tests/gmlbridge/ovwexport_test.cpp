// The workspace document client, build/bin/ovwexport, as a user runs it: a
// workspace that maps two tables with labels, a global style and one theme
// of every kind the program makes, written as the XML workspace document and
// read back with lxml by XPath; a picture's and a grid's own display
// settings; and the clear failures of a bad run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gmlbridge/ovwtest.h"
#include "tests/support/progrun.h"

namespace {

// The client is found beside the program under test: everything up to and including the last slash
// of its path is kept and "ovwexport" is added, so "build/bin/prog" gives "build/bin/ovwexport". A
// path with no slash works too, because npos + 1 is 0 and the bare name "ovwexport" is left.
std::string ExportProgram() {
    const std::string program = OrvProgramPath();
    return program.substr(0, program.rfind('/') + 1) + "ovwexport";
}

// Runs the client in the run's working folder, with the test's own private
// settings, as a user runs it.
RunResult RunExport(const std::vector<std::string>& args, RunOptions* options) {
    // Each test has already prepared the folders once, since it needs workDir to write its input
    // files. This second call on the same options must therefore keep workDir and what lies in it,
    // or the client would not find its workspace.
    PrepareRunFolders(options);
    std::vector<std::string> argv = {ExportProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The run starts in workDir, which is why the tests pass bare names such as "maps.kws" and
    // then look for the output under options.workDir.
    return RunTool(argv, options->workDir);
}

// The order of the statements sets the layer numbers. Towns starts as layer 1 and Seas as 2, and
// each theme on Towns takes number 1 and pushes the rest down, so the statements that shade Towns
// count up from Shade 1 to Shade 5. After those five themes Towns is 6 and Seas is 7, hence Shade
// 7 for the dots. The ranges theme, made first, has sunk to 5 by then, which is the layer Set
// Legend names. Adding, removing or moving a Shade line means numbering the later ones again.
const char kMaps[] =
    "Open Table \"towns.tab\" As Towns\n"
    "Create Table Seas (Name Char(10), Depth Integer) File \"seas.tab\"\n"
    "Create Map For Seas CoordSys Earth Projection 1, 104\n"
    "Insert Into Seas (Name, Depth, Obj) Values (\"North\", 90, CreateCircle(2, 56, 200))\n"
    "Insert Into Seas (Name, Depth, Obj) Values (\"Irish\", 60, CreateCircle(-5, 54, 100))\n"
    "Print \"made the seas\"\n"
    "Map From Towns, Seas\n"
    "Set Map Center (-3, 55) Zoom 800 Units \"km\" Preserve Scale\n"
    "Set Map Layer \"Seas\" Display Global Global Brush (5, 12508405, 16777215) Pen (25, 2, 255) "
    "Zoom (10, 5000) Units \"km\"\n"
    "Set Map Layer \"Towns\" Label With Name Auto On Font (\"Arial\", 257, 10, 255, 16777215) "
    "Position Above Right Offset 4\n"
    "Shade 1 With Population Ranges Apply All Use Color Symbol (34, 0, 12) 0 : 100000 Symbol (34, 255, 12), "
    "100000 : 1000000 Symbol (34, 16711680, 14)\n"
    "Shade 2 With County Values \"Kent\" Symbol (35, 65280, 10), \"Lothian\" Symbol (\"pin.bmp\", 255, 12, "
    "3) "
    "Default Symbol (34, 0, 8)\n"
    "Shade 3 With Population Graduated 0.0:0 100000:24 Symbol (34, 255, 24) Vary Size By \"SQRT\"\n"
    "Shade 4 With Population, Area Pie Angle 90 Max Size 0.5 Units \"in\" At Value 45 Vary Size By "
    "\"CONST\"\n"
    "Shade 5 With Population, Area Stacked Bar Max Size 0.5 Units \"in\" At Value 40 Vary Size By \"LOG\" "
    "Frame Brush (2, 16777215, 0)\n"
    "Shade 7 With Depth Density 10 Square Width 2 Color 16711680\n"
    "Set Legend Layer 5 Title \"Town & <size>\" Ranges Font (\"Arial\",0,8,0) Auto Display Off, \"Small\" "
    "Display On, Auto Display On\n";

// Runs one workspace through the client and checks the whole document in a single list of cases.
// The statements in kMaps and the expected values below belong together: a changed colour, size or
// layer order there needs its case changed here.
TEST(OvwExportClient, WritesTheMapsOfAWorkspaceAsTheXmlWorkspaceDocument) {
    RunOptions options;
    options.folder = NewRunFolder("ovwexport");
    // This has to come before the first use of options.workDir, which the copies below build their
    // paths from.
    PrepareRunFolders(&options);
    // The example table is spread over four files, and the workspace opens it by its bare name, so
    // all four are copied into the working folder. A failed copy stops the test at once, before a
    // missing table can show up as a failure of the export.
    for (const char* file : {"towns.tab", "towns.dat", "towns.map", "towns.id"})
        ASSERT_TRUE(
            WriteTextFile(options.workDir + "/" + file, ReadTextFile(OrvExamplesPath("data/") + file)));
    // kMaps holds only statements; the header that makes the text a workspace is put in front
    // here.
    ASSERT_TRUE(WriteTextFile(options.workDir + "/maps.kws", std::string(kWorkspaceHeader) + kMaps));
    const RunResult r = RunExport({"maps.kws", "maps.xml"}, &options);
    // An assertion, not an expectation: without a successful run there is no document to read, and
    // the checks below would only repeat the same failure.
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string path = options.workDir + "/maps.xml";
    // What the workspace printed itself is not the client's.
    EXPECT_FALSE(TextHas(r.out, "made the seas")) << r.Describe();
    // The raw text is searched because an XML reader turns the entities back: the last case below
    // sees "Town & <size>" and cannot show how the title was escaped in the file.
    EXPECT_TRUE(TextHas(ReadTextFile(path), "Town &amp; &lt;size&gt;"));
    // The paths are plain XPath strings built on one another and put into the cases as $ds, $md
    // and so on. A change to a shorter one, such as md or ll, carries over to every path that
    // starts with it.
    const std::string ds = "/o:WorkSpace/o:DataSourceDefinitionSet";
    const std::string md = "/o:WorkSpace/o:MapDefinitionSet/o:MapDefinition";
    const std::string dc = md + "/o:DisplayConditions";
    const std::string ll = md + "/o:LayerList";
    const std::string towns = ll + "/o:FeatureLayer[@name='Towns']";
    const std::string seas = ll + "/o:FeatureLayer[@name='Seas']";
    // Only a step towards lp: it has no $name of its own in the list given to OvwCases, so a case
    // that wrote $src would keep that text unreplaced.
    const std::string src = ll + "/o:LabelLayer/o:LabelSourceList/o:LabelSource[@name='Towns']";
    const std::string lp = src + "/o:BaseLabelProperties/o:LabelProperties";
    // Range, individual value and density themes change how a table's own objects are drawn, so
    // they are looked for inside the feature layer. The bar, pie and graduated symbol themes below
    // draw objects of their own and are looked for in separate ObjectThemeLayer elements.
    const std::string rt = towns + "/o:FeatureStyleModifierThemeList/o:FeatureStyleRangeTheme";
    const std::string iv = towns + "/o:FeatureStyleModifierThemeList/o:FeatureStyleIndividualValueTheme";
    const std::string bf = ll + "/o:ObjectThemeLayer/o:FeatureBarTheme";
    const std::string pf = ll + "/o:ObjectThemeLayer/o:FeaturePieTheme";
    const std::string gt = ll + "/o:ObjectThemeLayer/o:FeatureGraduatedSymbolTheme";
    const std::string leg = md + "/o:MapLegendSet/o:MapLegend/o:LegendList";
    // Most cases join several values with concat, which takes the first node of a set and gives an
    // empty string for a missing one, so an absent element shows as a gap between the bars. The
    // zoom is set as 800 km but stored in miles, about 497.1; times 1.609344 and rounded it is 800
    // again. A label above and right of its point is held by its left bottom corner, and its
    // offset of 4 upwards is -4 in y. Pen width 25 is expected as 1.5 pt, and colour 255 as
    // rgb(0,0,255).
    const std::string cases = OvwCases(R"(
        # The two tables as data sources, the map as the default definition.
        2 <- count($ds/o:TABFileDataSourceDefinition)
        Towns,Seas <- concat($ds/*[1]/o:DataSourceName,',', $ds/*[2]/o:DataSourceName)
        true <- boolean(substring-after($ds/*[1]/o:FileName, 'work/') = 'towns.tab')
        false <- string($ds/*[1]/@readOnly)
        id1,id2,id3 <- concat($ds/*[1]/@id,',', $ds/*[2]/@id,',', $md/@id)
        id3 <- string(/o:WorkSpace/o:MapDefinitionSet/@defaultMapDefinition)
        1 <- count($md)
        true <- boolean($md/@name != '' and $md/@name = $md/@alias)
        # Its display conditions.
        true <- boolean($dc/o:MapSize/o:ImageWidth > 0 and $dc/o:MapSize/o:ImageHeight > 0)
        preserveScale <- string($dc/o:ResizeMethod)
        orvane:coordsys CoordSys Earth Projection 1, 104 <- string($dc/o:DisplayCoordSys/o:SRSName)
        # The zoom in the map's distance units.
        true|orvane:length mi <- concat(round($dc/o:ZoomAndCenter/o:MapZoom * 1.609344) = 800,'|',$dc/o:ZoomAndCenter/o:MapZoom/@uom)
        -3.000000,55.000000 <- string($dc/o:ZoomAndCenter/gml:Point/gml:coordinates)
        # The layers: labels on top, the chart and symbol themes, the two tables.
        LabelLayer,ObjectThemeLayer,ObjectThemeLayer,ObjectThemeLayer,FeatureLayer,FeatureLayer <- concat(local-name($ll/*[1]),',',local-name($ll/*[2]),',',local-name($ll/*[3]),',',local-name($ll/*[4]),',',local-name($ll/*[5]),',',local-name($ll/*[6]))
        id1|id2 <- concat($towns/o:DataSourceRef/@ref,'|',$seas/o:DataSourceRef/@ref)
        # Every layer has its label settings: the towns' shown, the seas' not.
        Towns,Seas <- concat($ll/o:LabelLayer/o:LabelSourceList/o:LabelSource[1]/@name,',',$ll/o:LabelLayer/o:LabelSourceList/o:LabelSource[2]/@name)
        true|false <- concat($lp/o:LabelVisibility/@visible,'|',$ll/o:LabelLayer//o:LabelSource[@name='Seas']//o:LabelVisibility/@visible)
        Name <- string($lp/o:LabelText//o:AttributeName)
        halo|bold|rgb(0,0,255) <- concat($lp/o:LabelText//o:FontStyle/@effect-type,'|',$lp/o:LabelText//o:FontStyle/@font-weight,'|',$lp/o:LabelText//o:FontStyle/@stroke)
        left|bottom|4|-4 <- concat($lp/o:LabelLayout/o:Alignment/o:HorizontalAlignment,'|',$lp/o:LabelLayout/o:Alignment/o:VerticalAlignment,'|',$lp/o:LabelLayout/o:Offset/o:XOffset,'|',$lp/o:LabelLayout/o:Offset/o:YOffset)
        # The seas: their zoom range, global style and dots.
        10.000000 5000.000000|orvane:length km <- concat($seas/o:Visibility//o:ZoomRange,'|',$seas/o:Visibility//o:ZoomRange/@uom)
        orvane:brush 5|1.5|orvane:length pt <- concat($seas//o:FeatureStyleOverrideTheme/o:CompositeStyle/o:AreaStyle/o:Interior//o:Bitmap/@uri,'|',$seas//o:FeatureStyleOverrideTheme/o:CompositeStyle/o:AreaStyle/o:LineStyle/@width,'|',$seas//o:FeatureStyleOverrideTheme/o:CompositeStyle/o:AreaStyle/o:LineStyle/@width-unit)
        Depth|10|rgb(255,0,0) <- concat($seas//o:FeatureStyleDensityTheme//o:AttributeName,'|',$seas//o:FeatureStyleDensityTheme/o:ValuePerDot,'|',$seas//o:FeatureStyleDensityTheme/o:DotStyle//o:FontSymbol/@stroke)
        # The towns' ranges and values.
        Population|all <- concat($rt/o:RangeValueExpression//o:AttributeName,'|',$rt/o:RangeThemeBaseStyle/@applyStylePart)
        0 100000|100000 1000000|AllOthersStyle <- concat($rt/o:RangeThemeBinSet/*[1]/o:NumericRange,'|',$rt/o:RangeThemeBinSet/*[2]/o:NumericRange,'|',local-name($rt/o:RangeThemeBinSet/*[3]))
        rgb(0,0,255) <- string($rt/o:RangeThemeBinSet/*[1]//o:FontSymbol/@stroke)
        Small|0 <- concat($rt/o:RangeThemeBinSet/*[1]/o:LegendRowOverride/o:Text,'|',$rt/o:RangeThemeBinSet/o:AllOthersStyle/o:LegendRowOverride/@visible)
        color <- string($rt/o:RangeThemeBinStyleConstraints/@spreadMethod)
        County|Kent|Lothian|pin.bmp <- concat($iv//o:StringValueExpression/o:AttributeName,'|',$iv/o:IndividualValueBinSet/*[1]/o:StringValue,'|',$iv/o:IndividualValueBinSet/*[2]/o:StringValue,'|',$iv/o:IndividualValueBinSet/*[2]//o:Bitmap/@uri)
        AllOthersStyle <- local-name($iv/o:IndividualValueBinSet/*[3])
        # The charts and graduated symbols.
        log|0.5|orvane:length in|1|Population,Area <- concat($bf/o:BarBaseSize/o:BarGraduation,'|',$bf/o:BarBaseSize/o:Height,'|',$bf/o:BarBaseSize/o:Height/@uom,'|',$bf/o:BarLayout/o:StackedBars/@graduatedSize,'|',$bf/o:BarDefinitionList/o:BarDefinition[1]//o:AttributeName,',', $bf/o:BarDefinitionList/o:BarDefinition[2]//o:AttributeName)
        1 <- string($bf/o:BarFrame/@visible)
        const|0.5|90|clockwise|full|2 <- concat($pf/o:PieBaseSize/o:PieGraduation,'|',$pf/o:PieBaseSize/o:Diameter,'|',$pf/o:PieLayout/o:PieStartAngle,'|',$pf/o:PieLayout/o:PieDirection,'|',$pf/o:PieLayout/o:PieArea,'|',count($pf/o:WedgeDefinitionList/o:WedgeDefinition))
        sqrt|100000|Population <- concat($gt/o:SymbolBaseSize/o:SymbolGraduation,'|',$gt/o:SymbolBaseSize/o:DataValueAtSize,'|',$gt/o:NumericValueExpression/o:AttributeName)
        # One theme legend per theme, each naming its theme's identifier.
        6 <- count($leg/*)
        3|3 <- concat(count($leg/o:ObjectThemeLegend),'|',count($leg/o:ModifierThemeLegend))
        0 <- count($leg/*[not(@ref = //o:FeatureBarTheme/@id or @ref = //o:FeaturePieTheme/@id or @ref = //o:FeatureGraduatedSymbolTheme/@id or @ref = //o:FeatureStyleRangeTheme/@id or @ref = //o:FeatureStyleIndividualValueTheme/@id or @ref = //o:FeatureStyleDensityTheme/@id)])
        Town & <size> <- string($leg/*[@ref = $rt/@id]/o:LegendTitle/o:Text)
)",
                                       {{"bf", bf},
                                        {"dc", dc},
                                        {"ds", ds},
                                        {"gt", gt},
                                        {"iv", iv},
                                        {"leg", leg},
                                        {"ll", ll},
                                        {"lp", lp},
                                        {"md", md},
                                        {"pf", pf},
                                        {"rt", rt},
                                        {"seas", seas},
                                        {"towns", towns}});
    // The result is "ok" or the text of the cases that failed, so one comparison covers the whole
    // list and a failure prints which lines to look at. The expanded cases stay beside the
    // document as maps.xml.cases.
    EXPECT_EQ(OvwCheckCases(path, cases), "ok");
}

// A picture of 4 x 2 pixels, red on the left and blue on the right, and the
// raster table that places it.
const char kPicture[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x02\x08\x02"
    "\x00\x00\x00\xf0\xca\xea\x34\x00\x00\x00\x13\x49\x44\x41\x54\x78\x9c\x63\x38\x21\x27\x07\x44\x60\xe2\x04"
    "\x03\x32\x07\x00\x69\xba\x08\x21\x8a\x02\xde\xba\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
// Three control points tie pixels to metres: pixel (0,2) lies at (0,0), (4,2) at (4,0) and (0,0)
// at (0,2). Pixel rows count downwards and y counts upwards, so the picture covers x from 0 to 4
// and y from 0 to 2 at one metre a pixel. The file name must stay the one the test writes the
// picture under.
const char kPictureTable[] =
    "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"pic.png\"\n"
    "  Type \"RASTER\" (0,2) (0,0) Label \"Pt 1\", (4,2) (4,0) Label \"Pt 2\", (0,0) (0,2) Label \"Pt 3\"\n"
    "  CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)\n  Units \"m\"\n";
// The same plane as in the picture's table above, so that the picture, the points and the grid
// made from them share one map in metres.
constexpr char kPlane[] = "CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)";

// The settings are given by layer number, in the order of Map From: 1 is the picture, 2 the grid
// and 3 the points. The points get no settings at all, which makes them the control for the last
// case.
TEST(OvwExportClient, RasterAndGridLayersKeepTheirOwnDisplaySettings) {
    RunOptions options;
    options.folder = NewRunFolder("ovwexport-raster");
    PrepareRunFolders(&options);
    // The length is passed because the picture holds zero bytes: built from the pointer alone, the
    // string would end at the first of them, after the eight bytes of the signature. The 1 taken
    // off is the null that ends the literal.
    ASSERT_TRUE(WriteTextFile(options.workDir + "/pic.png", std::string(kPicture, sizeof kPicture - 1)));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/pic.tab", kPictureTable));
    // The plane is used twice: once for the map of Pts and once in a Set statement, which has to
    // stand before the inserts so that CreatePoint reads its numbers as metres in that plane.
    std::string body = std::string("Open Table \"pic.tab\" As Pic\n") +
                       "Create Table Pts (V Float) File \"pts.tab\"\nCreate Map For Pts " + kPlane +
                       "\nSet " + kPlane + "\n";
    // The points lie at the three places that the picture's control points name, so the grid made
    // from them falls on the same ground as the picture. Their values 1, 5 and 9 stay inside the
    // colour inflections at 0 and 10.
    for (const char* point : {"1, CreatePoint(0, 0)", "5, CreatePoint(4, 0)", "9, CreatePoint(0, 2)"})
        body += std::string("Insert Into Pts (V, Obj) Values (") + point + ")\n";
    // The grid can only be made once the points are in the table, and the map can only name "made"
    // once the grid exists. Layer 2 is given brightness and grayscale alone, so the contrast and
    // opacity expected of it are what the export writes for settings nobody gave.
    body +=
        "Commit Table Pts\n"
        "Create Grid From Pts With V Into \"made.tif\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : 10 "
        "Cell Size 1 Units \"m\" Interpolate With \"idw\" Version \"100\" Using 2 \"Exponent\" : \"2\", "
        "\"Search Radius\" : \"0\"\n"
        "Map From Pic, made, Pts\n"
        "Set Map Layer 1 Contrast 60 Brightness 40 Alpha 128 Grayscale On Transparency On Color 255\n"
        "Set Map Layer 2 Brightness 70 Grayscale On\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/raster.kws", std::string(kWorkspaceHeader) + body));
    const RunResult r = RunExport({"raster.kws", "raster.xml"}, &options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string ll = "/o:WorkSpace/o:MapDefinitionSet/o:MapDefinition/o:LayerList";
    // Both paths stop at CompositeStyle, one step above the style itself, so the cases can count
    // its children and show that a picture has a raster style and nothing else, and a grid only a
    // grid style.
    const std::string pic = ll + "/o:FeatureLayer[@name='Pic']//o:FeatureStyleOverrideTheme/o:CompositeStyle";
    const std::string grid =
        ll + "/o:FeatureLayer[@name='made']//o:FeatureStyleOverrideTheme/o:CompositeStyle";
    // Percentages become fractions, so contrast 60 is 0.6. Alpha runs to 255: 128 / 255 is
    // 0.50196, and the case multiplies by 10000 and rounds to 5020 so that it does not depend on
    // how many digits are written. The grid's contrast of 0.5 was never set in the workspace.
    const std::string cases = OvwCases(R"(
        # The picture, the grid and the points table, each its own kind of source.
        Pic|made|Pts <- concat(//o:RasterFileDataSourceDefinition/o:DataSourceName,'|',//o:GridFileDataSourceDefinition/o:DataSourceName,'|',//o:TABFileDataSourceDefinition/o:DataSourceName)
        # The picture's display: percent as fractions, alpha as opacity.
        0.6|0.4|5020|true|true|rgb(0,0,255) <- concat($pic/o:RasterStyle/@contrast,'|',$pic/o:RasterStyle/@brightness,'|',round($pic/o:RasterStyle/@opacity * 10000),'|',$pic/o:RasterStyle/@grayscale,'|',$pic/o:RasterStyle/@transparent,'|',$pic/o:RasterStyle/@transparent-color)
        1|0 <- concat(count($pic/*),'|',count($pic/o:GridStyle))
        # The grid's: its contrast as the program's default, no transparency.
        0.5|0.7|1|true <- concat($grid/o:GridStyle/@contrast,'|',$grid/o:GridStyle/@brightness,'|',$grid/o:GridStyle/@opacity,'|',$grid/o:GridStyle/@grayscale)
        1 <- count($grid/*)
        # A layer left as its table shows it has no override.
        0 <- count($ll/o:FeatureLayer[@name='Pts']//o:FeatureStyleOverrideTheme)
)",
                                       {{"grid", grid}, {"ll", ll}, {"pic", pic}});
    EXPECT_EQ(OvwCheckCases(options.workDir + "/raster.xml", cases), "ok");
}

// Three bad runs in one folder, told apart by exit code and message: 1 when the workspace cannot
// be run or found, 2 when the command line itself is wrong.
TEST(OvwExportClient, AWorkspaceThatFailsOrAMissingOneWritesNothing) {
    RunOptions options;
    options.folder = NewRunFolder("ovwexport-bad");
    PrepareRunFolders(&options);
    // The header is good and the statement is well formed, but no table called Nowhere is open, so
    // the failure comes from running the workspace and not from reading it.
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/bad.kws", std::string(kWorkspaceHeader) + "Map From Nowhere\n"));
    RunResult r = RunExport({"bad.kws", "bad.xml"}, &options);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_TRUE(TextHas(r.err, "ovwexport: the workspace did not run")) << r.Describe();
    // The failed run must not leave an empty or half-written document that a user could take for a
    // result.
    EXPECT_FALSE(OrvTestFileExists(options.workDir + "/bad.xml"));
    // This name is never written to the folder. Its message names the file, so it differs from
    // that of a workspace that was found and then failed.
    r = RunExport({"missing.kws", "missing.xml"}, &options);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_TRUE(TextHas(r.err, "ovwexport: no workspace missing.kws")) << r.Describe();
    // The output name is left out. Run as a workspace, bad.kws would end with 1 as above, so a 2
    // here shows that the arguments are checked before the workspace is run.
    r = RunExport({"bad.kws"}, &options);
    EXPECT_EQ(r.exitCode, 2) << r.Describe();
    EXPECT_TRUE(TextHas(r.err, "usage: ovwexport WORKSPACE OUTPUT.xml")) << r.Describe();
}

// A ranges theme of as many ranges as the program holds (1,600), each with
// its own brush and pen, is exported whole: its text is longer than a
// string the language makes, and longer than an ordinary statement.
TEST(OvwExportClient, ARangesThemeOfTheMostRangesIsExportedWhole) {
    RunOptions options;
    options.folder = NewRunFolder("ovwexport-ranges");
    PrepareRunFolders(&options);
    std::string ranges;
    // Range i runs from i * 1000 to i * 1000 + 1000 and uses i as the colour of both its brush and
    // its pen, so no two ranges look alike. For i = 1 the text added is ", 1000 : 2000 Brush (2,
    // 1, 16777215) Pen (1, 2, 1)"; the first range has no comma before it. The last one ends at
    // 1600000.
    for (int i = 0; i < 1600; ++i)
        ranges += (i ? ", " : "") + std::to_string(i * 1000) + " : " + std::to_string(i * 1000 + 1000) +
                  " Brush (2, " + std::to_string(i) + ", 16777215) Pen (1, 2, " + std::to_string(i) + ")";
    // The table has a single row, whose 1500 falls in the second range. The other ranges hold no
    // row and must be exported all the same. All the ranges belong to one Shade statement, which
    // ends with the line break added last.
    const std::string body =
        "Create Table Zones (V Float) File \"zones.tab\"\nCreate Map For Zones CoordSys Earth Projection 1, "
        "104\n"
        "Insert Into Zones (V, Obj) Values (1500, CreateCircle(1, 1, 10))\nCommit Table Zones\nMap From "
        "Zones\n"
        "Shade 1 With V Ranges Apply All Use All " +
        ranges + "\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/ranges.kws", std::string(kWorkspaceHeader) + body));
    const RunResult r = RunExport({"ranges.kws", "ranges.xml"}, &options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Unlike the rt of the first test, this path goes one step further, to the set of bins, so
    // that the cases can count and index the bins directly.
    const std::string rt =
        "/o:WorkSpace/o:MapDefinitionSet/o:MapDefinition/o:LayerList/o:FeatureLayer[@name='Zones']"
        "/o:FeatureStyleModifierThemeList/o:FeatureStyleRangeTheme/o:RangeThemeBinSet";
    // Counting RangeThemeBin by name leaves out a style for all others that may stand in the same
    // set. XPath counts from 1, so bin 1600 is the range made with i = 1599. Its limits show that
    // the tail of the long statement was not cut off and that the ranges kept their order.
    const std::string cases = OvwCases(R"(
        1600 <- count($rt/o:RangeThemeBin)
        0 1000|1599000 1600000 <- concat($rt/o:RangeThemeBin[1]/o:NumericRange,'|',$rt/o:RangeThemeBin[1600]/o:NumericRange)
)",
                                       {{"rt", rt}});
    EXPECT_EQ(OvwCheckCases(options.workDir + "/ranges.xml", cases), "ok");
}

// Characters XML 1.0 cannot hold (control characters in a window's title or
// in a theme's value) are written as the replacement character "_", so the
// document stays XML; what XML holds is kept as it is.
TEST(OvwExportClient, CharactersXmlCannotHoldAreReplaced) {
    RunOptions options;
    options.folder = NewRunFolder("ovwexport-controls");
    PrepareRunFolders(&options);
    // The title mixes characters 1 and 31, which XML 1.0 forbids, with a tab, which it allows, and
    // with "&" and "<", which need escaping. The theme's value ends in character 2. The only row
    // holds plain "a", so the value is tested as written in the theme, not as found in the table.
    const std::string body =
        "Create Table Marks (N Char(20)) File \"marks.tab\"\nCreate Map For Marks CoordSys Earth Projection "
        "1, 104\n"
        "Insert Into Marks (N, Obj) Values (\"a\", CreatePoint(1, 1))\nCommit Table Marks\nMap From Marks\n"
        "Set Window FrontWindow() Title \"Map\" + Chr$(1) + \"x\" + Chr$(31) + \"y\" + Chr$(9) + \"z & "
        "<w>\"\n"
        "Shade 1 With N Values \"a\" + Chr$(2) Symbol (35, 65280, 10) Default Symbol (34, 0, 8)\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/controls.kws", std::string(kWorkspaceHeader) + body));
    const RunResult r = RunExport({"controls.kws", "controls.xml"}, &options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string md = "/o:WorkSpace/o:MapDefinitionSet/o:MapDefinition";
    // The quotes in the second case hold a real tab; an editor that turns tabs into spaces breaks
    // it. An XML reader changes a bare tab in an attribute to a space, so the case also needs the
    // tab written as a character reference. The first seven characters are "Map", "_", "x", "_"
    // and "y", one underscore for each forbidden character.
    const std::string cases = OvwCases(R"(
        Map_x_y <- substring($md/@name, 1, 7)
        z & <w> <- substring-after($md/@name, '	')
        a_ <- string($md//o:FeatureStyleIndividualValueTheme/o:IndividualValueBinSet/*[1]/o:StringValue)
)",
                                       {{"md", md}});
    EXPECT_EQ(OvwCheckCases(options.workDir + "/controls.xml", cases), "ok");
}

}  // namespace
