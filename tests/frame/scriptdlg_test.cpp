// Script-defined dialogs shown through the window layer: a compiled program
// makes the dialog, the test sets controls as a user would and presses
// buttons, and the program prints what its handlers and Into variables saw.
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/scriptdlgwin.h"
#include "kestrel/filerun.h"
#include "kestrel/hooks.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "kestrel/statements.h"
#include "kestrel_lib/builtins.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/frame/print_output.h"
#include "tests/pwlwin/win_support.h"
#include "tests/support/ksxasm.h"
#include "tests/support/testsupport.h"

namespace {

// Gives a builtin's number as text, because the listings call functions by number and not by name.
std::string Fn(const char* name) {
    return std::to_string(BuiltinLookup(name, 9999));
}

// Controls in order: button (id 100), check box (101), radio items (102, 103,
// 104), edit text (105), list (106), OK (1), Cancel (2).
const char kListing[] = R"(version 780
global string name
global logical keep
global smallint pick
global smallint colour
global integer clicks
proc Main
  stmt Dialog Title {"Settings"} Control Button Title {"Count"} Calling Clicked Control CheckBox Title {"Keep"} Value {1} Into {&g:keep} Control RadioGroup Title {"One;Two;Three"} Value {2} Into {&g:pick} Control EditText Value {"start"} ID {7} Into {&g:name} Control ListBox Title {"red;green;blue"} Into {&g:colour} Control OKButton Control CancelButton
  stmt Print {"ok " 1 fn:CMD/1 & " " & g:name & " " & g:keep & " " & g:pick & " " & g:colour & " " & g:clicks &}
end
proc Clicked
  assign g:clicks {g:clicks 1 +}
  stmt Print {"clicked sees " 7 fn:RCV/1 &}
  stmt Alter Control {7} Value {"changed"}
  ret
end
)";

// Each placeholder occurs once in the listing, so replacing the first match is enough.
std::string Listing() {
    std::string s = kListing;
    s.replace(s.find("RCV"), 3, Fn("ReadControlValue"));
    s.replace(s.find("CMD"), 3, Fn("CommandInfo"));
    return s;
}

struct Driver {
    std::function<void(PwlWindow*)> act;
};
// The driver the window layer takes is a plain function, so the test's lambda, which may capture
// locals, is kept here for it to call.
Driver gDriver;
void DriveScriptDialog(PwlWindow* dialog, void*) {
    // With no action set the dialog is left untouched, which is how a test leaves it unanswered.
    if (gDriver.act) gDriver.act(dialog);
}

// Connects script dialogs to the window layer for one test. Run assembles a listing and executes
// it, the runScriptDialog hook builds the dialog, the driver lets gDriver.act play the user, and
// the output of Print collects in gPrinted.
class ScriptDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(layer.ok);
        gPrinted.clear();
        SetPrintOutput(CapturePrinted);
        // The hooks are copied, changed in one field and set again, so the others keep their
        // values.
        KestrelHooks h = *KestrelGetHooks();
        h.runScriptDialog = FrameRunScriptDialog;
        KestrelSetHooks(&h);
        pwl_dlg_set_test_driver(DriveScriptDialog, nullptr);
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        // The lambda may hold references to locals of the test that has just ended.
        gDriver.act = nullptr;
        EndAllApplications();
        KestrelHooks h = *KestrelGetHooks();
        h.runScriptDialog = nullptr;
        KestrelSetHooks(&h);
        SetPrintOutput(nullptr);
    }
    // Assembles the listing, writes it to a file and returns what running that file returns. The
    // file is overwritten on each call.
    Flag16 Run(const std::string& listing = Listing()) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(ksxasm::Assemble(listing, &bytes, &error)) << error;
        std::string path = OrvTestFolder("frame") + "/dialog.ksx";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the run so that all the bytes have been written when the file is opened
        // again.
        out.close();
        return RunFileByHeader(path.c_str(), 0, nullptr, 0);
    }
    WinLayer layer;
};

