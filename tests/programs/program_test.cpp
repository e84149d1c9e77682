// Compiled programs end to end: assembled, written, run through the file
// runner, and checked by what they print, what they report and what stays
// loaded.
#include "kestrel/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/boxes.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/messages.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/filerun.h"
#include "kestrel/hooks.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "kestrel/scriptdlg.h"
#include "kestrel/statements.h"
#include "kestrel_lib/builtins.h"
#include "res/msgids.h"
#include "tests/programs/program_fixture.h"
#include "tests/support/ksxasm.h"
#include "tests/support/testsupport.h"

namespace {

// Listings run under the name prog.ksx unless another is given.
class Programs : public ProgramFixture {
  protected:
    // Declaring a Write in this class hides the fixture's, so the form taking bytes is forwarded
    // here beside the one taking a listing. The argument type picks between them.
    static std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return ProgramFixture::Write(name, bytes);
    }
    static std::string Write(const std::string& name, const std::string& listing) {
        return ProgramFixture::Write(name, Asm(listing));
    }
    // The default name means that consecutive runs overwrite one file. Pass another name when a
    // test needs two programs on disk together.
    static Flag16 RunListing(const std::string& listing, const std::string& name = "prog.ksx") {
        return ProgramFixture::RunListing(listing, name);
    }
};

// ---- the loader ----------------------------------------------------------------

const char kSmall[] = R"(version 780
global integer total
global string name
proc Main
  local integer i
  assign g:total {2}
  call Add (integer:{5})
  stmt Print {g:total}
end
proc Add
  local integer n
  assign g:total {g:total l:n +}
  ret
end
)";

// Add receives 5 and adds it to the 2 already in total, which gives 7. The program has no handler
// procedure, so the runner unloads it once Main returns.
TEST_F(Programs, SmallProgramRunsAndEnds) {
    ASSERT_EQ(RunListing(kSmall), 1);
    EXPECT_EQ(gProgramOut, "7\n");
    EXPECT_EQ(FirstLoadedApp(), nullptr);  // nothing left to run: ended
    EXPECT_EQ(RunningApp(), nullptr);
}

// Each case spoils one thing in a program known to run, so the message id shows which check
// refused it. The empty output and empty application list show that a refusal comes before the
// first statement and leaves nothing loaded.
TEST_F(Programs, LoaderRefusals) {
    std::vector<std::uint8_t> good = Asm(kSmall);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int message;
    };
    std::vector<Case> cases;
    std::vector<std::uint8_t> trailer = good;
    // One flipped bit in the last byte leaves the rest of the file as it was, so only the test of
    // the ending can object.
    trailer[trailer.size() - 1] ^= 1;
    cases.push_back({"trailer", trailer, 1650});
    std::string v781 = kSmall;
    v781.replace(v781.find("780"), 3, "781");
    cases.push_back({"version 781", Asm(v781), 330});
    std::string cs = kSmall;
    // The new line goes in just after the first newline, so it directly follows the version line.
    cs.insert(cs.find('\n') + 1, "charset Klingon\n");
    cases.push_back({"unknown character set", Asm(cs), 1283});
    for (const Case& c : cases) {
        QueuedErrors queued;
        gProgramOut.clear();
        EXPECT_EQ(Run(Write("bad.ksx", c.bytes)), 0) << c.what;
        EXPECT_NE(OrvTestQueuedIds().find(std::to_string(c.message)), std::string::npos) << c.what;
        EXPECT_EQ(gProgramOut, "") << c.what;
        EXPECT_EQ(FirstLoadedApp(), nullptr) << c.what;
    }
}

// Structures hold their members by value, so none holds itself: a program
// whose structure does, directly or through another, or whose structures
// nest deeper than 256, is damaged (loading it recursed until the stack ran
// out). Nesting within the bound loads and runs.
TEST_F(Programs, StructuresThatHoldThemselvesAreRefused) {
    // Wraps the given structures in a program that has one global and prints one line. That line
    // tells a program that ran from one that was refused.
    auto program = [](const std::string& structs, const std::string& global) {
        return "version 780\ncharset WindowsLatin1\n" + structs + "global " + global +
               "\nproc Main\n  stmt Print {\"ran\"}\n  end_program\nend\n";
    };
    // Builds s0 to s(depth-1), where each structure but the last holds the next one. The member
    // gives the next structure by index because it is declared further down. With depth 2, s0
    // holds an integer and structure 1, and s1 holds only an integer, so the chain ends there.
    auto chain = [&](int depth) {
        std::string structs;
        for (int i = 0; i < depth; ++i) {
            structs += "struct s" + std::to_string(i) + "\n  member integer v\n";
            if (i + 1 < depth) structs += "  member struct inner struct " + std::to_string(i + 1) + "\n";
            structs += "end\n";
        }
        return program(structs, "struct x struct s0");
    };
    struct Case {
        const char* what;
        std::string listing;
        bool runs;
    };
    // The cycles cover a direct member, an array member and a loop through a second structure, so
    // a check that only compares a member with its own structure would miss the third. The two
    // chains stand on either side of the bound: 256 structures run, 257 are refused.
    const Case cases[] = {
        {"itself", program("struct a\n  member struct self struct a\nend\n", "struct x struct a"), false},
        {"an array of itself",
         program("struct a\n  member struct many array 3 struct a\nend\n", "struct x struct a"), false},
        {"through another",
         program("struct a\n  member struct b struct 1\nend\nstruct b\n  member struct a struct a\nend\n",
                 "struct x struct a"),
         false},
        {"256 deep", chain(256), true},
        {"257 deep", chain(257), false},
    };
    for (const Case& c : cases) {
        QueuedErrors queued;
        gProgramOut.clear();
        Flag16 ok = Run(Write("structs.ksx", Asm(c.listing)));
        std::string ids = OrvTestQueuedIds();
        if (c.runs) {
            EXPECT_EQ(ok, 1) << c.what << " " << ids;
            EXPECT_EQ(gProgramOut, "ran\n") << c.what;
        } else {
            EXPECT_EQ(ok, 0) << c.what;
            EXPECT_NE(ids.find("1650"), std::string::npos) << c.what << " " << ids;
            EXPECT_EQ(gProgramOut, "") << c.what;
        }
        EXPECT_EQ(FirstLoadedApp(), nullptr) << c.what;
    }
    // The input the program fuzz target found: a structure whose member is an
    // array of the structure itself.
    QueuedErrors queued;
    gProgramOut.clear();
    std::string found = OrvTestReadFile(OrvTestData("programs/fuzz/struct_array_of_itself.ksx"));
    // A missing or empty data file has to stop the test here, or the refusal below would prove
    // nothing about the structure.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(Run(Write("found.ksx", std::vector<std::uint8_t>(found.begin(), found.end()))), 0);
    EXPECT_NE(OrvTestQueuedIds().find("1650"), std::string::npos);
    EXPECT_EQ(FirstLoadedApp(), nullptr);
}

