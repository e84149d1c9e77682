// The one exported entry of the toolkit's library: its table of entries.
#include "platform/native/native_module.h"

namespace {
// Null until OvNativeEntries accepts a host. Only the pointer is kept, so the host's table must
// outlive every use of it.
const PwlNativeHost* gNativeHost = nullptr;

// Filled from the same list that declares the struct's fields, so the order always agrees.
const PwlNativeEntries kNativeEntries = {
#define PWL_NATIVE_ENTRY_OF(R, name, params, args) &::name,
    PWL_NATIVE_ENTRIES(PWL_NATIVE_ENTRY_OF)
#undef PWL_NATIVE_ENTRY_OF
};
}  // namespace

const PwlNativeHost* pwl_native_host() {
    return gNativeHost;
}

extern "C" __attribute__((visibility("default"))) const PwlNativeEntries* OvNativeEntries(
    const PwlNativeHost* host) {
    if (!host || !host->text_to_utf8 || !host->text_from_utf8 || !host->text_from_utf8_quiet ||
        !host->text_loss || !host->path_to_os)
        return nullptr;
    gNativeHost = host;
    return &kNativeEntries;
}
