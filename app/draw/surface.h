#pragma once
// What drawing calls draw on: a window, an image surface of its own
// (DrawImageSurfaceCreate), the recording surface of a metafile, or a print
// page. The window layer stands for every one of them, so the type is its
// window's; code that takes a DrawSurface draws on it and measures with it,
// and never treats it as a window (its registry record, kind or events).
struct PwlWindow;
using DrawSurface = PwlWindow;
