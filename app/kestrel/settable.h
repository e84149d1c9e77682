#pragma once
// Set Table (how an open table may be edited and used) and Set Autopost.
#include "core/types.h"

Flag16 SetTableStatement();
Flag16 SetAutopostStatement();
