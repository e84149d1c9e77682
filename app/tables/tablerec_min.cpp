// The least of the open-table records and engine services (see the header).
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/dbflayer.h"
#include "tables/hooks.h"
#include "tables/idfile.h"
#include "tables/indexfile.h"
#include "tables/indexref.h"
#include "tables/observe.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"

namespace {
// Unsigned, so it wraps to 0 after the largest value; compare two readings for equality, not for
// order.
std::uint32_t gChangeCounter = 0;
// Holds statements in order of arrival, but only those queued while no queueStatement hook is
// installed.
std::vector<std::string> gQueued;
}  // namespace

std::uint32_t TableChangeCounter() {
    return gChangeCounter;
}
// Returns the value after the increment, so the first bump in a process gives 1.
std::uint32_t TableChangeCounterBump() {
    return ++gChangeCounter;
}

FileHandle BaseTableDefinitionFile(const BaseTableRec* b) {
    return b ? b->definition : 0;
}

void TableSetEditStamp(BaseTableRec* b, std::int32_t value) {
    b->version = b->readEntireVersion = b->editVersion = value;
}

Flag16 SaveTableDefinition(BaseTableRec* baseTable) {
    return WriteTableDefinition(baseTable, nullptr, nullptr);
}

// The return value says whether both files could be examined; the answer goes to newer, which is
// left untouched on failure. Equal modification times count as not newer, and st_mtime is in whole
// seconds.
Flag16 FileNewer(const char* dataPath, const char* indexPath, int* newer) {
    struct stat a {
    }, b{};
    if (PathStat(dataPath, &a) != 0) {
        ReportError(kSevError, kMsgFileExamineFailed, dataPath);
        return 0;
    }
    if (PathStat(indexPath, &b) != 0) {
        ReportError(kSevError, kMsgFileExamineFailed, indexPath);
        return 0;
    }
    *newer = b.st_mtime < a.st_mtime;
    return 1;
}

// Access 1 opens for reading and every other value for update. The record is filled in only after
// the layer has opened, so a failure leaves f as it was.
Flag16 DbfFileOpen(BaseFileRec* f, int access, std::uint32_t* changed) {
    DbfLayerHandle* h = nullptr;
    int fileAccess = access == 1 ? kFileAccessRead : kFileAccessUpdate;
    if (DbfLayerOpen(f->data, &h, fileAccess, changed) != kDbfOk) return 0;
    f->block.dbf.layer = h;
    f->rowCount = h->recordCount;
    return 1;
}

Flag16 DbfFileClose(BaseFileRec* f) {
    DbfLayerHandle* h = f->block.dbf.layer;
    // A file with no layer handle counts as closed, so closing twice succeeds.
    if (!h) return 1;
    bool kept = false;
    if (DbfLayerClose(h, &kept) != kDbfOk) {
        // Records that could not be written stay with the open handle.
        if (!kept) f->block.dbf.layer = nullptr;
        ReportError(kSevError, kMsgDataFileWriteBack);
        return 0;
    }
    f->block.dbf.layer = nullptr;
    return 1;
}

