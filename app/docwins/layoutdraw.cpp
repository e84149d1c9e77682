// Painting a layout: the rulers, the paper with its margins and the grey
// around it, the page breaks, every object in row order, each frame with the
// window it shows (through that window's own render entry) or a titled
// placeholder, and the selection's handles. Printing and export draw the
// same objects onto another window through another transform.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/strings.h"
#include "docwins/browser.h"
#include "docwins/graph.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "docwins/statswin.h"
#include "docwins/view3d.h"
#include "draw/drawdev.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "frame/msgwin.h"
#include "frame/offscreen.h"
#include "frame/winreg.h"
#include "geometry/drawsvc.h"
#include "maptools/infowin.h"
#include "mapwin/cartleg.h"
#include "mapwin/labellists.h"
#include "mapwin/mapevents.h"
#include "mapwin/maphighlight.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "mapwin/objdraw.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/edittarget.h"
#include "tables/tablerec.h"

namespace {

// A rectangle in the window layer's 16-bit form, held within its range.
PwlRect LyPwlRect(const IntRect& r) {
    auto c = [](std::int32_t v) {
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
    };
    return PwlRect{c(r.y1), c(r.x1), c(r.y2), c(r.x2)};
}

constexpr std::uint32_t kLySurroundings = 4210752, kLyMargins = 12632256, kLyPrintable = 16777215;
constexpr std::uint32_t kLyBlack = 0;

std::int16_t LyC16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32000, 32000));
}

void LyFill(PwlWindow* w, int l, int t, int r, int b, std::uint32_t colour) {
    if (r < l || b < t) return;
    DrawDevPen none{1, 1, 0, colour};
    DrawDev()->setPen(w, &none);
    DrawDevBrush brush{2, colour};
    DrawDev()->setBrush(w, &brush);
    const std::int16_t rect[4] = {LyC16(t), LyC16(l), LyC16(b + 1), LyC16(r + 1)};
    DrawDev()->rectangle(w, rect);
}

void LyLine(PwlWindow* w, int h1, int v1, int h2, int v2, std::uint32_t colour) {
    DrawDevPen pen{1, 2, 0, colour};
    DrawDev()->setPen(w, &pen);
    DrawDev()->moveTo(w, LyC16(h1), LyC16(v1));
    DrawDev()->lineTo(w, LyC16(h2), LyC16(v2));
}

void LySetClip(PwlWindow* w, const IntRect& r) {
    const std::int16_t rect[4] = {LyC16(r.y1), LyC16(r.x1), LyC16(r.y2), LyC16(r.x2)};
    DrawDev()->setClip(w, rect);
}

IntRect LyTwipsToPixels(const CoordTransform* t, const IntRect& twips) {
    IntRect px{};
    XformDataToViewRect(t, &twips, &px);
    RectNormalize(&px);
    return px;
}

void LyFillTwips(PwlWindow* w, const LayoutRec* layout, IntRect r, std::uint32_t colour) {
    if (r.x2 <= r.x1 || r.y2 <= r.y1) return;
    const IntRect px = LyTwipsToPixels(&layout->display, r);
    LyFill(w, px.x1, px.y1, px.x2 - 1, px.y2 - 1, colour);
}

bool LyEmpty(const IntRect& r) {
    return r.x2 <= r.x1 || r.y2 <= r.y1;
}

