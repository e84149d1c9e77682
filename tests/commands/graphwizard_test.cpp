// The new graph wizard driven as a user would: a category and a template
// of the gallery, then the table, a column for the series, the label column
// and the orientation; Back and Next keep what was chosen, another table
// empties the chosen columns, and Finish runs the Graph statement.
#include "commands/graphwizard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/pickers.h"
#include "dialogs/dlgrun.h"
#include "dialogs/listview.h"
#include "docwins/graph.h"
#include "frame/stmtwin.h"
#include "kestrel/runtext.h"
#include "mapwin/mapsys.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_views.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

// What the running test does with a dialog put before it. The tests' lambdas capture their own
// locals by reference, so none may be called once the test body has returned; TearDown therefore
// takes the driver off before it closes anything.
std::function<void(PwlWindow*)> gWizardAct;
void WizardDriver(PwlWindow* dialog, void*) {
    // Nothing is set while SetUp runs its statements, and calling an empty std::function throws.
    if (gWizardAct) gWizardAct(dialog);
}

// The index of a list box entry by its text, -1 when none.
int EntryOf(PwlWindow* dialog, int id, const std::string& text) {
    std::vector<std::string> texts = DlgDriveListTexts(dialog, id);
    // The first of equal texts wins. A missing list gives no texts, so it too ends in -1.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return static_cast<int>(i);
    return -1;
}

// Both tables get the same columns and rows, so an emptied choice after a change of table cannot
// be blamed on a column the new table lacks.
struct GraphWizardRunTest : ::testing::Test {
    FrameRun* run = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        GraphStart();
        pwl_dlg_set_test_driver(WizardDriver, nullptr);
        const std::string dir = OrvTestFolder("graphwizard");
        // Starts from no open tables, so WizA and WizB can be created anew and the table lists
        // hold nothing of an earlier test.
        ExecStatementText("Close All", 0);
        for (const char* t : {"WizA", "WizB"}) {
            ASSERT_TRUE(ExecStatementText(
                (std::string("Create Table ") + t + " (Name Char(10), Pop Integer, Area Float) File \"" +
                 dir + "/" + t + ".tab\"")
                    .c_str(),
                0));
            for (const char* row : {"(\"Ash\", 100, 4)", "(\"Bay\", 300, 2)", "(\"Cob\", 200, 1)"})
                ASSERT_TRUE(ExecStatementText(
                    (std::string("Insert Into ") + t + " (Name, Pop, Area) Values " + row).c_str(), 0));
        }
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        // Emptied last, after the set-up statements, so the text searched later comes from the
        // wizard's run.
        StatementWindowSetText("");
    }
    // Runs even when an ASSERT in SetUp has failed. The parts stop in the reverse of their
    // starting order, and the frame they stand on goes last.
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gWizardAct = nullptr;
        ExecStatementText("Close All", 0);
        GraphStop();
        CommandsStop();
        ErrClear();
        delete run;
    }
};

