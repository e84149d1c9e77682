// The whole-text check of window text from outside: the clauses the
// program's own window texts write pass, statements no window holds and text
// that cannot be read are refused with their message.
#include "kestrel/wintext.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace {

// Runs each text through WindowTextCheck and compares both the return value and the queued message
// id. A refused word counts in any letter case and on a later line, as the KILL case shows, but
// not inside a comment or a quoted title.
TEST(WindowText, WindowClausesPassAndOtherStatementsAreRefused) {
    // The unreadable texts break in different ways: an unclosed quote on the second line, an
    // unclosed bracket, a bracket closed without being opened, and a stray character.
    const struct {
        const char* text;
        const char* queued;  // "" when the text passes
    } cases[] = {
        // What the windows' own texts hold.
        {"Open Table \"/d/towns\" As towns Interactive\nMap From towns\n  Width 6.25 Units \"in\"\n", ""},
        {"Set Map\n  Layer 1\n    Display Global Pen (1,2,0) Line (1,2,0)\n    Label Line Arrow Position "
         "Right\n"
         "    Activate Using Name On Labels Objects Relative Path Off\n",
         ""},
        {"Set Map Layer 2 Contrast 50 Brightness 50 Grayscale Off Relief On\n", ""},
        {"shade 1 with Population ranges apply all use all Symbol (35,0,24)\n  0 : 1000 Brush (2,255,0)\n"
         "  default\n  # use 0 round 1 inflect off Symbol (35,0,24) at 0 by 0 color 1 #\n",
         ""},
        {"Add Column towns (Cnt Integer) From features Set To Count(*) Where Intersects\n", ""},
        {"Layout\n  Dim uniqueStringName As String\n  uniqueStringName = \"Set \" + SessionInfo(1)\n"
         "  Set CoordSys Layout Units \"in\"\n  Create Frame (1,1) (2,2)\n  Run Command uniqueStringName\n"
         "  Undim uniqueStringName\n",
         ""},
        {"Set Window FrontWindow() Export\n TrueColor on Border off\n", ""},
        {"Graph Name, Population From towns\nSet Graph Type Bar Stacked Off\n", ""},
        {"' a comment: Kill \"x\"\nBrowse * From towns\n", ""},
        {"Browse * From towns Title \"Kill all; Run Program\"\n", ""},
        // Statements and functions no window holds: 30633.
        {"Kill \"/tmp/x\"\n", "30633"},
        {"Browse * From towns\nKILL \"/tmp/x\"\n", "30633"},
        {"Run Program \"touch /tmp/x\"\n", "30633"},
        {"Run Menu Command 102\n", "30633"},
        {"Create Table T (A Integer) File \"t.tab\"\n", "30633"},
        {"Create Map For towns CoordSys Earth\n", "30633"},
        {"Set Table towns FastEdit On\n", "30633"},
        {"Open File \"x\" For Output As #1\n", "30633"},
        {"Export towns Into \"x.txt\" Type \"ASCII\"\n", "30633"},
        {"Dim c As Integer\nc = Server_Connect(\"ODBC\", \"DSN=x\")\n", "30633"},
        {"Dim c As Integer\nc = DDEInitiate(\"a\", \"b\")\n", "30633"},
        {"Dim t As String\nt = TempFileName$(\"/tmp/\")\n", "30633"},
        {"Include \"other.kws\"\n", "30633"},
        {"Save Workspace As \"w.kws\"\n", "30633"},
        {"Register Table \"x.dbf\" Type DBF Into \"x.tab\"\n", "30633"},
        // Text that does not read: 30634 with the line.
        {"Browse * From towns\nBrowse * From \"towns\n", "30634"},
        {"Browse Name, (Pop From towns\n", "30634"},
        {"Browse Name) From towns\n", "30634"},
        {"Browse * From towns `\n", "30634"},
    };
    // The cases are independent, so a new one can go in at any place, with its expected id beside
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared inside the loop so that its lifetime covers one case, and the ids read below
        // belong to this text.
        QueuedErrors q;
        // The expected return follows from the expected id: an empty string means 1, anything else
        // 0.
        EXPECT_EQ(WindowTextCheck(c.text), c.queued[0] ? 0 : 1);
        // Compares the whole string, not a part of it: a passing text must leave nothing queued,
        // and a refused one must give exactly its one id. The line number sent with 30634 is not
        // compared.
        EXPECT_EQ(OrvTestQueuedIds(), c.queued);
    }
}

}  // namespace
