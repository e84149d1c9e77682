// What the cartographic legend statements do: create a legend, add, remove,
// order, arrange and change its frames, refresh frames from their source
// layers, and follow the source map (its themes, its layers, its closing).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "frame/notify.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "mapwin/cartleg.h"
#include "mapwin/hooks.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapscroll.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapupdate.h"
#include "mapwin/mapview.h"
#include "mapwin/styleset.h"
#include "mapwin/stylesetlayer.h"
#include "res/msgids.h"

namespace {

// Takes a frame off the legend's list and frees it, with the legend busy.
void CartDropFrame(MapWinRec* legend, LayerRec* frame) {
    CartLegendRec* c = CartLegendOf(legend);
    // While busy is above zero, CartLegendNotify and CartLegendsDisplayChanged ignore what reaches
    // them, so nothing sent during the removal can walk the list halfway through. It is a count,
    // not a flag, so nested holds are released in step; each increment needs its decrement.
    if (c) ++c->busy;
    // A frame that is not on this legend's list is neither freed nor counted out.
    if (LayerListRemove(&legend->content->layers, frame)) {
        legend->content->layerCount = static_cast<std::int16_t>(LayerListCount(&legend->content->layers));
        CartLegendFreeFrame(&frame);
    }
    if (c) --c->busy;
}

// Removes the frames from the zero-based index first to the end of the list. The add path uses it
// as its undo: with three frames before a failed add of two, first is 3 and indexes 3 and 4 go.
// The frames are collected beforehand because CartDropFrame frees the node whose next pointer the
// walk would still need.
void CartDropFramesFrom(MapWinRec* legend, int first) {
    std::vector<LayerRec*> drop;
    int index = 0;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next, ++index)
        if (index >= first) drop.push_back(f);
    for (LayerRec* f : drop) CartDropFrame(legend, f);
}

// The index is zero-based, while messages to the user show it plus one. Callers take a null result
// to mean that there is no such frame.
LayerRec* CartNthFrame(MapWinRec* legend, std::int32_t index) {
    return legend ? LayerListNth(&legend->content->layers, index) : nullptr;
}

bool CartLegendCustom(MapWinRec* legend) {
    return CartLegendOrientation(legend) == kCartCustom;
}

// Lays the frames out again after sizes or visibility have changed, starting at the corner
// CartLegendFirstCorner gives, so the legend does not jump back to its start point. Landscape uses
// layout mode 2, anything else mode 1. A custom legend is left alone, since a layout run would
// overwrite the places its frames were given.
void CartRelayoutFromFirst(MapWinRec* legend) {
    if (CartLegendCustom(legend)) return;
    double x0 = 0, y0 = 0;
    CartLegendFirstCorner(legend, &x0, &y0);
    CartLegendFrameLayout(legend, x0, y0, CartLegendOrientation(legend) == kCartLandscape ? 2 : 1);
}

// A frame's source refreshed into a temporary statement record of its own texts.
void CartFillFrameStmt(LayerRec* frame, PwlWindow* window, MapWinRec* legend, CartFrameStmt* fs) {
    char text[260] = {};
    CartLegendFrameTitle(frame, text, sizeof text);
    fs->title = text;
    CartLegendFrameSubtitle(frame, text, sizeof text);
    fs->subtitle = text;
    // The label font doubles as the fallback: a title or subtitle without a font of its own takes
    // it, so the record always leaves here with all three fonts set.
    FontStyle entry{};
    LayerGetLabelFont(frame, &entry);
    if (!CartLegendFrameTitleFont(frame, &fs->titleFont)) fs->titleFont = entry;
    if (!CartLegendFrameSubtitleFont(frame, &fs->subtitleFont)) fs->subtitleFont = entry;
    fs->styleFont = entry;
    CartLegendFrameBorderPen(frame, &fs->border);
    const CartDefaultFrame* d = MapWinCartLegendStyle(legend);
    const std::int32_t layer = CartLegendFrameLayerIndex(legend, frame);
    // Without a default style the statement's styleText keeps its initial value; the rest of the
    // record does not depend on it.
    if (d) fs->styleText = LegendFrameText(d->style, layer, window);
    fs->layer = layer;
}

}  // namespace

