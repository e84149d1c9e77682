// Pictures as enhanced and Windows metafiles: every drawing call kind written
// and read back, files that outside tools read, damaged files refused, the
// logical rectangle's scaling, the off-screen bitmap, and the clipboard.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/native/native_clip.h"
#include "platform/native/native_pict.h"
#include "pwlwin/src/pwl_emf.h"
#include "tests/pwlwin/draw_support.h"

namespace {

// Records drawing calls as a picture, turns the picture into enhanced or Windows metafile bytes
// and back, and checks that the calls and the pixels survive. Most cases start from RecordScene,
// which sets the picture kind, opens the recording, runs Scene and closes it. Words then takes out
// the raw record stream, Ops reduces it to the record kinds, and Played draws the picture on a
// white window and samples it, so two pictures can be compared by words, by kinds or by pixels.
// The other cases damage the encoded bytes, build a record stream by hand, or follow a recording
// through its off-screen bitmap, its file and the clipboard. The picture kind is a shared
// attribute and has to be set before a recording is opened.
PwlNativeDrawDriver* D() {
    return pwl_gdi_drv();
}

std::vector<int32_t> Words(PwlNobj pict) {
    // The first call, without a buffer, only asks for the size in bytes. A count of zero or less
    // gives an empty vector.
    int n = D()->picture_bytes(pict, nullptr, 0);
    std::vector<int32_t> w(static_cast<size_t>(n > 0 ? n : 0) / 4);
    D()->picture_bytes(pict, w.data(), n);
    return w;
}

// The records' kinds in order; a Windows metafile takes its clips off by
// restoring saved states, so its clip records are not the same ones.
std::vector<int32_t> Ops(const std::vector<int32_t>& w, bool clips = true) {
    std::vector<int32_t> ops;
    // Each record starts with its kind and its length in words, and the length counts those two
    // words: a rectangle with four coordinates has length 6. A length below 2 ends the walk, since
    // a step of 0 would never move on.
    for (size_t i = kPictHeader; i + 1 < w.size() && w[i + 1] >= 2; i += static_cast<size_t>(w[i + 1]))
        if (clips || w[i] != kOpClip) ops.push_back(w[i]);
    return ops;
}

// One of every drawing call the recording keeps, made on whatever DC the window draws on.
void Scene(PwlWindow* w) {
    // The DC is looked up here and not passed in, because opening a picture changes the DC the
    // window draws on. The direct driver calls below then land in the same recording as the
    // pwl_draw calls.
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    PwlPen pen{2, 2, 0, 0x00FF0000};
    pwl_dctx_set_pen(w, &pen);
    PwlBrush brush{7, 0x000000FF};  // cross hatch
    pwl_dctx_set_brush(w, &brush);
    PwlRect r{22, 32, 40, 60};
    pwl_draw_rect(w, &r);
    pwl_draw_oval(w, &r);
    PwlRect rr{5, 5, 18, 28};
    pwl_draw_round_rect(w, &rr, 6, 4);
    PwlRect pie{42, 5, 62, 30};
    pwl_draw_pie(w, &pie, 30, 42, 5, 52);
    // The two end points are the pie's in the opposite order, so the arc follows the part of the
    // ellipse that the pie leaves out.
    pwl_draw_arc(w, &pie, 5, 52, 30, 42);
    pwl_draw_move_to(w, pwl_point_make(30, 20));
    pwl_draw_line_to(w, pwl_point_make(70, 45));
    PwlPoint zig[4] = {pwl_point_make(2, 60), pwl_point_make(10, 50), pwl_point_make(18, 60),
                       pwl_point_make(26, 50)};
    pwl_draw_polyline(w, zig, 4);
    // The mode is set for the polygon alone and put back before the text, so the recording holds a
    // change of mode in both directions.
    pwl_dctx_set_mode(w, 6);
    PwlPoint tri[3] = {pwl_point_make(35, 25), pwl_point_make(65, 25), pwl_point_make(50, 44)};
    pwl_draw_polygon(w, tri, 3);
    pwl_dctx_set_mode(w, 0);
    // The third byte lies outside ASCII, so the formats have to carry a character of that kind as
    // well. The length counts bytes.
    pwl_draw_text(w, 34, 38, "Kw\xe9", 3);
    // A font of its own, turned text and an opaque background.
    PwlNativeLogFont lf{};
    lf.height = -14;
    lf.weight = 700;
    std::strcpy(lf.face, "Liberation Sans");
    PwlNobj font = D()->create_font(&lf);
    // The previous font is kept so that it can be selected again before the new one is deleted; a
    // font should not be deleted while the DC uses it.
    PwlNobj oldFont = D()->select(dc, font);
    D()->set_text_color(dc, 0x00008000);
    D()->set_bk_color(dc, 0x00C0C0C0);
    D()->set_bk_mode(dc, 1);
    D()->text_out(dc, 4, 64, "Map", 3);
    D()->select(dc, oldFont);
    D()->delete_object(font);
    // Straight transfers: an inverted band, a fill and a bitmap.
    D()->invert_rect(dc, 60, 60, 75, 70);
    PwlNobj hatch = D()->create_brush(PWLN_BS_HATCHED, PWLN_HS_BDIAGONAL, 0x00804000, nullptr);
    D()->fill_rect(dc, 70, 2, 90, 20, hatch);
    D()->delete_object(hatch);
    // Twelve different values fill a bitmap of 4 by 3, so swapped rows or columns would change the
    // pixels. The stride of 16 is 4 pixels of 4 bytes.
    uint32_t bits[12];
    for (int i = 0; i < 12; ++i) bits[i] = 0x00102030u * static_cast<uint32_t>(i + 1);
    PwlNobj bmp = D()->create_bitmap(4, 3, 32, bits, 16);
    PwlNdc mem = D()->memory_dc(dc);
    D()->select(mem, bmp);
    // The bitmap goes from 4 by 3 to 8 by 9, a factor of 2 across and 3 down, so mixed-up axes
    // would show.
    D()->stretch_blt(dc, 78, 50, 8, 9, mem, 0, 0, 4, 3, 0x00CC0020);
    // The memory DC goes first, since it still has the bitmap selected.
    D()->delete_dc(mem);
    D()->delete_object(bmp);
    // A clip, drawn through, then taken off.
    PwlNobj cut = D()->create_rect_region(40, 46, 70, 56);
    // The region is deleted right after this call and the clip still has to hold for the oval, so
    // the DC must not depend on the caller's region.
    D()->select_clip(dc, cut, PWLN_RGN_COPY);
    D()->delete_object(cut);
    // The oval spans 30 to 80 across and 40 to 70 down, beyond the clip of 40 to 70 by 46 to 56 on
    // all four sides, so a lost clip would change the picture.
    PwlRect big{40, 30, 70, 80};
    pwl_draw_oval(w, &big);
    D()->select_clip(dc, nullptr, PWLN_RGN_COPY);
    pwl_draw_move_to(w, pwl_point_make(0, 79));
    pwl_draw_line_to(w, pwl_point_make(99, 70));
}

PwlNobj RecordScene(DrawWin& dw, const PwlRect& frame) {
    // The kind is set for each recording because destroying a picture puts it back to 1. The
    // caller owns the picture returned.
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 3);
    EXPECT_EQ(pwl_pict_open(dw.w, &frame), 1);
    Scene(dw.w);
    return static_cast<PwlNobj>(pwl_pict_close(dw.w));
}

