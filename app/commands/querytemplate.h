#pragma once
// Query templates: a dialog's query kept in a query file through the save
// and open dialogs, with the folder of the last one remembered.
#include <string>

#include "core/types.h"

struct QueryDef;

// Fills a definition from a dialog; 1 when it holds what is to be written.
using QueryTemplateStore = Flag16 (*)(QueryDef* def, void* data);
// Takes a definition read from a file into a dialog.
using QueryTemplateTake = void (*)(const QueryDef* def, void* data);

// Asks for a query file and writes what `store` put in the definition.
void QueryTemplateSave(QueryTemplateStore store, void* data);
// Asks for a query file and, when it reads, hands its definition to `take`.
void QueryTemplateLoad(QueryTemplateTake take, void* data);

// A clause text of a definition into its slot; the text of a slot ("" when absent).
Flag16 QueryTemplateSetText(MemHandle* slot, const std::string& text);
std::string QueryTemplateText(MemHandle slot);
