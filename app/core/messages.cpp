#include "core/messages.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/memory.h"
#include "core/strings.h"
#include "core/boxes.h"
#include "core/restext.h"

namespace {
constexpr int kSlots = 10;
constexpr int kSlotSize = 256;
char* gRing = nullptr;
MemHandle gRingHandle = nullptr;
int gNext = 0;
char gEmpty[1] = {0};

void* gLib = nullptr;
const char* gVersion = nullptr;

std::map<MessageId, std::string> gTestTexts;

bool FromLibrary(MessageId id, char* slot, int chars) {
    auto it = gTestTexts.find(id);
    if (it != gTestTexts.end()) {
        StrCopyBounded(slot, it->second.c_str(), static_cast<std::size_t>(chars) + 1);
        return true;
    }
    return ResTextGet(id, slot, chars) != nullptr;
}

const char* BuiltinText(MessageId id) {
    switch (id) {
        case 479: return "Internal Error: %u";
        case 8006: return "System Error";
        case 973:
            return "Program cannot run because required resource was not found.  Executable file may be damaged.";
        default: return nullptr;
    }
}
}  // namespace

const char* LoadResString(MessageId id) {
    if (!gRing) {
        void* p = nullptr;
        if (!AllocHandleB(kSlots * kSlotSize, &gRingHandle, &p)) {
            ShowErrorBox("Unable to allocate string resource buffer.");
            // No ring: hand out an empty text that nobody may write to.
            gEmpty[0] = '\0';
            return gEmpty;
        }
        gRing = static_cast<char*>(p);
    }
    char* slot = gRing + gNext * kSlotSize;
    gNext = (gNext + 1) % kSlots;
    if (FromLibrary(id, slot, kSlotSize - 1)) return slot;
    if (const char* builtin = BuiltinText(id)) {
        StrCopyBounded(slot, builtin, kSlotSize);
        return slot;
    }
    ShowErrorBox("Unable to access string resource (%d)", id);
    slot[0] = '\0';
    return slot;
}

Flag16 ResStringExists(MessageId id) {
    char buffer[kSlotSize];
    return FromLibrary(id, buffer, kSlotSize - 1) ? 1 : 0;
}

void ResSetTestText(MessageId id, const char* text) {
    if (text) gTestTexts[id] = text;
    else gTestTexts.erase(id);
}

Flag16 ResLibraryLoad(const char* path, char* why, std::size_t whySize) {
    if (why && whySize) why[0] = '\0';
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        if (why) std::snprintf(why, whySize, "%s", dlerror());
        return 0;
    }
    using VersionFn = const char* (*)();
    auto version = reinterpret_cast<VersionFn>(dlsym(lib, "OvresVersion"));
    const char* v = version ? version() : nullptr;
    if (!v || std::strcmp(v, "780") != 0 || !dlsym(lib, "OvresGetString")) {
        if (why) std::snprintf(why, whySize, "%s: resource library version %s, expected 780", path, v ? v : "unknown");
        dlclose(lib);
        return 0;
    }
    ResLibraryUnload();
    gLib = lib;
    gVersion = v;
    ResTextSetLibrary(lib);
    return 1;
}

void ResLibraryUnload() {
    if (!gLib) return;
    ResTextSetLibrary(nullptr);
    dlclose(gLib);
    gLib = nullptr;
    gVersion = nullptr;
}

Flag16 ResLibraryLoaded() { return gLib ? 1 : 0; }
const char* ResLibraryVersion() { return gVersion ? gVersion : ""; }
