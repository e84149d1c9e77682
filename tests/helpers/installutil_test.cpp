// The installer's helpers (libOVInstallUtil.so) through their exports, loaded
// by name as the installer would.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "tests/helpers/helpers_util.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {
using GetTimeFn = void (*)(std::int32_t*);
using CreateDwFn = std::int32_t (*)(const char*, const char*, std::int32_t);

// Opens the installer's helper library and calls two of its C exports through function pointers,
// one for the time and one that writes a number into the settings store. InstallUtil ties the
// library to a test's scope, so its pointers are good only while the object lives; a failed load
// leaves them null, which the tests assert on first.
struct InstallUtil {
    // Members are initialised in the order declared, so the handle must stay ahead of the two
    // pointers looked up through it.
    void* library = dlopen(ORV_INSTALLUTIL_PATH, RTLD_NOW | RTLD_LOCAL);
    GetTimeFn getTime = library ? reinterpret_cast<GetTimeFn>(dlsym(library, "OVGetTime")) : nullptr;
    CreateDwFn createDw =
        library ? reinterpret_cast<CreateDwFn>(dlsym(library, "OVCreateRegUserDwValue")) : nullptr;
    ~InstallUtil() {
        if (library) dlclose(library);
    }
};
}  // namespace

TEST(InstallHelpers, TheClockInSecondsSince1970) {
    InstallUtil lib;
    ASSERT_NE(lib.getTime, nullptr) << dlerror();
    lib.getTime(nullptr);  // ignored
    std::int32_t t = 0;
    std::int32_t before = static_cast<std::int32_t>(std::time(nullptr));
    lib.getTime(&t);
    EXPECT_GE(t, before);
    // Five seconds of leeway for a slow machine.
    EXPECT_LE(t, before + 5);
}

TEST(InstallHelpers, ANumberIsWrittenUnderTheUsersKeyWithEveryMissingLevel) {
    InstallUtil lib;
    ASSERT_NE(lib.createDw, nullptr) << dlerror();
    std::string store = OrvTestFolder("installutil") + "/settings.reg";
    // Only the upper key exists, so the first write has to add two levels, Setup and Steps.
    WriteTextFile(store, "[HKEY_CURRENT_USER\\Software\\Orvane]\n\"Seen\"=\"text before\"\n");
    ScopedEnv env("ORVANE_REGISTRY", store.c_str());
    ASSERT_EQ(lib.createDw("Software\\Orvane\\Setup\\Steps", "Done", 42), 1);
    ASSERT_EQ(lib.createDw("Software\\Orvane", "Seen", -1), 1) << "a text value becomes a number";
    std::string text = ReadTextFile(store);
    EXPECT_TRUE(TextHas(text, "[HKEY_CURRENT_USER\\Software\\Orvane\\Setup]")) << text;
    EXPECT_TRUE(TextHas(text, "[HKEY_CURRENT_USER\\Software\\Orvane\\Setup\\Steps]\n\"Done\"=dword:0000002a"))
        << text;
    // -1 is stored as its 32-bit pattern, just as 42 became 0000002a.
    EXPECT_TRUE(TextHas(text, "\"Seen\"=dword:ffffffff")) << text;
    EXPECT_FALSE(TextHas(text, "text before")) << text;

    // A store that cannot be written: nothing is written and the answer is 0.
    std::string blocked = OrvTestFolder("installutil") + "/plain-file";
    // A path that goes on below a plain file cannot be opened even by root, whom a read-only mode
    // would not stop.
    WriteTextFile(blocked, "");
    // Saves the value set by env above; the two are undone in reverse order, so the original value
    // returns last.
    ScopedEnv unwritable("ORVANE_REGISTRY", (blocked + "/settings.reg").c_str());
    EXPECT_EQ(lib.createDw("Software\\Orvane", "X", 1), 0);
    EXPECT_EQ(lib.createDw(nullptr, "X", 1), 0);
}
