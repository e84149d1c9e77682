// The GML library's geometry objects: creation, copies, comparison and
// assignment; the type tests and accessors of the interface; the node block
// edited node by node and section by section, with its invariants kept under
// random edits.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "gmlbridge/base/points.h"
#include "gmlbridge/base/utilstyles.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "tests/gmlbridge/geotest.h"

namespace {

// Each test builds GeoObject instances through the shared helpers MakeGeo, MakeNodes and
// StoredNodes, acts on them through the interface and reads the result back, often from the raw
// node block. The first tests cover copies, equality, conversion, styles and typed accessors; the
// later ones edit nodes and sections. The closing random test applies the same edits to an object
// and to a plain vector of sections, and ExpectBlockMatches compares the two after each change. A
// GeoPtr owns its object, so raw pointers taken from one hold only as long as it does.
class GeoModel : public GmlBaseTest {};

// Codes run from 0 to 14, and a code just outside either end gives "Unknown" instead of reading
// past the name table.
TEST_F(GeoModel, TypeNamesAndUnknownCodes) {
    EXPECT_STREQ(GeoObjectTypeName(0), "Null");
    EXPECT_STREQ(GeoObjectTypeName(5), "Region");
    EXPECT_STREQ(GeoObjectTypeName(14), "Collection");
    EXPECT_STREQ(GeoObjectTypeName(15), "Unknown");
    EXPECT_STREQ(GeoObjectTypeName(-1), "Unknown");
    EXPECT_STREQ(MakeGeo(kGeoText)->GetTypeName(), "Text");
}

TEST_F(GeoModel, ARegionCopyHasItsOwnBlockAndIsEqual) {
    // Three separate sections give the copy three headers and three node runs to relocate. With
    // closing nodes the block takes 3 * 28 + 15 * 8 = 204 bytes.
    GeoPtr r =
        MakeNodes(kGeoRegion, {Square(0, 0, 100, 100), Square(200, 0, 250, 50), Square(10, 10, 20, 20)});
    ASSERT_EQ(r->GetRawSectionCount(), 3);
    GeoPtr c(GeoObjectImpl::CreateCopy(r.get()));
    ASSERT_TRUE(c);
    // Different section addresses show that the copy has a block of its own; the equality check
    // further down could not tell that from a shared one.
    EXPECT_NE(c->GetFirstSection(), r->GetFirstSection());
    std::int32_t size = 0;
    ASSERT_TRUE(c->GetPayloadSize(&size));
    const char* begin = reinterpret_cast<const char*>(c->GetFirstSection());
    // Each section's nodes must lie inside the copy's own block: behind the three section headers,
    // and ending no later than the payload size at 8 bytes a node. A node pointer carried over
    // from the source would fall outside this range.
    for (std::int16_t i = 0; i < 3; ++i) {
        const char* nodes = reinterpret_cast<const char*>(c->GetSectionNodes(i));
        EXPECT_GE(nodes, begin + 3 * kGeoSectionSize);
        EXPECT_LE(nodes + 8 * c->GetSection(i)->nodeCount, begin + size);
    }
    EXPECT_TRUE(c->IsEqual(r.get()));
    EXPECT_TRUE(c->IsBlockConsistent());
    // The copy does not share the nodes.
    IntPoint moved{1, 1};
    // Only the copy's node 1 in section 0 changes, so the two objects must differ from here on. If
    // they shared nodes, both would have moved and still compare equal.
    c->SetNodeAt(&moved, 0, 1);
    EXPECT_FALSE(c->IsEqual(r.get()));
}

TEST_F(GeoModel, ATextCopyKeepsItsOwnText) {
    // The source is held by a raw pointer so that it can be deleted before the copy is read. A
    // copy that only borrowed the text would then point at freed memory.
    GeoObject* t = GeoObjectImpl::CreateOfType(kGeoText);
    ASSERT_TRUE(t->SetText("Orvane"));
    GeoPtr c(GeoObjectImpl::CreateCopy(t));
    delete t;
    ASSERT_TRUE(c);
    EXPECT_STREQ(c->GetText(), "Orvane");
    EXPECT_EQ(c->GetTextLength(), 6);
}

TEST_F(GeoModel, EqualityIgnoresRowIdAndStyle) {
    GeoPtr a = MakeGeo(kGeoRect), b = MakeGeo(kGeoRect);
    IntRect r{0, 0, 10, 20};
    // Both objects get the same frame first, so that the row ids 4 and 9 and the style given to
    // one alone are the only differences when equality is tested.
    a->SetFrame(&r);
    b->SetFrame(&r);
    a->SetRowId(4);
    b->SetRowId(9);
    ASSERT_TRUE(a->GetOrCreateAreaStyle());
    EXPECT_TRUE(a->IsEqual(b.get()));
    // One unit of height, 20 against 21, is enough to make them unequal: the comparison of frames
    // has no tolerance.
    IntRect other{0, 0, 10, 21};
    b->SetFrame(&other);
    EXPECT_TRUE(a->IsNotEqual(b.get()));
}

TEST_F(GeoModel, AssignmentToItselfChangesNothingAndCopiesOtherwise) {
    GeoPtr r = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    GeoPtr before(GeoObjectImpl::CreateCopy(r.get()));
    // Assigning an object to itself must not free its block before reading from it. The copy taken
    // beforehand is the reference for the unchanged content.
    r->Assign(r.get());
    EXPECT_TRUE(r->IsEqual(before.get()));
    GeoPtr p = MakeGeo(kGeoPoint);
    // The target starts as a Point and takes over the source's type along with its nodes.
    // AssignAndReturn hands back the target itself, not a new object, so there is nothing extra to
    // delete.
    EXPECT_EQ(p->AssignAndReturn(r.get()), p.get());
    EXPECT_TRUE(p->IsRegion());
    EXPECT_TRUE(p->IsEqual(r.get()));
}

TEST_F(GeoModel, ShapesBecomeRegionsAndPlines) {
    GeoPtr rect = MakeGeo(kGeoRect);
    IntRect r{0, 0, 30, 20};
    rect->SetFrame(&r);
    // The second argument picks the result: true makes a Region, false a Pline. Both store five
    // nodes for a rectangle, the four corners and the first one again, so the Pline draws the
    // closed outline too.
    GeoPtr region(GeoObjectImpl::CreateFromGeometry(rect.get(), true));
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->IsRegion());
    ASSERT_EQ(region->GetRawSectionCount(), 1);
    std::vector<IntPoint> n = StoredNodes(region.get(), 0);
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n.front(), n.back());
    GeoPtr pline(GeoObjectImpl::CreateFromGeometry(rect.get(), false));
    ASSERT_TRUE(pline && pline->IsPline());
    n = StoredNodes(pline.get(), 0);
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n.front(), n.back());
    // Types without an outline give an empty object of type Null.
    for (GeoObjectType t : {kGeoPoint, kGeoMultipoint, kGeoPieChart, kGeoBarChart, kGeoCollection}) {
        GeoPtr src = MakeGeo(t);
        GeoPtr made(GeoObjectImpl::CreateFromGeometry(src.get(), true));
        // The result is an object even when nothing could be converted, so a caller has to test
        // IsNull and not just the pointer. It also has to be deleted like any other result.
        ASSERT_TRUE(made) << t;
        EXPECT_TRUE(made->IsNull()) << t;
    }
    // A Region as a Pline and back keeps its rings.
    GeoPtr back(GeoObjectImpl::CreateFromGeometry(pline.get(), true));
    // The Pline's fifth node already equals its first. Turning it back into a Region must take
    // that node as the closing one and not add a sixth.
    EXPECT_TRUE(back->IsRegion());
    EXPECT_EQ(StoredNodes(back.get(), 0).size(), 5u);
}

