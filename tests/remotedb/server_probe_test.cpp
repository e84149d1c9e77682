// What a server speaks, found by the built program right after it connects
// (the scripted driver plays each server): the server kind it reports then,
// the probe texts it sent, and that a server without the feature raises no
// message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Checks what the built program asks a database server and what it makes of the answers. Each case
// writes a script that tells the test driver how to answer, runs a short statement file that
// connects through that driver, then reads the program's output and the log the driver kept.
// Script and log lie in the run's working folder, so the folders are prepared first and the log is
// read only once the run is over. One test covers connecting, the other the column query that
// comes before an Informix table is made mappable.
struct ProbeCase {
    const char* name;
    const char* driver;  // the scripted driver's own name
    const char* script;  // the server's answers
    const char* kind;    // the kind read after the connect
    // Statements the log must hold in this order; others may stand between them.
    std::vector<std::string> sent;
    // Texts that may not occur anywhere in the log, not even inside a longer statement.
    std::vector<std::string> notSent;
    const char* err;  // what standard error holds, or "" for nothing
};

TEST(ServerProbe, ServerKindsAfterConnecting) {
    // In a script, kind is what the server calls itself, and a line beginning with on gives a
    // statement pattern whose answer follows; a closing star leaves the rest of the statement
    // open. In the first case SQL Server answers both version queries and is reported as
    // Autometric SQS Server. In the second, error 208 on the first query keeps the kind at SQL
    // Server, and @@SQSVERSION must not be asked.
    const std::vector<ProbeCase> cases = {
        {"SQL Server with Autometric SQS, release 3",
         "SCRIPT",
         "kind SQL Server\non select sqs_version()\ncolumns v:char:20\nrow 1\n"
         "on SELECT @@SQSVERSION\ncolumns v:char:20\nrow SQS/3.2\n",
         "Autometric SQS Server",
         {"select sqs_version()", "SELECT @@SQSVERSION", "set coordinate format ddeg"},
         {},
         ""},
        {"SQL Server without it: only the coordinate format is set",
         "SCRIPT",
         "kind SQL Server\non select sqs_version()\nerror 208 no such function\n",
         "SQL Server",
         {"select sqs_version()", "set coordinate format ddeg"},
         {"SELECT @@SQSVERSION"},
         ""},
        {"Oracle with the spatial schema user",
         "SCRIPT",
         "kind Oracle\non select 1 from all_users where username = 'MDSYS'\ncolumns n:integer\nrow 1\n",
         "Oracle SDO Server",
         {"select 1 from all_users where username = 'MDSYS'"},
         {"select value from v$option where parameter='Spatial'"},
         ""},
        {"Oracle without it",
         "SCRIPT",
         "kind Oracle\non select 1 from all_users*\nerror 942 table or view does not exist\n",
         "Oracle",
         {"select 1 from all_users where username = 'MDSYS'"},
         {},
         ""},
        {"Oracle's own driver and the spatial option: its release replaces the version",
         "ORAINET",
         "kind Oracle\nuser scott\non select value from v$option*\ncolumns v:char:10\nrow TRUE\n"
         "on select sdo_admin.sdo_version() from dual\ncolumns v:char:20\nrow 9.2.0.1.0\n",
         "Oracle_Spatial|SCOTT",
         {"select value from v$option where parameter='Spatial'", "select sdo_admin.sdo_version() from dual"},
         {},
         ""},
        {"the spatial option through another driver is not asked for",
         "SCRIPT",
         "kind Oracle\non select value from v$option*\ncolumns v:char:10\nrow TRUE\n",
         "Oracle",
         {},
         {"select value from v$option where parameter='Spatial'"},
         ""},
        {"Informix with the extension",
         "SCRIPT",
         "kind Informix Dynamic Server\nversion 9.40\non execute function jq_spatial_id()\ncolumns "
         "v:char:40\nrow Stratavault.4.5.2\n",
         "IUS",
         {"SELECT 1 FROM sysinherits", "execute function jq_spatial_id()"},
         {},
         ""},
        {"Informix whose extension function is missing",
         "SCRIPT",
         "kind Informix Dynamic Server\nversion 9.40\non execute function jq_spatial_id()\nerror 674 no "
         "routine\n",
         "Informix Dynamic Server",
         {"SELECT 1 FROM sysinherits", "execute function jq_spatial_id()"},
         {},
         ""},
        {"Informix older than 2.8 with the extension is told so",
         "SCRIPT",
         "kind Informix Dynamic Server\nversion 2.7\non execute function jq_spatial_id()\ncolumns "
         "v:char:40\nrow Stratavault.4.5.2\n",
         "Informix Dynamic Server",
         {"execute function jq_spatial_id()"},
         {},
         "needs Informix 2.8 or later"},
        {"DB2 opens the extension's session even when its statements fail",
         "SCRIPT",
         "kind DB2/LINUXX8664\non values(*\nerror 440 no such function\non SELECT * FROM QV2SCH*\nerror 204 "
         "undefined name\n",
         "DB2_US",
         {"SELECT * FROM QV2SCH.QV2_RTREE", "SET CURRENT FUNCTION PATH = CURRENT FUNCTION PATH , QV2SCH",
          "values(qv2_open_session())", "values(jq_set_geoformat('ORVANE'))", "values(qv2_close_session())"},
         {},
         ""},
        {"a server of no dialect is asked nothing",
         "SCRIPT",
         "kind MySQL\n",
         "MySQL",
         {},
         {"set coordinate format ddeg", "SELECT 1 FROM sysinherits", "values(qv2_open_session())",
          "select 1 from all_users where username = 'MDSYS'"},
         ""},
    };
    for (const ProbeCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        // The same name goes into Server_Connect below, and it decides what is asked: an Oracle
        // server gets the v$option query under ORAINET but not under SCRIPT.
        options.env.push_back({"ORV_SRVSCRIPT_NAME", k.driver});
        std::string script = options.workDir + "/probe.script";
        std::string log = options.workDir + "/probe.log";
        // The log line is added here rather than in the table because its path depends on the
        // run's folder.
        ASSERT_TRUE(WriteTextFile(script, "log " + log + "\n" + k.script));
        std::string kind = k.kind;
        // A bar in the expected kind asks for the user as well: for Oracle_Spatial|SCOTT the
        // program also prints Server_ConnectInfo(c, 3), and the script's user scott must come back
        // in capitals.
        const bool withUser = kind.find('|') != std::string::npos;
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"" + k.driver +
                "\", \"FILE=" + script +
                "\")\n"
                "Print Server_ConnectInfo(c, 2)" +
                (withUser ? " + \"|\" + Server_ConnectInfo(c, 3)" : "") + "\nServer c Disconnect\n",
            options);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, kind + "\n") << r.Describe();
        // An expected message need only be a part of standard error, but a case without one allows
        // nothing there at all, so a failed probe that lets its error through is caught.
        if (k.err[0]) {
            EXPECT_NE(r.err.find(k.err), std::string::npos) << r.Describe();
        } else {
            EXPECT_EQ(r.err, "") << r.Describe();
        }
        const std::string sent = ReadTextFile(log);
        std::size_t at = 0;
        for (const std::string& line : k.sent) {
            // The newline keeps a longer statement with the same beginning from matching, and
            // starting at the last match enforces the order.
            std::size_t found = sent.find("exec " + line + "\n", at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << sent;
            // After a miss the position stays where it was: a search from npos would fail for
            // every later line too and hide which one is really missing.
            if (found != std::string::npos) at = found;
        }
        for (const std::string& line : k.notSent) EXPECT_EQ(sent.find(line), std::string::npos) << line;
    }
}

}  // namespace

