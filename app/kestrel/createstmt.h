#pragma once
// The Create statements: the handler of "create" picks the statement by the
// word after it.
#include "core/types.h"
#include "kestrel/lexer.h"

Flag16 CreateStatement();
// A layer above installs the handler of a Create statement whose word after
// "create" it owns (null takes it back); the handler starts on that word. 0
// when the word begins no Create statement.
Flag16 CreateStatementInstall(KeywordId word, Flag16 (*handler)());
