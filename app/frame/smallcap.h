#pragma once
// Floating tool windows with a low caption bar (button pads, the legend and
// Info windows): the caption's font, height and menu, the answers of its hit
// tests, and the window procedure of their non-client messages. Where the
// platform draws tool-window captions itself (the new shell), the caption is
// the platform's and these routines only answer.
#include <cstdint>

#include "core/types.h"
#include "platform/native/native.h"
#include "platform/native/native_draw.h"

struct PwlWindow;

// Non-client messages of the small-caption procedure (the classic numbering
// that the layer's queue carries).
enum : uint32_t {
    kCapMsgSetText = 0x000C,
    kCapMsgActivateApp = 0x001C,
    kCapMsgNcCalcSize = 0x0083,
    kCapMsgNcHitTest = 0x0084,
    kCapMsgNcPaint = 0x0085,
    kCapMsgNcActivate = 0x0086,
    kCapMsgSysKeyDown = 0x0104,
    kCapMsgCommand = 0x0111,
    kCapMsgSysCommand = 0x0112,
};

// System commands (the low four bits carry the platform's own detail).
enum : uint32_t {
    kSysCmdMove = 0xF010,
    kSysCmdClose = 0xF060,
    kSysCmdMouseMenu = 0xF090,
    kSysCmdKeyMenu = 0xF100,
};

// Hit-test answers.
enum : int32_t {
    kHitClient = 1,
    kHitCaption = 2,
    kHitSysMenu = 3,
    kHitLeft = 10,
    kHitRight = 11,
    kHitTop = 12,
    kHitTopLeft = 13,
    kHitTopRight = 14,
    kHitBottom = 15,
    kHitBottomLeft = 16,
    kHitBottomRight = 17,
};

// The platform's frame sizes and caption heights.
struct CaptionMetrics {
    int32_t cxFrame, cyFrame, cyCaption, cySmallCaption;
};
CaptionMetrics CaptionPlatformMetrics();

// The caption font (and, on the old shell, the caption menu); 0 when the
// font cannot be made. Free deletes both; it is safe without an init.
Flag16 CaptionInit();
void CaptionFree();
// Whether the caption routines are set up (the font exists).
Flag16 CaptionReady();
int CaptionHeight();
// The platform's sizing-frame height for a resizable window, else 1.
int CaptionFrameSize(PwlNwnd window);
// The extended-style word that marks a small-caption window: nonzero for a
// pop-up window without caption, border or low style bits, and on the new
// shell for a tool window. A layer window is a tool window when the window
// registry holds it as one of the floating kinds.
uint32_t WinToolStyle(PwlNwnd window);
Flag16 WinIsToolStyleWindow(PwlWindow* window);

// A window's outer rectangle in screen coordinates, and its frame.
struct CaptionFrame {
    int32_t left, top, right, bottom;
    int16_t thick;   // a sizing frame
    int32_t fx, fy;  // the sizing frame's width and height
    int32_t c;       // the caption height
};
int32_t CaptionHitTestFrame(const CaptionFrame* frame, int32_t x, int32_t y);
int32_t CaptionHitTest(PwlNwnd window, int32_t x, int32_t y);
// Draws the caption and frame; nothing where the platform draws them.
void CaptionPaint(PwlNwnd window, int active, int frame, int caption);
// Stores the title and repaints the caption; 0.
int32_t CaptionSetText(PwlNwnd window, const char* text);
// Fills a rectangle in a solid colour (0x00BBGGRR as the platform takes it).
void FillRectSolid(uint32_t colour, PwlNdc deviceContext, int top, int left, int width, int height);

// The client rectangle a window frame proposes, shrunk by the caption and
// frame; flag 0 (no valid-rectangle calculation) may also resize a window
// without a sizing frame to keep its client height.
struct CaptionCalcRect {
    int32_t left, top, right, bottom;
};
void SmallCaptionCalcSize(PwlNwnd window, int validRects, CaptionCalcRect* proposed);

// The window procedure of small-caption windows. 1 when the message was
// answered here (the answer in *result); 0 leaves it to the default handling.
Flag16 SmallCaptionWndProc(PwlNwnd window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                           intptr_t* result);
// The system box inverted by an open caption menu (empty when none).
Flag16 SmallCaptionBoxInverted();

#if ORV_TEST_HOOKS
// Runs the caption routines as on a platform that does not draw tool-window captions.
void CaptionSetOldShellForTest(int oldShell);
#endif
