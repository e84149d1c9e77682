#pragma once
// The Create statements: the handler of "create" picks the statement by the
// word after it.
#include "core/types.h"
#include "kestrel/lexer.h"

Flag16 CreateStatement();
