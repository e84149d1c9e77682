// The 3D map window's record and scene: the 3D library opened on first use,
// grid meshes and their map pictures, prisms of a layer's regions, the
// window's creation and closing, and the pixels every output draws from.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/platform.h"
#include "docwins/view3d.h"
#include "docwins/view3d_vtk.h"
#include "frame/notify.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "frame/wssave.h"
#include "geometry/mapobject.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "kestrel/expr.h"
#include "kestrel/runtext.h"
#include "kestrel/wsave.h"
#include "mapwin/mapclip.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "objects/objjob.h"
#include "objects/objops.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rasterbind.h"
#include "raster/rasterrec.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// The longer side of a map picture draped over a surface or the prisms.
constexpr int kView3DTextureSide = 1024;

// The latest change stamp of the table's base tables.
std::uint32_t View3DTableStamp(const TableRec* t) {
    std::uint32_t s = 0;
    for (int i = 0; t && i < t->baseCount; ++i)
        if (t->bases[i] && t->bases[i]->changeStamp > s) s = t->bases[i]->changeStamp;
    return s;
}

void Report3D(MessageId id, const char* text = nullptr) {
    if (ErrCount() == 0) ReportError(kSevError, id, text);
}

// ---- grids -------------------------------------------------------------------

struct GridCells {
    GridEngineRecord* ge;
    std::uint32_t grid;
    const View3DRec* rec;  // its clip region, when the map clipped
    double west, north, cellW, cellH;
};

// A cell outside the map's clip region counts as null: it is never read.
bool GridCell(void* user, std::int32_t i, std::int32_t j, double* v) {
    auto* g = static_cast<GridCells*>(user);
    if (g->rec->clipObject) {
        const DPoint centre{g->west + (i + 0.5) * g->cellW, g->north - (j + 0.5) * g->cellH};
        IntPoint p{};
        CSysCoordsToInt(&centre, &p, &g->rec->clipSys, 1);
        if (!ObjCoversPoint(&p, static_cast<const MapObject*>(g->rec->clipObject))) return false;
    }
    std::uint8_t isNull = 1;
    return g->ge->GE_GetContinuousValue(g->grid, i, j, v, &isNull) && !isNull;
}

// The picture of the map over a rectangle of its coordinates, w x h pixels.
bool View3DMapTexture(PwlWindow* map, const DRect& area, int w, int h, std::vector<std::uint32_t>* pixels) {
    MapWinRec* rec = MapWinFromWindow(map);
    if (!rec || w < 1 || h < 1) return false;
    CoordSysRec sys = rec->content->coordSys;
    const IntRect device{0, 0, w, h};
    // The view mapping takes the map's raw view units.
    const DPoint corners[2] = {{area.x1, area.y1}, {area.x2, area.y2}};
    DPoint internal[2], raw[2];
    CSysCoordsToInternalD(corners, internal, &sys, 2);
    CSysInternalToRawUnits(internal, raw, &sys, 2);
    DRect wanted{std::min(raw[0].x, raw[1].x), std::min(raw[0].y, raw[1].y), std::max(raw[0].x, raw[1].x),
                 std::max(raw[0].y, raw[1].y)};
    CSysSetViewMapping(&sys, &device, &wanted);
    return MapWinRenderPixelsAt(map, w, h, 0, &sys, pixels, kMapRenderPart) != 0;
}

// A picture size of the rectangle's shape.
void PictureSize(double width, double height, int* w, int* h) {
    width = std::fabs(width);
    height = std::fabs(height);
    if (!(width > 0) || !(height > 0)) {
        *w = *h = 512;
        return;
    }
    if (width >= height) {
        *w = kView3DTextureSide;
        *h = std::max(2, static_cast<int>(kView3DTextureSide * height / width));
    } else {
        *h = kView3DTextureSide;
        *w = std::max(2, static_cast<int>(kView3DTextureSide * width / height));
    }
}

// The mesh of one grid layer at the record's resolution and height factor
// (the first mesh fixes the factor); its extent comes back in *in.
Flag16 View3DNewGridSource(View3DRec* rec, View3DGridLayer& layer, View3DMesh* mesh, View3DMeshInput* in) {
    GridEngineTable engine{};
    if (!GridEngineTableMake(&engine)) return 0;
    struct Guard {
        GridEngineTable* t;
        std::uint32_t grid = 0;
        ~Guard() {
            if (grid) t->record->GE_CloseGrid(&grid);
            GridEngineTableRelease(t);
        }
    } guard{&engine};
    if (!GridEngineTableReady(engine)) return 0;
    GridEngineRecord* ge = engine.record;
    *in = View3DMeshInput{};
    if (!ge->GE_OpenGrid(layer.path.c_str(), 0, &guard.grid) || !guard.grid ||
        !ge->GE_GetDimensions(guard.grid, &in->columns, &in->rows) ||
        !ge->GE_GetContinuousMinMax(guard.grid, &in->minimum, &in->maximum)) {
        Report3D(kMsgView3DGridUnreadable, layer.name.c_str());
        return 0;
    }
    char clause[512] = {};
    if (!ge->GE_GetCoordSysInfo(guard.grid, clause, &in->west, &in->south, &in->east, &in->north)) {
        Report3D(kMsgView3DGridUnreadable, layer.name.c_str());
        return 0;
    }
    // The extent and cells that a pick on the surface finds its cell in.
    layer.west = in->west;
    layer.south = in->south;
    layer.east = in->east;
    layer.north = in->north;
    layer.columns = in->columns;
    layer.rows = in->rows;
    in->resolutionX = rec->resolutionX;
    in->resolutionY = rec->resolutionY;
    in->heightFactor = rec->heightFactor;
    in->unitFactor = -1;
    if (rec->heightUnits >= 0) {
        // Values in the Units clause's unit become heights in the map's projection units.
        const std::int16_t to = CSysGetProjUnits(&layer.sys);
        double one = 1;
        UnitsConvert(&one, to >= 0 ? to : rec->heightUnits, 1, rec->heightUnits);
        in->unitFactor = one;
    }
    GridCells cells{ge,
                    guard.grid,
                    rec,
                    std::min(in->west, in->east),
                    std::max(in->north, in->south),
                    std::fabs(in->east - in->west) / std::max(1, in->columns),
                    std::fabs(in->north - in->south) / std::max(1, in->rows)};
    ge->GE_StartRead(guard.grid);
    double factor = rec->heightFactor;
    const Flag16 built = View3DBuildMesh(*in, &GridCell, &cells, mesh, &factor);
    ge->GE_EndRead(guard.grid);
    if (!built) {
        Report3D(kMsgView3DGridUnreadable, layer.name.c_str());
        return 0;
    }
    rec->heightFactor = factor;
    return 1;
}

