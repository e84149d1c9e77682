// The Layer clause of Set Map: the clauses change a working copy of the
// layer and a list of label changes; the layer takes them only when the whole
// clause was accepted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/wintext.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapcmds.h"
#include "mapwin/mapevents.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstmts_int.h"
#include "mapwin/mapupdate.h"
#include "raster/rasterbind.h"
#include "raster/rasterdisplay.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "themes/thmgrid.h"

namespace {

// The index is counted from 0 while statements number layers from 1, so index 2 is reported as
// "3". The 16-byte buffer holds the longest 32-bit number with its sign.
void ReportNoLayer(int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", index + 1);
    ReportError(kSevError, kMsgNoSuchLayer, text);
}

// "On" or "Off" is required after the clause word.
Flag16 RequiredOnOff(int* out) {
    // The argument is what ParseOnOff hands back when neither word follows. Passing -1 tells a
    // missing word apart from Off, which is 0. On failure *out is left untouched.
    int v = ParseOnOff(-1);
    if (v < 0) {
        MapStmtSyntaxError();
        return 0;
    }
    *out = v;
    return 1;
}

// Sets or clears the given bit and keeps the other flags, so clauses can follow one another
// without undoing what an earlier one set.
void SetFlag(LayerRec* l, std::uint32_t bit, int on) {
    l->flags = on ? (l->flags | bit) : (l->flags & ~bit);
}

// A whole number of the raster clauses within lo..hi, else 644 with the word.
Flag16 RasterNumber(KeywordId word, int lo, int hi, std::int32_t* out) {
    double v = 0;
    if (!ParseDoubleExpr(&v)) return 0;
    // The test is written as "not within" so that a NaN, which fails both comparisons, is refused
    // too. The range is checked on the double, before the cast: 100.4 is refused for a limit of
    // 100, while 49.9 passes and is cut to 49.
    if (!(v >= lo && v <= hi)) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", v);
        ReportError(kSevError, kMsgArgOutOfRange, KeywordText(word), number);
        return 0;
    }
    *out = static_cast<std::int32_t>(v);
    return 1;
}

// Reads the value after a raster word into the work record and marks it in rasterMask. The layer's
// display record is not touched here; MapLayerClauseApply copies the fields whose bit is set, so a
// setting that was not named keeps its value. A word given twice keeps its last value.
Flag16 ReadRaster(KeywordId word, MapLayerWork* w) {
    std::int32_t n = 0;
    int on = 0;
    switch (word) {
        case kKwContrast:
            if (!RasterNumber(word, 0, 100, &n)) return 0;
            w->raster.contrast = n;
            w->rasterMask |= kRasterContrast;
            return 1;
        case kKwBrightness:
            if (!RasterNumber(word, 0, 100, &n)) return 0;
            w->raster.brightness = n;
            w->rasterMask |= kRasterBrightness;
            return 1;
        case kKwAlpha:
            if (!RasterNumber(word, 0, 255, &n)) return 0;
            w->raster.alpha = n;
            w->rasterMask |= kRasterAlpha;
            return 1;
        // Translucency is a percentage that runs against alpha: 0 gives alpha 255, 50 gives 127
        // and 100 gives 0. It shares the field and the mask bit with Alpha, so when both are
        // written the later one counts.
        case kKwTranslucency: {
            double v = 0;
            if (!ParseDoubleExpr(&v)) return 0;
            if (!(v >= 0 && v <= 100)) {
                char number[32];
                std::snprintf(number, sizeof number, "%g", v);
                ReportError(kSevError, kMsgArgOutOfRange, KeywordText(word), number);
                return 0;
            }
            w->raster.alpha = static_cast<std::int32_t>(255 - v * 2.55);
            w->rasterMask |= kRasterAlpha;
            return 1;
        }
        case kKwGrayscale:
            if (!RequiredOnOff(&on)) return 0;
            w->raster.greyScale = static_cast<std::int16_t>(on);
            w->rasterMask |= kRasterGrayscale;
            return 1;
        case kKwRelief:
            if (!RequiredOnOff(&on)) return 0;
            w->relief = static_cast<std::int16_t>(on);
            w->rasterMask |= kRasterRelief;
            return 1;
        case kKwTransparency:
            if (!RequiredOnOff(&on)) return 0;
            w->raster.transparent = static_cast<std::int16_t>(on);
            w->rasterMask |= kRasterTransparency;
            return 1;
        case kKwColor: {
            std::int32_t rgb = 0;
            if (!ParseIntExpr(&rgb)) return 0;
            // The low 24 bits are kept as the colour; anything above them in the number is dropped
            // without an error.
            w->raster.transparentColour = static_cast<std::uint32_t>(rgb) & 0xFFFFFF;
            w->rasterMask |= kRasterColour;
            return 1;
        }
        // Not reached from MapLayerClauseRead, which calls this with the words listed above. A
        // word added there needs a case here too, or the clause fails without a message.
        default:
            return 0;
    }
}

