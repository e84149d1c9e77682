// The view of a band, the point buffer, and the drawing of a map's tiles.
#include "handlers/photo/ph_draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "handlers/photo/ph_bitmap.h"
#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_image.h"
#include "handlers/photo/ph_iterate.h"
#include "handlers/photo/ph_map.h"
#include "handlers/photo/ph_module.h"

namespace photo {

namespace {

// Turns a map's stored image tiles into pixels of a 24-bit band. A view relates band pixels to
// storage coordinates; Render walks the layers, strokes and items that meet it, takes tiles from
// the cache or decodes them, and copies them into the band in display order, so later tiles cover
// earlier ones. Positions pass from layer pixels to storage coordinates to device points, the last
// step through a point buffer and conversion values shared by the whole module. SetPointConversion
// therefore has to run for the current view before StorageToDevice, and the points must be read
// before the next conversion overwrites them.
DeviceRect gSafe = {-2147483647, -2147483647, 2147483646, 2147483646};
// Pairs of x and y, written from the start by StorageToDevice; the block can move when it grows.
std::int32_t* gPoints = nullptr;
std::int64_t gPointBytes = 0;
// Copies of a view's corner and reciprocal scales, so a later change to the view has no effect
// here until SetPointConversion runs again.
double gConvCornerX = 0, gConvCornerY = 0, gConvXInv = 1, gConvYInv = 1;

// The limit is 4194304 points, which at 8 bytes a point is 32 MiB.
constexpr std::int64_t kMaxPoints = std::int64_t{1} << 22;

// One pass of drawing: what the Part keeps in its draw context.
struct DrawContext {
    // Set for the stroke being walked; the second is tested only when the first fails, so both are
    // never true together.
    bool strokeInsideClip = false, strokeInsideSafe = false;
    // Left, top, right, bottom in the layer's pixel coordinates, the same order and units as the
    // stroke and item boxes they are compared with.
    std::uint32_t clip[4] = {0, 0, 0, 0}, safe[4] = {0, 0, 0, 0};
    TMyBitmap* canvas = nullptr;
    const TDrawView* view = nullptr;
    TMap* map = nullptr;
    std::uint8_t* layer = nullptr;
    StorageTransform transform{};
    int deviceBits = 24;
    // Together with imageMap this names the file held in image; -1 means that none is held.
    std::int32_t imageIndex = -1;
    TMap* imageMap = nullptr;
    std::unique_ptr<TImageFile> image;
    int dpiIndex = 1;
    // Added to all four edges of an item's box before it is converted to storage coordinates.
    std::int32_t shift = 0;
    bool ignoreTransparency = false;
    ColorAdjust offsets{0, 0, 0, 0};
    // The product the offsets were worked out for. They outlast the open file, so a run of files
    // of one product needs a single lookup.
    std::uint32_t productCode = 0;
    bool productKnown = false;
};

// Negative values become 0 and large ones 0xFFFFFFFF; a plain cast would wrap -5 to a huge
// coordinate and make the clip miss everything.
std::uint32_t PixelOf(std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFFFFFF));
}