IntRect LyIntersect(const IntRect& a, const IntRect& b) {
    return IntRect{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// A text centred in a rectangle (the placeholder's title), on a white box.
void LyCentredTitle(PwlWindow* w, const IntRect& f, const char* text) {
    FontStyle font{};
    StrCopyBounded(font.faceName, FontDefaultFace(), sizeof font.faceName);
    font.pointSize = 9;
    FontSelect(w, &font);
    DrawDev()->setTextColours(w, kLyBlack, 0xFFFFFF, 1);
    const int n = static_cast<int>(std::strlen(text));
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    const int width = DrawTextWidth(w, text, n);
    const int x = f.x1 + (f.x2 - width - f.x1) / 2;
    const int y = f.y1 + leading + (f.y2 - f.y1 - leading - ascent - descent) / 2 + ascent;
    DrawTextAt(w, x, y, text, n);
    DrawDev()->setTextColours(w, kLyBlack, 0xFFFFFF, 0);
}

std::uint32_t LyPlaceholderColour(int kind, std::uint32_t own) {
    switch (kind) {
        case kWinKindMap:
            return 255;
        case kWinKindBrowser:
            return 16711680;
        case kWinKindGraph:
            return 65280;
        case kWinKindLegend:
            return 65535;
        case kWinKindCartLegend:
            return 16711935;
        case kWinKind3D:
            return 12632256;
        default:
            return own;
    }
}

// The frame's area with its brush (the placeholders' colour when asked).
void LyFillFrame(PwlWindow* w, const IntRect& f, const MapObject* frame, bool placeholder, int kind) {
    BrushStyle b = frame->brush;
    if (placeholder) {
        b.pattern = 2;
        b.foreColour = LyPlaceholderColour(kind, b.foreColour);
    }
    if (b.pattern == 1) return;
    LyFill(w, f.x1, f.y1, f.x2 - 1, f.y2 - 1, b.foreColour);
}

void LyBorder(PwlWindow* w, const IntRect& f, const MapObject* frame, const LayoutDrawTarget* target) {
    const PenStyle& p = frame->pen;
    if (p.pattern == 1) return;
    int width = p.width < 10 ? p.width
                             : static_cast<int>(std::lround((p.width - 10) / 10.0 * target->resolution / 72));
    if (width < 1) width = 1;
    // One or more pixels inside the frame's edge.
    for (int i = 0; i < width && f.x1 + i < f.x2 - i && f.y1 + i < f.y2 - i; ++i) {
        LyFill(w, f.x1 + i, f.y1 + i, f.x2 - 1 - i, f.y1 + i, p.colour);
        LyFill(w, f.x1 + i, f.y2 - 1 - i, f.x2 - 1 - i, f.y2 - 1 - i, p.colour);
        LyFill(w, f.x1 + i, f.y1 + i, f.x1 + i, f.y2 - 1 - i, p.colour);
        LyFill(w, f.x2 - 1 - i, f.y1 + i, f.x2 - 1 - i, f.y2 - 1 - i, p.colour);
    }
}

// A frame's content drawn through the render entry straight onto the
// layout's window, print page or picture, clipped: on the screen with the
// zoom as the style scale; for a print or a file at the output's resolution,
// so that a printed page keeps the map's text as text and its lines and
// regions as paths. `render` gets the target, the options and the shift that
// takes layout pixels to the target's (none: they are the target's own).
template <class Render>
bool LyRenderClipped(LayoutDrawTarget* target, const IntRect& clip, Render render) {
    const bool output = target->printing || target->exporting;
    MapRenderTarget t = target->printing ? MapTargetOfPrinter(target->draw) : MapTargetOfWindow(target->draw);
    MapRenderSettings o = MapRenderSettingsFor(target->printing ? kMapOutputPrint
                                               : output         ? kMapOutputExport
                                                                : kMapOutputFrame,
                                               MapRenderView{});
    if (output) o.resolution = target->resolution;
    o.styleScale = target->zoom;
    const std::int32_t state = DrawDev()->saveState(target->draw);
    LySetClip(target->draw, clip);
    const bool ok = render(&t, o, 0, 0);
    DrawDev()->restoreState(target->draw, state);
    return ok;
}

IntRect LyShifted(const IntRect& r, int dx, int dy) {
    return IntRect{r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy};
}

// A map's content in a frame at its own view fitted into (or filling) the
// frame; the labels placed go to `labels` (the map window's, which it reuses).
bool LyDrawMapFrame(LayoutDrawTarget* target, const MapContent* map, MapLabelState* labels, const IntRect& f,
                    const IntRect& c, int fill) {
    IntRect frame = f;
    CoordSysRec sys{};
    if (!MapViewIntoFrame(map, &frame, &sys, fill)) return false;
    const IntRect clip = LyIntersect(frame, c);
    if (LyEmpty(clip)) return true;
    return LyRenderClipped(target, clip, [&](MapRenderTarget* t, const MapRenderSettings& o, int dx, int dy) {
        // The system moved so that the clip's corner is the image's (0, 0).
        CoordSysRec part = sys;
        if (dx || dy) CSysShiftViewOrigin(&part, dx, dy);
        const IntRect device = LyShifted(frame, dx, dy);
        MapRenderSettings settings = o;
        MapRenderViewOfSystem(&part, &device, &settings.view);
        MapRenderResult result{labels, 0};
        MapRender(map, settings, t, &result);
        return true;
    });
}

// A cartographic legend in a frame at its own size from the frame's top-left
// corner, an inch of it to an inch of the page: its titles are map texts that
// would grow with a stretched view while its row texts and samples keep their
// points. It is cut at the frame's edge.
bool LyDrawLegendFrame(LayoutDrawTarget* target, PwlWindow* legend, const IntRect& frame, const IntRect& c) {
    const MapWinRec* rec = MapWinFromWindow(legend);
    if (!rec) return false;
    const IntRect inch = LyTwipsToPixels(&target->transform, IntRect{0, 0, kTwipsPerInch, kTwipsPerInch});
    const DRect& a = rec->content->wholeBounds;
    const IntRect f{frame.x1, frame.y1,
                    frame.x1 + static_cast<int>(std::lround((a.x2 - a.x1) * (inch.x2 - inch.x1))),
                    frame.y1 + static_cast<int>(std::lround((a.y2 - a.y1) * (inch.y2 - inch.y1)))};
    if (LyEmpty(f)) return true;
    const IntRect clip = LyIntersect(LyIntersect(frame, f), c);
    if (LyEmpty(clip)) return true;
    return LyRenderClipped(target, clip, [&](MapRenderTarget* t, const MapRenderSettings& o, int dx, int dy) {
        const IntRect device = LyShifted(f, dx, dy);
        return CartLegendRender(CartLegendOfWindow(legend), t, &device, &o) != 0;
    });
}

// The content of a theme legend, Info or statistics window in a frame,
// measured and drawn on the layout's device with its points at the layout's
// zoom: on the page it keeps the size it has in its own window. The frame
// shrinks to it unless it fills; it is cut at the frame's edge.
bool LyDrawContentFrame(LayoutDrawTarget* target, const MapObject* frame, int kind, PwlWindow* shown,
                        IntRect* f, const IntRect& c) {
    PwlWindow* w = target->draw;
    DrawSurfaceInfo scaled = DrawSurfaceOf(w);
    const double zoom = scaled.styleScale > 0 ? scaled.styleScale : 1;
    scaled.resolution =
        std::max<std::int32_t>(8, static_cast<std::int32_t>(std::lround(scaled.resolution * zoom)));
    scaled.styleScale = 1;
    const DrawSurfaceInfo* before = DrawSurfaceAttach(w, &scaled);
    LayoutFrameContent content;
    if (!LayoutFrameContentMeasure(w, kind, shown, &content)) {
        DrawSurfaceAttach(w, before);
        return false;
    }
    IntRect clip = c;
    LayoutFrameClipToContent(f, &clip, content.width, content.height, 1, (frame->u.frame.flags & 1) ? 0 : 1);
    LyFillFrame(w, *f, frame, false, kind);
    if (!LyEmpty(clip)) {
        const std::int32_t state = DrawDev()->saveState(w);
        LySetClip(w, clip);
        CoordTransform t{};
        LayoutFrameTransformInit(f, 1, &t);
        LayoutFrameContentDraw(w, &content, &t);
        DrawDev()->restoreState(w, state);
    }
    DrawSurfaceAttach(w, before);
    return true;
}

}  // namespace

Flag16 LayoutMapFrameFastCopy(const IntRect* frame, PwlWindow* mapWindow, const LayoutDrawTarget* target,
                              const BrushStyle* frameBrush, const IntRect* clip,
                              const CoordSysRec* frameSys) {
    if (target->printing || target->exporting) return 0;
    MapWinRec* rec = MapWinFromWindow(mapWindow);
    if (!rec || rec->content->cartLegend || !rec->content->layers.first) return 0;
    // A picture owed a redraw, being drawn, or not shown yet is not the map.
    if (rec->redrawOwed || rec->redrawing || rec->paintHeld || rec->pendingRedraw || rec->redrawSuspended ||
        rec->nothingToShow)
        return 0;
    // Pens, symbols and fonts: the frame draws them at the layout's zoom, the window at its own scale.
    if (std::fabs(target->zoom - MapWinStyleScale(rec)) > 1e-9) return 0;
    // The map's own drawing lays white under its layers.
    if (frameBrush->pattern != 2 || frameBrush->foreColour != 0xFFFFFF) return 0;
    // The window's picture holds the highlights and placed labels, which a frame does not draw.
    if (MapWinHasPlacedLabels(rec, 0) || TargetIsSet()) return 0;
    if (SelectionCount() > 0 && MapWinSelectionLayer(rec)) return 0;
    // The frame's system is the window's moved to the frame's corner: the
    // same scale, to under half a pixel across the frame, and the same origin.
    const CoordSysRec& own = rec->content->coordSys;
    const double fw = frame->x2 - frame->x1, fh = frame->y2 - frame->y1;
    if (own.scaleX == 0 || own.scaleY == 0 || fw < 1 || fh < 1) return 0;
    if (std::fabs(frameSys->scaleX / own.scaleX - 1) * fw >= 0.5 ||
        std::fabs(frameSys->scaleY / own.scaleY - 1) * fh >= 0.5)
        return 0;
    if (std::fabs(frameSys->offsetX - own.offsetX - frame->x1) >= 0.5 ||
        std::fabs(frameSys->offsetY - own.offsetY - frame->y1) >= 0.5)
        return 0;
    // The picture is of the whole client area and holds the frame's part of it.
    int width = 0, height = 0;
    if (!WinOffscreenSize(mapWindow, &width, &height)) return 0;
    IntRect client{};
    MapWinClientRect(mapWindow, &client);
    if (client.x2 - client.x1 != width || client.y2 - client.y1 != height || fw > width || fh > height)
        return 0;
    const IntRect c = LyIntersect(*frame, *clip);
    if (LyEmpty(c)) return 1;
    const std::int32_t part[4] = {c.x1 - frame->x1, c.y1 - frame->y1, c.x2 - frame->x1, c.y2 - frame->y1};
    return WinOffscreenCopyTo(mapWindow, part, target->draw, c.x1, c.y1);
}

void LayoutFrameTransformInit(const IntRect* frame, double zoom, CoordTransform* out) {
    if (!(zoom > 0)) zoom = 1;
    const std::int32_t w = std::max(1, frame->x2 - frame->x1), h = std::max(1, frame->y2 - frame->y1);
    // Content units run down from the frame's corner, one a pixel at zoom 1.
    ProjParams params{};
    const DRect area{0, -h / zoom, w / zoom, 0};
    const IntRect device{frame->x1, frame->y1, frame->x1 + w, frame->y1 + h};
    CoordSysRec frameSys{}, contentSys{};
    CSysInitForView(&frameSys, 0, &params, &device, &area);
    CSysInitScaled(&contentSys, 0, &params, 1, -1, 0, 0);
    MakeTransform(out, &contentSys, &frameSys);
}

void LayoutTransformFor(const LayoutRec* layout, const DRect* inches, const IntRect* pixels,
                        CoordTransform* out, CoordSysRec* sysOut) {
    CoordSysRec sys{};
    LayoutCoordSysInit(&sys);
    DRect v = *inches;
    CSysSetViewMapping(&sys, pixels, &v);
    CoordSysRec tableSys{};
    LayoutCoordSysInit(&tableSys);
    if (layout->base) tableSys = layout->base->mapPart.coordsys;
    MakeTransform(out, &sys, &tableSys);
    if (sysOut) *sysOut = sys;
}

void LayoutFrameClipToContent(IntRect* frame, IntRect* clip, double contentWidth, double contentHeight,
                              double zoom, int shrink) {
    const int bottom = std::min(frame->y2, frame->y1 + static_cast<int>(std::lround(contentHeight * zoom)));
    const int right = std::min(frame->x2, frame->x1 + static_cast<int>(std::lround(contentWidth * zoom)));
    *clip = LyIntersect(*clip, IntRect{frame->x1, frame->y1, right, bottom});
    if (shrink) *frame = *clip;
}

// ---- the paper ----

void LayoutDrawPaper(const IntRect* twips, LayoutRec* layout, PwlWindow* window) {
    const std::int32_t W = layout->totalWidth, H = layout->totalHeight;
    const IntRect& r = *twips;
    // Around the layout.
    LyFillTwips(window, layout, IntRect{std::max(r.x1, W), r.y1, std::max(W, r.x2), r.y2}, kLySurroundings);
    LyFillTwips(window, layout,
                IntRect{std::min(r.x1, W), std::max(r.y1, H), std::min(r.x2, W), std::max(H, r.y2)},
                kLySurroundings);
    if (r.x1 < 0) LyFillTwips(window, layout, IntRect{r.x1, r.y1, 0, r.y2}, kLySurroundings);
    if (r.y1 < 0) LyFillTwips(window, layout, IntRect{r.x1, r.y1, r.x2, 0}, kLySurroundings);
    // The outer margins.
    const std::int32_t lm = layout->paper.leftMargin, tm = layout->paper.topMargin;
    const std::int32_t rm = LayoutRightMargin(layout), bm = LayoutBottomMargin(layout);
    LyFillTwips(window, layout, IntRect{0, 0, W, tm}, kLyMargins);
    LyFillTwips(window, layout, IntRect{0, 0, lm, H}, kLyMargins);
    LyFillTwips(window, layout, IntRect{0, H - bm, W, H}, kLyMargins);
    LyFillTwips(window, layout, IntRect{W - rm, 0, W, H}, kLyMargins);
    // The printable area.
    LyFillTwips(window, layout, IntRect{lm, tm, W - rm, H - bm}, kLyPrintable);
}

void LayoutDrawPageBreaks(LayoutRec* layout, const IntRect* twips, PwlWindow* window) {
    if (!layout->pageBreaks) return;
    const std::int32_t W = layout->totalWidth, H = layout->totalHeight;
    const std::int32_t pw = layout->paper.printableWidth, ph = layout->paper.printableHeight;
    auto dotted = [&](int h1, int v1, int h2, int v2) {
        const bool across = v1 == v2;
        const int len = across ? h2 - h1 : v2 - v1;
        for (int d = 0; d < len; d += 4) {
            const int e = std::min(len, d + 1);
            if (across)
                LyFill(window, h1 + d, v1, h1 + e, v1, 0x404040);
            else
                LyFill(window, h1, v1 + d, h1, v1 + e, 0x404040);
        }
    };
    for (std::int64_t x = layout->paper.leftMargin + pw; pw > 0 && x + LayoutRightMargin(layout) < W;
         x += pw) {
        if (x < twips->x1) continue;
        if (x > twips->x2) break;
        const IntRect px = LyTwipsToPixels(
            &layout->display, IntRect{static_cast<std::int32_t>(x), 0, static_cast<std::int32_t>(x), H});
        dotted(px.x1, px.y1, px.x1, px.y2);
    }
    for (std::int64_t y = layout->paper.topMargin + ph; ph > 0 && y + LayoutBottomMargin(layout) < H;
         y += ph) {
        if (y < twips->y1) continue;
        if (y > twips->y2) break;
        const IntRect px = LyTwipsToPixels(
            &layout->display, IntRect{0, static_cast<std::int32_t>(y), W, static_cast<std::int32_t>(y)});
        dotted(px.x1, px.y1, px.x2, px.y1);
    }
}

// ---- the rulers ----

void LayoutRulerLabelStep(double p, int increment, double* step, double* pixels) {
    double g = 1;
    if (increment < 1) increment = 1;
    while (std::lround(g * p) < 20) {
        g = g == 1 ? increment : g + increment;
        if (g > 1e9) break;
    }
    *step = g;
    *pixels = std::lround(g * p);
}

void LayoutRulerTicks(PwlWindow* window, LayoutRec* layout, int horizontal, int baseX, int baseY, int c,
                      double d, double e) {
    int n = 0;
    if (e < 2) {
        n = layout->majorSubdivisions;
    } else {
        n = static_cast<int>(e / layout->labelStep);
        if (n <= 1) n = static_cast<int>(e);
    }
    if (n < 1) return;
    e = e / n;
    if (c < 4 || d / n < 3) return;
    for (int i = 0; i < n; ++i) {
        const double at = i * d / n;
        if (i > 0) {
            if (horizontal) {
                const int x = baseX + static_cast<int>(at);
                LyLine(window, x, baseY, x, baseY - c, kLyBlack);
            } else {
                const int y = baseY + static_cast<int>(at);
                LyLine(window, baseX, y, baseX - c, y, kLyBlack);
            }
        }
        LayoutRulerTicks(window, layout, horizontal, horizontal ? baseX + static_cast<int>(at) : baseX,
                         horizontal ? baseY : baseY + static_cast<int>(at), c - 4, d / n, e);
    }
}

void LayoutDrawRulers(PwlWindow* window, LayoutRec* layout, const IntRect* client, int horizontal,
                      int vertical, const IntRect* clip) {
    int dx = 96, dy = 96;
    LayoutScreenDpi(&dx, &dy);
    FontStyle font{};
    StrCopyBounded(font.faceName, FontDefaultFace(), sizeof font.faceName);
    font.pointSize = 8;
    FontSelect(window, &font);
    DrawDev()->setTextColours(window, kLyBlack, 0xFFFFFF, 0);
    const int bw = layout->bandWidth, bh = layout->bandHeight;
    // The layout's (0, 0) in window pixels.
    double ox = 0, oy = 0;
    const DPoint zero{0, 0};
    LayoutInchesToPixel(layout, &zero, &ox, &oy);
    auto keep = [&](IntRect r) {
        if (clip) r = LyIntersect(r, *clip);
        return r;
    };
    const IntRect hb = keep(IntRect{client->x1, client->y1, client->x2, client->y1 + bh});
    const IntRect vb = keep(IntRect{client->x1, client->y1 + bh, client->x1 + bw, client->y2});
    LyFill(window, client->x1, client->y1, client->x2, client->y1 + bh - 1, 0xFFFFFF);
    LyFill(window, client->x1, client->y1, client->x1 + bw - 1, client->y2, 0xFFFFFF);
    if (horizontal && !LyEmpty(hb)) {
        const double p = dx * static_cast<double>(layout->twipsPerUnit) * layout->zoom / kTwipsPerInch;
        double g = 1, s = 0;
        LayoutRulerLabelStep(p, layout->labelStep, &g, &s);
        // The first label never crowds the corner.
        double l = std::ceil((client->x1 + bw - 2 * s - ox) / (g * p)) * g;
        for (; ox + l * p < client->x2; l += g) {
            const int x = static_cast<int>(std::lround(ox + l * p));
            if (x < client->x1 + bw) continue;
            LyLine(window, x, client->y1, x, client->y1 + bh, kLyBlack);
            char text[32];
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::lround(l)));
            DrawTextAt(window, x + 1, client->y1 + layout->labelBaseline, text,
                       static_cast<int>(std::strlen(text)));
            LayoutRulerTicks(window, layout, 1, x, client->y1 + bh, 12, s, g);
        }
    }
    if (vertical && !LyEmpty(vb)) {
        const double p = dy * static_cast<double>(layout->twipsPerUnit) * layout->zoom / kTwipsPerInch;
        double g = 1, s = 0;
        LayoutRulerLabelStep(p, layout->labelStep, &g, &s);
        double l = std::ceil((client->y1 + bh - 2 * s - oy) / (g * p)) * g;
        for (; oy + l * p < client->y2 + layout->labelBaseline + 1; l += g) {
            const int y = static_cast<int>(std::lround(oy + l * p));
            if (y < client->y1 + bh) continue;
            LyLine(window, client->x1, y, client->x1 + bw, y, kLyBlack);
            char text[32];
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::lround(l)));
            const std::size_t n = std::strlen(text);
            const char* shown = n > 3 ? text + n - 3 : text;
            DrawTextAt(window, client->x1 + 1, y - 1 + layout->labelBaseline, shown,
                       static_cast<int>(std::strlen(shown)));
            LayoutRulerTicks(window, layout, 0, client->x1 + bw, y, 12, s, g);
        }
    }
    // The two-pixel edges of the bands.
    LyFill(window, client->x1 + bw - 2, client->y1, client->x1 + bw - 1, client->y2, kLyBlack);
    LyFill(window, client->x1, client->y1 + bh - 2, client->x2, client->y1 + bh - 1, kLyBlack);
}

