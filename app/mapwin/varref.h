#pragma once
// Variable lists of statement text: linked nodes of 32-character names.
#include <cstdint>

struct VarListNode {
    VarListNode* next;
    char name[32];
};

// The node whose name equals `name` in its first 32 characters, without
// regard to case; index is its 0-based position (when not found, the number
// of nodes minus one).
VarListNode* VarListFind(VarListNode* list, const char* name, std::int32_t* index);
