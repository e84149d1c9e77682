#pragma once
// Frame services that the lower layers call: lists, text-to-number parsing,
// trimming, the preferences record, table notifications and process flags.
#include "core/types.h"

// ---- Singly linked lists; a node's first word is its link. ----
struct ListNode {
    ListNode* next;
};
struct ListHeader {
    ListNode* first;
    ListNode* last;
};
ListHeader* ListInit(ListHeader* list);
void ListInsert(ListHeader* list, ListNode* node, int atEnd);
void ListInsertSorted(ListHeader* list, ListNode* node, int (*compare)(const ListNode*, const ListNode*));
Flag16 ListTake(ListHeader* list, ListNode** node, int fromEnd);
Flag16 ListRemove(ListHeader* list, ListNode* node);
Flag16 ListIsEmpty(const ListHeader* list);
ListNode* ListNth(const ListHeader* list, int n);
ListNode* ListNext(const ListNode* node);

// ---- Text ----
char* StrTrimLeft(char* text);
char* StrTrimRight(char* text);
// Parse a decimal number; the end of the parsed text, or null when nothing was
// parsed (a value out of range counts as nothing parsed).
const char* StrToDouble(const char* text, double* value);
const char* StrToLong(const char* text, std::int32_t* value);
const char* StrToShort(const char* text, std::int16_t* value);
const char* StrToInt(const char* text, int* value);
const char* StrToLongEx(const char* text, std::int32_t* value, int normalise);

// ---- Preferences: numbered sections of bytes. ----
constexpr int kPrefsSections = 16;
constexpr int kPrefsSectionSize = 8192;  // the longest saved section (the folders) is 7938
Flag16 PrefsGet(void* value, int section, int offset, int size);
Flag16 PrefsSet(const void* value, int section, int offset, int size);
void PrefsReset();
// Marks the record as the one saved; whether it differs from it now (1 before
// any mark).
void PrefsMarkRecord();
Flag16 PrefsRecordChanged();

// ---- Process flags ----
Flag16 AppExiting();
void SetAppExiting(Flag16 flag);
Flag16 WaitLoopActive();
void SetWaitLoopActive(Flag16 flag);
extern std::int16_t TableActivityFlag;

// ---- Table notifications to windows (through the core's hooks; counted for tests). ----
struct BaseTableRec;
struct TableRec;
struct DRect;
void NotifyTableChanged(TableRec* table, const DRect* area, const void* objectInfo, const void* refPoint,
                        int mode);
void NotifyTableLayers(TableRec* table, std::int32_t row, std::int32_t value);
void NotifyTableWindowsCode(TableRec* table);
#if ORV_TEST_HOOKS
int NotifyCount();
#endif