std::vector<int64_t> Played(DrawWin& dw, PwlNobj pict) {
    // The window is whitened first, so pixels from an earlier picture cannot make two results look
    // alike.
    dw.fill(0xffffff);
    D()->play_picture(dw.dc(), pict, 0, 0, 100, 80);
    std::vector<int64_t> out;
    for (int v = 0; v < 80; ++v)
        for (int h = 0; h < 100; ++h) out.push_back(dw.px(h, v));
    return out;
}

// Gives both formats the same pair of calls, so one loop can test either. The enhanced format
// takes the resolution when writing and the Windows format when reading; the wrappers fix it at 96
// for both.
struct Format {
    const char* name;
    std::function<int(const std::vector<int32_t>&, std::vector<uint8_t>*)> encode;
    std::function<int(const std::vector<uint8_t>&, std::vector<int32_t>*)> decode;
};

std::vector<Format> Formats() {
    return {
        {"emf",
         [](const std::vector<int32_t>& w, std::vector<uint8_t>* o) {
             return pwl_emf_encode(w.data(), w.size(), 96, o);
         },
         [](const std::vector<uint8_t>& b, std::vector<int32_t>* w) {
             return pwl_emf_decode(b.data(), b.size(), w);
         }},
        {"wmf",
         [](const std::vector<int32_t>& w, std::vector<uint8_t>* o) {
             return pwl_wmf_encode(w.data(), w.size(), o);
         },
         [](const std::vector<uint8_t>& b, std::vector<int32_t>* w) {
             return pwl_wmf_decode(b.data(), b.size(), 96, w);
         }},
    };
}