// Cuts the small program at each length and expects a refusal with at least one queued message. A
// loader that ran what it had read so far would show up as printed text or as an application left
// loaded.
TEST_F(Programs, EveryTruncationIsRefusedWhole) {
    ksxasm::Layout layout;
    std::vector<std::uint8_t> good = Asm(kSmall, &layout);
    const std::uint8_t trailer[4] = {0x40, 0x42, 0x0f, 0x00};
    // The bound leaves out the cut just before the last four bytes: with the ending put back, that
    // one would be the whole good program again. For a file of 100 bytes, n stops at 95.
    for (std::size_t n = 0; n + 4 < good.size(); ++n) {
        for (int withTrailer = 0; withTrailer < 2; ++withTrailer) {
            std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
            // With the ending restored, the check of the last four bytes no longer gives the cut
            // away, so the reading of the contents has to notice that they stop short.
            if (withTrailer) cut.insert(cut.end(), trailer, trailer + 4);
            QueuedErrors queued;
            gProgramOut.clear();
            Flag16 ok = Run(Write("cut.ksx", cut));
            std::string ids = OrvTestQueuedIds();
            EXPECT_EQ(ok, 0) << "cut at " << n << " trailer " << withTrailer;
            EXPECT_FALSE(ids.empty()) << "cut at " << n;
            // Never half-run: the Print at the end needs every byte.
            EXPECT_EQ(gProgramOut, "") << "cut at " << n;
            EXPECT_EQ(FirstLoadedApp(), nullptr) << "cut at " << n;
            EXPECT_EQ(RunningApp(), nullptr);
        }
    }
}

// Runs one program under versions on both sides of each rule: 299 and 300 for where the header
// starts, 399 and 400 for the neutral number and date flags, and 550 for the date window.
TEST_F(Programs, Layouts299And300AndTheVersionRules) {
    // 299: the header right after the text lines; 300 and up: at 256.
    for (int version : {299, 300, 399, 400, 550}) {
        std::string listing = "version " + std::to_string(version) + R"(
global integer n
proc Main
  assign g:n {41 1 +}
  stmt Print {g:n}
end
proc SelChangedHandler
  ret
end
)";
        ksxasm::Layout layout;
        std::vector<std::uint8_t> bytes = Asm(listing, &layout);
        // The text lines of this listing take fewer than 256 bytes, so a header placed right after
        // them must start below 256. From 300 on the start is fixed, whatever the text length.
        if (version == 299) {
            EXPECT_LT(layout.body, 256u);
        } else
            EXPECT_EQ(layout.body, 256u);
        gProgramOut.clear();
        ASSERT_EQ(Run(Write("v.ksx", bytes)), 1) << version;
        EXPECT_EQ(gProgramOut, "42\n") << version;
        // The handler keeps it loaded, so its record can be read.
        KsxApp* app = FirstLoadedApp();
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->version, version);
        EXPECT_EQ(app->neutralNumbers, version < 400 ? 1 : 0);
        EXPECT_EQ(app->neutralDates, version < 400 ? 1 : 0);
        // Below 550 the record holds -1. At 550 it holds the window in force now, so the expected
        // value is asked for and not written as a number.
        EXPECT_EQ(app->dateWindow, version < 550 ? -1 : DateWindowGet());
        EXPECT_EQ(app->units[0], 2);
        EXPECT_EQ(app->units[2], 14);
        // The listing declares SelChangedHandler and no other handler, so a nonzero offset in this
        // slot must come from that procedure.
        EXPECT_NE(app->handlerOffset[4], 0u);
        // The handler would keep this version loaded, and FirstLoadedApp could then return it
        // during the next pass instead of the new program.
        EndAllApplications();
    }
}

