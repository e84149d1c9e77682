// The test of a map file, the module's entry and the draw band's height.
#include <algorithm>
#include <cstring>

#include "handlers/photo/ph_entry.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_module.h"

namespace photo {

bool IsMapFile(const char* path) {
    char head[316];
    if (!path || !ReadFilePart(path, head, 0, sizeof head)) return false;
    if (head[315] != 0) return false;
    if (std::strcmp(head, "CStore v1.1") != 0 && std::strcmp(head, "CStore v1.2") != 0) return false;
    // The legacy layout names itself otherwise; the container brings it up to date at open.
    return (std::strcmp(head + 14, "Lumenvistas Map") == 0 && std::strcmp(head + 36, "Version 2.6") == 0) ||
           (std::strcmp(head + 14, "Map File") == 0 && std::strcmp(head + 36, "Version 1.34") == 0);
}

int DllEntryPoint(const char* instance, int reason, const void* reserved) {
    if (reason == kProcessAttach) {
        // A static load would hand over a reserved value: it is refused.
        if (reserved) return 0;
        return ModuleInit(instance) ? 1 : 0;
    }
    if (reason == kProcessDetach) ModuleExit();
    return 1;
}

std::uint32_t StartDrawBandHeight(std::int32_t lineWidth, std::int32_t outputHeight) {
    std::int64_t b = static_cast<std::int64_t>(ScreenWidthPx()) * ScreenHeightPx() / std::max(1, lineWidth);
    if (b != outputHeight) {
        b = (b + 4) / 8 * 8;
        if (b < 16) b = 16;
        if (outputHeight < b) b = outputHeight;
    }
    return static_cast<std::uint32_t>(std::max<std::int64_t>(b, 1));
}

}  // namespace photo
