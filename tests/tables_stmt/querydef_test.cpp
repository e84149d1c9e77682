// Query definitions: recording clause text, query files and the Select
// statement built back from a definition.
#include "tables/querydef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "kestrel/lexer.h"
#include "kestrel/queryfile.h"
#include "tables/tablerec.h"
#include "tests/support/tablefactory.h"
#include "tests/support/testsupport.h"

namespace {

std::string Path(const char* name) {
    return OrvTestTempDir() + "/" + name;
}

// Binary mode writes the newlines just as the test gives them. The ASSERT leaves this helper but
// not the test that called it.
void WriteQueryText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Carriage returns are dropped, so expected texts can use plain newlines whichever line ends the
// file has. A file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    int ch;
    while ((ch = std::fgetc(f)) != EOF)
        if (ch != '\r') out += static_cast<char>(ch);
    std::fclose(f);
    return out;
}

// A clause that was not set shows as "<null>", which keeps it apart from a clause with empty text.
std::string Str(MemHandle h) {
    return h ? static_cast<const char*>(h) : "<null>";
}

// The last argument 0 appends the text as it stands; 1 would put it in quotes, as
// RecordingFollowsTheTokenCursor shows.
void SetClause(MemHandle* slot, const char* text) {
    ASSERT_TRUE(SelectAppendClause(slot, text, 0));
}

// Zeroed members mean every clause starts absent, and the destructor frees the clauses even when
// an ASSERT ends the test early.
struct Def {
    QueryDef d{};
    ~Def() { QueryDefFree(&d); }
};

}  // namespace

TEST(QueryDef, TextBufferGrowth) {
    MemHandle slot = nullptr;
    ASSERT_TRUE(TextBufferGrow(&slot, 10));
    std::uint32_t size = GetHandleSize(&slot);
    // A first request for 10 bytes gives at least 20, and the new buffer already reads as an empty
    // string.
    EXPECT_GE(size, 20u);
    EXPECT_EQ(0, static_cast<char*>(slot)[0]);
    // If the size were 20, the fill would be 7 characters and its zero 8 bytes, leaving 12. A
    // request for 11 then fits, while one for 13 must grow the buffer and carry the text over.
    std::string fill(size - 13, 'a');  // 12 bytes left beyond the text and its zero
    std::strcpy(static_cast<char*>(slot), fill.c_str());
    ASSERT_TRUE(TextBufferGrow(&slot, 11));  // fits: left alone
    EXPECT_EQ(size, GetHandleSize(&slot));
    ASSERT_TRUE(TextBufferGrow(&slot, 13));
    EXPECT_GE(GetHandleSize(&slot), fill.size() + 13 + 1);
    EXPECT_EQ(fill, static_cast<char*>(slot));
    FreeHandle(&slot);
}

TEST(QueryDef, SavedFileHoldsPresentClausesInOrder) {
    Def q;
    // The clauses are set in another order than the file has them: saving writes Fields, Tables,
    // Where, Into and Browse. "NoSelect" is cut from the Into text.
    SetClause(&q.d.into, "Big NoSelect ");
    SetClause(&q.d.where, "Population > 100000 ");
    SetClause(&q.d.fields, "Name , Population ");
    SetClause(&q.d.tables, "Cities ");
    // The paths are kept in the record but do not appear in the saved text expected below.
    SetClause(&q.d.fromPaths, "\"/maps/Cities.TAB\"");
    q.d.browse = 1;
    std::string path = Path("saved.QRY");
    FileHandle h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    ASSERT_TRUE(QueryDefSave(h, &q.d));
    FileRelease(h);
    EXPECT_EQ(
        "Fields {Name , Population }\nTables {Cities }\nWhere {Population > 100000 }\nInto {Big}\nBrowse\n",
        ReadText(path));
    EXPECT_EQ("Big", Str(q.d.into));  // cut in the record too
}

