#pragma once
// The options of delimited text and dBASE files for Import and Export, and
// the pieces of their statements.
#include "coordsys/coordsys.h"
#include "core/path.h"
#include "core/types.h"

// The delimiter (a tab by default, a comma for comma files), whether the
// first row holds the column titles, and the character set.
struct TextFileOptions {
    char delimiter = '\t';
    Flag16 titles = 0;
    int charset = 0;
};
// The defaults of a file kind (4 delimited text, 85 comma file, 18 dBASE).
TextFileOptions TextFileDefaults(int kind);
// Fills the options with the kind's defaults and runs the driver's options
// dialog over them (2710 delimited text, 2720 dBASE); other kinds succeed
// without a dialog. 0 when the dialog was cancelled.
Flag16 ColumnCellForDriverType(int kind, TextFileOptions* options);
// The export file dialog's hook: event 1 (a name chosen) asks the options
// of the chosen kind into `data` (a TextFileOptions); 0 when cancelled.
Flag16 ExportDlgHook(int event, FileKind kind, const char* path, void* data);
// The Import statement of a file of a kind (options: a delimited file's).
Flag16 ImportStatementRun(const char* source, const char* target, int kind, const TextFileOptions* options);
// The Export statement for kinds 4, 18 and 85.
Flag16 ExportDelimitedRun(const char* alias, const char* path, int kind, const TextFileOptions* options);
// ExportByKind with the options chosen in the file dialog.
Flag16 ExportByKindWith(const char* alias, const char* path, int kind, const TextFileOptions* options);

// What a shapefile's registration asks of the user: the character set of
// its attributes, its coordinate system and whether its converted objects
// are kept in a cache beside the definition.
struct ShapefileRegisterChoice {
    int charset = 0;
    CoordSysRec coordSys{};
    Flag16 persistentCache = 0;
};
// The choice's defaults for `source`: the character set of its .cpg (else
// the system set), the system of its .prj (else the preferences' system).
ShapefileRegisterChoice ShapefileRegisterDefaults(const char* source);
// Dialog 2725 over the choice (the projection button runs the chooser); 0
// when it was cancelled.
Flag16 ShapefileOptionsDialog(ShapefileRegisterChoice* choice);
