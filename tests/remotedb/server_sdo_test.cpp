// Oracle's older relational spatial model through the built program on the
// scripted driver: a table whose geometry lies in the rows of its _SDOGEOM
// companion links with one object a row (a region of one ring an element, a
// polyline, a point), the query gets the geometry table, its join and the
// ordering that keeps a geometry's rows together, and a rectangle search
// asks for every row and sifts the objects here.
#include <gtest/gtest.h>

#include <string>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// A field (a square with a hole, its two elements over five rows, one pair
// of them NULL), a road of three points over two rows and a well, in a layer
// of the given ordinates per row; then the rules given.
std::string SdoScript(const std::string& log, const std::string& ordinates, const std::string& rules) {
    return "kind Oracle\nlog " + log +
           "\nkey PARCELS ID\n"
           "on select 1 from all_users where username = 'MDSYS'\ncolumns n:integer\nrow 1\n"
           "on select \"SPATIALTYPE\"*\n"
           "columns SPATIALTYPE:float, TABLENAME:char:64, OWNERNAME:char:64, SPATIALCOLUMN:char:64, "
           "DB_X_LL:float, DB_Y_LL:float, DB_X_UR:float, DB_Y_UR:float, COORDINATESYSTEM:char:254, "
           "SYMBOL:char:254, XCOLUMNNAME:char:64, YCOLUMNNAME:char:64\n"
           "row 8.3 | PARCELS | SCOTT | GID | 0 | 0 | 100 | 100 | Earth Projection 1, 104 | "
           "Pen (1, 2, 0) Brush (2, 255, 16777215) | NO_COLUMN | NO_COLUMN\n"
           "on Select SDO_ORDCNT from \"PARCELS_SDOLAYER\"\ncolumns SDO_ORDCNT:float\nrow " +
           ordinates + "\n" + rules;
}

const char* const kSdoRows =
    "columns ID:integer, NAME:char:20, GID:integer, SDO_ETYPE:float, SDO_ESEQ:float, SDO_SEQ:float, "
    "SDO_X1:float, SDO_Y1:float, SDO_X2:float, SDO_Y2:float\n"
    "row 1 | field | 10 | 3 | 0 | 0 | 0 | 0 | 4 | 0\n"
    "row 1 | field | 10 | 3 | 0 | 1 | 4 | 4 | 0 | 4\n"
    "row 1 | field | 10 | 3 | 0 | 2 | 0 | 0 | NULL | NULL\n"
    "row 1 | field | 10 | 3 | 1 | 0 | 1 | 1 | 2 | 1\n"
    "row 1 | field | 10 | 3 | 1 | 1 | 2 | 2 | 1 | 1\n"
    "row 2 | road | 20 | 2 | 0 | 0 | 10 | 10 | 11 | 12\n"
    "row 2 | road | 20 | 2 | 0 | 1 | 13 | 13 | NULL | NULL\n"
    "row 3 | well | 30 | 1 | 0 | 0 | 20 | 20 | NULL | NULL\n";

std::string SdoConnect(const std::string& script) {
    return std::string(kWorkspaceHeader) +
           "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script + "\")\n";
}

// One line a row: its key and name, then for a line or a region its type
// code, sections, the first section's nodes and its bounds, for a point its
// place.
std::string PrintRow(int row, bool point) {
    const std::string o = "parcels.obj";
    std::string text =
        "Fetch Rec " + std::to_string(row) + " From parcels\nPrint parcels.id + \" \" + parcels.name";
    if (point) return text + " + \" point \" + CentroidX(" + o + ") + \",\" + CentroidY(" + o + ")\n";
    return text + " + \" \" + ObjectInfo(" + o + ", 1) + \" \" + ObjectInfo(" + o +
           ", 21) + \" \" + ObjectInfo(" + o + ", 22) + \" \" + ObjectGeography(" + o +
           ", 1) + \",\" + ObjectGeography(" + o + ", 2) + \",\" + ObjectGeography(" + o +
           ", 3) + \",\" + ObjectGeography(" + o + ", 4)\n";
}

