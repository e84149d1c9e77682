#pragma once
// Command 422: the open WFS tables chosen (without a dialog when only one is
// open) are each fetched again from their servers.
#include "core/types.h"

Flag16 CmdWfsRefreshTables();
