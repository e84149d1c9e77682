// Print records, the shared printer context and page metrics.
//
// The printer context is a memory context of the native drawing layer: the
// drawing calls of a print window rasterise into a page image at the
// printer's resolution, which the job hands to the printer at the end of
// each page. The context is made once and shared by reference count, keyed
// by the settings it was made from.
#include "pwlwin/src/pwl_print.h"

#include <cstdio>
#include <cstring>

#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_str.h"

namespace {

// Keeps printer choices in print records and lends out one context built from them. A record's
// name area opens with four 16-bit words, the offsets of the driver, device and port names and a
// fourth written as 0, with the texts from byte 8 on. Dialogs and handle conversions rewrite a
// record; the context calls turn it into a page setup, ask the native driver for the geometry and
// store both in a global cache. Each successful pwl_print_get_dc needs one pwl_print_release_dc,
// and the cached geometry can be read only between the two.
uint16_t word(const uint8_t* area, int i) {
    uint16_t v = 0;
    std::memcpy(&v, area + 2 * i, 2);
    return v;
}
void setWord(uint8_t* area, int i, uint16_t v) {
    std::memcpy(area + 2 * i, &v, 2);
}

// The used length of a name block of `limit` bytes; -1 when a name runs past it.
int usedLength(const uint8_t* area, int limit) {
    // Starts past the four offset words, which belong to the used part. With "cups" at 8, "Lab" at
    // 13 and "Lab" again at 17, the ends are 13, 17 and 21, so 21 bytes are used.
    int used = 8;
    for (int i = 0; i < 3; ++i) {
        int off = word(area, i);
        if (off < 8 || off >= limit) return -1;
        const void* z = std::memchr(area + off, 0, static_cast<size_t>(limit - off));
        if (!z) return -1;
        int end = static_cast<int>(static_cast<const uint8_t*>(z) - area) + 1;
        // The furthest end counts, not the last one, since a block from elsewhere may hold its
        // names in another order or let two offsets share one text.
        if (end > used) used = end;
    }
    return used;
}

// Tells a record that was never filled, or was cleared by a failed reset, from one in use. A
// single set byte in the names or the file name is enough to count as in use.
bool allZero(const PwlPrintRecord* r) {
    if (r->job_window || r->dev_mode) return false;
    for (uint8_t b : r->names)
        if (b) return false;
    for (char c : r->file_name)
        if (c) return false;
    return true;
}

// Gives "" instead of null for a bad record or offset. The range and terminator tests repeat those
// of the validity check because that check leaves out the port, index 2. The result points into
// the record, so it holds only until the names are rewritten.
const char* nameAt(const PwlPrintRecord* r, int i) {
    if (!pwl_print_record_is_valid(r)) return "";
    int off = word(r->names, i);
    if (off < 8 || off >= kPwlPrintNameArea) return "";
    if (!std::memchr(r->names + off, 0, static_cast<size_t>(kPwlPrintNameArea - off))) return "";
    return reinterpret_cast<const char*>(r->names + off);
}

// Starts from portrait, first paper, one copy and 300 dpi, and takes over just the fields whose
// bit is set. A copy count of 0 becomes 1, and a quality of 0 or below leaves the 300 dpi in
// place.
PwlnPageSetup setupOf(const PwlPrintRecord* r) {
    PwlnPageSetup s{1, 1, 1, 300};
    if (const PwlDevMode* dm = r ? r->dev_mode : nullptr) {
        if (dm->fields & kPwlDmOrientation) s.orientation = dm->orientation;
        if (dm->fields & kPwlDmPaperSize) s.paper = dm->paper_size;
        if (dm->fields & kPwlDmCopies) s.copies = dm->copies > 0 ? dm->copies : 1;
        if ((dm->fields & kPwlDmQuality) && dm->print_quality > 0) s.dpi = dm->print_quality;
    }
    return s;
}

// The caller owns the block and releases it with pwl_mem_free. When the driver has no geometry for
// the device, the paper width and length stay 0 from the zeroed allocation and the block is still
// returned.
PwlDevMode* newDevMode(const char* device) {
    auto* dm = static_cast<PwlDevMode*>(pwl_mem_alloc_zeroed(sizeof(PwlDevMode)));
    if (!dm) return nullptr;
    dm->spec_version = 0x401;
    dm->size = sizeof(PwlDevMode);
    dm->fields = kPwlDmOrientation | kPwlDmPaperSize | kPwlDmCopies | kPwlDmQuality;
    dm->orientation = 1;
    dm->paper_size = 1;
    dm->copies = 1;
    dm->print_quality = 300;
    std::snprintf(dm->device_name, sizeof dm->device_name, "%s", device ? device : "");
    PwlnPageGeometry g{};
    // Repeats the defaults stored above, so that the paper size asked for belongs to them; change
    // both together.
    PwlnPageSetup s{1, 1, 1, 300};
    if (pwl_native_print_driver()->geometry(device, &s, &g)) {
        dm->paper_width = static_cast<int16_t>(g.paper_width);
        dm->paper_length = static_cast<int16_t>(g.paper_length);
    }
    return dm;
}

// The old device block goes first and its pointer is cleared, so a failure further down leaves no
// pointer to freed memory. Such a failure leaves the record without a device block.
PwlFlag fillForDevice(PwlPrintRecord* r, const char* device) {
    pwl_mem_free(r->dev_mode);
    r->dev_mode = nullptr;
    const char* driver = std::strcmp(device, kPwlnPdfDevice) == 0 ? kPwlnPdfDriver : "cups";
    // The device name also serves as the port name.
    if (!pwl_print_set_names(r, driver, device, device)) return 0;
    r->dev_mode = newDevMode(device);
    return r->dev_mode ? 1 : 0;
}

// The process-wide printer context.
struct DcCache {
    PwlNdc dc = nullptr;
    int count = 0;
    // The settings the context was made from, kept by value so that the record may be freed while
    // the context lives on.
    PwlDevMode key{};
    // Offsets alone, not the texts: they show a change in the length of the driver or device name,
    // not a change of letters.
    uint16_t offsets[4] = {};
    PwlnPageGeometry geometry{};
};
DcCache gCache;
// Plain storage for the four dpi calls near the end; the page metrics come from the cached
// geometry and ignore these values.
int32_t gDpiX = 0, gDpiY = 0;

// A record without a device block yields a zeroed one, so two such records compare as equal.
void keyOf(const PwlPrintRecord* r, PwlDevMode* dm, uint16_t offs[4]) {
    *dm = r->dev_mode ? *r->dev_mode : PwlDevMode{};
    for (int i = 0; i < 4; ++i) offs[i] = word(r->names, i);
}

// An invalid record is reset to the default printer in place, so the caller's record can change
// here. The key and geometry are stored only once every step that can fail has passed; the context
// and its count are left to pwl_print_get_dc.
PwlNdc makeDc(PwlPrintRecord* r) {
    if (!pwl_print_record_is_valid(r)) {
        pwl_print_reset_record(r);
        if (!pwl_print_record_is_valid(r)) return nullptr;
    }
    PwlnPageSetup s = setupOf(r);
    PwlnPageGeometry g{};
    if (!pwl_native_print_driver()->geometry(pwl_print_device_name(r), &s, &g)) return nullptr;
    PwlNdc dc = pwl_gdi_drv()->memory_dc(nullptr);
    if (!dc) return nullptr;
    keyOf(r, &gCache.key, gCache.offsets);
    gCache.geometry = g;
    return dc;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records.

int32_t pwl_print_record_size(const PwlPrintRecord* r) {
    // Adds up two separate allocations, the record and its device block, so the total is not the
    // length of one block that could be copied.
    if (!r) return 0;
    int32_t size = static_cast<int32_t>(sizeof(PwlPrintRecord));
    if (r->dev_mode) size += r->dev_mode->size + r->dev_mode->driver_extra;
    return size;
}

PwlFlag pwl_print_record_is_valid(const PwlPrintRecord* r) {
    if (!r || allZero(r)) return 0;
    // The driver and device names must end inside the name area; the port is not tested.
    for (int i = 0; i < 2; ++i) {
        int off = word(r->names, i);
        if (off < 8 || off >= kPwlPrintNameArea) return 0;
        if (!std::memchr(r->names + off, 0, static_cast<size_t>(kPwlPrintNameArea - off))) return 0;
    }
    // The loop has proved this offset to lie inside the area. What remains is an empty device
    // name, which makes the record invalid even though it is properly terminated.
    return r->names[word(r->names, 1)] ? 1 : 0;
}

const char* pwl_print_driver_name(const PwlPrintRecord* r) {
    return nameAt(r, 0);
}
const char* pwl_print_device_name(const PwlPrintRecord* r) {
    return nameAt(r, 1);
}
const char* pwl_print_port_name(const PwlPrintRecord* r) {
    return nameAt(r, 2);
}

// Lays the names end to end: "cups", "Lab", "Lab" need 8 + 5 + 4 + 4 = 21 bytes, at offsets 8, 13
// and 17. The arguments must not point into the record's own name area, because it is cleared
// before they are copied.
PwlFlag pwl_print_set_names(PwlPrintRecord* r, const char* driver, const char* device, const char* port) {
    if (!r) return 0;
    const char* names[3] = {driver ? driver : "", device ? device : "", port ? port : ""};
    size_t total = 8;
    for (const char* n : names) total += std::strlen(n) + 1;
    // Tested before the area is cleared, so names that are too long leave the old ones intact. A
    // total that fills the area exactly is accepted.
    if (total > kPwlPrintNameArea) {
        pwl_err_raise(kPwlErrPrintNamesTooLong);
        return 0;
    }
    std::memset(r->names, 0, sizeof r->names);
    size_t off = 8;
    for (int i = 0; i < 3; ++i) {
        setWord(r->names, i, static_cast<uint16_t>(off));
        size_t n = std::strlen(names[i]) + 1;
        std::memcpy(r->names + off, names[i], n);
        off += n;
    }
    setWord(r->names, 3, 0);
    return 1;
}

// On success the file name and job window survive, as only the names and the device block are
// replaced. On failure the whole record is cleared and then counts as invalid.
PwlFlag pwl_print_reset_record(PwlPrintRecord* r) {
    if (!r) return 0;
    char name[256] = {};
    if (pwl_native_print_driver()->default_printer(name, sizeof name) && fillForDevice(r, name)) return 1;
    // No printer installed: silent, the caller reports.
    pwl_mem_free(r->dev_mode);
    // Also wipes the pointer just freed, so a later pwl_print_free_record does not free the block
    // twice.
    std::memset(r, 0, sizeof *r);
    return 0;
}

PwlPrintRecord* pwl_print_new_record(int32_t* size) {
    // Zeroed memory is required: the reset frees the record's device block before making a new
    // one, and a stray pointer there would be freed.
    auto* r = static_cast<PwlPrintRecord*>(pwl_mem_alloc_zeroed(sizeof(PwlPrintRecord)));
    if (!r) return nullptr;
    if (!pwl_print_reset_record(r)) {
        pwl_print_free_record(r);
        return nullptr;
    }
    if (size) *size = pwl_print_record_size(r);
    return r;
}

// Gives null for a printer the driver does not know; it does not fall back to the default printer.
// The caller releases the record with pwl_print_free_record.
PwlPrintRecord* pwl_print_new_named_record(const char* device) {
    if (!device || !pwl_native_print_driver()->printer_exists(device)) return nullptr;
    auto* r = static_cast<PwlPrintRecord*>(pwl_mem_alloc_zeroed(sizeof(PwlPrintRecord)));
    if (!r) return nullptr;
    if (!fillForDevice(r, device)) {
        pwl_print_free_record(r);
        return nullptr;
    }
    return r;
}

PwlPrintRecord* pwl_print_new_file_record(const char* path) {
    PwlPrintRecord* r = pwl_print_new_named_record(kPwlnPdfDevice);
    if (r && path) pwl_print_set_file_name(r, path);
    return r;
}

void pwl_print_free_record(PwlPrintRecord* r) {
    if (!r) return;
    pwl_mem_free(r->dev_mode);
    pwl_mem_free(r);
}

PwlPrintRecord* pwl_print_copy_record(const PwlPrintRecord* src) {
    if (!pwl_print_record_is_valid(src)) return nullptr;
    auto* r = static_cast<PwlPrintRecord*>(pwl_mem_alloc_zeroed(sizeof(PwlPrintRecord)));
    if (!r) return nullptr;
    *r = *src;
    // The assignment above copied the source's pointer too. Each record frees its own device
    // block, so the copy must drop the shared pointer and get a block of its own.
    r->dev_mode = nullptr;
    if (src->dev_mode) {
        r->dev_mode = static_cast<PwlDevMode*>(pwl_mem_alloc_zeroed(sizeof(PwlDevMode)));
        if (!r->dev_mode) {
            pwl_mem_free(r);
            return nullptr;
        }
        *r->dev_mode = *src->dev_mode;
    }
    return r;
}

// Returns 1 when the record had to be replaced, not when it is good. That 1 also comes back if no
// default printer was found, so a caller has to test the record again, as pwl_print_setup_dialog
// does.
PwlFlag pwl_print_validate_record(PwlPrintRecord* r) {
    if (!r) return 0;
    if (pwl_print_record_is_valid(r)) {
        PwlnPageSetup s = setupOf(r);
        PwlnPageGeometry g{};
        // Well-formed names are not enough: a record whose printer the driver can no longer
        // describe is reset as well.
        if (pwl_native_print_driver()->geometry(pwl_print_device_name(r), &s, &g)) return 0;
    }
    pwl_print_reset_record(r);
    return 1;
}

// The two handles are treated differently when missing: without a device block the record keeps
// its old one, without names the record's names are cleared.
void pwl_print_record_from_handles(const PwlPrintHandles* h, PwlPrintRecord* r) {
    if (!h || !r) return;
    if (h->dev_mode) {
        const void* src = pwl_gmem_lock(h->dev_mode);
        pwl_mem_free(r->dev_mode);
        r->dev_mode = static_cast<PwlDevMode*>(pwl_mem_alloc_zeroed(sizeof(PwlDevMode)));
        if (r->dev_mode && src) std::memcpy(r->dev_mode, src, sizeof(PwlDevMode));
        pwl_gmem_unlock(h->dev_mode);
    }
    if (!h->dev_names) {
        std::memset(r->names, 0, sizeof r->names);
        return;
    }
    auto* src = static_cast<const uint8_t*>(pwl_gmem_lock(h->dev_names));
    size_t have = pwl_gmem_size(h->dev_names);
    // The block's own size bounds the search for the name ends. A block that cannot be locked
    // counts as -1 and takes the same error path as names that are too long.
    int used = src ? usedLength(src, static_cast<int>(have)) : -1;
    if (used < 0 || used > kPwlPrintNameArea) {
        // Nothing is written past the area: the names stay as they were.
        pwl_err_raise(kPwlErrPrintNamesTooLong);
    } else {
        std::memset(r->names, 0, sizeof r->names);
        std::memcpy(r->names, src, static_cast<size_t>(used));
    }
    pwl_gmem_unlock(h->dev_names);
}

// An invalid record is no failure: the result is 1 with no handles set. Otherwise the caller owns
// the blocks in both handles.
PwlFlag pwl_print_record_to_handles(const PwlPrintRecord* r, PwlPrintHandles* h) {
    if (!h) return 0;
    *h = PwlPrintHandles{};
    if (!pwl_print_record_is_valid(r)) return 1;
    h->size = kPwlPrintHandlesSize;
    if (r->dev_mode && r->dev_mode->spec_version) {
        h->dev_mode = pwl_gmem_alloc(sizeof(PwlDevMode));
        if (!h->dev_mode) return 0;
        std::memcpy(pwl_gmem_lock(h->dev_mode), r->dev_mode, sizeof(PwlDevMode));
        pwl_gmem_unlock(h->dev_mode);
    }
    int used = usedLength(r->names, kPwlPrintNameArea);
    // A valid record can still end up here, since its port name may lack a terminator; the whole
    // area is then handed over.
    if (used < 0) used = kPwlPrintNameArea;
    h->dev_names = pwl_gmem_alloc(static_cast<size_t>(used));
    // Undoes the first allocation, so a failure leaves the caller nothing to free.
    if (!h->dev_names) {
        if (h->dev_mode) pwl_gmem_free(h->dev_mode);
        h->dev_mode = nullptr;
        return 0;
    }
    std::memcpy(pwl_gmem_lock(h->dev_names), r->names, static_cast<size_t>(used));
    pwl_gmem_unlock(h->dev_names);
    return 1;
}

// With a null *buffer the call merely tells whether there is a record. Otherwise the buffer must
// have room for the full file name field, which is copied whole, whatever the length of the name.
PwlFlag pwl_print_get_file_name(const PwlPrintRecord* r, char** buffer) {
    if (!buffer) return 0;
    if (!r) {
        *buffer = nullptr;
        return 0;
    }
    if (*buffer) std::memcpy(*buffer, r->file_name, sizeof r->file_name);
    return 1;
}

PwlFlag pwl_print_set_file_name(PwlPrintRecord* r, const char* path) {
    if (!r) return 0;
    // Comes before the length test, so a refused path leaves the record with no file name. The
    // zero fill also supplies the terminator for the copy below.
    std::memset(r->file_name, 0, sizeof r->file_name);
    // A longer path is not cut to another file's name: it is refused.
    if (path && std::strlen(path) >= sizeof r->file_name) return 0;
    if (path) std::memcpy(r->file_name, path, std::strlen(path));
    return 1;
}

// 0 when the job words, the device blocks, the name offsets or the start of
// the names are equal (nothing to tell apart); else the sign of the last
// difference. Callers use it as "changed".
int pwl_print_record_compare(const PwlPrintRecord* a, const PwlPrintRecord* b) {
    // Two null records are equal; one null against a real record gives 1.
    if (!a || !b) return a != b;
    if (a->job_window != b->job_window) return 0;
    PwlDevMode da = a->dev_mode ? *a->dev_mode : PwlDevMode{};
    PwlDevMode db = b->dev_mode ? *b->dev_mode : PwlDevMode{};
    int c = std::memcmp(&da, &db, sizeof da);
    if (c == 0) {
        // The first 8 bytes are the offset words. Equal offsets do not prove equal names, "LabA"
        // and "LabB" having the same layout, so the device names are compared next. Driver and
        // port texts are not.
        c = std::memcmp(a->names, b->names, 8);
        if (c == 0) {
            const char* na = pwl_print_device_name(a);
            const char* nb = pwl_print_device_name(b);
            c = std::strcmp(na, nb);
        }
    }
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

// Returns 1 only when the user confirmed and the comparison found a difference. Cancelling,
// confirming without a change and having no usable printer all give 0.
PwlFlag pwl_print_setup_dialog(PwlPrintRecord* r) {
    if (!r) return 0;
    if (!pwl_print_record_is_valid(r)) {
        pwl_print_validate_record(r);
        if (!pwl_print_record_is_valid(r)) {
            char text[100];
            pwl_msg_error_v("%s",
                            pwl_res_get_string_or(31025, text, sizeof text, "Can't get printer information"));
            return 0;
        }
    }
    // The state to compare against afterwards; it has to be freed on each way out below.
    PwlPrintRecord* before = pwl_print_copy_record(r);
    if (!before) return 0;
    char device[256];
    // The dialog writes its choice into this copy. It also lets fillForDevice clear the record's
    // names without losing the one it is about to store.
    std::snprintf(device, sizeof device, "%s", pwl_print_device_name(r));
    PwlnPageSetup s = setupOf(r);
    PwlModalRun run = pwl_win_modal_begin(pwl_win_get_modal_owner(kPwlTypeModal));
    int ok = pwl_native_print_driver()->print_dialog(device, sizeof device, &s, nullptr, nullptr, nullptr);
    // Runs before the result is looked at, so that a cancelled dialog ends the modal state too.
    pwl_win_modal_end(&run);
    if (!ok) {
        pwl_print_free_record(before);
        return 0;
    }
    // Must come before the settings below are stored: a new device gets a fresh block with default
    // values, which would overwrite the user's choices.
    if (std::strcmp(device, pwl_print_device_name(r)) != 0) fillForDevice(r, device);
    if (r->dev_mode) {
        r->dev_mode->orientation = static_cast<int16_t>(s.orientation);
        r->dev_mode->paper_size = static_cast<int16_t>(s.paper);
        r->dev_mode->copies = static_cast<int16_t>(s.copies);
    }
    int changed = pwl_print_record_compare(before, r);
    pwl_print_free_record(before);
    return changed != 0 ? 1 : 0;
}

// Mode 1 shows the page dialog, which uses the margins; other modes show the print dialog, which
// uses the page range and the file. Unlike the setup dialog it returns 1 for a confirmed dialog
// whether or not something changed, and it does not repair an invalid record.
PwlFlag pwl_print_run_dialog(PwlPrintRecord* r, int mode, int32_t* copies, int32_t* first, int32_t* last,
                             int32_t margins[4]) {
    if (!pwl_print_record_is_valid(r)) return 0;
    char device[256];
    std::snprintf(device, sizeof device, "%s", pwl_print_device_name(r));
    PwlnPageSetup s = setupOf(r);
    // A positive count from the caller wins over the record's; zero or less keeps the record's.
    if (copies && *copies > 0) s.copies = *copies;
    // The dialog may choose a file to print into (or none).
    char file[kPwlPrintFileName];
    // The dialog edits a copy, so cancelling leaves the record's file name alone.
    std::memcpy(file, r->file_name, sizeof file);
    PwlModalRun run = pwl_win_modal_begin(pwl_win_get_modal_owner(kPwlTypeModal));
    int ok = mode == 1
                 ? pwl_native_print_driver()->page_dialog(device, sizeof device, &s, margins)
                 : pwl_native_print_driver()->print_dialog(device, sizeof device, &s, first, last, file);
    pwl_win_modal_end(&run);
    if (!ok) return 0;
    if (std::strcmp(device, pwl_print_device_name(r)) != 0 && !fillForDevice(r, device)) return 0;
    // Forces an end on the name before it is stored, even if the dialog filled the buffer to the
    // last byte.
    file[sizeof file - 1] = 0;
    std::memcpy(r->file_name, file, sizeof file);
    if (r->dev_mode) {
        r->dev_mode->orientation = static_cast<int16_t>(s.orientation);
        r->dev_mode->paper_size = static_cast<int16_t>(s.paper);
        r->dev_mode->copies = static_cast<int16_t>(s.copies);
    }
    if (copies) *copies = s.copies;
    return 1;
}

void pwl_print_set_dialog_button(int slot, const char* label, void (*pressed)(void*), void* context) {
    const PwlnPrintDialogButton b{label, pressed, context};
    // A button needs both its label and its function; if either is missing, the driver gets null
    // for that slot.
    pwl_native_print_set_dialog_button(slot, label && pressed ? &b : nullptr);
}

// ---------------------------------------------------------------------------
// The shared context.

PwlNdc pwl_print_get_dc(PwlPrintRecord* r, int) {
    // While the context is in use, further calls share it whatever record they pass. A record with
    // other settings trips the assertion but does not get a context of its own.
    if (gCache.count > 0) {
        if (r) {
            PwlDevMode dm{};
            uint16_t offs[4];
            keyOf(r, &dm, offs);
            pwl_assert_text("Using cached DC with different printer information.",
                            std::memcmp(&dm, &gCache.key, sizeof dm) == 0 &&
                                std::memcmp(offs, gCache.offsets, sizeof offs) == 0,
                            "WPRNT", __LINE__);
        }
        gCache.count++;
        return gCache.dc;
    }
    // Without a record, one for the default printer is made just for this call. It can be freed at
    // the end because makeDc copies what the cache needs.
    PwlPrintRecord* temp = nullptr;
    if (!r) {
        temp = pwl_print_new_record();
        if (!temp) {
            pwl_err_set_state(kPwlSoftBadArg);
            return nullptr;
        }
        r = temp;
    }
    PwlNdc dc = makeDc(r);
    gCache.dc = dc;
    // A failed attempt leaves the count at 0, so the next call tries afresh.
    gCache.count = dc ? 1 : 0;
    pwl_print_free_record(temp);
    return dc;
}

void pwl_print_release_dc(PwlNdc dc) {
    if (gCache.count <= 0) return;
    pwl_assert_text("Cached PrintDC different from passed DC", dc == gCache.dc, "WPRNT", __LINE__);
    if (--gCache.count > 0) return;
    // The order matters: stock objects replace the selected ones, then the cached objects are
    // deleted, and the context goes last.
    pwl_gdi_select_stock(dc, 1, 1, 1);
    pwl_gdi_delete_all_cached();
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    d->delete_dc(dc);
    // Drops the geometry and key as well, so an old handle no longer gets an answer from
    // pwl_print_dc_geometry.
    gCache = DcCache{};
}

int pwl_print_dc_count() {
    return gCache.count;
}

PwlFlag pwl_print_dc_geometry(PwlNdc dc, PwlnPageGeometry* out) {
    if (!dc || dc != gCache.dc || gCache.count <= 0 || !out) return 0;
    *out = gCache.geometry;
    return 1;
}

PwlFlag pwl_print_get_page_metrics(PwlPrintRecord* r, PwlPageMetrics* out) {
    PwlNdc dc = pwl_print_get_dc(r, 1);
    if (!dc) return 0;
    PwlnPageGeometry g{};
    // Has to be read before the release, which empties the cache if this call held the only
    // reference.
    pwl_print_dc_geometry(dc, &g);
    pwl_print_release_dc(dc);
    // Height comes before width here, but horizontal dpi before vertical. Without an output the
    // call still tells whether a context could be made.
    if (out) *out = PwlPageMetrics{g.page_height, g.page_width, g.dpi_x, g.dpi_y};
    return 1;
}

// Reports the physical sheet and the offsets on it, where pwl_print_get_page_metrics gives the
// page. Each output may be null.
PwlFlag pwl_print_get_paper(PwlPrintRecord* r, int32_t* width, int32_t* height, int32_t* ox, int32_t* oy) {
    PwlNdc dc = pwl_print_get_dc(r, 1);
    if (!dc) return 0;
    PwlnPageGeometry g{};
    pwl_print_dc_geometry(dc, &g);
    pwl_print_release_dc(dc);
    if (width) *width = g.physical_width;
    if (height) *height = g.physical_height;
    if (ox) *ox = g.offset_x;
    if (oy) *oy = g.offset_y;
    return 1;
}

void pwl_print_set_dpi_x(int32_t dpi) {
    gDpiX = dpi;
}
void pwl_print_set_dpi_y(int32_t dpi) {
    gDpiY = dpi;
}
int32_t pwl_print_get_dpi_x() {
    return gDpiX;
}
int32_t pwl_print_get_dpi_y() {
    return gDpiY;
}

PwlFlag pwl_print_draw_pattern_rect(PwlWindow*, PwlNdc, const PwlRect*, PwlColor) {
    return 0;
}

PwlFlag pwl_print_report_error(int32_t result) {
    auto low = static_cast<int16_t>(result & 0xffff);
    // Lets through negative codes with bit 14 set: -27 is 0xFFE5 in 16 bits and goes on, while
    // 0xBFE5 has the bit clear and stops here, as do 0 and positive results.
    if (low > 0 || !(low & 0x4000)) return 0;
    const char* fallback = nullptr;
    int id = 0;
    // The codes are small negative numbers; bit 14 clear means already reported.
    int32_t n = static_cast<int32_t>(low) | 0x4000;
    switch (n) {
        case kPwlSpOutOfMemory:
            id = 31401;
            fallback = "Not Enough Memory to Print";
            break;
        case kPwlSpOutOfDisk:
            id = 31402;
            fallback = "Not Enough Disk Space to Print";
            break;
        // The job was stopped on purpose, so no message appears and the result says that none was
        // shown.
        case kPwlSpUserAbort:
        case kPwlSpAppAbort:
            return 0;
        default:
            id = 31022;
            fallback = "Cannot Print";
            break;
    }
    char text[100];
    pwl_msg_error_v("%s", pwl_res_get_string_or(id, text, sizeof text, fallback));
    return 1;
}

// For code 4000 the argument is a print record pointer, and null stands for the default printer.
// Codes other than the two handled here give 0 and leave the outputs alone.
int32_t pwl_app_escape(int32_t code, PwlAttrValue argument, int32_t* o1, int32_t* o2, int32_t* o3,
                       int32_t* o4) {
    if (code == 4000) {
        PwlPageMetrics m{};
        if (!pwl_print_get_page_metrics(reinterpret_cast<PwlPrintRecord*>(argument), &m)) return 0;
        if (o1) *o1 = m.page_height;
        if (o2) *o2 = m.page_width;
        // The vertical dpi goes out first, matching height before width in the first two outputs.
        if (o3) *o3 = m.dpi_y;
        if (o4) *o4 = m.dpi_x;
        return 1;
    }
    if (code == 4001) {
        auto* task = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
        if (pwl_win_is_valid(task)) pwl_win_destroy(task);
        // Also returned when there was no valid task window to destroy.
        return 1;
    }
    return 0;
}

// Nothing to prepare, as the context is made on the first request for it.
PwlFlag pwl_print_init() {
    return 1;
}
void pwl_print_term() {}
