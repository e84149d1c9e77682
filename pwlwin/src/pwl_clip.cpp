// The clipboard: open and close around every use, test for a format, fetch
// data as a locked block, or prepare a buffer and put it. The layer owns every
// block it hands out and frees it at the next open, close or release.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/native/native_clip.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_emf.h"
#include "pwlwin/src/pwl_sysmetrics.h"

namespace {

PwlNativeClipDriver* clip() {
    return pwl_native_clip_driver();
}

struct ClipState {
    PwlInstance* owner = nullptr;
    void* put_block = nullptr;
    void* put_addr = nullptr;
    void* fetched = nullptr;
    int16_t owned = 0;
    void* fetched_addr = nullptr;
    int16_t open = 0;
    int16_t closing = 0;
};

ClipState& cs() {
    static ClipState s;
    if (s.owner != pwl_app_get_instance()) {
        s = ClipState{};
        s.owner = pwl_app_get_instance();
    }
    return s;
}

// Registered format names, numbered from 0xC000 as the native ones are;
// names are the same format whatever their case.
std::vector<std::string>& registered() {
    static std::vector<std::string> names;
    return names;
}

constexpr uint32_t kFirstRegistered = 0xC000;
// Both metafile kinds travel as the layer's own display list, and beside it
// in their outside form for other programs: format 14 as an enhanced
// metafile, format 3 as a Windows metafile.
const char* const kPictureMime = "application/x-orvane-picture";
const char* const kEmfMime = "image/emf";
const char* const kWmfMime = "image/wmf";

const char* outsideMime(uint32_t format) {
    return format == 14 ? kEmfMime : kWmfMime;
}

// A metafile of another program as our display list, checked record by record.
void* outsidePicture(uint32_t format, size_t* n) {
    size_t size = 0;
    void* bytes = clip()->get(outsideMime(format), &size);
    if (!bytes) return nullptr;
    std::vector<int32_t> words;
    int32_t dpi = 96;
    pwl_sys_screen_dpi(&dpi, nullptr);
    const auto* b = static_cast<const uint8_t*>(bytes);
    int ok = format == 14 ? pwl_emf_decode(b, size, &words) : pwl_wmf_decode(b, size, dpi, &words);
    std::free(bytes);
    if (!ok) return nullptr;
    void* out = std::malloc(words.size() * 4);
    if (!out) return nullptr;
    std::memcpy(out, words.data(), words.size() * 4);
    *n = words.size() * 4;
    return out;
}

std::string lower(const char* s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

uint32_t registerName(const char* name) {
    if (!name || !*name || std::strlen(name) > 255) return 0;
    std::string key = lower(name);
    auto& names = registered();
    for (size_t i = 0; i < names.size(); ++i)
        if (lower(names[i].c_str()) == key) return kFirstRegistered + static_cast<uint32_t>(i);
    if (names.size() >= 0x3FFF) return 0;
    names.push_back(name);
    return kFirstRegistered + static_cast<uint32_t>(names.size() - 1);
}

// The native format of a kind: 1 text, 2 bitmap, 3 and 14 the metafiles,
// 0xC000 on the registered names; 0 for none.
uint32_t pwl_clip_format_of(int32_t kind, const char* name) {
    switch (kind) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2: {
            uint32_t f = registerName(name);
            if (!f) pwl_err_raise(kPwlErrClipFormatName);
            return f;
        }
        case 3:
            return 3;
        case 4:
            return 14;
        default:
            pwl_err_raise(kPwlErrClipFormatKind);
            return 0;
    }
}

// The MIME type a format travels under; registered names that are not MIME
// types themselves get a private type of their own.
std::string mimeOf(uint32_t format) {
    if (format == 1) return PWLN_MIME_TEXT;
    if (format == 2) return PWLN_MIME_IMAGE;
    if (format == 3 || format == 14) return kPictureMime;
    if (format < kFirstRegistered || format - kFirstRegistered >= registered().size()) return "";
    const std::string& name = registered()[format - kFirstRegistered];
    if (name.find('/') != std::string::npos) return name;
    return "application/x-orvane-" + name;
}

PwlFlag pwl_clip_release_fetched() {
    ClipState& s = cs();
    if (s.fetched_addr) {
        s.fetched_addr = nullptr;
        if (!pwl_gmem_unlock(s.fetched)) {
            pwl_err_raise(kPwlErrClipFetchedLocked);
            return 0;
        }
    }
    if (s.fetched && s.owned) {
        if (!pwl_gmem_free(s.fetched)) {
            pwl_err_raise(kPwlErrClipFetchedFree);
            return 0;
        }
    }
    s.fetched = nullptr;
    s.owned = 0;
    return 1;
}

PwlFlag pwl_clip_release_put() {
    ClipState& s = cs();
    if (s.put_addr) {
        s.put_addr = nullptr;
        if (!pwl_gmem_unlock(s.put_block)) {
            pwl_err_raise(kPwlErrClipPutLocked);
            return 0;
        }
    }
    if (s.put_block) {
        if (!pwl_gmem_free(s.put_block)) {
            pwl_err_raise(kPwlErrClipPutFree);
            return 0;
        }
        s.put_block = nullptr;
    }
    return 1;
}

// Puts the bytes of a block under a format; the block is the layer's to free.
bool putBlock(uint32_t format, void* block) {
    std::string mime = mimeOf(format);
    if (mime.empty() || !block) return false;
    void* p = pwl_gmem_lock(block);
    bool ok = p && clip()->put(mime.c_str(), p, pwl_gmem_size(block));
    pwl_gmem_unlock(block);
    return ok;
}

}  // namespace