// The map's picture over a grid's extent; false without one.
bool GridLayerPicture(PwlWindow* map, const View3DMeshInput& in, std::vector<std::uint32_t>* picture, int* tw,
                      int* th) {
    PictureSize(in.east - in.west, in.north - in.south, tw, th);
    if (!map) return false;
    const DRect area{std::min(in.west, in.east), std::min(in.south, in.north), std::max(in.west, in.east),
                     std::max(in.south, in.north)};
    return View3DMapTexture(map, area, *tw, *th, picture);
}

// The pixels of an image file that replaces the map's picture as the
// texture; false (and message 373) when it cannot be read.
bool View3DFileTexture(const std::string& path, std::vector<std::uint32_t>* picture, int* tw, int* th) {
    int w = 0, h = 0;
    bool ok = !path.empty() && pwl_image_read(path.c_str(), &w, &h, nullptr, 0) && w > 0 && h > 0 &&
              static_cast<long long>(w) * h <= (1LL << 26);
    if (ok) {
        picture->assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        ok = pwl_image_read(path.c_str(), &w, &h, picture->data(), static_cast<int>(picture->size())) != 0;
    }
    if (!ok) {
        picture->clear();
        Report3D(kMsgView3DTextureUnreadable, path.c_str());
        return false;
    }
    *tw = w;
    *th = h;
    return true;
}

Flag16 View3DGridActor(const Ov3DApi* api, View3DRec* rec, PwlWindow* map, View3DGridLayer& layer) {
    View3DMesh mesh;
    View3DMeshInput in{};
    if (!View3DNewGridSource(rec, layer, &mesh, &in)) return 0;
    std::vector<std::uint32_t> picture;
    int tw = 0, th = 0;
    // A surface whose image cannot be read stands without a texture.
    const bool textured = !rec->textureFile.empty() ? View3DFileTexture(rec->textureFile, &picture, &tw, &th)
                                                    : GridLayerPicture(map, in, &picture, &tw, &th);
    return api->addSurface(rec->scene, mesh.nx, mesh.ny, mesh.xyz.data(), mesh.uv.data(), mesh.clipHeight,
                           textured ? picture.data() : nullptr, tw, th, rec->scale)
               ? 1
               : 0;
}

// ---- prisms ------------------------------------------------------------------

struct RingCollect {
    const CoordSysRec* sys;
    std::vector<int> sizes;
    std::vector<double> xy;
};

Flag16 CollectRing(const SectionRec* s, void* user) {
    auto* c = static_cast<RingCollect*>(user);
    const IntPoint* nodes = SectionNodes(s);
    // The closing repeat of the first node is left off.
    const std::int32_t n = s->nodeCount - 1;
    if (!nodes || n < 3) return 1;
    std::vector<DPoint> points(static_cast<std::size_t>(n));
    CSysIntToCoords(nodes, points.data(), c->sys, static_cast<std::uint32_t>(n));
    for (const DPoint& p : points) {
        c->xy.push_back(p.x);
        c->xy.push_back(p.y);
    }
    c->sizes.push_back(n);
    return 1;
}

// The copy of the window's clip region in the table's system, or null when
// the source map did not clip (the caller frees it).
MemHandle PrismClipRegion(const View3DRec* rec) {
    if (!rec->clipObject) return nullptr;
    return ObjectsTransformCopy(static_cast<const MapObject*>(rec->clipObject), &rec->clipSys,
                                &rec->tableSys);
}

// The region a prism is extruded from: a collection's region part, a
// region as it is, a rectangle, rounded rectangle or ellipse turned into a
// region, each cut to the clip region when there is one (into `made`, which
// the caller frees); null for every other kind and for nothing left inside.
const MapObject* PrismPrepareObject(const MapObject* o, const MapObject* clip, const CoordSysRec* sys,
                                    MemHandle* made) {
    *made = nullptr;
    const MapObject* source = o->kind == kObjCollection ? o->u.collection.region : o;
    if (!source) return nullptr;
    const int kind = source->kind;
    if (kind != kObjRegion && kind != kObjRect && kind != kObjRoundRect && kind != kObjEllipse)
        return nullptr;
    const MapObject* region = source;
    if (kind != kObjRegion) {
        *made = ObjToPolylineOrRegion(source, 1);
        if (!*made) return nullptr;
        region = static_cast<const MapObject*>(*made);
    }
    if (!clip) return region;
    MemHandle inside = ObjOverlap(region, clip, sys);
    if (*made) FreeMapObject(made);
    if (!inside) return nullptr;
    *made = inside;
    return static_cast<const MapObject*>(inside);
}

