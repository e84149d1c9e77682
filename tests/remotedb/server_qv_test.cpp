// SQL Server with the spatial extension through the built program on the
// scripted driver: a linked query that reads a spatial function or tests a
// spatial predicate goes through the extension's query procedure, with the
// whole text as one literal; any other query goes as it stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

TEST(ServerQv, SpatialQueriesGoThroughTheQueryProcedure) {
    struct QvCase {
        const char* name;
        const char* query;
        const char* sent;  // the exec line of the rows' statement
    } const cases[] = {
        {"a spatial function in lower case", "select id, jq_astext(g) from shop",
         "exec sp_spatial_query 'SELECT id, jq_astext(g) FROM shop'"},
        {"a predicate after an opening bracket, its name going on",
         "select id from shop where (st_withinx(g, 'O''Hare'))",
         "exec sp_spatial_query 'SELECT id FROM shop WHERE (st_withinx(g, ''O''''Hare''))'"},
        {"a plain query", "select id from shop where name = 'st_within'",
         "SELECT id FROM shop WHERE name = 'st_within'"},
    };
    for (const QvCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/qv.script";
        std::string log = options.workDir + "/qv.log";
        ASSERT_TRUE(
            WriteTextFile(script, "kind Microsoft SQL Server\nlog " + log +
                                      "\non select count(*) from sysobjects*\ncolumns n:integer\nrow 1\n"
                                      "on exec sp_spatial_query 'select JQ_Version*\ncolumns "
                                      "v:char:20\nrow 4.5.5\n"
                                      "on *shop*\ncolumns id:integer\nrow 1\n"));
        RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                        "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                                        "\")\nServer c Link Table \"" + k.query + "\" Into shops\n",
                                    options);
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        std::string sent = ReadTextFile(log);
        EXPECT_NE(sent.find("exec " + std::string(k.sent) + "\n"), std::string::npos) << sent;
        // Only the spatial ones are wrapped.
        EXPECT_EQ(sent.find("exec sp_spatial_query 'SELECT") != std::string::npos,
                  std::string(k.sent).rfind("exec", 0) == 0)
            << sent;
    }
}

// A linked table on SQL Server with the extension whose key is an identity
// column: the column is read-only, so a new row goes in without it, the
// server numbers it and the row takes the largest key from the server;
// another key is written as it stands.
TEST(ServerQv, IdentityKeyIsLeftToTheServer) {
    struct IdentityCase {
        const char* name;
        const char* typeName;  // what sp_columns says of the key
        const char* insert;    // the INSERT sent
        bool keyAsked;         // the new row's key read back from the server
    } const cases[] = {
        {"identity key", "int identity", "exec INSERT INTO \"SHOP\" (\"name\") VALUES ('New')", true},
        {"plain key", "int", "exec INSERT INTO \"SHOP\" (\"id\", \"name\") VALUES (5, 'New')", false},
    };
    for (const IdentityCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/qv.script";
        std::string log = options.workDir + "/qv.log";
        ASSERT_TRUE(WriteTextFile(
            script, "kind Microsoft SQL Server\nquote \"\nuser dbo\nlog " + log +
                        "\nkey shop id\n"
                        "on select count(*) from sysobjects*\ncolumns n:integer\nrow 1\n"
                        "on exec sp_spatial_query 'select JQ_Version*\ncolumns v:char:20\nrow 4.5.5\n"
                        "on sp_columns SHOP*\ncolumns q:char:20,o:char:20,t:char:20,c:char:20,d:integer,"
                        "type_name:char:30\nrow db|dbo|shop|id|4|" +
                        k.typeName +
                        "\n"
                        "on SELECT \"id\"*\ncolumns id:integer\n"
                        "on SELECT MAX(*\ncolumns m:integer\nrow 2\n"
                        "on select id, name from shop*\ncolumns id:integer, name:char:20\nrow 1|Oslo\n"));
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) +
                              "Server Link Table \"select id, name from shop\" Using \"FILE=" + script +
                              "\" Toolkit \"SCRIPT\" Into shops\n"
                              "Insert Into shops (id, name) Values (5, \"New\")\n"
                              "Commit Table shops\n"
                              "Fetch Rec 2 From shops\nPrint \"key \" + shops.id\n",
                          options);
        EXPECT_TRUE(r.Succeeded()) << r.Describe() << ReadTextFile(log);
        const std::string sent = ReadTextFile(log);
        EXPECT_NE(sent.find("exec sp_columns SHOP , ,@column_name = id\n"), std::string::npos) << sent;
        EXPECT_NE(sent.find(std::string(k.insert) + "\n"), std::string::npos) << sent;
        const std::size_t asked = sent.find("exec SELECT MAX(\"id\") FROM \"SHOP\"\n");
        EXPECT_EQ(asked != std::string::npos, k.keyAsked) << sent;
        EXPECT_EQ(r.out, k.keyAsked ? "key 2\n" : "key 5\n") << r.Describe();
    }
}