// The tests run in a private folder of their own.
std::string TempPath(const char* name) {
    return std::string("mf_") + name;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(DrawMetafile, EveryDrawingCallComesBackFromEitherFormat) {
    DrawWin dw(100, 80);
    PwlRect frame{0, 0, 80, 100};
    PwlNobj pict = RecordScene(dw, frame);
    ASSERT_NE(pict, nullptr);
    const std::vector<int32_t> words = Words(pict);
    // The scene holds every kind of record.
    std::vector<int32_t> ops = Ops(words);
    for (int32_t op : {kOpMoveTo, kOpLineTo, kOpPolyline, kOpPolygon, kOpRect, kOpEllipse, kOpRoundRect,
                       kOpPie, kOpArc, kOpInvert, kOpText, kOpClip, kOpFillRect, kOpBitmap})
        EXPECT_NE(std::find(ops.begin(), ops.end(), op), ops.end()) << op;
    // The pixels of the original picture are the measure for both formats.
    const std::vector<int64_t> direct = Played(dw, pict);
    for (const Format& f : Formats()) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(f.encode(words, &bytes), 1);
        std::vector<int32_t> back;
        ASSERT_EQ(f.decode(bytes, &back), 1);
        // The same calls in the same order, drawing the same pixels.
        const bool emf = std::string(f.name) == "emf";
        // For the Windows format the clip records are left out on both sides, since its clips come
        // back in another form. The order of all other records must still agree.
        EXPECT_EQ(Ops(back, emf), Ops(words, emf));
        if (emf) {
            // The enhanced format is held to more: every word must return, coordinates and state
            // included. The Windows format is judged by record kinds and pixels.
            EXPECT_EQ(back, words);
        }
        // The picture is created from a size in bytes, hence four for each word.
        PwlNobj again = D()->create_picture(back.data(), back.size() * 4);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Played(dw, again), direct);
        D()->delete_object(again);
        // Written again, the bytes are the same.
        std::vector<uint8_t> twice;
        // Encoding the decoded words must give the first bytes again, so repeated loading and
        // saving cannot drift, even where the decoded words differ from the recorded ones.
        ASSERT_EQ(f.encode(back, &twice), 1);
        EXPECT_EQ(twice, bytes);
    }
    pwl_pict_destroy(pict);
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawMetafile, OutsideToolsReadOurFiles) {
    DrawWin dw(100, 80);
    PwlRect frame{0, 0, 80, 100};
    PwlNobj pict = RecordScene(dw, frame);
    ASSERT_NE(pict, nullptr);
    // Pairs an outside converter with the writer that feeds it. The writer also serves below to
    // tell which of the two formats an entry stands for.
    struct Tool {
        const char* program;
        std::string file;
        std::string command;
        int (*write)(PwlNobj, const char*);
    };
    const std::string emf = TempPath("scene.emf"), wmf = TempPath("scene.wmf");
    // The loop builds the same names again by adding .svg to the file, so the two places have to
    // agree.
    const std::string esvg = emf + ".svg", wsvg = wmf + ".svg";
    std::vector<Tool> tools = {
        {"/usr/bin/emf2svg-conv", emf, "/usr/bin/emf2svg-conv -i " + emf + " -o " + esvg, pwl_emf_write_file},
        {"/usr/bin/wmf2svg", wmf, "/usr/bin/wmf2svg -o " + wsvg + " " + wmf + " 2>/dev/null",
         pwl_wmf_write_file},
    };
    int ran = 0;
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.program);
        ASSERT_EQ(t.write(pict, t.file.c_str()), 1);
        // Ours reads it back whole.
        PwlNobj back = t.write == pwl_emf_write_file ? pwl_emf_read_file(t.file.c_str())
                                                     : pwl_wmf_read_file(t.file.c_str());
        ASSERT_NE(back, nullptr);
        const bool emf = t.write == pwl_emf_write_file;
        EXPECT_EQ(Ops(Words(back), emf), Ops(Words(pict), emf));
        D()->delete_object(back);
        // A missing converter skips only the outside half; the file has been written and read back
        // by then.
        if (!Exists(t.program)) continue;
        ++ran;
        const std::string svg = t.file + ".svg";
        ASSERT_EQ(std::system(t.command.c_str()), 0);
        const std::string text = Slurp(svg);
        EXPECT_NE(text.find("<svg"), std::string::npos);
        // Only the ASCII part of the first text is looked for, so the result does not depend on
        // how a converter writes the third character.
        EXPECT_NE(text.find("Kw"), std::string::npos);  // the texts
        EXPECT_NE(text.find("Map"), std::string::npos);
        EXPECT_NE(text.find("<image"), std::string::npos);  // the bitmap
        std::remove(svg.c_str());
    }
    std::remove(emf.c_str());
    std::remove(wmf.c_str());
    pwl_pict_destroy(pict);
    // The skip comes after the clean-up, and only when neither converter was there.
    if (!ran) {
        GTEST_SKIP() << "no metafile tool installed";
    }
}