// Inflect n [By Percent] At colour : value [,] ... [Round step]: the colours
// a grid layer is drawn with between its values.
Flag16 ReadInflect(MapLayerWork* w) {
    std::int32_t count = 0;
    if (!ParseIntExpr(&count)) return 0;
    // Checked before the loop, which uses the count as the limit for writing into the colour and
    // value arrays.
    if (count < 2 || count > 255) {
        ReportError(kSevError, kMsgArgOutOfRange, KeywordText(kKwInflect), std::to_string(count).c_str());
        return 0;
    }
    // The fields are set afresh for each Inflect, so a second one in the same clause does not
    // inherit By Percent, Round or Use from the first.
    w->inflectByPercent = false;
    if (TestKeyword(kKwBy)) {
        AdvanceToken();
        if (!ExpectKeyword(kKwPercent)) return 0;
        w->inflectByPercent = true;
    }
    if (!ExpectKeyword(kKwAt)) return 0;
    InflectionBlock& b = w->inflections;
    b = InflectionBlock{};
    for (std::int32_t i = 0; i < count; ++i) {
        // The comma between pairs may be left out: "16711680 : 0, 255 : 100" and the same text
        // without the comma read alike.
        if (i > 0 && TestKeyword(kKwComma)) AdvanceToken();
        std::int32_t colour = 0;
        double value = 0;
        if (!ParseIntExpr(&colour) || !ExpectKeyword(kKwColon) || !ParseDoubleExpr(&value)) return 0;
        // The colour comes as one number with red in the high byte: 16711680 is 0xFF0000 and gives
        // red 255, green 0, blue 0.
        b.colours[i].red = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
        b.colours[i].green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
        b.colours[i].blue = static_cast<std::uint8_t>(colour & 0xFF);
        b.values[i] = value;
    }
    b.count = static_cast<std::int16_t>(count);
    w->inflectRound = 0;
    w->inflectUse = 0;
    if (TestKeyword(kKwRound)) {
        AdvanceToken();
        double step = 0;
        if (!ParseDoubleExpr(&step)) return 0;
        if (step < 0) {
            ReportError(kSevError, kMsgArgOutOfRange, KeywordText(kKwRound), std::to_string(step).c_str());
            return 0;
        }
        // The step is kept even for percentages, because the layer's theme takes it in
        // MapLayerClauseApply. A step of 0 means no rounding.
        w->inflectRound = step;
        // Values are moved to the nearest multiple of the step: with Round 10, 47 becomes
        // round(4.7) * 10 = 50. Percentages are positions within the grid's range rather than
        // values, so they stay as given. The test for step > 0 also keeps the division away from
        // zero.
        if (step > 0 && !w->inflectByPercent)
            for (int i = 0; i < b.count; ++i) b.values[i] = std::round(b.values[i] / step) * step;
    }
    // Use m: how the grid's theme spreads inflections added later.
    if (TestKeyword(kKwUse)) {
        AdvanceToken();
        std::int32_t method = 0;
        if (!ParseIntExpr(&method)) return 0;
        if (method < 0 || method > 3) {
            ReportError(kSevError, kMsgArgOutOfRange, KeywordText(kKwUse), std::to_string(method).c_str());
            return 0;
        }
        // Stored one higher than written, so that 0 can mean that Use was not given. Use 2 is kept
        // as 3, and MapLayerClauseApply takes the 1 off again.
        w->inflectUse = static_cast<std::int16_t>(method + 1);
    }
    w->rasterMask |= kRasterInflect;
    return 1;
}

// The layer's global styles: the style clauses that follow.
Flag16 ReadGlobalStyles(LayerRec* l) {
    // The group starts from the styles the working copy already has, so a style that no clause
    // names is written back unchanged.
    StyleGroup g{l->globalLinePen, l->globalBorderPen, l->globalBrush, l->globalFont, l->globalSymbol};
    // A return of 0 with no error counted means that no style clause followed, which is allowed.
    // It is a failure when an error has been reported.
    if (!ParseStyleClauses(&g) && ErrCount() != 0) return 0;
    l->globalLinePen = g.linePen;
    l->globalBorderPen = g.borderPen;
    l->globalBrush = g.brush;
    l->globalFont = g.font;
    l->globalSymbol = g.symbol;
    // Set even when no style followed: the word Global is enough to mark the styles as chosen.
    l->globalChosen = 1;
    return 1;
}

// Takes Using, On and Relative Path in any order until another word comes, and needs at least one
// of them. What was not given stays recognisable: hotlinkExprGiven remains false, and the mode and
// path switch keep the -1 that MapLayerClauseRead put there.
Flag16 ReadActivate(MapLayerWork* w) {
    bool any = false;
    for (;;) {
        KeywordId word = CurrentKeyword();
        if (word == kKwUsing) {
            AdvanceToken();
            ExprCode code = nullptr;
            if (!CompileExpression(&code, nullptr)) return 0;
            int type = 0, width = 0;
            w->hotlinkExpr[0] = '\0';
            // The expression is kept as text and its compiled code is freed at once. CheckWork
            // compiles the text again to test its names against the table, and the layer is later
            // given the text.
            ExpressionToText(code, &type, &width, w->hotlinkExpr, sizeof w->hotlinkExpr);
            FreeExprCode(&code);
            w->hotlinkExprGiven = true;
        } else if (word == kKwOn) {
            AdvanceToken();
            int mode = -1;
            while (TestKeyword(kKwLabels) || TestKeyword(kKwObjects)) {
                int one = TestKeyword(kKwLabels) ? 0 : 1;
                // Labels is 0, Objects is 1 and the two together are 2. "On Labels, Objects" goes
                // from -1 to 0, then to 2 because 1 differs from 0; "On Labels, Labels" stays 0.
                // The comma between the words is optional.
                mode = mode < 0 || mode == one ? one : 2;
                AdvanceToken();
                if (TestKeyword(kKwComma)) AdvanceToken();
            }
            if (mode < 0) {
                MapStmtSyntaxError();
                return 0;
            }
            w->hotlinkMode = static_cast<std::int16_t>(mode);
        } else if (word == kKwRelative) {
            AdvanceToken();
            if (!ExpectKeyword(kKwPath)) return 0;
            int on = 0;
            if (!RequiredOnOff(&on)) return 0;
            w->hotlinkRelative = static_cast<std::int16_t>(on);
        } else {
            break;
        }
        any = true;
    }
    if (!any) {
        MapStmtSyntaxError();
        return 0;
    }
    w->hotlinkGiven = true;
    return 1;
}

