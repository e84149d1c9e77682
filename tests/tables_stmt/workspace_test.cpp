// The workspace writer: table statements, object literals read back by the
// Create statement, quoting of names, and a save that replaces the old file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "kestrel/filerun.h"
#include "kestrel/runtext.h"
#include "kestrel/variables.h"
#include "kestrel/wsave.h"
#include "kestrel/wsexport.h"
#include "tables/tablerec.h"
#include "tests/support/faultvfs.h"
#include "tests/support/testsupport.h"
#include "values/value.h"

namespace {

// Runs one statement and reduces the result to pass or fail. It clears no errors itself, so a
// failed assertion can still print the queued ones with OrvTestQueuedIds().
bool Exec(const std::string& text) {
    return ExecStatementText(text.c_str(), 0) != 0;
}

// A fresh object variable of that name.
bool DimObject(const char* name) {
    // The result is ignored on purpose: the name may not be declared yet. ErrClear then drops
    // whatever that attempt queued, so a later check of the queue sees only errors of the
    // statements under test.
    ExecStatementText((std::string("Undim ") + name).c_str(), 0);
    ErrClear();
    return Exec(std::string("Dim ") + name + " As Object");
}

// Lends the object held by an interactive variable. The result is null when the name is not
// declared or its cell holds something other than an object; the type is checked before the cast
// because ptr alone does not say what it points to. The caller does not own the object and looks
// it up again after each Create that fills the variable.
const MapObject* Variable(const char* name) {
    int i = InteractiveVarFind(name);
    if (i < 0) return nullptr;
    const ValueCell& c = InteractiveVarCells()[i];
    return c.type == kValObject ? static_cast<const MapObject*>(c.ptr) : nullptr;
}

// Gives the text the writer makes for an object, in the session's current coordinate system, so
// that a Create run under the same system reads the same coordinates. Without `var` the text
// starts with the kind and its count; with it, an Into Variable clause follows the kind, and
// "Create " put in front makes a whole statement.
std::string Literal(const MapObject* o, int paren, const char* var = nullptr) {
    CoordSysRec csys{};
    GetCurrentCoordSys(&csys);
    std::string text;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a string does not allow.
    EXPECT_TRUE(WsWriteObject(&text, o, &csys, paren, var));
    return text;
}

}  // namespace

TEST(WorkspaceQuote, LineBreaksAndQuotesNeverEndTheText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\" + Chr$(10) + \"lines\""},
        {"cr\rlf\n", "\"cr\" + Chr$(13) + \"lf\" + Chr$(10) + \"\""},
    };
    // An inner quote is doubled, while a line break closes the quoted piece and is joined on as
    // Chr$. A text that ends in a break therefore still ends with an empty quoted piece, as in the
    // last case.
    for (const Case& c : cases) {
        char out[128];
        StrQuoteDouble(out, c.in, sizeof out);
        EXPECT_STREQ(out, c.out);
    }
}

TEST(WorkspaceObjects, EveryKindIsReadBackByCreate) {
    const char* creates[] = {
        "Create Point Into Variable a (1.5, 2.25) Symbol (35, 255, 12)",
        "Create Line Into Variable a (0, 0) (3, 4) Pen (2, 2, 16711680)",
        "Create Pline Into Variable a 3 (0, 0) (1, 1) (2, 0)",
        "Create Pline Into Variable a Multiple 2 2 (0, 0) (1, 1) 3 (5, 5) (6, 6) (7, 5)",
        "Create Region Into Variable a 2 4 (0, 0) (4, 0) (4, 4) (0, 4) 3 (10, 10) (12, 10) (11, 12) Brush "
        "(2, "
        "255, 16777215)",
        "Create Rect Into Variable a (1, 1) (3, 2)",
        "Create Ellipse Into Variable a (0, 0) (4, 2)",
        "Create Multipoint Into Variable a 3 (1, 1) (2, 2) (3, 1)",
    };
    // Both variables are declared once and refilled by each pass: `a` gets the object from the
    // hand-written statement, `b` the one read back from its literal.
    ASSERT_TRUE(DimObject("a"));
    ASSERT_TRUE(DimObject("b"));
    for (const char* create : creates) {
        QueuedErrors q;
        ASSERT_TRUE(Exec(create)) << create << " " << OrvTestQueuedIds();
        const MapObject* a = Variable("a");
        ASSERT_NE(a, nullptr);
        // Cosmetic and layout objects are written in the parenthesised form.
        for (int paren = 1; paren < 2; ++paren) {
            // The literal names `b` as its target, so running it leaves `a` untouched for the
            // comparison.
            std::string text = Literal(a, paren, "b");
            ASSERT_TRUE(Exec("Create " + text)) << text << " " << OrvTestQueuedIds();
            const MapObject* b = Variable("b");
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->kind, a->kind) << text;
            // The bounds are compared exactly, without a tolerance, so the writer must give
            // coordinates that read back to the very same numbers.
            EXPECT_EQ(b->bounds.x1, a->bounds.x1) << text;
            EXPECT_EQ(b->bounds.y2, a->bounds.y2) << text;
            // The literal of what was read back is the same text.
            EXPECT_EQ(Literal(b, paren, "b"), text);
        }
    }
}