// ---- one case per code ----------------------------------------------------------

struct CodeCase {
    // Labels the failure messages and selects the extra checks in the loop; it is never passed to
    // the assembler. The listing has to contain the code itself.
    int code;
    std::string body;  // the rest of the listing after "version 780"
    std::string output;
    // The runner's expected result. It can be 0 with text in output, since a program may print
    // before it fails, as the case for 240 does.
    int ok;
};

TEST_F(Programs, EachCodeOfTheStream) {
    // Functions are numbered in the order listed, so add_ints is 0 and bump is 1. The calls below
    // name them by library index and then function index.
    std::string lib =
        "library \"" + std::string("declared.so") + "\"\n  function add_ints\n  function bump\nend\n";
    // In 225 each call has its own depth while the shared counter is common to them. It reaches 4
    // before the innermost call prints, so the lines run from 4:0 to 4:3. In 226 the trap is
    // switched off again, so the division ends the program, while 234 keeps it and goes on. In 235
    // the text 12 is converted for an integer variable and gives 13; in 249 replace makes the
    // variable hold text instead. In 236 the element never assigned counts as 0.
    std::vector<CodeCase> cases = {
        {225,
         "proc Main\n call Rec (integer:{3})\n stmt Print {\"done\"}\nend\n"
         "proc Rec\n local integer depth\n shared integer calls\n assign s:calls {s:calls 1 +}\n"
         " cond {l:depth 0 >}\n jf out\n call Rec (integer:{l:depth 1 -})\nout:\n"
         " stmt Print {s:calls \":\" & l:depth &}\n ret\nend\n",
         "4:0\n4:1\n4:2\n4:3\ndone\n", 1},
        {226,
         "global integer z\nproc Main\n onerror trap\n onerror off\n assign g:z {1 g:z /}\n"
         " stmt Print {\"after\"}\n end_program\ntrap:\n stmt Print {\"trapped\"}\n resume 1\nend\n",
         "", 0},
        {227, "proc Main\n stmt Print {\"a\"}\n end_program\n stmt Print {\"b\"}\nend\n", "a\n", 1},
        {228, "proc Main\n stmt Print {\"a\"}\n end_session\n stmt Print {\"b\"}\nend\n", "a\n", 1},
        {229, lib + "proc Main\n stmt Print {2 3 lcall:0/0/2/3/integer.integer}\nend\n", "5\n", 1},
        {230,
         lib + "global integer n\nproc Main\n assign g:n {10}\n calllib 0 1 (integer:g:n)\n stmt Print "
               "{g:n}\nend\n",
         "15\n", 1},
        {231,
         "proc Main\n stmt Print {pcall:F/0/3}\nend\nproc F result integer\n result {6 7 *}\n ret\nend\n",
         "42\n", 1},
        {232,
         "proc Main\n stmt Print {4 pcall:Sq/1/3}\nend\nproc Sq result integer\n local integer n\n result "
         "{l:n l:n *}\nend\n",
         "16\n", 1},
        {233, "proc Main\n resume 1\n stmt Print {\"no\"}\nend\n", "", 0},
        {234,
         "global integer z\nproc Main\n onerror trap\n assign g:z {1 g:z /}\n stmt Print {\"after\"}\n "
         "end_program\n"
         "trap:\n stmt Print {\"trapped\"}\n resume 1\nend\n",
         "trapped\nafter\n", 1},
        {235, "global integer n\nproc Main\n assign g:n {\"12\"}\n stmt Print {g:n 1 +}\nend\n", "13\n", 1},
        {236, "global integer a array 3\nproc Main\n assign g:a[2] {5}\n stmt Print {g:a[2] g:a[1] +}\nend\n",
         "5\n", 1},
        {237, "proc Main\n call P (string:{\"x\"})\nend\nproc P\n local string s\n stmt Print {l:s}\nend\n",
         "x\n", 1},
        {238,
         "proc Main\n callrel P (string:{\"y\"})\nend\nproc P\n local string s\n stmt Print {l:s}\nend\n",
         "y\n", 1},
        {239, "proc Main\n cond {1 1 =}\n jt yes\n stmt Print {\"no\"}\nyes:\n stmt Print {\"yes\"}\nend\n",
         "yes\n", 1},
        {240, "proc Main\n stmt Print {\"a\"}\n byte 240\n stmt Print {\"b\"}\nend\n", "a\n", 0},
        {241, "proc Main\n stmt Print {\"t\" 2.5 &}\nend\n", "t2.5\n", 1},
        {242, "proc Main\n local integer i\n assign l:i {9}\n stmt Print {l:i}\nend\n", "9\n", 1},
        {243, "global float f\nproc Main\n assign g:f {0.25}\n stmt Print {g:f}\nend\n", "0.25\n", 1},
        {244,
         "proc Main\n stmt Print {3 pcallrel:Sq/1/3}\nend\nproc Sq result integer\n local integer n\n result "
         "{l:n l:n *}\nend\n",
         "9\n", 1},
        {245, "proc Main\n stmt Print {\"abcd\" fn:" + Fn("Len") + "/1}\nend\n", "4\n", 1},
        {246, "proc Main\n jmp over\n stmt Print {\"no\"}\nover:\n stmt Print {\"yes\"}\nend\n", "yes\n", 1},
        {247, "proc Main\n cond {1 2 =}\n jf yes\n stmt Print {\"no\"}\nyes:\n stmt Print {\"yes\"}\nend\n",
         "yes\n", 1},
        {248,
         "proc Main\n call P (integer:{1})\n stmt Print {\"back\"}\nend\nproc P\n local integer x\n ret\n "
         "stmt Print {\"no\"}\nend\n",
         "back\n", 1},
        {249, "global integer n\nproc Main\n replace g:n {\"text\"}\n stmt Print {g:n}\nend\n", "text\n", 1},
        {250, "global integer z\nsources \"main.kb\"\nproc Main\n line 12\n assign g:z {1 g:z /}\nend\n", "",
         0},
        {251,
         "global integer z\nsources \"a.kb\" \"b.kb\"\nproc Main\n source 1\n line 3\n assign g:z {1 g:z "
         "/}\nend\n",
         "", 0},
        {252, "proc Main\n stmt Print {\"s\"}\n stmt\n stmt Print {\"t\"}\nend\n", "s\nt\n", 1},
        {253, "proc Main\n cond {0}\n jt no\n stmt Print {\"false kept\"}\nno:\nend\n", "false kept\n", 1},
        {254, "proc Main\n stmt Print {\"one\"}\n stmt Print {\"two\"}\nend\n", "one\ntwo\n", 1},
        {255, "proc Main\n stmt Print {1 2 + line:4 3 *}\nend\n", "9\n", 1},
    };
    // The library is copied beside the program because a bare library name is looked up in the
    // program's folder.
    std::string folder = OrvTestFolder("programs");
    std::ifstream src(KSX_DECLARED_LIB, std::ios::binary);
    std::ofstream dst(folder + "/declared.so", std::ios::binary | std::ios::trunc);
    dst << src.rdbuf();
    // Closed by hand because the stream lives until the end of the test, while the loop below
    // already loads the library. Bytes still in the buffer would leave it incomplete.
    dst.close();
    // SetUp runs once for the whole table, so the loop does its own resetting between cases.
    for (const CodeCase& c : cases) {
        gProgramOut.clear();
        FrameBoxLogReset();
        // The case for 228 raises the exit request, and it would otherwise still be standing when
        // the later cases run.
        ClearAppExitRequest();
        std::string listing = "version 780\n" + c.body;
        Flag16 ok = RunListing(listing);
        EXPECT_EQ(ok, c.ok) << "code " << c.code;
        EXPECT_EQ(gProgramOut, c.output) << "code " << c.code;
        EXPECT_EQ(FirstLoadedApp(), nullptr) << "code " << c.code;
        // Ending the session stops the program as 227 does and also asks the application to exit.
        // The printed text is the same for both, so only this flag tells them apart.
        if (c.code == 228) {
            EXPECT_TRUE(AppExitRequested());
        }
        // Main resumes although no error has been trapped, which is an error itself. The text is
        // compared with the loaded resource, so a reworded message does not break the test.
        if (c.code == 233) {
            EXPECT_NE(std::string(FrameBoxLog()->lastText).find(LoadResString(858)), std::string::npos);
        }
        // The raw byte is reached only after the first Print has run, so the output holds one line
        // and the failure appears in the box.
        if (c.code == 240) {
            EXPECT_NE(std::string(FrameBoxLog()->lastText).find(LoadResString(857)), std::string::npos);
        }
        // The position comes from the last line code run before the error, joined with a name from
        // the sources list. Without a source code, the first name applies.
        if (c.code == 250) {
            EXPECT_NE(std::string(FrameBoxLog()->lastText).find("(main.kb:12)"), std::string::npos);
        }
        // Source indexes count from zero, so source 1 selects b.kb, the second name.
        if (c.code == 251) {
            EXPECT_NE(std::string(FrameBoxLog()->lastText).find("(b.kb:3)"), std::string::npos);
        }
        ErrClear();
    }
}

