// Reads and writes through the file layer and its block cache against
// buffered stdio (fseek, fread, fwrite) on the same file, the two taking
// turns. Both sides must read the same bytes. Counters: layer_ns and stdio_ns
// per pass, and ratio = layer / stdio (below 1 means the layer is faster).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"

namespace {
// The range of offsets in Offsets hangs on this size: a record has to be smaller than the file, as
// offsets are taken modulo kFileSize - record.
constexpr std::int32_t kFileSize = 4 * 1024 * 1024;

// Readies the error queue and the block cache before the first call into the file layer, and owns
// the temporary file, which is unlinked when the static object in Shared is destroyed.
struct Setup {
    std::string path;
    Setup() {
        ErrQueueInit();
        FileCacheInit();
        char tmpl[] = "/tmp/orvane-bench-XXXXXX";
        int fd = mkstemp(tmpl);
        path = tmpl;
        std::vector<char> data(kFileSize);
        // The low byte of i * 13 repeats every 256 bytes, as 13 is odd; byte 20, for example,
        // holds 260 - 256 = 4.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
        // A failed mkstemp leaves fd at -1, so that case ends here as well as a short write; the
        // passes count on the full size.
        if (write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
        close(fd);
    }
    ~Setup() { unlink(path.c_str()); }
};

// Built on the first call, which PassLayer makes before it starts its clock, so writing the 4 MB
// is in neither side's time.
Setup& Shared() {
    static Setup s;
    return s;
}

// Offsets of one pass: sequential or random, each of `record` bytes.
std::vector<std::int32_t> Offsets(bool random, int record, int count) {
    std::vector<std::int32_t> v(static_cast<std::size_t>(count));
    // The fixed seed gives the same offsets in every run, so results can be compared between runs.
    std::mt19937 rng(7);
    // The largest offset is kFileSize - record - 1, so a record never runs past the end of the
    // file. The sequential product is taken in 64 bits before the modulo; with Run's counts it
    // does not wrap round: for 4096 bytes the last offset is 511 * 4096 = 2,093,056.
    for (int i = 0; i < count; ++i)
        v[static_cast<std::size_t>(i)] =
            random
                ? static_cast<std::int32_t>(rng() % (kFileSize - record))
                : static_cast<std::int32_t>((static_cast<std::int64_t>(i) * record) % (kFileSize - record));
    return v;
}

// Multiplying before each addition makes the order of the bytes count: from 0, the bytes 1, 2 give
// 133 and 2, 1 give 263. Overflow wraps, the same on both sides.
std::uint64_t Checksum(const char* buf, int record, std::uint64_t sum) {
    for (int i = 0; i < record; ++i) sum = sum * 131 + static_cast<unsigned char>(buf[i]);
    return sum;
}

// A sequential pass seeks once and then reads or writes record after record;
// a random pass seeks before each record. Both sides do the same.
double PassLayer(bool write, bool random, const std::vector<std::int32_t>& offsets, int record, char* buf,
                 std::uint64_t* sum) {
    // The handle is made before the clock starts and released after it stops; opening and closing
    // are timed, as they are in PassStdio.
    FileHandle h = FileNewHandleAny(Shared().path.c_str(), 0);
    auto t0 = std::chrono::steady_clock::now();
    FileOpen(h, write ? kFileAccessUpdate : kFileAccessRead, nullptr);
    FileSeek(h, offsets.empty() ? 0 : offsets[0], 0);
    for (std::int32_t off : offsets) {
        if (random) FileSeek(h, off, 0);
        if (write) {
            FileWrite(h, buf, record);
        } else {
            FileRead(h, buf, record);
            *sum = Checksum(buf, record, *sum);
        }
    }
    FileClose(h);  // writes back the dirty blocks
    // Stays ahead of t1 together with FileClose, so that the cost of finishing the writes is
    // counted here as fclose is on the other side.
    FileCloseIdle();
    auto t1 = std::chrono::steady_clock::now();
    FileRelease(h);
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

double PassStdio(bool write, bool random, const std::vector<std::int32_t>& offsets, int record, char* buf,
                 std::uint64_t* sum) {
    auto t0 = std::chrono::steady_clock::now();
    // "r+b" updates the file in place; a "w" mode would cut it to nothing and leave later reads
    // without data.
    std::FILE* f = std::fopen(Shared().path.c_str(), write ? "r+b" : "rb");
    if (!f) return 0;
    std::fseek(f, offsets.empty() ? 0 : offsets[0], SEEK_SET);
    for (std::int32_t off : offsets) {
        if (random) std::fseek(f, off, SEEK_SET);
        if (write) {
            benchmark::DoNotOptimize(std::fwrite(buf, 1, static_cast<std::size_t>(record), f));
        } else {
            benchmark::DoNotOptimize(std::fread(buf, 1, static_cast<std::size_t>(record), f));
            *sum = Checksum(buf, record, *sum);
        }
    }
    std::fclose(f);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

void Run(benchmark::State& state, bool random, bool write) {
    int record = static_cast<int>(state.range(0));
    // A sequential pass covers half the file: 65,536 records of 32 bytes, 4,096 of 512 or 512 of
    // 4096.
    int count = random ? 20000 : kFileSize / record / 2;
    std::vector<std::int32_t> offsets = Offsets(random, record, count);
    std::vector<char> buf(static_cast<std::size_t>(record), 'w');
    double layer = 0, stdio = 0;
    std::uint64_t layerSum = 0, stdioSum = 0;
    // Both sums run on over all iterations, so a difference in one pass still shows at the end.
    for (auto _ : state) {
        layer += PassLayer(write, random, offsets, record, buf.data(), &layerSum);
        stdio += PassStdio(write, random, offsets, record, buf.data(), &stdioSum);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["layer_ns"] = layer / n;
    state.counters["stdio_ns"] = stdio / n;
    state.counters["ratio"] = stdio > 0 ? layer / stdio : 0;
    // Only read passes change the sums; in a write run both stay 0.
    if (layerSum != stdioSum) state.SkipWithError("the two sides read different bytes");
}

void BM_SequentialRead(benchmark::State& s) {
    Run(s, false, false);
}
void BM_SequentialWrite(benchmark::State& s) {
    Run(s, false, true);
}
void BM_RandomRead(benchmark::State& s) {
    Run(s, true, false);
}
void BM_RandomWrite(benchmark::State& s) {
    Run(s, true, true);
}
}  // namespace

BENCHMARK(BM_SequentialRead)->Arg(32)->Arg(512)->Arg(4096);
BENCHMARK(BM_SequentialWrite)->Arg(32)->Arg(512)->Arg(4096);
// 20,000 random records of 512 bytes are 10,240,000 bytes, over twice the file, so blocks are
// visited again within a pass.
BENCHMARK(BM_RandomRead)->Arg(32)->Arg(512);
BENCHMARK(BM_RandomWrite)->Arg(32)->Arg(512);
