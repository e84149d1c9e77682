// Drawing onto a print job's page in vectors: a DC bound to the job's
// painter hands each primitive to the device as what it is, so a PDF keeps
// its text as text in embedded fonts, its lines and regions as paths and its
// images at their own resolution. The page has no pixels to read back: the
// raster operations that need what lies under them (inverting, the
// exclusive-or of feedback) draw nothing here, and those that leave the
// page unchanged for one colour (merging with black, masking with white)
// draw their other colours as they are, that one left out: the window
// layer's see-through pattern fills and transparent bitmaps come out so.
#include <QBrush>
#include <QColor>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <algorithm>

#include "platform/native/native_draw_qt.h"

namespace {

// How a line raster operation draws on a page.
struct PageInk {
    bool draws = false;
    bool invert = false;  // the colours inverted
    bool keepsOne = false;
    uint32_t kept = 0;  // the colour that leaves the page as it is
};

PageInk pageInk(PwlNdc d) {
    PageInk k;
    switch (d->st.rop2) {
        case PWLN_R2_COPYPEN:
            k.draws = true;
            break;
        case PWLN_R2_NOTCOPYPEN:
            k.draws = k.invert = true;
            break;
        case PWLN_R2_MERGEPEN:
            k.draws = k.keepsOne = true;
            k.kept = 0;
            break;
        case PWLN_R2_MASKPEN:
            k.draws = k.keepsOne = true;
            k.kept = 0xffffff;
            break;
        default:
            break;
    }
    return k;
}

bool pageKept(const PageInk& k, uint32_t c) {
    return k.keepsOne && (c & 0xffffff) == k.kept;
}

QColor pageColour(uint32_t c, bool invert) {
    if (invert) c = ~c;
    return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                  static_cast<int>((c >> 16) & 0xff));
}

// Sets the painter's clip to the DC's (the page, the system clip, the DC's
// own); false when nothing of the page is left to draw on. The clip is given
// to the painter only when it changes, which keeps the file small.
bool pageClip(PwlNdc d) {
    PwlNativePage* pg = d->page;
    QRegion r(pg->box);
    if (d->has_system) r &= d->system;
    if (d->st.has_clip) r &= d->st.clip;
    if (r.isEmpty()) return false;
    if (r == QRegion(pg->box)) {
        if (pg->clipping) pg->painter->setClipping(false);
        pg->clipping = false;
    } else if (!pg->clipping || pg->clip != r) {
        pg->painter->setClipRegion(r);
        pg->clipping = true;
        pg->clip = r;
    }
    return true;
}

QPen pagePen(PwlNdc d, PwlNobj pen, const PageInk& ink) {
    if (!pen || pen->style == PWLN_PS_NULL || pageKept(ink, pen->color)) return QPen(Qt::NoPen);
    QPen p(pageColour(pen->color, ink.invert));
    const double width = std::max(1, pen->width);
    p.setWidthF(width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    if (pen->style == PWLN_PS_DOT || pen->style == PWLN_PS_DASH) {
        // The screen's dashes in screen pixels, as long on paper; the pattern counts pen widths.
        pwl_qt_set_dashes(&p, pen->style, d->page->screenScale / width);
    }
    return p;
}

Qt::BrushStyle hatchStyle(int hatch) {
    switch (hatch) {
        case PWLN_HS_HORIZONTAL:
            return Qt::HorPattern;
        case PWLN_HS_VERTICAL:
            return Qt::VerPattern;
        case PWLN_HS_FDIAGONAL:
            return Qt::FDiagPattern;
        case PWLN_HS_BDIAGONAL:
            return Qt::BDiagPattern;
        case PWLN_HS_CROSS:
            return Qt::CrossPattern;
        default:
            return Qt::DiagCrossPattern;
    }
}

QImage pageWithout(const QImage& in, QRgb colour);

// The brush as the page paints it, and what goes under it (a hatch's opaque
// background); false for a brush that paints nothing. Hatches and patterns
// keep their size on the screen, anchored at the brush origin.
bool pageBrush(PwlNdc d, PwlNobj b, const PageInk& ink, QBrush* out, QBrush* under) {
    *under = QBrush();
    if (!b || b->brush_kind == PWLN_BS_NULL) return false;
    const QTransform place =
        QTransform::fromTranslate(d->st.bx, d->st.by).scale(d->page->screenScale, d->page->screenScale);
    if (b->brush_kind == PWLN_BS_SOLID) {
        if (pageKept(ink, b->color)) return false;
        *out = QBrush(pageColour(b->color, ink.invert));
        return true;
    }
    if (b->brush_kind == PWLN_BS_HATCHED) {
        if (d->st.bk_opaque && !pageKept(ink, d->st.bk)) *under = QBrush(pageColour(d->st.bk, ink.invert));
        if (pageKept(ink, b->color)) {
            *out = *under;
            *under = QBrush();
            return out->style() != Qt::NoBrush;
        }
        *out = QBrush(pageColour(b->color, ink.invert), hatchStyle(b->hatch));
        out->setTransform(place);
        return true;
    }
    if (b->pattern.isNull()) return false;
    QImage tile;
    if (b->pattern.format() == QImage::Format_Mono) {
        // 0 bits take the text colour, 1 bits the background colour.
        tile = QImage(b->pattern.size(), QImage::Format_ARGB32);
        const QRgb none = qRgba(0, 0, 0, 0);
        const QRgb fore = pageKept(ink, d->st.text) ? none : pageColour(d->st.text, ink.invert).rgb();
        const QRgb back = pageKept(ink, d->st.bk) ? none : pageColour(d->st.bk, ink.invert).rgb();
        if (fore == none && back == none) return false;
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x)
                tile.setPixel(x, y, b->pattern.pixelIndex(x, y) ? back : fore);
    } else {
        tile = b->pattern.convertToFormat(QImage::Format_RGB32);
        if (ink.invert) tile.invertPixels();
        if (ink.keepsOne)
            tile = pageWithout(tile, qRgb(ink.kept & 0xff, (ink.kept >> 8) & 0xff, ink.kept >> 16));
    }
    *out = QBrush(tile);
    out->setTransform(place);
    return true;
}

