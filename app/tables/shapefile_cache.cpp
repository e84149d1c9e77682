// The objects a shapefile table keeps beside its definition between runs: the
// map and id files, made under a name of their own and renamed into place
// when whole, and a stamp of the shapes they were made from, written last. A
// cache without its stamp (a run killed while it was put in place), or whose
// stamp names other shapes, or whose row addresses do not cover the table's
// rows, is no cache: it is removed and the objects are made again.
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "tables/shapefile.h"

namespace {

constexpr FileKind kCacheMapKind = 5, kCacheIdKind = 6;

// A file beside `path` with another extension, in whatever case it is written.
std::string Beside(const char* path, const char* extension) {
    char out[kPathSize], found[kPathSize];
    StrCopyBounded(out, path, sizeof out);
    PathSetExtension(out, extension);
    if (!PathFileExists(out, kFileKindAnyName) && PathFindCase(out, found, sizeof found))
        StrCopyBounded(out, found, sizeof out);
    return out;
}

std::string OfKind(const char* path, FileKind kind) {
    char out[kPathSize], found[kPathSize];
    PathCopyWithKindExt(out, path, kind);
    if (!PathFileExists(out, kFileKindAnyName) && PathFindCase(out, found, sizeof found))
        StrCopyBounded(out, found, sizeof out);
    return out;
}

std::string StampPath(const char* definitionPath) {
    char out[kPathSize];
    StrCopyBounded(out, definitionPath, sizeof out);
    PathSetExtension(out, ".shc");
    return out;
}

// What the stamp holds: the rows, each source file's size and time, and the
// sizes of the kept files as they were put in place.
std::string StampText(const char* definitionPath, const char* shapefilePath, std::int32_t rows) {
    std::string text = "rows " + std::to_string(rows);
    auto add = [&](const char* name, const std::string& path, bool withTime) {
        struct stat s {};
        if (PathStat(path.c_str(), &s) != 0) return false;
        char part[128];
        if (withTime)
            std::snprintf(part, sizeof part, " %s %" PRIdMAX " %" PRIdMAX ".%09ld", name,
                          static_cast<intmax_t>(s.st_size), static_cast<intmax_t>(s.st_mtim.tv_sec),
                          static_cast<long>(s.st_mtim.tv_nsec));
        else
            std::snprintf(part, sizeof part, " %s %" PRIdMAX, name, static_cast<intmax_t>(s.st_size));
        text += part;
        return true;
    };
    if (!add("shp", Beside(shapefilePath, ".shp"), true) ||
        !add("shx", Beside(shapefilePath, ".shx"), true) ||
        !add("map", OfKind(definitionPath, kCacheMapKind), false) ||
        !add("id", OfKind(definitionPath, kCacheIdKind), false))
        return {};
    return text + "\n";
}

std::string ReadSmallFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    char buffer[512];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    return std::string(buffer, n);
}

}  // namespace

std::string ShapefileCacheWorkPath(const char* definitionPath) {
    char out[kPathSize];
    StrCopyBounded(out, definitionPath, sizeof out);
    PathSetExtension(out, "");
    std::size_t n = std::strlen(out);
    while (n > 0 && out[n - 1] == '.') out[--n] = '\0';
    return std::string(out) + "~new";
}

void ShapefileCacheRemove(const char* definitionPath) {
    const std::string work = ShapefileCacheWorkPath(definitionPath);
    // The stamp first: a cache that is half removed is no cache.
    PathRemove(StampPath(definitionPath).c_str());
    for (const char* path : {definitionPath, work.c_str()})
        for (FileKind kind : {kCacheMapKind, kCacheIdKind}) PathRemove(OfKind(path, kind).c_str());
}

bool ShapefileCacheCurrent(const char* definitionPath, const char* shapefilePath, std::int32_t rows) {
    const std::string stamp = ReadSmallFile(StampPath(definitionPath));
    if (stamp.empty() || stamp != StampText(definitionPath, shapefilePath, rows)) return false;
    // A row address for every row, as the id file is closed with.
    struct stat id {};
    return PathStat(OfKind(definitionPath, kCacheIdKind).c_str(), &id) == 0 &&
           id.st_size == static_cast<off_t>(rows) * 4;
}

bool ShapefileCacheStamp(const char* definitionPath, const char* shapefilePath, std::int32_t rows) {
    const std::string text = StampText(definitionPath, shapefilePath, rows);
    if (text.empty()) return false;
    const std::string stamp = StampPath(definitionPath), work = stamp + ".new";
    FILE* f = std::fopen(work.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    ok = ok && PathRename(work.c_str(), stamp.c_str()) == 0;
    if (!ok) PathRemove(work.c_str());
    return ok;
}