// The loop tests its counter at the bottom and repeats while it is below 3, so the body runs three
// times. With 300 additions in each pass, n ends at 900; a jump that went on reading stale bytes
// would give another total or an error.
TEST_F(Programs, JumpsAcrossTheCodeWindowRefillIt) {
    // About 5,000 bytes of code: the loop's jump back lands outside the window.
    std::string listing = "version 780\nglobal integer n\nglobal integer k\nproc Main\ntop:\n";
    for (int i = 0; i < 300; ++i) listing += "  assign g:n {g:n 1 +}\n";
    listing += "  assign g:k {g:k 1 +}\n  cond {g:k 3 <}\n  jt top\n  stmt Print {g:n}\nend\n";
    ASSERT_EQ(RunListing(listing), 1);
    EXPECT_EQ(gProgramOut, "900\n");
}

// ---- error traps ------------------------------------------------------------------

TEST_F(Programs, ErrorTrapWithEachResumeForm) {
    // The failing assignment divides by g:z; the handler notes the trap.
    const char* base = R"(version 780
global integer z
global integer x
global integer traps
proc Main
  onerror trap
  assign g:x {12 g:z /}
  stmt Print {"after " g:x &}
  end_program
there:
  stmt Print {"there"}
  end_program
trap:
  assign g:traps {g:traps 1 +}
  stmt Print {"trap " g:traps &}
  assign g:z {4}
  RESUME
end
)";
    // All three forms run the same handler, which sets z to 4, and differ in where they go next.
    // Form 1 goes on after the failed assignment, so x is still 0. Form 2 repeats it, and 12 / 4
    // gives 3. Form 3 goes to the named label and skips the line that prints x.
    struct Case {
        const char* resume;
        const char* output;
    } cases[] = {
        {"resume 1", "trap 1\nafter 0\n"},
        {"resume 2", "trap 1\nafter 3\n"},
        {"resume 3 there", "trap 1\nthere\n"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each pass, since the word RESUME is gone once it has been replaced. The
        // search is case-sensitive and cannot match a lower-case resume.
        std::string listing = base;
        listing.replace(listing.find("RESUME"), 6, c.resume);
        gProgramOut.clear();
        EXPECT_EQ(RunListing(listing), 1) << c.resume;
        EXPECT_EQ(gProgramOut, c.output) << c.resume;
        // A trapped error must not stay in the list after the program has ended normally.
        EXPECT_EQ(ErrCount(), 0);
        EXPECT_EQ(FirstLoadedApp(), nullptr);
    }
}

