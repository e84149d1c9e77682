#pragma once
// Pack Table <table> { Graphic | Data | Graphic Data } [Interactive].
#include "core/types.h"

Flag16 PackTableStatement();
