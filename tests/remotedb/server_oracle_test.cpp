// Oracle geometry tables through the built program on the scripted driver:
// rows whose geometry arrives as element triples and ordinates become map
// objects (points, lines, polylines, regions with holes, arc strings,
// compound rings, rectangles, circles, multipoints), damaged arrays are
// reported with the row's key and left off, objects written go to the server
// as a bound geometry in the four-digit form with rings closed and oriented,
// and an SRID the program does not know is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// The catalogue row of table PARCELS (an Oracle table of any object kind in
// longitude and latitude) and the metadata probes, then the rules given.
std::string OracleScript(const std::string& log, const std::string& srid, const std::string& rules) {
    // The server has no schema user of the older spatial model.
    return "kind Oracle_Spatial\nlog " + log +
           "\nkey PARCELS ID\n"
           "on select 1 from all_users where username = 'MDSYS'\n"
           "on select count(*) from the(*\ncolumns n:float\nrow 2\n"
           "on select SRID from *\ncolumns SRID:float\nrow " +
           srid +
           "\n"
           "on select \"SPATIALTYPE\"*\n"
           "columns SPATIALTYPE:float, TABLENAME:char:64, OWNERNAME:char:64, SPATIALCOLUMN:char:64, "
           "DB_X_LL:float, DB_Y_LL:float, DB_X_UR:float, DB_Y_UR:float, COORDINATESYSTEM:char:254, "
           "SYMBOL:char:254, XCOLUMNNAME:char:64, YCOLUMNNAME:char:64\n"
           "row 13.3 | PARCELS | SCOTT | GEOLOC | -180 | -90 | 180 | 90 | Earth Projection 1, 104 | "
           "Pen (1, 2, 0) Brush (2, 255, 16777215) | NO_COLUMN | NO_COLUMN\n" +
           rules;
}

// The text built here goes in front of a case's own statements. It leaves the connection number in
// the variable c, which the later "Server c ..." statements rely on. The script path travels
// inside the connect text, so the script file has to be on disk before the program runs.
std::string Connect(const std::string& script) {
    return std::string(kWorkspaceHeader) +
           "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script + ";PWD=hunter2\")\n";
}

// A Print of the type code of row 1's object, its section and node counts,
// and the nodes of each section given (section, count), rounded.
std::string PrintObject(std::initializer_list<std::pair<int, int>> sections) {
    // The row is fetched first because parcels.obj stands for the object of the current row; the
    // copy in o is what the node functions read.
    std::string text = "Fetch Rec 1 From parcels\nDim o As Object\no = parcels.obj\nPrint ObjectInfo(o, 1)\n";
    // Each section gets a Print of its own that starts with a bar, so {{1, 2}, {2, 2}} on a
    // multiline gives the type code and then the two lines "| 0,0 1,1" and "| 5,5 6,6".
    for (auto [section, count] : sections) {
        text += "Print \"|\"";
        // Nodes are numbered from 1. The count given decides how many are asked for, so the
        // closing node of a ring is left out by the caller: the square sent as five points is
        // printed with a count of 4.
        for (int k = 1; k <= count; ++k) {
            // The same argument list, for example "(o, 2, 1)" for the first node of the second
            // section, serves both coordinate functions.
            std::string at = "(o, " + std::to_string(section) + ", " + std::to_string(k) + ")";
            // Rounding to a thousandth lets the printed text be compared exactly.
            text += " + \" \" + Round(ObjectNodeX" + at + ", 0.001) + \",\" + Round(ObjectNodeY" + at +
                    ", 0.001)";
        }
        text += "\n";
    }
    return text;
}

}  // namespace