// The trap belongs to P and is set after the call, so the error is handled with P's frame still in
// place. Resuming continues after the failed assignment inside P, and its ret then returns to Main
// as usual.
TEST_F(Programs, TrapInACalledProcedureResumesThere) {
    const char* listing = R"(version 780
global integer z
proc Main
  call P (integer:{1})
  stmt Print {"main goes on"}
end
proc P
  local integer k
  onerror trap
  assign l:k {1 g:z /}
  stmt Print {"p goes on"}
  ret
trap:
  stmt Print {"p trapped"}
  resume 1
end
)";
    EXPECT_EQ(RunListing(listing), 1);
    EXPECT_EQ(gProgramOut, "p trapped\np goes on\nmain goes on\n");
}

// ---- handlers, nested calls and dialogs ----------------------------------------------

ScriptDialog* gDialog = nullptr;
// Counts how often the hook ran, which shows that the dialog opened once and that the click did
// not open another.
int gEvents = 0;
bool gLoadedDuringDialog = false;

// Serves as the hook that runs a dialog, playing the user without a window. The click runs the
// Clicked procedure to its end before ScriptDialogControlEvent returns, so the lines after it see
// what that procedure did.
Flag16 ClickFirstControl(ScriptDialog* d) {
    gDialog = d;
    ++gEvents;
    // A click on control 0, then OK: the handler runs nested inside the program.
    ScriptDialogControlEvent(d, 0, 0);
    // Sampled after the handler and before this hook returns, the only moment that shows whether
    // the program outlives its own end while the dialog is open.
    gLoadedDuringDialog = d->app && AppIsLoaded(d->app);
    // The handler may have ended the program. In that case OK is not pressed, so the dialog
    // delivers no answer to a program that is stopping.
    if (ProgramRunState() != kProgramRunning) return 1;
    // The OK button is found by kind, so the hook does not depend on its position. A dialog
    // without one simply returns 1.
    for (std::size_t i = 0; i < d->controls.size(); ++i)
        if (d->controls[i].kind == kCtlOkButton) return ScriptDialogControlEvent(d, static_cast<int>(i), 0);
    return 1;
}

// Main calls Ask, Ask opens the dialog, and the button calls Clicked, so three procedures are
// active at once when the handler prints. The edit field starts as abc and writes to answer, which
// lets Main show what the dialog delivered. The handler's last line is left open for the test to
// choose.
const char kDialogProgram[] = R"(version 780
global string answer
global integer clicks
proc Main
  call Ask (integer:{1})
  stmt Print {"main after " g:answer & " " & g:clicks &}
end
proc Ask
  local integer unused
  stmt Dialog Title {"Pick"} Control Button Title {"Go"} Calling Clicked Control EditText Value {"abc"} ID {3} Into {&g:answer} Control OKButton
  stmt Print {"ask after " g:clicks &}
  ret
end
proc Clicked
  assign g:clicks {g:clicks 1 +}
  stmt Print {"clicked " 3 fn:RCV/1 & " " & fn:TRIGGER/0 &}
  HANDLER_END
end
)";

// Puts the two builtin functions into the listing through Fn, so the text carries no fixed
// function numbers. HANDLER_END is still in the result and does not assemble as it stands; each
// caller replaces it with ret or end_program first.
std::string DialogProgram() {
    std::string s = kDialogProgram;
    s.replace(s.find("RCV"), 3, Fn("ReadControlValue"));
    s.replace(s.find("TRIGGER"), 7, Fn("TriggerControl"));
    return s;
}

// The handler reads abc, the field's starting text, while the dialog is open. Its ret must go back
// to the dialog and not into Ask. The order of the three lines shows the frames unwinding from the
// inside out, and the count of 1 shows that they share the globals.
TEST_F(Programs, NestedCallFromADialogResumesTheOuterFrames) {
    KestrelHooks hooks{};
    hooks.runScriptDialog = ClickFirstControl;
    KestrelSetHooks(&hooks);
    gEvents = 0;
    std::string listing = DialogProgram();
    listing.replace(listing.find("HANDLER_END"), 11, "ret");
    EXPECT_EQ(RunListing(listing), 1);
    EXPECT_EQ(gEvents, 1);
    EXPECT_EQ(gProgramOut, "clicked abc -1\nask after 1\nmain after abc 1\n");
    EXPECT_EQ(FirstLoadedApp(), nullptr);
}

