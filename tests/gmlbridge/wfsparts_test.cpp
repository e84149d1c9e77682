// The WFS side's parts through the objects the library is made of: the
// namespace declarations with their renaming and selection text, the
// filters' OGC elements with their connectives, and the GML writer's
// geometry, each written into a document and read back as text.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/paramlist.h"
#include "gmlbridge/ogc/wfsfilter.h"
#include "tests/gmlbridge/geotest.h"

namespace {

// Builds small WFS inputs in memory and compares what comes out with exact strings, counts and
// pointers. The fixture starts the character-set support, then parses one coordinate system that
// the filter and writer tests borrow as cs_. Namespace results are read directly from the objects,
// while the writer's elements are checked by saving the document and searching the text that comes
// back.
class WfsPartsTest : public GmlBaseTest {
  protected:
    void SetUp() override {
        GmlBaseTest::SetUp();
        ASSERT_TRUE(UtilCharsetInit());
        cs_ = ParseSrsName("orvane:coordsys 1,104", true);
        ASSERT_NE(cs_, nullptr);
    }
    // Undoes SetUp in reverse order. It also runs after a failed assertion in SetUp, when cs_ may
    // still be null, and deleting null does nothing.
    void TearDown() override {
        delete cs_;
        UtilCharsetTerm();
        GmlBaseTest::TearDown();
    }
    // The document saved and read back as text.
    static std::string Text(OVXmlDocument* doc) {
        const std::string path = OrvTestFolder("wfsparts") + "/doc.xml";
        // An ASSERT cannot be used in a function that returns a value, so a failed save is
        // recorded and the reading still goes on.
        EXPECT_TRUE(doc->Save(path.c_str()));
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Owned by the fixture; the tests only lend it to filters and writers.
    CoordSys* cs_ = nullptr;
};

TEST_F(WfsPartsTest, DeclarationsOfATakenPrefixAreRenamedAndTheDefaultGetsAMadeUpPrefix) {
    NamespaceSet set;
    EXPECT_TRUE(set.Add(new NamespaceDecl("xmlns:app", "urn:a")));
    auto* same = new NamespaceDecl("xmlns:app", "urn:a");
    // The same prefix with the same URI is refused. Ownership passes to the set only when Add
    // returns true, so the refused declaration is deleted here and the accepted ones are not.
    EXPECT_FALSE(set.Add(same));
    delete same;
    auto* b = new NamespaceDecl("xmlns:app", "urn:b");
    ASSERT_TRUE(set.Add(b));
    // Add renames the declaration it is given, so the caller's own pointer shows the new name. The
    // numbers start at 0: urn:b becomes app0 and urn:c becomes app1.
    EXPECT_EQ(b->AttributeName(), "xmlns:app0");
    EXPECT_EQ(b->Prefix(), "app0");
    auto* c = new NamespaceDecl("xmlns:app", "urn:c");
    ASSERT_TRUE(set.Add(c));
    EXPECT_EQ(c->Prefix(), "app1");
    // The prefix already on the name is dropped, not kept in front: x:roads becomes app1:roads.
    EXPECT_EQ(c->QualifyName("x:roads"), "app1:roads");
    ASSERT_TRUE(set.Add(new NamespaceDecl("xmlns", "http://www.opengis.net/wfs")));
    ASSERT_TRUE(set.Add(new NamespaceDecl("xsi:schemaLocation", "somewhere")));
    UtilString prefix;
    // The default namespace comes first although it was added after the app declarations, and
    // xsi:schemaLocation, which the set accepted, does not appear.
    const UtilString text = set.SelectionNamespaces(&prefix);
    EXPECT_EQ(prefix, "mydns:");
    EXPECT_EQ(text,
              "xmlns:mydns='http://www.opengis.net/wfs' xmlns:app='urn:a' xmlns:app0='urn:b' "
              "xmlns:app1='urn:c' ");
    // A set that uses the made-up prefix itself gets the next one.
    ASSERT_TRUE(set.Add(new NamespaceDecl("xmlns:mydns", "urn:d")));
    // With mydns taken, the made-up prefix loses its first letter and becomes ydns.
    set.SelectionNamespaces(&prefix);
    EXPECT_EQ(prefix, "ydns:");
    NamespaceScopeStack stack(&set);
    // One pop on a stack that holds just the starting set must leave its declarations findable.
    stack.PopScope();
    const NamespaceDecl* found = nullptr;
    EXPECT_TRUE(stack.FindByPrefix("app0", &found));
    EXPECT_EQ(found->Uri(), "urn:b");
}

TEST_F(WfsPartsTest, FiltersKeepCopiesOfTheirOperandsAndWriteOnlyKnownColumns) {
    NamespaceSet set;
    ASSERT_TRUE(set.Add(new NamespaceDecl("xmlns:ogc", kOgcNamespace)));
    ASSERT_TRUE(set.Add(new NamespaceDecl("xmlns:gml", kOgcGmlNamespace)));
    std::unique_ptr<OVXmlDocument> doc(CreateXmlDocument());
    std::unique_ptr<XmlNodeWrapper> root(WfsAppendElement(doc.get(), nullptr, "ogc:Filter", kOgcNamespace));
    ASSERT_NE(root, nullptr);
    WFSColumnRecord name{};
    std::strcpy(name.name, "NAME");
    name.type = 1;
    // Without a table description the column is unknown: nothing is written.
    WFSFilterImpl equal("=", kWfsFilterComparison);
    // The operand is added first; the column and the text are then bound to the filter that holds
    // it.
    equal.AddOperand(kWfsOperandUntyped);
    ASSERT_TRUE(equal.BindColumnRecord(&name));
    ASSERT_TRUE(equal.AddText("a</ogc:Literal><ogc:Or>&"));
    // Binding the column and the text succeeded, so the refusal comes from the writing step, which
    // gets no table description.
    EXPECT_FALSE(equal.WriteXml(doc.get(), root.get(), &set, nullptr, false));
    // The literal and the number as the writers give them.
    EXPECT_EQ(WfsFilterNumber(1000), "1000");
    EXPECT_EQ(WfsFilterNumber(-7.75), "-7.75");
    // A box of a region: one gml:Box with its system and two corners.
    GeoPtr region = MakeNodes(kGeoRegion, {Square(0, 0, 1000, 1000)});
    WFSFilterImpl box("ogc:BBOX", kWfsFilterSpatial);
    box.AddOperand(kWfsOperandGeometry);
    ASSERT_TRUE(box.AddGeometry(region.get(), cs_));
    const GeoObject* kept = nullptr;
    const CoordSys* keptCs = nullptr;
    ASSERT_TRUE(box.GetGeometry(&kept, &keptCs, 0));
    // A different pointer shows that the filter holds its own copy, independent of the region
    // passed in.
    EXPECT_NE(kept, region.get());
    WFSFilter* copy = WFSFilter::Create(&box);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetGeometry(&kept, &keptCs, 0));
    // Destroy sets the caller's pointer to null. The kept pointers were last filled from this
    // copy, so they are not read afterwards.
    WFSFilter::Destroy(copy);
    EXPECT_EQ(copy, nullptr);
}

TEST_F(WfsPartsTest, TheGmlWriterWritesARegionWithAHoleAsOneClosedPolygon) {
    GeoPtr region =
        MakeNodes(kGeoRegion, {Square(0, 0, 4000000, 4000000), Square(1000000, 1000000, 2000000, 2000000)});
    // Section one is the outer square and section two the hole; the element counts below depend on
    // this.
    ASSERT_EQ(region->GetSectionCount(), 2);
    std::unique_ptr<OVXmlDocument> doc(CreateXmlDocument());
    std::unique_ptr<XmlNodeWrapper> root(WfsAppendElement(doc.get(), nullptr, "geometry", nullptr));
    WFSGmlWriter* writer = WFSGmlWriter::Create();
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->Write(region.get(), cs_, doc.get(), root.get()));
    GeoPtr text = MakeGeo(kGeoText);
    // A text object has no geometry the writer accepts, so Write returns false.
    EXPECT_FALSE(writer->Write(text.get(), cs_, doc.get(), root.get()));
    WFSGmlWriter::Destroy(writer);
    const std::string xml = Text(doc.get());
    EXPECT_TRUE(TextHas(xml, "<gml:MultiPolygon ")) << xml;
    EXPECT_TRUE(TextHas(xml, "srsName=\"EPSG:4326\"")) << xml;
    std::size_t members = 0, outer = 0, inner = 0;
    // Moving one past each hit lets the next search go on. Closing tags start with "</" and are
    // not counted.
    for (std::size_t at = 0; (at = xml.find("<gml:polygonMember ", at)) != std::string::npos; ++at) ++members;
    for (std::size_t at = 0; (at = xml.find("<gml:outerBoundaryIs ", at)) != std::string::npos; ++at) ++outer;
    for (std::size_t at = 0; (at = xml.find("<gml:innerBoundaryIs ", at)) != std::string::npos; ++at) ++inner;
    EXPECT_EQ(members, 1u);
    EXPECT_EQ(outer, 1u);
    EXPECT_EQ(inner, 1u);
    // Each ring closed: five pairs, the last the first.
    const std::size_t c = xml.find('>', xml.find("<gml:coordinates")) + 1;
    // The text between the end of the first coordinates tag and its closing tag, which is the
    // first ring written.
    const std::string ring = xml.substr(c, xml.find("</gml:coordinates>", c) - c);
    std::size_t pairs = 1;
    // Pairs are separated by single spaces, so four spaces mean five pairs: the square's four
    // corners and the first one repeated.
    for (char ch : ring) pairs += ch == ' ';
    EXPECT_EQ(pairs, 5u) << ring;
    EXPECT_EQ(ring.substr(0, ring.find(' ')), ring.substr(ring.rfind(' ') + 1)) << ring;
}

}  // namespace
