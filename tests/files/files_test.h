#pragma once
// Shared helpers of the file-services tests.
#include <gtest/gtest.h>

#include <string>

#include "core/file.h"

// A fresh folder for one test (under the test program's temporary folder),
// with a trailing '/'.
std::string FilesTestDir(const std::string& name);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// Sets "MaxFiles" in the settings and makes the layer read it again.
void SetMaxFiles(int n);
// Releases every handle a test made, so the next test starts clean.
class HandleScope {
  public:
    ~HandleScope();
    FileHandle New(const std::string& path, FileKind kind = 0);

  private:
    std::vector<FileHandle> handles_;
};
