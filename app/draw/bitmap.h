#pragma once
// The program's table of system colours, and the checks of button image strips.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"

constexpr int kSysColourCount = 24;
// Refills the table from the platform's colours (the window layer's window colour).
void SysColoursLoad();
// Entry 0..23, else 0.
std::uint32_t SysColourGet(int index);
// -3 entry 0, -2 entry 5, -1 entry 18 (the window colour); other values are colours.
std::uint32_t SysColourResolve(std::int32_t colour);
void SysColourSet(int index, std::uint32_t colour);

// Checks a small (16 high, cells 18 wide) and a large (24 high, cells 26
// wide) strip of button images; reports 1272/1274 naming the resource id, or
// 1273/1275 naming the file, for the first strip that is wrong. The number of
// cells, or 0.
std::int32_t ButtonStripsCheck(int fromFiles, const char* firstName, int smallWidth, int smallHeight,
                               const char* secondName, int largeWidth, int largeHeight);

// ---- Bitmaps and button image strips ----

struct PwlWindow;

// A bitmap in memory: 0x00RRGGBB pixels, rows top-down.
struct PixelBitmap {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Bitmap `id` of the resource library (module null); its size. Null when it
// cannot be loaded. Resources of other modules are not read on this platform.
PixelBitmap* BitmapLoad(const void* module, int id, int* width, int* height);
// A bitmap file (any image format the platform reads); null when unreadable.
PixelBitmap* LoadBitmapFile(const char* path);
void BitmapFree(PixelBitmap* bitmap);

// One strip of button pictures: the two sources (kept, or loaded again by
// their ids), the states bitmap (four rows of cells: normal, checked,
// disabled, disabled and checked) and the number of cells.
struct ButtonImages {
    int firstId = 0, secondId = 0;  // 0 when the bitmaps are kept
    PixelBitmap* smallSource = nullptr;
    PixelBitmap* largeSource = nullptr;
    PixelBitmap* states = nullptr;
    int cellWidth = 18, cellHeight = 16;  // of the states bitmap
    int cells = 0;
};

// The pictures the pads draw with: the strips, their total of cells, the
// button cell size and the picture of the four button frames.
struct ButtonImageSet {
    std::vector<ButtonImages*> strips;
    int total = 0;
    int cellWidth = 24, cellHeight = 22;
    PixelBitmap* frames = nullptr;
};

enum : int { kBitmapFromResources = 1, kBitmapFromFiles = 2 };

// Builds a strip from a small and a large bitmap: resources (ids) or files
// (names). Reports 1272-1275 for strips of the wrong size. Null on failure.
ButtonImages* BitmapButtonMake(const void* module, int sourceKind, int firstId, int secondId,
                               const char* firstFile, const char* secondFile, int large, int colour,
                               int keep);
// Rebuilds the states bitmap for another size or colour mode. 1 on success.
Flag16 BitmapRecordReset(ButtonImages* record, int large, int colour);
// The states of a strip `width` wide holding `cells` cells `cellHeight` high:
// `width` x 4 `cellHeight`. Without colour the pictures are grey; with flag
// picture pixels of the face colour are inverted so they stay visible.
PixelBitmap* BitmapMakeStates(const PixelBitmap* source, int cellHeight, int width, int cells, int colour,
                              int flag);
void BitmapPairFree(ButtonImages* record);
Flag16 ButtonImagesAdd(ButtonImageSet* set, ButtonImages* strip);
// Frees every strip and the frames picture.
void ButtonImagesClear(ButtonImageSet* set);
// The four button frames side by side, each a cell: 0 raised, 1 pressed,
// 2 raised on the checked pattern, 3 pressed on it.
PixelBitmap* ButtonFramesPicture(int cellWidth, int cellHeight);
Flag16 ButtonFrameDraw(PwlWindow* window, const ButtonImageSet* set, int frame, int x, int y);
// A button in a drawing state: its frame, then the picture of `cell`. 1 when a
// picture was drawn.
Flag16 BitmapDrawState(PwlWindow* window, const ButtonImageSet* set, int x, int y, int cell, int state);
// The states row (0..3) and the frame (0..3) a drawing state uses.
int BitmapStateRow(int state);
int BitmapStateFrame(int state);
// A strip of one button picture from an image file: image `number` (from 1)
// small, the image after it (or the same) large, each centred in its cell;
// pixels less than half opaque show the button face. Reports 9790 for a file
// that is no readable image, 9791 for a missing image, 9792 for one larger
// than a button. Null on failure.
ButtonImages* BitmapButtonFromImageFile(const char* path, int number, int large, int colour);
