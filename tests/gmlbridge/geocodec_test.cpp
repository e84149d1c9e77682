// The binary geometry codec: the bytes of the current record, the legacy
// record read, every kind of object the program stores round-tripped with
// the documented losses, pens and fonts through their records, and short or
// damaged records refused without a read past their end.
#include "gmlbridge/geometry/geocodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/byteorder.h"
#include "gmlbridge/base/utilstyles.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/paramlist.h"
#include "tests/gmlbridge/geotest.h"

namespace {

// Create gives an object that the caller must delete. Holding it in a CodecPtr also covers the
// early return of a failed ASSERT.
struct CodecDeleter {
    void operator()(GeoBinaryCodec* c) const { delete c; }
};
using CodecPtr = std::unique_ptr<GeoBinaryCodec, CodecDeleter>;

// Gives each test a plane from -1000 to 1000 in both directions and a set of tool settings. The
// settings matter to decoding: styles that a record does not hold are taken from them.
class GeoCodec : public GmlBaseTest {
  protected:
    void SetUp() override {
        GmlBaseTest::SetUp();
        cs_ = CoordSysFromNumericList("2000,7,-1000,-1000,1000,1000", true);
        settings_ = cToolSettings::CreateImpl(kSymbolVector);
        ASSERT_TRUE(cs_ && settings_);
    }
    // Runs even when the ASSERT in SetUp failed; deleting a null pointer does nothing. The test's
    // own objects go before the base fixture is taken down.
    void TearDown() override {
        delete settings_;
        delete cs_;
        GmlBaseTest::TearDown();
    }
    // Expected points go through the same conversion to integers as the objects under test, so
    // both sides carry the same rounding.
    IntPoint At(double x, double y) const {
        IntPoint p;
        const DPoint d{x, y};
        cs_->CoordsToInt(&d, &p, 1);
        return p;
    }
    // The bytes are copied out because the codec, and the buffer it owns, end with this function.
    std::vector<std::uint8_t> Encode(const GeoObject* o) {
        CodecPtr c(GeoBinaryCodec::Create(cs_, settings_));
        EXPECT_TRUE(c->Encode(o));
        std::int32_t size = 0;
        std::uint8_t* b = c->GetBuffer(&size);
        return std::vector<std::uint8_t>(b, b + size);
    }
    // Decoded from a heap copy of exactly the bytes given, so that a read
    // past their end is seen.
    GeoPtr Decode(const std::vector<std::uint8_t>& bytes, bool* ok = nullptr) {
        // An array of one byte stands in for an empty record, with the size still passed as 0.
        auto* copy = new std::uint8_t[bytes.size() ? bytes.size() : 1];
        if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
        CodecPtr c(GeoBinaryCodec::Create(cs_, settings_));
        EXPECT_TRUE(c->Attach(copy, static_cast<std::int32_t>(bytes.size())));
        GeoPtr o = MakeGeo(kGeoNull);
        const bool done = c->Decode(o.get());
        if (ok) *ok = done;
        // The codec only borrows the attached bytes, so it has to go before they are deleted.
        c.reset();
        delete[] copy;
        return o;
    }
    CoordSys* cs_ = nullptr;
    cToolSettings* settings_ = nullptr;
};

TEST_F(GeoCodec, TheRecordsLeadAndHeader) {
    // With no coordinates to write, this is the bare frame of a record: 33 lead bytes, the mark
    // 100, two lengths, the type, a byte of 1 and one closing byte, 46 in all.
    GeoPtr rr = MakeGeo(kGeoRoundRect);
    std::vector<std::uint8_t> b = Encode(rr.get());
    ASSERT_EQ(b.size(), 46u);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[33], 100);
    // The first length counts from byte 34 to the end: 46 - 34 = 12. The second counts from byte
    // 38 but leaves out the closing byte: 46 - 38 - 1 = 7.
    EXPECT_EQ(GetU32(&b[34]), 12u);
    EXPECT_EQ(GetU32(&b[38]), 7u);
    EXPECT_EQ(GetU16(&b[42]), kGeoRoundRect);
    EXPECT_EQ(b[44], 1);
    GeoPtr p = MakeGeo(kGeoPoint);
    const IntPoint at = At(12.5, -3);
    p->SetPoint(&at);
    b = Encode(p.get());
    // Two doubles from byte 45 on add 16 to the size and to both lengths: 46 + 16 = 62, 12 + 16 =
    // 28 and 7 + 16 = 23.
    ASSERT_EQ(b.size(), 62u);
    EXPECT_EQ(b[33], 100);
    EXPECT_EQ(GetU32(&b[34]), 28u);
    EXPECT_EQ(GetU32(&b[38]), 23u);
    EXPECT_EQ(GetU16(&b[42]), 1);
    EXPECT_EQ(b[44], 1);
    double x;
    std::memcpy(&x, &b[45], 8);
    EXPECT_DOUBLE_EQ(x, 12.5);
    GeoPtr r = MakeNodes(kGeoRegion, {{At(0, 0), At(10, 0), At(0, 10)}});
    b = Encode(r.get());
    // Bounds, centroid, the section count, then the ring's node count with its closing node.
    EXPECT_EQ(GetU16(&b[45 + 32 + 16]), 1);
    EXPECT_EQ(GetU32(&b[45 + 32 + 16 + 2]), 4u);
}

