// Drawing services over Qt images. Shapes are rasterised into a coverage
// mask (Qt's painter with anti-aliasing off for curves, our own stepping for
// lines and rectangles), then every covered pixel is combined with the
// screen by the raster operation in one loop, so each pixel is written once
// and the result is exactly the operation's formula. A DC set to smooth
// copies its shapes and text with the toolkit's anti-aliasing instead; a DC
// bound to a print page hands them to the page in vectors (native_page_qt.cpp).
#include "platform/native/native_draw_qt.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/native/native_draw.h"
#include "platform/native/native_pict.h"
#include "platform/native/native_text_qt.h"

namespace {

// Handles given out by windowDc, memoryDc and recordDc stand in this set until deleteDc takes them
// out. Entries check membership before they touch a handle, so the pointer need not be valid to be
// refused.
std::set<PwlNdc> gDcs;
// Holds the stock objects as well as the created ones. newObj adds an entry and deleteObject
// removes it, while the selected count in each object tells how many DC states still refer to it.
std::set<PwlNobj> gObjs;
// One image for each window, made by the first windowDc and kept when that DC is deleted, so the
// next DC finds the earlier drawing. A map keeps its entries at fixed addresses, so the QImage
// pointers that surfaceOf hands out survive the adding of other windows.
std::map<PwlNwnd, QImage> gImages;
// Indexed by stock id, 0 to 13, and filled by stockObj on the first request for each id.
PwlNobj gStock[14] = {};

// Looks the address up without reading through it, so a handle already deleted yields false
// instead of an access to freed memory.
bool liveDc(PwlNdc d) {
    return d && gDcs.count(d);
}
bool liveObj(PwlNobj o) {
    return o && gObjs.count(o);
}
// Program colours carry red in the lowest byte, QRgb carries it in bits 16 to 23, so the bytes
// change places: 0x0000ff (red) becomes 0xffff0000. qRgb also sets the alpha to opaque.
QRgb toQ(uint32_t c) {
    return qRgb(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}
// The inverse of toQ with the alpha dropped: 0xff112233 becomes 0x332211. The raster operations
// work on this form.
uint32_t fromQ(QRgb q) {
    return static_cast<uint32_t>(qRed(q)) | (static_cast<uint32_t>(qGreen(q)) << 8) |
           (static_cast<uint32_t>(qBlue(q)) << 16);
}

// Registering the object here is what makes the handle pass liveObj. It stays allocated until
// deleteObject accepts it.
PwlNobj newObj(int kind) {
    auto* o = new PwlNativeGdiObject_;
    o->kind = kind;
    gObjs.insert(o);
    return o;
}

// Creates the object on first use and hands out the same one afterwards. An id outside 0 to 13, or
// one without a case below, gives null and caches nothing.
PwlNobj stockObj(int id) {
    if (id < 0 || id > 13) return nullptr;
    if (gStock[id]) return gStock[id];
    PwlNobj o = nullptr;
    switch (id) {
        case PWLN_STOCK_WHITE_BRUSH:
        case PWLN_STOCK_BLACK_BRUSH:
        case PWLN_STOCK_NULL_BRUSH:
            o = newObj(PWLN_OBJ_BRUSH);
            o->brush_kind = id == PWLN_STOCK_NULL_BRUSH ? PWLN_BS_NULL : PWLN_BS_SOLID;
            o->color = id == PWLN_STOCK_WHITE_BRUSH ? 0xffffff : 0;
            break;
        case PWLN_STOCK_WHITE_PEN:
        case PWLN_STOCK_BLACK_PEN:
        case PWLN_STOCK_NULL_PEN:
            o = newObj(PWLN_OBJ_PEN);
            o->style = id == PWLN_STOCK_NULL_PEN ? PWLN_PS_NULL : PWLN_PS_SOLID;
            o->width = 1;
            o->color = id == PWLN_STOCK_WHITE_PEN ? 0xffffff : 0;
            break;
        case PWLN_STOCK_SYSTEM_FONT:
            o = newObj(PWLN_OBJ_FONT);
            o->system_font = true;
            o->font = QFont(QStringLiteral("DejaVu Sans"));
            o->font.setPixelSize(13);
            o->font.setWeight(QFont::Bold);
            o->font.setStyleStrategy(QFont::NoAntialias);
            break;
        default:
            return nullptr;
    }
    // The flag makes deleteObject report success without freeing, so the pointer cached in gStock
    // stays good for the life of the program.
    o->stock = true;
    gStock[id] = o;
    return o;
}

// Gives the DC its starting state: black pen, white brush, system font. It overwrites the old
// state without releasing what that state held, so it belongs on a DC just made, as its three
// callers use it.
void resetDc(PwlNdc d) {
    d->st = PwlNativeDcState{};
    d->st.pen = stockObj(PWLN_STOCK_BLACK_PEN);
    d->st.brush = stockObj(PWLN_STOCK_WHITE_BRUSH);
    d->st.font = stockObj(PWLN_STOCK_SYSTEM_FONT);
    // Each object in a state slot carries one count for it. unselectAll takes these counts back
    // when the DC goes, so leaving them out here would unbalance the stock objects' counts.
    d->st.pen->selected++;
    d->st.brush->selected++;
    d->st.font->selected++;
}

// Drawing on a window's image outside its paint is shown as it is drawn.
void shown(PwlNdc d, const QRect& box);

// Smooth shapes drawn one after another on one image share one painter: it
// stays open on the image between them and ends as soon as anything else
// reads, writes, moves or frees an image (every such road ends it first). A
// painter per shape costs more than a small shape's fill and outline.
struct SmoothPainter {
    // Null means that no painting is in progress; smoothEnd and smoothPainter decide by this
    // field, not by the painter pointer, which stays set between uses.
    QImage* image = nullptr;
    QPainter* painter = nullptr;  // never freed: it must not outlive the images at exit
};
SmoothPainter gSmooth;

// Ends the painting but keeps the QPainter object for the next begin. With nothing open it returns
// at once, so every path that touches an image can afford to call it.
void smoothEnd() {
    if (!gSmooth.image) return;
    gSmooth.painter->end();
    gSmooth.image = nullptr;
}

// The painter open on `img`, anti-aliased, its clip set anew by the caller.
QPainter& smoothPainter(QImage* img) {
    // A QPainter works on one device at a time, so a change of image ends the old painting before
    // the new begin. For the same image the open painter comes back with the clip of the shape
    // before, which is why the caller has to set its own.
    if (gSmooth.image != img) {
        smoothEnd();
        if (!gSmooth.painter) gSmooth.painter = new QPainter;
        gSmooth.painter->begin(img);
        gSmooth.painter->setRenderHint(QPainter::Antialiasing, true);
        gSmooth.image = img;
    }
    return *gSmooth.painter;
}

// The image a DC draws into, or null; the shared smooth painter stays open.
QImage* surfaceOf(PwlNdc d) {
    if (!liveDc(d)) return nullptr;
    if (d->window) {
        auto it = gImages.find(d->window);
        if (it == gImages.end()) return nullptr;
        int cw = 0, ch = 0;
        pwl_native_driver()->get_client_size(d->window, &cw, &ch);
        QImage& img = it->second;
        // The image follows the window's client size lazily, when a DC next asks for it. The old
        // content stays at the top left, new area is white and excess is cut off. A size of zero
        // or less leaves the image as it is, so its content is there when the window has a size
        // again.
        if (cw > 0 && ch > 0 && (img.width() != cw || img.height() != ch)) {
            // The shared painter may be open on this very image, whose pixels are about to be
            // replaced.
            smoothEnd();
            QImage grown(cw, ch, QImage::Format_RGB32);
            grown.fill(Qt::white);
            QPainter p(&grown);
            p.drawImage(0, 0, img);
            p.end();
            // Assigned into the map entry rather than put in a new one, so pointers to this
            // window's QImage object still point at the current image.
            img = grown;
        }
        return &img;
    }
    // A DC without a window draws into its selected bitmap. Until one is selected there is no
    // surface, and the drawing entries find nothing to draw on.
    if (liveObj(d->st.bitmap)) return &d->st.bitmap->image;
    return nullptr;
}

// The image a DC draws into, or null, for any drawing but the smooth shapes.
QImage* surface(PwlNdc d) {
    // Ended before the pointer is handed out, because the caller will read or write pixels or open
    // a painter of its own on the image.
    smoothEnd();
    return surfaceOf(d);
}

// ---------------------------------------------------------------------------
// Raster operations.

uint32_t rop2(int code, uint32_t p, uint32_t d) {
    // The code less one is a truth table of four bits, one for each pair of pen and destination
    // bits. Code 13 gives 12, binary 1100: (p & d) | (p & ~d), which is the pen itself. Code 7
    // gives 6, binary 0110: p xor d.
    unsigned t = static_cast<unsigned>(code - 1) & 15;
    uint32_t r = 0;
    if (t & 8) r |= p & d;
    if (t & 4) r |= p & ~d;
    if (t & 2) r |= ~p & d;
    if (t & 1) r |= ~p & ~d;
    return r & 0xffffff;
}

// The index is the truth table of the operation: bit number 4p + 2s + d holds the result for that
// combination of pattern, source and destination bits. For 0xCC the bits 2, 3, 6 and 7 are set,
// exactly those with s = 1, so the result is the source. 0x5A sets 1, 3, 4 and 6, which is p xor
// d.
uint32_t rop3(unsigned index, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!(index & (1u << bit))) continue;
        uint32_t a = (bit & 4) ? p : ~p;
        uint32_t b = (bit & 2) ? s : ~s;
        uint32_t c = (bit & 1) ? d : ~d;
        r |= a & b & c;
    }
    // The complements above also set bits in the top byte, which is no part of a colour.
    return r & 0xffffff;
}

// Coverage of one shape in device pixels: 1 fill, 2 outline, 3 fill gap
// (a hatch's background, drawn only on an opaque background).
struct Cover {
    QRect box;
    // One byte a pixel, row after row, box.width() bytes to a row, starting at the box's top-left
    // corner. Zero means that the shape does not touch the pixel.
    std::vector<uint8_t> m;
    explicit Cover(const QRect& b) : box(b), m(std::max(0, b.width()) * std::max(0, b.height()), 0) {}
    void mark(int x, int y, uint8_t v) {
        // Lets stepLine walk a line that leaves the box without any clipping of its own: pixels
        // outside are dropped here.
        if (!box.contains(x, y)) return;
        m[(y - box.top()) * box.width() + (x - box.left())] = v;
    }
    uint8_t at(int x, int y) const { return m[(y - box.top()) * box.width() + (x - box.left())]; }
    // Marks x0..x1 of row y (cut to the box); with `empty`, only pixels not marked yet.
    void span(int y, int x0, int x1, uint8_t v, bool empty) {
        if (y < box.top() || y > box.bottom()) return;
        x0 = std::max(x0, box.left());
        x1 = std::min(x1, box.right());
        if (x0 > x1) return;
        uint8_t* p = m.data() + static_cast<size_t>(y - box.top()) * box.width() + (x0 - box.left());
        const size_t n = static_cast<size_t>(x1 - x0 + 1);
        if (!empty) {
            std::memset(p, v, n);
            return;
        }
        // The shapes put their outline down first and then fill with `empty` set, so the fill
        // flows round the outline's pixels and no pixel needs combining twice.
        for (size_t i = 0; i < n; ++i)
            if (!p[i]) p[i] = v;
    }
};

// All three regions are in device pixels. Since the image's own bounds take part, rows and columns
// taken from the result lie within the image, and the pixel loops need no further test of their
// coordinates.
QRegion effectiveClip(PwlNdc d, const QImage& img) {
    QRegion r(0, 0, img.width(), img.height());
    if (d->has_system) r &= d->system;
    if (d->st.has_clip) r &= d->st.clip;
    return r;
}

// px and py are the position within an 8 by 8 tile, both 0 to 7. The falling diagonal runs through
// (0,0) to (7,7), the rising one through (0,7) to (7,0).
bool hatchOn(int hatch, int px, int py) {
    switch (hatch) {
        case PWLN_HS_HORIZONTAL:
            return py == 0;
        case PWLN_HS_VERTICAL:
            return px == 0;
        case PWLN_HS_FDIAGONAL:
            return px == py;
        case PWLN_HS_BDIAGONAL:
            return px + py == 7;
        case PWLN_HS_CROSS:
            return px == 0 || py == 0;
        case PWLN_HS_DIAGCROSS:
            return px == py || px + py == 7;
        default:
            return false;
    }
}

// The brush's colour at a device pixel; false where the pixel stays.
bool brushAt(PwlNdc d, PwlNobj b, int x, int y, uint32_t* out) {
    // On a false return *out is left untouched, so a caller that goes on regardless must have set
    // it beforehand, as stretchBlt does.
    if (!b || b->brush_kind == PWLN_BS_NULL) return false;
    if (b->brush_kind == PWLN_BS_SOLID) {
        *out = b->color;
        return true;
    }
    if (b->brush_kind == PWLN_BS_HATCHED) {
        // The remainder of a negative number is negative in C++, so 8 is added and the remainder
        // taken again. With x = 3 and an origin of 5, -2 % 8 is -2, plus 8 is 6: the tile
        // continues without a seam to the left of and above the origin.
        int px = ((x - d->st.bx) % 8 + 8) % 8, py = ((y - d->st.by) % 8 + 8) % 8;
        if (hatchOn(b->hatch, px, py)) {
            *out = b->color;
            return true;
        }
        // Between the hatch lines a transparent background leaves the pixel as it was; an opaque
        // one paints it in the background colour.
        if (!d->st.bk_opaque) return false;
        *out = d->st.bk;
        return true;
    }
    const QImage& pat = b->pattern;
    if (pat.isNull()) return false;
    // Wrapped as for the hatch, but with the pattern's own size, so a tile of any width and height
    // repeats from the brush origin in both directions.
    int px = ((x - d->st.bx) % pat.width() + pat.width()) % pat.width();
    int py = ((y - d->st.by) % pat.height() + pat.height()) % pat.height();
    if (pat.format() == QImage::Format_Mono) {
        // 0 bits take the text colour, 1 bits the background colour.
        *out = pat.pixelIndex(px, py) ? d->st.bk : d->st.text;
    } else {
        *out = fromQ(pat.pixel(px, py));
    }
    return true;
}

// Whether the selected brush can mark any pixel at all.
bool brushPaints(PwlNdc d) {
    return d->st.brush && d->st.brush->brush_kind != PWLN_BS_NULL;
}

// The last step of the exact shapes. Pixels marked 2 take penColor, other marked pixels take the
// brush in the DC's state, and all go through the state's raster operation. invertRect and
// fillRect use it by changing that state for the length of the call.
void applyCover(PwlNdc d, const Cover& c, uint32_t penColor) {
    QImage* img = surface(d);
    if (!img) return;
    QRegion clip = effectiveClip(d, *img) & QRegion(c.box);
    const int rop = d->st.rop2;
    // Copying a solid colour, the common case, needs no per-pixel lookups.
    const bool solid = d->st.brush && d->st.brush->brush_kind == PWLN_BS_SOLID;
    const bool copy = rop == PWLN_R2_COPYPEN;
    const QRgb penQ = toQ(penColor & 0xffffff);
    const QRgb fillQ = solid ? toQ(d->st.brush->color & 0xffffff) : 0;
    const bool fills = brushPaints(d);
    // The rectangles of a QRegion do not overlap, so each covered pixel is combined once. An xor
    // applied twice to a pixel would cancel itself.
    for (const QRect& r : clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img->scanLine(y));
            // The pointer is shifted back by box.left(), so that it can be indexed with the
            // image's own x. The clip was cut to the cover's box, so the index stays inside the
            // row.
            const uint8_t* cov =
                c.m.data() + static_cast<size_t>(y - c.box.top()) * c.box.width() - c.box.left();
            for (int x = r.left(); x <= r.right(); ++x) {
                const uint8_t v = cov[x];
                if (!v) continue;
                if (v != 2 && !fills) continue;
                // The plain copy needs neither the old pixel nor a position within a pattern, so
                // the colour converted before the loop is stored directly. Hatches and patterns
                // still go through brushAt below.
                if (copy && (v == 2 || solid)) {
                    line[x] = v == 2 ? penQ : fillQ;
                    continue;
                }
                uint32_t src;
                if (v == 2) {
                    src = penColor;
                } else if (!brushAt(d, d->st.brush, x, y, &src)) {
                    continue;
                }
                uint32_t dst = fromQ(line[x]);
                line[x] = toQ(rop2(rop, src, dst));
            }
        }
    }
    // The bounds of what was clipped, not of the whole shape: a smaller area for the window to
    // bring to the screen.
    shown(d, clip.boundingRect());
}

