/*
 * Builds the inputs of table tests and reads results back: column arrays from short definitions,
 * native data files made through the table layer, and whole files as raw bytes. A column array
 * made here belongs to its caller. TestPath puts a bare name in the test's temporary folder, while
 * the file helpers take the full path it returns.
 */
#pragma once
// Small helpers of the table tests: column arrays and files in the test folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/memory.h"
#include "core/strings.h"
#include "tables/dbflayer.h"
#include "tables/tabledriver.h"
#include "tests/support/testsupport.h"
#include "values/value.h"

struct ColDef {
    const char* name;
    int type;
    int width;
    int decimals;
};

// The caller frees the array with ColumnDescsFree, passing the same count. Type, width and
// decimals are narrowed to one byte, so a width of 256 would become 0.
inline ColumnDesc* MakeColumns(const std::vector<ColDef>& defs) {
    ColumnDesc* cols = ColumnDescsAlloc(static_cast<int>(defs.size()));
    for (std::size_t i = 0; i < defs.size(); ++i) {
        StrCopyBounded(cols[i].name, defs[i].name, sizeof cols[i].name);
        cols[i].cell.type = static_cast<std::uint8_t>(defs[i].type);
        cols[i].width = static_cast<std::uint8_t>(defs[i].width);
        cols[i].decimals = static_cast<std::uint8_t>(defs[i].decimals);
    }
    return cols;
}

// A native data file at path with these columns, replacing any file there.
inline void MakeNativeDataFile(const std::string& path, const std::vector<ColDef>& defs) {
    std::remove(path.c_str());
    int n = static_cast<int>(defs.size());
    ColumnDesc* cols = MakeColumns(defs);
    BaseFileRec file{};
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(
        BaseFileCreate(0, path.c_str(), kFileKindAnyName, 0, &file, kDriverNative, n, cols, nullptr, 0));
    BaseFileClose(&file);
    BaseFileFreeStructure(&file, cols);
    if (file.data > 0) FileRelease(file.data);
    ColumnDescsFree(cols, n);
}

inline void SetText(ColumnDesc& c, const char* text) {
    char* t = const_cast<char*>(ValueText(&c.cell));
    ASSERT_NE(nullptr, t);
    // The copy is bounded by the size of the cell's own buffer, not by the column's width.
    MemHandle h = c.cell.ptr;
    StrCopyBounded(t, text, GetHandleSize(&h));
}

inline std::string TestPath(const std::string& name) {
    return OrvTestTempDir() + "/" + name;
}

inline std::string HandlePath(FileHandle h) {
    char path[kPathSize] = {};
    FileGetPath(h, path);
    return path;
}

inline std::vector<unsigned char> ReadAll(const std::string& path) {
    std::vector<unsigned char> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int ch;
    while ((ch = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(ch));
    std::fclose(f);
    return out;
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    // Binary mode writes line ends exactly as given on every platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A dBASE field description.
inline DbfFieldDesc DbfField(const char* name, char type, int width, int decimals = 0) {
    DbfFieldDesc f{};
    // At most ten characters are taken; a longer name is cut.
    std::strncpy(f.name, name, 10);
    f.type = type;
    f.width = static_cast<std::uint8_t>(width);
    f.decimals = static_cast<std::uint8_t>(decimals);
    return f;
}
