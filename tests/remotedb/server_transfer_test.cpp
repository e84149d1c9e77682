// Tables of the spatial extension keep each object as a transfer record in
// a binary column. Through the built program on the scripted driver: canned
// records of every form become the map objects they describe, and damaged
// ones are named by their key and read without an object.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// A record written byte by byte, little-endian, as the extension stores it.
struct Record {
    // Bytes gather in writing order. The appending methods return the record itself, so a layout
    // reads as one chain; nothing checks a count against what follows it, which lets the tests
    // build records that break their own layout.
    std::vector<unsigned char> bytes;
    Record& U8(unsigned v) {
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    // The low byte goes first: 1000 (0x03E8) is stored as E8 03.
    Record& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    Record& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) U8((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // The bit pattern is copied into an integer and split by shifts, so the bytes come out low
    // first whatever the order of the host. 1.0 becomes six zero bytes, then F0 3F.
    Record& D(double v) {
        std::uint64_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        for (int i = 0; i < 8; ++i) U8(static_cast<unsigned>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    Record& Zeros(int n) {
        for (int i = 0; i < n; ++i) U8(0);
        return *this;
    }
    // Writes 32 bytes: the lower corner's x and y, then the upper corner's.
    Record& Box(double x1, double y1, double x2, double y2) { return D(x1).D(y1).D(x2).D(y2); }
    // Takes a flat list of x, y, x, y and writes no count. The caller writes the count beforehand,
    // in the width its form needs, and may make it disagree with the list.
    Record& Nodes(std::initializer_list<double> xy) {
        for (double v : xy) D(v);
        return *this;
    }
    // The extended form's head for a kind; its lengths are filled by Hex().
    static Record Extended(unsigned kind) {
        Record r;
        // The head takes 45 bytes: zeros at 0 to 32, the value 100 at 33, room for two 32-bit
        // lengths at 34 and 38, the kind at 42 and a 1 at 44. Hex() relies on these offsets.
        r.Zeros(33).U8(100).Zeros(8).U16(kind).U8(1);
        return r;
    }
    std::string Hex() const {
        // Works on a copy, so the record keeps its zero lengths and can still be appended to after
        // a call.
        std::vector<unsigned char> b = bytes;
        // Tells the extended form by its leading zero byte and the 100 at offset 33. Compact
        // records start with their nonzero kind and pass through unchanged. The size test comes
        // first, so that b[33] and the length fields are known to exist.
        if (b.size() > 44 && b[0] == 0 && b[33] == 100) {
            auto put = [&b](std::size_t at, std::uint32_t v) {
                for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
            };
            // The lengths depend on the finished size, so they can only be set here. The first
            // counts from offset 33, the second from offset 38: a record of 129 bytes gets 96 and
            // 91.
            put(34, static_cast<std::uint32_t>(b.size() - 33));
            put(38, static_cast<std::uint32_t>(b.size() - 38));
        }
        // The result is both the literal put in a script's row and the text looked for in the log.
        // The comparison is by characters, so the upper-case digits and the quotes matter.
        std::string out = "x'";
        char two[3];
        for (unsigned char c : b) {
            std::snprintf(two, sizeof two, "%02X", c);
            out += two;
        }
        return out + "'";
    }
};

// Builds statements that print the object's type code, then one line a section. Each pair is a
// section number and its node count, both counted from 1; {1, 3} prints a bar followed by three
// "x,y" places. Rounding to 0.001 keeps small coordinate differences out of the comparison.
std::string PrintNodes(std::initializer_list<std::pair<int, int>> sections) {
    std::string text = "Print ObjectInfo(o, 1)\n";
    for (auto [section, count] : sections) {
        text += "Print \"|\"";
        for (int k = 1; k <= count; ++k) {
            std::string at = "(o, " + std::to_string(section) + ", " + std::to_string(k) + ")";
            text += " + \" \" + Round(ObjectNodeX" + at + ", 0.001) + \",\" + Round(ObjectNodeY" + at +
                    ", 0.001)";
        }
        text += "\n";
    }
    return text;
}

// The catalogue row of PARCELS, a table of the extension on Informix.
std::string TransferScript(const std::string& log, const std::string& rows) {
    // The catalogue query also fits the broad "on select*" pattern, so its narrower rule is placed
    // ahead. The caller's rows complete that last rule and must each end in a newline. The first
    // line has to stay the "kind" line, since one test replaces it by position.
    return "kind IUS\nlog " + log +
           "\nkey PARCELS ID\n"
           "on select \"SPATIALTYPE\"*\n"
           "columns SPATIALTYPE:float, TABLENAME:char:64, OWNERNAME:char:64, SPATIALCOLUMN:char:64, "
           "DB_X_LL:float, DB_Y_LL:float, DB_X_UR:float, DB_Y_UR:float, COORDINATESYSTEM:char:254, "
           "SYMBOL:char:254, XCOLUMNNAME:char:64, YCOLUMNNAME:char:64\n"
           "row 11.3 | PARCELS | SCOTT | GEOM | -180 | -90 | 180 | 90 | Earth Projection 1, 104 | "
           "Pen (1, 2, 0) Brush (2, 255, 16777215) | NO_COLUMN | NO_COLUMN\n"
           "on select*\ncolumns ID:integer, GEOM:binary:4000\n" +
           rows;
}

// Each case is a table of one row, linked in a run of its own; the object is fetched and described
// by printed text. Exact output is compared, so a wrong type code, section count or coordinate
// shows up as a text difference.
TEST(ServerTransfer, RecordsBecomeObjects) {
    Record region;
    // In the compact form the section count and each ring's node count take 16 bits. The number
    // after a node count is how many holes belong to that ring: 1 for the outer ring, 0 for the
    // hole itself. Both rings store their first node again at the end, so 5 nodes describe a
    // square and 5 are expected back.
    region.U8(5).Box(0, 0, 4, 4).Zeros(4).D(2).D(2).Zeros(16).U16(2);
    region.U16(5).U16(1).Nodes({0, 0, 4, 0, 4, 4, 0, 4, 0, 0});
    region.U16(5).U16(0).Nodes({1, 1, 1, 2, 2, 2, 2, 1, 1, 1});
    Record polyline = Record::Extended(4);
    // Here the node count takes 32 bits, where the compact region above uses 16; the section count
    // stays at 16 bits.
    polyline.Box(0, 0, 2, 1).D(1).D(1).U16(1).U32(3).U16(0).Nodes({0, 0, 1, 1, 2, 0});
    Record multipoint = Record::Extended(13);
    multipoint.Box(5, 6, 7, 8).D(5).D(6).U32(2).Nodes({5, 6, 7, 8});
    Record collection = Record::Extended(14);
    // The three single bytes mark which parts follow. Only the third is set, so the next bytes are
    // the region's own bounds, point and section, with no head of its own.
    collection.Box(0, 0, 4, 4).U8(0).U8(0).U8(1);
    collection.Box(0, 0, 4, 4).D(2).D(1).U16(1).U32(4).U16(0).Nodes({0, 0, 4, 0, 4, 4, 0, 0});
    const std::string first = "Fetch Rec 1 From parcels\nDim o As Object\n";
    struct TransferCase {
        const char* name;
        std::string record;
        std::string print;
        const char* printed;
    } const cases[] = {
        {"point", Record().U8(1).Box(10.5, 59.25, 10.5, 59.25).Zeros(4).D(10.5).D(59.25).Hex(),
         "Print ObjectInfo(o, 1) + \" \" + CentroidX(o) + \",\" + CentroidY(o)\n", "5 10.5,59.25"},
        {"line whose bounds are zero takes them from its ends",
         Record().U8(2).Zeros(32).Zeros(4).Nodes({1, 2, 3, 4}).Hex(),
         "Print ObjectInfo(o, 1) + \" \" + ObjectGeography(o, 1) + \",\" + ObjectGeography(o, 2) + \" \" + "
         "ObjectGeography(o, 3) + \",\" + ObjectGeography(o, 4) + \" \" + ObjectGeography(MBR(o), 3) + "
         "\",\" + ObjectGeography(MBR(o), 4)\n",
         "3 1,2 3,4 3,4"},
        {"region of a ring and its hole, the closing node not repeated", region.Hex(),
         "Print ObjectInfo(o, 1) + \" \" + ObjectInfo(o, 21) + \" \" + ObjectInfo(o, 22) + \" \" + "
         "ObjectInfo(o, 23)\n",
         "7 2 5 5"},
        {"rectangle", Record().U8(7).Box(1, 1, 3, 2).Hex(),
         "Print ObjectInfo(o, 1) + \" \" + ObjectGeography(o, 1) + \",\" + ObjectGeography(o, 2) + \" \" + "
         "ObjectGeography(o, 3) + \",\" + ObjectGeography(o, 4)\n",
         "8 1,1 3,2"},
        {"polyline in the extended form", polyline.Hex(), PrintNodes({{1, 3}}), "4\n| 0,0 1,1 2,0"},
        {"multipoint", multipoint.Hex(),
         "Print ObjectInfo(o, 1) + \" \" + ObjectInfo(o, 20) + \" \" + ObjectNodeX(o, 1, 2) + \",\" + "
         "ObjectNodeY(o, 1, 2)\n",
         "11 2 7,8"},
        {"collection with only a region part", collection.Hex(),
         "Print ObjectInfo(o, 1) + \" \" + (Area(o, \"sq km\") > 1000) + \" \" + Round(CentroidX(o), 1)\n",
         "12 T 2"},
        {"the empty record", "x'00'", "Print \"none \" + (Str$(parcels.obj) = \"\")\n", "none T"},
    };
    // Folders are prepared afresh for each case, so the log quoted in a failure belongs to that
    // case alone.
    for (const TransferCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/ius.script";
        std::string log = options.workDir + "/ius.log";
        ASSERT_TRUE(WriteTextFile(script, TransferScript(log, "row 1 | " + k.record + "\n")));
        // A case whose statements read parcels.obj directly gets no assignment to o. The empty
        // record is such a case: it yields no object to assign, and its check is that the column's
        // text is empty.
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) +
                "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                "\")\nServer c Link Table \"select id, geom from parcels\" Into "
                "parcels\n" +
                first + (k.print.find("parcels.obj") == std::string::npos ? "o = parcels.obj\n" : "") +
                k.print,
            options);
        ASSERT_TRUE(r.Succeeded()) << r.Describe() << ReadTextFile(log);
        EXPECT_EQ(r.out, std::string(k.printed) + "\n") << r.Describe() << ReadTextFile(log);
    }
}

// Records that end before their layout does, or name a kind no reader
// knows: each row is named by its key and has no object; the good row keeps
// its object.
TEST(ServerTransfer, DamagedRecordsAreNamedAndSkipped) {
    // The ring claims 1000 nodes but only two pairs follow, so the record ends inside its node
    // list.
    Record shortRegion;
    shortRegion.U8(5)
        .Box(0, 0, 4, 4)
        .Zeros(4)
        .D(2)
        .D(2)
        .Zeros(16)
        .U16(1)
        .U16(1000)
        .U16(0)
        .Nodes({0, 0, 4, 0});
    // A ring that claims five holes, with no section after it.
    Record manyHoles;
    manyHoles.U8(5)
        .Box(0, 0, 4, 4)
        .Zeros(4)
        .D(2)
        .D(2)
        .Zeros(16)
        .U16(1)
        .U16(4)
        .U16(5)
        .Nodes({0, 0, 4, 0, 4, 4, 0, 0});
    Record shortMultipoint = Record::Extended(13);
    // The count is the largest signed 32-bit value while one pair follows. At 16 bytes a pair the
    // claimed size does not fit in 32 bits, so this also covers the arithmetic of a length check.
    shortMultipoint.Box(5, 6, 7, 8).D(5).D(6).U32(0x7FFFFFFF).Nodes({5, 6});
    // Row 1 is the good record. Row 4 is the same point cut off after its bounds, 33 bytes instead
    // of 53; row 5 has the unknown kind 42; row 6 has an extended head followed by 10 bytes, too
    // few even for the bounds.
    const std::string rows = "row 1 | " + Record().U8(1).Box(1, 2, 1, 2).Zeros(4).D(1).D(2).Hex() +
                             "\n"
                             "row 2 | " +
                             shortRegion.Hex() +
                             "\n"
                             "row 3 | " +
                             shortMultipoint.Hex() +
                             "\n"
                             "row 4 | " +
                             Record().U8(1).Box(1, 2, 1, 2).Hex() +
                             "\n"
                             "row 5 | " +
                             Record().U8(42).Box(1, 2, 1, 2).Hex() +
                             "\n"
                             "row 6 | " +
                             Record::Extended(6).Zeros(10).Hex() +
                             "\n"
                             "row 7 | " +
                             manyHoles.Hex() + "\n";
    RunOptions options;
    PrepareRunFolders(&options);
    std::string script = options.workDir + "/ius.script";
    std::string log = options.workDir + "/ius.log";
    ASSERT_TRUE(WriteTextFile(script, TransferScript(log, rows)));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                                    "\")\nServer c Link Table \"select id, geom from parcels\" Into parcels\n"
                                    "Print TableInfo(parcels, 8)\n"
                                    "Select * From parcels Where Obj Into hit\n"
                                    "Print TableInfo(hit, 8)\n",
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Damaged rows stay in the table, so it still counts 7; selecting on Obj then leaves only the
    // one row that has an object.
    EXPECT_EQ(r.out, "7\n1\n") << r.Describe();
    for (const char* key : {"2", "3", "4", "5", "6", "7"})
        EXPECT_NE(r.err.find(std::string("row with key ") + key + " of table parcels cannot be read"),
                  std::string::npos)
            << key << "\n"
            << r.err;
    // The good row must not be reported. The space after the key ends the number, so a key that
    // merely starts with 1 would not match.
    EXPECT_EQ(r.err.find("row with key 1 "), std::string::npos) << r.err;
}

// Objects written to the table reach the server as transfer records bound
// as one binary parameter: a moved point in the compact form, a new
// multipoint in the extended one.
TEST(ServerTransfer, WrittenObjectsAreBoundAsRecords) {
    RunOptions options;
    PrepareRunFolders(&options);
    std::string script = options.workDir + "/ius.script";
    std::string log = options.workDir + "/ius.log";
    const std::string stored = Record().U8(1).Box(1, 2, 1, 2).Zeros(4).D(1).D(2).Hex();
    // Informix whose extension release takes multipoints.
    std::string text = TransferScript(log, "row 1 | " + stored + "\n");
    // Swaps only the first line, the "kind" line, for a server with a version and an answer to the
    // extension's release query. The log line, the catalogue row and the data rule after it stay
    // as they were.
    text.replace(0, text.find('\n') + 1,
                 "kind Informix Dynamic Server\nversion 9.40\non execute function jq_spatial_id()\ncolumns "
                 "v:char:40\nrow Stratavault.4.5.1\n");
    ASSERT_TRUE(WriteTextFile(script, text));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                                    "\")\nServer c Link Table \"select id, geom from parcels\" Into parcels\n"
                                    "Update parcels Set Obj = CreatePoint(10.5, 59.25) Where RowID = 1\n"
                                    "Dim m As Object\n"
                                    "Create MultiPoint Into Variable m 2 (5, 6) (7, 8)\n"
                                    "Insert Into parcels (id, obj) Values (2, m)\n"
                                    "Commit Table parcels\n",
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe() << ReadTextFile(log);
    const std::string sent = ReadTextFile(log);
    const std::string point = Record().U8(1).Box(10.5, 59.25, 10.5, 59.25).Zeros(4).D(10.5).D(59.25).Hex();
    Record multipoint = Record::Extended(13);
    multipoint.Box(5, 6, 7, 8).D(6).D(7).U32(2).Nodes({5, 6, 7, 8});
    EXPECT_NE(sent.find("run ?1=" + point + "\n"), std::string::npos) << sent;
    // The multipoint's label point is its own choice: the bytes around it are checked.
    const std::string mp = multipoint.Hex();
    // Compares the opening "x'" and the first 77 bytes, two digits each: the 45-byte head and the
    // 32 bytes of bounds. The head holds the lengths, so the record's total size is checked as
    // well.
    const std::size_t at = sent.find("run ?1=" + mp.substr(0, 2 + 2 * 77));
    ASSERT_NE(at, std::string::npos) << sent << "\n" << mp;
    const std::size_t end = sent.find('\n', at);
    // The tail is 36 bytes and the closing quote: a 4-byte count and two nodes of 16 bytes.
    // Between the 77 bytes before and these 36 lie the 16 bytes of the label point, which are left
    // unchecked.
    EXPECT_EQ(sent.substr(end - (2 * 36 + 1), 2 * 36 + 1), mp.substr(mp.size() - (2 * 36 + 1))) << sent;
}

// A linked table whose query binds its search (an Object variable's
// triangle): the commit reads a changed row's object back from the server
// with the search bound as the rows were, in the run that linked it and in
// a later one, where the variable is gone and the table's kept geometry is
// bound instead.
TEST(ServerTransfer, CommitReadsObjectsBackWithTheSearchBound) {
    RunOptions options;
    PrepareRunFolders(&options);
    std::string script = options.workDir + "/ius.script";
    std::string log = options.workDir + "/ius.log";
    auto point = [](double x, double y) { return Record().U8(1).Box(x, y, x, y).Zeros(4).D(x).D(y).Hex(); };
    // The point (2.5, 2.5) lies inside the triangle (1, 2), (3, 2), (3, 4) used below, as do the
    // places it is moved to, x 2.75 and x 2.25.
    ASSERT_TRUE(WriteTextFile(script, TransferScript(log, "row 1 | " + point(2.5, 2.5) + "\n")));
    auto move = [](const char* x) {
        return std::string("Update parcels Set Obj = CreatePoint(") + x +
               ", 2.5) Where RowID = 1\nCommit Table parcels\n";
    };
    // The read-back and the update of the commit, as the server was sent them.
    auto commitSent = [&](const std::string& bound, const std::string& moved) {
        // The four log lines are matched as one block, so nothing may be sent between the
        // read-back and the update. The search geometry is bound as a parameter, while the key is
        // written into the statement's text.
        return "prepare SELECT id, geom FROM parcels WHERE ((ST_CONTAINED_BY(parcels.GEOM, ?::ST_SPATIAL))) "
               "AND "
               "\"ID\" = 1\nrun ?1=" +
               bound + "\nprepare UPDATE \"PARCELS\" SET \"GEOM\"=? WHERE \"ID\" = 1\nrun ?1=" + moved + "\n";
    };
    // The link names its table file so that the second run can open it. The variable t exists in
    // this run only.
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Dim c As Integer\nDim t As Object\n"
                          "Create Region Into Variable t 1 4 (1, 2) (3, 2) (3, 4) (1, 2)\n"
                          "c = Server_Connect(\"SCRIPT\", \"FILE=" +
                          script +
                          "\")\nServer c Link Table \"select id, geom from parcels where obj within t\" "
                          "Into parcels File \"parcels.TAB\"\n" +
                          move("2.75"),
                      options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe() << ReadTextFile(log);
    std::string sent = ReadTextFile(log);
    const std::size_t at = sent.find("run ?1=");
    ASSERT_NE(at, std::string::npos) << sent;
    // The first bound value in the log is the link query's search geometry. The 7 skips "run ?1=",
    // and the rest of the line is the record. Taking it from the log avoids assuming how the
    // program encodes the triangle.
    const std::string triangle = sent.substr(at + 7, sent.find('\n', at) - at - 7);
    EXPECT_NE(sent.find(commitSent(triangle, point(2.75, 2.5))), std::string::npos) << sent;
    // The server holds the moved point now; the next run moves it again.
    ASSERT_TRUE(WriteTextFile(script, TransferScript(log, "row 1 | " + point(2.75, 2.5) + "\n")));
    // Emptied so that what is read below was sent by the second run.
    ASSERT_TRUE(WriteTextFile(log, ""));
    RunResult again =
        RunStatements(std::string(kWorkspaceHeader) + "Open Table \"parcels.TAB\"\n" + move("2.25"), options);
    ASSERT_TRUE(again.Succeeded()) << again.Describe() << ReadTextFile(log);
    sent = ReadTextFile(log);
    // The triangle is still the text taken from the first run, so the geometry kept with the table
    // has to be bound with exactly the same bytes as the variable was.
    EXPECT_NE(sent.find(commitSent(triangle, point(2.25, 2.5))), std::string::npos) << sent;
}

}  // namespace
