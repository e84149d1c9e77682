// The database dialogs' shared state and the query text built from the
// columns and conditions picked in them.
#include "remotedb/srvwork.h"

#include <cstring>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "platform/srv/srvabi.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvsql.h"
#include "res/msgids.h"

namespace {

// Holds one module-wide record of the server table in work and turns the picks made on it into a
// SELECT statement. Setting a table resets the record, loading then fills the column list from the
// server, the choosing methods mark entries in it, and building writes the query from the marks
// and the condition rows. The chosen list holds indexes into the column list, so the two must be
// cleared together. The access takes no lock, so callers must not use the record from several
// threads at once.
SrvWorkState gSrvWork;

// One entry for each condition row, so its length must follow the rows array and the loop in
// SrvWhereRowsReset.
const int kWhereFirstControls[4] = {8, 13, 18, 23};

bool SrvWorkIsCharType(std::uint8_t type) {
    return type == 1 || type == 16;
}

// The number of quote characters at the start (or end) of a value, run by run.
int SrvQuoteRun(const std::string& value, char quote, bool atEnd) {
    int run = 0;
    if (!atEnd) {
        for (char c : value) {
            if (c != quote) break;
            ++run;
        }
    } else {
        for (auto it = value.rbegin(); it != value.rend() && *it == quote; ++it) ++run;
    }
    return run;
}

}  // namespace

SrvWorkState* SrvWork() {
    return &gSrvWork;
}

void SrvWorkSetConnection(SrvConnection* connection) {
    // The same connection again returns early, so a qualifier set since then by SrvWorkSetTable is
    // not put back to the connection's database.
    if (gSrvWork.connection == connection) return;
    gSrvWork.connection = connection;
    gSrvWork.connectText = connection ? connection->connectString : "";
    gSrvWork.qualifier = connection ? connection->database : "";
    gSrvWork.driverName = connection ? connection->driverName : "";
}

void SrvWorkSetTable(SrvConnection* connection, const char* qualifier, const char* owner, const char* table) {
    // The reset comes first, so the link made from the old connection is freed before that
    // connection is replaced. It runs on every call, even for the table already set.
    SrvOpenDialogReset();
    SrvWorkSetConnection(connection);
    // Must follow SrvWorkSetConnection, which may just have put the connection's database here. A
    // null qualifier leaves an empty name, not that default.
    gSrvWork.qualifier = qualifier ? qualifier : "";
    gSrvWork.owner = owner ? owner : "";
    gSrvWork.table = table ? table : "";
}

void SrvWhereRowsReset() {
    for (int i = 0; i < 4; ++i) {
        gSrvWork.rows[i] = SrvWhereRow{};
        gSrvWork.rows[i].firstControl = kWhereFirstControls[i];
    }
}

// The loaded names and the condition rows go too, as both refer to the column list. The table
// names, the link and the query text stay.
void SrvWorkFreeLists() {
    gSrvWork.columns.clear();
    gSrvWork.chosen.clear();
    gSrvWork.loaded = false;
    gSrvWork.loadedQualifier.clear();
    gSrvWork.loadedOwner.clear();
    gSrvWork.loadedTable.clear();
    SrvWhereRowsReset();
}

void SrvOpenDialogReset() {
    if (gSrvWork.link) {
        SrvLinkSetSpatialInfo(gSrvWork.link, nullptr);
        SrvLinkFree(gSrvWork.link);
        gSrvWork.link = nullptr;
    }
    SrvWorkFreeLists();
    SrvQueryFree();
}

std::string SrvWorkTableText() {
    // Without a connection there are no naming rules to apply, so the bare table name is returned,
    // which may be empty.
    if (!gSrvWork.connection || gSrvWork.table.empty()) return gSrvWork.table;
    return SrvQualifiedNameText(gSrvWork.connection, gSrvWork.qualifier.c_str(), gSrvWork.owner.c_str(),
                                gSrvWork.table.c_str());
}

