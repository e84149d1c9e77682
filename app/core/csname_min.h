#pragma once
// Set names now live with the character sets.
#include "core/charset.h"
