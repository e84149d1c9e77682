#pragma once
// Loose comparison of names (places, sheets, streets).

// A similarity score of two names, 0 to 100: their words (at most 8, split at
// " .,;", upper-cased) are paired by their longest common letter runs; a pair
// out of the first name's order costs 10.
int NamesMatchLoosely(const char* name1, const char* name2);
// The longest common subsequence of two words.
int NameWordCommonLength(int length2, const char* word2, const char* word1, int length1);
// Splits a name into words: their offsets and lengths (at most 40 counted);
// gives the number of words (at most 8).
int NameWordsSplit(int lengths[8], const char* text, int offsets[8]);
