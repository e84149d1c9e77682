// The title of a map window in its workspace text: a title with quotes,
// backslashes and line breaks stays one string that reads back as itself.
// (The window registry's header and the map records' headers do not mix, so
// this test reaches the map through the registry only.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/strings.h"
#include "frame/winreg.h"
#include "frame/wssave.h"
#include "kestrel/runstate.h"
#include "kestrel/variables.h"
#include "kestrel/wsave.h"
#include "mapwin/maphost.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"
#include "values/value.h"

void MapWinStart();
void MapWinStop();

namespace {

TEST(WsMapTitle, ATitleWithQuotesBackslashesAndLineBreaksStaysOneString) {
    ASSERT_TRUE(MapWinHostEnsure());
    MapWinStart();
    ErrClear();
    std::string dir = OrvTestFolder("wsmaptitle");
    ASSERT_TRUE(RunText("Create Table Titled (N Integer) File \"" + dir +
                        "/titled.tab\"\n"
                        "Create Map For Titled CoordSys NonEarth Units \"m\" Bounds (0, 0) (10, 10)\n"
                        "Map From Titled\n"))
        << OrvTestQueuedIds();
    PwlWindow* w = GetLastDocumentWindow();
    WindowRec* wr = WinGetRecord(w);
    ASSERT_NE(nullptr, wr);
    ASSERT_EQ(wr->kind, kWinKindMap);
    const char* title = "say \"hi\" C:\\maps\nSet Map Layer 1 Display Off";
    StrCopyBounded(wr->title, title, sizeof wr->title);
    wr->explicitTitle = 1;
    std::string text;
    ASSERT_TRUE(WsWindowText(w, kWsNoTables, &text));
    std::size_t at = text.find("\nSet Window FrontWindow() Title ");
    ASSERT_NE(at, std::string::npos) << text;
    std::size_t end = text.find('\n', at + 1);
    std::string quoted = text.substr(at + std::strlen("\nSet Window FrontWindow() Title "),
                                     end - at - std::strlen("\nSet Window FrontWindow() Title "));
    // No line of the text starts the statement hidden in the title.
    EXPECT_EQ(text.find("\nSet Map Layer 1 Display Off"), std::string::npos) << text;
    ASSERT_TRUE(RunText("Dim wsTitle As String\nwsTitle = " + quoted + "\n")) << OrvTestQueuedIds();
    int i = InteractiveVarFind("wsTitle");
    ASSERT_GE(i, 0);
    const char* back = nullptr;
    ASSERT_TRUE(ValueStringPtr(&InteractiveVarCells()[i], &back));
    EXPECT_STREQ(back, title);
    RunText("Undim wsTitle\n");
    wr->explicitTitle = 0;
    RunText("Close All\n");
    MapWinStop();
    ErrClear();
}

}  // namespace
