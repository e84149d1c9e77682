#pragma once
// What the workspace document's tests share: the built GML library loaded by
// name and started, as an outside client loads it, with the document's
// exported functions looked up; and the check of a written document against
// XPath cases with Python's lxml.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gmlbridge/document/ovwdocument.h"
#include "tests/gmlbridge/gmltest.h"
#include "tests/support/testsupport.h"

struct OvwLibrary {
    void* module = nullptr;
    bool started = false;
    GmlUtilTermFn term = nullptr;
    OvwCreateFn create = nullptr;
    OvwDestroyFn destroy = nullptr;
    OvwRetrieveErrorsFn retrieveErrors = nullptr;
    OvwReportErrorsFn reportErrors = nullptr;

    OvwLibrary() {
        module = dlopen(GmlLibraryPath(kGmlBridgeLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) return;
        auto init = reinterpret_cast<GmlInitUtilitiesFn>(dlsym(module, kGmlInitUtilitiesName));
        term = reinterpret_cast<GmlUtilTermFn>(dlsym(module, kGmlUtilTermName));
        create = reinterpret_cast<OvwCreateFn>(dlsym(module, kOvwCreateName));
        destroy = reinterpret_cast<OvwDestroyFn>(dlsym(module, kOvwDestroyName));
        retrieveErrors = reinterpret_cast<OvwRetrieveErrorsFn>(dlsym(module, kOvwRetrieveErrorsName));
        reportErrors = reinterpret_cast<OvwReportErrorsFn>(dlsym(module, kOvwReportErrorsName));
        started = init && term && init(kGmlBridgeLibrary, false, nullptr);
    }
    ~OvwLibrary() {
        if (started) term();
        if (module) dlclose(module);
    }
    bool Ready() const { return started && create && destroy && retrieveErrors && reportErrors; }
    OvwLibrary(const OvwLibrary&) = delete;
    OvwLibrary& operator=(const OvwLibrary&) = delete;
};

// Cases written one a line as EXPECTED <- XPATH, with each $name replaced by
// its path (the longer names first).
inline std::string OvwCases(std::string text, std::vector<std::pair<std::string, std::string>> names) {
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [name, value] : names)
        for (std::size_t at = 0; (at = text.find("$" + name, at)) != std::string::npos; at += value.size())
            text.replace(at, name.size() + 1, value);
    return text;
}

// "ok" when every case holds of the document, else the cases that do not.
inline std::string OvwCheckCases(const std::string& document, const std::string& cases) {
    const std::string path = document + ".cases";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return "cannot write " + path;
    std::fputs(cases.c_str(), f);
    std::fclose(f);
    std::string out = OrvTestShellOutput("/usr/bin/python3 " ORV_GML_TEST_SCRIPTS "/ovw_xpath.py '" +
                                         document + "' '" + path + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}
