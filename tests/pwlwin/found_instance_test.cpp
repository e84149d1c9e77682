// Layer instance, start-up handshake, memory entries and the error path.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/pwlwin/found_support.h"

namespace {
// Starts and ends the layer under controlled conditions and checks what it takes from the
// program's start-up record: version, show state, command line and memory functions. Begin comes
// before init and End closes the pair; the fixture runs this sequence itself, so a test that needs
// other record values either passes them to it or ends the layer and starts it again. Reported
// codes gather in the fixture until taken, which empties them for the next check. The global block
// calls are tested with no layer started at all.
struct VersionCase {
    PwlVersionBlock program;
    PwlVersionBlock layer;
    int compatible;
};

TEST(PwlInstance, VersionCompatibility) {
    // Each block is a version followed by the oldest version it accepts. The newer side decides:
    // program 3.3.0 accepting 3.2.0 runs on layer 3.2.0, while 3.3.0 accepting only 3.3.0 does
    // not.
    const VersionCase cases[] = {
        {{3, 2, 0, 3, 2, 0}, {3, 2, 0, 3, 2, 0}, 1},
        {{3, 3, 0, 3, 3, 0}, {3, 2, 0, 3, 2, 0}, 0},  // newer program asks for at least 3.3.0
        {{3, 1, 0, 3, 0, 0}, {3, 2, 0, 3, 2, 0}, 0},  // older than the layer's oldest
        {{3, 3, 0, 3, 2, 0}, {3, 2, 0, 3, 2, 0}, 1},  // newer program that still accepts 3.2.0
        {{3, 1, 5, 3, 0, 0}, {3, 2, 0, 3, 1, 5}, 1},  // older program within the layer's range
        {{3, 2, 1, 3, 2, 1}, {3, 2, 0, 3, 2, 0}, 0},  // revisions count
        {{4, 0, 0, 3, 2, 0}, {3, 2, 0, 3, 2, 0}, 1},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(pwl_version_compatible(&c.program, &c.layer), c.compatible)
            << c.program.major << "." << c.program.minor << "." << c.program.revision;
    }
    // A program that gives no version block is accepted.
    EXPECT_EQ(pwl_version_compatible(nullptr, &kPwlVersion), 0);
}

TEST(PwlInstance, IncompatibleProgramIsRefused) {
    PwlVersionBlock newer{3, 3, 0, 3, 3, 0};
    PwlStartupRecord r{};
    r.version_block = &newer;
    // Begin succeeds even for a refused program, as the versions are compared in init; End is
    // therefore still due after init returns 0.
    ASSERT_EQ(pwlwi_Begin(&r), 1);
    EXPECT_EQ(pwl_app_init(&r), 0);
    pwlwi_End();
    EXPECT_EQ(pwl_app_get_instance(), nullptr);
}

TEST(PwlInstance, ShowStateChoosesTaskFlags) {
    // 131 is the base value; show state 3 adds 4096 (4227), states 2 and 7 add 256 (387), and the
    // others listed add nothing.
    const std::pair<int, int> cases[] = {{3, 4227}, {2, 387}, {7, 387}, {1, 131}, {5, 131}, {0, 131}};
    for (auto [show, flags] : cases) {
        FoundLayer layer(show);
        ASSERT_TRUE(layer.inited);
        EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrTaskFlags), flags) << "show state " << show;
    }
}

TEST(PwlInstance, InitCopiesTheRecord) {
    FoundLayer layer(1, "orvanepro a.kws");
    ASSERT_TRUE(layer.inited);
    PwlInstance* inst = pwl_app_get_instance();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->debug_mode, 2);
    EXPECT_EQ(pwl_app_get_debug_mode(), 2);
    EXPECT_EQ(inst->file_arg_count, 2);
    EXPECT_EQ(inst->first_document, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(pwl_attr_get(nullptr, kPwlAttrCommandLine)),
                 "orvanepro a.kws");
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrInstance), 0x1234);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrPrevInstance), 0x99);
    EXPECT_EQ(pwl_app_reserved(), 0);
    EXPECT_TRUE(FoundLayer::take().empty());
}

int gAllocs = 0, gFrees = 0;
void* CountingAlloc(size_t n) {
    ++gAllocs;
    return std::malloc(n);
}
void CountingFree(void* p) {
    // Frees of null are not counted, so the two counters match exactly when each block obtained
    // was given back.
    if (p) ++gFrees;
    std::free(p);
}
int32_t Call4(void* f, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return reinterpret_cast<int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t)>(f)(a, b, c, d);
}
int32_t Sum4(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    // Each argument has its own decimal place, so a swapped or lost one changes the sum: 1, 2, 3,
    // 4 gives 4321.
    return static_cast<int32_t>(a + 10 * b + 100 * c + 1000 * d);
}