// Takes the zero-based frame index and reports it one-based, so frame 0 appears as "1". Pass the
// raw index, not one already raised.
void CartReportFrameError(MessageId message, std::int32_t frame) {
    const std::string number = std::to_string(frame + 1);
    ReportError(kSevError, message, number.c_str());
}

// The common last step after frames were added, removed, moved or resized. The count and the
// list's map link are put right first, because the bounds, tables, transforms and scroll bars that
// follow are worked out from the legend's content. The redraw comes after them, and the
// notification last. A legend that has no window yet is left untouched.
void CartLegendAfterChange(MapWinRec* legend) {
    PwlWindow* window = legend ? legend->window : nullptr;
    if (!window || !legend) return;
    legend->content->layerCount = static_cast<std::int16_t>(LayerListCount(&legend->content->layers));
    LayerListSetMap(&legend->content->layers, legend->content);
    CartLegendRecomputeBounds(legend);
    MapWinRegisterTables(legend);
    MapWinRebuildTransforms(legend);
    MapWinUpdateScrollBars(legend);
    MapWinRedraw(legend);
    NotifyWindowChanged(window);
}

// ---- Create and Add -------------------------------------------------------------

Flag16 CartLegendCreateFromStatement(CartLegendStmt* stmt, std::unique_ptr<CartDefaultFrame> defaults,
                                     PwlWindow** created) {
    // Cleared before anything can fail, so the caller finds null on each failing path.
    if (created) *created = nullptr;
    if (!stmt) return 0;
    MapWinRec* legend = CartLegendRecAlloc();
    if (!legend) return 0;
    if (!CartLegendRecInit(legend, stmt, std::move(defaults))) {
        CartLegendRecFree(legend);
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    if (!CartLegendCreateFrames(legend)) {
        CartLegendRecFree(legend);
        // The general message is a fallback: if frame building has already recorded an error, that
        // more exact one stands alone.
        if (ErrCount() == 0) ReportError(kSevError, kMsgLegendFrameBuildFailed, "1");
        return 0;
    }
    // The source layers' styles are gathered now: the window's creation lays
    // the frames out from them, and no progress of that gathering may run
    // inside the creation.
    for (LayerRec* f = legend->content->layers.first; f; f = f->next) {
        LayerRec* source = LayerLegendFrameRef(f);
        // Theme frames are passed over, as their size comes from CartLegendThemeFrameSize and not
        // from a list of styles.
        if (source && !CartLegendFrameIsTheme(f)) LayerRecLegendItemsSync(source, CartFrameItemRec(f));
    }
    std::int16_t rect[4] = {};
    CartLegendWindowRect(stmt, rect);
    PwlWindow* w = CartLegendWindowOpen(rect, legend, stmt->scrollBars, stmt->behind ? 1 : 0);
    if (!w) return 0;  // the window's failed creation freed the legend
    if (created) *created = w;
    return 1;
}

// Appends the statement's frames to an existing legend and places them. The old frame count n
// marks the first new frame, so placing starts there and a failure can drop everything from n on
// while the earlier frames stay.
Flag16 CartLegendAddFramesRun(CartLegendStmt* stmt, std::unique_ptr<CartDefaultFrame> defaults) {
    PwlWindow* window = stmt ? MapWinFromId(stmt->window) : nullptr;
    MapWinRec* legend = CartLegendOfWindow(window);
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) return 0;
    // The statement is lent to the legend for this call so that code given just the legend can
    // reach it. It belongs to the caller, so the pointer has to be cleared on both the failing and
    // the normal way out.
    c->stmt = stmt;
    if (defaults) CartLegendSetDefaults(legend, std::move(defaults));
    const int n = LayerListCount(&legend->content->layers);
    if (!CartLegendCreateFrames(legend)) {
        c->stmt = nullptr;
        CartDropFramesFrom(legend, n);
        return 0;
    }
    MapWinRegisterTables(legend);
    Flag16 ok = 0;
    // Three cases follow. A custom statement places its own frames and turns the whole legend
    // custom. A legend that is already custom gets the new frames in a run of mode 1, without
    // moving the old ones. Otherwise the new frames join the row or column and the entire legend
    // is laid out again.
    if (stmt->orientation == kCartCustom) {
        ok = CartLegendPlaceNewFramesCustom(legend, n);
        CartLegendSetOrientation(legend, kCartCustom);
    } else if (CartLegendCustom(legend)) {
        // The run starts 0.075 inside the view's x1 and y2 corner, so that new frames appear in
        // the part now on screen. A view with x1 = 2 and y2 = 5 gives the point (2.075, 4.925).
        ok = CartLegendPlaceNewFrames(legend, 1, n, legend->content->view.x1 + 0.075,
                                      legend->content->view.y2 - 0.075);
    } else {
        double x0 = 0, y0 = 0;
        CartLegendFirstCorner(legend, &x0, &y0);
        // An empty legend has no first frame to measure from, so the start point replaces the
        // corner.
        if (n == 0) CartLegendStartPoint(legend, &x0, &y0);
        const int mode = CartLegendOrientation(legend) == kCartLandscape ? 2 : 1;
        ok = CartLegendPlaceNewFrames(legend, mode, n, x0, y0);
        if (ok) ok = CartLegendFrameLayout(legend, x0, y0, mode);
    }
    c->stmt = nullptr;
    if (!ok) {
        // By now the tables are registered and frames may have moved, so dropping the new ones is
        // followed by the full update, which the earlier failure above does without.
        CartDropFramesFrom(legend, n);
        CartLegendAfterChange(legend);
        return 0;
    }
    CartLegendAfterChange(legend);
    return 1;
}