TEST(DrawMetafile, DamagedFilesAreRefusedWhole) {
    DrawWin dw(100, 80);
    PwlRect frame{0, 0, 80, 100};
    PwlNobj pict = RecordScene(dw, frame);
    ASSERT_NE(pict, nullptr);
    const std::vector<int32_t> words = Words(pict);
    pwl_pict_destroy(pict);
    // Both formats store numbers with the low byte first, so the helpers work byte by byte and do
    // not depend on the alignment of the offset.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto get32 = [](const std::vector<uint8_t>& b, size_t at) {
        return static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
    };
    // The byte offset of the first EMF record of a type.
    auto findEmf = [&](const std::vector<uint8_t>& b, uint32_t type) {
        // An enhanced metafile record holds its type at 0 and its size in bytes at 4. A type that
        // is not found gives 0, the header's offset, so each type spoiled below has to occur in
        // the scene.
        for (size_t at = 0; at + 8 <= b.size(); at += get32(b, at + 4))
            if (get32(b, at) == type) return at;
        return size_t{0};
    };
    std::vector<uint8_t> emf;
    ASSERT_EQ(pwl_emf_encode(words.data(), words.size(), 96, &emf), 1);
    struct Spoil {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> f;
    };
    // Each entry breaks one thing in an intact copy. Offsets 40, 48 and 56 lie in the header; the
    // others are counted from the start of a record, where +4 is its size. A size of 18 is wrong
    // because record sizes are multiples of 4.
    std::vector<Spoil> spoils = {
        {"signature", [&](std::vector<uint8_t>& b) { put32(b, 40, 0); }},
        {"byte count past the end",
         [&](std::vector<uint8_t>& b) { put32(b, 48, static_cast<uint32_t>(b.size() + 4)); }},
        {"no handles", [&](std::vector<uint8_t>& b) { b[56] = b[57] = 0; }},
        {"record size zero", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 27) + 4, 0); }},
        {"record size odd", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 27) + 4, 18); }},
        {"record past the end", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 43) + 4, 0x7FFFFFF0); }},
        {"point count", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 4) + 24, 1000000); }},
        {"text length", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 84) + 44, 60000); }},
        {"text offset", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 84) + 48, 0xFFFFFFF0u); }},
        {"bitmap bits offset", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 81) + 56, 0x10000); }},
        {"bitmap width", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 81) + 80 + 4, 4000); }},
        {"pen handle", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 38) + 8, 9); }},
        {"selected handle", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 37) + 8, 400); }},
        {"fill region count", [&](std::vector<uint8_t>& b) { put32(b, findEmf(b, 71) + 32 + 8, 50); }},
        {"no end record",
         [&](std::vector<uint8_t>& b) {
             // The end record is the last 20 bytes. The byte count in the header is corrected
             // after the cut, so the missing record is the only thing wrong.
             b.resize(b.size() - 20), put32(b, 48, static_cast<uint32_t>(b.size()));
         }},
    };
    std::vector<int32_t> out;
    for (const Spoil& s : spoils) {
        SCOPED_TRACE(s.what);
        std::vector<uint8_t> bad = emf;
        s.f(bad);
        // The marker values show whether a refused file touched the output: the decoder has to
        // leave all three in place.
        out = {1, 2, 3};
        EXPECT_EQ(pwl_emf_decode(bad.data(), bad.size(), &out), 0);
        EXPECT_EQ(out, (std::vector<int32_t>{1, 2, 3}));  // nothing half-read
        EXPECT_EQ(pwl_emf_to_picture(bad.data(), bad.size()), nullptr);
    }
    // Every shortened file is refused, none read past its end.
    for (size_t n = 0; n < emf.size(); n += 3) {
        std::vector<uint8_t> cut(emf.begin(), emf.begin() + static_cast<long>(n));
        EXPECT_EQ(pwl_emf_decode(cut.data(), cut.size(), &out), 0) << n;
    }
    std::vector<uint8_t> wmf;
    ASSERT_EQ(pwl_wmf_encode(words.data(), words.size(), &wmf), 1);
    // The Windows header is 18 bytes and its sizes count 16-bit words. Storing the byte count as
    // the total at offset 6 therefore claims twice the real length, and offset 18 is the size of
    // the first record.
    std::vector<Spoil> wspoils = {
        {"header size", [](std::vector<uint8_t>& b) { b[2] = 7; }},
        {"total past the end",
         [&](std::vector<uint8_t>& b) { put32(b, 6, static_cast<uint32_t>(b.size())); }},
        {"record size zero", [&](std::vector<uint8_t>& b) { put32(b, 18, 0); }},
        {"record past the end", [&](std::vector<uint8_t>& b) { put32(b, 18, 0x00FFFFFF); }},
        {"placeable checksum",
         [](std::vector<uint8_t>& b) {
             // The 22-byte placeable header is put in front of an intact file with one bit of its
             // checksum flipped, so the checksum alone must cause the refusal.
             uint8_t h[22];
             pwl_wmf_placeable_header(0, 0, 100, 80, 96, h);
             h[20] ^= 1;
             b.insert(b.begin(), h, h + 22);
         }},
    };
    for (const Spoil& s : wspoils) {
        SCOPED_TRACE(s.what);
        std::vector<uint8_t> bad = wmf;
        s.f(bad);
        EXPECT_EQ(pwl_wmf_decode(bad.data(), bad.size(), 96, &out), 0);
    }
    // A polyline whose count runs past its record, in each of its records.
    for (size_t at = 18; at + 6 <= wmf.size(); at += 2 * get32(wmf, at)) {
        if ((wmf[at + 4] | (wmf[at + 5] << 8)) != 0x0325) continue;
        std::vector<uint8_t> bad = wmf;
        bad[at + 6] = 0xFF;
        EXPECT_EQ(pwl_wmf_decode(bad.data(), bad.size(), 96, &out), 0);
    }
    for (size_t n = 0; n < wmf.size(); n += 2) {
        std::vector<uint8_t> cut(wmf.begin(), wmf.begin() + static_cast<long>(n));
        EXPECT_EQ(pwl_wmf_decode(cut.data(), cut.size(), 96, &out), 0) << n;
    }
    // A file that cannot be read whole gives no picture.
    const std::string path = TempPath("damaged.emf");
    // The file is cut to half its bytes, so its header promises more than can be read.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(emf.data(), 1, emf.size() / 2, f);
    std::fclose(f);
    EXPECT_EQ(pwl_emf_read_file(path.c_str()), nullptr);
    std::remove(path.c_str());
}

