#pragma once
// A begun and initialised window layer for the foundation tests, with the
// reported error codes collected.
#include <cstdlib>
#include <string>
#include <vector>

#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_res.h"

struct FoundErrors {
    static std::vector<int32_t>& codes() {
        static std::vector<int32_t> c;
        return c;
    }
    static void callback(int32_t code) { codes().push_back(code); }
};

// Runs pwlwi_Begin and pwl_app_init; pwlwi_End at the end of the scope.
struct FoundLayer {
    PwlStartupRecord record{};
    bool begun = false;
    bool inited = false;

    explicit FoundLayer(int show_state = 1, const char* command_line = "orvanepro -x") {
        FoundErrors::codes().clear();
        pwl_units_set_base(8, 16);
        record.version_block = &kPwlVersion;
        record.instance = reinterpret_cast<void*>(0x1234);
        record.prev_instance = reinterpret_cast<void*>(0x99);
        record.command_line = command_line;
        record.show_state = show_state;
        record.argument_count = 3;
        record.heap_free_fn = std::free;
        record.heap_alloc_fn = std::malloc;
        record.heap_realloc_fn = std::realloc;
        record.mem_free_fn = std::free;
        record.mem_alloc_fn = std::malloc;
        record.mem_realloc_fn = std::realloc;
        record.error_callback = FoundErrors::callback;
        begun = pwlwi_Begin(&record) == 1;
        inited = begun && pwl_app_init(&record) == 1;
    }
    ~FoundLayer() {
        if (begun) pwlwi_End();
    }
    // The codes reported since the last call, emptied.
    static std::vector<int32_t> take() {
        std::vector<int32_t> c = FoundErrors::codes();
        FoundErrors::codes().clear();
        return c;
    }
};