// The outline polygons of a region-like object, as rings in table coordinates.
bool PrismOutline(MapObject* o, const MapObject* clip, const CoordSysRec* sys, RingCollect* out) {
    const int before = ErrCount();
    MemHandle made = nullptr;
    const MapObject* region = PrismPrepareObject(o, clip, sys, &made);
    // A region the clip leaves nothing of gets no prism, and no error.
    if (!region) {
        if (ErrCount() > before) ErrClear();
        return false;
    }
    out->sys = sys;
    ObjForEachSection(const_cast<MapObject*>(region), &CollectRing, out);
    if (made) FreeMapObject(&made);
    return !out->sizes.empty();
}

bool RowHeight(View3DRec* rec, std::int32_t row, double* height) {
    ValueCell v{};
    const int before = ErrCount();
    if (!AcquireTable(rec->prismTable)) return false;
    const bool ok = FetchRow(rec->prismTable, kFetchRow, row, nullptr, nullptr, nullptr) &&
                    EvaluateExpression(rec->valueExpression, &v) && ValueToDouble(&v, height);
    FreeValue(&v);
    ReleaseTable(rec->prismTable);
    if (!ok && ErrCount() > before) ErrClear();
    return ok;
}

// The region-like objects of the table as rings, by row. The rows' values
// are read once the cursor is closed.
struct RowRings {
    std::int32_t row;
    RingCollect rings;
};

Flag16 TableRings(View3DRec* rec, std::vector<RowRings>* out) {
    SearchCursor cursor{};
    if (!SearchCursorOpen(&cursor, rec->prismTable)) {
        SearchCursorClose(&cursor);
        return 0;
    }
    MapObject o;
    InitMapObject(&o, kObjNone);
    std::int32_t position = 0;
    MemHandle clip = PrismClipRegion(rec);
    while (SearchCursorNext(&cursor, 1, &o, &position)) {
        RowRings r{o.rowId > 0 ? o.rowId : position, {}};
        if (PrismOutline(&o, static_cast<const MapObject*>(clip), &rec->tableSys, &r.rings))
            out->push_back(std::move(r));
        ObjFreeData(&o);
        InitMapObject(&o, kObjNone);
    }
    if (clip) FreeMapObject(&clip);
    ObjFreeData(&o);
    SearchCursorClose(&cursor);
    std::sort(out->begin(), out->end(), [](const RowRings& a, const RowRings& b) { return a.row < b.row; });
    return 1;
}

// The prism of one row, its height evaluated for the row.
Flag16 PrismActor(const Ov3DApi* api, View3DRec* rec, const RowRings& r) {
    double height = 0;
    if (!RowHeight(rec, r.row, &height)) height = 0;
    return api->putPrism(rec->scene, r.row, static_cast<int>(r.rings.sizes.size()), r.rings.sizes.data(),
                         r.rings.xy.data(), height, rec->scale);
}

// Every row's prism; the number made, -1 when the table cannot be read.
int PrismBuildAll(const Ov3DApi* api, View3DRec* rec) {
    std::vector<RowRings> rows;
    if (!TableRings(rec, &rows)) return -1;
    int made = 0;
    for (const RowRings& r : rows) made += PrismActor(api, rec, r);
    return made;
}

void TableCover(View3DRec* rec) {
    IntRect extent{};
    if (!TableGetExtent(rec->prismTable, &extent)) return;
    const IntPoint corners[2] = {{extent.x1, extent.y1}, {extent.x2, extent.y2}};
    DPoint out[2];
    CSysIntToCoords(corners, out, &rec->tableSys, 2);
    rec->cover[0] = std::min(out[0].x, out[1].x);
    rec->cover[1] = std::min(out[0].y, out[1].y);
    rec->cover[2] = std::max(out[0].x, out[1].x);
    rec->cover[3] = std::max(out[0].y, out[1].y);
}

// The map's own coordinates of the prism layer's table extent: the layer's
// display transform, from the table's system to the map's, taken over from
// the map's layer at the index, so that the map's picture of that extent
// lies under the prisms, whatever system the map shows.
Flag16 PrismTakeLayerTransform(View3DRec* rec, PwlWindow* map, std::int32_t layerIndex) {
    MapWinRec* m = map ? MapWinFromWindow(map) : nullptr;
    LayerRec* layer = m ? LayerListNth(&m->content->layers, layerIndex) : nullptr;
    IntRect extent{};
    if (!layer || !rec->prismTable || !TableGetExtent(rec->prismTable, &extent)) return 0;
    CoordSysRec layerSys{};
    LayerGetCoordSys(layer, &layerSys);
    CoordTransform xform{};
    MakeTransform(&xform, &m->content->coordSys, &layerSys);
    IntRect shown{};
    if (!XformDataToViewRect(&xform, &extent, &shown)) return 0;
    const IntPoint corners[2] = {{shown.x1, shown.y1}, {shown.x2, shown.y2}};
    DPoint out[2];
    CSysIntToCoords(corners, out, &m->content->coordSys, 2);
    rec->mapCover = DRect{std::min(out[0].x, out[1].x), std::min(out[0].y, out[1].y),
                          std::max(out[0].x, out[1].x), std::max(out[0].y, out[1].y)};
    return 1;
}

