#pragma once
// Database files for the tests of the Access driver, laid out as a test
// wants them (each table on its own definition page and one data page, its
// records in the order given, counters as given, system tables flagged),
// with the records, definitions and header encoded by the product's writer
// (platform/mdb/jetpages.h): a layout of its own to read, the bytes the
// format has.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mdb/jetwrite.h"

// Field type codes as the database stores them.
enum : int {
    kJetBool = kMdbBoolean,
    kJetByte = kMdbByte,
    kJetInteger = kMdbInteger,
    kJetLong = kMdbLong,
    kJetCurrency = kMdbCurrency,
    kJetSingle = kMdbSingle,
    kJetDouble = kMdbDouble,
    kJetDate = kMdbDate,
    kJetText = kMdbText,
    kJetOle = kMdbLongBinary,
    kJetMemo = kMdbMemo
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

struct JetTable {
    std::string name;
    std::vector<JetColumn> columns;
    std::vector<std::vector<JetValue>> rows;
    std::vector<JetIndex> indexes;
    std::uint32_t flags = 0;  // the catalog's Flags (0x80000002 for system tables)
};

// Writes a whole database file (jetVersion 3 or 4); false when a row does not
// fit its page or the file cannot be written.
bool JetWriteDatabase(const std::string& path, int jetVersion, const std::vector<JetTable>& tables,
                      const std::string& password = "");

// A row for the fields of a table design, as the write fuzz target inserts
// it: texts for Text and Memo fields, small integers for the rest.
std::vector<MdbValue> JetSampleRow(const std::vector<JetField>& fields);
