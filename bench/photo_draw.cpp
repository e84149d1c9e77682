// A 20,000 x 20,000 aerial-photo mosaic of 250-pixel JPEG tiles drawn through
// the photohandler plug-in's own entry points (RH_Open, RH_StartDraw,
// RH_GetLine, RH_EndDraw), at full extent into 1080 x 1080 lines and zoomed
// to a 1920 x 1080 window of its own pixels, each from a freshly opened map
// (the tile cache empty), against decoding the same tiles with libjpeg alone
// from memory. The zoomed draw's lines must equal the decoded pixels in at
// least 99 % of the samples; the times and the ratio are printed.
// ORVANE_BENCH_PHOTO_SIDE sets another side (a multiple of 250).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <jpeglib.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "tests/photo/photowriter.h"

namespace {

constexpr int kTile = 250;
// Dividing and multiplying by kTile rounds down to whole tiles: 1100 becomes 1000. The zoomed
// window is 1920 wide, so it fits inside the mosaic from a side of 2000 upwards.
const int kSide = std::getenv("ORVANE_BENCH_PHOTO_SIDE")
                      ? std::atoi(std::getenv("ORVANE_BENCH_PHOTO_SIDE")) / kTile * kTile
                      : 20000;
// The side is part of the name, so mosaics of different sizes do not overwrite each other. It must
// stay below kSide, which has to be initialised first.
const std::string kFolder = "/tmp/orvane_bench_photo_" + std::to_string(kSide);

// per is the number of tiles along one side; tile (row, col) sits at row * per + col. A per of 0
// also means the mosaic has not been made yet.
struct Tiles {
    std::vector<phw::Bytes> jpeg;  // by row, then column
    int per = 0;
};

// Mixing the tile's column and row into the colours makes tiles differ, so a misplaced tile shows
// up in the comparison. Channels wrap at 256: in tile (0, 0), x = 100 gives red 300 & 255 = 44.
std::uint32_t Texture(int col, int row, int x, int y) {
    const int r = (x * 3 + col * 17) & 255, g = (y * 2 + row * 29) & 255, b = ((x ^ y) + col * row) & 255;
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// The mosaic's files, written once into the folder; the tiles' streams kept.
const Tiles& Mosaic() {
    static Tiles tiles;
    // The first call writes the files that HandlerDraw opens, so both benchmarks call this before
    // their timed work.
    if (tiles.per) return tiles;
    tiles.per = kSide / kTile;
    ::mkdir(kFolder.c_str(), 0700);
    phw::ImageSpec image;
    image.compression = phw::Store::kJpeg;
    image.jpegQuality = 85;
    phw::TagFileWriter w{phw::TagFileSpec{}};
    w.Add(0, 0, phw::ImageHeaderTag(image));
    std::vector<std::uint64_t> positions;
    for (int row = 0; row < tiles.per; ++row)
        for (int col = 0; col < tiles.per; ++col) {
            phw::TileSpec t;
            // Ground x grows with the column and y falls with the row, putting row 0 at the top:
            // column 2, row 3 lies at (500500, 4999250).
            t.x = static_cast<std::uint32_t>(500000 + col * kTile);
            t.y = static_cast<std::uint32_t>(5000000 - row * kTile);
            t.width = t.height = kTile;
            t.pixel = [col, row](int x, int y) { return Texture(col, row, x, y); };
            // Encoded once, then used for both the tile record and the list kept in memory, so
            // that the two sides work from the same stream.
            const phw::Bytes stream = phw::TileBytes(image, t);
            t.stored = stream;
            positions.push_back(w.Add(1, 0, phw::TileTag(image, t)));
            tiles.jpeg.push_back(stream);
        }
    phw::SaveFile(kFolder + "/tiles.jim", w.Finish());
    phw::Mosaic m;
    m.columns = m.rows = tiles.per, m.tile = kTile;
    phw::MapSpec spec;
    spec.identity = phw::Bytes(12, 5);
    // The map names the tile file without a folder, so the two files have to stay side by side.
    spec.images.push_back({"tiles.jim", 1.0, w.Identity(), 1});
    spec.layers.push_back(phw::MosaicLayer(m, 0, positions));
    phw::SaveFile(kFolder + "/mosaic.map", phw::WriteMap(spec).map);
    return tiles;
}

// The plug-in's entry points, looked up once by Photo. A non-null open also serves as the mark
// that the module is loaded.
struct Handler {
    RH_OpenFn open;
    RH_StartDrawFn start;
    RH_GetLineFn line;
    RH_EndDrawFn end;
    RH_CloseFn close;
};

const Handler& Photo() {
    static Handler h{};
    if (h.open) return h;
    // RTLD_NOW resolves the module's symbols here, so a missing one is reported by dlerror instead
    // of stopping a draw halfway. The module is not closed, which keeps the stored pointers valid
    // until the process ends.
    void* module = dlopen(ORV_BENCH_LIB_DIR "/photohandler.RHL", RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "photo_draw: %s\n", dlerror());
        std::exit(1);
    }
    reinterpret_cast<RH_LoadFn>(dlsym(module, RH_NAME_LOAD))(nullptr);
    h.open = reinterpret_cast<RH_OpenFn>(dlsym(module, RH_NAME_OPEN));
    h.start = reinterpret_cast<RH_StartDrawFn>(dlsym(module, RH_NAME_STARTDRAW));
    h.line = reinterpret_cast<RH_GetLineFn>(dlsym(module, RH_NAME_GETLINE));
    h.end = reinterpret_cast<RH_EndDrawFn>(dlsym(module, RH_NAME_ENDDRAW));
    h.close = reinterpret_cast<RH_CloseFn>(dlsym(module, RH_NAME_CLOSE));
    return h;
}

// Decodes one stream into RGB rows.
void DecodeJpeg(const phw::Bytes& stream, std::vector<std::uint8_t>* out) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal decoding error, so there is no error
    // return to handle.
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&c, TRUE);
    // These settings belong between jpeg_read_header, which fills in defaults, and
    // jpeg_start_decompress, which fixes them. The accurate integer transform matters because the
    // zoomed benchmark compares samples for exact equality.
    c.dct_method = JDCT_ISLOW;
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    out->resize(static_cast<std::size_t>(c.output_width) * c.output_height * 3);
    while (c.output_scanline < c.output_height) {
        // The row pointer aims straight into the output: a tile 250 wide has rows of 750 bytes.
        // output_scanline advances as lines are read and so ends the loop.
        JSAMPROW row = out->data() + static_cast<std::size_t>(c.output_scanline) * c.output_width * 3;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
}

