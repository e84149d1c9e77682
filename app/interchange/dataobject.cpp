/*
 * Offers a window to the clipboard as pictures and workspace text, and runs workspace text that
 * comes back. A data object holds the window and the number of formats offered; the bytes are made
 * anew at each request, once the window is known to exist still. Copying makes such an object,
 * puts each format it can produce and releases it. Pasting checks the text, runs it from a
 * temporary file and, if that fails, closes the windows and tables the run left open.
 */
#include "interchange/dataobject.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "docwins/winpicture.h"
#include "frame/winids.h"
#include "frame/winreg.h"
#include "interchange/clipformats.h"
#include "interchange/editclip.h"
#include "kestrel/filerun.h"
#include "kestrel/windows.h"
#include "kestrel/wintext.h"
#include "kestrel/wsave.h"
#include "mapwin/mapexport.h"
#include "mapwin/mapmeta_int.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_emf.h"
#include "pwlwin/src/pwl_window.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"

namespace {

// The formats in the order they are offered; the workspace text last, offered
// only by windows that have some.
const char* const kDataFormats[] = {"image/emf", "image/png", kClipFormatWorkspace};
constexpr int kDataFormatCount = 3;
constexpr int kDataWorkspaceFlags = kWsNoPosition | kWsQueries;

// The object does not own its window and may outlast it, so the pointer is checked for validity
// before the record is looked up.
bool DataWindowAlive(const MapDataObject* o) {
    return o && o->window && pwl_win_is_valid(o->window) && WinGetRecord(o->window);
}

bool DataReadFile(const char* path, std::vector<unsigned char>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as a failure, like one that cannot be opened.
    return !out->empty();
}

// The window drawn at its own size into a picture of the kind: a metafile
// taken as it is recorded, a raster picture through a file of its format.
Flag16 DataRenderPicture(PwlWindow* window, int kind, std::vector<unsigned char>* out) {
    if (kind == kExportEmf) {
        void* picture = WinRenderToMetafile(window, nullptr, 0, 0, kind);
        if (!picture) return 0;
        std::vector<std::uint8_t> bytes;
        const bool ok = pwl_emf_from_picture(static_cast<PwlNobj>(picture), &bytes) == 1 && !bytes.empty();
        // Destroyed before the result is judged, so a failed conversion frees the picture too.
        MapMetaDestroy(picture);
        if (!ok) return 0;
        out->assign(bytes.begin(), bytes.end());
        return 1;
    }
    char path[kPathSize] = {};
    if (!TempFileNameExt(path, nullptr, kind == kExportEmf ? "EMF" : "PNG")) return 0;
    Flag16 ok = WinRenderPictureFile(window, path, kind);
    if (ok) ok = DataReadFile(path, out) ? 1 : 0;
    PathRemove(path);
    return ok;
}

// The document windows and tables open before a paste: a paste of window
// text that fails leaves none of its own behind, as if nothing of it ran.
class PasteLeftovers {
  public:
    // The pointers taken here are only compared later, never followed, as what they name may close
    // during the run.
    PasteLeftovers() {
        for (int i = 0; i < WinRegistryCount(); ++i)
            if (const WindowRec* r = WinRegistryAt(i)) windows_.insert(r->window);
        for (TableRec* t = TableUserListFirst(); t; t = t->next) tables_.insert(t);
    }
    void Remove() const {
        // Serials are gathered first, so the registry is not walked while windows are leaving it.
        std::vector<std::int32_t> windows;
        for (int i = 0; i < WinRegistryCount(); ++i) {
            const WindowRec* r = WinRegistryAt(i);
            if (r && WinKindIsDocument(r->kind) && !windows_.count(r->window) && pwl_win_is_valid(r->window))
                windows.push_back(r->window->serial);
        }
        // Closed as a statement closes them: nothing is asked.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            WinIdEnableCloseBox(*it, 1);
            // Set only around this one event, so that later closings are not taken for a
            // statement's.
            SetWindowCloseByStatement(1);
            WinIdSendEvent(*it, 5);
            SetWindowCloseByStatement(0);
        }
        // The tables last opened first: a query goes before its sources.
        std::vector<std::string> tables;
        for (TableRec* t = TableUserListFirst(); t; t = t->next)
            if (!tables_.count(t)) tables.emplace_back(t->alias);
        for (auto it = tables.rbegin(); it != tables.rend(); ++it)
            if (FindTableByName(it->c_str())) CloseTableByName(it->c_str(), 0);
    }

  private:
    std::set<PwlWindow*> windows_;
    std::set<TableRec*> tables_;
};

}  // namespace