TEST(PwlInstance, MemoryGoesThroughTheProgramsFunctions) {
    gAllocs = gFrees = 0;
    {
        // The inner block ends the fixture's life before the counters are compared, so that what
        // its teardown frees is counted too.
        FoundLayer layer;
        layer.record.mem_alloc_fn = CountingAlloc;
        layer.record.mem_free_fn = CountingFree;
        layer.record.call4 = Call4;
        // The fixture has already started the layer with its own functions; only a new begin and
        // init bring the replaced ones into use.
        pwlwi_End();
        ASSERT_EQ(pwlwi_Begin(&layer.record), 1);
        ASSERT_EQ(pwl_app_init(&layer.record), 1);
        int before = gAllocs;
        void* p = pwl_mem_alloc(10);
        EXPECT_EQ(gAllocs, before + 1);
        pwl_mem_free(p);
        auto* z = static_cast<unsigned char*>(pwl_mem_alloc_zeroed(16));
        ASSERT_NE(z, nullptr);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(z[i], 0);
        pwl_mem_free(z);
        EXPECT_EQ(pwl_app_call4(reinterpret_cast<void*>(Sum4), 1, 2, 3, 4), 4321);
    }
    // The instance itself and the attribute store came from the program's allocator too.
    EXPECT_EQ(gAllocs, gFrees);
}

TEST(PwlInstance, GlobalBlocks) {
    void* h = pwl_gmem_alloc(8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(pwl_gmem_size(h), 8u);
    auto* p = static_cast<char*>(pwl_gmem_lock(h));
    ASSERT_NE(p, nullptr);
    std::strcpy(p, "abc");
    EXPECT_EQ(pwl_gmem_unlock(h), 1);
    // The handle is taken anew from the result, since growing a block may move it; the contents
    // must survive.
    h = pwl_gmem_realloc(h, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(pwl_gmem_size(h), 100u);
    // This lock and the one on the next line are both held, so two unlocks are needed: the first
    // answers 0, the last 1.
    EXPECT_STREQ(static_cast<char*>(pwl_gmem_lock(h)), "abc");
    EXPECT_EQ(pwl_gmem_lock(h) != nullptr, true);
    EXPECT_EQ(pwl_gmem_unlock(h), 0);  // still locked once
    EXPECT_EQ(pwl_gmem_unlock(h), 1);
    EXPECT_EQ(pwl_gmem_free(h), 1);
    // A freed or foreign handle is refused, not touched.
    EXPECT_EQ(pwl_gmem_free(h), 0);
    int local = 0;
    EXPECT_EQ(pwl_gmem_free(&local), 0);
    EXPECT_EQ(pwl_gmem_lock(&local), nullptr);
    EXPECT_EQ(pwl_gmem_size(nullptr), 0u);
}

TEST(PwlErrors, ReportIfAndSoftState) {
    FoundLayer layer;
    ASSERT_TRUE(layer.inited);
    pwl_err_report_if(0, 34400);
    EXPECT_TRUE(FoundLayer::take().empty());
    pwl_err_report_if(1, 34400);
    EXPECT_EQ(FoundLayer::take(), std::vector<int32_t>{34400});
    pwl_err_set_state(5);
    EXPECT_EQ(pwl_err_get_state(), 5);
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_err_get_state(), 0);
}

int gFatalHookCalls = 0;
void FatalHook() {
    ++gFatalHookCalls;
}

TEST(PwlErrors, FailedAssertionShowsTheFatalBoxAndUnwinds) {
    FoundLayer layer;
    ASSERT_TRUE(layer.inited);
    gFatalHookCalls = 0;
    pwl_attr_set(nullptr, kPwlAttrFatalHook, reinterpret_cast<PwlAttrValue>(FatalHook));
    pwl_assert(1, "x.cpp", 3);  // returns at once
    // Stays false as long as both failing assertions leave by exception, and so serves both try
    // blocks.
    bool returned = false;
    try {
        pwl_assert(0, "pwl_win.c", 412);
        returned = true;
    } catch (const PwlUnwind& u) {
        EXPECT_EQ(u.value, 1);
    }
    EXPECT_FALSE(returned);
    EXPECT_STREQ(pwl_app_get_instance()->fatal_message, "Assertion failed: file pwl_win.c, line 412");
    // One call: the assertion that held before did not reach the hook.
    EXPECT_EQ(gFatalHookCalls, 1);
    try {
        pwl_assert_text("no window", 0, "a.c", 7);
        returned = true;
    } catch (const PwlUnwind&) {
    }
    EXPECT_FALSE(returned);
    EXPECT_STREQ(pwl_app_get_instance()->fatal_message, "Assertion failed: file a.c, line 7, no window");
}
}  // namespace