Flag16 CartLegendAddFrames(CartLegendStmt* stmt, std::unique_ptr<CartDefaultFrame> defaults) {
    if (CartLegendAddFramesRun(stmt, std::move(defaults))) return 1;
    // Each failure of the run, a missing window or legend included, ends in this one message.
    ReportError(kSevError, kMsgLegendAddFailed);
    return 0;
}

// ---- Remove, Redraw, Set ------------------------------------------------------------

Flag16 CartLegendRemoveFrames(MapWinRec* legend, const std::vector<std::int32_t>& frames) {
    PwlWindow* window = legend ? legend->window : nullptr;
    if (!legend) return 1;
    std::vector<LayerRec*> drop;
    // All indexes are turned into frames before any is dropped. A bad index therefore leaves the
    // legend unchanged, and the others cannot shift: for frames A B C D and indexes 0 and 2, A and
    // C go, whereas dropping A first would make index 2 mean D.
    for (std::int32_t i : frames) {
        LayerRec* f = CartNthFrame(legend, i);
        if (!f) {
            const std::string number = std::to_string(i + 1);
            ReportError(kSevError, kMsgNoSuchLayer, number.c_str());
            return 0;
        }
        drop.push_back(f);
    }
    for (LayerRec* f : drop) CartDropFrame(legend, f);
    // A legend is not kept without frames. After the close the function returns at once and does
    // not touch the legend again.
    if (!legend->content->layers.first) {
        CartLegendClose(window);
        return 1;
    }
    CartLegendAfterChange(legend);
    return 1;
}

Flag16 CartLegendSetRedraw(MapWinRec* legend, int on) {
    if (!legend) return 1;
    // The field holds the opposite of the argument: on = 1 stores 0. Turning redraw on also clears
    // the pending mark, because the redraw done right here covers whatever had been held back.
    legend->redrawSuspended = on ? 0 : 1;
    if (on) {
        legend->pendingRedraw = 0;
        MapWinRedraw(legend);
    }
    return 1;
}

// Puts the named frames first, in the order given, and the unnamed ones after them in their old
// order: A B C D with indexes 2 and 0 becomes C A B D. The indexes are checked for range and
// repeats before the list is touched, so an error leaves it as it was. Layout and redraw are left
// to the caller.
Flag16 CartLegendReorderFrames(MapWinRec* legend, const std::vector<std::int32_t>& indexes) {
    if (!legend) return 0;
    std::vector<LayerRec*> all;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next) all.push_back(f);
    std::vector<bool> taken(all.size(), false);
    std::vector<LayerRec*> order;
    for (std::int32_t i : indexes) {
        if (i < 0 || i >= static_cast<std::int32_t>(all.size())) {
            const std::string number = std::to_string(i + 1);
            ReportError(kSevError, kMsgNoSuchLayer, number.c_str());
            return 0;
        }
        if (taken[static_cast<std::size_t>(i)]) {
            const std::string number = std::to_string(i + 1);
            ReportError(kSevError, kMsgLayerRepeated, number.c_str());
            return 0;
        }
        taken[static_cast<std::size_t>(i)] = true;
        order.push_back(all[static_cast<std::size_t>(i)]);
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!taken[i]) order.push_back(all[i]);
    // Emptying the head frees nothing, since the order vector still holds each frame. The next
    // pointer is cleared before each insert so that no link of the old order is carried over.
    legend->content->layers = LayerList{};
    for (LayerRec* f : order) {
        f->next = nullptr;
        LayerListInsert(&legend->content->layers, f, 0);
    }
    return 1;
}

