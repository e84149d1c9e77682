/*
 * Makes and draws the pictures of tool buttons. Strips of equal cells are loaded from resources or
 * image files, checked against the two cell sizes, and turned into a sheet with one row for each
 * look of a button; drawing then lays a frame and copies the right cell of the right row over it.
 * The colours come from one shared table and are baked in when a sheet or frame picture is made,
 * so a colour changed later shows only after the pictures are rebuilt. Bitmaps handed out belong
 * to the caller until a ButtonImages record, and then a ButtonImageSet, takes them over.
 */
#include "draw/bitmap.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/errors.h"
#include "draw/drawdev.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "pwlwin/src/pwl_res.h"
#include "res/msgids.h"

namespace {

const std::uint32_t kDefaults[kSysColourCount] = {0xC0C0C0, 0xFFFFFF, 0x808080, 0x000000, 0x808080, 0xFFFFFF,
                                                  0x000000, 0x808080, 0xFF0000, 0xFFFFFF, 0x000000, 0x808080,
                                                  0x808080, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x808080, 0x808080,
                                                  0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000};
// Starts out equal to the defaults, so a colour asked for before SysColoursLoad has run is already
// usable.
std::uint32_t gColours[kSysColourCount] = {0xC0C0C0, 0xFFFFFF, 0x808080, 0x000000, 0x808080, 0xFFFFFF,
                                           0x000000, 0x808080, 0xFF0000, 0xFFFFFF, 0x000000, 0x808080,
                                           0x808080, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x808080, 0x808080,
                                           0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000};

}  // namespace

void SysColoursLoad() {
    // The window layer paints with these colours; a platform theme is not read.
    for (int i = 0; i < kSysColourCount; ++i) gColours[i] = kDefaults[i];
}

// An index outside the table gives 0, which is black.
std::uint32_t SysColourGet(int index) {
    return index >= 0 && index < kSysColourCount ? gColours[index] : 0;
}

void SysColourSet(int index, std::uint32_t colour) {
    // The top byte is dropped so that table entries stay plain 0x00RRGGBB and can be compared with
    // pixels; an index outside the table is ignored.
    if (index >= 0 && index < kSysColourCount) gColours[index] = colour & 0xFFFFFF;
}

// The codes -3, -2 and -1 stand for table entries 0, 5 and 18. Any other value is taken as a
// colour already and returned unchanged, its top byte included.
std::uint32_t SysColourResolve(std::int32_t colour) {
    switch (colour) {
        case -3:
            return gColours[0];
        case -2:
            return gColours[5];
        case -1:
            return gColours[18];
        default:
            return static_cast<std::uint32_t>(colour);
    }
}

// Gives the number of cells when the two strips belong together, or 0 once the error is reported.
// Small cells are 18 by 16 and large ones 26 by 24, so strips of 90 by 16 and 130 by 24 give 5.
std::int32_t ButtonStripsCheck(int fromFiles, const char* first, int sw, int sh, const char* second, int lw,
                               int lh) {
    // One strip is named in a report, the small one when both are wrong.
    if (sh != 16 || lh != 24) {
        ReportError(4, fromFiles ? kMsgButtonFileHeight : kMsgButtonResourceHeight, sh != 16 ? first : second,
                    nullptr);
        return 0;
    }
    bool smallOk = sw > 0 && sw % 18 == 0, largeOk = lw > 0 && lw % 26 == 0;
    // Two widths that are each valid can still disagree: 90 and 104 make 5 small and 4 large
    // cells. The large strip is named then.
    if (!smallOk || !largeOk || sw / 18 != lw / 26) {
        ReportError(4, fromFiles ? kMsgButtonFileWidth : kMsgButtonResourceWidth, !smallOk ? first : second,
                    nullptr);
        return 0;
    }
    return sw / 18;
}

// ---- bitmaps -------------------------------------------------------------------------------------

