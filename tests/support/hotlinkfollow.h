#pragma once
// A hotlink target that tells what the program published before opening it:
// the workspace follow.kws in a folder, which keeps CommandInfo 21, 19, 18
// and 20 (target, row, table, layer) as a row of the table Picked there.
#include <string>

#include "tests/support/progrun.h"

// Writes follow.kws into the folder; false when it cannot.
inline bool WriteHotlinkFollowWorkspace(const std::string& folder) {
    return WriteTextFile(folder + "/follow.kws",
                         std::string(kWorkspaceHeader) +
                             "Insert Into Picked (Tgt, Row, Tab, Lay) Values (CommandInfo(21), "
                             "CommandInfo(19), CommandInfo(18), CommandInfo(20))\n"
                             "Commit Table Picked\n");
}

// The statement that makes Picked in the folder (the program must hold it open).
inline std::string HotlinkPickedTable(const std::string& folder) {
    return "Create Table Picked (Tgt Char (250), Row Integer, Tab Char (32), Lay Integer) File \"" + folder +
           "/picked.tab\"\n";
}

// What Picked holds, read by a run of its own once the program has ended:
// its row count, then its first row as "target|row|table|layer".
inline RunResult HotlinkPickedRows(const std::string& folder, const RunOptions& options) {
    return RunStatements(
        std::string(kWorkspaceHeader) + "Open Table \"" + folder +
            "/picked.tab\"\n"
            "Print TableInfo(Picked, 8)\n"
            "Fetch First From Picked\n"
            "Print Picked.Tgt & \"|\" & Picked.Row & \"|\" & Picked.Tab & \"|\" & Picked.Lay\n",
        options);
}