// The names of the first n rows on one line.
std::string PrintNames(int n) {
    std::string text = "Print \"rows \" + TableInfo(parcels, 8)\nDim seen As String\n";
    for (int i = 1; i <= n; ++i)
        text += "Fetch Rec " + std::to_string(i) + " From parcels\nseen = seen + parcels.name + \" \"\n";
    return text + "Print seen\n";
}

}  // namespace

TEST(ServerSdo, GeometryRowsBecomeOneObjectARow) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string script = options.workDir + "/sdo.script";
    const std::string log = options.workDir + "/sdo.log";
    ASSERT_TRUE(WriteTextFile(
        script, SdoScript(log, "4", "on SELECT id, name, parcels.\"GID\"*\n" + std::string(kSdoRows))));
    RunResult r = RunStatements(SdoConnect(script) +
                                    "Server c Link Table \"select id, name, gid from parcels\" Into parcels\n"
                                    "Print \"rows \" + TableInfo(parcels, 8)\n" +
                                    PrintRow(1, false) + PrintRow(2, false) + PrintRow(3, true),
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The field's ring of five points (the pair left NULL gives none) and its
    // hole, each closed; the road's three points; the well.
    EXPECT_EQ(r.out, "rows 3\n1 field 7 2 5 0,0,4,4\n2 road 4 1 3 10,10,13,13\n3 well point 20,20\n")
        << r.Describe();
    const std::string sent = ReadTextFile(log);
    EXPECT_NE(sent.find("exec Select SDO_ORDCNT from \"PARCELS_SDOLAYER\"\n"), std::string::npos) << sent;
    EXPECT_NE(
        sent.find("exec SELECT id, name, parcels.\"GID\", \"SDO_ETYPE\", \"SDO_ESEQ\", \"SDO_SEQ\", "
                  "\"SDO_X1\", \"SDO_Y1\", \"SDO_X2\", \"SDO_Y2\" FROM parcels,\"PARCELS_SDOGEOM\" WHERE "
                  "\"PARCELS\".\"GID\" = \"PARCELS_SDOGEOM\".\"SDO_GID\" ORDER BY "
                  "\"PARCELS\".GID,\"PARCELS_SDOGEOM\".SDO_ESEQ,\"PARCELS_SDOGEOM\".SDO_SEQ\n"),
        std::string::npos)
        << sent;
    // The program writes no geometry rows: the objects are kept read-only.
    EXPECT_NE(
        ReadTextFile(options.workDir + "/parcels.TAB").find("\"\\DATALINK\\ObjectsReadOnly\" = \"TRUE\""),
        std::string::npos);
}

