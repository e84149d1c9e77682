// The functions that report on cartographic legends: LegendInfo,
// LegendFrameInfo and LegendStyleInfo.
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "geometry/mapobject.h"
#include "kestrel_lib/builtins.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnobjects.h"
#include "kestrel_lib/fnstyles.h"
#include "mapwin/cartleg.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapfnsimpl.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// The number is printed through unsigned long, so 3 gives "3" and a negative n gives a large
// positive number, never a minus sign. The 24 bytes hold the 20 digits of the largest 64-bit value
// and the terminator.
std::string CartFnNumber(std::int32_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(n));
    return text;
}

// The legend of argument 1: registered (590) and a cartographic legend (4112).
MapWinRec* CartFnLegend(const FnCall& call) {
    std::int32_t id = 0;
    if (!FnArgInt(call, 1, &id)) return nullptr;
    // The id is looked up before its kind is tested, so a number that belongs to no window and a
    // window that is no cartographic legend get different messages. Callers return 0 on null and
    // add no report of their own.
    PwlWindow* w = MapFnsRegistered(id);
    if (!w) {
        ReportError(kSevError, kMsgNoSuchWindow, std::to_string(id).c_str());
        return nullptr;
    }
    MapWinRec* legend = CartLegendOfWindow(w);
    if (!legend) ReportError(kSevError, kMsgWrongWindowKind, CartFnNumber(id).c_str());
    return legend;
}

// Frames are numbered from 1 for the caller and from 0 in the layer list, so n = 1 asks for item
// 0. The test n >= 1 keeps zero and negative numbers away from the list; they end in the same
// out-of-range report as a number past the end.
LayerRec* CartFnFrame(const FnCall& call, MapWinRec* legend) {
    std::int32_t n = 0;
    if (!FnArgInt(call, 2, &n)) return nullptr;
    LayerRec* f = n >= 1 ? LayerListNth(&legend->content->layers, n - 1) : nullptr;
    if (!f) ReportError(kSevError, kMsgLegendFrameOutOfRange, CartFnNumber(n).c_str());
    return f;
}

// The value is built in a local cell first, so when MakeFontValue fails the result cell has not
// been touched and the caller passes the 0 on.
Flag16 CartFnFont(ValueCell* cell, const FontStyle& font) {
    ValueCell built{};
    if (!MakeFontValue(&font, &built)) return 0;
    FnSetCell(cell, &built);
    return 1;
}

Flag16 BiLegendInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    MapWinRec* legend = CartFnLegend(call);
    if (!legend) return 0;
    std::int32_t attribute = 0;
    if (!FnArgInt(call, 2, &attribute)) return 0;
    ValueCell* cell = call.Result();
    switch (attribute) {
        case 1:
            return FnSetInt(cell, MapFnsIdOf(CartLegendSourceWindow(legend)));
        case 2: {
            // The orientation is translated rather than returned, so the answers 1, 2 and 3 do not
            // depend on the values of the constants. An orientation outside these three answers 0.
            const std::int32_t o = CartLegendOrientation(legend);
            return FnSetSmallInt(cell, o == kCartPortrait    ? 1
                                       : o == kCartLandscape ? 2
                                       : o == kCartCustom    ? 3
                                                             : 0);
        }
        case 3:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(LayerListCount(&legend->content->layers)));
        case 4:
            return FnSetLogical(cell, CartLegendStyleSizeLarge(legend) != 0);
        default:
            ReportError(kSevError, kMsgArgOutOfRange, call.Name(), "2");
            return 0;
    }
}

