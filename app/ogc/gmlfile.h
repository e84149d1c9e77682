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
// definition path with the feature type's columns (a text column without a
// width from the server as wide as its longest text) and the features the
// server gives for the description's query, their geometry as the objects in
// the system the options give (else the description's), the data in the
// character set; the base table keeps the WFS record (the description, which
// the definition's File clause names, and the options' default styles).
// Nothing is left when the server or its answer fails.
Flag16 WfsRegisterTable(const char* description, const char* definition, const ShapefileTableSpec* options,
                        int charset);
// WFS Refresh Table: an open WFS table's rows and objects made again from
// the server's features, in place (its windows are told); a fetch or an
// answer that fails leaves the table as it was.
Flag16 WfsRefreshTable(const char* table);
// Whether an open table is a WFS table: its base table carries the WFS record.
bool WfsTableOfDescription(const TableRec* table);
// The counters of a WFS import, raised by its feature writer: a feature
// stored as a row, an object stored with it.
void WfsCountFeature();
void WfsCountObject();