TEST_F(GeoModel, TheZeroWidthPathRunsOutAndBack) {
    // Three path nodes become 2 * 3 - 1 = 5 stored nodes: forward to (10, 10), then back over (10,
    // 0) to (0, 0). The last step back lands on the start, so the ring is closed without a further
    // node.
    const IntPoint path[3] = {{0, 0}, {10, 0}, {10, 10}};
    GeoPtr r(GeoObjectImpl::CreateFromPath(path, 3));
    ASSERT_TRUE(r && r->IsRegion());
    std::vector<IntPoint> n = StoredNodes(r.get(), 0);
    std::vector<IntPoint> want{{0, 0}, {10, 0}, {10, 10}, {10, 0}, {0, 0}};
    EXPECT_EQ(n, want);
}

TEST_F(GeoModel, TypeTestsOfTheInterface) {
    GeoPtr text = MakeGeo(kGeoText), port = MakeGeo(kGeoWindowport);
    // Closed, area type and frame based are separate properties: a Text counts as closed but is no
    // area type, and a Windowport is closed and frame based with a line style but no area style.
    EXPECT_TRUE(text->IsClosed());
    EXPECT_TRUE(port->IsClosed());
    EXPECT_FALSE(text->IsAreaType());
    EXPECT_FALSE(port->HasAreaStyle());
    EXPECT_TRUE(port->HasLineStyle());
    EXPECT_TRUE(port->IsFrameBased());
    // Emptiness depends on the type. A new Region has no sections and is empty, while a new Rect
    // is not, although no frame has been set on it.
    EXPECT_TRUE(MakeGeo(kGeoNull)->IsEmpty());
    EXPECT_TRUE(MakeGeo(kGeoRegion)->IsEmpty());
    EXPECT_FALSE(MakeGeo(kGeoRect)->IsEmpty());
    EXPECT_TRUE(MakeGeo(kGeoCollection)->IsMultiPart());
    EXPECT_FALSE(MakeGeo(kGeoPoint)->HasPenOutline());
    EXPECT_FALSE(text->HasPenOutline());
    // From here the steps build on each other on one Text. It had no pen outline above and gets
    // one with attribute 258; the tests for 272 and 265 then run with 258 still set, since nothing
    // here turns it off.
    text->SetTextAttr258(1);
    EXPECT_TRUE(text->HasCallout());
    EXPECT_TRUE(text->HasPenOutline());
    text->SetTextAttr272(1);
    EXPECT_TRUE(text->IsFlag272Only());
    text->SetTextAttr265(1);
    EXPECT_TRUE(text->IsFlag272And265());
    EXPECT_TRUE(text->IsFlaggedText());
}