// The wizard passes through gallery, columns, Back, gallery, columns, Finish, so both counters
// must end at 2. A failed ASSERT inside the lambda leaves the lambda, not the test.
TEST_F(GraphWizardRunTest, TheGalleryAndTheColumnsMakeOneGraphStatement) {
    int galleries = 0, steps = 0;
    std::vector<std::string> keptChosen;
    std::string keptLabel;
    gWizardAct = [&](PwlWindow* d) {
        // The gallery is told by its id; whatever else comes up counts as the columns step.
        if (DlgCurrentId() == 3561) {
            ++galleries;
            // Previews in the list, one a template of the category.
            ASSERT_TRUE(CtlListFind(d, 6, "Bar"));
            ASSERT_TRUE(CtlListFind(d, 7, "Stacked Bars"));
            EXPECT_GE(pwl_view_image_count(pwl_ctl_get(d, 7)), 3);
            DlgDrivePress(d, 5);
            return;
        }
        ++steps;
        if (steps == 1) {
            ASSERT_TRUE(DlgDriveChoose(d, 6, "WizA"));
            const int pop = EntryOf(d, 7, "Pop");
            ASSERT_GE(pop, 0);
            pwl_list_select(pwl_ctl_get(d, 7), pop, 1);
            // Selecting from code is followed by the event a click would send. The second pass
            // leaves it out and presses the button straight after selecting.
            DlgDriveEvent(d, 7, kPwlCtlListBox);
            DlgDrivePress(d, 8);
            ASSERT_EQ(std::vector<std::string>{"Pop"}, DlgDriveListTexts(d, 10));
            ASSERT_TRUE(DlgDriveChoose(d, 13, "Name"));
            // Back to the gallery and on again.
            DlgDrivePress(d, 4);
        } else if (steps == 2) {
            // Copied before the table changes, because that change empties list 10; compared once
            // the wizard has returned.
            keptChosen = DlgDriveListTexts(d, 10);
            keptLabel = DlgListChosenText(d, 13);
            // Another table empties the chosen columns.
            ASSERT_TRUE(DlgDriveChoose(d, 6, "WizB"));
            EXPECT_TRUE(DlgDriveListTexts(d, 10).empty());
            const int area = EntryOf(d, 7, "Area");
            ASSERT_GE(area, 0);
            pwl_list_select(pwl_ctl_get(d, 7), area, 1);
            DlgDrivePress(d, 8);
            ASSERT_TRUE(DlgDriveChoose(d, 13, "Name"));
            DlgDrivePress(d, 15);  // series in columns
            DlgDrivePress(d, 1);
        }
    };
    // The lambda runs inside this call, so the counters and kept values are complete when it comes
    // back.
    GraphWizardRun();
    EXPECT_EQ(2, galleries);
    EXPECT_EQ(2, steps);
    EXPECT_EQ(std::vector<std::string>{"Pop"}, keptChosen);
    EXPECT_EQ("Name", keptLabel);
    const std::string text = StatementWindowText();
    // The label column comes before the series. The match stops at the opening quote because the
    // template's folder depends on the machine; the next check takes up at its file name.
    EXPECT_NE(std::string::npos, text.find("Graph Name, Area From WizB Using \"")) << text;
    EXPECT_NE(std::string::npos, text.find("Stacked Bars.3tf\" Series In Columns")) << text;
    GraphRec* g = GraphFromWindow(MapSysLastOfKind(kGraphKind));
    ASSERT_NE(nullptr, g);
    // Not built in, since a template file was named; series not in rows, since button 15 was
    // pressed.
    EXPECT_FALSE(g->builtIn);
    EXPECT_FALSE(g->seriesInRows);
}

// The driver is called again for the step that refused to finish, so a second count is the sign
// that it stayed open. That second call cancels, or the wizard would never return.
TEST_F(GraphWizardRunTest, ADataShapeTheChartCannotTakeKeepsTheStepOpen) {
    int steps = 0;
    gWizardAct = [&](PwlWindow* d) {
        if (DlgCurrentId() == 3561) {
            ASSERT_TRUE(CtlListFind(d, 6, "Bubble"));
            ASSERT_TRUE(CtlListFind(d, 7, "Bubbles"));
            DlgDrivePress(d, 5);
            return;
        }
        ++steps;
        if (steps == 1) {
            // A bubble needs three values a series: one is refused.
            ASSERT_TRUE(DlgDriveChoose(d, 6, "WizA"));
            pwl_list_select(pwl_ctl_get(d, 7), EntryOf(d, 7, "Pop"), 1);
            DlgDrivePress(d, 8);
            DlgDrivePress(d, 1);
        } else {
            // The refusal must leave the chosen column in place.
            EXPECT_EQ(std::vector<std::string>{"Pop"}, DlgDriveListTexts(d, 10));
            DlgDrivePress(d, 2);
        }
    };
    // Compared as a difference, so graph windows already open do not matter.
    const int before = static_cast<int>(MapSysWindowsOfKind(kGraphKind).size());
    GraphWizardRun();
    EXPECT_EQ(2, steps);
    EXPECT_EQ(before, static_cast<int>(MapSysWindowsOfKind(kGraphKind).size()));
}

TEST(GraphWizardStatement, ColumnsTemplateAndOrientation) {
    GraphWizardRec w;
    // A record with nothing chosen gives empty text, not half a statement.
    EXPECT_EQ("", GraphWizardBuildStatement(&w, "Name"));
    std::snprintf(w.root, sizeof w.root, "/t/Templates/");
    std::snprintf(w.category, sizeof w.category, "Bar");
    std::snprintf(w.templateName, sizeof w.templateName, "My \"best\"");
    // The root brings its own closing slash, while the one after the category is added. Quotes in
    // a template's name stay single in the path.
    EXPECT_EQ("/t/Templates/Bar/My \"best\".3tf", GraphWizardTemplatePath(&w));
}

}  // namespace