// The map's picture under the prisms: of the table's extent as the map shows it.
bool PrismMapTexture(View3DRec* rec, PwlWindow* map, std::vector<std::uint32_t>* picture, int* tw, int* th) {
    TableCover(rec);
    DRect area{rec->cover[0], rec->cover[1], rec->cover[2], rec->cover[3]};
    if (PrismTakeLayerTransform(rec, map, rec->layerIndex)) area = rec->mapCover;
    PictureSize(area.x2 - area.x1, area.y2 - area.y1, tw, th);
    return View3DMapTexture(map, area, *tw, *th, picture);
}

// ---- the window ----------------------------------------------------------------

void ApplyCamera(const Ov3DApi* api, View3DRec* rec, const View3DSpec& spec) {
    double v[3];
    if (spec.hasPosition || spec.hasFocal) {
        if (spec.hasPosition) {
            std::copy(spec.position, spec.position + 3, v);
            api->op(rec->scene, kOv3DCameraPosition, v);
        }
        if (spec.hasFocal) {
            std::copy(spec.focal, spec.focal + 3, v);
            api->op(rec->scene, kOv3DCameraFocal, v);
        }
        const double* o = spec.camera.orientation;
        if (o[0] != 0 || o[1] != 0 || o[2] != 0) {
            std::copy(o, o + 3, v);
            api->op(rec->scene, kOv3DCameraViewUp, v);
        }
        if (o[6] != 0 || o[7] != 0) {
            double clip[2] = {o[6], o[7]};
            api->op(rec->scene, kOv3DCameraClip, clip);
        } else {
            api->op(rec->scene, kOv3DResetClipping, nullptr);
        }
        return;
    }
    v[0] = spec.camera.pitch;
    api->op(rec->scene, kOv3DPitch, v);
    v[0] = spec.camera.roll;
    api->op(rec->scene, kOv3DRoll, v);
    v[0] = spec.camera.yaw;
    api->op(rec->scene, kOv3DYaw, v);
    v[0] = spec.camera.elevation;
    api->op(rec->scene, kOv3DElevation, v);
    api->op(rec->scene, kOv3DOrthogonalize, nullptr);
    api->op(rec->scene, kOv3DResetClipping, nullptr);
}

void Rgb01(std::uint32_t c, double out[3]) {
    out[0] = ((c >> 16) & 0xFF) / 255.0;
    out[1] = ((c >> 8) & 0xFF) / 255.0;
    out[2] = (c & 0xFF) / 255.0;
}

// The renderer of a new scene over the statement's background; the lights'
// colour comes back in `colour` (0..1).
bool NewScene(const Ov3DApi* api, View3DRec* rec, const View3DSpec& spec, double colour[3]) {
    double background[3];
    Rgb01(spec.background, background);
    Rgb01(spec.lightColour, colour);
    rec->scene = api->create(background);
    return rec->scene != nullptr;
}

// The map the scene is made from: the given window, or else a temporary
// one that the source map's statements make (closed again by the caller
// when *temporary).
PwlWindow* View3DCloneSourceMap(PwlWindow* window, const std::string& statements, bool* temporary) {
    *temporary = false;
    if (window) return window;
    PwlWindow* before = MapWinLastWindow();
    if (statements.empty() || !RunStatementText(statements.c_str(), 1)) return nullptr;
    PwlWindow* made = MapWinLastWindow();
    if (!made || made == before) {
        Report3D(kMsgNotMap);
        return nullptr;
    }
    *temporary = true;
    return made;
}

// A copy of the clip region of a map that clips, in its own system.
void KeepClip(View3DRec* rec, MapWinRec* m) {
    MemHandle clip = nullptr;
    std::int32_t clipSys = 0;
    if (m->content->clip && MapWinClipOn(m->content->clip) &&
        MapWinGetClipObject(m->content->clip, &clip, &clipSys) && clip &&
        CoordSysTableGet(static_cast<std::uint8_t>(clipSys), &rec->clipSys))
        rec->clipObject = ObjClone(static_cast<const MapObject*>(clip));
}

View3DRec* NewRecord(View3DSpec* spec, PwlWindow* map, int variant) {
    auto* rec = new View3DRec;
    MapWinRec* m = MapWinFromWindow(map);
    rec->mapSys = m->content->coordSys;
    rec->mapView = m->content->view;
    rec->variant = static_cast<std::int16_t>(variant);
    rec->scale = spec->scale;
    rec->resolutionX = spec->resolutionX;
    rec->resolutionY = spec->resolutionY;
    rec->textureFile = spec->textureFile;
    rec->heightUnits = spec->units;
    if (!spec->mapString.empty()) {
        rec->statementText = spec->mapString;
    } else {
        std::string text;
        WsWriteWindow(map, &text, 0, nullptr, 1);
        rec->statementText = text;
    }
    return rec;
}

void FreeRecord(View3DRec* rec) {
    if (!rec) return;
    if (rec->scene) {
        if (const Ov3DApi* api = View3DApi()) api->destroy(rec->scene);
        rec->scene = nullptr;
    }
    if (rec->valueExpression) FreeExprCode(&rec->valueExpression);
    if (rec->clipObject) FreeMapObject(&rec->clipObject);
    delete rec;
}

