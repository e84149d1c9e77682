#pragma once
// Drill-down tables: a table whose metadata names a hierarchy of component
// maps under "\DDMap\ComponentMaps", each another table file for one level.
// The components are opened hidden when the table opens and listed on its
// record; they stay open when the table closes.
#include <cstdint>

#include "core/types.h"

struct TableRec;

struct DrilldownComponent {
    DrilldownComponent* next;
    TableRec* table;
    char file[260];
    char levelId[32];
    std::int32_t featureIdColumn;       // from 1
    std::int32_t featureCaptionColumn;  // from 1
};

struct DrilldownRec {
    DrilldownComponent* components;
    std::int16_t managerIsLibrary;
    char managerId[260];
    char currentLevel[32];
};

// Builds the record from the table's metadata and opens every component:
// 0 when none opened, else the result of the last open.
Flag16 DrilldownOpenComponents(TableRec* table);
// Frees the record and its component list (the component tables stay open).
void DrilldownFree(TableRec* table);
DrilldownRec* DrilldownOf(const TableRec* table);
// Frees the metadata tree the table record holds itself.
void TableOwnMetadataFree(TableRec* table);
// A map layer of a drill-down table is set up: nothing to change.
Flag16 TableLayerRecordSync(TableRec* table, void* layer);
