// The delimited-text driver's operations: text tables read as streams, and
// new comma files, which are only written.
#include "core/charset.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"
#include "tables/textdriver.h"

namespace {

void TextInitBlock(int type, DriverBlock* block) {
    // Both driver tables below share this function, and the type decides: kDriverText starts with
    // a tab, any other type with a comma. TextApplyTypeOptions can replace all three values later.
    block->text.delimiter = type == kDriverText ? '\t' : ',';
    block->text.titles = 0;
    block->text.charset = SysCharset();
}

Flag16 TextCreate(BaseFileRec* f, ColumnDesc* columns) {
    // The order matters: the buffers and state of TextTableInit are set up only for a file that
    // TextTableCreate has made, and a failure of either gives 0.
    return TextTableCreate(f, columns) && TextTableInit(f, columns);
}

Flag16 TextReadStructure(BaseFileRec* f, const char*, ColumnDesc** columns) {
    return TextTableScanColumns(f, columns);
}

Flag16 TextOpen(BaseFileRec* f, int access, std::uint32_t*) {
    return TextTableOpen(f, access);
}

// Closing a text table leaves its stream ready to be read again.
Flag16 TextClose(BaseFileRec* f) {
    return TextTableReopen(f);
}

// A new comma file stays open until it is freed.
Flag16 CsvClose(BaseFileRec*) {
    return 0;
}

Flag16 TextReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return TextTableReadRow(f, row, columns);
}

Flag16 TextAppendRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t* row) {
    // The row number is passed on only after a successful append; on failure the file's row
    // bookkeeping is left alone.
    if (!TextTableAppendRow(f, row, columns)) return 0;
    DriverRowAppended(f, *row);
    return 1;
}

int TextCharset(const BaseFileRec* f) {
    return f->block.text.charset;
}

Flag16 TextTypeClause(const TypeClauseWriter& w, std::string* out) {
    const BaseFileRec& f = w.table->file;
    *out = TypeClauseWord(kStrTypeDelimited) + " " + TypeClauseWord(kMsgWordDelimiter) + " " +
           TypeClauseDelimiter(f.block.text.delimiter);
    // The titles word appears only when the flag is set; its absence stands for a file without
    // titles. It comes after the delimiter and before the character set.
    if (f.block.text.titles) *out += " " + TypeClauseWord(kMsgWordTitles);
    *out += TypeClauseCharset(w, BaseFileCharset(&f));
    return 1;
}

void TextApplyTypeOptions(BaseTableRec* b, const DriverTypeOptions& o) {
    TextDriverBlock& t = b->file.block.text;
    // The delimiter is kept in one byte, so codes from 0 to 255 pass unchanged; a tab, for
    // example, is stored as 9.
    t.delimiter = static_cast<std::uint8_t>(o.delimiter);
    t.titles = static_cast<std::uint8_t>(o.titles != 0);
    t.charset = o.charset;
}

}  // namespace

// Rows can be read and appended, but there is no entry to rewrite or delete one: a row's place in
// a text stream depends on the length of those before it.
const TableDriverOps kTextDriverOps = {
    .name = "delimited text",
    .flags = kDriverOpsTextBuffers | kDriverOpsStreamed | kDriverOpsRegistered,
    .fileKinds = {4},
    .initBlock = TextInitBlock,
    .create = TextCreate,
    .openStructure = TextTableInit,
    .readStructure = TextReadStructure,
    .open = TextOpen,
    .close = TextClose,
    .free = TextTableFree,
    .readRow = TextReadRow,
    .appendRow = TextAppendRow,
    .charset = TextCharset,
    .typeClause = TextTypeClause,
    .applyTypeOptions = TextApplyTypeOptions,
};

// This table has no open, read or append entry, only creation, closing and freeing, besides the
// clause and option functions it shares with kTextDriverOps.
const TableDriverOps kCsvCreateDriverOps = {
    .name = "new comma file",
    .fileKinds = {85},
    .initBlock = TextInitBlock,
    .create = TextCreate,
    .close = CsvClose,
    .free = TextTableFree,  // it keeps its text buffers until freed
    .charset = TextCharset,
    .typeClause = TextTypeClause,
    .applyTypeOptions = TextApplyTypeOptions,
};