// ---- objects and frames ----

Flag16 LayoutDrawFrame(LayoutRec* layout, LayoutDrawTarget* target, const MapObject* frame) {
    PwlWindow* w = target->draw;
    IntRect f = LyTwipsToPixels(&target->transform, frame->bounds);
    IntRect c = LyIntersect(f, target->clip);
    if (LyEmpty(c)) return 1;
    int kind = 0;
    PwlWindow* shown = LayoutFrameWindow(frame, &kind);
    bool placeholder = false, tiny = false;
    if (!target->printing) {
        placeholder = layout->frameContents == kFrameContentsOff ||
                      (layout->frameContents == kFrameContentsActive && !target->front);
        tiny = f.x2 - f.x1 <= 10 || f.y2 - f.y1 <= 10;
        if (placeholder && !target->exporting && LayoutFrameIsDrawn(layout, frame->rowId)) {
            // The repaint draws the placeholder: nothing is painted over.
            LayoutFrameMarkDrawn(layout, frame->rowId, 0);
            LayoutSysInvalidate(w, &f);
            return 1;
        }
    }
    MapWinRec* map = kind == kWinKindMap ? MapWinFromWindow(shown) : nullptr;
    BrowserRec* browser = kind == kWinKindBrowser ? BrowserFromWindow(shown) : nullptr;
    GraphRec* graph = kind == kWinKindGraph ? GraphFromWindow(shown) : nullptr;
    const bool legend = kind == kWinKindCartLegend && CartLegendOfWindow(shown);
    const MessageWinRec* messages =
        kind == kWinKindMessage && shown == MessageWindow() ? MessageWindowRecord() : nullptr;
    const bool scene = kind == kView3DKind && View3DFromWindow(shown);
    const bool content = (kind == kWinKindLegend && LayoutFrameLegendSource(shown)) ||
                         (kind == kWinKindInfo && shown == InfoWindow()) ||
                         (kind == kWinKindStatistics && shown == StatsWinWindow());
    // The other kinds have no drawing in a frame.
    if (shown && !map && !browser && !graph && !legend && !messages && !scene && !content) placeholder = true;
    const std::int32_t state = DrawDev()->saveState(w);
    LySetClip(w, c);
    if (!shown) {
        LyFillFrame(w, f, frame, false, 0);
        const std::string title = std::string(" ") + LoadResString(kStrLayoutEmptyFrame) + " ";
        LyCentredTitle(w, f, title.c_str());
    } else if (placeholder) {
        LyFillFrame(w, f, frame, true, kind);
        char name[100] = {};
        LayoutSysTitle(shown, name, 99);
        const std::string title = std::string(" ") + name + " ";
        LyCentredTitle(w, f, title.c_str());
    } else if (tiny) {
        LyFillFrame(w, f, frame, false, kind);
    } else if (map) {
        const int fill = frame->u.frame.flags & 1;
        IntRect fitted = f;
        CoordSysRec sys{};
        const bool fitted0 = !fill && MapViewIntoFrame(map->content, &fitted, &sys, 0);
        if (fitted0) f = fitted;
        LyFillFrame(w, f, frame, false, kind);
        // A frame that shows just what the window shows takes the window's picture.
        if (!(fitted0 && LayoutMapFrameFastCopy(&f, shown, target, &frame->brush, &c, &sys)) &&
            !LyDrawMapFrame(target, map->content, static_cast<MapLabelState*>(map->labelState), f, c, fill))
            placeholder = true;
    } else if (browser) {
        LyFillFrame(w, f, frame, false, kind);
        // The browser's fonts follow the device attached to w (its resolution and the zoom).
        BrowserRenderInto(shown, w, &f);
    } else if (graph) {
        LyFillFrame(w, f, frame, false, kind);
        // The graph's fonts follow the layout's zoom.
        const PwlRect area = LyPwlRect(f), clip = LyPwlRect(c);
        GraphDrawInFrame(graph, w, target->zoom > 0 ? target->zoom : 1, &area, &clip);
    } else if (legend) {
        LyFillFrame(w, f, frame, false, kind);
        if (!LyDrawLegendFrame(target, shown, f, c)) placeholder = true;
    } else if (content) {
        if (!LyDrawContentFrame(target, frame, kind, shown, &f, c)) {
            LyFillFrame(w, f, frame, true, kind);
            placeholder = true;
        }
    } else if (scene) {
        LyFillFrame(w, f, frame, false, kind);
        if (!View3DExportImage(shown, w, f)) placeholder = true;
    } else if (messages) {
        LyFillFrame(w, f, frame, false, kind);
        PrintTextBlock(w, messages, f.x1, f.y1);
    }
    DrawDev()->restoreState(w, state);
    // The border over the content.
    LyBorder(w, f, frame, target);
    if (!target->printing && !target->exporting)
        return LayoutFrameMarkDrawn(layout, frame->rowId, placeholder ? 0 : 1);
    return 1;
}

