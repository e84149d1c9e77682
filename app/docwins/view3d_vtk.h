#pragma once
// The table of entries of the program's 3D library (libOVVTK3D780.so), which
// builds and renders the scenes of 3D and prism map windows with VTK. The
// program opens it on the first 3D window, so that a run without one never
// loads VTK; only the library itself sees VTK's headers. Every scene renders
// off screen into pixels, which the window paints, exports and prints.
#include <cstdint>

inline constexpr const char* kView3DLibrary = "libOVVTK3D780.so";
inline constexpr const char* kView3DEntryName = "OvView3DEntries";
inline constexpr int kView3DApiVersion = 3;

// The camera and scene operations of Ov3DApi::op. values holds the operation's
// arguments, and takes its results.
enum : int {
    kOv3DCameraGet = 0,       // out 14: position, focal point, view up, view-plane normal, clipping range
    kOv3DCameraPosition = 1,  // in 3
    kOv3DCameraFocal = 2,     // in 3
    kOv3DCameraViewUp = 3,    // in 3
    kOv3DCameraClip = 4,      // in 2
    kOv3DAzimuth = 5,         // in 1 (degrees)
    kOv3DElevation = 6,
    kOv3DRoll = 7,
    kOv3DYaw = 8,
    kOv3DPitch = 9,
    kOv3DDolly = 10,           // in 1 (factor)
    kOv3DOrthogonalize = 11,   // view up made orthogonal to the view-plane normal
    kOv3DResetClipping = 12,   // the clipping range fitted to the scene
    kOv3DResetCamera = 13,     // the camera fitted to the scene
    kOv3DLightAtCamera = 14,   // the first light takes the camera's position and focal point
    kOv3DPan = 15,             // in 5: dx, dy (window pixels), divisor, width, height
    kOv3DBounds = 16,          // out 6: xmin, xmax, ymin, ymax, zmin, zmax of the visible props
    kOv3DScale = 17,           // in 1: every actor's scale becomes (1, 1, z)
    kOv3DBackgroundGet = 18,   // out 3 (0..1)
    kOv3DBackgroundSet = 19,   // in 3
    kOv3DLightGet = 20,        // out 6: the main light's position and colour
    kOv3DLightPosition = 21,   // in 3: the main light's position
    kOv3DLightColour = 22,     // in 3: every light's colour
    kOv3DWireframe = 23,       // in 1: 1 wireframe, 0 surfaces
    kOv3DDistance = 24,        // out 1: the camera's distance to its focal point
    kOv3DParallel = 25,        // out 2: parallel projection flag and scale
    kOv3DParallelScale = 26,   // in 1
    kOv3DCameraStamp = 27,     // out 1: the camera's modification time
    kOv3DPrismCount = 28,      // out 1
    kOv3DPrismHeightGet = 29,  // in 1 row, out 1 height (the row's prism; -1 row: none)
    kOv3DStereo = 30,          // red-blue stereo toggled; gives 1 when it is on after
};

struct Ov3DApi {
    int version;
    // A scene of its own off-screen render window; null when none can be made
    // (no display, no OpenGL).
    void* (*create)(const double background[3]);
    void (*destroy)(void* scene);
    // A light; position null: the light's default place. 1 on success.
    int (*addLight)(void* scene, const double* position, const double colour[3], double intensity);
    // A grid surface of nx x ny points (x fastest; xyz three doubles each, uv
    // two floats each), the parts at or below clipHeight cut away, draped with
    // the texture (0x00RRGGBB, rows top-down, width tw, height th; null: none).
    int (*addSurface)(void* scene, int nx, int ny, const double* xyz, const float* uv, double clipHeight,
                      const std::uint32_t* texture, int tw, int th, double scale);
    // The texture every prism is draped with, and the rectangle of data
    // coordinates it covers (x0, y0, x1, y1); texture null: random colours.
    int (*prismTexture)(void* scene, const std::uint32_t* texture, int tw, int th, const double cover[4]);
    // The prism of a row: rings outlines (ringSizes points each, xy two
    // doubles a point, the closing repeat left off) extruded to the height.
    // A row that has a prism gets it replaced.
    int (*putPrism)(void* scene, std::int32_t row, int rings, const int* ringSizes, const double* xy,
                    double height, double scale);
    int (*removePrism)(void* scene, std::int32_t row);
    // A new height for the row's prism, its texture left in place; 0 without a prism.
    int (*prismHeight)(void* scene, std::int32_t row, double height);
    // The rows that have prisms, ascending, into out (at most max); gives their number.
    int (*prismRows)(void* scene, std::int32_t* out, int max);
    double (*op)(void* scene, int code, double* values);
    // Renders at width x height into pixels (0x00RRGGBB, rows top-down). 1 on success.
    int (*render)(void* scene, int width, int height, std::uint32_t* pixels);
    // The world point under display point (x, y) of the last render (y up);
    // 1 with a point.
    int (*pick)(void* scene, double x, double y, double out[3]);
    // The row of the prism under display point (x, y) of the last render; 1 with one.
    int (*pickRow)(void* scene, double x, double y, std::int32_t* row);
    // The grid surface added index-th (from 0) takes a new mesh (xyz null:
    // kept) and a new texture (null: kept). 1 on success.
    int (*replaceSurface)(void* scene, int index, int nx, int ny, const double* xyz, const float* uv,
                          double clipHeight, const std::uint32_t* texture, int tw, int th);
};

using Ov3DEntries = const Ov3DApi* (*)();
