// Server tables in the file dialogs: connections in the type list, the switch
// between file and table controls, owners and tables of a connection, the
// check of the table name on OK, and the record kept across runs.
#include "dialogs/filedlg_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/messages.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace {

// A fake server layer: two connections, the second with two owners.
SrvConnection* const kConnA = reinterpret_cast<SrvConnection*>(0x10);
// Both handles are made-up addresses that the fakes only compare or ignore; following one would
// crash.
SrvConnection* const kConnB = reinterpret_cast<SrvConnection*>(0x20);
// The answers the fake services give, plus a trace of what they were asked. Tests change these
// fields between calls to steer the next answer.
struct Fake {
    std::vector<SrvDataSource> sources;
    std::map<std::string, std::vector<std::string>> tables;  // by owner
    std::vector<SrvOwner> owners;                            // of B
    std::vector<std::string> existing;                       // tables the server has but does not list
    bool knownKind = true;
    bool spatial = false;
    bool connectOpens = false;
    std::int32_t refreshTo = 0;
    std::string lastOwnerAsked;
    int tableCalls = 0;
};
// The services are plain function pointers without a context argument, so they reach the current
// fixture's data through this pointer. It is valid only between SetUp and TearDown.
Fake* gFake = nullptr;

Flag16 FakeSources(std::vector<SrvDataSource>* out) {
    *out = gFake->sources;
    return 1;
}
Flag16 FakeOwners(SrvConnection* c, std::vector<SrvOwner>* out) {
    // The list is emptied first, so connection A reports success with no owners at all, which is
    // the case of a server without owners.
    out->clear();
    if (c == kConnB) *out = gFake->owners;
    return 1;
}
Flag16 FakeTables(SrvConnection*, const char* owner, std::int32_t, std::int32_t,
                  std::vector<std::string>* out) {
    // Notes the owner and counts the call before answering, so tests can tell whether the server
    // was asked and for whom. An owner not in the map yields an empty list and still succeeds.
    gFake->lastOwnerAsked = owner;
    ++gFake->tableCalls;
    *out = gFake->tables[owner];
    return 1;
}
Flag16 FakeKnown(SrvConnection*) {
    return gFake->knownKind;
}
Flag16 FakeSpatial(SrvConnection*) {
    return gFake->spatial;
}
Flag16 FakeExists(SrvConnection*, const char*, const char* table) {
    // The comparison is exact, so a name differing only in case does not count as existing here.
    for (const std::string& t : gFake->existing)
        if (t == table) return 1;
    return 0;
}
Flag16 FakeConnect() {
    if (!gFake->connectOpens) return 0;
    // The new source reuses connection B's handle and therefore gets B's owners; only its label
    // tells it apart.
    gFake->sources.push_back({kConnB, "Added", "", "", ""});
    return 1;
}
Flag16 FakeRefresh(std::int32_t* listing) {
    // Returns 0 when the caller's value already matches, meaning nothing changed and no new
    // listing is due.
    if (gFake->refreshTo == *listing) return 0;
    *listing = gFake->refreshTo;
    return 1;
}

struct ServerDlg : ::testing::Test {
    Fake fake;
    FileDlgServerState state;
    ServerCallerRec caller;
    // The open-table record is shared by the whole process, so it is cleared both here and in
    // TearDown; a label left by one test would otherwise be offered in the next.
    void SetUp() override {
        gFake = &fake;
        *SrvOpenTableRecord() = OpenServerTableRec{};
        fake.sources = {{kConnA, "Sales", "DSN=sales", "/srv/data/sales.db", "odbc"},
                        {kConnB, "Parcels", "DSN=parcels", "", "odbc"}};
        fake.tables[""] = {"Roads", "Rivers"};
        fake.tables["gis"] = {"Lots", "Owners"};
        fake.tables["public"] = {"Streets"};
        // The flag marks the default owner. It sits on the second entry, so a dialog that simply
        // took the first owner would fail the tests.
        fake.owners = {{"public", false}, {"gis", true}};
        state.services.listDataSources = FakeSources;
        state.services.listOwners = FakeOwners;
        state.services.listTables = FakeTables;
        state.services.isKnownKind = FakeKnown;
        state.services.isSpatial = FakeSpatial;
        state.services.tableExists = FakeExists;
        state.services.connect = FakeConnect;
        state.services.refresh = FakeRefresh;
        // Two file entries come first, so with both sorts shown Sales has index 2 and Parcels
        // index 3.
        state.controls.typeList = {"Native tables", "dBase"};
        FrameBoxLogReset();
    }
    void TearDown() override {
        *SrvOpenTableRecord() = OpenServerTableRec{};
        gFake = nullptr;
    }
    void Begin(int save, std::int32_t flags = kFileDlgServerEntries, FileKind kind = 1) {
        FileDlgServerBegin(&state, flags, save, kind, &caller);
    }
};

