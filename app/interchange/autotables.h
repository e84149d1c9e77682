#pragma once
// Search results, tables, their rows and fields as automation objects. The
// objects read the table engine at each call; a table that was closed (or
// closed and opened again under its alias) is noticed, never read through a
// record that has gone.
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/autoobject.h"
#include "interchange/hooks.h"

struct TableRec;

struct AutoFieldDesc {
    char name[32];
    std::uint16_t type;
    std::uint16_t width;
    std::int16_t decimals;
};

// A new search-results object over the hits (taken over); no reference yet.
AutoObject* AutoSearchInfoNew(AutoObject* parent, std::vector<AutoSearchHit> hits);
// A new table object for an open table's alias; null when none is open.
AutoObject* AutoTableNew(AutoObject* parent, const char* name);
