// The DXF import command: reading what the dialogs need, the names of the
// output tables and the assembly of the Import statement.
#include "interchange/dxfcommand.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/filedlgrun.h"
#include "frame/hooks.h"
#include "interchange/dxfimport.h"
#include "interchange/gmldialog.h"
#include "interchange/hooks.h"
#include "kestrel/runtext.h"
#include "kestrel/wsave.h"
#include "kestrel/wsexport.h"
#include "res/msgids.h"
#include "tables/opentables.h"

namespace {

// Turns a drawing into one Import statement and runs it. ImportFile reads the header and layers,
// then goes round between the options dialog and the choice of output tables until both are
// settled or the user stops. DxfBuildImportStatement puts the settings into text, which runs after
// the reader is closed. The DxfReader is the state the import steps share: its dialogs edit it
// through the form made by FormOf, whose callbacks bring transform, coordinate system and naming
// work back here. The export options go through a copied form instead, written back only on OK.
constexpr FileKind kKindTable = 1;
// The table-save dialog, a new table's name checked; without 0x40, which names a
// table by its data file and would turn the chosen .TAB into .DAT.
constexpr std::int32_t kSaveTableFlags = 0x40020;
// The longest table name built from a layer, a prefix from the drawing's name included; the
// extension comes on top.
constexpr std::size_t kNameRoom = 32;

// Gives back a copy, since later loads reuse the resource ring that LoadResString answers from.
std::string Res(MessageId id) {
    return LoadResString(id);
}

// A null or empty path counts as missing, without asking the file system.
bool Exists(const char* path) {
    struct stat st {};
    return path && path[0] && PathStat(path, &st) == 0;
}

// Looks for both separators, so paths of either style split; npos when the path has none.
std::size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

// Whether every selected layer holds the option (and one is selected at all).
bool EverySelectedHas(const DxfReader* r, std::int16_t DxfLayer::*option) {
    int selected = 0;
    for (int i = 0; i < r->layerCount; ++i) {
        const DxfLayer& l = r->layers[i];
        if (!l.selected) continue;
        ++selected;
        if (!(l.*option)) return false;
    }
    // With nothing selected the loop finds no exception, so the count has to turn that case into
    // false.
    return selected > 0;
}

int SelectedCount(const DxfReader* r) {
    int n = 0;
    for (int i = 0; i < r->layerCount; ++i)
        if (r->layers[i].selected) ++n;
    return n;
}

std::string Quoted(const char* text) {
    return WsQuote(text ? text : "", 4096);
}

// The clause text of a coordinate system without its leading keyword, which
// the statement piece carries.
bool ClauseBody(const CoordSysRec* cs, std::string* out) {
    // Without a record, or when it gives no clause, the answer is false and `out` stays as it was;
    // the statement then gets neither the keyword nor a clause.
    char text[300] = {};
    if (!cs || !CoordSysToClause(cs, text, sizeof text, 1)) return false;
    const char* p = text;
    while (*p == ' ') ++p;
    // Only the whole word is cut: "CoordSys Earth" leaves " Earth", while a longer word that
    // starts the same way stays whole.
    if (StrEqualNoCaseN(p, "CoordSys", 8) && (p[8] == ' ' || p[8] == '\0')) p += 8;
    *out = p;
    // The body follows the keyword piece directly, so it has to bring its own space.
    if (!out->empty() && out->front() != ' ') out->insert(out->begin(), ' ');
    return true;
}

}  // namespace

// Equal rectangles leave coordinates unchanged. The settings' transformSet is not touched here,
// and it alone decides whether the statement carries a transform.
void DxfTransformReset(const DRect& rect, DxfTransform* t) {
    t->source = rect;
    t->target = rect;
}

Flag16 DxfTransformValid(const DRect& s, const DRect& t) {
    // Only equal edges are refused, as they would leave a width or height of zero to scale by;
    // corners in reversed order pass.
    if (s.x1 != s.x2 && s.y1 != s.y2 && t.x1 != t.x2 && t.y1 != t.y2) return 1;
    ShowWarningBox(LoadResString(kMsgDxfTransformFlat));
    return 0;
}

void DxfDefaultCoordSys(DxfTransform* t) {
    // A system the user chose is never replaced by the default. The call below goes to the
    // overload taking bounds and a record, so this does not call itself.
    if (t->coordSysChosen || !t->coordSys) return;
    DxfDefaultCoordSys(t->bounds, t->coordSys);
}