TEST_F(ScriptDialogs, UserSettingsReachTheIntoVariables) {
    gDriver.act = [](PwlWindow* d) {
        pwl_win_set_title(pwl_ctl_get(d, 105), "typed");
        // The box starts checked through Value {1}, so one click turns it off.
        pwl_ctl_click(pwl_ctl_get(d, 101));  // Keep off
        pwl_ctl_click(pwl_ctl_get(d, 104));  // Three
        // Rows count from 0 here and from 1 in the script, so row 2 arrives in colour as 3.
        pwl_list_select(pwl_ctl_get(d, 106), 2, 1);
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_EQ(Run(), 1);
    // In order: OK was pressed, name, keep, pick, colour and clicks. The last is 0 because the
    // Count button was not used.
    EXPECT_EQ(gPrinted, "ok T typed F 3 3 0\n");
}

// Follows a value both ways: the handler must read what was typed into the window, and its Alter
// Control must show there before the dialog closes.
TEST_F(ScriptDialogs, HandlerReadsTheWindowAndItsChangesShow) {
    gDriver.act = [](PwlWindow* d) {
        pwl_win_set_title(pwl_ctl_get(d, 105), "before");
        pwl_ctl_click(pwl_ctl_get(d, 100));
        char now[64];
        pwl_win_get_title(pwl_ctl_get(d, 105), now, sizeof now);
        // Written to the same buffer as the script's output, so the expected text also proves the
        // order of events.
        gPrinted += std::string("window shows ") + now + "\n";
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(gPrinted, "clicked sees before\nwindow shows changed\nok T changed T 2 0 1\n");
}

TEST_F(ScriptDialogs, CancelLeavesTheVariablesAlone) {
    gDriver.act = [](PwlWindow* d) {
        pwl_win_set_title(pwl_ctl_get(d, 105), "typed");
        pwl_ctl_click(pwl_ctl_get(d, 2));
    };
    EXPECT_EQ(Run(), 1);
    // The variables keep their initial values and not the Values of the controls; the empty name
    // leaves two spaces in a row. Run still returns 1, as cancelling does not fail the program.
    EXPECT_EQ(gPrinted, "ok F  F 0 0 0\n");
}

TEST_F(ScriptDialogs, WithNobodyToAnswerTheDefaultButtonIsOK) {
    EXPECT_EQ(Run(), 1);
    // The controls' starting Values reach the variables as if OK had been pressed. The list has no
    // Value and gives 0.
    EXPECT_EQ(gPrinted, "ok T start T 2 0 0\n");
}

// A radio group of many items and few other controls: every item keeps its caption.
TEST_F(ScriptDialogs, ManyRadioItemsKeepTheirCaptions) {
    const char* listing = R"(version 780
global smallint pick
proc Main
  stmt Dialog Title {"Many"} Control RadioGroup Title {"a;b;c;d;e;f;g;h;i;j;k;l"} Value {11} Into {&g:pick} Control OKButton
  stmt Print {"picked " g:pick &}
end
)";
    std::vector<std::string> captions;
    gDriver.act = [&captions](PwlWindow* d) {
        // The twelve items take the native ids 100 to 111. A missing control adds an empty
        // caption, so the comparison shows which one is gone.
        for (int id = 100; id < 112; ++id) {
            char text[16] = {};
            if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_get_title(c, text, sizeof text);
            captions.emplace_back(text);
        }
        // Id 103 is the fourth item, so pick becomes 4 in place of the starting 11.
        pwl_ctl_click(pwl_ctl_get(d, 103));
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ksxasm::Assemble(listing, &bytes, &error)) << error;
    std::string path = OrvTestFolder("frame") + "/many.ksx";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    EXPECT_EQ(RunFileByHeader(path.c_str(), 0, nullptr, 0), 1);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}));
    EXPECT_EQ(gPrinted, "picked 4\n");
}

