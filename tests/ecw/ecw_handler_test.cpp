// The ECW handler's entry points and preference exports, loaded by name as
// the raster engine and the handler's callers load it, with a host of the
// test's own over the settings store: the names it claims, the output of a
// draw, a row asked twice, the preference table's rules.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "platform/registry/registry.h"
#include "tests/ecw/ecw_util.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Each entry is one box as "title: text", in the order shown. The list is shared by the whole
// program, so a test that counts entries has to clear it first.
std::vector<std::string> gEcwBoxes;

// Stands in for a message box: the text is kept for the test to check and nothing waits for a
// user. A null title or text is stored as empty, since a std::string must not be built from a null
// pointer.
std::int32_t EcwTestBox(const char* text, const char* title, std::int32_t) {
    gEcwBoxes.push_back(std::string(title ? title : "") + ": " + (text ? text : ""));
    return 1;
}

// Returns the full length of the stored value, or -1 when there is none, and sets the type only on
// success. At most `size` bytes are copied, so a return above `size` means the value was cut: a
// 6-byte value read into 4 bytes copies 4 and returns 6. `size` must not be negative, as the cast
// would turn it into a huge limit.
std::int32_t EcwTestRead(const char* root, const char* key, const char* name, void* buffer, std::int32_t size,
                         std::int32_t* type) {
    RegValue v;
    if (!RegStoreGet(std::string(root) + "\\" + key, name, &v)) return -1;
    *type = v.type;
    std::memcpy(buffer, v.data.data(), std::min<std::size_t>(v.data.size(), static_cast<std::size_t>(size)));
    return static_cast<std::int32_t>(v.data.size());
}

std::int32_t EcwTestWrite(const char* root, const char* key, const char* name, const void* data,
                          std::int32_t size, std::int32_t type) {
    const std::string path = std::string(root) + "\\" + key;
    // A null name asks only for the key itself. An existing key counts as success and is not
    // created again.
    if (!name) return RegStoreKeyExists(path) || RegStoreCreateKey(path);
    RegValue v;
    v.type = static_cast<RegValueType>(type);
    // Copied by length, not up to a zero byte, so binary data and a text's closing zero are kept
    // as given.
    v.data.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    return RegStoreSet(path, name, v);
}

// The entries are positional and must follow the order of RasterHandlerHost, the struct's own size
// first. The handler is given this object's address, so it lives at namespace scope and outlasts
// every loaded module.
const RasterHandlerHost kEcwTestHost = {sizeof(RasterHandlerHost), EcwTestBox, EcwTestRead, nullptr,
                                        EcwTestWrite};

// Keeps the handler loaded for the length of one test. Members are initialised in the order
// declared, so `module` has to stay above `table`, which is looked up in it. Everything fetched
// through At or Named points into the module and is dead once this object is gone.
struct EcwPlugin {
    void* module = dlopen(ORV_ECW_HANDLER, RTLD_NOW | RTLD_LOCAL);
    // Stays null when the module or the export cannot be found. At reads through it unchecked, so
    // each test asserts on it before the first call.
    const RasterHandlerOrdinalTable* table =
        module ? static_cast<const RasterHandlerOrdinalTable*>(dlsym(module, RH_NAME_ORDINALS)) : nullptr;
    // The boxes are emptied before the load call, so that a message raised while loading still
    // counts for this test.
    EcwPlugin() {
        gEcwBoxes.clear();
        if (auto load = module ? reinterpret_cast<RH_LoadFn>(dlsym(module, RH_NAME_LOAD)) : nullptr)
            load(&kEcwTestHost);
    }
    ~EcwPlugin() {
        // The unload function is code inside the module and so has to run before dlclose.
        if (auto unload = module ? reinterpret_cast<RH_UnloadFn>(dlsym(module, RH_NAME_UNLOAD)) : nullptr)
            unload();
        if (module) dlclose(module);
    }
    // Ordinals count from the table's base: with a base of 1, ordinal 3 is entries[2]. The caller
    // must pass an ordinal the table holds and the function's exact type, as the cast checks
    // neither.
    template <typename F>
    F At(std::uint32_t ordinal) const {
        return reinterpret_cast<F>(table->entries[ordinal - table->base]);
    }
    template <typename F>
    F Named(const char* name) const {
        return reinterpret_cast<F>(dlsym(module, name));
    }
};

}  // namespace

