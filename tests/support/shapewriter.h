/*
 * Lays out a polygon shapefile in memory, then writes its three files under one stem. SquareRing
 * and RoundRing make closed rings, clockwise for positive sizes; the caller groups rings into
 * records, and WritePolygons adds each record to the body and its position to the index in one
 * pass. Rings are written as given: nothing here closes or reorders them.
 */
#pragma once
// Polygon shapefiles written byte by byte, for tests and benchmarks that need
// shapes of a size or form no fixture has: the main file, its index and a
// dBASE file of one text column ("NAME": r1, r2, ...).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Each record a list of rings, each ring closed.
using ShapeRing = std::vector<std::pair<double, double>>;
using ShapeRecord = std::vector<ShapeRing>;

inline void ShapePutBe32(std::string* b, std::int32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b->push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> s) & 0xFF));
}
inline void ShapePutLe32(std::string* b, std::int32_t v) {
    for (int s = 0; s < 32; s += 8)
        b->push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> s) & 0xFF));
}
// Shifting the copied bits out of an integer gives little-endian bytes whatever the host's order.
inline void ShapePutLe64(std::string* b, double d) {
    std::uint64_t v = 0;
    std::memcpy(&v, &d, sizeof v);
    for (int s = 0; s < 64; s += 8) b->push_back(static_cast<char>((v >> s) & 0xFF));
}

inline bool WritePolygons(const std::string& stem, const std::vector<ShapeRecord>& records) {
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    std::string body, index;
    std::int32_t offset = 50;  // in 16-bit words, after the header
    for (std::size_t n = 0; n < records.size(); ++n) {
        std::string content;
        ShapePutLe32(&content, 5);
        // The limits start inside out, so the first point replaces all four.
        double rb[4] = {1e300, 1e300, -1e300, -1e300};
        std::int32_t points = 0;
        for (const ShapeRing& r : records[n])
            for (const auto& [x, y] : r) {
                rb[0] = std::min(rb[0], x), rb[1] = std::min(rb[1], y);
                rb[2] = std::max(rb[2], x), rb[3] = std::max(rb[3], y);
                ++points;
            }
        for (int i = 0; i < 2; ++i)
            box[i] = std::min(box[i], rb[i]), box[i + 2] = std::max(box[i + 2], rb[i + 2]);
        for (double v : rb) ShapePutLe64(&content, v);
        ShapePutLe32(&content, static_cast<std::int32_t>(records[n].size()));
        ShapePutLe32(&content, points);
        // Counts points, not bytes: two rings of 5 points start at 0 and 5.
        std::int32_t start = 0;
        for (const ShapeRing& r : records[n]) {
            ShapePutLe32(&content, start);
            start += static_cast<std::int32_t>(r.size());
        }
        for (const ShapeRing& r : records[n])
            for (const auto& [x, y] : r) ShapePutLe64(&content, x), ShapePutLe64(&content, y);
        const auto words = static_cast<std::int32_t>(content.size() / 2);
        ShapePutBe32(&body, static_cast<std::int32_t>(n + 1));
        ShapePutBe32(&body, words);
        body += content;
        ShapePutBe32(&index, offset);
        ShapePutBe32(&index, words);
        // The 4 words are the record's own number and length. One 5-point square has 128 content
        // bytes, 64 words, so the second offset is 50 + 4 + 64 = 118.
        offset += 4 + words;
    }
    // Both .shp and .shx get this 100-byte header, differing only in length. It reads box by
    // reference, so call it only after the loop has widened box over the records.
    auto header = [&](std::int32_t bytes) {
        std::string h;
        ShapePutBe32(&h, 9994);
        for (int i = 0; i < 5; ++i) ShapePutBe32(&h, 0);
        ShapePutBe32(&h, bytes / 2);
        ShapePutLe32(&h, 1000);
        ShapePutLe32(&h, 5);
        for (double v : box) ShapePutLe64(&h, v);
        for (int i = 0; i < 4; ++i) ShapePutLe64(&h, 0);
        return h;
    };
    std::string dbf(32, '\0');
    const auto rows = static_cast<std::uint32_t>(records.size());
    dbf[0] = 3, dbf[1] = 124, dbf[2] = 1, dbf[3] = 1;
    std::memcpy(&dbf[4], &rows, 4);
    // 65 covers the closing \r too; 11 is the deletion flag plus 10 characters, the width also
    // used in field[16] and the padding below.
    const std::uint16_t headerLength = 32 + 32 + 1, recordLength = 1 + 10;
    std::memcpy(&dbf[8], &headerLength, 2);
    std::memcpy(&dbf[10], &recordLength, 2);
    std::string field(32, '\0');
    std::memcpy(&field[0], "NAME", 4);
    field[11] = 'C';
    field[16] = 10;
    dbf += field + "\r";
    for (std::size_t n = 0; n < records.size(); ++n) {
        // Must fit 10 characters or the padding size wraps; r1 gets 8 spaces.
        std::string name = "r" + std::to_string(n + 1);
        dbf += " " + name + std::string(10 - name.size(), ' ');
    }
    dbf += "\x1a";
    auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << bytes;
        return static_cast<bool>(f);
    };
    return write(stem + ".shp", header(static_cast<std::int32_t>(100 + body.size())) + body) &&
           write(stem + ".shx", header(static_cast<std::int32_t>(100 + index.size())) + index) &&
           write(stem + ".dbf", dbf);
}

inline ShapeRing SquareRing(double x, double y, double side) {
    return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
}

// A ring of `points` corners on a circle, closed.
inline ShapeRing RoundRing(double x, double y, double radius, int points) {
    ShapeRing r;
    for (int i = 0; i < points; ++i) {
        // The negative angle runs clockwise: 4 points at radius 1 around the origin begin (1,0),
        // (0,-1).
        const double a = -2 * 3.141592653589793 * i / points;
        r.push_back({x + radius * std::cos(a), y + radius * std::sin(a)});
    }
    // Copying the first corner closes the ring without rounding error; points must be at least 1.
    r.push_back(r.front());
    return r;
}
