// A linked SQLite table in the shown program, its rows changed on the server
// (by sqlite3) after the table read them: the save asks with the
// commit-conflict dialog, and each answer decides what the server and the
// local copy hold afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/busrun.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

const char* const kConflictSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The dark text pixels right above the list's selected row (the first band
// of highlight, a saturated blue, across a third of the shot): the titles
// of the list's columns stand there, where a list of tab-laid lines has only
// its frame.
long ConflictHeaderTextAboveSelection(const Image& shot) {
    const auto highlight = [](const Rgb& c) { return c.b > c.r + 40 && c.b > 120; };
    for (int y = 0; y < shot.height; ++y) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < shot.width; ++x)
            if (highlight(shot.At(x, y))) {
                if (first < 0) first = x;
                last = x;
                ++count;
            }
        if (count < shot.width / 3) continue;
        long dark = 0;
        for (int row = std::max(0, y - 18); row < y - 1; ++row)
            for (int x = first; x <= last; ++x) {
                const Rgb c = shot.At(x, row);
                if (c.r < 90 && c.g < 90 && c.b < 90) ++dark;
            }
        return dark;
    }
    return -1;
}

class ServerConflictDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        ORV_REQUIRE_BUS_TOOLS();
        if (::access(kConflictSqliteDriver, R_OK) != 0 || !ToolPresent("sqlite3")) {
            if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
            GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
        }
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&files);
        db = files.workDir + "/shops.db";
        ASSERT_EQ(Server("create table shop(id integer primary key, name varchar(40), pop integer);"
                         " insert into shop values (1,'Oslo',7),(2,'Bergen',2),(3,'Tromso',1)"),
                  "");
        RunOptions o = files;
        o.display = desk.Display();
        session = std::make_unique<AutomationSession>(o);
        ASSERT_TRUE(session->Start(&why)) << why;
        ASSERT_TRUE(session->CreateInstance().ok);
        ASSERT_TRUE(session->Set(session->App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
        frame = desk.WaitForTitle("Orvane", session->Program().Pid());
        ASSERT_NE(frame.id, 0u) << session->Program().Err();
        ASSERT_TRUE(
            session
                ->Do("Server Link Table \"select id, name, pop from shop order by id\" Using \"DRIVER=" +
                     std::string(kConflictSqliteDriver) + ";Database=" + db + "\" Into shops File \"" +
                     files.workDir + "/shops.TAB\"")
                .ok)
            << session->Program().Err();
    }
    std::string Server(const std::string& sql) {
        return OrvTestShellOutput("sqlite3 -separator '|' '" + db + "' \"" + sql + "\" 2>&1");
    }
    std::string ServerRows() { return Server("select id, name, pop from shop order by id"); }
    // The local copy's rows, as "id name pop|".
    std::string LocalRows() {
        std::string rows;
        for (int i = 1; i <= 3; ++i) {
            session->Do("Fetch Rec " + std::to_string(i) + " From shops");
            rows += session->Eval("shops.id + \" \" + shops.name + \" \" + shops.pop").Text() + "|";
        }
        return rows;
    }
    // Edits here, the server's rows changed meanwhile, and the save on a
    // thread of its own while the test answers as a user would.
    void Conflict(std::initializer_list<std::string> here, const std::string& other) {
        for (const std::string& statement : here)
            ASSERT_TRUE(session->Do(statement).ok) << statement << "\n" << session->Program().Err();
        std::string answer;
        ASSERT_TRUE(WaitUntil(
            [&] {
                answer = Server(other);
                return answer.empty();
            },
            15000))
            << answer;
        saver = std::thread([this] { saved = session->Do("Commit Table " + committing + " Interactive"); });
    }
    // A window by its title, raised and holding the keyboard focus.
    WindowInfo Focused(const std::string& title) {
        WindowInfo d = desk.WaitForTitle(title);
        if (!d.id) return d;
        desk.Activate(d.id);
        WaitUntil([&] { return desk.FocusWindow() == d.id; }, 3000);
        desk.WaitForStill(d.area, 200);
        return d;
    }
    // Alt and a button's letter; the window shows what the click did.
    void Mnemonic(const WindowInfo& w, const std::string& letter) {
        const Image before = desk.Shot(w.area);
        desk.Key(letter, kModAlt);
        desk.WaitForPicture(
            w.area, [&](const Image& now) { return CountDiffering(now, before) > 0; }, 5000);
        desk.WaitForStill(w.area, 200);
    }
    // The box that tells of a save that failed, answered.
    void DismissReport() {
        WindowInfo box = desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.id != frame.id && w.title.find("Orvane") != std::string::npos;
            },
            5000);
        if (!box.id) return;
        desk.Activate(box.id);
        WaitUntil([&] { return desk.FocusWindow() == box.id; }, 3000);
        desk.Key("Return");
    }
    bool Saved() {
        if (saver.joinable()) saver.join();
        return saved.ok;
    }
    void TearDown() override {
        if (saver.joinable()) {
            for (int i = 0; i < 3 && saver.joinable(); ++i) desk.Key("Escape");
            saver.join();
        }
        if (session && session->Program().Running())
            session->Set(session->App(), "IOrvane", "Visible", DbusValue::Bool(false));
        if (session) session->Finish();
    }
    XDesk desk;
    WindowInfo frame;
    RunOptions files;
    std::string db;
    std::unique_ptr<AutomationSession> session;
    std::thread saver;
    BusAnswer saved;
    std::string committing = "shops";  // the table the save commits
};