// Gives each test a settings store of its own, named through ORVANE_REGISTRY, and puts the former
// path back afterwards.
class EcwHandler : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = OrvTestFolder("ecw_" +
                                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        store_ = folder_ + "/settings.reg";
        // A store left by an earlier run would hide the defaults that the preference test expects.
        std::remove(store_.c_str());
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned.
        old_ = std::getenv("ORVANE_REGISTRY") ? std::getenv("ORVANE_REGISTRY") : "";
        setenv("ORVANE_REGISTRY", store_.c_str(), 1);
        // The reset follows the change of the variable, here and in TearDown; the other way round
        // it would still see the former path.
        RegStoreReset();
    }
    void TearDown() override {
        setenv("ORVANE_REGISTRY", old_.c_str(), 1);
        RegStoreReset();
    }
    std::string folder_, store_, old_;
};

TEST_F(EcwHandler, ClaimsEcwAndLinkNamesInAnyCaseAndNothingElse) {
    ORV_REQUIRE_OPJ();
    EcwPlugin p;
    ASSERT_NE(p.table, nullptr) << dlerror();
    RasterHandlerIdentity id{};
    ASSERT_EQ(p.At<RH_IdentifyFn>(kRhOrdinalIdentify)(&id), 1);
    EXPECT_EQ(id.kind, 1);
    EXPECT_STREQ(id.fileName, "ecwhandler.rhl");
    EXPECT_STREQ(id.description, "Native ECW Handler");
    EXPECT_EQ(id.extensionCount, 2);
    EXPECT_STREQ(id.extensions[1], "url");
    std::string why;
    ASSERT_TRUE(ecwtest::MakeJp2(folder_, "pic", 64, 48, &why)) << why;
    auto isFormat = p.At<RH_IsFormatFn>(kRhOrdinalIsFormat);
    const std::string jp2 = ReadTextFile(folder_ + "/pic.jp2");
    // The extension decides, not the content: f.jp2 holds the same picture as a.EcW and is
    // refused, and in e.ecw.bak only the last extension counts. A link must also hold some text,
    // so the empty g.url is refused.
    struct Case {
        const char* name;
        const char* content;  // null: the picture
        int claimed;
    } cases[] = {
        {"a.EcW", nullptr, 1},     {"b.ecw", nullptr, 1},
        {"c.uRl", "pic.jp2", 1},   {"d.URL", "pic.jp2\n\n", 1},
        {"e.ecw.bak", nullptr, 0}, {"f.jp2", nullptr, 0},
        {"g.url", "", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteTextFile(folder_ + "/" + c.name, c.content ? c.content : jp2));
        EXPECT_EQ(isFormat((folder_ + "/" + c.name).c_str()), c.claimed) << c.name;
    }
    EXPECT_EQ(isFormat((folder_ + "/missing.url").c_str()), 0);
    ASSERT_FALSE(gEcwBoxes.empty());
    EXPECT_TRUE(TextHas(gEcwBoxes.back(), "Error: ReadUrlFromFile: url file '")) << gEcwBoxes.back();
}