MapDataObject* MapDataObjectCreate(PwlWindow* window) {
    if (!window) return nullptr;
    auto* o = new MapDataObject;
    o->window = window;
    std::string text;
    // A window without text gets 3 - 1 = 2 formats, which hides the last entry of kDataFormats;
    // the workspace format must stay last there.
    o->formatCount =
        WsWindowText(window, kWsQueries, &text) && !text.empty() ? kDataFormatCount : kDataFormatCount - 1;
    // The text was asked for only to see whether there is any, so an error from that is dropped.
    ErrClear();
    return o;
}

void MapDataObjectRelease(MapDataObject* object) {
    if (object && --object->refs <= 0) delete object;
}

// Gives null past the last offered format, so a caller can count up from 0 until then.
const char* MapDataObjectFormat(const MapDataObject* object, int index) {
    return object && index >= 0 && index < object->formatCount ? kDataFormats[index] : nullptr;
}

Flag16 MapDataObjectQueryGetData(const MapDataObject* object, const char* format) {
    if (!object || !format) return 0;
    for (int i = 0; i < object->formatCount; ++i)
        if (StrEqualNoCase(kDataFormats[i], format)) return 1;
    return 0;
}

// The formats offered were settled at creation, but the window is read now. Each failure leaves
// `out` empty.
Flag16 MapDataObjectGetData(const MapDataObject* object, const char* format,
                            std::vector<unsigned char>* out) {
    out->clear();
    if (!MapDataObjectQueryGetData(object, format) || !DataWindowAlive(object)) return 0;
    if (StrEqualNoCase(format, kClipFormatWorkspace)) {
        std::string text;
        // Tested again, since the text may have changed since creation and is asked for here with
        // other flags.
        if (!WsWindowText(object->window, kDataWorkspaceFlags, &text) || text.empty()) return 0;
        *out = ClipWorkspaceBlock(text);
        return 1;
    }
    // Only the two picture formats can get here; the query above refused unknown names.
    return DataRenderPicture(object->window, StrEqualNoCase(format, "image/emf") ? kExportEmf : kExportPng,
                             out);
}

Flag16 WinCopyToClipboardOle(PwlWindow* window, int formats) {
    MapDataObject* o = MapDataObjectCreate(window);
    if (!o) return 0;
    WindowRec* rec = WinGetRecord(window);
    const int kind = rec ? rec->kind : 0;
    int put = 0;
    auto putFormat = [&](const char* name) {
        std::vector<unsigned char> bytes;
        // A format that cannot be made is skipped and the others still go out; one success is
        // enough for the result.
        if (!MapDataObjectGetData(o, name, &bytes)) return;
        void* block = ClipAllocBuffer(static_cast<std::uint32_t>(bytes.size()));
        if (!block) return;
        std::memcpy(pwl_gmem_lock(block), bytes.data(), bytes.size());
        pwl_gmem_unlock(block);
        // Once put, the block is the clipboard's; only a refused one is freed here.
        if (pwl_clip_put(2, name, static_cast<std::uint32_t>(bytes.size()), block))
            ++put;
        else
            pwl_gmem_free(block);
    };
    if (formats & kClipCopyWindow) putFormat("image/emf");
    if (formats & kClipCopyBitmap) putFormat("image/png");
    // The workspace text does not depend on `formats`, only on the window's kind.
    if (kind != kWinKindCartLegend && kind != kWinKind3D) putFormat(kClipFormatWorkspace);
    MapDataObjectRelease(o);
    return put > 0 ? 1 : 0;
}

Flag16 ClipRunWorkspaceText(std::uint16_t version, const std::string& text) {
    // Any program may own the clipboard: the text is read whole first, and
    // runs as window text only.
    if (!WindowTextCheck(text)) return 0;
    char path[kPathSize] = {};
    if (!TempFileNameExt(path, nullptr, "KWS")) return 0;
    {
        // The inner block closes the stream, so the file is written out before it is run.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << WsHeaderText(version) << text;
        if (!text.empty() && text.back() != '\n') out << '\n';
        if (!out) {
            PathRemove(path);
            return 0;
        }
    }
    // Must be taken before the run, as whatever is missing from it counts as left by the paste.
    const PasteLeftovers before;
    Flag16 ok = 0;
    {
        // The restriction lasts for this block only and has ended before any leftovers are closed.
        WindowTextRun restricted;
        ok = RunFileByHeader(path, 0, nullptr, 0);
    }
    PathRemove(path);
    if (!ok) before.Remove();
    return ok;
}
