// Insert statements run again and again with other values, as statement
// texts (Run Command) or as lines of a statement file: one of a shape met
// before is not parsed again, and must give exactly what parsing it gives.
// Each script is run three ways: every Insert as a line of the file, handed
// to Run Command as a text, and as a line with a comment after it (which is
// parsed each time); the rows, the committed data file and the errors with
// their lines must be the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

// A statement of a script: an Insert (run either way) or anything else.
struct ShapeStep {
    bool insert;
    std::string text;
};

// Doubles the quotes of `text` for a string literal.
std::string QuotedForRunCommand(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// How the Inserts of a script run: as lines, as statement texts, or as lines
// with a comment after them (a line no shape is kept for: parsed each time).
enum class InsertsAs { kLines, kTexts, kParsedLines };

std::string ScriptOf(const std::vector<ShapeStep>& steps, InsertsAs as) {
    std::string script = kWorkspaceHeader;
    for (const ShapeStep& s : steps) {
        if (s.insert && as == InsertsAs::kTexts)
            script += "Run Command " + QuotedForRunCommand(s.text) + "\n";
        else if (s.insert && as == InsertsAs::kParsedLines)
            script += s.text + " ' parsed\n";
        else
            script += s.text + "\n";
    }
    return script;
}

std::string ScriptOf(const std::vector<ShapeStep>& steps, bool asText) {
    return ScriptOf(steps, asText ? InsertsAs::kTexts : InsertsAs::kLines);
}

struct ShapeRun {
    RunResult result;
    std::string rows;  // the export
    std::string data;  // the committed data file
};

ShapeRun RunShapeScript(const std::vector<ShapeStep>& steps, InsertsAs as) {
    ShapeRun run;
    RunOptions options;
    options.timeoutMs = 60000;
    run.result = RunStatements(ScriptOf(steps, as), options);
    const std::string work = run.result.folder + "/work/";
    run.rows = ReadTextFile(work + "rows.txt");
    run.data = ReadTextFile(work + "t.dat");
    return run;
}

// Standard error without the run's own folder (each run has another).
std::string ErrorsOf(const RunResult& r) {
    std::string err = r.err;
    for (std::size_t at; !r.folder.empty() && (at = err.find(r.folder)) != std::string::npos;)
        err.erase(at, r.folder.size());
    return err;
}

// Every way gives the same output, errors, rows and data file.
void ExpectSameBothWays(const std::vector<ShapeStep>& steps, ShapeRun* lines = nullptr,
                        ShapeRun* texts = nullptr) {
    ShapeRun a = RunShapeScript(steps, InsertsAs::kLines);
    ShapeRun b = RunShapeScript(steps, InsertsAs::kTexts);
    ShapeRun parsed = RunShapeScript(steps, InsertsAs::kParsedLines);
    EXPECT_EQ(a.result.exitCode, b.result.exitCode) << a.result.Describe() << b.result.Describe();
    EXPECT_EQ(a.result.out, b.result.out);
    EXPECT_EQ(ErrorsOf(a.result), ErrorsOf(b.result));
    EXPECT_FALSE(a.rows.empty()) << a.result.Describe();
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_FALSE(a.data.empty());
    EXPECT_TRUE(a.data == b.data) << "the data files differ";
    EXPECT_EQ(a.result.exitCode, parsed.result.exitCode) << parsed.result.Describe();
    EXPECT_EQ(a.result.out, parsed.result.out);
    EXPECT_EQ(ErrorsOf(a.result), ErrorsOf(parsed.result));
    EXPECT_EQ(a.rows, parsed.rows);
    EXPECT_TRUE(a.data == parsed.data) << "the parsed lines wrote another data file";
    if (lines) *lines = a;
    if (texts) *texts = b;
}

const char* const kMakeShapeTable = "Create Table T (A Integer, B Char(12), C Float, D Date) File \"t.tab\"";
const char* const kExportShapeTable = "Export T Into \"rows.txt\" Type ASCII Delimiter \",\"";

TEST(InsertShapes, LiteralsExpressionsVariablesAndColumnListsGiveTheSameRows) {
    std::vector<ShapeStep> steps = {
        {false, kMakeShapeTable},
        {false, "Dim i As Integer"},
        {true, "Insert Into T (A, B, C) Values (1, \"one\", 1.5)"},
        {true, "Insert Into T (A, B, C) Values (2, \"two\", 2.25)"},
        // A doubled quote, an exponent, a fraction without its integer part.
        {true, "Insert Into T (A, B, C) Values (3, \"th\"\"ree\", 3e2)"},
        {true, "Insert Into T (A, B, C) Values (4, \"\", .5)"},
        // Another column list of the same table, and none.
        {true, "Insert Into T (C, A) Values (5.5, 5)"},
        {true, "Insert Into T (C, A) Values (6.5, 6)"},
        {true, "Insert Into T Values (7, \"seven\", 7.5, \"20240105\")"},
        {true, "Insert Into T Values (8, \"eight\", 8.5, \"20240106\")"},
        // Values that are no lone literal: expressions, signs, variables.
        {true, "Insert Into T (A, B) Values (10 + 1, \"sum\")"},
        {true, "Insert Into T (A, B) Values (20 + 1, \"sum\")"},
        {true, "Insert Into T (A, B) Values (-12, \"negative\")"},
        {true, "Insert Into T (A, B) Values (-13, \"negative\")"},
        {false, "i = 14"},
        {true, "Insert Into T (A, B) Values (i, \"variable\")"},
        {false, "i = 15"},
        {true, "Insert Into T (A, B) Values (i, \"variable\")"},
        // A number into the text column and a text into the number column.
        {true, "Insert Into T (A, B) Values (\"16\", 16)"},
        {true, "Insert Into T (A, B) Values (\"17\", 17)"},
        // A variable now has a column's name: the column list names it through its value.
        {false, "Dim A As String"},
        {false, "A = \"C\""},
        {true, "Insert Into T (A, B) Values (18, \"A means C\")"},
        {true, "Insert Into T (A, B) Values (19, \"A means C\")"},
        {false, "Undim A"},
        {true, "Insert Into T (A, B) Values (20, \"A again\")"},
        {false, "Commit Table T"},
        {false, kExportShapeTable},
        {false, "Print \"done\""},
    };
    ShapeRun lines;
    ExpectSameBothWays(steps, &lines);
    EXPECT_TRUE(lines.result.Succeeded()) << lines.result.Describe();
    EXPECT_EQ(lines.result.out, "done\n");
    // The rows the statements mean, not only the same rows both ways.
    const std::string& rows = lines.rows;
    for (const char* want :
         {"1,\"one\",1.5", "3,\"th\"\"ree\",300", "5,\"\",5.5", "11,\"sum\"", "-13,\"negative\"",
          "15,\"variable\"", "16,\"16\"", "0,\"A means C\",18", "20,\"A again\""})
        EXPECT_NE(rows.find(want), std::string::npos) << want << " in\n" << rows;
}

// Column names that are words of the language, texts with blanks and doubled
// quotes, signed numbers and exponents, into every column type: each line of a
// kept shape gives what parsing it gives, whichever value comes first.
TEST(InsertShapes, WordsAsColumnNamesSignsAndEveryColumnTypeGiveTheSameRows) {
    const char* const columns = "Name, Type, Area, Width, Dt, L, M, Big";
    const std::vector<std::string> values = {
        "\"Town 7\", 21, 1.75, 3, \"20240101\", \"T\", 12.345, 7",
        "\"a \"\"b\"\" c\", -21, -1.5e3, -3, \"20240102\", \"F\", -0.005, -8",
        "\"x\", +5, 2E-2, 0, \"\", \"\", 1e2, +9",
        "\"-7\", -0, -.5, 32767, \"19991231\", \"Y\", .5, 0",
        "-7.25, \"-12\", \"3.5\", \"-4\", 20240105, 1, \"7\", \"-10\"",
        "+1E+2, -2147483647, -1e-300, -32768, 19000101, 0, -99999999.99, 2147483647",
    };
    std::vector<ShapeStep> steps = {
        {false,
         "Create Table T (Name Char(20), Type Integer, Area Float, Width SmallInt, Dt Date, L Logical, "
         "M Decimal(12, 2), Big Integer) File \"t.tab\""},
    };
    // Each value first once, so that each is also the one the shape is kept from.
    for (std::size_t first = 0; first < values.size(); ++first)
        for (std::size_t i = 0; i < values.size(); ++i)
            steps.push_back({true, std::string("Insert Into T (") + columns + ") Values (" +
                                       values[(first + i) % values.size()] + ")"});
    steps.push_back({false, "Commit Table T"});
    steps.push_back({false, kExportShapeTable});
    ShapeRun lines;
    ExpectSameBothWays(steps, &lines);
    EXPECT_TRUE(lines.result.Succeeded()) << lines.result.Describe();
    const std::string& rows = lines.rows;
    for (const char* want :
         {"\"Town 7\",21,1.75,3,20240101,T,12.35,7", "\"a \"\"b\"\" c\",-21,-1500,-3",
          "\"x\",5,0.02,0,,F,100.00,9", "\"-7.25\",-12,3.5,-4,20240105,T,7.00,-10", "\"100\",-2147483647,"})
        EXPECT_NE(rows.find(want), std::string::npos) << want << " in\n" << rows;
}

TEST(InsertShapes, InterleavedChangesCommitsAndAReopenedTableGiveTheSameRows) {
    std::vector<ShapeStep> steps = {
        {false, kMakeShapeTable},
        {true, "Insert Into T (A, B) Values (1, \"one\")"},
        {true, "Insert Into T (A, B) Values (2, \"two\")"},
        {false, "Update T Set B = \"changed\" Where RowID = 1"},
        {true, "Insert Into T (A, B) Values (3, \"three\")"},
        {false, "Update T Set B = \"two changed\", A = 22 Where RowID = 2"},
        {true, "Insert Into T (A, B) Values (4, \"four\")"},
        {false, "Select * From T Where A > 2 Into Sel"},
        {true, "Insert Into T (A, B) Values (5, \"five\")"},
        {false, "Commit Table T"},
        {true, "Insert Into T (A, B) Values (6, \"six\")"},
        {false, "Rollback Table T"},
        {true, "Insert Into T (A, B) Values (7, \"seven\")"},
        {false, "Commit Table T"},
        // Closed and opened again: another table record under the same name.
        {false, "Close Table T"},
        {false, "Open Table \"t.tab\""},
        {true, "Insert Into T (A, B) Values (9, \"reopened\")"},
        {true, "Insert Into T (A, B) Values (10, \"reopened\")"},
        // A column added between two inserts of one shape.
        {false, "Commit Table T"},
        {false, "Alter Table T (Add E Integer)"},
        {true, "Insert Into T (A, B) Values (11, \"altered\")"},
        {true, "Insert Into T Values (12, \"all\", 1.5, \"20240101\", 7)"},
        {false, "Commit Table T"},
        {false, kExportShapeTable},
    };
    ShapeRun lines;
    ExpectSameBothWays(steps, &lines);
    EXPECT_TRUE(lines.result.Succeeded()) << lines.result.Describe();
    const std::string& rows = lines.rows;
    for (const char* want : {"1,\"changed\"", "22,\"two changed\"", "3,\"three\"", "5,\"five\"",
                             "7,\"seven\"", "10,\"reopened\"", "11,\"altered\"", "12,\"all\",1.5"})
        EXPECT_NE(rows.find(want), std::string::npos) << want << " in\n" << rows;
    for (const char* gone : {"\"two\"", "\"six\""})
        EXPECT_EQ(rows.find(gone), std::string::npos) << gone << " in\n" << rows;
}

// Enough rows in one edit for its row map to grow several levels, with rows
// changed among the inserts: each change reads and rewrites the map between
// inserts that go on from where the last one left it.
TEST(InsertShapes, ThousandsOfRowsWithChangesInOneEditGiveTheSameRows) {
    constexpr int kRows = 3000;
    std::vector<ShapeStep> steps = {{false, kMakeShapeTable}};
    for (int i = 1; i <= kRows; ++i) {
        const std::string n = std::to_string(i);
        steps.push_back({true, "Insert Into T (A, B, C) Values (" + n + ", \"r" + n + "\", " + n + ".25)"});
        if (i % 500 == 0) {
            steps.push_back({false, "Update T Set A = -" + n + " Where RowID = " + std::to_string(i - 250)});
            steps.push_back({false, "Update T Set B = \"changed\" Where RowID = " + std::to_string(i - 100)});
        }
    }
    steps.push_back({false, "Print \"rows \" + TableInfo(T, 8)"});
    steps.push_back({false, "Commit Table T"});
    steps.push_back({false, kExportShapeTable});
    ShapeRun lines;
    ExpectSameBothWays(steps, &lines);
    EXPECT_TRUE(lines.result.Succeeded()) << lines.result.Describe();
    EXPECT_EQ(lines.result.out, "rows " + std::to_string(kRows) + "\n");
    const std::string& rows = lines.rows;
    for (const char* want :
         {"1,\"r1\",1.25", "1999,\"r1999\",1999.25", "2900,\"changed\",2900.25", "3000,\"r3000\",3000.25"})
        EXPECT_NE(rows.find(want), std::string::npos) << want;
    for (const char* want : {"-500,\"r250\",250.25", "-3000,\"r2750\",2750.25"})
        EXPECT_NE(rows.find(want), std::string::npos) << want;
    EXPECT_EQ(rows.find("\"r2900\""), std::string::npos);
    std::size_t lineCount = 0;
    for (char c : rows) lineCount += c == '\n';
    EXPECT_EQ(lineCount, static_cast<std::size_t>(kRows));
}

// Lines ending in "\r\n" or in nothing (the file's last line), and values
// holding tabs, control characters (the shape's own marks among them), quotes
// and quote marks: each line of a kept shape gives the rows a parse gives.
TEST(InsertShapes, LineEndsControlCharactersAndQuotesGiveTheSameRows) {
    const std::vector<std::string> values = {
        "1, \"plain\", 1.5",       "2, \"tab\there\", 2.5", "3, \"mark\x01one\", 3.5",
        "4, \"mark\x02two\", 4.5", "5, \"bell\x07\", 5.5",  "6, \"q\"\"q\"\"\", 6.5",
        "7, \"it's\", 7.5",        "8, \"\t\", 8.5",        "9, \"\x1b[0m\", 9.5",
        "10, \"end\", 10.5",
    };
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        auto script = [&](bool parsed) {
            std::string text = std::string(kWorkspaceHeader) + kMakeShapeTable + end;
            for (const std::string& v : values)
                text += "Insert Into T (A, B, C) Values (" + v + ")" + (parsed ? " ' parsed" : "") + end;
            text += std::string("Commit Table T") + end + kExportShapeTable + end;
            // The last line has no line end.
            return text + "Insert Into T (A, B, C) Values (11, \"last\", 11.5)" + (parsed ? " ' parsed" : "");
        };
        RunOptions options;
        options.timeoutMs = 60000;
        RunResult kept = RunStatements(script(false), options);
        RunResult parsed = RunStatements(script(true), options);
        ASSERT_TRUE(kept.Succeeded()) << kept.Describe();
        ASSERT_TRUE(parsed.Succeeded()) << parsed.Describe();
        const std::string keptRows = ReadTextFile(kept.folder + "/work/rows.txt");
        const std::string keptData = ReadTextFile(kept.folder + "/work/t.dat");
        EXPECT_EQ(keptRows, ReadTextFile(parsed.folder + "/work/rows.txt"));
        EXPECT_TRUE(keptData == ReadTextFile(parsed.folder + "/work/t.dat")) << "the data files differ";
        for (const char* want : {"2,\"tab\there\",2.5", "3,\"mark\x01one\",3.5", "4,\"mark\x02two\",4.5",
                                 "6,\"q\"\"q\"\"\",6.5", "7,\"it's\",7.5", "10,\"end\",10.5"})
            EXPECT_NE(keptRows.find(want), std::string::npos) << want << " in\n" << keptRows;
        std::size_t lineCount = 0;
        for (char c : keptRows) lineCount += c == '\n';
        EXPECT_EQ(lineCount, values.size());
    }
}

