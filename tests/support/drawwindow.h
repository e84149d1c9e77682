#pragma once
// A running window layer with one document window whose image is read back
// pixel by pixel, for the drawing tests above the window layer. The window
// layer's headers stay in drawwindow.cpp, so a test may use the program's
// point and rectangle types beside it.
#include <cstdint>
#include <string>

struct PwlWindow;
struct DrawTestWindowState;

struct DrawTestWindow {
    PwlWindow* w = nullptr;
    bool ok = false;

    explicit DrawTestWindow(int width = 64, int height = 64);
    ~DrawTestWindow();
    DrawTestWindow(const DrawTestWindow&) = delete;
    DrawTestWindow& operator=(const DrawTestWindow&) = delete;
    // The colour at (h, v) as red x 65536 + green x 256 + blue; -1 outside.
    int64_t px(int h, int v) const;
    void fill(uint32_t rgb) const;
    int count(uint32_t rgb, int width, int height) const;
    // The size of the window's image.
    void size(int* width, int* height) const;

  private:
    DrawTestWindowState* state_ = nullptr;
};