TEST(DrawMetafile, ALogicalRectangleIsScaledOntoTheFrame) {
    DrawWin dw(100, 80);
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 3);
    PwlRect frame{0, 0, 40, 60};     // 60 x 40
    PwlRect logical{0, 0, 80, 120};  // twice as large
    // From here on drawing is in logical units, and the recording scales them by 60 / 120 = 0.5
    // across and 40 / 80 = 0.5 down.
    ASSERT_EQ(pwl_pict_open_ex(dw.w, &frame, &logical, nullptr), 1);
    // Without an outline the edges of the fill are exact, which lets the checks below test
    // neighbouring pixels.
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(2, 0x00FF0000);
    PwlRect r{20, 40, 60, 100};  // logical: (40, 20) to (100, 60)
    pwl_draw_rect(dw.w, &r);
    auto pict = static_cast<PwlNobj>(pwl_pict_close(dw.w));
    ASSERT_NE(pict, nullptr);
    dw.fill(0xffffff);
    // This call keeps the picture at the size of its frame although 100 by 80 is passed;
    // play_picture_into below is the one that stretches.
    D()->play_picture(dw.dc(), pict, 0, 0, 100, 80);
    // Recorded at half scale: (20, 10) to (50, 30).
    EXPECT_EQ(dw.px(20, 10), 0x0000FF);
    EXPECT_EQ(dw.px(49, 29), 0x0000FF);
    EXPECT_EQ(dw.px(19, 10), 0xffffff);
    EXPECT_EQ(dw.px(50, 29), 0xffffff);
    EXPECT_EQ(dw.px(20, 30), 0xffffff);
    // Stretched over twice the frame it comes out at the logical size again, and the
    // enhanced metafile keeps the scaling.
    std::vector<uint8_t> emf;
    ASSERT_EQ(pwl_emf_from_picture(pict, &emf), 1);
    PwlNobj back = pwl_emf_to_picture(emf.data(), emf.size());
    ASSERT_NE(back, nullptr);
    dw.fill(0xffffff);
    // The 60 by 40 frame is stretched by 2, so 20 to 50 across becomes 40 to 100. Column 99 is
    // both the last one filled and the last of the window, so the right edge itself is not probed.
    D()->play_picture_into(dw.dc(), back, 0, 0, 120, 80);
    EXPECT_EQ(dw.px(40, 20), 0x0000FF);
    EXPECT_EQ(dw.px(99, 59), 0x0000FF);
    EXPECT_EQ(dw.px(39, 20), 0xffffff);
    EXPECT_EQ(dw.px(99, 60), 0xffffff);
    D()->delete_object(back);
    pwl_pict_destroy(pict);
}

