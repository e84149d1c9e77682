// Server Create Table through the built program: the statements sent for
// each kind of server (the scripted driver's log, word for word), what is
// refused and what is undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// The tests here run a short program against a scripted driver. Its script file sets the kind of
// server and the canned answers, and its log records what the program sent. ExecLines cuts that
// log down to the statements of Create Table, which are then compared with the expected list,
// along with the outcome of the run and its error text. The first test compares whole statements.
// The two Oracle Spatial tests compare how a line starts or ends, because the tolerances in
// between vary with the coordinate system. Run folders must be prepared before the script is
// written, and the log is read after the run.
struct CreateCase {
    const char* name;
    const char* kind;
    const char* extraScript;  // rules beyond the kind
    const char* clauses;      // after the column list
    bool succeeds;
    std::vector<std::string> sent;  // the log's exec lines, in order
    const char* message;            // a text standard error must hold, or ""
};

// Walks the log line by line and returns what follows the leading "exec ", in the order sent. Five
// characters are cut once, so a statement that itself starts with exec keeps its own word: "exec
// exec sp_qv_create_rtree ..." comes out as "exec sp_qv_create_rtree ...". Lines of another sort,
// such as begin or commit, are dropped. An empty log gives an empty list, which is what the case
// that sends nothing expects.
std::vector<std::string> ExecLines(const std::string& log) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        // A last line without a newline still counts. For a log of 10 characters with no newline,
        // end becomes 10, the whole text is taken, and at becomes 11, which ends the loop.
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);
        // The catalogue probes of the connect, and those that ask which
        // extension a server of another kind has, are not the statement's.
        static const char* const kOtherKindProbes[] = {
            "SELECT 1 FROM sysinherits", "execute function jq_spatial_id()",
            "select 1 from all_users ",  "SELECT * FROM QV2SCH.QV2_RTREE",
            "SET CURRENT FUNCTION PATH", "values(qv2_open_session())",
            "values(jq_set_geoformat(",  "values(qv2_close_session())"};
        // The catalogue's name is looked for anywhere in the line, because it may stand behind an
        // owner or inside quotes. A statement of Create Table that named the catalogue would
        // therefore be left out of the comparison too.
        bool probe = line.find("ORVANE_MAPCATALOG") != std::string::npos;
        // rfind with position 0 can match only at the start of the line, so this is a starts-with
        // test. The probe texts are beginnings, some cut off after an opening bracket, so that any
        // argument may follow. A new probe sent at connect has to be added to the list, or it
        // turns up as an extra statement in the cases that compare complete lists.
        for (const char* p : kOtherKindProbes) probe = probe || line.rfind(std::string("exec ") + p, 0) == 0;
        if (line.rfind("exec ", 0) == 0 && !probe) out.push_back(line.substr(5));
        at = end + 1;
    }
    return out;
}