namespace {

// The extension's own blob of a geometry: its length, then the geometry in
// well-known binary (a point here), as hexadecimal for the script.
std::string QvPointBlob(double x, double y, std::uint32_t claimed = 21) {
    std::vector<unsigned char> b;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>((claimed >> (8 * i)) & 0xFF));
    b.push_back(1);
    for (unsigned char c : {1, 0, 0, 0}) b.push_back(c);
    for (double v : {x, y}) {
        std::uint64_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>((u >> (8 * i)) & 0xFF));
    }
    std::string out = "x'";
    char two[3];
    for (unsigned char c : b) {
        std::snprintf(two, sizeof two, "%02X", c);
        out += two;
    }
    return out + "'";
}

}  // namespace

// A table of the extension on SQL Server (storage kind 14): its geometry
// column's blobs become the rows' objects, in the catalogue's style; a blob
// that claims more bytes than it has is named by its row's key.
TEST(ServerQv, GeometryBlobsBecomeObjects) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string script = options.workDir + "/qv.script";
    const std::string log = options.workDir + "/qv.log";
    ASSERT_TRUE(WriteTextFile(
        script, "kind Microsoft SQL Server\nquote \"\nuser dbo\nlog " + log +
                    "\nkey shop id\n"
                    "on select count(*) from sysobjects*\ncolumns n:integer\nrow 1\n"
                    "on exec sp_spatial_query 'select JQ_Version*\ncolumns v:char:20\nrow 4.5.5\n"
                    "on select \"SPATIALTYPE\"*\n"
                    "columns SPATIALTYPE:float, TABLENAME:char:64, OWNERNAME:char:64, SPATIALCOLUMN:char:64, "
                    "DB_X_LL:float, DB_Y_LL:float, DB_X_UR:float, DB_Y_UR:float, COORDINATESYSTEM:char:254, "
                    "SYMBOL:char:254, XCOLUMNNAME:char:64, YCOLUMNNAME:char:64\n"
                    "row 14.0 | shop | dbo | g | -180 | -90 | 180 | 90 | Earth Projection 1, 104 | "
                    "Symbol (34, 255, 9) | NO_COLUMN | NO_COLUMN\n"
                    "on *from shop*\ncolumns id:integer, g:binary:4000\n"
                    "row 1 | " +
                    QvPointBlob(10.5, 59.25) +
                    "\n"
                    "row 2 | " +
                    QvPointBlob(1, 2, 0x00FFFFFF) + "\n"));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Server Link Table \"select id, obj from shop\" Using \"FILE=" + script +
                                    "\" Toolkit \"SCRIPT\" Into shops\n"
                                    "Fetch Rec 1 From shops\n"
                                    "Print ObjectInfo(shops.obj, 1) + \" \" + CentroidX(shops.obj) + \",\" + "
                                    "CentroidY(shops.obj) + \" \" + Str$(ObjectInfo(shops.obj, 2))\n"
                                    "Fetch Rec 2 From shops\nPrint \"none \" + (Str$(shops.obj) = \"\")\n",
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe() << ReadTextFile(log);
    EXPECT_EQ(r.out, "5 10.5,59.25 Symbol (34, 255, 9)\nnone T\n") << r.Describe() << ReadTextFile(log);
    EXPECT_NE(r.err.find("The object of the row with key 2 of table shops cannot be read"), std::string::npos)
        << r.Describe();
}
