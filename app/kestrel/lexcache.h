#pragma once
// Statement text lexed and compiled once. A line of a statement file (or a
// short statement text) that comes again replays the tokens cut from it the
// first time; the expressions evaluated from it are kept beside those tokens,
// keyed by the token they start at and how they were compiled, and stamped
// with what they bind to (the variables, the open tables and their columns,
// the language version). A kept expression whose stamp is stale is compiled
// again; one that depends on more than that (a column number evaluated while
// compiling, a sub-select, an alias variable's value) is never kept.
#include <cstddef>
#include <cstdint>

#include "kestrel/expr.h"

struct LexCachedLine;

// Takes the text the lexer starts to scan (`fileLine`: a line of a statement
// file; else a whole statement text) and replays it when it was met before.
void LexCacheAttach(const char* text, bool fileLine, std::size_t length = static_cast<std::size_t>(-1));
// Gives the next replayed token as the scanner would: 1 when one was given,
// 0 when the text is used up (scan is null), -1 when the replay stopped and
// scanning goes on from scan.
int LexReplayNext();
// Forgets every line and kept expression.
void LexCacheClear();

// What the statement being run may keep: only statements that read (the
// dispatcher says which) keep their expressions.
void ExprCacheAllow(bool allow);
bool ExprCacheAllowed();
// Everything an expression binds to may have changed.
void ExprCacheInvalidate();
// A number that changes with every ExprCacheInvalidate: whenever a statement
// that may change more than it reads begins or ends, or a variable changes.
// What was made from the program's state (a map's kept export) holds while it
// stays the same.
std::uint32_t StatementChangeSerial();
// The expression being compiled depends on more than its text and bindings.
void ExprCacheMarkUnkept();

// Where an expression evaluation starts.
struct ExprCacheSlot {
    const LexCachedLine* line;  // null: nothing may be kept
    std::int32_t start;         // token index
    std::uint32_t serial;       // the lexer's line serial at the start
    std::uint8_t noBind;
    std::uint8_t restricted;
};
// Kept codes are at most this long (an evaluation copies one onto its stack).
constexpr std::size_t kExprKeptMax = 512;
// At the start of an evaluation: copies the kept code of the expression at
// the cursor into `code` (the cursor then stands on the token after it, as
// after a compile) and gives true, or false; `slot` notes the start for
// ExprCacheStore.
bool ExprCacheFind(int noBind, ExprCacheSlot* slot, std::uint8_t* code, std::size_t size);
// After a compile (and binding) from the slot's start: keeps a copy of `code`
// when the expression may be kept.
void ExprCacheStore(const ExprCacheSlot* slot, ExprCode code);

// A statement kept whole beside its line of a statement file: what parsing
// it found, when it holds only words and plain names, all on its line, and
// reads no more than the expressions kept here (see ExprCacheAllow).
struct LexStatementSlot {
    const LexCachedLine* line;  // null: nothing may be kept
    std::uint32_t serial;
};
// On the statement's first word, the first token of a replayed line: notes
// the line in `slot`, false when nothing may be kept for it.
bool LexStatementSlotTake(LexStatementSlot* slot);
// What was kept for the slot's line as a statement of `kind`, into `out`,
// while what it bound to holds: the cursor then stands on token `through` of
// the line (the rest of the statement is read as usual), or with -1 on the
// first token of the next line, as after a parse. False: the statement is parsed.
bool LexKeptStatementFind(const LexStatementSlot* slot, int kind, void* out, std::size_t size,
                          std::int32_t through = -1);
// After a parse from the slot's start that read the whole line: keeps `data`.
void LexKeptStatementStore(const LexStatementSlot* slot, int kind, const void* data, std::size_t size);

// For a statement file read without defines: whether an expression that ended
// a line ends there when `text` comes next, as kept for the line that followed
// the current one before, when `text` is that line (-1: not known); and keeping it.
int LexNextLineEndsKept(const char* text, std::size_t length);
void LexNextLineEndsKeep(const char* text, std::size_t length, int ends);
