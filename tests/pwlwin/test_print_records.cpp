// Print records, the shared printer context and the page metrics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_print.h"
#include "tests/pwlwin/test_print_support.h"
#include "tests/pwlwin/win_support.h"

namespace {

// The fixture owns record, so it is freed even when an ASSERT leaves a test early. It may still be
// null, as in the page metric test. TearDown runs before the members are destroyed, while the
// layer and the driver are still there.
struct PrintRecords : ::testing::Test {
    FakePrinterScope printer;
    WinLayer layer;
    PwlPrintRecord* record = nullptr;
    void TearDown() override { pwl_print_free_record(record); }
};

TEST_F(PrintRecords, DefaultPrinterRecordIsValidAndSized) {
    int32_t size = 0;
    record = pwl_print_new_record(&size);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(pwl_print_record_is_valid(record));
    EXPECT_STREQ(pwl_print_device_name(record), "Desk");
    // The reported size covers two blocks: the record itself and the device mode it points to.
    EXPECT_EQ(size, static_cast<int32_t>(sizeof(PwlPrintRecord) + sizeof(PwlDevMode)));
    // Starts with text in it, so the empty result shows that the call wrote to the caller's
    // buffer.
    char name[kPwlPrintFileName] = "junk";
    char* p = name;
    EXPECT_EQ(pwl_print_get_file_name(record, &p), 1);
    EXPECT_STREQ(name, "");
}

TEST_F(PrintRecords, WithoutPrinterThereIsNoRecordContextOrMetric) {
    // From here the fake knows only the PDF device. The next test's scope resets this.
    FakePrinter::get().hasPrinter = false;
    EXPECT_EQ(pwl_print_new_record(), nullptr);
    // Cleared first, so the error state read below can only come from the context request.
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_print_get_dc(nullptr, 1), nullptr);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
    EXPECT_EQ(pwl_attr_get(nullptr, 404), 0);
    // The file device needs no printer.
    record = pwl_print_new_file_record("out.pdf");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(pwl_print_device_name(record), kPwlnPdfDevice);
    EXPECT_STREQ(record->file_name, "out.pdf");
}

TEST_F(PrintRecords, PageMetricAttributesReadTheDefaultPrinter) {
    // The fake's page is 300 high and 400 wide, so 404 gives the height and 405 the width. Both
    // resolutions are 600, so these values do not tell the two axes apart.
    EXPECT_EQ(pwl_attr_get(nullptr, 404), 300);
    EXPECT_EQ(pwl_attr_get(nullptr, 405), 400);
    EXPECT_EQ(pwl_attr_get(nullptr, 406), 600);
    EXPECT_EQ(pwl_attr_get(nullptr, 407), 600);
    // Reading a metric must not leave the shared printer context held.
    EXPECT_EQ(pwl_print_dc_count(), 0);
}

TEST_F(PrintRecords, CopiesCompareEqualUntilASettingChanges) {
    record = pwl_print_new_record();
    ASSERT_NE(record, nullptr);
    PwlPrintRecord* copy = pwl_print_copy_record(record);
    ASSERT_NE(copy, nullptr);
    // Each record has its own device mode. If they shared one, the orientation set on the copy
    // would change both and they would still compare equal.
    EXPECT_NE(copy->dev_mode, record->dev_mode);
    EXPECT_EQ(pwl_print_record_compare(record, copy), 0);
    copy->dev_mode->orientation = 2;
    EXPECT_NE(pwl_print_record_compare(record, copy), 0);
    pwl_print_free_record(copy);
    // A record without a device mode has nothing to copy, so the copy is refused with null.
    PwlPrintRecord empty{};
    EXPECT_EQ(pwl_print_copy_record(&empty), nullptr);
}

TEST_F(PrintRecords, HandlesCarryTheRecordBothWays) {
    PwlPrintRecord empty{};
    PwlPrintHandles h{};
    // A leftover value, so the 0 below shows that the call wrote the field. An empty record still
    // counts as success and gives null handles.
    h.size = 99;
    EXPECT_EQ(pwl_print_record_to_handles(&empty, &h), 1);
    EXPECT_EQ(h.size, 0);
    EXPECT_EQ(h.dev_mode, nullptr);
    EXPECT_EQ(h.dev_names, nullptr);

    record = pwl_print_new_named_record(kPwlnPdfDevice);
    ASSERT_NE(record, nullptr);
    // Changed before the record is turned into handles, so finding 3 at the other end shows that
    // the settings themselves travelled.
    record->dev_mode->copies = 3;
    ASSERT_EQ(pwl_print_record_to_handles(record, &h), 1);
    EXPECT_EQ(h.size, kPwlPrintHandlesSize);
    // Zeroed, so reading from the handles finds no earlier settings in it.
    auto* into = static_cast<PwlPrintRecord*>(std::calloc(1, sizeof(PwlPrintRecord)));
    pwl_print_record_from_handles(&h, into);
    EXPECT_EQ(pwl_print_record_compare(record, into), 0);
    EXPECT_EQ(into->dev_mode->copies, 3);
    EXPECT_STREQ(pwl_print_device_name(into), kPwlnPdfDevice);
    // Reading a record from the handles does not take them over: they remain the caller's to free,
    // separately from the record that was filled.
    pwl_gmem_free(h.dev_mode);
    pwl_gmem_free(h.dev_names);
    pwl_print_free_record(into);
}

