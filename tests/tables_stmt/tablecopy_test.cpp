// Commit Table ... As through the program: a copy in each type the program
// writes holds every row, value, object, style and index of its source, and
// a copy that cannot be finished leaves the file it was to replace alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

// The source: every column type, a point, a line and a region with styles of
// their own, a row without an object, an index and a metadata key.
const char* const kCopySource =
    "Set CoordSys Earth Projection 1, 104\n"
    "Dim o As Object\n"
    "Create Table Src (Id Integer, Name Char(12), Amount Decimal(8, 2), Born Date, Ok Logical, Ratio "
    "Float, Small SmallInt) File \"src.tab\"\n"
    "Create Map For Src CoordSys Earth Projection 1, 104\n"
    "Create Index On Src (Name)\n"
    "Create Point Into Variable o (1.5, 2.25) Symbol (34, 16711680, 18)\n"
    "Insert Into Src (Id, Name, Amount, Born, Ok, Ratio, Small, Obj) Values (1, \"alpha\", 12.25, "
    "\"19991231\", 1, 0.125, -3, o)\n"
    "Create Line Into Variable o (3, 4) (5, 6.5) Pen (2, 2, 255)\n"
    "Insert Into Src (Id, Name, Amount, Born, Ok, Ratio, Small, Obj) Values (2, \"beta\", -7.5, "
    "\"20200229\", 0, 10000000000, 300, o)\n"
    "Create Region Into Variable o 1 4 (10, 10) (11, 10) (11, 11.5) (10, 11) Pen (1, 2, 65280) Brush (2, "
    "40960, 16777215)\n"
    "Insert Into Src (Id, Name, Amount, Born, Ok, Ratio, Small, Obj) Values (3, \"gamma\", 0, \"20000101\", "
    "1, -2.5, 0, o)\n"
    "Insert Into Src (Id, Name, Amount, Born, Ok, Ratio, Small) Values (4, \"no object\", 1, \"20010101\", "
    "0, 3, 4)\n"
    "Metadata Table Src SetKey \"\\Owner\" To \"Ann\"\n"
    "Commit Table Src\n";

// Statements printing what a table holds, each line starting with `tag`.
std::string PrintTable(const std::string& t, const std::string& tag) {
    std::string s = "Print \"" + tag + " rows \" & TableInfo(" + t + ", 8) & \" map \" & TableInfo(" + t +
                    ", 5) & \" index \" & ColumnInfo(" + t + ", \"Name\", 6) & \" owner \" & GetMetadata$(" +
                    t + ", \"\\Owner\")\n";
    for (int r = 1; r <= 4; ++r) {
        const std::string row = std::to_string(r);
        s += "Fetch Rec " + row + " From " + t + "\n";
        s += "Print \"" + tag + " " + row + " \" & " + t + ".Id & \"|\" & " + t + ".Name & \"|\" & " + t +
             ".Amount & \"|\" & " + t + ".Born & \"|\" & " + t + ".Ok & \"|\" & " + t + ".Ratio & \"|\" & " +
             t + ".Small\n";
        if (r == 4) {
            s += "Print \"" + tag + " 4 object \" & Str$(" + t + ".Obj)\n";
            continue;
        }
        s += "Print \"" + tag + " " + row + " object \" & ObjectInfo(" + t + ".Obj, 1) & \" \" & Str$(" + t +
             ".Obj) & \" at \" & CentroidX(" + t + ".Obj) & \" \" & CentroidY(" + t +
             ".Obj) & \" style \" & " + "Str$(ObjectInfo(" + t + ".Obj, 2))" +
             (r == 3 ? " & \" \" & Str$(ObjectInfo(" + t + ".Obj, 3))" : "") + "\n";
        // The line's ends, the region's nodes.
        if (r == 2)
            s += "Print \"" + tag + " 2 ends \" & ObjectGeography(" + t +
                 ".Obj, 1) & \" \" & ObjectGeography(" + t + ".Obj, 2) & \" \" & ObjectGeography(" + t +
                 ".Obj, 3) & \" \" & ObjectGeography(" + t + ".Obj, 4)\n";
        if (r == 3)
            s += "Print \"" + tag + " 3 nodes \" & ObjectInfo(" + t + ".Obj, 20) & \" \" & ObjectNodeX(" + t +
                 ".Obj, 1, 3) & \" \" & ObjectNodeY(" + t + ".Obj, 1, 3)\n";
    }
    return s;
}