void LayoutDrawObjects(LayoutRec* layout, LayoutDrawTarget* target) {
    std::vector<LayoutObject> objects;
    if (!LayoutReadObjects(layout, &objects)) return;
    PwlWindow* w = target->draw;
    // Pens, symbols and fonts in points follow the zoom.
    DrawSurfaceInfo device =
        target->printing || target->exporting ? DrawOutputSurface(target->resolution) : DrawScreenSurface();
    device.styleScale = target->zoom > 0 ? target->zoom : 1;
    const DrawSurfaceInfo* before = DrawSurfaceAttach(w, &device);
    const std::int32_t state = DrawDev()->saveState(w);
    LySetClip(w, target->clip);
    for (LayoutObject& o : objects) {
        if (o.object.kind == kObjFrame) {
            LayoutDrawFrame(layout, target, &o.object);
            LySetClip(w, target->clip);
            continue;
        }
        const IntRect px = LyTwipsToPixels(&target->transform, o.object.bounds);
        if (o.object.kind != kObjText &&
            LyEmpty(LyIntersect(IntRect{px.x1 - 8, px.y1 - 8, px.x2 + 8, px.y2 + 8}, target->clip)))
            continue;
        ObjDrawStyle style = ObjDrawStyleOf(&o.object);
        ObjDraw(w, &o.object, &target->transform, &style, 0, 0, 0, 0);
    }
    // The selection's handles, on the screen only.
    if (!target->printing && !target->exporting) {
        for (LayoutObject& o : objects) {
            if (!SelectionHasRow(layout->table, o.row)) continue;
            if (o.object.kind == kObjFrame) {
                MapObject box;
                InitMapObject(&box, kObjRect);
                LayoutFrameRect(layout->window, layout, &o.object, &box.bounds);
                ObjDrawHandles(w, &box, &target->transform);
            } else {
                ObjDrawHandles(w, &o.object, &target->transform);
            }
        }
    }
    DrawDev()->restoreState(w, state);
    DrawSurfaceAttach(w, before);
    LayoutObjectsFree(&objects);
}

