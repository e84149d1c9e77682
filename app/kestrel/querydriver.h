#pragma once
// The query driver: what only the statement language does for the tables it
// makes. Its operations join the engine's query driver (kDriverQuery,
// tables/driverops.h): definition files of statements run, saved queries open
// by their Select, live views find their rows again, closing tables let go of
// their query results.

// Registers the driver at the interpreter's start.
void QueryDriverStart();
