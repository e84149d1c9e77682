// The column list of interactive imports driven as a user would: picking a
// column, changing it, the limits of widths and decimals, names refused, and
// Cancel leaving the columns alone.
#include "dialogs/columndlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/strings.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tests/pwlwin/win_support.h"
#include "tests/support/testsupport.h"

namespace {

// The table engine's type codes the dialog is given.
enum : std::uint8_t { kChar = 1, kDecimal = 2, kInteger = 3, kDate = 5 };

std::function<void(PwlWindow*)> gAct;
void Driver(PwlWindow* dialog, void*) {
    if (gAct) gAct(dialog);
}

std::string Field(PwlWindow* dialog, int id) {
    char text[64] = "";
    pwl_win_get_title(pwl_ctl_get(dialog, id), text, sizeof text);
    return text;
}

void Event(PwlWindow* dialog, int id, int type) {
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<int16_t>(id);
    e.control.type = static_cast<int16_t>(type);
    pwl_win_dispatch_event(dialog, &e);
}
void Typed(PwlWindow* dialog, int id, const char* text) {
    pwl_win_set_title(pwl_ctl_get(dialog, id), text);
}
// A column chosen in the list, as a click gives it.
void Pick(PwlWindow* dialog, int index) {
    pwl_list_select(pwl_ctl_get(dialog, 4), index, 1);
    Event(dialog, 4, kPwlCtlListBox);
}
// A type chosen in the drop-down list (0 Char, 1 Decimal, 2 Integer, ...).
void PickType(PwlWindow* dialog, int index) {
    pwl_list_select(pwl_ctl_get(dialog, 6), index, 1);
    Event(dialog, 6, kPwlCtlListButton);
}
std::string Line(PwlWindow* dialog, int index) {
    char text[96] = "";
    pwl_list_get_text(pwl_ctl_get(dialog, 4), index, text, sizeof text);
    return text;
}

// Names as the table engine checks them: letters first; "Obj" is reserved.
Flag16 CheckName(const char* name) {
    bool ok = name[0] && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
              !StrEqualNoCase(name, "Obj");
    if (!ok) ReportError(kSevError, kMsgBadColumnName, name);
    return ok ? 1 : 0;
}

class ColumnList : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(layer.ok);
        pwl_dlg_set_test_driver(Driver, nullptr);
        entries = {{"A", kChar, 12, 0}, {"B", kInteger, 0, 0}, {"C", kDate, 0, 0}};
        ErrClear();
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gAct = nullptr;
        ErrClear();
    }
    Flag16 Run() { return ColumnListRun(&entries, types, CheckName); }
    WinLayer layer;
    std::vector<ColumnListEntry> entries;
    const std::vector<ColumnListType> types = {{kChar, "Char", 254, -1},
                                               {kDecimal, "Decimal", 20, 2},
                                               {kInteger, "Integer", 0, -1},
                                               {kDate, "Date", 0, -1}};
};

}  // namespace

TEST_F(ColumnList, ChangesToSeveralColumnsComeBackOnOk) {
    std::string first, lines;
    gAct = [&](PwlWindow* d) {
        first = Field(d, 5) + "/" + Field(d, 7);
        Typed(d, 5, "Town");
        Typed(d, 7, "400");  // beyond the widest text: its limit
        Pick(d, 1);          // the edits of the first column are kept on leaving it
        Typed(d, 5, "Amount");
        PickType(d, 1);  // Decimal
        Typed(d, 7, "8");
        Typed(d, 8, "9");  // more decimals than the width leaves room for
        Pick(d, 2);
        lines = Line(d, 0) + "|" + Line(d, 1) + "|" + Line(d, 2);
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    ASSERT_EQ(Run(), 1) << OrvTestQueuedIds();
    EXPECT_EQ(first, "A/12");
    EXPECT_EQ(lines, "Town  Char(254)|Amount  Decimal(8,6)|C  Date");
    EXPECT_EQ(entries[0].name, "Town");
    EXPECT_EQ(entries[0].width, 254);
    EXPECT_EQ(entries[1].name, "Amount");
    EXPECT_EQ(entries[1].type, kDecimal);
    EXPECT_EQ(entries[1].width, 8);
    EXPECT_EQ(entries[1].decimals, 6);
    EXPECT_EQ(entries[2].name, "C");
    EXPECT_EQ(entries[2].type, kDate);
}

TEST_F(ColumnList, RefusedNamesKeepTheDialogOpenOnTheColumn) {
    struct Case {
        const char* name;
        int column;
    } cases[] = {{"2nd", 1}, {"Obj", 1}, {"a", 1}, {"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int boxes = 0, shownAfter = -1;
        std::string fieldAfter;
        gAct = [&](PwlWindow* d) {
            Pick(d, c.column);
            Typed(d, 5, c.name);
            int before = FrameBoxLog()->count;
            pwl_ctl_click(pwl_ctl_get(d, 1));
            boxes = FrameBoxLog()->count - before;
            shownAfter = pwl_list_first_selected(pwl_ctl_get(d, 4));
            fieldAfter = Field(d, 5);
            pwl_ctl_click(pwl_ctl_get(d, 2));
        };
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(shownAfter, c.column);
        EXPECT_EQ(fieldAfter, c.name);
        EXPECT_EQ(entries[1].name, "B");
        EXPECT_EQ(entries[2].name, "C");
    }
}

TEST_F(ColumnList, CancelAndTheCloseBoxLeaveTheColumnsAlone) {
    for (int close : {0, 1}) {
        gAct = [&](PwlWindow* d) {
            Typed(d, 5, "Changed");
            PickType(d, 2);
            if (close) {
                PwlEvent e{};
                e.kind = kPwlEvClose;
                pwl_win_dispatch_event(d, &e);
            } else {
                pwl_ctl_click(pwl_ctl_get(d, 2));
            }
        };
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(entries[0].name, "A");
        EXPECT_EQ(entries[0].type, kChar);
        EXPECT_EQ(entries[0].width, 12);
    }
}

// For the test of the installed dialog (columndlg_cols_test.cpp), which
// cannot include the window layer: Begin opens the layer, Rename makes the
// next dialog rename its first column and answer OK (null: a dialog that
// opens is a failure), End closes the layer.
namespace {
WinLayer* gLayer = nullptr;
}
bool ColumnListTestBegin() {
    gLayer = new WinLayer;
    return gLayer->ok;
}
void ColumnListTestEnd() {
    pwl_dlg_set_test_driver(nullptr, nullptr);
    gAct = nullptr;
    delete gLayer;
    gLayer = nullptr;
}
void ColumnListTestRename(const char* name) {
    pwl_dlg_set_test_driver(Driver, nullptr);
    if (!name) {
        gAct = [](PwlWindow*) { ADD_FAILURE() << "no dialog was expected"; };
        return;
    }
    std::string n = name;
    gAct = [n](PwlWindow* d) {
        Typed(d, 5, n.c_str());
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
}
