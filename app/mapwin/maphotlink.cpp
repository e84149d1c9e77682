// Hotlinks of map layers: the settings record, the wrappers the layer code
// and the statements use, and the hotlink tool's click. A target is table
// data: it is opened only as a document (argument vector, no shell), as a
// workspace or program through quoted statement text, or not at all.
#include "mapwin/maphotlink.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "frame/cmdfiles.h"
#include "frame/shellpolicy.h"
#include "geometry/mapobject.h"
#include "geometry/spatial.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/expr.h"
#include "kestrel/runtext.h"
#include "mapwin/maphotlinkwin.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

constexpr int kTargetSize = 260;

bool IsClearingText(const char* text) {
    if (!text) return true;
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text) return true;
    std::string t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    return t == "\"\"";
}

void DropExpr(HotlinkRec* rec) {
    if (rec->expr) FreeExprCode(&rec->expr);
    rec->expr = nullptr;
    rec->exprText[0] = 0;
}

// The text compiled and bound to the table; null and 0 when it does not compile.
Flag16 CompileBound(const char* text, TableRec* table, MemHandle* out) {
    *out = nullptr;
    ExprCode code = nullptr;
    if (!CompileExpressionText(text, &code, nullptr)) return 0;
    TableRec* tables[1] = {table};
    if (!BindExpressionNames(table ? 1 : 0, tables, &code)) {
        FreeExprCode(&code);
        return 0;
    }
    *out = code;
    return 1;
}

TableMetadataTree* MetadataOf(TableRec* table) {
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    if (!base && table && table->baseCount > 0) base = table->bases[0];
    return base ? static_cast<TableMetadataTree*>(base->metadata) : nullptr;
}

// The folder of the table's definition file, with its trailing '/'; empty when unknown.
std::string TableFolder(TableRec* table) {
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    if (!base && table && table->baseCount > 0) base = table->bases[0];
    if (!base || !base->definition) return "";
    char folder[kPathSize] = {};
    FileGetFolder(base->definition, folder);
    std::string f = folder;
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

// A stored number: digits with an optional sign, blanks around them.
bool MetadataInteger(const char* text, std::int32_t* out) {
    while (*text == ' ' || *text == '\t') ++text;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    *out = static_cast<std::int32_t>(n);
    return true;
}

// The file kind of a target by its extension (0 when none).
int TargetKind(const char* target) {
    return FileKindOfPath(target);
}

}  // namespace

HotlinkRec* HotlinkAlloc() {
    MemHandle h = nullptr;
    HotlinkRec* rec = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(HotlinkRec) + sizeof(MemHandle)), &h, &rec))
        return nullptr;
    // The handle sits after the record so that the record alone frees its block.
    std::memset(rec, 0, sizeof *rec);
    std::memcpy(reinterpret_cast<char*>(rec) + sizeof(HotlinkRec), &h, sizeof h);
    rec->mode = kHotlinkBoth;
    rec->relative = 1;
    return rec;
}

void HotlinkFree(HotlinkRec** rec) {
    if (!rec || !*rec) return;
    DropExpr(*rec);
    MemHandle h = nullptr;
    std::memcpy(&h, reinterpret_cast<char*>(*rec) + sizeof(HotlinkRec), sizeof h);
    FreeHandle(&h);
    *rec = nullptr;
}

Flag16 HotlinkCopy(HotlinkRec* target, const HotlinkRec* source) {
    if (!target || !source || target == source) return 0;
    DropExpr(target);
    target->table = source->table;
    if (source->mode >= 0 && source->mode <= 2) target->mode = source->mode;
    target->relative = source->relative;
    if (!source->expr) return source->mode >= 0 && source->mode <= 2 ? 1 : 0;
    // The copy has its own code, bound to the same table.
    if (!CompileBound(source->exprText, target->table, &target->expr)) return 0;
    StrCopyBounded(target->exprText, source->exprText, sizeof target->exprText);
    return source->mode >= 0 && source->mode <= 2 ? 1 : 0;
}

