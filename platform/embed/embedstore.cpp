/*
 * Moves a tree of storages and streams between memory and a compound file, using libgsf. Loading
 * opens the file and lets ReadTree copy it recursively into an EmbedStorage, so no libgsf object
 * outlives the call; saving walks the same structure with WriteTree into a temporary file that
 * then takes the target's name. Class ids are text in memory and 16 bytes in the file, and the two
 * EmbedClassId functions convert between them. The helpers below report failure through a bool and
 * a reason, to which the public functions add the path.
 */
#include "platform/embed/embedstore.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Both public functions call this before anything else of libgsf; the flag keeps gsf_init to the
// first call.
void StoreInit() {
    static bool done = false;
    if (!done) {
        gsf_init();
        done = true;
    }
}

// Takes over the error: the message is copied before the error is freed, so the caller must not
// use the pointer afterwards.
std::string ErrorText(GError* error, const char* otherwise) {
    std::string text = error && error->message ? error->message : otherwise;
    if (error) g_error_free(error);
    return text;
}

bool ReadTree(GsfInfile* in, EmbedStorage* out, int depth, std::string* why) {
    // Bounds the recursion for files with very deep nesting. The root is depth 0, so 32 levels
    // below it are still read.
    if (depth > 32) {
        *why = "the storages nest too deep";
        return false;
    }
    unsigned char clsid[16];
    if (GSF_IS_INFILE_MSOLE(in) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(in), clsid)) {
        static const unsigned char zero[16] = {};
        // Sixteen zero bytes mean that the storage has no class, and classId then stays empty.
        if (std::memcmp(clsid, zero, 16) != 0) out->classId = EmbedClassIdFromBytes(clsid);
    }
    int n = gsf_infile_num_children(in);
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(in, i);
        // The child comes with a reference of its own, which each way out of this loop body has to
        // give back.
        GsfInput* child = gsf_infile_child_by_index(in, i);
        if (!child || !name) {
            if (child) g_object_unref(child);
            *why = "an entry of the storage cannot be read";
            return false;
        }
        bool ok = true;
        // A storage is an entry with children of its own or a class id; an
        // empty storage reads as an empty stream, which it is not: libgsf
        // tells the two apart through the infile type with a directory flag.
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            // Indexing makes the entry for the storage and the recursion fills it in place, so a
            // failure further down leaves a partly filled tree. EmbedStorageLoad clears it.
            ok = ReadTree(GSF_INFILE(child), &out->storages[name], depth + 1, why);
        } else {
            gsf_off_t size = gsf_input_size(child);
            std::string bytes(static_cast<std::size_t>(size), '\0');
            if (size > 0 && !gsf_input_read(child, static_cast<std::size_t>(size),
                                            reinterpret_cast<guint8*>(bytes.data()))) {
                *why = std::string("the stream \"") + name + "\" cannot be read whole";
                ok = false;
            }
            out->streams[name] = std::move(bytes);
        }
        g_object_unref(child);
        if (!ok) return false;
    }
    return true;
}

bool WriteTree(GsfOutfile* out, const EmbedStorage& in, std::string* why) {
    unsigned char clsid[16];
    // An empty or malformed id is not an error here; the storage is then written without a class
    // id.
    if (!in.classId.empty() && EmbedClassIdToBytes(in.classId, clsid))
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out), clsid);
    for (const auto& [name, bytes] : in.streams) {
        GsfOutput* s = gsf_outfile_new_child(out, name.c_str(), FALSE);
        if (!s) {
            *why = "the stream \"" + name + "\" cannot be made";
            return false;
        }
        // An empty stream needs no write, but it has been created above and so is still there
        // after loading.
        bool ok =
            bytes.empty() || gsf_output_write(s, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
        // The close stands first in the expression so that it runs even when the write failed; the
        // earlier failure is kept all the same.
        ok = gsf_output_close(s) && ok;
        g_object_unref(s);
        if (!ok) {
            *why = "the stream \"" + name + "\" cannot be written";
            return false;
        }
    }
    for (const auto& [name, sub] : in.storages) {
        GsfOutput* s = gsf_outfile_new_child(out, name.c_str(), TRUE);
        if (!s) {
            *why = "the storage \"" + name + "\" cannot be made";
            return false;
        }
        // The recursion has closed everything inside the sub-storage by the time the storage
        // itself is closed.
        bool ok = WriteTree(GSF_OUTFILE(s), sub, why);
        ok = gsf_output_close(s) && ok;
        g_object_unref(s);
        if (!ok) return false;
    }
    return true;
}

