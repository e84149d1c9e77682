#pragma once
// A private folder under /tmp for a benchmark's files, removed with all it
// holds when the benchmark program ends: benchmarks leave nothing behind.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string>& BenchFoldersToRemove() {
    static std::vector<std::string> folders;
    return folders;
}

inline std::string BenchTempFolder(const char* prefix) {
    std::string name = "/tmp/";
    name += prefix;
    name += "-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    std::vector<std::string>& folders = BenchFoldersToRemove();
    if (folders.empty())
        std::atexit([] {
            for (const std::string& f : BenchFoldersToRemove()) {
                std::error_code ignored;
                std::filesystem::remove_all(f, ignored);
            }
        });
    folders.emplace_back(buffer.data());
    return folders.back();
}