// Copies (or stretches, nearest pixel) a window of the tile into a device
// rectangle of the band; white is left out of a transparent tile.
void DrawTile(TMyBitmap* band, const TMyBitmap& tile, int dl, int dt, int dr, int db, int sx1, int sy1,
              int sx2, int sy2) {
    // The destination may reach beyond the band: the loops cover the visible part, while the
    // source position is still worked out from the full rectangle, so a tile cut by the band's
    // edge keeps its scale. Getting past the early return implies that dw and dh are positive,
    // which the divisions below need.
    const int dw = dr - dl, dh = db - dt, sw = sx2 - sx1, sh = sy2 - sy1;
    const int x0 = std::max(dl, 0), x1 = std::min(dr, band->Width());
    const int y0 = std::max(dt, 0), y1 = std::min(db, band->Height());
    if (x0 >= x1 || y0 >= y1) return;
    std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
    // Each device pixel takes the source pixel under its centre. With sw 2 and dw 4 the offsets 0
    // to 3 give 2/8, 6/8, 10/8 and 14/8, that is columns 0, 0, 1, 1. The table is built once
    // because it serves every row.
    for (int x = x0; x < x1; ++x)
        columns[static_cast<std::size_t>(x - x0)] =
            std::clamp(sx1 + static_cast<int>(((x - dl) * 2 + 1) * static_cast<std::int64_t>(sw) / (2 * dw)),
                       0, tile.Width() - 1);
    const bool same = dw == sw && dh == sh;
    const bool fast = tile.Bits() == 24 && !tile.transparent;
    for (int y = y0; y < y1; ++y) {
        const int sy =
            std::clamp(sy1 + static_cast<int>(((y - dt) * 2 + 1) * static_cast<std::int64_t>(sh) / (2 * dh)),
                       0, tile.Height() - 1);
        const std::uint8_t* srow = tile.Line(sy);
        std::uint8_t* drow = band->Line(y) + static_cast<std::ptrdiff_t>(x0) * 3;
        // At equal size the columns rise by exactly one, so the row is a single run starting at
        // columns[0].
        if (fast && same) {
            std::memcpy(drow, srow + static_cast<std::ptrdiff_t>(columns[0]) * 3,
                        static_cast<std::size_t>(x1 - x0) * 3);
            continue;
        }
        for (int x = x0; x < x1; ++x, drow += 3) {
            const int sx = columns[static_cast<std::size_t>(x - x0)];
            if (tile.Bits() == 24) {
                const std::uint8_t* p = srow + sx * 3;
                // Skipping the pixel keeps what the band already holds there, be it the background
                // or a tile drawn earlier.
                if (tile.transparent && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;
                drow[0] = p[0], drow[1] = p[1], drow[2] = p[2];
            } else {
                // Other depths are looked up as a colour whose low byte is the first byte of the
                // band's pixel.
                const std::uint32_t c = tile.ColourAt(sx, sy);
                if (tile.transparent && c == 0xFFFFFF) continue;
                drow[0] = static_cast<std::uint8_t>(c), drow[1] = static_cast<std::uint8_t>(c >> 8),
                drow[2] = static_cast<std::uint8_t>(c >> 16);
            }
        }
    }
}

// Prepares the context for a new layer. The clip and safe boxes and the shift all come from the
// layer's own transform, so none of them may be carried over from the layer before.
void SetUpLayer(DrawContext* ctx, TMapIterate& it, const SRect& area) {
    ctx->image.reset();
    ctx->imageIndex = -1;
    ctx->imageMap = nullptr;
    ctx->layer = it.Layer();
    ctx->ignoreTransparency = IgnoreTransparency();
    CacheMarkForView(ctx->map, *ctx->view);
    ctx->deviceBits = DepthClass(ctx->canvas->Bits());
    SetPointConversion(*ctx->view);
    ctx->transform = it.Transform();
    const PixelRect c = StorageRectToPixel(ctx->transform, area);
    ctx->clip[0] = PixelOf(c.left), ctx->clip[1] = PixelOf(c.top), ctx->clip[2] = PixelOf(c.right),
    ctx->clip[3] = PixelOf(c.bottom);
    const DeviceRect d = SafeArea();
    // The device limits are taken back through the view into layer pixels, so that items can be
    // tested against them without converting every box to device points.
    const PixelRect s =
        StorageRectToPixel(ctx->transform, ctx->view->DeviceToStorage(d.left, d.top, d.right, d.bottom));
    ctx->safe[0] = PixelOf(s.left), ctx->safe[1] = PixelOf(s.top), ctx->safe[2] = PixelOf(s.right),
    ctx->safe[3] = PixelOf(s.bottom);
    // A quarter of a device pixel in layer pixels: an xScale of 4 with pixelsAcross 1 gives a
    // shift of 1. The bounds keep an extreme scale within 32 bits.
    ctx->shift = static_cast<std::int32_t>(
        ClampToInt(ctx->view->xScale * ctx->transform.pixelsAcross * 0.25, -(1 << 30), 1 << 30));
}

// The tile of one item: from the cache, or loaded and decoded.
TImageTile* TileOfItem(DrawContext* ctx, TMap* map, std::uint16_t index, std::uint64_t position,
                       const std::uint32_t rect[4]) {
    // The cache key is the map, the image index and both halves of the position. A hit has already
    // been colour-adjusted and possibly reduced in depth, and it still belongs to its cache entry,
    // so the caller must not delete it.
    if (TCacheEntry* hit = CacheFindTile(map, index, static_cast<std::uint32_t>(position),
                                         static_cast<std::uint32_t>(position >> 32)))
        return hit->Tile();
    // Successive items often lie in the same image, so the file stays open until an item names
    // another index or map. The held index is cleared first, so a failed open cannot be taken for
    // a match by the next item.
    if (ctx->imageIndex != index || ctx->imageMap != map || !ctx->image) {
        ctx->image.reset();
        ctx->imageIndex = -1;
        std::uint8_t* rec = map->ImageFileRecord(index);
        if (!rec) return nullptr;
        const FileId expected = ReadFileId(rec + 272);
        auto file =
            std::make_unique<TImageFile>(FieldText(rec + 4, 260).c_str(), kTagMustExist, map, &expected);
        if (!file->Ready()) return nullptr;
        // The record holds the write count the map knows; if the file's count differs, the stored
        // tile positions may no longer fit it, and the tile is left out.
        if (LeU32(rec + 284) != file->WriteCount()) {
            ShowMessageF(
                "This image file has been modified since imported into this Map and is no longer in sync.");
            return nullptr;
        }
        // The flag is needed because 0, the starting value of productCode, could also be the code
        // of the first file. A product without a balance record gets zero offsets.
        if (!ctx->productKnown || file->ProductCodeOf() != ctx->productCode) {
            const ColourBalanceRecord* balance = FindColourBalance(file->ProductCodeOf());
            ctx->offsets = balance ? ColourOffsets(*balance, GreyScaleMode()) : ColorAdjust{0, 0, 0, 0};
            ctx->productCode = file->ProductCodeOf();
            ctx->productKnown = true;
        }
        // A palette image is corrected here, once per opened file and before any tile is decoded;
        // an image without a palette is corrected tile by tile after decoding.
        TMyPalette* palette = file->Palette();
        if (palette && (LeU32(file->ImageHeader() + 44) == 0 || ctx->ignoreTransparency)) {
            if (GreyScaleMode() && !IsGrayEntries(palette->Dib(), palette->Count())) palette->MakeGray(0);
            if (ctx->offsets.blue || ctx->offsets.green || ctx->offsets.red || ctx->offsets.grey)
                palette->Adjust(ctx->offsets);
        }
        ctx->image = std::move(file);
        ctx->imageIndex = index;
        ctx->imageMap = map;
        if (std::uint8_t* h = map->Header())
            h[kMhLargestDepth] = std::max(h[kMhLargestDepth], ctx->image->Bits());
    }
    if (ctx->image->Compression() == kCompressRetired) {
        LogLine("Unsupported image compression type");
        return nullptr;
    }
    auto* tile = new (std::nothrow) TImageTile(ctx->image.get(), position);
    // Until a cache entry takes the tile over, every failing path has to delete it.
    if (!tile || !tile->Loaded()) {
        delete tile;
        return nullptr;
    }
    tile->expand = true;
    if (tile->Decode() != 0) {
        delete tile;
        return nullptr;
    }
    // A tile deeper than the device is not marked transparent unless dpiIndex is 2. A tile with a
    // transparent colour also skips the colour changes of the other branch, unless transparency is
    // ignored.
    if (tile->TransparentColour() && !ctx->ignoreTransparency) {
        if (tile->CurrentBits() <= ctx->deviceBits || ctx->dpiIndex == 2) tile->Bitmap()->transparent = true;
    } else if (!ctx->image->Palette()) {
        if ((ctx->offsets.blue || ctx->offsets.green || ctx->offsets.red) && tile->Decoded())
            tile->Bitmap()->AdjustColors(ctx->offsets);
        if (GreyScaleMode()) tile->MakeGrey();
    }
    // The entry becomes the tile's owner, and later requests find it through CacheFindTile, so the
    // pointer is not kept here. If the entry cannot be allocated, the tile has no owner and is
    // deleted.
    auto* entry = new (std::nothrow) TCacheEntry(map, index, position, rect, tile);
    if (!entry) {
        delete tile;
        return nullptr;
    }
    return tile;
}

void DrawItem(DrawContext* ctx, TMap* map, const std::uint8_t* item, bool clipped) {
    const std::uint16_t index = LeU16(item + 24);
    // The position has 39 bits: the low 32 at offset 4 and the high 7 in byte 3, whose top bit is
    // masked off. Byte 3 of 0x81 with a low part of 0x10 gives 0x100000010.
    const std::uint64_t position = LeU32(item + 4) | std::uint64_t{item[3] & 0x7Fu} << 32;
    const std::uint32_t rect[4] = {LeU32(item + 8), LeU32(item + 12), LeU32(item + 16), LeU32(item + 20)};
    TImageTile* tile = TileOfItem(ctx, map, index, position, rect);
    if (!tile || !tile->Decoded()) return;
    // Widened to 64 bits first, so that adding the shift to an edge near the 32-bit limit does not
    // wrap.
    std::int64_t r[4] = {std::int64_t{rect[0]} + ctx->shift, std::int64_t{rect[1]} + ctx->shift,
                         std::int64_t{rect[2]} + ctx->shift, std::int64_t{rect[3]} + ctx->shift};
    // Even places are x and odd ones y, so i & 1 picks the lower bound of the axis and 2 + (i & 1)
    // the upper one.
    if (clipped)
        for (int i = 0; i < 4; ++i)
            r[i] = std::clamp<std::int64_t>(r[i], ctx->clip[i & 1], ctx->clip[2 + (i & 1)]);
    const SRect s = PixelRectToStorage(ctx->transform, {r[0], r[1], r[2], r[3]});
    const double corners[4] = {s.xmin, s.ymin, s.xmax, s.ymax};
    if (!StorageToDevice(corners, 2)) return;
    const std::int32_t* p = PointBuffer();
    // Storage y grows upwards and device y downwards, so the first point (xmin, ymin) gives left
    // and bottom and the second gives right and top.
    const int left = p[0], bottom = p[1], right = p[2], top = p[3];
    int sx1 = 0, sy1 = 0, sx2 = tile->Width(), sy2 = tile->Height();
    // A clipped item shows part of its tile, so the matching source window is measured from the
    // tile's own corner, with y counted down from its top. The + 1 makes the right and bottom ends
    // exclusive. Those ends may go negative on purpose: a window ending at pixel -10 gives sx2 =
    // -9 and is refused below, whereas a floor of 0 would give 1 and draw a stray column.
    if (clipped) {
        const double tx = tile->X(), ty = tile->Y();
        constexpr std::int64_t kFar = 1 << 30;
        sx1 = static_cast<int>(ClampToInt((s.xmin - tx) * tile->InvPixelX() + 0.5, 0, kFar));
        sy1 = static_cast<int>(ClampToInt((ty - s.ymax) * tile->InvPixelY() + 0.5, 0, kFar));
        sx2 = static_cast<int>(std::min<std::int64_t>(
            tile->Width(), ClampToInt((s.xmax - tx) * tile->InvPixelX() + 0.5, -kFar, kFar) + 1));
        sy2 = static_cast<int>(std::min<std::int64_t>(
            tile->Height(), ClampToInt((ty - s.ymin) * tile->InvPixelY() + 0.5, -kFar, kFar) + 1));
    }
    if (right - left < 1 || bottom - top < 1 || sx2 - sx1 < 1 || sy2 - sy1 < 1) return;
    // The reduction changes the cached tile itself, so later draws reuse the result. The
    // transparent mark is carried across by hand, since DrawTile depends on it.
    if (ctx->deviceBits < tile->CurrentBits() && ctx->dpiIndex != 2) {
        const bool transparent = tile->Bitmap()->transparent;
        if (tile->ReduceDepth(ctx->deviceBits, map->Palette()) != 0) return;
        tile->Bitmap()->transparent = transparent;
    }
    DrawTile(ctx->canvas, *tile->Bitmap(), left, top, right, bottom, sx1, sy1, sx2, sy2);
}

// Shared edges count as inside. Both boxes run left, top, right, bottom.
bool Within(const std::uint32_t* inner, const std::uint32_t* outer) {
    return inner[0] >= outer[0] && inner[1] >= outer[1] && inner[2] <= outer[2] && inner[3] <= outer[3];
}

}  // namespace