TEST(QueryDef, FilesReadTheSameInAnyLayout) {
    const char* layouts[] = {
        "Fields {Name , Population }\nTables {Cities }\nWhere {Population > 100000 }\n",
        "Where {Population\n >\n 100000}  Tables{Cities} Fields { Name, Population }",
        "tables {Cities}\nFIELDS {Name ,\nPopulation}\nwhere {Population > 100000 }\n",
    };
    std::string first;
    // The layouts differ in clause order, case, line breaks and spacing. Reading goes by tokens,
    // so {Cities} and {Cities } must both give "Cities ".
    for (const char* text : layouts) {
        std::string path = Path("layout.QRY");
        WriteQueryText(path, text);
        Def q;
        ASSERT_TRUE(LoadQueryFile(&q.d, path.c_str())) << text;
        std::string got = Str(q.d.fields) + "|" + Str(q.d.tables) + "|" + Str(q.d.where) + "|" +
                          Str(q.d.group) + "|" + Str(q.d.into) + "|" + std::to_string(q.d.browse);
        // The first layout sets the reference for the other two, and on that pass it is compared
        // with itself.
        if (first.empty()) first = got;
        EXPECT_EQ(first, got) << text;
    }
    // Equality alone would also hold if all the layouts were misread alike, so these two checks
    // pin the real content: the space after a token, null for absent Group and Into, and 0 for
    // Browse.
    EXPECT_NE(std::string::npos, first.find("Cities "));
    EXPECT_NE(std::string::npos, first.find("|<null>|<null>|0"));
}

TEST(QueryDef, BrowseAloneAndBadFiles) {
    std::string path = Path("browse.QRY");
    WriteQueryText(path, "Browse\n");
    Def q;
    ASSERT_TRUE(LoadQueryFile(&q.d, path.c_str()));
    EXPECT_EQ(1, q.d.browse);
    EXPECT_EQ(nullptr, q.d.fields);
    EXPECT_EQ(nullptr, q.d.tables);

    // All three texts fail to load, but a message box is expected just for the unknown word.
    struct Case {
        const char* what;
        const char* text;
        bool box;
    } cases[] = {{"unknown word", "Fields {a }\nColour {red }\n", true},
                 {"no opening brace", "Fields a }\n", false},
                 {"no closing brace", "Fields {a , b\n", false}};
    for (const Case& c : cases) {
        WriteQueryText(path, c.text);
        // The box log is emptied for each case, so the count belongs to this one load.
        FrameBoxLogReset();
        Def bad;
        EXPECT_FALSE(LoadQueryFile(&bad.d, path.c_str())) << c.what;
        EXPECT_EQ(c.box ? 1 : 0, FrameBoxLog()->count) << c.what;
    }
    ErrClear();
    Def missing;
    EXPECT_FALSE(LoadQueryFile(&missing.d, Path("missing.QRY").c_str()));
    ErrClear();
}

TEST(QueryDef, StringsKeepTheirQuotesThroughAFile) {
    std::string path = Path("strings.QRY");
    WriteQueryText(path, "Fields {*}\nTables {Cities}\nWhere {CityName = \"Big \"\"Apple\"\"\" }\n");
    Def q;
    ASSERT_TRUE(LoadQueryFile(&q.d, path.c_str()));
    // An inner quote stays doubled, so the text still reads as one string.
    EXPECT_EQ("CityName = \"Big \"\"Apple\"\"\" ", Str(q.d.where));
    // The save goes over the file just read, so the second load sees what QueryDefSave wrote.
    // Quotes doubled once more, or undoubled, on the way would make the two Where texts differ.
    FileHandle h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    ASSERT_TRUE(QueryDefSave(h, &q.d));
    FileRelease(h);
    Def again;
    ASSERT_TRUE(LoadQueryFile(&again.d, path.c_str()));
    EXPECT_EQ(Str(q.d.where), Str(again.d.where));
}