PwlFlag pwl_clip_open(int empty) {
    ClipState& s = cs();
    if (s.open) pwl_err_raise(kPwlErrClipOpenTwice);
    pwl_clip_release_fetched();
    pwl_clip_release_put();
    s.open = 1;
    if (empty && !clip()->empty()) {
        pwl_clip_close();
        pwl_err_raise(kPwlErrClipEmpty);
    }
    return 1;
}

PwlFlag pwl_clip_close() {
    ClipState& s = cs();
    if (s.closing) return 1;
    s.closing = 1;
    pwl_clip_release_fetched();
    pwl_clip_release_put();
    s.open = 0;
    s.closing = 0;
    return 1;
}

int32_t pwl_clip_has_format(int32_t kind, const char* name) {
    uint32_t format = pwl_clip_format_of(kind, name);
    std::string mime = mimeOf(format);
    if ((format == 3 || format == 14) && clip()->has(outsideMime(format))) return 1;
    return !mime.empty() && clip()->has(mime.c_str()) ? 1 : 0;
}

void* pwl_clip_get(int32_t kind, const char* name, uint32_t* size) {
    if (!size) {
        pwl_err_raise(kPwlErrClipNoSize);
        return nullptr;
    }
    if (!pwl_clip_has_format(kind, name)) return nullptr;
    pwl_clip_release_fetched();
    ClipState& s = cs();
    uint32_t format = pwl_clip_format_of(kind, name);
    if (format == 2) {
        PwlNobj bmp = clip()->get_bitmap();
        if (bmp) {
            s.fetched = pwl_bitmap_to_memory(bmp);
            pwl_gdi_drv()->delete_object(bmp);
        }
    } else {
        size_t n = 0;
        void* bytes = clip()->get(mimeOf(format).c_str(), &n);
        if (!bytes && (format == 3 || format == 14)) {
            bytes = outsidePicture(format, &n);
            if (!bytes) pwl_err_set_state(kPwlSoftBadArg);
        }
        if (bytes && (format == 3 || format == 14)) {
            // A picture from outside is checked record by record before it is handed on.
            PwlNobj check = pwl_gdi_drv()->create_picture(bytes, n);
            if (!check) {
                std::free(bytes);
                bytes = nullptr;
                pwl_err_set_state(kPwlSoftBadArg);
            }
            pwl_gdi_drv()->delete_object(check);
        }
        if (bytes) {
            // Text keeps its terminating zero in the block.
            size_t total = n;
            s.fetched = pwl_gmem_alloc(total ? total : 1);
            if (s.fetched) std::memcpy(pwl_gmem_lock(s.fetched), bytes, total), pwl_gmem_unlock(s.fetched);
            std::free(bytes);
        }
    }
    s.owned = 1;  // what the toolkit hands over is always a copy of ours
    void* addr = s.fetched ? pwl_gmem_lock(s.fetched) : nullptr;
    if (!addr) {
        pwl_clip_close();
        return nullptr;
    }
    s.fetched_addr = addr;
    if (format == 2) {
        uint32_t bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(static_cast<uint8_t*>(addr) + 24));
        std::memcpy(static_cast<uint8_t*>(addr) + 20, &bits, sizeof bits);
    }
    *size = static_cast<uint32_t>(pwl_gmem_size(s.fetched));
    return addr;
}