void TDrawView::SetSize(int index, std::int32_t w, std::int32_t h, double pw, double ph) {
    dpiIndex = static_cast<std::uint8_t>(index);
    width = w, height = h, physicalWidth = pw, physicalHeight = ph;
    // The ratio of the pixel densities across and down: 200 pixels over 2 units against 100 over 2
    // gives 100 / 50 = 2. Sizes that cannot be divided by fall back to square pixels.
    aspect = pw > 0 && ph > 0 && h > 0 ? (w / pw) / (h / ph) : 1.0;
}

// Has to follow every change of rect or the scales, as the conversions use the corner and
// reciprocals set here. A zero scale gets a zero reciprocal instead of a division by zero. An
// xScale of 2 with 800 pixels over 8 units gives a scaleValue of 200.
void TDrawView::Derive() {
    cornerX = rect.xmin, cornerY = rect.ymax;
    xInv = xScale != 0 ? 1.0 / xScale : 0;
    yInv = yScale != 0 ? 1.0 / yScale : 0;
    scaleValue = physicalWidth > 0 ? xScale * (width / physicalWidth) : 0;
    scaleValueInt = static_cast<std::int32_t>(std::clamp(scaleValue + 0.5, -2e9, 2e9));
}

// Here x and y are the centre of the lower left pixel. The far edge is width - 1 steps away: x 10,
// width 101 and scale 2 give xmax 210. The scales are taken as given, without the aspect
// correction of Fit.
void TDrawView::SetOrigin(double x, double y, double xs, double ys) {
    xScale = xs, yScale = ys;
    rect.xmin = x, rect.ymin = y;
    rect.xmax = x + (width - 1) * xs;
    rect.ymax = y + (height - 1) * ys;
    Derive();
}

