// CreateText: a text object made for a map window, laid out at its label
// point as the map shows it now.
#include <cmath>
#include <string>

#include "coordsys/coordsys.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnobjects.h"
#include "mapwin/mapfnsimpl.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/textlayout.h"
#include "values/value.h"

namespace {

// Longest text a text object keeps.
constexpr std::size_t kCreateTextLongest = 32767;

}  // namespace

Flag16 BiMapCreateText(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    PwlWindow* window = nullptr;
    MapWinRec* rec = nullptr;
    if (!MapFnsMapArg(call, 1, &window, &rec)) return 0;
    double x = 0, y = 0, angle = 0;
    const char* text = nullptr;
    std::int16_t position = 0, offset = 0;
    if (!FnArgDouble(call, 2, &x) || !FnArgDouble(call, 3, &y) || !FnArgText(call, 4, &text) ||
        !FnArgDouble(call, 5, &angle) || !FnArgSmallInt(call, 6, &position) ||
        !FnArgSmallInt(call, 7, &offset))
        return 0;
    if (!std::isfinite(x)) return FnOutOfRange(call, 2);
    if (!std::isfinite(y)) return FnOutOfRange(call, 3);
    if (!std::isfinite(angle)) return FnOutOfRange(call, 5);
    if (position < 0 || position > 8) return FnOutOfRange(call, 6);
    if (offset < 0 || offset > 200) return FnOutOfRange(call, 7);
    LayerRec* cosmetic =
        rec->content->cosmeticLayer ? rec->content->cosmeticLayer : MapWinCreateCosmeticLayer(rec);
    if (!cosmetic || !window) return FnNotAvailable(call);
    // The label point on the map's view (its system maps onto the view), then
    // in the cosmetic layer's data.
    DPoint p{x, y};
    MapFnsCurrentToMap(rec, &p, 1);
    CSysCoordsToInternalD(&p, &p, &rec->content->coordSys, 1);
    const CoordTransform* t = MapLayerXform(nullptr, cosmetic);
    IntPoint at{};
    if (!XformViewDoublesToDataInt(t, &p, &at, 1)) return FnBadArg(call, 2);
    // Tenths of a degree, halves away from zero.
    const double tenths = std::fmod(angle, 360.0) * 10.0;
    const auto turned =
        static_cast<std::int16_t>(tenths < 0 ? -std::floor(-tenths + 0.5) : std::floor(tenths + 0.5));
    std::string kept(text ? text : "");
    if (kept.size() > kCreateTextLongest) kept.resize(kCreateTextLongest);
    for (char& c : kept)
        if (c == '\r') c = '\n';
    MemHandle h = ObjNewText(window, t, &CurrentStyles.font, &CurrentStyles.borderPen, &at, kept.c_str(),
                             turned, position, offset);
    if (!h) return 0;
    return SetObjectResult(call.Result(), h, MapFnsLayerCsysIndex(cosmetic));
}
