#pragma once
// The statement dispatcher: runs the one statement whose first token is
// current, chosen by its first keyword, and finishes a failed statement in one
// place (skip the rest, make sure an error is queued, show or hand it on).
#include "core/types.h"
#include "kestrel/lexer.h"

Flag16 DispatchStatement();
// Handler of "set": dispatches on the second keyword.
Flag16 SetStatement();

// What the dispatcher does with a first keyword.
enum class StatementRoute : std::uint8_t {
    kNone,          // not a statement word: the non-keyword path
    kHandler,       // a handler of its own
    kRefused,       // refused with message 1652
    kNotAvailable,  // a statement this build does not have yet
    kEmpty,         // empty statement: consumed, succeeds
};
struct StatementRouteInfo {
    StatementRoute route;
    const char* name;  // statement name (refused and not-yet-available words)
};
// The route of a first keyword (and of a Set statement's second keyword when
// `afterSet` is set), as the dispatcher takes it under the current syntax version.
StatementRouteInfo StatementRouteOf(KeywordId id, int afterSet);

// A layer above the interpreter (frame, map window) installs the handler of a
// statement it owns: `first` the statement's first keyword and `second` 0, or
// Set or Create with the word after it, or Add with Map. The handler starts
// with the word that chose it current (the second word) and keeps the
// dispatcher's contract. Null restores the interpreter's own answer; 0 when no
// such route exists. The owner installs at its start and restores at its stop.
using StatementHandler = Flag16 (*)();
Flag16 StatementInstall(KeywordId first, KeywordId second, StatementHandler handler);
// The handler installed for Add Map, or null.
StatementHandler InstalledAddMapStatement();