TEST_F(ServerDlg, ConnectionsFollowTheFileEntriesOrReplaceThemWithOnlyServers) {
    Begin(0);
    ASSERT_TRUE(state.enabled);
    EXPECT_EQ(state.firstServerEntry, 2);
    EXPECT_EQ(state.controls.typeList,
              (std::vector<std::string>{"Native tables", "dBase", "Sales", "Parcels"}));
    EXPECT_FALSE(state.serverMode);  // mode 0 selects nothing

    FileDlgServerState only;
    only.services = state.services;
    only.controls.typeList = {"Native tables", "dBase"};
    FileDlgServerBegin(&only, kFileDlgServersOnly, 0, 1, &caller);
    // With only servers wanted, the file entries are removed and connections start at index 0.
    EXPECT_EQ(only.firstServerEntry, 0);
    EXPECT_EQ(only.controls.typeList, (std::vector<std::string>{"Sales", "Parcels"}));
}

TEST_F(ServerDlg, NoServerEntriesWithoutTheFlagsOrTheTemplateItems) {
    Begin(0, 0);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.controls.typeList.size(), 2u);
    FileDlgServerState missing;
    missing.services = state.services;
    // Stands for a dialog template without the server controls. Server support must stay off then,
    // even though the flag asks for it, and without a message box.
    missing.controls.present = false;
    FileDlgServerBegin(&missing, kFileDlgServerEntries, 0, 1, &caller);
    EXPECT_FALSE(missing.enabled);
    EXPECT_EQ(FileDlgServerTypeChange(&missing, 0), 0);
    EXPECT_EQ(FrameBoxLog()->count, 0);
}

TEST_F(ServerDlg, WithoutAServerDriverNoConnectionIsOffered) {
    FileDlgServerState plain;  // the server layer's own services
    plain.controls.typeList = {"Native tables"};
    FileDlgServerBegin(&plain, kFileDlgServersOnly, 0, kFileKindServerTable, &caller);
    EXPECT_TRUE(plain.controls.typeList.empty());
    EXPECT_FALSE(plain.serverMode);
    ServerConnectPressed(&plain);
    EXPECT_TRUE(plain.controls.typeList.empty());
    EXPECT_EQ(FileDlgServerEnd(&plain), 1);
}

TEST_F(ServerDlg, SwitchingCopiesNamesBetweenTheFileAndTableFields) {
    Begin(1);
    state.controls.fileName = "/data/maps/roads.tab";
    // Index 2 is Sales. Folder and extension are dropped on the way into the table field, so
    // "/data/maps/roads.tab" becomes "roads".
    ASSERT_EQ(FileDlgServerTypeChange(&state, 2), 1);
    EXPECT_TRUE(state.serverMode);
    EXPECT_TRUE(state.controls.serverShown);
    EXPECT_FALSE(state.controls.fileShown);
    EXPECT_FALSE(state.controls.placesEnabled);
    EXPECT_EQ(state.controls.tableName, "roads");
    EXPECT_EQ(state.kind, kFileKindServerTable);
    // Sales has a database path to show; Parcels, whose path is empty, hides this text in the
    // owners test.
    EXPECT_TRUE(state.controls.databaseShown);
    EXPECT_STREQ(SrvOpenTableRecord()->label, "Sales");
    EXPECT_STREQ(SrvOpenTableRecord()->driverName, "odbc");

    state.controls.tableName = "parcels";
    // A return of 0 means a file entry was chosen. The table name then moves back to the file
    // field, without the earlier folder or extension.
    EXPECT_EQ(FileDlgServerTypeChange(&state, 0), 0);
    EXPECT_FALSE(state.serverMode);
    EXPECT_TRUE(state.controls.fileShown);
    EXPECT_TRUE(state.controls.placesEnabled);
    EXPECT_EQ(state.controls.fileName, "parcels");
}