Flag16 CartLegendRefreshAll(MapWinRec* legend) {
    if (!legend) return 0;
    CursorBeginWait();
    // A copy of the list is walked because a frame may be dropped and freed along the way.
    std::vector<LayerRec*> frames;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next) frames.push_back(f);
    Flag16 ok = 1;
    // Counts just the frames that stay, so an error names a frame by its place in the list as it
    // now is. If the second of three is dropped, a failure on the third is reported as frame 2.
    std::int32_t number = 0;
    for (LayerRec* f : frames) {
        // Theme frames take a new size from their theme, frames without the flag are merely
        // measured again, and flagged frames are rebuilt from their source. A flagged frame that
        // cannot be rebuilt is dropped, which is not counted as an error; a failed resize is, but
        // the loop carries on.
        if (CartLegendFrameIsTheme(f)) {
            CartFrameLayout* l = CartFrameLayoutRec(f);
            if (l) CartLegendThemeFrameSize(legend, f, &l->width, &l->height);
        } else if (!CartLegendFrameFlag(f)) {
            CartFrameMeasure(legend, f);
        } else if (!CartFrameRefreshFromSource(f, legend)) {
            CartDropFrame(legend, f);
            continue;
        }
        if (!CartFrameApplySize(legend, f)) {
            CartReportFrameError(kMsgLegendFrameResizeFailed, number);
            ok = 0;
        }
        ++number;
    }
    return ok;
}

