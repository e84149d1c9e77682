#pragma once
// Tables filled through the GML library: the import of the national mapping
// agency's topographic GML files (the Import statement's GML kind and the
// table chooser of File > Import ask it), and WFS tables, registered and
// refreshed from their servers' features.
#include <string>

#include "core/types.h"

struct ShapefileTableSpec;
struct TableRec;

struct GmlFileImportRequest {
    std::string source;
    std::string layer;
    std::string into;  // empty: the source's name, "_" and the layer
    bool overwrite = false;
    bool autoStyle = true;
};

// The import run.
Flag16 GmlFileImport(const GmlFileImportRequest& rq);
// Why the library made no import of the file (its errors, or that the file is
// not the product): as a text, or reported.
std::string GmlNotImportedText(const char* source);
void GmlReportNotImported(const char* source);
// Whether a file of that path exists (names compared as the file system does).
bool GmlPathExists(const std::string& path);
// The table the import of a layer of the file proposes (its definition's path).
std::string GmlLayerTablePath(const char* source, const char* layer);

// Register Table of a WFS table description: a native table at the
// definition path with the feature type's columns and the features the
// server gives for the description's query, their geometry as the objects;
// nothing is left when the server or its answer fails.
Flag16 WfsRegisterTable(const char* description, const char* definition, const ShapefileTableSpec* options);
// WFS Refresh Table: an open table whose definition has a WFS table
// description beside it (the same name, ".xml") is made again from the
// server's features and opened again under its name; a failed fetch leaves
// the table as it was.
Flag16 WfsRefreshTable(const char* table);
// Whether an open table is a WFS table: its definition has a WFS table
// description beside it (same name, ".xml").
bool WfsTableOfDescription(const TableRec* table);
