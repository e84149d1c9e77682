// Test helpers over the table engine (linked by tests at the table layer and above).
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"

TableRec* OrvTestFindTable(const char* alias) {
    TableRec* t = nullptr;
    return FindTableByNameEx(alias, nullptr, &t, 1) ? t : nullptr;
}