// Sends the same three-column Create Table in each case and varies the server kind, the scripted
// answers and the clauses after the column list. What differs between the expected lists is
// therefore due to the kind, the rules or the clauses.
TEST(ServerCreate, StatementsByServerKind) {
    // Answers the existence probe with an error, which Create Table takes to mean that the name is
    // free. The star lets one rule match both the quoted and the plain form of the name. The case
    // "a table that exists already" leaves the rule out, so its probe succeeds and nothing is sent
    // after it.
    const char* const missing = "on select 1 from *\nerror 42 no such table\n";
    // The expected lists show the order the statement keeps: the probe, the table, the key's
    // unique index, then the spatial index. KeyColumn, ObjectColumn and StyleColumn name columns
    // outside the bracketed list, and these are appended after area. On SQL Server the key is
    // declared in the table itself, so no separate index follows. The user o'neil appears as
    // 'o''neil', which checks that quotes are doubled in procedure arguments. After a refused
    // r-tree the undo goes backwards: index, column registration, table.
    const std::vector<CreateCase> cases = {
        {"Informix: quoted table, key as serial with its unique index",
         "Informix Dynamic Server",
         missing,
         " KeyColumn id",
         true,
         {"select 1 from \"shop\"",
          "create table \"shop\" (name varchar(20),pop integer,area float,id serial)",
          "create unique index \"shop_IDX\" on \"shop\"(id)"},
         ""},
        {"Oracle: plain names and Oracle's types",
         "Oracle",
         missing,
         " KeyColumn id",
         true,
         {"select 1 from shop",
          "create table shop (name VARCHAR2(20),pop NUMBER,area NUMBER,id NUMBER NOT NULL)",
          "create unique index shop_IDX on shop(id)"},
         ""},
        {"IUS: an object column gets its r-tree index",
         "IUS",
         missing,
         " KeyColumn id ObjectColumn geom StyleColumn sty",
         true,
         {"select 1 from \"shop\"",
          "create table \"shop\" (name varchar(20),pop integer,area float,id serial,geom st_spatial,sty "
          "varchar(254))",
          "create unique index \"shop_IDX\" on \"shop\"(id)",
          "create index \"JQshopIND\" on \"shop\"(geom Jq_Ops) using rtree"},
         ""},
        {"SQL Server with the spatial extension: identity key, spatialized column and its r-tree",
         "Microsoft SQL Server",
         "on select count(*) from sysobjects*\ncolumns n:integer\nrow 1\n"
         "on exec sp_spatial_query 'select JQ_Version*\ncolumns v:char:20\nrow 4.5.5\n"
         "user o'neil\non select 1 from *\nerror 42 no such table\n",
         " KeyColumn id ObjectColumn geom",
         true,
         {"select count(*) from sysobjects where id = object_id(N'[dbo].[sp_spatial_query]') and "
          "OBJECTPROPERTY(id, N'IsProcedure') = 1",
          "exec sp_spatial_query 'select JQ_Version() from Master.dbo.JQ_OneRow'", "select 1 from \"shop\"",
          "create table \"shop\" (name VARCHAR(20),pop INT,area FLOAT,id INT PRIMARY KEY IDENTITY,geom "
          "ST_SPATIAL)",
          "exec sp_qv_spatialize_column 'o''neil', 'shop','geom', 'id'",
          "exec sp_qv_create_rtree 'o''neil', 'shop','geom', 'id', null, null, null"},
         ""},
        {"the extension's r-tree refused: its registration is undone and the table dropped",
         "Microsoft SQL Server",
         "on select count(*) from sysobjects*\ncolumns n:integer\nrow 1\n"
         "on exec sp_spatial_query 'select JQ_Version*\ncolumns v:char:20\nrow 4.5.1\n"
         "user dbo\non select 1 from *\nerror 42 no such table\non exec sp_qv_create_rtree*\nerror 9 no "
         "rtree\n",
         " KeyColumn id ObjectColumn geom",
         false,
         {"select count(*) from sysobjects where id = object_id(N'[dbo].[sp_spatial_query]') and "
          "OBJECTPROPERTY(id, N'IsProcedure') = 1",
          "exec sp_spatial_query 'select JQ_Version() from Master.dbo.JQ_OneRow'", "select 1 from \"shop\"",
          "create table \"shop\" (name VARCHAR(20),pop INT,area FLOAT,id INT PRIMARY KEY IDENTITY,geom "
          "ST_SPATIAL)",
          "exec sp_qv_spatialize_column 'dbo', 'shop','geom', 'id'",
          "exec sp_qv_create_rtree 'dbo', 'shop','geom', 'id', null, null, null",
          "sp_qv_drop_rtree 'dbo', 'shop','geom', 'id'",
          "sp_qv_despatialize_column 'dbo', 'shop','geom', 'id'", "drop table \"shop\""},
         "spatial index of table shop"},
        {"a server without objects refuses an object column and sends nothing",
         "Informix Dynamic Server",
         missing,
         " ObjectColumn geom",
         false,
         {},
         "keeps no objects"},
        {"a CoordSys clause off Oracle is read and has no effect",
         "ACCESS",
         missing,
         " CoordSys Earth Projection 1, 104",
         true,
         {"select 1 from \"shop\"", "create table \"shop\" (name varchar(20),pop integer,area float)"},
         ""},
        {"a kind that cannot make tables",
         "DB2_US",
         missing,
         "",
         false,
         {"select 1 from \"shop\""},
         "could not be created"},
        {"a table that exists already", "IUS", "", "", false, {"select 1 from \"shop\""}, "already exists"},
        {"a key index the server refuses drops the new table",
         "IUS",
         "on select 1 from *\nerror 42 no such table\non create unique index*\nerror 7 no room\n",
         " KeyColumn id",
         false,
         {"select 1 from \"shop\"",
          "create table \"shop\" (name varchar(20),pop integer,area float,id serial)",
          "create unique index \"shop_IDX\" on \"shop\"(id)", "drop table \"shop\""},
         "key index of table shop"},
    };
    for (const CreateCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        // This comes before the paths below, because both are built from workDir.
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/create.script";
        std::string log = options.workDir + "/create.log";
        // The settings come first and the case's own rules last. An empty extraScript leaves just
        // the three setting lines. The assertion stops the test here, since a run without its
        // script would fail for a reason that has nothing to do with the case.
        ASSERT_TRUE(WriteTextFile(
            script, std::string("kind ") + k.kind + "\nquote \"\nlog " + log + "\n" + k.extraScript));
        // The clauses are joined straight onto the closing bracket of the column list, so each
        // non-empty one has to begin with a space.
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) +
                              "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                              "\")\n"
                              "Server c Create Table shop (name Char(20), pop Integer, area Float)" +
                              k.clauses + "\n",
                          options);
        // A case that should fail is judged by CleanFailure, not merely by the absence of success.
        EXPECT_TRUE(k.succeeds ? r.Succeeded() : CleanFailure(r)) << r.Describe();
        // The whole lists are compared, so a missing, extra or reordered statement fails the case.
        // The raw log is printed on failure because it still holds the lines that ExecLines drops.
        EXPECT_EQ(ExecLines(ReadTextFile(log)), k.sent) << ReadTextFile(log);
        // An empty message means the case has no text to look for.
        if (k.message[0]) {
            EXPECT_NE(r.err.find(k.message), std::string::npos) << r.Describe();
        }
    }
}