// Turns logical edges into device pixels by taking off the window origin. Right and bottom are
// exclusive on the way in, while a QRect built from two corners includes both, hence the -1. With
// an origin of 10, l = 10 and r = 14 give columns 0 to 3, width 4.
QRect devRect(PwlNdc d, int l, int t, int r, int b) {
    return QRect(QPoint(l - d->st.ox, t - d->st.oy), QPoint(r - d->st.ox - 1, b - d->st.oy - 1));
}

// What a DC draws on: its image, or the print page it is bound to.
QRect surfaceBox(PwlNdc d) {
    if (d->page) return d->page->box;
    QImage* img = surface(d);
    // Without a surface the null rectangle empties the box of whichever shape is cut with it, so
    // the shape ends early without a check of its own.
    return img ? QRect(0, 0, img->width(), img->height()) : QRect();
}

// The area a DC's drawing may reach: its surface cut by the system clip and its own.
QRegion drawableArea(PwlNdc d) {
    QRegion r(surfaceBox(d));
    if (d->has_system) r &= d->system;
    if (d->st.has_clip) r &= d->st.clip;
    return r;
}

// Lines of width 1: every pixel from the start up to, not including, the end.
void stepLine(Cover& c, int x0, int y0, int x1, int y1, int style, int* phase) {
    // A very long line (a far point of a played picture) is first cut to the
    // cover's box, the dash phase moved on by the steps cut off, so that the
    // walk stays as short as what can be seen.
    const int64_t steps = std::max(std::abs(int64_t{x1} - x0), std::abs(int64_t{y1} - y0));
    // Shorter lines are walked in full and cut pixel by pixel in mark, so their stepping is the
    // same whatever the box. The cut below rounds the end points, which is accepted just for the
    // very long ones.
    if (steps > 65536) {
        // Two pixels of margin on each side keep the rounded cut points outside the box proper.
        const QRect b = c.box.adjusted(-2, -2, 2, 2);
        double t0 = 0, t1 = 1;
        const double ddx = double(x1) - x0, ddy = double(y1) - y0;
        // Parametric clipping against one side of the box: t0 and t1 are the fractions of the line
        // where it enters and leaves. A negative p means the line runs inward across this side and
        // can raise t0, a positive one that it runs outward and can lower t1. Parallel lines (p =
        // 0) pass or fail by q alone.
        auto edge = [&](double p, double q) {
            if (p == 0) return q >= 0;
            double r = q / p;
            if (p < 0) {
                if (r > t1) return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return false;
                t1 = std::min(t1, r);
            }
            return true;
        };
        // The line misses the box, but the phase still moves on by its length, so that the dashes
        // of the next segment fall where they would have. 72 is a multiple of both pattern
        // lengths, 6 and 24: for 100000 steps the remainder 64 gives 16 in 24 and 4 in 6, the same
        // as 100000 itself.
        if (!edge(-ddx, x0 - b.left()) || !edge(ddx, b.right() - x0) || !edge(-ddy, y0 - b.top()) ||
            !edge(ddy, b.bottom() - y0) || t0 > t1) {
            *phase += static_cast<int>(steps % 72);
            return;
        }
        *phase += static_cast<int>(std::llround(t0 * steps) % 72);
        const int nx0 = static_cast<int>(std::lround(x0 + t0 * ddx)),
                  ny0 = static_cast<int>(std::lround(y0 + t0 * ddy));
        const int nx1 = static_cast<int>(std::lround(x0 + t1 * ddx)),
                  ny1 = static_cast<int>(std::lround(y0 + t1 * ddy));
        x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
    }
    // Bresenham's walk with dy kept negative, so one error term serves all directions. From (0,0)
    // to (3,1) it marks (0,0), (1,0) and (2,1) and stops at the end point unmarked. Equal end
    // points mark nothing.
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    while (!(x == x1 && y == y1)) {
        bool on = true;
        // Dots are 3 pixels on and 3 off, dashes 18 on and 6 off. The phase belongs to the caller
        // and counts skipped pixels too, so the pattern runs on round the corners of a polyline.
        if (style == PWLN_PS_DOT) on = (*phase % 6) < 3;
        if (style == PWLN_PS_DASH) on = (*phase % 24) < 18;
        ++*phase;
        if (on) c.mark(x, y, 2);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// A painter on a one-bit mask over the cover's box, anti-aliasing off. One
// bit a pixel also keeps Qt from handing each fill's spans to its thread
// pool, which for thousands of small shapes costs more than the fill.
struct MaskPainter {
    QImage mask;
    QPainter p;
    // A box without width or height still gets a mask of one pixel, because a QImage of size zero
    // is null and no painter can begin on it.
    explicit MaskPainter(const QRect& box)
        : mask(std::max(1, box.width()), std::max(1, box.height()), QImage::Format_MonoLSB) {
        mask.setColorCount(2);
        mask.setColor(0, qRgb(0, 0, 0));
        mask.setColor(1, qRgb(255, 255, 255));
        mask.fill(0);
        p.begin(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        // A painter on an image starts with a solid brush: a stroke must not fill.
        p.setBrush(Qt::NoBrush);
        // Shapes are handed over in device coordinates; the shift puts the box's corner at the
        // mask's first pixel.
        p.translate(-box.left(), -box.top());
    }
    // Ends the painter before it reads the mask, so one MaskPainter serves one shape. onlyEmpty
    // keeps pixels that the cover already holds, as Cover::span does with `empty`.
    void into(Cover& c, uint8_t v, bool onlyEmpty) {
        p.end();
        const int w = c.box.width();
        for (int y = 0; y < c.box.height(); ++y) {
            const uchar* line = mask.constScanLine(y);
            uint8_t* out = c.m.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                // In this format pixel x is bit x & 7 of byte x >> 3. A byte of zero holds nothing
                // for eight pixels: at x = 8 the step of 7 and the loop's own increment lead
                // straight to 16.
                if (!(x & 7) && !line[x >> 3]) {
                    x += 7;
                    continue;
                }
                if ((line[x >> 3] >> (x & 7)) & 1 && (!onlyEmpty || !out[x])) out[x] = v;
            }
        }
    }
};

// White is the second entry of the mask's colour table, so whatever this pen touches becomes a bit
// of 1. The DC's own pen colour comes in later, in applyCover.
QPen maskPen(int width) {
    QPen pen(Qt::white);
    pen.setWidth(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Drawing goes on with the black stock pen when the selected handle is not live, so callers may
// read style and width without a null check.
PwlNobj penOf(PwlNdc d) {
    return liveObj(d->st.pen) ? d->st.pen : stockObj(PWLN_STOCK_BLACK_PEN);
}

// Strokes an outline path into the cover with the DC's pen.
void strokeOutline(PwlNdc d, Cover& c, const std::vector<QPoint>& pts, bool closed) {
    PwlNobj pen = penOf(d);
    if (pen->style == PWLN_PS_NULL || pts.size() < 2) return;
    // Each step leaves out its end point, so a corner is marked by the segment that begins there,
    // and the last point of an open line stays unmarked. A closed outline gets the segment back to
    // the first point. One phase runs through all of them.
    if (pen->width <= 1) {
        int phase = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            stepLine(c, pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), pen->style, &phase);
        if (closed) stepLine(c, pts.back().x(), pts.back().y(), pts[0].x(), pts[0].y(), pen->style, &phase);
        return;
    }
    // Wider pens are painted by Qt with round caps and joins and as an unbroken stroke; the pen's
    // dash style takes effect just in the thin branch above.
    MaskPainter mp(c.box);
    mp.p.setPen(maskPen(pen->width));
    if (closed)
        mp.p.drawPolygon(pts.data(), static_cast<int>(pts.size()));
    else
        mp.p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
    mp.into(c, 2, false);
}

void strokePath(PwlNdc d, Cover& c, const QPainterPath& path) {
    PwlNobj pen = penOf(d);
    if (pen->style == PWLN_PS_NULL) return;
    MaskPainter mp(c.box);
    QPen qp = maskPen(std::max(1, pen->width));
    if (pen->width <= 1) qp.setCosmetic(true);
    // Qt measures dash lengths in pen widths, so with a pen of 1 these are pixels, the same 3 on
    // and 3 off as in stepLine, and with a pen of 2 they become 6 and 6.
    if (pen->style == PWLN_PS_DOT) qp.setDashPattern({3, 3});
    if (pen->style == PWLN_PS_DASH) qp.setDashPattern({18, 6});
    mp.p.setPen(qp);
    mp.p.setBrush(Qt::NoBrush);
    mp.p.drawPath(path);
    mp.into(c, 2, false);
}

// Marks with 1 where the cover is still empty, so it has to run after the outline has been
// stroked.
void fillPath(Cover& c, const QPainterPath& path) {
    MaskPainter mp(c.box);
    mp.p.setPen(Qt::NoPen);
    mp.p.setBrush(Qt::white);
    mp.p.drawPath(path);
    mp.into(c, 1, true);
}

// The pixels the toolkit's aliased odd-even fill of a closed ring covers,
// marked straight into the cover: a scanline through the pixel centres, each
// edge's crossing in 16.16 fixed point from a slope cut toward zero, a pixel
// taken when its centre lies right of one crossing and not right of the next.
// It gives the very pixels of a one-bit mask painted by the toolkit, without
// an image and a painter for every polygon. False for a ring whose points lie
// so far out that the toolkit would clip it first (the caller paints it then).
bool fillRing(Cover& c, const std::vector<QPoint>& pts) {
    constexpr int kFarOut = 16384;
    struct Edge {
        int top, bottom;  // the scanlines it crosses: top <= y < bottom
        int x0, y0;
        // The step in x for one scanline, in 1/65536 of a pixel.
        int64_t slope;
    };
    std::vector<Edge> edges;
    edges.reserve(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        // The last point is joined to the first, so the ring is closed whether or not the caller
        // repeats its first point.
        QPoint a = pts[i], b = pts[(i + 1) % pts.size()];
        // This leaves before anything has been marked, so the caller can fill the same cover by
        // another way.
        if (std::abs(a.x()) > kFarOut || std::abs(a.y()) > kFarOut) return false;
        // A horizontal edge crosses no line through pixel centres, and its height of zero could
        // not divide the slope.
        if (a.y() == b.y()) continue;
        if (a.y() > b.y()) std::swap(a, b);
        const int64_t dx = b.x() - a.x(), dy = b.y() - a.y();
        // After the swap b is below a, so dy is positive. The edge from (0,0) to (3,2) gets 3 *
        // 65536 / 2 = 98304, one and a half pixels for each row.
        edges.push_back(Edge{a.y(), b.y(), a.x(), a.y(), dx * 65536 / dy});
    }
    // Ordered by their first row, the edges can enter the active list through one index that moves
    // forward and never searches.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.top < r.top; });
    std::vector<const Edge*> active;
    std::vector<int64_t> xs;
    size_t next = 0;
    // Rows above the box are not visited. Edges that began up there join at the first row visited,
    // since the test for joining is top <= y.
    const int first = std::max(c.box.top(), edges.empty() ? 0 : edges.front().top);
    for (int y = first; y <= c.box.bottom() && (next < edges.size() || !active.empty()); ++y) {
        while (next < edges.size() && edges[next].top <= y) active.push_back(&edges[next++]);
        // Runs after the joining step, so an edge that ended above the first visited row is added
        // and dropped again before it can take part in a crossing.
        active.erase(
            std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->bottom <= y; }),
            active.end());
        if (active.size() < 2) continue;
        xs.clear();
        // The crossing is taken at the row's centre, y + 0.5; doubling and halving keeps that in
        // whole numbers. For the edge from (0,0) with slope 98304 row 0 gives 1 * 98304 / 2 =
        // 49152, which is x = 0.75.
        for (const Edge* e : active)
            xs.push_back(int64_t{e->x0} * 65536 + (2 * int64_t{y - e->y0} + 1) * e->slope / 2);
        std::sort(xs.begin(), xs.end());
        // Crossings taken in pairs make the odd-even rule: inside from the first to the second,
        // outside up to the third. Parts where the ring overlaps itself twice stay empty.
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Centre x + 0.5 in (left, right]: from floor(left - 0.5) + 1 to floor(right - 0.5).
            const int x0 = static_cast<int>(std::floor((static_cast<double>(xs[k]) - 32768) / 65536)) + 1;
            // With crossings at 0.75 and 4.5 (49152 and 294912) x0 is floor(0.25) + 1 = 1 and x1
            // is floor(4.0) = 4. Pixel 4, whose centre lies exactly on the right crossing, is
            // taken; a pixel centred on the left crossing would not be.
            const int x1 = static_cast<int>(std::floor((static_cast<double>(xs[k + 1]) - 32768) / 65536));
            c.span(y, x0, x1, 1, true);
        }
    }
    return true;
}

// Paths record the shape instead of drawing it.
bool recordPath(PwlNdc d, const QPainterPath& shape) {
    // True means that the shape went into the open path and the caller must not draw it as well.
    // Shapes arrive here in device coordinates, so the region made from the path is in device
    // pixels too.
    if (!d->in_path) return false;
    d->path.addPath(shape);
    return true;
}

// The points are joined as they stand, on whole coordinates; smoothDraw adds the half pixel when
// the path has to go through the centres. No points give an empty path.
QPainterPath polyPath(const std::vector<QPoint>& pts, bool closed) {
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    if (pts.empty()) return p;
    p.moveTo(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) p.lineTo(pts[i]);
    if (closed) p.closeSubpath();
    return p;
}

#if ORV_TEST_HOOKS
}  // namespace

// Returns the mask-painted fill of a closed ring as bytes, 1 for covered and 0 for not, row by
// row; out must hold width * height of them. The unnamed namespace is closed around it so that the
// function can be linked from elsewhere.
int pwl_native_toolkit_ring_fill(const int32_t* xy, int count, int width, int height, uint8_t* out) {
    if (!xy || count < 2 || width <= 0 || height <= 0 || !out) return 0;
    std::vector<QPoint> pts;
    for (int i = 0; i < count; ++i) pts.emplace_back(xy[2 * i], xy[2 * i + 1]);
    Cover c(QRect(0, 0, width, height));
    fillPath(c, polyPath(pts, true));
    std::memcpy(out, c.m.data(), c.m.size());
    return 1;
}

