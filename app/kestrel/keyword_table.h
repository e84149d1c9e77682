#pragma once
// The authored keyword entries (unsorted words, then punctuation).
#include "kestrel/lexer.h"

extern const KeywordEntry kKeywordWords[];
extern const int kKeywordWordCount;
extern const KeywordEntry kKeywordPunctuation[];
extern const int kKeywordPunctuationCount;