namespace {

// A fixed colour of the source pictures, compared with their pixels as loaded. It is separate from
// table entry 0, the face colour painted in its place, which may be changed.
constexpr std::uint32_t kKeyFace = 0xC0C0C0;  // the pictures' see-through background
// With both sides held to this, width times height is at most 2^28 and fits the int counts passed
// to the decoders.
constexpr int kMaxSide = 16384;

// Null for a side that is not positive or is over the limit, so callers can pass on sizes read
// from a file unchecked.
PixelBitmap* NewBitmap(int w, int h, std::uint32_t fill) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
    auto* b = new (std::nothrow) PixelBitmap;
    if (!b) return nullptr;
    b->width = w;
    b->height = h;
    b->pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
    return b;
}

// Points outside the bitmap are dropped, so drawing loops need no clipping of their own.
void Put(PixelBitmap* b, int x, int y, std::uint32_t c) {
    if (x < 0 || y < 0 || x >= b->width || y >= b->height) return;
    b->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(b->width) +
              static_cast<std::size_t>(x)] = c;
}

// The plain mean of the three channels: pure red, 0xFF0000, gives 255 / 3 = 85, or 0x555555.
std::uint32_t Grey(std::uint32_t c) {
    std::uint32_t v = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
    return (v << 16) | (v << 8) | v;
}

// The checked pattern: alternate pixels of white and the face colour.
std::uint32_t Dither(int x, int y) {
    return ((x + y) & 1) ? 0xFFFFFF : SysColourGet(0);
}

bool IsDark(std::uint32_t c) {
    // The embossed shapes of the disabled forms: black, dark grey, navy and
    // dark red, and anything as dark.
    if (c == 0x000000 || c == 0x808080 || c == 0x000080 || c == 0x800000) return true;
    // The limit of 96 also takes in pure blue (mean 85). Of the colours named above, only dark
    // grey with its mean of 128 would miss it.
    return (Grey(c) & 0xFF) < 0x60;
}

PixelBitmap* LoadFor(const void* module, int kind, int id, const char* file) {
    if (kind == kBitmapFromResources) return BitmapLoad(module, id, nullptr, nullptr);
    if (kind == kBitmapFromFiles) return LoadBitmapFile(file);
    return nullptr;
}

// Part of a bitmap (sw x sh from sx, sy) to the window at x, y.
void BitmapBlit(PwlWindow* w, const PixelBitmap* b, int x, int y, int sw, int sh, int sx, int sy) {
    if (!w || !b || sw <= 0 || sh <= 0) return;
    // The piece is cut at the right and bottom edges of the bitmap, so asking for more than it
    // holds draws what there is. A start left of or above the bitmap draws nothing.
    sw = std::min(sw, b->width - sx);
    sh = std::min(sh, b->height - sy);
    if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0) return;
    // Only the piece drawn is handed over, not the whole strip.
    std::vector<std::uint32_t> part(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sw; ++i)
            part[static_cast<std::size_t>(j) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(i)] =
                b->at(sx + i, sy + j);
    DrawDev()->stretchPixels(w, x, y, sw, sh, part.data(), sw, sh, 0, 0, sw, sh);
}

}  // namespace

PixelBitmap* BitmapLoad(const void* module, int id, int* width, int* height) {
    // Only the program's own resources can be loaded; a module that is not null gives null.
    if (module || id < 0) return nullptr;
    std::int32_t size = pwl_res_size(kPwlResBitmap, id, nullptr);
    if (size <= 0) return nullptr;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (pwl_res_load(kPwlResBitmap, id, nullptr, bytes.data(), bytes.size()) != size) return nullptr;
    int w = 0, h = 0;
    // The first decode has no buffer and only tells the size, the second fills the pixels. The
    // caller's width and height are written only after both have worked.
    if (!pwl_image_decode(bytes.data(), bytes.size(), &w, &h, nullptr, 0)) return nullptr;
    PixelBitmap* b = NewBitmap(w, h, 0);
    if (!b) return nullptr;
    if (!pwl_image_decode(bytes.data(), bytes.size(), &w, &h, b->pixels.data(),
                          static_cast<int>(b->pixels.size()))) {
        delete b;
        return nullptr;
    }
    if (width) *width = w;
    if (height) *height = h;
    return b;
}