TEST_F(PrintRecords, NamesThatDoNotFitAreRefusedAndBadOnesReset) {
    record = pwl_print_new_record();
    ASSERT_NE(record, nullptr);
    std::string longName(800, 'n');
    WinLog::takeCodes();
    // Refused as a whole: the device name is still "Desk" afterwards, so no part of the new names
    // was stored.
    EXPECT_EQ(pwl_print_set_names(record, "drv", longName.c_str(), "port"), 0);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{kPwlErrPrintNamesTooLong});
    EXPECT_STREQ(pwl_print_device_name(record), "Desk");
    // A device name that runs past the area is not valid: validation resets the record.
    std::memset(record->names + 20, 'x', kPwlPrintNameArea - 20);
    // These two bytes hold the offset of the device name, low byte first: 20 + 0 * 256 = 20. That
    // is where the run of x begins, and no terminator follows it inside the area.
    record->names[2] = 20;
    record->names[3] = 0;
    EXPECT_FALSE(pwl_print_record_is_valid(record));
    // Returns 1 when the record had to be reset and 0 when it was already valid, as the second
    // call shows.
    EXPECT_EQ(pwl_print_validate_record(record), 1);
    EXPECT_TRUE(pwl_print_record_is_valid(record));
    EXPECT_STREQ(pwl_print_device_name(record), "Desk");
    EXPECT_EQ(pwl_print_validate_record(record), 0);
    // A file name longer than the field is refused, not cut.
    std::string longPath(300, 'p');
    EXPECT_EQ(pwl_print_set_file_name(record, longPath.c_str()), 0);
    EXPECT_STREQ(record->file_name, "");
    EXPECT_EQ(pwl_print_set_file_name(nullptr, "x"), 0);
}

TEST_F(PrintRecords, SharedContextIsCountedAndKeptWhateverKindIsAsked) {
    record = pwl_print_new_record();
    ASSERT_NE(record, nullptr);
    PwlNdc full = pwl_print_get_dc(record, 0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(pwl_print_get_dc(record, 0), full);
    EXPECT_EQ(pwl_print_get_dc(nullptr, 1), full);  // information-only while a full one is held
    EXPECT_EQ(pwl_print_dc_count(), 3);
    // Three requests need three releases. After two, one holder is left and the context must still
    // exist; the third release deletes it.
    pwl_print_release_dc(full);
    pwl_print_release_dc(full);
    EXPECT_EQ(pwl_print_dc_count(), 1);
    EXPECT_TRUE(pwl_gdi_drv()->is_dc(full));
    pwl_print_release_dc(full);
    EXPECT_EQ(pwl_print_dc_count(), 0);
    EXPECT_FALSE(pwl_gdi_drv()->is_dc(full));
    pwl_print_release_dc(full);  // nothing held: nothing happens
    EXPECT_EQ(pwl_print_dc_count(), 0);
    // A new context is made afresh.
    PwlNdc again = pwl_print_get_dc(record, 1);
    ASSERT_NE(again, nullptr);
    pwl_print_release_dc(again);
}

TEST_F(PrintRecords, EscapeGivesPageMetricsInItsOrder) {
    record = pwl_print_new_record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(
        pwl_app_escape(4000, reinterpret_cast<PwlAttrValue>(record), nullptr, nullptr, nullptr, nullptr), 1);
    int32_t h = 0, w = 0, dy = 0, dx = 0;
    // Changed after the record was made. The 300 read below shows that the metrics come from the
    // printer at the time of the call, not from values kept in the record.
    FakePrinter::get().dpi = 300;
    EXPECT_EQ(pwl_app_escape(4000, reinterpret_cast<PwlAttrValue>(record), &h, &w, &dy, &dx), 1);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(dy, 300);
    EXPECT_EQ(dx, 300);
    // An unknown escape code gives 0, whereas 4000 gives 1 even when every output pointer is null.
    EXPECT_EQ(pwl_app_escape(4999, 0, &h, nullptr, nullptr, nullptr), 0);
}

}  // namespace
