#pragma once
// Member lists of seamless tables (tables whose rows name other tables). The
// map tools that build and draw them are not part of this build, so a member
// list cannot be set up and a seamless table opens as an ordinary one.
#include "core/types.h"

struct TableRec;

// Builds the member list of a seamless table; 0 when it cannot.
Flag16 TableLinkedInit(TableRec* table);
// Closes the member tables of a seamless table.
void TableLinkedListClose(TableRec* table);
