// The layer instance, the start-up handshake and the memory entries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_resfile.h"

namespace {
// Linux is a platform with one address space per process: one global instance.
PwlInstance* gInstance = nullptr;

// Packs a version into one number that compares in order: 3.5.12 gives (3 * 100 + 5) * 1000 + 12 =
// 305012. The order holds only while minor stays below 100 and revision below 1000.
long VersionNumber(int major, int minor, int revision) {
    return (static_cast<long>(major) * 100 + minor) * 1000 + revision;
}

// Each result holds the 131 of the default case; states 2 and 7 add 256 (387), state 3 adds 4096
// (4227).
int32_t TaskFlagsFor(int32_t show_state) {
    switch (show_state) {
        case 2:
        case 7:
            return 387;  // iconized, iconizable, close box, resizable
        case 3:
            return 4227;  // maximized, iconizable, close box, resizable
        default:
            return 131;  // iconizable, close box, resizable
    }
}

// Movable global blocks: the handle is a small record the block hangs from.
struct GlobalBlock {
    void* data;
    size_t size;
    int locks;
};
// The set is built on first use, so it exists whenever the first block is allocated. It holds
// exactly the handles that pwl_gmem_alloc gave out and pwl_gmem_free has not taken back.
std::unordered_set<GlobalBlock*>& LiveBlocks() {
    static std::unordered_set<GlobalBlock*> live;
    return live;
}
// The lookup compares the pointer value alone and never reads through it, so a foreign or already
// freed handle that is not in the set yields null instead of touching dead memory.
GlobalBlock* AsBlock(void* handle) {
    auto* b = static_cast<GlobalBlock*>(handle);
    return handle && LiveBlocks().count(b) ? b : nullptr;
}
}  // namespace

[[noreturn]] void pwl_app_unwind(int value) {
    throw PwlUnwind{value};
}

// The newer side decides: its oldest supported version must not lie above the other side's
// version. A program 3.5.0 that accepts 3.0.0 or later runs on a layer 3.2.0, as 305000 >= 302000
// and 302000 >= 300000. With a newer layer, the layer's own oldest version is the limit.
PwlFlag pwl_version_compatible(const PwlVersionBlock* program, const PwlVersionBlock* layer) {
    if (!program || !layer) return 0;
    long prog = VersionNumber(program->major, program->minor, program->revision);
    long progOld = VersionNumber(program->old_major, program->old_minor, program->old_revision);
    long own = VersionNumber(layer->major, layer->minor, layer->revision);
    long ownOld = VersionNumber(layer->old_major, layer->old_minor, layer->old_revision);
    if (prog >= own) return own >= progOld ? 1 : 0;
    return prog >= ownOld ? 1 : 0;
}

// Has to run before pwl_app_init, which returns 0 while there is no instance. It takes the block
// from the program's allocator when the record names one, else from malloc.
PwlFlag pwlwi_Begin(const PwlStartupRecord* record) {
    if (!record) return 0;
    PwlAllocFn alloc = record->mem_alloc_fn ? record->mem_alloc_fn : std::malloc;
    void* block = alloc(sizeof(PwlInstance));
    if (!block) return 0;
    // Zeroing leaves the hooks null, and the memory entries below take a null hook to mean the C
    // library.
    std::memset(block, 0, sizeof(PwlInstance));
    auto* inst = static_cast<PwlInstance*>(block);
    // Until pwl_app_init copies the record, the instance frees itself the same way.
    inst->mem_alloc_fn = alloc;
    inst->mem_free_fn = record->mem_free_fn ? record->mem_free_fn : std::free;
    gInstance = inst;
    return 1;
}

PwlInstance* pwl_app_get_instance() {
    return gInstance;
}