namespace {
#endif

// xy holds pairs, so count is the number of points and the array has twice as many values.
std::vector<QPoint> devPoints(PwlNdc d, const int32_t* xy, int count) {
    std::vector<QPoint> pts;
    for (int i = 0; i < count; ++i) pts.emplace_back(xy[2 * i] - d->st.ox, xy[2 * i + 1] - d->st.oy);
    return pts;
}

QRect grow(const QRect& r, int by) {
    return r.adjusted(-by, -by, by, by);
}

// ---------------------------------------------------------------------------
// Smooth drawing: a DC set to smooth draws what it copies with the toolkit's
// anti-aliasing, straight onto its image, so that the edges of curves,
// slanted lines, filled shapes and glyphs blend with what lies under them.
// Paths go through the pixel centres, where the exact coverage above puts
// its edges. Rectangles are exact either way; the other raster operations
// (feedback that a second drawing takes away) keep the exact coverage.

bool smoothCopy(PwlNdc d) {
    return d->st.smooth && d->st.rop2 == PWLN_R2_COPYPEN && !d->page;
}

// A thin pen's square cap reaches half a pixel past each end, so a line through pixel centres
// covers its end pixels whole. dashAnyWidth keeps the split of the exact way: lines and polygons
// dash just with thin pens, as strokeOutline does, while curves dash at any width, as strokePath
// does.
QPen smoothPen(PwlNobj pen, bool dashAnyWidth) {
    QPen qp(QColor(toQ(pen->color)));
    qp.setWidth(std::max(1, pen->width));
    const bool thin = pen->width <= 1;
    qp.setCapStyle(thin ? Qt::SquareCap : Qt::RoundCap);
    qp.setJoinStyle(thin ? Qt::MiterJoin : Qt::RoundJoin);
    if ((thin || dashAnyWidth) && (pen->style == PWLN_PS_DOT || pen->style == PWLN_PS_DASH)) {
        pwl_qt_set_dashes(&qp, pen->style, 1.0 / std::max(1, pen->width));
    }
    return qp;
}

// The part of `box` a smooth drawing may change, as a rectangle when the
// DC's clips are rectangles (the common case: no region arithmetic), else in
// *region with *rect its bounds.
bool smoothClip(PwlNdc d, const QImage& img, const QRect& box, QRect* rect, QRegion* region) {
    // A region that is empty counts as a rectangle here too; its bounds are empty, so the result
    // is empty and smoothDraw returns without drawing.
    const bool systemRect = !d->has_system || d->system.rectCount() <= 1;
    const bool clipRect = !d->st.has_clip || d->st.clip.rectCount() <= 1;
    if (systemRect && clipRect) {
        QRect r = box & img.rect();
        if (d->has_system) r &= d->system.boundingRect();
        if (d->st.has_clip) r &= d->st.clip.boundingRect();
        *rect = r;
        *region = QRegion();
        return true;
    }
    *region = effectiveClip(d, img) & QRegion(box);
    *rect = region->boundingRect();
    return false;
}

// Fills `fill` (solid brushes smoothly, the others by the exact coverage)
// and strokes `outline`, both already in device pixels, onto the DC's image;
// `centred` paths already lie on the pixel centres.
int smoothDraw(PwlNdc d, const QPainterPath* fill, const QPainterPath* outline, const QRect& bounds,
               bool dashAnyWidth, bool centred = false) {
    // surfaceOf, not surface: the latter would end the shared painter before every shape and undo
    // the gain of keeping it open.
    QImage* img = surfaceOf(d);
    if (!img) return 1;
    PwlNobj pen = penOf(d);
    // Room for half the pen's width, the caps and the blended rim beyond them. Cutting to the
    // image keeps the clip and any cover small.
    const QRect box = grow(bounds, pen->width + 2) & QRect(0, 0, img->width(), img->height());
    QRect clipRect;
    QRegion clipRegion;
    const bool rectangular = smoothClip(d, *img, box, &clipRect, &clipRegion);
    if (clipRect.isEmpty()) return 1;
    const bool fills = fill && brushPaints(d);
    const bool solid = fills && d->st.brush->brush_kind == PWLN_BS_SOLID;
    // Hatches and patterns must hit exact pixels, so they are filled through a cover without an
    // outline. A centred path is moved back by half a pixel first, since the exact fill expects
    // whole coordinates.
    if (fills && !solid) {
        Cover c(box);
        fillPath(c, centred ? fill->translated(-0.5, -0.5) : *fill);
        applyCover(d, c, pen->color);
    }
    const bool strokes = outline && pen->style != PWLN_PS_NULL;
    if (!solid && !strokes) return 1;
    // Fetched after the exact fill on purpose: applyCover calls surface, which ends the shared
    // painter, so one fetched earlier would no longer be open.
    QPainter& p = smoothPainter(img);
    // Even a clip that holds the whole shape keeps the toolkit's outline to the
    // shape's box: it is several times faster so than over a whole image.
    if (rectangular)
        p.setClipRect(clipRect);
    else
        p.setClipRegion(clipRegion);
    if (centred) {
        if (solid) p.fillPath(*fill, QColor(toQ(d->st.brush->color)));
        if (strokes) p.strokePath(*outline, smoothPen(pen, dashAnyWidth));
    } else {
        if (solid) p.fillPath(fill->translated(0.5, 0.5), QColor(toQ(d->st.brush->color)));
        if (strokes) p.strokePath(outline->translated(0.5, 0.5), smoothPen(pen, dashAnyWidth));
    }
    shown(d, clipRect);
    return 1;
}

// A closed ring drawn smoothly: its path through the pixel centres, with a
// point that repeats the one before it left out (many nodes of a small shape
// fall on one pixel; a repeated point adds no edge to the fill or the
// outline). A ring of fewer than three pixels keeps every point.
int smoothRing(PwlNdc d, const int32_t* xy, int count) {
    const int ox = d->st.ox, oy = d->st.oy;
    // The buffer lives in the DC and keeps its capacity between calls, so a long run of polygons
    // does not allocate a point list for each.
    std::vector<QPoint>& kept = d->ring;
    kept.clear();
    for (int i = 0; i < count; ++i) {
        const QPoint q(xy[2 * i] - ox, xy[2 * i + 1] - oy);
        if (kept.empty() || kept.back() != q) kept.push_back(q);
    }
    while (kept.size() > 1 && kept.back() == kept.front()) kept.pop_back();
    // Two points or one no longer describe a ring, so the list is built again with all
    // repetitions. polygonE passes at least two points, so kept[0] exists below.
    if (kept.size() < 3) kept = devPoints(d, xy, count);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.reserve(static_cast<int>(kept.size()) + 1);
    int x0 = kept[0].x(), y0 = kept[0].y(), x1 = x0, y1 = y0;
    ring.moveTo(x0 + 0.5, y0 + 0.5);
    for (size_t i = 1; i < kept.size(); ++i) {
        const int x = kept[i].x(), y = kept[i].y();
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
        ring.lineTo(x + 0.5, y + 0.5);
    }
    // Adds the edge back to the start. Points at the end that equal the first were removed above:
    // (1,1), (1,1), (4,1), (4,5), (1,1) is kept as (1,1), (4,1), (4,5) and closes by itself.
    ring.closeSubpath();
    return smoothDraw(d, &ring, &ring, QRect(QPoint(x0, y0), QPoint(x1, y1)), false, true);
}

// Fills a closed shape and strokes its outline.
int drawClosed(PwlNdc d, const QPainterPath& fill, const QPainterPath& outline, const QRect& bounds) {
    // The order of the cases matters: an open path swallows the shape before anything is drawn, a
    // page takes it as vectors, and the two pixel ways come last.
    if (recordPath(d, fill)) return 1;
    if (d->page) return pwl_page_shape(d, fill, brushPaints(d), outline, penOf(d), d->st.brush);
    if (smoothCopy(d)) return smoothDraw(d, &fill, &outline, bounds, true);
    PwlNobj pen = penOf(d);
    QRect box = grow(bounds, pen->width + 1) & surfaceBox(d);
    if (box.isEmpty()) return 1;
    Cover c(box);
    // The outline goes in first and fillPath then marks just what is still empty. The other way
    // round the fill's pixels would be overwritten as outline all the same, but painted twice.
    strokePath(d, c, outline);
    if (brushPaints(d)) fillPath(c, fill);
    applyCover(d, c, pen->color);
    return 1;
}

// Angles of the radial points, counter-clockwise as the native arcs go.
double angleOf(const QRectF& r, int x, int y) {
    // Device y grows downward, so the y difference is negated to make angles grow
    // counter-clockwise, as arcTo counts them. A point straight above the centre gives 90 degrees.
    QPointF c = r.center();
    return std::atan2(-(y - c.y()), x - c.x()) * 180.0 / M_PI;
}

QPainterPath arcPath(const QRectF& r, int x1, int y1, int x2, int y2, int pie) {
    double a1 = angleOf(r, x1, y1), a2 = angleOf(r, x2, y2);
    // The arc runs counter-clockwise from the first radial to the second, so the sweep is brought
    // above zero: from 90 to 0 degrees gives -90, hence 270. Two equal angles give 360, the full
    // ellipse.
    double sweep = a2 - a1;
    if (sweep <= 0) sweep += 360.0;
    QPainterPath p;
    if (pie) {
        p.moveTo(r.center());
        p.arcTo(r, a1, sweep);
        p.closeSubpath();
    } else {
        // Moves to the arc's start first; without it arcTo would draw a line there from the path's
        // origin.
        p.arcMoveTo(r, a1);
        p.arcTo(r, a1, sweep);
    }
    return p;
}

// ---------------------------------------------------------------------------
// Pictures: a display list of the drawing calls (native_pict.h).

constexpr int kStateWords = kPictStateWords;

// Every record is the operation, its length in words with these two included, then the payload. A
// move to (5, 7) is stored as op, 4, 5, 7. Readers step from record to record by that length.
void recWords(PwlNdc d, int32_t op, const std::vector<int32_t>& payload) {
    d->rec.push_back(op);
    d->rec.push_back(static_cast<int32_t>(payload.size() + 2));
    d->rec.insert(d->rec.end(), payload.begin(), payload.end());
}

// The DC's state, recorded before every drawing call. Pattern brushes are
// kept as solid brushes of their colour.
void recState(PwlNdc d) {
    // The picture stores the values of pen, brush and font, not their handles, so those objects
    // may be deleted while the picture lives on.
    PwlNobj pen = liveObj(d->st.pen) ? d->st.pen : stockObj(PWLN_STOCK_BLACK_PEN);
    PwlNobj br = liveObj(d->st.brush) ? d->st.brush : stockObj(PWLN_STOCK_WHITE_BRUSH);
    PwlNobj font = liveObj(d->st.font) ? d->st.font : stockObj(PWLN_STOCK_SYSTEM_FONT);
    int kind = br->brush_kind == PWLN_BS_PATTERN ? PWLN_BS_SOLID : br->brush_kind;
    std::vector<int32_t> w = {pen->style,
                              pen->width,
                              static_cast<int32_t>(pen->color),
                              kind,
                              br->hatch,
                              static_cast<int32_t>(br->color),
                              d->st.rop2,
                              d->st.bk_opaque,
                              static_cast<int32_t>(d->st.bk),
                              static_cast<int32_t>(d->st.text),
                              d->st.bx + d->st.ox,
                              d->st.by + d->st.oy,
                              font->system_font ? 0 : 1};
    // The font description travels as 15 raw words after the 13 above, 28 in all. pictValid
    // compares a state record's payload with kStateWords and playRecords reads by position, so a
    // change of this layout has to be made in all three places.
    int32_t lf[15];
    std::memcpy(lf, &font->lf, sizeof lf);
    w.insert(w.end(), lf, lf + 15);
    recWords(d, kOpState, w);
}

// Putting the state before each call costs space but saves recording every setter: a colour or
// raster operation changed between two calls is simply found in the next state record.
int recDraw(PwlNdc d, int32_t op, const std::vector<int32_t>& payload) {
    recState(d);
    recWords(d, op, payload);
    return 1;
}

// A flag and a rectangle in logical units. The clip is held in device pixels, so the window origin
// is added back, and 1 is added to right and bottom because QRect counts its last pixel as inside.
void recClip(PwlNdc d) {
    if (!d->st.has_clip) {
        recWords(d, kOpClip, {0, 0, 0, 0, 0});
        return;
    }
    QRect b = d->st.clip.boundingRect();
    recWords(
        d, kOpClip,
        {1, b.left() + d->st.ox, b.top() + d->st.oy, b.right() + 1 + d->st.ox, b.bottom() + 1 + d->st.oy});
}

// Payload: the number of points, then their coordinates as the caller gave them, in logical units.
int recPoints(PwlNdc d, int32_t op, const int32_t* xy, int count) {
    std::vector<int32_t> w = {count};
    w.insert(w.end(), xy, xy + 2 * count);
    return recDraw(d, op, w);
}

// Checks every record against its own sizes; false for a damaged list.
bool pictValid(const std::vector<int32_t>& r) {
    // Runs both when a picture is created from bytes and before each play, so the player can index
    // the payloads without checks. The second header word must equal the list's whole length in
    // words.
    if (r.size() < kPictHeader || r[0] != kPictMagic || r[1] != static_cast<int32_t>(r.size())) return false;
    size_t i = kPictHeader;
    while (i < r.size()) {
        if (r.size() - i < 2) return false;
        int32_t op = r[i], n = r[i + 1];
        // A length of at least 2 makes each round of the loop move forward, and the comparison
        // with the rest keeps the payload inside the list.
        if (op < kOpState || op > kOpLast || n < 2 || static_cast<size_t>(n) > r.size() - i) return false;
        int32_t payload = n - 2;
        const int32_t* a = &r[i + 2];
        switch (op) {
            case kOpState:
                if (payload != kStateWords) return false;
                break;
            case kOpMoveTo:
            case kOpLineTo:
                if (payload != 2) return false;
                break;
            case kOpPolyline:
            case kOpPolygon:
                // The limit on the count is tested before the count is used, so that 1 + 2 * a[0]
                // cannot overflow. Three points need a payload of exactly 7 words.
                if (payload < 1 || a[0] < 0 || a[0] > 1000000 || payload != 1 + 2 * a[0]) return false;
                break;
            case kOpRect:
            case kOpEllipse:
            case kOpInvert:
                if (payload != 4) return false;
                break;
            case kOpRoundRect:
                if (payload != 6) return false;
                break;
            case kOpPie:
            case kOpArc:
                if (payload != 8) return false;
                break;
            case kOpText:
                // Text bytes are packed four to a word, rounded up: 5 bytes take (5 + 3) / 4 = 2
                // words, so the payload is 3 + 2 = 5.
                if (payload < 3 || a[2] < 0 || a[2] > 65535 || payload != 3 + (a[2] + 3) / 4) return false;
                break;
            case kOpClip:
                if (payload != 5) return false;
                break;
            case kOpFillRect:
                if (payload != 7) return false;
                break;
            case kOpBitmap: {
                if (payload < 8 || a[2] < 0 || a[3] < 0) return false;
                int64_t pixels = 0;
                // The last fixed word tells whether pixels follow. Their number is worked out in
                // 64 bits, since the product of two 32-bit sizes from a file may not fit in 32.
                if (a[7]) {
                    if (a[4] <= 0 || a[5] <= 0 || int64_t{a[4]} * a[5] > kPictMaxBitmapPixels) return false;
                    pixels = int64_t{a[4]} * a[5];
                }
                if (payload != 8 + pixels) return false;
                break;
            }
            case kOpMapping:
                // Words 2 and 3 become divisors in playRecords. Zeros in 6 or 7 are refused too,
                // as they would squeeze all coordinates onto one line.
                if (payload != 8 || a[2] == 0 || a[3] == 0 || a[6] == 0 || a[7] == 0) return false;
                break;
        }
        i += static_cast<size_t>(n);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Entries.

PwlNdc windowDc(PwlNwnd w) {
    if (!pwl_native_driver()->is_window(w)) return nullptr;
    // The first DC of a window creates its image, at least one pixel in each direction; surfaceOf
    // brings it to the client size later. The image belongs to the window, not to the DC, and goes
    // in pwl_native_draw_forget.
    if (!gImages.count(w)) {
        int cw = 0, ch = 0;
        pwl_native_driver()->get_client_size(w, &cw, &ch);
        QImage img(std::max(1, cw), std::max(1, ch), QImage::Format_RGB32);
        img.fill(Qt::white);
        gImages[w] = img;
    }
    auto* d = new PwlNativeDc_;
    d->window = w;
    gDcs.insert(d);
    resetDc(d);
    return d;
}

// Starts without a bitmap and therefore without a surface; selecting a bitmap gives it one. The
// argument is ignored.
PwlNdc memoryDc(PwlNdc) {
    auto* d = new PwlNativeDc_;
    gDcs.insert(d);
    resetDc(d);
    return d;
}

// Gives back the counts that one state holds. The saved states hold counts of their own and need
// the same call for each.
void unselectAll(PwlNativeDcState& st) {
    for (PwlNobj o : {st.pen, st.brush, st.font, st.bitmap})
        if (liveObj(o) && o->selected > 0) o->selected--;
}

void deleteDc(PwlNdc d) {
    if (!liveDc(d)) return;
    delete d->page;
    d->page = nullptr;
    unselectAll(d->st);
    // A DC may be deleted with states still on its stack. Their holds must go too, or the objects
    // in them would stay undeletable for good.
    for (PwlNativeDcState& s : d->saved) unselectAll(s);
    gDcs.erase(d);
    delete d;
}

int isDc(PwlNdc d) {
    return liveDc(d) ? 1 : 0;
}
PwlNwnd dcWindow(PwlNdc d) {
    return liveDc(d) ? d->window : nullptr;
}

// The 64-bit result leaves -1 free to mean a point outside the surface or no surface, apart from
// every colour. Coordinates are logical.
int64_t getPixel(PwlNdc d, int x, int y) {
    QImage* img = surface(d);
    if (!img) return -1;
    x -= d->st.ox;
    y -= d->st.oy;
    if (x < 0 || y < 0 || x >= img->width() || y >= img->height()) return -1;
    return img->format() == QImage::Format_Mono ? (img->pixelIndex(x, y) ? 0xffffff : 0)
                                                : fromQ(img->pixel(x, y));
}

int setPixel(PwlNdc d, int x, int y, uint32_t color) {
    if (liveDc(d) && d->page) {
        // A page has no pixels, so the point becomes a filled square of one unit. The brush lives
        // on the stack just for this call and is not registered, so liveObj would refuse it.
        PwlNativeGdiObject_ dot;
        dot.kind = PWLN_OBJ_BRUSH;
        dot.brush_kind = PWLN_BS_SOLID;
        dot.color = color & 0xffffff;
        return pwl_page_fill(d, QRectF(x - d->st.ox, y - d->st.oy, 1, 1), &dot);
    }
    QImage* img = surface(d);
    if (!img) return 0;
    x -= d->st.ox;
    y -= d->st.oy;
    if (x < 0 || y < 0 || x >= img->width() || y >= img->height()) return 0;
    // A one-bit image has two colours: black clears the bit and any other colour sets it.
    if (img->format() == QImage::Format_Mono)
        img->setPixel(x, y, (color & 0xffffff) ? 1 : 0);
    else
        img->setPixel(x, y, toQ(color));
    shown(d, QRect(x, y, 1, 1));
    return 1;
}

int surfaceSize(PwlNdc d, int* w, int* h) {
    if (liveDc(d) && d->page) {
        if (w) *w = d->page->box.width();
        if (h) *h = d->page->box.height();
        return 1;
    }
    QImage* img = surface(d);
    if (!img) return 0;
    if (w) *w = img->width();
    if (h) *h = img->height();
    return 1;
}

// A null pen gets width 0 and all others at least 1, so a width of zero given by the caller draws
// as the thinnest line.
PwlNobj createPen(int style, int width, uint32_t color) {
    PwlNobj o = newObj(PWLN_OBJ_PEN);
    o->style = style;
    o->width = style == PWLN_PS_NULL ? 0 : std::max(1, width);
    o->color = color & 0xffffff;
    return o;
}

PwlNobj createBrush(int kind, int hatch, uint32_t color, PwlNobj pattern) {
    if (kind == PWLN_BS_PATTERN && (!liveObj(pattern) || pattern->kind != PWLN_OBJ_BITMAP)) return nullptr;
    PwlNobj o = newObj(PWLN_OBJ_BRUSH);
    o->brush_kind = kind;
    o->hatch = hatch;
    o->color = color & 0xffffff;
    if (kind == PWLN_BS_PATTERN) {
        // The bitmap may have the shared painter open on it. The copy that follows makes the brush
        // independent, so the bitmap can be changed or deleted afterwards.
        smoothEnd();
        o->pattern = pattern->image.copy();
    }
    return o;
}

PwlNobj createFont(const PwlNativeLogFont* lf) {
    if (!lf || !QGuiApplication::instance()) return nullptr;
    PwlNobj o = newObj(PWLN_OBJ_FONT);
    o->lf = *lf;
    // One byte longer than the 32 that are copied, so the name ends in a zero even when the field
    // is filled to its end.
    char face[33] = {};
    std::memcpy(face, lf->face, 32);
    QString family = pwl_qt_text(face);
    if (family.isEmpty()) {
        // With no face named, the family bits choose one: 0x31 gives 48 in the upper half and so
        // the monospaced face, as a lower part of 1 does alone. 16 gives the serif face and all
        // others the sans.
        int fam = lf->pitch_family & 0xf0;
        if ((lf->pitch_family & 3) == 1 || fam == 48)
            family = QStringLiteral("Liberation Mono");
        else if (fam == 16)
            family = QStringLiteral("Liberation Serif");
        else
            family = QStringLiteral("Liberation Sans");
    }
    QFont f(family);
    // In 64 bits and held to a size a surface can show: a font may come from a file.
    const int64_t lh = lf->height;
    // A negative height is the glyph size itself, a positive one is a line height of which seven
    // eighths are taken, and zero means 13 pixels. So -12 gives 12, and 16 gives 16 * 7 / 8 = 14.
    const int64_t h = lh < 0 ? -lh : (lh > 0 ? lh * 7 / 8 : 13);
    f.setPixelSize(static_cast<int>(std::clamp<int64_t>(h, 1, 4096)));
    f.setWeight(lf->weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf->italic != 0);
    f.setUnderline(lf->underline != 0);
    f.setStrikeOut(lf->strike_out != 0);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    o->font = f;
    return o;
}

PwlNobj createBitmap(int width, int height, int bpp, const void* bits, int stride) {
    // Sizes outside 1 to 30000 and depths other than 1 and 32 are refused before an object is
    // registered, so a failure leaves nothing to clean up.
    if (width <= 0 || height <= 0 || width > 30000 || height > 30000 || (bpp != 1 && bpp != 32))
        return nullptr;
    PwlNobj o = newObj(PWLN_OBJ_BITMAP);
    if (bpp == 1) {
        o->image = QImage(width, height, QImage::Format_Mono);
        o->image.setColorCount(2);
        o->image.setColor(0, qRgb(0, 0, 0));
        o->image.setColor(1, qRgb(255, 255, 255));
        o->image.fill(1);
        // Rows are copied one by one because QImage pads its rows to whole 32-bit words, while the
        // caller's rows are stride bytes apart. Without bits the bitmap stays white.
        if (bits)
            for (int y = 0; y < height; ++y)
                std::memcpy(o->image.scanLine(y), static_cast<const uint8_t*>(bits) + y * stride,
                            (width + 7) / 8);
    } else {
        o->image = QImage(width, height, QImage::Format_RGB32);
        o->image.fill(Qt::white);
        if (bits)
            for (int y = 0; y < height; ++y) {
                const auto* src =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + y * stride);
                auto* dst = reinterpret_cast<QRgb*>(o->image.scanLine(y));
                // The caller's words are 0x00RRGGBB, the same order as QRgb, so toQ is not used
                // here. The top byte is forced to opaque, as Format_RGB32 expects.
                for (int x = 0; x < width; ++x) dst[x] = 0xff000000u | (src[x] & 0xffffff);
            }
    }
    return o;
}

// An empty or reversed rectangle still yields an object, with an empty region in it, not null.
PwlNobj createRectRegion(int l, int t, int r, int b) {
    PwlNobj o = newObj(PWLN_OBJ_REGION);
    if (r > l && b > t) o->region = QRegion(l, t, r - l, b - t);
    return o;
}

// Refuses with 0 while any DC state, current or saved, still holds the object; it has to be
// deselected first. Stock objects report success and stay.
int deleteObject(PwlNobj o) {
    if (!liveObj(o)) return 0;
    if (o->stock) return 1;
    if (o->selected > 0) return 0;
    // The shared painter must not remain open on an image that is about to be freed with its
    // object.
    if (gSmooth.image == &o->image) smoothEnd();
    gObjs.erase(o);
    delete o;
    return 1;
}

int objectKind(PwlNobj o) {
    return liveObj(o) ? o->kind : 0;
}
int isStock(PwlNobj o) {
    return liveObj(o) && o->stock ? 1 : 0;
}

// Maps an object kind to its place in the state. Regions and pictures have none and give null.
PwlNobj* slotOf(PwlNativeDcState& st, int kind) {
    switch (kind) {
        case PWLN_OBJ_PEN:
            return &st.pen;
        case PWLN_OBJ_BRUSH:
            return &st.brush;
        case PWLN_OBJ_FONT:
            return &st.font;
        case PWLN_OBJ_BITMAP:
            return &st.bitmap;
        default:
            return nullptr;
    }
}

// Puts the object into the slot for its kind and moves the hold from the old object to the new
// one. The old handle is returned so that the caller can select it back.
PwlNobj selectObj(PwlNdc d, PwlNobj o) {
    if (!liveDc(d) || !liveObj(o)) return nullptr;
    if (o->kind == PWLN_OBJ_REGION) return nullptr;  // regions clip through select_clip
    // A window DC draws into the window's image, so a bitmap selected into it would have no
    // effect.
    if (o->kind == PWLN_OBJ_BITMAP && d->window) return nullptr;
    PwlNobj* slot = slotOf(d->st, o->kind);
    if (!slot) return nullptr;
    PwlNobj old = *slot;
    if (liveObj(old) && old->selected > 0) old->selected--;
    *slot = o;
    o->selected++;
    // A new memory DC has no earlier bitmap to return. The new one is returned in its place, so
    // null still means failure; playRecords relies on that.
    if (!old) return o->kind == PWLN_OBJ_BITMAP ? o : nullptr;
    return old;
}

PwlNobj selectedObj(PwlNdc d, int kind) {
    if (!liveDc(d)) return nullptr;
    PwlNobj* slot = slotOf(d->st, kind);
    return slot && liveObj(*slot) ? *slot : nullptr;
}

int bitmapDescribe(PwlNobj b, int* w, int* h, int* bpp) {
    if (!liveObj(b) || b->kind != PWLN_OBJ_BITMAP) return 0;
    if (w) *w = b->image.width();
    if (h) *h = b->image.height();
    if (bpp) *bpp = b->image.format() == QImage::Format_Mono ? 1 : 32;
    return 1;
}

int bitmapBits(PwlNobj b, void* bits, int size) {
    smoothEnd();
    if (!liveObj(b) || b->kind != PWLN_OBJ_BITMAP) return 0;
    bool mono = b->image.format() == QImage::Format_Mono;
    // Rows go out without padding: a one-bit bitmap 10 pixels wide takes 2 bytes a row, though
    // QImage uses 4 internally. That is why the copy below goes row by row.
    int stride = mono ? (b->image.width() + 7) / 8 : b->image.width() * 4;
    int need = stride * b->image.height();
    // Without a buffer the call just tells the size needed. One that is too small gets nothing
    // written, and 0 comes back.
    if (!bits) return need;
    if (size < need) return 0;
    for (int y = 0; y < b->image.height(); ++y) {
        uint8_t* out = static_cast<uint8_t*>(bits) + y * stride;
        if (mono) {
            std::memcpy(out, b->image.constScanLine(y), stride);
        } else {
            const auto* src = reinterpret_cast<const QRgb*>(b->image.constScanLine(y));
            auto* dst = reinterpret_cast<uint32_t*>(out);
            // The alpha byte is cleared, which gives the 0x00RRGGBB words that createBitmap takes.
            for (int x = 0; x < b->image.width(); ++x) dst[x] = src[x] & 0xffffff;
        }
    }
    return need;
}

// Returns the former code. Valid codes start at 1, so 0 is free to report a refusal, and a refused
// code leaves the operation as it was.
int setRop2(PwlNdc d, int rop) {
    if (!liveDc(d) || rop < 1 || rop > 16) return 0;
    int old = d->st.rop2;
    d->st.rop2 = rop;
    return old;
}
int getRop2(PwlNdc d) {
    return liveDc(d) ? d->st.rop2 : 0;
}
int setSmooth(PwlNdc d, int on) {
    if (!liveDc(d)) return 0;
    const int old = d->st.smooth ? 1 : 0;
    d->st.smooth = on != 0;
    return old;
}
void setBkMode(PwlNdc d, int opaque) {
    if (liveDc(d)) d->st.bk_opaque = opaque ? 1 : 0;
}
void setBkColor(PwlNdc d, uint32_t c) {
    if (liveDc(d)) d->st.bk = c & 0xffffff;
}
void setTextColor(PwlNdc d, uint32_t c) {
    if (liveDc(d)) d->st.text = c & 0xffffff;
}
// In device pixels: brushAt subtracts it from device coordinates, so a later change of the window
// origin does not move the pattern.
void setBrushOrigin(PwlNdc d, int x, int y) {
    if (!liveDc(d)) return;
    d->st.bx = x;
    d->st.by = y;
}
// The window origin is the logical point that falls on device pixel (0, 0). Clips already set stay
// where they are, since they are held in device pixels.
void setWindowOrigin(PwlNdc d, int x, int y) {
    if (!liveDc(d)) return;
    d->st.ox = x;
    d->st.oy = y;
}
void getWindowOrigin(PwlNdc d, int* x, int* y) {
    if (!liveDc(d)) return;
    if (x) *x = d->st.ox;
    if (y) *y = d->st.oy;
}

// The counterpart of unselectAll for a state that has been copied: the copy refers to the same
// objects and needs counts of its own.
void holdAll(PwlNativeDcState& st) {
    for (PwlNobj o : {st.pen, st.brush, st.font, st.bitmap})
        if (liveObj(o)) o->selected++;
}

// Returns the depth of the stack, 1 for the first save, which is the id restoreDc takes. The holds
// taken for the copy keep its objects from being deleted until the state comes back.
int saveDc(PwlNdc d) {
    if (!liveDc(d)) return 0;
    d->saved.push_back(d->st);
    holdAll(d->saved.back());
    return static_cast<int>(d->saved.size());
}

int restoreDc(PwlNdc d, int id) {
    if (!liveDc(d)) return 0;
    int n = static_cast<int>(d->saved.size());
    // A negative id counts from the top: with three saves, -1 means the third and -3 the first. A
    // positive id names the level directly, and 0 is refused.
    int target = id < 0 ? n + id + 1 : id;
    if (target < 1 || target > n) return 0;
    unselectAll(d->st);
    d->st = d->saved[target - 1];  // keeps the hold that the saved copy took
    // Levels above the target are thrown away and must give up their holds. The target's own are
    // left alone, because the current state has just taken them over.
    for (int i = n - 1; i >= target; --i) unselectAll(d->saved[i]);
    d->saved.resize(target - 1);
    // A picture plays its clips in order: the clip the state brings back is recorded too.
    if (d->recording) recClip(d);
    return 1;
}

// The current position is kept in logical units, so it stays the same logical point when the
// window origin changes. The record needs no state before it, as nothing is drawn.
void moveTo(PwlNdc d, int x, int y) {
    if (!liveDc(d)) return;
    if (d->recording) recWords(d, kOpMoveTo, {x, y});
    d->st.cx = x;
    d->st.cy = y;
}
void currentPos(PwlNdc d, int* x, int* y) {
    if (!liveDc(d)) return;
    if (x) *x = d->st.cx;
    if (y) *y = d->st.cy;
}

int selectClip(PwlNdc d, PwlNobj rgn, int mode) {
    if (!liveDc(d)) return PWLN_CLIP_ERROR;
    if (d->recording) {
        // Pictures keep rectangle clips: the region's bounding box.
        if (rgn && (!liveObj(rgn) || rgn->kind != PWLN_OBJ_REGION)) return PWLN_CLIP_ERROR;
        // The region is in device pixels and the picture keeps one rectangle, so AND and OR are
        // worked out on bounding boxes. The OR of two distant rectangles therefore takes in the
        // space between them.
        QRect b = rgn ? rgn->region.boundingRect() : QRect();
        if (rgn && d->st.has_clip && mode == PWLN_RGN_AND) b &= d->st.clip.boundingRect();
        if (rgn && d->st.has_clip && mode == PWLN_RGN_OR) b |= d->st.clip.boundingRect();
        d->st.has_clip = rgn != nullptr;
        d->st.clip = rgn ? QRegion(b) : QRegion();
        recClip(d);
        return PWLN_CLIP_SIMPLE;
    }
    // No region means no clip, which makes sense just for a replacement; the combining modes need
    // a region and report an error.
    if (!rgn) {
        if (mode != PWLN_RGN_COPY) return PWLN_CLIP_ERROR;
        d->st.has_clip = false;
        d->st.clip = QRegion();
        return PWLN_CLIP_SIMPLE;
    }
    if (!liveObj(rgn) || rgn->kind != PWLN_OBJ_REGION) return PWLN_CLIP_ERROR;
    // OR without an earlier clip takes the region as it is. AND without one treats the whole
    // surface as the clip so far, unless the DC has no surface to measure.
    if (mode == PWLN_RGN_COPY || !d->st.has_clip) {
        if (mode == PWLN_RGN_AND && !d->st.has_clip) {
            const QRect area = surfaceBox(d);
            d->st.clip = !area.isEmpty() ? (rgn->region & QRegion(area)) : rgn->region;
        } else {
            d->st.clip = rgn->region;
        }
    } else if (mode == PWLN_RGN_AND) {
        d->st.clip &= rgn->region;
    } else if (mode == PWLN_RGN_OR) {
        d->st.clip |= rgn->region;
    } else {
        return PWLN_CLIP_ERROR;
    }
    d->st.has_clip = true;
    return d->st.clip.rectCount() > 1 ? PWLN_CLIP_COMPLEX : PWLN_CLIP_SIMPLE;
}

int getClipBox(PwlNdc d, int* l, int* t, int* r, int* b) {
    if (!liveDc(d)) return PWLN_CLIP_ERROR;
    // The DC's own clip, as set; without one the drawable surface.
    QRegion eff = d->st.has_clip ? d->st.clip : drawableArea(d);
    QRect box = eff.boundingRect();
    // Back in logical units, with right and bottom exclusive, the form that createRectRegion and
    // the drawing calls use for their edges.
    if (l) *l = box.left() + d->st.ox;
    if (t) *t = box.top() + d->st.oy;
    if (r) *r = box.right() + 1 + d->st.ox;
    if (b) *b = box.bottom() + 1 + d->st.oy;
    if (eff.isEmpty()) return PWLN_CLIP_NONE;
    return eff.rectCount() > 1 ? PWLN_CLIP_COMPLEX : PWLN_CLIP_SIMPLE;
}

int hasClip(PwlNdc d) {
    return liveDc(d) && d->st.has_clip ? 1 : 0;
}

void setSystemClip(PwlNdc d, PwlNobj rgn) {
    if (!liveDc(d)) return;
    // Stands beside the saved state, not in it, so restoreDc does not touch it. The region is
    // copied, and its object may be deleted afterwards. A null or dead handle lifts the system
    // clip.
    d->has_system = liveObj(rgn) && rgn->kind == PWLN_OBJ_REGION;
    d->system = d->has_system ? rgn->region : QRegion();
}

int combineRegion(PwlNobj dst, PwlNobj a, PwlNobj b, int mode) {
    if (!liveObj(dst) || !liveObj(a) || dst->kind != PWLN_OBJ_REGION || a->kind != PWLN_OBJ_REGION)
        return PWLN_CLIP_ERROR;
    if (mode == PWLN_RGN_COPY) {
        dst->region = a->region;
    } else {
        if (!liveObj(b) || b->kind != PWLN_OBJ_REGION) return PWLN_CLIP_ERROR;
        // The result is complete before it is assigned, so dst may be the same object as a or b.
        // Every mode other than copy and AND makes the union.
        dst->region = mode == PWLN_RGN_AND ? (a->region & b->region) : (a->region | b->region);
    }
    if (dst->region.isEmpty()) return PWLN_CLIP_NONE;
    return dst->region.rectCount() > 1 ? PWLN_CLIP_COMPLEX : PWLN_CLIP_SIMPLE;
}

int rectInRegion(PwlNobj rgn, int l, int t, int r, int b) {
    if (!liveObj(rgn) || rgn->kind != PWLN_OBJ_REGION || r <= l || b <= t) return 0;
    // Overlap of one pixel is enough. Right and bottom are exclusive, so a rectangle that just
    // touches the region's edge does not count.
    return rgn->region.intersects(QRect(l, t, r - l, b - t)) ? 1 : 0;
}

int regionBox(PwlNobj rgn, int* l, int* t, int* r, int* b) {
    if (!liveObj(rgn) || rgn->kind != PWLN_OBJ_REGION) return PWLN_CLIP_ERROR;
    QRect box = rgn->region.boundingRect();
    if (l) *l = box.left();
    if (t) *t = box.top();
    if (r) *r = box.right() + 1;
    if (b) *b = box.bottom() + 1;
    if (rgn->region.isEmpty()) return PWLN_CLIP_NONE;
    return rgn->region.rectCount() > 1 ? PWLN_CLIP_COMPLEX : PWLN_CLIP_SIMPLE;
}

// Throws away any earlier path. Until endPath the shape calls add to this one through recordPath
// and draw nothing.
int beginPath(PwlNdc d) {
    if (!liveDc(d)) return 0;
    d->in_path = true;
    d->path_done = false;
    d->path = QPainterPath();
    d->path.setFillRule(Qt::OddEvenFill);
    return 1;
}
int endPath(PwlNdc d) {
    if (!liveDc(d) || !d->in_path) return 0;
    d->in_path = false;
    d->path_done = true;
    return 1;
}
// Needs a path ended by endPath and uses it up: a second call returns null. Curves are flattened
// into a polygon on the way, and the region is in device pixels.
PwlNobj pathToRegion(PwlNdc d) {
    if (!liveDc(d) || !d->path_done) return nullptr;
    PwlNobj o = newObj(PWLN_OBJ_REGION);
    o->region = QRegion(d->path.toFillPolygon().toPolygon(), Qt::OddEvenFill);
    d->path_done = false;
    return o;
}

int lineTo(PwlNdc d, int x, int y) {
    if (!liveDc(d)) return 0;
    if (d->recording) {
        d->st.cx = x, d->st.cy = y;
        return recDraw(d, kOpLineTo, {x, y});
    }
    int x0 = d->st.cx - d->st.ox, y0 = d->st.cy - d->st.oy;
    int x1 = x - d->st.ox, y1 = y - d->st.oy;
    // Moved before the null pen and the empty box are looked at, so the next line starts here even
    // if this one leaves no mark.
    d->st.cx = x;
    d->st.cy = y;
    if (d->in_path) {
        d->path.moveTo(x0, y0);
        d->path.lineTo(x1, y1);
        return 1;
    }
    PwlNobj pen = penOf(d);
    if (pen->style == PWLN_PS_NULL) return 1;
    if (d->page || smoothCopy(d)) {
        QPainterPath line;
        line.moveTo(x0, y0);
        line.lineTo(x1, y1);
        if (d->page) return pwl_page_shape(d, QPainterPath(), false, line, pen, nullptr);
        return smoothDraw(d, nullptr, &line, QRect(QPoint(x0, y0), QPoint(x1, y1)).normalized(), false);
    }
    // The cover is no larger than the line's bounds with room for the pen, cut to the surface. A
    // line wholly outside ends at the next check without allocating anything.
    QRect box =
        grow(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1))),
             pen->width + 1) &
        surfaceBox(d);
    if (box.isEmpty()) return 1;
    Cover c(box);
    strokeOutline(d, c, {QPoint(x0, y0), QPoint(x1, y1)}, false);
    applyCover(d, c, pen->color);
    return 1;
}

