#pragma once
// Metafile outputs of map windows: the map recorded as a picture of its
// drawing calls and written as an enhanced metafile (.emf) or a placeable
// Windows metafile (.wmf); the placeable header, and the metafile-picture
// block that goes with a metafile handle.
#include <cstdint>
#include <vector>

#include "core/types.h"

struct PwlWindow;

// Where PlaceableMetafileWrite sends its bytes: write gives the bytes taken
// (fewer than asked is a short write).
struct MetafileSink {
    std::int32_t (*write)(void* context, const void* data, std::int32_t length);
    void* context;
};

// The size rectangle's left, top, right and bottom (pixels, inclusive).
struct MetaSizeRect {
    std::int32_t left, top, right, bottom;
};

// Draws the map's view at width x height pixels, for a device of the
// resolution (0: the screen's), into a picture of that frame (an enhanced
// metafile recording); the picture handle, or null. The window keeps its own view.
void* MapWinRecordPicture(PwlWindow* window, std::int32_t width, std::int32_t height,
                          std::int32_t resolution);
// Writes a map window as a metafile file: kExportEmf or kExportWmf; inch is
// the units per inch of a placeable file (the export resolution). A file
// that cannot be written whole is removed. 1 on success.
Flag16 MapWinExportMetafile(PwlWindow* window, const char* path, int format, std::int32_t width,
                            std::int32_t height, std::int32_t resolution, int inch);
// Writes a recorded picture (destroyed in every case) as that file.
Flag16 MapMetaWriteFile(void* picture, const char* path, int format, std::int32_t width, std::int32_t height,
                        int inch);
// A recorded picture (drawn as an enhanced metafile records) as the bits of
// a Windows metafile: 16-bit coordinates, cut to the nearest that fit. 0 and
// no bits when it cannot be converted. The picture stays the caller's.
Flag16 EmfToWmf(void* picture, std::vector<std::uint8_t>* bits);
// The 22-byte placeable header and then the picture's Windows metafile bits,
// in pieces of at most 16384 bytes. The picture is destroyed in every case. 1 when all was written.
Flag16 PlaceableMetafileWrite(const MetafileSink* sink, void* picture, const MetaSizeRect* size, int inch);
// The metafile-picture block's extents in hundredths of a millimetre: the size
// at the resolutions, the larger held to 32767 with the proportion kept.
void MetafilePictExtents(std::int32_t width, std::int32_t height, int xres, int yres, std::int32_t* xExt,
                         std::int32_t* yExt);
// The block itself (a movable memory block): mapping mode 8, the extents and
// the handle. The picture kind goes back to bitmaps.
struct MetafilePict {
    std::int32_t mapMode;
    std::int32_t xExt, yExt;
    void* handle;
};
void* MetafilePictAlloc(void* handle, const MetaSizeRect* size, int xres, int yres);
