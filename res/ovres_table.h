/*
 * Declares the text table, whose entries must ascend by id for OvresGetString's binary search.
 */
#pragma once
struct OvresEntry {
    unsigned id;
    const char* text;
    unsigned length;
};
extern const OvresEntry kOvresEntries[];
extern const unsigned kOvresEntryCount;