// Builds folder of the drawing + name + extension. The default layer is named after the drawing,
// other layers after themselves, with the start of the drawing's name in front when shortenNames
// is on.
void DxfLayerTableName(const DxfReader* r, DxfLayer* layer) {
    std::string dxf = r->sourcePath ? r->sourcePath : "";
    std::size_t slash = LastSeparator(dxf);
    std::string out = slash == std::string::npos ? "" : dxf.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? dxf : dxf.substr(slash + 1);
    // The base ends at the first dot, not the last: "site.v2.dxf" gives "site". A file name
    // without a dot gives its first eight characters.
    std::size_t dot = file.find('.');
    std::string base = dot == std::string::npos ? file.substr(0, 8) : file.substr(0, dot);
    std::string name;
    if (std::strcmp(layer->name, Res(kStrDxfDefaultLayer).c_str()) == 0) {
        // A base of up to seven characters is kept whole with the default-layer ending. A longer
        // one is cut: "BUILDINGS" becomes "BUILDIN" + "0" + the table extension.
        if (base.size() <= 7)
            name = base + Res(kStrDxfDefaultTableExt);
        else
            name = base.substr(0, 7) + "0" + Res(kStrDxfTableExt);
    } else {
        std::size_t room = kNameRoom;
        if (r->settings.shortenNames) {
            // With nameLength 3, the drawing "plan.dxf" and layer "WALLS" give "pla" + "WALLS";
            // the prefix takes 3 of the 32 characters, leaving 29 for the layer. A length of 0 or
            // less adds no prefix.
            std::string part = base.substr(
                0, static_cast<std::size_t>(r->settings.nameLength > 0 ? r->settings.nameLength : 0));
            name = part;
            room -= part.size();
        }
        name += std::string(layer->name).substr(0, room) + Res(kStrDxfTableExt);
    }
    // The characters a table name cannot hold, up to the name's first dot;
    // separators and control characters anywhere, so a layer name never
    // reaches another folder.
    std::string bad = Res(kStrDxfNameChars);
    std::size_t end = name.find('.');
    // Without any dot, the listed characters are replaced in the first eight places only.
    if (end == std::string::npos) end = name.size() < 8 ? name.size() : 8;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if ((i < end && bad.find(name[i]) != std::string::npos) || c == '/' || c == '\\' || c < 0x20)
            name[i] = '_';
    }
    out += name;
    // Bounded by the field of the layer, so an overlong path is cut and not written past its end.
    StrCopyBounded(layer->outputPath, out.c_str(), sizeof layer->outputPath);
}

std::string DxfLayerLine(const DxfLayer* layer) {
    std::string name = layer->name;
    // The list column takes 16 characters: a longer name keeps its first 13 and gets three dots.
    if (name.size() > 16) {
        // Cut and appended in place: GCC sees false bounds faults in a "+" of a temporary.
        name.resize(13);
        name += "...";
    }
    std::string path = layer->outputPath;
    if (path.size() > 40) {
        std::size_t first = path.find_first_of("/\\");
        std::size_t colon = path.find(':');
        // The head kept in front runs through the first separator, else through a colon, else it
        // is two characters: "C:\maps\town\roads.tab" has the head "C:\".
        std::size_t headEnd = first != std::string::npos   ? first + 1
                              : colon != std::string::npos ? colon + 1
                                                           : 2;
        std::string head = path.substr(0, headEnd);
        std::size_t last = LastSeparator(path);
        std::string tail;
        // The tail is the last separator and the file name. If the only separator already ends the
        // head, the tail stays empty and is cut from the path's end below.
        if (last != std::string::npos && last >= headEnd) tail = path.substr(last);
        if (tail.empty() || head.size() + 3 + tail.size() > 40) {
            // Fills up to exactly 40 characters: a head of 3 and three dots leave 34 for the end
            // of the path. The path is longer than 40 here, so the start of the cut cannot go
            // below zero.
            std::size_t keep = head.size() + 3 < 40 ? 40 - head.size() - 3 : 0;
            tail = path.substr(path.size() - keep);
        }
        path = head + "..." + tail;
    }
    std::string mark2 = layer->option2 ? "X" : " ";
    std::string mark1 = layer->option1 ? "X" : " ";
    // Looked up each time a line is made, so the mark follows the disk whenever the list is filled
    // again.
    std::string there = Exists(layer->outputPath) ? "X" : " ";
    return MessageFill(LoadResString(kStrDxfLayerLine),
                       {name.c_str(), path.c_str(), mark2.c_str(), mark1.c_str(), there.c_str()});
}