TEST_F(GeoModel, NodeIndexesWrapOnRingsAndClampOnPlines) {
    GeoPtr ring = MakeNodes(kGeoRegion, {{{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 10}}});
    // Five is the number of distinct nodes; the closing node is left out of GetNodeCount. The
    // wrapping below works modulo this count, so -1 gives 4 and 7 gives 7 - 5 = 2.
    ASSERT_EQ(ring->GetNodeCount(0), 5);
    EXPECT_EQ(ring->WrapNodeIndex(0, -1), 4);
    EXPECT_EQ(ring->WrapNodeIndex(0, 7), 2);
    GeoPtr line = MakeNodes(kGeoPline, {{{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 10}}});
    // A Pline has no neighbour across its ends, so an index outside 0 to 4 stays at the nearer
    // end.
    EXPECT_EQ(line->WrapNodeIndex(0, -1), 0);
    EXPECT_EQ(line->WrapNodeIndex(0, 7), 4);
    // An object with no sections gives index 0, which therefore does not prove that a node 0
    // exists.
    EXPECT_EQ(MakeGeo(kGeoRegion)->WrapNodeIndex(0, 3), 0);
}

TEST_F(GeoModel, JustificationCodes) {
    GeoPtr t = MakeGeo(kGeoText);
    // The result for each code from 0 to 8, by position: codes 3, 5 and 8 give 0, codes 0, 2 and 7
    // give 1, and codes 1, 4 and 6 give 2.
    const int want[9] = {1, 2, 1, 0, 2, 0, 2, 1, 0};
    for (int code = 0; code <= 8; ++code) EXPECT_EQ(t->MapJustification(code), want[code]) << code;
}

TEST_F(GeoModel, CollectionPartsAndTheirMask) {
    GeoPtr c = MakeGeo(kGeoCollection);
    GeoPtr square = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    GeoPtr point = MakeGeo(kGeoPoint);
    IntPoint p{50, 60};
    point->SetPoint(&p);
    ASSERT_TRUE(c->AddPart(square.get(), false));
    ASSERT_TRUE(c->AddPart(point.get(), false));
    std::int32_t mask = 0;
    ASSERT_TRUE(c->GetPartMask(&mask));
    // The mask has one bit for each kind of part: 1 for the region and 4 for the point, so 5 with
    // both. Removing the region below leaves 4.
    EXPECT_EQ(mask, 5);
    IntRect b;
    c->GetBounds(&b);
    // The square ends at 10, so the far edges 50 and 60 can only come from the point: the bounds
    // take in all parts.
    EXPECT_EQ(b.x2, 50);
    EXPECT_EQ(b.y2, 60);
    // A second point without replace is refused and changes nothing.
    IntPoint q{-5, -5};
    point->SetPoint(&q);
    // The copy is taken just before the refused call, so that the whole collection can be compared
    // and not only the part that was in question.
    GeoPtr before(GeoObjectImpl::CreateCopy(c.get()));
    EXPECT_FALSE(c->AddPart(point.get(), false));
    EXPECT_TRUE(c->IsEqual(before.get()));
    EXPECT_TRUE(c->AddPart(point.get(), true));
    // The point ends up in the collection's multipoint part. Finding q at the front shows that the
    // old point was replaced; appending would have left (50, 60) there.
    EXPECT_EQ(StoredNodes(c->GetMultipointPart(), 0).front(), q);
    EXPECT_TRUE(c->RemovePart(kGeoRegion, true));
    c->GetPartMask(&mask);
    EXPECT_EQ(mask, 4);
    // An object that is no collection reports failure, so the mask may be used only after a true
    // result.
    EXPECT_FALSE(MakeGeo(kGeoPoint)->GetPartMask(&mask));
}

