// The Voronoi diagram through the program's VTK library, opened on first use.
#include <dlfcn.h>

#include "core/errors.h"
#include "core/platform.h"
#include "objects/voronoi_vtk.h"
#include "res/msgids.h"

namespace {

using EdgesEntry = int (*)(const double*, std::size_t, const double*, void*, VoronoiAddSegment);

// The entry, once the library is open; a library that could not be opened
// is tried again (and reported) the next time.
EdgesEntry Entry() {
    static EdgesEntry entry = nullptr;
    if (entry) return entry;
    void* lib = LoadLibraryQuiet(kVoronoiLibrary);
    if (!lib) return nullptr;
    entry = reinterpret_cast<EdgesEntry>(dlsym(lib, "OvVoronoiEdges"));
    if (!entry) {
        ReportError(kSevError, kMsgLibraryLoadFailed, kVoronoiLibrary);
        dlclose(lib);
    }
    return entry;
}

void AddSegment(void* out, const double* s) {
    static_cast<std::vector<std::array<double, 4>>*>(out)->push_back({s[0], s[1], s[2], s[3]});
}

}  // namespace

bool VoronoiDiagramEdges(const std::vector<double>& xy, const double box[4],
                         std::vector<std::array<double, 4>>* segments) {
    segments->clear();
    if (xy.size() < 6) return false;
    EdgesEntry edges = Entry();
    return edges && edges(xy.data(), xy.size() / 2, box, segments, &AddSegment) != 0;
}
