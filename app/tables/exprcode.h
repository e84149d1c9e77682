#pragma once
// The one form of expression code that the table engine builds and reads
// itself: a plain reference to a base-table column (op, kind, offset of its
// payload, end, then the payload: base pointer, column number), after the
// head of its stored expression (tables/storedexpr.h). kestrel/expr.h checks
// that these match its code layout.
#include <cstdint>

constexpr std::uint8_t kCodeOpEnd = 0;
constexpr std::uint8_t kCodeOpConstant = 241;
constexpr std::uint8_t kCodeConstColumn = 26;
// A column that Add Column added: base pointer and the entry of its links (tables/collink.h).
constexpr std::uint8_t kCodeConstDerived = 25;
constexpr int kCodePtrSize = static_cast<int>(sizeof(void*));
// The code bytes of a plain reference, without its head.
constexpr int kCodeColumnRefSize = 5 + kCodePtrSize + 1;