// One open record serves all four draws, each closed by EndDraw before the next begins, so state
// left over from one draw would show in the next.
TEST_F(EcwHandler, ADrawsOutputAndARowAskedTwice) {
    ORV_REQUIRE_OPJ();
    EcwPlugin p;
    ASSERT_NE(p.table, nullptr) << dlerror();
    std::string why;
    ASSERT_TRUE(ecwtest::MakeJp2(folder_, "pic", 250, 120, &why)) << why;
    ASSERT_TRUE(WriteTextFile(folder_ + "/pic.url", folder_ + "/pic.jp2"));
    RasterHandlerRecord r{};
    ASSERT_EQ(p.At<RH_OpenFn>(kRhOrdinalOpen)(&r, (folder_ + "/pic.url").c_str(), 9), 1);
    EXPECT_EQ(r.openValue, 0u);
    EXPECT_STREQ(r.fileName, (folder_ + "/pic.jp2").c_str()) << "the address the link names";
    EXPECT_EQ(r.width, 250);
    const auto* g = static_cast<const GeoRegistrationPacked*>(r.geoRegistration);
    ASSERT_NE(g, nullptr);
    // The packed record's fields lie unaligned: read by value.
    const std::uint32_t size = g->size;
    const std::int32_t code = g->code;
    // EXPECT_EQ takes its arguments by reference, which a packed field cannot be bound to; hence
    // the two copies.
    EXPECT_EQ(size, 293u);
    EXPECT_EQ(code, 1);
    // For zooms other than 1 the output is the source divided by the zoom: 250 / 2.5 = 100 and 120
    // / 2.5 = 48, while 250 / 0.5 = 500 is capped at the source's 250. The zoom 1 outputs are
    // deliberately of other sizes, to show that they are ignored.
    struct Case {
        int monitor;
        double zoom;
        RasterHandlerRect output;
        std::int32_t width;
    } cases[] = {
        {0, 1.0, {0, 0, 50, 20}, 250},   // zoom 1: the source's own size, whatever the output says
        {0, 2.5, {0, 0, 100, 48}, 100},  // else the smaller of output and source
        {0, 0.5, {0, 0, 500, 240}, 250},
        {1, 1.0, {0, 0, 9, 9}, 250},  // monitored: views of 100, 100 and 50
    };
    const RasterHandlerRect source{0, 0, 250, 120};
    for (const Case& c : cases) {
        auto setInt = p.Named<void (*)(std::int32_t, std::int32_t)>("VantelSetIntPref");
        // Set in every round, before StartDraw, because the preference is stored and would
        // otherwise carry over from the case before.
        setInt(29, c.monitor);
        std::int32_t width = 0;
        ASSERT_EQ(p.At<RH_StartDrawFn>(kRhOrdinalStartDraw)(&r, &c.output, &source, c.zoom, &width), 1);
        EXPECT_EQ(width, c.width) << c.zoom;
        void* line = nullptr;
        std::int16_t flag = -1;
        std::vector<std::uint8_t> first;
        ASSERT_EQ(p.At<RH_GetLineFn>(kRhOrdinalGetLine)(&r, 0, &line, &flag), 1);
        // The first line is copied, at three bytes a pixel, because the next GetLine may hand out
        // the same memory; comparing the pointers' contents would then compare a line with itself.
        first.assign(static_cast<std::uint8_t*>(line), static_cast<std::uint8_t*>(line) + width * 3);
        EXPECT_EQ(flag, 0);
        // The same row again: the same line, and the next row is then the second line.
        ASSERT_EQ(p.At<RH_GetLineFn>(kRhOrdinalGetLine)(&r, 0, &line, &flag), 1);
        EXPECT_EQ(0, std::memcmp(line, first.data(), first.size()));
        ASSERT_EQ(p.At<RH_GetLineFn>(kRhOrdinalGetLine)(&r, 1, &line, &flag), 1);
        const auto* px = static_cast<const std::uint8_t*>(line);
        // Only at full width does an output pixel match one source pixel, so exact colours are
        // checked there alone. In the monitored draw pixel 249 ends the last view (200 to 249) and
        // pixel 120 lies in the second (100 to 199), so a view placed wrongly shows up.
        if (c.width == 250) {
            unsigned char want[3];
            ecwtest::Colour(249, 1, 250, 120, want);
            EXPECT_EQ(px[249 * 3], want[0]) << c.zoom << " monitor " << c.monitor;
            EXPECT_EQ(px[249 * 3 + 1], want[1]) << "row 1, not row 2";
            EXPECT_EQ(px[120 * 3 + 2], 200)
                << "the left half's blue, zoom " << c.zoom << " monitor " << c.monitor;
        }
        EXPECT_EQ(p.At<RH_EndDrawFn>(kRhOrdinalEndDraw)(&r), 1);
    }
    // Close frees the caller from both pointers by nulling them; `g` must not be read after this.
    EXPECT_EQ(p.At<RH_CloseFn>(kRhOrdinalClose)(&r), 1);
    EXPECT_EQ(r.handlerState, nullptr);
    EXPECT_EQ(r.geoRegistration, nullptr);
    EXPECT_EQ(p.At<RH_CloseFn>(kRhOrdinalClose)(nullptr), 1);
    // A failed open leaves no state.
    RasterHandlerRecord failed{};
    EXPECT_EQ(p.At<RH_OpenFn>(kRhOrdinalOpen)(&failed, (folder_ + "/none.ecw").c_str(), 0), 0);
    // The error code is compared in the low byte only; the higher bits are masked off.
    EXPECT_EQ(failed.lastError & 0xFF, kRasterErrNoReader);
    EXPECT_EQ(failed.handlerState, nullptr);
    EXPECT_EQ(p.At<RH_CloseFn>(kRhOrdinalClose)(&failed), 1);
}