// Geometries read from canned rows, case by case: the object's kind and its
// printed coordinates.
TEST(ServerOracle, RowsBecomeObjectsByTheirElementArrays) {
    // A value reads: type, SRID, point field; element triples; ordinates. The first number of a
    // triple is the 1-based position of the element's first ordinate. With "1, 2, 1, 5, 2, 1" the
    // second line starts at ordinate 5, which is the third pair, so the multiline splits into 0,0
    // 1,1 and 5,5 6,6. In the polygon with a hole the exterior takes five pairs, so the hole
    // starts at ordinate 11.
    struct ReadCase {
        const char* name;
        const char* value;
        // Held as a string because some cases build it with PrintObject while others give the
        // statements literally.
        std::string print;
        // The output begins with the type code: 5 for a point, 3 for a two-point line, 4 for a
        // polyline, 7 for a region, 11 for a multipoint and 12 for a collection. The last newline
        // is left out here and added in the comparison.
        const char* printed;
    } const cases[] = {
        {"point in the point field", "sdo(2001, 8307, 10.5, 59.25; ; )",
         "Fetch Rec 1 From parcels\nPrint ObjectInfo(parcels.obj, 1) + \" \" + CentroidX(parcels.obj) + "
         "\",\" + "
         "CentroidY(parcels.obj)\n",
         "5 10.5,59.25"},
        {"point as first ordinates", "sdo(2001, 8307, 0, 0; 1, 1, 1; 3, 4)",
         "Fetch Rec 1 From parcels\nPrint ObjectInfo(parcels.obj, 1) + \" \" + CentroidX(parcels.obj) + "
         "\",\" + "
         "CentroidY(parcels.obj)\n",
         "5 3,4"},
        {"line of two points", "sdo(2002, 8307, 0, 0; 1, 2, 1; 1, 2, 3, 4)",
         "Fetch Rec 1 From parcels\nPrint ObjectInfo(parcels.obj, 1) + \" \" + ObjectGeography(parcels.obj, "
         "1) + "
         "\",\" + ObjectGeography(parcels.obj, 2) + \" \" + ObjectGeography(parcels.obj, 3) + \",\" + "
         "ObjectGeography(parcels.obj, 4)\n",
         "3 1,2 3,4"},
        {"polyline of three points", "sdo(2002, 8307, 0, 0; 1, 2, 1; 0, 0, 1, 1, 2, 0)",
         PrintObject({{1, 3}}), "4\n| 0,0 1,1 2,0"},
        {"arc string of two arcs: the shared point once",
         "sdo(2002, 8307, 0, 0; 1, 2, 2; 0, 0, 1, 1, 2, 0, 3, -1, 4, 0)",
         "Fetch Rec 1 From parcels\nPrint ObjectInfo(parcels.obj, 1) + \" \" + ObjectInfo(parcels.obj, 21) + "
         "\" \" + "
         "ObjectNodeX(parcels.obj, 1, 1) + \" \" + ObjectNodeX(parcels.obj, 1, ObjectInfo(parcels.obj, "
         "22))\n",
         "4 1 0 4"},
        {"multiline", "sdo(2006, 8307, 0, 0; 1, 2, 1, 5, 2, 1; 0, 0, 1, 1, 5, 5, 6, 6)",
         PrintObject({{1, 2}, {2, 2}}), "4\n| 0,0 1,1\n| 5,5 6,6"},
        {"square ring closed", "sdo(2003, 8307, 0, 0; 1, 1003, 1; 0, 0, 4, 0, 4, 4, 0, 4, 0, 0)",
         PrintObject({{1, 4}}), "7\n| 0,0 4,0 4,4 0,4"},
        {"rectangle from two corners", "sdo(2003, 8307, 0, 0; 1, 1003, 3; 1, 1, 3, 2)", PrintObject({{1, 4}}),
         "7\n| 1,1 3,1 3,2 1,2"},
        {"old format, two rings",
         "sdo(3, 8307, 0, 0; 1, 3, 1, 9, 3, 1; 0, 0, 2, 0, 2, 2, 0, 0, 5, 5, 6, 5, 6, 6, 5, 5)",
         PrintObject({{1, 3}, {2, 3}}), "7\n| 0,0 2,0 2,2\n| 5,5 6,5 6,6"},
        {"polygon with a hole",
         "sdo(2003, 8307, 0, 0; 1, 1003, 1, 11, 2003, 1; 0, 0, 4, 0, 4, 4, 0, 4, 0, 0, 1, 1, 1, 2, 2, 2, 2, "
         "1, 1, 1)",
         "Fetch Rec 1 From parcels\nPrint ObjectInfo(parcels.obj, 1) + \" \" + ObjectInfo(parcels.obj, 21) + "
         "\" \" + "
         "ObjectInfo(parcels.obj, 22) + \" \" + ObjectInfo(parcels.obj, 23)\n",
         "7 2 5 5"},
        {"compound ring of a line and an arc",
         "sdo(2003, 8307, 0, 0; 1, 1005, 2, 1, 2, 1, 3, 2, 2; 0, 0, 4, 0, 2, 2, 0, 0)",
         "Fetch Rec 1 From parcels\nPrint ObjectInfo(parcels.obj, 1) + \" \" + ObjectInfo(parcels.obj, 21) + "
         "\" \" + "
         "(ObjectInfo(parcels.obj, 22) > 4) + \" \" + Round(ObjectNodeY(parcels.obj, 1, 1), 0.001)\n",
         "7 1 T 0"},
        {"circle through three points", "sdo(2003, 8307, 0, 0; 1, 1003, 4; 1, 0, 0, 1, -1, 0)",
         "Fetch Rec 1 From parcels\nPrint ObjectInfo(parcels.obj, 1) + \" \" + (ObjectInfo(parcels.obj, 22) "
         "> 8) + \" \" + "
         "Round(CentroidX(parcels.obj), 0.001) + \",\" + Round(CentroidY(parcels.obj), 0.001)\n",
         "7 T 0,0"},
        {"multipoint", "sdo(2005, 8307, 0, 0; 1, 1, 2; 5, 6, 7, 8)",
         "Fetch Rec 1 From parcels\nPrint ObjectInfo(parcels.obj, 1) + \" \" + ObjectInfo(parcels.obj, 20) + "
         "\" \" + "
         "ObjectNodeX(parcels.obj, 1, 2) + \",\" + ObjectNodeY(parcels.obj, 1, 2)\n",
         "11 2 7,8"},
        {"collection of a point cluster, a line and a ring",
         "sdo(2004, 8307, 0, 0; 1, 1, 1, 3, 2, 1, 7, 1003, 1; 9, 9, 0, 0, 1, 1, 0, 0, 4, 0, 4, 4, 0, 0)",
         "Fetch Rec 1 From parcels\nPrint ObjectInfo(parcels.obj, 1)\n", "12"},
    };
    // A failed ASSERT in the body returns from the whole test, so the cases after it do not run; a
    // failed EXPECT lets the loop go on.
    for (const ReadCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        // The folders come first because the script and log paths are built from options.workDir.
        // With new options for each case, the log read below holds only that case's statements.
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/ora.script";
        std::string log = options.workDir + "/ora.log";
        // The broad "select*" rule is added after the catalogue and metadata rules, whose queries
        // also begin with select. It answers the link query with a single row whose ID is 1.
        ASSERT_TRUE(
            WriteTextFile(script, OracleScript(log, "8307",
                                               std::string("on select*\ncolumns ID:integer, GEOLOC:object\n"
                                                           "row 1 | ") +
                                                   k.value + "\n")));
        // The linked table is called parcels, the name that the print statements of the cases use.
        RunResult r = RunStatements(
            Connect(script) + "Server c Link Table \"select id, geoloc from parcels\" Into parcels\n" +
                k.print,
            options);
        // Checked before the output, since a run that failed has no meaningful text to compare.
        // The driver's log goes into the message to show which statements arrived.
        ASSERT_TRUE(r.Succeeded()) << r.Describe() << ReadTextFile(log);
        // The whole output is compared, so a line too many fails the case as well as a wrong
        // coordinate.
        EXPECT_EQ(r.out, std::string(k.printed) + "\n") << ReadTextFile(log);
    }
}

