// The attribute table, its defaults and the row routines.
#include <gtest/gtest.h>

#include <set>

#include "pwlwin/src/pwl_sysmetrics.h"
#include "tests/pwlwin/found_support.h"

namespace {
constexpr int S = kPwlAttrAccessStored, SR = kPwlAttrAccessStoredReadOnly, SS = kPwlAttrAccessStoredSetter,
              GR = kPwlAttrAccessGetterReadOnly, GS = kPwlAttrAccessGetterSetter;
constexpr long kMetric = -1000;  // the default is the system metric of the row

struct AttrCase {
    int id;
    int access;
    long value;  // the value after start-up, or kMetric - metric number
};

// Every row, in table order, with its access kind and its value after start-up
// (dialog base units 8 x 16, a 96-dpi desktop, show state 1).
const AttrCase kTable[] = {
    {100, GR, 0xFFFFFF},
    {200, SR, 24},
    {201, SR, 24},
    {202, SR, 24},
    {203, GR, kMetric - kPwlSmHScrollHeight},
    {205, SR, 18},
    {206, SR, 18},
    {204, GR, kMetric - kPwlSmVScrollWidth},
    {505, GR, kMetric - kPwlSmDlgFrameHeight},
    {504, GR, kMetric - kPwlSmDlgFrameWidth},
    {700, S, 0},
    {501, GR, kMetric - kPwlSmFrameHeight},
    {500, GR, kMetric - kPwlSmFrameWidth},
    {408, SR, -1},  // frame width + scroll arrow width, checked below
    {409, SR, -1},  // frame height + caption height
    {703, S, 0},
    {705, S, 0},
    {503, GR, kMetric - kPwlSmBorderHeight},
    {502, GR, kMetric - kPwlSmBorderWidth},
    {101, SR, 1},
    {102, GR, kMetric - kPwlSmMousePresent},
    {208, GR, kMetric - kPwlSmIconHeight},
    {207, GR, kMetric - kPwlSmIconWidth},
    {702, S, 0},
    {701, S, 0},
    {506, GR, kMetric - kPwlSmMenuHeight},
    {601, GR, 0},
    {602, GR, 0},
    {103, SR, 1},
    {404, GR, 0},  // no printer
    {406, GR, 0},
    {407, GR, 0},
    {405, GR, 0},
    {400, GR, kMetric - kPwlSmScreenHeight},
    {402, SR, 96},
    {403, SR, 96},
    {401, GR, kMetric - kPwlSmScreenWidth},
    {300, SR, 0},
    {704, S, 0},
    {301, SR, 0},
    {507, GR, kMetric - kPwlSmCaptionHeight},
    {104, SR, 0},
    {10000, SR, -1},  // the command line, checked in the instance tests
    {10019, S, 0},
    {10004, S, 0},
    {10001, SR, 0x1234},
    {10003, SS, 0},
    {10021, SR, 0},
    {10020, S, 0},
    {10005, S, 0},
    {10006, SS, 0},
    {10014, S, 0},
    {10008, SS, 0},
    {10007, S, 0},
    {10009, S, 0},
    {10010, S, 0},
    {10011, S, 0},
    {10012, S, 131},
    {10013, S, 0},
    {10018, S, 0},
    {10002, SR, 0x99},
    {10017, S, 0},
    {10015, S, 1000},
    {10022, S, 1},
    {10016, S, 0},
    {10023, GS, 7},
    {10024, GR, -1},  // menus in the cache: the window side's count
    {10025, S, 0},
    {10035, S, 0},
    {10026, GS, 0},
    {10027, GS, 0},
    {10030, S, 0},
    {10031, S, 0},
    {10033, S, 0},
    {10034, S, 0},
    {10038, GS, -1},  // the resource library, checked below
    {10039, GS, 0},
    {10042, GS, 0},
    {10028, S, 0},
    {10029, S, 0},
    {10040, S, 0},
    {10041, S, 0},
    {105, S, 0},
    {10050, S, 0},
    {10051, S, 0},
    {10052, S, 0},
    {10043, GS, 0},
    {10044, GS, 0},
    {10045, GS, 0},
    {10053, S, 0},
    {10055, S, 0},
    {10056, S, 0},
    {10057, S, 0},
    {10058, S, 0},
};

TEST(PwlAttributes, TableRowsAccessAndDefaults) {
    static_assert(sizeof kTable / sizeof kTable[0] == kPwlAttrRowCount);
    FoundLayer layer;
    ASSERT_TRUE(layer.inited);
    std::set<int> ids;
    for (int row = 0; row < kPwlAttrRowCount; ++row) {
        const AttrCase& c = kTable[row];
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(ids.insert(c.id).second);
        EXPECT_EQ(pwl_attr_row_id(row), c.id);
        EXPECT_EQ(pwl_attr_row_index(c.id), row);
        EXPECT_EQ(pwl_attr_row_access(row), c.access);
        PwlAttrValue v = pwl_attr_get(nullptr, c.id);
        if (c.value <= kMetric) {
            EXPECT_EQ(v, pwl_sys_metric(static_cast<int>(kMetric - c.value)));
        } else if (c.value >= 0) {
            EXPECT_EQ(v, c.value);
        }
    }
    EXPECT_EQ(pwl_attr_get(nullptr, 408),
              pwl_sys_metric(kPwlSmFrameWidth) + pwl_sys_metric(kPwlSmHScrollArrowWidth));
    EXPECT_EQ(pwl_attr_get(nullptr, 409),
              pwl_sys_metric(kPwlSmFrameHeight) + pwl_sys_metric(kPwlSmCaptionHeight));
    EXPECT_EQ(pwl_attr_get(nullptr, 10038), reinterpret_cast<PwlAttrValue>(pwl_res_get_library()));
    EXPECT_TRUE(FoundLayer::take().empty());
}

TEST(PwlAttributes, ReadOnlyRowsReportAndStoreAllTheSame) {
    FoundLayer layer;
    ASSERT_TRUE(layer.inited);
    pwl_attr_set(nullptr, kPwlAttrTaskWindow, 0x4242);
    EXPECT_EQ(FoundLayer::take(), std::vector<int32_t>{34402});
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrTaskWindow), 0x4242);
    // A getter row keeps answering from its routine.
    pwl_attr_set(nullptr, kPwlAttrMousePresent, 77);
    EXPECT_EQ(FoundLayer::take(), std::vector<int32_t>{34402});
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrMousePresent), pwl_sys_metric(kPwlSmMousePresent));
    // The privileged set writes a read-only row without a report.
    pwl_attr_set_privileged(nullptr, kPwlAttrDpiX, 120);
    EXPECT_TRUE(FoundLayer::take().empty());
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrDpiX), 120);
}

