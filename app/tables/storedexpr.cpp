/*
 * Passes each question about a compiled expression to the operations its own block points at, and
 * supplies such operations for plain column references. A block is a head with the operations
 * pointer, then the code bytes, and the handle is used directly as its address. MakeColumnRef lays
 * down the bytes of a reference and ReadColumnRef decodes them for evaluation, text and table
 * tests, so the two must change together.
 */
#include "tables/storedexpr.h"

#include <cstring>

#include "core/memory.h"
#include "core/strings.h"
#include "tables/exprcode.h"
#include "tables/opentables.h"
#include "values/value.h"

namespace {

const StoredExprOps* OpsOf(MemHandle code) {
    return code ? static_cast<const StoredExprHead*>(code)->ops : nullptr;
}

// The reference of the engine's own code: kind (column or derived), base and number.
bool ReadColumnRef(MemHandle code, int* kind, BaseTableRec** base, int* number) {
    // The fixed bytes p[0] to p[4] are read next, so a code block shorter than a whole reference
    // has to be turned away first.
    if (StoredExprSize(code) < static_cast<std::uint32_t>(kCodeColumnRefSize)) return false;
    const std::uint8_t* p = StoredExprBytes(code);
    if (p[0] != kCodeOpConstant || p[4] != kCodeOpEnd) return false;
    // The offset is stored low byte first and counts from the start of the code: the bytes 5, 0
    // that MakeColumnRef writes give 5 | (0 << 8) = 5.
    const int offset = p[2] | (p[3] << 8);
    // An offset under 5 would point back into the five instruction bytes, and the pointer plus the
    // number byte must end inside the block.
    if (offset < 5 || static_cast<std::uint32_t>(offset + kCodePtrSize + 1) > StoredExprSize(code))
        return false;
    *kind = p[1];
    // Copied bytewise because the pointer sits at an odd offset and may not be aligned.
    std::memcpy(base, p + offset, kCodePtrSize);
    *number = p[offset + kCodePtrSize];
    return true;
}

// ---- the operations of the engine's column references ----
// They read as the expression compiler's code of one column reads.

constexpr int kColumnWidthCap = 255;

Flag16 ColumnEvaluate(void*, MemHandle code, ValueCell* result) {
    int kind = 0, number = 0;
    BaseTableRec* base = nullptr;
    std::memset(result, 0, sizeof *result);
    if (ReadColumnRef(code, &kind, &base, &number) &&
        (kind == kCodeConstColumn || kind == kCodeConstDerived)) {
        // A column out of range has no value; a text column without its text cannot be read.
        const ValueCell* v =
            kind == kCodeConstColumn ? BaseColumnValue(base, number) : BaseDerivedValue(base, number);
        if (!v || CopyValue(result, v)) return 1;
    }
    // On failure the caller gets a zeroed logical cell together with the 0, whatever the attempt
    // above left in it.
    std::memset(result, 0, sizeof *result);
    result->type = kValLogical;
    return 0;
}

Flag16 ColumnText(void*, MemHandle code, int* type, int* width, char* buffer, std::size_t size) {
    int kind = 0, number = 0, columnType = 0, columnWidth = 0, linkKind = 0;
    BaseTableRec* base = nullptr;
    if (!ReadColumnRef(code, &kind, &base, &number)) return 0;
    // An unknown kind leaves the name null and the type 0, and the call still returns 1 with an
    // empty text.
    const char* name = kind == kCodeConstColumn ? BaseColumnName(base, number, &columnType, &columnWidth)
                       : kind == kCodeConstDerived
                           ? BaseDerivedName(base, number, &columnType, &columnWidth, &linkKind)
                           : nullptr;
    // All string-family types are reported as kValString, with the width held between 0 and 255;
    // other types take their usual display width.
    const bool text = ValueIsStringFamily(columnType);
    if (type) *type = text ? kValString : columnType;
    if (width)
        *width = text
                     ? (columnWidth > kColumnWidthCap ? kColumnWidthCap : (columnWidth < 0 ? 0 : columnWidth))
                     : ValueTypeDisplayWidth(columnType);
    if (buffer && size) {
        if (!name) name = "";
        const std::size_t n = std::strlen(name);
        // Strictly less, because the terminator needs a byte too. A 12-character name in a buffer
        // of 10 keeps 6 characters, then "..." and the terminator.
        if (n < size) {
            std::memcpy(buffer, name, n + 1);
        } else if (size < 4) {
            StrCopyBounded(buffer, "...", size);
        } else {
            std::memcpy(buffer, name, size - 4);
            std::memcpy(buffer + size - 4, "...", 4);
        }
    }
    return 1;
}

Flag16 ColumnRefersToTable(void*, MemHandle code, BaseTableRec* table) {
    int kind = 0, number = 0;
    BaseTableRec* base = nullptr;
    // A derived column answers 0 even when it hangs on this very table; the test is for stored
    // columns.
    return ReadColumnRef(code, &kind, &base, &number) && kind == kCodeConstColumn && base == table ? 1 : 0;
}

const StoredExprOps kColumnRefOps = {
    .evaluate = ColumnEvaluate,
    .toText = ColumnText,
    .refersToTable = ColumnRefersToTable,
};

}  // namespace

