#pragma once
// Tables of numbers for the theme tests, made by statements in the test's
// private folder, and themes over them as the Shade statement makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "kestrel/expr.h"
#include "tables/opentables.h"
#include "tests/support/runtext.h"
#include "themes/theme.h"

// A table `name` with one float column V (and a second one W) holding the values.
inline TableRec* ThemeTestTable(const std::string& name, const std::vector<double>& v,
                                const std::vector<double>& w = {}) {
    std::string text = "Create Table " + name + " (V Float, W Float) File \"" + name + ".tab\"\n";
    for (std::size_t i = 0; i < v.size(); ++i) {
        char row[128];
        std::snprintf(row, sizeof row, "Insert Into %s (V, W) Values (%.17g, %.17g)\n", name.c_str(), v[i],
                      i < w.size() ? w[i] : 0.0);
        text += row;
    }
    if (!RunText(text)) return nullptr;
    return FindTableByName(name.c_str());
}

// Binds `expr` over the table into the theme's first slot (more slots with more texts).
inline bool ThemeTestBind(ThemeRec* t, TableRec* table, const std::vector<std::string>& exprs) {
    ThmSetTable(t, table);
    std::vector<MemHandle> codes;
    std::vector<const char*> texts;
    for (const std::string& e : exprs) {
        MemHandle code = nullptr;
        if (!CompileExpressionText(e.c_str(), &code, nullptr)) return false;
        codes.push_back(code);
        texts.push_back(e.c_str());
    }
    const bool ok = ThmBindExpressions(t, codes.data(), texts.data(), static_cast<int>(codes.size())) != 0;
    for (MemHandle& c : codes)
        if (c) FreeExprCode(&c);
    return ok;
}

struct ThemeHolder {
    ThemeRec* t = nullptr;
    explicit ThemeHolder(ThemeRec* theme) : t(theme) {}
    ~ThemeHolder() { ThmFreeHandle(&t); }
    ThemeHolder(const ThemeHolder&) = delete;
    ThemeHolder& operator=(const ThemeHolder&) = delete;
    ThemeRec* operator->() const { return t; }
};
