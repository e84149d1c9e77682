#pragma once
// What the DXF dialogs edit, in plain forms (the window layer and the
// geometry records cannot share a file): the layers of a drawing, the import
// settings, and the export options, with the steps that need the records
// (transforms, coordinate systems, table names) as callbacks.
#include <cstdint>
#include <string>

#include "core/types.h"

// One layer of the LAYER table, with what the import settings keep of it.
struct DxfLayer {
    char name[32];
    char outputPath[260];
    std::int16_t selected;
    std::int16_t current;
    std::int16_t confirmed;
    std::int16_t option1;
    std::int16_t option2;
    std::int32_t cancelCount;
    // Read for the conversion: colour number (negative: layer off), true
    // colour (-1 none), flags (1 frozen), line type name.
    std::int16_t colour;
    std::int32_t trueColour;
    std::int16_t flags;
    char lineType[32];
};

// The import settings of the dialogs. Option 1 makes an insert's closed
// shapes one region (and implies option 2); option 2 keeps attribute data.
struct DxfImportSettings {
    std::int16_t returnToOptions;
    std::int16_t option1;
    std::int16_t option1Touched;
    std::int16_t option2;
    std::int16_t option2Touched;
    std::int16_t accepted;
    std::int16_t readingA;  // 0: integers of attributes read as decimals
    std::int16_t readingB;  // 0: floating numbers read as decimals
    std::int16_t suppressWarnings;
    std::int16_t nonEarthOption;  // y turned over (Autoflip)
    std::int16_t shortenNames;
    std::int16_t transformSet;
    std::int16_t extra[3];  // store handles, elevations, visible entities only
    std::int32_t nameLength;
    std::int32_t selectedCount;
    std::int16_t separateTables;
    std::int16_t layerDialogSeen;
    std::int16_t overwriteAll;
};

// The import dialogs' view of a reader.
struct DxfImportForm {
    DxfImportSettings* s;
    DxfLayer* layers;
    int layerCount;
    int versionClass;
    std::int32_t* status;  // the reader's status: the cancel of a dialog stops it
    void* context;
    // The transform: source x1, y1, x2, y2 then target x1, y1, x2, y2.
    void (*getTransform)(void* context, double v[8]);
    // Checks (message 527 when flat) and stores; 0 when refused.
    Flag16 (*setTransform)(void* context, const double v[8]);
    // Both rectangles back to the drawing's extents.
    void (*resetTransform)(void* context);
    Flag16 (*transformValid)(void* context);
    // The projection chooser (null: none); 1 when a system was chosen.
    Flag16 (*chooseCoordSys)(void* context);
    Flag16 (*coordSysNonEarth)(void* context);
    void (*layerTableName)(void* context, DxfLayer* layer);
    std::string (*layerLine)(void* context, const DxfLayer* layer);
};

// Whether a user can answer the dialogs (a run with a display): without one
// every dialog would take its default button and the chain would never end.
Flag16 DxfDialogsCanAsk();
// 1 when accepted (the options dialog, the layer dialog); the others edit the form.
Flag16 DxfImportOptionsRun(DxfImportForm* form);
Flag16 DxfImportTransformRun(DxfImportForm* form);
Flag16 DxfImportMoreOptionsRun(DxfImportForm* form);
Flag16 DxfNonEarthOptionRun(DxfImportForm* form);
Flag16 DxfLayerDialogRun(DxfImportForm* form);

// The export options: option 1 keeps attribute data; option 2 makes region
// blocks and implies option 1. The first rectangle is the table's, the
// second where it goes in the drawing.
struct DxfExportForm {
    std::int16_t ascii;
    std::int32_t precision;
    std::int16_t option1;
    std::int16_t option2;
    std::int32_t version;
    std::int16_t accepted;
    double first[4];
    double second[4];
    double reset[4];
    std::int16_t transformSet;
    // Message 527 and 0 when a rectangle is flat.
    Flag16 (*valid)(const double first[4], const double second[4]);
};
Flag16 DxfExportOptionsRun(DxfExportForm* form);
Flag16 DxfExportTransformRun(DxfExportForm* form);
