#pragma once
// The Find statement: Find Using chooses the table and column of places (and
// a refining table), Find Options sets the matching options, and Find with an
// address searches and leaves its result in CommandInfo.
#include "core/types.h"

struct TableRec;

// What Find Using and Find Options set; kept for the address-matching engine.
struct FindSettings {
    TableRec* table;
    int column;
    TableRec* refineTable;
    int refineColumn;
    std::int16_t abbreviations, otherBoundary, closestAddress, closestObject;
    std::int16_t offset, offsetUnits;
    std::int16_t inset, insetUnits;  // insetUnits -1: a percentage
};
const FindSettings* FindCurrentSettings();
// Query > Find keeps its choices where Find Using keeps them.
void FindSettingsStore(const FindSettings* settings);
void FindSettingsReset();

Flag16 FindStatement();
