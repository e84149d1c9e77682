#pragma once
// Stored expressions: the compiled expressions that tables and the layers
// over them keep (computed columns, conditions, the assignments of row passes,
// expression indexes, the values of object operations). Each is one heap block
// that carries the operations which read it, the way a function handed to a
// database carries its callbacks and their context: the block's head points
// at its operations, set by whoever made it (the expression compiler for what
// it compiles, the engine for its own column references), and its code
// follows the head (tables/exprcode.h). Whoever holds one calls its own
// operations; a block is freed with FreeHandle and copied whole.
#include <cstddef>
#include <cstdint>

#include "core/types.h"

struct BaseTableRec;
struct ValueCell;

struct StoredExprOps {
    void* context = nullptr;  // handed to every operation
    // The value for the current rows of its tables; 0 (reported) when it has none.
    Flag16 (*evaluate)(void* context, MemHandle code, ValueCell* result) = nullptr;
    // Its text (cut with "..." to the buffer), result type and display width.
    Flag16 (*toText)(void* context, MemHandle code, int* type, int* width, char* buffer,
                     std::size_t size) = nullptr;
    // Whether it reads a column of the base table.
    Flag16 (*refersToTable)(void* context, MemHandle code, BaseTableRec* table) = nullptr;
};

// The head of every stored expression's block; the code follows it.
struct StoredExprHead {
    const StoredExprOps* ops;
};
inline constexpr std::uint32_t kStoredExprHeadSize = sizeof(StoredExprHead);

// A new block of `codeSize` zeroed code bytes under a head naming `ops`.
Flag16 StoredExprAlloc(std::uint32_t codeSize, const StoredExprOps* ops, MemHandle* code,
                       std::uint8_t** bytes);
// The code after the head (null for no expression) and how many bytes the block holds for it.
inline std::uint8_t* StoredExprBytes(MemHandle code) {
    return code ? static_cast<std::uint8_t*>(code) + kStoredExprHeadSize : nullptr;
}
std::uint32_t StoredExprSize(MemHandle code);
// A copy of the whole block, its operations included; 0 without one (reported when out of memory).
Flag16 StoredExprCopy(MemHandle code, MemHandle* copy);

// Its own operations. An operation it lacks: no value (0), no text (0), reads no table (0).
Flag16 StoredExprEvaluate(MemHandle code, ValueCell* result);
Flag16 StoredExprToText(MemHandle code, int* type, int* width, char* buffer, std::size_t size);
Flag16 StoredExprRefersToTable(MemHandle code, BaseTableRec* table);

// What the code says by itself: the same code bytes (two null ones are equal).
Flag16 StoredExprEqual(MemHandle a, MemHandle b);
// A plain reference to a base-table column: its base and column number.
Flag16 StoredExprColumnRef(MemHandle code, BaseTableRec** table, int* column);

// The engine's own expression: a reference to column `number` of `base`,
// which the engine reads itself.
Flag16 StoredExprColumn(BaseTableRec* base, int number, MemHandle* code);
// The same for entry `entry` of the base's column links (tables/collink.h).
Flag16 StoredExprDerivedColumn(BaseTableRec* base, int entry, MemHandle* code);