// Moves the picture by device pixels, so the rectangle goes the other way across: a positive dx
// moves it left, and a positive dy moves it up in storage coordinates.
void TDrawView::Shift(double dx, double dy) {
    if (keepPrevious) previous = rect;
    rect.xmin -= dx * xScale, rect.xmax -= dx * xScale;
    rect.ymin += dy * yScale, rect.ymax += dy * yScale;
    Fit();
}

void TDrawView::Fit() {
    SRectNormalize(&rect);
    // A band of one pixel on an axis keeps its scale there; a degenerate
    // extent is widened rather than taken for a scale of zero.
    SRect sized = rect;
    if (sized.xmax - sized.xmin <= 0 || sized.ymax - sized.ymin <= 0) SRectMinSize(&sized);
    if (width > 1) xScale = (sized.xmax - sized.xmin) / (width - 1);
    if (height > 1) yScale = (sized.ymax - sized.ymin) / (height - 1);
    // The finer axis is coarsened to match the other and the rectangle grows about its centre, so
    // nothing asked for is lost. With 101 by 101 pixels, aspect 1 and an extent of 200 by 100, the
    // scales 2 and 1 both become 2 and the height grows to 200.
    const double cx = (sized.xmin + sized.xmax) / 2, cy = (sized.ymin + sized.ymax) / 2;
    if (xScale * aspect < yScale)
        xScale = yScale / aspect;
    else if (yScale < xScale * aspect)
        yScale = xScale * aspect;
    rect.xmin = cx - (width - 1) * xScale / 2, rect.xmax = cx + (width - 1) * xScale / 2;
    rect.ymin = cy - (height - 1) * yScale / 2, rect.ymax = cy + (height - 1) * yScale / 2;
    Derive();
}