Flag16 DxfAnyOutputExists(const DxfReader* r) {
    for (int i = 0; i < r->layerCount; ++i)
        if (r->layers[i].selected && Exists(r->layers[i].outputPath)) return 1;
    return 0;
}

std::string DxfBuildImportStatement(const DxfReader* r) {
    // Separate tables take effect only with at least two selected layers; otherwise one Into
    // clause names the single table.
    bool separate = r->settings.separateTables && SelectedCount(r) > 1;
    std::string text = MessageFill(LoadResString(kStrImportFrom),
                                   {Quoted(r->sourcePath).c_str(), Res(kStrExportTypeDxf).c_str()});
    if (!separate) text += MessageFill(LoadResString(kStrImportInto), {Quoted(r->outputPath).c_str()});
    // Overwrite is also added when a selected layer's table exists though overwriteAll is off; the
    // layer dialog has by then had the user confirm such names.
    if (r->settings.overwriteAll || DxfAnyOutputExists(r)) text += Res(kStrExportOverwrite);
    text += Res(r->settings.suppressWarnings ? kStrImportWarningsOff : kStrImportWarningsOn);
    // With separate tables an option stands once for the whole statement if each selected layer
    // has it, and otherwise behind just those layers that do. With one table the general settings
    // count.
    bool all1 = separate ? EverySelectedHas(r, &DxfLayer::option1) : r->settings.option1 != 0;
    bool all2 = separate ? EverySelectedHas(r, &DxfLayer::option2) : r->settings.option2 != 0;
    if (all1) text += Res(kStrExportPreserveRegions);
    if (all2) text += Res(kStrImportPreserveData);
    std::string clause;
    if (r->transform.coordSysChosen && ClauseBody(r->transform.coordSys, &clause))
        text += Res(kStrImportCoordSys) + clause;
    if (r->settings.nonEarthOption) text += Res(kStrImportAutoflip);
    if (r->settings.transformSet) {
        const DxfTransform& t = r->transform;
        // Source corners first, then target corners, each as x1, y1, x2, y2; the resource text
        // takes them in this order.
        std::string v[8] = {WsNumber(t.source.x1), WsNumber(t.source.y1), WsNumber(t.source.x2),
                            WsNumber(t.source.y2), WsNumber(t.target.x1), WsNumber(t.target.y1),
                            WsNumber(t.target.x2), WsNumber(t.target.y2)};
        text += MessageFill(LoadResString(kStrExportTransform),
                            {v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(),
                             v[5].c_str(), v[6].c_str(), v[7].c_str()});
    }
    // The two readings are stated in the negative: a clause appears when the setting is 0, that
    // is, when numbers are to be read as decimals.
    if (!r->settings.readingA) text += Res(kStrImportIntegerAsDecimal);
    if (!r->settings.readingB) text += Res(kStrImportFloatAsDecimal);
    if (r->settings.extra[0] || r->settings.extra[1] || r->settings.extra[2]) {
        text += Res(kStrImportStore);
        if (r->settings.extra[0]) text += Res(kStrImportStoreHandles);
        if (r->settings.extra[1]) text += Res(kStrImportStoreElevation);
        if (r->settings.extra[2]) text += Res(kStrImportStoreVisibleOnly);
    }
    // Layers need naming only when some are left out or each has its own table; one table of all
    // layers goes without a list.
    if (separate || SelectedCount(r) < r->layerCount) {
        for (int i = 0; i < r->layerCount; ++i) {
            const DxfLayer& l = r->layers[i];
            if (!l.selected) continue;
            text += MessageFill(LoadResString(kStrImportLayer), {Quoted(l.name).c_str()});
            if (!separate) continue;
            text += MessageFill(LoadResString(kStrImportInto), {Quoted(l.outputPath).c_str()});
            // Skipped when the option already stands for the whole statement, so it is not written
            // twice.
            if (l.option1 && !all1) text += Res(kStrExportPreserveRegions);
            if (l.option2 && !all2) text += Res(kStrImportPreserveData);
        }
    }
    return text;
}

