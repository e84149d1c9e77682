#pragma once
// The DXF import command: the drawing's header and layers are read, the user
// chooses layers, tables, a coordinate system, a transform and reading
// options in a chain of dialogs, and one Import statement is assembled from
// the resource library's statement pieces and run. Paths and layer names go
// into the statement only as quoted strings.
#include <string>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"
#include "interchange/dxfread.h"

struct ExportOptions;

// 1 when the statement ran successfully, else 0.
Flag16 DxfImportFile(const char* path);
// Opens each imported table and shows it as a map; 0 when one failed.
Flag16 ImportedTablesOpenAsMaps(const std::vector<std::string>& tables);

// Both rectangles of the transform become `rect`.
void DxfTransformReset(const DRect& rect, DxfTransform* transform);
// 1 when neither rectangle is flat; else message 527 as a warning box and 0.
Flag16 DxfTransformValid(const DRect& source, const DRect& target);
// Without a chosen system: the non-earth default over the transform's bounds.
void DxfDefaultCoordSys(DxfTransform* transform);

// The output table of one layer, from the drawing's path and the reader's
// name settings, into layer->outputPath.
void DxfLayerTableName(const DxfReader* reader, DxfLayer* layer);
// The line of the layer dialog's list for one layer.
std::string DxfLayerLine(const DxfLayer* layer);
// Whether some selected layer's output table exists.
Flag16 DxfAnyOutputExists(const DxfReader* reader);
// The Import statement of the settings in hand.
std::string DxfBuildImportStatement(const DxfReader* reader);
// The output tables: one save dialog, or the layer dialog for separate tables.
Flag16 DxfChooseOutput(DxfReader* reader);

// The dialogs of the chain (each on the reader's settings); 1 when accepted.
Flag16 DxfImportOptionsDialog(DxfReader* reader);
Flag16 DxfImportTransformDialog(DxfReader* reader);
Flag16 DxfImportMoreOptionsDialog(DxfReader* reader);
Flag16 DxfNonEarthOptionDialog(DxfReader* reader);
Flag16 DxfLayerDialog(DxfReader* reader);

// The export options dialog (and its transform dialog) on the record the
// export command filled; its answer is the record's OK.
Flag16 DxfExportOptionsDialog(ExportOptions* options);
// The export of a table to a DXF file as the user chooses in the options dialog.
Flag16 DxfExportTable(const char* table, const char* path);

// Opening a file by its kind: a drawing is imported and its tables opened.
Flag16 DxfOpenDrawing(const char* path);
// Drawings named on the command line or dropped on the frame open through
// DxfOpenDrawing (on 0 the frame's opener is taken back).
void DxfCommandInstall(int on);
