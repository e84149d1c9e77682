// The statements that Layer Control's OK runs: one batch for the cosmetic
// layer, the added, removed and reordered layers, then one Set Map Layer
// statement per layer whose settings changed, between a redraw off and on.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/layerctl.h"
#include "coordsys/units.h"
#include "core/memory.h"
#include "core/messages.h"
#include "frame/winwrap.h"
#include "geometry/styleclause.h"
#include "geometry/stylecmp.h"
#include "kestrel/runtext.h"
#include "mapwin/labelstate.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "raster/rasterdisplay.h"
#include "raster/rasterrec.h"
#include "res/msgids.h"

namespace {

// Compares the working list with the map's layers and writes the differences as statement texts,
// which are then run one by one. The batch comes first, and while it is written controlPosition is
// updated to the number each layer will have after that step. The per-layer statements rely on
// those final numbers, so the order of the steps matters, and a working list that has been through
// it is no longer fit for a second pass. A layer without a source layer is new and gets its
// settings in full.
constexpr std::int32_t kLayerCtlNoLimit = 2147483647;

std::string LcText(MessageId id) {
    return LoadResString(id);
}

// A resource word and " On" or " Off", after a blank.
void LcToggle(std::string* out, MessageId word, bool on) {
    *out += " " + LcText(word) + (on ? " On" : " Off");
}

// At most 32 bytes are asked for, well inside the buffer, which starts zeroed.
std::string LcName(const LayerRec* l) {
    char name[64] = {};
    LayerGetName(l, name, 32);
    return name;
}

std::string LcUnitShort(int unit) {
    char text[40] = {};
    UnitShortName(unit, text, sizeof text);
    return text;
}

std::string LcNumber(double v) {
    char text[40];
    // Six significant digits with trailing zeros dropped, so 12.50 is written as 12.5.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// An editable layer is always selectable.
void LcEditableImpliesSelectable(LayerRec* l) {
    if (l->flags & kLayerEditable) l->flags |= kLayerSelectable;
}

void LcCosmetic(std::string* out, LayerRec* copy, const LayerRec* cosmetic) {
    if (!copy || !cosmetic) return;
    // Runs before the comparison, so a selectable flag that follows from editable shows up as a
    // difference and is written.
    LcEditableImpliesSelectable(copy);
    // The exclusive or leaves the bits that differ. If the copy is editable and selectable and the
    // map's layer is just selectable, the editable bit alone remains and one toggle is written.
    const std::uint32_t diff = (copy->flags ^ cosmetic->flags) & (kLayerEditable | kLayerSelectable);
    if (!diff) return;
    *out += "Set Map Layer 0";
    if (diff & kLayerEditable) LcToggle(out, kStrLcEditable, copy->flags & kLayerEditable);
    if (diff & kLayerSelectable) LcToggle(out, kStrLcSelectable, copy->flags & kLayerSelectable);
    *out += " ";
}

std::vector<LayerRec*> LcElements(const LayerList* list) {
    std::vector<LayerRec*> v;
    for (LayerRec* l = list ? list->first : nullptr; l; l = l->next) v.push_back(l);
    return v;
}

// In these helpers s is the map's layer or null for a new one, r is s or else the layer itself,
// and l is the working layer. A null s therefore writes the clause without a comparison.
void LcZoomClause(std::string* out, const LayerRec* s, const LayerRec* r, const LayerRec* l) {
    if (s && ((l->flags ^ r->flags) & kLayerZoomLayering) == 0 && l->zoomMin == r->zoomMin &&
        l->zoomMax == r->zoomMax && l->zoomUnits == r->zoomUnits)
        return;
    // Puts the limits in rising order whichever way round they were stored: 10 and 2 are written
    // as (2, 10).
    const double lo = std::min(l->zoomMin, l->zoomMax), hi = std::max(l->zoomMin, l->zoomMax);
    *out += " Zoom (" + LcNumber(lo) + ", " + LcNumber(hi) + ") Units \"" + LcUnitShort(l->zoomUnits) +
            "\" " + ((l->flags & kLayerZoomLayering) ? "On" : "Off");
}

void LcStyleClauses(std::string* out, const LayerRec* s, const LayerRec* l) {
    char clause[kStyleClauseSize];
    const std::string global = " " + LcText(kStrLcGlobal) + " ";
    // The styles are compared one at a time, so a changed font does not bring the pens, brush and
    // symbol along.
    if (!s || !PenEqual(&l->globalLinePen, &s->globalLinePen)) {
        LineClauseText(l->globalLinePen, clause);
        *out += global + clause;
    }
    if (!s || !PenEqual(&l->globalBorderPen, &s->globalBorderPen)) {
        PenClauseText(l->globalBorderPen, clause);
        *out += global + clause;
    }
    if (!s || !BrushEqual(&l->globalBrush, &s->globalBrush)) {
        BrushClauseText(l->globalBrush, clause);
        *out += global + clause;
    }
    if (!s || !SymbolEqual(&l->globalSymbol, &s->globalSymbol)) {
        SymbolClauseText(l->globalSymbol, clause);
        // The symbol text can come out empty, and the word for Global must not then stand alone.
        if (clause[0]) *out += global + clause;
    }
    if (!s || !FontEqual(&l->globalFont, &s->globalFont)) {
        FontClauseText(l->globalFont, clause);
        *out += global + clause;
    }
}

const char* LcOnOff(bool on) {
    return on ? "On" : "Off";
}

// Writes one Label clause holding just the parts that changed. An early return for equal settings
// keeps the bare word Label out of the statement.
void LcLabelClauses(std::string* out, const LayerRec* s, LayerRec* r, LayerRec* l, const MapWinRec* map) {
    if (!l->labelState) return;
    char expr[256] = {}, sourceExpr[256] = {};
    LayerGetLabelExprText(l, expr, 255);
    // A new layer leaves sourceExpr empty; the tests on s below see to it that it is not compared.
    if (s) LayerGetLabelExprText(const_cast<LayerRec*>(s), sourceExpr, 255);
    if (s && std::strcmp(expr, sourceExpr) == 0 && LayerLabelSettingsEqual(r, l)) return;
    std::string c = " Label";
    char clause[kStyleClauseSize];
    if (!s || LayerLabelGetLineKind(l) != LayerLabelGetLineKind(r)) {
        const int kind = LayerLabelGetLineKind(l);
        c += std::string(" Line ") + (kind == 1 ? "Simple" : kind == 2 ? "Arrow" : "None");
    }
    if (!s || LayerLabelGetPosition(l) != LayerLabelGetPosition(r)) {
        LabelPositionText(LayerLabelGetPosition(l), clause);
        c += clause;
    }
    if (!s || !LayerLabelFontEqual(r, l)) {
        FontStyle font{};
        LayerGetLabelFont(l, &font);
        FontClauseText(font, clause);
        c += std::string(" ") + clause;
    }
    if (!s || !LayerLabelLinePenEqual(r, l)) {
        PenStyle pen{};
        LayerGetLabelLinePen(l, &pen);
        PenClauseText(pen, clause);
        c += std::string(" ") + clause;
    }
    // For a layer the map already has, an expression that was cleared is not written; a new layer
    // writes whatever it has.
    if (!s || (expr[0] && std::strcmp(expr, sourceExpr) != 0)) c += std::string(" With ") + expr;
    if (!s || LayerLabelGetParallel(l) != LayerLabelGetParallel(r))
        c += std::string(" Parallel ") + LcOnOff(LayerLabelGetParallel(l));
    if (!s || LayerLabelGetAuto(l) != LayerLabelGetAuto(r))
        c += std::string(" Auto ") + LcOnOff(LayerLabelGetAuto(l));
    // The layer stores the prohibition while the statement names the permission, so a set flag is
    // written as Overlap Off. Duplicates below is turned round in the same way.
    if (!s || LayerLabelGetNoOverlap(l) != LayerLabelGetNoOverlap(r))
        c += std::string(" Overlap ") + LcOnOff(!LayerLabelGetNoOverlap(l));
    if (!s || LayerLabelGetPartialSegments(l) != LayerLabelGetPartialSegments(r))
        c += std::string(" PartialSegments ") + LcOnOff(LayerLabelGetPartialSegments(l));
    if (!s || LayerLabelGetNoDuplicates(l) != LayerLabelGetNoDuplicates(r))
        c += std::string(" Duplicates ") + LcOnOff(!LayerLabelGetNoDuplicates(l));
    if (!s || !LayerLabelOffsetEqual(r, l)) c += " Offset " + std::to_string(LayerLabelGetOffset(l));
    if (!s || !LayerLabelMaxEqual(r, l)) {
        const std::int32_t most = LayerLabelGetMax(l);
        // The largest 32-bit value stands for no limit and is written as Max without a number.
        c += most == kLayerCtlNoLimit ? std::string(" Max") : " Max " + std::to_string(most);
    }
    if (!s || !LayerLabelVisibilityEqual(r, l)) {
        c += " Visibility";
        double lo = 0, hi = 0;
        // A zoom range takes the place of the plain switch: On or Off is written just when there
        // is no range.
        if (LayerLabelZoomRange(l, &lo, &hi)) {
            // The range is kept in the map's distance units; the Units clause reads short names.
            const int unit =
                map ? static_cast<int>(map->content->distanceUnits.unit) : static_cast<int>(kUnitMile);
            c += " Zoom (" + LcNumber(lo) + ", " + LcNumber(hi) + ") Units \"" + LcUnitShort(unit) + "\"";
        } else {
            c += LayerLabelVisibilityOn(l) ? " On" : " Off";
        }
    }
    *out += c;
}

void LcFlagClause(std::string* out, const LayerRec* s, const LayerRec* r, const LayerRec* l,
                  std::uint32_t bit, MessageId on, MessageId off) {
    // Compares the one bit asked for, so changes to other flags do not trigger this clause.
    if (s && ((l->flags ^ r->flags) & bit) == 0) return;
    *out += " " + LcText((l->flags & bit) ? on : off);
}

void LcHotlinkClauses(std::string* out, const LayerRec* s, const LayerRec* r, const LayerRec* l) {
    char expr[256] = {}, sourceExpr[256] = {};
    LayerHotlinkExprText(l, expr, 256);
    LayerHotlinkExprText(r, sourceExpr, 256);
    // Without an expression on either side there is no hotlink to set, so a changed mode or path
    // setting alone writes nothing.
    if (!expr[0] && !sourceExpr[0]) return;
    // Tells whether the word Activate is already out, as it may open the clause once. A change of
    // mode to 2 alone gives "Activate On Labels Objects"; after a Using part the word is left out.
    bool wrote = false;
    if (!s || std::strcmp(expr, sourceExpr) != 0) {
        *out += std::string(" Activate Using ") + (expr[0] ? expr : "\"\"") + " ";
        wrote = true;
    }
    const std::int32_t mode = LayerGetHotlink(l);
    if (!s || mode != LayerGetHotlink(r)) {
        *out += std::string(wrote ? "" : " Activate ") + "On ";
        // Mode 0 stands for labels, 1 for objects and 2 for both, which is why 2 passes both
        // tests.
        if (mode == 0 || mode == 2) *out += "Labels ";
        if (mode == 1 || mode == 2) *out += "Objects ";
        wrote = true;
    }
    if (!s || (LayerHotlinkRelative(l) != 0) != (LayerHotlinkRelative(r) != 0))
        *out += std::string(wrote ? "" : " Activate ") + "Relative Path " + LcOnOff(LayerHotlinkRelative(l)) +
                " ";
}

// The image settings the display options gave the working layer, when they
// differ from those the map's layer draws with.
void LcRasterDisplayClause(std::string* out, const LayerRec* source, const LayerRec* l) {
    if (!l->rasterDisplay) return;
    if (source) {
        const RasterPartRec* part = RasterPartOf(l->table);
        // What the map draws with now: the layer's own settings if it has them, else those of the
        // raster table. With neither, there is nothing to compare and the clause is written.
        const RasterDisplayRec* was = source->rasterDisplay ? source->rasterDisplay
                                      : part                ? &part->display
                                                            : nullptr;
        const RasterDisplayRec& now = *l->rasterDisplay;
        // Just the low 24 bits of the transparent colour are compared, so a difference in the top
        // byte alone does not count as a change.
        if (was && was->contrast == now.contrast && was->brightness == now.brightness &&
            was->alpha == now.alpha && was->greyScale == now.greyScale &&
            was->transparent == now.transparent &&
            (was->transparentColour & 0xFFFFFF) == (now.transparentColour & 0xFFFFFF))
            return;
    }
    if (MemHandle text = RasterDisplayClauseText(l->rasterDisplay, 0)) {
        *out += static_cast<const char*>(text);
        // The text has been copied into the statement by now, so the handle can be released.
        FreeHandle(&text);
    }
}

// Indexed by displayMode, so the order has to follow the mode numbers from 0 to 3.
const MessageId kLcDisplayText[] = {kStrLcDisplayOff, kStrLcDisplayGraphic, kStrLcDisplayGlobal,
                                    kStrLcDisplayValue};

// The Set Map Layer statement of one working layer; empty when nothing changed.
std::string LcLayerStatement(LayerRec* l, const MapWinRec* map) {
    // A layer that names itself as its source counts as new, since comparing it with itself would
    // find no change.
    LayerRec* s = l->sourceLayer == l ? nullptr : l->sourceLayer;
    LayerRec* r = s ? s : l;
    std::string head = LcText(kStrSetMap) + " ";
    // Positions count from 0 and statements from 1, so position 0 is written as 1. A layer without
    // a position is named instead.
    const std::string which = l->controlPosition >= 0 ? std::to_string(l->controlPosition + 1) : LcName(l);
    head += MessageFill(LcText(kStrZoomEntireLayer).c_str(), {which.c_str()});
    std::string out = head;
    if (!s || l->displayMode != r->displayMode) out += " " + LcText(kLcDisplayText[l->displayMode & 3]);
    LcZoomClause(&out, s, r, l);
    // Raster and WMS layers get the selectable switch and image settings, but no editable, style,
    // label or hotlink clauses.
    if (LayerIsRasterImage(l) || LayerIsWms(l)) {
        if (!s || ((l->flags ^ r->flags) & kLayerSelectable))
            LcToggle(&out, kStrLcSelectable, l->flags & kLayerSelectable);
        LcRasterDisplayClause(&out, s, l);
    } else {
        // Has to come before the two flag comparisons, so that an implied selectable is written
        // along with editable.
        LcEditableImpliesSelectable(l);
        if (!s || ((l->flags ^ r->flags) & kLayerEditable))
            LcToggle(&out, kStrLcEditable, l->flags & kLayerEditable);
        if (!s || ((l->flags ^ r->flags) & kLayerSelectable))
            LcToggle(&out, kStrLcSelectable, l->flags & kLayerSelectable);
        LcStyleClauses(&out, s, l);
        LcLabelClauses(&out, s, r, l, map);
        LcFlagClause(&out, s, r, l, kLayerNodes, kStrLcNodesOn, kStrLcNodesOff);
        LcFlagClause(&out, s, r, l, kLayerArrows, kStrLcArrowsOn, kStrLcArrowsOff);
        LcFlagClause(&out, s, r, l, kLayerCentroids, kStrLcCentroidsOn, kStrLcCentroidsOff);
        LcHotlinkClauses(&out, s, r, l);
    }
    // The head alone would change nothing, so a statement no longer than it is dropped.
    return out.size() > head.size() ? out : std::string();
}

}  // namespace

std::vector<std::string> LayerControlStatements(LayerList* working, const LayerRec* mapCosmetic,
                                                const LayerList* mapLayers, const MapWinRec* map) {
    std::vector<std::string> run;
    if (!working || !working->first) return run;
    std::vector<LayerRec*> all = LcElements(working);
    std::string batch;
    LcCosmetic(&batch, all.front(), mapCosmetic);
    // The cosmetic layer was dealt with above and takes no part in the numbering, so it is left
    // out here.
    std::vector<LayerRec*> w(all.begin() + 1, all.end());

    // Added layers go on top in the order named.
    int added = 0;
    for (LayerRec* l : w) {
        if (l->controlPosition != -1) continue;
        batch += added == 0 ? LcText(kStrLcAddLayers) + " " : std::string(", ");
        batch += LcName(l);
        // Makes room for the new layer. With A at 0 and B at 1, adding X gives X 0, A 1, B 2;
        // adding Y then gives X 0, Y 1, A 2, B 3. Added layers still waiting at -1 are passed
        // over.
        for (LayerRec* o : w)
            if (o != l && o->controlPosition != -1 && o->controlPosition >= added) ++o->controlPosition;
        l->controlPosition = added++;
    }
    if (added) batch += " ";

    // Removed layers, numbered as the map holds them after the additions.
    int kept = 0;
    bool removedAny = false;
    int j = 0;
    for (const LayerRec* m = mapLayers ? mapLayers->first : nullptr; m; m = m->next, ++j) {
        bool found = false;
        // A map layer that no working layer has as its source was removed in the dialog.
        for (LayerRec* l : w) found = found || l->sourceLayer == m;
        if (found) {
            ++kept;
            continue;
        }
        batch += removedAny ? std::string(", ") : LcText(kStrLcRemoveLayers) + " ";
        // One statement removes them all, so the numbers ignore earlier removals. With map layers
        // A to D and one added, removing B and D names 3 and 5.
        batch += std::to_string(j + added + 1);
        removedAny = true;
        // The place the removed layer holds once earlier removals have closed up; working layers
        // beyond it move up by one. In the same example B sits at 2, so C goes from 3 to 2.
        const int k = added + kept;
        for (LayerRec* l : w)
            if (l->controlPosition > k) --l->controlPosition;
    }
    if (removedAny) batch += " " + LcText(kStrLcInteractive) + " ";

    // The order, when any layer is not where the map has it.
    bool moved = false;
    // By now controlPosition matches the map after adding and removing, so any difference from the
    // working order calls for an Order statement.
    for (std::size_t i = 0; i < w.size(); ++i) moved = moved || w[i]->controlPosition != static_cast<int>(i);
    if (moved) {
        std::string order = LcText(kStrSetMap) + " " + LcText(kStrLcOrder) + " ";
        for (std::size_t i = 0; i < w.size(); ++i) {
            // Lists the present numbers in the wanted order: positions 2, 0, 1 are written as
            // 3,1,2. Each layer then takes its new place, which the statements below use.
            order += std::to_string(w[i]->controlPosition + 1) + ",";
            w[i]->controlPosition = static_cast<int>(i);
        }
        // Turns the last comma into the closing blank.
        order.back() = ' ';
        batch += order;
    }

    if (!batch.empty()) run.push_back(batch);
    // Built after the numbering is final, because these statements run once the batch has changed
    // the map.
    for (LayerRec* l : w) {
        std::string one = LcLayerStatement(l, map);
        if (!one.empty()) run.push_back(one);
    }
    // With nothing changed the result stays empty, and OK does not cause a redraw.
    if (!run.empty()) {
        run.insert(run.begin(), "set map redraw off");
        run.push_back("set map redraw on");
    }
    return run;
}

void LayerControlApply(LayerList* working, const LayerRec* mapCosmetic, const LayerList* mapLayers,
                       const MapWinRec* map) {
    CursorBeginWait();
    // The whole set of texts is built before the first one runs. That matters because building
    // compares with the map's own layers, which the statements then add to, remove and reorder.
    for (const std::string& text : LayerControlStatements(working, mapCosmetic, mapLayers, map))
        RunStatementText(text.c_str(), 1);
}
