// Raster tables: the raster part's picture opened and closed through the
// engines, the registration of a new picture, and the map part of a raster
// table read from its definition.
#include "raster/rastertable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "coordsys/affine.h"
#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "ogc/wmslayers.h"
#include "raster/rasterbind.h"
#include "res/msgids.h"
#include "tables/mappart.h"
#include "tables/metadata.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

constexpr FileKind kDefinitionFileKind = 1;

// A registration under way: what the completion of Register Table or File >
// Open needs once the points are placed (at once, or when the raster image
// window closes).
struct RegisterJob {
    // Owned by the job until it is released: RegisterDrop releases it itself, while RegisterAccept
    // leaves it to RasterTableOpenRecord.
    BaseTableRec* base = nullptr;
    int openAfter = 0;
    int interactive = 0;
    char definition[kPathSize] = {};
    bool* ended = nullptr;  // set while the registering call runs
};

// Lets go of everything a base record built by NewRegisterBase may hold, and then of the record
// itself. It copes with a half-built record, since each part is tested first: a missing raster
// part is skipped, and a definition handle of 0 or less is taken as not claimed.
void ReleaseJobBase(BaseTableRec* b) {
    if (!b) return;
    if (b->raster) RasterTableFree(&b->raster);
    if (b->definition > 0) FileRelease(b->definition);
    b->definition = 0;
    if (b->metadata) MetadataFree(static_cast<TableMetadataTree*>(b->metadata));
    TableDefinitionExtrasDrop(b);
    std::free(b);
}

// The map part takes the registration and the picture's rectangle (pixels).
void MapPartOfPicture(BaseTableRec* b, const RasterPartRec* part) {
    // The affine is set on a copy, so part->def.coordSys stays the plain world system, and a later
    // fit can start from it again.
    CoordSysRec cs = part->def.coordSys;
    // Without a valid fit the map part gets the plain system, as the affine in the definition then
    // means nothing. Callers run RasterDefFit first for this reason.
    if (part->def.flags & kRasterDefFitted) CSysSetRegAffine(&cs, part->def.registration, 0);
    MapPartInit(&b->mapPart, kStorageBoundsOnly, b, 0, &cs, 0, 0);
    // The rectangle is in pixels because the registration affine carries pixels to the world: a
    // picture of 200 by 100 gets the bounds 0, 0, 200, 100 wherever it lies on the map.
    const IntRect r{0, 0, part->width, part->height};
    b->mapPart.bounds = r;
    b->mapPart.extent = r;
}

Flag16 SaveDefinition(BaseTableRec* b) {
    return WriteTableDefinition(b, nullptr, nullptr);
}

// Open-after 0, interactive 0: the registration is kept in the definition.
void RegisterAccept(Flag16 accepted, void* data) {
    // Neither the job nor its base is freed here. RasterTableOpenRecord still uses both after this
    // handler has returned, and lets them go itself.
    auto* job = static_cast<RegisterJob*>(data);
    if (job->ended) *job->ended = true;
    RasterPartRec* part = RasterPartOfBase(job->base);
    if (accepted && part) {
        // The order matters: the fit sets the flag and the affine that MapPartOfPicture reads, and
        // the definition is written from the result.
        RasterDefFit(&part->def);
        MapPartOfPicture(job->base, part);
        SaveDefinition(job->base);
        if (job->base->owner && RasterGetHooks()->notifyTable)
            RasterGetHooks()->notifyTable(job->base->owner);
    }
}

// Interactive, or opened after: the picture is let go and the definition
// kept (or deleted when the user cancelled); then the table may open.
void RegisterDrop(Flag16 accepted, void* data) {
    // This handler owns the job and the base, and both are gone when it returns. It may run inside
    // RasterTableOpenRecord or later, from the raster image window, so the caller must touch
    // neither afterwards.
    auto* job = static_cast<RegisterJob*>(data);
    if (job->ended) *job->ended = true;
    RasterPartRec* part = RasterPartOfBase(job->base);
    // Closing frees the picture's record but not the control points in part->def, so the fit below
    // still has all it needs.
    if (part) RasterTableClose(part);
    Flag16 saved = 0;
    if (accepted && part) {
        RasterDefFit(&part->def);
        saved = SaveDefinition(job->base);
    }
    // Covers both a cancelled registration and a definition that could not be written: saved stays
    // 0 in either case.
    if (!saved) {
        // The file is let go before its path is removed, since a platform may refuse to delete a
        // file that is still open. Setting the handle to 0 keeps ReleaseJobBase from releasing it
        // a second time.
        if (job->base->definition > 0) FileRelease(job->base->definition);
        job->base->definition = 0;
        PathRemove(job->definition);
    }
    // Copied out because the job that holds the path is deleted before the path is used.
    const std::string definition = job->definition;
    const bool reopen = job->openAfter && saved;
    ReleaseJobBase(job->base);
    delete job;
    // The table opens only after the registering records are released, so the picture and the
    // definition file are no longer held by them when the open hook reads both.
    if (reopen) {
        const RasterHooks* h = RasterGetHooks();
        if (h->openTableFile) h->openTableFile(definition.c_str());
    }
}