TEST(PwlAttributes, UnknownIdsReportOnEveryPath) {
    FoundLayer layer;
    ASSERT_TRUE(layer.inited);
    for (int32_t id : {999, 0, -1, 65636, 10059}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(pwl_attr_get(nullptr, id), 0);
        pwl_attr_set(nullptr, id, 5);
        pwl_attr_set_privileged(nullptr, id, 5);
        EXPECT_EQ(pwl_attr_get_internal(nullptr, id), 0);
        EXPECT_EQ(FoundLayer::take(), (std::vector<int32_t>{34400, 34400, 34400, 34400}));
    }
    // 65636 is 100 in 16 bits: it must not reach row 100.
    EXPECT_EQ(pwl_attr_get(nullptr, 100), 0xFFFFFF);
}

struct ModeCase {
    int first, second, code;
};

TEST(PwlAttributes, TaskModesExcludeEachOther) {
    const ModeCase cases[] = {
        {10006, 10003, 34407}, {10008, 10003, 34408}, {10003, 10006, 34405},
        {10008, 10006, 34406}, {10003, 10008, 34410}, {10006, 10008, 34409},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        FoundLayer layer;
        ASSERT_TRUE(layer.inited);
        pwl_attr_set(nullptr, c.first, 1);
        EXPECT_TRUE(FoundLayer::take().empty());
        pwl_attr_set(nullptr, c.second, 1);
        EXPECT_EQ(FoundLayer::take(), std::vector<int32_t>{c.code});
        EXPECT_EQ(pwl_attr_get(nullptr, c.first), 1);
        EXPECT_EQ(pwl_attr_get(nullptr, c.second), 1);
        // Setting 0 never reports.
        pwl_attr_set(nullptr, c.second, 0);
        EXPECT_TRUE(FoundLayer::take().empty());
    }
}

