// The workspace writer: table statements, object literals read back by the
// Create statement, quoting of names, and a save that replaces the old file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "kestrel/filerun.h"
#include "kestrel/runtext.h"
#include "kestrel/variables.h"
#include "kestrel/wsave.h"
#include "tests/support/faultvfs.h"
#include "tests/support/testsupport.h"

namespace {

bool Exec(const std::string& text) {
    return ExecStatementText(text.c_str(), 0) != 0;
}

// A fresh object variable of that name.
bool DimObject(const char* name) {
    ExecStatementText((std::string("Undim ") + name).c_str(), 0);
    ErrClear();
    return Exec(std::string("Dim ") + name + " As Object");
}

const MapObject* Variable(const char* name) {
    int i = InteractiveVarFind(name);
    if (i < 0) return nullptr;
    const ValueCell& c = InteractiveVarCells()[i];
    return c.type == kValObject ? static_cast<const MapObject*>(c.ptr) : nullptr;
}

std::string Literal(const MapObject* o, int paren, const char* var = nullptr) {
    CoordSysRec csys{};
    GetCurrentCoordSys(&csys);
    std::string text;
    EXPECT_TRUE(WsObjectLiteral(&text, o, &csys, paren, var));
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
    ASSERT_TRUE(DimObject("a"));
    ASSERT_TRUE(DimObject("b"));
    for (const char* create : creates) {
        QueuedErrors q;
        ASSERT_TRUE(Exec(create)) << create << " " << OrvTestQueuedIds();
        const MapObject* a = Variable("a");
        ASSERT_NE(a, nullptr);
        // Cosmetic and layout objects are written in the parenthesised form.
        for (int paren = 1; paren < 2; ++paren) {
            std::string text = Literal(a, paren, "b");
            ASSERT_TRUE(Exec("Create " + text)) << text << " " << OrvTestQueuedIds();
            const MapObject* b = Variable("b");
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->kind, a->kind) << text;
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
    EXPECT_EQ(text.substr(0, 10), "Region  1\n") << text;
    ASSERT_TRUE(Exec("Create Rect Into Variable a (1, 1) (3, 2) Brush (2, 255)"));
    text = Literal(Variable("a"), 1);
    EXPECT_NE(text.find("    Brush (2,255)\n"), std::string::npos) << text;
    WsResetVersion();
    ASSERT_TRUE(Exec("Create Multipoint Into Variable a 2 (1, 1) (2, 2)"));
    Literal(Variable("a"), 1);
    EXPECT_EQ(WsVersionMark(), 650);
}

TEST(WorkspaceObjects, LongTextsBreakIntoQuotedPieces) {
    ASSERT_TRUE(DimObject("a"));
    std::string body(600, 'x');
    body[10] = '"';
    ASSERT_TRUE(Exec("Create Text Into Variable a \"" + std::string(body).replace(10, 1, "\"\"") +
                     "\" (0, 0) (10, 1)"))
        << OrvTestQueuedIds();
    std::string text = Literal(Variable("a"), 1, "b");
    EXPECT_EQ(text.find("Text Into Variable b \n"), 0u) << text;
    int pieces = 0;
    for (std::size_t at = text.find("\" +\n"); at != std::string::npos; at = text.find("\" +\n", at + 1))
        ++pieces;
    EXPECT_EQ(pieces, 2) << text;
    ASSERT_TRUE(DimObject("b"));
    ASSERT_TRUE(Exec("Create " + text)) << text << OrvTestQueuedIds();
    EXPECT_EQ(Variable("b")->u.text.length, 600);
}

TEST(WorkspaceSave, OneTableSessionGivesItsGoldenTextAndSavesAgainTheSame) {
    std::string dir = OrvTestFolder("ws1");
    ASSERT_TRUE(Exec("Create Table Roads (Name Char(10)) File \"" + dir + "/roads.tab\""))
        << OrvTestQueuedIds();
    std::string path = dir + "/session.kws";
    ASSERT_TRUE(SaveWorkspace(path.c_str())) << OrvTestQueuedIds();
    std::string text = OrvTestReadFile(path);
    EXPECT_EQ(
        text,
        "!Workspace\n!Version 400\n!Charset WindowsLatin1\nOpen Table \"roads\" As Roads Interactive\n");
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
    std::ofstream(path) << "!Workspace\n!Version 400\n' the old one\n";
    std::string before = OrvTestReadFile(path);
    for (WriteFault kind : {WriteFault::Eio, WriteFault::Enospc, WriteFault::Short}) {
        int at = 1;
        QueuedErrors q;
        FaultVfsScope fault(kind, at, dir);
        EXPECT_FALSE(SaveWorkspace(path.c_str())) << WriteFaultName(kind);
        EXPECT_TRUE(ErrIsQueued(350)) << WriteFaultName(kind) << " " << OrvTestQueuedIds();
        EXPECT_EQ(OrvTestReadFile(path), before) << WriteFaultName(kind);
        EXPECT_FALSE(OrvTestFileExists(path + ".new")) << WriteFaultName(kind);
    }
    ASSERT_TRUE(CloseAllTables());
}

TEST(WorkspaceSave, PathsWithQuotesReopenTheirTable) {
    std::string dir = OrvTestFolder("ws \"quoted\" folder");
    std::string tab = dir + "/lakes.tab";
    std::string quoted = tab;
    for (std::size_t i = quoted.find('"'); i != std::string::npos; i = quoted.find('"', i + 2))
        quoted.insert(i, 1, '"');
    ASSERT_TRUE(Exec("Create Table Lakes (Name Char(10)) File \"" + quoted + "\"")) << OrvTestQueuedIds();
    std::string path = OrvTestFolder("ws3") + "/lakes.kws";
    ASSERT_TRUE(SaveWorkspace(path.c_str()));
    ASSERT_TRUE(CloseAllTables());
    ASSERT_TRUE(RunFileByHeader(path.c_str(), 0, nullptr, 0)) << OrvTestReadFile(path) << OrvTestQueuedIds();
    EXPECT_NE(OrvTestFindTable("Lakes"), nullptr);
    ASSERT_TRUE(CloseAllTables());
}