// The errors of a statement text carry no line; a statement file's line does.
std::string WithoutLocations(const std::string& err) {
    std::string out;
    for (std::size_t at = 0; at < err.size();) {
        std::size_t open = err.find('(', at);
        std::size_t close = open == std::string::npos ? open : err.find(") ", open);
        if (close == std::string::npos || err.find(".kws:", open) > close) {
            out += err.substr(at);
            break;
        }
        out += err.substr(at, open - at);
        at = close + 2;
    }
    return out;
}

// The script with a comment after each Insert line.
std::string ScriptOfParsed(const std::string& script) {
    std::string out;
    for (std::size_t at = 0; at < script.size();) {
        std::size_t end = script.find('\n', at);
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(at, end - at);
        out += line.rfind("Insert ", 0) == 0 ? line + " ' parsed\n" : line + "\n";
        at = end + 1;
    }
    return out;
}

TEST(InsertShapes, AnInsertOfAKeptShapeFailsWithTheErrorsOfAParsedOne) {
    struct Case {
        const char* name;
        const char* before;  // run between the first insert and the failing one
        const char* good;    // an insert of the failing one's shape that works
        const char* bad;
        const char* message;
    };
    const Case cases[] = {
        {"a value that is no date", "", "Insert Into T (A, D) Values (1, \"20240101\")",
         "Insert Into T (A, D) Values (2, \"not a date\")", "Cannot convert the value"},
        {"the table closed", "Commit Table T\nClose Table T", "Insert Into T (A, B) Values (1, \"one\")",
         "Insert Into T (A, B) Values (2, \"two\")", "is not open"},
        {"the column dropped", "Commit Table T\nAlter Table T (Drop B)",
         "Insert Into T (A, B) Values (1, \"one\")", "Insert Into T (A, B) Values (2, \"two\")",
         "has no column B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = [&](bool first, bool asText) {
            std::vector<ShapeStep> steps = {{false, kMakeShapeTable}};
            if (first) steps.push_back({true, c.good});
            if (*c.before) steps.push_back({false, c.before});
            steps.push_back({true, c.bad});
            return ScriptOf(steps, asText);
        };
        // The failing text run with its shape kept and without; and as a line of the file.
        RunResult kept = RunStatements(script(true, true));
        RunResult fresh = RunStatements(script(false, true));
        RunResult line = RunStatements(script(true, false));
        RunResult parsedLine = RunStatements(ScriptOfParsed(script(true, false)));
        EXPECT_NE(kept.exitCode, 0) << kept.Describe();
        EXPECT_NE(kept.err.find(c.message), std::string::npos) << kept.err;
        EXPECT_EQ(ErrorsOf(kept), ErrorsOf(fresh));
        EXPECT_EQ(kept.exitCode, line.exitCode);
        EXPECT_EQ(kept.err, WithoutLocations(line.err)) << line.err;
        EXPECT_EQ(parsedLine.exitCode, line.exitCode);
        EXPECT_EQ(ErrorsOf(parsedLine), ErrorsOf(line));
        // The file's line: the failing statement is the file's last.
        const int lastLine = 3 + 1 + 1 + (*c.before ? 2 : 0) + 1;
        EXPECT_NE(line.err.find(".kws:" + std::to_string(lastLine) + ")"), std::string::npos) << line.err;
    }
}

