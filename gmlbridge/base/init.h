#pragma once
// The start and end of the GML library's utility layer: the heap manager,
// the error list, the file layer, the character sets and the locale
// settings, brought up in order by one UtilInit object when the host has
// loaded the library and taken down when it unloads it. The host calls the
// exported InitUtilities and UtilTerm (where a Windows library's loader
// would call its entry at attach and detach); nothing else of the library
// runs before the first or after the second.
#include <cstdint>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/gmlbridge.h"

// The fixed settings of this library's start.
constexpr int kUtilOpenFileCap = 507;
constexpr int kUtilCacheBlocks = 401;
constexpr int kUtilCacheBlockSize = 512;

class UtilInit {
  public:
    enum eCreateError { kStepFailed = 1 };
    // Performs the start-up steps; throws eCreateError with everything made undone.
    UtilInit(std::uint32_t poolClassCount, const HeapPoolClass* poolClasses, int openFileCap,
             bool closeAtOnce, GmlSharingRetryFn retry, int cacheBlockCount, int cacheBlockSize,
             const char* moduleName);
    // The one operation: destroy (the shut-down steps).
    virtual void Destroy();

  protected:
    virtual ~UtilInit();

  private:
    void Undo();
    bool cacheMade_ = false;
};

bool UtilInitCreate(std::uint32_t poolClassCount, const HeapPoolClass* poolClasses, int openFileCap,
                    bool closeAtOnce, GmlSharingRetryFn retry, int cacheBlockCount, int cacheBlockSize,
                    const char* moduleName);
// Whether the utility layer is up.
bool UtilInitialised();
// A step for the end of the library, run by UtilTerm before the utility
// layer goes (the last one given first); false when no room is left.
bool UtilAtTerm(void (*step)());
// The path of the text library beside a module (its folder and the text
// library's file name); false when the module cannot be found.
bool UtilTextLibraryPath(const char* moduleName, char* out, std::size_t size);

extern "C" {
GML_EXPORT bool InitUtilities(const char* moduleName, bool closeAtOnce, GmlSharingRetryFn retry);
GML_EXPORT void UtilTerm();
}