Flag16 DxfChooseOutput(DxfReader* r) {
    int selected = SelectedCount(r);
    if (!r->settings.separateTables || selected <= 1) {
        char path[kPathSize] = {};
        PathCompanionName(path, r->sourcePath ? r->sourcePath : "");
        FileKind kind = kKindTable;
        // A copy: the resource ring is reused while the dialog is made.
        std::string title = LoadResString(kStrSaveImportedTable);
        // The dialog answers 2 for a confirmed name. Anything else gives 0, and ImportFile lets
        // the reader's status decide how to go on.
        if (FileDlgSaveAs(path, title.c_str(), kSaveTableFlags, &kind, nullptr, nullptr) != 2) return 0;
        StrCopyBounded(r->outputPath, path, sizeof r->outputPath);
        for (int i = 0; i < r->layerCount; ++i)
            if (r->layers[i].selected) StrCopyBounded(r->layers[i].outputPath, path, sizeof path);
        r->settings.returnToOptions = 0;
        return 1;
    }
    for (int i = 0; i < r->layerCount; ++i) {
        DxfLayer& l = r->layers[i];
        if (!l.selected) continue;
        // Layers take over the general option on the first visit, and later only if it was touched
        // since; choices made for single layers otherwise survive a trip back to the options.
        if (!r->settings.layerDialogSeen || r->settings.option1Touched) l.option1 = r->settings.option1;
        if (!r->settings.layerDialogSeen || r->settings.option2Touched) l.option2 = r->settings.option2;
        l.cancelCount = 0;
        // A name the user confirmed in the save dialog is kept; other names are built anew, as the
        // naming settings may have changed.
        if (!l.confirmed) DxfLayerTableName(r, &l);
    }
    r->settings.option1Touched = 0;
    r->settings.option2Touched = 0;
    Flag16 accepted = DxfLayerDialog(r);
    r->settings.layerDialogSeen = 1;
    // A wish to go back to the options also counts as 1 here; ImportFile tells the two apart by
    // returnToOptions.
    if (accepted || r->settings.returnToOptions) return 1;
    return DxfReportStatus(r, nullptr);
}

namespace {

// ---- the dialogs' form of a reader ----------------------------------------------------------

DxfReader* ReaderOf(void* context) {
    return static_cast<DxfReader*>(context);
}

void GetTransform(void* context, double v[8]) {
    const DxfTransform& t = ReaderOf(context)->transform;
    const double all[8] = {t.source.x1, t.source.y1, t.source.x2, t.source.y2,
                           t.target.x1, t.target.y1, t.target.x2, t.target.y2};
    for (int i = 0; i < 8; ++i) v[i] = all[i];
}

Flag16 SetTransform(void* context, const double v[8]) {
    DxfReader* r = ReaderOf(context);
    DRect s{v[0], v[1], v[2], v[3]}, g{v[4], v[5], v[6], v[7]};
    // Checked before anything is stored, so refused values leave the reader's transform as it was
    // and the dialog stays open.
    if (!DxfTransformValid(s, g)) return 0;
    DxfTransform& t = r->transform;
    t.source = s;
    t.target = g;
    r->settings.transformSet = 1;
    // The default system spans the target rectangle, so new target values need new bounds and a
    // new default, unless the user chose a system.
    if (!t.coordSysChosen) {
        DxfBoundsFromRect(t.target, &t.bounds);
        DxfDefaultCoordSys(&t);
    }
    return 1;
}

void ResetTransform(void* context) {
    DxfReader* r = ReaderOf(context);
    DxfTransformReset(r->extents, &r->transform);
}

Flag16 TransformValid(void* context) {
    const DxfTransform& t = ReaderOf(context)->transform;
    return DxfTransformValid(t.source, t.target);
}

Flag16 ChooseSystem(void* context) {
    DxfTransform& t = ReaderOf(context)->transform;
    const InterchangeHooks& h = InterchangeGetHooks();
    // Only an answer of 1 marks the system as chosen; from then on DxfDefaultCoordSys leaves it
    // alone and the statement carries its clause.
    if (!h.chooseCoordSys || !t.coordSys || h.chooseCoordSys(t.coordSys, 1, nullptr) != 1) return 0;
    t.coordSysChosen = 1;
    return 1;
}

Flag16 SystemNonEarth(void* context) {
    const DxfTransform& t = ReaderOf(context)->transform;
    // Type 0 is the non-earth system; no record at all counts as not being one.
    return t.coordSys && t.coordSys->type == 0 ? 1 : 0;
}

void TableName(void* context, DxfLayer* layer) {
    DxfLayerTableName(ReaderOf(context), layer);
}

std::string LayerLine(void*, const DxfLayer* layer) {
    return DxfLayerLine(layer);
}

// The form points into the reader, so dialogs change it in place and the form must not outlive it.
DxfImportForm FormOf(DxfReader* r) {
    DxfImportForm f{};
    f.s = &r->settings;
    f.layers = r->layers;
    f.layerCount = r->layerCount;
    f.versionClass = r->versionClass;
    f.status = &r->status;
    f.context = r;
    f.getTransform = &GetTransform;
    f.setTransform = &SetTransform;
    f.resetTransform = &ResetTransform;
    f.transformValid = &TransformValid;
    // Left null without a chooser hook, which makes the options dialog disable its Projection
    // button.
    f.chooseCoordSys = InterchangeGetHooks().chooseCoordSys ? &ChooseSystem : nullptr;
    f.coordSysNonEarth = &SystemNonEarth;
    f.layerTableName = &TableName;
    f.layerLine = &LayerLine;
    return f;
}

Flag16 RectsValid(const double a[4], const double b[4]) {
    return DxfTransformValid(DRect{a[0], a[1], a[2], a[3]}, DRect{b[0], b[1], b[2], b[3]});
}

// The order x1, y1, x2, y2 has to match how the rectangles are rebuilt from the form.
void Corners(const DRect& r, double v[4]) {
    v[0] = r.x1;
    v[1] = r.y1;
    v[2] = r.x2;
    v[3] = r.y2;
}

}  // namespace