// Draws the source rectangle into `lines` lines through the handler; the
// lines kept when asked.
double HandlerDraw(const RasterHandlerRect& src, int outWidth, int outHeight, std::vector<std::uint8_t>* keep,
                   std::int32_t* lineWidth) {
    // Loading the plug-in and opening and closing the map stay outside the timing, which covers
    // start, the lines and end. Copying lines into keep is inside it.
    const Handler& h = Photo();
    RasterHandlerRecord r{};
    const std::string path = kFolder + "/mosaic.map";
    if (!h.open(&r, path.c_str(), 0)) {
        std::fprintf(stderr, "photo_draw: the mosaic does not open\n");
        std::exit(1);
    }
    const RasterHandlerRect out{0, 0, outWidth, outHeight};
    // Source pixels per output pixel: 20000 / 1080 is about 18.5 at full extent, and exactly 1 in
    // the zoomed draw.
    const double zoom = static_cast<double>(src.right - src.left) / outWidth;
    const auto t0 = std::chrono::steady_clock::now();
    h.start(&r, &out, &src, zoom, lineWidth);
    // start reports the width of its lines. If that equals the source width, lines come at source
    // resolution and one is fetched per source row; otherwise one per output row.
    const int lines = *lineWidth == src.right - src.left ? src.bottom - src.top : outHeight;
    if (keep) keep->clear();
    for (int i = 0; i < lines; ++i) {
        void* line = nullptr;
        std::int16_t flag = 0;
        h.line(&r, src.top + i, &line, &flag);
        if (keep) {
            const auto* p = static_cast<const std::uint8_t*>(line);
            keep->insert(keep->end(), p, p + static_cast<std::size_t>(*lineWidth) * 3);
        }
    }
    h.end(&r);
    const auto t1 = std::chrono::steady_clock::now();
    h.close(&r);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Decodes every tile the source rectangle meets.
double JpegDraw(const RasterHandlerRect& src, std::vector<std::vector<std::uint8_t>>* keep) {
    const Tiles& t = Mosaic();
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> pixels;
    // One slot per tile of the mosaic, so that callers can index by row and column; tiles outside
    // the rectangle keep an empty slot.
    if (keep) keep->assign(t.jpeg.size(), {});
    // right and bottom are exclusive, hence the - 1. The zoomed window at side 20000 covers rows
    // 9460 to 10539, tile rows 37 to 42, and tile columns 36 to 43: 48 tiles.
    for (int row = src.top / kTile; row <= (src.bottom - 1) / kTile; ++row)
        for (int col = src.left / kTile; col <= (src.right - 1) / kTile; ++col) {
            DecodeJpeg(t.jpeg[static_cast<std::size_t>(row * t.per + col)], &pixels);
            if (keep) (*keep)[static_cast<std::size_t>(row * t.per + col)] = pixels;
        }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Report(benchmark::State& state, const char* name, double handlerMs, double jpegMs, int iterations,
            double agree) {
    // Times arrive as sums over the iterations. A negative agree means nothing was compared and
    // drops that part of the text; otherwise the percentage is cut, not rounded, so 0.999 prints
    // as 99.
    state.counters["handler_ms"] = handlerMs / iterations;
    state.counters["libjpeg_ms"] = jpegMs / iterations;
    state.counters["ratio"] = handlerMs / jpegMs;
    std::printf("photo_draw %s (%d x %d mosaic): handler %.1f ms, libjpeg alone %.1f ms, ratio %.2f%s\n",
                name, kSide, kSide, handlerMs / iterations, jpegMs / iterations, handlerMs / jpegMs,
                agree >= 0
                    ? (", lines agree in " + std::to_string(static_cast<int>(agree * 100)) + " %").c_str()
                    : "");
}

// Side 20000 means 80 x 80 = 6400 tiles for libjpeg in each iteration. The handler is asked for a
// reduced picture, so no lines are kept or compared.
void BM_PhotoFullExtent(benchmark::State& state) {
    Mosaic();
    const RasterHandlerRect src{0, 0, kSide, kSide};
    double handlerMs = 0, jpegMs = 0;
    int iterations = 0;
    for (auto _ : state) {
        std::int32_t width = 0;
        handlerMs += HandlerDraw(src, 1080, 1080, nullptr, &width);
        jpegMs += JpegDraw(src, nullptr);
        ++iterations;
    }
    Report(state, "full extent", handlerMs, jpegMs, iterations, -1);
}

void BM_PhotoZoomed(benchmark::State& state) {
    Mosaic();
    // Centres the window: side 20000 gives left 9040 and top 9460. The output has the window's own
    // size, so source and output pixels match one to one.
    const int left = kSide / 2 - 960, top = kSide / 2 - 540;
    const RasterHandlerRect src{left, top, left + 1920, top + 1080};
    double handlerMs = 0, jpegMs = 0, agree = 0;
    int iterations = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> lines;
        std::vector<std::vector<std::uint8_t>> decoded;
        std::int32_t width = 0;
        handlerMs += HandlerDraw(src, 1920, 1080, &lines, &width);
        jpegMs += JpegDraw(src, &decoded);
        // The lines at the picture's own pixels against the decoded tiles.
        long same = 0, samples = 0;
        const int per = Mosaic().per;
        // Steps of 7 and 11 share no factor with the tile size of 250, so samples fall at varied
        // places inside the tiles. A line width of 1920 gives 155 x 175 = 27,125 samples.
        for (int y = 0; y < 1080; y += 7)
            for (int x = 0; x < width; x += 11) {
                const int ix = left + x, iy = top + y;
                // The first sample, (9040, 9460), lies in tile 37 * 80 + 36 = 2996, at column 40
                // and row 210 of that tile.
                const auto& tile = decoded[static_cast<std::size_t>((iy / kTile) * per + ix / kTile)];
                const std::uint8_t* d =
                    tile.data() + (static_cast<std::size_t>(iy % kTile) * kTile + ix % kTile) * 3;
                const std::uint8_t* l = lines.data() + (static_cast<std::size_t>(y) * width + x) * 3;
                // The handler's lines are red first; libjpeg's were asked blue first.
                if (l[0] == d[2] && l[1] == d[1] && l[2] == d[0]) ++same;
                ++samples;
            }
        // Replaced in each iteration, so the check after the loop judges the last draw.
        agree = static_cast<double>(same) / samples;
        ++iterations;
    }
    if (agree < 0.99) state.SkipWithError("the handler's lines differ from the decoded tiles");
    Report(state, "zoomed", handlerMs, jpegMs, iterations, agree);
}

}  // namespace

BENCHMARK(BM_PhotoFullExtent)->Unit(benchmark::kMillisecond)->Iterations(3);
// The count is fixed, as for the full extent; the smaller window makes more iterations affordable.
BENCHMARK(BM_PhotoZoomed)->Unit(benchmark::kMillisecond)->Iterations(5);
