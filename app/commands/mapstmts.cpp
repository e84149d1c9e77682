// Making a table mappable with a coordinate system, and dropping its map part.
#include <string>

#include "commands/fileopen.h"
#include "commands/winpickers.h"
#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "kestrel/runtext.h"
#include "res/msgids.h"

// Builds the statements that give a table a map part or drop it, and runs them; a name or
// coordinate system that yields no text stops the call with 0, and shown chooses between
// RunStatementText and ExecStatementText.
Flag16 RunStatementWithCoordSys(const char* target, const CoordSysRec* coordSys, int shown) {
    std::string text = StatementWithName(kStrStmtCreateMap, target);
    char clause[301] = {};
    if (text.empty() || !coordSys || !CoordSysToClause(coordSys, clause, sizeof clause, 1)) return 0;
    text += " ";
    text += clause;
    return shown ? RunStatementText(text.c_str(), 1) : ExecStatementText(text.c_str(), 1);
}

Flag16 RunStatementWithCoordSysShown(const char* target, const CoordSysRec* coordSys) {
    return RunStatementWithCoordSys(target, coordSys, 1);
}

// The name is checked first because it is joined to the statement unquoted.
Flag16 DropMapStatementRun(const char* table) {
    if (!table || !IsValidIdentifier(table)) return 0;
    std::string text = std::string("Drop Map ") + table;
    return RunStatementText(text.c_str(), 1);
}