PixelBitmap* LoadBitmapFile(const char* path) {
    int w = 0, h = 0;
    // Read in two passes like a resource, first for the size and then for the pixels. Nothing is
    // reported on failure; that is left to the caller.
    if (!path || !*path || !pwl_image_read(path, &w, &h, nullptr, 0)) return nullptr;
    PixelBitmap* b = NewBitmap(w, h, 0);
    if (!b) return nullptr;
    if (!pwl_image_read(path, &w, &h, b->pixels.data(), static_cast<int>(b->pixels.size()))) {
        delete b;
        return nullptr;
    }
    return b;
}

void BitmapFree(PixelBitmap* bitmap) {
    delete bitmap;
}

// Builds a sheet of w by 4h from the strip; note that the height comes before the width. From the
// top the rows are: normal, normal on the checked ground, disabled on the face colour, disabled on
// the checked ground. The sheet is four times as high as the strip, so the side limit allows
// strips up to 4096 high. Without `colour` the pictures turn grey.
PixelBitmap* BitmapMakeStates(const PixelBitmap* src, int h, int w, int cells, int colour, int flag) {
    if (!src || h <= 0 || w <= 0 || cells <= 0 || src->width < w || src->height < h) return nullptr;
    PixelBitmap* out = NewBitmap(w, 4 * h, SysColourGet(0));
    if (!out) return nullptr;
    const std::uint32_t face = SysColourGet(0), hi = SysColourGet(1), shadow = SysColourGet(2);
    const int cellW = w / cells;
    std::vector<bool> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = src->at(x, y);
            bool key = c == kKeyFace;
            if (!key) {
                // Inverts pixels that match the face colour and would vanish against it. Key
                // pixels never get here, so this acts only when the face colour differs from the
                // key.
                if (flag && c == face) c = ~c & 0xFFFFFF;
                if (!colour) c = Grey(c);
                // The mask is taken from the source pixel, not from `c`, so greying or inverting
                // does not alter the disabled shapes.
                mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                     static_cast<std::size_t>(x)] = IsDark(src->at(x, y));
            }
            Put(out, x, y, key ? face : c);
            Put(out, x, h + y, key ? Dither(x, y) : c);
        }
    // The disabled forms: the dark shapes embossed, a highlight one pixel
    // down and to the right under the shadow.
    auto masked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h &&
               mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    };
    for (int row = 2; row < 4; ++row)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t c = row == 3 ? Dither(x, y) : face;
                // The order matters: the shadow is laid over the highlight. A single dark pixel at
                // 4, 4 gives a shadow there and a highlight at 5, 5; in a solid shape only the
                // lower right rim stays light.
                if (masked(x - 1, y - 1)) c = hi;
                if (masked(x, y)) c = shadow;
                // A cell's highlight does not spill into the next cell.
                if (cellW > 0 && x % cellW == 0 && !masked(x, y)) c = row == 3 ? Dither(x, y) : face;
                Put(out, x, row * h + y, c);
            }
    return out;
}