TEST_F(GeoModel, ASymbolOfAnotherKindReplacesTheObject) {
    GeoPtr p = MakeGeo(kGeoPoint);
    cSymbol* vector = p->GetOrCreateSymbol(kSymbolVector);
    ASSERT_TRUE(vector);
    cSymbol* sameKind = StyleSymbol::Create(kSymbolVector);
    sameKind->SetSize(31);
    // A symbol of the same kind is copied into the existing one: the pointer stays the same and
    // the size becomes 31. Pointers to the symbol survive this call.
    ASSERT_TRUE(p->SetSymbol(sameKind));
    EXPECT_EQ(p->GetSymbol(), vector);
    EXPECT_EQ(p->GetSymbol()->GetSize(), 31);
    cSymbol* font = StyleSymbol::Create(kSymbolFont);
    // Another kind cannot be copied into the present object, so the point gets a new one. The old
    // pointer in vector is not used again after this step.
    ASSERT_TRUE(p->SetSymbol(font));
    EXPECT_EQ(p->GetSymbol()->GetKind(), kSymbolFont);
    EXPECT_NE(p->GetSymbol(), font);
    // SetSymbol copies from its argument and does not take it over, so both symbols made here
    // still belong to the test.
    delete sameKind;
    delete font;
}

TEST_F(GeoModel, StyleTextStopsAtTheBufferSize) {
    GeoPtr r = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    ASSERT_TRUE(r->GetOrCreateAreaStyle());
    char text[256];
    // The size passed is one less than the array, which leaves room for the terminating zero.
    ASSERT_TRUE(r->GetStyleText(text, 255));
    const std::string all = text;
    // Despite its name this is the offset at which the brush part begins; the pen part fills
    // everything in front of it.
    const std::size_t pen = all.find("Brush");
    ASSERT_NE(pen, std::string::npos);
    EXPECT_EQ(all.rfind("Pen (", 0), 0u);
    char small[256];
    // The limit falls three characters into "Brush". The text must end in front of that word and
    // the call must return false: a part that does not fit is left out whole, not cut in the
    // middle.
    EXPECT_FALSE(r->GetStyleText(small, static_cast<std::int32_t>(pen + 3)));
    EXPECT_EQ(std::string(small), all.substr(0, pen));
    char none[4];
    // With no style to describe the result is true and an empty string, so false is kept for text
    // that did not fit.
    EXPECT_TRUE(MakeGeo(kGeoPoint)->GetStyleText(none, 3));
    EXPECT_STREQ(none, "");
}

TEST_F(GeoModel, StylesGoToAndComeFromTheToolSettings) {
    cToolSettings* settings = cToolSettings::CreateImpl(kSymbolVector);
    ASSERT_TRUE(settings);
    settings->GetLine()->SetColor(0x123456);
    GeoPtr line = MakeNodes(kGeoPline, {{{0, 0}, {5, 5}}});
    // The result is false for the Pline although its line style has been set, as the colour check
    // shows, and true for the Region below. It must not be read as success or failure.
    EXPECT_FALSE(line->StylesFromToolSettings(settings));
    ASSERT_TRUE(line->GetLineStyle());
    EXPECT_EQ(*line->GetLineStyle()->GetColor(), 0x123456u);
    GeoPtr region = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    EXPECT_TRUE(region->StylesFromToolSettings(settings));
    // The brush colour goes the other way: it is changed on the region and has to show up in the
    // settings afterwards.
    region->GetAreaStyle()->SetBrushForeColor(0xABCDEF);
    region->StylesToToolSettings(settings);
    EXPECT_EQ(*settings->GetAreaBrush()->GetForeColor(), 0xABCDEFu);
    // A Region made a Pline takes its area style's pen.
    ASSERT_TRUE(region->ConvertPlineRegion(false));
    EXPECT_TRUE(region->GetLineStyle());
    EXPECT_FALSE(region->GetAreaStyle());
    delete settings;
}

// ---- Nodes and sections ----

TEST_F(GeoModel, ARegionRingClosesItself) {
    GeoPtr r = MakeGeo(kGeoRegion);
    const IntPoint three[3] = {{0, 0}, {10, 0}, {0, 10}};
    // Passing the section count as the section index starts a new section. Three nodes go in and
    // four are stored, the fourth repeating the first, while GetNodeCount still says 3.
    ASSERT_TRUE(r->InsertNodes(r->GetRawSectionCount(), 0, three, 3, true));
    std::vector<IntPoint> n = StoredNodes(r.get(), 0);
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n.front(), n.back());
    EXPECT_EQ(r->GetNodeCount(0), 3);
    // Appended at its end: in front of the closing node.
    const IntPoint more{-5, 5};
    // Index 3 is the number of distinct nodes and so means the end. The new node takes position 3
    // and the closing node moves on to 4; behind the closing node the ring would be left open.
    ASSERT_TRUE(r->InsertNodes(0, r->GetNodeCount(0), &more, 1, false));
    n = StoredNodes(r.get(), 0);
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[3], more);
    EXPECT_EQ(n.front(), n.back());
    // At the front: the closing node follows the new first node.
    const IntPoint front{-1, -1};
    // Inserting at index 0 changes the ring's start, so the closing node has to be rewritten from
    // (0, 0) to (-1, -1).
    ASSERT_TRUE(r->InsertNodes(0, 0, &front, 1, false));
    n = StoredNodes(r.get(), 0);
    EXPECT_EQ(n.front(), front);
    EXPECT_EQ(n.back(), front);
}