// Damaged arrays: each row is reported with its key and read without an
// object, the good row keeps its object.
TEST(ServerOracle, DamagedArraysAreReportedByKeyAndSkipped) {
    RunOptions options;
    PrepareRunFolders(&options);
    std::string script = options.workDir + "/ora.script";
    std::string log = options.workDir + "/ora.log";
    // Only row 1 is sound. Row 2 starts its hole at ordinate 99 of 8; row 3 has the interpretation
    // 7 for a line; the three points of row 4's arc lie on one straight line; row 5 announces two
    // parts but brings one; row 6 has three ordinates, so its last pair is half missing; row 7
    // announces 2147483647 parts, a count that overflows a 32-bit integer as soon as anything is
    // added to it.
    ASSERT_TRUE(WriteTextFile(
        script,
        OracleScript(log, "8307",
                     "on select*\ncolumns ID:integer, GEOLOC:object\n"
                     "row 1 | sdo(2001, 8307, 1, 2; ; )\n"
                     "row 2 | sdo(2003, 8307, 0, 0; 1, 1003, 1, 99, 2003, 1; 0, 0, 4, 0, 4, 4, 0, 0)\n"
                     "row 3 | sdo(2002, 8307, 0, 0; 1, 2, 7; 0, 0, 1, 1, 2, 0)\n"
                     "row 4 | sdo(2002, 8307, 0, 0; 1, 2, 2; 0, 0, 1, 1, 2, 2)\n"
                     "row 5 | sdo(2003, 8307, 0, 0; 1, 1005, 2, 1, 2, 1; 0, 0, 4, 0, 4, 4, 0, 0)\n"
                     "row 6 | sdo(2002, 8307, 0, 0; 1, 2, 1; 0, 0, 1)\n"
                     "row 7 | sdo(2003, 8307, 0, 0; 1, 1005, 2147483647; 0, 0, 1, 0, 1, 1, 0, 0)\n")));
    // The first Print counts the rows of the linked table, the second only those that have an
    // object, picked out by "Where Obj".
    RunResult r = RunStatements(Connect(script) +
                                    "Server c Link Table \"select id, geoloc from parcels\" Into parcels\n"
                                    "Print TableInfo(parcels, 8)\n"
                                    "Select * From parcels Where Obj Into hit\n"
                                    "Print TableInfo(hit, 8)\n",
                                options);
    // Damaged geometry is reported but does not end the program, so the run as a whole must still
    // succeed.
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // All seven rows stay in the table, and just row 1 keeps an object.
    EXPECT_EQ(r.out, "7\n1\n") << r.Describe();
    // The key in the message is the ID value, the first field of the scripted row, because the
    // script's "key PARCELS ID" line names that column as the key.
    for (const char* key : {"2", "3", "4", "5", "6", "7"})
        EXPECT_NE(r.err.find(std::string("row with key ") + key + " of table parcels cannot be read"),
                  std::string::npos)
            << key << "\n"
            << r.err;
    // The sound row must not be reported. The space after the 1 ends the number, so a longer key
    // that starts with 1 would not match.
    EXPECT_EQ(r.err.find("row with key 1 "), std::string::npos) << r.err;
}

