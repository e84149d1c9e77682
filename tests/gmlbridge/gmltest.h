#pragma once
// What the GML library's tests share: the library's heap and error list made
// for one test and gone after it, with Lexibank beside the program as the
// text source (the library's own start does the same from its own folder).
#include <gtest/gtest.h>

#include <string>

#include "core/platform.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/heap.h"

// The built library and its text library, in the program's library folder.
inline std::string GmlLibraryPath(const char* file) {
    return std::string(ProgramLibraryFolder()) + file;
}

class GmlBaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(HeapManager::Create(0, nullptr));
        ASSERT_TRUE(UtilErrorListCreate());
        source_.SetLibraryPath(GmlLibraryPath("libLexibank.so").c_str());
        previous_ = UtilGetTextSource();
        UtilSetTextSource(&source_);
    }
    void TearDown() override {
        UtilSetTextSource(previous_);
        UtilErrorListDestroy();
        HeapManager::Destroy();
    }
    cResourceDLL source_;
    cResourceDLL* previous_ = nullptr;
};