// Loads and checks both strips but builds states only for the size asked for. Null on failure,
// with everything loaded freed again.
ButtonImages* BitmapButtonMake(const void* module, int kind, int firstId, int secondId, const char* firstFile,
                               const char* secondFile, int large, int colour, int keep) {
    if (kind != kBitmapFromResources && kind != kBitmapFromFiles) return nullptr;
    PixelBitmap* small = LoadFor(module, kind, firstId, firstFile);
    PixelBitmap* big = small ? LoadFor(module, kind, secondId, secondFile) : nullptr;
    if (!small || !big) {
        BitmapFree(small);
        BitmapFree(big);
        return nullptr;
    }
    char first[24], second[24];
    // Resources have no file name, so their numbers serve as names in the error reports.
    std::snprintf(first, sizeof first, "%d", firstId);
    std::snprintf(second, sizeof second, "%d", secondId);
    const bool files = kind == kBitmapFromFiles;
    std::int32_t cells =
        ButtonStripsCheck(files ? 1 : 0, files ? firstFile : first, small->width, small->height,
                          files ? secondFile : second, big->width, big->height);
    ButtonImages* r = cells > 0 ? new (std::nothrow) ButtonImages : nullptr;
    if (r) {
        const PixelBitmap* src = large ? big : small;
        r->cellWidth = large ? 26 : 18;
        r->cellHeight = large ? 24 : 16;
        r->states = BitmapMakeStates(src, r->cellHeight, src->width, cells, colour, 0);
        r->cells = cells;
        if (!r->states) {
            delete r;
            r = nullptr;
        }
    }
    // With `keep` the record takes over both strips and BitmapRecordReset can rebuild from them.
    // Otherwise they are freed below, and only a record from resources can be rebuilt, by loading
    // its ids again. One made from files without `keep` cannot change size or colour later.
    if (r && keep) {
        r->smallSource = small;
        r->largeSource = big;
        return r;
    }
    if (r && !files) {
        r->firstId = firstId;
        r->secondId = secondId;
    }
    BitmapFree(small);
    BitmapFree(big);
    return r;
}

// Rebuilds the state sheet for another size or after a colour change. The old sheet goes first, so
// on a return of 0 the record has no picture and BitmapDrawState draws just the frame for its
// cells.
Flag16 BitmapRecordReset(ButtonImages* r, int large, int colour) {
    if (!r) return 0;
    BitmapFree(r->states);
    r->states = nullptr;
    const PixelBitmap* src = large ? r->largeSource : r->smallSource;
    PixelBitmap* loaded = nullptr;
    if (!src) {
        int id = large ? r->secondId : r->firstId;
        if (id > 0) loaded = BitmapLoad(nullptr, id, nullptr, nullptr);
        src = loaded;
    }
    if (src) {
        r->cellWidth = large ? 26 : 18;
        r->cellHeight = large ? 24 : 16;
        r->states = BitmapMakeStates(src, r->cellHeight, src->width, r->cells, colour, 0);
    }
    // Only a strip loaded here is freed. When a kept strip was used `loaded` is null, and the
    // record goes on owning that strip.
    BitmapFree(loaded);
    return r->states ? 1 : 0;
}

void BitmapPairFree(ButtonImages* r) {
    if (!r) return;
    BitmapFree(r->smallSource);
    BitmapFree(r->largeSource);
    BitmapFree(r->states);
    delete r;
}

// On 1 the set owns the strip, and ButtonImagesClear will free it; on 0 it stays with the caller.
// Cells are numbered on through the strips in the order added: after a strip of 5, the next one
// starts at cell 5.
Flag16 ButtonImagesAdd(ButtonImageSet* set, ButtonImages* strip) {
    if (!set || !strip) return 0;
    set->strips.push_back(strip);
    set->total += strip->cells;
    return 1;
}

void ButtonImagesClear(ButtonImageSet* set) {
    if (!set) return;
    for (ButtonImages* s : set->strips) BitmapPairFree(s);
    set->strips.clear();
    set->total = 0;
    BitmapFree(set->frames);
    set->frames = nullptr;
}

