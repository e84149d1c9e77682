// Metafile outputs of map windows: the map drawn into a picture of its
// drawing calls, then written as an enhanced or a placeable Windows metafile.
#include "mapwin/mapmeta.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "frame/winprint.h"
#include "mapwin/mapexport.h"
#include "mapwin/mapmeta_int.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "pwlwin/src/pwl_emf.h"
#include "res/msgids.h"

// Renders a map window's content into a recorded picture, then saves that picture as an enhanced
// metafile or converts it to a placeable one. MapWinExportMetafile chains the two steps:
// MapWinRecordPicture returns a handle or null, and MapMetaWriteFile takes it over, accepting null
// and reporting the failure. Once made, the handle is destroyed exactly once on each path, by
// MapMetaWriteFile itself or by PlaceableMetafileWrite; EmfToWmf leaves it to its caller.
void* MapWinRecordPicture(PwlWindow* window, std::int32_t width, std::int32_t height,
                          std::int32_t resolution) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec || width <= 0 || height <= 0 || width > kExportMaxSide || height > kExportMaxSide)
        return nullptr;
    MapRenderTarget target{};
    if (!MapTargetMetafileBegin(&target, width, height)) return nullptr;
    const IntRect device{0, 0, width, height};
    MapRenderView view{};
    MapRenderViewFit(rec->content, &device, &view);
    MapRenderSettings settings = MapRenderSettingsFor(kMapOutputExport, view);
    settings.resolution = resolution;
    settings.framed = WinOptionWord(window, 3) != 0 ? 1 : 0;
    // settings keeps only the address of whole, so whole has to stay alive until MapRender
    // returns.
    const MapRenderLegends whole{device, IntPoint{0, 0}, window};
    settings.legends = &whole;
    // The caption of one export is drawn once, then goes.
    settings.caption = rec->captionText;
    MapRenderResult result{static_cast<MapLabelState*>(rec->labelState), 0};
    MapRender(rec->content, settings, &target, &result);
    // Cleared only after MapRender, because settings.caption was taken from this record's own
    // caption text.
    MapWinSetCaption(rec, nullptr);
    return MapTargetMetafileEnd(&target);
}

namespace {

std::int32_t FileSinkWrite(void* context, const void* data, std::int32_t length) {
    // With an item size of 1, fwrite returns a byte count, which the caller compares with the
    // length it asked for.
    return static_cast<std::int32_t>(
        std::fwrite(data, 1, static_cast<std::size_t>(length), static_cast<FILE*>(context)));
}

}  // namespace

Flag16 EmfToWmf(void* picture, std::vector<std::uint8_t>* bits) {
    if (!bits) return 0;
    bits->clear();
    if (!picture || pwl_wmf_from_picture(static_cast<PwlNobj>(picture), bits) != 1 || bits->empty()) {
        // Cleared again so that a conversion that fails partway leaves no bits behind.
        bits->clear();
        return 0;
    }
    return 1;
}

Flag16 PlaceableMetafileWrite(const MetafileSink* sink, void* picture, const MetaSizeRect* size, int inch) {
    if (!picture || !sink || !sink->write || !size) {
        // Ownership passes in even when the other arguments are bad, so the picture goes here too.
        if (picture) MapMetaDestroy(picture);
        return 0;
    }
    std::vector<std::uint8_t> bits;
    const Flag16 made = EmfToWmf(picture, &bits);
    MapMetaDestroy(picture);
    // Without the bits the file would hold nothing to play: nothing is written.
    if (!made) return 0;
    // Sizes are held to the header's 16-bit fields: 40000 becomes 32767 instead of wrapping to a
    // negative number.
    auto s16 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    std::uint8_t header[22];
    pwl_wmf_placeable_header(s16(size->left), s16(size->top), s16(size->right), s16(size->bottom),
                             static_cast<std::uint16_t>(std::clamp(inch, 1, 65535)), header);
    if (sink->write(sink->context, header, 22) != 22) return 0;
    // 40000 bytes go out as 16384, 16384 and 7232. A short write ends the call, and at moves on
    // only after a whole piece.
    for (std::size_t at = 0; at < bits.size();) {
        const std::int32_t piece = static_cast<std::int32_t>(std::min<std::size_t>(16384, bits.size() - at));
        if (sink->write(sink->context, bits.data() + at, piece) != piece) return 0;
        at += static_cast<std::size_t>(piece);
    }
    return 1;
}

void MetafilePictExtents(std::int32_t width, std::int32_t height, int xres, int yres, std::int32_t* xExt,
                         std::int32_t* yExt) {
    if (xres <= 0) xres = 96;
    if (yres <= 0) yres = 96;
    // The product is 64-bit, since width * 2540 would overflow 32 bits past 845466 pixels. At 96
    // per inch, 960 pixels give 960 * 2540 / 96 = 25400.
    std::int64_t x = std::int64_t{width} * 2540 / xres, y = std::int64_t{height} * 2540 / yres;
    if (x > 32767 || y > 32767) {
        // The larger becomes 32767 exactly; the other keeps the proportion.
        if (x >= y) {
            // 2000 x 1000 pixels at 96 give 52916 x 26458, which becomes 32767 x 16383. y must be
            // scaled before x is overwritten.
            y = static_cast<std::int64_t>(static_cast<double>(y) * 32767.0 / static_cast<double>(x));
            x = 32767;
        } else {
            x = static_cast<std::int64_t>(static_cast<double>(x) * 32767.0 / static_cast<double>(y));
            y = 32767;
        }
    }
    *xExt = static_cast<std::int32_t>(x);
    *yExt = static_cast<std::int32_t>(y);
}

Flag16 MapMetaWriteFile(void* picture, const char* path, int format, std::int32_t width, std::int32_t height,
                        int inch) {
    bool written = false;
    if (picture && format == kExportEmf) {
        written = pwl_emf_write_file(static_cast<PwlNobj>(picture), path) == 1;
        MapMetaDestroy(picture);
    } else if (picture) {
        // Written beside the file and renamed over it.
        const std::string part = std::string(path) + ".part";
        FILE* f = std::fopen(part.c_str(), "wb");
        if (f) {
            MetafileSink sink{FileSinkWrite, f};
            // The bounds run one past the last pixel, so that a player's frame is the picture's size.
            MetaSizeRect size{0, 0, width, height};
            written = PlaceableMetafileWrite(&sink, picture, &size, inch) == 1;
            // fclose comes first so that the file is closed even after a failed write; it also
            // flushes buffered bytes, so its failure counts as a failed write.
            written = std::fclose(f) == 0 && written;
            if (written) written = std::rename(part.c_str(), path) == 0;
            if (!written) std::remove(part.c_str());
        } else {
            // With no file opened, PlaceableMetafileWrite never gets the picture, so it is
            // destroyed here.
            MapMetaDestroy(picture);
        }
    }
    if (!written) {
        ReportError(kSevError, kMsgMapExportFailed, path);
        return 0;
    }
    return 1;
}

Flag16 MapWinExportMetafile(PwlWindow* window, const char* path, int format, std::int32_t width,
                            std::int32_t height, std::int32_t resolution, int inch) {
    return MapMetaWriteFile(MapWinRecordPicture(window, width, height, resolution), path, format, width,
                            height, inch);
}