TEST_F(ScriptDialogs, AMultipleSelectionListAndADocumentWindowAsTheProgramReadsThem) {
    // Native ids: the list 100, the document window 101, OK 1.
    std::string rcv = Fn("ReadControlValue");
    // Done reads the list three times and the window once, from left to right, while the dialog is
    // still up. Each read of the list moves on to its next chosen item.
    std::string listing =
        "version 780\nproc Main\n"
        "  stmt Dialog Title {\"Pick\"} Control MultiListBox Title {\"a;b;c;d\"} ID {4} "
        "Control DocumentWindow ID {5} Control OKButton Calling Done\nend\n"
        "proc Done\n  stmt Print {4 fn:" +
        rcv + "/1 \" \" & 4 fn:" + rcv + "/1 & \" \" & 4 fn:" + rcv + "/1 & \" \" & 5 fn:" + rcv +
        "/1 &}\nend\n";
    // Stays at -1 if the control is not found, which the check after the run then catches.
    std::int32_t host = -1;
    gDriver.act = [&](PwlWindow* d) {
        PwlWindow* list = pwl_ctl_get(d, 100);
        // Rows 1 and 3 are the script's items 2 and 4.
        pwl_list_select(list, 1, 1);
        pwl_list_select(list, 3, 1);
        if (PwlWindow* w = pwl_ctl_get(d, 101)) host = w->serial;
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    ASSERT_EQ(Run(listing), 1);
    ASSERT_GT(host, 0);
    // The chosen items one by one, then 0; the document window reads as its window.
    EXPECT_EQ(gPrinted, "2 4 0 " + std::to_string(host) + "\n");
}

// ---- style pickers ---------------------------------------------------------------

std::string Title(PwlWindow* w) {
    char text[128] = {};
    if (w) pwl_win_get_title(w, text, sizeof text);
    return text;
}

// The pen picker (native id 100) has a Value and a handler; the brush picker
// (101) has neither and starts from the session's current brush.
std::string PickerListing() {
    std::string s = R"(version 780
global pen p
global brush b
global integer calls
proc Main
  stmt Dialog Title {"Styles"} Control PenPicker Value {2 2 255 fn:MKP/3} ID {5} Into {&g:p} Calling Picked Control BrushPicker Into {&g:b} Control OKButton Control CancelButton
  stmt Print {"pen " g:p 1 fn:SA/2 & " " & g:p 2 fn:SA/2 & " " & g:p 4 fn:SA/2 &}
  stmt Print {"brush " g:b 1 fn:SA/2 & " " & fn:CBR/0 1 fn:SA/2 &}
  stmt Print {"calls " g:calls &}
end
proc Picked
  assign g:calls {g:calls 1 +}
  stmt Print {"handler sees " 5 fn:RCV/1 1 fn:SA/2 &}
  ret
end
)";
    auto put = [&s](const char* key, const char* name) {
        // Searches from the start after each replacement. It ends because the digits put in never
        // contain the key.
        for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key))
            s.replace(at, std::strlen(key), Fn(name));
    };
    put("MKP", "MakePen");
    put("RCV", "ReadControlValue");
    put("CBR", "CurrentBrush");
    return s;
}

TEST_F(ScriptDialogs, APickerShowsItsStyleAndItsStyleDialogChangesIt) {
    std::vector<std::string> seen;
    // This runs once for each dialog and is entered again from inside the clicks on the pickers,
    // since each click opens a style dialog. The title tells which one it is dealing with.
    gDriver.act = [&seen](PwlWindow* d) {
        std::string title = Title(d);
        seen.push_back(title);
        if (title == "Line Style") {
            // A pixel width shows the first point width; 0.5 points typed and taken.
            seen.push_back(Title(pwl_ctl_get(d, 19)));
            pwl_ctl_click(pwl_ctl_get(d, 20));
            pwl_win_set_title(pwl_ctl_get(d, 19), "0.5");
            // The text was set from code, so the control event that goes with typing is sent by
            // hand.
            PwlEvent typed{};
            typed.kind = kPwlEvControl;
            typed.control.id = 19;
            pwl_win_dispatch_event(d, &typed);
            pwl_ctl_click(pwl_ctl_get(d, 1));
            return;
        }
        if (title == "Fill Style") {
            pwl_win_set_title(pwl_ctl_get(d, 10), "5");
            pwl_ctl_click(pwl_ctl_get(d, 2));  // cancelled: the brush stays
            return;
        }
        seen.push_back(Title(pwl_ctl_get(d, 100)));
        pwl_ctl_click(pwl_ctl_get(d, 100));
        // The style dialog has closed by the time the click returns, so this reads the new
        // caption.
        seen.push_back(Title(pwl_ctl_get(d, 100)));
        pwl_ctl_click(pwl_ctl_get(d, 101));
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    std::string listing = PickerListing();
    // The slash is part of the search but not of the replacement, so the argument count stays in
    // place.
    for (std::size_t at = listing.find("SA/"); at != std::string::npos; at = listing.find("SA/"))
        listing.replace(at, 2, Fn("StyleAttr"));
    ASSERT_EQ(Run(listing), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Styles", "(2,2,255)", "Line Style", "0.2", "(15,2,255)",
                                              "Fill Style"}));
    // The 0.5 points come back as width 15, and the handler already sees it before OK. The
    // cancelled brush still has the current brush's pattern, and calls is 1 because only the pen
    // picker has a handler.
    EXPECT_EQ(gPrinted, "handler sees 15\npen 15 2 255\nbrush 2 2\ncalls 1\n");
}

