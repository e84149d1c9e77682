// The registry of hook tables and the start-up check of their wiring.
#include "core/hookcheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Built on first use, because tables are registered by static objects in other source files, whose
// order of construction is not fixed. A plain global might not exist yet at that moment.
std::vector<const HookTableInfo*>& Tables() {
    static std::vector<const HookTableInfo*> tables;
    return tables;
}

// The table's type is unknown here, so the slot is copied out by its byte offset rather than read
// through a cast pointer.
bool SlotFilled(const HookTableInfo* t, std::size_t offset) {
    void (*slot)() = nullptr;
    std::memcpy(&slot, static_cast<const char*>(t->table) + offset, sizeof slot);
    return slot != nullptr;
}

void Fault(std::string* report, const HookTableInfo* t, const char* slot, const char* what) {
    if (!report) return;
    *report += t->name;
    *report += '.';
    *report += slot;
    *report += ": ";
    *report += what;
    *report += '\n';
}

}  // namespace

// Only the pointer is kept, so the info must live as long as the registry. Duplicates are
// recognised by address, not by name.
void HookTableRegister(const HookTableInfo* info) {
    if (info && std::find(Tables().begin(), Tables().end(), info) == Tables().end()) Tables().push_back(info);
}

// The report may be null when only the number of faults matters; Fault then writes nothing, but
// the count still rises.
int HookCheckRun(int windows, std::string* report) {
    int faults = 0;
    for (const HookTableInfo* t : Tables()) {
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < t->count; ++i) {
            const HookSlot& s = t->slots[i];
            offsets.push_back(s.offset);
            bool filled = SlotFilled(t, s.offset);
            // A windows-only slot is expected to be filled in a run with windows and empty in one
            // without. A slot with no library named is expected to be empty in both.
            bool wanted = s.filledBy && (!s.windowsOnly || windows);
            if (wanted && !filled) {
                std::string what = "empty, but its list says the library ";
                what += s.filledBy;
                what += " fills it at start-up";
                Fault(report, t, s.name, what.c_str());
                ++faults;
            } else if (!wanted && filled) {
                Fault(report, t, s.name,
                      s.filledBy
                          ? "filled in a run without windows, but its list says only with windows"
                          : "filled, but its list says it stays empty (move its line to ORV_HOOK_FILLED)");
                ++faults;
            }
        }
        // Every slot once: the offsets are 0, 8, 16 ... in some order.
        std::sort(offsets.begin(), offsets.end());
        // With 8-byte pointers, the sorted offsets 0, 8, 8 fail at index 2, where 16 is expected.
        // The loop stops there, so one bad list adds a single fault however many offsets are
        // shifted.
        for (std::size_t i = 0; i < offsets.size(); ++i)
            if (offsets[i] != i * sizeof(void (*)())) {
                Fault(report, t, "*", "the slot list names a slot twice or misses one");
                ++faults;
                break;
            }
    }
    return faults;
}

int HookTableCount() {
    return static_cast<int>(Tables().size());
}

// An index outside the registry gives null, so a caller can also walk the tables until null.
const HookTableInfo* HookTableAt(int index) {
    return index >= 0 && index < HookTableCount() ? Tables()[static_cast<std::size_t>(index)] : nullptr;
}

#if ORV_TEST_HOOKS
namespace {
int gPartialProgram = 0;
}

void HookCheckSetPartialProgram(int on) {
    gPartialProgram = on;
}

int HookCheckPartialProgram() {
    return gPartialProgram;
}

// Splits the text at its first dot and matches both halves exactly, including case. Returns 1 once
// the slot is emptied, even if it was empty before, and 0 for null, a missing dot or an unknown
// name.
int HookTestEmptySlot(const char* tableAndSlot) {
    const char* dot = tableAndSlot ? std::strchr(tableAndSlot, '.') : nullptr;
    if (!dot) return 0;
    std::string table(tableAndSlot, static_cast<std::size_t>(dot - tableAndSlot));
    for (const HookTableInfo* t : Tables()) {
        if (table != t->name) continue;
        for (std::size_t i = 0; i < t->count; ++i) {
            if (std::strcmp(t->slots[i].name, dot + 1) != 0) continue;
            void (*none)() = nullptr;
            // The table is the library's own storage; the test empties it as its Set would.
            std::memcpy(const_cast<char*>(static_cast<const char*>(t->table)) + t->slots[i].offset, &none,
                        sizeof none);
            return 1;
        }
    }
    return 0;
}
#endif