TEST(DrawMetafile, OffscreenBitmapSwapsFlattensAndNamesItsFile) {
    DrawWin dw(100, 80);
    const std::string target = TempPath("flat.emf");
    {
        // The older content makes it visible when the target is replaced.
        FILE* old = std::fopen(target.c_str(), "wb");
        std::fputs("older file", old);
        std::fclose(old);
    }
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 3);
    PwlRect frame{0, 0, 40, 60};
    ASSERT_EQ(pwl_pict_open_ex(dw.w, &frame, nullptr, target.c_str()), 1);
    EXPECT_EQ(pwl_pict_get_offscreen_dc(dw.w), nullptr);
    EXPECT_EQ(pwl_pict_swap_dc(dw.w), 0);  // no off-screen bitmap yet
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(2, 0x00FF0000);
    PwlRect r{5, 5, 15, 15};
    pwl_draw_rect(dw.w, &r);
    // Kept to prove that the second swap brings back this very DC and not a new recording.
    void* recording = dw.w->override_dc;
    PwlNdc off = pwl_pict_make_offscreen(dw.w, 1);
    ASSERT_NE(off, nullptr);
    // Asking again returns the same DC, so what has been drawn into the bitmap is not lost.
    EXPECT_EQ(pwl_pict_make_offscreen(dw.w, 1), off);
    EXPECT_EQ(pwl_pict_get_offscreen_dc(dw.w), off);
    // The vector drawing so far is in the bitmap now.
    EXPECT_EQ(D()->get_pixel(off, 6, 6), 0x0000FF);
    EXPECT_EQ(D()->get_pixel(off, 30, 30), 0xffffff);
    // Swapped, drawing goes to the bitmap and the picture counts as a bitmap.
    ASSERT_EQ(pwl_pict_swap_dc(dw.w), 1);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrPictureKind), 1);
    dw.brush(2, 0x0000FF00);
    PwlRect g{20, 20, 30, 30};
    // This square exists only in the bitmap; it gets into the recording through the transfer
    // further down.
    pwl_draw_rect(dw.w, &g);
    EXPECT_EQ(D()->get_pixel(off, 25, 25), 0x00FF00);
    ASSERT_EQ(pwl_pict_swap_dc(dw.w), 1);
    EXPECT_EQ(dw.w->override_dc, recording);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrPictureKind), 3);
    // The bitmap comes into the recording as a transfer, the vectors go on.
    D()->bit_blt(static_cast<PwlNdc>(dw.w->override_dc), 20, 20, 10, 10, off, 20, 20, 0x00CC0020);
    dw.brush(2, 0x000000FF);
    // Top, left, bottom, right: this spans 40 to 50 across and 30 to 35 down, so (45, 32) lies in
    // it.
    PwlRect b{30, 40, 35, 50};
    pwl_draw_rect(dw.w, &b);
    auto pict = static_cast<PwlNobj>(pwl_pict_close(dw.w));
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(dw.w->offscreen_dc, nullptr);
    EXPECT_EQ(dw.w->picture, nullptr);
    // The recording went on in a temporary file; destroying the picture gives it the asked-for name.
    EXPECT_EQ(Slurp(target), "older file");
    pwl_pict_destroy(pict);
    // Destroying the picture leaves the kind at 1, so a later recording has to ask for 3 again.
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrPictureKind), 1);
    PwlNobj back = pwl_emf_read_file(target.c_str());
    ASSERT_NE(back, nullptr);
    dw.fill(0xffffff);
    D()->play_picture(dw.dc(), back, 0, 0, 60, 40);
    EXPECT_EQ(dw.px(6, 6), 0x0000FF);    // before the flattening
    EXPECT_EQ(dw.px(25, 25), 0x00FF00);  // the bitmap's own drawing
    EXPECT_EQ(dw.px(45, 32), 0xFF0000);  // after it
    D()->delete_object(back);
    std::remove(target.c_str());
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawMetafile, TheClipboardCarriesMetafilesForOtherPrograms) {
    DrawWin dw(100, 80);
    PwlRect frame{0, 0, 80, 100};
    // The kind here is a clipboard format number, not the picture kind attribute: 4 goes with
    // enhanced metafiles and 3 with Windows ones.
    struct Case {
        int32_t kind;
        const char* mime;
    };
    for (const Case& c : {Case{4, "image/emf"}, Case{3, "image/wmf"}}) {
        SCOPED_TRACE(c.mime);
        PwlNobj pict = RecordScene(dw, frame);
        ASSERT_NE(pict, nullptr);
        // Words and pixels are taken before the picture is handed to the clipboard, since the test
        // does not touch it after that.
        const std::vector<int32_t> words = Words(pict);
        const std::vector<int64_t> direct = Played(dw, pict);
        ASSERT_EQ(pwl_clip_open(1), 1);
        ASSERT_EQ(pwl_clip_put(c.kind, nullptr, 0, pict), 1);
        pwl_clip_close();
        // The outside form alone, as another program would leave it.
        size_t n = 0;
        void* outside = pwl_native_clip_driver()->get(c.mime, &n);
        ASSERT_NE(outside, nullptr);
        // The driver's block is copied before it is released; it belongs to the caller, who frees
        // it with std::free.
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(outside), static_cast<uint8_t*>(outside) + n);
        std::free(outside);
        // Emptying removes the forms the library put there itself, so the read below has to
        // convert the metafile bytes.
        pwl_native_clip_driver()->empty();
        pwl_native_clip_driver()->put(c.mime, bytes.data(), bytes.size());
        ASSERT_EQ(pwl_clip_open(0), 1);
        EXPECT_EQ(pwl_clip_has_format(c.kind, nullptr), 1);
        uint32_t size = 0;
        void* got = pwl_clip_get(c.kind, nullptr, &size);
        ASSERT_NE(got, nullptr);
        PwlNobj back = D()->create_picture(got, size);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Ops(Words(back), c.kind == 4), Ops(words, c.kind == 4));
        EXPECT_EQ(Played(dw, back), direct);
        D()->delete_object(back);
        pwl_clip_close();
        // A damaged one is not handed out.
        bytes.resize(bytes.size() - 8);
        pwl_native_clip_driver()->empty();
        pwl_native_clip_driver()->put(c.mime, bytes.data(), bytes.size());
        ASSERT_EQ(pwl_clip_open(0), 1);
        // The state is cleared so that the code read afterwards can only come from this read.
        pwl_err_set_state(0);
        EXPECT_EQ(pwl_clip_get(c.kind, nullptr, &size), nullptr);
        EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
        pwl_clip_close();
    }
}