// What the clause asks of the layer, checked before anything changes.
Flag16 CheckWork(MapWinRec*, MapLayerWork* w) {
    LayerRec* layer = w->layer;
    // Looks for a change from not editable to editable. A layer that is editable already is not
    // tested again, so other settings can be changed on it freely.
    bool wantsEditable = (w->work->flags & kLayerEditable) && !(layer->flags & kLayerEditable);
    if (wantsEditable && !LayerIsEditable(layer)) {
        // Window text from outside opens its tables read-only: their layers
        // stay as they can be, and the window is made all the same.
        if (!WindowTextRestricted()) {
            ReportError(kSevError, kMsgLayerNotEditable);
            return 0;
        }
        // The request is dropped quietly from the working copy. The Selectable flag that Editable
        // turned on along with it stays set.
        w->work->flags &= ~kLayerEditable;
    }
    if (w->hotlinkGiven) {
        char name[100];
        LayerGetName(layer, name, sizeof name);
        if (!LayerIsSelectableVector(layer)) {
            ReportError(kSevError, kMsgNoSuchLayer, name);
            return 0;
        }
        // The expression must name the layer's table: bound once on a trial copy.
        if (w->hotlinkExprGiven && w->hotlinkExpr[0]) {
            ExprCode trial = nullptr;
            TableRec* table = layer->table;
            // A layer without a table counts as not bound. The compiled trial is thrown away
            // either way, since only the answer matters here.
            Flag16 bound = table && CompileExpressionText(w->hotlinkExpr, &trial, nullptr) &&
                           BindExpressionNames(1, &table, &trial);
            FreeExprCode(&trial);
            if (!bound) {
                // Compiling or binding may have reported its own error; the general one is added
                // when nothing was reported, so a refusal does not pass in silence.
                if (ErrCount() == 0) ReportError(kSevError, kMsgSyntax, KeywordText(kKwActivate));
                return 0;
            }
        }
    }
    if (w->rasterMask) {
        const std::uint32_t imageBits = kRasterContrast | kRasterBrightness | kRasterGrayscale |
                                        kRasterAlpha | kRasterTransparency | kRasterColour;
        // A grid takes each raster setting except Transparency and Color. Raster and WMS image
        // layers take the image settings, which leaves out Relief and Inflect. Other layers take
        // none. One unsuitable setting refuses the whole clause.
        bool ok;
        if (LayerIsGrid(layer))
            ok = (w->rasterMask & (kRasterTransparency | kRasterColour)) == 0;
        else if (LayerIsRaster(layer) || LayerIsWmsImage(layer))
            ok = (w->rasterMask & ~imageBits) == 0;
        else
            ok = false;
        if (!ok) {
            ReportError(kSevError, kMsgSettingNotForLayer);
            return 0;
        }
    }
    // Labels belong to layers of objects that keep label settings.
    if (w->labels.first && !layer->labelState) {
        ReportError(kSevError, kMsgSettingNotForLayer);
        return 0;
    }
    if (w->defaultZoom) {
        // Default Zoom writes to the table itself, so a table that cannot be written is refused
        // here, before the other changes of the clause are made.
        if (!LayerTableIsWritable(layer)) {
            ReportError(kSevError, kMsgCannotChange, layer->table ? layer->table->alias : "");
            return 0;
        }
    }
    return 1;
}

}  // namespace

