#pragma once
// What the Set Map statement files share: the working values of one Layer
// clause and the redraw the statement owes at its end.
#include <cstdint>

#include "core/types.h"
#include "mapwin/mapstmts.h"
#include "raster/rasterrec.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;

// What a statement leaves to redraw: everything, or from one layer up (-1 none).
struct MapRedrawOwed {
    bool full;
    // How many layers from the top are drawn again over the picture (1: the
    // top one), as MapWinRefreshOrRedraw counts them; -1 for none.
    std::int32_t fromLayer;
    bool selection;
};

// Raster clause bits of a Layer clause.
enum : std::uint32_t {
    kRasterContrast = 0x1,
    kRasterBrightness = 0x2,
    kRasterAlpha = 0x4,
    kRasterGrayscale = 0x8,
    kRasterRelief = 0x10,
    kRasterTransparency = 0x20,
    kRasterColour = 0x40,
    kRasterInflect = 0x80,
};

struct MapLayerWork {
    LayerRec* layer;
    int index;  // -1 the cosmetic layer
    MemHandle workHandle;
    LayerRec* work;  // the layer's settings as the clauses change them
    LabelChangeList labels;
    std::uint32_t rasterMask;
    RasterDisplayRec raster;  // values of the raster clauses
    std::int16_t relief;
    InflectionBlock inflections;  // the Inflect clause's colours at values (percentages when byPercent)
    bool inflectByPercent;
    double inflectRound;      // the Round step, 0 without
    std::int16_t inflectUse;  // the Use spread method plus one, 0 without
    bool hotlinkGiven;
    char hotlinkExpr[257];
    bool hotlinkExprGiven;
    std::int16_t hotlinkMode;      // -1 not given
    std::int16_t hotlinkRelative;  // -1 not given
    bool defaultZoom;
};

// Reads one Layer clause (entered on "layer") and checks it against the
// layer; nothing is changed. The work is freed with MapLayerWorkFree.
Flag16 MapLayerClauseRead(MapWinRec* map, MapLayerWork* work);
// Applies a work that was read successfully; adds what must be redrawn.
Flag16 MapLayerClauseApply(MapWinRec* map, MapLayerWork* work, MapRedrawOwed* owed);
void MapLayerWorkFree(MapLayerWork* work);

// Settles the owed redraw through the window's bookkeeping.
void MapRedrawSettle(MapWinRec* map, const MapRedrawOwed* owed);

// The window of a Set Map or Add/Remove Map statement (map windows only).
Flag16 MapStmtWindow(std::int32_t* id, PwlWindow** window, MapWinRec** map);
// Reports 301 with the current token's text.
void MapStmtSyntaxError();
// No token left, or the word that starts the next statement.
Flag16 MapStmtAtEnd();

// The clauses of Set Map3D / Set PrismMap as read.
enum : std::uint32_t {
    kM3CameraZoom = 0x1,
    kM3CameraPosition = 0x2,
    kM3FocalPoint = 0x4,
    kM3Roll = 0x8,
    kM3Yaw = 0x10,
    kM3Pitch = 0x20,
    kM3Elevation = 0x40,
    kM3Orientation = 0x80,
    kM3LightPosition = 0x100,
    kM3LightColour = 0x200,
    kM3Background = 0x400,
    kM3Scale = 0x800,
    kM3Resolution = 0x1000,
    kM3Label = 0x2000,
    kM3Refresh = 0x4000,
};
struct Map3DWork {
    std::uint32_t mask;
    double cameraZoom;
    double cameraPosition[3];
    double focalPoint[3];
    double roll, yaw, pitch, elevation;
    double orientation[8];
    double lightPosition[3];
    std::uint32_t lightColour;
    std::uint32_t background;
    double scale;
    std::int32_t resolutionX, resolutionY;  // at least 2 each
    MemHandle labelExpr;
};
// Reads the clauses after the window clause up to the end of the statement.
Flag16 Map3DClausesRead(Map3DWork* work);
void Map3DWorkFree(Map3DWork* work);

// A layer reference read at the cursor (-1, the cosmetic layer, only when
// allowed); null after the report of a layer the window does not have.
LayerRec* MapStmtLayer(std::int32_t id, MapWinRec* map, int* index, int cosmeticAllowed);