// The current position is neither used nor moved. Fewer than two points count as success with
// nothing to draw.
int polylineE(PwlNdc d, const int32_t* xy, int count) {
    if (!liveDc(d) || count < 0 || (count && !xy)) return 0;
    if (d->recording) return recPoints(d, kOpPolyline, xy, count);
    std::vector<QPoint> pts = devPoints(d, xy, count);
    if (pts.size() < 2) return 1;
    if (recordPath(d, polyPath(pts, false))) return 1;
    PwlNobj pen = penOf(d);
    if (d->page) return pwl_page_shape(d, QPainterPath(), false, polyPath(pts, false), pen, nullptr);
    if (smoothCopy(d) && pen->style != PWLN_PS_NULL) {
        const QPainterPath line = polyPath(pts, false);
        return smoothDraw(d, nullptr, &line, line.boundingRect().toAlignedRect(), false);
    }
    QRect box =
        grow(QPolygon(QList<QPoint>(pts.begin(), pts.end())).boundingRect(), pen->width + 1) & surfaceBox(d);
    if (box.isEmpty()) return 1;
    Cover c(box);
    strokeOutline(d, c, pts, false);
    applyCover(d, c, pen->color);
    return 1;
}

int polygonE(PwlNdc d, const int32_t* xy, int count) {
    if (!liveDc(d) || count < 0 || (count && !xy)) return 0;
    if (d->recording) return recPoints(d, kOpPolygon, xy, count);
    if (count < 2) return 1;
    // Handed the raw coordinates, since smoothRing does the shift to device pixels itself while it
    // drops repeated points; a list made first would be wasted.
    if (!d->in_path && smoothCopy(d)) return smoothRing(d, xy, count);
    std::vector<QPoint> pts = devPoints(d, xy, count);
    if (d->in_path) {
        recordPath(d, polyPath(pts, true));
        return 1;
    }
    PwlNobj pen = penOf(d);
    if (d->page) {
        const QPainterPath ring = polyPath(pts, true);
        return pwl_page_shape(d, ring, brushPaints(d), ring, pen, d->st.brush);
    }
    QRect box =
        grow(QPolygon(QList<QPoint>(pts.begin(), pts.end())).boundingRect(), pen->width + 1) & surfaceBox(d);
    if (box.isEmpty()) return 1;
    Cover c(box);
    strokeOutline(d, c, pts, true);
    // fillRing covers the usual case without an image. When it declines because of a far-off point
    // it has marked nothing, and Qt's fill takes over on the same cover.
    if (brushPaints(d) && !fillRing(c, pts)) fillPath(c, polyPath(pts, true));
    applyCover(d, c, pen->color);
    return 1;
}