void HotlinkReset(HotlinkRec* rec, TableRec* table) {
    if (!rec) return;
    DropExpr(rec);
    rec->table = table;
    rec->mode = kHotlinkBoth;
    rec->relative = 1;
    HotlinkLoadMetadata(rec);
}

Flag16 HotlinkLoadMetadata(HotlinkRec* rec) {
    TableMetadataTree* tree = rec ? MetadataOf(rec->table) : nullptr;
    if (!tree) return 0;
    // The keys are read in order; the first one missing or unreadable ends
    // the loading, its errors dropped: a stored setting never stops a table
    // from being shown.
    const int before = ErrCount();
    auto stop = [before]() -> Flag16 {
        if (ErrCount() > before) ErrClear();
        return 0;
    };
    char value[512] = {};
    if (MetadataGet(tree, "\\ActiveObject\\Expr", value, sizeof value) < 0 || !HotlinkSetExpr(rec, value))
        return stop();
    std::int32_t n = 0;
    value[0] = 0;
    if (MetadataGet(tree, "\\ActiveObject\\Mode", value, sizeof value) < 0) return stop();
    if (StrEqualNoCase(value, "HOTLINK_MODE_LABEL"))
        rec->mode = kHotlinkLabels;
    else if (StrEqualNoCase(value, "HOTLINK_MODE_OBJ"))
        rec->mode = kHotlinkObjects;
    else if (StrEqualNoCase(value, "HOTLINK_MODE_BOTH"))
        rec->mode = kHotlinkBoth;
    else if (!MetadataInteger(value, &n) || !HotlinkSetMode(rec, n))
        return stop();
    value[0] = 0;
    if (MetadataGet(tree, "\\ActiveObject\\Relative", value, sizeof value) < 0) return stop();
    if (StrEqualNoCase(value, "TRUE"))
        rec->relative = 1;
    else if (StrEqualNoCase(value, "FALSE"))
        rec->relative = 0;
    else if (MetadataInteger(value, &n) && (n == 0 || n == 1))
        rec->relative = static_cast<std::int16_t>(n);
    else
        return stop();
    return 1;
}

Flag16 HotlinkSaveMetadata(const HotlinkRec* rec, TableRec* table) {
    if (!rec || !table) return 0;
    char expr[240];
    StrCopyBounded(expr, rec->exprText, sizeof expr);
    static const char* const kModes[3] = {"HOTLINK_MODE_LABEL", "HOTLINK_MODE_OBJ", "HOTLINK_MODE_BOTH"};
    bool ok = TableMetadataSetAndSave(table, "\\ActiveObject\\Expr", expr) != 0;
    if (ok && rec->mode >= 0 && rec->mode <= 2)
        ok = TableMetadataSetAndSave(table, "\\ActiveObject\\Mode", kModes[rec->mode]) != 0;
    if (ok)
        ok =
            TableMetadataSetAndSave(table, "\\ActiveObject\\Relative", rec->relative ? "TRUE" : "FALSE") != 0;
    // A default that cannot be kept leaves the settings in use as they are.
    if (!ok) ErrClear();
    return ok ? 1 : 0;
}

std::int32_t HotlinkGetMode(const HotlinkRec* rec) {
    return rec ? rec->mode : -1;
}

Flag16 HotlinkSetMode(HotlinkRec* rec, std::int32_t mode) {
    if (!rec || mode < 0 || mode > 2) return 0;
    rec->mode = mode;
    return 1;
}

int HotlinkExprText(const HotlinkRec* rec, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!rec || !rec->expr) return 0;
    StrCopyBounded(buffer, rec->exprText, static_cast<std::size_t>(size));
    return static_cast<int>(std::strlen(buffer));
}