// Pixel 0 lies on the corner, and y is flipped, so bottom yields ymin: with cornerY 500 and yScale
// 2, rows 0 to 10 span 480 to 500.
SRect TDrawView::DeviceToStorage(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom) const {
    return {left * xScale + cornerX, cornerY - bottom * yScale, right * xScale + cornerX,
            cornerY - top * yScale};
}

// Narrows the safe rectangle to 16-bit coordinates when Platform() is below 2; otherwise the
// 32-bit limits stand. It must run before a layer is set up, because the safe box is derived from
// these limits.
void InitDisplay() {
    // The old platforms' narrow coordinates never apply here.
    if (Platform() < 2) gSafe = {-32767, -32767, 32766, 32766};
}

DeviceRect SafeArea() {
    return gSafe;
}

bool GrowPointBuffer(std::int64_t points) {
    if (points < 0 || points > kMaxPoints) {
        ReportErrorCode(0x1080028);
        return false;
    }
    // Rounded up to whole blocks of 256 bytes: 2 points take 256 and 33 points (264 bytes) take
    // 512. The buffer is not shrunk by a smaller request.
    const std::int64_t need = std::max<std::int64_t>(16, (points * 8 + 255) / 256 * 256);
    if (need <= gPointBytes) return true;
    // A failed realloc leaves the old block intact, so the pointer and size are replaced only
    // after success.
    auto* grown = static_cast<std::int32_t*>(std::realloc(gPoints, static_cast<std::size_t>(need)));
    if (!grown) {
        ReportErrorCode(0x1080028);
        return false;
    }
    gPoints = grown;
    gPointBytes = need;
    return true;
}