// Reads the clause into w, which must come in zeroed. From LayerListCopy on, w holds a working
// copy of the layer, and label changes are added as they are read. A failure can leave either
// behind, so the caller has to call MapLayerWorkFree whatever the result.
Flag16 MapLayerClauseRead(MapWinRec* map, MapLayerWork* w) {
    PwlWindow* window = map ? map->window : nullptr;
    AdvanceToken();  // "layer"
    std::int32_t id = MapWinIdOf(window);
    // Zero is a real value for both, Labels for the mode and Off for the path switch, so -1 stands
    // for "not given".
    w->hotlinkMode = -1;
    w->hotlinkRelative = -1;
    int index = 0;
    if (TestKeyword(kKwPrev)) {
        // No theme has added a layer whose neighbour Prev could name.
        ReportError(kSevError, kMsgNoSuchLayer, KeywordText(kKwPrev));
        return 0;
    }
    LayerRec* layer = MapStmtLayer(id, map, &index, 1);
    if (!layer) return 0;
    w->layer = layer;
    w->index = index;
    LayerCopyArgs copy{layer, &w->workHandle, &w->work};
    if (!LayerListCopy(&copy)) return 0;
    // The working copy must stand alone: a link left over from the layer it was copied from would
    // lead on into the window's own list.
    w->work->next = nullptr;
    LayerRec* l = w->work;
    for (;;) {
        // Zero stands for the end of the statement. Like a word that belongs to no clause here, it
        // ends the loop and is left unread for the caller.
        KeywordId word = HaveToken() ? CurrentKeyword() : 0;
        if (word == kKwZoom) {
            AdvanceToken();
            double a = 0, b = 0;
            std::int16_t unit = 0;
            if (!ParsePointExpr(&a, &b) || !ParseUnitsClause(1, &unit)) return 0;
            if (!std::isfinite(a) || !std::isfinite(b) || a < 0 || b < 0) {
                char text[32];
                // Names the limit that was wrong: the first if it is negative or not finite,
                // otherwise the second.
                std::snprintf(text, sizeof text, "%g", a < 0 || !std::isfinite(a) ? a : b);
                ReportError(kSevError, kMsgArgOutOfRange, KeywordText(kKwZoom), text);
                return 0;
            }
            // The limits may come in either order: (50, 10) gives a minimum of 10 and a maximum of
            // 50. They are stored in the unit that was written, with the unit beside them.
            l->zoomMin = std::min(a, b);
            l->zoomMax = std::max(a, b);
            l->zoomUnits = static_cast<std::uint16_t>(unit);
            // Off may follow the range to store it without using it. With neither word, giving a
            // range switches zoom layering on.
            SetFlag(l, kLayerZoomLayering, ParseOnOff(1));
        } else if (word == kKwDisplay) {
            AdvanceToken();
            KeywordId mode = CurrentKeyword();
            if (mode == kKwOff)
                l->displayMode = kLayerDisplayOff;
            else if (mode == kKwGraphic)
                l->displayMode = kLayerDisplayGraphic;
            else if (mode == kKwGlobal)
                l->displayMode = kLayerDisplayGlobal;
            else if (mode == kKwValue)
                l->displayMode = kLayerDisplayValue;
            else {
                char text[64];
                CurrentTokenText(text, sizeof text);
                ReportError(kSevError, kMsgBadDisplayMode, text);
                return 0;
            }
            AdvanceToken();
            // Display Global may carry the styles itself, as old sources write it.
            if (mode == kKwGlobal && !ReadGlobalStyles(l)) return 0;
        } else if (word == kKwGlobal) {
            AdvanceToken();
            // Global by itself sets the styles and leaves displayMode alone, while Display Global
            // does both.
            if (!ReadGlobalStyles(l)) return 0;
        } else if (word == kKwHighlight) {
            // Read for old sources; the highlight is the selection's own.
            AdvanceToken();
            ParseOnOff(0);
            // The styles go into a group nobody uses, but they have to be read so that the loop
            // goes on at the next clause.
            StyleGroup ignored{};
            if (!ParseStyleClauses(&ignored) && ErrCount() != 0) return 0;
        } else if (word == kKwEditable || word == kKwSelectable || word == kKwArrows || word == kKwNodes ||
                   word == kKwCentroids) {
            AdvanceToken();
            // The word alone means On, as workspaces write "Editable" and "Selectable".
            const int on = ParseOnOff(1);
            std::uint32_t bit = word == kKwEditable     ? kLayerEditable
                                : word == kKwSelectable ? kLayerSelectable
                                : word == kKwArrows     ? kLayerArrows
                                : word == kKwNodes      ? kLayerNodes
                                                        : kLayerCentroids;
            SetFlag(l, bit, on);
            // An editable layer has to be selectable too. Editable Off leaves Selectable as it is.
            // The clauses take effect in the order written, so "Editable On Selectable Off" ends
            // with Selectable off.
            if (word == kKwEditable && on) SetFlag(l, kLayerSelectable, 1);
        } else if (word == kKwLabel) {
            AdvanceToken();
            LabelEditRec* change = nullptr;
            // The record joins the list before its clause is parsed. If parsing fails halfway,
            // MapLayerWorkFree still finds it and releases what it had taken. Each Label word gets
            // a record of its own.
            if (!LabelChangeNew(&w->labels, &change)) return 0;
            // The real layer and its table are passed, not the working copy, because the record
            // keeps the pointers and is applied to the real layer later.
            if (!ParseLabelClause(layer->table, change, map, layer, 1, 1)) return 0;
        } else if (word == kKwDefault) {
            AdvanceToken();
            if (!ExpectKeyword(kKwZoom)) return 0;
            // Just a note at this point. The table is written in MapLayerClauseApply, once the
            // whole clause has been accepted.
            w->defaultZoom = true;
        } else if (word == kKwInflect) {
            AdvanceToken();
            if (!ReadInflect(w)) return 0;
        } else if (word == kKwContrast || word == kKwBrightness || word == kKwAlpha ||
                   word == kKwTranslucency || word == kKwGrayscale || word == kKwRelief ||
                   word == kKwTransparency || word == kKwColor) {
            AdvanceToken();
            if (!ReadRaster(word, w)) return 0;
        } else if (word == kKwActivate) {
            AdvanceToken();
            if (!ReadActivate(w)) return 0;
        } else {
            break;
        }
    }
    return CheckWork(map, w);
}