// Runs a begin, next, end iteration over the table's columns. It returns 1 with the list loaded,
// or 0 with the loaded flag false. When the loaded names still match, choices and condition rows
// are kept; force or a mismatch clears them and the query text.
Flag16 SrvLoadColumns(int force) {
    SrvWorkState& w = gSrvWork;
    if (force) SrvWorkFreeLists();
    if (!force && w.loaded && w.loadedQualifier == w.qualifier && w.loadedOwner == w.owner &&
        w.loadedTable == w.table)
        return 1;
    SrvWorkFreeLists();
    SrvQueryFree();
    if (!w.connection) return 0;
    const std::string text = SrvWorkTableText();
    if (!w.link) {
        w.link = SrvLinkNew(w.connection);
        if (!w.link) return 0;
    }
    if (!SrvLinkSetSpatialInfo(w.link, text.c_str())) return 0;
    SrvTableName name{};
    StrCopyBounded(name.qualifier, w.qualifier.c_str(), sizeof name.qualifier);
    StrCopyBounded(name.owner, w.owner.c_str(), sizeof name.owner);
    StrCopyBounded(name.table, w.table.c_str(), sizeof name.table);
    SrvIterState state{};
    SrvColumnRecord record{};
    if (!SrvIterColumns(w.connection, w.link, kSrvIterBegin, &name, &state, &record) && ErrCount()) return 0;
    w.link->columnSpecialKind = 0;
    for (;;) {
        // Cleared on each round so that no field of the previous column shows through.
        std::memset(&record, 0, sizeof record);
        if (!SrvIterColumns(w.connection, w.link, kSrvIterNext, &name, &state, &record)) break;
        SrvColumnEntry e;
        e.name = record.name;
        e.type = record.typeCode;
        e.specialKind = record.specialKind;
        // The kind of a special column arrives through the link, beside the record. Each handled
        // kind is set back to 0, or a plain column after it could be taken for special.
        const std::int16_t special = w.link->columnSpecialKind;
        if (special == 9 || special == 10) {
            // A geocoding result column stands for five texts.
            const std::string base = e.name;
            // A column ADDR gives ADDR.georesult, ADDR.match.address, ADDR.match.city,
            // ADDR.match.st and ADDR.match.zip, with type 1 so that conditions on them are quoted
            // as text.
            e.name = base + ".georesult";
            e.type = 1;
            w.columns.push_back(e);
            for (const char* part : {".match.address", ".match.city", ".match.st", ".match.zip"}) {
                SrvColumnEntry m;
                m.name = base + part;
                m.type = 1;
                w.columns.push_back(m);
            }
            w.link->columnSpecialKind = 0;
            continue;
        }
        if (special == 11) {
            e.type = 17;
            w.link->columnSpecialKind = 0;
        } else if (special != 0) {
            // Any other special kind refuses the whole table. The iteration is ended first so that
            // it is not left open.
            SrvIterColumns(w.connection, w.link, kSrvIterEnd, &name, &state, &record);
            w.columns.clear();
            return 0;
        }
        w.columns.push_back(e);
    }
    SrvChooseNone();
    // The loop stops whenever next gives 0, so the error count decides here whether the list is
    // complete. The names are recorded only afterwards, so a failed load is tried again on the
    // next call.
    if (!SrvIterColumns(w.connection, w.link, kSrvIterEnd, &name, &state, &record) || ErrCount()) {
        w.columns.clear();
        return 0;
    }
    w.loaded = true;
    w.loadedQualifier = w.qualifier;
    w.loadedOwner = w.owner;
    w.loadedTable = w.table;
    return 1;
}

// Marks and index list are cleared together, since SrvSetChosen relies on them agreeing. The query
// text stays; SrvChooseByName and SrvChooseAll drop it themselves.
void SrvChooseNone() {
    for (SrvColumnEntry& c : gSrvWork.columns) c.chosen = 0;
    gSrvWork.chosen.clear();
}

void SrvSetChosen(int flag, int index) {
    SrvWorkState& w = gSrvWork;
    if (index < 0 || index >= static_cast<int>(w.columns.size())) return;
    SrvColumnEntry& c = w.columns[static_cast<std::size_t>(index)];
    // An unchanged mark returns early, which keeps an index from entering the chosen list twice.
    if ((c.chosen != 0) == (flag != 0)) return;
    c.chosen = flag ? 1 : 0;
    if (flag) {
        // Appending keeps the order of picking, which becomes the order of the SELECT list:
        // picking column 2, then column 0, gives 2, 0.
        if (w.chosen.size() < w.columns.size()) w.chosen.push_back(index);
        return;
    }
    for (auto it = w.chosen.begin(); it != w.chosen.end(); ++it)
        if (*it == index) {
            w.chosen.erase(it);
            break;
        }
}

void SrvChooseByName(const char* name, int flag) {
    if (!name) return;
    for (std::size_t i = 0; i < gSrvWork.columns.size(); ++i)
        if (gSrvWork.columns[i].name == name) {
            SrvSetChosen(flag, static_cast<int>(i));
            SrvQueryFree();
            return;
        }
}

