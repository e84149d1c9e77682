// The DXF dialogs driven as a user would: what each control sets in its form,
// which controls are enabled, and the answers of OK, Cancel and the close box.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interchange/dxfforms.h"
#include "mapwin/maphost.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Each modal dialog that opens is handed to `gAct` with its title.
std::function<void(PwlWindow*, const std::string&)> gAct;
std::vector<std::string> gOpened;

// Called for each modal dialog as it opens. The title goes along because one action may serve
// several nested dialogs and has to tell them apart.
void Driver(PwlWindow* dialog, void*) {
    char title[128] = {};
    pwl_win_get_title(dialog, title, sizeof title);
    gOpened.push_back(title);
    if (gAct) gAct(dialog, title);
}

// Directs dialogs to the given action for as long as it lives. The tests declare it after the
// variables the action refers to, so it is destroyed first and no later dialog can reach variables
// that are gone.
struct Driving {
    explicit Driving(std::function<void(PwlWindow*, const std::string&)> act) {
        // The window layer runs off screen, as in a run without the frame.
        EXPECT_TRUE(MapWinHostEnsure());
        gAct = std::move(act);
        gOpened.clear();
        pwl_dlg_set_test_driver(Driver, nullptr);
    }
    ~Driving() {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gAct = nullptr;
    }
};

void Click(PwlWindow* d, int id) {
    pwl_ctl_click(pwl_ctl_get(d, id));
}

// Hands the dialog a control event directly, as if the control had reported it. The argument a
// carries the event's extra value, such as the 1 of a double click.
void Event(PwlWindow* d, int id, int type, int a = 0) {
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<int16_t>(id);
    e.control.type = type;
    e.control.a = a;
    pwl_win_dispatch_event(d, &e);
}

// Selecting and reporting are two steps: the list is changed first and then the dialog is told, so
// its handler finds the new selection. List boxes need their own event type, so tests pass it for
// them.
void Pick(PwlWindow* d, int id, int index, int type = kPwlCtlListButton) {
    pwl_list_select(pwl_ctl_get(d, id), index, 1);
    Event(d, id, type);
}

bool Checked(PwlWindow* d, int id) {
    return pwl_ctl_is_checked(pwl_ctl_get(d, id)) != 0;
}

// A control that does not exist counts as disabled, so an id that is wrong would also satisfy a
// check for a control being off.
bool Enabled(PwlWindow* d, int id) {
    PwlWindow* c = pwl_ctl_get(d, id);
    return c && pwl_native_driver()->is_enabled(c->native) != 0;
}

std::string Title(PwlWindow* d, int id) {
    char text[64] = {};
    pwl_win_get_title(pwl_ctl_get(d, id), text, sizeof text);
    return text;
}

void Type(PwlWindow* d, int id, const char* text) {
    pwl_win_set_title(pwl_ctl_get(d, id), text);
}

// ---- export options -------------------------------------------------------------------------

Flag16 Valid(const double a[4], const double b[4]) {
    // Each rectangle is x1, y1, x2, y2. It is refused if either pair of opposite sides coincides;
    // reversed corners pass.
    return a[0] != a[2] && a[1] != a[3] && b[0] != b[2] && b[1] != b[3];
}

DxfExportForm ExportDefaultsForm() {
    DxfExportForm f{};
    f.ascii = 1;
    f.precision = 6;
    f.option1 = 1;
    f.version = 12;
    const double r[4] = {0, 0, 100, 50};
    // Both rectangles and the reset values start out as the same 0,0 to 100,50, so a value that
    // differs afterwards was typed in the dialog.
    for (int i = 0; i < 4; ++i) f.first[i] = f.second[i] = f.reset[i] = r[i];
    f.valid = &Valid;
    return f;
}

TEST(DxfExportDialog, ControlsSetTheOptions) {
    DxfExportForm f = ExportDefaultsForm();
    bool listOffWhenBinary = false, listOnAgain = false, firstFollows = false, secondStays = false;
    std::string precisionShown;
    Driving drive([&](PwlWindow* d, const std::string&) {
        // The precision is picked before the switch to binary and read again after the switch
        // back, which shows that disabling the list does not lose the selection.
        Pick(d, 9, 3);
        Click(d, 8);
        listOffWhenBinary = !Enabled(d, 9);
        Click(d, 7);
        listOnAgain = Enabled(d, 9);
        char text[16] = {};
        pwl_list_get_selected_text(pwl_ctl_get(d, 9), text, sizeof text);
        precisionShown = text;
        Click(d, 4);  // the first option off
        Click(d, 5);  // the second on: the first follows
        firstFollows = Checked(d, 4) && Checked(d, 5);
        Click(d, 4);  // the first off again: the second stays
        secondStays = !Checked(d, 4) && Checked(d, 5);
        Click(d, 10);
        Click(d, 1);
    });
    EXPECT_EQ(DxfExportOptionsRun(&f), 1);
    EXPECT_TRUE(listOffWhenBinary);
    EXPECT_TRUE(listOnAgain);
    EXPECT_EQ(precisionShown, "3");
    EXPECT_TRUE(firstFollows);
    EXPECT_TRUE(secondStays);
    EXPECT_EQ(f.accepted, 1);
    EXPECT_EQ(f.ascii, 1);
    EXPECT_EQ(f.precision, 3);
    EXPECT_EQ(f.option1, 0);
    EXPECT_EQ(f.option2, 1);
    EXPECT_EQ(f.version, 13);
}

