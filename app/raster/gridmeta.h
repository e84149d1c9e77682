#pragma once
// What a grid table's metadata records of how its grid was made: the
// interpolator and its named parameters (written by Create Grid).
#include <cstddef>

#include "core/types.h"

struct TableRec;
class NamedParamListBase;

// Every "\Interpolator\Parameter\name" the table records whose value reads
// as a number, Set into the list; 1 when at least one was loaded.
Flag16 GridLoadParameters(TableRec* table, NamedParamListBase* list);
// The interpolator's name the table records under "\Interpolator" (64
// characters); 0 when it records none.
Flag16 GridMetaInterpolatorName(TableRec* table, char* buffer, std::size_t size);
// "table by suffix", the name a grid made of the table's values goes by.
Flag16 GridDefaultTableName(const TableRec* table, const char* suffix, char* buffer, std::size_t size);