// A value that is no value of the language (Null is a name) fails the same
// way in a kept shape as when parsed, as a line and as a statement text.
TEST(InsertShapes, ANullValueFailsAsAName) {
    std::vector<ShapeStep> steps = {
        {false, "Create Table T (Name Char(20), Area Float) File \"t.tab\""},
        {true, "Insert Into T (Name, Area) Values (\"one\", 1)"},
        {true, "Insert Into T (Name, Area) Values (\"two\", 2)"},
        {false, "Commit Table T"},
        {false, kExportShapeTable},
        {true, "Insert Into T (Name, Area) Values (Null, 3)"},
    };
    ShapeRun line = RunShapeScript(steps, InsertsAs::kLines);
    ShapeRun parsed = RunShapeScript(steps, InsertsAs::kParsedLines);
    ShapeRun text = RunShapeScript(steps, InsertsAs::kTexts);
    EXPECT_NE(line.result.exitCode, 0);
    EXPECT_NE(line.result.err.find("Unknown column or table name: Null"), std::string::npos)
        << line.result.err;
    EXPECT_NE(line.result.err.find(".kws:9)"), std::string::npos) << line.result.err;
    EXPECT_EQ(ErrorsOf(line.result), ErrorsOf(parsed.result));
    EXPECT_EQ(ErrorsOf(text.result), WithoutLocations(ErrorsOf(line.result)));
    EXPECT_EQ(line.rows, "\"one\",1\r\n\"two\",2\r\n");
    EXPECT_EQ(parsed.rows, line.rows);
    EXPECT_EQ(text.rows, line.rows);
}

}  // namespace
