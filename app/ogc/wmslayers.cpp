// The WMS services of the program: layer lists, pictures of map window
// layers and feature information.
#include "ogc/wmslayers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

#include "coordsys/coordsys.h"
#include "core/file.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "ogc/gmlbind.h"

namespace {

// Mode 0 asks only whether the file exists, not whether it can be read; a null or empty path
// counts as absent.
bool WmsFileThere(const char* path) {
    return path && *path && PathAccess(path, 0) == 0;
}

void WmsDropFile(char* path) {
    if (path && *path) PathRemove(path);
}

// Each picture's temporary file goes with its record, and `next` is read before the record is
// deleted. The list itself stays usable, with both ends null, so pictures can be added again after
// a reload.
void WmsImagesFree(WmsLayerList* list) {
    for (WmsWindowImage* i = list->first; i;) {
        WmsWindowImage* next = i->next;
        WmsDropFile(i->file);
        delete i;
        i = next;
    }
    list->first = list->last = nullptr;
}

// A new map definition of the holder from the file; the client's errors
// queued when it cannot be made.
Flag16 WmsDefinitionFromFile(const char* path, WmsDefinitionHolder* holder) {
    // The holder is written only on success, so on failure its definition stays as the caller left
    // it: null both for a new holder and during a reload.
    WMSClient* client = GetWmsClient();
    WMSMapDefinition* def = nullptr;
    if (client && client->CreateMapDefinition(&def, path) && def) {
        holder->definition = def;
        return 1;
    }
    WmsCollectErrors(1);
    return 0;
}

WmsWindowImage* WmsImageOf(WmsLayerList* list, const void* layer) {
    for (WmsWindowImage* i = list ? list->first : nullptr; i; i = i->next)
        if (i->layer == layer) return i;
    return nullptr;
}

// Exact comparison is enough, since the boxes kept are plain copies of those asked for; any change
// of view, however small, counts as another box.
bool WmsSameBox(const DRect& a, const DRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// The Info tool's one answer, kept while the same point of the same view is asked.
WmsFeatureInfo* gWmsInfo = nullptr;

}  // namespace

// On failure `*out` is left untouched and whatever was allocated is deleted; on success the caller
// owns the list and gives it back through WmsLayerListFree.
Flag16 WmsLayerListLoad(const char* path, WmsLayerList** out) {
    if (!out || !WmsFileThere(path)) return 0;
    auto* list = new (std::nothrow) WmsLayerList{};
    auto* holder = new (std::nothrow) WmsDefinitionHolder{};
    if (!list || !holder || !WmsDefinitionFromFile(path, holder)) {
        delete list;
        delete holder;
        return 0;
    }
    list->holder = holder;
    *out = list;
    return 1;
}

// The list and its holder keep their addresses; only the definition inside is replaced. When the
// new one cannot be made the holder is left with a null definition, which the other functions
// check for before they use it.
Flag16 WmsLayerListReload(const char* path, WmsLayerList** list) {
    if (!list || !*list || !WmsFileThere(path)) return 0;
    WmsLayerList* l = *list;
    WmsImagesFree(l);
    // The kept answer is matched by its holder's address, which survives the reload, so without
    // this an answer from the old definition would pass for one from the new.
    if (gWmsInfo && gWmsInfo->holder == l->holder) WmsInfoLinesFree(&gWmsInfo);
    if (l->holder->definition) l->holder->definition->Release();
    l->holder->definition = nullptr;
    return WmsDefinitionFromFile(path, l->holder);
}

void WmsLayerListFree(WmsLayerList** list) {
    if (!list || !*list) return;
    WmsLayerList* l = *list;
    WmsImagesFree(l);
    // Must come before the holder is deleted: a later holder could be given the same address and
    // would then match this stale answer.
    if (gWmsInfo && gWmsInfo->holder == l->holder) WmsInfoLinesFree(&gWmsInfo);
    if (l->holder && l->holder->definition) l->holder->definition->Release();
    delete l->holder;
    delete l;
    *list = nullptr;
}

// Gives the box to show in `cs`: the definition's own box if it has one, else its latitude and
// longitude box converted, cut to the bounds of the system. Returns 0 when that cut is used, 1
// when nothing of it is left and the system's whole bounds are given instead.
Flag16 WmsGetBounds(WmsLayerList* list, DRect* out, const CoordSysRec* cs) {
    if (!out || !cs) return 0;
    WMSMapDefinition* def = list && list->holder ? list->holder->definition : nullptr;
    DRect r{};
    if (!(def && def->GetBoundingBox(&r))) {
        // The whole world, held to the layers' boxes, from degrees on WGS 84.
        DRect world{-360, -90, 360, 90}, geo{};
        if (def && def->GetLatLonBoundingBox(&geo)) {
            DRect cut{std::max(world.x1, geo.x1), std::max(world.y1, geo.y1), std::min(world.x2, geo.x2),
                      std::min(world.y2, geo.y2)};
            // An empty cut, or one without width or height, is ignored and the whole world kept.
            if (cut.x2 > cut.x1 && cut.y2 > cut.y1) world = cut;
        }
        DatumRec wgs84{};
        DatumLookup(104, &wgs84);
        CSysGeoRectToCoordsRect(&world, &wgs84, &r, cs);
    }
    DRect own{};
    CSysGetBounds(cs, &own, CSysGetUnits(cs));
    const DRect cut{std::max(r.x1, own.x1), std::max(r.y1, own.y1), std::min(r.x2, own.x2),
                    std::min(r.y2, own.y2)};
    // For example, x from 0 to 100 against bounds of 50 to 200 leaves 50 to 100; x from 0 to 40
    // would leave 50 to 40, which is no overlap, so the system's bounds are taken.
    if (cut.x2 > cut.x1 && cut.y2 > cut.y1) {
        *out = cut;
        return 0;
    }
    *out = own;
    return 1;
}

// The result is the transparency flag, not success; the colour is white when there is no
// definition or it names none.
Flag16 WmsGetBackground(WmsLayerList* list, std::uint32_t* colour) {
    std::uint32_t c = 0xFFFFFF;
    bool transparent = false;
    WMSMapDefinition* def = list && list->holder ? list->holder->definition : nullptr;
    if (def) {
        def->GetTransparent(&transparent);
        unsigned long bg = 0;
        // The definition keeps red in the high byte, as the requests send it.
        if (def->GetBackgroundColor(&bg)) c = static_cast<std::uint32_t>(bg) & 0xFFFFFF;
    }
    if (colour) *colour = c;
    return transparent ? 1 : 0;
}

// The name is made once for each layer and then reused. This call also enters the layer in the
// list, so it has to come before WmsRequestImage, which refuses a layer without an entry.
Flag16 WmsWindowImageFile(const void* layer, WmsLayerList* list, char* out, int size) {
    if (!list || !out || size <= 0) return 0;
    WmsWindowImage* image = WmsImageOf(list, layer);
    if (!image) {
        char ext[256] = {};
        WMSMapDefinition* def = list->holder ? list->holder->definition : nullptr;
        if (def) def->GetImageFileExtension(ext, sizeof ext);
        image = new (std::nothrow) WmsWindowImage{};
        if (!image || !TempFileNameExt(image->file, nullptr, ext[0] ? ext : ".png")) {
            delete image;
            return 0;
        }
        image->layer = layer;
        if (list->last)
            list->last->next = image;
        else
            list->first = image;
        list->last = image;
    }
    StrCopyBounded(out, image->file, static_cast<std::size_t>(size));
    return 1;
}

Flag16 WmsRequestImage(const void* layer, WmsLayerList* list, const DRect* box, int width, int height) {
    WmsWindowImage* image = WmsImageOf(list, layer);
    WMSMapDefinition* def = list && list->holder ? list->holder->definition : nullptr;
    if (!image || !def || !box) return 0;
    // The same size and view are not fetched again, provided the file is still on disk.
    if (image->width == width && image->height == height && WmsSameBox(image->view, *box) &&
        WmsFileThere(image->file))
        return 1;
    if (def->GetMap(box, width, height, image->file)) {
        image->width = width;
        image->height = height;
        image->view = *box;
        return 1;
    }
    // Forgetting the size and view makes the next request ask the server again instead of taking
    // the file for a good picture.
    image->width = image->height = 0;
    image->view = DRect{0, 0, 0, 0};
    WmsCollectErrors(1);
    return 0;
}

void WmsWindowImageFree(const void* layer, WmsLayerList* list) {
    if (!list) return;
    // `link` points at the pointer that leads to the current record, so the first record is
    // unlinked like any other; `before` trails it only to mend `last`, and is null when the sole
    // record goes.
    WmsWindowImage** link = &list->first;
    WmsWindowImage* before = nullptr;
    while (*link && (*link)->layer != layer) {
        before = *link;
        link = &(*link)->next;
    }
    WmsWindowImage* gone = *link;
    if (!gone) return;
    *link = gone->next;
    if (list->last == gone) list->last = before;
    WmsDropFile(gone->file);
    delete gone;
}

Flag16 WmsAnyLayerQueryable(WmsLayerList* list) {
    WMSMapDefinition* def = list && list->holder ? list->holder->definition : nullptr;
    return def && def->HasQueryableLayers(false) ? 1 : 0;
}

// Returns 1 also when the server refused: the lines then hold the error texts, and `answered`
// tells the two cases apart.
Flag16 WmsGetFeatureInfo(WmsLayerList* list, const DRect* box, int width, int height, int x, int y,
                         const IntRect* view, WmsFeatureInfo** info) {
    if (!list || !list->holder || !box || !view || !info) return 0;
    WmsFeatureInfo* r = *info;
    // Same holder, point, view and box: the lines already kept are the answer and no request is
    // made.
    if (r && r->holder == list->holder && r->x == x && r->y == y && r->view.x1 == view->x1 &&
        r->view.y1 == view->y1 && r->view.x2 == view->x2 && r->view.y2 == view->y2 &&
        WmsSameBox(r->box, *box))
        return 1;
    WmsInfoLinesFree(info);
    r = new (std::nothrow) WmsFeatureInfo{};
    if (!r) return 0;
    *info = r;
    r->holder = list->holder;
    r->x = x;
    r->y = y;
    r->view = *view;
    r->box = *box;
    WMSMapDefinition* def = list->holder->definition;
    WMSCapabilities* caps = nullptr;
    if (!def || !def->GetCapabilities(&caps, nullptr)) return 0;
    if (!TempFileNameExt(r->file, nullptr, ".TXT")) return 0;
    r->answered = def->GetFeatureInfo(box, width, height, x, y, r->file) ? 1 : 0;
    // Trailing blanks are dropped, a line is held to 255 bytes, and empty lines are left out.
    auto keep = [r](std::string line) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.size() > 255) line.resize(255);
        if (!line.empty()) r->lines.push_back(line);
    };
    if (r->answered) {
        std::ifstream in(r->file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Closed before the file is removed below, since Windows does not delete a file that is
        // still open this way.
        in.close();
        // The library ends its lines with a carriage return; a server's plain text may end them otherwise.
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n') {
                // A pair of carriage return and line feed counts as one end: "a\r\n\r\nb" gives
                // "a", an empty line that is dropped, and "b".
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                keep(line);
                line.clear();
            } else {
                line += c;
            }
        }
        // The last line may have no end mark, so what remains is kept here.
        keep(line);
    } else {
        WmsCollectErrors(0);
        std::string text = WmsErrorText(), line;
        for (char c : text) {
            if (c == '\n') {
                keep(line);
                line.clear();
            } else {
                line += c;
            }
        }
        keep(line);
    }
    WmsDropFile(r->file);
    return 1;
}