// Oracle Spatial: the object column is registered in the server's metadata
// with the bounds, tolerances and SRID of its coordinate system and given
// its spatial index, tiled by the row count before release 8.1.7; a refused
// index drops the table. Lines are compared up to the tolerances, which
// depend on the coordinate system's resolution.
TEST(ServerCreate, OracleSpatialRegistersAndIndexesTheObjectColumn) {
    // The star pattern also matches the probe "select 1 from all_users", so the script written
    // below puts the narrower rule for that probe ahead of this one.
    const std::string missing = "on select 1 from *\nerror 942 table or view does not exist\n";
    // The cases differ in release and scripted answers. In the first the geodetic lookup returns
    // 8307 and the X bounds are expected as -180 to 180. In the third the script has no rule for
    // that lookup and the bounds are -360 to 360. The 8.1.6 case expects no lookup, but a row
    // count before the index. The metadata row is inserted before the index because Oracle needs
    // it to build one, and an older row is deleted first because a second row for the same column
    // would be refused.
    struct OracleCase {
        const char* name;
        std::string script;
        bool succeeds;
        std::vector<std::string> sent;  // each line starts so
        const char* message;
    } const cases[] = {
        {"release 9.2, a geodetic SRID",
         "version 9.2.0.1.0\n" + missing +
             "on select SRID from MDSYS.GEODETIC_SRIDS*\ncolumns SRID:float\nrow 8307\n",
         true,
         {"select 1 from shop",
          "create table shop (name VARCHAR2(20),pop NUMBER,area NUMBER,id NUMBER NOT NULL,geom "
          "mdsys.sdo_geometry)",
          "create unique index shop_IDX on shop(id)",
          "delete from user_sdo_geom_metadata where table_name = 'shop' and column_name = 'geom'",
          "select SRID from MDSYS.GEODETIC_SRIDS where SRID = 8307",
          "insert into user_sdo_geom_metadata values ('shop', 'geom', mdsys.sdo_dim_array "
          "\t\t(mdsys.sdo_dim_element"
          "( 'X', -180, 180, ",
          "create index shop_SX on shop (geom) indextype is mdsys.spatial_index"},
         ""},
        {"release 8.1.6 with 3,000 rows: tiling level 8 and the index table analysed",
         "version 8.1.6.0.0\n" + missing +
             "on Select count(*) from shop\ncolumns n:integer\nrow 3000\n"
             "on select SDO_INDEX_TABLE*\ncolumns t:char:32\nrow SHOP_SX_IDX\n",
         true,
         {"select 1 from shop", "create table shop", "create unique index shop_IDX on shop(id)",
          "delete from user_sdo_geom_metadata", "insert into user_sdo_geom_metadata",
          "Select count(*) from shop",
          "create index shop_SX on shop (geom) indextype is mdsys.spatial_index parameters ('SDO_LEVEL=8, "
          "SDO_NUMTILES=4')",
          "select SDO_INDEX_TABLE from user_sdo_index_metadata A, all_indexes B where B.table_name = 'SHOP' "
          "\t\t\t\t\t\t   and B.OWNER = 'SCOTT' and (SDO_COLUMN_NAME = '\"geom\"' or SDO_COLUMN_NAME = "
          "'geom')",
          "ANALYZE table SHOP_SX_IDX compute statistics"},
         ""},
        {"a refused spatial index drops the table",
         "version 9.2.0.1.0\n" + missing + "on create index shop_SX*\nerror 29855 index refused\n",
         false,
         {"select 1 from shop", "create table shop", "create unique index shop_IDX on shop(id)",
          "delete from user_sdo_geom_metadata", "select SRID from MDSYS.GEODETIC_SRIDS where SRID = 8307",
          "insert into user_sdo_geom_metadata values ('shop', 'geom', mdsys.sdo_dim_array "
          "\t\t(mdsys.sdo_dim_element"
          "( 'X', -360, 360, ",
          "create index shop_SX on shop (geom)", "drop table shop"},
         "spatial index of table shop"},
    };
    for (const OracleCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/create.script";
        std::string log = options.workDir + "/create.log";
        // No quote line is written here, in keeping with the unquoted table names in the expected
        // statements. The user name matters to the 8.1.6 case, whose query for the index table
        // asks for the owner SCOTT.
        ASSERT_TRUE(WriteTextFile(script, "kind Oracle_Spatial\nuser SCOTT\nlog " + log +
                                              "\non select 1 from all_users*\n" + k.script));
        // The statement is the same for the three cases, and k.script alone changes the answers it
        // meets.
        RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                        "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                                        "\")\n"
                                        "Server c Create Table shop (name Char(20), pop Integer, area Float) "
                                        "KeyColumn id ObjectColumn geom CoordSys Earth Projection 1, 104\n",
                                    options);
        EXPECT_TRUE(k.succeeds ? r.Succeeded() : CleanFailure(r)) << r.Describe();
        const std::vector<std::string> sent = ExecLines(ReadTextFile(log));
        // The lengths must agree before the loop, which indexes both lists with the same i and
        // would otherwise read past the shorter one.
        ASSERT_EQ(sent.size(), k.sent.size()) << ReadTextFile(log);
        // Each expected text has to stand at the start of the sent line. "create table shop" is
        // thus enough where a case is not about the columns, and the metadata line can stop just
        // before its first tolerance.
        for (std::size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i].rfind(k.sent[i], 0), 0u) << sent[i] << "\n" << k.sent[i];
        if (k.message[0]) {
            EXPECT_NE(r.err.find(k.message), std::string::npos) << r.Describe();
        }
    }
}

}  // namespace

