// Export statements: the table, the quoted path and the chosen options as the
// Export statement's clauses, run through the statement runner.
#include "kestrel/wsexport.h"

#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "geometry/mapobject.h"
#include "kestrel/runtext.h"
#include "kestrel/wsave.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

std::string Res(MessageId id) {
    return LoadResString(id);
}

bool FileExists(const char* path) {
    struct stat st {};
    return path && PathStat(path, &st) == 0;
}

// Builds the part with which both statement forms begin. The path is cut to 260 characters, and a
// null path is written as an empty quoted text. The overwrite clause depends on what is at the
// path when the text is built, not when the statement runs.
std::string Head(const char* table, const char* path, MessageId type) {
    std::string text =
        MessageFill(LoadResString(kStrExportInto),
                    {WsName(table).c_str(), WsQuote(path ? path : "", 260).c_str(), Res(type).c_str()});
    if (FileExists(path)) text += Res(kStrExportOverwrite);
    return text;
}

}  // namespace

void ExportOptionsFree(ExportOptions* o) {
    // The pointer is cleared after the delete, so freeing the same record twice does nothing the
    // second time.
    if (o && o->coordSys) {
        delete o->coordSys;
        o->coordSys = nullptr;
    }
}

Flag16 ExportDefaults(const char* name, ExportOptions* o) {
    if (!o) return 0;
    // Must come before the memset, which would otherwise drop the pointer to a copy left by an
    // earlier call. The record therefore has to arrive zeroed or already filled, never
    // uninitialised.
    ExportOptionsFree(o);
    std::memset(o, 0, sizeof *o);
    o->asciiOn = 1;
    o->decimalPlaces = 6;
    o->preserveData = 1;
    o->preserveRegions = 0;
    o->version = 12;
    o->transform = 0;
    TableRec* t = name ? FindTableByName(name) : nullptr;
    if (!t) {
        ReportError(kSevError, kMsgTableNotOpen, name ? name : "");
        return 0;
    }
    BaseTableRec* base = t->kind == kTableBase ? BaseTableOf(t) : nullptr;
    // AcquireTable comes last in the test, so the returns up to here have nothing to release. Past
    // this point the single ReleaseTable below covers each path.
    if (!base || base->mapPart.storageKind == 0 || !AcquireTable(t)) {
        ReportError(kSevError, kMsgExportUnusable, name);
        return 0;
    }
    bool rows = TableRowCount(t) > 0;
    // The bounds of the objects themselves: the map part's own bounds may
    // still be those of an empty table.
    IntRect all{};
    bool any = false;
    if (rows) {
        SearchCursor c;
        if (SearchCursorOpen(&c, t)) {
            MapObject obj;
            InitMapObject(&obj, kObjNone);
            while (SearchCursorNext(&c, 0, &obj, nullptr)) {
                // The first object sets the rectangle instead of widening it, because the zeroed
                // start would pull the origin in. Objects at (10,10)-(20,20) and (5,15)-(12,30)
                // give (5,10)-(20,30).
                if (!any) {
                    all = obj.bounds;
                    any = true;
                } else {
                    if (obj.bounds.x1 < all.x1) all.x1 = obj.bounds.x1;
                    if (obj.bounds.y1 < all.y1) all.y1 = obj.bounds.y1;
                    if (obj.bounds.x2 > all.x2) all.x2 = obj.bounds.x2;
                    if (obj.bounds.y2 > all.y2) all.y2 = obj.bounds.y2;
                }
            }
            ObjFreeData(&obj);
        }
        SearchCursorClose(&c);
    }
    if (any) {
        o->coordSys = new (std::nothrow) CoordSysRec(base->mapPart.coordsys);
        if (o->coordSys) CSysIntRectToCoords(&all, &o->bounds, o->coordSys);
        // With target equal to bounds, a transform switched on without new corners maps the
        // rectangle onto itself.
        o->target = o->bounds;
    }
    ReleaseTable(t);
    // A table with rows but not one object found is refused like an empty one, since there are no
    // bounds to export.
    rows = rows && any;
    if (!rows || !o->coordSys) {
        if (!rows) ReportError(kSevError, kMsgExportUnusable, name);
        ExportOptionsFree(o);
        return 0;
    }
    return 1;
}

Flag16 ExportStatementText(const char* table, const char* path, ExportOptions* o, std::string* out) {
    if (!o || !out) return 0;
    std::string text = Head(table, path, kStrExportTypeDxf);
    if (o->preserveRegions) text += Res(kStrExportPreserveRegions);
    if (o->preserveData) text += Res(kStrExportPreserveData);
    if (o->asciiOn)
        text += MessageFill(LoadResString(kStrExportAscii), {std::to_string(o->decimalPlaces).c_str()});
    else
        text += Res(kStrExportBinary);
    text += MessageFill(LoadResString(kStrExportVersion), {std::to_string(o->version).c_str()});
    if (o->transform) {
        // The target corners go first and the source bounds second. The fill goes by position, so
        // this order must match the message text.
        std::string v[8] = {WsNumber(o->target.x1), WsNumber(o->target.y1), WsNumber(o->target.x2),
                            WsNumber(o->target.y2), WsNumber(o->bounds.x1), WsNumber(o->bounds.y1),
                            WsNumber(o->bounds.x2), WsNumber(o->bounds.y2)};
        text += MessageFill(LoadResString(kStrExportTransform),
                            {v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(),
                             v[5].c_str(), v[6].c_str(), v[7].c_str()});
    }
    // Freed on success, so the caller has nothing to clean up. The early return for a null out
    // leaves the copy with the caller.
    ExportOptionsFree(o);
    *out = text;
    return 1;
}

Flag16 ExportStatementTextSimple(const char* table, const char* path, std::string* out) {
    if (!out) return 0;
    *out = Head(table, path, kStrTypeInterchange);
    return 1;
}

// Returns 0 without running anything when the options are null; otherwise the result is the
// runner's. The coordinate-system copy is already gone when the statement runs, so a failed run
// leaves none behind.
Flag16 BuildExportStatement(const char* table, const char* path, ExportOptions* o) {
    std::string text;
    if (!ExportStatementText(table, path, o, &text)) return 0;
    return RunStatementText(text.c_str(), 1);
}

Flag16 BuildExportStatementSimple(const char* table, const char* path) {
    std::string text;
    if (!ExportStatementTextSimple(table, path, &text)) return 0;
    return RunStatementText(text.c_str(), 1);
}
