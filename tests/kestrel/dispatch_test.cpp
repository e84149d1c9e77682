// The dispatcher: every statement word is routed, refused words, the Set
// dispatcher, the non-keyword path and the failure path.
#include "kestrel/dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/file.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/variables.h"
#include "tests/kestrel/kestrel_test_util.h"

// A bare statement word never succeeds in silence: it runs its handler, which
// fails on the missing clauses, is refused, or reports that it is not
// available; words that begin no statement report 599.
TEST(Dispatch, NoStatementWordIsSilentlyIgnored) {
    int count = 0, words = 0;
    const KeywordEntry* table = KeywordTable(&count, &words);
    ASSERT_GT(words, 100);
    int checked = 0;
    for (int i = 0; i < words; ++i) {
        if (!table[i].statementFlag) continue;
        QueuedErrors q;
        std::string text = table[i].name;
        Flag16 r = RunStatements(text.c_str(), 0, 0, nullptr);
        std::string ids = OrvTestQueuedIds();
        EXPECT_EQ(r, 0) << text;
        EXPECT_FALSE(ids.empty()) << text;
        ++checked;
    }
    EXPECT_GT(checked, 60);
}

TEST(Dispatch, RoutesOfStatementWords) {
    struct Case {
        KeywordId id;
        StatementRoute route;
        const char* name;
    };
    const Case cases[] = {
        {kKwRename, StatementRoute::kHandler, "Rename Table"},
        {kKwDelete, StatementRoute::kRefused, "delete"},
        {kKwCommit, StatementRoute::kHandler, "Commit Table"},
        {kKwRollback, StatementRoute::kHandler, "Rollback Table"},
        {kKwImport, StatementRoute::kNotAvailable, "Import"},
        {kKwExport, StatementRoute::kNotAvailable, "Export"},
        {kKwPack, StatementRoute::kHandler, "Pack Table"},
        {kKwDim, StatementRoute::kHandler, "Dim"},
        {kKwPrint, StatementRoute::kHandler, "Print"},
        {kKwSet, StatementRoute::kHandler, "Set"},
        {kKwEndOfStatement, StatementRoute::kEmpty, ""},
        {kKwQuestion, StatementRoute::kHandler, "?"},
        {kKwOpen, StatementRoute::kHandler, "Open"},
        {kKwSelect, StatementRoute::kHandler, "Select"},
        {kKwGraph, StatementRoute::kNotAvailable, "Graph"},
        {1070 /* if */, StatementRoute::kNone, nullptr},
    };
    for (const Case& c : cases) {
        StatementRouteInfo info = StatementRouteOf(c.id, 0);
        EXPECT_EQ(static_cast<int>(info.route), static_cast<int>(c.route)) << c.id;
        if (c.name) {
            EXPECT_STREQ(info.name, c.name) << c.id;
        }
    }
    EXPECT_EQ(static_cast<int>(StatementRouteOf(kKwCoordSys, 1).route),
              static_cast<int>(StatementRoute::kHandler));
    EXPECT_EQ(static_cast<int>(StatementRouteOf(kKwMap, 1).route),
              static_cast<int>(StatementRoute::kNotAvailable));
    EXPECT_EQ(static_cast<int>(StatementRouteOf(kKwNote, 1).route), static_cast<int>(StatementRoute::kNone));
}

TEST(Dispatch, RefusedStatementsReportTheirName) {
    struct Case {
        const char* text;
        const char* name;
    };
    const Case cases[] = {{"Delete From t", "delete"}};
    for (const Case& c : cases) {
        QueuedErrors q;
        EXPECT_EQ(RunStatements(c.text, 0, 0, nullptr), 0) << c.text;
        ErrEntryView e;
        ASSERT_TRUE(ErrGetEntry(0, &e));
        EXPECT_EQ(e.messageId, 1652);
        EXPECT_STREQ(e.text1, c.name);
        EXPECT_EQ(ErrCount(), 1);
    }
}

