// String lists. Lists are known by address as well as by their magic, so a
// text whose first bytes happen to spell the magic, or a destroyed list, is
// never taken for a list.
#include "pwlwin/src/pwl_slist.h"

#include <strings.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "pwlwin/src/pwl_alert_min.h"
#include "pwlwin/src/pwl_str.h"

namespace {
// Keeps singly linked lists of texts, each with a 32-bit value, on the private heap. Creating a
// list enters its address in one shared set and destroying it takes the address out;
// pwl_slist_is_list consults that set before it reads any memory. This matters because
// pwl_slist_add takes either a text or a whole list through the same argument. Element pointers
// serve as positions and hold until the element is removed or its list destroyed.
std::unordered_set<const void*>& LiveLists() {
    static std::unordered_set<const void*> live;
    return live;
}

// Element and text share one block: "abc" needs 4 bytes from the text member on. The text is
// copied, so the caller keeps its own.
PwlStringElem* NewElem(const char* text, int32_t data) {
    size_t n = std::strlen(text);
    auto* e = static_cast<PwlStringElem*>(pwl_heap_alloc(offsetof(PwlStringElem, text) + n + 1));
    if (!e) return nullptr;
    e->next = nullptr;
    e->data = data;
    std::memcpy(e->text, text, n + 1);
    return e;
}

// Compares addresses without reading the element, so a pointer from elsewhere can be tested.
bool Holds(const PwlStringList* list, const PwlStringElem* element) {
    for (PwlStringElem* e = list->first; e; e = e->next)
        if (e == element) return true;
    return false;
}
}  // namespace

PwlStringList* pwl_slist_create() {
    auto* list = static_cast<PwlStringList*>(pwl_heap_alloc(sizeof(PwlStringList)));
    if (!list) return nullptr;
    list->magic = kPwlStringListMagic;
    list->first = nullptr;
    LiveLists().insert(list);
    return list;
}

PwlFlag pwl_slist_is_list(const void* pointer) {
    // The address is looked up first; the magic is read only from a block known to be a list.
    if (!pointer || !LiveLists().count(pointer)) return 0;
    return static_cast<const PwlStringList*>(pointer)->magic == kPwlStringListMagic ? 1 : 0;
}

void pwl_slist_destroy(PwlStringList* list) {
    if (!pwl_slist_is_list(list)) return;
    PwlStringElem* e = list->first;
    while (e) {
        PwlStringElem* next = e->next;
        pwl_heap_free(e);
        e = next;
    }
    // The address must leave the set before the block is freed, since the heap may give it out
    // again for something else.
    LiveLists().erase(list);
    list->magic = 0;
    pwl_heap_free(list);
}

// Inserts after position, or at the end when position is null; in an empty list position is
// ignored. If text is itself a list, its elements are moved over with their own values and data is
// not used.
PwlFlag pwl_slist_add(PwlStringList* list, PwlStringElem* position, const char* text, int32_t data) {
    if (!pwl_slist_is_list(list) || !text) {
        pwl_err_set_state(kPwlSoftBadArg);
        return 0;
    }
    if (list->first && position && !Holds(list, position)) {
        pwl_err_set_state(kPwlSoftBadArg);
        pwl_alert_warning("element is not in list");
        // Linking after a foreign element would corrupt another list.
        return 0;
    }
    PwlStringElem* chainFirst;
    PwlStringElem* chainLast;
    if (pwl_slist_is_list(text)) {
        auto* source = reinterpret_cast<PwlStringList*>(const_cast<char*>(text));
        if (source == list) {
            pwl_err_set_state(kPwlSoftBadArg);
            return 0;
        }
        if (!source->first) return 1;
        chainFirst = source->first;
        chainLast = chainFirst;
        while (chainLast->next) chainLast = chainLast->next;
        // The source stays a live, empty list that its owner still has to destroy.
        source->first = nullptr;
    } else {
        chainFirst = NewElem(text, data);
        if (!chainFirst) {
            pwl_err_set_state(kPwlSoftNoMemory);
            return 0;
        }
        chainLast = chainFirst;
    }
    if (!list->first) {
        list->first = chainFirst;
        return 1;
    }
    if (!position) {
        position = list->first;
        while (position->next) position = position->next;
    }
    // The tail takes over the successor before position is relinked, or the rest would be lost.
    // Adding X, Y after A in A, C gives A, X, Y, C.
    chainLast->next = position->next;
    position->next = chainFirst;
    return 1;
}