namespace {

// Longitude and latitude without a datum: a release after 8.1.7 registers the
// column as WGS 84 (its SRID 8307, geodetic), an older one with the SRID of
// the system as given.
TEST(ServerCreate, OracleLaterReleasesTakeNoDatumAsWgs84) {
    // Both releases get the same statement and the same answer to the geodetic lookup, so the
    // version line alone decides between 8307 and 8192 at the end of the row.
    struct DatumCase {
        const char* name;
        const char* version;
        const char* srid;  // how the metadata row ends
    } const cases[] = {{"release 9.2", "9.2.0.1.0", ", 8307)"}, {"release 8.1.6", "8.1.6.0.0", ", 8192)"}};
    for (const DatumCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        const std::string script = options.workDir + "/create.script";
        const std::string log = options.workDir + "/create.log";
        ASSERT_TRUE(WriteTextFile(script, "kind Oracle_Spatial\nuser SCOTT\nlog " + log +
                                              "\non select 1 from all_users*\nversion " + k.version +
                                              "\non select 1 from *\nerror 942 table or view does not exist\n"
                                              "on select SRID from MDSYS.GEODETIC_SRIDS*\ncolumns "
                                              "SRID:float\nrow 8307\n"));
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) +
                              "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                              "\")\n"
                              "Server c Create Table shop (name Char(20)) KeyColumn id ObjectColumn "
                              "geom CoordSys Earth Projection 1, 0\n",
                          options);
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        std::string row;
        // Picks out the metadata insert. Had there been several, the last would be kept.
        for (const std::string& line : ExecLines(ReadTextFile(log)))
            if (line.rfind("insert into user_sdo_geom_metadata", 0) == 0) row = line;
        // An empty row must stop the test here: the subtraction in the next check would wrap
        // around and substr would throw.
        ASSERT_FALSE(row.empty()) << ReadTextFile(log);
        // Compares the tail of the line. For ", 8307)" that is the last 7 characters, which leaves
        // the bounds and tolerances before it out of the check.
        EXPECT_EQ(row.substr(row.size() - std::string(k.srid).size()), k.srid) << row;
    }
}

}  // namespace