// The lines of `out` that start with `tag` and a blank, with the tag taken off.
std::vector<std::string> Tagged(const std::string& out, const std::string& tag) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        if (line.compare(0, tag.size() + 1, tag + " ") == 0) lines.push_back(line.substr(tag.size() + 1));
        at = end + 1;
    }
    return lines;
}

TEST(TableCopies, EachTypeHoldsEveryRowObjectStyleAndIndexOfItsSource) {
    struct Format {
        const char* tag;
        const char* type;  // the Type clause, empty for the native type
    };
    const Format formats[] = {{"native", ""}, {"dbf", " Type DBF"}, {"text", " Type ASCII"}};
    std::string text = std::string(kWorkspaceHeader) + kCopySource + PrintTable("Src", "source");
    for (const Format& f : formats) {
        const std::string alias = std::string("C") + f.tag;
        text += "Commit Table Src As \"copy_" + std::string(f.tag) + ".tab\"" + f.type + "\n";
        text += "Open Table \"copy_" + std::string(f.tag) + ".tab\" As " + alias + "\n";
        text += PrintTable(alias, f.tag);
    }
    RunResult r = RunStatements(text, {}, "copies.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::vector<std::string> source = Tagged(r.out, "source");
    ASSERT_EQ(source.size(), 11u) << r.out;
    EXPECT_EQ(source[0], "rows 4 map T index T owner Ann") << r.out;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.tag);
        EXPECT_EQ(Tagged(r.out, f.tag), source) << r.out;
    }
}

// Each kind of object with its styles and the figures that describe it; %T
// stands for the table's alias in the figures.
struct ObjectCase {
    const char* create;
    const char* figures;
};
const ObjectCase kObjectCases[] = {
    {"Create Text Into Variable o \"hello\" (1, 1) (3, 2) Font (\"Arial\", 1, 12, 255)",
     "Str$(ObjectInfo(%T.Obj, 2)) & \" \" & ObjectInfo(%T.Obj, 3)"},
    {"Create Ellipse Into Variable o (5, 5) (7, 6) Pen (1, 2, 0) Brush (3, 255, 0)",
     "Str$(ObjectInfo(%T.Obj, 2)) & \" \" & Str$(ObjectInfo(%T.Obj, 3))"},
    {"Create Rect Into Variable o (8, 8) (9, 9) Pen (2, 2, 0) Brush (4, 255, 0)",
     "Str$(ObjectInfo(%T.Obj, 2)) & \" \" & Str$(ObjectInfo(%T.Obj, 3))"},
    {"Create Arc Into Variable o (10, 10) (12, 12) 0 90 Pen (3, 2, 255)", "Str$(ObjectInfo(%T.Obj, 2))"},
    {"Create MultiPoint Into Variable o 3 (1, 1) (2, 2) (3, 3) Symbol (35, 255, 10)",
     "Str$(ObjectInfo(%T.Obj, 2)) & \" \" & ObjectInfo(%T.Obj, 20)"},
    {"Create Collection Into Variable o Multipoint 2 (1, 1) (2, 2) Region 1 4 (0, 0) (1, 0) (1, 1) (0, 1)",
     "ObjectInfo(ObjectInfo(%T.Obj, 8), 21) & \" \" & ObjectInfo(ObjectInfo(%T.Obj, 10), 20)"},
    {"Create Pline Into Variable o Multiple 2 3 (0, 0) (1, 1) (2, 0) 2 (5, 5) (6, 6) Pen (2, 3, 128) Smooth",
     "Str$(ObjectInfo(%T.Obj, 2)) & \" \" & ObjectInfo(%T.Obj, 4) & \" \" & ObjectInfo(%T.Obj, 21) & \" \" & "
     "ObjectInfo(%T.Obj, 20)"},
};

