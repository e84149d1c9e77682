#pragma once
// The ECW handler's decoder layer: file views as the handler uses them, in
// the place of the maker's library, which does not exist here. A view opens
// a local image file, gives its size, bands and placement, and delivers the
// lines of a window onto a rectangle of its cells.
//
// JPEG 2000 files (a JP2 file or a bare codestream, whatever their name) are
// decoded through OpenJPEG; their placement comes from a world file beside
// them (".j2w", ".jpw", ".wld" or the name with "w" added), else cell (0, 0)
// at (0, 0) with cells of 1 by -1. ECW wavelet files are recognised and
// refused: this version cannot decode them (kNcsEcwNotDecodable). Image
// server addresses (ecwp://, http://) cannot be reached either.
#include <cstdint>

using NCSError = std::int32_t;

enum : NCSError {
    kNcsSuccess = 0,
    kNcsFileOpenFailed = 2,
    kNcsNetCouldntResolve = 13,
    kNcsNoMemory = 46,
    kNcsNotOpen = 65,
    kNcsFileNotFound = 85,
    kNcsFileInvalid = 86,
    kNcsFileIoError = 91,
    kNcsMaxError = 92,
    // Codes of this layer's own.
    kNcsEcwNotDecodable = 87,  // an ECW wavelet file
    kNcsServerNotReachable = 88,
    kNcsViewNotSet = 89,
    kNcsBadViewWindow = 90,
};

// The text of a code (the table of 94); "Unknown ECW Error: n" for others.
const char* NcsErrorText(NCSError code);

struct NcsFileViewFileInfo {
    std::uint32_t width = 0, height = 0;  // cells
    std::uint16_t bands = 0;
    double cellIncrementX = 1, cellIncrementY = -1;
    double originX = 0, originY = 0;  // the top left corner of cell (0, 0)
};

struct NcsFileViewSetInfo {
    std::uint32_t blocksInView = 0;
    std::uint32_t blocksAvailable = 0;
};

struct NcsFileView;

// Nonzero when the layer is ready; the buffer (1,024 bytes) gets the reason otherwise.
int NcsEcwExInit(char* reason);
NCSError NCScbmOpenFileView(const char* path, NcsFileView** view, void* refresh);
NCSError NCScbmGetViewFileInfo(NcsFileView* view, NcsFileViewFileInfo** info);
// The view then delivers windowHeight lines of windowWidth pixels of the
// cells from (tlx, tly) to (brx, bry), both corners included.
NCSError NCScbmSetFileView(NcsFileView* view, std::uint32_t bandCount, const std::uint32_t* bands,
                           std::uint32_t tlx, std::uint32_t tly, std::uint32_t brx, std::uint32_t bry,
                           std::uint32_t windowWidth, std::uint32_t windowHeight);
// The view's next line, red, green, blue a pixel.
NCSError NCScbmReadViewLineRGB(NcsFileView* view, std::uint8_t* rgb);
NCSError NCScbmGetViewInfo(NcsFileView* view, NcsFileViewSetInfo** info);
NCSError NCScbmCloseFileViewEx(NcsFileView* view, int freeCache);