Flag16 DxfImportOptionsDialog(DxfReader* r) {
    DxfImportForm f = FormOf(r);
    return DxfImportOptionsRun(&f);
}

Flag16 DxfImportTransformDialog(DxfReader* r) {
    DxfImportForm f = FormOf(r);
    return DxfImportTransformRun(&f);
}

Flag16 DxfImportMoreOptionsDialog(DxfReader* r) {
    DxfImportForm f = FormOf(r);
    return DxfImportMoreOptionsRun(&f);
}

Flag16 DxfNonEarthOptionDialog(DxfReader* r) {
    DxfImportForm f = FormOf(r);
    return DxfNonEarthOptionRun(&f);
}

Flag16 DxfLayerDialog(DxfReader* r) {
    DxfImportForm f = FormOf(r);
    return DxfLayerDialogRun(&f);
}

Flag16 DxfExportOptionsDialog(ExportOptions* o) {
    if (!o) return 0;
    DxfExportForm f{};
    f.ascii = o->asciiOn;
    f.precision = o->decimalPlaces;
    // The numbering differs from the import side: here option1 is attribute data and option2 is
    // regions, while in the import settings option1 is regions and option2 is data.
    f.option1 = o->preserveData;
    f.option2 = o->preserveRegions;
    f.version = o->version;
    Corners(o->bounds, f.first);
    Corners(o->target, f.second);
    // Reset in the transform dialog gives back the target as it was when the options opened.
    Corners(o->target, f.reset);
    f.transformSet = o->transform;
    f.valid = &RectsValid;
    o->ok = DxfExportOptionsRun(&f) ? 1 : 0;
    // The dialogs changed only the form up to here, so on cancel the record keeps its values apart
    // from ok.
    if (!o->ok) return 0;
    o->asciiOn = f.ascii;
    o->decimalPlaces = f.precision;
    o->preserveData = f.option1;
    o->preserveRegions = f.option2;
    o->version = f.version;
    o->bounds = DRect{f.first[0], f.first[1], f.first[2], f.first[3]};
    o->target = DRect{f.second[0], f.second[1], f.second[2], f.second[3]};
    o->transform = f.transformSet;
    return 1;
}

Flag16 DxfExportTable(const char* table, const char* path) {
    ExportOptions o{};
    if (!ExportDefaults(table, &o)) return 0;
    if (!DxfExportOptionsDialog(&o)) {
        ExportOptionsFree(&o);
        return 0;
    }
    return BuildExportStatement(table, path, &o);
}