std::string ObjectFigures(const std::string& t, const std::string& tag) {
    std::string s;
    for (std::size_t i = 0; i < std::size(kObjectCases); ++i) {
        std::string figures = kObjectCases[i].figures;
        for (std::size_t at = figures.find("%T"); at != std::string::npos; at = figures.find("%T"))
            figures.replace(at, 2, t);
        const std::string row = std::to_string(i + 1);
        s += "Fetch Rec " + row + " From " + t + "\nPrint \"" + tag + " " + row + " \" & ObjectInfo(" + t +
             ".Obj, 1) & \" \" & ObjectGeography(" + t + ".Obj, 1) & \" \" & ObjectGeography(" + t +
             ".Obj, 2) & \" \" & ObjectGeography(" + t + ".Obj, 3) & \" \" & ObjectGeography(" + t +
             ".Obj, 4) & \" \" & " + figures + "\n";
    }
    return s;
}

TEST(TableCopies, EveryKindOfObjectKeepsItsShapeAndStyle) {
    std::string text = std::string(kWorkspaceHeader) +
                       "Set CoordSys Earth Projection 1, 104\nDim o As Object\n"
                       "Create Table Kinds (Id Integer) File \"kinds.tab\"\n"
                       "Create Map For Kinds CoordSys Earth Projection 1, 104\n";
    for (std::size_t i = 0; i < std::size(kObjectCases); ++i)
        text += std::string(kObjectCases[i].create) + "\nInsert Into Kinds (Id, Obj) Values (" +
                std::to_string(i + 1) + ", o)\n";
    text += "Commit Table Kinds\n" + ObjectFigures("Kinds", "source");
    for (const char* type : {"NATIVE", "DBF", "ASCII"}) {
        const std::string alias = std::string("K") + type;
        text += "Commit Table Kinds As \"" + alias + ".tab\" Type " + type + "\nOpen Table \"" + alias +
                ".tab\" As " + alias + "\n" + ObjectFigures(alias, type);
    }
    RunResult r = RunStatements(text, {}, "kinds.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::vector<std::string> source = Tagged(r.out, "source");
    ASSERT_EQ(source.size(), std::size(kObjectCases)) << r.out;
    EXPECT_EQ(source[0].compare(0, 5, "1 10 "), 0) << r.out;  // a text
    for (const char* type : {"NATIVE", "DBF", "ASCII"})
        EXPECT_EQ(Tagged(r.out, type), source) << type << "\n" << r.out;
}

// The names of the files of a folder.
std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TableCopies, ACopyThatFailsOnARowLeavesTheTableItWasToReplace) {
    // A copy of the source stands under the name first.
    RunResult made = RunStatements(
        std::string(kWorkspaceHeader) + kCopySource + "Commit Table Src As \"dest.tab\"\nPrint \"made\"\n",
        {}, "make.kws");
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    const std::string work = made.folder + "/work/";
    const std::vector<std::string> before = FolderNames(work);
    std::vector<std::string> kept;
    for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
        kept.push_back(ReadTextFile(work + "dest" + ext));
    ASSERT_FALSE(kept[1].empty());

    // A query whose computed column cannot be worked out for its third row,
    // saved over that name, in the same folder.
    RunOptions again;
    again.folder = made.folder;
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Open Table \"src.tab\"\n"
                                    "Select Id, Name, 100 / (Id - 3) From Src Into Q\n"
                                    "Commit Table Q As \"dest.tab\"\n"
                                    "Print \"not reached\"\n",
                                again, "fail.kws");
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.Describe();
    EXPECT_NE(r.err.find("fail.kws:6"), std::string::npos) << r.Describe();
    EXPECT_NE(r.err.find("Division by zero"), std::string::npos) << r.Describe();
    // The old copy is as it was, and nothing half written is left beside it.
    std::vector<std::string> after = FolderNames(work);
    after.erase(std::remove(after.begin(), after.end(), "fail.kws"), after.end());
    EXPECT_EQ(after, before);
    int i = 0;
    for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
        EXPECT_EQ(ReadTextFile(work + "dest" + ext), kept[i++]) << ext;

    // The same query without the failing row is saved whole over the old copy.
    RunResult whole = RunStatements(
        std::string(kWorkspaceHeader) +
            "Open Table \"src.tab\"\n"
            "Select Id, Name, 100 / (Id + 3) From Src Into Q\n"
            "Commit Table Q As \"dest.tab\"\n"
            "Open Table \"dest.tab\" As D\n"
            "Print TableInfo(D, 8) & \" \" & TableInfo(D, 4) & \" \" & ColumnInfo(D, \"Name\", 6)\n",
        again, "whole.kws");
    ASSERT_TRUE(whole.Succeeded()) << whole.Describe();
    EXPECT_EQ(whole.out, "4 3 T\n");
}

