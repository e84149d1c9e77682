// The frame's services as far as the lower layers need them without windows.
#include "core/basics.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/hooks.h"
#include "core/strings.h"

// ---- Lists ----

ListHeader* ListInit(ListHeader* list) {
    if (list) list->first = list->last = nullptr;
    return list;
}

// Links a node the caller provides; nothing is allocated. In an empty list both ends are null, and
// either branch must then set both, or a later insertion at the end would lose the node.
void ListInsert(ListHeader* list, ListNode* node, int atEnd) {
    if (!list || !node) return;
    if (!atEnd) {
        node->next = list->first;
        list->first = node;
        if (!list->last) list->last = node;
    } else {
        node->next = nullptr;
        if (list->last)
            list->last->next = node;
        else
            list->first = node;
        list->last = node;
    }
}

// Stops at the first node that does not compare below the new one, so a new node goes in front of
// its equals: 3 inserted into 1, 3, 5 lands before the old 3. The list must already be in the
// order of `compare`, which gets the listed node first and the new one second.
void ListInsertSorted(ListHeader* list, ListNode* node, int (*compare)(const ListNode*, const ListNode*)) {
    if (!list || !node) return;
    ListNode* prev = nullptr;
    ListNode* cur = list->first;
    while (cur && compare(cur, node) < 0) {
        prev = cur;
        cur = cur->next;
    }
    node->next = cur;
    if (prev)
        prev->next = node;
    else
        list->first = node;
    // No successor means that the node went to the end, which covers the empty list too.
    if (!cur) list->last = node;
}

// Unlinks the first or last node and hands it over with its link cleared. Taking from the end
// costs a walk over the whole list, because nodes have no link back to their predecessor.
Flag16 ListTake(ListHeader* list, ListNode** node, int fromEnd) {
    if (node) *node = nullptr;
    if (!list || !list->first) return 0;
    ListNode* taken;
    if (!fromEnd) {
        taken = list->first;
        list->first = taken->next;
        if (!list->first) list->last = nullptr;
    } else {
        taken = list->last;
        ListNode* prev = nullptr;
        for (ListNode* p = list->first; p != taken; p = p->next) prev = p;
        if (prev)
            prev->next = nullptr;
        else
            list->first = nullptr;
        list->last = prev;
    }
    taken->next = nullptr;
    if (node) *node = taken;
    return 1;
}

Flag16 ListRemove(ListHeader* list, ListNode* node) {
    if (!list || !node) return 0;
    ListNode* prev = nullptr;
    for (ListNode* p = list->first; p; prev = p, p = p->next) {
        // `continue` still runs the loop's step, so `prev` stays one node behind `p`. The search
        // compares addresses, not contents, and gives 0 when the node is not in this list.
        if (p != node) continue;
        if (prev)
            prev->next = p->next;
        else
            list->first = p->next;
        if (list->last == p) list->last = prev;
        p->next = nullptr;
        return 1;
    }
    return 0;
}

Flag16 ListIsEmpty(const ListHeader* list) {
    return !list || !list->first ? 1 : 0;
}

// Counts from 0 and gives null when the list has n nodes or fewer.
ListNode* ListNth(const ListHeader* list, int n) {
    if (!list || n < 0) return nullptr;
    ListNode* p = list->first;
    while (p && n-- > 0) p = p->next;
    return p;
}

ListNode* ListNext(const ListNode* node) {
    return node ? node->next : nullptr;
}

// ---- Text ----

char* StrTrimLeft(char* text) {
    if (!text) return text;
    std::size_t skip = 0;
    while (text[skip] == ' ' || text[skip] == '\t') ++skip;
    // The two ranges overlap, which memmove allows and memcpy does not; the extra byte carries the
    // terminator.
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

// `keep` points just behind the last character that is not blank, and the text is cut there at the
// end. Control characters and 0x7F count as blanks here, so "ab \t\n" becomes "ab", and a text of
// blanks becomes empty.
char* StrTrimRight(char* text) {
    if (!text) return text;
    // Walk characters so that the trail byte of a double-byte character is
    // never taken for a blank.
    char* keep = text;
    for (char* p = text; *p; p = const_cast<char*>(StrNextChar(p))) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (StrIsLeadByte(p) || (c > ' ' && c != 0x7F)) keep = const_cast<char*>(StrNextChar(p));
    }
    *keep = '\0';
    return text;
}