TEST(Dispatch, ShowAndHideDependOnTheSyntaxVersion) {
    QueuedErrors q;
    SetPendingSyntaxVersion(150);
    EXPECT_EQ(RunStatements("Show", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "9600");  // the old Show statement itself
    SetPendingSyntaxVersion(300);
    EXPECT_EQ(RunStatements("Show", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "599");
}

TEST(Dispatch, SetWithAnUnknownWord) {
    QueuedErrors q;
    EXPECT_EQ(RunStatements("Set Bogus 1", 0, 0, nullptr), 0);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 851);
    EXPECT_STREQ(e.text1, "Bogus");
    EXPECT_STREQ(e.text2, "set");
}

TEST(Dispatch, NonKeywordPath) {
    QueuedErrors q;
    InteractiveVarsClear();
    EXPECT_EQ(RunStatements("nosuch = 5", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "580");
    EXPECT_EQ(RunStatements("nosuch 5", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "599");
    // A statement keyword that begins no statement is consumed, so the run
    // does not stop on it again.
    EXPECT_EQ(RunStatements("If", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "599");
}

// With the error kept for an outer caller the run stops at the failure; the
// cursor must then be at the next statement, not past it.
TEST(Dispatch, UnknownWordLeavesTheNextStatementInPlace) {
    QueuedErrors q;
    InteractiveVarsClear();
    InterpreterContext saved;
    SaveInterpreterContext(&saved);
    LexBeginText("nosuch Print 5");
    AdvanceToken();
    EXPECT_EQ(DispatchStatement(), 0);
    EXPECT_EQ(CurrentKeyword(), 1607);
    RestoreInterpreterContext(&saved);
    EXPECT_EQ(OrvTestQueuedIds(), "599");
}

TEST(Dispatch, FailedStatementIsSkippedToTheNextStatementWord) {
    QueuedErrors q;
    PrintCapture out;
    // The failure path skips the rest of "Set Bogus 1 2 3" before the run ends.
    EXPECT_EQ(RunStatements("Set Bogus 1 2 3 Print 4", 0, 0, nullptr), 0);
    EXPECT_TRUE(PrintCapture::Lines().empty());
    EXPECT_EQ(OrvTestQueuedIds(), "851");
}

TEST(Dispatch, EmptyAndQuestionStatements) {
    QueuedErrors q;
    PrintCapture out;
    EXPECT_EQ(RunStatements("? 1 + 2 Print 7", 0, 0, nullptr), 1);
    ASSERT_EQ(PrintCapture::Lines().size(), 1u);
    EXPECT_EQ(PrintCapture::Lines()[0], "7");
}

TEST(Dispatch, SetFileTimeout) {
    QueuedErrors q;
    EXPECT_EQ(RunStatements("Set File Timeout 7", 0, 0, nullptr), 1);
    EXPECT_EQ(FileGetShareRetryPeriod(), 7);
    EXPECT_EQ(RunStatements("Set File Timeout 0", 0, 0, nullptr), 1);
    EXPECT_EQ(FileGetShareRetryPeriod(), 0);
    EXPECT_EQ(RunStatements("Set File 3", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "615");
}

// A layer above installs the handler of a statement it owns; restoring it
// gives back the "not available" answer, and unknown or refused routes are
// not installable.
namespace {
int gInstalledCalls = 0;
KeywordId gInstalledWord = 0;
Flag16 InstalledHandler() {
    ++gInstalledCalls;
    gInstalledWord = CurrentKeyword();
    AdvanceToken();
    SkipStatement();
    return 1;
}
}  // namespace

TEST(Dispatch, InstalledStatementHandlers) {
    struct Case {
        KeywordId first, second;
        const char* text;
        KeywordId current;
    };
    const Case cases[] = {
        {kKwSet, kKwMap, "Set Map Zoom 5", kKwMap},
        {kKwRemove, 0, "Remove Layer 1", kKwRemove},
        {kKwAdd, kKwMap, "Add Map Layer t", kKwMap},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        ASSERT_EQ(StatementInstall(c.first, c.second, InstalledHandler), 1) << c.text;
        gInstalledCalls = 0;
        EXPECT_EQ(RunStatements(c.text, 0, 0, nullptr), 1) << c.text;
        EXPECT_EQ(gInstalledCalls, 1) << c.text;
        EXPECT_EQ(gInstalledWord, c.current) << c.text;
        ASSERT_EQ(StatementInstall(c.first, c.second, nullptr), 1);
        EXPECT_EQ(RunStatements(c.text, 0, 0, nullptr), 0) << c.text;
        EXPECT_EQ(gInstalledCalls, 1) << c.text;
    }
    // Add Column keeps its own handler while Add Map is installed.
    ASSERT_EQ(StatementInstall(kKwAdd, kKwMap, InstalledHandler), 1);
    gInstalledCalls = 0;
    {
        QueuedErrors q;
        RunStatements("Add Column nosuch (x Integer)", 0, 0, nullptr);
        EXPECT_EQ(gInstalledCalls, 0);
    }
    StatementInstall(kKwAdd, kKwMap, nullptr);
    EXPECT_EQ(StatementInstall(kKwDelete, 0, InstalledHandler), 0);
    EXPECT_EQ(StatementInstall(kKwSelect, kKwMap, InstalledHandler), 0);
}