PwlFlag pwl_app_init(const PwlStartupRecord* record) {
    if (!record) return 0;
    // The check comes before any write to the instance, so a refused program leaves it as
    // pwlwi_Begin made it. A missing version block counts as incompatible.
    if (!pwl_version_compatible(record->version_block, &kPwlVersion)) {
        pwl_alert_box(nullptr, "Improper version of PWLW.DLL", "PWL", kPwlBoxStop);
        return 0;
    }
    PwlInstance* inst = pwl_app_get_instance();
    if (!inst) return 0;

    inst->call_dispatch = record->call_dispatch;
    inst->instance = record->instance;
    inst->prev_instance = record->prev_instance;
    inst->jump_buffer = record->jump_buffer;
    inst->debug_mode = 2;
    inst->heap_free_fn = record->heap_free_fn;
    inst->heap_alloc_fn = record->heap_alloc_fn;
    inst->heap_realloc_fn = record->heap_realloc_fn;
    // These two are replaced only when the record names them, so the pair chosen in pwlwi_Begin
    // stays in force otherwise. The instance block itself is released through mem_free_fn.
    if (record->mem_free_fn) inst->mem_free_fn = record->mem_free_fn;
    if (record->mem_alloc_fn) inst->mem_alloc_fn = record->mem_alloc_fn;
    inst->mem_realloc_fn = record->mem_realloc_fn;
    inst->call_native_hook = record->call_native_hook;
    inst->call_key_hook = record->call_key_hook;
    inst->call_print_proc = record->call_print_proc;
    inst->call_print_start_hook = record->call_print_start_hook;
    inst->call4 = record->call4;
    inst->error_callback = record->error_callback;
    inst->call_loop_hook = record->call_loop_hook;
    inst->call_class_hook = record->call_class_hook;
    inst->call_file_dialog_hook = record->call_file_dialog_hook;
    inst->call_create_hook = record->call_create_hook;
    inst->help_request = record->help_request;
    inst->call_control_classifier = record->call_control_classifier;
    inst->call8 = record->call8;

    // The window side sets up its own state (mouse word, caret, timers, menu cache).
    inst->file_arg_count = record->argument_count > 0 ? record->argument_count - 1 : 0;
    inst->first_document = 1;

    // Allocated only after the memory hooks are in place, because pwlwi_End gives it back through
    // pwl_mem_free.
    inst->help_state = pwl_mem_alloc_zeroed(64);
    // The program's resource loader may already have named the library.
    if (record->resource_module) pwl_res_set_library(record->resource_module);
    // Read back rather than copied from the record, so a library named earlier is kept when the
    // record has none.
    inst->resource_module = pwl_res_get_library();
    pwl_res_open("");

    if (!pwl_attr_init_defaults()) return 1;
    pwl_attr_set_privileged(nullptr, kPwlAttrTaskFlags, TaskFlagsFor(record->show_state));
    pwl_attr_set_privileged(nullptr, kPwlAttrInstance, reinterpret_cast<PwlAttrValue>(record->instance));
    pwl_attr_set_privileged(nullptr, kPwlAttrPrevInstance,
                            reinterpret_cast<PwlAttrValue>(record->prev_instance));
    pwl_attr_set_privileged(nullptr, kPwlAttrCommandLine,
                            reinterpret_cast<PwlAttrValue>(record->command_line));
    return 1;
}

void pwl_win_layer_end();

// Ends the layer while gInstance is still set, so that memory released by the steps below goes
// through the program's hooks. A second call finds no instance and does nothing.
void pwlwi_End() {
    PwlInstance* inst = gInstance;
    if (!inst) return;
    pwl_win_layer_end();
    pwl_res_close();
    pwl_attr_free_store();
    if (inst->help_state) pwl_mem_free(inst->help_state);
    // The function pointer is copied out first, since it lives in the block about to be freed, and
    // the global is cleared before the block goes.
    PwlFreeFn freeFn = inst->mem_free_fn ? inst->mem_free_fn : std::free;
    gInstance = nullptr;
    freeFn(inst);
}

// ---------------------------------------------------------------------------
// Memory. Without an instance (command-line runs) the C library serves.