// Objects written to the table reach the server as the bound geometry: the
// four-digit form, rings closed, the exterior counter-clockwise and the hole
// clockwise whatever order they were drawn in.
TEST(ServerOracle, WrittenObjectsAreBoundAsElementArrays) {
    // The object text is a statement that leaves its result in the variable o; the bound text is
    // the geometry expected in the driver's log.
    struct WriteCase {
        const char* name;
        const char* object;
        const char* bound;
    } const cases[] = {
        {"point", "o = CreatePoint(10.5, 59.25)", "sdo(2001, 8307, 10.5, 59.25; ; )"},
        {"line", "o = CreateLine(1, 2, 3, 4)", "sdo(2002, 8307, 0, 0; 1, 2, 1; 1, 2, 3, 4)"},
        {"polyline", "Create Pline Into Variable o 3 (0, 0) (1, 1) (2, 0)",
         "sdo(2002, 8307, 0, 0; 1, 2, 1; 0, 0, 1, 1, 2, 0)"},
        {"two-section polyline", "Create Pline Into Variable o Multiple 2 2 (0, 0) (1, 1) 2 (5, 5) (6, 6)",
         "sdo(2006, 8307, 0, 0; 1, 2, 1, 5, 2, 1; 0, 0, 1, 1, 5, 5, 6, 6)"},
        {"polygon with a hole, both drawn the wrong way round",
         "Create Region Into Variable o 2 4 (0, 0) (0, 4) (4, 4) (4, 0) 3 (1, 1) (2, 1) (2, 2)",
         "sdo(2003, 8307, 2, 2; 1, 1003, 1, 11, 2003, 1; 4, 0, 4, 4, 0, 4, 0, 0, 4, 0, 2, 2, 2, 1, 1, 1, 2, "
         "2)"},
        {"two polygons", "Create Region Into Variable o 2 3 (0, 0) (1, 0) (1, 1) 3 (5, 5) (6, 5) (6, 6)",
         "sdo(2007, 8307, 0.5, 0.5; 1, 1003, 1, 9, 1003, 1; 0, 0, 1, 0, 1, 1, 0, 0, 5, 5, 6, 5, 6, 6, 5, 5)"},
        {"multipoint", "Create MultiPoint Into Variable o 2 (5, 6) (7, 8)",
         "sdo(2005, 8307, 0, 0; 1, 1, 2; 5, 6, 7, 8)"},
    };
    // In the hole case the exterior is drawn clockwise, 0,0 0,4 4,4 4,0. It is sent reversed as
    // 4,0 4,4 0,4 0,0 with 4,0 repeated to close it, which makes ten ordinates and puts the hole
    // at 11. The hole is drawn counter-clockwise and is reversed too. The regions also carry a
    // point: 2, 2 is the middle of the square, and 0.5, 0.5 the middle of the first triangle's
    // bounds.
    for (const WriteCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/ora.script";
        std::string log = options.workDir + "/ora.log";
        // The table is linked before anything is inserted, so the script has to answer the link
        // query; its one row has ID 1, apart from the inserted 7.
        ASSERT_TRUE(WriteTextFile(script, OracleScript(log, "8307",
                                                       "on select*\ncolumns ID:integer, GEOLOC:object\n"
                                                       "row 1 | sdo(2001, 8307, 1, 2; ; )\n")));
        // The insert is followed by a commit of the table, and the log is read only after the
        // program has ended, so it holds what the commit sent.
        RunResult r = RunStatements(
            Connect(script) +
                "Server c Link Table \"select id, geoloc from parcels\" Into parcels\n"
                "Dim o As Object\n" +
                k.object + "\nInsert Into parcels (id, Obj) Values (7, o)\nCommit Table parcels\n",
            options);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        std::string sent = ReadTextFile(log);
        // The newline is part of the search: the geometry must be the only parameter on its line,
        // with no further ordinates after it.
        EXPECT_NE(sent.find("run ?1=" + std::string(k.bound) + "\n"), std::string::npos) << sent;
    }
}

