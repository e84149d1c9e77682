#pragma once
// The session's pseudo-random generator behind "Rnd" and the Randomize
// statement. Our own generator, so a seed gives the same sequence everywhere.
#include "core/types.h"

// Sets the seed to |value| mod 100,000,000 and returns |value| div 100,000,000.
std::int32_t RandomizeSplitSeed(std::int32_t value);
// The current seed (0 .. 99,999,999).
std::int32_t RandomSeed();
// "Rnd" (n): n = 0 repeats the last value, n < 0 reseeds with |n| then
// advances, n > 0 advances. The result lies in (0, 1).
double RandomNext(std::int32_t n);