void pwl_mem_free(void* block) {
    PwlInstance* inst = gInstance;
    if (inst && inst->mem_free_fn)
        inst->mem_free_fn(block);
    else
        std::free(block);
}
void* pwl_mem_alloc(size_t size) {
    PwlInstance* inst = gInstance;
    return inst && inst->mem_alloc_fn ? inst->mem_alloc_fn(size) : std::malloc(size);
}
// The fallback is chosen for this hook alone: a program with its own mem_alloc_fn must supply
// mem_realloc_fn too, or std::realloc receives a block it did not allocate.
void* pwl_mem_realloc(void* block, size_t size) {
    PwlInstance* inst = gInstance;
    return inst && inst->mem_realloc_fn ? inst->mem_realloc_fn(block, size) : std::realloc(block, size);
}
void* pwl_mem_alloc_zeroed(size_t size) {
    void* block = pwl_mem_alloc(size);
    if (block) std::memset(block, 0, size);
    return block;
}
void pwl_heap_free(void* block) {
    PwlInstance* inst = gInstance;
    if (inst && inst->heap_free_fn)
        inst->heap_free_fn(block);
    else
        std::free(block);
}
// The heap hooks are separate from the mem hooks, so a block from here goes back through
// pwl_heap_free, not pwl_mem_free.
void* pwl_heap_alloc(size_t size) {
    PwlInstance* inst = gInstance;
    return inst && inst->heap_alloc_fn ? inst->heap_alloc_fn(size) : std::malloc(size);
}
void* pwl_heap_realloc(void* block, size_t size) {
    PwlInstance* inst = gInstance;
    return inst && inst->heap_realloc_fn ? inst->heap_realloc_fn(block, size) : std::realloc(block, size);
}
// The copy belongs to the caller, who releases it with pwl_heap_free. Null comes back for null
// text as well as for a failed allocation.
char* pwl_heap_strdup(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(pwl_heap_alloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// The program's callback makes the actual call to f. A result of 0 can also mean that nothing was
// called.
int32_t pwl_app_call4(void* f, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    PwlInstance* inst = gInstance;
    if (!inst || !inst->call4 || !f) return 0;
    return inst->call4(f, a, b, c, d);
}

int32_t pwl_app_reserved() {
    return gInstance ? gInstance->reserved : 0;
}

int32_t pwl_app_get_debug_mode() {
    return gInstance ? gInstance->debug_mode : 2;
}

void pwl_beep() {
    // The terminal bell stands for the system's default beep.
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

// ---------------------------------------------------------------------------
// Movable global blocks.

void* pwl_gmem_alloc(size_t size) {
    auto* b = new (std::nothrow) GlobalBlock{nullptr, size, 0};
    if (!b) return nullptr;
    // At least one byte is requested, because calloc may return null for zero bytes and that would
    // look like a failure. The recorded size stays 0.
    b->data = std::calloc(size ? size : 1, 1);
    if (!b->data) {
        delete b;
        return nullptr;
    }
    LiveBlocks().insert(b);
    return b;
}

// The handle stays the same but the data may move even while locked, so pointers from earlier
// locks must be fetched again. Growing from 10 to 16 bytes zeroes the 6 at offset 10. On failure
// the old block is left intact.
void* pwl_gmem_realloc(void* handle, size_t size) {
    GlobalBlock* b = AsBlock(handle);
    if (!b) return nullptr;
    void* grown = std::realloc(b->data, size ? size : 1);
    if (!grown) return nullptr;
    if (size > b->size) std::memset(static_cast<char*>(grown) + b->size, 0, size - b->size);
    b->data = grown;
    b->size = size;
    return b;
}

// The lock count is not consulted: pointers from pwl_gmem_lock end here too.
PwlFlag pwl_gmem_free(void* handle) {
    GlobalBlock* b = AsBlock(handle);
    if (!b) return 0;
    LiveBlocks().erase(b);
    std::free(b->data);
    delete b;
    return 1;
}

void* pwl_gmem_lock(void* handle) {
    GlobalBlock* b = AsBlock(handle);
    if (!b) return nullptr;
    ++b->locks;
    return b->data;
}

// Returns 1 once no lock is left: after two locks the first unlock gives 0 and the second 1. The
// count stops at 0, so extra unlocks also give 1.
PwlFlag pwl_gmem_unlock(void* handle) {
    GlobalBlock* b = AsBlock(handle);
    if (!b) return 0;
    if (b->locks > 0) --b->locks;
    return b->locks == 0 ? 1 : 0;
}

size_t pwl_gmem_size(void* handle) {
    GlobalBlock* b = AsBlock(handle);
    return b ? b->size : 0;
}