TEST(WorkspaceObjects, LiteralTexts) {
    ASSERT_TRUE(DimObject("a"));
    ASSERT_TRUE(Exec("Create Pline Into Variable a 3 (0, 0) (1, 1) (2, 0)"));
    std::string text = Literal(Variable("a"), 0);
    EXPECT_EQ(text.substr(0, 8), "Pline 3\n") << text;
    ASSERT_TRUE(Exec("Create Region Into Variable a 1 3 (0, 0) (2, 0) (1, 2)"));
    text = Literal(Variable("a"), 1);
    // With no variable named, the parenthesised region has two blanks before its ring count, which
    // makes the prefix ten characters long with the line end.
    EXPECT_EQ(text.substr(0, 10), "Region  1\n") << text;
    ASSERT_TRUE(Exec("Create Rect Into Variable a (1, 1) (3, 2) Brush (2, 255)"));
    text = Literal(Variable("a"), 1);
    EXPECT_NE(text.find("    Brush (2,255)\n"), std::string::npos) << text;
    // The version mark outlives a single write, so it is reset first; the 650 below then comes
    // from the multipoint alone.
    WsResetVersion();
    ASSERT_TRUE(Exec("Create Multipoint Into Variable a 2 (1, 1) (2, 2)"));
    // Called for its effect on the version mark; the text itself is not needed.
    Literal(Variable("a"), 1);
    EXPECT_EQ(WsVersionMark(), 650);
}

TEST(WorkspaceObjects, LongTextsBreakIntoQuotedPieces) {
    ASSERT_TRUE(DimObject("a"));
    std::string body(600, 'x');
    body[10] = '"';
    // The quote at index 10 is doubled in a copy of the body. The statement thus carries 601
    // characters between its outer quotes, while the stored text has 600.
    ASSERT_TRUE(Exec("Create Text Into Variable a \"" + std::string(body).replace(10, 1, "\"\"") +
                     "\" (0, 0) (10, 1)"))
        << OrvTestQueuedIds();
    std::string text = Literal(Variable("a"), 1, "b");
    EXPECT_EQ(text.find("Text Into Variable b \n"), 0u) << text;
    // Counts the joints, a closing quote followed by a plus and a line end. Two joints mean three
    // quoted pieces.
    int pieces = 0;
    for (std::size_t at = text.find("\" +\n"); at != std::string::npos; at = text.find("\" +\n", at + 1))
        ++pieces;
    EXPECT_EQ(pieces, 2) << text;
    ASSERT_TRUE(DimObject("b"));
    ASSERT_TRUE(Exec("Create " + text)) << text << OrvTestQueuedIds();
    // Exactly 600 shows that no character was lost at a joint and that the doubled quote came back
    // as one.
    EXPECT_EQ(Variable("b")->u.text.length, 600);
}