// Clearing the size as well makes the next conversion allocate again.
void FreePointBuffer() {
    std::free(gPoints);
    gPoints = nullptr;
    gPointBytes = 0;
}

std::int64_t PointBufferBytes() {
    return gPointBytes;
}

void SetPointConversion(const TDrawView& view) {
    gConvCornerX = view.cornerX, gConvCornerY = view.cornerY, gConvXInv = view.xInv, gConvYInv = view.yInv;
}

// Overwrites the buffer from its start with n points and enlarges it when needed. On false no
// point has been written and the caller must not read the buffer.
bool StorageToDevice(const double* xy, int n) {
    if (n * 8 > gPointBytes && !GrowPointBuffer(n)) return false;
    for (int i = 0; i < n; ++i) {
        gPoints[2 * i] = DeviceRound((xy[2 * i] - gConvCornerX) * gConvXInv);
        gPoints[2 * i + 1] = DeviceRound((gConvCornerY - xy[2 * i + 1]) * gConvYInv);
    }
    return true;
}

// Null until the buffer has first grown; fetch it again after a conversion, which may have moved
// the block.
const std::int32_t* PointBuffer() {
    return gPoints;
}

// Returns 0 when the canvas is missing or not 24 bits deep, since DrawTile writes three bytes a
// pixel. Otherwise it returns 1, even if some tiles could not be loaded. The canvas is not cleared
// here, so the caller fills the background first.
int TMap::Render(TMyBitmap* canvas, const TDrawView& view, std::uint32_t iterationFlags) {
    if (!canvas || canvas->Bits() != 24) return 0;
    CacheSetReservation(Store().ImageSize());
    DrawContext ctx;
    ctx.canvas = canvas;
    ctx.view = &view;
    ctx.map = this;
    ctx.dpiIndex = view.dpiIndex;
    TMapIterate it(this, (iterationFlags & 0x60) | kItNotShown | kItLinks | kItDisplayOrder);
    it.SetScale(view.scaleValueInt, view.dpiIndex);
    // The view's rectangle runs through the centres of the band's outer
    // pixels: the clip is the band's whole area, half a pixel further out.
    const SRect area{view.rect.xmin - view.xScale / 2, view.rect.ymin - view.yScale / 2,
                     view.rect.xmax + view.xScale / 2, view.rect.ymax + view.yScale / 2};
    it.SetClip(&area);
    const std::uint8_t* setUp = nullptr;
    while (it.NextLayer()) {
        // The iterator can stop at the same layer more than once in a row; the setup is repeated
        // only when the layer pointer changes.
        if (it.Layer() != setUp) {
            SetUpLayer(&ctx, it, area);
            setUp = it.Layer();
            const std::uint8_t* layer = it.Layer();
            const std::uint32_t flags = LeU32(layer + kLyFlags);
            // With this flag the layer's two zoom limits, multiplied by the resolution in use,
            // bound its cache entries; without it they get the widest window, 1 to 999999.
            if (flags & 2) {
                const double dpi = DpiTable()[std::min<int>(view.dpiIndex, 2)];
                CacheSetLayerWindow(static_cast<std::int16_t>(it.LayerIndex()),
                                    static_cast<std::int32_t>(ClampToInt(
                                        dpi * LeF32(layer + kLyZoomLow) + 0.5, -0x7FFFFFFF, 0x7FFFFFFF)),
                                    static_cast<std::int32_t>(ClampToInt(
                                        dpi * LeF32(layer + kLyZoomHigh) + 0.5, -0x7FFFFFFF, 0x7FFFFFFF)));
            } else {
                CacheSetLayerWindow(static_cast<std::int16_t>(it.LayerIndex()), 1, 999999);
            }
            CacheSetLayerTransform(&ctx.transform);
        }
        while (it.NextStroke()) {
            const std::uint8_t* s = it.Stroke();
            const std::uint32_t box[4] = {LeU32(s + 8), LeU32(s + 12), LeU32(s + 16), LeU32(s + 20)};
            ctx.strokeInsideClip = Within(box, ctx.clip);
            ctx.strokeInsideSafe = !ctx.strokeInsideClip && Within(box, ctx.safe);
            while (it.NextChunk())
                while (const std::uint8_t* item = it.NextItem()) {
                    // Only items whose low six bits of byte 2 are zero are drawn as tiles.
                    if ((item[2] & 0x3F) != 0) continue;
                    const std::uint32_t r[4] = {LeU32(item + 8), LeU32(item + 12), LeU32(item + 16),
                                                LeU32(item + 20)};
                    // A stroke wholly inside the clip needs no test of its items, and they are
                    // drawn whole.
                    if (ctx.strokeInsideClip) {
                        DrawItem(&ctx, it.Map(), item, false);
                        continue;
                    }
                    // The comparisons are strict, so an item that merely touches the clip's edge
                    // is skipped.
                    if (!(r[1] < ctx.clip[3] && r[3] > ctx.clip[1] && r[0] < ctx.clip[2] &&
                          r[2] > ctx.clip[0]))
                        continue;
                    // An item crossing the band's edge is still drawn whole, as DrawTile trims it
                    // to the band. Its box is cut to the clip only when its device coordinates
                    // could leave the safe range.
                    DrawItem(&ctx, it.Map(), item, !(ctx.strokeInsideSafe || Within(r, ctx.safe)));
                }
        }
    }
    // The transform lives in ctx, which ends with this call, so the pointer is withdrawn before
    // returning.
    CacheSetLayerTransform(nullptr);
    ctx.image.reset();
    return 1;
}

// True the first time a reference is seen on this map and false afterwards, so a caller can report
// a problem once.
bool TMap::FirstReportOf(std::int32_t dataRef) {
    if (std::find(reported_.begin(), reported_.end(), dataRef) != reported_.end()) return false;
    reported_.push_back(dataRef);
    return true;
}

}  // namespace photo
