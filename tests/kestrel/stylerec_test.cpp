// Stored style records: byte layouts, round trips and partial unpacking.
#include "geometry/stylerec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "geometry/stylegroup.h"

// Packs pen, brush, symbol and font styles into fixed-size byte records, checks chosen bytes and
// unpacks most of them again. Colours are stored with the high byte first, while 16-bit numbers
// such as symbol sizes have the low byte first. Not every value survives: a pen width of 10 and a
// font angle come back changed. The style block joins the records and ends in a flag byte that
// decides which parts are unpacked.
TEST(StyleRecords, PenWidthCodes) {
    struct Case {
        int width;
        unsigned char byte0, byte2;
        int decoded;
    };
    // Widths from 11 up are stored as width - 10. If that fits in a byte it goes to byte 2 and
    // byte 0 is 1; otherwise byte 0 is 8 plus the high part. 520 gives 510 = 1 * 256 + 254, so the
    // bytes are 9 and 254; 2047 gives 2037 = 7 * 256 + 245, so they are 15 and 245. Width 10 would
    // store 0 in byte 2, which marks a pixel width.
    const Case cases[] = {
        {11, 1, 1, 11},      // 0.1 point
        {520, 9, 254, 520},  // above the low byte
        {10, 1, 0, 1},       // reads back as a 1-pixel pen
        {3, 3, 0, 3},        // pixels
        {265, 1, 255, 265}, {266, 9, 0, 266}, {2047, 15, 245, 2047},
    };
    for (const Case& c : cases) {
        PenStyle pen{static_cast<std::int16_t>(c.width), 2, 0, 0x123456};
        unsigned char out[6];
        PackPenRecord(&pen, out);
        EXPECT_EQ(out[0], c.byte0) << c.width;
        EXPECT_EQ(out[2], c.byte2) << c.width;
        EXPECT_EQ(out[1], 2);
        EXPECT_EQ(out[3], 0x12);
        EXPECT_EQ(out[4], 0x34);
        EXPECT_EQ(out[5], 0x56);
        PenStyle back{};
        // Starting from 99 shows that unpacking clears this field instead of leaving the old
        // value.
        back.extra = 99;
        UnpackPenRecord(out, &back);
        EXPECT_EQ(back.width, c.decoded) << c.width;
        EXPECT_EQ(back.extra, 0u);
        EXPECT_EQ(back.colour, 0x123456u);
        // Both helpers read the packed bytes directly and must agree with the full unpacking, also
        // for width 10, which counts as a pixel width.
        EXPECT_EQ(StoredPenWidthCode(out), c.decoded);
        EXPECT_EQ(StoredPenIsPixelWidth(out), c.decoded < 10 ? 1 : 0);
    }
}

TEST(StyleRecords, BrushAndVectorSymbol) {
    BrushStyle brush{5, 0xFF0000, 0x00FF00, 1};
    unsigned char b[8];
    PackBrushRecord(&brush, b);
    const unsigned char wantBrush[8] = {5, 1, 0xFF, 0, 0, 0, 0xFF, 0};
    EXPECT_EQ(std::memcmp(b, wantBrush, 8), 0);
    BrushStyle back{};
    UnpackBrushRecord(b, &back);
    EXPECT_EQ(back.pattern, 5u);
    EXPECT_EQ(back.transparent, 1);
    EXPECT_EQ(back.foreColour, 0xFF0000u);
    EXPECT_EQ(back.backColour, 0x00FF00u);

    SymbolStyle sym{};
    sym.shape = 0x0123;
    sym.size = 300;
    sym.colour = 0x0A0B0C;
    unsigned char s[8];
    PackSymbol8(&sym, s);
    // Shape 0x0123 is stored as 23 01 and size 300, which is 0x012C, as 2C 01.
    const unsigned char wantSym[8] = {0x23, 0x01, 0x2C, 0x01, 0, 0x0A, 0x0B, 0x0C};
    EXPECT_EQ(std::memcmp(s, wantSym, 8), 0);
}

