#pragma once
// The wiring of the hook tables. Beside each table stands one list of its
// slots: each is filled at start-up by the library named, filled by it only
// when the program shows windows, or left empty on purpose with the quiet
// behaviour written there. An owner that comes to fill a headless slot changes
// its one line from ORV_HOOK_HEADLESS to ORV_HOOK_FILLED. Once the program has
// started (every mode), HookCheckRun compares the tables with their lists, so
// a missing wire fails at the first start of a test build instead of shipping.
#include <cstddef>
#include <iterator>
#include <string>

struct HookSlot {
    const char* name;
    std::size_t offset;
    const char* filledBy;  // the library that fills the slot; null when headless
    int windowsOnly;       // filled only in runs that show windows
    const char* headless;  // what the empty slot does (headless and windows-only slots)
};

#define ORV_HOOK_FILLED(Table, slot, library)             \
    HookSlot {                                            \
#slot, offsetof(Table, slot), library, 0, nullptr \
    }
#define ORV_HOOK_WINDOWS(Table, slot, library, quiet)   \
    HookSlot {                                          \
#slot, offsetof(Table, slot), library, 1, quiet \
    }
#define ORV_HOOK_HEADLESS(Table, slot, quiet)           \
    HookSlot {                                          \
#slot, offsetof(Table, slot), nullptr, 0, quiet \
    }

struct HookTableInfo {
    const char* name;
    const void* table;  // the live table: a struct of function pointers only
    std::size_t size;
    const HookSlot* slots;
    std::size_t count;
};

// Registers a table (the library's hooks.cpp does, through ORV_HOOK_TABLE).
void HookTableRegister(const HookTableInfo* info);
// One line per fault: a slot filled that its list calls headless, a slot its
// list calls filled that is empty, a list that misses a slot. `windows` says
// whether this run shows windows. The number of faults.
int HookCheckRun(int windows, std::string* report);
// Every registered table, in registration order (for the wiring report).
int HookTableCount();
const HookTableInfo* HookTableAt(int index);

#if ORV_TEST_HOOKS
// Empties one slot ("Table.slot") of a registered table; 0 when there is none.
int HookTestEmptySlot(const char* tableAndSlot);
// A unit test links only some of the libraries, so the owners of many slots
// are absent: its starts are not judged (the program's own starts are).
void HookCheckSetPartialProgram(int on);
int HookCheckPartialProgram();
#endif

template <typename Table, std::size_t N>
struct HookTableRegistrar {
    HookTableRegistrar(const char* name, const Table* table, const HookSlot (&slots)[N]) {
        static_assert(sizeof(Table) == N * sizeof(void (*)()), "the slot list must name every slot once");
        static const HookTableInfo info{name, table, sizeof(Table), slots, N};
        HookTableRegister(&info);
    }
};

// In the library's hooks.cpp, beside the table's storage.
#define ORV_HOOK_TABLE(Table, storage, slots) \
    static const HookTableRegistrar<Table, std::size(slots)> kRegistrar##Table(#Table, &(storage), slots)