Flag16 OpenWindow(View3DRec* rec, PwlWindow** window) {
    PwlRect r{};
    WinDefaultDocumentPlacement(&r);
    if (!MapWinHostEnsure()) return 0;
    PwlWindow* w = WinCreate({.rect = &r,
                              .title = "",
                              .layerType = kPwlTypeDocument,
                              .resizable = 1,
                              .closeBox = 1,
                              .kind = kView3DKind,
                              .kindData = rec});
    if (!w) {
        Report3D(kMsgView3DWindowNotCreated);
        return 0;
    }
    View3DSetTitle(w, rec);
    WinShow(w, 1);
    MapSysProcessPending();
    WinInvalidateRect(w, nullptr);
    *window = w;
    return 1;
}

}  // namespace

// The title's name text: the layers' names joined, cut before the last one
// when they grow long.
std::string View3DTitleNames(const std::vector<std::string>& names) {
    if (names.empty()) return "";
    std::string last = names.back().substr(0, 28);
    std::string text;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        std::string next = text.empty() ? names[i] : text + "," + names[i];
        if (next.size() > 30 - std::min<std::size_t>(30, last.size())) return text + ",...," + last;
        text = next;
    }
    return text.empty() ? last : text + "," + last;
}

void View3DSetTitle(PwlWindow* window, View3DRec* rec) {
    if (!window || !rec) return;
    // The tables' present names: a renamed table renames its window.
    std::vector<std::string> names;
    if (rec->variant == 2) {
        names.push_back(rec->prismTable ? rec->prismTable->alias : rec->prismLayerName);
        // A prism map is titled by its value: "Zones Prism Map Pop".
        const std::string word = std::string(LoadResString(kStrPrismWindowWord)) + " " +
                                 (rec->expressionText.empty() ? "Expr" : rec->expressionText);
        WinSetKindTitle(window, kView3DKind, View3DTitleNames(names).c_str(), word.c_str());
        return;
    }
    for (const View3DGridLayer& g : rec->grids) names.push_back(g.table ? g.table->alias : g.name);
    WinSetKindTitle(window, kView3DKind, View3DTitleNames(names).c_str());
}

void View3DSaveView(View3DRec* rec) {
    View3DCamera(rec, rec->savedView);
}

namespace {

// The OpenGL driver that the first render loads stays loaded until the
// process ends: unloaded by the display's close it leaves what it keeps
// without a name, and it is no cheaper to load a second time.
void KeepGlDriversLoaded() {
    static bool kept = false;
    if (kept) return;
    kept = true;
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* n = info->dlpi_name;
            if (n &&
                (std::strstr(n, "_dri.so") || std::strstr(n, "libGLX_mesa") || std::strstr(n, "libLLVM") ||
                 std::strstr(n, "libgallium") || std::strstr(n, "libglapi")))
                static_cast<std::vector<std::string>*>(data)->push_back(n);
            return 0;
        },
        &names);
    for (const std::string& n : names) dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

const Ov3DApi* View3DApi() {
    static const Ov3DApi* api = nullptr;
    if (api) return api;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        Report3D(kMsgView3DNeedsDisplay);
        return nullptr;
    }
    void* lib = LoadLibraryQuiet(kView3DLibrary);
    if (!lib) return nullptr;
    auto entries = reinterpret_cast<Ov3DEntries>(dlsym(lib, kView3DEntryName));
    const Ov3DApi* found = entries ? entries() : nullptr;
    if (!found || found->version != kView3DApiVersion) {
        ReportError(kSevError, kMsgLibraryLoadFailed, kView3DLibrary);
        dlclose(lib);
        return nullptr;
    }
    api = found;
    return api;
}

Flag16 View3DBuildMesh(const View3DMeshInput& in,
                       bool (*cell)(void* user, std::int32_t i, std::int32_t j, double* v), void* user,
                       View3DMesh* mesh, double* factorOut) {
    const std::int32_t c = in.columns, r = in.rows;
    if (c < 1 || r < 1) return 0;
    mesh->sx = in.resolutionX < c ? c / in.resolutionX : 1;
    mesh->sy = in.resolutionY < r ? r / in.resolutionY : 1;
    const std::int32_t sx = mesh->sx, sy = mesh->sy;
    mesh->nx = c / sx + 1;
    mesh->ny = r / sy + 1;
    const double cw = std::fabs(in.east - in.west) / c, ch = std::fabs(in.north - in.south) / r;
    double factor = in.heightFactor;
    if (factor < 0) {
        const double range = std::fabs(in.maximum - in.minimum);
        const double extent = std::min(in.east - in.west, in.north - in.south);
        factor = range > 0 ? extent / range * 0.25 : 1;
    }
    *factorOut = factor;
    const double k = in.unitFactor >= 0 ? in.unitFactor : factor;
    mesh->baseHeight = (in.minimum - 2) * k;
    mesh->clipHeight = (in.minimum - 1) * k;
    auto height = [&](std::int32_t i, std::int32_t j) {
        double v = 0;
        return cell(user, i, j, &v) ? v * k : mesh->baseHeight;
    };
    const std::int32_t lastX = c % sx ? c - sx : c, lastY = r % sy ? r - sy : r;
    mesh->xyz.clear();
    mesh->uv.clear();
    auto put = [&](double x, double y, double z, double u, double v) {
        mesh->xyz.insert(mesh->xyz.end(), {x, y, z});
        mesh->uv.push_back(static_cast<float>(u));
        mesh->uv.push_back(static_cast<float>(v));
    };
    std::int32_t rowsPut = 0;
    for (std::int32_t j = 0; j < lastY; j += sy, ++rowsPut) {
        const double y = in.north - j * ch, v = static_cast<double>(j) / r;
        for (std::int32_t i = 0; i < lastX; i += sx)
            put(in.west + i * cw, y, height(i, j), static_cast<double>(i) / c, v);
        put(in.east, y, height(c - 1, j), 1, v);
    }
    for (std::int32_t i = 0; i < lastX; i += sx)
        put(in.west + i * cw, in.south, height(i, r - 1), static_cast<double>(i) / c, 1);
    put(in.east, in.south, height(c - 1, r - 1), 1, 1);
    // The points actually laid down, which the sampling fixes.
    mesh->ny = rowsPut + 1;
    mesh->nx = static_cast<std::int32_t>(mesh->uv.size() / 2) / mesh->ny;
    return 1;
}