Flag16 HotlinkSetExpr(HotlinkRec* rec, const char* text) {
    if (!rec) return 0;
    if (IsClearingText(text)) {
        DropExpr(rec);
        return 1;
    }
    if (std::strlen(text) >= sizeof rec->exprText) {
        ReportError(kSevError, kMsgTooComplex);
        return 0;
    }
    MemHandle code = nullptr;
    if (!CompileBound(text, rec->table, &code)) return 0;
    DropExpr(rec);
    rec->expr = code;
    StrCopyBounded(rec->exprText, text, sizeof rec->exprText);
    return 1;
}

std::int16_t HotlinkGetRelative(const HotlinkRec* rec) {
    return rec ? rec->relative : 0;
}

void HotlinkSetRelative(HotlinkRec* rec, int on) {
    if (rec) rec->relative = on ? 1 : 0;
}

Flag16 HotlinkHasExpr(const HotlinkRec* rec) {
    return rec && rec->expr ? 1 : 0;
}

Flag16 HotlinkValidate(HotlinkRec* rec) {
    if (!rec || !rec->expr) return 1;
    MemHandle code = nullptr;
    int before = ErrCount();
    if (CompileBound(rec->exprText, rec->table, &code)) {
        FreeExprCode(&rec->expr);
        rec->expr = code;
        return 1;
    }
    // A column that went away: the hotlink goes too, without a word.
    if (ErrCount() > before) ErrClear();
    DropExpr(rec);
    return 0;
}

Flag16 HotlinkFindColumn(const HotlinkFindColumnArgs* a) {
    if (!a || !a->index) return 0;
    *a->index = -1;
    if (!a->rec || !a->rec->expr || !a->columns || a->count <= 0) return 0;
    // A fresh copy, bound as the columns are: the code compared is the table's now.
    MemHandle code = nullptr;
    const int before = ErrCount();
    if (!CompileBound(a->rec->exprText, a->rec->table, &code)) {
        if (ErrCount() > before) ErrClear();
        return 0;
    }
    for (std::int32_t i = 0; i < a->count; ++i)
        if (a->columns[i].expression && ExprCodeEqual(code, a->columns[i].expression)) {
            *a->index = i;
            break;
        }
    FreeExprCode(&code);
    return *a->index >= 0 ? 1 : 0;
}

Flag16 HotlinkTargetIsUrl(const char* target) {
    if (!target) return 0;
    const char* p = target;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.') ++p;
    // Two letters at least before the ':', so that "C:" stays a drive.
    return *p == ':' && p - target >= 2 && std::isalpha(static_cast<unsigned char>(target[0])) ? 1 : 0;
}

int HotlinkEvalTarget(const HotlinkEvalArgs* a) {
    if (!a || !a->buffer || a->size <= 0) return 0;
    a->buffer[0] = 0;
    if (!a->rec || !a->rec->expr) return 0;
    char value[1024] = {};
    if (!EvaluateExpressionToText(a->rec->expr, value, sizeof value, 0)) return 0;
    std::string target = value;
    while (!target.empty() && (target.back() == ' ' || target.back() == '\t')) target.pop_back();
    std::size_t lead = target.find_first_not_of(" \t");
    target = lead == std::string::npos ? std::string() : target.substr(lead);
    if (target.empty()) return 0;
    if (!HotlinkTargetIsUrl(target.c_str())) {
        for (char& c : target)
            if (c == '\\') c = '/';
        if (a->rec->relative && target[0] != '/') target = TableFolder(a->table) + target;
    }
    if (target.size() >= static_cast<std::size_t>(a->size)) return 0;  // never a cut target
    StrCopyBounded(a->buffer, target.c_str(), static_cast<std::size_t>(a->size));
    return static_cast<int>(target.size());
}

std::int32_t LayerGetHotlink(const LayerRec* layer) {
    return HotlinkGetMode(layer ? layer->hotlink : nullptr);
}

Flag16 LayerSetHotlinkMode(LayerRec* layer, std::int32_t mode) {
    return layer ? HotlinkSetMode(layer->hotlink, mode) : 0;
}

int LayerHotlinkExprText(const LayerRec* layer, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    return layer ? HotlinkExprText(layer->hotlink, buffer, size) : 0;
}

