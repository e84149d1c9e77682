// A linked query limited to a rectangle, through the built program on the
// scripted driver: the condition written in the program's own words becomes
// the SQL of the table's spatial type, word for word, and a form a dialect
// has no SQL for is refused with a message.
#include <gtest/gtest.h>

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
// transfer record, or Oracle's element arrays) when the query runs.
TEST(ServerCondition, ObjectVariableIsBoundAsTheSearchGeometry) {
    // The rows' statement answers with its columns and no rows.
    const std::string kRows = "on SELECT id, geom FROM parcels*\ncolumns ID:integer, GEOM:binary:4000\n";
    const std::string oracle =
        "version 9.2.0.1.0\non select count(*) from the(*\ncolumns n:float\nrow 2\non select SRID from "
        "*\ncolumns SRID:float\nrow 8307\n";
    struct BoundCase {
        const char* name;
        const char* kind;
        const char* type;
        std::string extra;
        const char* where;
        const char* sent;   // after WHERE
        const char* bound;  // how the parameter's value starts in the log
    } const cases[] = {
        {"the extension on Informix, within", "IUS", "11.2", kRows, "obj within t",
         "(ST_CONTAINED_BY(parcels.GEOM, ?::ST_SPATIAL))", "run ?1=x'"},
        {"the maker's extension on Informix, intersects", "IUS", "5.2", kRows, "obj intersects t",
         "(parcels.QV_GEOMETRY OVERLAPS ?)", "run ?1=x'"},
        {"the extension on DB2, intersects", "DB2_US", "12.2", kRows, "obj intersects t",
         "(ST_OVERLAPS(parcels.GEOM, QV2_MORPH_IN(CAST(? AS ST_SPATIAL_TYPE)))= qv2_true())", "run ?1=x'"},
        {"Oracle Spatial, within", "Oracle_Spatial", "13.2",
         oracle + "on SELECT id, geom FROM parcels*\ncolumns ID:integer, GEOM:object\n", "obj within t",
         "(mdsys.sdo_relate(parcels.\"GEOM\", ?, 'mask=(INSIDE+COVEREDBY) querytype=WINDOW') = 'TRUE')",
         "run ?1=sdo(2003"},
    };
    for (const BoundCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        const std::string script = options.workDir + "/cond.script";
        const std::string log = options.workDir + "/cond.log";
        ASSERT_TRUE(WriteTextFile(script, ConditionScript(log, k.kind, k.type, k.extra)));
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) +
                              "Dim c As Integer\nDim t As Object\n"
                              "Create Region Into Variable t 1 4 (1, 2) (3, 2) (3, 4) (1, 2)\n"
                              "c = Server_Connect(\"SCRIPT\", \"FILE=" +
                              script + "\")\nServer c Link Table \"select id, geom from parcels where " +
                              k.where + "\" Into parcels\n",
                          options);
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        const std::string sent = ReadTextFile(log);
        EXPECT_NE(sent.find(std::string("FROM parcels WHERE ") + k.sent + "\n"), std::string::npos)
            << sent << r.Describe();
        EXPECT_NE(sent.find(k.bound), std::string::npos) << sent;
    }
}

}  // namespace
