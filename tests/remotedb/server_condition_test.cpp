// A linked query limited to a rectangle, through the built program on the
// scripted driver: the condition written in the program's own words becomes
// the SQL of the table's spatial type, word for word, and a form a dialect
// has no SQL for is refused with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// The catalogue row of table PARCELS with the spatial type and column given.
std::string ConditionScript(const std::string& log, const std::string& kind, const std::string& type,
                            const std::string& extra) {
    return "kind " + kind + "\nlog " + log + "\nkey PARCELS ID\n" + extra +
           "on select 1 from all_users*\n"
           "on select \"SPATIALTYPE\"*\n"
           "columns SPATIALTYPE:float, TABLENAME:char:64, OWNERNAME:char:64, SPATIALCOLUMN:char:64, "
           "DB_X_LL:float, DB_Y_LL:float, DB_X_UR:float, DB_Y_UR:float, COORDINATESYSTEM:char:254, "
           "SYMBOL:char:254, XCOLUMNNAME:char:64, YCOLUMNNAME:char:64\n"
           "row " +
           type +
           " | PARCELS | SCOTT | GEOM | -180 | -90 | 180 | 90 | Earth Projection 1, 104 | "
           "Pen (1, 2, 0) Brush (2, 255, 16777215) | NO_COLUMN | NO_COLUMN\n";
}

// The rows' statement answering with its columns and no rows, and Oracle
// Spatial's answers about the table (its version, dimensions and SRID).
const char* const kRows = "on SELECT id, geom FROM parcels*\ncolumns ID:integer, GEOM:binary:4000\n";
const std::string kOracleAnswers =
    "version 9.2.0.1.0\non select count(*) from the(*\ncolumns n:float\nrow 2\non select SRID from "
    "*\ncolumns SRID:float\nrow 8307\n";

// Links PARCELS through the scripted server with the condition given, an
// Object variable t (a triangle) as its area, into parcels.TAB.
RunResult LinkWithVariableArea(const std::string& script, const std::string& where, RunOptions& options) {
    return RunStatements(std::string(kWorkspaceHeader) +
                             "Dim c As Integer\nDim t As Object\n"
                             "Create Region Into Variable t 1 4 (1, 2) (3, 2) (3, 4) (1, 2)\n"
                             "c = Server_Connect(\"SCRIPT\", \"FILE=" +
                             script + "\")\nServer c Link Table \"select id, geom from parcels where " +
                             where + "\" Into parcels File \"parcels.TAB\"\n",
                         options);
}

// The lines of a driver log that bind a parameter.
std::string BoundLines(const std::string& log) {
    std::string out;
    std::size_t at = 0;
    while ((at = log.find("run ?1=", at)) != std::string::npos) {
        const std::size_t end = log.find('\n', at);
        out += log.substr(at, end - at) + "\n";
        at = end;
    }
    return out;
}