// The handler ends the program while Ask is still inside its Dialog statement. Freeing the
// application at once would pull it away from under that statement, so the unload has to wait
// until the dialog returns.
TEST_F(Programs, EndingWhileItsDialogIsOpenWaitsForTheDialog) {
    KestrelHooks hooks{};
    hooks.runScriptDialog = ClickFirstControl;
    KestrelSetHooks(&hooks);
    gLoadedDuringDialog = false;
    std::string listing = DialogProgram();
    listing.replace(listing.find("HANDLER_END"), 11, "end_program");
    RunListing(listing);
    // Still loaded while the dialog was open; gone once it unwound, and no
    // statement after the dialog ran.
    EXPECT_TRUE(gLoadedDuringDialog);
    EXPECT_EQ(gProgramOut, "clicked abc -1\n");
    EXPECT_EQ(FirstLoadedApp(), nullptr);
    EXPECT_EQ(RunningApp(), nullptr);
    // The open dialog must also have been taken off the stack of dialogs, although it was left
    // without OK.
    EXPECT_EQ(TopScriptDialog(), nullptr);
}

// No hook is set here, so nobody clicks: the count stays 0 and the answer is the field's starting
// text. The box log must name the dialog by its title, so the unattended answer does not pass
// unnoticed.
TEST_F(Programs, HeadlessDialogAnswersWithItsDefaultsAndSaysSo) {
    std::string listing = DialogProgram();
    listing.replace(listing.find("HANDLER_END"), 11, "ret");
    EXPECT_EQ(RunListing(listing), 1);
    EXPECT_EQ(gProgramOut, "ask after 0\nmain after abc 0\n");
    EXPECT_NE(std::string(FrameBoxLog()->lastText).find("Pick"), std::string::npos);
}

// The statement runs as plain text with no program behind it, so it has to be refused with a
// queued message.
TEST_F(Programs, DialogStatementOutsideAProgramIsRefused) {
    QueuedErrors queued;
    RunStatementText("Dialog Title \"x\" Control OKButton", 0);
    EXPECT_NE(OrvTestQueuedIds().find("592"), std::string::npos);
}

// The program stays loaded for its RemoteMsgHandler, and a deferred statement reaches it as text
// that the handler reads through CommandInfo. Queueing and running are separate steps, so nothing
// new is printed until RunDeferredStatements.
TEST_F(Programs, DeferredStatementsGoToTheirApplication) {
    const char* listing = R"(version 780
proc Main
  stmt Print {"loaded"}
end
proc RemoteMsgHandler
  stmt Print {"got " 1000 fn:CI/1 &}
end
)";
    std::string text = listing;
    text.replace(text.find("CI"), 2, Fn("CommandInfo"));
    std::string path = Write("remote.ksx", Asm(text));
    ASSERT_EQ(Run(path), 1);
    ASSERT_NE(FirstLoadedApp(), nullptr);  // kept for its handler
    EXPECT_EQ(QueueDeferredStatement(path.c_str(), "first"), 1);
    // The name alone finds the same application as the full path above, without folder or
    // extension.
    EXPECT_EQ(QueueDeferredStatement("remote", "second"), 1);
    // An unknown application is refused when queueing, so the statement is not counted: three of
    // the four attempts remain.
    EXPECT_EQ(QueueDeferredStatement("nosuchapp.ksx", "lost"), 0);
    EXPECT_EQ(QueueDeferredStatement(nullptr, "for the preview helper"), 1);
    EXPECT_EQ(DeferredStatementCount(), 3);
    RunDeferredStatements();
    EXPECT_EQ(gProgramOut, "loaded\ngot first\ngot second\n");
    // Without the preview helper loaded, the statement for no application is dropped.
    EXPECT_EQ(DeferredStatementCount(), 0);
    char found[300];
    // The name is found in capitals although the file was written in lower case, so the lookup
    // ignores case.
    EXPECT_EQ(FindAppByName("REMOTE.KSX", found, sizeof found), 1);
    // An index below the first global gives type 0, not a read in front of the table.
    EXPECT_EQ(AppGlobalType(FirstLoadedApp(), -1), 0);
}

// ---- declared library calls -----------------------------------------------------------

class DeclaredCalls : public Programs {
  protected:
    // The base SetUp comes first to reset the run state. Both streams close when this function
    // returns, so the library is fully written before a test body loads it.
    void SetUp() override {
        Programs::SetUp();
        std::string folder = OrvTestFolder("programs");
        std::ifstream src(KSX_DECLARED_LIB, std::ios::binary);
        std::ofstream dst(folder + "/declared.so", std::ios::binary | std::ios::trunc);
        dst << src.rdbuf();
    }
};