TEST(WorkspaceSave, OneTableSessionGivesItsGoldenTextAndSavesAgainTheSame) {
    std::string dir = OrvTestFolder("ws1");
    ASSERT_TRUE(Exec("Create Table Roads (Name Char(10)) File \"" + dir + "/roads.tab\""))
        << OrvTestQueuedIds();
    std::string path = dir + "/session.kws";
    ASSERT_TRUE(SaveWorkspace(path.c_str())) << OrvTestQueuedIds();
    std::string text = OrvTestReadFile(path);
    // The table lies in the workspace's own folder, so it is written by its bare name, without the
    // folder or the extension.
    EXPECT_EQ(
        text,
        "!Workspace\n!Version 400\n!Charset WindowsLatin1\nOpen Table \"roads\" As Roads Interactive\n");
    // The table must be gone before the workspace runs; otherwise finding it afterwards would
    // prove nothing.
    ASSERT_TRUE(CloseAllTables());
    EXPECT_EQ(OrvTestFindTable("Roads"), nullptr);
    // Run the workspace from its folder, then save it again: the same bytes.
    ASSERT_TRUE(RunFileByHeader(path.c_str(), 0, nullptr, 0)) << OrvTestQueuedIds();
    ASSERT_NE(OrvTestFindTable("Roads"), nullptr);
    ASSERT_TRUE(SaveWorkspace(path.c_str()));
    EXPECT_EQ(OrvTestReadFile(path), text);
    ASSERT_TRUE(CloseAllTables());
}

TEST(WorkspaceSave, AFailedSaveLeavesTheOldWorkspaceWhole) {
    std::string dir = OrvTestFolder("ws2");
    ASSERT_TRUE(Exec("Create Table Rivers (Name Char(10)) File \"" + dir + "/rivers.tab\""));
    std::string path = dir + "/old.kws";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // it is read back on the next line.
    std::ofstream(path) << "!Workspace\n!Version 400\n' the old one\n";
    std::string before = OrvTestReadFile(path);
    for (WriteFault kind : {WriteFault::Eio, WriteFault::Enospc, WriteFault::Short}) {
        int at = 1;
        QueuedErrors q;
        // The fault covers this folder and ends with each pass, so the kinds do not pile up and
        // the tables are closed after the loop without one.
        FaultVfsScope fault(kind, at, dir);
        EXPECT_FALSE(SaveWorkspace(path.c_str())) << WriteFaultName(kind);
        EXPECT_TRUE(ErrIsQueued(350)) << WriteFaultName(kind) << " " << OrvTestQueuedIds();
        EXPECT_EQ(OrvTestReadFile(path), before) << WriteFaultName(kind);
        // The half-written file beside the workspace must be gone too, not only the old text kept.
        EXPECT_FALSE(OrvTestFileExists(path + ".new")) << WriteFaultName(kind);
    }
    ASSERT_TRUE(CloseAllTables());
}

TEST(WorkspaceSave, PathsWithQuotesReopenTheirTable) {
    std::string dir = OrvTestFolder("ws \"quoted\" folder");
    std::string tab = dir + "/lakes.tab";
    std::string quoted = tab;
    // Inserting a quote at i moves the original to i + 1, so the search goes on at i + 2. Starting
    // at i + 1 would find the same quote again and never end.
    for (std::size_t i = quoted.find('"'); i != std::string::npos; i = quoted.find('"', i + 2))
        quoted.insert(i, 1, '"');
    ASSERT_TRUE(Exec("Create Table Lakes (Name Char(10)) File \"" + quoted + "\"")) << OrvTestQueuedIds();
    // The workspace is saved in another folder than the table, so its text has to spell out the
    // folder name that contains the quotes.
    std::string path = OrvTestFolder("ws3") + "/lakes.kws";
    ASSERT_TRUE(SaveWorkspace(path.c_str()));
    ASSERT_TRUE(CloseAllTables());
    ASSERT_TRUE(RunFileByHeader(path.c_str(), 0, nullptr, 0)) << OrvTestReadFile(path) << OrvTestQueuedIds();
    EXPECT_NE(OrvTestFindTable("Lakes"), nullptr);
    ASSERT_TRUE(CloseAllTables());
}