TEST(DxfExportDialog, CancelAndTheCloseBoxExportNothing) {
    // The first pass presses Cancel and the second sends the close event. Each starts from a fresh
    // form, so accepted cannot be left over from the other.
    for (int close = 0; close < 2; ++close) {
        DxfExportForm f = ExportDefaultsForm();
        Driving drive([&](PwlWindow* d, const std::string&) {
            if (close) {
                PwlEvent e{};
                e.kind = kPwlEvClose;
                pwl_win_dispatch_event(d, &e);
            } else {
                Click(d, 2);
            }
        });
        EXPECT_EQ(DxfExportOptionsRun(&f), 0);
        EXPECT_EQ(f.accepted, 0);
    }
}

TEST(DxfExportDialog, AFlatTransformKeepsTheDialogOpen) {
    DxfExportForm f = ExportDefaultsForm();
    bool stayed = false;
    Driving drive([&](PwlWindow* d, const std::string& title) {
        // The action runs once for each dialog. In the options dialog, the click on 6 opens the
        // transform dialog, which is modal, so the rest of this action runs for it before the
        // click on OK here.
        if (title.find("Transform") == std::string::npos) {
            Click(d, 6);
            Click(d, 1);
            return;
        }
        EXPECT_EQ(Title(d, 10), "100");
        Type(d, 5, "7");
        // Fields 5 and 7 are y1 and y2 of the second rectangle. With 7 in both the height is zero
        // and OK must leave the dialog open; 70 makes it 63 and OK is accepted. Field 9 is y1 of
        // the first rectangle, which stays 0 because the text is no number.
        Type(d, 7, "7");  // the second rectangle's y1 = y2
        Click(d, 1);
        stayed = pwl_win_is_valid(d) != 0;
        Type(d, 7, "70");
        Type(d, 9, "not a number");  // keeps its value
        Click(d, 1);
    });
    EXPECT_EQ(DxfExportOptionsRun(&f), 1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(f.transformSet, 1);
    EXPECT_EQ(f.second[1], 7);
    EXPECT_EQ(f.second[3], 70);
    EXPECT_EQ(f.first[1], 0);
}

// ---- import -------------------------------------------------------------------------------

struct ImportFixture {
    DxfImportSettings s{};
    std::vector<DxfLayer> layers;
    std::int32_t status = 0;
    // The first four numbers are the drawing's rectangle and the last four the target's, each as
    // x1, y1, x2, y2.
    double transform[8] = {0, 0, 10, 10, 0, 0, 10, 10};
    // Counts the calls that name a layer's table, so a test can tell how often the dialog renamed
    // them.
    int named = 0;
    DxfImportForm f{};
    // The form points at the settings, layers and status of this fixture, and its callbacks
    // receive the fixture itself as context. It must therefore stay where it was made while a
    // dialog uses the form.
    explicit ImportFixture(int count) {
        layers.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::snprintf(layers[static_cast<std::size_t>(i)].name, 32, "L%d", i);
            layers[static_cast<std::size_t>(i)].selected = 1;
            layers[static_cast<std::size_t>(i)].option2 = 1;
        }
        s.option2 = 1;
        s.readingA = s.readingB = 1;
        f.s = &s;
        f.layers = layers.data();
        f.layerCount = count;
        f.versionClass = 12;
        f.status = &status;
        f.context = this;
        f.getTransform = [](void* c, double v[8]) {
            for (int i = 0; i < 8; ++i) v[i] = static_cast<ImportFixture*>(c)->transform[i];
        };
        f.setTransform = [](void* c, const double v[8]) -> Flag16 {
            // Checked before anything is stored, so a refused transform leaves both the old
            // numbers and transformSet unchanged.
            if (v[0] == v[2] || v[1] == v[3] || v[4] == v[6] || v[5] == v[7]) return 0;
            auto* x = static_cast<ImportFixture*>(c);
            for (int i = 0; i < 8; ++i) x->transform[i] = v[i];
            x->s.transformSet = 1;
            return 1;
        };
        f.resetTransform = [](void*) {};
        f.transformValid = [](void* c) -> Flag16 {
            const double* v = static_cast<ImportFixture*>(c)->transform;
            return v[0] != v[2] && v[1] != v[3] && v[4] != v[6] && v[5] != v[7];
        };
        f.coordSysNonEarth = [](void*) -> Flag16 { return 0; };
        f.layerTableName = [](void* c, DxfLayer* l) {
            ++static_cast<ImportFixture*>(c)->named;
            std::snprintf(l->outputPath, sizeof l->outputPath, "/nowhere/%s.tab", l->name);
        };
        f.layerLine = [](void*, const DxfLayer* l) { return std::string(l->name) + "\t" + l->outputPath; };
    }
};