namespace {

// The command's flow; `made` gets the tables the statement was to make.
Flag16 ImportFile(const char* path, std::vector<std::string>* made) {
    DxfReader* r = DxfReaderOpen(path);
    if (!r) return 0;
    // The reader owns the system from here (freed by DxfReaderClose).
    r->transform.coordSys = new (std::nothrow) CoordSysRec{};
    if (!r->transform.coordSys) {
        DxfReaderClose(r);
        return 0;
    }
    // A failed header does not end the command at once: the default transform and system are still
    // set up, and DxfReportStatus below decides whether to go on.
    Flag16 headerRead = DxfReadHeader(r);
    DxfTransformReset(r->extents, &r->transform);
    DxfBoundsFromRect(r->extents, &r->transform.bounds);
    DxfDefaultCoordSys(&r->transform);
    std::string statement;
    bool go = true;
    if (headerRead && DxfSkipClasses(r)) {
        if (!DxfReadTables(r) && !DxfReportStatus(r, nullptr)) go = false;
    } else if (!DxfReportStatus(r, nullptr)) {
        go = false;
    }
    // Asked before the loop, since the options could not be answered without a display.
    if (go && !DxfDialogsCanAsk()) {
        ReportError(kSevError, kMsgNotAvailable, "Opening a drawing without a display");
        go = false;
    }
    if (go) {
        DxfCompleteLayers(r);
        for (int i = 0; i < r->layerCount; ++i) r->layers[i].selected = 1;
        for (;;) {
            // Has to be cleared in each round, because the options dialog returns this very flag
            // and a cancel would otherwise give back the OK of the round before.
            r->settings.accepted = 0;
            if (!DxfImportOptionsDialog(r)) {
                DxfReportStatus(r, nullptr);
                go = false;
                break;
            }
            if (!DxfChooseOutput(r)) {
                if (!DxfReportStatus(r, nullptr)) {
                    go = false;
                    break;
                }
                // The report let the command go on although no table was chosen, so the user gets
                // the options again.
                r->settings.returnToOptions = 1;
            }
            if (!r->settings.returnToOptions) break;
            // Back to the options: a cancel on the way there ends nothing.
            r->settings.returnToOptions = 0;
            r->status = 0;
        }
    }
    if (go) {
        // The statement and the table names are copied out while the reader still holds their
        // paths; DxfReaderClose comes next.
        statement = DxfBuildImportStatement(r);
        bool separate = r->settings.separateTables && SelectedCount(r) > 1;
        if (made && !separate) made->push_back(r->outputPath);
        for (int i = 0; made && separate && i < r->layerCount; ++i)
            if (r->layers[i].selected) made->push_back(r->layers[i].outputPath);
    }
    DxfReaderClose(r);
    // Each way of stopping leaves the statement empty, so nothing is run.
    if (statement.empty()) return 0;
    return RunStatementText(statement.c_str(), 1);
}

}  // namespace

Flag16 DxfImportFile(const char* path) {
    return ImportFile(path, nullptr);
}

// Goes through all tables even when one fails, and remembers the failure in the result.
Flag16 ImportedTablesOpenAsMaps(const std::vector<std::string>& tables) {
    Flag16 all = 1;
    for (const std::string& table : tables) {
        std::string text = LoadResString(kStrOpenTableInteractive);
        std::size_t at = text.find("%s");
        if (at == std::string::npos) return 0;
        text.replace(at, 2, Quoted(table.c_str()));
        if (!RunStatementText(text.c_str(), 1)) {
            all = 0;
            continue;
        }
        // The table is shown as a map.
        char alias[kPathSize] = {};
        PathToAlias(table.c_str(), alias);
        // A table not found under its alias is passed over without counting as a failure.
        if (!FindTableByName(alias)) continue;
        std::string map = LoadResString(kStrStmtNewMap);
        at = map.find("%s");
        if (at == std::string::npos) continue;
        map.replace(at, 2, WsName(alias));
        if (!RunStatementText(map.c_str(), 1)) all = 0;
    }
    return all;
}

Flag16 DxfOpenDrawing(const char* path) {
    std::vector<std::string> made;
    // The list may be filled even though the statement failed, so it is used only after a success.
    if (!ImportFile(path, &made)) return 0;
    return ImportedTablesOpenAsMaps(made);
}

namespace {

constexpr int kKindDxf = 26;

constexpr int kKindGml = 81;

int OpenDrawingOfKind(const char* path, int kind) {
    if (kind == kKindGml) return GmlOpenFile(path);
    // -1 marks a kind not handled here, apart from the 0 and 1 of an attempted open.
    if (kind != kKindDxf) return -1;
    return DxfOpenDrawing(path);
}

}  // namespace

void DxfCommandInstall(int on) {
    // Starts from a copy of the hooks in force, so setting this one keeps the others.
    FrameHooks h = *FrameGetHooks();
    h.openFileOfKind = on ? &OpenDrawingOfKind : nullptr;
    FrameSetHooks(&h);
}
