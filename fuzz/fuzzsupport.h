#pragma once
// Shared set-up of the fuzz targets: the runtime started as the program starts
// it, settings and every file the target writes kept in a private folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/tablewalk.h"

// Once per process (from LLVMFuzzerInitialize): a private folder,
// ORVANE_REGISTRY and XDG_CONFIG_HOME inside it, the runtime started and
// errors queued instead of shown.
void FuzzStart();
// The private folder (removed at exit).
const std::string& FuzzDir();
// <private folder>/<name>, emptied and created afresh.
std::string FuzzFreshFolder(const char* name);
// Whether the input names no file outside the current folder: no path
// separator, drive colon or home mark. Inputs that run statements or name data
// files are skipped otherwise, so a mutation never reaches the rest of the disk.
bool FuzzLocalOnly(const std::uint8_t* data, std::size_t size);
// For the life of one input: the current folder is <private folder>/work (so
// relative names stay private; libFuzzer's own paths keep the caller's
// folder), and FuzzEndInput runs at the end.
struct FuzzInput {
    char saved[4096];
    FuzzInput();
    ~FuzzInput();
    FuzzInput(const FuzzInput&) = delete;
    FuzzInput& operator=(const FuzzInput&) = delete;
};
// When ORV_FUZZ_SEEDS names a folder, the target writes its generated seeds
// there (name, bytes) and the caller exits after its set-up.
bool FuzzWantSeeds();
void FuzzWriteSeed(const char* name, const std::string& bytes);
