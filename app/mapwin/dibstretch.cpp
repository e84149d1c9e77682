/*
 * Unpacks a palette bitmap into two top-down arrays, indices to test for transparency and colours
 * to copy, and draws it piece by piece. Stretch walks the columns in runs of one kind: opaque runs
 * are copied whole, transparent ones passed over, and mixed ones go to Mixed, which splits them
 * around a one-kind corner rectangle and recurses on the rest. The first failed copy clears ok,
 * which stops further drawing and becomes the result.
 */
#include "mapwin/dibstretch.h"

#include <vector>

#include "draw/drawdev.h"

namespace {

// kMixed also stands for a block whose kind has not been worked out yet.
enum { kMixed = 0, kTransparent = 1, kOpaque = 2 };

struct Blitter {
    PwlWindow* w;
    const DibImage* dib;
    std::vector<std::uint8_t> index;  // top-down, one byte a pixel
    std::vector<std::uint32_t> rgb;   // top-down 0x00RRGGBB
    std::int32_t transparent;
    // Target pixels per image pixel. Stretch sets both before Mixed reads them.
    double sx, sy;
    bool ok = true;

    // The index is a byte, so a transparent value outside 0 to 255 matches no pixel and the whole
    // image is opaque.
    bool Clear(int x, int y) const {
        return index[static_cast<std::size_t>(y) * dib->width + x] == transparent;
    }

    void Copy(int x, int y, int cw, int rh, int dx, int dy, int dw, int dh) {
        // A block that rounds to nothing on the target is skipped without counting as a failure.
        if (cw <= 0 || rh <= 0 || dw <= 0 || dh <= 0) return;
        if (!DrawDev()->stretchPixels(w, dx, dy, dw, dh, rgb.data(), dib->width, dib->height, x, y, cw, rh))
            ok = false;
    }

    // The kind of the run of columns from x and its length: a run of pure
    // opaque, pure transparent, or mixed columns.
    int ColumnRun(int x, int y, int columns, int rows, int* run) const {
        // onlyO and onlyT tell whether all columns so far were purely opaque or purely
        // transparent; the first column that breaks the pattern ends the run. Columns opaque,
        // opaque, mixed, transparent give runs of 2, 1 and 1 over three calls.
        bool onlyO = true, onlyT = true, seenT = false, seenO = false;
        for (int c = 0; c < columns; ++c) {
            bool t = false, o = false;
            for (int r = 0; r < rows; ++r) (Clear(x + c, y + r) ? t : o) = true;
            if (c > 0) {
                if (onlyO && t) return *run = c, kOpaque;
                if (onlyT && o) return *run = c, kTransparent;
                if (!onlyO && !onlyT && !(t && o)) return *run = c, kMixed;
            }
            onlyO = onlyO && o && !t;
            onlyT = onlyT && t && !o;
            seenT |= t;
            seenO |= o;
        }
        *run = columns;
        if (!seenO) return kTransparent;
        return seenT ? kMixed : kOpaque;
    }

    // The largest one-kind rectangle grown from a corner (dxSign, dySign pick it).
    void CornerRect(int x, int y, int cw, int rh, int corner, int* bw, int* bh, int* kind) const {
        // Corners are 0 top left, 1 bottom left, 2 top right, 3 bottom right.
        bool right = corner >= 2, bottom = corner % 2 == 1;
        int cx = right ? x + cw - 1 : x, cy = bottom ? y + rh - 1 : y;
        bool k = Clear(cx, cy);
        int limit = cw, best = 0;
        *bw = *bh = 0;
        for (int r = 0; r < rh && limit > 0; ++r) {
            int yy = bottom ? cy - r : cy + r, run = 0;
            while (run < limit && Clear(right ? cx - run : cx + run, yy) == k) ++run;
            // A rectangle is no wider than its narrowest row, so the limit only shrinks. Rows of
            // 5, 3 and 3 matching pixels give areas 5, 6 and 9, and the 3 by 3 one wins. The
            // corner matches itself, so the result is at least 1 by 1.
            limit = run;
            if (run * (r + 1) > best) {
                best = run * (r + 1);
                *bw = run;
                *bh = r + 1;
            }
        }
        *kind = k ? kTransparent : kOpaque;
    }