TEST(DrawMetafile, FarCoordinatesOfAPictureDrawOnlyWhatShows) {
    DrawWin dw(100, 80);
    // A rectangle and a dashed line reaching a billion pixels out either way,
    // as a damaged or hostile file may hold them.
    std::vector<int32_t> w = {kPictMagic, 0, 0, 0, 100, 80};
    auto rec = [&](int32_t op, std::vector<int32_t> p) {
        w.push_back(op);
        w.push_back(static_cast<int32_t>(p.size() + 2));
        w.insert(w.end(), p.begin(), p.end());
    };
    std::vector<int32_t> state = {
        PWLN_PS_NULL, 0, 0, PWLN_BS_SOLID, 0, 0x00FF00, 13, 1, 0xFFFFFF, 0, 0, 0, 0};
    // The rest of the state record is padded with zeros to its fixed length. Words 0 to 2 are the
    // pen's style, width and colour, which the dashed line changes below.
    state.resize(kPictStateWords, 0);
    rec(kOpState, state);
    // The span of 2,000,000,000 still fits in 32 bits, but doubling it or adding much to it does
    // not, so drawing has to cut such shapes down with care.
    rec(kOpRect, {-1000000000, -1000000000, 1000000000, 1000000000});
    state[0] = PWLN_PS_DASH, state[1] = 1, state[2] = 0x0000FF;
    rec(kOpMoveTo, {-1000000000, 10});
    rec(kOpState, state);
    rec(kOpLineTo, {1000000000, 10});
    w[1] = static_cast<int32_t>(w.size());
    PwlNobj pict = D()->create_picture(w.data(), w.size() * 4);
    ASSERT_NE(pict, nullptr);
    dw.fill(0xffffff);
    // Stepping along the dashes from the start of the line would take a billion pixels to reach
    // the window, so the part outside has to be passed over while the pattern still shows gaps
    // inside.
    ASSERT_EQ(D()->play_picture(dw.dc(), pict, 0, 0, 100, 80), 1);
    EXPECT_EQ(dw.px(0, 0), 0x00FF00);
    EXPECT_EQ(dw.px(99, 79), 0x00FF00);
    int dashes = 0;
    for (int h = 0; h < 100; ++h) dashes += dw.px(h, 10) == 0x0000FF;
    EXPECT_GT(dashes, 50);   // dashed: mostly ink,
    EXPECT_LT(dashes, 100);  // with gaps
    D()->delete_object(pict);
}

