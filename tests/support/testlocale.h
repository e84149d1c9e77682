#pragma once
// A locale whose dates and numbers differ from the C locale's (day, month and
// year between dots; a decimal comma), for runs of the program that must tell
// the user's forms from the neutral ones. It is compiled once per test program into its temporary
// folder with localedef (Debian's locales package), so that no run depends
// on the locales the machine has made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

// The folder LOCPATH names, holding de_DE.UTF-8; empty when localedef failed.
inline const std::string& GermanLocaleDir() {
    static const std::string dir = [] {
        const std::string folder = OrvTestFolder("locales");
        const std::string made = folder + "/de_DE.UTF-8";
        if (!std::filesystem::exists(made + "/LC_TIME")) {
            const std::string command = "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0 && !std::filesystem::exists(made + "/LC_TIME"))
                return std::string();
        }
        return folder;
    }();
    return dir;
}

namespace testlocale {
inline bool UseCategory(RunOptions* options, const char* category) {
    const std::string& dir = GermanLocaleDir();
    EXPECT_FALSE(dir.empty()) << "localedef could not make de_DE.UTF-8 (the locales package)";
    if (dir.empty()) return false;
    options->env.push_back({"LOCPATH", dir});
    options->env.push_back({"LC_ALL", ""});
    options->env.push_back({"LANG", ""});
    options->env.push_back({category, "de_DE.UTF-8"});
    return true;
}
}  // namespace testlocale

// Gives a run the dotted dates (LC_TIME only: numbers keep the C form).
// False, with a test failure, when the locale cannot be made.
inline bool UseDottedDates(RunOptions* options) {
    return testlocale::UseCategory(options, "LC_TIME");
}
// Gives a run that locale's numbers instead (a decimal comma, thousands
// grouped by dots; LC_NUMERIC only).
inline bool UseCommaNumbers(RunOptions* options) {
    return testlocale::UseCategory(options, "LC_NUMERIC");
}
