#pragma once
// The begin_metadata statement of table definition files, and the Metadata
// statement that programs and the statement window use on open tables.
#include "core/types.h"

Flag16 BeginMetadataStatement();
Flag16 MetadataStatement();

// Traversals of the statement window (the interactive list).
void MetadataTraversalsFreeAll();
int MetadataTraversalCount();