PwlFlag pwl_slist_add_sorted(PwlStringList* list, const char* text, int32_t data, int unique,
                             int case_sensitive) {
    if (!pwl_slist_is_list(list) || !text || pwl_slist_is_list(text)) {
        pwl_err_set_state(kPwlSoftBadArg);
        return 0;
    }
    PwlStringElem* elem = NewElem(text, data);
    if (!elem) {
        pwl_err_set_state(kPwlSoftNoMemory);
        return 0;
    }
    // Walking the links rather than the elements makes insertion at the head the same as anywhere
    // else. The list must already be sorted by the same comparison.
    PwlStringElem** link = &list->first;
    while (*link) {
        int c = case_sensitive ? std::strcmp(text, (*link)->text) : strcasecmp(text, (*link)->text);
        // A duplicate counts as success, and the existing element keeps its data.
        if (c == 0 && unique) {
            pwl_heap_free(elem);
            return 1;
        }
        // An equal text goes in front of the one already there.
        if (c <= 0) break;
        link = &(*link)->next;
    }
    elem->next = *link;
    *link = elem;
    return 1;
}

PwlFlag pwl_slist_remove(PwlStringList* list, PwlStringElem* element) {
    if (!pwl_slist_is_list(list) || !element || !list->first) {
        pwl_err_set_state(kPwlSoftBadArg);
        return 0;
    }
    // The element is read only once it is found in this list; a foreign one gives an error and
    // stays untouched.
    for (PwlStringElem** link = &list->first; *link; link = &(*link)->next) {
        if (*link == element) {
            *link = element->next;
            pwl_heap_free(element);
            return 1;
        }
    }
    pwl_err_set_state(kPwlSoftBadArg);
    return 0;
}

PwlStringElem* pwl_slist_first(const PwlStringList* list) {
    return pwl_slist_is_list(list) ? list->first : nullptr;
}

PwlStringElem* pwl_slist_next(const PwlStringList*, const PwlStringElem* element) {
    return element ? element->next : nullptr;
}

// The text returned lies inside the element and is valid only as long as that is.
const char* pwl_slist_get(const PwlStringList*, const PwlStringElem* element, int32_t* data) {
    if (!element) return nullptr;
    if (data) *data = element->data;
    return element->text;
}

// The index counts from 0. Past the end the result is null and *data is left alone.
const char* pwl_slist_get_at(const PwlStringList* list, int32_t index, int32_t* data) {
    if (!pwl_slist_is_list(list) || index < 0) return nullptr;
    PwlStringElem* e = list->first;
    for (int32_t i = 0; e && i < index; ++i) e = e->next;
    return pwl_slist_get(list, e, data);
}

int32_t* pwl_slist_data_ptr(PwlStringElem* element) {
    return element ? &element->data : nullptr;
}

int32_t pwl_slist_count(const PwlStringList* list) {
    if (!pwl_slist_is_list(list)) return 0;
    int32_t n = 0;
    for (PwlStringElem* e = list->first; e; e = e->next) ++n;
    return n;
}

void pwl_slist_dump(const PwlStringList* list) {
    if (!pwl_slist_is_list(list)) {
        pwl_debug_printf("NULL argument.");
        return;
    }
    if (!list->first) {
        pwl_debug_printf("Empty list.");
        return;
    }
    int n = 1;
    for (PwlStringElem* e = list->first; e; e = e->next, ++n)
        pwl_debug_printf("%4d: Refcon =%10ld   String = \"%s\"", n, static_cast<long>(e->data), e->text);
}

PwlFlag pwl_str_match(const char* text, const char* pattern, int case_sensitive) {
    // Null and empty are equal here, and an empty side matches only another empty one: "" against
    // "*" compares lengths 0 and 1 and gives 0.
    if (!text || !*text || !pattern || !*pattern) {
        size_t a = text ? std::strlen(text) : 0, b = pattern ? std::strlen(pattern) : 0;
        return a == b ? 1 : 0;
    }
    return pwl_str_wildcard_match(text, pattern, case_sensitive);
}

PwlFlag pwl_font_name_collect(const char* face_name, const void*, int32_t font_type, PwlStringList* list) {
    PwlInstance* inst = pwl_app_get_instance();
    char local[64];
    // With an instance, the name is also left in its font_name; otherwise a local buffer serves.
    // Longer names are cut to fit.
    char* buffer = inst ? inst->font_name : local;
    size_t size = inst ? sizeof inst->font_name : sizeof local;
    std::snprintf(buffer, size, "%s", face_name ? face_name : "");
    // Names differing only in case are entered once, with the data of the first.
    return pwl_slist_add_sorted(list, buffer, (font_type & 2) ? 1 : 0, 1, 0);
}
