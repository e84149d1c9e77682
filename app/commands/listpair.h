#pragma once
// The two-list chooser: items move from a source list to a chosen list with
// Add and Remove and are ordered with Up and Down; the host dialog calls
// these from its own handler.
#include <cstdint>
#include <map>
#include <vector>

#include "commands/tablefacts.h"
#include "core/types.h"

struct PwlWindow;

enum : std::int32_t {
    kPairExpression = 1,
    kPairNewColumn = 2,
    kPairCopy = 4,
    kPairRestore = 8,
    kPairTake = 16,
    kPairNumeric = 32,
};

struct ListPairRec {
    std::int32_t flags = 0;
    PwlWindow* dialog = nullptr;
    PwlWindow* source = nullptr;
    PwlWindow* chosen = nullptr;
    std::int32_t sourceId = 0, chosenId = 0;
    std::int32_t addId = 0, removeId = 0, upId = 0, downId = 0;
    TableRec* table = nullptr;
    ColumnFilter filter = nullptr;
    std::int32_t maximum = 250;
    std::int32_t sourceCount = 0, chosenCount = 0;
    void (*added)(int index, const char* text) = nullptr;
    void (*removed)(int index, const char* text) = nullptr;
    std::int32_t newColumnNumber = 0;
};

Flag16 ListPairInit(ListPairRec* pair, MessageId add, MessageId remove, MessageId up, MessageId down);
void ListPairFillSource(ListPairRec* pair);
// A press of one of the four buttons, or a double click in either list.
void DlgListMoveItems(ListPairRec* pair, std::int32_t id, int doubleClick);
void DlgListButtonsUpdate(ListPairRec* pair);
Flag16 ListPairFindText(int chosenIndex, ListPairRec* pair, int* sourceIndex);
Flag16 ListPairTakeSpecialItem(ListPairRec* pair);
// The data word of a list item (-1 for a control that is no list); kept
// with the item as it is inserted and deleted through these helpers.
std::int32_t ListCtlGetItemData(PwlWindow* list, int index);
void ListCtlSetItemData(PwlWindow* list, int index, std::int32_t data);
int ListCtlInsert(PwlWindow* list, int index, const char* text, std::int32_t data);
void ListCtlDelete(PwlWindow* list, int index);
// Where an item with `data` goes in a list kept in data order (-1: at the end).
int ListCtlFindInsertPos(PwlWindow* list, std::int32_t data);
int ListInsertPosOf(const std::vector<std::int32_t>& data, std::int32_t wanted);
// Whether Add, Remove, Up and Down (and the source list) are enabled.
struct ListPairEnabled {
    bool add, remove, up, down, source;
};
ListPairEnabled ListPairButtonStates(int sourceSelected, int chosenCount, int chosenSelected, int firstChosen,
                                     int maximum);
