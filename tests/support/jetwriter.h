#pragma once
// A small writer of Jet 3 and Jet 4 database files for the tests of the
// Access driver: one page per table definition and one data page per table,
// so the tables are small (a few rows of a few columns). The layout is the
// documented page format that the database reader expects.
#include <cstdint>
#include <string>
#include <vector>

// Field type codes as the database stores them.
enum : int {
    kJetBool = 1,
    kJetByte = 2,
    kJetInteger = 3,
    kJetLong = 4,
    kJetCurrency = 5,
    kJetSingle = 6,
    kJetDouble = 7,
    kJetDate = 8,
    kJetText = 10,
    kJetOle = 11,
    kJetMemo = 12
};

struct JetColumn {
    std::string name;
    int type = kJetText;
    int size = 0;  // Text: characters
    bool autoIncrement = false;
};

// One value: null, or a number (integers, booleans, dates as OLE dates,
// currency as its decimal value), or a text (UTF-8) for Text and Memo.
struct JetValue {
    bool null = false;
    double number = 0;
    std::string text;
};
JetValue JetNull();
JetValue JetNumber(double number);
JetValue JetText(const std::string& text);

struct JetIndex {
    std::string name;
    int column = 0;  // the one field of the index
    bool unique = true;
    bool primary = false;
};

struct JetTable {
    std::string name;
    std::vector<JetColumn> columns;
    std::vector<std::vector<JetValue>> rows;
    std::vector<JetIndex> indexes;
    std::uint32_t flags = 0;  // the catalog's Flags (0x80000002 for system tables)
};

// Writes a whole database file (jetVersion 3 or 4); false when a row does not
// fit its page or the file cannot be written.
bool JetWriteDatabase(const std::string& path, int jetVersion, const std::vector<JetTable>& tables);
