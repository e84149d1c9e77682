#pragma once
// The built orvanepro beside the running benchmark, for benchmarks that time
// the whole program.
#include <unistd.h>

#include <string>

inline std::string BenchProgramPath() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "orvanepro";
    self[n] = '\0';
    std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + "orvanepro";
}