double View3DPrismScale(double dx, double dy, double dz, double scale) {
    const double m = std::max(dx, dy);
    if (m > 0 && dz / m > 1) return std::min(dx, dy) / dz * 0.1 * scale;
    return scale;
}

View3DRec* View3DFromWindow(PwlWindow* window) {
    int kind = 0;
    void* data = MapSysKindData(window, &kind);
    return kind == kView3DKind ? static_cast<View3DRec*>(data) : nullptr;
}

namespace {

// The scene of a 3D map: the renderer with its background, its one light,
// a surface for every grid layer draped with the map's picture (or the
// texture file), and the camera. 0 when built, else the message that says
// why not.
MessageId View3DBuildScene(const Ov3DApi* api, View3DRec* rec, PwlWindow* map, const View3DSpec& spec) {
    double colour[3];
    if (!NewScene(api, rec, spec, colour)) return kMsgView3DNeedsDisplay;
    api->addLight(rec->scene, spec.hasLight ? spec.light : nullptr, colour, 0);
    for (View3DGridLayer& g : rec->grids)
        if (!View3DGridActor(api, rec, map, g)) return kMsgView3DSceneNotBuilt;
    api->op(rec->scene, kOv3DResetCamera, nullptr);
    ApplyCamera(api, rec, spec);
    return 0;
}

}  // namespace

Flag16 CreateView3D(View3DSpec* spec, PwlWindow** window) {
    *window = nullptr;
    const Ov3DApi* api = View3DApi();
    if (!api) {
        Report3D(kMsgView3DWindowNotCreated);
        return 0;
    }
    bool temporary = false;
    PwlWindow* map = View3DCloneSourceMap(spec->source, spec->mapString, &temporary);
    MapWinRec* m = map ? MapWinFromWindow(map) : nullptr;
    if (!m) {
        Report3D(kMsgNotMap);
        return 0;
    }
    View3DRec* rec = NewRecord(spec, map, 1);
    // A map that clips shows only the surface inside its clip region.
    KeepClip(rec, m);
    for (LayerRec* l = m->content->layers.first; l; l = l->next) {
        if (!LayerTableIsContinuousGrid(l)) continue;
        RasterPartRec* part = RasterPartOf(LayerGetTable(l));
        if (!part || part->kind != kRasterKindGrid) continue;
        View3DGridLayer g;
        g.table = LayerGetTable(l);
        char name[64] = {};
        LayerGetName(l, name, sizeof name);
        g.name = name;
        g.path = part->path;
        LayerGetCoordSys(l, &g.sys);
        rec->grids.push_back(g);
    }
    auto fail = [&](MessageId id) {
        Report3D(id);
        FreeRecord(rec);
        if (temporary) CloseDocumentWindow(map);
        ReportError(kSevError, kMsgView3DWindowNotCreated);
        return Flag16{0};
    };
    if (rec->grids.empty()) return fail(kMsgView3DNoContinuousGrid);
    if (const MessageId failed = View3DBuildScene(api, rec, map, *spec)) return fail(failed);
    if (temporary) CloseDocumentWindow(map);
    temporary = false;
    PwlWindow* w = nullptr;
    if (!OpenWindow(rec, &w)) {
        FreeRecord(rec);
        ReportError(kSevError, kMsgView3DWindowNotCreated);
        return 0;
    }
    for (const View3DGridLayer& g : rec->grids)
        WinTableListAdd(&g == &rec->grids.front() ? 1 : 0, w, g.table);
    View3DSaveView(rec);
    *window = w;
    return 1;
}

namespace {

// The scene of a prism map: the renderer with its background, the two
// lights, the map's picture as the prisms' texture, one prism a row, the
// vertical scale that keeps the tallest within reach, and the camera.
// 0 when built, else the message that says why not.
MessageId PrismBuildScene(const Ov3DApi* api, View3DRec* rec, PwlWindow* map, const View3DSpec& spec) {
    double colour[3];
    if (!NewScene(api, rec, spec, colour)) return kMsgView3DNeedsDisplay;
    api->addLight(rec->scene, nullptr, colour, 0);
    api->addLight(rec->scene, spec.hasLight ? spec.light : nullptr, colour, 0.75);
    // One picture of the whole table drapes every prism.
    TableCover(rec);
    int tw = 0, th = 0;
    const bool textured = !rec->textureFile.empty()
                              ? View3DFileTexture(rec->textureFile, &rec->texture, &tw, &th)
                              : PrismMapTexture(rec, map, &rec->texture, &tw, &th);
    if (textured) {
        rec->textureW = tw;
        rec->textureH = th;
        api->prismTexture(rec->scene, rec->texture.data(), tw, th, rec->cover);
    } else {
        api->prismTexture(rec->scene, nullptr, 0, 0, rec->cover);
    }
    if (PrismBuildAll(api, rec) <= 0) return kMsgView3DNoRegions;
    rec->tableStamp = View3DTableStamp(rec->prismTable);
    rec->tableRows = TableRowCount(rec->prismTable);
    double b[6] = {};
    api->op(rec->scene, kOv3DBounds, b);
    const double scale = View3DPrismScale(b[1] - b[0], b[3] - b[2], b[5] - b[4], rec->scale);
    if (scale != rec->scale) {
        rec->scale = scale;
        api->op(rec->scene, kOv3DScale, &rec->scale);
    }
    api->op(rec->scene, kOv3DResetCamera, nullptr);
    ApplyCamera(api, rec, spec);
    api->op(rec->scene, kOv3DLightAtCamera, nullptr);
    return 0;
}

}  // namespace