// The order matters: defaults are read first, while the store is still empty, and only then are
// values set and read back.
TEST_F(EcwHandler, PreferencesFollowTheirTableAndRules) {
    EcwPlugin p;
    ASSERT_NE(p.table, nullptr) << dlerror();
    auto getInt = p.Named<std::int32_t (*)(std::int32_t)>("VantelGetIntPref");
    auto getString = p.Named<char* (*)(std::int32_t, char*)>("VantelGetStringPref");
    auto setInt = p.Named<void (*)(std::int32_t, std::int32_t)>("VantelSetIntPref");
    auto setString = p.Named<void (*)(std::int32_t, const char*)>("VantelSetStringPref");
    ASSERT_TRUE(getInt && getString && setInt && setString);
    char buffer[1024] = {};
    // Defaults, stored as texts once asked for.
    EXPECT_EQ(getInt(30), 1700);
    EXPECT_TRUE(TextHas(ReadTextFile(store_), "\"Monitor Display Size Cutoff\"=\"1700\""))
        << ReadTextFile(store_);
    EXPECT_STREQ(getString(8, buffer), "greyscale");
    setInt(16, 120);
    EXPECT_EQ(getInt(16), 120);
    setString(15, "/data/sets");
    EXPECT_STREQ(getString(15, buffer), "/data/sets");
    EXPECT_TRUE(TextHas(ReadTextFile(store_), "[HKEY_CURRENT_USER\\Software\\ZQT\\Brightfold]"))
        << ReadTextFile(store_);
    // The program's folder, whatever is stored.
    setString(3, "/elsewhere");
    // The path up to its last slash, without the slash: "/opt/app/prog" gives "/opt/app".
    const std::string program = OrvProgramPath().substr(0, OrvProgramPath().rfind('/'));
    EXPECT_STREQ(getString(3, buffer), program.c_str());
    // A folder that does not exist counts as missing: the user's home instead.
    setString(4, (folder_ + "/no/such/folder").c_str());
    EXPECT_STREQ(getString(4, buffer), std::getenv("HOME"));
    // Row 1 lives under the program's own common key.
    EXPECT_STREQ(getString(1, buffer), "1");
    // Nothing in this test sets row 1, so reading it is what put this key in the store.
    EXPECT_TRUE(TextHas(ReadTextFile(store_), "[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]"));
    // An unknown key opens no key: told, with 0 or no text at all.
    gEcwBoxes.clear();
    EXPECT_EQ(getInt(77), 0);
    EXPECT_EQ(getString(77, buffer), nullptr);
    // Exactly one box for each failed call, in call order, which the two indexes below rely on.
    ASSERT_EQ(gEcwBoxes.size(), 2u);
    EXPECT_TRUE(TextHas(gEcwBoxes[0], "Error: VantelGetIntPref(KeyCreate): Error loading preferences"))
        << gEcwBoxes[0];
    EXPECT_TRUE(TextHas(gEcwBoxes[1], "Error: VantelGetStringPref(KeyCreate)")) << gEcwBoxes[1];
}