Flag16 BiLegendFrameInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    MapWinRec* legend = CartFnLegend(call);
    if (!legend) return 0;
    LayerRec* f = CartFnFrame(call, legend);
    if (!f) return 0;
    std::int32_t attribute = 0;
    if (!FnArgInt(call, 3, &attribute)) return 0;
    ValueCell* cell = call.Result();
    DPoint corner{};
    double width = 0, height = 0;
    char text[520] = {};
    CartDefaultFrame prefs;
    switch (attribute) {
        case 1:
            return FnSetSmallInt(cell, CartLegendFrameIsTheme(f) ? 2 : 1);
        case 2:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(CartLegendFrameLayerIndex(legend, f) + 1));
        case 3:
            return FnSetLogical(cell, CartLegendFrameFlag(f) != 0);
        case 4:
        case 5:
        case 6:
        case 7: {
            // One fetch serves four attributes: the top left corner for 4 and 5, the size for 6
            // and 7. The frame's position is held in inches, so the chosen value is converted to
            // paper units before it is returned.
            CartLegendFramePosition(f, &corner, &width, &height);
            const double v = attribute == 4   ? corner.x
                             : attribute == 5 ? corner.y
                             : attribute == 6 ? width
                                              : height;
            return FnSetDouble(cell, MapFnsInchesToPaper(v));
        }
        case 8:
            CartLegendFrameTitle(f, text, sizeof text);
            return FnSetText(cell, text);
        case 9:
        case 11: {
            CartLegendPrefsDefaults(&prefs);
            // The font starts as the default from the preferences, and the frame's own font is
            // then written over it. The default is therefore what is reported when the call below
            // fills in nothing.
            FontStyle font = attribute == 9 ? prefs.titleFont : prefs.subtitleFont;
            if (attribute == 9)
                CartLegendFrameTitleFont(f, &font);
            else
                CartLegendFrameSubtitleFont(f, &font);
            return CartFnFont(cell, font);
        }
        case 10:
            CartLegendFrameSubtitle(f, text, sizeof text);
            return FnSetText(cell, text);
        case 12: {
            PenStyle pen{0, 1, 0, 0};
            CartLegendFrameBorderPen(f, &pen);
            return FnMakePen(cell, pen);
        }
        case 13:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(CartLegendCountStyles(f)));
        case 14:
            return FnSetLogical(cell, f->displayMode != kLayerDisplayOff);
        case 15:
            CartLegendFrameItemText(f, text, sizeof text);
            return FnSetText(cell, text);
        case 16:
            CartLegendFrameItemExpr(f, text, sizeof text);
            return FnSetText(cell, text);
        default:
            ReportError(kSevError, kMsgArgOutOfRange, call.Name(), "3");
            return 0;
    }
}

Flag16 BiLegendStyleInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    MapWinRec* legend = CartFnLegend(call);
    if (!legend) return 0;
    LayerRec* f = CartFnFrame(call, legend);
    if (!f) return 0;
    // This is tested before arguments 3 and 4 are read, so a theme frame gets the theme message
    // whatever style number or attribute was asked for.
    if (CartLegendFrameIsTheme(f)) {
        ReportError(kSevError, kMsgLegendThemeFrameStyles);
        return 0;
    }
    std::int32_t n = 0, attribute = 0;
    if (!FnArgInt(call, 3, &n) || !FnArgInt(call, 4, &attribute)) return 0;
    // Styles count from 1: with three styles, 1 to 3 pass while 0 and 4 are reported. The row
    // calls below rely on n being in this range.
    if (n < 1 || n > CartLegendCountStyles(f)) {
        ReportError(kSevError, kMsgLegendStyleOutOfRange, CartFnNumber(n).c_str());
        return 0;
    }
    ValueCell* cell = call.Result();
    switch (attribute) {
        case 1: {
            char text[260] = {};
            CartLegendFrameRowLabel(f, n, text, sizeof text);
            return FnSetText(cell, text);
        }
        case 2: {
            FontStyle font = *LabelDefaultFont();
            CartLegendFrameFont(f, &font);
            return CartFnFont(cell, font);
        }
        case 3: {
            MapObject o;
            if (!CartLegendFrameStyleRow(f, n, &o)) return 0;
            MemHandle copy = ObjClone(&o);
            // The row's object is owned here and the result needs an object of its own, hence the
            // clone. The row's data is freed before the copy is tested, so it is released on the
            // failing path too.
            ObjFreeData(&o);
            if (!copy) return 0;
            return SetObjectResult(cell, copy, MapFnsLayerCsysIndex(f));
        }
        default:
            ReportError(kSevError, kMsgArgOutOfRange, call.Name(), "4");
            return 0;
    }
}

}  // namespace

// Switching off passes null for the same three names, so a name added or changed must be the same
// in both cases; the conditional in each call sees to that.
void CartLegendFunctionsInstall(int on) {
    BuiltinInstall("LegendInfo", on ? BiLegendInfo : nullptr);
    BuiltinInstall("LegendFrameInfo", on ? BiLegendFrameInfo : nullptr);
    BuiltinInstall("LegendStyleInfo", on ? BiLegendStyleInfo : nullptr);
}
