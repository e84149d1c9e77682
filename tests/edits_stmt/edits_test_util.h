#pragma once
// Helpers of the editing-statement tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/apprec.h"
#include "kestrel/dispatch.h"
#include "kestrel/expr.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "tests/support/testsupport.h"

inline Flag16 RunText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr);
}

// Runs the text in the run mode of compiled programs, its tokens read from
// the text in place of a program's token stream: the file statements are allowed.
inline Flag16 RunAsProgram(const std::string& text) {
    LexBeginText(text.c_str());
    LexSetCompiledReader([] { NextTextToken(); });
    ExprSetCompiledReader([](ExprWork* w) {
        SetRunMode(kRunText);
        Flag16 ok = ExprCompileFromText(w);
        SetRunMode(kRunProgram);
        return ok;
    });
    SetRunMode(kRunProgram);
    Flag16 ok = 1;
    AdvanceToken();
    while (ok && HaveToken()) ok = DispatchStatement();
    SetRunMode(kRunText);
    LexSetCompiledReader(nullptr);
    ExprSetCompiledReader(nullptr);
    return ok;
}

// A statement string literal of a path.
inline std::string Quote(const std::string& path) {
    return "\"" + path + "\"";
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file's bytes as text, "<missing>" when it cannot be read.
inline std::string ReadFileText(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
    return out;
}