TEST(ServerSdo, QueriesGetTheGeometryTableJoinAndOrdering) {
    struct OrderCase {
        const char* name;
        const char* ordinates;  // the layer's SDO_ORDCNT
        const char* query;
        const char* sent;  // the rows' statement; empty: the link is refused
        int count;         // how many rows arrive
        const char* rows;  // their names
    } const cases[] = {
        {"a rectangle: every row is asked for and the objects outside it are left out", "4",
         "select id, name, gid from parcels where obj intersects rectangle(9,9,30,30)",
         "FROM parcels,\"PARCELS_SDOGEOM\" WHERE ((1=1)) AND \"PARCELS\".\"GID\" = "
         "\"PARCELS_SDOGEOM\".\"SDO_GID\" "
         "ORDER BY \"PARCELS\".GID,\"PARCELS_SDOGEOM\".SDO_ESEQ,\"PARCELS_SDOGEOM\".SDO_SEQ",
         2, "road well "},
        {"the query's own condition stays whole before the join, its ordering first", "4",
         "select id, name, gid from parcels where id = 1 or id = 3 order by name",
         "WHERE (id = 1 or id = 3) AND \"PARCELS\".\"GID\" = \"PARCELS_SDOGEOM\".\"SDO_GID\" order by name "
         ",\"PARCELS\".GID,\"PARCELS_SDOGEOM\".SDO_ESEQ,\"PARCELS_SDOGEOM\".SDO_SEQ",
         3, "field road well "},
        {"a FOR part stays last", "4", "select id, name, gid from parcels for update",
         "ORDER BY \"PARCELS\".GID,\"PARCELS_SDOGEOM\".SDO_ESEQ,\"PARCELS_SDOGEOM\".SDO_SEQ for update", 3,
         "field road well "},
        {"seven ordinates a row are three pairs", "7", "select id, name, gid from parcels",
         "\"SDO_X3\", \"SDO_Y3\" FROM parcels", 0, ""},
        {"a grouped query cannot be read as geometry rows", "4",
         "select id, name, gid from parcels group by id, name, gid", "", 0, ""},
    };
    for (const OrderCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        const std::string script = options.workDir + "/sdo.script";
        const std::string log = options.workDir + "/sdo.log";
        ASSERT_TRUE(WriteTextFile(
            script,
            SdoScript(log, k.ordinates, "on SELECT id, name, parcels.\"GID\"*\n" + std::string(kSdoRows))));
        RunResult r = RunStatements(SdoConnect(script) + "Server c Link Table \"" + k.query +
                                        "\" Into parcels\n" + PrintNames(k.count),
                                    options);
        const std::string sent = ReadTextFile(log);
        if (!k.sent[0]) {
            EXPECT_TRUE(CleanFailure(r)) << r.Describe();
            EXPECT_NE(r.err.find("A grouped query on table PARCELS cannot read its objects"),
                      std::string::npos)
                << r.Describe();
            EXPECT_EQ(sent.find("SDOGEOM"), std::string::npos) << sent;
            continue;
        }
        EXPECT_NE(sent.find(k.sent), std::string::npos) << sent;
        if (k.rows[0]) {
            ASSERT_TRUE(r.Succeeded()) << r.Describe();
            EXPECT_EQ(r.out, "rows " + std::to_string(k.count) + "\n" + k.rows + "\n") << r.Describe();
        } else {
            EXPECT_EQ(sent.find("SDO_X4"), std::string::npos) << sent;
        }
    }
}

// A server table read live: its key list keeps a geometry's rows together,
// and each row read by its key is one object.
TEST(ServerSdo, LiveTableReadsOneObjectARow) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string script = options.workDir + "/sdo.script";
    const std::string log = options.workDir + "/sdo.log";
    const std::string road =
        "columns ID:integer, NAME:char:20, GID:integer, SDO_ETYPE:float, SDO_ESEQ:float, SDO_SEQ:float, "
        "SDO_X1:float, SDO_Y1:float, SDO_X2:float, SDO_Y2:float\n"
        "row 2 | road | 20 | 2 | 0 | 0 | 10 | 10 | 11 | 12\n"
        "row 2 | road | 20 | 2 | 0 | 1 | 13 | 13 | NULL | NULL\n";
    ASSERT_TRUE(
        WriteTextFile(script, SdoScript(log, "4",
                                        "on SELECT \"PARCELS\".\"ID\" FROM*\ncolumns ID:integer\n"
                                        "row 1\nrow 1\nrow 1\nrow 1\nrow 1\nrow 2\nrow 2\nrow 3\n"
                                        "on SELECT id, name, parcels.\"GID\"*\"PARCELS\".\"ID\" = 2*\n" +
                                            road + "on SELECT id, name, parcels.\"GID\"*\n" + kSdoRows)));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Register Table \"parcels\" Type ODBC Table \"select id, name, gid from "
                                    "parcels\" Connection \"DRIVER=SCRIPT;FILE=" +
                                    script +
                                    "\" Toolkit \"SCRIPT\" Into \"live.TAB\"\n"
                                    "Open Table \"live.TAB\" As parcels\n"
                                    "Print \"rows \" + TableInfo(parcels, 8)\n" +
                                    PrintRow(2, false),
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "rows 3\n2 road 4 1 3 10,10,13,13\n") << r.Describe();
    const std::string sent = ReadTextFile(log);
    EXPECT_NE(
        sent.find("ORDER BY \"PARCELS\".\"ID\",\"PARCELS_SDOGEOM\".SDO_ESEQ,\"PARCELS_SDOGEOM\".SDO_SEQ"),
        std::string::npos)
        << sent;
}