Flag16 StoredExprAlloc(std::uint32_t codeSize, const StoredExprOps* ops, MemHandle* code,
                       std::uint8_t** bytes) {
    void* block = nullptr;
    if (!AllocHandle(kStoredExprHeadSize + codeSize, code, &block)) {
        if (bytes) *bytes = nullptr;
        return 0;
    }
    // The block borrows the operations, so they must outlive every block and copy that points at
    // them.
    static_cast<StoredExprHead*>(block)->ops = ops;
    if (bytes) *bytes = StoredExprBytes(*code);
    return 1;
}

std::uint32_t StoredExprSize(MemHandle code) {
    const std::uint32_t size = GetHandleSize(&code);
    // A block no larger than its head counts as empty; subtracting unchecked would wrap to a huge
    // unsigned size.
    return size > kStoredExprHeadSize ? size - kStoredExprHeadSize : 0;
}

Flag16 StoredExprCopy(MemHandle code, MemHandle* copy) {
    *copy = nullptr;
    if (!code) return 0;
    const std::uint32_t size = GetHandleSize(&code);
    void* p = nullptr;
    if (!AllocHandle(size, copy, &p)) return 0;
    // The copy is shallow: operations and any table pointer in the code are shared, while the new
    // block is freed on its own.
    std::memcpy(p, code, size);
    return 1;
}

Flag16 StoredExprEvaluate(MemHandle code, ValueCell* result) {
    const StoredExprOps* ops = OpsOf(code);
    // Without the operation the result cell is left as the caller had it.
    return ops && ops->evaluate ? ops->evaluate(ops->context, code, result) : 0;
}

Flag16 StoredExprToText(MemHandle code, int* type, int* width, char* buffer, std::size_t size) {
    // Outputs are cleared before dispatch, so an expression without toText still leaves type 0,
    // width 0 and an empty string.
    if (type) *type = 0;
    if (width) *width = 0;
    if (buffer && size) buffer[0] = '\0';
    const StoredExprOps* ops = OpsOf(code);
    return ops && ops->toText ? ops->toText(ops->context, code, type, width, buffer, size) : 0;
}

Flag16 StoredExprRefersToTable(MemHandle code, BaseTableRec* table) {
    const StoredExprOps* ops = OpsOf(code);
    return ops && ops->refersToTable ? ops->refersToTable(ops->context, code, table) : 0;
}

Flag16 StoredExprEqual(MemHandle a, MemHandle b) {
    if (!a || !b) return a == b ? 1 : 0;
    const std::uint32_t sa = StoredExprSize(a), sb = StoredExprSize(b);
    return std::memcmp(StoredExprBytes(a), StoredExprBytes(b), sa < sb ? sa : sb) == 0 ? 1 : 0;
}

Flag16 StoredExprColumnRef(MemHandle code, BaseTableRec** table, int* column) {
    int kind = 0, number = 0;
    BaseTableRec* base = nullptr;
    if (!ReadColumnRef(code, &kind, &base, &number) || kind != kCodeConstColumn) return 0;
    // Either output may be null, and both stay untouched when the code is not a stored column's
    // reference.
    if (table) *table = base;
    if (column) *column = number;
    return 1;
}

namespace {

Flag16 MakeColumnRef(std::uint8_t kind, BaseTableRec* base, int number, MemHandle* code) {
    std::uint8_t* p = nullptr;
    if (!StoredExprAlloc(kCodeColumnRefSize, &kColumnRefOps, code, &p)) return 0;
    p[0] = kCodeOpConstant;
    p[1] = kind;
    p[2] = 5;
    p[3] = 0;
    p[4] = kCodeOpEnd;
    // Stores the record's address, not its contents, so the reference is good for as long as that
    // record stays in place.
    std::memcpy(p + 5, &base, kCodePtrSize);
    // The number has one byte, so it must lie between 0 and 255.
    p[5 + kCodePtrSize] = static_cast<std::uint8_t>(number);
    return 1;
}

}  // namespace

Flag16 StoredExprColumn(BaseTableRec* base, int number, MemHandle* code) {
    return MakeColumnRef(kCodeConstColumn, base, number, code);
}

Flag16 StoredExprDerivedColumn(BaseTableRec* base, int entry, MemHandle* code) {
    return MakeColumnRef(kCodeConstDerived, base, entry, code);
}
