#pragma once
// The new graph wizard: a gallery of graph templates by category, then the
// table, the columns that make the series, a label column and the
// orientation of the series; Finish runs one Graph statement.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PwlWindow;
struct TableRec;

struct GraphWizardRec {
    TableRec* table = nullptr;
    std::int16_t selectionFlag = 0;   // the chosen table is the selection
    std::vector<std::string> chosen;  // the chosen columns between the two steps (31 characters each)
    std::int32_t labelIndex = -2;     // -2 the list's own choice, -1 its last entry
    char templateName[255] = {};
    char category[260] = {};
    char root[256] = {};
    std::int16_t orientation = 1;  // 1: the series are the rows
    std::uint32_t chart = 0;       // the chart engine's graph the template is read into
    std::int16_t type = 0, subtype = 0;
};

// Window > New Graph Window.
void GraphWizardRun();
// The template of the wizard's choice: root, category, name and ".3tf".
std::string GraphWizardTemplatePath(const GraphWizardRec* w);
// Reads the template's chart type into the record; 0 when it cannot be read.
Flag16 GraphTemplateLoad(GraphWizardRec* w);
// Whether the table's rows and the chosen columns suit the chart type (reported).
Flag16 GraphWizardCheckShape(const GraphWizardRec* w);
// The Graph statement of the choices ("" when nothing is to be graphed).
std::string GraphWizardBuildStatement(const GraphWizardRec* w, const char* labelColumn);
// A list view of one full-width column with full-row selection, and the same
// with an image list for 80 by 60 previews.
void ListViewInitColumn(PwlWindow* dialog, int id);
void ListViewInitThumbnails(PwlWindow* dialog, int id);
// Item texts between a list control and a list, in order.
void ListCtlToNodeList(std::vector<std::string>* nodes, PwlWindow* list);
void NodeListToListCtl(const std::vector<std::string>& nodes, PwlWindow* list);
