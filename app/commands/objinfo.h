#pragma once
// The information dialog of one map object: its geometry in the window's own
// coordinate system and units, retyped on the editable page and converted
// back into the table's integer coordinates when OK is pressed.
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/mapobject.h"
#include "mapwin/distance.h"

struct CoordTransform;
struct LayerRec;
struct PwlWindow;
struct TableRec;

enum ObjectInfoFlags : std::uint32_t {
    kObjInfoEditable = 1,
    kObjInfoConfirmed = 2,
    kObjInfoHalfSizes = 4,  // width and height from the centre (semi-axes)
    kObjInfoRectEdited = 8,
    kObjInfoShowCentre = 16,
    kObjInfoShowSize = 32,
    kObjInfoOriginals = 64,
};

struct ObjectInfoRec {
    MapObject object;        // the copy the pages edit
    std::int32_t units[6];   // coordinate, distance and area unit, then spare
    DRect original, edited;  // in display coordinates
    DPoint originalCentre, editedCentre;
    DPoint lineStart, lineEnd;  // a line's ends as shown and edited
    DPoint shownStart, shownEnd;
    double startAngle, endAngle, shownStartAngle, shownEndAngle;  // degrees
    double radius, shownRadius;                                   // a rounded rectangle's corner
    double height, width;
    std::uint32_t flags;
    CoordSysRec windowSys, tableSys;
    std::int16_t distanceType;
    UnitDisplayFormat distanceFormat;  // the window's, for widths and heights
    int smooth, shownSmooth;
    // The text page: the string with CR-LF line breaks, the angle in degrees,
    // what the page showed, and the window and view the text is laid out in.
    MemHandle text;
    double textAngle, shownTextAngle;
    std::uint32_t shownTextFlags;
    FontStyle shownFont;
    PenStyle shownTextPen;
    bool fontChosen;
    PwlWindow* window;
    const CoordTransform* view;
};

// The text object's string with its line feeds written as CR-LF, in a new
// handle sized for 4,096 characters and the end mark; 0 on failure.
Flag16 ObjInfoTextGet(const ObjectInfoRec* record, MemHandle* handle);
// The edited text (each CR of a CR-LF pair removed) stored into the object,
// cut to 2,047 bytes, when it differs from its string: then 1, else 0.
Flag16 ObjInfoTextStore(MemHandle* handle, MapObject* object);

// Runs the object's page (editable or read-only); 1 when the object was
// changed (and with `store` written back to its row with edit code 20).
Flag16 ObjectInfoDialog(PwlWindow* window, LayerRec* layer, TableRec* table, MapObject* object, int editable,
                        int store);

// Shows the rectangle (four controls from rectId), the centre (two from
// centreId) and width and height as the flags ask, reading each back as shown.
void ObjInfoRefresh(PwlWindow* dialog, int rectId, int rectLabelId, int centreId, int centreLabelId,
                    int widthId, int widthLabelId, int heightId, int heightLabelId, ObjectInfoRec* record);
// The linked edits of rectangle, centre and size (display units).
void ObjInfoRectToCentre(ObjectInfoRec* record);
void ObjInfoCentreToRect(ObjectInfoRec* record);
void ObjInfoWidthToRect(ObjectInfoRec* record, double width);
void ObjInfoHeightToRect(ObjectInfoRec* record, double height);

// The page of a layout frame: the window it shows, its rectangle and size in
// the paper unit, the map's scale and the fill option; 1 when the frame was
// changed (and with `store` written back to its row of the layout).
Flag16 ObjInfoFrameDialog(PwlWindow* layoutWindow, TableRec* table, MapObject* frame, int editable,
                          int store);

// Fills the map window hook that the select tool's double click calls.
void ObjectInfoInstall(int on);