// Carries an accepted clause over to the layer and notes in owed what must be redrawn; it does not
// draw. The old state is taken down before the settings are copied, since the redraw decision
// compares before and after. A return of 0 can come after some settings have changed, so owed has
// to be settled by the caller in either case.
Flag16 MapLayerClauseApply(MapWinRec* map, MapLayerWork* w, MapRedrawOwed* owed) {
    PwlWindow* window = map ? map->window : nullptr;
    LayerRec* layer = w->layer;
    LayerRec* work = w->work;
    // The table's file first: when it cannot be written the window stays as it was.
    if (w->defaultZoom && !TableSetMapBoundsFromView(MapWinViewport(map), layer)) return 0;
    const bool wasVisible = LayerVisibleAtZoom(layer, map->content) != 0;
    const bool wasSelectable = (layer->flags & kLayerSelectable) != 0;
    const std::uint8_t oldDisplay = layer->displayMode;
    // At most one layer of the window is editable.
    if ((work->flags & kLayerEditable) != (layer->flags & kLayerEditable)) {
        // The other layers and the cosmetic layer lose the flag here. This layer's own flag
        // changes a little later, when LabelChangesApply copies the working copy's settings back.
        if (work->flags & kLayerEditable) {
            for (LayerRec* other = map->content->layers.first; other; other = other->next)
                if (other != layer) other->flags &= ~kLayerEditable;
            if (map->content->cosmeticLayer && map->content->cosmeticLayer != layer)
                map->content->cosmeticLayer->flags &= ~kLayerEditable;
            map->content->editableLayer = layer;
        } else if (map->content->editableLayer == layer) {
            map->content->editableLayer = nullptr;
        }
        // Reshape is switched off because the editable layer has just changed. This is skipped
        // when the Editable flag stays the same.
        if (map->editMode == 1) MapWinSetReshape(0, map);
    }
    // Held across the copying of settings and put back afterwards, so that the layer keeps its own
    // link rather than the working copy's.
    LayerRec* source = layer->sourceLayer;
    std::int16_t labelsChanged = 0;
    // Needed even when the clause has no Label word, because this call is also what copies the
    // working copy's settings to the layer.
    Flag16 ok = LabelChangesApply(static_cast<MapLabelState*>(map->labelState), work, layer, &w->labels,
                                  &labelsChanged);
    layer->sourceLayer = source;
    // After the settings are copied back, which would take the working copy's
    // hotlink; the expression was bound to the table when the clause was read.
    if (ok && w->hotlinkGiven) {
        // An existing hotlink keeps its expression when Using was not given. A layer without a
        // hotlink is given an empty expression first, before the mode and path switch are set. A
        // value of -1 below means that part was not written and is left alone.
        if (w->hotlinkExprGiven || !layer->hotlink)
            ok = LayerSetHotlinkExpr(layer, w->hotlinkExprGiven ? w->hotlinkExpr : "");
        if (ok && w->hotlinkMode >= 0) LayerSetHotlinkMode(layer, w->hotlinkMode);
        if (ok && w->hotlinkRelative >= 0) LayerSetHotlinkRelative(layer, w->hotlinkRelative);
    }
    if (w->rasterMask) {
        // The display record is made the first time a raster setting is used. It is filled with
        // the defaults for the table first, so the fields the clause did not name hold usable
        // values.
        if (!layer->rasterDisplay) {
            layer->rasterDisplay = RasterDisplayAlloc();
            if (!layer->rasterDisplay) return 0;
            RasterDisplayDefaults(layer->rasterDisplay, layer->table);
        }
        RasterDisplayRec* d = layer->rasterDisplay;
        const std::uint32_t m = w->rasterMask;
        if (m & kRasterContrast) d->contrast = w->raster.contrast;
        if (m & kRasterBrightness) d->brightness = w->raster.brightness;
        if (m & kRasterGrayscale) d->greyScale = w->raster.greyScale;
        if (m & kRasterRelief) {
            // A grid's theme keeps the switch, for the statements and dialogs it writes.
            if (GridThemeObject* g = ThmGridObject(layer->theme)) {
                g->relief.show = w->relief ? 1 : 0;
                ReliefShadeApply(&g->relief, layer->table);
            } else {
                RasterShowHillshade(layer->table, w->relief);
            }
        }
        if (m & kRasterInflect) {
            RasterImageRec* rec = ImageOf(RasterPartOf(layer->table));
            if (!rec) return 0;
            double lo = 0, hi = 0;
            // The lowest and highest values of the grid are read first, as both ways below need
            // them: the theme takes them as its range, and the direct way turns percentages into
            // values with them.
            GridReadInflections(rec, nullptr, &lo, &hi);
            // A layer without a grid theme is given one. Where that cannot be done, the colours go
            // straight to the grid in the other branch.
            if (ThmGridObject(layer->theme) || LayerAttachGridTheme(layer)) {
                // The layer's theme takes the inflections, keeping the positions as
                // given for legends and workspaces, and hands them to the grid with
                // the table's colour settings as they are.
                int method = w->inflectByPercent ? kGridKeepPercent : kGridKeepValue;
                // Use wins over the method that By Percent implies. Subtracting 1 restores the
                // number as written, so a stored 3 becomes method 2.
                if (w->inflectUse) method = w->inflectUse - 1;
                std::uint32_t colours[kGridMaxInflections];
                double positions[kGridMaxInflections];
                for (int i = 0; i < w->inflections.count; ++i) {
                    const OvInflectionColour& c = w->inflections.colours[i];
                    colours[i] = RgbPack(c.red, c.green, c.blue);
                    positions[i] = w->inflections.values[i];
                }
                ThmGridSetRange(layer->theme, lo, hi);
                ThmSetRoundStep(layer->theme, w->inflectRound);
                ThmGridSetSpreadMethod(layer->theme, method);
                if (!ThmGridSetInflections(layer->theme, w->inflections.count, colours, positions,
                                           w->inflectByPercent))
                    return 0;
                InflectionFromTable(&ThmGridObject(layer->theme)->inflections, layer->table);
                if (!ThmGridApplyToImage(layer->theme, layer->table)) return 0;
                MapWinNotifyLegends(window);
            } else {
                // A copy is changed, so the work record keeps the percentages as written. With a
                // grid from 200 to 1000, 25 percent becomes 200 + 800 * 25 / 100 = 400.
                InflectionBlock b = w->inflections;
                // Percentages run over the grid's range of values.
                if (w->inflectByPercent)
                    for (int i = 0; i < b.count; ++i) b.values[i] = lo + (hi - lo) * b.values[i] / 100.0;
                if (!GridApplyInflections(rec, &b)) return 0;
            }
        }
        if (m & kRasterAlpha) d->alpha = w->raster.alpha;
        if (m & kRasterTransparency) d->transparent = w->raster.transparent;
        if (m & kRasterColour) {
            d->transparentColour = w->raster.transparentColour;
            // Marks the colour as given, so it must be set together with transparentColour.
            d->colourKnown = 1;
        }
        owed->full = true;
    }
    // What the window shows changed: from this layer, or all of it.
    const bool visible = LayerVisibleAtZoom(layer, map->content) != 0;
    // A negative index is the cosmetic layer, which has no number to start drawing from, so the
    // whole window is owed. Otherwise fromLayer holds a number counted from 1, and the lowest
    // wins: index 2 turns an earlier 5 into 3, while an earlier 2 stays. Below zero it means that
    // no layer is owed yet.
    if (visible != wasVisible || layer->displayMode != oldDisplay || labelsChanged || visible) {
        // Drawing layers again over the picture cannot take a hidden one away,
        // nor labels that moved or went.
        if (w->index < 0 || (wasVisible && !visible) || labelsChanged)
            owed->full = true;
        else if (owed->fromLayer < 0 || w->index + 1 < owed->fromLayer)
            owed->fromLayer = w->index + 1;
    }
    if (wasSelectable != ((layer->flags & kLayerSelectable) != 0)) owed->selection = true;
    // A layer shown by value appears in the theme legends.
    if (layer->displayMode != oldDisplay && layer->displayMode == kLayerDisplayValue)
        MapWinNotifyLegends(window);
    MapWinUpdateTitle(map);
    MapWinUpdateMenus(map);
    return ok;
}