TEST_F(ServerDlg, OwnersSelectTheDefaultAndListItsTables) {
    Begin(0);
    state.controls.typeSel = 3;
    FileDlgServerTypeChange(&state, 3);
    EXPECT_EQ(state.controls.ownerCombo, (std::vector<std::string>{"public", "gis"}));
    // Index 1 is "gis", the owner flagged as default, so its tables are listed and not those of
    // "public".
    EXPECT_EQ(state.controls.ownerSel, 1);
    EXPECT_TRUE(state.controls.ownerEnabled);
    EXPECT_STREQ(SrvOpenTableRecord()->owner, "gis");
    EXPECT_EQ(state.controls.tableList, (std::vector<std::string>{"Lots", "Owners"}));
    EXPECT_FALSE(state.controls.databaseShown);  // no database text

    // A connection without owners lists its tables under an empty owner.
    state.controls.typeSel = 2;
    FileDlgServerTypeChange(&state, 2);
    EXPECT_FALSE(state.controls.ownerEnabled);
    EXPECT_EQ(fake.lastOwnerAsked, "");
    EXPECT_EQ(state.controls.tableList, (std::vector<std::string>{"Roads", "Rivers"}));

    // In the save dialog the owner cannot be changed.
    FileDlgServerState save;
    save.services = state.services;
    FileDlgServerBegin(&save, kFileDlgServersOnly, 1, 1, &caller);
    // This list holds servers only, so index 1 is Parcels, the connection that does have owners. A
    // disabled owner box thus comes from saving, not from a lack of owners.
    save.controls.typeSel = 1;
    FileDlgServerTypeChange(&save, 1);
    EXPECT_FALSE(save.controls.ownerEnabled);
}

TEST_F(ServerDlg, TheLastConnectionAndTableAreOfferedAgain) {
    StrCopyBounded(SrvOpenTableRecord()->label, "Sales", kSrvLabelSize);
    StrCopyBounded(SrvOpenTableRecord()->table, "Rivers", kSrvNameSize);
    std::vector<std::string> wanted = {"stale"};
    caller.tables = &wanted;
    // The caller's list is empty when the dialog begins, so the server's own tables are shown.
    // Among Roads and Rivers, the remembered "Rivers" has index 1.
    wanted.clear();
    Begin(0, kFileDlgServerEntries, kFileKindServerTable);
    EXPECT_EQ(state.controls.typeSel, 2);
    EXPECT_TRUE(state.serverMode);
    EXPECT_EQ(state.controls.tableSel, 1);
    EXPECT_EQ(state.controls.tableName, "Rivers");
    EXPECT_TRUE(state.controls.tableNameFocused);

    // A label no longer open: the first entry, and no table.
    FileDlgServerEnd(&state);
    // No source carries this label, so the dialog falls back to entry 0, which is a file entry and
    // leaves server mode off.
    StrCopyBounded(SrvOpenTableRecord()->label, "Gone", kSrvLabelSize);
    FileDlgServerState again;
    again.services = state.services;
    again.controls.typeList = {"Native tables"};
    FileDlgServerBegin(&again, kFileDlgServerEntries, 0, kFileKindServerTable, &caller);
    EXPECT_EQ(again.controls.typeSel, 0);
    EXPECT_FALSE(again.serverMode);
}

