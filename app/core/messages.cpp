/*
 * Finds message texts by number, fills their places and manages the library they come from. A
 * lookup asks the test texts first and then the library; LoadResString alone goes on to the
 * built-in texts and at last to an error box. Its results lie in one shared ring, so a text that
 * must outlive later loads has to be copied. ResLibraryLoad and ResLibraryUnload keep the handle
 * here and the one given to ResTextSetLibrary in step.
 */
#include "core/messages.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/boxes.h"
#include "core/memory.h"
#include "core/restext.h"
#include "core/strings.h"
#include "res/msgids.h"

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

// `chars` leaves out the terminator, so the slot must hold chars + 1 bytes: 255 goes with a slot
// of 256.
bool FromLibrary(MessageId id, char* slot, int chars) {
    auto it = gTestTexts.find(id);
    if (it != gTestTexts.end()) {
        StrCopyBounded(slot, it->second.c_str(), static_cast<std::size_t>(chars) + 1);
        return true;
    }
    return ResTextGet(id, slot, chars) != nullptr;
}

// Null for every other number, which sends LoadResString on to its error box.
const char* BuiltinText(MessageId id) {
    switch (id) {
        case 479:
            return ResBuiltinText(kBuiltinInternalError);
        case kMsgSystemErrorTitle:
            return ResBuiltinText(kBuiltinSystemError);
        case kMsgResourcesMissing:
            return ResBuiltinText(kBuiltinResourcesMissing);
        default:
            return nullptr;
    }
}
}  // namespace

const char* ResBuiltinText(BuiltinTextKind kind) {
    switch (kind) {
        case kBuiltinInternalError:
            return "Internal Error: %u";
        case kBuiltinSystemError:
            return "System Error";
        case kBuiltinResourcesMissing:
            return "Program cannot run because required resource was not found.  Executable file may be "
                   "damaged.";
    }
    return "";
}

namespace {

// Appends to out, at most `limit` bytes in all; false once the limit stopped it.
struct FillSink {
    // With `str` set the text goes there and `out` is not used; otherwise `out` must have room for
    // `limit` bytes.
    char* out;
    std::string* str;
    std::size_t len;
    std::size_t limit;
    bool Put(const char* p, std::size_t n) {
        // `len` never passes `limit`, so the subtraction cannot wrap. With limit 5 and len 3, a
        // piece of 4 bytes is cut to 2.
        if (n > limit - len) n = limit - len;
        if (str)
            str->append(p, n);
        else
            std::memcpy(out + len, p, n);
        len += n;
        return len < limit;
    }
    bool Fits(std::size_t n) const { return n <= limit - len; }
};

void Fill(FillSink& sink, const char* text, std::initializer_list<const char*> args) {
    const std::size_t count = args.size();
    for (const char* src = text ? text : ""; *src && sink.len < sink.limit;) {
        // The digit must name a given argument: with two arguments "^1" is replaced, while "^2"
        // falls through and is copied as text.
        if (src[0] == '^' && src[1] >= '0' && src[1] <= '9' &&
            static_cast<std::size_t>(src[1] - '0') < count) {
            const char* arg = args.begin()[src[1] - '0'];
            if (arg) sink.Put(arg, std::strlen(arg));
            src += 2;
        } else if (src[0] == '^' && src[1] == '^') {
            sink.Put("^", 1);
            src += 2;
        } else if (StrIsLeadByte(src)) {
            // Stops at a lead byte without its second byte, and where only one byte of room is
            // left, so that no half character is written.
            if (!src[1] || !sink.Fits(2)) break;
            sink.Put(src, 2);
            src += 2;
        } else {
            sink.Put(src++, 1);
        }
    }
}

}  // namespace

std::string MessageFill(const char* text, std::initializer_list<const char*> args) {
    std::string out;
    // The largest size_t as limit means the string is not cut.
    FillSink sink{nullptr, &out, 0, static_cast<std::size_t>(-1)};
    Fill(sink, text, args);
    return out;
}

std::size_t MessageFill(char* out, std::size_t size, const char* text,
                        std::initializer_list<const char*> args) {
    if (!out || size == 0) return 0;
    // One byte is held back for the terminator.
    FillSink sink{out, nullptr, 0, size - 1};
    Fill(sink, text, args);
    out[sink.len] = '\0';
    return sink.len;
}

const char* LoadResString(MessageId id) {
    // The ring is allocated at the first load. After a failure gRing stays null, so the next load
    // tries again.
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
    // The ring moves on before the lookup, so even a missing text uses up a slot, and slot 9 is
    // followed by slot 0.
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

Flag16 LoadResLongText(MessageId id, std::string* out) {
    if (!out) return 0;
    // Resource texts hold at most 1023 bytes.
    char buffer[1024];
    if (!FromLibrary(id, buffer, static_cast<int>(sizeof buffer) - 1)) {
        out->clear();
        return 0;
    }
    *out = buffer;
    return 1;
}

void ResSetTestText(MessageId id, const char* text) {
    if (text)
        gTestTexts[id] = text;
    else
        gTestTexts.erase(id);
}

Flag16 ResLibraryLoad(const char* path, char* why, std::size_t whySize) {
    if (why && whySize) why[0] = '\0';
    // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols from serving other libraries.
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        if (why) std::snprintf(why, whySize, "%s", dlerror());
        return 0;
    }
    using VersionFn = const char* (*)();
    auto version = reinterpret_cast<VersionFn>(dlsym(lib, "OvresVersion"));
    const char* v = version ? version() : nullptr;
    if (!v || std::strcmp(v, "780") != 0 || !dlsym(lib, "OvresGetString")) {
        if (why)
            std::snprintf(why, whySize, "%s: resource library version %s, expected 780", path,
                          v ? v : "unknown");
        // `v` may point into the library, so the message has to be written before the library is
        // closed.
        dlclose(lib);
        return 0;
    }
    // The earlier library goes only after the new one has passed its checks, so a failed load
    // leaves it in use. Loading the same path again works too, because dlopen counts its
    // references.
    ResLibraryUnload();
    gLib = lib;
    gVersion = v;
    ResTextSetLibrary(lib);
    return 1;
}

void ResLibraryUnload() {
    if (!gLib) return;
    // The text source lets go of the library before it is closed, so no lookup can reach a closed
    // handle.
    ResTextSetLibrary(nullptr);
    dlclose(gLib);
    gLib = nullptr;
    gVersion = nullptr;
}

Flag16 ResLibraryLoaded() {
    return gLib ? 1 : 0;
}
void* ResLibraryHandle() {
    return gLib;
}
const char* ResLibraryVersion() {
    return gVersion ? gVersion : "";
}