TEST(DxfImportDialog, OptionsFollowTheirChecksAndTheLayerList) {
    ImportFixture x(3);
    bool separateOnlyForMany = false, nextCaption = false, firstSetsSecond = false;
    Driving drive([&](PwlWindow* d, const std::string&) {
        // Two layers deselected: one table only.
        pwl_list_select(pwl_ctl_get(d, 4), 1, 0);
        // Selecting rows changes the list alone; the event that follows makes the dialog count the
        // layers again. With one of three left, separate tables are not offered; with L2 selected
        // again there are two, and the check is enabled.
        pwl_list_select(pwl_ctl_get(d, 4), 2, 0);
        Event(d, 4, kPwlCtlListBox);
        separateOnlyForMany = !Enabled(d, 9);
        pwl_list_select(pwl_ctl_get(d, 4), 2, 1);
        Event(d, 4, kPwlCtlListBox);
        separateOnlyForMany = separateOnlyForMany && Enabled(d, 9);
        Click(d, 9);
        // With separate tables checked, the button that was OK gets another caption.
        nextCaption = Title(d, 1) != "OK" && Checked(d, 9);
        Click(d, 5);  // the second option off (the first is off: no question)
        Click(d, 6);  // the first on: the second follows
        firstSetsSecond = Checked(d, 6) && Checked(d, 5);
        Click(d, 11);
        Click(d, 1);
    });
    EXPECT_EQ(DxfImportOptionsRun(&x.f), 1);
    EXPECT_TRUE(separateOnlyForMany);
    EXPECT_TRUE(nextCaption);
    EXPECT_TRUE(firstSetsSecond);
    EXPECT_EQ(x.s.selectedCount, 2);
    EXPECT_EQ(x.layers[0].selected, 1);
    EXPECT_EQ(x.layers[1].selected, 0);
    EXPECT_EQ(x.layers[2].selected, 1);
    EXPECT_EQ(x.s.separateTables, 1);
    EXPECT_EQ(x.s.option1, 1);
    // The touched marks record that the user worked these options, beside the values themselves.
    EXPECT_EQ(x.s.option1Touched, 1);
    EXPECT_EQ(x.s.option2Touched, 1);
    EXPECT_EQ(x.s.suppressWarnings, 1);
}

TEST(DxfImportDialog, AFlatTransformKeepsTheOptionsOpenAndCancelStops) {
    ImportFixture x(1);
    // The rectangle has no width, so transformValid answers 0 and OK keeps the dialog open. Cancel
    // is then the way out.
    x.transform[0] = x.transform[2] = 4;  // x1 = x2 in the drawing's rectangle
    bool stayed = false, projectionOff = false;
    Driving drive([&](PwlWindow* d, const std::string&) {
        projectionOff = !Enabled(d, 7);  // no chooser in this program
        Click(d, 1);
        stayed = pwl_win_is_valid(d) != 0;
        Click(d, 2);
    });
    EXPECT_EQ(DxfImportOptionsRun(&x.f), 0);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(projectionOff);
    EXPECT_EQ(x.status, 107);
}

TEST(DxfImportDialog, TransformAndMoreOptions) {
    ImportFixture x(2);
    x.f.versionClass = 13;
    bool stayed = false, readingOff = false;
    Driving drive([&](PwlWindow* d, const std::string& title) {
        // Three dialogs share this action. The title is tested for Transform first, then for
        // Options; what remains is the import dialog, which opens the other two in turn and then
        // accepts.
        if (title.find("Transform") != std::string::npos) {
            // The target starts at x1 = 0, so 0 in this field makes it flat. The 500 typed next
            // ends up as transform[6], the target's x2.
            Type(d, 10, "0");  // target x2 = x1
            Click(d, 1);
            stayed = pwl_win_is_valid(d) != 0;
            Type(d, 10, "500");
            Click(d, 1);
        } else if (title.find("Options") != std::string::npos) {
            // For version class 13, controls 4 and 7 are off while 8 and 10 are on. The next test
            // has class 12 and finds control 8 off instead.
            readingOff = !Enabled(d, 4) && !Enabled(d, 7) && Enabled(d, 8) && Enabled(d, 10);
            Click(d, 9);
            Click(d, 1);
        } else {
            Click(d, 8);
            Click(d, 10);
            Click(d, 1);
        }
    });
    EXPECT_EQ(DxfImportOptionsRun(&x.f), 1);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(readingOff);
    EXPECT_EQ(x.s.transformSet, 1);
    EXPECT_EQ(x.transform[6], 500);
    EXPECT_EQ(x.s.extra[1], 1);
}