TEST_F(GeoModel, DeletingBelowTheMinimumDeletesTheSection) {
    GeoPtr r = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10), Square(20, 20, 40, 40)});
    ASSERT_EQ(r->GetRawSectionCount(), 2);
    // Largest first: the small square is the second ring.
    ASSERT_EQ(StoredNodes(r.get(), 1)[0], (IntPoint{0, 0}));
    // The square has four distinct nodes, and taking two away leaves two, which is no ring. With
    // the last argument true the whole section goes, and the larger square is the one that stays.
    EXPECT_TRUE(r->DeleteNodes(1, 0, 2, true));
    EXPECT_EQ(r->GetRawSectionCount(), 1);
    // Without the recompute flag the ring keeps what is left.
    GeoPtr s = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    // The same deletion with false leaves a ring below the minimum: two distinct nodes and the
    // closing one, three stored. Callers that pass false have to recompute later.
    EXPECT_TRUE(s->DeleteNodes(0, 0, 2, false));
    std::vector<IntPoint> n = StoredNodes(s.get(), 0);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n.front(), n.back());
    // A run past the closing node goes on at the front.
    GeoPtr w = MakeNodes(kGeoRegion, {{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}}});
    // The start node is read from the object and not taken as (0, 0), so the check does not depend
    // on where the ring was made to start.
    const IntPoint first = StoredNodes(w.get(), 0)[0];
    // Of six distinct nodes the run removes 4 and 5 and then wraps to 0. Three remain, stored as
    // four with the closing node, which must now repeat a new first node.
    EXPECT_TRUE(w->DeleteNodes(0, 4, 3, false));
    n = StoredNodes(w.get(), 0);
    ASSERT_EQ(n.size(), 4u);
    EXPECT_NE(n.front(), first);
    EXPECT_EQ(n.front(), n.back());
    // Out of range: refused.
    EXPECT_FALSE(w->DeleteNodes(0, 7, 1, false));
    EXPECT_FALSE(w->DeleteNodes(3, 0, 1, false));
}

TEST_F(GeoModel, DeletingAHoleLowersItsGroupsHoleCount) {
    GeoPtr r =
        MakeNodes(kGeoRegion, {Square(0, 0, 100, 100), Square(10, 10, 20, 20), Square(50, 50, 60, 60)});
    ASSERT_EQ(r->GetRawSectionCount(), 3);
    ASSERT_EQ(r->GetHoleCount(0), 2);
    // Section 2 is the second hole of ring 0. If the count in the ring's header stayed at 2, the
    // group would reach past the last section.
    EXPECT_TRUE(r->DeleteSection(2, false));
    EXPECT_EQ(r->GetHoleCount(0), 1);
    EXPECT_TRUE(r->IsBlockConsistent());
}

TEST_F(GeoModel, RepeatedNodesGo) {
    // The last argument false keeps the nodes as given, so that the repeats are still there for
    // RemoveRepeatedNodes to remove.
    GeoPtr p = MakeNodes(kGeoPline, {{{0, 0}, {0, 0}, {5, 5}, {5, 5}}}, false);
    EXPECT_TRUE(p->RemoveRepeatedNodes());
    std::vector<IntPoint> want{{0, 0}, {5, 5}};
    EXPECT_EQ(StoredNodes(p.get(), 0), want);
    // This ring has a repeat at its front and its start again at its end. Only the first is a
    // repeat to remove; the equal last node is the closing one and must stay, which gives four
    // stored nodes.
    GeoPtr r = MakeNodes(kGeoRegion, {{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 0}}}, false);
    r->RemoveRepeatedNodes();
    std::vector<IntPoint> ring{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    EXPECT_EQ(StoredNodes(r.get(), 0), ring);
}

