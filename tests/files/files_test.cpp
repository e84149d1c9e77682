/*
 * Runs the start-up steps of the file layer around the tests and gives them their common helpers.
 * The byte helpers use the standard library instead of the file layer, so a test can check from
 * outside what the layer did on disk. A HandleScope collects the handles made through it, then
 * closes and releases them when it is destroyed.
 */
#include "tests/files/files_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/charset.h"
#include "core/errors.h"
#include "core/platform.h"
#include "core/registry.h"
#include "core/support.h"
#include "core/tempfile.h"
#include "tests/support/testsupport.h"

namespace {
// The start-up steps of the file services, as the application runs them.
class FilesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        FileCacheInit();
        ASSERT_EQ(CsInit(), 1);
        ASSERT_EQ(TempFolderInit(), 1);
        OsVersionInit();
        StandardFoldersInit();
        ErrClear();
    }
    void TearDown() override {
        FileCloseIdle();
        TempFolderShutdown();
    }
};
::testing::Environment* const gEnv = ::testing::AddGlobalTestEnvironment(new FilesEnvironment);
}  // namespace

std::string FilesTestDir(const std::string& name) {
    std::string dir = OrvTestTempDir() + "/files-" + name + "/";
    std::error_code ec;
    // The error code keeps a failed removal from throwing.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void SetMaxFiles(int n) {
    PrepareRegistryWrite(kRegRootLocalMachine, kRegCommonKey, nullptr, n, "MaxFiles", kRegWriteNumber);
    // The setting must be written before the reset below, which makes the layer read it again.
    ASSERT_EQ(WriteRegistrySettings(), 1);
    FileResetMaxFiles();
}

HandleScope::~HandleScope() {
    for (FileHandle h : handles_) {
        // A handle without a name is passed over. The others are closed as often as they were
        // opened, then released.
        if (FileGetFileName(h)) {
            while (FileGetOpenCount(h) > 0) FileClose(h);
            FileRelease(h);
        }
    }
    ErrClear();
}

FileHandle HandleScope::New(const std::string& path, FileKind kind) {
    FileHandle h = FileNewHandleAny(path.c_str(), kind);
    // A 0 means that no handle was made, so there is nothing to release.
    if (h) handles_.push_back(h);
    return h;
}