// Fills in empty names only, so names given by the caller are kept. The numbers follow the
// position and start at 1: if the second of three points has a name, the others become 1 and 3.
void NamePoints(RasterDefRec* def) {
    for (int i = 0; i < def->count; ++i)
        if (!def->points[i].name[0]) RasterPointName(i + 1, def->points[i].name, sizeof def->points[i].name);
}

}  // namespace

RasterPartRec* RasterPartOfBase(const BaseTableRec* base) {
    return base && base->raster ? static_cast<RasterPartRec*>(base->raster) : nullptr;
}

// Answers null for a table of another class before it looks at the base, so callers can use the
// result as their test for a raster table.
RasterPartRec* RasterPartOf(const TableRec* table) {
    if (!table || table->tableClass != kClassRaster) return nullptr;
    return RasterPartOfBase(BaseTableOf(table));
}

// Makes a part with neutral display settings and a plain coordinate system, but with no picture:
// RasterTableOpen or RasterTableDefine brings that in later, by the kind set here.
Flag16 RasterPartNew(MemHandle* handle, int kind) {
    RasterPartRec* part = nullptr;
    if (!AllocHandle(sizeof(RasterPartRec), handle, &part)) return 0;
    part->kind = static_cast<std::int16_t>(kind);
    part->display.brightness = 50;
    part->display.contrast = 50;
    part->display.alpha = 255;
    CSysInitPlain(&part->def.coordSys);
    // Taken after the defaults are set, so that RasterStylesDone finds no difference until a
    // setting is really changed.
    part->savedDisplay = part->display;
    return 1;
}

// Replaces the definition's points with its own copy. A count of 0 clears them, and null points
// with a positive count give that many zeroed points. The fitted flag and the affine are left as
// they were, so RasterDefFit must run before they are relied on again.
Flag16 RasterDefSetPoints(RasterDefRec* def, const RasterControlPoint* points, int count) {
    if (!def || count < 0) return 0;
    RasterControlPoint* copy = nullptr;
    if (count > 0) {
        copy = static_cast<RasterControlPoint*>(std::calloc(static_cast<std::size_t>(count), sizeof *copy));
        if (!copy) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        if (points) std::memcpy(copy, points, sizeof *copy * static_cast<std::size_t>(count));
    }
    // The old points go only once the copy is complete. A failed allocation thus leaves the
    // definition whole, and the caller may pass def->points itself as the source.
    std::free(def->points);
    def->points = copy;
    // The field holds 16 bits, so the count is capped: of 40000 points all are copied, but only
    // the first 32767 are used.
    def->count = static_cast<std::int16_t>(std::min(count, 32767));
    return 1;
}

// Frees what the definition owns, not the record itself, which is embedded in the raster part. A
// second call is harmless as the pointer is cleared.
void RasterDefFree(RasterDefRec* def) {
    if (!def) return;
    std::free(def->points);
    def->points = nullptr;
    def->count = 0;
}

// Works out the affine between pixels and world from the control points, and stores both
// directions in the registration. Returns 0 with the fitted flag clear when there are too few
// points or they give no solution, for instance when they all lie on one line.
Flag16 RasterDefFit(RasterDefRec* def) {
    if (!def) return 0;
    // Cleared first, so that no early return can leave an old affine marked as valid for new
    // points.
    def->flags &= static_cast<std::uint16_t>(~kRasterDefFitted);
    // An affine has six unknowns and each point gives two equations, so three points are the least
    // that settle it.
    if (def->count < 3) return 0;
    std::vector<ControlPoint> cp(static_cast<std::size_t>(def->count));
    for (int i = 0; i < def->count; ++i) {
        cp[i].x = def->points[i].worldX;
        cp[i].y = def->points[i].worldY;
        cp[i].targetX = def->points[i].imageX;
        cp[i].targetY = def->points[i].imageY;
    }
    AffineRec fit{};
    // Target (pixels) from world forward, world from pixels inverse: the
    // registration maps the picture's pixels onto the world.
    if (!AffineFromControlPoints(cp.data(), def->count, &fit)) return 0;
    // Elements 0 to 5 take pixels to the world and 6 to 11 take the world back to pixels. The fit
    // was made the other way round, with the world as its source, which is why its inverse goes
    // first.
    std::memcpy(def->registration, fit.inverse, sizeof fit.inverse);
    std::memcpy(def->registration + 6, fit.forward, sizeof fit.forward);
    def->flags |= kRasterDefFitted;
    return 1;
}

void RasterPointName(int number, char* out, std::size_t size) {
    char n[16];
    std::snprintf(n, sizeof n, "%d", number);
    std::string text = MessageFill(LoadResString(kStrDigitizerPointName), {n});
    StrCopyBounded(out, text.c_str(), size);
}