// Clamps the value to what fits the width, rounds it to the decimals and pads on the left. With
// width 6 and 2 decimals the limits are 1000 and -100 and the unit is 0.01, so 1234.5 becomes
// 999.99 and -250 becomes -99.99; the negative limit is a power lower because the sign takes a
// place.
void NumberToFixedField(char* buffer, int width, int d, double value) {
    double unit;
    if (d > 0) {
        double upper = std::pow(10.0, width - d - 1);
        double lower = -std::pow(10.0, width - d - 2);
        unit = std::pow(10.0, -d);
        // A double carries about 15 to 16 significant digits, so in wide fields the last decimal
        // is too small to move the limit. With width 20 and 2 decimals the limit is 1e17 and the
        // unit 100; subtracting 0.01 would leave 1e17 itself, one digit too long.
        if (width - 1 > 15) unit = std::pow(10.0, width - 16 - d);
        if (value >= upper) value = upper - unit;
        if (value <= lower) value = lower + unit;
        value = RoundToStep(value, std::pow(10.0, -d));
    } else {
        // Negative decimals are treated as none. With no decimal point to hold, width 5 has limits
        // 100000 and -10000, so 123456 becomes 99999.
        d = 0;
        double upper = std::pow(10.0, width);
        double lower = -std::pow(10.0, width - 1);
        unit = width > 15 ? std::pow(10.0, width - 15) : 1.0;
        if (value >= upper) value = upper - unit;
        if (value <= lower) value = lower + unit;
        value = RoundToStep(value, 1.0);
    }
    char text[512];
    std::snprintf(text, sizeof text, "%*.*f", width, d, value);
    std::size_t n = std::strlen(text);
    // Keeps the copy and its terminator within the width + 1 bytes the caller provides.
    if (n > static_cast<std::size_t>(width)) n = width;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

Flag16 BaseTableMayChange(const BaseTableRec* b) {
    if (!b) return 0;
    // 255 means wholly read-only and bit 0 protects the rows. Bit 1 alone, which protects objects,
    // does not refuse here: a value of 2 passes, 3 does not.
    if (b->readOnly == 255 || (b->readOnly & 1)) return 0;
    if (b->owner && b->owner->lockFlag) return 0;
    return 1;
}

// An installed hook receives the pointer as it is, null included; without one the text is copied
// and null becomes an empty string.
void TableQueueStatement(const char* text) {
    if (TablesUp().queueStatement)
        TablesUp().queueStatement(text);
    else
        gQueued.emplace_back(text ? text : "");
}
void TableQueueAliasStatement(const char* verb, const char* alias) {
    if (!alias || !alias[0]) return;
    // Bytes from 0x80 up pass, so names with non-ASCII letters are accepted. A space, quote or
    // semicolon makes the whole call return without queuing or reporting anything.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(alias); *p; ++p) {
        bool plain = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ||
                     *p >= 0x80 || std::strchr("_#~$@%!&", *p) != nullptr;
        if (!plain) return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s %s", verb, alias);
    TableQueueStatement(text);
}

void TableNotifyLayers(TableRec* table, std::int32_t a, std::int32_t b) {
    TableTell(&TableObserverOps::rowsChanged, table, a, b);
}
// Without a hook no row counts as selected.
Flag16 TableSelectionHasRow(TableRec* table, std::int32_t row) {
    return TablesUp().selectionHasRow ? TablesUp().selectionHasRow(table, row) : 0;
}
void TableUpdateMenus() {
    TableTell(&TableObserverOps::menusChanged);
}
const char* TableSelectionAlias() {
    return TablesUp().selectionAlias ? TablesUp().selectionAlias() : nullptr;
}
Flag16 TableSelectionByName(char* name) {
    return TablesUp().selectionByName ? TablesUp().selectionByName(name) : 0;
}
// Without a hook this reports success, unlike the selection queries, which answer 0 or null.
Flag16 TableColumnListBuild(ColumnDesc* columns, int count) {
    return TablesUp().columnListBuild ? TablesUp().columnListBuild(columns, count) : 1;
}
int TableQueuedStatementCount() {
    return static_cast<int>(gQueued.size());
}
// The pointer belongs to the queue and holds only until the next statement is queued there or the
// queue is cleared, as growth may move the strings.
const char* TableQueuedStatement(int index) {
    return index >= 0 && index < static_cast<int>(gQueued.size()) ? gQueued[index].c_str() : nullptr;
}
void TableQueuedStatementsClear() {
    gQueued.clear();
}

void BaseTableMinFree(BaseTableRec* b) {
    if (!b) return;
    // Index blocks hang off the column array, so they must go before ColumnDescsFree; afterwards
    // there would be no way to reach them.
    for (int i = 0; b->columns && i < b->columnCount; ++i) {
        if (b->columns[i].index) {
            IndexColumnKeyFree(b->columns[i].index);
            std::free(b->columns[i].index);
        }
    }
    if (b->indexFile) {
        // Releases what the index file holds; the block itself is freed separately after it.
        IndexFileFree(b->indexFile);
        std::free(b->indexFile);
    }
    ColumnDescsFree(b->columns, b->columnCount);
    std::free(b);
}

TableRec* TableMinFind(const char* alias) {
    TableRec* t = nullptr;
    // The result of the lookup decides, so a failed search gives null whatever it left in t.
    return FindTableByNameEx(alias, nullptr, &t, 1) ? t : nullptr;
}

void TableFormatMessage(char* out, std::size_t size, MessageId id, const char* a, const char* b) {
    if (!out || size == 0) return;
    MessageFill(out, size, LoadResString(id), {a, b});
}

TableRec* TableMinFirst() {
    return TableUserListFirst();
}