// Can be called after a failed read, a failed apply or a success. A label list that was already
// applied is empty by then, and clearing w->work makes a second call harmless.
void MapLayerWorkFree(MapLayerWork* w) {
    if (!w) return;
    LabelChangeListFree(&w->labels);
    if (w->work) {
        // Cleared before LayerFree, so that the display record is not reached, and released,
        // through the working copy while the layer still uses it.
        w->work->rasterDisplay = nullptr;
        LayerFree(&w->workHandle, w->work);
        w->work = nullptr;
    }
}

Flag16 SetMapLayerClause(std::int32_t id) {
    PwlWindow* window = MapWinFromId(id);
    MapWinRec* map = window ? MapWinFromWindow(window) : nullptr;
    if (!map) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    // The braces zero the record. The mask, the "given" switches and the label list all depend on
    // starting empty.
    MapLayerWork w{};
    Flag16 ok = MapLayerClauseRead(map, &w);
    // A clause can be read to its end and still have an error counted, so both are asked before
    // the layer is changed.
    if (ok && ErrCount() == 0) {
        MapRedrawOwed owed{false, -1, false};
        ok = MapLayerClauseApply(map, &w, &owed);
        // Settled even when applying failed, because part of the clause may have reached the layer
        // by then and the picture has to follow it.
        MapRedrawSettle(map, &owed);
    } else {
        ok = 0;
    }
    MapLayerWorkFree(&w);
    return ok;
}

// ---- Label clauses -------------------------------------------------------------

Flag16 LabelChangeNew(LabelChangeList* list, LabelEditRec** settings) {
    // Zeroed memory gives a null next pointer and an empty settings record, which can be released
    // before anything has been parsed into it.
    auto* c = static_cast<LabelChange*>(std::calloc(1, sizeof(LabelChange)));
    if (!c) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    if (list->last)
        list->last->next = c;
    else
        list->first = c;
    // New records go to the end, so label changes are applied in the order the statement gives
    // them and a later one has the last word.
    list->last = c;
    *settings = &c->settings;
    return 1;
}

void LabelChangeListFree(LabelChangeList* list) {
    for (LabelChange* c = list->first; c;) {
        // The next pointer has to be read before the record is freed. The list is emptied at the
        // end, so freeing it twice does no harm.
        LabelChange* next = c->next;
        LabelEditRelease(&c->settings);
        std::free(c);
        c = next;
    }
    *list = LabelChangeList{};
}

// Copies the working settings to the layer, applies the label changes in order, and uses up the
// list. *changed, which may be passed as null, tells the caller whether any change took effect.
Flag16 LabelChangesApply(MapLabelState* m, LayerRec* workLayer, LayerRec* layer, LabelChangeList* list,
                         std::int16_t* changed) {
    if (changed) *changed = 0;
    // Must come before the label changes: copied afterwards, the old settings of the working copy
    // would replace what those changes had set.
    LayerCopySettings(layer, workLayer);
    Flag16 ok = 1;
    for (LabelChange* c = list->first; c; c = c->next) {
        IntRect area{};
        std::int16_t created = 0;
        // The record's text and expression go to the layer (or are released) here.
        if (LabelApplyStatement(m, layer, &c->settings, &area, &created)) {
            if (changed) *changed = 1;
        } else if (c->settings.row == 0) {
            // A change for the whole layer, row 0, must succeed. One for a single object may fail
            // without failing the statement. Either way the remaining changes are still tried.
            ok = 0;
        }
    }
    LabelChangeListFree(list);
    return ok;
}

// Reads position words in any order. Horizontal is 1 for left, 2 for right and 3 for centre;
// vertical is 1 for above, 2 for below and 3 for centre; 0 means that direction was not named. Of
// two words for the same direction the later counts.
Flag16 ParsePositionWords(std::int16_t* horizontal, std::int16_t* vertical) {
    *horizontal = 0;
    *vertical = 0;
    bool centre = false, any = false;
    for (;;) {
        KeywordId w = CurrentKeyword();
        if (w == kKwCenter)
            centre = true;
        else if (w == kKwAbove)
            *vertical = 1;
        else if (w == kKwBelow)
            *vertical = 2;
        else if (w == kKwLeft)
            *horizontal = 1;
        else if (w == kKwRight)
            *horizontal = 2;
        else
            break;
        AdvanceToken();
        any = true;
    }
    // Center is held back until the other words are known, as it fills just the directions left
    // open. "Center Above" gives 3 and 1, and Center alone gives 3 and 3.
    if (centre) {
        if (!*horizontal) *horizontal = 3;
        if (!*vertical) *vertical = 3;
    }
    if (!any) MapStmtSyntaxError();
    return any ? 1 : 0;
}

