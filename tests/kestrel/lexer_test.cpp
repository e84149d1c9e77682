// The scanner, the token cursor and statement files with include and define.
#include "kestrel/lexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "tests/support/testsupport.h"

namespace {

// Each token as a short text: N:name S:string #:number K:id.
std::string Describe(const ValueCell* t) {
    char buf[2300];
    // A type not listed here comes out as "?" and its number, so an unexpected token shows up in
    // the comparison. Numbers print with %.15g: 1.5e3 becomes "#:1500".
    switch (t->type) {
        case kValNameLit:
            return std::string("N:") + ValueText(t);
        case kValStringLit:
            return std::string("S:") + ValueText(t);
        case kValDecimal:
            std::snprintf(buf, sizeof buf, "#:%.15g", t->num);
            return buf;
        case kValKeyword:
            return "K:" + std::to_string(t->keyword);
        default:
            return "?" + std::to_string(t->type);
    }
}

// Every token, taking include lines as the runner does; an include that
// fails ends the reading with "!".
std::string ReadAll() {
    std::string out;
    // Having no token means either the end of the input or an include line, and LexTakeInclude
    // tells them apart. A positive result means the other file has begun, so the loop's next
    // AdvanceToken reads from it; zero is the true end, and a negative result adds the "!".
    for (AdvanceToken();; AdvanceToken()) {
        if (!HaveToken()) {
            int taken = LexTakeInclude();
            if (taken > 0) continue;
            if (taken < 0) out += out.empty() ? "!" : " !";
            break;
        }
        if (!out.empty()) out += " ";
        out += Describe(CurrentToken());
    }
    return out;
}

// The scanner keeps its state in the global gLexer, so each test saves it and puts it back. Error
// display mode 2 holds during the test, and 1 is set again afterwards.
struct LexerFixture : ::testing::Test {
    LexerState saved;
    void SetUp() override {
        saved = gLexer;
        ErrClear();
        ErrSetDisplayMode(2);
    }
    void TearDown() override {
        gLexer = saved;
        ErrSetDisplayMode(1);
        ErrClear();
    }
    std::string Scan(const char* text) {
        LexBeginText(text);
        return ReadAll();
    }
};

// Written in binary so that the line ends reach the scanner just as given. A file of the same name
// is overwritten.
std::string WriteFile(const std::string& name, const std::string& content) {
    std::string path = OrvTestTempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Reads a statement file for as long as the object lives. The scanner is given the address of
// state, so the object must stay in place until reading is done, and state.line can be checked
// afterwards.
struct FileRun {
    FileHandle h = 0;
    LexFileState state{};
    explicit FileRun(const std::string& path) {
        h = FileNewHandleAny(path.c_str(), 15);
        if (h > 0 && FileOpenStream(h, kFileAccessRead, nullptr) > 0) LexBeginFile(&state, h, 0);
    }
    ~FileRun() {
        // The reading ends before its handle is released. If the file never opened, this gets the
        // zeroed state.
        LexEndFile(&state);
        if (h > 0) FileRelease(h);
    }
};

}  // namespace

// Several cases fix where a token ends. "&HFFFFFFFF" is a signed 32-bit value, hence -1, while
// "&G1" has no hex form and falls back to the operator and a name. "2E" lacks exponent digits, so
// E becomes a name; "=<" is two operators where "<=" is one; a "$" closes a name, so "x$y" gives
// two. The character \x1a ends the input.
TEST_F(LexerFixture, TokenTable) {
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"&HFF", "#:255"},
        {"&HFFFFFFFF", "#:-1"},
        {"&hff", "#:255"},
        {"&G1", "K:37 N:G1"},
        {".5", "#:0.5"},
        {"a.b", "N:a K:1037 N:b"},
        {"x$", "N:x$"},
        {"x$y", "N:x$ N:y"},
        {"<> <= >= =<", "K:21 K:22 K:23 K:20 K:24"},
        {"\"say \"\"hi\"\"\"", "S:say \"hi\""},
        {"1.5e3 2E", "#:1500 #:2 N:E"},
        {"0x10", "#:0 N:x10"},
        {"Select * From t Where a>=1", "K:1086 K:14 K:1066 N:t K:1093 N:a K:23 #:1"},
        {"x ' the rest is a comment", "N:x"},
        {"a $ b", "N:a K:1024 N:b"},
        {"AND Or nOt", "K:18 K:17 K:19"},
        {"_under ~tilde", "N:_under N:~tilde"},
        {"\x1a ignored", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(Scan(k.text), k.tokens) << k.text;
    // None of these fallbacks, such as "2E" or "&G1", may queue a message.
    EXPECT_EQ(OrvTestQueuedIds(), "");
}

TEST_F(LexerFixture, LongNameIsConsumedWholeButKeeps31Characters) {
    // Of the 40 letters 31 are kept and 9 dropped. If those 9 were left unread, they would appear
    // as a second name before "after".
    std::string name(40, 'q');
    EXPECT_EQ(Scan((name + " after").c_str()), "N:" + std::string(31, 'q') + " N:after");
}

TEST_F(LexerFixture, NamesKeepTheirCase) {
    EXPECT_EQ(Scan("MyTable.StateName"), "N:MyTable K:1037 N:StateName");
}

TEST_F(LexerFixture, UnterminatedStringReports385AndKeepsTheText) {
    // The end of the text closes the string, so the parser still gets a token besides the message.
    EXPECT_EQ(Scan("\"open text"), "S:open text");
    EXPECT_EQ(OrvTestQueuedIds(), "385");
}

TEST_F(LexerFixture, OverlongStringIsBounded) {
    std::string text = "\"" + std::string(3000, 'z') + "\"";
    LexBeginText(text.c_str());
    AdvanceToken();
    ASSERT_TRUE(HaveToken());
    // The 3000 characters are cut to 2200 and reported with the same message as a missing closing
    // quote.
    EXPECT_EQ(std::strlen(ValueText(CurrentToken())), 2200u);
    EXPECT_EQ(OrvTestQueuedIds(), "385");
}

TEST_F(LexerFixture, KeywordTableIsSortedAndCarriesTheIds) {
    int count = 0, words = 0;
    const KeywordEntry* e = KeywordTable(&count, &words);
    ASSERT_EQ(count - words, 26);
    // Only the word entries, which come first, have to be sorted; the other 26 follow them.
    // Strictly ascending order also rules out duplicate words.
    for (int i = 1; i < words; ++i) EXPECT_LT(std::strcmp(e[i - 1].name, e[i].name), 0) << e[i].name;
    int length = 0;
    EXPECT_EQ(KeywordLookup("kestrel", &length), 1347);
    // The lookup stops at the bracket and returns the length of the word, 4. With "zoomx" the
    // whole word counts, so beginning like a keyword is not enough.
    EXPECT_EQ(KeywordLookup("zoom(", &length), 1101);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(KeywordLookup("zoomx", &length), kWantName);
    EXPECT_STREQ(KeywordText(1093), "where");
    EXPECT_STREQ(KeywordText(21), "<>");
    EXPECT_STREQ(KeywordText(9999), "");
}

TEST_F(LexerFixture, EveryKeywordIdFindsItsOwnEntry) {
    int count = 0;
    const KeywordEntry* e = KeywordTable(&count, nullptr);
    std::set<int> ids;
    for (int i = 0; i < count; ++i) {
        // One word per id: the index could not tell two apart.
        EXPECT_TRUE(ids.insert(e[i].id).second) << e[i].name;
        EXPECT_STREQ(KeywordText(e[i].id), e[i].name);
        ValueCell token{};
        token.type = kValKeyword;
        token.keyword = e[i].id;
        EXPECT_EQ(KeywordFlag(&token), e[i].statementFlag ? 1 : 0) << e[i].name;
    }
    // Ids outside the table: no text, no statement flag.
    for (int id : {-1, 0, 1, 3, 1024, 4000, 32767}) {
        EXPECT_STREQ(KeywordText(id), "") << id;
        ValueCell token{};
        token.type = kValKeyword;
        token.keyword = static_cast<KeywordId>(id);
        EXPECT_EQ(KeywordFlag(&token), 0) << id;
    }
    // The keyword field holds a statement word but the type is not a keyword, so the flag must be
    // 0: the type decides first.
    ValueCell name{};
    name.type = kValName;
    name.keyword = kKwSelect;
    EXPECT_EQ(KeywordFlag(&name), 0);
    EXPECT_STREQ(KeywordText(kKwSelect), "select");
    EXPECT_STREQ(KeywordText(kKwNoneWord), "none");
    EXPECT_STREQ(KeywordText(kKwComment), "'");
}

TEST_F(LexerFixture, WordAcceptedAsStringOrNameButNotStatementWordUnderGuard) {
    LexBeginText("area");
    AdvanceToken();
    // A successful test converts the current token in place: the keyword "area" becomes a string
    // literal with its own spelling, as the next checks show.
    EXPECT_EQ(TestKeyword(kWantString), 1);
    EXPECT_EQ(CurrentToken()->type, kValStringLit);
    EXPECT_STREQ(ValueText(CurrentToken()), "area");

    LexBeginText("Select");
    AdvanceToken();
    // With the guard set, a word that starts a statement is refused as a name. Once it is cleared,
    // the same token is accepted and turned into a name.
    gLexer.statementGuard = 1;
    EXPECT_EQ(TestKeyword(kWantName), 0);
    gLexer.statementGuard = 0;
    EXPECT_EQ(TestKeyword(kWantName), 1);
    EXPECT_EQ(CurrentToken()->type, kValNameLit);

    LexBeginText("abc");
    AdvanceToken();
    EXPECT_EQ(TestKeyword(kWantString), 1);  // a name taken as a string
    EXPECT_EQ(TestKeyword(kWantNumber), 0);
}

TEST_F(LexerFixture, ExpectedTokenReports615AndResynchronises) {
    LexBeginText("x y z Select a");
    AdvanceToken();
    // The message names the token found, "x", and the one expected, "(". The cursor then skips y
    // and z and stops on Select without consuming it, so that parsing can resume there.
    EXPECT_EQ(ExpectKeyword(kKwLParen), 0);
    ErrEntryView e{};
    ASSERT_EQ(ErrGetEntry(0, &e), 1);
    EXPECT_EQ(e.messageId, 615);
    EXPECT_STREQ(e.text1, "x");
    EXPECT_STREQ(e.text2, "(");
    EXPECT_EQ(CurrentKeyword(), 1086);  // stopped at the next statement word
    ErrClear();
}

// The third field is the repaired name. A bad first character gets an underscore put before it,
// other bad characters become one, and "$" is accepted only at the end. An empty name is invalid
// but stays empty.
TEST_F(LexerFixture, Identifiers) {
    struct Case {
        const char* text;
        int valid;
        const char* made;
    } cases[] = {{"abc", 1, "abc"},     {"a b", 0, "a_b"},     {"1abc", 0, "_1abc"}, {"#x", 0, "_#x"},
                 {"name$", 1, "name$"}, {"na$me", 0, "na_me"}, {"", 0, ""},          {"x~_#9", 1, "x~_#9"}};
    for (const auto& k : cases) {
        EXPECT_EQ(IsValidIdentifier(k.text), k.valid) << k.text;
        // The repair works in place and may lengthen the name by one character, so the buffer has
        // room to spare.
        char buf[64];
        std::strcpy(buf, k.text);
        MakeValidIdentifier(buf);
        EXPECT_STREQ(buf, k.made) << k.text;
    }
    char exact[40];
    // The input has 32 characters, "9" and 31 letters. The added underscore counts towards the
    // limit of 31, so two letters are lost from the end and 29 remain.
    std::strcpy(exact, ("9" + std::string(31, 'a')).c_str());
    MakeValidIdentifier(exact);
    EXPECT_EQ(std::string(exact), "_9" + std::string(29, 'a'));
}

TEST_F(LexerFixture, FileCommentLinesAndMarksProduceNoTokens) {
    std::string path = WriteFile("comments.kes", "!header line\n' comment line\nNote \"a\" ' trailing\nx\n");
    FileRun run(path);
    EXPECT_EQ(ReadAll(), "K:1099 S:a N:x");
    // Comment lines count as lines although they give no tokens.
    EXPECT_EQ(run.state.line, 4);
}

TEST_F(LexerFixture, DefineReplacesNamesAndKeepsQuotedMarks) {
    std::string path = WriteFile("define.kes",
                                 "define GREETING \"it's! fine\" ' cut here\n"
                                 "define TWO 1 + 1\n"
                                 "Note greeting\n"
                                 "x = two * 3\n");
    FileRun run(path);
    // Defines match without regard to case. The marks inside the quotes survive, while the comment
    // after them is cut off. TWO is replaced token by token without brackets, so "two * 3" reads
    // as 1 + 1 * 3.
    EXPECT_EQ(ReadAll(), "K:1099 S:it's! fine N:x K:20 #:1 K:12 #:1 K:14 #:3");
    EXPECT_EQ(OrvTestQueuedIds(), "");
}

TEST_F(LexerFixture, DefineErrors) {
    std::string path = WriteFile("define_bad.kes",
                                 "define 5 x\n"
                                 "define A 1\n"
                                 "define a 2\n"
                                 "a\n");
    {
        FileRun run(path);
        // Neither bad define stops the reading. The second definition of A, which differs only in
        // case, is refused, so the first one holds and "a" reads as 1.
        EXPECT_EQ(ReadAll(), "#:1");
    }
    EXPECT_EQ(OrvTestQueuedIds(), "1269,381");
    std::string empty = WriteFile("define_empty.kes", "define B\nnever\n");
    FileRun run(empty);
    // A define without a replacement does end the reading, so the name on the next line is not
    // reached.
    EXPECT_EQ(ReadAll(), "");
    EXPECT_EQ(OrvTestQueuedIds(), "1296");
}

TEST_F(LexerFixture, SelfReferringDefineIsStopped) {
    std::string path = WriteFile("define_loop.kes", "define CYCLE cycle\ncycle\nafter\n");
    FileRun run(path);
    // The line that expands to itself gives no token, and the reading goes on with the next line.
    EXPECT_EQ(ReadAll(), "N:after");
    EXPECT_EQ(OrvTestQueuedIds(), "9720");
}

TEST_F(LexerFixture, IncludeReadsTheOtherFileAndComesBack) {
    WriteFile("inner.kes", "define INNER 7\ninner_a\n");
    std::string path = WriteFile("outer.kes", "one\ninclude \"inner.kes\" ignored rest\nthree INNER\n");
    FileRun run(path);
    // The rest of the include line is skipped, and INNER, defined in the included file, still
    // holds after the return.
    EXPECT_EQ(ReadAll(), "N:one N:inner_a N:three #:7");
    // Counts the outer file's own three lines, not those of the included file.
    EXPECT_EQ(run.state.line, 3);
    EXPECT_EQ(OrvTestQueuedIds(), "");
}

// An include that fails ends the reading: the file does not go on.
TEST_F(LexerFixture, IncludeWithoutStringOrOfMissingFile) {
    {
        std::string path = WriteFile("inc_bad.kes", "before\ninclude x\nok\n");
        FileRun run(path);
        EXPECT_EQ(ReadAll(), "N:before !");
        EXPECT_EQ(OrvTestQueuedIds(), "383");
    }
    ErrClear();
    std::string path = WriteFile("inc_missing.kes", "include \"no_such_file.kes\"\nok\n");
    FileRun run(path);
    EXPECT_EQ(ReadAll(), "!");
    // Only the presence of a message is checked, not its number.
    EXPECT_NE(OrvTestQueuedIds(), "") << "the missing file is reported";
}

TEST_F(LexerFixture, SelfIncludeDoesNotRecurse) {
    std::string path = WriteFile("self.kes", "a\ninclude \"self.kes\"\nb\n");
    FileRun run(path);
    // The nested include is refused as a failed one, so "b" is not reached.
    EXPECT_EQ(ReadAll(), "N:a !");
    EXPECT_EQ(OrvTestQueuedIds(), "432");
}

TEST_F(LexerFixture, LongLineYieldsOneTokenPerRead) {
    // After 2195 blanks the names take positions 2196 to 2206, across the 2200 mark at which an
    // overlong string is cut.
    std::string line = std::string(2195, ' ') + "aa bb cc dd";
    std::string path = WriteFile("long.kes", line + "\nend_word\n");
    FileRun run(path);
    EXPECT_EQ(ReadAll(), "N:aa N:bb N:cc N:dd N:end_word");
}

// However long a line is, its comment must run to the real line end, so "tail words" may not
// appear as names, and it must count as one line. The string case starts after 2100 blanks and has
// 300 characters, which must come through whole.
TEST_F(LexerFixture, OverlongLinesEndAtTheirLineEnd) {
    const std::string pad(2300, 'x');
    const std::string spaces(2100, ' ');
    struct Case {
        const char* name;
        std::string text;
        const char* tokens;
        int linesAfter;  // line count once the file is read
    } cases[] = {
        {"comment_line", "'" + pad + " tail words\nafter\n", "N:after", 2},
        {"bang_line", "!" + pad + " tail words\nafter\n", "N:after", 2},
        {"trailing_comment", "aa ' " + pad + " tail words\nafter\n", "N:aa N:after", 2},
        {"string_across", spaces + "\"" + std::string(300, 'y') + "\" zz\nafter\n", nullptr, 2},
        {"spaces_across", std::string(5000, ' ') + "far\nafter\n", "N:far N:after", 2},
        {"two_long_lines", spaces + "aa " + spaces + "bb\n" + spaces + "cc " + spaces + "dd\n",
         "N:aa N:bb N:cc N:dd", 2},
    };
    for (Case& c : cases) {
        // A null token text marks the string case, whose expected value is too long to write out.
        std::string want = c.tokens ? c.tokens : "S:" + std::string(300, 'y') + " N:zz N:after";
        std::string path = WriteFile(std::string(c.name) + ".kes", c.text);
        FileRun run(path);
        EXPECT_EQ(ReadAll(), want) << c.name;
        EXPECT_EQ(run.state.line, c.linesAfter) << c.name;
        EXPECT_EQ(OrvTestQueuedIds(), "") << c.name;
        ErrClear();
    }
}

TEST_F(LexerFixture, MillionCharacterLineGivesEveryToken) {
    std::string line;
    const int count = 170000;
    // A comma follows each multiple of 7 and a blank each other number, which gives 170000 / 7 =
    // 24285 commas.
    for (int i = 1; i <= count; ++i) line += std::to_string(i) + (i % 7 ? " " : ",");
    std::string path = WriteFile("million.kes", line + "\nend_word\n");
    ASSERT_GT(line.size(), 1000000u);
    FileRun run(path);
    int numbers = 0, commas = 0;
    double sum = 0;
    std::string last;
    for (AdvanceToken(); HaveToken(); AdvanceToken()) {
        const ValueCell* t = CurrentToken();
        if (t->type == kValDecimal) {
            ++numbers;
            sum += t->num;
        } else if (t->type == kValKeyword) {
            ++commas;
        } else {
            last = Describe(t);
            // The name comes from the second line, so the million characters before it must have
            // counted as a single line.
            EXPECT_EQ(run.state.line, 2);
        }
    }
    EXPECT_EQ(numbers, count);
    EXPECT_EQ(commas, count / 7);
    // A number split or lost in reading would change the sum or the count. The total, 14450085000,
    // is small enough for a double to hold exactly, so plain equality works.
    EXPECT_EQ(sum, static_cast<double>(count) * (count + 1) / 2);
    EXPECT_EQ(last, "N:end_word");
}