TEST(WorkspaceQuote, EveryTextReadsBackAsItselfAndNeverStartsAStatement) {
    // The fifth text tries to close the quotes and put Close All on a line of its own. Written
    // unquoted, it would run as a statement.
    const char* texts[] = {"plain", "say \"hi\"", "C:\\maps\\", "two\nlines\r\nthree", "\"\nClose All\n\"",
                           ""};
    for (const char* t : texts) {
        std::string quoted = WsQuote(t);
        // With no raw line end in the quoted form, the whole text stays within one statement line.
        EXPECT_EQ(quoted.find('\n'), std::string::npos) << quoted;
        ExecStatementText("Undim wsq", 0);
        ErrClear();
        ASSERT_TRUE(Exec("Dim wsq As String"));
        ASSERT_TRUE(Exec("wsq = " + quoted)) << quoted << " " << OrvTestQueuedIds();
        int i = InteractiveVarFind("wsq");
        ASSERT_GE(i, 0);
        const char* back = nullptr;
        ASSERT_TRUE(ValueStringPtr(&InteractiveVarCells()[i], &back));
        EXPECT_STREQ(back, t) << quoted;
    }
    ExecStatementText("Undim wsq", 0);
    // Names stay bare when they are names, and are quoted when they are not.
    EXPECT_EQ(WsName("Roads"), "Roads");
    EXPECT_EQ(WsName("two words"), "\"two words\"");
}

TEST(WorkspaceLimits, ABlockEndingAtTheLimitIsCutBackWhole) {
    struct Case {
        int flags;
        std::size_t size;
        bool kept;
    } cases[] = {
        {0, 70000, true},           {kWsLimit32K, 32766, true},  {kWsLimit32K, 32767, false},
        {kWsLimit64K, 40000, true}, {kWsLimit64K, 65535, false},
    };
    for (const Case& c : cases) {
        std::string out(100, 'x');
        // The first 100 characters stand for text written earlier and the rest for the new block.
        // The limit applies to the whole length, not to the block: 32766 characters in all are
        // kept, while 32767 are cut back to 100.
        out.resize(c.size, 'y');
        EXPECT_EQ(WsBlockFits(&out, 100, c.flags) != 0, c.kept) << c.flags << " " << c.size;
        EXPECT_EQ(out.size(), c.kept ? c.size : 100u);
    }
    // The smaller limits of the cosmetic objects and the clip region.
    std::string out(31231, 'x');
    // A length equal to the limit given here already fails. The usual limit would have let 31231
    // characters pass, so the refusal comes from the argument.
    EXPECT_FALSE(WsBlockFits(&out, 10, kWsLimit32K, 31231, 63998));
}