// Rebuilds the rows of one frame from its source layer's current styles, keeping the frame's texts
// and fonts. CartLegendRefreshAll drops the frame when this returns 0, as it does for a source
// that is gone, is not a plain label layer or has no styles.
Flag16 CartFrameRefreshFromSource(LayerRec* frame, MapWinRec* legend) {
    PwlWindow* window = legend ? legend->window : nullptr;
    LayerRec* source = LayerLegendFrameRef(frame);
    if (!source || !LayerIsPlainLabelLayer(source)) return 0;
    // A refresh asks the layer again: its styles may have changed since its list was made.
    if (source->legendItems) RecSetWord1(static_cast<StyleListRec*>(source->legendItems), 1);
    StyleListRec* list = LayerRecLegendItemsSync(source, CartFrameItemRec(frame));
    if (!list || !list->main.first) return 0;
    // Labels the user typed stay with the entries of their style (or value).
    const bool byValue = CartFrameItemRec(frame) && CartFrameItemRec(frame)->kind == 2;
    const std::int32_t rows = CartLegendCountStyles(frame);
    // One mark per list entry, in list order. An entry can take the label of a single row, so two
    // rows with equal styles claim two different entries instead of both writing to the first.
    std::vector<bool> used;
    for (StyleSet* s = list->main.first; s; s = s->next) used.push_back(false);
    for (std::int32_t i = 1; i <= rows; ++i) {
        MapObject o;
        char label[260] = {};
        if (!CartLegendFrameStyleRow(frame, i, &o)) continue;
        CartLegendFrameRowLabel(frame, i, label, sizeof label);
        StyleSet have;
        const bool known = StyleSetFromObject(&o, &have) != 0;
        // The row's data is released before the test below, so rows skipped as unknown do not leak
        // it.
        ObjFreeData(&o);
        if (!known) continue;
        std::size_t k = 0;
        for (StyleSet* s = list->main.first; s; s = s->next, ++k) {
            if (used[k]) continue;
            if (byValue ? std::strcmp(s->label, label) == 0 : StyleSetEqual(s, &have) != 0) {
                StrCopyBounded(s->label, label, sizeof s->label);
                used[k] = true;
                break;
            }
        }
    }
    CartFrameStmt fs;
    CartFillFrameStmt(frame, window, legend, &fs);
    // The statement was filled from the frame itself, so the new measuring starts from the title,
    // subtitle, fonts and border the frame already has.
    CartFrameMeasureNew(legend, frame, &fs);
    // Merge: the rows take the list's entries in order, new ones are added and
    // the rows left over go.
    std::vector<std::int32_t> rowIds;
    {
        std::int32_t n = CartLegendCountStyles(frame);
        for (std::int32_t i = 1; i <= n; ++i) {
            MapObject o;
            if (!CartLegendFrameStyleRow(frame, i, &o)) continue;
            rowIds.push_back(o.rowId);
            ObjFreeData(&o);
        }
    }
    DPoint corner{};
    CartLegendFramePosition(frame, &corner, nullptr, nullptr);
    std::size_t next = 0;
    Flag16 ok = 1;
    for (StyleSet* s = list->main.first; s && ok; s = s->next) {
        // Entries of other types yield no row, and skipping them here also means that they use up
        // no existing row id.
        if (s->type != kStyleSetArea && s->type != kStyleSetLine && s->type != kStyleSetSymbol &&
            s->type != kStyleSetMixed)
            continue;
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        if (!StyleSetMakeSample(s, &h, &o)) return 0;
        // The sample is collapsed to a point at the frame's corner. This is a provisional place:
        // CartLegendRefreshAll applies the frame's size once this function has returned.
        const IntPoint p = CartFramePointOf(frame, corner.x, corner.y);
        if (o->kind == kObjPoint) {
            o->u.point.x = p.x;
            o->u.point.y = p.y;
        } else if (o->kind == kObjLine) {
            o->u.line.x1 = o->u.line.x2 = p.x;
            o->u.line.y1 = o->u.line.y2 = p.y;
        } else if (o->kind == kObjRect) {
            o->bounds = IntRect{p.x, p.y, p.x, p.y};
        }
        // An entry with no label gets the frame's style text, expanded for the entry's type.
        const std::string label =
            s->label[0] ? std::string(s->label) : ExpandLegendKindText(s->type, fs.styleText);
        // With three old rows and five entries, three rows are overwritten and two inserted. With
        // three rows and two entries, next stops at 2 and the loop further down deletes the third
        // row.
        if (next < rowIds.size()) {
            const std::int32_t row = rowIds[next++];
            ok = CartFrameStoreRow(frame, o, row) && CartFrameSetRowLabel(frame, row, label.c_str());
        } else {
            ok = CartFrameInsertStyleRow(frame, o, label.c_str());
        }
        // Runs whether or not the row was stored, since the loop tests ok only on its next round.
        FreeMapObject(&h);
    }
    for (std::size_t i = next; ok && i < rowIds.size(); ++i) ok = CartFrameDeleteRow(frame, rowIds[i]);
    if (ok) ok = LayerCommitTable(frame);
    return ok;
}