Flag16 LayerSetHotlinkExpr(LayerRec* layer, const char* text) {
    if (!layer) return 0;
    if (!layer->hotlink) {
        // Only tables that keep objects of their own carry hotlinks.
        if (!layer->table || LayerIsImageLike(layer)) return 0;
        layer->hotlink = HotlinkAlloc();
        if (!layer->hotlink) return 0;
        layer->hotlink->table = layer->table;
    }
    if (!layer->hotlink->table) layer->hotlink->table = layer->table;
    return HotlinkSetExpr(layer->hotlink, text);
}

std::int16_t LayerHotlinkRelative(const LayerRec* layer) {
    return layer ? HotlinkGetRelative(layer->hotlink) : 0;
}

void LayerSetHotlinkRelative(LayerRec* layer, int on) {
    if (layer) HotlinkSetRelative(layer->hotlink, on);
}

Flag16 LayerValidateHotlink(LayerRec* layer) {
    return layer ? HotlinkValidate(layer->hotlink) : 0;
}

int LayerHotlinkTargetForRow(LayerRec* layer, TableRec* table, std::int32_t row, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    if (!layer || !layer->hotlink || !layer->hotlink->expr || !table || !buffer || size <= 0) return 0;
    if (!AcquireTable(table)) return 0;
    int n = 0;
    if (FetchRowByBaseRow(table, row)) {
        HotlinkEvalArgs args{layer->hotlink, table, buffer, size};
        n = HotlinkEvalTarget(&args);
    }
    ReleaseTable(table);
    return n;
}

Flag16 LayerHasHotlinkTarget(LayerRec* layer, TableRec* table, std::int32_t row) {
    char target[kTargetSize];
    return LayerHotlinkTargetForRow(layer, table, row, target, sizeof target) > 0 ? 1 : 0;
}

Flag16 LayerHasHotlinkAtZoom(const LayerRec* layer, const MapWinRec* map) {
    if (!layer || !LayerIsSelectableAtZoom(map->content, layer)) return 0;
    return HotlinkHasExpr(layer->hotlink);
}

namespace {

// Visits the objects with hotlinks under a point, layer by layer from the
// top, each with its layer's hotlink mode; `visit` answers false to stop.
template <typename Visit>
void ForEachHotlinkHit(MapWinRec* map, const IntPoint* point, Visit visit) {
    int position = 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        ++position;
        if (!LayerHasHotlinkAtZoom(l, map)) continue;
        MapObject o;
        InitMapObject(&o, kObjNone);
        MapSearchHit hit{};
        // Search modes: 0 objects, 1 objects and labels, 2 labels.
        const std::int32_t mode = LayerGetHotlink(l);
        const int scope = mode == kHotlinkLabels ? 2 : mode == kHotlinkObjects ? 0 : 1;
        bool go = true;
        for (int restart = 1; go && HotlinkSearchAt(map, l, point, scope, restart, &o, &hit); restart = 0)
            go = visit(l, position, hit.table, o.rowId);
        ObjFreeData(&o);
        // The search is closed for the next caller.
        HotlinkSearchAt(map, l, point, 0, 1, nullptr, nullptr);
        if (!go) return;
    }
}

}  // namespace

Flag16 HotlinkTargetAt(PwlWindow* window, const IntPoint* point, char* target, int size) {
    if (target && size > 0) target[0] = 0;
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !point || !target || size <= 0) return 0;
    LayerRec* firstLayer = nullptr;
    std::int32_t firstRow = 0;
    bool found = false;
    ForEachHotlinkHit(map, point, [&](LayerRec* l, int, TableRec* table, std::int32_t row) {
        if (!found) {
            if (LayerHotlinkTargetForRow(l, table, row, target, size) <= 0) return true;
            found = true;
            firstLayer = l;
            firstRow = row;
            return true;
        }
        if (l == firstLayer && row == firstRow) return true;
        char other[kTargetSize];
        if (LayerHotlinkTargetForRow(l, table, row, other, sizeof other) <= 0) return true;
        // Another row names a target too: the click will offer a choice.
        StrCopyBounded(target, LoadResString(kStrHotlinkSeveral), static_cast<std::size_t>(size));
        return false;
    });
    return found ? 1 : 0;
}