TEST(StyleRecords, FontStyleFlags) {
    FontStyle font{};
    FontStyleFromWord(&font, 0x100 | 0x03);  // bit 8 set, bold and italic
    unsigned char f[8];
    PackFontStyle8(&font, f);
    // The low byte of the word is kept as it is, but its bit 8 moves to the value 2 in the second
    // byte, since value 1 or 4 is taken by the flags set next.
    EXPECT_EQ(f[0], 3);
    EXPECT_EQ(f[1], 2);
    font.opaque = 1;
    font.allCaps = 1;
    PackFontStyle8(&font, f);
    EXPECT_EQ(f[1], 1 | 2 | 4);

    font.pointSize = 12;
    font.angle = 45;
    font.foreColour = 0x010203;
    std::strcpy(font.faceName, "Arial");
    unsigned char rec[42];
    PackFontStyleRecord(&font, rec);
    EXPECT_EQ(rec[8], 12);
    EXPECT_EQ(rec[9], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec + 10), "Arial");
    FontStyle back;
    // The filler makes a field that unpacking skips stand out, so the zero angle below was really
    // written.
    std::memset(&back, 0x55, sizeof back);
    UnpackFontStyleRecord(rec, &back);
    EXPECT_EQ(FontStyleWord(&back), 0x303);
    EXPECT_EQ(back.opaque, 1);
    EXPECT_EQ(back.pointSize, 12);
    EXPECT_EQ(back.angle, 0.0);  // not stored
    EXPECT_STREQ(back.faceName, "Arial");
    EXPECT_EQ(back.foreColour, 0x010203u);
}

TEST(StyleRecords, SymbolRecordsByKind) {
    SymbolStyle font{};
    font.kind = kSymbolFont;
    font.shape = 65;
    font.size = 14;
    font.rotation = 2700;
    font.fontFlags = 1;
    font.whiteOutline = 1;
    std::strcpy(font.fontName, "Symbols");
    unsigned char rec[46];
    PackSymbolStyleRecord(&font, rec);
    EXPECT_EQ(rec[8], kSymbolFont);
    EXPECT_EQ(rec[10] | (rec[11] << 8), 2700);
    // One 16-bit value holds both settings: the font flags in the low byte and the white outline
    // as bit 8. Unpacking has to separate them again.
    EXPECT_EQ(rec[44] | (rec[45] << 8), 0x101);
    SymbolStyle back{};
    UnpackSymbolStyleRecord(rec, &back);
    EXPECT_EQ(back.kind, kSymbolFont);
    EXPECT_EQ(back.rotation, 2700);
    EXPECT_EQ(back.whiteOutline, 1);
    EXPECT_EQ(back.fontFlags, 1u);
    EXPECT_STREQ(back.fontName, "Symbols");

    SymbolStyle bmp{};
    bmp.kind = kSymbolBitmap;
    bmp.size = 24;
    bmp.bitmapStyle = 5;
    std::strcpy(bmp.bitmapName, "PIN1-32.BMP");
    // The buffer still holds the font record, so packing must overwrite whatever the bitmap form
    // reads back.
    PackSymbolStyleRecord(&bmp, rec);
    SymbolStyle bmpBack{};
    UnpackSymbolStyleRecord(rec, &bmpBack);
    EXPECT_EQ(bmpBack.kind, kSymbolBitmap);
    EXPECT_EQ(bmpBack.bitmapStyle, 5u);
    EXPECT_STREQ(bmpBack.bitmapName, "PIN1-32.BMP");
}

TEST(StyleRecords, StyleBlockPacksAllAndUnpacksByFlags) {
    StyleGroup group{};
    group.linePen = PenStyle{3, 2, 0, 0xFF};
    group.borderPen = PenStyle{1, 5, 0, 0xFF00};
    group.brush = BrushStyle{2, 0xFF0000, 0xFFFFFF, 0};
    group.symbol.shape = 35;
    group.symbol.size = 12;
    std::strcpy(group.font.faceName, "Arial");
    unsigned char block[109];
    PackStyleBlock(&group, block);
    // 31 has five bits set, one for each part of the group.
    EXPECT_EQ(block[108], 31);
    // The line pen record starts at byte 60 and the border pen record at 54, so byte 55 is the
    // second byte of the border pen.
    EXPECT_EQ(block[60], 3);  // line pen width
    EXPECT_EQ(block[55], 5);  // border pen pattern

    StyleGroup target{};
    // A filled border pen shows the difference between a part that is left alone and one that is
    // cleared.
    target.borderPen = PenStyle{7, 7, 0, 7};
    // The bytes of the other four parts are still in the block, so the flags alone keep them out.
    block[108] = kStyleBlockLinePen;  // only the line pen is present
    UnpackStyleBlock(block, &target);
    EXPECT_EQ(target.linePen.width, 3);
    EXPECT_EQ(target.linePen.colour, 0xFFu);
    EXPECT_EQ(target.borderPen.width, 7);
    EXPECT_EQ(target.brush.pattern, 0u);
    EXPECT_EQ(target.symbol.shape, 0);
    EXPECT_STREQ(target.font.faceName, "");

    block[108] = 31;
    StyleGroup all{};
    UnpackStyleBlock(block, &all);
    EXPECT_EQ(all.borderPen.pattern, 5u);
    EXPECT_EQ(all.brush.foreColour, 0xFF0000u);
    EXPECT_EQ(all.symbol.shape, 35);
    EXPECT_STREQ(all.font.faceName, "Arial");
}
