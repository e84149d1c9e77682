#pragma once
// Kept only so that files still naming it build; the edit services live in
// tables/rowedit.h.
#include "tables/rowedit.h"