TEST(WorkspaceSave, QueryTablesAreWrittenAsTheirSelectAndReopen) {
    std::string dir = OrvTestFolder("wsq1");
    ASSERT_TRUE(Exec("Create Table Towns (Name Char(10), N Integer) File \"" + dir + "/towns.tab\""));
    ASSERT_TRUE(Exec("Insert Into Towns (Name, N) Values (\"a\", 1)"));
    ASSERT_TRUE(Exec("Insert Into Towns (Name, N) Values (\"b\", 5)"));
    ASSERT_TRUE(Exec("Commit Table Towns")) << OrvTestQueuedIds();
    // Only the row with N = 5 passes the condition, which is why the reopened query must count one
    // row.
    ASSERT_TRUE(Exec("Select * From Towns Where N > 2 Into Big")) << OrvTestQueuedIds();
    std::int16_t on = 1, off = 0;
    PrefsSet(&on, 0, 1172, sizeof on);
    std::string path = dir + "/q.kws";
    // The result is kept and asserted only after the preference is switched off again. An ASSERT
    // at this point would leave the test at once, with the preference still on for the tests that
    // follow.
    bool saved = SaveWorkspace(path.c_str()) != 0;
    PrefsSet(&off, 0, 1172, sizeof off);
    ASSERT_TRUE(saved) << OrvTestQueuedIds();
    std::string text = OrvTestReadFile(path);
    std::size_t open = text.find("Open Table \"towns\" As Towns");
    std::size_t select = text.find("Select ");
    ASSERT_NE(open, std::string::npos) << text;
    ASSERT_NE(select, std::string::npos) << text;
    // The order matters when the workspace runs: the Select reads Towns, which must be open by
    // then.
    EXPECT_LT(open, select) << text;
    EXPECT_NE(text.find("Into Big", select), std::string::npos) << text;
    EXPECT_EQ(text.find("Select ", select + 1), std::string::npos) << text;
    ASSERT_TRUE(CloseAllTables());
    ASSERT_TRUE(RunFileByHeader(path.c_str(), 0, nullptr, 0)) << text << OrvTestQueuedIds();
    TableRec* big = OrvTestFindTable("Big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(TableRowCount(big), 1) << text;
    ASSERT_TRUE(CloseAllTables());
}

TEST(WorkspaceExport, TheStatementCarriesTheChosenClauses) {
    std::string dir = OrvTestFolder("wsx1");
    ASSERT_TRUE(Exec("Create Table Parcels (N Integer) File \"" + dir + "/parcels.tab\""));
    ASSERT_TRUE(Exec("Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)"));
    // The session takes the same system as the table's map, so the rectangle's corners are read in
    // the table's own units.
    ASSERT_TRUE(Exec("Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)"));
    ASSERT_TRUE(DimObject("a"));
    ASSERT_TRUE(Exec("Create Rect Into Variable a (10, 20) (30, 40)"));
    ASSERT_TRUE(Exec("Insert Into Parcels (N, Obj) Values (1, a)")) << OrvTestQueuedIds();
    ExportOptions o{};
    ASSERT_TRUE(ExportDefaults("Parcels", &o)) << OrvTestQueuedIds();
    // The default bounds are the extent of the objects, here (10, 20) to (30, 40), not the (0, 0)
    // to (100, 100) declared for the map.
    EXPECT_NEAR(o.bounds.x1, 10, 1e-6);
    EXPECT_NEAR(o.bounds.y2, 40, 1e-6);
    std::string target = dir + "/out \"1\".dxf";
    std::string text;
    // The target does not exist yet, so no Overwrite clause is expected.
    ASSERT_TRUE(ExportStatementText("Parcels", target.c_str(), &o, &text));
    EXPECT_EQ(text, "Export Parcels Into " + WsQuote(target) +
                        " Type \"DXF\" Preserve AttributeData ASCII DecimalPlaces 6 Version 12");
    EXPECT_EQ(o.coordSys, nullptr);  // the copy is freed once the statement is built
    // An existing file is overwritten; the other choices give their clauses.
    std::ofstream(target) << "old";
    // The options are filled afresh because building the previous statement freed their coordinate
    // system.
    ASSERT_TRUE(ExportDefaults("Parcels", &o));
    o.asciiOn = 0;
    o.preserveData = 0;
    o.preserveRegions = 1;
    o.transform = 1;
    // The target rectangle comes first in the Transform clause, followed by the bounds of the
    // objects.
    o.target = DRect{0, 0, 1, 1};
    ASSERT_TRUE(ExportStatementText("Parcels", target.c_str(), &o, &text));
    EXPECT_EQ(text,
              "Export Parcels Into " + WsQuote(target) +
                  " Type \"DXF\" Overwrite Preserve MultiPolygonRgns As Blocks Binary Version 12 Transform "
                  "(0,0) (1,1) (10,20) (30,40)");
    ASSERT_TRUE(ExportStatementTextSimple("Parcels", target.c_str(), &text));
    EXPECT_EQ(text, "Export Parcels Into " + WsQuote(target) + " Type \"OVF\" Overwrite");
    // Tables that cannot be exported.
    ASSERT_TRUE(Exec("Create Table Empty (N Integer) File \"" + dir + "/empty.tab\""));
    // Empty has a map but no row, Plain a row but no map; both give the same message, unlike the
    // table that is not open at all.
    ASSERT_TRUE(Exec("Create Map For Empty CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)"));
    ASSERT_TRUE(Exec("Create Table Plain (N Integer) File \"" + dir + "/plain.tab\""));
    ASSERT_TRUE(Exec("Insert Into Plain (N) Values (1)"));
    struct Case {
        const char* table;
        int message;
    } cases[] = {{"Nowhere", 311}, {"Empty", 380}, {"Plain", 380}};
    for (const Case& c : cases) {
        QueuedErrors q;
        EXPECT_FALSE(ExportDefaults(c.table, &o)) << c.table;
        EXPECT_TRUE(ErrIsQueued(c.message)) << c.table << " " << OrvTestQueuedIds();
        // A refused call must leave no coordinate system behind in the options, which are shared
        // by all the cases.
        EXPECT_EQ(o.coordSys, nullptr);
    }
    ASSERT_TRUE(CloseAllTables());
}