TEST(ServerCondition, RectangleConditionBySpatialType) {
    const std::string oracle =
        "on select count(*) from the(*\ncolumns n:float\nrow 2\non select SRID from *\ncolumns "
        "SRID:float\nrow 8307\n";
    struct ConditionCase {
        const char* name;
        const char* kind;
        const char* type;
        std::string extra;
        const char* where;  // the query's condition
        const char* sent;   // what the rows' statement holds after WHERE; empty: the link is refused
    } const cases[] = {
        {"the maker's extension on Informix, its fixed column", "IUS", "5.2", "",
         "obj within rectangle(1,2,3,4)",
         "(parcels.QV_GEOMETRY overlaps MER(ST_SpatialObject(ST_POLYGON(ST_POLYLINE(LIST{ST_POINT(1.00000000,"
         "2.00000000),ST_POINT(3.00000000,2.00000000),ST_POINT(3.00000000,4.00000000),ST_POINT(1.00000000,"
         "4.00000000),ST_POINT(1.00000000,2.00000000)} )))))"},
        {"Informix INSIDE and BOX", "IUS", "6.2", "", "obj within rectangle(1,2,3,4)",
         "(INSIDE(parcels.GEOM, BOX('((1.00000000,2.00000000),(3.00000000,4.00000000))'))=1)"},
        {"Informix INSIDE and BOX with a parameter", "IUS", "6.2", "", "obj within ?",
         "(INSIDE(parcels.GEOM, BOX('((?,?),(?,?))'))=1)"},
        {"Autometric SQS, Y first", "Autometric SQS Server", "7.2", "", "obj within rectangle(1,2,3,4)",
         "(parcels.GEOM intersect rectangle(2.00000000,1.00000000,4.00000000,3.00000000))"},
        {"the spatial extension on Informix", "IUS", "11.2", "", "obj within rectangle(1,2,3,4)",
         "(ST_OVERLAPS(parcels.GEOM, "
         "JQ_BOX(ST_POINT(1.00000000,2.00000000),ST_POINT(3.00000000,4.00000000))))"},
        {"the spatial extension on DB2", "DB2_US", "12.2", "", "obj within rectangle(1,2,3,4)",
         "(ST_OVERLAPS(parcels.GEOM, "
         "JQ_BOX(ST_POINT(1.00000000,2.00000000),ST_POINT(3.00000000,4.00000000))) "
         "= QV2_TRUE())"},
        {"DB2 with the r-tree of its key: the table function searched with the box and joined", "DB2_US",
         "12.2",
         "on SELECT INDEX_TABLE FROM QV2SCH.QV2_RTREE WHERE INDEX_SCHEMA = 'SCOTT' AND BASE_TABLE = "
         "'PARCELS' "
         "AND INDEX_COLUMN = 'ID' AND GEOMETRY_COLUMN = 'GEOM'\ncolumns t:char:64\nrow PARCELS_RT\n",
         "obj within rectangle(1,2,3,4)",
         "\"PARCELS\".\"ID\" = PARCELS_RTREE.ID AND (ST_OVERLAPS(parcels.GEOM, JQ_BOX(ST_POINT(1.00000000,"
         "2.00000000),ST_POINT(3.00000000,4.00000000))) = QV2_TRUE())"},
        {"Oracle Spatial 9.2 transforms the window on the server", "Oracle_Spatial", "13.2",
         "version 9.2.0.1.0\n" + oracle, "obj within rectangle(1,2,3,4)",
         "(mdsys.sdo_filter(parcels.\"GEOM\", SDO_CS.VIEWPORT_TRANSFORM(mdsys.sdo_geometry(2003,0,NULL, "
         "mdsys.sdo_elem_info_array(1,1003,3),mdsys.sdo_ordinate_array(1.00000000,2.00000000,3.00000000,"
         "4.00000000)),8307), 'querytype=WINDOW') = 'TRUE')"},
        {"Oracle Spatial 8.1.7 sends the window in the table's SRID", "Oracle_Spatial", "13.2",
         "version 8.1.7.0.0\n" + oracle, "obj within rectangle(1,2,3,4)",
         "(mdsys.sdo_filter(parcels.\"GEOM\", mdsys.sdo_geometry(2003,8307,NULL, "
         "mdsys.sdo_elem_info_array(1,3,3),mdsys.sdo_ordinate_array(1.00000000,2.00000000,3.00000000,"
         "4.00000000)), 'querytype=WINDOW') = 'TRUE')"},
        {"SQL Server with the extension: the box, the statement sent through the query procedure",
         "Microsoft SQL Server", "14.2",
         "on select count(*) from sysobjects*\ncolumns n:integer\nrow 1\n"
         "on exec sp_spatial_query 'select JQ_Version*\ncolumns v:char:20\nrow 4.5.5\n",
         "obj within rectangle(1,2,3,4)",
         "(ST_OVERLAPS(parcels.\"GEOM\", "
         "ST_Spatial(''JQ_BOX(ST_POINT(1.00000000,2.00000000),ST_POINT(3.00000000,"
         "4.00000000))'')))'"},
        {"a bracket around the condition stays outside it, the rectangle's own inside", "IUS", "11.2", "",
         "(obj within rectangle(1,2,3,4)) and id > 0",
         "((ST_OVERLAPS(parcels.GEOM, JQ_BOX(ST_POINT(1.00000000,2.00000000),ST_POINT(3.00000000,"
         "4.00000000))))) and id > 0"},
        {"a parameter without a search object on the extension", "IUS", "11.2", "", "obj within ?", ""},
    };
    for (const ConditionCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/cond.script";
        std::string log = options.workDir + "/cond.log";
        ASSERT_TRUE(WriteTextFile(script, ConditionScript(log, k.kind, k.type, k.extra)));
        RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                        "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                                        "\")\nServer c Link Table \"select id, geom from parcels where " +
                                        k.where + "\" Into parcels\n",
                                    options);
        const std::string sent = ReadTextFile(log);
        if (k.sent[0]) {
            const std::string from =
                std::string(k.type) == "12.2" && std::string(k.sent).find("RTREE") != std::string::npos
                    ? "FROM parcels,table(qv2_rtree('SCOTT', 'PARCELS_RT', JQ_BOX(ST_POINT(1.00000000,"
                      "2.00000000),ST_POINT(3.00000000,4.00000000)))) as PARCELS_RTREE WHERE "
                    : "FROM parcels WHERE ";
            EXPECT_NE(sent.find(from + k.sent + "\n"), std::string::npos) << sent << r.Describe();
        } else {
            EXPECT_TRUE(CleanFailure(r)) << r.Describe();
            EXPECT_NE(r.err.find("no SQL for that spatial condition"), std::string::npos) << r.Describe();
            EXPECT_EQ(sent.find("FROM parcels"), std::string::npos) << sent;
        }
    }
}

}  // namespace