TEST_F(ScriptDialogs, PickersWithoutADisplayAnswerTheirStyles) {
    KestrelHooks h = *KestrelGetHooks();
    // Without this hook no window is made. The variables must still get the pickers' starting
    // styles, and the handler must not run.
    h.runScriptDialog = nullptr;
    KestrelSetHooks(&h);
    std::string listing = PickerListing();
    for (std::size_t at = listing.find("SA/"); at != std::string::npos; at = listing.find("SA/"))
        listing.replace(at, 2, Fn("StyleAttr"));
    ASSERT_EQ(Run(listing), 1);
    EXPECT_EQ(gPrinted, "pen 2 2 255\nbrush 2 2\ncalls 0\n");
}

TEST_F(ScriptDialogs, AlterControlGivesAPickerANewStyleThatShows) {
    // The button is native id 100, the symbol picker 101.
    std::string listing =
        "version 780\nglobal symbol s\nproc Main\n"
        "  stmt Dialog Title {\"Alter\"} Control Button Title {\"Bigger\"} Calling Grow "
        "Control SymbolPicker Value {34 255 10 fn:MKS/3} ID {6} Into {&g:s} Control OKButton\n"
        "  stmt Print {g:s 3 fn:SA/2}\nend\n"
        "proc Grow\n  stmt Alter Control {6} Value {34 255 24 fn:MKS/3}\nend\n";
    // MKS occurs twice, and each of these lines replaces the first one left.
    listing.replace(listing.find("MKS"), 3, Fn("MakeSymbol"));
    listing.replace(listing.find("MKS"), 3, Fn("MakeSymbol"));
    listing.replace(listing.find("SA/"), 2, Fn("StyleAttr"));
    std::string before, after;
    gDriver.act = [&](PwlWindow* d) {
        before = Title(pwl_ctl_get(d, 101));
        pwl_ctl_click(pwl_ctl_get(d, 100));
        after = Title(pwl_ctl_get(d, 101));
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    ASSERT_EQ(Run(listing), 1);
    EXPECT_EQ(before, "(34,255,10)");
    // Only the size differs from the caption before, 24 for 10, and the same style then reaches
    // the variable through OK.
    EXPECT_EQ(after, "(34,255,24)");
    EXPECT_EQ(gPrinted, "24\n");
}

TEST_F(ScriptDialogs, APasswordEditTextHidesWhatIsTyped) {
    std::string listing = R"(version 780
global string secret
proc Main
  stmt Dialog Title {"Login"} Control EditText Value {""} Password Into {&g:secret} Control EditText Value {"user"} Control OKButton
  stmt Print {"got " g:secret &}
end
)";
    uint32_t hidden = 0, plain = 0;
    gDriver.act = [&](PwlWindow* d) {
        char cls[32] = {};
        int id = 0;
        // The native style flags of both boxes are read, with the second, ordinary box for
        // comparison: the bit tested below must be set only for the one marked Password.
        pwl_native_driver()->control_info(pwl_ctl_get(d, 100)->native, cls, sizeof cls, &hidden, &id);
        pwl_native_driver()->control_info(pwl_ctl_get(d, 101)->native, cls, sizeof cls, &plain, &id);
        pwl_win_set_title(pwl_ctl_get(d, 100), "s3cret");
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_EQ(Run(listing), 1);
    EXPECT_TRUE(hidden & 0x20u);
    EXPECT_FALSE(plain & 0x20u);
    // Hiding concerns the display only; the variable receives the text as typed.
    EXPECT_EQ(gPrinted, "got s3cret\n");
}

}  // namespace