TEST_F(GeoModel, HolesAreGroupedBehindTheirRing) {
    // Two rings side by side: neither lies in the other, so both are outer rings with no holes.
    GeoPtr apart = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10), Square(20, 0, 30, 10)});
    EXPECT_EQ(apart->GetHoleCount(0), 0);
    EXPECT_EQ(apart->GetHoleCount(1), 0);
    // The small square given first: sorted behind the large one as its hole.
    GeoPtr nested = MakeNodes(kGeoRegion, {Square(2, 2, 4, 4), Square(0, 0, 10, 10), Square(20, 0, 23, 3)});
    ASSERT_EQ(nested->GetRawSectionCount(), 3);
    EXPECT_EQ(StoredNodes(nested.get(), 0)[0], (IntPoint{0, 0}));
    EXPECT_EQ(nested->GetHoleCount(0), 1);
    EXPECT_EQ(StoredNodes(nested.get(), 1)[0], (IntPoint{2, 2}));
    EXPECT_EQ(nested->GetHoleCount(1), 0);
    EXPECT_EQ(StoredNodes(nested.get(), 2)[0], (IntPoint{20, 0}));
    EXPECT_TRUE(nested->IsBlockConsistent());
    // An island in a hole is a ring of its own.
    GeoPtr island =
        MakeNodes(kGeoRegion, {Square(0, 0, 100, 100), Square(10, 10, 90, 90), Square(40, 40, 60, 60)});
    EXPECT_EQ(island->GetHoleCount(0), 1);
    EXPECT_EQ(island->GetHoleCount(2), 0);
    std::uint8_t* outer = nullptr;
    std::int32_t* counts = nullptr;
    GeoObjectType type = 0;
    std::int16_t n = 0;
    // The node counts include the closing node, hence 5 for a square. The flags tell outer rings
    // (1) from holes (0), so the island reads 1, 0, 1.
    ASSERT_TRUE(island->GetSectionNodeCounts(&type, &n, &counts, &outer));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(counts[0], 5);
    EXPECT_EQ(outer[0], 1);
    EXPECT_EQ(outer[1], 0);
    EXPECT_EQ(outer[2], 1);
    // Both arrays are allocated for the caller, who has to release them with UtilFree.
    UtilFree(&counts);
    UtilFree(&outer);
}

TEST_F(GeoModel, CentroidsByType) {
    GeoPtr p = MakeNodes(kGeoPline, {{{0, 0}, {10, 0}, {20, 10}, {30, 10}}});
    IntPoint c;
    p->GetCentroid(&c);
    // The Pline is about 34.14 long, and (15, 5) lies halfway along it: 10 on the first segment
    // and 7.07 on the diagonal.
    EXPECT_EQ(c, (IntPoint{15, 5}));
    GeoPtr m = MakeNodes(kGeoMultipoint, {{{0, 0}, {9, 0}, {10, 1}}});
    m->GetCentroid(&c);
    // The result is one of the object's own nodes. The mean of the three would be near (6, 0),
    // where there is no point.
    EXPECT_EQ(c, (IntPoint{9, 0}));
    // A U-shaped region's label point lies inside it.
    GeoPtr u =
        MakeNodes(kGeoRegion, {{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}});
    // The U's centre of area is at about (15, 13.6), in the open notch between the legs.
    // GetCentroid therefore has to find another point for such a shape, and attribute 771 has to
    // report the same x.
    u->GetCentroid(&c);
    EXPECT_TRUE(u->AreaContainsPoint(&c)) << c.x << "," << c.y;
    std::int32_t attr[2] = {};
    ASSERT_TRUE(static_cast<GeoObjectImpl*>(u.get())->GetAttribute(771, attr));
    EXPECT_EQ(attr[0], c.x);
}

TEST_F(GeoModel, NodeViewsOfTheOtherTypes) {
    GeoPtr line = MakeGeo(kGeoLine);
    const IntPoint a{1, 2}, b{30, 40};
    // A Line has no section block, but its two ends can still be read as nodes 0 and 1 of section
    // 0.
    line->SetLineEnds(&a, &b);
    IntPoint got;
    line->GetNodeAt(&got, 0, 1);
    EXPECT_EQ(got, b);
    EXPECT_EQ(line->GetTotalNodeCount(), 2);
    IntRect bounds;
    line->GetBounds(&bounds);
    EXPECT_EQ(bounds.x2, 30);
    GeoPtr rect = MakeGeo(kGeoRect);
    IntRect r{0, 0, 10, 20};
    rect->SetFrame(&r);
    // A Rect shows four nodes and no closing one, unlike a Region made from it. Node 2 is the
    // corner (x2, y2), opposite node 0.
    EXPECT_EQ(rect->GetNodeCount(0), 4);
    rect->GetNodeAt(&got, 0, 2);
    EXPECT_EQ(got, (IntPoint{10, 20}));
    std::int16_t s = -1;
    std::int32_t i = -1;
    // FindNode looks up the exact position read just before and must lead back to index 2. The
    // starting values of -1 make sure the index was really written.
    EXPECT_TRUE(rect->FindNode(&got, &s, &i));
    EXPECT_EQ(i, 2);
    std::int32_t attr[4];
    auto* impl = static_cast<GeoObjectImpl*>(line.get());
    // Attribute 96 fills four values for a Line, the last of them the y of its second end.
    // Attribute 80 is refused for this type, and attribute 1 gives the type code.
    ASSERT_TRUE(impl->GetAttribute(96, attr));
    EXPECT_EQ(attr[3], 40);
    EXPECT_FALSE(impl->GetAttribute(80, attr));
    EXPECT_TRUE(impl->GetAttribute(1, attr));
    EXPECT_EQ(attr[0], kGeoLine);
}