// One press of OK: the dialog kind, the typed name, what the server reports, and the expected
// outcome.
struct ChooseCase {
    int save;
    const char* typed;
    bool knownKind, hasSource, spatial;
    Flag16 accepted;
    MessageId message;  // 0: no box
};

TEST_F(ServerDlg, TheTableNameIsCheckedOnOk) {
    // On the server but not in its listing, so only the separate existence query can find it.
    fake.existing = {"Hidden"};
    // The listed tables are Roads and Rivers. Opening needs a listed name; saving needs one that
    // is neither listed nor existing, then a known server kind, and a spatial server if there is a
    // source table. Both ignore case against the list, so "ROADS" opens but cannot be saved. The
    // last row shows that an empty name is refused silently, before the unknown kind could bring
    // up a box.
    const ChooseCase cases[] = {
        {0, "Roads", true, false, false, 1, 0},
        {0, "ROADS", true, false, false, 1, 0},  // open ignores case
        {0, "Lakes", true, false, false, 0, kMsgServerTableNotFound},
        {0, "", true, false, false, 0, 0},
        {1, "ROADS", true, false, false, 0, kMsgServerTableListed},
        {1, "Hidden", true, false, false, 0, kMsgServerTableExists},
        {1, "Lakes", true, false, false, 1, 0},
        {1, "Lakes", false, false, false, 0, kMsgServerKindUnknown},
        {1, "Lakes", true, true, false, 0, kMsgServerNotSpatial},
        {1, "Lakes", true, true, true, 1, 0},
        {1, "", false, false, false, 0, 0},
    };
    for (const ChooseCase& c : cases) {
        SCOPED_TRACE(std::string(c.save ? "save " : "open ") + c.typed);
        *SrvOpenTableRecord() = OpenServerTableRec{};
        // Set before the dialog begins, since the fake services read these values whenever they
        // are called.
        fake.knownKind = c.knownKind;
        fake.spatial = c.spatial;
        std::vector<std::string> back;
        ServerCallerRec rec;
        rec.tables = &back;
        rec.checkHasSourceTable = c.hasSource;
        FileDlgServerState s;
        s.services = state.services;
        FileDlgServerBegin(&s, kFileDlgServersOnly, c.save, 1, &rec);
        s.controls.typeSel = 0;
        FileDlgServerTypeChange(&s, 0);
        s.controls.tableName = c.typed;
        // Cleared right before the choice, so the count below covers only boxes raised by
        // ServerTableChoose.
        FrameBoxLogReset();
        EXPECT_EQ(ServerTableChoose(&s), c.accepted);
        EXPECT_EQ(FrameBoxLog()->count, c.message ? 1 : 0);
        if (c.message) {
            std::string expected = MessageFill(LoadResString(c.message), {c.typed});
            // Searches within the box text instead of comparing it whole, so any wording around
            // the message does not matter.
            EXPECT_NE(std::string(FrameBoxLog()->lastText).find(expected), std::string::npos);
        }
        if (c.accepted) {
            // An accepted choice hands the caller the full list of tables, not just the chosen
            // one, and the end result is 2. The name is kept as typed, so "ROADS" stays in
            // capitals.
            EXPECT_EQ(back, (std::vector<std::string>{"Roads", "Rivers"}));
            EXPECT_EQ(FileDlgServerEnd(&s), 2);
            EXPECT_STREQ(rec.record.table, c.typed);
            EXPECT_STREQ(rec.record.label, "Sales");
        } else {
            // A refused choice leaves the caller's list untouched, and ending the dialog then
            // counts as cancelled, with result 1.
            EXPECT_TRUE(back.empty());
            EXPECT_EQ(FileDlgServerEnd(&s), 1);
        }
    }
}

