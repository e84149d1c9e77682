// Server tables until the remote-database layer starts: a table is created
// with its data left to the server, and every other operation is refused.
// The live driver of that layer takes the type over at start.
#include "tables/driverops.h"

const TableDriverOps kServerDriverOps = {
    .name = "server",
    .flags = kDriverOpsForeignData | kDriverOpsDataNotOwned | kDriverOpsRemote,
    .create = DriverOpsNothing,
};