// An image of a transfer's source: one bit pixels take the text colour (0)
// and the background colour (1), as the transfer onto an image takes them.
QImage pageSource(PwlNdc d, const QImage& in) {
    if (in.format() != QImage::Format_Mono) return in.convertToFormat(QImage::Format_RGB32);
    QImage out(in.size(), QImage::Format_RGB32);
    const QRgb fore = pageColour(d->st.text, false).rgb(), back = pageColour(d->st.bk, false).rgb();
    for (int y = 0; y < in.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) line[x] = in.pixelIndex(x, y) ? back : fore;
    }
    return out;
}

// The pixels of one colour made transparent.
QImage pageWithout(const QImage& in, QRgb colour) {
    QImage out = in.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xffffff) == (colour & 0xffffff)) line[x] = 0;
    }
    return out;
}

}  // namespace

QFont pwl_page_font(const QFont& font) {
    // Drawn and measured by the font's own outlines, as paper takes them.
    QFont f = font;
    f.setStyleStrategy(QFont::PreferMatch);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

int pwl_page_shape(PwlNdc d, const QPainterPath& fill, bool filled, const QPainterPath& outline, PwlNobj pen,
                   PwlNobj brush) {
    const PageInk ink = pageInk(d);
    if (!ink.draws || !pageClip(d)) return 1;
    QPainter* p = d->page->painter;
    QBrush b, under;
    if (filled && !fill.isEmpty() && pageBrush(d, brush, ink, &b, &under)) {
        if (under.style() != Qt::NoBrush) p->fillPath(fill, under);
        p->fillPath(fill, b);
    }
    const QPen qp = pagePen(d, pen, ink);
    if (qp.style() != Qt::NoPen && !outline.isEmpty()) p->strokePath(outline, qp);
    return 1;
}

int pwl_page_fill(PwlNdc d, const QRectF& r, PwlNobj brush) {
    if (r.isEmpty() || !pageClip(d)) return 1;
    QBrush b, under;
    if (!pageBrush(d, brush, PageInk{true}, &b, &under)) return 1;
    if (under.style() != Qt::NoBrush) d->page->painter->fillRect(r, under);
    d->page->painter->fillRect(r, b);
    return 1;
}

int pwl_page_text(PwlNdc d, const QPointF& at, const QString& text, const QFont& font, int escapement,
                  const QRectF& cell) {
    const PageInk ink = pageInk(d);
    if (!ink.draws || !pageClip(d)) return 1;
    QPainter* p = d->page->painter;
    const QFont f = pwl_page_font(font);
    const QFontMetricsF fm(f, d->page->device);
    if (d->st.bk_opaque && !escapement && !pageKept(ink, d->st.bk))
        p->fillRect(cell, pageColour(d->st.bk, ink.invert));
    if (pageKept(ink, d->st.text)) return 1;
    p->setFont(f);
    p->setPen(pageColour(d->st.text, ink.invert));
    p->setBrush(Qt::NoBrush);
    if (escapement) {
        p->save();
        p->translate(at);
        p->rotate(-escapement / 10.0);
        p->drawText(QPointF(0, fm.ascent()), text);
        p->restore();
        // The restore gave the painter back its clip as it was.
    } else {
        p->drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
    }
    return 1;
}

int pwl_page_transfer(PwlNdc d, const QRectF& target, const QImage* image, const QRectF& source,
                      unsigned index) {
    if (target.isEmpty() || !pageClip(d)) return 1;
    QPainter* p = d->page->painter;
    switch (index) {
        case 0x00:  // black
        case 0xFF:  // white
            p->fillRect(target, index ? Qt::white : Qt::black);
            return 1;
        case 0xF0: {  // the brush
            QBrush b, under;
            if (pageBrush(d, d->st.brush, PageInk{true}, &b, &under)) {
                if (under.style() != Qt::NoBrush) p->fillRect(target, under);
                p->fillRect(target, b);
            }
            return 1;
        }
        default:
            break;
    }
    if (!image || image->isNull()) return 1;
    QImage src = pageSource(d, *image);
    switch (index) {
        case 0xCC:  // the source
            break;
        case 0x33:  // the source inverted
            src.invertPixels();
            break;
        case 0x88:  // source and page: white leaves the page as it is
            src = pageWithout(src, qRgb(255, 255, 255));
            break;
        case 0xEE:  // source or page: black leaves it
            src = pageWithout(src, qRgb(0, 0, 0));
            break;
        default:  // the page's own pixels would be needed
            return 1;
    }
    p->drawImage(target, src, source);
    return 1;
}

int pwl_page_blend(PwlNdc d, const QRectF& target, const QImage& argb) {
    if (target.isEmpty() || !pageClip(d)) return 1;
    d->page->painter->drawImage(target, argb);
    return 1;
}
