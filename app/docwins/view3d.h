#pragma once
// The 3D map window (kind 28) in its two forms: a 3D map, whose continuous
// grids become relief surfaces draped with a picture of their map, and a
// prism map, whose regions of one layer are extruded by a value of their row.
// The scene lives in the program's 3D library (view3d_vtk.h), rendered off
// screen into pixels that the window paints, exports, copies and prints.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"
#include "winkinds/winkind.h"

struct PwlWindow;
struct PwlEvent;
struct PwlRect;
struct TableRec;
struct Ov3DApi;

constexpr int kView3DKind = kWinKind3D;
constexpr std::int32_t kView3DNoResolution = 2147483647;

// The camera block the Create statements hand over: pitch, roll, yaw and
// elevation in degrees, then view up (3), view-plane normal (3) and clipping
// range (2).
struct View3DCameraSpec {
    double pitch = 0, roll = -45, yaw = 0, elevation = -55;
    double orientation[8] = {};
};

// One grid surface of a 3D map.
struct View3DGridLayer {
    TableRec* table = nullptr;
    std::string name;
    std::string path;  // the grid file
    double west = 0, south = 0, east = 0, north = 0;
    std::int32_t columns = 0, rows = 0;
    CoordSysRec sys{};
};

// What a Create statement asks for.
struct View3DSpec {
    PwlWindow* source = nullptr;  // the map window (null with a map string)
    std::string mapString;        // statements that make the map window
    bool hasPosition = false, hasFocal = false, hasLight = false, hasResolution = false;
    double position[3] = {}, focal[3] = {}, light[3] = {};
    std::uint32_t lightColour = 0xFFFFFF, background = 0xFFFFFF;
    std::int32_t resolutionX = kView3DNoResolution, resolutionY = kView3DNoResolution;
    double scale = 1;
    std::string textureFile;
    std::int16_t units = -1;
    View3DCameraSpec camera;
    // Prism maps: the layer (from 0) and the height expression.
    std::int32_t layerIndex = 0;
    MemHandle expression = nullptr;  // taken over by the window
    std::string expressionText;
};

struct View3DRec {
    CoordSysRec mapSys;  // the source map's coordinate system with its view
    DRect mapView;
    void* scene = nullptr;
    std::int16_t busy = 0;
    std::int16_t wireframe = 0;
    double scale = 1;
    std::int32_t resolutionX = kView3DNoResolution, resolutionY = kView3DNoResolution;
    std::string textureFile;
    std::string statementText;  // the statements that make the source map
    std::int16_t heightUnits = -1;
    double pickX = 1.7976931348623157e308, pickY = 0;
    double savedView[14] = {};
    double heightFactor = -1;
    std::int16_t variant = 1;  // 1 3D map, 2 prism map
    MemHandle valueExpression = nullptr;
    std::string expressionText;
    std::int32_t layerIndex = 0;
    std::vector<View3DGridLayer> grids;
    // 3D maps of a map that clipped: a copy of its clip region, in clipSys.
    MemHandle clipObject = nullptr;
    CoordSysRec clipSys{};
    // Prism maps: the layer's table, its coordinate system and the extent the texture covers.
    TableRec* prismTable = nullptr;
    std::string prismLayerName;
    CoordSysRec tableSys;
    double cover[4] = {0, 0, 1, 1};
    DRect mapCover{};  // that extent in the map's coordinates, which its picture is taken of
    std::vector<std::uint32_t> texture;  // the prisms' picture
    std::int32_t textureW = 0, textureH = 0;
    // The picture of the last render, at the client size.
    std::vector<std::uint32_t> shown;
    std::int32_t shownW = 0, shownH = 0;
    std::int16_t dirty = 1;
    std::int16_t closing = 0;
    double cameraStamp = 0;
    // The prism table's change stamp and row count when the prisms were last made.
    std::uint32_t tableStamp = 0;
    std::int32_t tableRows = 0;
};

// The 3D library's entries, opened on first use; null after a report when it
// cannot be (no display to render on, the library missing).
const Ov3DApi* View3DApi();

