// Fuzzes the TIFF and GeoTIFF reader of the raster engine: the input is
// opened from memory (size, kind, tie points, pixel scale, control points and
// EPSG code) and, when it claims a picture, decoded at a step that keeps the
// plane small, as the engine decodes a picture larger than its cache.
#include <cstdlib>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "platform/raster/raster_picture.h"

namespace {

void Put16(std::string* s, unsigned v) {
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string* s, unsigned v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A little-endian 4 x 2 RGB TIFF in one strip; with `geo`, the GeoTIFF tags
// of a UTM picture (pixel scale, one tie point, the key directory).
std::string SeedTiff(bool geo) {
    const unsigned w = 4, h = 2, pixels = w * h * 3;
    struct Tag {
        unsigned id, type, count;
        std::string data;  // the value bytes
    };
    std::string px(pixels, '\x7f'), bps, scale, tie, keys;
    Put16(&bps, 8), Put16(&bps, 8), Put16(&bps, 8);
    auto dbl = [](std::string* s, double v) { s->append(reinterpret_cast<const char*>(&v), sizeof v); };
    dbl(&scale, 10), dbl(&scale, 10), dbl(&scale, 0);
    for (double v : {0.0, 0.0, 0.0, 500000.0, 5000000.0, 0.0}) dbl(&tie, v);
    for (unsigned v : {1u, 1u, 0u, 3u, 1024u, 0u, 1u, 1u, 1025u, 0u, 1u, 1u, 3072u, 0u, 1u, 32633u})
        Put16(&keys, v);
    auto u16 = [](unsigned v) {
        std::string s;
        Put16(&s, v);
        return s;
    };
    auto u32 = [](unsigned v) {
        std::string s;
        Put32(&s, v);
        return s;
    };
    std::vector<Tag> tags = {{256, 3, 1, u16(w)}, {257, 3, 1, u16(h)}, {258, 3, 3, bps},
                             {259, 3, 1, u16(1)}, {262, 3, 1, u16(2)}, {273, 4, 1, u32(0)},
                             {277, 3, 1, u16(3)}, {278, 3, 1, u16(h)}, {279, 4, 1, u32(pixels)},
                             {284, 3, 1, u16(1)}};
    if (geo) {
        tags.push_back({33550, 12, 3, scale});
        tags.push_back({33922, 12, 6, tie});
        tags.push_back({34735, 3, 16, keys});
    }
    // Header, pixels, the values that do not fit in a tag, then the directory.
    std::string out = "II";
    Put16(&out, 42);
    const unsigned pixelsAt = 8;
    std::string extra;
    const unsigned extraAt = pixelsAt + pixels;
    std::vector<unsigned> where(tags.size(), 0);
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].data.size() > 4) {
            where[i] = extraAt + static_cast<unsigned>(extra.size());
            extra += tags[i].data;
            if (extra.size() % 2) extra.push_back('\0');
        }
    const unsigned ifdAt = extraAt + static_cast<unsigned>(extra.size());
    Put32(&out, ifdAt);
    out += px + extra;
    Put16(&out, static_cast<unsigned>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        Put16(&out, tags[i].id);
        Put16(&out, tags[i].type);
        Put32(&out, tags[i].count);
        if (tags[i].id == 273) {
            Put32(&out, pixelsAt);
        } else if (tags[i].data.size() > 4) {
            Put32(&out, where[i]);
        } else {
            std::string v = tags[i].data;
            v.resize(4, '\0');
            out += v;
        }
    }
    Put32(&out, 0);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("plain", SeedTiff(false));
        FuzzWriteSeed("geo", SeedTiff(true));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int32_t error = 0;
    std::string why;
    std::unique_ptr<PictureReader> reader = OpenTiffPictureMemory(data, size, &error, &why);
    if (!reader) return 0;
    // At most about a megabyte of plane, whatever the picture claims.
    std::int32_t step = 1;
    while (PlaneBytes(reader->width, reader->height, reader->bytesPerPixel, step) > (1u << 20) &&
           step < (1 << 20))
        step *= 2;
    Plane plane;
    reader->Decode(&plane, step, &error, &why);
    return 0;
}