TEST(PwlAttributes, RowRoutines) {
    FoundLayer layer;
    ASSERT_TRUE(layer.inited);
    // No device context is lent out, and without a window no warning either.
    pwl_app_get_instance()->last_warning[0] = '\0';
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrWindowDc), 0);
    EXPECT_STREQ(pwl_app_get_instance()->last_warning, "");
    // A pointer that is no layer window has no native handle, and no report.
    int notAWindow = 0;
    EXPECT_EQ(pwl_attr_get(reinterpret_cast<PwlWindow*>(&notAWindow), kPwlAttrNativeHandle), 0);
    EXPECT_EQ(pwl_attr_get(reinterpret_cast<PwlWindow*>(&notAWindow), kPwlAttrWindowDc), 0);
    EXPECT_TRUE(FoundLayer::take().empty());
    // The shared context; a foreign window's override is refused.
    pwl_attr_set(nullptr, kPwlAttrDcOverride, 0x77);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrDcOverride), 0x77);
    pwl_attr_set(reinterpret_cast<PwlWindow*>(&notAWindow), kPwlAttrDcOverride, 0x55);
    EXPECT_EQ(pwl_attr_get(reinterpret_cast<PwlWindow*>(&notAWindow), kPwlAttrDcOverride), 0);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrDcOverride), 0x77);
    // Instance words.
    for (int id : {10027, 10039, 10042, 10043, 10044, 10045}) {
        pwl_attr_set(nullptr, id, id + 1);
        EXPECT_EQ(pwl_attr_get(nullptr, id), id + 1);
    }
    // The resource library can be replaced and put back.
    void* lib = pwl_res_get_library();
    pwl_attr_set(nullptr, kPwlAttrResourceModule, 0);
    EXPECT_EQ(pwl_res_get_library(), nullptr);
    pwl_attr_set(nullptr, kPwlAttrResourceModule, reinterpret_cast<PwlAttrValue>(lib));
    EXPECT_EQ(pwl_res_get_library(), lib);
    // Menu cache capacity.
    pwl_attr_set(nullptr, kPwlAttrMenuCacheCapacity, 5);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrMenuCacheCapacity), 5);
    pwl_attr_set(nullptr, kPwlAttrMenuCacheCapacity, 7);
    EXPECT_TRUE(FoundLayer::take().empty());
}

int gFailSize = 0;
void* FailingAlloc(size_t n) {
    return static_cast<int>(n) == gFailSize ? nullptr : std::malloc(n);
}

TEST(PwlAttributes, StoreThatCannotBeAllocatedIsReported) {
    FoundLayer layer;
    pwlwi_End();
    gFailSize = static_cast<int>(sizeof(PwlAttrValue) * kPwlAttrRowCount);
    layer.record.mem_alloc_fn = FailingAlloc;
    ASSERT_EQ(pwlwi_Begin(&layer.record), 1);
    FoundLayer::take();
    pwl_app_init(&layer.record);
    EXPECT_EQ(FoundLayer::take(), std::vector<int32_t>{34404});
    // Without a store every get gives 0 and nothing crashes.
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrTaskFlags), 0);
    pwl_attr_set(nullptr, kPwlAttrTaskFlags, 3);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrTaskFlags), 0);
}
}  // namespace