Flag16 CreatePrismMap(View3DSpec* spec, PwlWindow** window) {
    *window = nullptr;
    MemHandle expression = spec->expression;
    spec->expression = nullptr;
    const Ov3DApi* api = View3DApi();
    if (!api) {
        FreeExprCode(&expression);
        Report3D(kMsgView3DWindowNotCreated);
        return 0;
    }
    bool temporary = false;
    PwlWindow* map = View3DCloneSourceMap(spec->source, spec->mapString, &temporary);
    MapWinRec* m = map ? MapWinFromWindow(map) : nullptr;
    if (!m) {
        FreeExprCode(&expression);
        Report3D(kMsgNotMap);
        return 0;
    }
    View3DRec* rec = NewRecord(spec, map, 2);
    // A map that clips gives prisms of what lies inside its clip region.
    KeepClip(rec, m);
    rec->valueExpression = expression;
    rec->expressionText = spec->expressionText;
    rec->layerIndex = spec->layerIndex;
    rec->resolutionX = rec->resolutionY = kView3DNoResolution;
    auto fail = [&](MessageId id, const char* text) {
        Report3D(id, text);
        FreeRecord(rec);
        if (temporary) CloseDocumentWindow(map);
        ReportError(kSevError, kMsgView3DWindowNotCreated);
        return Flag16{0};
    };
    LayerRec* layer = LayerListNth(&m->content->layers, spec->layerIndex);
    if (!layer) return fail(kMsgNoSuchLayer, std::to_string(spec->layerIndex + 1).c_str());
    TableRec* table = LayerGetTable(layer);
    char name[64] = {};
    LayerGetName(layer, name, sizeof name);
    rec->prismLayerName = name;
    rec->prismTable = table;
    LayerGetCoordSys(layer, &rec->tableSys);
    if (!table || !BindExpressionNames(1, &table, &rec->valueExpression))
        return fail(kMsgView3DSceneNotBuilt, nullptr);
    char text[256] = {};
    int type = 0, width = 0;
    if (ExpressionToText(static_cast<ExprCode>(rec->valueExpression), &type, &width, text, sizeof text))
        rec->expressionText = text;
    if (const MessageId failed = PrismBuildScene(api, rec, map, *spec))
        return fail(failed, failed == kMsgView3DNoRegions ? name : nullptr);
    if (temporary) CloseDocumentWindow(map);
    temporary = false;
    PwlWindow* w = nullptr;
    if (!OpenWindow(rec, &w)) {
        FreeRecord(rec);
        ReportError(kSevError, kMsgView3DWindowNotCreated);
        return 0;
    }
    WinTableListAdd(1, w, table);
    View3DSaveView(rec);
    *window = w;
    return 1;
}

void PrismUpdate(PwlWindow* window, View3DRec* rec, std::int32_t row) {
    const Ov3DApi* api = View3DApi();
    if (!api || !rec->scene || rec->variant != 2) return;
    std::vector<std::int32_t> now;
    // The rows with prisms before the change.
    const int count = api->prismRows(rec->scene, nullptr, 0);
    std::vector<std::int32_t> had(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0) api->prismRows(rec->scene, had.data(), count);
    // Rows that gained an object, and the changed row, get their prism made.
    std::vector<RowRings> rows;
    bool changed = false;
    TableRings(rec, &rows);
    for (const RowRings& r : rows) {
        now.push_back(r.row);
        const bool known = std::binary_search(had.begin(), had.end(), r.row);
        if (!known || r.row == row) {
            changed = PrismActor(api, rec, r) || changed;
            continue;
        }
        double h = 0;
        double probe[2] = {static_cast<double>(r.row), 0};
        api->op(rec->scene, kOv3DPrismHeightGet, probe);
        if (RowHeight(rec, r.row, &h) && h != probe[1])
            changed = api->prismHeight(rec->scene, r.row, h) || changed;
    }
    rec->tableStamp = View3DTableStamp(rec->prismTable);
    rec->tableRows = TableRowCount(rec->prismTable);
    std::sort(now.begin(), now.end());
    for (std::int32_t r : had)
        if (!std::binary_search(now.begin(), now.end(), r))
            changed = api->removePrism(rec->scene, r) || changed;
    if (changed) View3DInvalidate(window, rec);
}

Flag16 View3DRebuildGrids(PwlWindow* window, View3DRec* rec) {
    const Ov3DApi* api = rec && rec->scene ? View3DApi() : nullptr;
    if (!api || rec->variant != 1) return 0;
    for (std::size_t i = 0; i < rec->grids.size(); ++i) {
        View3DMesh mesh;
        View3DMeshInput in{};
        if (!View3DNewGridSource(rec, rec->grids[i], &mesh, &in) ||
            !api->replaceSurface(rec->scene, static_cast<int>(i), mesh.nx, mesh.ny, mesh.xyz.data(),
                                 mesh.uv.data(), mesh.clipHeight, nullptr, 0, 0)) {
            Report3D(kMsgView3DMeshNotRebuilt);
            return 0;
        }
    }
    api->op(rec->scene, kOv3DResetClipping, nullptr);
    View3DInvalidate(window, rec);
    return 1;
}

