#pragma once
// The Import and Export statements: a file of one kind into a new table, and
// a table into a file of one kind. Each chooses its kind by the Type clause
// (or the file's extension) and hands the clauses that follow to the kind's
// own reader; a kind this build has no reader for is refused by name.
#include <string>

#include "core/types.h"

// One kind of file: its type word and the handler of its clauses, which
// starts on the first token after the type and reads to the statement's
// end. For Import the source is the file; for Export the table's alias and
// the file to write.
struct ImportKind {
    const char* word;
    const char* extension;  // with the dot; a statement without Type is matched by it
    Flag16 (*run)(const std::string& source);
};
struct ExportKind {
    const char* word;
    const char* extension;
    Flag16 (*run)(const std::string& table, const std::string& path);
};

Flag16 ImportStatement();
Flag16 ExportStatement();
// The DXF kind of each.
Flag16 DxfImportClauses(const std::string& source);
Flag16 DxfExportClauses(const std::string& table, const std::string& path);
// The dBASE kind of Export: a table's rows as a dBASE file.
Flag16 DbfExportClauses(const std::string& table, const std::string& path);

// The delimited-text kinds of both: ASCII (a tab between fields unless a
// Delimiter clause says otherwise) and CSV (a comma).
Flag16 TextExportClauses(const std::string& table, const std::string& path);
Flag16 CsvExportClauses(const std::string& table, const std::string& path);
Flag16 TextImportClauses(const std::string& source);
Flag16 CsvImportClauses(const std::string& source);
// The GML kind of Import: [Layer <name>] [Style Auto On|Off] [Into <table>] [Overwrite].
Flag16 GmlImportClauses(const std::string& source);

// Clauses both statements share: the word after Type (a string or a name),
// and Transform with its four points (entered on "Transform"; message 527 for
// a rectangle without area).
Flag16 ParseTypeWord(std::string* word);
struct DRect;
Flag16 ParseTransformClause(DRect* first, DRect* second);

// Installs both statements over the interpreter's routes (on 0 takes them back).
// The program does it at its start, in every mode it runs in.
void InterchangeStatementsInstall(int on);