// Opens the file by the part's kind and puts the picture into the part. The new picture is
// complete before the old one is closed, so after a failure the part still has its earlier
// picture, path and size. The registration is not touched here: that is the work of the callers.
Flag16 RasterTableOpen(const char* path, RasterPartRec* part) {
    OvRasterEngine* r = GetRasterEngine();
    OvGridEngine* g = GetGridEngine();
    if (!r || !g) {
        ReportSimpleError(kMsgRasterEngineMissing);
        return 0;
    }
    if (!part || !path) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    RasterApplyCacheSizes();
    MemHandle handle = nullptr;
    RasterImageRec* rec = nullptr;
    if (!AllocHandle(sizeof(RasterImageRec), &handle, &rec)) return 0;
    int opened = 0;
    if (part->kind == kRasterKindGrid) {
        void* source = nullptr;
        r->GetGridRasterSource(&source);
        std::uint32_t grid = 0;
        // A grid goes through both engines: the grid engine opens the file and supplies an image
        // handle, which the raster engine then attaches and refreshes. The open counts as done
        // only when the refresh succeeds.
        if (g->OpenGrid(path, source, &grid) && grid) {
            rec->grid = grid;
            std::int16_t type = 0;
            g->GetGridType(grid, &type);
            part->gridType2 = type == 2 ? 1 : 0;
            g->GetRasterHandle(grid, EngineRecord(rec));
            r->AttachGridImage(EngineRecord(rec));
            if (rec->image && r->Refresh(EngineRecord(rec))) {
                opened = 1;
            } else {
                // Undoes the half-opened grid, image handle first and then the grid. Both fields
                // go back to 0, so the shared failure path below has only the record to free.
                if (rec->image) r->FreeImageHandle(rec->image);
                rec->image = 0;
                g->CloseGrid(&grid);
                rec->grid = 0;
            }
        }
    } else {
        opened = r->OpenImage(path, EngineRecord(rec));
    }
    if (!opened) {
        const std::string why = RasterOpenFailureText();
        ReportError(kSevError, kMsgRasterOpenFailed, path, why.c_str());
        FreeHandle(&handle);
        return 0;
    }
    if (!rec->image) {
        ReportError(kSevError, kMsgRasterNoImageHandle, path);
        if (rec->grid) g->CloseGrid(&rec->grid);
        FreeHandle(&handle);
        return 0;
    }
    // The size and pixel format are needed by everything that follows, so a picture that cannot
    // tell them is closed again, by the path that matches how it was opened.
    if (!RasterGetImageInfo(rec)) {
        if (rec->grid) {
            r->FreeImageHandle(rec->image);
            g->CloseGrid(&rec->grid);
        } else {
            r->CloseImage(EngineRecord(rec));
        }
        FreeHandle(&handle);
        return 0;
    }
    // From here nothing can fail, so the old picture may go. This must come before part->image is
    // overwritten, or the old record and its engine handles would be lost.
    if (part->image) RasterTableClose(part);
    part->image = handle;
    part->drawFailed = 0;
    StrCopyBounded(part->path, path, sizeof part->path);
    part->width = rec->width;
    part->height = rec->height;
    part->bitsPerPixel = rec->bitsPerPixel;
    if (part->kind == kRasterKindGrid) {
        int transparent = 0;
        std::uint32_t colour = 0;
        g->GetNullColour(rec->grid, &transparent, &colour);
        // The setter expects red in the low byte and swaps the colour itself, so the engine's
        // value is swapped on the way in: 0x112233 is passed as 0x332211 and stored as 0x112233.
        // The call also marks the colour as known, and needs part->image to be set already.
        RasterSetTransparentColour(part, transparent, ColourRgbSwap(colour));
        // The relief setting belongs to the part and outlives the picture, so a newly opened grid
        // has to be told of it again.
        if (part->reliefShown) GridShowHillshade(rec, 1);
    }
    return 1;
}

// Closes the part's picture through the engine that opened it and frees its record. A part without
// a picture is reported as an error, so callers that may have none test part->image first.
Flag16 RasterTableClose(RasterPartRec* part) {
    OvRasterEngine* r = GetRasterEngine();
    OvGridEngine* g = GetGridEngine();
    if (!r || !g) {
        ReportSimpleError(kMsgRasterEngineMissing);
        return 0;
    }
    RasterImageRec* rec = ImageOf(part);
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    Flag16 ok = 1;
    if (rec->grid) {
        // The raster engine lets go of the grid's image before the grid is closed under it, and
        // the image handle is freed last.
        r->DetachGridImage(EngineRecord(rec));
        r->BeginUpdate(EngineRecord(rec));
        g->CloseGrid(&rec->grid);
        r->FreeImageHandle(rec->image);
    } else {
        ok = r->CloseImage(EngineRecord(rec)) ? 1 : 0;
        if (!ok) RasterReportEngineError(rec->image);
    }
    // The record goes even when the engine reports a failure: a result of 0 means that the engine
    // complained, not that the picture is still open.
    FreeHandle(&part->image);
    return ok;
}