    void Mixed(int x, int y, int cw, int rh, int dx, int dy, int dw, int dh, int kind, int depth) {
        if (!ok || cw <= 0 || rh <= 0 || kind == kTransparent) return;
        if (kind == kOpaque) {
            Copy(x, y, cw, rh, dx, dy, dw, dh);
            return;
        }
        if (depth > 64) {  // cannot happen with shrinking blocks; a guard all the same
            ok = false;
            return;
        }
        int best = -1, bw = 0, bh = 0, bk = 0, bc = 0;
        for (int corner = 0; corner < 4; ++corner) {
            int w1, h1, k;
            CornerRect(x, y, cw, rh, corner, &w1, &h1, &k);
            if (w1 * h1 > best) best = w1 * h1, bw = w1, bh = h1, bk = k, bc = corner;
        }
        bool right = bc >= 2, bottom = bc % 2 == 1;
        // w1 is the width of the left blocks and m the height of the upper ones, wherever the
        // rectangle lies. One 4 wide at the right of 10 columns gives w1 = 6.
        int w1 = right ? cw - bw : bw, m = bottom ? rh - bh : bh;
        // Only the first part is rounded; the second takes what remains, so the two meet exactly.
        // With 10 columns on 15 pixels and w1 = 3, they get 5 and 10.
        int dw1 = static_cast<int>(w1 * sx + 0.5), dm = static_cast<int>(m * sy + 0.5);
        // The four blocks; the found rectangle keeps its kind.
        int foundCol = right ? 1 : 0, foundRow = bottom ? 1 : 0;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) {
                int bx = col ? x + w1 : x, by = row ? y + m : y;
                int bwid = col ? cw - w1 : w1, bhgt = row ? rh - m : m;
                int ddx = col ? dx + dw1 : dx, ddy = row ? dy + dm : dy;
                int ddw = col ? dw - dw1 : dw1, ddh = row ? dh - dm : dm;
                // The other three may be of one kind as well. The next call then finds a rectangle
                // that fills the block, and its remaining parts are empty and return at once.
                int k = (col == foundCol && row == foundRow) ? bk : kMixed;
                Mixed(bx, by, bwid, bhgt, ddx, ddy, ddw, ddh, k, depth + 1);
            }
    }

    void Stretch(int dx, int dy, int dw, int dh) {
        int W = dib->width, H = dib->height;
        sx = static_cast<double>(dw) / W;
        sy = static_cast<double>(dh) / H;
        int col = 0, x = dx;
        while (col < W && ok) {
            int run = 0;
            int kind = ColumnRun(col, 0, W - col, H, &run);
            if (run <= 0) run = 1;
            int width = static_cast<int>(run * sx + 0.5);
            if (kind == kOpaque)
                Copy(col, 0, run, H, x, dy, width, dh);
            else if (kind == kMixed)
                Mixed(col, 0, run, H, x, dy, width, dh, kMixed, 0);
            // Transparent runs move x too, which keeps the runs after them in place.
            col += run;
            x += width;
        }
    }
};

}  // namespace

// rect must not be null. An empty rectangle copies nothing and still returns 1.
Flag16 DibDrawTransparent(PwlWindow* w, const PwlRect* rect, const DibImage* dib, std::int32_t transparent,
                          int twoColourPalette) {
    if (!dib || !dib->bits || dib->width <= 0 || dib->height <= 0) return 0;
    int bpp = dib->bitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8) return 0;
    Blitter b{w, dib, {}, {}, transparent, 1, 1};
    std::size_t W = static_cast<std::size_t>(dib->width), H = static_cast<std::size_t>(dib->height);
    // Rows are padded to 32 bits: 10 pixels of 4 bits are 40 bits, hence 8 bytes.
    std::size_t stride = ((W * bpp + 31) / 32) * 4;
    b.index.resize(W * H);
    b.rgb.resize(W * H);
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = dib->colours[i] & 0xFFFFFF;
    // The bitmap's own two colours are replaced by black and white. Transparency is unaffected,
    // since it is tested on the index.
    if (bpp == 1 && !twoColourPalette) {
        colours[0] = 0;
        colours[1] = 0xFFFFFF;
    }
    for (std::size_t row = 0; row < H; ++row) {
        const std::uint8_t* src = dib->bits + (H - 1 - row) * stride;  // bottom-up rows
        for (std::size_t x = 0; x < W; ++x) {
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 is the low half of
            // byte 1; at 1 bit, x = 10 is bit 5 of byte 1.
            std::uint8_t v;
            if (bpp == 8)
                v = src[x];
            else if (bpp == 4)
                v = (x % 2) ? (src[x / 2] & 15) : (src[x / 2] >> 4);
            else
                v = (src[x / 8] >> (7 - x % 8)) & 1;
            b.index[row * W + x] = v;
            b.rgb[row * W + x] = colours[v];
        }
    }
    b.Stretch(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return b.ok ? 1 : 0;
}