TEST_F(GeoCodec, NullUnknownAndLegacyRecords) {
    bool ok = false;
    // A single 0 byte is a whole record and gives the Null object.
    GeoPtr o = Decode({0}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(o->IsNull());
    // Only the mark and the type are set; both lengths stay 0 and the record is still accepted. A
    // type the codec does not know is kept as its number and is not an error.
    std::vector<std::uint8_t> unknown(46, 0);
    unknown[33] = 100;
    PutU16(&unknown[42], 77);
    o = Decode(unknown, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(o->GetType(), 77);
    EXPECT_STREQ(o->GetTypeName(), "Unknown");
    // The record may stand at the buffer's start.
    std::vector<std::uint8_t> atStart(unknown.begin() + 33, unknown.end());
    // Without the 33 lead bytes every offset drops by 33: the type moves from 42 to 9 and the data
    // from 45 to 12.
    PutU16(&atStart[9], kGeoRect);
    o = Decode(atStart, &ok);
    EXPECT_FALSE(ok);  // a Rect needs its bounds
    // 12 bytes of header and four doubles of bounds are enough for a Rect, even without the
    // closing byte.
    atStart.resize(12 + 32, 0);
    o = Decode(atStart, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(o->IsRect());
    // A legacy Multipoint: type and bounds, no nodes.
    std::vector<std::uint8_t> legacy(37, 0);
    // In a legacy record byte 0 holds the type itself. The bounds follow at byte 1, where a double
    // is not aligned, so they are copied in with memcpy.
    legacy[0] = 13;
    const double bounds[4] = {1, 2, 3, 4};
    std::memcpy(&legacy[1], bounds, sizeof bounds);
    o = Decode(legacy, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(o->IsMultipoint());
    EXPECT_EQ(o->GetRawSectionCount(), 0);
    IntRect b;
    o->GetBounds(&b);
    // The bounds are written in the system's coordinates and come back as integers, hence the
    // comparison through At.
    EXPECT_EQ(b.x1, At(1, 2).x);
    EXPECT_EQ(b.y2, At(3, 4).y);
    // A legacy Region: int16 node counts after 16 unread bytes.
    std::vector<std::uint8_t> region(37 + 16 + 16 + 2 + 4 + 4 * 16, 0);
    region[0] = kGeoRegion;
    // At q stand the section count, then two uint16 for the one section, the first of them its
    // node count. The four nodes start at q + 6 and take 4 * 16 = 64 bytes, which ends the vector
    // exactly.
    std::uint8_t* q = &region[37 + 32];
    PutU16(q, 1);
    PutU16(q + 2, 4);
    PutU16(q + 4, 0);
    // The ring brings its own closing node, so its count is 4 for a triangle.
    const double ring[8] = {0, 0, 10, 0, 0, 10, 0, 0};
    std::memcpy(q + 6, ring, sizeof ring);
    o = Decode(region, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(o->GetRawSectionCount(), 1);
    EXPECT_EQ(StoredNodes(o.get(), 0)[1], At(10, 0));
}

TEST_F(GeoCodec, EveryStoredKindComesBackWithTheDocumentedLosses) {
    std::vector<GeoPtr> objects;
    GeoPtr point = MakeGeo(kGeoPoint);
    const IntPoint at = At(5, 6);
    point->SetPoint(&at);
    objects.push_back(std::move(point));
    GeoPtr line = MakeGeo(kGeoLine);
    const IntPoint a = At(-5, 1), b = At(7, 9);
    line->SetLineEnds(&a, &b);
    objects.push_back(std::move(line));
    GeoPtr pline = MakeNodes(kGeoPline, {{At(0, 0), At(5, 5), At(10, 0)}, {At(20, 20), At(30, 20)}});
    objects.push_back(std::move(pline));
    objects.push_back(MakeNodes(kGeoRegion, {{At(0, 0), At(100, 0), At(100, 100), At(0, 100)},
                                             {At(10, 10), At(20, 10), At(20, 20), At(10, 20)},
                                             {At(200, 0), At(210, 0), At(210, 10)}}));
    for (GeoObjectType t : {kGeoRect, kGeoEllipse}) {
        GeoPtr s = MakeGeo(t);
        IntRect f{At(1, 2).x, At(1, 2).y, At(30, 40).x, At(30, 40).y};
        s->SetFrame(&f);
        objects.push_back(std::move(s));
    }
    objects.push_back(MakeNodes(kGeoMultipoint, {{At(1, 1), At(2, 3), At(-4, 5)}}));
    GeoPtr coll = MakeGeo(kGeoCollection);
    // The indexes follow the order of the push_back calls above: 2 is the polyline, 3 the region
    // with its holes and 6 the Multipoint. The objects stay in the vector and are tested on their
    // own as well.
    coll->AddPart(objects[2].get(), true);
    coll->AddPart(objects[3].get(), true);
    coll->AddPart(objects[6].get(), true);
    objects.push_back(std::move(coll));
    for (const GeoPtr& o : objects) {
        bool ok = false;
        GeoPtr back = Decode(Encode(o.get()), &ok);
        ASSERT_TRUE(ok) << o->GetTypeName();
        EXPECT_TRUE(back->IsEqual(o.get())) << o->GetTypeName();
    }
    // A smooth polyline comes back not smooth, with the tool settings' line.
    GeoPtr smooth = MakeNodes(kGeoPline, {{At(0, 0), At(5, 5), At(10, 0)}});
    smooth->SetSmooth(true);
    // The colour is set on the settings, not on the polyline, so finding it on the decoded object
    // shows where the line came from.
    settings_->GetLine()->SetColor(0x00FF00);
    GeoPtr back = Decode(Encode(smooth.get()));
    EXPECT_FALSE(back->IsSmooth());
    ASSERT_TRUE(back->GetLineStyle());
    EXPECT_EQ(*back->GetLineStyle()->GetColor(), 0x00FF00u);
    // An arc's record keeps no frame: its bounds stand for it.
    GeoPtr arc = MakeGeo(kGeoArc);
    IntRect frame{At(-10, -10).x, At(-10, -10).y, At(10, 10).x, At(10, 10).y};
    arc->SetArcFrame(&frame);
    arc->SetStartAngle(450);
    // Angles are in tenths of a degree. The end of 3900 lies 30 degrees into the next turn and is
    // not brought below 3600, so the sweep of 345 degrees is kept.
    arc->SetEndAngle(3600 + 300);
    back = Decode(Encode(arc.get()));
    EXPECT_TRUE(back->IsArc());
    EXPECT_EQ(back->GetStartAngle(), 450);
    EXPECT_EQ(back->GetEndAngle(), 3900);
    // With the frame lost, the bounds are what can still be compared.
    IntRect ab, bb;
    arc->GetBounds(&ab);
    back->GetBounds(&bb);
    EXPECT_TRUE(RectsEqual(ab, bb));
}

TEST_F(GeoCodec, TextsKeepTheirFontAndPenButTakeTheToolSettingsSize) {
    GeoPtr t = MakeGeo(kGeoText);
    ASSERT_TRUE(t->SetText("Bridge over the Orvane"));
    IntRect frame{At(0, 0).x, At(0, 0).y, At(50, 5).x, At(50, 5).y};
    t->SetTextFrame(&frame);
    t->SetBounds(&frame);
    const IntPoint callout = At(60, 20);
    t->SetCalloutEnd(&callout);
    t->SetTextAttr258(1);
    t->SetTextAttr257(2);
    t->SetTextAttr265(1);
    t->SetTextAttr261(150);
    // The height is a difference of integer y values, here for 5 units. It is converted on the way
    // out and back, so the check below allows for a rounding of 1.
    t->SetTextAttr260(At(0, 5).y - At(0, 0).y);
    cFont* font = StyleFont::Create();
    font->SetName("DejaVu Sans");
    // Style bits 1 and 9 give 0x002 + 0x200 = 0x202, the value checked after decoding.
    font->SetStyleBit1(true);
    font->SetStyleBit9(true);
    font->SetSize(30);
    font->SetForeColor(0x123456);
    font->SetOpaque(true);
    cLineStyle* pen = StyleLine::Create(265, 2, 0xFF0000);
    // The test still owns the font and the pen after this call: it changes the pen and passes both
    // again below, and deletes them at the end.
    ASSERT_TRUE(t->SetFontFromValues(font, pen));
    // The text was given size 30. Getting 17 back shows that the size comes from the settings
    // while name, style and colours come from the record.
    settings_->GetText()->GetFont()->SetSize(17);
    bool ok = false;
    GeoPtr back = Decode(Encode(t.get()), &ok);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(back->GetText(), "Bridge over the Orvane");
    EXPECT_EQ(back->GetTextAttr261(), 150);
    EXPECT_EQ(back->GetTextAttr257(), 2);
    EXPECT_EQ(back->GetTextAttr258(), 1);
    EXPECT_EQ(back->GetTextAttr265(), 1);
    EXPECT_NEAR(back->GetTextAttr260(), t->GetTextAttr260(), 1);
    IntPoint got;
    EXPECT_EQ(*back->GetCalloutEnd(&got), callout);
    const cTextStyle* style = back->GetFont();
    ASSERT_TRUE(style && style->GetFont() && style->GetCalloutPen());
    EXPECT_STREQ(style->GetFont()->GetName(), "DejaVu Sans");
    EXPECT_EQ(style->GetFont()->GetSize(), 17);
    EXPECT_EQ(style->GetFont()->GetStyle(), 0x202u);
    EXPECT_EQ(*style->GetFont()->GetForeColor(), 0x123456u);
    EXPECT_TRUE(style->GetFont()->IsOpaque());
    EXPECT_EQ(style->GetCalloutPen()->GetWidth(), 265);
    EXPECT_EQ(*style->GetCalloutPen()->GetColor(), 0xFF0000u);
    // The pen's width codes through the record's bytes.
    struct Width {
        std::int16_t code;
        std::uint8_t byte0, byte2;
        std::int16_t back;
    } widths[] = {{10, 1, 0, 1}, {265, 1, 255, 265}, {266, 9, 0, 266}, {3, 3, 0, 3}, {2057, 15, 255, 2057}};
    for (const Width& w : widths) {
        pen->SetWidth(w.code);
        ASSERT_TRUE(t->SetFontFromValues(font, pen));
        std::vector<std::uint8_t> bytes = Encode(t.get());
        // The pen record follows the angle, the height, the callout end and the font record.
        const std::size_t at = 45 + 2 + 8 + 16 + 8;
        EXPECT_EQ(bytes[at], w.byte0) << w.code;
        EXPECT_EQ(bytes[at + 2], w.byte2) << w.code;
        back = Decode(bytes);
        ASSERT_TRUE(back->GetFont() && back->GetFont()->GetCalloutPen());
        EXPECT_EQ(back->GetFont()->GetCalloutPen()->GetWidth(), w.back) << w.code;
    }
    delete font;
    delete pen;
    // A text without a text style is written with the default font and pen.
    GeoPtr bare = MakeGeo(kGeoText);
    bare->SetText("x");
    back = Decode(Encode(bare.get()), &ok);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(back->GetText(), "x");
}

TEST_F(GeoCodec, BuffersBorrowedOrOwned) {
    CodecPtr c(GeoBinaryCodec::Create(cs_, settings_));
    GeoPtr p = MakeGeo(kGeoPoint);
    ASSERT_TRUE(c->Encode(p.get()));
    std::uint8_t bytes[4] = {};
    // After an Encode the codec has a buffer of its own and takes no foreign one.
    EXPECT_FALSE(c->Attach(bytes, 4));
    CodecPtr d(GeoBinaryCodec::Create(cs_, settings_));
    ASSERT_TRUE(d->Attach(bytes, 4));
    // A borrowed buffer cannot be enlarged, written to or exchanged for another, not even for the
    // same bytes.
    EXPECT_EQ(d->Reserve(10), nullptr);
    EXPECT_FALSE(d->Encode(p.get()));
    EXPECT_FALSE(d->Attach(bytes, 4));
    CodecPtr none(GeoBinaryCodec::Create(nullptr, nullptr));
    // Encoding needs a coordinate system. A null one is refused, and the codec stays usable once a
    // real one is set.
    EXPECT_FALSE(none->Encode(p.get()));
    EXPECT_FALSE(none->SetCoordSys(nullptr));
    EXPECT_TRUE(none->SetCoordSys(cs_));
    EXPECT_TRUE(none->Encode(p.get()));
    GeoPtr target = MakeGeo(kGeoNull);
    // The codec now holds a good record and a coordinate system, but it was created without tool
    // settings and does not decode.
    EXPECT_FALSE(none->Decode(target.get()));
}

TEST_F(GeoCodec, ShortAndDamagedRecordsAreRefused) {
    GeoPtr text = MakeGeo(kGeoText);
    text->SetText("short");
    GeoPtr region =
        MakeNodes(kGeoRegion, {{At(0, 0), At(10, 0), At(10, 10)}, {At(20, 0), At(30, 0), At(30, 10)}});
    GeoPtr coll = MakeGeo(kGeoCollection);
    coll->AddPart(region.get(), true);
    GeoPtr multi = MakeNodes(kGeoMultipoint, {{At(1, 1), At(2, 2)}});
    // These are the kinds whose length varies, where a cut may fall inside a count, a node, a
    // nested part or the characters of a text.
    for (const GeoObject* o : {text.get(), region.get(), coll.get(), multi.get()}) {
        const std::vector<std::uint8_t> whole = Encode(o);
        // Every cut of the record's bytes: refused, never read past.
        for (std::size_t n = 34; n + 1 < whole.size(); ++n) {
            std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + n);
            // Starts as true, so the refusal has to come from the decoder.
            bool ok = true;
            Decode(cut, &ok);
            EXPECT_FALSE(ok) << o->GetTypeName() << " cut at " << n;
        }
    }
    // Counts far beyond the record.
    std::vector<std::uint8_t> bytes = Encode(region.get());
    std::vector<std::uint8_t> huge = bytes;
    // 32,767 sections are claimed where two are present. Each damage starts from a fresh copy, so
    // one count at a time is wrong.
    PutU16(&huge[45 + 32 + 16], 0x7FFF);
    bool ok = true;
    Decode(huge, &ok);
    EXPECT_FALSE(ok);
    huge = bytes;
    // At 16 bytes a node this count overflows 32 bits when multiplied, so a size check done in 32
    // bits could let it through.
    PutU32(&huge[45 + 32 + 16 + 2], 0x7FFFFFFF);
    Decode(huge, &ok);
    EXPECT_FALSE(ok);
    huge = bytes;
    // Read as a signed number this count is -1, which would pass a check of the upper limit alone.
    PutU32(&huge[45 + 32 + 16 + 2], 0xFFFFFFFF);
    Decode(huge, &ok);
    EXPECT_FALSE(ok);
    // A text whose terminator is missing.
    std::vector<std::uint8_t> t = Encode(text.get());
    // Takes off the closing byte, then goes back to the last 0 byte and removes that as well.
    t.resize(t.size() - 1);
    while (!t.empty() && t.back() != 0) t.pop_back();
    t.pop_back();
    Decode(t, &ok);
    EXPECT_FALSE(ok);
}

}  // namespace