// Looks for the first readable entry of the coordinate system list that carries this code. When
// there is none, out is left as it was, so a caller's earlier system survives.
Flag16 CoordSysListFind(std::int32_t code, CoordSysRec* out) {
    CSysList* list = nullptr;
    if (!out || !CSysListOpen(&list)) return 0;
    Flag16 found = 0;
    const int n = CSysListCount(list);
    for (int i = 0; i < n && !found; ++i) {
        std::int32_t c = 0;
        if (!CSysListEntryCode(list, i, &c) || c != code) continue;
        std::int16_t type = 0;
        ProjParams params;
        CSysParamsClear(&params);
        DRect bounds{};
        Flag16 hasBounds = 0;
        // An entry that matches but cannot be read does not end the search: its error is cleared
        // and a later entry with the same code may still serve.
        if (!CSysListReadEntry(list, i, &type, &params, &bounds, &hasBounds)) {
            ErrClear();
            continue;
        }
        // An entry need not carry bounds, so the defaults of its projection stand in for them.
        if (!hasBounds) CSysDefaultBounds(type, &params, &bounds);
        CSysInitWithBounds(out, type, &params, &bounds);
        found = 1;
    }
    CSysListClose(list);
    return found;
}

// Takes the points and the coordinate system that an image file brings along. A result of 1 means
// only that the file could be asked. Whether the system is really known comes back in done, which
// stays 0 for a file with no registration or fewer than three points.
Flag16 RasterRegisterFile(RasterImageRec* rec, RasterDefRec* def, int* done) {
    if (!rec || !def) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    if (done) *done = 0;
    OvRegistration* reg = nullptr;
    if (!RasterGetRegistration(rec, &reg)) return 0;
    if (reg && reg->count >= 3) {
        std::vector<RasterControlPoint> points(static_cast<std::size_t>(reg->count));
        for (int i = 0; i < reg->count; ++i) {
            points[i].imageX = static_cast<std::int32_t>(reg->points[i].imageX);
            points[i].imageY = static_cast<std::int32_t>(reg->points[i].imageY);
            points[i].worldX = reg->points[i].worldX;
            points[i].worldY = reg->points[i].worldY;
        }
        RasterDefSetPoints(def, points.data(), reg->count);
        bool settled = false;
        // The system is sought in three steps: the file's code in the list, then its clause, then
        // the user's preferences. The last is a guess, so done stays 0 for it and
        // RasterRegisterCore may still ask the user.
        if ((reg->projectionKind == kOvProjectionProjected ||
             reg->projectionKind == kOvProjectionGeographic) &&
            CoordSysListFind(reg->code, &def->coordSys))
            settled = true;
        // A raster handler may name its projection by its parameters.
        if (!settled && reg->projectionKind == kOvProjectionClause && reg->clause[0]) {
            CoordSysRec cs{};
            if (ClauseToCoordSys(&cs, reg->clause, 1)) {
                def->coordSys = cs;
                settled = true;
            } else {
                ErrClear();
            }
        }
        if (!settled) CSysFromPreferences(&def->coordSys);
        if (done) *done = settled ? 1 : 0;
    }
    RasterFreeRegistration(reg);
    return 1;
}

// Places a grid by the bounds in its own header. A grid that names no usable coordinate system is
// no failure: the result is 1 with done at 0, and the definition is left as it was.
Flag16 GridRegisterFile(RasterImageRec* rec, RasterDefRec* def, int* done) {
    OvGridEngine* g = GetGridEngine();
    if (!g) {
        ReportSimpleError(kMsgRasterEngineMissing);
        return 0;
    }
    if (!rec || !def) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    if (done) *done = 0;
    char clause[kGridClauseOutSize] = {};
    double w = 0, s = 0, e = 0, n = 0;
    if (!g->GetCoordSysInfo(rec->grid, clause, &w, &s, &e, &n) || !clause[0]) return 1;
    CoordSysRec cs{};
    // A file of another program names only its EPSG code.
    if (std::strncmp(clause, "EPSG:", 5) == 0) {
        // The number follows the five characters of the prefix: "EPSG:4326" is looked up as 4326.
        // A code that the list lacks leaves the grid unplaced.
        if (!CoordSysListFind(std::atoi(clause + 5), &cs)) return 1;
    } else if (!ClauseToCoordSys(&cs, clause, 1)) {
        ErrClear();
        return 1;
    }
    def->coordSys = cs;
    RasterControlPoint p[4]{};
    const std::int32_t width = rec->width, height = rec->height;
    // The corners run clockwise from the top left, with north at pixel row 0. For a grid of 200 by
    // 100, pixel (200, 100) is given the east and south bounds. Width and height are used, not the
    // last pixel's index, because the bounds are the outer edges.
    p[0].imageX = 0, p[0].imageY = 0, p[0].worldX = w, p[0].worldY = n;
    p[1].imageX = width, p[1].imageY = 0, p[1].worldX = e, p[1].worldY = n;
    p[2].imageX = width, p[2].imageY = height, p[2].worldX = e, p[2].worldY = s;
    p[3].imageX = 0, p[3].imageY = height, p[3].worldX = w, p[3].worldY = s;
    RasterDefSetPoints(def, p, 4);
    if (done) *done = 1;
    return 1;
}