namespace {

// Making an Informix table mappable with a kind of the spatial extension:
// the program asks the server for the table's columns of the extension's
// types first, and a table without the kind's type is refused before the
// catalogue gets anything.
TEST(ServerProbe, InformixKindsAskForTheExtensionsColumnTypes) {
    // Owner and table stand in capitals although the statement below says scott.parcels, so this
    // text also fixes that the names are upper-cased before the query is sent.
    const std::string probe =
        "select sysxtdtypes.name from syscolumns, systables, sysxtdtypes where syscolumns.tabid = "
        "systables.tabid and syscolumns.extended_id <> 0 and syscolumns.extended_id = "
        "sysxtdtypes.extended_id and systables.owner = 'SCOTT' and systables.tabname = 'PARCELS'";
    struct KindCase {
        const char* name;
        const char* type;    // the statement's type word and what follows it
        const char* answer;  // the probe's rule after its pattern
        bool accepted;
        // Ends at the decimal point of the first value, leaving the decimals open. Refused cases
        // do not look at it.
        const char* catalogue;  // what the catalogue row starts with when accepted
    } const cases[] = {
        {"the extension's geometry", "ius_qv \"geom\"",
         "columns name:char:32\nrow lvarchar\nrow st_spatial\n", true, "VALUES ( 11."},
        {"geometry asked of a table with only the geocoder's points", "ius_qv \"geom\"",
         "columns name:char:32\nrow qv_geocode_pt\n", false, ""},
        {"the geocoder's points", "ius_mm_qv g", "columns name:char:32\nrow qv_geocode_pt\n", true,
         "VALUES ( 9."},
        {"the geocoder's lines, the type name in capitals", "ius_mm_xy g",
         "columns name:char:32\nrow QV_GEOCODE_LINE\n", true, "VALUES ( 10."},
        {"a server that cannot say", "ius_qv \"geom\"", "error 201 syntax error\n", false, ""},
    };
    for (const KindCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        const std::string script = options.workDir + "/ius.script";
        const std::string log = options.workDir + "/ius.log";
        // The server calls itself IUS outright, the kind that the test above reaches through
        // jq_spatial_id(). The case's answer follows the pattern line directly, as rows or as an
        // error.
        ASSERT_TRUE(WriteTextFile(
            script, "kind IUS\nowners 1\nlog " + log + "\non select sysxtdtypes.name from *\n" + k.answer));
        RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                        "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                                        "\")\nServer c Create Map For \"scott.parcels\" Type " + k.type +
                                        " CoordSys Earth Projection 1, 104 MapBounds CoordSys\n",
                                    options);
        const std::string sent = ReadTextFile(log);
        // Holds for refused cases too: the refusal must rest on the server's answer and not come
        // before the question.
        EXPECT_NE(sent.find(probe + "\n"), std::string::npos) << sent;
        if (k.accepted) {
            EXPECT_TRUE(r.Succeeded()) << r.Describe();
            EXPECT_NE(sent.find(k.catalogue), std::string::npos) << sent;
        } else {
            // An error from the server counts like an answer without the type: error 201 and a
            // table with only qv_geocode_pt lead to the same message.
            EXPECT_TRUE(CleanFailure(r)) << r.Describe();
            EXPECT_NE(r.err.find("Table scott.parcels has no column of the spatial extension's type"),
                      std::string::npos)
                << r.Describe();
            EXPECT_EQ(sent.find("INSERT"), std::string::npos) << sent;
        }
    }
}

}  // namespace
