#pragma once
// The command table's entries of the Objects menu (1604 to 1626) and of the
// Table menu's object operations (406, 419, 420).
#include <cstdint>

#include "core/types.h"

Flag16 ObjectsMenuCommand(std::int32_t command);
Flag16 TableObjectsCommand(std::int32_t command);