std::int32_t WmsInfoLineCount(const WmsFeatureInfo* info) {
    return info ? static_cast<std::int32_t>(info->lines.size()) : 0;
}

// The index counts from 0; out of range returns 0 and leaves `out` untouched, and a long line is
// cut to `size`.
Flag16 WmsInfoLineText(const WmsFeatureInfo* info, std::int32_t index, char* out, int size) {
    if (!info || !out || size <= 0 || index < 0 || index >= WmsInfoLineCount(info)) return 0;
    StrCopyBounded(out, info->lines[static_cast<std::size_t>(index)].c_str(), static_cast<std::size_t>(size));
    return 1;
}

void WmsInfoLinesFree(WmsFeatureInfo** info) {
    if (!info || !*info) return;
    delete *info;
    *info = nullptr;
}

// Asks through the one kept answer, with the view taken as the whole picture from 0,0. The texts
// handed to `line` belong to that answer and last only until it is replaced or freed; a null
// `line` just fetches it.
Flag16 WmsFeatureInfoLines(WmsLayerList* list, const DRect* box, int width, int height, int x, int y,
                           void (*line)(const char* text, void* data), void* data) {
    if (!WmsAnyLayerQueryable(list)) return 0;
    const IntRect view{0, 0, width, height};
    if (!WmsGetFeatureInfo(list, box, width, height, x, y, &view, &gWmsInfo)) return 0;
    for (std::int32_t i = 0; line && i < WmsInfoLineCount(gWmsInfo); ++i)
        line(gWmsInfo->lines[static_cast<std::size_t>(i)].c_str(), data);
    return 1;
}

void WmsFeatureInfoFree() {
    WmsInfoLinesFree(&gWmsInfo);
}