void SrvChooseAll(int flag) {
    // Starting from none puts the indexes in column order whatever was picked before: three
    // columns give 0, 1, 2. With flag 0 the loop changes nothing more.
    SrvChooseNone();
    for (std::size_t i = 0; i < gSrvWork.columns.size(); ++i) SrvSetChosen(flag, static_cast<int>(i));
    SrvQueryFree();
}

// An unknown name gives 0, and SrvBuildQuery then handles the row's value as a number.
std::uint8_t SrvColumnTypeByName(const char* name) {
    if (!name) return 0;
    for (const SrvColumnEntry& c : gSrvWork.columns)
        if (c.name == name) return c.type;
    return 0;
}

SrvColumnCounts SrvColumnClassCounts() {
    SrvColumnCounts n;
    for (const SrvColumnEntry& c : gSrvWork.columns) {
        // Type 8 counts here and in floats: one column of type 2 and one of type 8 give numeric 2
        // and floats 1.
        if (c.type == 2 || c.type == 3 || c.type == 4 || c.type == 8) ++n.numeric;
        if (c.type == 8) ++n.floats;
        if (SrvWorkIsCharType(c.type)) ++n.character;
    }
    return n;
}

void SrvQuerySet(const char* text) {
    gSrvWork.query = text ? text : "";
    // Set for null or empty text too, so this flag, not an empty string, tells whether there is a
    // query.
    gSrvWork.haveQuery = true;
}

void SrvQueryFree() {
    gSrvWork.query.clear();
    gSrvWork.haveQuery = false;
}

Flag16 SrvBuildQuery() {
    SrvWorkState& w = gSrvWork;
    SrvQueryFree();
    const std::string quote = w.connection ? w.connection->quote : "";
    // Column names go between the connection's identifier quotes, inner quotes doubled.
    auto quoted = [&](const std::string& name) { return SqlQuoteIdentifier(quote.c_str(), name.c_str()); };
    std::string q = "SELECT ";
    if (w.chosen.empty()) {
        q += LoadResString(kStrDbmsAllColumns);
    } else {
        for (std::size_t i = 0; i < w.chosen.size(); ++i) {
            if (i) q += ", ";
            // The index is used unchecked, so the column list must not change between choosing and
            // building.
            q += quoted(w.columns[static_cast<std::size_t>(w.chosen[i])].name);
        }
    }
    q += " FROM ";
    q += SrvWorkTableText();
    bool first = true;
    for (const SrvWhereRow& r : w.rows) {
        if (!r.active || r.column.empty() || r.op.empty()) continue;
        const std::uint8_t type = SrvColumnTypeByName(r.column.c_str());
        // The object column's condition names an area by its word: the map
        // window's or the selection's; "no condition" adds none.
        const bool object = type == kSrvTypeObject;
        if (object &&
            (r.op == LoadResString(kStrDbmsObjectAny) ||
             (r.value != LoadResString(kStrSqlMapWindow) && r.value != LoadResString(kStrSqlSelection))))
            continue;
        // Skipped rows leave first set, so the first row used gets WHERE and its own connector is
        // ignored. With row 0 inactive and rows 1 and 2 in use, row 2 joined by AND, the text is
        // WHERE (...) AND (...).
        q += first ? " WHERE " : " " + r.connector + " ";
        first = false;
        std::string value = r.value;
        if (object) {
            // The area word stands as it is.
        } else if (SrvWorkIsCharType(type)) {
            // A character value is always one SQL literal. One the user wrote
            // as a literal already (an odd run of quotes at each end) is read
            // as such first, so its quotes are not doubled twice.
            const bool opened = SrvQuoteRun(value, '\'', false) % 2 == 1;
            // The size test keeps a lone quote from counting as both the opening and the closing
            // one.
            const bool closed = value.size() > 1 && SrvQuoteRun(value, '\'', true) % 2 == 1;
            if (opened && closed) {
                std::string inner;
                // Drops the outer quotes and halves inner pairs: 'O''Brien' becomes O'Brien. The i
                // + 2 test keeps an inner quote from pairing with the closing one, so ''' gives a
                // single quote.
                for (std::size_t i = 1; i + 1 < value.size(); ++i) {
                    inner += value[i];
                    if (value[i] == '\'' && value[i + 1] == '\'' && i + 2 < value.size()) ++i;
                }
                value = inner;
            }
            value = SqlQuoteLiteral(value.c_str());
        } else if (value.find_first_not_of("0123456789.+-eE ") != std::string::npos || value.empty()) {
            // A number that is no number would change what the statement does.
            value = SqlQuoteLiteral(value.c_str());
        }
        q += "(" + quoted(r.column) + " " + r.op + " " + value + ")";
    }
    w.query = q;
    w.haveQuery = true;
    return 1;
}
