// The statements of 3D and prism map windows: Create Map3D and Create
// PrismMap read their clauses and make the window; Set Map3D and Set
// PrismMap move its camera and lights and change its scale and colours;
// Create Report is installed with them (docwins/reportcreate.h).
#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/memory.h"
#include "docwins/reportcreate.h"
#include "docwins/view3d.h"
#include "docwins/view3d_vtk.h"
#include "kestrel/clauses.h"
#include "kestrel/createstmt.h"
#include "kestrel/dispatch.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstmts_int.h"
#include "mapwin/mapsys.h"
#include "res/msgids.h"
#include "values/value.h"
#include "winkinds/winkind.h"

namespace {

// Reports the token the parser stands on as a syntax error. The buffer starts zeroed, so the
// message gets an empty string if no token text is written.
void SyntaxAtToken() {
    char text[32] = {};
    CurrentTokenText(text, sizeof text);
    ReportError(kSevError, kMsgSyntax, text);
}

// StatementEndsHere is asked only while a token is left; running out of tokens ends the statement
// too.
bool AtStatementEnd() {
    return !HaveToken() || StatementEndsHere();
}

// The Camera sub-clauses; another word ends them.
Flag16 CameraClauses(View3DSpec* s) {
    // The caller leaves the word Camera current, so it is stepped over here before the first
    // sub-clause.
    AdvanceToken();
    for (;;) {
        // With no token left the word is 0, which falls through to the last branch and ends the
        // clause as a success.
        const KeywordId c = HaveToken() ? CurrentKeyword() : 0;
        if (c == kKwPosition) {
            AdvanceToken();
            if (!ParseTripleExpr(&s->position[0], &s->position[1], &s->position[2])) return 0;
            // The flag goes up only after all three numbers were read, so a failed triple does not
            // count as a position.
            s->hasPosition = true;
        } else if (c == kKwFocalpoint) {
            AdvanceToken();
            if (!ParseTripleExpr(&s->focal[0], &s->focal[1], &s->focal[2])) return 0;
            s->hasFocal = true;
        } else if (c == kKwOrientation) {
            AdvanceToken();
            if (!ExpectKeyword(kKwLParen)) return 0;
            // Eight numbers in the order kOv3DCameraGet gives them from its seventh on: view up (0
            // to 2), view-plane normal (3 to 5) and clipping range (6 and 7). The workspace writer
            // puts them out in the same order.
            for (int i = 0; i < 8; ++i) {
                if (i > 0 && !ExpectKeyword(kKwComma)) return 0;
                if (!ParseDoubleExpr(&s->camera.orientation[i])) return 0;
            }
            if (!ExpectKeyword(kKwRParen)) return 0;
        } else if (c == kKwElevation || c == kKwPitch || c == kKwRoll || c == kKwYaw) {
            AdvanceToken();
            // The four angles share one parse and differ only in where the number lands. A word
            // given twice keeps its last value.
            double* slot = c == kKwElevation ? &s->camera.elevation
                           : c == kKwPitch   ? &s->camera.pitch
                           : c == kKwRoll    ? &s->camera.roll
                                             : &s->camera.yaw;
            if (!ParseDoubleExpr(slot)) return 0;
        } else {
            // A foreign word is no error here. It stays current, and the Create statement's loop
            // takes it as its next clause or reports it.
            return 1;
        }
    }
}

// Works as CameraClauses does: 1 with the first foreign word still current, 0 as soon as a value
// cannot be read. Position and Color may come in either order.
Flag16 LightClauses(View3DSpec* s) {
    AdvanceToken();
    for (;;) {
        if (TestKeyword(kKwPosition)) {
            AdvanceToken();
            if (!ParseTripleExpr(&s->light[0], &s->light[1], &s->light[2])) return 0;
            s->hasLight = true;
        } else if (TestKeyword(kKwColor)) {
            AdvanceToken();
            std::int32_t rgb = 0;
            if (!ParseIntExpr(&rgb)) return 0;
            // Only the low 24 bits are kept, red, green and blue from the top down: -1 becomes
            // 0xFFFFFF, which is white.
            s->lightColour = static_cast<std::uint32_t>(rgb) & 0xFFFFFF;
        } else {
            return 1;
        }
    }
}

// One clause both Create statements read; -1 when the word is none of them.
int CommonClause(View3DSpec* s, KeywordId word) {
    // The result has three values, and -1 is not zero, so a caller must tell it apart from
    // success. On -1 no token has been consumed, and the caller can still name the word in its
    // error.
    switch (word) {
        case kKwCamera:
            return CameraClauses(s);
        case kKwLight:
            return LightClauses(s);
        case kKwScale:
            AdvanceToken();
            return ParseDoubleExpr(&s->scale);
        case kKwUnits: {
            AdvanceToken();
            return ParseUnitsClause(1, &s->units);
        }
        case kKwBackground: {
            AdvanceToken();
            std::int32_t rgb = 0;
            if (!ParseIntExpr(&rgb)) return 0;
            s->background = static_cast<std::uint32_t>(rgb) & 0xFFFFFF;
            return 1;
        }
        case kKwDrapeimage: {
            AdvanceToken();
            MemHandle path = nullptr;
            if (!ParsePathExpr(&path)) return 0;
            // The handle is itself the pointer to the text, so the text has to be taken before
            // FreeHandle gives it back.
            s->textureFile = static_cast<const char*>(path);
            FreeHandle(&path);
            return 1;
        }
        case kKwShow:
        case kKwHide:
            AdvanceToken();
            return 1;
        default:
            return -1;
    }
}

Flag16 FromWindow(View3DSpec* s) {
    AdvanceToken();
    if (!TestKeyword(kKwWindow)) {
        SyntaxAtToken();
        return 0;
    }
    std::int32_t id = 0;
    int kind = 0;
    if (!ParseWindowClause(&id, &kind, kWinKindNone)) return 0;
    PwlWindow* w = MapSysFromId(id);
    // The id must lead to a window, the window must hold a map, and its kind must be the plain map
    // kind. The spec keeps its earlier source until all three hold.
    if (!w || !MapWinFromWindow(w) || kind != kWinKindMap) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    s->source = w;
    return 1;
}

Flag16 MapStringClause(View3DSpec* s) {
    AdvanceToken();
    return ParseStringExprText(&s->mapString);
}

Flag16 CreateMap3DStatement() {
    AdvanceToken();  // "map3d"
    View3DSpec spec;
    // The last map window is the default source. It may be null, which is tested only after the
    // clauses, since From or MapString can still supply the map.
    spec.source = MapWinLastWindow();
    bool windowGiven = false;
    while (!AtStatementEnd()) {
        // Clauses come in any order. The three that belong to Map3D alone are tried first, and the
        // rest go to CommonClause.
        const KeywordId word = CurrentKeyword();
        if (word == kKwFrom) {
            if (!FromWindow(&spec)) return 0;
            windowGiven = true;
            continue;
        }
        if (word == kKwMapstring) {
            if (!MapStringClause(&spec)) return 0;
            continue;
        }
        if (word == kKwResolution) {
            AdvanceToken();
            std::int32_t x = 0, y = 0;
            if (!ParseIntPair(&x, &y)) return 0;
            // A surface needs two points each way to have a single cell, and AddSurface refuses
            // fewer, so (1, 40) is taken as 2 by 40.
            spec.resolutionX = x < 2 ? 2 : x;
            spec.resolutionY = y < 2 ? 2 : y;
            spec.hasResolution = true;
            continue;
        }
        const int r = CommonClause(&spec, word);
        if (r == 0) return 0;
        if (r < 0) {
            SyntaxAtToken();
            return 0;
        }
    }
    // A map string displaces the default window but not one named with From. This waits until the
    // loop is over because either clause may come first.
    if (!spec.mapString.empty() && !windowGiven) spec.source = nullptr;
    if (!spec.source && spec.mapString.empty()) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    PwlWindow* w = nullptr;
    return CreateView3D(&spec, &w);
}

Flag16 CreatePrismMapStatement() {
    AdvanceToken();  // "prismmap"
    View3DSpec spec;
    spec.source = MapWinLastWindow();
    bool windowGiven = false;
    // Unlike Map3D, the order here is fixed: MapString or From, then the layer, With and its
    // expression, and only then the free clauses.
    if (TestKeyword(kKwMapstring)) {
        if (!MapStringClause(&spec)) return 0;
    } else if (TestKeyword(kKwFrom)) {
        if (!FromWindow(&spec)) return 0;
        windowGiven = true;
    }
    if (!spec.mapString.empty()) {
        if (!windowGiven) spec.source = nullptr;
        std::int32_t n = 0;
        if (!ParseIntExpr(&n)) return 0;
        // The statement counts layers from 1 and the spec from 0, so layer 1 is stored as 0; the
        // workspace writer adds the 1 again. Only the lower bound is tested here.
        if (n < 1) {
            ReportNumberArgument(kKwLayer, n);
            return 0;
        }
        spec.layerIndex = n - 1;
    } else {
        if (!spec.source) {
            ReportError(kSevError, kMsgNotMap);
            return 0;
        }
        int index = 0;
        // An open map resolves the reference itself, and the index it gives is stored as it is,
        // with no 1 taken off.
        if (!ParseLayerRef(MapSysIdOf(spec.source), &index)) return 0;
        spec.layerIndex = index;
    }
    if (!ExpectKeyword(kKwWith)) return 0;
    if (!CompileExpression(&spec.expression, nullptr)) return 0;
    while (!AtStatementEnd()) {
        const int r = CommonClause(&spec, CurrentKeyword());
        // From here on the spec owns compiled expression code, so a failed clause must free it
        // before leaving. Only -1 needs the syntax error.
        if (r != 1) {
            if (r < 0) SyntaxAtToken();
            FreeExprCode(&spec.expression);
            return 0;
        }
    }
    PwlWindow* w = nullptr;
    return CreatePrismMap(&spec, &w);
}

// Set Map3D / Set PrismMap: the clauses read, then applied in one go.
Flag16 SetMap3DStatement() {
    AdvanceToken();  // "map3d" or "prismmap"
    std::int32_t id = 0;
    int kind = 0;
    if (!ParseWindowClause(&id, &kind, kView3DKind)) return 0;
    Map3DWork w;
    // All clauses are read into the work record before the window is touched, so a statement that
    // fails halfway leaves the scene as it was. Each way out from here frees the record.
    Flag16 ok = Map3DClausesRead(&w);
    if (!ok) {
        Map3DWorkFree(&w);
        return 0;
    }
    PwlWindow* window = MapSysFromId(id);
    // Window, record and scene are followed in turn, and a missing link leaves api null, so one
    // test covers them all.
    View3DRec* rec = window ? View3DFromWindow(window) : nullptr;
    const Ov3DApi* api = rec && rec->scene ? View3DApi() : nullptr;
    if (!api) {
        Map3DWorkFree(&w);
        // The library may have failed to open with an error of its own, which is then left to
        // stand alone.
        if (ErrCount() == 0) ReportError(kSevError, kMsgNot3DWindow, std::to_string(id).c_str());
        return 0;
    }
    void* s = rec->scene;
    // The order matters. The zoom moves the camera along its old line of sight, a given position
    // or focal point then replaces what is there, and the turns start from the camera so placed.
    if (w.mask & kM3CameraZoom) api->op(s, kOv3DDolly, &w.cameraZoom);
    if (w.mask & kM3CameraPosition) api->op(s, kOv3DCameraPosition, w.cameraPosition);
    if (w.mask & kM3FocalPoint) api->op(s, kOv3DCameraFocal, w.focalPoint);
    if (w.mask & kM3Roll) api->op(s, kOv3DRoll, &w.roll);
    if (w.mask & kM3Yaw) api->op(s, kOv3DYaw, &w.yaw);
    if (w.mask & kM3Pitch) api->op(s, kOv3DPitch, &w.pitch);
    if (w.mask & kM3Elevation) api->op(s, kOv3DElevation, &w.elevation);
    if (w.mask & kM3Orientation) {
        // View up first, then the view-plane normal (which the position and
        // focal point fix), then the clipping range.
        api->op(s, kOv3DCameraViewUp, w.orientation);
        // Entries 3 to 5 are passed over; 6 and 7 are the near and far distances.
        api->op(s, kOv3DCameraClip, w.orientation + 6);
    }
    if (w.mask & kM3LightPosition) api->op(s, kOv3DLightPosition, w.lightPosition);
    if (w.mask & kM3LightColour) {
        // VTK takes colour parts from 0 to 1: 0xFF8000 gives 1, about 0.502 and 0.
        double c[3] = {((w.lightColour >> 16) & 0xFF) / 255.0, ((w.lightColour >> 8) & 0xFF) / 255.0,
                       (w.lightColour & 0xFF) / 255.0};
        api->op(s, kOv3DLightColour, c);
    }
    if (w.mask & kM3Background) {
        double c[3] = {((w.background >> 16) & 0xFF) / 255.0, ((w.background >> 8) & 0xFF) / 255.0,
                       (w.background & 0xFF) / 255.0};
        api->op(s, kOv3DBackgroundSet, c);
    }
    if (w.mask & kM3Scale) {
        // The record keeps the scale too, because the workspace line is written from it.
        rec->scale = w.scale;
        api->op(s, kOv3DScale, &rec->scale);
    }
    ok = 1;
    // Only variant 1, the grid surface, has a resolution, and an unchanged one does not cost a
    // rebuild.
    if ((w.mask & kM3Resolution) && rec->variant == 1 &&
        (w.resolutionX != rec->resolutionX || w.resolutionY != rec->resolutionY)) {
        rec->resolutionX = w.resolutionX;
        rec->resolutionY = w.resolutionY;
        ok = View3DRebuildGrids(window, rec);
    }
    if (ok && (w.mask & kM3Refresh)) ok = View3DRefreshTextures(window, rec);
    // In a prism map the first light goes with the camera, so this comes after the moves above and
    // picks up the final place. With two lights, a Light Position clause set the second one, which
    // this leaves alone.
    if ((w.mask & (kM3CameraPosition | kM3FocalPoint | kM3Roll | kM3Yaw | kM3Pitch | kM3Elevation)) &&
        rec->variant == 2)
        api->op(s, kOv3DLightAtCamera, nullptr);
    // Fitting the clipping range to the moved camera would overwrite the one an Orientation clause
    // has just set.
    if (!(w.mask & kM3Orientation)) api->op(s, kOv3DResetClipping, nullptr);
    Map3DWorkFree(&w);
    // The window is redrawn even when a rebuild failed, since the other clauses have already taken
    // effect.
    View3DInvalidate(window, rec);
    return ok;
}

}  // namespace

// Passing 0 registers null in place of each handler. Both Set forms share one function, which
// tells the two kinds of window apart by the record's variant.
void View3DStatementsInstall(int on) {
    CreateStatementInstall(kKwMap3D, on ? &CreateMap3DStatement : nullptr);
    CreateStatementInstall(kKwPrismMap, on ? &CreatePrismMapStatement : nullptr);
    CreateStatementInstall(kKwReport, on ? &CreateReportStatement : nullptr);
    StatementInstall(kKwSet, kKwMap3D, on ? &SetMap3DStatement : nullptr);
    StatementInstall(kKwSet, kKwPrismMap, on ? &SetMap3DStatement : nullptr);
}