TEST(DrawMetafile, RandomlyDamagedFilesAreReadSafely) {
    DrawWin dw(100, 80);
    PwlRect frame{0, 0, 80, 100};
    PwlNobj pict = RecordScene(dw, frame);
    ASSERT_NE(pict, nullptr);
    const std::vector<int32_t> words = Words(pict);
    pwl_pict_destroy(pict);
    std::vector<uint8_t> files[2];
    ASSERT_EQ(pwl_emf_encode(words.data(), words.size(), 96, &files[0]), 1);
    ASSERT_EQ(pwl_wmf_encode(words.data(), words.size(), &files[1]), 1);
    // A fixed series of damage: bytes, bits, sizes and counts overwritten.
    std::mt19937 rng(12345);
    // The environment can ask for a longer run. Text that is not a number gives 0 rounds, and then
    // the two checks at the end fail.
    const int rounds =
        std::getenv("ORV_METAFILE_ROUNDS") ? std::atoi(std::getenv("ORV_METAFILE_ROUNDS")) : 300;
    int read[2] = {0, 0};
    for (int round = 0; round < rounds; ++round)
        for (int f = 0; f < 2; ++f) {
            std::vector<uint8_t> b = files[f];
            // Each copy takes one to six changes. One that overwrites four bytes is dropped when
            // fewer than four remain, so some rounds change less.
            for (int m = 1 + static_cast<int>(rng() % 6); m > 0; --m) {
                const size_t at = rng() % b.size();
                const unsigned how = rng() % 4;
                if (how == 0) b[at] = static_cast<uint8_t>(rng());
                if (how == 1) b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                if (how == 2 && at + 4 <= b.size()) {
                    // Two times in three the value stays below 70000, the range of believable
                    // sizes, counts and offsets, which gets further into a reader than a wild
                    // number; otherwise it is any 32-bit value.
                    const uint32_t v = rng() % 3 ? rng() % 70000 : static_cast<uint32_t>(rng());
                    std::memcpy(&b[at], &v, 4);
                }
                if (how == 3) b[at] = 0xFF;
            }
            std::vector<int32_t> out;
            // Refusal is a good outcome here; the demands below apply only to what a reader
            // accepts.
            if (!(f ? pwl_wmf_decode(b.data(), b.size(), 96, &out)
                    : pwl_emf_decode(b.data(), b.size(), &out)))
                continue;
            ++read[f];
            // What a reader gives is a picture the drawing services take, play and write again.
            PwlNobj p = D()->create_picture(out.data(), out.size() * 4);
            // An accepted file must give a well-formed record stream, so each later step has to
            // succeed: creating, playing plainly, playing stretched, and encoding in both formats.
            ASSERT_NE(p, nullptr) << f << " " << round;
            dw.fill(0xffffff);
            EXPECT_EQ(D()->play_picture(dw.dc(), p, 0, 0, 100, 80), 1);
            EXPECT_EQ(D()->play_picture_into(dw.dc(), p, 0, 0, 50, 40), 1);
            std::vector<uint8_t> again;
            EXPECT_EQ(pwl_emf_encode(out.data(), out.size(), 96, &again), 1);
            EXPECT_EQ(pwl_wmf_encode(out.data(), out.size(), &again), 1);
            D()->delete_object(p);
        }
    // Some damage leaves a readable file (a colour, a coordinate), most does not.
    EXPECT_GT(read[0], 0);
    EXPECT_GT(read[1], 0);
}