int HotlinkCollectTargets(PwlWindow* window, const IntPoint* point, std::vector<HotlinkTarget>* out) {
    if (out) out->clear();
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !point || !out) return 0;
    LayerRec* takenLayer = nullptr;
    std::vector<std::int32_t> taken;  // rows of the layer being walked
    ForEachHotlinkHit(map, point, [&](LayerRec* l, int position, TableRec* table, std::int32_t row) {
        if (l != takenLayer) {
            takenLayer = l;
            taken.clear();
        }
        for (std::int32_t r : taken)
            if (r == row) return true;
        taken.push_back(row);
        HotlinkTarget t{};
        if (LayerHotlinkTargetForRow(l, table, row, t.path, sizeof t.path) <= 0) return true;
        // The line shows what the layer shows for the row; a row without
        // such a text shows its path, so no line is blank.
        if (LayerEvalAtRowOrPoint(l, table, row, nullptr, t.text, sizeof t.text) <= 0)
            StrCopyBounded(t.text, t.path, sizeof t.text);
        t.window = window;
        t.layer = l;
        t.table = table;
        t.row = row;
        t.position = position;
        out->push_back(t);
        return true;
    });
    return static_cast<int>(out->size());
}

Flag16 HotlinkToolClick(PwlWindow* window, const IntPoint* point) {
    std::vector<HotlinkTarget> targets;
    const int n = HotlinkCollectTargets(window, point, &targets);
    if (n == 0) return 0;
    if (n == 1) {
        const HotlinkTarget& t = targets.front();
        HotlinkSetCommandInfo(window, t.table, t.row, t.position, t.path);
        return HotlinkOpenTarget(t.path);
    }
    return FileListPopup(window, point, &targets);
}

Flag16 HotlinkToolEvent(PwlWindow* window, const PwlEvent* event) {
    constexpr int kMouseUp = 7;
    if (!event || MapUiEventKind(event) != kMouseUp) return 0;
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    IntPoint p{h, v};
    return HotlinkToolClick(window, &p);
}

Flag16 HotlinkToolStatus(PwlWindow* window, const IntPoint* point) {
    char target[kTargetSize];
    const Flag16 found = HotlinkTargetAt(window, point, target, sizeof target);
    // No shell icons on Linux: the pane shows the text alone.
    HotlinkStatusPaneMessage(found ? target : "");
    return found;
}

void HotlinkSetCommandInfo(PwlWindow* window, const TableRec* table, std::int32_t row, std::int32_t layer,
                           const char* target) {
    SetCommandInfo(17, kValInteger, MapWinIdOf(window));
    SetCommandInfo(18, kValString, table ? table->alias : "");
    SetCommandInfo(19, kValInteger, row);
    SetCommandInfo(20, kValInteger, layer);
    SetCommandInfo(21, kValString, target ? target : "");
}

Flag16 HotlinkOpenTarget(const char* target) {
    if (!target || !*target) return 0;
    // Refused targets are reported here, before anything runs.
    if (std::int32_t refused = ShellOpenRefusal(target)) {
        ShellReportResult(refused, target);
        return 0;
    }
    if (!HotlinkTargetIsUrl(target)) {
        switch (TargetKind(target)) {
            case 1:   // a table
            case 3:   // a workspace
            case 16:  // a compiled program
            {
                // Statement text with the path quoted by the one quoting helper.
                std::string text = DroppedFileStatement(target, TargetKind(target));
                if (text.empty()) break;
                return RunStatementText(text.c_str(), 1);
            }
            default:
                break;
        }
    }
    return ShellOpenFile(target) > 32 ? 1 : 0;
}