// Carries out the changes in a fixed order: sample size and orientation, refresh, frame order,
// measuring, layout. Each step relies on the earlier ones, as measuring needs the final rows and
// layout the final sizes and order.
Flag16 CartLegendSetRun(MapWinRec* legend, int refresh, std::int32_t orientation,
                        const std::vector<std::int32_t>& order, std::int32_t alignWord, int styleSizeGiven,
                        int large) {
    PwlWindow* window = legend ? legend->window : nullptr;
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) return 1;
    bool layoutChanged = false, orientationChanged = false;
    if (styleSizeGiven) {
        CartLegendSetSampleSize(c, large);
        layoutChanged = true;
    }
    // The value -2 means that no orientation was given. Naming the present one again still forces
    // a new layout, but the window is resized only when the orientation really differs.
    if (orientation != -2) {
        const std::int32_t old = CartLegendSetOrientation(legend, orientation);
        orientationChanged = old != orientation;
        layoutChanged = true;
    }
    Flag16 ok = 1;
    if (refresh) ok = CartLegendRefreshAll(legend);
    // The refresh may have dropped the last frame, and then there is nothing left to order or lay
    // out.
    if (!legend->content->layers.first) {
        CartLegendClose(window);
        return ok;
    }
    // The indexes are read against the list as the refresh left it. A bad index makes the result 0
    // but does not stop the remaining steps.
    if (!order.empty() && !CartLegendReorderFrames(legend, order)) ok = 0;
    // Zero means that no alignment was given. A single measuring pass serves both a new alignment
    // and a new sample size.
    if (alignWord) {
        c->alignWord = alignWord;
        CartLegendRemeasureAll(legend);
    } else if (styleSizeGiven) {
        CartLegendRemeasureAll(legend);
    }
    if (layoutChanged) {
        double x0 = 0, y0 = 0;
        // Unlike CartRelayoutFromFirst, this begins at the legend's start point, so a changed
        // layout does not depend on where the first frame stood.
        CartLegendStartPoint(legend, &x0, &y0);
        if (c->orientation != kCartCustom)
            CartLegendFrameLayout(legend, x0, y0, c->orientation == kCartLandscape ? 2 : 1);
        if (orientationChanged && CartLegendWindowStateNormal(window)) {
            double w = 0, h = 0;
            CartLegendDefaultSize(c->orientation, &w, &h);
            CartLegendResizeWindow(window, w, h);
        }
    }
    // Bounds and tables are brought up to date before the scroll to the first frame, which would
    // otherwise work from the old extent.
    CartLegendRecomputeBounds(legend);
    MapWinRegisterTables(legend);
    if (layoutChanged && CartLegendWindowStateNormal(window)) CartLegendScrollToFirst(legend);
    CartLegendAfterChange(legend);
    return ok;
}

// ---- Alter --------------------------------------------------------------------------

Flag16 CartLegendApplyFrameChanges(MapWinRec* legend, std::vector<CartFrameChange>* changes) {
    // Applies the changes in turn and stops at the first that fails. Changes already made are
    // kept, which is why the layout and redraw at the end run after a failure too.
    if (!legend || !changes) return 0;
    Flag16 ok = 1;
    for (CartFrameChange& ch : *changes) {
        LayerRec* f = CartNthFrame(legend, ch.frame);
        if (!f) {
            CartReportFrameError(kMsgLegendFrameOutOfRange, ch.frame);
            ok = 0;
            break;
        }
        // Reports the error and lowers ok, but cannot leave the loop itself; each use needs its
        // own break.
        auto fail = [&](MessageId m) {
            CartReportFrameError(m, ch.frame);
            ok = 0;
        };
        if ((ch.flags & kCartChangePosition) && !CartFrameMoveTo(legend, f, ch.x, ch.y)) {
            fail(kMsgLegendMoveFailed);
            break;
        }
        if (ch.flags & kCartChangeTitle) {
            if (!CartFrameSetTitleText(f, ch.title.c_str())) {
                fail(kMsgLegendTitleFailed);
                break;
            }
            // A title given without a font takes the font carried in the change, unless the
            // frame's flag for row 2 is set. The subtitle below does the same with row 3. The
            // result of this extra step is not checked.
            if (!ch.title.empty() && !(ch.flags & kCartChangeTitleFont) && !CartFrameRowLabelFlag(f, 2))
                CartFrameSetTitleFont(f, &ch.titleFont);
        }
        if ((ch.flags & kCartChangeTitleFont) && !CartFrameSetTitleFont(f, &ch.titleFont)) {
            fail(kMsgLegendTitleFontFailed);
            break;
        }
        if (ch.flags & kCartChangeSubtitle) {
            if (!CartFrameSetSubtitleText(f, ch.subtitle.c_str())) {
                fail(kMsgLegendSubtitleFailed);
                break;
            }
            if (!ch.subtitle.empty() && !(ch.flags & kCartChangeSubtitleFont) && !CartFrameRowLabelFlag(f, 3))
                CartFrameSetSubtitleFont(f, &ch.subtitleFont);
        }
        if ((ch.flags & kCartChangeSubtitleFont) && !CartFrameSetSubtitleFont(f, &ch.subtitleFont)) {
            fail(kMsgLegendFontFailed);
            break;
        }
        if ((ch.flags & kCartChangeStyleFont) && !CartFrameSetStyleFont(f, &ch.styleFont)) {
            fail(kMsgLegendFontFailed);
            break;
        }
        if ((ch.flags & kCartChangeBorder) && !CartFrameSetBorderPen(f, &ch.border)) {
            fail(kMsgLegendBorderFailed);
            break;
        }
        if (ch.flags & kCartChangeRows) {
            for (const CartRowChange& r : ch.rows) {
                // Bit 1 carries a new text and bit 2 a new style. One change may hold both, and
                // the text is then stored first.
                if (r.flags & 1) {
                    const std::int32_t kind = CartLegendStyleRowKind(f, r.entry);
                    const std::string text = ExpandLegendKindText(kind, r.text);
                    if (!CartFrameSetStyleText(f, r.entry, text.c_str())) {
                        fail(kMsgLegendEntryTextFailed);
                        break;
                    }
                }
                if (r.flags & 2) {
                    MemHandle h = nullptr;
                    MapObject* o = nullptr;
                    Flag16 stored = StyleRecMakeSample(r.kind, &r.style, &h, &o);
                    if (stored) {
                        // The sample keeps its place; the rows' placing below moves it.
                        MapObject old;
                        if (CartLegendFrameStyleRow(f, r.entry, &old)) {
                            // The new sample is put at the middle of the old one: bounds from 10
                            // to 30 and from 40 to 60 give the point (20, 50).
                            const IntPoint p{(old.bounds.x1 + old.bounds.x2) / 2,
                                             (old.bounds.y1 + old.bounds.y2) / 2};
                            if (o->kind == kObjPoint) {
                                o->u.point.x = p.x;
                                o->u.point.y = p.y;
                            } else if (o->kind == kObjLine) {
                                o->u.line.x1 = o->u.line.x2 = p.x;
                                o->u.line.y1 = o->u.line.y2 = p.y;
                            } else {
                                o->bounds = IntRect{p.x, p.y, p.x, p.y};
                            }
                            ObjFreeData(&old);
                        }
                        stored = CartFrameStoreStyleRow(f, o, r.entry);
                    }
                    FreeMapObject(&h);
                    if (!stored) {
                        fail(kMsgLegendEntryStyleFailed);
                        break;
                    }
                }
            }
            // The breaks above leave just the loop over rows, so the failure has to be passed on
            // here to stop the outer loop as well.
            if (!ok) break;
        }
        // Reached only when each part of the change succeeded. The rows are committed first, then
        // the frame is measured and given the size that results.
        LayerCommitTable(f);
        CartFrameMeasureAny(legend, f);
        CartFrameApplySize(legend, f);
    }
    if (!CartLegendCustom(legend)) CartRelayoutFromFirst(legend);
    CartLegendAfterChange(legend);
    return ok;
}