// Completes a registration that may not ask the user, so that at least three named points and some
// coordinate system are there for the fit. What the definition already has is kept where it
// suffices.
void RasterRegisterSilentDefaults(RasterImageRec* rec, RasterDefRec* def, int firstGrid, int hasCoordSys) {
    if (!def) return;
    const std::int32_t w = rec ? rec->width : 1, h = rec ? rec->height : 1;
    // Four points that the grid did not supply itself keep their world positions but are pinned to
    // the corners of this picture, in the order GridRegisterFile uses. This matters when another
    // grid of a different size takes the place of the first.
    if (firstGrid && def->count >= 4) {
        def->points[0].imageX = 0, def->points[0].imageY = 0;
        def->points[1].imageX = w, def->points[1].imageY = 0;
        def->points[2].imageX = w, def->points[2].imageY = h;
        def->points[3].imageX = 0, def->points[3].imageY = h;
    }
    // One or two points cannot be fitted, so they are replaced as a whole rather than added to.
    if (def->count < 3) {
        // Pixel (0, 0) at (0, 1), (1, 0) at (1, 1), (0, 1) at (0, 0): a unit a
        // pixel with y up.
        RasterControlPoint p[3]{};
        p[0].imageX = 0, p[0].imageY = 0, p[0].worldX = 0, p[0].worldY = 1;
        p[1].imageX = 1, p[1].imageY = 0, p[1].worldX = 1, p[1].worldY = 1;
        p[2].imageX = 0, p[2].imageY = 1, p[2].worldX = 0, p[2].worldY = 0;
        RasterDefSetPoints(def, p, 3);
        for (int i = 0; i < def->count; ++i) {
            def->points[i].displayX = def->points[i].worldX;
            def->points[i].displayY = def->points[i].worldY;
        }
    }
    if (!hasCoordSys) {
        // A plane around the picture.
        const double margin = std::max<double>(w, h);
        // For a picture of 200 by 100 the margin is 200. The picture spans x 0 to 200 and y -99 to
        // 1, so the bounds become -200, -299, 400, 201.
        DRect bounds{-margin, 1.0 - h - margin, w + margin, 1.0 + margin};
        CoordSysRec plain{};
        CSysInitPlain(&plain);
        CSysCopyWithBounds(&def->coordSys, &plain, &bounds);
        def->flags &= static_cast<std::uint16_t>(~kRasterDefDegrees);
    }
    NamePoints(def);
}

// Gathers the points and coordinate system for an open picture: first from the file, then from the
// caller's arguments, which win, and last from the user. It ends by calling done, or hands done to
// the raster image window, which calls it later. Some failures return 0 without calling done, so a
// caller whose data must be freed has to track whether its handler ran.
Flag16 RasterRegisterCore(MemHandle image, RasterDefRec* def, TableRec* registered, RasterDoneFn done,
                          void* data, int silent, const CoordSysRec* coordSys, int count,
                          const RasterControlPoint* points) {
    const RasterHooks* hooks = RasterGetHooks();
    if (hooks->windowExists && hooks->windowExists()) {
        ReportSimpleError(kMsgRasterWindowOpen);
        return 0;
    }
    auto* rec = static_cast<RasterImageRec*>(image);
    if (!rec || !def) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    if (!RasterGetImageInfo(rec)) return 0;
    int settled = 0;
    // What the file fails to give is not an error here. Only settled and def->count are looked at
    // afterwards, so points already in the definition stay when the file brings none.
    if (rec->grid)
        GridRegisterFile(rec, def, &settled);
    else
        RasterRegisterFile(rec, def, &settled);
    // File > Open asks for the points only when the file places nothing itself.
    if (silent == kRasterSilentUnlessBare) silent = def->count > 0 || settled ? 1 : 0;
    if (coordSys) {
        def->coordSys = *coordSys;
        settled = 1;
    }
    if (count > 0 && points && !RasterDefSetPoints(def, points, count)) return 0;
    // Points without a known system have no meaning on the map, so the user is asked. Cancelling
    // returns 0 and leaves done uncalled, which RasterTableOpenRecord treats as a cancelled
    // registration.
    if (def->count > 0 && !settled && !silent) {
        if (!hooks->chooseCoordSys || !hooks->chooseCoordSys(&def->coordSys, nullptr)) return 0;
        settled = 1;
    }
    const std::int16_t units = CSysGetUnits(&def->coordSys);
    if (units == kUnitDegree)
        def->flags |= kRasterDefDegrees;
    else
        def->flags &= static_cast<std::uint16_t>(~kRasterDefDegrees);
    // The display values are derived from the world ones, and only when the system is known, as
    // the conversion to degrees depends on it.
    for (int i = 0; i < def->count; ++i) {
        RasterControlPoint& p = def->points[i];
        if (settled) {
            DPoint world{p.worldX, p.worldY}, shown{};
            PointConvertUnits(&shown, kUnitDegree, &world, units, &def->coordSys);
            p.displayX = shown.x;
            p.displayY = shown.y;
        }
    }
    NamePoints(def);
    // Enough points in a known system need no window, even for an interactive registration.
    if (settled && def->count >= 3) {
        if (done) done(1, data);
        return 1;
    }
    if (silent) {
        // The third argument holds only for a grid whose own header did not place it. The last
        // also accepts points without a settled system: the system then in the definition is kept
        // instead of the plain plane.
        RasterRegisterSilentDefaults(rec, def, rec->grid && !settled, settled || def->count > 0);
        if (done) done(1, data);
        return 1;
    }
    if (hooks->windowOpen) return hooks->windowOpen(image, def, registered, done, data, silent);
    // Without windows there is nowhere to place the points.
    if (done) done(0, data);
    return 0;
}