int rectangleE(PwlNdc d, int l, int t, int r, int b) {
    if (!liveDc(d)) return 0;
    if (d->recording) return recDraw(d, kOpRect, {l, t, r, b});
    // Done after the recording, so a picture keeps the corners in the order given; its own play
    // comes through here and sorts them then.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    QRect inside = devRect(d, l, t, r, b);
    if (recordPath(d, [&] {
            QPainterPath p;
            p.addRect(QRectF(inside.left(), inside.top(), inside.width(), inside.height()));
            return p;
        }()))
        return 1;
    PwlNobj pen = penOf(d);
    int w = pen->style == PWLN_PS_NULL ? 0 : pen->width;
    if (d->page) {
        // The outline through the edge pixels' centres; the fill one pixel short, as on an image.
        QPainterPath edge, area;
        edge.addRect(
            QRectF(inside.left() + 0.5, inside.top() + 0.5, inside.width() - 1, inside.height() - 1));
        area.addRect(QRectF(inside.left(), inside.top(), inside.width() - 1, inside.height() - 1));
        return pwl_page_shape(d, area, brushPaints(d), edge, pen, d->st.brush);
    }
    QRect box = grow(inside, w + 1) & surfaceBox(d);
    if (box.isEmpty()) return 1;
    // The fill covers one pixel less on the right and at the bottom.
    QRect fill(QPoint(inside.left(), inside.top()), QPoint(inside.right() - 1, inside.bottom() - 1));
    // Under these conditions each pixel gets one of two fixed colours and the old pixel does not
    // matter, so regions can be filled directly. Dashed pens, hatches, patterns and other raster
    // operations need the cover further down.
    if (d->st.rop2 == PWLN_R2_COPYPEN && (w == 0 || pen->style == PWLN_PS_SOLID) &&
        (!d->st.brush || d->st.brush->brush_kind == PWLN_BS_NULL ||
         d->st.brush->brush_kind == PWLN_BS_SOLID)) {
        // One colour copied for the outline and one for the fill: whole runs of pixels at a time.
        QImage* img = surface(d);
        if (!img) return 1;
        const QRegion clip = effectiveClip(d, *img) & QRegion(box);
        QRegion outline;
        if (w > 0) {
            // The pen is centred on the edge pixels. For columns 0 to 9 and a width of 3, outer is
            // -1 to 10 and inner 2 to 7, so the sides cover -1 to 1 and 8 to 10. For a width of 1
            // outer is the rectangle itself.
            QRect outer(QPoint(inside.left() - w / 2, inside.top() - w / 2),
                        QPoint(inside.right() - 1 + (w + 1) / 2, inside.bottom() - 1 + (w + 1) / 2));
            QRect inner = outer.adjusted(w, w, -w, -w);
            outline = QRegion(outer & box);
            // When the pen is wider than the space inside, inner is empty and the whole outer
            // rectangle is outline.
            if (!inner.isEmpty()) outline -= QRegion(inner);
        }
        // The outline is taken out of the fill, so the two areas do not overlap and the order of
        // painting them does not matter.
        const QRegion inside1 = brushPaints(d) ? QRegion(fill & box) - outline : QRegion();
        auto paint = [&](const QRegion& area, QRgb colour) {
            for (const QRect& r : area& clip)
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(img->scanLine(y));
                    std::fill(line + r.left(), line + r.right() + 1, colour);
                }
        };
        paint(outline, toQ(pen->color & 0xffffff));
        if (!inside1.isEmpty()) paint(inside1, toQ(d->st.brush->color & 0xffffff));
        shown(d, clip.boundingRect());
        return 1;
    }
    Cover c(box);
    if (w > 0) {
        QRect outer(QPoint(inside.left() - w / 2, inside.top() - w / 2),
                    QPoint(inside.right() - 1 + (w + 1) / 2, inside.bottom() - 1 + (w + 1) / 2));
        QRect inner = outer.adjusted(w, w, -w, -w);
        int phase = 0;
        // A thin dashed outline is walked clockwise from the top left with one phase, so the
        // dashes run on round the corners. Each side leaves out its end, which the next side
        // marks.
        if (w == 1 && pen->style != PWLN_PS_SOLID) {
            std::vector<QPoint> pts = {inside.topLeft(), QPoint(inside.right() - 1, inside.top()),
                                       QPoint(inside.right() - 1, inside.bottom() - 1),
                                       QPoint(inside.left(), inside.bottom() - 1)};
            for (int i = 0; i < 4; ++i)
                stepLine(c, pts[i].x(), pts[i].y(), pts[(i + 1) % 4].x(), pts[(i + 1) % 4].y(), pen->style,
                         &phase);
        } else {
            // Only what lies in the cover's box can be marked.
            const QRect seen = outer & c.box;
            for (int y = seen.top(); y <= seen.bottom(); ++y) {
                if (inner.isEmpty() || y < inner.top() || y > inner.bottom()) {
                    c.span(y, seen.left(), seen.right(), 2, false);
                } else {
                    c.span(y, seen.left(), inner.left() - 1, 2, false);
                    c.span(y, inner.right() + 1, seen.right(), 2, false);
                }
            }
        }
    }
    const QRect seen = fill & c.box;
    // Marked whether or not the brush paints; applyCover skips these pixels for a null brush.
    for (int y = seen.top(); y <= seen.bottom(); ++y) c.span(y, seen.left(), seen.right(), 1, true);
    applyCover(d, c, pen->color);
    return 1;
}

