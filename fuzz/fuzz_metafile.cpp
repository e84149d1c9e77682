// Fuzzes the metafile readers: the input is read as an enhanced metafile and
// as a Windows metafile (with or without the placeable header); what reads
// whole becomes a picture, is checked again and written back out.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "platform/native/native_pict.h"
#include "pwlwin/src/pwl_emf.h"

namespace {

// A small picture of each record kind, in the display list's own words.
std::vector<std::int32_t> SeedWords() {
    std::vector<std::int32_t> w = {kPictMagic, 0, 0, 0, 40, 30};
    auto rec = [&](std::int32_t op, std::vector<std::int32_t> p) {
        w.push_back(op);
        w.push_back(static_cast<std::int32_t>(p.size() + 2));
        w.insert(w.end(), p.begin(), p.end());
    };
    std::vector<std::int32_t> state = {0, 1, 0xFF, 2, 4, 0xFF00, 13, 1, 0xFFFFFF, 0, 0, 0, 0};
    state.resize(kPictStateWords, 0);
    rec(kOpMapping, {0, 0, 80, 60, 0, 0, 40, 30});
    rec(kOpState, state);
    rec(kOpRect, {2, 2, 20, 20});
    rec(kOpState, state);
    rec(kOpPolygon, {3, 1, 1, 30, 5, 10, 25});
    rec(kOpMoveTo, {0, 0});
    rec(kOpState, state);
    rec(kOpLineTo, {39, 29});
    rec(kOpClip, {1, 5, 5, 30, 25});
    rec(kOpState, state);
    rec(kOpText, {4, 4, 2, 0x774B});
    rec(kOpFillRect, {10, 10, 20, 20, 0, 0, 0x808080});
    rec(kOpState, state);
    rec(kOpBitmap, {0, 0, 4, 2, 2, 1, 0x00CC0020, 1, 0x112233, 0x445566});
    rec(kOpClip, {0, 0, 0, 0, 0});
    w[1] = static_cast<std::int32_t>(w.size());
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        const std::vector<std::int32_t> w = SeedWords();
        std::vector<std::uint8_t> emf, wmf;
        pwl_emf_encode(w.data(), w.size(), 96, &emf);
        pwl_wmf_encode(w.data(), w.size(), &wmf);
        std::uint8_t head[22];
        pwl_wmf_placeable_header(0, 0, 80, 60, 192, head);
        std::vector<std::uint8_t> placeable(head, head + 22);
        placeable.insert(placeable.end(), wmf.begin(), wmf.end());
        FuzzWriteSeed("m.emf", std::string(emf.begin(), emf.end()));
        FuzzWriteSeed("m.wmf", std::string(wmf.begin(), wmf.end()));
        FuzzWriteSeed("p.wmf", std::string(placeable.begin(), placeable.end()));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    std::vector<std::int32_t> words;
    for (int format = 0; format < 2; ++format) {
        words.clear();
        int ok = format == 0 ? pwl_emf_decode(data, size, &words) : pwl_wmf_decode(data, size, 96, &words);
        if (!ok) continue;
        // What a reader gives is a list the drawing services take.
        PwlNobj pict = d->create_picture(words.data(), words.size() * 4);
        if (!pict) std::abort();
        std::vector<std::uint8_t> out;
        if (!pwl_wmf_encode(words.data(), words.size(), &out)) std::abort();
        d->delete_object(pict);
    }
    return 0;
}