// Gives -1 for anything but a hex digit, which EmbedClassIdToBytes uses to pass over braces and
// dashes.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool EmbedClassIdToBytes(const std::string& text, unsigned char bytes[16]) {
    // {aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}: the first three fields little-endian.
    std::string hex;
    for (char c : text)
        if (HexDigit(c) >= 0) hex += c;
    // 32 digits, 4 dashes and 2 braces make 38 characters. On false, `bytes` has not been touched.
    if (hex.size() != 32 || text.size() != 38) return false;
    unsigned char raw[16];
    for (int i = 0; i < 16; ++i)
        raw[i] = static_cast<unsigned char>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
    // Reverses the bytes within the first three fields: {01020304-0506-0708-090A-0B0C0D0E0F10} is
    // stored as 04 03 02 01, 06 05, 08 07, then 09 to 10 in order. The table is its own inverse,
    // so the reverse conversion uses the same one.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) bytes[i] = raw[order[i]];
    return true;
}

std::string EmbedClassIdFromBytes(const unsigned char bytes[16]) {
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string out = "{";
    for (int i = 0; i < 16; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", bytes[order[i]]);
        out += two;
        // Here `i` counts bytes already written as text, so the dashes follow 4, 6, 8 and 10
        // bytes, which gives groups of 8, 4, 4, 4 and 12 digits.
        if (i == 3 || i == 5 || i == 7 || i == 9) out += '-';
    }
    return out + "}";
}

int EmbedStorageLoad(const std::string& path, EmbedStorage* out, std::string* why) {
    StoreInit();
    std::string reason;
    *out = EmbedStorage{};
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
    if (!input) {
        if (why) *why = path + ": " + ErrorText(error, "cannot be opened");
        return 0;
    }
    GsfInfile* file = gsf_infile_msole_new(input, &error);
    // The infile holds its own reference to the input, so ours can go whether or not the open
    // succeeded.
    g_object_unref(input);
    if (!file) {
        if (why) *why = path + ": not a compound file (" + ErrorText(error, "unreadable") + ")";
        return 0;
    }
    bool ok = ReadTree(file, out, 0, &reason);
    g_object_unref(file);
    // The caller gets either the whole tree or an empty one.
    if (!ok) {
        *out = EmbedStorage{};
        if (why) *why = path + ": " + reason;
        return 0;
    }
    return 1;
}

int EmbedStorageSave(const std::string& path, const EmbedStorage& in, std::string* why) {
    StoreInit();
    std::string temp = path + ".new";
    GError* error = nullptr;
    GsfOutput* output = gsf_output_stdio_new(temp.c_str(), &error);
    if (!output) {
        if (why) *why = temp + ": " + ErrorText(error, "cannot be made");
        return 0;
    }
    GsfOutfile* file = gsf_outfile_msole_new(output);
    g_object_unref(output);
    std::string reason;
    bool ok = file && WriteTree(file, in, &reason);
    if (file) {
        // Closing finishes the compound file, so its result counts as much as that of the writes.
        // It also runs after a failed WriteTree.
        ok = gsf_output_close(GSF_OUTPUT(file)) && ok;
        g_object_unref(file);
    }
    // The rename is tried only after a complete write; until then the file at `path` is as it was.
    // If either fails, the temporary file is removed, and an empty reason means that no single
    // entry was to blame.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        if (why) *why = path + ": " + (reason.empty() ? std::string("cannot be written") : reason);
        return 0;
    }
    return 1;
}