TEST(QueryDef, BuiltStatement) {
    TableRec* table = TableMinNew("Q", 3);
    // An Into of Selection, in any case, is replaced by the alias of the table when one is given,
    // and stays as written without one. Another name such as Big is kept and gets NoSelect after
    // it, even with a table at hand.
    struct Case {
        const char* into;
        const TableRec* table;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "Select Name , Population  From Cities  Where Population > 100000  "},
        {"Selection ", table, "Select Name , Population  From Cities  Where Population > 100000  Into Q "},
        {"selection ", nullptr,
         "Select Name , Population  From Cities  Where Population > 100000  Into selection "},
        {"Big ", table,
         "Select Name , Population  From Cities  Where Population > 100000  Into Big NoSelect "},
    };
    // The double spaces in the expected texts are right: each clause brings its own trailing space
    // and the builder adds one more.
    for (const Case& c : cases) {
        Def q;
        SetClause(&q.d.fields, "Name , Population ");
        SetClause(&q.d.tables, "Cities ");
        SetClause(&q.d.where, "Population > 100000 ");
        if (c.into) SetClause(&q.d.into, c.into);
        MemHandle text = nullptr;
        ASSERT_TRUE(QueryDefBuild(&text, &q.d, c.table));
        EXPECT_EQ(c.expected, Str(text));
        FreeHandle(&text);
    }
    // Without fields the statement selects *, and without tables the word From is still written,
    // with nothing after it.
    Def bare;
    SetClause(&bare.d.group, "Kind ");
    SetClause(&bare.d.order, "Kind desc ");
    MemHandle text = nullptr;
    ASSERT_TRUE(QueryDefBuild(&text, &bare.d, nullptr));
    EXPECT_EQ("Select * From  Group By Kind  Order By Kind desc  ", Str(text));
    FreeHandle(&text);
    TableMinFree(table);
}

TEST(QueryDef, RecordingFollowsTheTokenCursor) {
    LexBeginText("CityName , \"x\"\"y\" , 42 Where Population > 5");
    // The first token is made current before recording starts, and it is still part of the
    // recorded text.
    AdvanceToken();
    MemHandle slot = nullptr;
    ASSERT_TRUE(SelectKeepClauseBuffer(&slot, 32, 1));
    while (HaveToken() && CurrentKeyword() != kKwWhere) AdvanceToken();
    // Recording stops while Where is the current token, so Where is left out. Tokens are kept as
    // written, doubled quotes included, with one space after each.
    ASSERT_TRUE(SelectKeepClauseBuffer(&slot, 0, 0));
    EXPECT_EQ("CityName , \"x\"\"y\" , 42 ", Str(slot));
    // Once stopped, tokens are no longer recorded.
    AdvanceToken();
    EXPECT_EQ("CityName , \"x\"\"y\" , 42 ", Str(slot));
    FreeHandle(&slot);

    // With 1 the text is put in quotes and an inner quote is doubled, so b"c becomes b""c. With 0
    // it is added bare, here as the separator between two paths.
    MemHandle paths = nullptr;
    ASSERT_TRUE(SelectAppendClause(&paths, "/maps/a.TAB", 1));
    ASSERT_TRUE(SelectAppendClause(&paths, "/", 0));
    ASSERT_TRUE(SelectAppendClause(&paths, "/maps/b\"c.TAB", 1));
    EXPECT_EQ("\"/maps/a.TAB\"/\"/maps/b\"\"c.TAB\"", Str(paths));
    FreeHandle(&paths);
}

TEST(QueryDef, CopyIsDeep) {
    Def a;
    SetClause(&a.d.fields, "Name ");
    SetClause(&a.d.into, "Big ");
    a.d.browse = 1;
    Def b;
    ASSERT_TRUE(QueryDefCopy(&b.d, &a.d));
    EXPECT_EQ("Name ", Str(b.d.fields));
    // Equal text under different handles shows the copy has its own storage, so both records can
    // be freed. A clause absent in the source stays null in the copy.
    EXPECT_NE(a.d.fields, b.d.fields);
    EXPECT_EQ(1, b.d.browse);
    EXPECT_EQ(nullptr, b.d.where);
    Def empty;
    // A null source counts as an empty definition, and the copy succeeds.
    ASSERT_TRUE(QueryDefCopy(&empty.d, nullptr));
    EXPECT_EQ(nullptr, empty.d.fields);
}