Flag16 View3DRefreshTextures(PwlWindow* window, View3DRec* rec) {
    const Ov3DApi* api = rec && rec->scene ? View3DApi() : nullptr;
    if (!api) return 0;
    // The map as the window's statements make it now, from its tables' present rows.
    bool temporary = false;
    PwlWindow* map = View3DCloneSourceMap(nullptr, rec->statementText, &temporary);
    if (!map) {
        Report3D(kMsgView3DTexturesNotMade);
        return 0;
    }
    Flag16 ok = 1;
    if (rec->variant == 1) {
        for (std::size_t i = 0; ok && i < rec->grids.size(); ++i) {
            std::vector<std::uint32_t> picture;
            int tw = 0, th = 0;
            View3DMesh mesh;
            View3DMeshInput in{};
            // The extent only: the mesh itself stays as it is.
            ok = View3DNewGridSource(rec, rec->grids[i], &mesh, &in) &&
                 GridLayerPicture(map, in, &picture, &tw, &th) &&
                 api->replaceSurface(rec->scene, static_cast<int>(i), 0, 0, nullptr, nullptr, 0,
                                     picture.data(), tw, th);
        }
    } else {
        int tw = 0, th = 0;
        std::vector<std::uint32_t> picture;
        ok = PrismMapTexture(rec, map, &picture, &tw, &th) ? 1 : 0;
        if (ok) {
            rec->texture.swap(picture);
            rec->textureW = tw;
            rec->textureH = th;
            api->prismTexture(rec->scene, rec->texture.data(), tw, th, rec->cover);
        }
    }
    if (temporary) CloseDocumentWindow(map);
    // The map made for the pictures was the front window for a while.
    if (window) WinRaise(window);
    if (!ok) Report3D(kMsgView3DTexturesNotMade);
    View3DInvalidate(window, rec);
    return ok;
}

void View3DInvalidate(PwlWindow* window, View3DRec* rec) {
    rec->dirty = 1;
    if (window) WinInvalidateRect(window, nullptr);
}

Flag16 View3DRenderPixels(PwlWindow* window, std::int32_t width, std::int32_t height,
                          std::vector<std::uint32_t>* pixels) {
    View3DRec* rec = View3DFromWindow(window);
    const Ov3DApi* api = rec && rec->scene ? View3DApi() : nullptr;
    if (!api || width < 1 || height < 1) return 0;
    // Tables tell no window of every change: the prisms are held against the table before each picture.
    if (rec->variant == 2 && rec->prismTable &&
        (View3DTableStamp(rec->prismTable) != rec->tableStamp ||
         TableRowCount(rec->prismTable) != rec->tableRows))
        PrismUpdate(nullptr, rec, 0);
    // The scene renders no larger than 2000 pixels a side; the picture is
    // stretched onto the rest.
    std::int32_t rw = width, rh = height;
    if (rw > 2000 || rh > 2000) {
        const double g = static_cast<double>(rw) / rh;
        if (g > 1) {
            rw = 2000;
            rh = std::max(1, static_cast<int>(2000 / g));
        } else {
            rh = 2000;
            rw = std::max(1, static_cast<int>(2000 * g));
        }
    }
    std::vector<std::uint32_t> own(static_cast<std::size_t>(rw) * rh);
    if (!api->render(rec->scene, rw, rh, own.data())) return 0;
    KeepGlDriversLoaded();
    if (rw == width && rh == height) {
        *pixels = std::move(own);
        return 1;
    }
    pixels->assign(static_cast<std::size_t>(width) * height, 0);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int32_t sy =
            std::min(rh - 1, static_cast<std::int32_t>(static_cast<std::int64_t>(y) * rh / height));
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t sx =
                std::min(rw - 1, static_cast<std::int32_t>(static_cast<std::int64_t>(x) * rw / width));
            (*pixels)[static_cast<std::size_t>(y) * width + x] = own[static_cast<std::size_t>(sy) * rw + sx];
        }
    }
    return 1;
}

void View3DCamera(View3DRec* rec, double out[14]) {
    std::fill(out, out + 14, 0.0);
    const Ov3DApi* api = rec && rec->scene ? View3DApi() : nullptr;
    if (api) api->op(rec->scene, kOv3DCameraGet, out);
}

Flag16 View3DLight(View3DRec* rec, double out[6]) {
    std::fill(out, out + 6, 0.0);
    const Ov3DApi* api = rec && rec->scene ? View3DApi() : nullptr;
    return api && api->op(rec->scene, kOv3DLightGet, out) != 0 ? 1 : 0;
}

std::uint32_t View3DBackground(View3DRec* rec) {
    double c[3] = {1, 1, 1};
    const Ov3DApi* api = rec && rec->scene ? View3DApi() : nullptr;
    if (api) api->op(rec->scene, kOv3DBackgroundGet, c);
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255); };
    return (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

void View3DClose(PwlWindow* window, View3DRec* rec) {
    if (window && WinTestSetClosing(window, 1)) return;
    if (window && WinIsRegistered(window)) {
        MapSysSetKindData(window, nullptr);
        CloseDocumentWindow(window);
    }
    FreeRecord(rec);
}