TEST_F(DeclaredCalls, NumbersTextsAndRecords) {
    // The first two numbers of a call pick the library and the function by position, and the third
    // is the argument count. Arguments of calllib are variables the function can change: bump
    // takes n from 10 through 15 to 20, set_double leaves 2.5 in d, and shout rewrites s in place.
    // The record goes in with 3 in its first member and comes back as 4 and 2. The array 1, 2, 3
    // comes back tripled.
    const char* listing = R"(version 780
struct pair
  member integer a
  member float b
end
global integer n
global float d
global string s
global pair p struct pair
global struct p struct pair
global integer v array 3
library "declared.so"
  function add_ints
  function scale
  function twice_small
  function bump
  function set_double
  function text_length
  function shout
  function fill_pair
  function triple
  function no_args
end
proc Main
  stmt Print {2 3 lcall:0/0/2/3/integer.integer}
  stmt Print {1.5 4 lcall:0/1/2/8/float.float}
  stmt Print {21 lcall:0/2/1/4/smallint}
  assign g:n {10}
  calllib 0 3 (integer:g:n)
  calllib 0 3 (integer:g:n)
  stmt Print {g:n}
  calllib 0 4 (float:g:d)
  stmt Print {g:d}
  assign g:s {"abc"}
  stmt Print {g:s lcall:0/5/1/3/string}
  calllib 0 6 (string:g:s)
  stmt Print {g:s}
  assign g:p[1] {3}
  calllib 0 7 (29:g:p)
  stmt Print {g:p[1] " " & g:p[2] &}
  assign g:v[1] {1}
  assign g:v[2] {2}
  assign g:v[3] {3}
  calllib 0 8 (28:g:v)
  stmt Print {g:v[1] " " & g:v[2] & " " & g:v[3] &}
  stmt Print {lcall:0/9/0/3}
end
)";
    std::string text = listing;
    // One structure global only.
    text.erase(text.find("global pair p struct pair\n"), std::strlen("global pair p struct pair\n"));
    ASSERT_EQ(RunListing(text), 1) << FrameBoxLog()->lastText;
    EXPECT_EQ(gProgramOut, "5\n6\n42\n20\n2.5\n3\nABC!\n4 2\n3 6 9\n7\n");
}

TEST_F(DeclaredCalls, MissingLibraryOrFunctionIsReported) {
    struct Case {
        const char* library;
        const char* function;
        int message;
    } cases[] = {
        {"nosuch.so", "add_ints", 808},
        {"declared.so", "nosuch_function", 342},
        // A bare name is looked for in the program's folder only, never on the search path.
        {"libc.so.6", "strlen", 808},
    };
    // Neither x nor on may be printed. The missing function spoils the statement that uses it, and
    // with no trap set the program stops there instead of going on to the next Print.
    for (const Case& c : cases) {
        std::string listing =
            std::string("version 780\nlibrary \"") + c.library + "\"\n  function " + c.function +
            "\nend\nproc Main\n stmt Print {\"x\" lcall:0/0/1/3}\n stmt Print {\"on\"}\nend\n";
        QueuedErrors queued;
        gProgramOut.clear();
        EXPECT_EQ(RunListing(listing), 0) << c.library;
        EXPECT_NE(OrvTestQueuedIds().find(std::to_string(c.message)), std::string::npos) << c.library;
        EXPECT_EQ(gProgramOut, "");
        EXPECT_EQ(FirstLoadedApp(), nullptr);
    }
}

