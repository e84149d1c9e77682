// The record-type descriptors give the stored type table of the file format:
// record sizes, the coordinate-data bit and the object kind of types 0..57.
#include <gtest/gtest.h>

#include "tables/mapfile.h"

namespace {

// Sizes as stored in every map file's type table; bit 7 marks coordinate data.
const unsigned char kStored[kMapHighestType + 1] = {
    0,         10,        14,        21,        14,        22,        27,        34 | 0x80, 38 | 0x80,
    43 | 0x80, 26,        42,        47,        37 | 0x80, 41 | 0x80, 53 | 0x80, 39 | 0x80, 53 | 0x80,
    89 | 0x80, 15,        23,        35,        19,        31,        43,        15,        23,
    35,        79,        87,        99,        28 | 0x80, 36 | 0x80, 41 | 0x80, 32 | 0x80, 40 | 0x80,
    45 | 0x80, 36 | 0x80, 40 | 0x80, 45 | 0x80, 22,        26,        57,        13,        17,
    55,        37 | 0x80, 41 | 0x80, 53 | 0x80, 36 | 0x80, 40 | 0x80, 45 | 0x80, 50 | 0x80, 54 | 0x80,
    92 | 0x80, 61 | 0x80, 61 | 0x80, 116 | 0x80};

TEST(MapFileTypes, StoredSizesAndDataBits) {
    for (int t = 0; t <= kMapHighestType; ++t) {
        EXPECT_EQ(MapTypeRecordSize(t), kStored[t] & 0x7F) << t;
        EXPECT_EQ(MapTypeHasData(t), (kStored[t] & 0x80) != 0) << t;
    }
    EXPECT_EQ(MapTypeRecordSize(-1), 0);
    EXPECT_EQ(MapTypeRecordSize(256), 0);
}

TEST(MapFileTypes, KindsOfEachFamily) {
    struct Range {
        int first, last;
        ObjectKind kind;
    };
    const Range ranges[] = {{1, 3, kObjPoint},      {4, 6, kObjLine},         {7, 9, kObjPolyline},
                            {10, 12, kObjArc},      {13, 15, kObjRegion},     {16, 18, kObjText},
                            {19, 21, kObjRect},     {22, 24, kObjRoundRect},  {25, 27, kObjEllipse},
                            {28, 30, kObjFrame},    {31, 33, kObjArray12},    {34, 36, kObjArray24},
                            {37, 39, kObjPolyline}, {40, 45, kObjPoint},      {46, 48, kObjRegion},
                            {49, 51, kObjPolyline}, {52, 54, kObjMultipoint}, {55, 57, kObjCollection}};
    for (const Range& r : ranges)
        for (int t = r.first; t <= r.last; ++t) EXPECT_EQ(MapTypeCodeToKind(t), r.kind) << t;
    for (int t : {0, 58, 200, -3}) EXPECT_EQ(MapTypeCodeToKind(t), kObjNone) << t;
}

TEST(MapFileTypes, SectionHeadersStoredShorter) {
    // Single sections and short section headers: 4 bytes less a section.
    for (int t : {7, 8, 9, 13, 14, 15, 37, 38, 39}) EXPECT_EQ(MapFileSectionAdjust(3, t), 12) << t;
    for (int t : {46, 47, 48, 49, 50, 51, 1, 16, 55}) EXPECT_EQ(MapFileSectionAdjust(3, t), 0) << t;
}

}  // namespace
