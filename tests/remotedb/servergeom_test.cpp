// Server geometry pieces: blob sizes, the section writer and the text record.
#include "remotedb/servergeom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry/objattr.h"
#include "geometry/objwalk.h"

namespace {

// Reads four bytes as a little-endian signed integer, at any alignment. The top byte is made
// unsigned before its shift, since a value of 0x80 or more shifted by 24 would overflow int.
std::int32_t Le32(const unsigned char* p) {
    return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

// Owns one text object for the length of a test: the constructor attaches the text, the destructor
// releases it. The constructor checks with EXPECT because gtest's ASSERT macros return from the
// function and cannot be used in a constructor.
struct TextObject {
    MapObject o;
    TextObject(const char* text) {
        InitMapObject(&o, kObjText);
        EXPECT_TRUE(ObjSetText(&o, text));
        o.u.text.angle = 450;
        o.u.text.height = 2000;
        o.u.text.box = {1000, 2000, 9000, 4000};
        o.u.text.lineEnd = {12000, 5000};
        o.u.text.flags = 0x1A5;  // bit 8 set, justification and spacing bits below
        std::strcpy(o.u.text.font.faceName, "Arial");
        o.u.text.font.pointSize = 12;
        o.u.text.font.foreColour = 0xFF0000;
        o.pen = PenStyle{2, 2, 0, 0x00FF00};
    }
    ~TextObject() { ObjFreeData(&o); }
};

}  // namespace

TEST(ServerGeom, TextRecordLayout) {
    CoordSysRec cs;
    CSysInitPlain(&cs);
    TextObject t("abc");
    // Filled with 0xEE so that a byte the writer skips can be told from one it sets to 0.
    std::vector<unsigned char> rec(200, 0xEE);
    std::int32_t size = 0;
    ASSERT_TRUE(ObjToServerGeom(&cs, &t.o, rec.data(), &size));
    EXPECT_EQ(size, 158);
    EXPECT_EQ(rec[0], 0);
    EXPECT_EQ(rec[1], 0xEE);  // the owner's bytes are left alone
    EXPECT_EQ(rec[33], 100);
    // Counted from this field's own offset, the length reaches the record's end: 34 + 124 = 158.
    EXPECT_EQ(Le32(&rec[34]), 124);
    EXPECT_EQ(Le32(&rec[38]), 119);
    EXPECT_EQ(rec[42] | (rec[43] << 8), kObjText);
    // "abc" and its terminator take bytes 120 to 123, so the face name follows at 124.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&rec[120])), "abc");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&rec[124])), "Arial");
}

TEST(ServerGeom, TextRoundTripClearsFlagBit8) {
    CoordSysRec cs;
    CSysInitPlain(&cs);
    TextObject t("Harbour");
    std::vector<unsigned char> rec(200, 0);
    std::int32_t size = 0;
    ASSERT_TRUE(ObjToServerGeom(&cs, &t.o, rec.data(), &size));
    ServerTextStyle style{};
    style.font = t.o.u.text.font;
    style.fontByte = 1;
    MapObject back;
    InitMapObject(&back, kObjNone);
    // Reading starts at offset 33, past the leading bytes that hold the owner's part; the layout
    // test finds the value 100 there.
    ASSERT_TRUE(ObjFromServerGeom(rec.data() + 33, &style, &cs, &back));
    // Stops here on another kind, because the u.text fields checked below hold only for a text
    // object.
    ASSERT_EQ(back.kind, kObjText);
    EXPECT_EQ(back.u.text.angle, 450);
    EXPECT_EQ(back.u.text.height, 2000);
    EXPECT_EQ(back.u.text.box.x1, 1000);
    EXPECT_EQ(back.u.text.box.y2, 4000);
    EXPECT_EQ(back.u.text.lineEnd.x, 12000);
    EXPECT_EQ(back.u.text.lineEnd.y, 5000);
    // The low nine bits went in as 0x1A5; without bit 8 (0x100) they come back as 0xA5.
    EXPECT_EQ(back.u.text.flags & 0x1FF, 0xA5u);
    EXPECT_EQ(back.bounds.x2, 12000);  // the box reaches out to the label line's end
    EXPECT_EQ(back.bounds.y2, 5000);
    EXPECT_EQ(std::string(static_cast<const char*>(back.data)), "Harbour");
    EXPECT_STREQ(back.u.text.font.faceName, "Arial");
    EXPECT_EQ(back.pen.colour, 0x00FF00u);
    EXPECT_EQ(back.u.text.font.opaque, 1);
    ObjFreeData(&back);
}

TEST(ServerGeom, OtherKindsAndBlobSizes) {
    CoordSysRec cs;
    CSysInitPlain(&cs);
    MapObject region;
    InitMapObject(&region, kObjRegion);
    // Filled with 9 so the 0 expected in the first byte must have been written: a refused kind
    // still yields a one-byte record.
    unsigned char rec[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    std::int32_t size = 0;
    EXPECT_FALSE(ObjToServerGeom(&cs, &region, rec, &size));
    EXPECT_EQ(size, 1);
    EXPECT_EQ(rec[0], 0);
    struct Case {
        ObjectKind kind;
        std::int32_t bytes;
    };
    for (Case c :
         {Case{kObjEllipse, 71}, Case{kObjRoundRect, 33}, Case{kObjPoint, 71}, Case{kObjFrame, 33}}) {
        MapObject o;
        InitMapObject(&o, c.kind);
        std::int32_t n = 0;
        ASSERT_TRUE(ObjServerBlobSize(&o, &n));
        EXPECT_EQ(n, c.bytes) << int(c.kind);
    }
    TextObject t("abc");
    std::int32_t n = 0;
    ASSERT_TRUE(ObjServerBlobSize(&t.o, &n));
    // The same size the writer reports for "abc" in the layout test, so a buffer sized by this
    // call fits the record.
    EXPECT_EQ(n, 158);
}

TEST(ServerGeom, SectionWriterWritesCountsAndCoordinates) {
    CoordSysRec cs;
    CSysInitPlain(&cs);
    IntPoint nodes[3] = {{0, 0}, {10, 0}, {10, 5}};
    MemHandle h = ObjFromNodes(nodes, 3, 0);
    ASSERT_NE(h, nullptr);
    auto* o = static_cast<MapObject*>(h);
    std::vector<unsigned char> out(256, 0);
    // The writer advances st.out as it goes, so its distance from the buffer's start is the number
    // of bytes written.
    ServerSectionState st{&cs, out.data(), 1};
    ASSERT_TRUE(ObjForEachSection(o, ServerSectionWriter, &st));
    EXPECT_EQ(Le32(&out[0]), 3);
    EXPECT_EQ(out[4] | (out[5] << 8), 0);
    // A 4-byte node count, a 2-byte field and two 8-byte doubles for each of three nodes: 54
    // bytes.
    EXPECT_EQ(st.out - out.data(), 4 + 2 + 3 * 16);
    double x = 0;
    // The second node's x lies at 6 + 16 = 22, which is not a multiple of 8, so it is copied out
    // rather than read through a double pointer.
    std::memcpy(&x, &out[6 + 16], 8);
    DPoint d;
    CSysIntToCoords(&nodes[1], &d, &cs, 1);
    EXPECT_DOUBLE_EQ(x, d.x);
    FreeMapObject(&h);
}