TEST_F(Programs, TheExampleProgramMatchesItsListing) {
    std::string examples = std::string(ORV_TEST_DATA_DIR) + "/../../examples/";
    std::ifstream in(examples + "program.kasm");
    std::stringstream listing;
    listing << in.rdbuf();
    std::vector<std::uint8_t> bytes = Asm(listing.str());
    std::string committed = OrvTestReadFile(examples + "program.ksx");
    // Compares byte for byte, so a change to the listing or to the assembler's output fails here
    // until the stored program is built again.
    EXPECT_EQ(committed, std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(Run(Write("program.ksx", bytes)), 1);
    EXPECT_NE(gProgramOut.find("12 squared is 144"), std::string::npos);
    // No dialog hook is set, so the example's dialog answers by itself and the run needs no user.
    EXPECT_NE(gProgramOut.find("The dialog answered Kestrel"), std::string::npos);
}

TEST_F(Programs, RunApplicationFromAWorkspace) {
    Write("small.ksx", Asm(kSmall));
    std::string kws = OrvTestFolder("programs") + "/run.kws";
    {
        // The inner block closes the stream, so the text is on disk before Run opens it.
        std::ofstream out(kws);
        out << "!Workspace\n!Version 780\nPrint \"before\"\nRun Application \"small.ksx\"\nPrint \"after\"\n";
    }
    EXPECT_EQ(Run(kws), 1);
    // The 7 between the two lines shows that Run Application finishes the program before the
    // workspace goes on.
    EXPECT_EQ(gProgramOut, "before\n7\nafter\n");
    QueuedErrors queued;
    // A command that opens its own file dialog is not posted, and that is no error.
    EXPECT_EQ(RunStatementText("Run Menu Command 102", 0), 1);
    EXPECT_EQ(OrvTestQueuedIds(), "");
}

// ---- dialog layout ---------------------------------------------------------------------

ScriptControl Ctl(int kind, const char* text = "") {
    // Value initialisation zeroes the fields not set here, so the layout has to fill in position
    // and size itself.
    ScriptControl c{};
    c.kind = static_cast<std::int16_t>(kind);
    c.text = text;
    return c;
}

// Working back from the right edge, Cancel starts at 138 - 6 - 38 = 94, OK at 94 - 6 - 38 = 50 and
// Help at 50 - 6 - 38 = 6. The row fills the dialog exactly and begins at the left margin.
TEST(ScriptDialogLayout, ButtonsAfterTheLastControlShareARightAlignedRow) {
    ScriptDialog d;
    d.controls = {Ctl(kCtlEditText), Ctl(kCtlButton, "Help"), Ctl(kCtlOkButton, "OK"),
                  Ctl(kCtlCancelButton, "Cancel")};
    DialogLayout(&d);
    const auto& c = d.controls;
    EXPECT_EQ(c[0].x, 6);
    EXPECT_EQ(c[0].y, 6);
    EXPECT_EQ(c[0].width, 80);
    // One row below the edit field.
    EXPECT_EQ(c[1].y, 22);
    EXPECT_EQ(c[2].y, 22);
    EXPECT_EQ(c[3].y, 22);
    // The three captions differ in length but the widths do not, so short captions get a minimum
    // width.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(c[i].width, 38);
    // Widest row: 3 × (38 + 6) = 132; the dialog 138 wide.
    EXPECT_EQ(d.width, 138);
    EXPECT_EQ(c[3].x + c[3].width, d.width - 6);
    EXPECT_EQ(c[2].x + c[2].width, c[3].x - 6);
    EXPECT_EQ(c[1].x + c[1].width, c[2].x - 6);
    // The top of the row, the button height of 14 and the bottom margin of 6 give 42.
    EXPECT_EQ(d.height, 22 + 14 + 6);
}

// Positions build up from left to right: the text ends at 26, the edit field starts at 30 and ends
// at 110, and the popup starts at 114. Its widest item, bbb, takes 3 × 4 = 12 units before the
// extra 20.
TEST(ScriptDialogLayout, TextEditAndPopupShareALine) {
    ScriptDialog d;
    d.controls = {Ctl(kCtlStaticText, "Name:"), Ctl(kCtlEditText), Ctl(kCtlPopupMenu, "a;bbb;cc")};
    DialogLayout(&d);
    const auto& c = d.controls;
    EXPECT_EQ(c[0].x, 6);
    EXPECT_EQ(c[0].width, 20);  // five characters of four units
    EXPECT_EQ(c[1].x, 6 + 20 + 4);
    EXPECT_EQ(c[2].x, c[1].x + 80 + 4);
    EXPECT_EQ(c[1].y, 6);
    EXPECT_EQ(c[2].y, 6);
    EXPECT_EQ(c[2].width, 12 + 20);  // widest item and 20
}

// The box is placed first but sized last, since its extent depends on the controls inside it.
// Those are indented by 4 and start 12 below its top. The OK button is not enclosed and goes below
// the finished box.
TEST(ScriptDialogLayout, GroupBoxEnclosesItsControls) {
    ScriptDialog d;
    ScriptControl radio = Ctl(kCtlRadioGroup, "one;two;three");
    d.controls = {Ctl(kCtlGroupBox, "Pick"), Ctl(kCtlCheckBox, "Box"), radio, Ctl(kCtlOkButton, "OK")};
    DialogLayout(&d);
    const auto& c = d.controls;
    EXPECT_EQ(c[1].x, 10);
    EXPECT_EQ(c[1].y, 18);
    EXPECT_EQ(c[2].y, 18 + 10 + 4);
    EXPECT_EQ(c[0].x, 6);
    EXPECT_EQ(c[0].y, 6);
    // Inner cursor after the radio group: 32 + 3 × 14 + 4 = 78.
    EXPECT_EQ(c[0].height, 78 - 6);
    // The right edge is that of the wider inner control plus 4; taking off the box's own left edge
    // of 6 gives its width.
    EXPECT_EQ(c[0].width, 10 + std::max(c[1].width, c[2].width) + 4 - 6);
    // The box runs from 6 to 78, so the button starts at 82 after the gap of 4.
    EXPECT_EQ(c[3].y, 6 + 72 + 4);
}

TEST(ScriptDialogLayout, AmpersandsMeasureAsTheyShow) {
    EXPECT_EQ(DialogTextUnits("&Open"), DialogTextUnits("Open"));
    // "&&" shows one ampersand; a single one marks the mnemonic and shows nothing.
    EXPECT_EQ(DialogTextUnits("A&&B"), 12);
    EXPECT_EQ(DialogTextUnits("A&B"), 8);
    EXPECT_EQ(DialogItemCount("a;b;c"), 3);
    char item[16];
    // Items are counted from one, so 2 picks the second text. The buffer size goes along to bound
    // the copy.
    EXPECT_EQ(DialogItemText("a;bb;c", item, 2, sizeof item), 1);
    EXPECT_STREQ(item, "bb");
}

// Stored values need not fit the control. The radio group has two items, so 5 names none of them
// and reads as 1, while -1 in the multiple list reads as 0.
TEST(ScriptDialogValues, RadioOutOfRangeReadsAsFirstAndMultiListMinusOneAsZero) {
    ScriptDialog d;
    ScriptControl radio = Ctl(kCtlRadioGroup, "a;b");
    radio.value = 5;
    ValueCell v{};
    ASSERT_EQ(ControlValueToCell(&d, &radio, &v), 1);
    EXPECT_EQ(v.shrt, 1);
    ScriptControl multi = Ctl(kCtlMultiListBox, "a;b");
    multi.value = -1;
    ASSERT_EQ(ControlValueToCell(&d, &multi, &v), 1);
    EXPECT_EQ(v.shrt, 0);
    FreeValue(&v);
}

}  // namespace