// Sorts the edges and makes the rectangle one unit smaller than its pixel count, so that it runs
// from first to last pixel. Edges 0 and 10 give pixels 0 to 9 and a curve from 0 to 9.
QRectF shapeRect(PwlNdc d, int l, int t, int r, int b) {
    QRect dr = devRect(d, std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
    return QRectF(dr.left(), dr.top(), std::max(0, dr.width() - 1), std::max(0, dr.height() - 1));
}

int ellipseE(PwlNdc d, int l, int t, int r, int b) {
    if (!liveDc(d)) return 0;
    if (d->recording) return recDraw(d, kOpEllipse, {l, t, r, b});
    QRectF rf = shapeRect(d, l, t, r, b);
    QPainterPath p;
    p.addEllipse(rf);
    return drawClosed(d, p, p, rf.toAlignedRect());
}

int roundRectE(PwlNdc d, int l, int t, int r, int b, int cw, int ch) {
    if (!liveDc(d)) return 0;
    if (d->recording) return recDraw(d, kOpRoundRect, {l, t, r, b, cw, ch});
    QRectF rf = shapeRect(d, l, t, r, b);
    QPainterPath p;
    // The corner sizes are those of a whole ellipse and Qt wants radii, hence the halves: a corner
    // width of 8 is a radius of 4. Negative sizes become square corners.
    p.addRoundedRect(rf, std::max(0, cw) / 2.0, std::max(0, ch) / 2.0);
    return drawClosed(d, p, p, rf.toAlignedRect());
}

int pieE(PwlNdc d, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    if (!liveDc(d)) return 0;
    if (d->recording) return recDraw(d, kOpPie, {l, t, r, b, x1, y1, x2, y2});
    QRectF rf = shapeRect(d, l, t, r, b);
    // The radial points are moved by the window origin like the rectangle, since the angles are
    // measured from the rectangle's centre in device pixels.
    QPainterPath p = arcPath(rf, x1 - d->st.ox, y1 - d->st.oy, x2 - d->st.ox, y2 - d->st.oy, 1);
    return drawClosed(d, p, p, rf.toAlignedRect());
}

// Open like a line: there is no fill and no brush, so it cannot go through drawClosed, though it
// takes the same cases in the same order.
int arcE(PwlNdc d, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    if (!liveDc(d)) return 0;
    if (d->recording) return recDraw(d, kOpArc, {l, t, r, b, x1, y1, x2, y2});
    QRectF rf = shapeRect(d, l, t, r, b);
    QPainterPath p = arcPath(rf, x1 - d->st.ox, y1 - d->st.oy, x2 - d->st.ox, y2 - d->st.oy, 0);
    if (recordPath(d, p)) return 1;
    PwlNobj pen = penOf(d);
    if (d->page) return pwl_page_shape(d, QPainterPath(), false, p, pen, nullptr);
    if (smoothCopy(d)) return smoothDraw(d, nullptr, &p, rf.toAlignedRect(), true);
    QRect box = grow(rf.toAlignedRect(), pen->width + 1) & surfaceBox(d);
    if (box.isEmpty()) return 1;
    Cover c(box);
    strokePath(d, c, p);
    applyCover(d, c, pen->color);
    return 1;
}

int invertRect(PwlNdc d, int l, int t, int r, int b) {
    if (!liveDc(d)) return 0;
    if (d->recording) return recDraw(d, kOpInvert, {l, t, r, b});
    if (d->page) return 1;  // a page has no pixels to invert
    QRect box = devRect(d, l, t, r, b) & surfaceBox(d);
    if (box.isEmpty()) return 1;
    Cover c(box);
    // Everything is marked as outline, so that applyCover uses the white passed to it and leaves
    // the DC's brush out. White xor a colour is its complement, and a second call brings the old
    // pixels back.
    std::fill(c.m.begin(), c.m.end(), 2);
    int keep = d->st.rop2;
    d->st.rop2 = PWLN_R2_XORPEN;
    applyCover(d, c, 0xffffff);
    d->st.rop2 = keep;
    return 1;
}

int fillRect(PwlNdc d, int l, int t, int r, int b, PwlNobj brush) {
    if (!liveDc(d) || !liveObj(brush) || brush->kind != PWLN_OBJ_BRUSH) return 0;
    if (d->recording) {
        int kind = brush->brush_kind == PWLN_BS_PATTERN ? PWLN_BS_SOLID : brush->brush_kind;
        // The brush goes into the record itself, so no state record is needed before it, unlike
        // the other drawing calls.
        recWords(d, kOpFillRect, {l, t, r, b, kind, brush->hatch, static_cast<int32_t>(brush->color)});
        return 1;
    }
    if (d->page) {
        const QRect area = devRect(d, l, t, r, b);
        return pwl_page_fill(d, QRectF(area.left(), area.top(), area.width(), area.height()), brush);
    }
    QRect box = devRect(d, l, t, r, b) & surfaceBox(d);
    if (box.isEmpty()) return 1;
    Cover c(box);
    std::fill(c.m.begin(), c.m.end(), 1);
    PwlNativeDcState keep = d->st;
    // Lent to the state without touching its selected count: it is taken out again before the
    // return, and nothing in between can delete it.
    d->st.brush = brush;
    d->st.rop2 = PWLN_R2_COPYPEN;
    applyCover(d, c, 0);
    d->st.brush = keep.brush;
    d->st.rop2 = keep.rop2;
    return 1;
}

// A transfer into a picture keeps the source's pixels (0x00RRGGBB), taken
// every step-th pixel when the source is larger than a record may hold.
int recTransfer(PwlNdc dst, int x, int y, int w, int h, PwlNdc src, int sx, int sy, int sw, int sh,
                uint32_t rop) {
    if (w <= 0 || h <= 0) return 0;
    // Without a source the operation works with brush and destination alone. The record has no
    // pixels, its last fixed word says so, and the brush travels in the state record.
    if (!src) return recDraw(dst, kOpBitmap, {x, y, w, h, 0, 0, static_cast<int32_t>(rop), 0});
    QImage* in = surface(src);
    if (!in || sw <= 0 || sh <= 0) return 0;
    int step = 1;
    while (int64_t{(sw + step - 1) / step} * ((sh + step - 1) / step) > kPictMaxBitmapPixels) ++step;
    // Rounded up, so that the last partial step still gives a sample: a width of 5 at step 2 makes
    // 3, from columns 0, 2 and 4. The target size stays as asked, and playing stretches the
    // samples over it.
    int cw = (sw + step - 1) / step, ch = (sh + step - 1) / step;
    std::vector<int32_t> words = {x, y, w, h, cw, ch, static_cast<int32_t>(rop), 1};
    words.reserve(words.size() + static_cast<size_t>(cw) * ch);
    const bool mono = in->format() == QImage::Format_Mono;
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i) {
            // The source has a window origin of its own. Places outside its image are recorded as
            // white, since a record has no way to leave a pixel out.
            int ix = sx - src->st.ox + i * step, iy = sy - src->st.oy + j * step;
            uint32_t v = 0xffffff;
            if (ix >= 0 && iy >= 0 && ix < in->width() && iy < in->height())
                v = mono ? (toQ(in->pixelIndex(ix, iy) ? dst->st.bk : dst->st.text) & 0xffffff)
                         : (in->pixel(ix, iy) & 0xffffff);
            words.push_back(static_cast<int32_t>(v));
        }
    return recDraw(dst, kOpBitmap, words);
}

int stretchBlt(PwlNdc dst, int x, int y, int w, int h, PwlNdc src, int sx, int sy, int sw, int sh,
               uint32_t rop) {
    if (liveDc(dst) && dst->recording) return recTransfer(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
    if (liveDc(dst) && dst->page) {
        if (w <= 0 || h <= 0) return 0;
        QImage* in = src ? surface(src) : nullptr;
        if (src && !in) return 0;
        const QRectF target(x - dst->st.ox, y - dst->st.oy, w, h);
        const QRectF source(in ? sx - src->st.ox : 0, in ? sy - src->st.oy : 0, sw, sh);
        return pwl_page_transfer(dst, target, in, source, (rop >> 16) & 0xff);
    }
    QImage* out = surface(dst);
    if (!out || w <= 0 || h <= 0) return 0;
    QImage* in = src ? surface(src) : nullptr;
    if (src && !in) return 0;
    // The index is the third byte of the code: 0x00CC0020 gives 0xCC, for which rop3 returns the
    // source.
    unsigned index = (rop >> 16) & 0xff;
    QRect box = QRect(x - dst->st.ox, y - dst->st.oy, w, h) & QRect(0, 0, out->width(), out->height());
    QRegion clip = effectiveClip(dst, *out) & QRegion(box);
    for (const QRect& r : clip)
        for (int py = r.top(); py <= r.bottom(); ++py) {
            auto* line = reinterpret_cast<QRgb*>(out->scanLine(py));
            for (int px = r.left(); px <= r.right(); ++px) {
                uint32_t s = 0;
                // Each target pixel picks one source pixel by proportion, without blending: with w
                // = 4 and sw = 2 the columns 0 to 3 read 0, 0, 1, 1. Where the source has no pixel
                // the target stays as it was.
                if (in) {
                    // In 64 bits: a played picture may place a transfer far off the surface.
                    const int64_t ix = int64_t{sx} - src->st.ox + ((int64_t{px} - (x - dst->st.ox)) * sw) / w;
                    const int64_t iy = int64_t{sy} - src->st.oy + ((int64_t{py} - (y - dst->st.oy)) * sh) / h;
                    if (ix < 0 || iy < 0 || ix >= in->width() || iy >= in->height()) continue;
                    // A one-bit source takes its colours from the target DC: background for 1 bits
                    // and text for 0 bits, the same rule as for one-bit patterns.
                    s = in->format() == QImage::Format_Mono
                            ? (in->pixelIndex(static_cast<int>(ix), static_cast<int>(iy)) ? dst->st.bk
                                                                                          : dst->st.text)
                            : fromQ(in->pixel(static_cast<int>(ix), static_cast<int>(iy)));
                }
                uint32_t p = 0;
                // The result is ignored on purpose: a null brush leaves p at zero, which
                // operations that do not use the pattern never notice.
                brushAt(dst, dst->st.brush, px, py, &p);
                line[px] = toQ(rop3(index, p, s, fromQ(line[px])));
            }
        }
    shown(dst, clip.boundingRect());
    return 1;
}

int bitBlt(PwlNdc dst, int x, int y, int w, int h, PwlNdc src, int sx, int sy, uint32_t rop) {
    return stretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

QFont fontOf(PwlNdc d) {
    PwlNobj f = liveObj(d->st.font) ? d->st.font : stockObj(PWLN_STOCK_SYSTEM_FONT);
    return f->font;
}

int textOut(PwlNdc d, int x, int y, const char* text, int length) {
    if (!liveDc(d) || !text || length < 0) return 0;
    if (d->recording) {
        std::vector<int32_t> w = {x, y, length};
        // Whole words filled with zeros first, so the bytes after the text in the last word have a
        // fixed value. pictValid expects exactly this rounding.
        std::vector<int32_t> packed((length + 3) / 4, 0);
        std::memcpy(packed.data(), text, static_cast<size_t>(length));
        w.insert(w.end(), packed.begin(), packed.end());
        return recDraw(d, kOpText, w);
    }
    const PwlNobj fo = liveObj(d->st.font) ? d->st.font : nullptr;
    // In tenths of a degree, counter-clockwise; 900 stands the text upright. Qt turns clockwise
    // for positive angles, so the rotations below negate it.
    const int esc = fo ? fo->lf.escapement % 3600 : 0;
    if (d->page) {
        const QString s = pwl_qt_text(text, length);
        const QFontMetricsF fm(pwl_page_font(fontOf(d)), d->page->device);
        const QPointF at(x - d->st.ox, y - d->st.oy);
        return pwl_page_text(d, at, s, fontOf(d), esc,
                             QRectF(at, QSizeF(fm.horizontalAdvance(s), fm.ascent() + fm.descent())));
    }
    QImage* img = surface(d);
    if (!img) return 0;
    QString s = pwl_qt_text(text, length);
    QFont f = fontOf(d);
    QFontMetrics fm(f);
    int w = fm.horizontalAdvance(s), h = fm.ascent() + fm.descent();
    int dx = x - d->st.ox, dy = y - d->st.oy;
    // (x, y) is the cell's top-left corner. drawText wants the baseline, which is why the ascent
    // is added at each call below. An empty text keeps a cell one pixel wide.
    QRect cell(dx, dy, std::max(1, w), std::max(1, h));
    // A font with an escapement turns its text about the cell's top-left corner.
    QRect box = grow(cell, esc ? w + h : fm.maxWidth()) & QRect(0, 0, img->width(), img->height());
    if (box.isEmpty()) return 1;
    if (smoothCopy(d)) {
        // The glyphs blended onto the image; the opaque background first, as the exact way fills it.
        const QRegion clip = effectiveClip(d, *img) & QRegion(box);
        if (clip.isEmpty()) return 1;
        // Can open on the image because the call of surface above ended the shared painter; Qt
        // allows one active painter on a device at a time.
        QPainter p(img);
        p.setClipRegion(clip);
        if (d->st.bk_opaque && !esc) p.fillRect(cell, QColor(toQ(d->st.bk)));
        QFont smooth = f;
        smooth.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferMatch));
        p.setFont(smooth);
        p.setPen(QColor(toQ(d->st.text)));
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::Antialiasing, true);
        if (esc) {
            p.translate(dx, dy);
            p.rotate(-esc / 10.0);
            p.drawText(0, fm.ascent(), s);
        } else {
            p.drawText(dx, dy + fm.ascent(), s);
        }
        p.end();
        shown(d, clip.boundingRect());
        return 1;
    }
    // The exact way draws the glyphs apart from the image and copies the colours pixel by pixel,
    // so nothing is blended.
    QImage mask(box.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(f);
    p.setPen(Qt::white);
    if (esc) {
        p.translate(dx - box.left(), dy - box.top());
        p.rotate(-esc / 10.0);
        p.drawText(0, fm.ascent(), s);
    } else {
        p.drawText(dx - box.left(), dy - box.top() + fm.ascent(), s);
    }
    p.end();
    QRegion clip = effectiveClip(d, *img) & QRegion(box);
    for (const QRect& r : clip)
        for (int py = r.top(); py <= r.bottom(); ++py) {
            auto* line = reinterpret_cast<QRgb*>(img->scanLine(py));
            const uchar* m = mask.constScanLine(py - box.top());
            for (int px = r.left(); px <= r.right(); ++px) {
                // Half coverage decides between glyph and ground, so each pixel gets the pure text
                // colour, the pure background colour or nothing. Turned text has no upright cell
                // to fill and leaves the ground alone.
                if (m[px - box.left()] >= 128)
                    line[px] = toQ(d->st.text);
                else if (d->st.bk_opaque && !esc && cell.contains(px, py))
                    line[px] = toQ(d->st.bk);
            }
        }
    shown(d, clip.boundingRect());
    return 1;
}

// Fonts measured as the DC's device draws them: a print page by the outlines.
QFontMetrics metricsOf(PwlNdc d) {
    if (d->page) return QFontMetrics(pwl_page_font(fontOf(d)), d->page->device);
    return QFontMetrics(fontOf(d));
}

int textExtent(PwlNdc d, const char* text, int length, int* w, int* h) {
    if (!liveDc(d) || !text || length < 0) return 0;
    // Measures along the text's own direction; a font's escapement does not change the result.
    QFontMetrics fm = metricsOf(d);
    if (w) *w = fm.horizontalAdvance(pwl_qt_text(text, length));
    if (h) *h = fm.ascent() + fm.descent();
    return 1;
}