namespace {

// The base record of a picture being registered: its alias, its definition
// file claimed and its raster part of the kind; null after a report.
BaseTableRec* NewRegisterBase(const char* source, const char* definition, int kind) {
    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!b) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    char alias[32];
    PathToAlias(definition, alias);
    StrCopyBounded(b->alias, alias, sizeof b->alias);
    b->file.driverType = kDriverNoRows;
    b->readOnly = 255;
    b->definition = FileNewHandleChecked(definition, kDefinitionFileKind);
    if (b->definition <= 0 || !RasterPartNew(&b->raster, kind)) {
        ReportError(kSevError, kMsgRegisterFileOpen, definition);
        ReleaseJobBase(b);
        return nullptr;
    }
    // The extras record the data file's name, which is the source picture and not the definition.
    if (TableDefinitionExtras* extras = TableDefinitionExtrasFor(b, 1))
        StrCopyBounded(extras->dataFile, source, sizeof extras->dataFile);
    return b;
}

// A web map's definition: written from its coordinate system, with no picture to open.
Flag16 WmsTableOpenRecord(const char* source, const char* definition, const CoordSysRec* coordSys) {
    BaseTableRec* b = NewRegisterBase(source, definition, kRasterKindWms);
    if (!b) return 0;
    RasterPartRec* part = RasterPartOfBase(b);
    part->def.coordSys = *coordSys;
    StrCopyBounded(part->path, source, sizeof part->path);
    TableSetVersions(b, 750);
    // With no picture there is no pixel rectangle or affine: the map part is built straight on the
    // service's coordinate system. The layer list is not loaded here but in RasterTableDefine.
    MapPartInit(&b->mapPart, kStorageBoundsOnly, b, 0, &part->def.coordSys, 0, 0);
    const Flag16 saved = SaveDefinition(b);
    ReleaseJobBase(b);
    return saved;
}

}  // namespace

// Gives the bounds of the layers in the part's coordinate system, or the bounds of the system
// itself while no layer list is loaded.
Flag16 RasterWmsBounds(RasterPartRec* part, DRect* out) {
    if (!part || !out) return 0;
    if (part->wmsList) {
        WmsGetBounds(part->wmsList, out, &part->def.coordSys);
        return 1;
    }
    CSysGetBounds(&part->def.coordSys, out, CSysGetUnits(&part->def.coordSys));
    return 1;
}

// This and the other calls that need the layer list do nothing, or answer 0, when the part is null
// or the list has not been loaded.
Flag16 RasterWmsImageFile(RasterPartRec* part, const void* layer, char* out, int size) {
    return part && part->wmsList ? WmsWindowImageFile(layer, part->wmsList, out, size) : 0;
}

Flag16 RasterWmsRequestImage(RasterPartRec* part, const void* layer, const DRect* box, int width,
                             int height) {
    return part && part->wmsList ? WmsRequestImage(layer, part->wmsList, box, width, height) : 0;
}

void RasterWmsImageFree(RasterPartRec* part, const void* layer) {
    if (part && part->wmsList) WmsWindowImageFree(layer, part->wmsList);
}

// Takes the list by address, as a reload may put another list in its place. Map part and display
// settings are not brought up to date here: RasterWmsRefresh does that.
Flag16 RasterWmsReload(RasterPartRec* part, const char* path) {
    return part ? WmsLayerListReload(path, &part->wmsList) : 0;
}

Flag16 RasterWmsFeatureInfo(RasterPartRec* part, const DRect* box, int width, int height, int x, int y,
                            void (*line)(const char* text, void* data), void* data) {
    return part && part->wmsList ? WmsFeatureInfoLines(part->wmsList, box, width, height, x, y, line, data)
                                 : 0;
}

void RasterWmsFeatureInfoFree() {
    WmsFeatureInfoFree();
}

