#pragma once
// The map generator: loads a workspace and an application, keeps the wanted
// and the last applied view of the map the workspace's map window shows,
// exports it as an image and searches it. It holds that map's content, so it
// goes on working on it when no window shows it any more; the map is reached
// through the interchange services. Without a map every map operation
// reports it.
#include <cstdint>

#include "interchange/autoobject.h"
#include "interchange/services.h"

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
    // 1 when the generator holds a map; else reports 590 (no window) or 343
    // (the workspace's front window is no map).
    Flag16 MapGenCheckWindow();
    // The map as the services take it, and its hold let go.
    AutoMapRef Map() const;
    void MapGenLetGo();
    void MapGenSyncWindow();
    void ExportMap(const char* fileType, const char* fileSpec, const char* copyright);
    AutoObject* Search(int shape, const double* v);

    std::int32_t workspaceLoaded = 0;
    std::int32_t appRunning = 0;
    std::int16_t longLat = 1;
    std::int32_t window = 0;
    MapContent* map = nullptr;  // the content of the workspace's map window, held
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
