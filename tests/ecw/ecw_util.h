#pragma once
// What the ECW handler's tests share: JPEG 2000 files made with opj_compress
// from pictures of their own, and the tools they run.
#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace ecwtest {

// The colour of pixel (x, y) of the tests' pictures: red rising to the
// right, green downwards, blue 200 in the left half and 40 in the right.
inline void Colour(int x, int y, int w, int h, unsigned char rgb[3]) {
    rgb[0] = static_cast<unsigned char>(x * 255 / (w > 1 ? w - 1 : 1));
    rgb[1] = static_cast<unsigned char>(y * 255 / (h > 1 ? h - 1 : 1));
    rgb[2] = static_cast<unsigned char>(x < w / 2 ? 200 : 40);
}

// A w x h JPEG 2000 file (name.jp2) in the folder, from a PPM of the colours
// above; false with the tool's report when opj_compress failed.
inline bool MakeJp2(const std::string& folder, const std::string& name, int w, int h, std::string* why) {
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ppm.reserve(ppm.size() + static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char c[3];
            Colour(x, y, w, h, c);
            ppm.append(reinterpret_cast<const char*>(c), 3);
        }
    if (!WriteTextFile(folder + "/" + name + ".ppm", ppm)) return false;
    RunResult r = RunTool({"opj_compress", "-i", name + ".ppm", "-o", name + ".jp2"}, folder);
    if (!r.Succeeded()) *why = r.Describe();
    return r.Succeeded();
}

}  // namespace ecwtest

#define ORV_REQUIRE_OPJ()                                                               \
    if (!ToolPresent("opj_compress")) {                                                 \
        if (OrvToolsRequired()) FAIL() << "opj_compress (libopenjp2-tools) is missing"; \
        GTEST_SKIP() << "opj_compress (libopenjp2-tools) is missing";                   \
    }
