#pragma once
// LIKE pattern matching: '%' any run of characters, '_' one character, and an
// optional escape character that makes the next '%', '_' or escape literal.
// Double-byte characters count as one. The matcher backtracks only to the
// last '%', so its time is bounded by text length x pattern length.
#include "core/types.h"

struct ValueCell;

// 0 only for a bad escape sequence (message 1268 reported); else 1 with the
// answer in *matched. `escape` may be null or empty.
Flag16 LikeMatch(const char* text, const char* pattern, const char* escape, bool* matched);

// The LIKE operator: texts compared through the session's sort order. Gives
// a logical in `result` (false on failure) and the success flag.
Flag16 LikeMatchEscape(const ValueCell* text, const ValueCell* pattern, const ValueCell* escape,
                       ValueCell* result);