TEST_F(ServerConflictDesk, EachAnswerDecidesWhatTheServerAndTheTableHold) {
    if (IsSkipped() || HasFatalFailure()) return;
    // Both changed the name of row 1, only this session its pop. OK takes the
    // first choices: the server's name stays, this edit's pop is sent.
    Conflict({"Update shops Set name = \"Mine\", pop = 70 Where RowID = 1"},
             "update shop set name = 'Theirs' where id = 1");
    WindowInfo d = Focused("Save Conflict");
    ASSERT_NE(d.id, 0u) << session->Program().Err();
    const Image shot = desk.Shot(d.area);
    KeepShot(shot, "server-conflict-dialog");
    // The dialog is painted: its texts and buttons stand out of its face.
    double face = 1;
    DominantColour(shot, Rect{}, &face);
    EXPECT_LT(face, 0.97);
    // Its rows are laid out in the list's columns, under their titles.
    EXPECT_GT(ConflictHeaderTextAboveSelection(shot), 30);
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe() << session->Program().Err();
    EXPECT_EQ(ServerRows(), "1|Theirs|70\n2|Bergen|2\n3|Tromso|1\n");
    EXPECT_EQ(LocalRows(), "1 Theirs 70|2 Bergen 2|3 Tromso 1|");

    // Save every edit: this session's name goes to the server.
    Conflict({"Update shops Set name = \"Mine2\" Where RowID = 1"},
             "update shop set name = 'Theirs2' where id = 1");
    WindowInfo all = Focused("Save Conflict");
    ASSERT_NE(all.id, 0u);
    Mnemonic(all, "t");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe();
    EXPECT_EQ(ServerRows(), "1|Mine2|70\n2|Bergen|2\n3|Tromso|1\n");

    // Cancel, confirmed: nothing reaches the server and the edit stays pending.
    Conflict({"Update shops Set name = \"Mine3\" Where RowID = 2"},
             "update shop set name = 'Theirs3' where id = 2");
    ASSERT_NE(Focused("Save Conflict").id, 0u);
    ASSERT_TRUE(desk.Key("Escape"));
    WindowInfo sure = Focused("Cancel the Save");
    ASSERT_NE(sure.id, 0u);
    ASSERT_TRUE(desk.Key("y", kModAlt));
    DismissReport();
    EXPECT_FALSE(Saved());
    EXPECT_EQ(ServerRows(), "1|Mine2|70\n2|Theirs3|2\n3|Tromso|1\n");
    BusAnswer pending = session->Eval("TableInfo(shops, 9)");
    EXPECT_TRUE(pending.Text() == "T" || pending.Text() == "1") << pending.Describe();
    ASSERT_TRUE(session->Do("Rollback Table shops").ok);

    // Keep the server's values in every conflict: asked once for two rows,
    // nothing is sent and the local copy takes the server's rows.
    Conflict({"Update shops Set pop = 20 Where RowID = 2", "Update shops Set pop = 30 Where RowID = 3"},
             "update shop set pop = 21 where id = 2; update shop set pop = 31 where id = 3");
    WindowInfo asking = Focused("Save Conflict");
    ASSERT_NE(asking.id, 0u);
    ASSERT_TRUE(desk.Key("f", kModAlt));
    WindowInfo every = Focused("Every Conflict");
    ASSERT_NE(every.id, 0u);
    Mnemonic(every, "k");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe();
    EXPECT_EQ(desk.FindWindow("Save Conflict").id, 0u);
    EXPECT_EQ(ServerRows(), "1|Mine2|70\n2|Theirs3|21\n3|Tromso|31\n");
    EXPECT_EQ(LocalRows(), "1 Mine2 70|2 Theirs3 21|3 Tromso 31|");
}