const char* StrToDouble(const char* text, double* value) {
    if (!text) return nullptr;
    // strtod leaves errno alone on success, so an old ERANGE would otherwise be taken for a
    // failure of this call.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE) return nullptr;
    if (value) *value = v;
    return end;
}

const char* StrToLong(const char* text, std::int32_t* value) {
    if (!text) return nullptr;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // `long` can be wider than 32 bits, so the range is tested here as well as through errno.
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return nullptr;
    if (value) *value = static_cast<std::int32_t>(v);
    return end;
}

// Parses through StrToLong and narrows afterwards: "40000" parses as a long but gives null here,
// and *value keeps what it had.
const char* StrToShort(const char* text, std::int16_t* value) {
    std::int32_t v = 0;
    const char* end = StrToLong(text, &v);
    if (!end || v < INT16_MIN || v > INT16_MAX) return nullptr;
    if (value) *value = static_cast<std::int16_t>(v);
    return end;
}

const char* StrToInt(const char* text, int* value) {
    std::int32_t v = 0;
    const char* end = StrToLong(text, &v);
    if (!end) return nullptr;
    if (value) *value = v;
    return end;
}

// Unlike the other parsers this one sets *value to 0 before it starts, so a failure leaves 0
// there.
const char* StrToLongEx(const char* text, std::int32_t* value, int normalise) {
    if (value) *value = 0;
    if (!text) return nullptr;
    if (!normalise) return StrToLong(text, value);
    // Normalised: blanks and a leading plus sign are ignored.
    char buf[64];
    std::size_t n = 0;
    for (const char* p = text; *p && n + 1 < sizeof buf; ++p)
        if (*p != ' ' && *p != '\t') buf[n++] = *p;
    buf[n] = '\0';
    // strtol accepts a sign itself, but the plus may have had blanks around it: " + 1 234" is
    // "+1234" in the buffer and gives 1234.
    const char* start = buf[0] == '+' ? buf + 1 : buf;
    std::int32_t v = 0;
    const char* end = StrToLong(start, &v);
    if (!end) return nullptr;
    if (value) *value = v;
    return text + std::strlen(text);
}

// ---- Preferences ----

namespace {
unsigned char gPrefs[kPrefsSections][kPrefsSectionSize];
bool gPrefsReady = false;
// Something was set since the defaults: a reset clears the record.
bool gPrefsWritten = false;
// The record as it was marked saved, a section at a time: a section is copied
// only when it first changes after the mark, so a run that changes little
// copies and compares little.
bool gPrefsMarked = false;
std::vector<unsigned char> gPrefsSaved[kPrefsSections];

void KeepSavedSection(int section) {
    if (!gPrefsMarked || !gPrefsSaved[section].empty()) return;
    gPrefsSaved[section].assign(gPrefs[section], gPrefs[section] + kPrefsSectionSize);
}

void KeepSavedRecord() {
    for (int s = 0; s < kPrefsSections; ++s) KeepSavedSection(s);
}

// The built-in values of every item, before the preferences file is read.
void PrefsSetDefaults() {
    KeepSavedRecord();
    // The record starts as zeros: only one set since is cleared.
    if (gPrefsWritten) std::memset(gPrefs, 0, sizeof gPrefs);
    gPrefsWritten = false;
    std::int16_t colour = 0;  // automatic
    std::memcpy(&gPrefs[0][0], &colour, 2);
    std::int16_t paperUnits = 2;  // inches
    std::memcpy(&gPrefs[0][30], &paperUnits, 2);
    // The undo allowances of an edit: distinct rows and bytes.
    std::int16_t undoRows = 10;
    std::memcpy(&gPrefs[0][66], &undoRows, 2);
    // Button pads show their tooltips.
    const std::int16_t padTooltips = 1;
    std::memcpy(&gPrefs[0][108], &padTooltips, 2);
    std::int32_t undoBytes = 1000000;
    std::memcpy(&gPrefs[0][3796], &undoBytes, 4);
    // Workspaces keep query tables as the Select statements that made them.
    const std::int16_t saveQueries = 1;
    std::memcpy(&gPrefs[0][1172], &saveQueries, 2);
    std::int16_t yearWindow = -1;  // two-digit years as written
    std::memcpy(&gPrefs[0][1174], &yearWindow, 2);
    // The snap threshold of map windows in pixels, and the circle that shows it.
    std::int16_t snapThreshold = 5, snapCircle = 1;
    std::memcpy(&gPrefs[4][20], &snapThreshold, 2);
    std::memcpy(&gPrefs[4][1050], &snapCircle, 2);
    // Closing a map or the program asks about cosmetic objects, edited labels
    // and themes that only a workspace keeps.
    const std::int16_t ask = 1;
    std::memcpy(&gPrefs[4][46], &ask, 2);
    std::memcpy(&gPrefs[4][48], &ask, 2);
    std::memcpy(&gPrefs[4][50], &ask, 2);
    gPrefsReady = true;
}
}  // namespace