// ---- following the source map -----------------------------------------------------------

void CartLegendRefreshThemeFrames(MapWinRec* legend) {
    bool any = false;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next) {
        LayerRec* source = LayerLegendFrameRef(f);
        if (!source || !CartLegendFrameIsTheme(f)) continue;
        CartFrameLayout* l = CartFrameLayoutRec(f);
        // The new size is written straight into the frame's layout record. If no frame could be
        // resized, the function ends without a layout or redraw.
        if (l && CartLegendThemeFrameSize(legend, f, &l->width, &l->height) &&
            CartLegendFrameReposition(legend, f, l->width, l->height))
            any = true;
    }
    if (!any) return;
    CartRelayoutFromFirst(legend);
    CartLegendAfterChange(legend);
}

// Returns 1 for an event it acted on and 0 for one it ignored. Events are ignored while the legend
// is busy with its own list, or when they come from a window other than its source map.
Flag16 CartLegendNotify(MapWinRec* legend, const NotifyEvent* n) {
    PwlWindow* window = legend ? legend->window : nullptr;
    CartLegendRec* c = CartLegendOf(legend);
    if (!c || !n || c->busy) return 0;
    if (n->sender != c->sourceWindow) return 0;
    switch (n->code) {
        case kCartNtThemeChanged: {
            for (LayerRec* f = legend->content->layers.first; f; f = f->next) {
                LayerRec* source = LayerLegendFrameRef(f);
                if (!source || !CartLegendFrameIsTheme(f)) continue;
                // A theme whose legend flag is off hides its frame but leaves it in the list, so
                // it can be shown again later. As visibility alone may have changed, the layout
                // below runs even if no size did.
                f->displayMode = LayerThemeLegendFlag(source) ? kLayerDisplayGraphic : kLayerDisplayOff;
                CartFrameLayout* l = CartFrameLayoutRec(f);
                if (l && CartLegendThemeFrameSize(legend, f, &l->width, &l->height))
                    CartLegendFrameReposition(legend, f, l->width, l->height);
            }
            CartRelayoutFromFirst(legend);
            CartLegendAfterChange(legend);
            return 1;
        }
        case kCartNtSourceClosing:
            CartLegendClose(window);
            return 1;
        case kCartNtThemesRebuilt:
            CartLegendRefreshThemeFrames(legend);
            return 1;
        default:
            return 0;
    }
}