int textMetrics(PwlNdc d, PwlNativeTextMetrics* out) {
    if (!liveDc(d) || !out) return 0;
    QFontMetrics fm = metricsOf(d);
    out->ascent = fm.ascent();
    out->descent = fm.descent();
    out->height = fm.ascent() + fm.descent();
    out->external_leading = std::max(0, fm.leading());
    // The part of the line height beyond the font's nominal size: a height of 15 with a 13 pixel
    // font gives 2. Held at zero for fonts whose line is lower than their size.
    out->internal_leading = std::max(0, out->height - fontOf(d).pixelSize());
    out->ave_char_width = fm.averageCharWidth();
    return 1;
}

int charTrailing(PwlNdc d, unsigned char ch) {
    if (!liveDc(d)) return 0;
    QFontMetrics fm = metricsOf(d);
    // The space between the glyph's right edge and its advance. Qt gives a negative value for a
    // glyph that reaches past its advance.
    return fm.rightBearing(QChar(ch));
}

// Window surfaces: invalidating, painting now, scrolling.
std::map<PwlNwnd, QPointer<QWidget>>& widgetMap() {
    static std::map<PwlNwnd, QPointer<QWidget>> widgets;
    return widgets;
}
QPointer<QWidget>& widgetOf(PwlNwnd w) {
    // Creates an empty entry for an unknown window. The QPointer turns null by itself when the
    // widget is destroyed, so callers test it each time instead of keeping the pointer.
    return widgetMap()[w];
}

// The area awaiting repaint of each window: what was invalidated and has not
// been painted or validated since. Qt keeps its own pending area private.
std::map<PwlNwnd, QRegion>& pendingMap() {
    static std::map<PwlNwnd, QRegion> pending;
    return pending;
}

// The window being painted now (its drawing is shown at the paint's end).
PwlNwnd gPainting = nullptr;

// The part of each window's image drawn outside a paint and not shown yet.
std::map<PwlNwnd, QRegion>& shownMap() {
    static std::map<PwlNwnd, QRegion> drawn;
    return drawn;
}

QRect wholeArea(PwlNwnd w) {
    auto it = gImages.find(w);
    if (it != gImages.end() && !it->second.isNull())
        return QRect(0, 0, it->second.width(), it->second.height());
    // No image yet, so there is no size to go by; a square as large as the largest bitmap stands
    // for everything.
    return QRect(0, 0, 30000, 30000);
}

void invalidateRect(PwlNwnd w, int hasRect, int l, int t, int r, int b) {
    if (!pwl_native_driver()->is_window(w)) return;
    // The pending area is cut to the image, so a rectangle given too large does not leave parts
    // that no paint would clear.
    if (hasRect && r > l && b > t)
        pendingMap()[w] |= QRegion(l, t, r - l, b - t) & QRegion(wholeArea(w));
    else if (!hasRect)
        pendingMap()[w] = QRegion(wholeArea(w));
    QWidget* widget = widgetOf(w).data();
    if (widget && hasRect && r > l && b > t)
        widget->update(l, t, r - l, b - t);
    else
        pwl_native_driver()->invalidate(w);
}

void shown(PwlNdc d, const QRect& box) {
    PwlNwnd w = d->window;
    // Leaves out memory DCs, which have no window, and drawing within the window's own paint,
    // which present copies to the screen at the end.
    if (!w || w == gPainting || box.isEmpty()) return;
    // What the program draws on a window outside its paint reaches the
    // screen as it would on a native window, without another paint message.
    shownMap()[w] |= box;
    // Looked up with find, since widgetOf would add an empty entry for a window that has not been
    // painted yet. Such a window is reached through the driver instead.
    auto it = widgetMap().find(w);
    if (it != widgetMap().end() && it->second)
        it->second->update(box);
    else
        pwl_native_driver()->invalidate(w);
}

// Takes the rectangle, or everything, off the pending area. pwl_native_draw_painting calls it for
// the part about to be painted.
void validateRect(PwlNwnd w, int hasRect, int l, int t, int r, int b) {
    auto it = pendingMap().find(w);
    if (it == pendingMap().end()) return;
    if (!hasRect)
        pendingMap().erase(it);
    else if (r > l && b > t)
        it->second -= QRegion(l, t, r - l, b - t);
}

int updateRegion(PwlNwnd w, PwlNobj out) {
    if (!pwl_native_driver()->is_window(w)) return PWLN_CLIP_ERROR;
    auto it = pendingMap().find(w);
    // Cut again to the image as it is now, because the window may have become smaller since the
    // area was invalidated.
    QRegion area = it == pendingMap().end() ? QRegion() : it->second & QRegion(wholeArea(w));
    if (out) {
        if (!liveObj(out) || out->kind != PWLN_OBJ_REGION) return PWLN_CLIP_ERROR;
        out->region = area;
    }
    if (area.isEmpty()) return PWLN_CLIP_NONE;
    return area.rectCount() > 1 ? PWLN_CLIP_COMPLEX : PWLN_CLIP_SIMPLE;
}

void updateNow(PwlNwnd w) {
    if (!pwl_native_driver()->is_window(w)) return;
    QWidget* widget = widgetOf(w).data();
    if (!widget) return;
    // Only what awaits repaint (or awaits showing) is painted now, as a
    // native window would: a scroll then redraws only the uncovered band.
    QRegion area;
    auto p = pendingMap().find(w);
    if (p != pendingMap().end()) area |= p->second;
    auto s = shownMap().find(w);
    if (s != shownMap().end()) area |= s->second;
    // repaint works at once, before this call returns, where update would wait for the event loop.
    // With nothing pending no paint takes place.
    if (!area.isEmpty()) widget->repaint(area);
}

int scrollE(PwlNwnd w, int l, int t, int r, int b, int dx, int dy) {
    smoothEnd();
    auto it = gImages.find(w);
    if (it == gImages.end() || !pwl_native_driver()->is_window(w)) return 0;
    QImage& img = it->second;
    QRect area = QRect(l, t, r - l, b - t) & QRect(0, 0, img.width(), img.height());
    if (area.isEmpty()) return 1;
    // The part of the area that receives existing pixels. For rows 0 to 99 and dy = -10 these are
    // rows 0 to 89, read from 10 to 99, and rows 90 to 99 are left uncovered.
    QRect moved = area.translated(dx, dy) & area;
    if (!moved.isEmpty()) {
        if (img.depth() >= 8) {
            // Whole rows of pixels at a time, in the order that never reads a row already overwritten.
            const int bytes = img.depth() / 8;
            const qsizetype stride = img.bytesPerLine();
            uchar* bits = img.bits();
            const std::size_t run = static_cast<std::size_t>(moved.width()) * static_cast<std::size_t>(bytes);
            // Row y is read from y - dy. Moving down, the copy starts at the bottom, so the rows
            // above are still unchanged when their turn comes; moving up it starts at the top.
            const int first = dy > 0 ? moved.bottom() : moved.top(),
                      last = dy > 0 ? moved.top() : moved.bottom();
            const int step = dy > 0 ? -1 : 1;
            for (int y = first;; y += step) {
                uchar* to = bits + y * stride + moved.left() * bytes;
                const uchar* from = bits + (y - dy) * stride + (moved.left() - dx) * bytes;
                // memmove, because with dy = 0 source and target lie in the same row and overlap.
                std::memmove(to, from, run);
                if (y == last) break;
            }
        } else {
            // Pixels of less than a byte cannot be moved by whole bytes, so they are drawn from a
            // copy, which cannot be overwritten while it is read.
            const QImage copy = img.copy(area);
            QPainter p(&img);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(moved.topLeft(), copy, moved.translated(-dx - area.left(), -dy - area.top()));
        }
    }
    // The moved pixels reach the screen as they are; only the band that came into view is painted.
    if (!moved.isEmpty()) {
        shownMap()[w] |= moved;
        if (QWidget* widget = widgetOf(w).data()) widget->update(moved);
    }
    QRegion uncovered = QRegion(area) - QRegion(moved);
    // Goes the way of any invalidation, so the uncovered band joins the pending area and updateNow
    // finds it there.
    for (const QRect& u : uncovered) invalidateRect(w, 1, u.left(), u.top(), u.right() + 1, u.bottom() + 1);
    if (uncovered.isEmpty()) pwl_native_driver()->invalidate(w);
    return 1;
}

PwlNdc recordDc(int l, int t, int r, int b) {
    if (r <= l || b <= t) return nullptr;
    auto* d = new PwlNativeDc_;
    gDcs.insert(d);
    resetDc(d);
    d->recording = true;
    // The window origin starts at the frame's corner, so device pixel (0, 0) stands for that
    // corner while the picture is recorded.
    d->st.ox = l;
    d->st.oy = t;
    // The header: the mark, the total length and the frame. The length stays 0 until closeRecord
    // or recordSnapshot fills it in, and pictValid refuses a list without it.
    d->rec = {kPictMagic, 0, l, t, r, b};
    return d;
}

// Ends the recording: the records move into the picture and the DC is deleted, so its handle is no
// longer valid after a successful call.
PwlNobj closeRecord(PwlNdc d) {
    if (!liveDc(d) || !d->recording) return nullptr;
    PwlNobj o = newObj(PWLN_OBJ_PICTURE);
    o->records = std::move(d->rec);
    o->records[1] = static_cast<int32_t>(o->records.size());
    deleteDc(d);
    return o;
}

// Without a buffer it returns the size in bytes, as bitmapBits does; too small a buffer gets 0 and
// no data.
int pictureBytes(PwlNobj o, void* out, int size) {
    if (!liveObj(o) || o->kind != PWLN_OBJ_PICTURE) return 0;
    int need = static_cast<int>(o->records.size() * sizeof(int32_t));
    if (!out) return need;
    if (size < need) return 0;
    std::memcpy(out, o->records.data(), static_cast<size_t>(need));
    return need;
}

PwlNobj createPicture(const void* bytes, size_t size) {
    if (!bytes || size % 4 || size < kPictHeader * 4 || size > static_cast<size_t>(kPictMaxBytes))
        return nullptr;
    // Copied into a list of whole words first, so the caller's bytes need no alignment. The check
    // runs before an object is made, and a damaged list leaves nothing behind.
    std::vector<int32_t> r(size / 4);
    std::memcpy(r.data(), bytes, size);
    if (!pictValid(r)) return nullptr;
    PwlNobj o = newObj(PWLN_OBJ_PICTURE);
    o->records = std::move(r);
    return o;
}

// Where a picture's coordinates land: target = coordinate x scale + shift,
// from the picture's mapping (window onto viewport) and the frame onto the
// destination.
struct PlayXf {
    double fx = 1, fy = 1, fl = 0, ft = 0, dl = 0, dt = 0;  // frame onto the destination
    double mx = 1, my = 1, wx = 0, wy = 0, vx = 0, vy = 0;  // window onto viewport
    // The combined scale, for lengths such as font and corner sizes, where the shifts play no
    // part.
    double sx() const { return mx * fx; }
    double sy() const { return my * fy; }
    // Held within a billion, so that sums of coordinates stay in range.
    static int fit(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9))); }
    // First the picture's own mapping, then the frame. With a frame from 10 to 110 laid over 0 to
    // 200, fl is 10 and fx is 2, so x = 60 lands on (60 - 10) * 2 = 100.
    int X(double x) const { return fit(((x - wx) * mx + vx - fl) * fx + dl); }
    int Y(double y) const { return fit(((y - wy) * my + vy - ft) * fy + dt); }
    bool unit() const { return sx() == 1 && sy() == 1; }
};

// A length other than zero stays at least one, with its sign: 1 at a scale of 0.2 rounds to 0 and
// becomes 1, and -1 stays -1. For a font height the sign says how the number is read, and zero
// would mean the default size.
int scaledLength(int v, double s) {
    if (v == 0) return 0;
    long n = std::lround(v * s);
    if (n == 0) n = v > 0 ? 1 : -1;
    return static_cast<int>(std::clamp<long>(n, -1000000, 1000000));
}