void LayoutRedraw(PwlWindow* window, LayoutRec* layout, const IntRect* update) {
    int cw = 0, ch = 0;
    LayoutSysClientSize(window, &cw, &ch);
    const IntRect client{0, 0, cw, ch};
    const IntRect area = LayoutViewArea(window, layout);
    IntRect clip = update ? LyIntersect(*update, client) : client;
    // The paper under the view area, in twips.
    IntRect twips{};
    XformViewToDataRect(&layout->display, &area, &twips);
    RectNormalize(&twips);
    const std::int32_t state = DrawDev()->saveState(window);
    LySetClip(window, LyIntersect(clip, area));
    LyFill(window, area.x1, area.y1, area.x2, area.y2, kLySurroundings);
    LayoutDrawPaper(&twips, layout, window);
    LayoutDrawPageBreaks(layout, &twips, window);
    DrawDev()->restoreState(window, state);
    LayoutDrawTarget target;
    target.draw = window;
    target.transform = layout->display;
    target.zoom = layout->zoom;
    LayoutScreenDpi(&target.resolution, &ch);
    target.front = window == LayoutSysFront() ? 1 : 0;
    target.clip = LyIntersect(clip, area);
    if (!LyEmpty(target.clip)) LayoutDrawObjects(layout, &target);
    LayoutDrawTyping(window, layout);
    if (layout->ruler) {
        // The rulers lie outside the view area the objects were clipped to;
        // a frame's map can leave that clip behind, so it is set afresh.
        const std::int32_t rulers = DrawDev()->saveState(window);
        DrawDev()->setClip(window, nullptr);
        LySetClip(window, clip);
        LayoutDrawRulers(window, layout, &client, 1, 1, &clip);
        DrawDev()->restoreState(window, rulers);
    }
    LayoutShowZoomText(window, layout);
}

void LayoutPaintBackground(PwlWindow* window) {
    LayoutRec* layout = LayoutFromWindow(window);
    if (!layout) return;
    LayoutRedraw(window, layout, nullptr);
}