TEST_F(GeoModel, TextAndChartAccessorsKeepToTheirType) {
    GeoPtr text = MakeGeo(kGeoText);
    std::string longText(40000, 'x');
    ASSERT_TRUE(text->SetText(longText.c_str()));
    // A text longer than 32767 characters, the largest 16-bit signed value, is cut to that length,
    // and SetText still returns true.
    EXPECT_EQ(text->GetTextLength(), 32767);
    ASSERT_TRUE(text->SetText("one\ntwo"));
    char* copy = nullptr;
    bool multi = false;
    // The return value is the length without the terminator, 3 + 1 + 3 = 7, and the flag reports
    // the line break. The copy belongs to the caller.
    EXPECT_EQ(text->CopyText(&copy, &multi), 7);
    EXPECT_TRUE(multi);
    EXPECT_STREQ(copy, "one\ntwo");
    UtilFree(&copy);
    // Another type's accessors leave a Region's node block alone.
    GeoPtr r = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    // On a Region these setters must do nothing: the getter returns 0 and not 77, SetText returns
    // false, and the ring still has its five nodes.
    r->SetTextAttr260(77);
    r->SetPieEntryCount(5);
    EXPECT_FALSE(r->SetText("x"));
    EXPECT_EQ(r->GetTextAttr260(), 0);
    EXPECT_TRUE(r->IsBlockConsistent());
    EXPECT_EQ(StoredNodes(r.get(), 0).size(), 5u);
    GeoPtr pie = MakeGeo(kGeoPieChart);
    pie->SetPieEntryCount(3);
    const std::int16_t values[3] = {-9, 2, -4};
    for (int e = 0; e < 3; ++e) pie->SetPieEntryValue5(e, values[e]);
    // Sorting puts 2 first and -9 last. Index 3 is past the three entries and reads as 0.
    pie->SortPieEntries();
    EXPECT_EQ(pie->GetPieEntryValue5(0), 2);
    EXPECT_EQ(pie->GetPieEntryValue5(2), -9);
    EXPECT_EQ(pie->GetPieEntryValue5(3), 0);
    std::int32_t size = 0;
    EXPECT_TRUE(pie->GetPayloadSize(&size));
    EXPECT_EQ(size, 36);
}

TEST_F(GeoModel, PayloadSizesAndHostLimits) {
    GeoPtr r = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10), Square(20, 20, 30, 30)});
    std::int32_t size = 0;
    ASSERT_TRUE(r->GetPayloadSize(&size));
    // Two section headers of 28 bytes and ten nodes of 8 bytes, closing nodes included, give 136.
    // The checked size below is 8 less, 128.
    EXPECT_EQ(size, 28 * 2 + 8 * 10);
    bool fits = false;
    EXPECT_EQ(r->GetPayloadSizeChecked(&fits), size - 8);
    EXPECT_TRUE(fits);
    // 2,731 sections pass the host's limit.
    GeoPtr many = MakeGeo(kGeoPline);
    const IntPoint seg[2] = {{0, 0}, {1, 1}};
    // The loop builds one section more than is allowed. Deleting a single one brings it to 2,730,
    // which fits, so both sides of the limit are tested.
    for (int i = 0; i < 2731; ++i) ASSERT_TRUE(many->AppendSection(2, seg));
    EXPECT_FALSE(many->FitsHostLimits());
    many->DeleteSection(0, false);
    EXPECT_TRUE(many->FitsHostLimits());
}

// ---- Random edits keep the block whole ----

