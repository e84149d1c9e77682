// Attribute rows that answer per window, with real layer windows.
#include <gtest/gtest.h>

#include "tests/pwlwin/win_support.h"

namespace {
TEST(PwlAttributesOfWindows, NativeHandleDcAndOverride) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* a = WinLayer::doc("a");
    PwlWindow* b = WinLayer::doc("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(pwl_attr_get(a, kPwlAttrNativeHandle), 0);
    EXPECT_EQ(pwl_attr_get(a, kPwlAttrNativeHandle), reinterpret_cast<PwlAttrValue>(pwl_win_native_of(a)));
    EXPECT_NE(pwl_attr_get(a, kPwlAttrNativeHandle), pwl_attr_get(b, kPwlAttrNativeHandle));

    // A layer window's device context is refused with a warning.
    pwl_app_get_instance()->last_warning[0] = '\0';
    EXPECT_EQ(pwl_attr_get(a, kPwlAttrWindowDc), 0);
    EXPECT_STREQ(pwl_app_get_instance()->last_warning, "Forbidden call to pwlw_get_hdc().");

    // The override context of one window leaves the others and the shared one alone.
    pwl_attr_set(nullptr, kPwlAttrDcOverride, 0x10);
    pwl_attr_set(a, kPwlAttrDcOverride, 0x20);
    EXPECT_EQ(pwl_attr_get(a, kPwlAttrDcOverride), 0x20);
    EXPECT_EQ(pwl_attr_get(b, kPwlAttrDcOverride), 0);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrDcOverride), 0x10);

    // A destroyed window answers nothing, without a crash.
    pwl_win_destroy(a);
    EXPECT_EQ(pwl_attr_get(a, kPwlAttrNativeHandle), 0);
    EXPECT_EQ(pwl_attr_get(a, kPwlAttrDcOverride), 0);
    EXPECT_TRUE(WinLog::takeCodes().empty());
}
}  // namespace