int playRecords(PwlNdc d, PwlNobj o, int l, int t, int r, int b, PlayXf xf) {
    if (!liveDc(d) || d->recording || !liveObj(o) || o->kind != PWLN_OBJ_PICTURE || !pictValid(o->records))
        return 0;
    const std::vector<int32_t>& rec = o->records;
    // Everything the records change in the DC's state is undone by the restoreDc at the end, so
    // the caller gets its pen, clip and position back.
    int id = saveDc(d);
    int ox = d->st.ox, oy = d->st.oy;
    PwlNobj dest = createRectRegion(l - ox, t - oy, r - ox, b - oy);
    selectClip(d, dest, PWLN_RGN_AND);
    // Objects made for state records stay selected for a while, and the calls after them need
    // them. They are collected here and deleted once the DC has let them go.
    std::vector<PwlNobj> made;
    std::vector<int32_t> pts;
    const double penScale = (std::fabs(xf.sx()) + std::fabs(xf.sy())) / 2;
    // Maps n words as alternating x and y values into a new list; the records themselves stay as
    // they are and can be played again.
    auto box = [&](const int32_t* a, int n) {
        std::vector<int32_t> v(a, a + n);
        for (int k = 0; k + 1 < n; k += 2) v[k] = xf.X(a[k]), v[k + 1] = xf.Y(a[k + 1]);
        return v;
    };
    // Steps by the length in each record. pictValid has made sure that these lengths lead exactly
    // to the end of the list.
    for (size_t i = kPictHeader; i < rec.size(); i += static_cast<size_t>(rec[i + 1])) {
        const int32_t* a = &rec[i + 2];
        switch (rec[i]) {
            case kOpState: {
                // One pen width has to serve both directions, so the mean of the two scales is
                // used: 2 and 1 give 1.5, and a width of 4 becomes 6. Widths above zero stay
                // between 1 and 4096.
                int width = a[1] > 0 ? std::clamp(scaledLength(a[1], penScale), 1, 4096) : a[1];
                PwlNobj pen = createPen(a[0], width, static_cast<uint32_t>(a[2]));
                PwlNobj br = a[3] == PWLN_BS_NULL
                                 ? stockObj(PWLN_STOCK_NULL_BRUSH)
                                 : createBrush(a[3] == PWLN_BS_HATCHED ? PWLN_BS_HATCHED : PWLN_BS_SOLID,
                                               a[4], static_cast<uint32_t>(a[5]), nullptr);
                PwlNobj font = stockObj(PWLN_STOCK_SYSTEM_FONT);
                if (a[12]) {
                    PwlNativeLogFont lf;
                    std::memcpy(&lf, a + 13, sizeof lf);
                    lf.face[31] = 0;
                    if (!xf.unit()) {
                        lf.height = scaledLength(lf.height, std::fabs(xf.sy()));
                        lf.width = scaledLength(lf.width, std::fabs(xf.sx()));
                    }
                    // Sizes beyond any surface are held to one.
                    lf.height = std::clamp(lf.height, -4096, 4096);
                    lf.width = std::clamp(lf.width, -4096, 4096);
                    // If no font can be made the system font chosen above stays in place, so the
                    // text is still drawn.
                    if (PwlNobj f = createFont(&lf)) font = f;
                }
                for (PwlNobj x : {pen, br, font}) {
                    if (!x) continue;
                    selectObj(d, x);
                    if (!x->stock) made.push_back(x);
                }
                setRop2(d, a[6]);
                d->st.bk_opaque = a[7] ? 1 : 0;
                d->st.bk = static_cast<uint32_t>(a[8]) & 0xffffff;
                d->st.text = static_cast<uint32_t>(a[9]) & 0xffffff;
                // Recorded in logical units, so the pattern lands where it would have.
                d->st.bx = xf.X(a[10]) - d->st.ox;
                d->st.by = xf.Y(a[11]) - d->st.oy;
                break;
            }
            case kOpMoveTo:
                moveTo(d, xf.X(a[0]), xf.Y(a[1]));
                break;
            case kOpLineTo:
                lineTo(d, xf.X(a[0]), xf.Y(a[1]));
                break;
            case kOpPolyline:
            case kOpPolygon:
                pts = box(a + 1, 2 * a[0]);
                if (rec[i] == kOpPolyline)
                    polylineE(d, pts.data(), a[0]);
                else
                    polygonE(d, pts.data(), a[0]);
                break;
            case kOpRect:
                rectangleE(d, xf.X(a[0]), xf.Y(a[1]), xf.X(a[2]), xf.Y(a[3]));
                break;
            case kOpEllipse:
                ellipseE(d, xf.X(a[0]), xf.Y(a[1]), xf.X(a[2]), xf.Y(a[3]));
                break;
            case kOpRoundRect:
                roundRectE(d, xf.X(a[0]), xf.Y(a[1]), xf.X(a[2]), xf.Y(a[3]), scaledLength(a[4], xf.sx()),
                           scaledLength(a[5], xf.sy()));
                break;
            case kOpPie:
            case kOpArc:
                pts = box(a, 8);
                if (rec[i] == kOpPie)
                    pieE(d, pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], pts[6], pts[7]);
                else
                    arcE(d, pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], pts[6], pts[7]);
                break;
            case kOpInvert:
                invertRect(d, xf.X(a[0]), xf.Y(a[1]), xf.X(a[2]), xf.Y(a[3]));
                break;
            case kOpText:
                textOut(d, xf.X(a[0]), xf.Y(a[1]), reinterpret_cast<const char*>(a + 3), a[2]);
                break;
            case kOpClip: {
                d->st.clip = dest->region;
                d->st.has_clip = true;
                if (a[0]) {
                    int cl = xf.X(a[1]), ct = xf.Y(a[2]), cr = xf.X(a[3]), cb = xf.Y(a[4]);
                    PwlNobj c = createRectRegion(std::min(cl, cr) - d->st.ox, std::min(ct, cb) - d->st.oy,
                                                 std::max(cl, cr) - d->st.ox, std::max(ct, cb) - d->st.oy);
                    d->st.clip &= c->region;
                    // The clip has taken its copy of the area, so the helper region can go at
                    // once.
                    deleteObject(c);
                }
                break;
            }
            case kOpFillRect: {
                PwlNobj br = createBrush(a[4] == PWLN_BS_HATCHED ? PWLN_BS_HATCHED
                                         : a[4] == PWLN_BS_NULL  ? PWLN_BS_NULL
                                                                 : PWLN_BS_SOLID,
                                         a[5], static_cast<uint32_t>(a[6]), nullptr);
                if (br && a[4] != PWLN_BS_NULL)
                    fillRect(d, xf.X(a[0]), xf.Y(a[1]), xf.X(a[2]), xf.Y(a[3]), br);
                // fillRect borrows the brush without selecting it, so it can be deleted right away
                // and need not wait in `made`.
                deleteObject(br);
                break;
            }
            case kOpBitmap: {
                int x0 = xf.X(a[0]), y0 = xf.Y(a[1]);
                // Both corners are mapped and the size is their difference, so neighbouring
                // transfers share an edge and rounding leaves no gap between them. The sums are
                // made in double, where two large words cannot overflow.
                int x1 = xf.X(static_cast<double>(a[0]) + a[2]), y1 = xf.Y(static_cast<double>(a[1]) + a[3]);
                if (x1 < x0) std::swap(x0, x1);
                if (y1 < y0) std::swap(y0, y1);
                if (!a[7]) {
                    stretchBlt(d, x0, y0, x1 - x0, y1 - y0, nullptr, 0, 0, 0, 0, static_cast<uint32_t>(a[6]));
                    break;
                }
                // The pixels in the record have the layout createBitmap reads, four bytes each
                // without padding. A memory DC then makes them a source like any other.
                PwlNobj bmp = createBitmap(a[4], a[5], 32, a + 8, a[4] * 4);
                PwlNdc mem = memoryDc(nullptr);
                if (bmp && selectObj(mem, bmp))
                    stretchBlt(d, x0, y0, x1 - x0, y1 - y0, mem, 0, 0, a[4], a[5],
                               static_cast<uint32_t>(a[6]));
                // The DC goes first: it holds the bitmap, and deleteObject would refuse a bitmap
                // still selected.
                deleteDc(mem);
                deleteObject(bmp);
                break;
            }
            case kOpMapping:
                // Changes the transform for the records that follow. xf is this call's own copy,
                // so the next play starts afresh. A window extent of 200 on a viewport extent of
                // 100 gives a scale of 0.5.
                xf.wx = a[0], xf.wy = a[1], xf.vx = a[4], xf.vy = a[5];
                xf.mx = static_cast<double>(a[6]) / a[2];
                xf.my = static_cast<double>(a[7]) / a[3];
                break;
        }
    }
    // Restoring comes before the deletions, because objects still selected in the DC cannot be
    // deleted.
    restoreDc(d, id);
    deleteObject(dest);
    for (PwlNobj x : made) deleteObject(x);
    return 1;
}

// Plays a picture with its frame's top-left on (l, t), clipped to (l, t, r, b).
int playPicture(PwlNdc d, PwlNobj o, int l, int t, int r, int b) {
    if (!liveObj(o) || o->kind != PWLN_OBJ_PICTURE || o->records.size() < kPictHeader) return 0;
    PlayXf xf;
    xf.fl = o->records[2], xf.ft = o->records[3];
    xf.dl = l, xf.dt = t;
    return playRecords(d, o, l, t, r, b, xf);
}

// Plays a picture with its frame stretched over (l, t, r, b).
int playPictureInto(PwlNdc d, PwlNobj o, int l, int t, int r, int b) {
    if (!liveObj(o) || o->kind != PWLN_OBJ_PICTURE || o->records.size() < kPictHeader || r <= l || b <= t)
        return 0;
    const std::vector<int32_t>& h = o->records;
    // A frame without width or height has no scale: the divisions below would be by zero.
    if (h[4] <= h[2] || h[5] <= h[3]) return 0;
    PlayXf xf;
    xf.fl = h[2], xf.ft = h[3];
    xf.dl = l, xf.dt = t;
    // Turned into double before subtracting, so frame corners far apart do not overflow an int.
    xf.fx = (static_cast<double>(r) - l) / (static_cast<double>(h[4]) - h[2]);
    xf.fy = (static_cast<double>(b) - t) / (static_cast<double>(h[5]) - h[3]);
    return playRecords(d, o, l, t, r, b, xf);
}

// A copy of the records so far, with its own length filled in. The DC goes on recording and the
// snapshot does not change with it.
PwlNobj recordSnapshot(PwlNdc d) {
    if (!liveDc(d) || !d->recording) return nullptr;
    PwlNobj o = newObj(PWLN_OBJ_PICTURE);
    o->records = d->rec;
    o->records[1] = static_cast<int32_t>(o->records.size());
    return o;
}

// The records after this are in window units, scaled onto the viewport.
int recordMapping(PwlNdc d, const int32_t* m) {
    // m holds eight words: window origin and extent, then viewport origin and extent. Zero extents
    // are refused here because pictValid would refuse the whole picture for them.
    if (!liveDc(d) || !d->recording || !m || !m[2] || !m[3] || !m[6] || !m[7]) return 0;
    recWords(d, kOpMapping, std::vector<int32_t>(m, m + 8));
    // Clips and brush origins are recorded with the window origin added, so it has to follow the
    // new mapping for the records that come after.
    d->st.ox = m[0];
    d->st.oy = m[1];
    return 1;
}

// Colour rows laid over the surface with their alpha; a picture keeps them opaque.
int blendArgb(PwlNdc d, int x, int y, int w, int h, const uint32_t* px, int stride) {
    // stride counts pixels, not bytes, and must be at least w.
    if (!liveDc(d) || w <= 0 || h <= 0 || !px || stride < w) return 0;
    if (d->recording) {
        if (int64_t{w} * h > kPictMaxBitmapPixels) return 0;
        std::vector<int32_t> words = {x, y, w, h, w, h, static_cast<int32_t>(0x00CC0020), 1};
        words.reserve(words.size() + static_cast<size_t>(w) * h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const uint32_t v = px[static_cast<size_t>(j) * stride + i];
                // A record has no alpha: a fully transparent pixel becomes white, and any other
                // keeps its colour at full strength.
                words.push_back(static_cast<int32_t>((v >> 24) ? v & 0xffffff : 0xffffff));
            }
        return recDraw(d, kOpBitmap, words);
    }
    if (d->page) {
        const QImage in(reinterpret_cast<const uchar*>(px), w, h, static_cast<qsizetype>(stride) * 4,
                        QImage::Format_ARGB32);
        return pwl_page_blend(d, QRectF(x - d->st.ox, y - d->st.oy, w, h), in);
    }
    QImage* out = surface(d);
    if (!out) return 0;
    const QRect box = QRect(x - d->st.ox, y - d->st.oy, w, h) & QRect(0, 0, out->width(), out->height());
    const QRegion clip = effectiveClip(d, *out) & QRegion(box);
    if (clip.isEmpty()) return 1;
    // Wraps the caller's pixels without copying them, so they must stay in place until drawImage
    // is done; the image ends with this call.
    const QImage in(reinterpret_cast<const uchar*>(px), w, h, static_cast<qsizetype>(stride) * 4,
                    QImage::Format_ARGB32);
    QPainter p(out);
    p.setClipRegion(clip);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(x - d->st.ox, y - d->st.oy, in);
    p.end();
    shown(d, clip.boundingRect());
    return 1;
}

int placeArgb(PwlNdc d, int x, int y, int w, int h, const uint32_t* px, int pw, int ph, int stride) {
    if (!liveDc(d) || !d->page) return 0;
    // Without pixels the call merely answers whether the DC is bound to a page.
    if (!px) return 1;
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0 || stride < pw) return 0;
    // The pixels measure pw by ph and are laid over w by h logical units, so they may be scaled;
    // blendArgb has one size for both.
    const QImage in(reinterpret_cast<const uchar*>(px), pw, ph, static_cast<qsizetype>(stride) * 4,
                    QImage::Format_ARGB32);
    return pwl_page_blend(d, QRectF(x - d->st.ox, y - d->st.oy, w, h), in);
}

// Filled by position, so the order must match the members of PwlNativeDrawDriver. Several entries
// share a signature, and two of those exchanged would compile without a warning.
PwlNativeDrawDriver gDraw = {
    windowDc,
    memoryDc,
    deleteDc,
    isDc,
    dcWindow,
    getPixel,
    setPixel,
    surfaceSize,
    stockObj,
    createPen,
    createBrush,
    createFont,
    createBitmap,
    createRectRegion,
    deleteObject,
    objectKind,
    isStock,
    selectObj,
    selectedObj,
    bitmapDescribe,
    bitmapBits,
    setRop2,
    getRop2,
    setBkMode,
    setBkColor,
    setTextColor,
    setBrushOrigin,
    setWindowOrigin,
    getWindowOrigin,
    saveDc,
    restoreDc,
    moveTo,
    currentPos,
    selectClip,
    getClipBox,
    hasClip,
    setSystemClip,
    combineRegion,
    rectInRegion,
    regionBox,
    beginPath,
    endPath,
    pathToRegion,
    lineTo,
    polylineE,
    polygonE,
    rectangleE,
    ellipseE,
    roundRectE,
    pieE,
    arcE,
    invertRect,
    fillRect,
    bitBlt,
    stretchBlt,
    textOut,
    textExtent,
    textMetrics,
    charTrailing,
    invalidateRect,
    updateNow,
    scrollE,
    validateRect,
    updateRegion,
    recordDc,
    closeRecord,
    pictureBytes,
    createPicture,
    playPicture,
    playPictureInto,
    recordMapping,
    recordSnapshot,
    blendArgb,
    setSmooth,
    placeArgb,
};

}  // namespace

PwlNativeDrawDriver* pwl_native_draw_driver() {
    return &gDraw;
}

int pwl_native_draw_bind_page(PwlNdc dc, QPainter* painter, QPaintDevice* device, int width, int height) {
    if (!liveDc(dc)) return 0;
    // An earlier binding is dropped first, so the call can bind anew. With a null painter or
    // device it ends there and leaves the DC unbound.
    delete dc->page;
    dc->page = nullptr;
    if (!painter || !device) return 1;
    dc->page = new PwlNativePage;
    dc->page->painter = painter;
    dc->page->device = device;
    dc->page->box = QRect(0, 0, std::max(1, width), std::max(1, height));
    // Device pixels for each screen pixel at 96 to the inch: 300 dots give 3.125. A coarser device
    // is held at 1.
    dc->page->screenScale = std::max(1.0, device->logicalDpiX() / 96.0);
    return 1;
}

void pwl_native_draw_present(PwlNwnd w, void* widget) {
    auto* target = static_cast<QWidget*>(widget);
    if (!target) return;
    // The first paint makes the widget known to this code; from then on shown, scrollE and
    // updateNow can address it directly.
    widgetOf(w) = target;
    smoothEnd();
    auto it = gImages.find(w);
    QPainter p(target);
    if (it == gImages.end()) {
        // Nothing drawn by the program (a dialog, say): the window's own
        // background, never whatever the surface held.
        p.fillRect(target->rect(), target->palette().window());
        return;
    }
    p.drawImage(0, 0, it->second);
}

// To be called before the program paints the area, with pwl_native_draw_painted after it. The area
// leaves both the pending and the drawn lists, as this paint will bring it to the screen.
void pwl_native_draw_painting(PwlNwnd w, int l, int t, int r, int b) {
    validateRect(w, 1, l, t, r, b);
    auto it = shownMap().find(w);
    if (it != shownMap().end()) it->second -= QRegion(l, t, r - l, b - t);
    // Until the paint ends shown() ignores this window, so drawing inside a paint does not ask for
    // another one.
    gPainting = w;
}

void pwl_native_draw_painted(PwlNwnd w) {
    // Compared first, so that the end of one window's paint does not cancel the mark of another
    // begun since.
    if (gPainting == w) gPainting = nullptr;
}

// Returns 0 if the whole area can be copied from the image without a paint, otherwise 1 with the
// bounds of the rest in box. With everything drawn but a pending band from row 80 to 100, box gets
// that band.
int pwl_native_draw_show_part(PwlNwnd w, int l, int t, int r, int b, int box[4]) {
    const QRect area(l, t, std::max(0, r - l), std::max(0, b - t));
    QRegion rest(area);
    smoothEnd();
    auto it = shownMap().find(w);
    auto image = gImages.find(w);
    if (it != shownMap().end() && image != gImages.end() && !area.isEmpty()) {
        // Only what the program drew, nothing it asked to repaint and nothing the image does not hold yet.
        QRegion ready =
            QRegion(area) & it->second & QRegion(0, 0, image->second.width(), image->second.height());
        auto pending = pendingMap().find(w);
        if (pending != pendingMap().end()) ready -= pending->second;
        // Counted as shown from here on, so the caller has to copy these pixels to the screen
        // itself.
        it->second -= ready;
        rest -= ready;
    }
    const QRect left = rest.boundingRect();
    box[0] = left.left();
    box[1] = left.top();
    box[2] = left.right() + 1;
    box[3] = left.bottom() + 1;
    return rest.isEmpty() ? 0 : 1;
}

void pwl_native_draw_copy_part(PwlNwnd w, void* painter, int x, int y, int width, int height) {
    auto* p = static_cast<QPainter*>(painter);
    smoothEnd();
    auto it = gImages.find(w);
    if (!p || it == gImages.end() || width <= 0 || height <= 0) return;
    // Image and painter use the same coordinates, so the part is drawn at its own place. What lies
    // beyond the image is left as the painter had it.
    const QRect part = QRect(x, y, width, height) & QRect(0, 0, it->second.width(), it->second.height());
    if (!part.isEmpty()) p->drawImage(part.topLeft(), it->second, part);
}

void pwl_native_draw_forget(PwlNwnd w) {
    if (gPainting == w) gPainting = nullptr;
    shownMap().erase(w);
    pendingMap().erase(w);
    // Comes before the erase, since the shared painter may be open on the image that is freed
    // there.
    smoothEnd();
    gImages.erase(w);
    widgetMap().erase(w);
    for (PwlNdc d : gDcs)
        if (d->window == w) d->window = nullptr;  // the DC stays valid but draws nowhere
}
