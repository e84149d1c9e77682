#pragma once
// Inside the toolkit's library: the records behind the drawing handles of
// native_draw.h, shared by the file that rasterises onto images
// (native_draw_qt.cpp) and the one that draws a print job's pages in vectors
// (native_page_qt.cpp).
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "platform/native/native_draw.h"

class QPainter;
class QPaintDevice;

struct PwlNativeGdiObject_ {
    int kind = 0;
    bool stock = false;
    int style = 0, width = 1;  // pens
    uint32_t color = 0;
    int brush_kind = 0, hatch = 0;  // brushes
    QImage pattern;                 // pattern brushes (8 by 8 or larger, 1 or 32 bits)
    PwlNativeLogFont lf{};
    QFont font;
    bool system_font = false;
    QImage image;  // bitmaps: Format_RGB32, or Format_Mono for 1 bit
    QRegion region;
    std::vector<int32_t> records;  // pictures: header and records, as in their byte form
    int selected = 0;              // how many DCs hold it
};

// What SaveDC keeps; part of the DC the header declares, so not file-local.
struct PwlNativeDcState {
    PwlNobj pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
    int rop2 = PWLN_R2_COPYPEN;
    int bk_opaque = 1;
    uint32_t bk = 0xffffff, text = 0;
    int bx = 0, by = 0;  // brush origin
    int ox = 0, oy = 0;  // window origin
    int cx = 0, cy = 0;  // current position
    bool has_clip = false;
    QRegion clip;
    bool smooth = false;  // shapes and text copied with anti-aliasing
};

// A print job's page that a DC draws onto: the painter of the job's device,
// the page in device units, and what the painter was last set to clip.
struct PwlNativePage {
    QPainter* painter = nullptr;
    QPaintDevice* device = nullptr;
    QRect box;
    double screenScale = 1;  // device units of one screen pixel: patterns and dashes keep their look
    bool clipping = false;
    QRegion clip;
};

struct PwlNativeDc_ {
    PwlNwnd window = nullptr;
    PwlNativeDcState st;
    std::vector<PwlNativeDcState> saved;
    bool has_system = false;
    QRegion system;
    bool in_path = false, path_done = false;
    QPainterPath path;
    bool recording = false;  // a picture DC: every call becomes a record
    std::vector<int32_t> rec;
    PwlNativePage* page = nullptr;  // set while the DC draws a print page
    std::vector<QPoint> ring;       // a smooth polygon's points, reused from one to the next
};

// Binds a DC to a print page (the painter active on the job's device), so
// that what it draws goes onto the page as shapes, text and images; a null
// painter ends the binding. 0 for a dead DC.
int pwl_native_draw_bind_page(PwlNdc dc, QPainter* painter, QPaintDevice* device, int width, int height);

// The window layer's dots (3 on, 3 off) or dashes (18 on, 6 off) on a pen,
// `unit` pen widths to one step, with flat ends.
inline void pwl_qt_set_dashes(QPen* pen, int style, double unit) {
    if (style == PWLN_PS_DOT)
        pen->setDashPattern({3 * unit, 3 * unit});
    else
        pen->setDashPattern({18 * unit, 6 * unit});
    pen->setCapStyle(Qt::FlatCap);
}

// ---- drawing on a bound page (native_page_qt.cpp) ----------------------------
// Coordinates are device units. Each gives 1 when it drew or had nothing to
// draw. The raster operations that need the page's pixels (inverting,
// exclusive-or feedback) draw nothing on a page.

// Fills `fill` with the brush (when `filled`) and strokes `outline` with the pen.
int pwl_page_shape(PwlNdc d, const QPainterPath& fill, bool filled, const QPainterPath& outline, PwlNobj pen,
                   PwlNobj brush);
// Fills a rectangle with a brush, whatever the raster operation.
int pwl_page_fill(PwlNdc d, const QRectF& r, PwlNobj brush);
// Text with its top-left at `at`, turned by `escapement` tenths of a degree;
// an opaque background fills `cell` first.
int pwl_page_text(PwlNdc d, const QPointF& at, const QString& text, const QFont& font, int escapement,
                  const QRectF& cell);
// A transfer: `source` of an image (null: the brush or a constant alone)
// into `target`, by the three-operand raster operation's index.
int pwl_page_transfer(PwlNdc d, const QRectF& target, const QImage* image, const QRectF& source,
                      unsigned index);
// Pixels with their alpha laid over the page, scaled to `target`.
int pwl_page_blend(PwlNdc d, const QRectF& target, const QImage& argb);
// The font as the page's device measures and draws it.
QFont pwl_page_font(const QFont& font);