TEST_F(ServerDlg, ARunWithoutAChoiceRestoresTheRecord) {
    StrCopyBounded(SrvOpenTableRecord()->label, "Parcels", kSrvLabelSize);
    StrCopyBounded(SrvOpenTableRecord()->table, "Lots", kSrvNameSize);
    Begin(0);
    state.controls.typeSel = 2;
    FileDlgServerTypeChange(&state, 2);
    // Switching connections writes to the shared record at once, while the dialog is still open.
    // That is why ending without a choice has to put the earlier label and table back.
    EXPECT_STREQ(SrvOpenTableRecord()->label, "Sales");
    EXPECT_EQ(FileDlgServerEnd(&state), 1);
    EXPECT_STREQ(SrvOpenTableRecord()->label, "Parcels");
    EXPECT_STREQ(SrvOpenTableRecord()->table, "Lots");
    // The caller's own record is filled only by an accepted choice.
    EXPECT_EQ(caller.record.label[0], '\0');
}

TEST_F(ServerDlg, TheCallersTablesAreShownInsteadOfTheServers) {
    std::vector<std::string> given = {"Mine", "Yours"};
    caller.tables = &given;
    Begin(0, kFileDlgServersOnly);
    state.controls.typeSel = 0;
    FileDlgServerTypeChange(&state, 0);
    // A non-empty list from the caller replaces the server's, so the server is not asked for
    // tables at all.
    EXPECT_EQ(fake.tableCalls, 0);
    EXPECT_EQ(state.controls.tableList, given);
    ServerTableSelected(&state, 1);
    EXPECT_EQ(state.controls.tableName, "Yours");
    // A double click does not choose by itself; it posts OK, so the name passes through the same
    // check as a pressed button.
    ServerTableDoubleClick(&state);
    EXPECT_TRUE(state.controls.okPosted);
}

TEST_F(ServerDlg, ConnectSelectsTheNewConnectionAndRefreshListsAgain) {
    Begin(0);
    ServerConnectPressed(&state);  // nothing opened
    EXPECT_EQ(state.controls.typeList.size(), 4u);
    EXPECT_TRUE(state.controls.typeListFocused);
    fake.connectOpens = true;
    ServerConnectPressed(&state);
    EXPECT_EQ(state.controls.typeList.size(), 5u);
    // Two file entries and three connections put the new one at index 4, the last.
    EXPECT_EQ(state.controls.typeSel, 4);
    EXPECT_TRUE(state.serverMode);
    EXPECT_STREQ(SrvOpenTableRecord()->label, "Added");

    // Counted after connecting, since selecting the new connection has already listed its tables.
    int calls = fake.tableCalls;
    ServerRefreshPressed(&state);  // the value did not change
    EXPECT_EQ(fake.tableCalls, calls);
    // The fake now reports a value different from the one the dialog holds, so the refresh counts
    // as a change: one more listing, and the new value is kept.
    fake.refreshTo = 3;
    ServerRefreshPressed(&state);
    EXPECT_EQ(fake.tableCalls, calls + 1);
    EXPECT_EQ(state.listing, 3);
}

TEST(ServerDlgText, DatabaseTextIsShortenedAsAPath) {
    EXPECT_EQ(ServerCompactText("/srv/a.db", 48), "/srv/a.db");
    std::string longPath = "/home/user/projects/regional/databases/2026/sales.db";
    // A text within the limit is returned whole. This one is longer than 30, so the middle gives
    // way to "..." while the file name at the end survives.
    std::string s = ServerCompactText(longPath.c_str(), 30);
    EXPECT_EQ(s.size(), 30u);
    EXPECT_EQ(s.substr(s.size() - 9), "/sales.db");
    EXPECT_NE(s.find("..."), std::string::npos);
    // Without a slash there is no file name to keep, so the end is cut: 7 letters and 3 dots fill
    // the limit of 10.
    EXPECT_EQ(ServerCompactText(std::string(60, 'x').c_str(), 10), std::string(7, 'x') + "...");
}

TEST(ServerDlgText, ALongTypeListDropsDownFurther) {
    FileDlgServerState s;
    // Eight entries are enough for the list to drop down to 10 rows.
    s.controls.typeList = std::vector<std::string>(8, "t");
    ASSERT_TRUE(ServerControlsCreate(&s));
    EXPECT_EQ(s.controls.typeDropCount, 10);
    EXPECT_FALSE(s.controls.connectTip.empty());
}

}  // namespace