namespace {

// An Object variable as the area on the tables whose geometry sits in a
// column of the server's own type: the condition compares with a parameter,
// and the variable's object is bound to it as the server's geometry (the
// transfer record, the extension's blob on SQL Server, Oracle's element
// arrays) when the query runs. The area is kept with the linked table:
// Server Refresh in a later run, where the variable is gone, binds the same
// geometry again.
TEST(ServerCondition, ObjectVariableIsBoundAsTheSearchGeometry) {
    const std::string qv =
        "database GIS\non select count(*) from sysobjects*\ncolumns n:integer\nrow 1\n"
        "on exec sp_spatial_query 'select JQ_Version*\ncolumns v:char:20\nrow 4.5.5\n"
        "on select id_column, udf_name from fn_qv_udfs('SCOTT', 'PARCELS', 'GEOM') where udf_type = 'p'\n"
        "columns ID_COLUMN:char:64, UDF_NAME:char:64\nrow OBJ_ID | fn_parcels_p\n"
        "on select id_column, udf_name from fn_qv_udfs('SCOTT', 'PARCELS', 'GEOM') where udf_type = 's'\n"
        "columns ID_COLUMN:char:64, UDF_NAME:char:64\nrow OBJ_ID | fn_parcels_s\n"
        "on exec sp_spatial_query 'Select JQ_SetProjection*\ncolumns v:char:10\nrow 1\n";
    struct BoundCase {
        const char* name;
        const char* kind;
        const char* type;
        std::string extra;
        const char* where;
        const char* sent;   // after FROM parcels
        const char* bound;  // how the parameter's value starts in the log
    } const cases[] = {
        {"the extension on Informix, within", "IUS", "11.2", kRows, "obj within t",
         " WHERE (ST_CONTAINED_BY(parcels.GEOM, ?::ST_SPATIAL))", "run ?1=x'"},
        {"the maker's extension on Informix, intersects", "IUS", "5.2", kRows, "obj intersects t",
         " WHERE (parcels.QV_GEOMETRY OVERLAPS ?)", "run ?1=x'"},
        {"the extension on DB2, intersects", "DB2_US", "12.2", kRows, "obj intersects t",
         " WHERE (ST_OVERLAPS(parcels.GEOM, QV2_MORPH_IN(CAST(? AS ST_SPATIAL_TYPE)))= qv2_true())",
         "run ?1=x'"},
        {"Oracle Spatial, within", "Oracle_Spatial", "13.2",
         kOracleAnswers + "on SELECT id, geom FROM parcels*\ncolumns ID:integer, GEOM:object\n",
         "obj within t",
         " WHERE (mdsys.sdo_relate(parcels.\"GEOM\", ?, 'mask=(INSIDE+COVEREDBY) querytype=WINDOW') = "
         "'TRUE')",
         "run ?1=sdo(2003"},
        {"SQL Server with the extension, within", "Microsoft SQL Server", "14.2",
         qv + "on *SELECT id, geom FROM parcels*\ncolumns ID:integer, GEOM:binary:4000\n", "obj within t",
         ",\"GIS\".\"SCOTT\".\"fn_parcels_s\"(?, 'ST_Overlaps', 1) WHERE (parcels.\"OBJ_ID\" = "
         "\"GIS\".\"SCOTT\".\"fn_parcels_s\".\"member\")",
         "run ?1=x'"},
    };
    for (const BoundCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        const std::string script = options.workDir + "/cond.script";
        const std::string log = options.workDir + "/cond.log";
        ASSERT_TRUE(WriteTextFile(script, ConditionScript(log, k.kind, k.type, k.extra)));
        RunResult r = LinkWithVariableArea(script, k.where, options);
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        const std::string sent = ReadTextFile(log);
        EXPECT_NE(sent.find(std::string("FROM parcels") + k.sent + "\n"), std::string::npos)
            << sent << r.Describe();
        const std::string first = BoundLines(sent);
        EXPECT_NE(first.find(k.bound), std::string::npos) << sent;
        ASSERT_TRUE(WriteTextFile(log, ""));
        RunResult again = RunStatements(
            std::string(kWorkspaceHeader) + "Open Table \"parcels.TAB\"\nServer Refresh parcels\n", options);
        ASSERT_TRUE(again.Succeeded()) << again.Describe();
        EXPECT_EQ(BoundLines(ReadTextFile(log)), first) << ReadTextFile(log);
    }
}

}  // namespace

