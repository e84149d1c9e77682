// The workspace lines of a 3D or prism map window: the statements of its
// source map (in a string variable, since they may be long), then the
// Create statement with the camera, the light, the resolution, the scale,
// the background and the units, and the window's place.
#include <cmath>
#include <string>

#include "coordsys/units.h"
#include "docwins/view3d.h"
#include "frame/wssave.h"
#include "kestrel/wsave.h"

namespace {

constexpr const char* kView3DWsVariable = "uniqueStringName";

std::string Triple(const double* v) {
    return "(" + WsNumber(v[0]) + "," + WsNumber(v[1]) + "," + WsNumber(v[2]) + ")";
}

std::string Rgb(double r, double g, double b) {
    auto byte = [](double c) {
        return std::to_string(static_cast<int>(std::fmax(0, std::fmin(1, c)) * 255));
    };
    return "RGB(" + byte(r) + "," + byte(g) + "," + byte(b) + ")";
}

Flag16 Write(PwlWindow* window, void* record, std::string* out, int, std::string*, int flags) {
    auto* rec = static_cast<View3DRec*>(record);
    if (!rec) return 1;
    View3DWriteState(window, rec, out, flags);
    return 1;
}

void Mark(PwlWindow*, void* record) {
    auto* rec = static_cast<View3DRec*>(record);
    if (!rec) return;
    for (const View3DGridLayer& g : rec->grids)
        if (g.table) WsMarkTable(g.table);
    if (rec->prismTable) WsMarkTable(rec->prismTable);
}

}  // namespace

Flag16 View3DWriteState(PwlWindow* window, View3DRec* rec, std::string* out, int flags) {
    const std::string var = kView3DWsVariable;
    *out += "Dim " + var + " As String\n";
    *out += "  " + var + " = \"\"\n";
    // Line breaks become blanks; the text goes in pieces short enough for any string literal.
    std::string text;
    for (char c : rec->statementText) text += (c == '\r' || c == '\n') ? ' ' : c;
    for (std::size_t at = 0; at < text.size(); at += 80)
        *out += "  " + var + " = " + var + " + " + WsQuote(text.substr(at, 80)) + "\n";
    if (rec->variant == 2) {
        WsRequireVersion(650);
        *out += "Create PrismMap MapString " + var + " " + std::to_string(rec->layerIndex + 1) + " With " +
                rec->expressionText.substr(0, 255) + "\n";
    } else {
        WsRequireVersion(600);
        *out += "Create Map3D MapString " + var + "\n";
    }
    double c[14];
    View3DCamera(rec, c);
    *out += "  Camera Position " + Triple(c) + " FocalPoint " + Triple(c + 3) + " Orientation(" +
            WsNumber(c[6]) + "," + WsNumber(c[7]) + "," + WsNumber(c[8]) + "," + WsNumber(c[9]) + "," +
            WsNumber(c[10]) + "," + WsNumber(c[11]) + "," + WsNumber(c[12]) + "," + WsNumber(c[13]) + ")\n";
    double light[6];
    if (View3DLight(rec, light))
        *out += "  Light Position " + Triple(light) + " Color " + Rgb(light[3], light[4], light[5]) + "\n";
    if (rec->variant == 1)
        *out += "  Resolution(" + std::to_string(rec->resolutionX) + "," + std::to_string(rec->resolutionY) +
                ")\n";
    *out += "  Scale " + WsNumber(rec->scale) + "\n";
    const std::uint32_t b = View3DBackground(rec);
    *out += "  Background RGB(" + std::to_string((b >> 16) & 0xFF) + "," + std::to_string((b >> 8) & 0xFF) +
            "," + std::to_string(b & 0xFF) + ")\n";
    if (rec->heightUnits >= 0) {
        const std::string unit = UnitShortNameText(rec->heightUnits);
        if (!unit.empty()) *out += "  Units " + WsQuote(unit) + "\n";
    }
    // An image that stands in for the map's picture comes back with the window.
    if (!rec->textureFile.empty()) *out += "  DrapeImage " + WsQuote(rec->textureFile) + "\n";
    if (!(flags & 1) && window) {
        double x = 0, y = 0, w = 0, h = 0;
        WsWindowPlacement(window, &x, &y, &w, &h);
        *out += "Set Window FrontWindow() Position (" + WsNumber(x) + "," + WsNumber(y) + ") Width " +
                WsNumber(w) + " Height " + WsNumber(h) + " Units \"in\"\n";
    }
    *out += "Undim " + var + "\n";
    return 1;
}

const WsKindWriter* View3DWsWriter() {
    static const WsKindWriter kWriter{&WsKindWrite<&Write>, &Mark, nullptr};
    return &kWriter;
}
