#pragma once
// The map generator: loads a workspace and an application, keeps the wanted
// and the last applied view of the workspace's map window, exports the window
// as an image and searches it. The window itself is reached through the
// interchange hooks; without a map window every window operation reports it.
#include <cstdint>

#include "interchange/autoobject.h"

class AutoMapGen : public AutoObject {
  public:
    AutoMapGen();
    ~AutoMapGen() override;
    const AutoInterface& Interface() const override;
    int Invoke(int member, AutoArgs& args, AutoVariant* result, AutoException* exception) override;
    int Member(int member, AutoArgs& args, AutoVariant* result) override;

    // The class's own operations.
    void MapGenUpdateView(int mode, int force, double factor, std::int32_t x, std::int32_t y);
    void MapGenLoadWorkspace();
    void MapGenCloseSession();
    void MapGenStartApp();
    void MapGenEndApp();
    // 1 when the map window is there and is a map window; else reports 590 or 343.
    Flag16 MapGenCheckWindow();
    void MapGenSyncWindow();
    void ExportMap(const char* fileType, const char* fileSpec, const char* copyright);
    AutoObject* Search(int shape, const double* v);

    std::int32_t workspaceLoaded = 0;
    std::int32_t appRunning = 0;
    std::int16_t longLat = 1;
    std::int32_t window = 0;
    std::int32_t imageHeight = 0, imageWidth = 0;
    double centerWinX = 0, centerWinY = 0;
    double centerX = 0, centerY = 0;
    double zoom = 0;
    char workspacePath[260] = {};
    char appPath[260] = {};
    std::int32_t appliedHeight = 0, appliedWidth = 0;
    double appliedX = 0, appliedY = 0;
    double appliedZoom = 0;
    char loadedWorkspace[260] = {};
    char startedApp[260] = {};
};

// The zoom after ZoomMap (factor): divided by factors above 1, multiplied by
// the size of factors below -1, unchanged from -1 to 1.
double MapGenZoomAfter(double zoom, double factor);
// The window export format code of a file type ("PNG" 64, ...); 0 when unknown.
int MapGenExportFormat(const char* fileType);