namespace {

// The selection's or an Object variable's object on the dialects that write
// it into the condition or search through a function of their own: SQS
// sends a polygon of one ring with the Y values first (a ring past 650
// points as its rectangle); SQL Server with the extension joins the table's
// search function on its id column and binds the object, or the window's
// box, as the extension's blob, and without a search function sends the box
// through the query procedure; Oracle 8.1.5 asked for more tiles than the
// settings allow sends every row and sifts them here.
TEST(ServerCondition, SearchObjectFormsBySpatialType) {
    std::string ring651;
    for (int i = 0; i < 651; ++i) {
        const double a = 2 * 3.14159265358979 * i / 651;
        char point[64];
        std::snprintf(point, sizeof point, " (%.4f, %.4f)", 2 + std::cos(a), 3 + std::sin(a));
        ring651 += point;
    }
    const std::string qv =
        "database GIS\non select count(*) from sysobjects*\ncolumns n:integer\nrow 1\n"
        "on exec sp_spatial_query 'select JQ_Version*\ncolumns v:char:20\nrow 4.5.5\n";
    const std::string qvFunctions =
        "on select id_column, udf_name from fn_qv_udfs('SCOTT', 'PARCELS', 'GEOM') where udf_type = 'p'\n"
        "columns ID_COLUMN:char:64, UDF_NAME:char:64\nrow OBJ_ID | fn_parcels_p\n"
        "on select id_column, udf_name from fn_qv_udfs('SCOTT', 'PARCELS', 'GEOM') where udf_type = 's'\n"
        "columns ID_COLUMN:char:64, UDF_NAME:char:64\nrow OBJ_ID | fn_parcels_s\n";
    // An 8.1.5 server whose grid, 1,000 units square, is quartered 8 times.
    const std::string oracleTiled =
        "on select value from v$option*\ncolumns v:char:10\nrow TRUE\n"
        "on select sdo_admin.sdo_version() from dual\ncolumns v:char:20\nrow 8.1.5.0.0\n"
        "on select count(*) from the(*\ncolumns n:float\nrow 2\non select SRID from *\ncolumns SRID:float\n"
        "row NULL\n"
        "on select SDO_LEVEL from sdo_index_metadata A, all_indexes B where B.table_name = 'PARCELS' and "
        "B.OWNER = 'SCOTT' and (SDO_COLUMN_NAME = '\"GEOM\"' or SDO_COLUMN_NAME = 'GEOM') and SDO_INDEX_NAME "
        "= "
        "INDEX_NAME\ncolumns L:float\nrow 8\n"
        "on select DIMINFO  from \"SCOTT\".sdo_geom_metadata where table_name = 'PARCELS' AND column_name = "
        "'GEOM'\ncolumns DIMINFO:binary:48\nrow "
        "x'00000000000000000000000000408F407B14AE47E17A843F00000000000000000000000000408F407B14AE47E17A843F'"
        "\n"
        "on SELECT id, geom FROM parcels*\ncolumns ID:integer, GEOM:object\n";
    struct FormCase {
        const char* name;
        const char* kind;
        const char* type;
        std::string extra;
        std::string region;    // the variable's nodes; empty: a rectangle instead
        const char* maxTiles;  // the settings' tile limit, as a dword; empty: none
        const char* sent;      // what the rows' statement holds
        const char* bound;     // how the parameter's value starts in the log; empty: nothing bound
    } const cases[] = {
        {"SQS: the ring as a polygon, Y first, its closing point left out", "Autometric SQS Server", "7.2",
         "", "4 (1, 2) (3, 2) (3, 4) (1, 2)", "",
         "FROM parcels WHERE (parcels.GEOM intersect polygon((2.000000, 1.000000),(2.000000, 3.000000),"
         "(4.000000, 3.000000)))\n",
         ""},
        {"SQS: a ring of 651 points as its rectangle", "Autometric SQS Server", "7.2", "", "651" + ring651,
         "",
         "FROM parcels WHERE (parcels.GEOM intersect "
         "rectangle(2.00000000,1.00000000,4.00000000,3.00000000))\n",
         ""},
        {"SQL Server: the search function joined on its id, the object bound", "Microsoft SQL Server", "14.2",
         qv + qvFunctions, "4 (1, 2) (3, 2) (3, 4) (1, 2)", "",
         "FROM parcels,\"GIS\".\"SCOTT\".\"fn_parcels_s\"(?, 'ST_Overlaps', 1) WHERE (parcels.\"OBJ_ID\" = "
         "\"GIS\".\"SCOTT\".\"fn_parcels_s\".\"member\")",
         "run ?1=x'"},
        {"SQL Server: a rectangle through the search function, its box bound", "Microsoft SQL Server", "14.2",
         qv + qvFunctions, "", "",
         "FROM parcels,\"GIS\".\"SCOTT\".\"fn_parcels_p\"(?, 'ST_Overlaps', 1) WHERE (parcels.\"OBJ_ID\" = "
         "\"GIS\".\"SCOTT\".\"fn_parcels_p\".\"member\")",
         "run ?1=x'"},
        {"SQL Server without a search function: the box through the query procedure", "Microsoft SQL Server",
         "14.2", qv, "4 (1, 2) (3, 2) (3, 4) (1, 2)", "",
         "FROM parcels WHERE (ST_OVERLAPS(parcels.\"GEOM\", ST_Spatial(''JQ_BOX(ST_POINT(1.00000000,"
         "2.00000000),ST_POINT(3.00000000,4.00000000))'')))'\n",
         ""},
        {"Oracle 8.1.5: a window of more tiles than allowed sends every row", "Oracle_Spatial", "13.2",
         oracleTiled, "4 (0, 0) (100, 0) (100, 100) (0, 0)", "00000064", "FROM parcels WHERE ( 1=1)\n", ""},
        {"Oracle 8.1.5: within the limit the object is bound", "Oracle_Spatial", "13.2", oracleTiled,
         "4 (0, 0) (100, 0) (100, 100) (0, 0)", "00000400",
         "FROM parcels WHERE (mdsys.sdo_relate(parcels.\"GEOM\", ?, 'mask=(INSIDE+COVEREDBY) "
         "querytype=WINDOW') = 'TRUE')\n",
         "run ?1=sdo("},
    };
    for (const FormCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        const std::string script = options.workDir + "/cond.script";
        const std::string log = options.workDir + "/cond.log";
        ASSERT_TRUE(
            WriteTextFile(script, ConditionScript(log, k.kind, k.type,
                                                  k.extra + "on *SELECT id, geom FROM parcels*\n"
                                                            "columns ID:integer, GEOM:binary:4000\n")));
        if (k.maxTiles[0]) {
            ASSERT_TRUE(WriteTextFile(options.registry,
                                      std::string("[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]\n"
                                                  "\"MaxOracleTiles\"=dword:") +
                                          k.maxTiles + "\n"));
        }
        // Oracle 8.1.5 is told by its driver's name.
        const std::string driver = std::string(k.kind) == "Oracle_Spatial" ? "ORAINET" : "SCRIPT";
        options.env.push_back({"ORV_SRVSCRIPT_NAME", driver});
        // No nodes: the condition's area is an explicit rectangle.
        const std::string area = k.region.empty() ? "rectangle(1,2,3,4)" : "t";
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) + "Dim c As Integer\nDim t As Object\n" +
                (k.region.empty() ? std::string() : "Create Region Into Variable t 1 " + k.region + "\n") +
                "c = Server_Connect(\"" + driver + "\", \"FILE=" + script +
                "\")\nServer c Link Table \"select id, geom from parcels where obj within " + area +
                "\" Into parcels\n",
            options);
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        const std::string sent = ReadTextFile(log);
        EXPECT_NE(sent.find(k.sent), std::string::npos) << sent << r.Describe();
        if (k.bound[0])
            EXPECT_NE(sent.find(k.bound), std::string::npos) << sent;
        else
            EXPECT_EQ(sent.find("run ?1="), std::string::npos) << sent;
    }
}

}  // namespace