// The mesh of a grid: nx x ny points, x fastest, with heights and texture
// coordinates, sampled every sx columns and sy rows (the resolution caps the
// points a side). cell(i, j) gives a value or false for a null cell.
struct View3DMesh {
    std::int32_t nx = 0, ny = 0, sx = 1, sy = 1;
    std::vector<double> xyz;
    std::vector<float> uv;
    double baseHeight = 0, clipHeight = 0;
};
struct View3DMeshInput {
    std::int32_t columns, rows;
    double west, south, east, north;
    double minimum, maximum;
    std::int32_t resolutionX, resolutionY;
    double heightFactor;  // below 0: computed from the extent and the values
    double unitFactor;    // below 0: heights are values x heightFactor; else values x this
};
// Fills the mesh; the height factor used comes back in *factorOut.
Flag16 View3DBuildMesh(const View3DMeshInput& in,
                       bool (*cell)(void* user, std::int32_t i, std::int32_t j, double* v), void* user,
                       View3DMesh* mesh, double* factorOut);
// The automatic vertical scale of a prism map from the scene's extents.
double View3DPrismScale(double dx, double dy, double dz, double scale);

// Creates the window; 1 with it in *window.
Flag16 CreateView3D(View3DSpec* spec, PwlWindow** window);
Flag16 CreatePrismMap(View3DSpec* spec, PwlWindow** window);
View3DRec* View3DFromWindow(PwlWindow* window);
// Renders the scene at width x height (pixels 0x00RRGGBB, rows top-down).
Flag16 View3DRenderPixels(PwlWindow* window, std::int32_t width, std::int32_t height,
                          std::vector<std::uint32_t>* pixels);
// The window's picture is out of date: it renders at its next paint.
void View3DInvalidate(PwlWindow* window, View3DRec* rec);
// The camera as the workspace and Map3DInfo read it (14 values).
void View3DCamera(View3DRec* rec, double out[14]);
// The main light's position (3) and colour (3, 0..1).
Flag16 View3DLight(View3DRec* rec, double out[6]);
std::uint32_t View3DBackground(View3DRec* rec);
// Follows a change of the prism table: prisms of rows gone are removed, new
// rows gain one, changed heights (and the row's object when row >= 1) follow.
void PrismUpdate(PwlWindow* window, View3DRec* rec, std::int32_t row);
// Every grid mesh refitted to the record's resolution (3D maps).
Flag16 View3DRebuildGrids(PwlWindow* window, View3DRec* rec);
// The textures drawn again from a fresh map made by the window's statements.
Flag16 View3DRefreshTextures(PwlWindow* window, View3DRec* rec);
// The window's title from its layers' names (View3DTitleNames), through
// the kind's title builder.
void View3DSetTitle(PwlWindow* window, View3DRec* rec);
// The layers' names joined with ",", those before the last one cut to
// ",..." when the text would pass 30 characters (the last one at most 28).
std::string View3DTitleNames(const std::vector<std::string>& names);
// The camera kept as the saved view, which Swap View exchanges it with.
void View3DSaveView(View3DRec* rec);
// Closes the window and frees what it owns.
void View3DClose(PwlWindow* window, View3DRec* rec);

// The workspace text of a window (its statements, ended by a newline).
Flag16 View3DWriteState(PwlWindow* window, View3DRec* rec, std::string* out, int flags);
// The Create Map3D, Create PrismMap, Set Map3D and Set PrismMap statements.
void View3DStatementsInstall(int on);
// The workspace writer of the kind (its table's workspace entry).
struct WsKindWriter;
const WsKindWriter* View3DWsWriter();
// Map3DInfo reads the windows through the map window's hook.
void View3DInfoInstall(int on);
// The scene rendered (at most 2000 pixels a side, stretched onto the rest)
// and drawn into a rectangle of another window's surface; 0 when it could
// not be rendered or drawn.
Flag16 View3DDrawInto(PwlWindow* target, PwlWindow* window, const PwlRect& dest);
// The window's scene into a rectangle (target pixels) of an export's
// picture, a metafile or a layout frame.
Flag16 View3DExportImage(PwlWindow* window, PwlWindow* target, const IntRect& rect);
// File > Print of the window: its scene at its printed size, tiled over the pages.
Flag16 View3DPrint(PwlWindow* window, View3DRec* rec);
// The page callbacks of the kind (its table's print entry), for the print loop.
struct WinPrintKindOps;
const WinPrintKindOps* View3DPrintKindOps();
// Registers (1) or takes back (0) the kind operations of 3D map windows.
void View3DKindInstall(int on);
// The window's events; what it frees closed without its close event.
void View3DEventHandler(PwlWindow* window, PwlEvent* event, void* record);
void View3DReleaseRecord(PwlWindow* window);
// The wheel zooms the camera by a notch (in when positive); the middle-button
// pan moves it by display offsets.
void View3DWheelZoom(PwlWindow* window, std::int32_t delta);
void View3DPan(PwlWindow* window, void* record, int h, int v);

void View3DStart();
void View3DStop();