// Four frames side by side in one bitmap. Bit 0 of the frame number means pressed, bit 1 a checked
// ground. Each edge is two pixels thick, so a side needs at least 4.
PixelBitmap* ButtonFramesPicture(int cw, int ch) {
    if (cw < 4 || ch < 4) return nullptr;
    PixelBitmap* b = NewBitmap(4 * cw, ch, SysColourGet(0));
    if (!b) return nullptr;
    const std::uint32_t hi = SysColourGet(1), shadow = SysColourGet(2), dark = SysColourGet(3);
    for (int f = 0; f < 4; ++f) {
        const int x0 = f * cw;
        const bool sunk = (f & 1) != 0;
        // The ground goes in before the edges, which then paint over its rim.
        if (f & 2)
            for (int y = 1; y < ch - 1; ++y)
                for (int x = 1; x < cw - 1; ++x) Put(b, x0 + x, y, Dither(x, y));
        // Outer edges: light above and left when raised, dark when pressed;
        // the inner edge one shade in from the outer one.
        std::uint32_t outerTL = sunk ? dark : hi, outerBR = sunk ? hi : dark;
        std::uint32_t innerTL = sunk ? shadow : SysColourGet(0), innerBR = sunk ? SysColourGet(0) : shadow;
        for (int x = 0; x < cw; ++x) {
            Put(b, x0 + x, 0, outerTL);
            Put(b, x0 + x, ch - 1, outerBR);
        }
        for (int y = 0; y < ch; ++y) {
            Put(b, x0, y, outerTL);
            Put(b, x0 + cw - 1, y, outerBR);
        }
        Put(b, x0 + cw - 1, 0, outerBR);
        // The left column has just painted this corner in the upper left colour; the corners where
        // the two edges meet belong to the lower right one.
        Put(b, x0, ch - 1, outerBR);
        for (int x = 1; x < cw - 1; ++x) {
            Put(b, x0 + x, 1, innerTL);
            Put(b, x0 + x, ch - 2, innerBR);
        }
        for (int y = 1; y < ch - 1; ++y) {
            Put(b, x0 + 1, y, innerTL);
            Put(b, x0 + cw - 2, y, innerBR);
        }
        Put(b, x0 + cw - 2, 1, innerBR);
        Put(b, x0 + 1, ch - 2, innerBR);
    }
    return b;
}

Flag16 ButtonFrameDraw(PwlWindow* w, const ButtonImageSet* set, int frame, int x, int y) {
    if (!w || !set || !set->frames || frame < 0 || frame > 3) return 0;
    BitmapBlit(w, set->frames, x, y, set->cellWidth, set->cellHeight, frame * set->cellWidth, 0);
    return 1;
}

// Bit 0 of the state stays bit 0, bit 3 becomes bit 1, and the other bits are ignored: 11 (binary
// 1011) gives 2 | 1 = 3, the pressed frame on the checked ground, while 4 gives 0.
int BitmapStateFrame(int state) {
    return ((((state >> 3) << 1) & 3) | (state & 1));
}

// Picks the row of the BitmapMakeStates sheet. States 11 and 13 both stand on frame 3, so they
// take the rows with a checked ground, 1 and 3; state 4 has the plain frame and takes row 2.
int BitmapStateRow(int state) {
    switch (state) {
        case 2:
        case 3:  // true-colour displays draw the pressed picture as the normal one
            return 0;
        case 4:
            return 2;
        case 11:
            return 1;
        case 13:
            return 3;
        default:
            return BitmapStateFrame(state);
    }
}

Flag16 BitmapDrawState(PwlWindow* w, const ButtonImageSet* set, int x, int y, int cell, int state) {
    if (!w || !set) return 0;
    // The frame is drawn before the cell is checked, so a number outside the set still leaves an
    // empty button, with 0 returned.
    ButtonFrameDraw(w, set, BitmapStateFrame(state), x, y);
    if (cell < 0 || cell >= set->total) return 0;
    int first = 0;
    for (const ButtonImages* s : set->strips) {
        // Steps over whole strips until the cell falls inside one. With strips of 5 and 3 cells,
        // cell 6 passes the first and becomes cell 1 of the second.
        if (cell >= first + s->cells) {
            first += s->cells;
            continue;
        }
        if (!s->states) return 0;
        const int row = BitmapStateRow(state), k = cell - first;
        // A margin of 3 pixels is kept on each side for the frame's edges; a picture larger than
        // the room left is cut off, not scaled.
        const int sw = std::min(set->cellWidth - 6, s->cellWidth),
                  sh = std::min(set->cellHeight - 6, s->cellHeight);
        // A pressed picture moves one pixel right and down. Moving both ways keeps x + y even or
        // odd as before, and cell widths are even, so the checks of the picture still line up with
        // those of the frame.
        const int shift = state & 1;
        BitmapBlit(w, s->states, x + 3 + shift, y + 3 + shift, sw, sh, k * s->cellWidth, row * s->cellHeight);
        return 1;
    }
    return 0;
}

