#pragma once
// The Definition Table statement: the body of a table definition file, which
// fills the base record of the table being opened.
#include "core/types.h"

// Entered on "Definition"; accepted only while a definition file runs.
Flag16 DefinitionTableStmt();
