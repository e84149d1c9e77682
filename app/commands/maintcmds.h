#pragma once
// Query > Find Selection: the windows of the selection's table show its first
// row and the area of its objects. Table > Maintenance > Pack Table: a
// table's rows and objects rewritten without the deleted ones.
#include <string>

#include "core/types.h"

Flag16 FindCmd306();
Flag16 PackTableCommand();
// "Pack Table <alias> [Graphic] [Data] Interactive"; empty for a name that
// cannot stand in statement text or when nothing is to be packed.
std::string PackTableStatementText(const char* alias, int data, int objects);