// Registers a new picture or web map and writes its definition. A web map needs a coordinate
// system from the caller and is finished at once. For the others RasterRegisterCore gathers the
// points, and one of the two handlers completes the work, now or when the raster image window
// closes.
Flag16 RasterTableOpenRecord(const char* source, const char* definition, int kind, int openAfter,
                             int interactive, const CoordSysRec* coordSys, int count,
                             const RasterControlPoint* points) {
    if (source && definition && kind == kRasterKindWms && coordSys)
        return WmsTableOpenRecord(source, definition, coordSys);
    if (!source || !definition || kind == kRasterKindWms) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    BaseTableRec* b = NewRegisterBase(source, definition, kind);
    if (!b) return 0;
    RasterPartRec* part = RasterPartOfBase(b);
    if (!RasterTableOpen(source, part)) {
        ReleaseJobBase(b);
        return 0;
    }
    TableSetVersions(b, kind == kRasterKindGrid ? 500 : 300);
    auto* job = new (std::nothrow) RegisterJob;
    if (!job) {
        ReleaseJobBase(b);
        return 0;
    }
    job->base = b;
    job->openAfter = openAfter;
    job->interactive = interactive;
    StrCopyBounded(job->definition, definition, sizeof job->definition);
    // Chooses who cleans up: with drop set, RegisterDrop frees the base and the job, otherwise
    // this function does so at its end.
    const bool drop = openAfter || interactive;
    RasterDoneFn handler = drop ? RegisterDrop : RegisterAccept;
    bool ended = false;
    // The flag lives on this call's stack. It is the only sure sign that a handler has run, since
    // after RegisterDrop the job can no longer be looked at.
    job->ended = &ended;
    // Not interactive gives 1, no questions. Interactive with open-after asks only if the file
    // places nothing itself, and interactive alone gives 0, where the user may be asked.
    const int silent = interactive ? (openAfter ? kRasterSilentUnlessBare : 0) : 1;
    Flag16 ok =
        RasterRegisterCore(part->image, &part->def, nullptr, handler, job, silent, coordSys, count, points);
    // A handler that has not run leaves two cases: a result of 0 means nobody will ever call it,
    // so it is called here, while any other result means that the window still holds the job. In
    // that case the pointer to the local flag must be cleared before returning.
    if (!ended) {
        if (!ok) {
            // Ended before any handler ran (no coordinate system chosen): as cancelled.
            handler(0, job);
        } else {
            // The raster image window has the registration now.
            job->ended = nullptr;
            return ok;
        }
    }
    // The job and the base are still valid here because RegisterAccept frees nothing. With drop
    // set they are already gone and must not be touched.
    if (!drop) {
        // The plain handler keeps the records: they are let go once the registration has ended.
        RasterPartRec* p = RasterPartOfBase(b);
        if (p && p->image) RasterTableClose(p);
        ReleaseJobBase(b);
        delete job;
    }
    return ok;
}

namespace {

// A web map's map part: the layers' bounds in its system; its background
// colour the transparent one.
void WmsMapPartOfLayers(BaseTableRec* base, RasterPartRec* part) {
    DRect bounds{};
    RasterWmsBounds(part, &bounds);
    MapPartInit(&base->mapPart, kStorageBoundsOnly, base, 0, &part->def.coordSys, 0, 0);
    IntRect r{};
    // Map parts keep whole-number coordinates. For a picture these are pixels, but here the world
    // bounds are converted through the coordinate system.
    CSysCoordsRectToInt(&bounds, &r, &part->def.coordSys);
    base->mapPart.bounds = r;
    base->mapPart.extent = r;
    // White stands unless the layer list supplies another colour.
    std::uint32_t colour = 0xFFFFFF;
    part->display.transparent = WmsGetBackground(part->wmsList, &colour);
    part->display.transparentColour = colour & 0xFFFFFF;
    part->display.colourKnown = 1;
    // Both copies are made equal, so the service's colour does not count as a change in
    // RasterStylesDone, nor is it undone by a cancel there.
    part->savedDisplay = part->display;
}

}  // namespace

// Loads the layers of an open web map again and brings its map part, definition and windows into
// line. A clause, if given, must be applied before the map part is built, because the bounds are
// worked out in that system.
Flag16 RasterWmsRefresh(TableRec* table, const char* coordSysClause) {
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    RasterPartRec* part = RasterPartOfBase(base);
    if (!part || part->kind != kRasterKindWms || !RasterWmsReload(part, part->path)) return 0;
    if (coordSysClause && *coordSysClause) ClauseToCoordSys(&part->def.coordSys, coordSysClause, 1);
    WmsMapPartOfLayers(base, part);
    SaveDefinition(base);
    if (RasterGetHooks()->notifyTable) RasterGetHooks()->notifyTable(table);
    return 1;
}

// Brings a table to life from a definition already read into part: opens the picture or loads the
// layers, then builds the map part. The points are not fitted here, so the definition's reader
// must have run the fit, or the table is refused.
Flag16 RasterTableDefine(const char* path, BaseTableRec* base, RasterPartRec* part) {
    if (!part || !base) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    if (part->kind == kRasterKindWms) {
        // The service's layers give the bounds; its background colour is the transparent one.
        if (!WmsLayerListLoad(path, &part->wmsList)) return 0;
        StrCopyBounded(part->path, path ? path : "", sizeof part->path);
        WmsMapPartOfLayers(base, part);
        return 1;
    }
    if (!RasterTableOpen(path, part)) return 0;
    RasterImageRec* rec = ImageOf(part);
    // Only images get this far with the colour unknown, since opening a grid has just set it from
    // the grid's null colour.
    if (part->display.pixelPending && !part->display.colourKnown) {
        std::uint32_t colour = 0;
        // A pendingPixel of 0x0005000A means x 10 and y 5. The pixel is read only now because it
        // needs an open picture.
        const std::int32_t x = part->display.pendingPixel & 0xFFFF,
                           y = (part->display.pendingPixel >> 16) & 0xFFFF;
        if (RasterGetPixelColor(rec, x, y, &colour)) {
            part->display.transparentColour = colour;
            part->display.colourKnown = 1;
        }
    }
    // Tested after the open, so the picture has to be closed again before the failure is returned.
    if (part->def.count <= 2 || !(part->def.flags & kRasterDefFitted)) {
        ReportError(kSevError, part->def.count <= 2 ? kMsgRasterFewPoints : kMsgRasterBadFit, base->alias);
        RasterTableClose(part);
        return 0;
    }
    MapPartOfPicture(base, part);
    return 1;
}