// ---- button pictures from image files ----------------------------------------------------------

namespace {

// Image `index` of the file centred in a cell of w x h on the see-through
// background; its pixels less than half opaque become that background.
PixelBitmap* IconCell(const char* path, int index, int w, int h, int* tooLarge) {
    // `tooLarge` is set only for a size that does not fit the cell. Other failures leave it alone,
    // which lets the caller choose between its two messages.
    int iw = 0, ih = 0;
    if (!pwl_image_read_at(path, index, &iw, &ih, nullptr, 0)) return nullptr;
    if (iw <= 0 || ih <= 0 || iw > w || ih > h) {
        *tooLarge = 1;
        return nullptr;
    }
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih));
    if (!pwl_image_read_at(path, index, &iw, &ih, argb.data(), static_cast<int>(argb.size()))) return nullptr;
    PixelBitmap* cell = NewBitmap(w, h, kKeyFace);
    if (!cell) return nullptr;
    // An odd pixel left over goes to the right or bottom: an image 15 wide in a cell of 18 gets 1
    // pixel on the left and 2 on the right.
    const int x0 = (w - iw) / 2, y0 = (h - ih) / 2;
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
            std::uint32_t c = argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(iw) +
                                   static_cast<std::size_t>(x)];
            // The top byte is the opacity and is stripped, because the cell's pixels are compared
            // with the key as plain RGB. An opaque pixel of exactly the key colour therefore turns
            // see-through too.
            if ((c >> 24) >= 0x80) Put(cell, x0 + x, y0 + y, c & 0xFFFFFF);
        }
    return cell;
}

}  // namespace

// `number` counts from 1 while the file's images are indexed from 0. In a file of 3, number 2
// takes indexes 1 and 2 for small and large; number 3 takes index 2 for both.
ButtonImages* BitmapButtonFromImageFile(const char* path, int number, int large, int colour) {
    int count = path && *path ? pwl_image_count(path) : 0;
    if (count <= 0) {
        ReportError(kSevError, kMsgIconFileUnreadable, path ? path : "", nullptr);
        return nullptr;
    }
    char which[16];
    std::snprintf(which, sizeof which, "%d", number);
    if (number < 1 || number > count) {
        ReportError(kSevError, kMsgIconFileNoImage, path, which);
        return nullptr;
    }
    // The small picture is image `number`; the large one the image after it
    // when the file holds one, else the small picture again.
    int tooLarge = 0;
    PixelBitmap* small = IconCell(path, number - 1, 18, 16, &tooLarge);
    PixelBitmap* big =
        small ? IconCell(path, number < count ? number : number - 1, 26, 24, &tooLarge) : nullptr;
    if (!small || !big) {
        BitmapFree(small);
        BitmapFree(big);
        if (tooLarge)
            ReportError(kSevError, kMsgIconImageTooLarge, path, which);
        else
            ReportError(kSevError, kMsgIconFileUnreadable, path, nullptr);
        return nullptr;
    }
    auto* r = new (std::nothrow) ButtonImages;
    if (!r) {
        BitmapFree(small);
        BitmapFree(big);
        return nullptr;
    }
    // From here the record owns both cells, so a later failure frees them through BitmapPairFree.
    // As they are kept, the button can be rebuilt without reading the file again.
    r->smallSource = small;
    r->largeSource = big;
    // Must be set before the reset, since BitmapMakeStates refuses a count of 0 and divides the
    // width by it.
    r->cells = 1;
    if (!BitmapRecordReset(r, large, colour)) {
        BitmapPairFree(r);
        return nullptr;
    }
    return r;
}