// The block's invariants against a model of the sections.
void ExpectBlockMatches(const GeoObject* o, const std::vector<std::vector<IntPoint>>& model) {
    // A failed ASSERT leaves only this function, so the caller has to ask HasFatalFailure before
    // it goes on.
    ASSERT_EQ(o->GetRawSectionCount(), static_cast<std::int16_t>(model.size()));
    ASSERT_TRUE(o->IsBlockConsistent());
    std::int64_t nodes = 0;
    for (std::size_t s = 0; s < model.size(); ++s) {
        std::vector<IntPoint> stored = StoredNodes(o, static_cast<std::int16_t>(s));
        nodes += static_cast<std::int64_t>(stored.size());
        std::vector<IntPoint> want = model[s];
        // The model keeps distinct nodes only, so a Region's closing node is added here before
        // comparing. This also proves that the closing node followed each change of the first one.
        if (o->IsRegion() && !want.empty()) want.push_back(want.front());
        ASSERT_EQ(stored, want) << "section " << s;
    }
    std::int32_t size = 0;
    o->GetPayloadSize(&size);
    // Without sections the payload is 0 bytes. Otherwise it is exactly the headers and nodes, with
    // no gap: a section of a Region with three distinct nodes takes 28 + 4 * 8 = 60.
    if (o->GetRawSectionCount() > 0) {
        ASSERT_EQ(size, 28 * o->GetRawSectionCount() + 8 * nodes);
    } else {
        ASSERT_EQ(size, 0);
    }
}

TEST_F(GeoModel, RandomEditsKeepTheBlocksInvariants) {
    // The fixed seed and plain remainders in place of library distributions make a failing step
    // come back on each run.
    std::mt19937 random(20240917);
    for (GeoObjectType type : {kGeoRegion, kGeoPline, kGeoMultipoint}) {
        GeoPtr o = MakeGeo(type);
        std::vector<std::vector<IntPoint>> model;  // distinct nodes of each ring
        for (int step = 0; step < 3000; ++step) {
            const int action = static_cast<int>(random() % 10);
            const auto sections = static_cast<std::int16_t>(model.size());
            // Actions 0 to 4 insert, 5 to 7 delete nodes, 8 deletes a section and 9 overwrites a
            // node. With no section left only an insert is possible, which also keeps the
            // remainders below from dividing by zero.
            if (action < 5 || sections == 0) {
                // Insert a few nodes into a section, or a new one at the end.
                const auto s = static_cast<std::int16_t>(random() % (sections + 1));
                const std::int32_t have = s < sections ? static_cast<std::int32_t>(model[s].size()) : 0;
                const auto at = static_cast<std::int32_t>(random() % (have + 1));
                const auto count = static_cast<std::int32_t>(1 + random() % 4);
                std::vector<IntPoint> pts;
                for (int k = 0; k < count; ++k)
                    pts.push_back({static_cast<std::int32_t>(random() % 2000) - 1000,
                                   static_cast<std::int32_t>(random() % 2000) - 1000});
                ASSERT_TRUE(o->InsertNodes(s, at, pts.data(), count, false));
                // The model gets its new section only after the object has accepted the insert, so
                // the two stay in step.
                if (s == sections) model.emplace_back();
                model[s].insert(model[s].begin() + at, pts.begin(), pts.end());
            } else if (action < 8) {
                // Delete a run of nodes within a section.
                const auto s = static_cast<std::int16_t>(random() % sections);
                const auto have = static_cast<std::int32_t>(model[s].size());
                // One node has to remain, so a section with a single node is left alone. Nothing
                // has changed at this point, so skipping the comparison loses nothing.
                if (have < 2) continue;
                const auto at = static_cast<std::int32_t>(random() % (have - 1));
                // The run ends before the last node: with four nodes and position 2 the count can
                // only be 1. It therefore never wraps to the front, and the model can use a plain
                // erase.
                const auto count = static_cast<std::int32_t>(1 + random() % (have - 1 - at));
                ASSERT_TRUE(o->DeleteNodes(s, at, count, false));
                model[s].erase(model[s].begin() + at, model[s].begin() + at + count);
            } else if (action < 9) {
                const auto s = static_cast<std::int16_t>(random() % sections);
                ASSERT_TRUE(o->DeleteSection(s, false));
                model.erase(model.begin() + s);
            } else {
                // Overwrite a node through its index.
                const auto s = static_cast<std::int16_t>(random() % sections);
                const auto have = static_cast<std::int32_t>(model[s].size());
                if (have == 0) continue;
                const auto at = static_cast<std::int32_t>(random() % have);
                const IntPoint p{static_cast<std::int32_t>(random() % 100), 7};
                // On a Region, overwriting node 0 must change the closing node as well; the
                // comparison below catches it if not.
                o->SetNodeAt(&p, s, at);
                model[s][at] = p;
            }
            ExpectBlockMatches(o.get(), model);
            if (HasFatalFailure()) return;
        }
        // A recompute drops what fell below the minimum and keeps the rest whole.
        o->Recompute(true, false);
        EXPECT_TRUE(o->IsBlockConsistent());
        for (std::int16_t s = 0; s < o->GetRawSectionCount(); ++s) {
            std::vector<IntPoint> n = StoredNodes(o.get(), s);
            ASSERT_FALSE(n.empty());
            if (type == kGeoRegion) {
                EXPECT_EQ(n.front(), n.back());
            }
        }
    }
}

}  // namespace