TEST(DxfImportDialog, MoreOptionsCancelRestores) {
    ImportFixture x(1);
    x.s.option1 = 1;
    Driving drive([&](PwlWindow* d, const std::string&) {
        EXPECT_TRUE(Enabled(d, 5));
        EXPECT_FALSE(Enabled(d, 8));  // release 12: no handles to store
        // Three checks are changed and then cancelled, so the readings must still be 1 and
        // extra[1] still 0: the dialog may write to the settings only on OK.
        Click(d, 5);
        Click(d, 7);
        Click(d, 9);
        Click(d, 2);
    });
    DxfImportMoreOptionsRun(&x.f);
    EXPECT_EQ(x.s.readingA, 1);
    EXPECT_EQ(x.s.readingB, 1);
    EXPECT_EQ(x.s.extra[1], 0);
}

TEST(DxfLayerDialog, ThreeCancelledFileDialogsDeselectALayer) {
    ImportFixture x(3);
    // The layers need their table paths before the dialog opens, since the lines of its list show
    // them.
    for (DxfLayer& l : x.layers) x.f.layerTableName(&x, &l);
    int lines = -1, fileDialogs = 0;
    Driving drive([&](PwlWindow* d, const std::string& title) {
        // A title without Layers belongs to the save dialog that opens for the picked layer, which
        // is cancelled each time.
        if (title.find("Layers") == std::string::npos) {
            ++fileDialogs;  // the save dialog: cancelled
            Click(d, 2);
            return;
        }
        Pick(d, 7, 1, kPwlCtlListBox);
        Click(d, 10);
        // The second of three attempts uses a double click in place of button 10, and both ways
        // count toward the same limit. After the third cancel the layer leaves the list, so two
        // lines remain.
        Event(d, 7, kPwlCtlListBox, 1);  // a double click
        Pick(d, 7, 1, kPwlCtlListBox);
        Click(d, 10);
        lines = pwl_list_count(pwl_ctl_get(d, 7));
        Click(d, 1);
    });
    EXPECT_EQ(DxfLayerDialogRun(&x.f), 1);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(x.layers[1].selected, 0);
    EXPECT_EQ(x.layers[0].selected, 1);
    EXPECT_EQ(x.s.layerDialogSeen, 0);  // the caller marks it
}

TEST(DxfLayerDialog, LayerOptionsNamesAndCancel) {
    ImportFixture x(2);
    bool secondFollows = false, lengthOn = false;
    int namedBefore = 0;
    Driving drive([&](PwlWindow* d, const std::string&) {
        Pick(d, 7, 0, kPwlCtlListBox);
        // Cleared behind the dialog's back so that the click below has something to turn on; left
        // at 1, the second option would prove nothing.
        x.layers[0].option2 = 0;
        Click(d, 9);  // the first option on: the second follows
        secondFollows = Checked(d, 9) && Checked(d, 8);
        // Taken just before the two changes that rename: turning shortening on and picking a
        // length each name both layers again, 2 x 2 = 4 calls.
        namedBefore = x.named;
        Click(d, 5);
        lengthOn = Enabled(d, 6);
        Pick(d, 6, 4);
        Click(d, 2);
    });
    EXPECT_EQ(DxfLayerDialogRun(&x.f), 0);
    EXPECT_TRUE(secondFollows);
    EXPECT_TRUE(lengthOn);
    // Cancel gives 0 and asks to return to the options, but the changes to layers and names made
    // so far are kept.
    EXPECT_EQ(x.layers[0].option1, 1);
    EXPECT_EQ(x.layers[0].option2, 1);
    EXPECT_EQ(x.s.shortenNames, 1);
    EXPECT_EQ(x.s.nameLength, 4);
    EXPECT_EQ(x.named, namedBefore + 4);  // both layers renamed twice
    EXPECT_EQ(x.status, 107);
    EXPECT_EQ(x.s.returnToOptions, 1);
}

}  // namespace