// Removes the frames that show the given table, and returns 1 if there were any. They are
// collected first because removing and freeing them would break the walk through the list.
Flag16 CartLegendTableGoing(MapWinRec* legend, TableRec* table) {
    PwlWindow* window = legend ? legend->window : nullptr;
    CartLegendRec* c = CartLegendOf(legend);
    if (!c || !table) return 0;
    std::vector<LayerRec*> going;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next)
        if (f->table == table) going.push_back(f);
    if (going.empty()) return 0;
    // The table is being closed by its closer: the frame lets it go without dropping it.
    ++c->busy;
    for (LayerRec* f : going) {
        LayerListRemove(&legend->content->layers, f);
        // The frame record is deleted here and its pointer cleared, so that LayerFree finds no
        // record left on the layer.
        delete static_cast<CartFrameRec*>(f->legendFrame);
        f->legendFrame = nullptr;
        LayerFree(nullptr, f);
    }
    --c->busy;
    legend->content->layerCount = static_cast<std::int16_t>(LayerListCount(&legend->content->layers));
    if (!legend->content->layers.first)
        CartLegendClose(window);
    else
        CartLegendAfterChange(legend);
    return 1;
}

// A legend does not outlive its source map: legends drawn from this map close, those of other maps
// stay open.
void CartLegendsMapClosing(PwlWindow* map) {
    if (!map) return;
    for (PwlWindow* w : CartLegendWindows())
        if (CartLegendSourceWindow(CartLegendOfWindow(w)) == map) CartLegendClose(w);
}

void CartLegendsLayerGoing(LayerRec* layer) {
    if (!layer) return;
    for (PwlWindow* w : CartLegendWindows()) {
        MapWinRec* legend = CartLegendOfWindow(w);
        LayerRec* frame = nullptr;
        // Legends already closing are passed over, as their frames go with them. In the others the
        // frame must go now, because it refers to the layer and would be left pointing at one that
        // no longer exists.
        if (!legend || legend->closing || !MapWinFindLayerByFrameRef(legend, layer, &frame)) continue;
        CartDropFrame(legend, frame);
        if (!legend->content->layers.first)
            CartLegendClose(w);
        else
            CartLegendAfterChange(legend);
    }
}

void CartLegendsDisplayChanged(PwlWindow* map, LayerRec* layer) {
    if (!map || !layer) return;
    for (PwlWindow* w : CartLegendWindows()) {
        MapWinRec* legend = CartLegendOfWindow(w);
        CartLegendRec* c = CartLegendOf(legend);
        LayerRec* frame = nullptr;
        if (!c || c->busy || c->sourceWindow != map || !MapWinFindLayerByFrameRef(legend, layer, &frame))
            continue;
        if (!CartLegendFrameIsTheme(frame)) continue;
        const std::uint8_t shown = LayerThemeLegendFlag(layer) ? kLayerDisplayGraphic : kLayerDisplayOff;
        // A frame already in the right mode needs no work, which spares the legend a layout and
        // redraw for nothing.
        if (frame->displayMode == shown) continue;
        frame->displayMode = shown;
        CartRelayoutFromFirst(legend);
        CartLegendAfterChange(legend);
    }
}

void CartLegendRefresh(MapWinRec* legend) {
    if (!legend) return;
    // Turning the legend custom fixes its frames where they are: from here on
    // CartRelayoutFromFirst returns without moving them. Bounds and scroll bars are then updated,
    // but no redraw is asked for here.
    CartLegendSetOrientation(legend, kCartCustom);
    CartLegendRecomputeBounds(legend);
    MapWinUpdateScrollBars(legend);
}