void PrefsReset() {
    // Values stored with PrefsSet are lost here; the whole record returns to the defaults.
    PrefsSetDefaults();
}

namespace {
// The address of an item of `size` bytes; null when it lies outside its section.
unsigned char* PrefsLocate(int section, int offset, int size) {
    // The first access fills in the defaults, so no start-up call is needed before PrefsGet or
    // PrefsSet.
    if (!gPrefsReady) PrefsSetDefaults();
    // The size is subtracted from the section's length rather than added to the offset, since a
    // sum could overflow. For a 4-byte item the last valid offset is 8188.
    if (section < 0 || section >= kPrefsSections || offset < 0 || size < 0 ||
        offset > kPrefsSectionSize - size)
        return nullptr;
    return &gPrefs[section][offset];
}
}  // namespace

Flag16 PrefsGet(void* value, int section, int offset, int size) {
    unsigned char* item = PrefsLocate(section, offset, size);
    if (!value || !item) return 0;
    std::memcpy(value, item, size);
    return 1;
}

Flag16 PrefsSet(const void* value, int section, int offset, int size) {
    unsigned char* item = PrefsLocate(section, offset, size);
    if (!value || !item) return 0;
    if (gPrefsMarked && gPrefsSaved[section].empty() && std::memcmp(item, value, size) != 0)
        KeepSavedSection(section);
    std::memcpy(item, value, size);
    gPrefsWritten = true;
    return 1;
}

void PrefsMarkRecord() {
    gPrefsMarked = true;
    for (auto& saved : gPrefsSaved) saved.clear();
}

Flag16 PrefsRecordChanged() {
    if (!gPrefsMarked) return 1;
    for (int s = 0; s < kPrefsSections; ++s)
        if (!gPrefsSaved[s].empty() && std::memcmp(gPrefsSaved[s].data(), gPrefs[s], kPrefsSectionSize) != 0)
            return 1;
    return 0;
}

// ---- Flags ----

namespace {
Flag16 gExiting = 0;
Flag16 gWaitLoop = 0;
int gNotifications = 0;
}  // namespace

std::int16_t TableActivityFlag = 0;

Flag16 AppExiting() {
    return gExiting;
}
void SetAppExiting(Flag16 flag) {
    gExiting = flag;
}
Flag16 WaitLoopActive() {
    return gWaitLoop;
}
void SetWaitLoopActive(Flag16 flag) {
    gWaitLoop = flag;
}

// The count goes up even without a table or a hook, so it tells how often a notification was asked
// for, not how often one was delivered.
void NotifyTableChanged(TableRec* table, const DRect* area, const void*, const void*, int mode) {
    ++gNotifications;
    if (table && CoreGetHooks()->tableChanged) CoreGetHooks()->tableChanged(table, area, mode);
}
void NotifyTableLayers(TableRec* table, std::int32_t row, std::int32_t value) {
    ++gNotifications;
    if (table && CoreGetHooks()->tableLayers) CoreGetHooks()->tableLayers(table, row, value);
}
void NotifyTableWindowsCode(TableRec*) {
    ++gNotifications;
}
#if ORV_TEST_HOOKS
int NotifyCount() {
    return gNotifications;
}
#endif
