#pragma once
// File > Import of a GML file: the table chooser (dialog 1700) over the GML
// library's list of the file's tables, then the import of the chosen table
// (or of every table) by Import statements.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "ogc/gmlbind.h"

struct PwlWindow;
struct PwlEvent;

struct GmlImportChoice {
    char path[260];
    std::int16_t allTables;
    char tableName[81];
    OVKSGMLImport** import;
    std::int16_t accepted;
    std::int32_t autoStyleOff;
};

std::int32_t GmlImportChooserProc(PwlWindow* dialog, PwlEvent* event);
// The tables of the file through the import object (names owned by it); 0
// without an object.
Flag16 GmlImportListTables(OVKSGMLImport** import, const char*** names, int* count);
// After a single-table import: nothing to end in this system.
void GmlImportDialogEnd();
// The whole flow for a file; `made` gets the tables made. 0 when nothing was imported.
Flag16 GmlImportFile(const char* path, std::vector<std::string>* made);
// Every table of the chooser's file into a table of its own in the folder
// (the import object freed); none replaced while in use, the existing ones
// only when the user agrees. A table that fails leaves the others to be
// imported (its reason, and which tables failed, are reported); a stopped
// import ends them all. 0 when no table was made.
Flag16 GmlImportAllLayers(GmlImportChoice* choice, const char* folder, std::vector<std::string>* made);
// The same, and each table made opened and shown as a map.
Flag16 GmlOpenFile(const char* path);