// A completion handler for a table that is already open: data is the table, and the picture stays
// open. A cancelled registration changes nothing here.
void RasterRegisterUpdate(Flag16 accepted, void* data) {
    auto* table = static_cast<TableRec*>(data);
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    RasterPartRec* part = RasterPartOfBase(base);
    if (!accepted || !part) return;
    RasterDefFit(&part->def);
    MapPartOfPicture(base, part);
    SaveDefinition(base);
    if (RasterGetHooks()->notifyTable) RasterGetHooks()->notifyTable(table);
}

void RasterStylesShow(TableRec* table) {
    if (table && RasterGetHooks()->notifyTable) RasterGetHooks()->notifyTable(table);
}

void RasterStylesDone(Flag16 accepted, TableRec* table) {
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    RasterPartRec* part = RasterPartOfBase(base);
    if (!part) return;
    const RasterDisplayRec &now = part->display, &was = part->savedDisplay;
    // These are the settings compared: if none of them differs, the definition is not written and
    // no window is redrawn.
    const bool changed = now.contrast != was.contrast || now.brightness != was.brightness ||
                         now.alpha != was.alpha || now.greyScale != was.greyScale ||
                         now.transparent != was.transparent || now.transparentColour != was.transparentColour;
    if (!changed) return;
    // Nothing cancelled is kept, nor written.
    if (!accepted)
        part->display = part->savedDisplay;
    else
        SaveDefinition(base);
    RasterStylesShow(table);
}

static_assert(offsetof(RasterPartRec, def) == 0);
// Steps from a definition to the part around it, which works because def is the part's first
// member. It holds only for a definition embedded in a RasterPartRec, not for one standing alone.
RasterPartRec* RasterPartOfDef(RasterDefRec* def) {
    return reinterpret_cast<RasterPartRec*>(def);
}

void RasterTableFree(MemHandle* handle) {
    if (!handle || !*handle) return;
    auto* part = static_cast<RasterPartRec*>(*handle);
    // The picture is tested for first because RasterTableClose reports an error when there is
    // none.
    if (part->kind != kRasterKindWms && part->image) RasterTableClose(part);
    if (part->wmsList) WmsLayerListFree(&part->wmsList);
    RasterDefFree(&part->def);
    FreeHandle(handle);
}

// Gives an open raster table another picture file. Without registerAgain the old registration and
// map part stay, which suits a picture of the same size and place. With it the new file's own
// placement is sought, silently.
Flag16 RasterTableReopen(const char* file, const char* alias, int registerAgain) {
    if (!file || !*file || !alias) return 0;
    TableRec* table = nullptr;
    if (!FindTableByName(alias, nullptr, &table) || !table) return 0;
    RasterPartRec* part = RasterPartOf(table);
    if (!part) return 0;
    if (!RasterTableOpen(file, part)) return 0;
    if (registerAgain) {
        if (!RasterRegisterCore(part->image, &part->def, table, nullptr, nullptr, 1, nullptr, 0, nullptr))
            return 0;
        // The new picture is placed (and drawn) by its own registration, as
        // when it was registered first; its definition keeps it.
        BaseTableRec* base = BaseTableOf(table);
        // No handler was passed to RasterRegisterCore, so the fit, the map part and the saving
        // that a handler would do are done here, in the same order.
        RasterDefFit(&part->def);
        MapPartOfPicture(base, part);
        if (!SaveDefinition(base)) return 0;
    }
    // Last, so that the windows that show the table draw it as it stands now.
    if (RasterGetHooks()->notifyTable) RasterGetHooks()->notifyTable(table);
    return 1;
}

// The colour comes with red in the low byte and is stored as 0x00RRGGBB. It is kept and marked as
// known even when transparency is turned off. For an open grid the engine is told as well: either
// that null cells are transparent or which colour they are drawn in.
Flag16 RasterSetTransparentColour(RasterPartRec* part, int on, std::uint32_t colour) {
    if (!part) return 1;
    part->display.transparentColour = ColourRgbSwap(colour) & 0xFFFFFF;
    part->display.colourKnown = 1;
    RasterImageRec* rec = ImageOf(part);
    if (on) {
        part->display.transparent = 1;
        if (rec && rec->grid) GridSetNullTransparent(rec);
    } else {
        part->display.transparent = 0;
        // The engines take colours as 0x00RRGGBB.
        if (rec && rec->grid) GridSetNullColour(rec, part->display.transparentColour);
    }
    return 1;
}
