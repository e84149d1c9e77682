// The typed value: conversions, ranges, ownership and comparisons; and the
// import adaptor's host cells: types, geometry records, style texts and the
// release of everything a row held once the host has seen it.
#include "gmlbridge/gml/gmlvalue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/geometry/geoobject.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "gmlbridge/gml/gmlimportcb.h"
#include "gmltest.h"

namespace {

// Base fixture for the value and adaptor tests. New() hands out values and keeps them in made_, so
// a test doesn't delete them itself; TearDown frees them while the heap and the error list made by
// the base SetUp still exist. Swapping the two steps there would delete values after their heap is
// gone.
class GmlValueTest : public GmlBaseTest {
  protected:
    GmlValue* New() {
        GmlValue* v = GmlValue::Create();
        made_.push_back(v);
        return v;
    }
    void TearDown() override {
        for (GmlValue* v : made_) delete v;
        GmlBaseTest::TearDown();
    }
    // Gives the code of the entry at the highest index, or -1 when the list is empty. The entry
    // call also fills two texts and their lengths, which are dropped here.
    int LastCode() {
        int code = -1;
        const char *i0, *i1;
        unsigned l0, l1;
        const int n = UtilErrorListCount();
        if (n == 0) return -1;
        UtilErrorListEntryArgs(n - 1, code, i0, l0, i1, l1);
        return code;
    }
    std::vector<GmlValue*> made_;
};

TEST_F(GmlValueTest, NewValueIsNoneAndOwning) {
    GmlValue* v = New();
    EXPECT_EQ(v->GetType(), kGmlNone);
    EXPECT_STREQ(v->GetTypeName(), "None");
    EXPECT_TRUE(v->OwnsPayload());
}

// 2147483647 is the largest 32-bit value. The float half a unit above it is refused with code 501,
// while the limit itself still converts.
TEST_F(GmlValueTest, IntegerFromFloatRoundsAndRefusesOutOfRange) {
    GmlValue* v = New();
    std::int32_t out = 7;
    v->SetFloat(2147483647.5);
    EXPECT_FALSE(v->GetInteger(&out, false));
    EXPECT_EQ(LastCode(), 501);
    v->SetFloat(2147483647.0);
    EXPECT_TRUE(v->GetInteger(&out, false));
    EXPECT_EQ(out, 2147483647);
    // Halves round away from zero: -2.5 gives -3, where truncation or rounding half to even would
    // both give -2.
    v->SetFloat(-2.5);
    EXPECT_TRUE(v->GetInteger(&out, false));
    EXPECT_EQ(out, -3);
    // 40000 is above the 16-bit maximum of 32767. The output starts at 5, so the 0 found
    // afterwards shows that a refused conversion clears it instead of leaving it alone.
    std::int16_t small = 5;
    v->SetInteger(40000);
    EXPECT_FALSE(v->GetSmallInteger(&small, false));
    EXPECT_EQ(small, 0);
    EXPECT_EQ(LastCode(), 501);
}

// The same text takes two routes. A string value holding "yes" reads as logical 0, while
// SetFromText with kGmlLogical accepts the lower-case word and stores 1. Starting b at 9 proves
// that the 0 was written by the call.
TEST_F(GmlValueTest, LogicalTakesOnlyUpperCaseFromText) {
    GmlValue* v = New();
    std::uint8_t b = 9;
    v->SetString("yes", kGmlCopy);
    v->GetLogical(&b);
    EXPECT_EQ(b, 0);
    ASSERT_TRUE(v->SetFromText("yes", kGmlLogical, 0, false));
    v->GetLogical(&b);
    EXPECT_EQ(b, 1);
}

// One value passes through date, logical, integer and decimal in turn, so each setter must also
// replace the type and content left by the one before.
TEST_F(GmlValueTest, FormatsTypes) {
    GmlValue* v = New();
    char buf[64];
    // A date with all fields zero formats as empty text, not as a row of zeros.
    UtilDate empty{};
    v->SetDate(&empty, kGmlCopy);
    EXPECT_STREQ(v->Format(buf, sizeof buf, -1, false), "");
    UtilDate d{2004, 8, 17};
    v->SetDate(&d, kGmlCopy);
    EXPECT_STREQ(v->Format(buf, sizeof buf, -1, false), "20040817");
    v->SetLogical(1);
    EXPECT_STREQ(v->Format(buf, sizeof buf, -1, false), "T");
    v->SetInteger(-42);
    EXPECT_STREQ(v->Format(buf, sizeof buf, -1, false), "-42");
    ASSERT_TRUE(v->SetFromText("3.14159", kGmlDecimal, 2, false));
    EXPECT_STREQ(v->Format(buf, sizeof buf, -2, false), "3.14");
    EXPECT_EQ(v->GetDisplayWidth(), 20);
}

// Compare has three results here: 0 for types that don't compare, even 5 against "5"; 1 for a pair
// that compares but differs; 2 for equal. A non-zero result alone therefore doesn't mean equality.
TEST_F(GmlValueTest, ComparesAcrossTypes) {
    GmlValue* a = New();
    GmlValue* b = New();
    a->SetInteger(5);
    b->SetString("5", kGmlCopy);
    EXPECT_EQ(a->Compare(b), 0);
    // A date is matched with text in its eight-digit form, so 2004, 8, 17 equals "20040817" and
    // differs from "20040818".
    UtilDate d{2004, 8, 17};
    a->SetDate(&d, kGmlCopy);
    b->SetString("20040817", kGmlCopy);
    EXPECT_EQ(a->Compare(b), 2);
    b->SetString("20040818", kGmlCopy);
    EXPECT_EQ(a->Compare(b), 1);
    a->SetInteger(3);
    b->SetFloat(3.0);
    EXPECT_EQ(a->Compare(b), 2);
    a->SetString("abc", kGmlCopy);
    b->SetString("abc", kGmlCopy);
    EXPECT_TRUE(a->Equals(b));
}

TEST_F(GmlValueTest, FixedStringAdoptRefusesSmallBlock) {
    GmlValue* v = New();
    v->SetInteger(1);
    void* block = nullptr;
    // The block has room for 4 bytes but the next call claims 1000. A refused adoption must leave
    // both sides as they were: the value stays an integer and the block still belongs to the test,
    // which frees it. Had the value kept it, the block would be freed twice.
    ASSERT_TRUE(UtilAlloc(4, &block, false, true));
    EXPECT_FALSE(v->SetFixedString(static_cast<char*>(block), 1000, kGmlAdopt));
    EXPECT_EQ(v->GetType(), kGmlInteger);
    UtilFree(&block);
}

// Borrowing passes on through Assign: after it both values point to g itself, and peeking shows
// that pointer without copying. GetGeoObject is different, as it hands out a separate object and
// leaves the value owning its payload.
TEST_F(GmlValueTest, BorrowedGeometryIsCopiedOnTake) {
    GeoObject* g = GeoObjectImpl::CreateOfType(kGeoPoint);
    ASSERT_NE(g, nullptr);
    IntPoint p{10, 20};
    g->SetPoint(&p);
    GmlValue* a = New();
    GmlValue* b = New();
    ASSERT_TRUE(a->SetGeoObject(g, 7, kGmlBorrow));
    ASSERT_TRUE(b->Assign(a));
    GeoObject *pa = nullptr, *pb = nullptr;
    std::uint32_t companion = 0;
    a->PeekGeoObject(&pa, &companion);
    b->PeekGeoObject(&pb, nullptr);
    EXPECT_EQ(pa, g);
    EXPECT_EQ(pb, g);
    EXPECT_EQ(companion, 7u);
    a->GetGeoObject(&pa, nullptr);
    EXPECT_NE(pa, g);
    EXPECT_TRUE(a->OwnsPayload());
    // By now a owns its copy while b still borrows g, so the equal result rests on the content of
    // the geometry, not on its address.
    EXPECT_EQ(a->Compare(b), 2);
    // b still borrows g, so the values let go of their geometry before g is deleted. The test made
    // g and only lent it, which leaves the delete to the test.
    b->SetNone();
    a->SetNone();
    delete g;
}

// ConvertFrom fits the source into the type the target already has. The SetInteger and SetString
// calls on the target only choose that type: "123" becomes the integer 123, and 2.5 becomes the
// text "2.5" with length 3, the terminator not counted.
TEST_F(GmlValueTest, ConvertKeepsTargetType) {
    GmlValue* target = New();
    GmlValue* source = New();
    target->SetInteger(0);
    source->SetString("123", kGmlCopy);
    ASSERT_TRUE(target->ConvertFrom(source, kGmlCopy));
    EXPECT_EQ(target->GetType(), kGmlInteger);
    std::int32_t v = 0;
    target->GetInteger(&v, false);
    EXPECT_EQ(v, 123);
    target->SetString("", kGmlCopy);
    source->SetFloat(2.5);
    ASSERT_TRUE(target->ConvertFrom(source, kGmlCopy));
    std::int32_t len = 0;
    EXPECT_STREQ(target->GetString(&len), "2.5");
    EXPECT_EQ(len, 3);
}

// A host that keeps what each row held, read through the documented positions.
struct SeenRow {
    int type = -1;
    int kind = -1;
    std::string pen, brush, font, symbol, text;
    // Set from the raw reference, so a pen that was left out can be told from one whose text is
    // empty.
    bool penNull = true;
    int parts = 0;
    // Parallel lists with one entry per geometry part: its point count and its hole count.
    std::vector<int> points, holes;
    unsigned colour = 0;
    int fontStyle = 0;
    int year = 0, month = 0, day = 0;
};

// Copies what a row refers to during the Row call, because the adaptor releases the texts and
// parts once the call is over. Only the address of the cell is kept, and that cell belongs to the
// fixture.
class KeepingHost : public OVKSGMLImportCB {
  public:
    bool Begin() override { return true; }
    bool End() override { return true; }
    bool Progress(int) override { return true; }
    bool Row(OVKSAllType** row) override {
        SeenRow seen;
        const unsigned char* c = row[0]->bytes;
        seen.type = c[0];
        if (seen.type == kOvksDate) {
            seen.year = OvksGetU16(c, 8);
            seen.month = c[10];
            seen.day = c[11];
        }
        if (seen.type == kOvksGeometry) {
            seen.kind = c[kHostGeoKindPos];
            // A reference that leads to no data becomes "<null>", which keeps it distinct from a
            // real but empty text.
            auto text = [](unsigned ref) {
                const char* s = static_cast<const char*>(OVKSRowData(ref));
                return s ? std::string(s) : std::string("<null>");
            };
            seen.penNull = OvksGetU32(c, kHostGeoPenPos) == 0;
            seen.pen = text(OvksGetU32(c, kHostGeoPenPos));
            seen.brush = text(OvksGetU32(c, kHostGeoBrushPos));
            seen.font = text(OvksGetU32(c, kHostGeoFontPos));
            seen.symbol = text(OvksGetU32(c, kHostGeoSymbolPos));
            seen.text = text(OvksGetU32(c, kHostGeoTextPos));
            seen.colour = OvksGetU32(c, kHostGeoTextColourPos);
            seen.fontStyle = OvksGetU16(c, kHostGeoFontStylePos);
            seen.parts = static_cast<int>(OvksGetU32(c, kHostGeoPartCountPos));
            const unsigned char* parts =
                static_cast<const unsigned char*>(OVKSRowData(OvksGetU32(c, kHostGeoPartsPos)));
            // Part records are 12 bytes apart, with a 32-bit point count at 0 and a 16-bit hole
            // count at 4; the second part's counts are thus at 12 and 16. A null parts block skips
            // the loop.
            for (int i = 0; parts && i < seen.parts; ++i) {
                seen.points.push_back(static_cast<int>(OvksGetU32(parts + 12 * i, 0)));
                seen.holes.push_back(static_cast<int>(OvksGetU16(parts + 12 * i, 4)));
            }
        }
        rows.push_back(seen);
        cell = row[0];
        return true;
    }
    std::vector<SeenRow> rows;
    OVKSAllType* cell = nullptr;
};

// Adds an adaptor wired to a keeping host and a row of one cell. TearDown deletes the adaptor
// first, then the values, then the heap, the reverse of how they were made.
class GmlAdaptorTest : public GmlValueTest {
  protected:
    void SetUp() override {
        GmlValueTest::SetUp();
        std::memset(&cell_, 0, sizeof cell_);
        row_[0] = &cell_;
        adaptor_ = GMLImportCB::Create(&host_, row_, 1);
        ASSERT_NE(adaptor_, nullptr);
    }
    void TearDown() override {
        delete adaptor_;
        GmlValueTest::TearDown();
    }
    OVKSAllType cell_;
    OVKSAllType* row_[1];
    KeepingHost host_;
    GMLImportCB* adaptor_ = nullptr;
};

TEST_F(GmlAdaptorTest, TextPointOfInlandWater) {
    GmlValue* v = New();
    GeoObject* g = GeoObjectImpl::CreateOfType(kGeoPoint);
    IntPoint p{5, 6};
    g->SetPoint(&p);
    v->SetGeoObject(g, 0, kGmlAdopt);
    TextPlacement tp{};
    tp.present = 1;
    // Six bytes hold "River" and its terminator. The block comes from the library's heap because
    // AddRow takes it over and sets tp.text to null, so the test must not free it.
    ASSERT_TRUE(UtilAlloc(6, reinterpret_cast<void**>(&tp.text), false, true));
    std::strcpy(tp.text, "River");
    tp.category = 5;
    tp.height = 3.5;
    tp.angle = 450;
    tp.anchor = 0x0104;
    GmlValue* values[1] = {v};
    ASSERT_TRUE(adaptor_->AddRow(values, &tp, 76, 0));
    EXPECT_EQ(tp.text, nullptr);
    ASSERT_EQ(host_.rows.size(), 1u);
    const SeenRow& r = host_.rows[0];
    EXPECT_EQ(r.kind, kHostGeoText);
    EXPECT_EQ(r.colour, 0x0099FFu);
    EXPECT_EQ(r.fontStyle, 0);
    EXPECT_EQ(r.text, "River");
    EXPECT_EQ(r.font, "Arial");
    EXPECT_EQ(r.pen, "");
    EXPECT_EQ(r.parts, 1);
    EXPECT_EQ(r.points[0], 1);
    // The cell keeps the low byte of the anchor: 0x0104 is stored as 4.
    EXPECT_EQ(cell_.bytes[kHostGeoAnchorPos], 4);
    EXPECT_EQ(OvksGetI16(cell_.bytes, kHostGeoTextAnglePos), 450);
    // Released once the host has seen it.
    EXPECT_EQ(OvksGetU32(cell_.bytes, kHostGeoTextPos), 0u);
    EXPECT_EQ(OvksGetU32(cell_.bytes, kHostGeoPartsPos), 0u);
    // Row references stop resolving after the release, so a host can't look them up later.
    EXPECT_EQ(OVKSRowData(1), nullptr);
}

TEST_F(GmlAdaptorTest, RegionWithHoleAndStyleCodes) {
    GmlValue* v = New();
    GeoObject* g = GeoObjectImpl::CreateOfType(kGeoRegion);
    IntPoint outer[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    IntPoint inner[] = {{10, 10}, {20, 10}, {20, 20}, {10, 10}};
    ASSERT_TRUE(g->AppendSection(5, outer));
    ASSERT_TRUE(g->AppendSection(4, inner));
    // Section 0 is the outer ring and owns one hole, the section after it. The host should then
    // see two parts with hole counts 1 and 0.
    g->SetHoleCount(0, 1);
    v->SetGeoObject(g, 0, kGmlAdopt);
    GmlValue* values[1] = {v};
    ASSERT_TRUE(adaptor_->AddRow(values, nullptr, 0, 0));
    // NoStyleCode is a valid choice that sends the row with a null pen. Codes 78 and -1 are
    // refused before the host is called, which is why only two rows arrive.
    ASSERT_TRUE(adaptor_->AddRow(values, nullptr, NoStyleCode, 0));
    EXPECT_FALSE(adaptor_->AddRow(values, nullptr, 78, 0));
    EXPECT_FALSE(adaptor_->AddRow(values, nullptr, -1, 0));
    ASSERT_EQ(host_.rows.size(), 2u);
    const SeenRow& r = host_.rows[0];
    EXPECT_EQ(r.kind, kHostGeoRegion);
    EXPECT_EQ(r.pen, "Pen(1, 2, 13421772)");
    EXPECT_EQ(r.brush, "Brush(2, 16764057, 16777215)");
    ASSERT_EQ(r.parts, 2);
    EXPECT_EQ(r.holes[0], 1);
    EXPECT_EQ(r.holes[1], 0);
    EXPECT_EQ(r.points[0], 5);
    EXPECT_TRUE(host_.rows[1].penNull);
}

TEST_F(GmlAdaptorTest, StyleTableEntries) {
    const GmlStyleMap& m = adaptor_->Styles();
    EXPECT_EQ(m.size(), 77u);
    EXPECT_EQ(m.at(8)[1], "Brush(29, 6723942)");
    EXPECT_EQ(m.at(54)[3], "Symbol(223, 0, 8, \"Wingdings\", 0, %3.1f)");
    // Symbol texts for codes 53 to 75 are templates that still hold a %3.1f placeholder, a number
    // with one decimal such as 3.5. An entry without it would have no place for that number.
    for (int code = 53; code <= 75; ++code) EXPECT_NE(m.at(code)[3].find("%3.1f"), UtilString::npos) << code;
    EXPECT_EQ(m.count(77), 0u);
}

// An empty multipoint still makes a row, with zero parts. The same value then becomes a date, so
// the one cell must change from a geometry to a date between rows.
TEST_F(GmlAdaptorTest, MultipointAndDateCells) {
    GmlValue* v = New();
    GeoObject* g = GeoObjectImpl::CreateOfType(kGeoMultipoint);
    v->SetGeoObject(g, 0, kGmlAdopt);
    GmlValue* values[1] = {v};
    ASSERT_TRUE(adaptor_->AddRow(values, nullptr, NoStyleCode, 0));
    EXPECT_EQ(host_.rows[0].kind, kHostGeoMultipoint);
    EXPECT_EQ(host_.rows[0].parts, 0);
    UtilDate d{2004, 8, 17};
    v->SetDate(&d, kGmlCopy);
    ASSERT_TRUE(adaptor_->AddRow(values, nullptr, NoStyleCode, 0));
    EXPECT_EQ(host_.rows[1].year, 2004);
    EXPECT_EQ(host_.rows[1].month, 8);
    EXPECT_EQ(host_.rows[1].day, 17);
}

// An adaptor can be created without a host, but Begin, AddRow and End then return false instead of
// calling through the null pointer.
TEST_F(GmlAdaptorTest, NoHostRefusesEverything) {
    GMLImportCB* lonely = GMLImportCB::Create(nullptr, row_, 1);
    ASSERT_NE(lonely, nullptr);
    GmlValue* values[1] = {New()};
    EXPECT_FALSE(lonely->Begin());
    EXPECT_FALSE(lonely->AddRow(values, nullptr, NoStyleCode, 0));
    EXPECT_FALSE(lonely->End());
    delete lonely;
}

}  // namespace
