/*
 * Walks a linked list for a name, with null taken as the empty name, and reports the node and
 * position.
 */
#include "mapwin/varref.h"

#include "core/strings.h"

VarListNode* VarListFind(VarListNode* list, const char* name, std::int32_t* index) {
    std::int32_t i = 0;
    for (VarListNode* n = list; n; n = n->next, ++i) {
        if (StrEqualNoCaseN(n->name, name ? name : "", sizeof n->name)) {
            if (index) *index = i;
            return n;
        }
    }
    if (index) *index = i - 1;
    return nullptr;
}