namespace {

// Packs the two directions into one number: 1 to 3 for the row above, 6 to 8 for the row below,
// and 4, 0, 5 for left, centre and right in the middle row. Above Right is 1 + 2 = 3 and Below
// Left is 6. A direction of 0 or 3 counts as the middle.
std::int16_t PositionCode(std::int16_t h, std::int16_t v) {
    int column = h == 1 ? 0 : h == 2 ? 2 : 1;  // left, centre, right
    if (v == 1) return static_cast<std::int16_t>(1 + column);
    if (v == 2) return static_cast<std::int16_t>(6 + column);
    return column == 0 ? 4 : column == 2 ? 5 : 0;
}

// A point of the session's system in the layer's integer coordinates.
void SessionPointToLayer(const LayerRec* layer, const DPoint* p, IntPoint* out) {
    CoordSysRec session, lcs;
    GetCurrentCoordSys(&session);
    LayerGetCoordSys(layer, &lcs);
    DPoint q = *p;
    // When either system is of type 0, or both are the same, there is nothing to project: the
    // numbers are taken as the layer's own units and turned into its integers.
    if (CSysGetType(&session) == 0 || CSysGetType(&lcs) == 0 || CSysSameAs(&session, &lcs, 0)) {
        CSysRawUnitsToInt(&q, out, &lcs, 1);
        return;
    }
    // Otherwise the point goes through longitude and latitude. The session's datum is passed on
    // with it, because the degrees are meaningful only on that datum and the layer may use
    // another.
    DatumRec datum{};
    CSysRawUnitsToLonLat(&q, &q, &session, 1);
    CSysDatumOf(&session, &datum);
    CSysGeoToInt(&q, &datum, out, &lcs, 1);
}

// Reads On or Off into one field and marks it as present. With invert the field holds the opposite
// of the word: the record stores noOverlap, so "Overlap On" stores 0 there. The bit is set after
// the word was read, so a failed clause does not mark the field.
Flag16 LabelOnOff(LabelEditRec* c, std::uint32_t bit, std::int16_t* field, bool invert) {
    int on = 0;
    if (!RequiredOnOff(&on)) return 0;
    *field = static_cast<std::int16_t>(invert ? !on : on);
    c->present |= bit;
    return 1;
}

}  // namespace