void* pwl_clip_alloc(uint32_t size) {
    ClipState& s = cs();
    if (s.put_block) pwl_err_raise(kPwlErrClipPutHeld);
    if (s.put_addr) pwl_err_raise(kPwlErrClipPutAddrHeld);
    // The block held before is replaced: nothing can put it any more.
    if (s.put_block) pwl_clip_release_put();
    void* block = size < 0xFFFFFFFFu ? pwl_gmem_alloc(static_cast<size_t>(size) + 1) : nullptr;
    void* addr = block ? pwl_gmem_lock(block) : nullptr;
    if (!addr) {
        if (block) pwl_gmem_free(block);
        pwl_clip_close();
        return nullptr;
    }
    std::memset(addr, 0, static_cast<size_t>(size) + 1);
    s.put_block = block;
    s.put_addr = addr;
    return addr;
}

PwlFlag pwl_clip_put(int32_t kind, const char* name, uint32_t, void* handle) {
    ClipState& s = cs();
    if (kind == 1) return clip()->put_bitmap(static_cast<PwlNobj>(handle)) ? 1 : 0;
    if (kind == 3 || kind == 4) {
        int n = pwl_gdi_drv()->picture_bytes(static_cast<PwlNobj>(handle), nullptr, 0);
        if (n <= 0) return 0;
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        if (pwl_gdi_drv()->picture_bytes(static_cast<PwlNobj>(handle), bytes.data(), n) != n ||
            !clip()->put(kPictureMime, bytes.data(), bytes.size()))
            return 0;
        std::vector<uint8_t> outside;
        const uint32_t format = kind == 4 ? 14 : 3;
        const auto* words = reinterpret_cast<const int32_t*>(bytes.data());
        int encoded = format == 14 ? pwl_emf_encode(words, bytes.size() / 4, 96, &outside)
                                   : pwl_wmf_encode(words, bytes.size() / 4, &outside);
        if (!encoded || !clip()->put(outsideMime(format), outside.data(), outside.size())) return 0;
        pwl_gdi_drv()->delete_object(static_cast<PwlNobj>(handle));
        pwl_attr_set(nullptr, kPwlAttrPictureKind, 1);
        return 1;
    }
    uint32_t format = pwl_clip_format_of(kind, name);
    void* block = nullptr;
    if (s.put_block) {
        if (handle) {
            pwl_err_raise(kPwlErrClipPutHandle);
            return 0;
        }
        if (s.put_addr) pwl_gmem_unlock(s.put_block);
        s.put_addr = nullptr;
        block = s.put_block;
    } else {
        if (!handle) {
            pwl_err_raise(kPwlErrClipPutHandle);
            return 0;
        }
        block = handle;
    }
    if (!putBlock(format, block)) return 0;
    // The clipboard now holds a copy; the block that was put is done with.
    if (block == s.put_block) {
        pwl_gmem_free(block);
        s.put_block = nullptr;
    } else {
        pwl_gmem_free(block);
    }
    return 1;
}

PwlFlag pwl_clip_release() {
    return pwl_clip_release_put();
}

// The layer's end: blocks still held go.
void pwl_clip_layer_end() {
    if (cs().owner != pwl_app_get_instance()) return;
    pwl_clip_release_fetched();
    pwl_clip_release_put();
}