// A linked point table: the object is one more row of the dialog, and a
// row another session deleted is asked about before it is saved again.
TEST_F(ServerConflictDesk, ObjectsAndDeletedRowsAreAskedAbout) {
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(
        Server("create table if not exists ORVANE_MAPCATALOG (SPATIALTYPE float, TABLENAME varchar(64), "
               "OWNERNAME varchar(64), SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR "
               "float, DB_Y_UR float, COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME "
               "varchar(64), YCOLUMNNAME varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), "
               "RENDITIONTABLE varchar(64), NUMBER_ROWS integer);"
               " create table pt(id integer primary key, name varchar(40), x float, y float);"
               " insert into pt values (1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),"
               "(3,'Tromso',18.96,69.65)"),
        "");
    const std::string connect = "DRIVER=" + std::string(kConflictSqliteDriver) + ";Database=" + db;
    RunResult made = RunStatements(std::string(kWorkspaceHeader) +
                                       "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" + connect +
                                       "\")\nServer c Create Map For \"pt\" Type XYINDEX (\"x\", \"y\") "
                                       "CoordSys Earth Projection 1, 104\n",
                                   files);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    ASSERT_TRUE(session
                    ->Do("Server Link Table \"select id, name, x, y from pt\" Using \"" + connect +
                         "\" Into pts File \"" + files.workDir + "/pts.TAB\"")
                    .ok)
        << session->Program().Err();
    committing = "pts";
    const std::string points =
        "select id, name, cast(round(x * 100) as integer), cast(round(y * 100) as integer) from pt order by "
        "id";

    // Both moved the point: OK takes the first choice, the server's point,
    // which the local row takes too.
    Conflict({"Update pts Set Obj = CreatePoint(3, 4) Where RowID = 1"},
             "update pt set x = 1, y = 2 where id = 1");
    ASSERT_NE(Focused("Save Conflict").id, 0u) << session->Program().Err();
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe() << session->Program().Err();
    EXPECT_EQ(Server(points), "1|Oslo|100|200\n2|Bergen|532|6039\n3|Tromso|1896|6965\n");
    ASSERT_TRUE(session->Do("Fetch Rec 1 From pts").ok);
    EXPECT_EQ(session->Eval("CentroidX(pts.obj) + \" \" + CentroidY(pts.obj)").Text(), "1 2");

    // Again, and Save every edit: this session's point goes to the server.
    Conflict({"Update pts Set Obj = CreatePoint(3, 4) Where RowID = 1"},
             "update pt set x = 7, y = 8 where id = 1");
    WindowInfo every = Focused("Save Conflict");
    ASSERT_NE(every.id, 0u);
    Mnemonic(every, "t");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe();
    EXPECT_EQ(Server(points), "1|Oslo|300|400\n2|Bergen|532|6039\n3|Tromso|1896|6965\n");

    // A renamed row that the server lost: OK saves it again, point and all.
    Conflict({"Update pts Set name = \"Back\" Where RowID = 2"}, "delete from pt where id = 2");
    WindowInfo gone = Focused("Save Conflict");
    ASSERT_NE(gone.id, 0u);
    KeepShot(desk.Shot(gone.area), "server-conflict-gone-row");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe();
    EXPECT_EQ(Server(points), "1|Oslo|300|400\n2|Back|532|6039\n3|Tromso|1896|6965\n");

    // Keep the server's rows in every conflict: the lost row stays lost and
    // the local copy drops it too.
    Conflict({"Update pts Set name = \"Again\" Where RowID = 3"}, "delete from pt where id = 3");
    ASSERT_NE(Focused("Save Conflict").id, 0u);
    ASSERT_TRUE(desk.Key("f", kModAlt));
    WindowInfo keep = Focused("Every Conflict");
    ASSERT_NE(keep.id, 0u);
    Mnemonic(keep, "k");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe();
    EXPECT_EQ(Server(points), "1|Oslo|300|400\n2|Back|532|6039\n");
    ASSERT_TRUE(session->Do("Select * From pts Where name = \"Again\" Into gonesel").ok);
    EXPECT_EQ(session->Eval("TableInfo(gonesel, 8)").Text(), "0");
}

}  // namespace