// A table whose SRID the program does not know is refused with a message
// that names the SRID; nothing of its rows is read as objects.
TEST(ServerOracle, UnknownSridIsRefused) {
    RunOptions options;
    PrepareRunFolders(&options);
    std::string script = options.workDir + "/ora.script";
    std::string log = options.workDir + "/ora.log";
    // The same number is given as the column's SRID and inside the row's geometry, so the refusal
    // cannot come from the two disagreeing.
    ASSERT_TRUE(WriteTextFile(script, OracleScript(log, "4326",
                                                   "on select*\ncolumns ID:integer, GEOLOC:object\n"
                                                   "row 1 | sdo(2001, 4326, 1, 2; ; )\n")));
    RunResult r = RunStatements(
        Connect(script) + "Server c Link Table \"select id, geoloc from parcels\" Into parcels\n", options);
    EXPECT_NE(r.err.find("coordinate system number 4326 is not one the program knows"), std::string::npos)
        << r.Describe();
}

// Making an Oracle table mappable reads its column's coordinate system from
// the server's metadata: the SRID's system with the metadata's bounds goes
// into the catalogue row; a given system of another datum is refused, and
// without metadata a table with no system given cannot be made mappable.
TEST(ServerOracle, MakeMappableReadsTheColumnsCoordinateSystem) {
    // DIMINFO of a grid 700 km wide and 1,300 km high, then the SRID.
    std::string dims = "x'";
    // Two dimensions of lower bound, upper bound and tolerance make six doubles, or 48 bytes,
    // which is the length declared for DIMINFO below.
    for (double v : {0.0, 700000.0, 0.005, 0.0, 1300000.0, 0.005}) {
        unsigned char b[8];
        // The bytes are taken in the order the machine stores them. On a little-endian machine
        // 700000.0 becomes 00000000C05C2541.
        std::memcpy(b, &v, sizeof b);
        // Two digits and the terminating null.
        char two[3];
        // The bytes are unsigned so that C0 is not widened to FFFFFFC0, and the two-digit format
        // keeps leading zeros; both are needed for exactly 96 digits in all.
        for (unsigned char ch : b) {
            std::snprintf(two, sizeof two, "%02X", ch);
            dims += two;
        }
    }
    dims += "'";
    const std::string metadata =
        "on SELECT DIMINFO, SRID FROM MDSYS.ALL_SDO_GEOM_METADATA WHERE OWNER = 'SCOTT' "
        "AND TABLE_NAME = 'PARCELS' AND COLUMN_NAME = 'GEOLOC'\n"
        "columns DIMINFO:binary:48, SRID:float\nrow " +
        dims + " | 81989\n";
    // The clause is added to the end of the Create Map statement, and the message is looked for
    // only where the case is to fail. Empty rules leave the metadata query without a scripted
    // answer, while the last case answers it with columns but no row; the two are told apart by
    // their messages.
    struct MappableCase {
        const char* name;
        std::string rules;
        const char* clause;
        bool succeeds;
        const char* message;
    } const cases[] = {
        {"the server's system and bounds", metadata, "", true, ""},
        {"a given system of the same datum gives way to the server's", metadata,
         " CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000", true, ""},
        {"a given system of another datum", metadata, " CoordSys Earth Projection 1, 104", false,
         "differs from the server's"},
        {"no metadata and no system", "", "", false, "cannot be made mappable"},
        {"a metadata view without the column's row, and no system",
         "on SELECT DIMINFO, SRID FROM MDSYS.ALL_SDO_GEOM_METADATA WHERE OWNER = 'SCOTT' "
         "AND TABLE_NAME = 'PARCELS' AND COLUMN_NAME = 'GEOLOC'\ncolumns DIMINFO:binary:48, SRID:float\n",
         "", false, "Column GEOLOC of table SCOTT.PARCELS has no row in the server's spatial metadata."},
    };
    for (const MappableCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/ora.script";
        std::string log = options.workDir + "/ora.log";
        // OracleScript is not used here because it would answer with a catalogue row for PARCELS,
        // the very row this statement has to create. The user SCOTT is the owner named in the
        // metadata query.
        ASSERT_TRUE(WriteTextFile(script, "kind Oracle_Spatial\nuser SCOTT\nlog " + log +
                                              "\non select 1 from all_users*\n" + k.rules));
        RunResult r = RunStatements(
            Connect(script) + "Server c Create Map For \"PARCELS\" Type ORA_SP \"GEOLOC\"" + k.clause + "\n",
            options);
        const std::string sent = ReadTextFile(log);
        // The position of the insert into the catalogue, or npos if none was sent; both branches
        // below depend on it.
        const std::size_t insert = sent.find("ORVANE_MAPCATALOG\" (");
        if (k.succeeds) {
            EXPECT_TRUE(r.Succeeded()) << r.Describe() << sent;
            // This has to stop the test, because substr throws when it is given npos as its start.
            ASSERT_NE(insert, std::string::npos) << sent;
            // Cut down to the one log line, so that the values are not found in some other
            // statement. Without a newline the length is far too large, and substr then takes the
            // rest of the text.
            const std::string line = sent.substr(insert, sent.find('\n', insert) - insert);
            EXPECT_NE(line.find("Earth Projection 8, 79"), std::string::npos) << line;
            // The two upper bounds appear in none of the clauses, so they can only have come from
            // DIMINFO.
            EXPECT_NE(line.find("700000"), std::string::npos) << line;
            EXPECT_NE(line.find("1300000"), std::string::npos) << line;
        } else {
            EXPECT_TRUE(CleanFailure(r)) << r.Describe();
            EXPECT_NE(r.err.find(k.message), std::string::npos) << r.Describe();
            // A refused table must leave the catalogue untouched: no insert may have been sent at
            // all.
            EXPECT_EQ(insert, std::string::npos) << sent;
        }
    }
}