// Fills one label record from the words that follow, setting a bit in present for each setting
// given. With Object the record is for one row, otherwise for the layer. Nothing is changed on the
// layer; LabelChangesApply does that. A failure may leave an expression or text in the record,
// which the caller releases with the list.
Flag16 ParseLabelClause(TableRec* tableRef, LabelEditRec* c, MapWinRec* map, LayerRec* layer,
                        int objectsAllowed, int layerWide) {
    // The record is wiped without releasing anything, so it must not own an expression or text
    // when it is passed in.
    std::memset(c, 0, sizeof *c);
    c->layer = layer;
    c->table = tableRef;
    c->valid = 1;
    bool perObject = false;
    if (objectsAllowed && TestKeyword(kKwObject)) {
        AdvanceToken();
        std::int32_t row = 0;
        if (!ParseIntExpr(&row)) return 0;
        // Rows count from 1. Zero has to be refused, since a row of 0 in the record means the
        // whole layer.
        if (row <= 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", row);
            ReportError(kSevError, kMsgArgOutOfRange, KeywordText(kKwObject), text);
            return 0;
        }
        c->row = row;
        perObject = true;
        if (TestKeyword(kKwTable)) {
            AdvanceToken();
            char name[32];
            if (!ParseNameExpr(name)) return 0;
            TableRec* linked = LayerGetSourceTable(layer);
            // Table may name just the layer's own source table, in upper or lower case. A table
            // that is open but not behind this layer is refused with the same message.
            if (!linked || !StrEqualNoCase(linked->alias, name)) {
                ReportError(kSevError, kMsgTableNotOpen, name);
                return 0;
            }
            c->table = linked;
        }
    }
    // Chooses the vocabulary. Max, With, Parallel, Overlap, Duplicates, Auto, Partialsegments and
    // Default need a layer-wide label; Text, Angle, Anchor and Callout need an object. A word from
    // the wrong group ends the loop and is left to the caller.
    const bool wide = layerWide && !perObject;
    for (;;) {
        KeywordId word = HaveToken() ? CurrentKeyword() : 0;
        if (word == kKwFont) {
            if (!ParseFontClause(&c->font)) return 0;
            c->present |= kLabelEdFont;
        } else if (word == kKwPen) {
            if (!ParsePenClause(&c->pen)) return 0;
            c->present |= kLabelEdPen;
        } else if (word == kKwPosition) {
            AdvanceToken();
            std::int16_t h = 0, v = 0;
            if (!ParsePositionWords(&h, &v)) return 0;
            c->position = PositionCode(h, v);
            c->present |= kLabelEdPosition;
        } else if (word == kKwLine) {
            AdvanceToken();
            KeywordId kind = CurrentKeyword();
            if (kind == kKwSimple)
                c->lineKind = 1;
            else if (kind == kKwArrow)
                c->lineKind = 2;
            else if (kind == kKwNoneWord)
                c->lineKind = 0;
            else {
                MapStmtSyntaxError();
                return 0;
            }
            AdvanceToken();
            c->present |= kLabelEdLineKind;
        } else if (word == kKwOffset) {
            AdvanceToken();
            std::int32_t n = 2;
            // The number may be left out and is then 2. A keyword next, as in "Offset Font",
            // starts another clause and must not be read as an expression.
            if (HaveToken() && CurrentKeyword() == 0 && !ParseIntExpr(&n)) return 0;
            if (n > 200 || n < 0) {
                ReportError(kSevError, kMsgLabelOffsetTooLarge);
                return 0;
            }
            c->offset = static_cast<std::int16_t>(n);
            c->present |= kLabelEdOffset;
        } else if (word == kKwVisibility) {
            AdvanceToken();
            if (TestKeyword(kKwZoom)) {
                AdvanceToken();
                double a = 0, b = 0;
                std::int16_t unit = 0;
                if (!ParsePointExpr(&a, &b) || !ParseUnitsClause(1, &unit)) return 0;
                std::int16_t mapUnit =
                    map ? map->content->distanceUnits.unit : static_cast<std::int16_t>(kUnitMile);
                // The limits are put in order and converted to the map's distance unit, or to
                // miles without a map, because the label record has no field filled here for the
                // unit they were written in.
                UnitsConvert(&c->zoomMin, mapUnit, std::min(a, b), unit);
                UnitsConvert(&c->zoomMax, mapUnit, std::max(a, b), unit);
                c->present |= kLabelEdZoom;
            } else {
                int on = 0;
                if (!RequiredOnOff(&on)) return 0;
                c->visibility = static_cast<std::int16_t>(on);
                c->present |= kLabelEdVisibility;
            }
        } else if (wide && word == kKwMax) {
            AdvanceToken();
            // Max without a number allows as many labels as a 32-bit count can hold. A negative
            // number is taken as 0 rather than refused.
            std::int32_t n = 2147483647;
            if (HaveToken() && CurrentKeyword() == 0 && !ParseIntExpr(&n)) return 0;
            if (n < 0) n = 0;
            c->maxLabels = n;
            c->present |= kLabelEdMax;
        } else if (wide && word == kKwWith) {
            AdvanceToken();
            // With may be written twice in one clause; the earlier expression is released before
            // the new one takes its place.
            FreeExprCode(&c->expr);
            if (!CompileExpression(&c->expr, nullptr)) return 0;
            // The names must be the table's: bound once on a copy to find out.
            TableRec* table = LayerGetSourceTable(layer);
            MemHandle trial = nullptr;
            void* bytes = nullptr;
            std::uint32_t size = GetHandleSize(&c->expr);
            if (!table || !AllocHandle(size, &trial, &bytes)) return 0;
            // Binding works on the code it is given, so the trial gets its own bytes and the
            // record keeps the expression unbound.
            std::memcpy(bytes, c->expr, size);
            Flag16 bound = BindExpressionNames(1, &table, &trial);
            FreeHandle(&trial);
            if (!bound) {
                if (ErrCount() == 0) ReportError(kSevError, kMsgSyntax, KeywordText(kKwWith));
                return 0;
            }
            c->present |= kLabelEdExpr;
        } else if (wide && word == kKwParallel) {
            AdvanceToken();
            if (!LabelOnOff(c, kLabelEdParallel, &c->parallel, false)) return 0;
        } else if (wide && word == kKwOverlap) {
            AdvanceToken();
            if (!LabelOnOff(c, kLabelEdNoOverlap, &c->noOverlap, true)) return 0;
        } else if (wide && word == kKwDuplicates) {
            AdvanceToken();
            if (!LabelOnOff(c, kLabelEdNoDuplicates, &c->noDuplicates, true)) return 0;
        } else if (wide && word == kKwAuto) {
            AdvanceToken();
            if (!LabelOnOff(c, kLabelEdAuto, &c->autoOn, false)) return 0;
        } else if (wide && word == kKwPartialsegments) {
            AdvanceToken();
            if (!LabelOnOff(c, kLabelEdPartial, &c->partialSegments, false)) return 0;
        } else if (wide && word == kKwDefault) {
            AdvanceToken();
            c->present |= kLabelEdDefault;
        } else if (perObject && word == kKwText) {
            AdvanceToken();
            MemHandle text = nullptr;
            if (!ParseStringExpr(&text)) return 0;
            Flag16 set =
                LabelEditSetText(c, static_cast<const char*>(text) ? static_cast<const char*>(text) : "");
            FreeHandle(&text);
            if (!set) return 0;
            c->present |= kLabelEdText;
        } else if (perObject && word == kKwAngle) {
            AdvanceToken();
            double a = 0;
            if (!ParseDoubleExpr(&a)) return 0;
            if (!std::isfinite(a)) {
                ReportError(kSevError, kMsgCannotConvert);
                return 0;
            }
            // The angle is kept in tenths of a degree from 0 to 3599. -90 becomes -900 and then
            // 2700. 359.97 rounds up to 3600, a full turn, and is stored as 0. The finite test
            // above is needed because fmod of an infinity gives no number.
            double tenths = std::round(std::fmod(a, 360.0) * 10);
            if (tenths < 0) tenths += 3600;
            c->angle = static_cast<std::int16_t>(tenths >= 3600 ? 0 : tenths);
            c->present |= kLabelEdAngle;
        } else if (perObject && (word == kKwAnchor || word == kKwCallout)) {
            AdvanceToken();
            DPoint p{};
            if (!ParsePointExpr(&p.x, &p.y)) return 0;
            if (word == kKwAnchor) {
                // Points are written in the session's coordinate system, so they are converted
                // before being stored in the record as the layer's integers.
                SessionPointToLayer(layer, &p, &c->labelPoint);
                c->present |= kLabelEdLabelPoint;
            } else {
                SessionPointToLayer(layer, &p, &c->calloutPoint);
                c->present |= kLabelEdCallout;
            }
        } else {
            break;
        }
    }
    // Comes before the test for an empty clause, and the order matters: the font bit set here lets
    // an old source write Label with no settings at all.
    if (wide && SyntaxVersion() < 400 && !(c->present & kLabelEdFont)) {
        // Old sources: a layer-wide label without a font takes the default font again.
        c->present |= kLabelEdFont;
        c->resetFont = 1;
    }
    if (!c->present) {
        ReportError(kSevError, kMsgLabelClauseEmpty);
        return 0;
    }
    return 1;
}

// Reads a layer reference and finds the layer in the map. An index of -1 means the cosmetic layer
// when the caller allows it; other indexes count from 0 through the layer list. *index is handed
// back as well, since the redraw needs the layer's place in the window.
LayerRec* MapStmtLayer(std::int32_t id, MapWinRec* map, int* index, int cosmeticAllowed) {
    if (!ParseLayerRef(id, index)) return nullptr;
    LayerRec* l = *index == -1 && cosmeticAllowed ? map->content->cosmeticLayer
                                                  : LayerListNth(&map->content->layers, *index);
    if (!l) ReportNoLayer(*index);
    return l;
}