// A copy at version 100 keeps that version: a region whose ring storage is out
// of order is gathered into its rings, and an object that the version cannot
// hold at all leaves its row without it.
TEST(TableCopies, AVersion100CopyKeepsItsVersionAndTheObjectsItCanHold) {
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) +
            "Set CoordSys Earth Projection 1, 104\nDim o As Object\n"
            "Create Table Src (Id Integer) File \"src.tab\"\n"
            "Create Map For Src CoordSys Earth Projection 1, 104\n"
            // A hole stored before the island and the ring that holds it.
            "Create Region Into Variable o 3 4 (4, 4) (5, 4) (5, 5) (4, 5) 4 (20, 20) (21, 20) (21, 21) (20, "
            "21) "
            "4 (0, 0) (10, 0) (10, 10) (0, 10)\n"
            "Insert Into Src (Id, Obj) Values (1, o)\n"
            "Create Multipoint Into Variable o 2 (1, 1) (2, 2)\n"
            "Insert Into Src (Id, Obj) Values (2, o)\n"
            "Create Point Into Variable o (3, 3)\n"
            "Insert Into Src (Id, Obj) Values (3, o)\n"
            "Fetch Rec 1 From Src\n"
            "Print \"src \" & ObjectInfo(Src.Obj, 21) & \" \" & ObjectInfo(Src.Obj, 20) & \" \" & "
            "Format$(Area(Src.Obj, \"sq km\"), \"0\")\n"
            "Commit Table Src As \"old.tab\" Version 100\n"
            "Open Table \"old.tab\" As Old\n"
            "Fetch Rec 1 From Old\n"
            "Print \"old 1 \" & ObjectInfo(Old.Obj, 21) & \" \" & ObjectInfo(Old.Obj, 20) & \" \" & "
            "Format$(Area(Old.Obj, \"sq km\"), \"0\")\n"
            "Fetch Rec 2 From Old\n"
            "Print \"old 2 \" & Old.Id & \" [\" & Str$(Old.Obj) & \"]\"\n"
            "Fetch Rec 3 From Old\n"
            "Print \"old 3 \" & Old.Id & \" \" & Str$(Old.Obj)\n",
        {}, "old.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::vector<std::string> source = Tagged(r.out, "src");
    ASSERT_EQ(source.size(), 1u) << r.out;
    EXPECT_EQ(source[0].compare(0, 5, "3 15 "), 0) << r.out;
    EXPECT_EQ(Tagged(r.out, "old"), (std::vector<std::string>{"1 " + source[0], "2 2 []", "3 3 Point"}))
        << r.out;
    const std::string definition = ReadTextFile(r.folder + "/work/old.tab");
    EXPECT_NE(definition.find("!version 100"), std::string::npos) << definition;
    EXPECT_EQ(definition.find("_version"), std::string::npos) << definition;
}

}  // namespace
