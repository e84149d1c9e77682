// The error list of the GML library and the source of its message texts.
#include "gmlbridge/base/errorlist.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/restext.h"
#include "core/strings.h"
#include "res/lexids.h"

namespace {
// ---- Texts ----

constexpr int kTextRing = 10;
constexpr int kTextSize = 256;
char gTextRing[kTextRing][kTextSize];
// Starting on the last slot makes the first Text call step to (9 + 1) % 10 = 0.
int gTextLast = kTextRing - 1;
// Borrowed: nothing here deletes the source, so it must outlive its use or be replaced by null
// first.
cResourceDLL* gTextSource = nullptr;

// ---- The list ----

constexpr int kErrorEntries = 30;

// The inserts are kept as offset and length into the list's shared string, not as pointers,
// because a later append may move that string's storage.
struct UtilErrorEntry {
    int severity;
    UtilString message;
    int code;  // 0: a free entry
    unsigned offset0, length0;
    unsigned offset1, length1;
};

struct UtilErrorList : UtilHeapObject {
    UtilErrorEntry entries[kErrorEntries];
    // The index of the next free entry; entries fill from 0 upwards without gaps.
    int count = 0;
    int cursor = 0;
    int stored = 0;
    // Once set, this stays set until a reset. New codes are then dropped, and Collect gives one
    // overflow text in place of the entries.
    bool overflow = false;
    UtilString inserts;  // every entry's inserts, one after the other
    // Holds the last formatted entry, which the next UtilErrorListFormatEntry call overwrites.
    UtilString scratch;
};

UtilErrorList* gErrorList = nullptr;

// With "abc" already in inserts, appending "de" records offset 3 and length 2. A null or empty
// text records the current end and length 0. The append may throw std::bad_alloc, which the caller
// handles.
void AppendInsert(UtilErrorList* list, const char* text, unsigned* offset, unsigned* length) {
    *offset = static_cast<unsigned>(list->inserts.size());
    *length = 0;
    if (!text || !*text) return;
    std::size_t n = std::strlen(text);
    list->inserts.append(text, n);
    *length = static_cast<unsigned>(n);
}

// Collect and Retrieve walk upwards until this is false, so a free entry ends the walk.
bool HoldsError(const UtilErrorEntry& e) {
    return e.code != 0 && e.code != -1;
}
}  // namespace

// ---- cResourceDLL ----

cResourceDLL::cResourceDLL() : path_{}, module_(nullptr), entry_(nullptr) {}

cResourceDLL::~cResourceDLL() {
    if (module_) dlclose(module_);
}

// A null path is stored as an empty one, which keeps Load from trying to open anything. Once a
// library is loaded, a new path has no effect, since Load opens one only while module_ is null.
void cResourceDLL::SetLibraryPath(const char* path) {
    StrCopyBounded(path_, path ? path : "", sizeof path_);
}

bool cResourceDLL::Load(unsigned number, char* buffer) {
    if (!buffer) return false;
    // Emptied first, so that a failed load leaves an empty string and not old contents.
    buffer[0] = '\0';
    if (!module_ && path_[0]) {
        module_ = dlopen(path_, RTLD_NOW | RTLD_LOCAL);
        entry_ = module_ ? reinterpret_cast<void*>(ResTextEntryOf(module_)) : nullptr;
        // A library without the text entry is closed again, so module_ and entry_ are either both
        // set or both null between calls.
        if (module_ && !entry_) {
            dlclose(module_);
            module_ = nullptr;
        }
    }
    if (!entry_) return false;
    // The texts are stored in WindowsLatin1 and come out in the library's set.
    return ResTextGetWith(reinterpret_cast<ResGetStringFn>(entry_), static_cast<int>(number), buffer, 254) !=
           nullptr;
}

const char* cResourceDLL::Text(unsigned number) {
    gTextLast = (gTextLast + 1) % kTextRing;
    char* buffer = gTextRing[gTextLast];
    if (Load(number, buffer)) return buffer;
    // Reached only when Load failed. Three numbers have built-in texts; any other, say 1234, gives
    // "The string resource (1234) could not be accessed.", so the caller gets a usable string
    // either way.
    switch (number) {
        case kLexInternalError:
            StrCopyBounded(buffer, ResBuiltinText(kBuiltinInternalError), kTextSize);
            break;
        case kLexSystemError:
            StrCopyBounded(buffer, ResBuiltinText(kBuiltinSystemError), kTextSize);
            break;
        case kLexResourcesMissing:
            StrCopyBounded(buffer, ResBuiltinText(kBuiltinResourcesMissing), kTextSize);
            break;
        default:
            std::snprintf(buffer, kTextSize, "The string resource (%d) could not be accessed.",
                          static_cast<int>(number));
            break;
    }
    return buffer;
}

void UtilSetTextSource(cResourceDLL* source) {
    gTextSource = source;
}

cResourceDLL* UtilGetTextSource() {
    return gTextSource;
}

const char* UtilText(unsigned number) {
    if (gTextSource) return gTextSource->Text(number);
    // No source yet: the built-in texts alone.
    static cResourceDLL none;
    // This object never gets a path, so its Load fails at once and Text goes straight to the
    // fallbacks. It still uses up a slot of the shared ring.
    return none.Text(number);
}

bool UtilTextExists(unsigned number) {
    // A local buffer leaves the ring alone, so a check does not shorten the life of texts already
    // returned.
    char buffer[kTextSize];
    return gTextSource && gTextSource->Load(number, buffer);
}

// ---- The error list ----

bool UtilErrorListCreate() {
    if (gErrorList) return true;
    // The empty parentheses matter: they zero the entries, whose severity, code and offsets have
    // no initializers of their own. Code 0 is what marks an entry free.
    gErrorList = new UtilErrorList();
    return gErrorList != nullptr;
}

void UtilErrorListDestroy() {
    delete gErrorList;
    gErrorList = nullptr;
}

bool UtilErrorListExists() {
    return gErrorList != nullptr;
}

void UtilErrorListAdd(int severity, const char* message, int code, const char* insert0, const char* insert1) {
    UtilErrorList* list = gErrorList;
    if (!message || !list) return;
    // One entry per code: a repeated code only raises the entry's severity.
    if (code != -1) {
        // Code 7 added with severity 2 and again with 4 leaves one entry of severity 4 with the
        // first message and inserts. This runs before the overflow test, so a known code is still
        // raised when the list is full.
        for (int i = 0; i < list->count; ++i) {
            UtilErrorEntry& e = list->entries[i];
            if (e.code == code) {
                if (severity > e.severity) e.severity = severity;
                return;
            }
        }
    }
    // The 31st entry does not fit: it sets the flag and is dropped, while the first 30 stay.
    if (list->overflow || list->count >= kErrorEntries) {
        list->overflow = true;
        return;
    }
    UtilErrorEntry& e = list->entries[list->count];
    try {
        e.message = message;
        AppendInsert(list, insert0, &e.offset0, &e.length0);
        AppendInsert(list, insert1, &e.offset1, &e.length1);
    } catch (const std::bad_alloc&) {
        // No room for the texts: the report is dropped, the entry stays free.
        e.message.clear();
        return;
    }
    // Code and count are set only after the texts are stored, so an exception above cannot leave a
    // half-filled entry in use.
    e.severity = severity;
    e.code = code;
    ++list->count;
    ++list->stored;
}

void UtilErrorFromResource(int severity, int code, unsigned messageNumber, const char* insert0,
                           const char* insert1) {
    // The text is looked up before the list is checked, so a ring slot is used even when no list
    // exists.
    UtilErrorListAdd(severity, UtilText(messageNumber), code, insert0, insert1);
}

void UtilErrorFromText(int severity, int code, const char* message, const char* insert0,
                       const char* insert1) {
    if (!message) return;
    UtilErrorListAdd(severity, message, code, insert0, insert1);
}

void UtilFormatError(int code, unsigned messageNumber, const char* format, ...) {
    char insert[32];
    insert[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        // A longer result is cut to 31 characters and still ends in a NUL.
        std::vsnprintf(insert, sizeof insert, format, args);
        va_end(args);
    }
    UtilErrorFromResource(4, code, messageNumber, insert, "");
}

bool UtilErrorsPending() {
    return gErrorList && gErrorList->stored > 0;
}

void UtilErrorListReset() {
    UtilErrorList* list = gErrorList;
    if (!list) return;
    for (UtilErrorEntry& e : list->entries) {
        e.severity = 0;
        // Swapping with a temporary hands the old storage to an object destroyed at once, where
        // clear() could keep it.
        UtilString().swap(e.message);
        e.code = 0;
        e.offset0 = e.length0 = e.offset1 = e.length1 = 0;
    }
    list->count = list->cursor = list->stored = 0;
    list->overflow = false;
    UtilString().swap(list->inserts);
    UtilString().swap(list->scratch);
}

void UtilErrorListClear() {
    UtilErrorListReset();
}

int UtilErrorListCount() {
    return gErrorList ? gErrorList->count : 0;
}

bool UtilErrorListOverflowed() {
    return gErrorList && gErrorList->overflow;
}

int UtilErrorListSeverity(int entry) {
    // The bound is the table size, not the count: a free entry is valid to ask for and gives
    // severity 0.
    if (!gErrorList || entry < 0 || entry >= kErrorEntries) return 0;
    return gErrorList->entries[entry].severity;
}

// With the message "^0 in ^1" and the inserts "a" and "b" the result is "a in b". The pointer
// lasts until the next format, reset or destroy; when memory runs out the result is empty.
const char* UtilErrorListFormatEntry(int entry) {
    UtilErrorList* list = gErrorList;
    if (!list || entry < 0 || entry >= kErrorEntries) return "";
    const UtilErrorEntry& e = list->entries[entry];
    try {
        UtilString insert0(list->inserts, e.offset0, e.length0);
        UtilString insert1(list->inserts, e.offset1, e.length1);
        // "^0", "^1" and "^^"; a double-byte character is copied whole.
        const std::string text = MessageFill(e.message.c_str(), {insert0.c_str(), insert1.c_str()});
        list->scratch.assign(text.data(), text.size());
    } catch (const std::bad_alloc&) {
        list->scratch.clear();
    }
    return list->scratch.c_str();
}

bool UtilErrorListCollect(bool fromStart, UtilString* out) {
    UtilErrorList* list = gErrorList;
    if (!out) return false;
    out->clear();
    if (!list) return false;
    if (fromStart) list->cursor = 0;
    // Taken before the overflow test, so the return value tells of the entry at the cursor even
    // when only the overflow text is handed out.
    const bool held = list->cursor < kErrorEntries && HoldsError(list->entries[list->cursor]);
    try {
        if (list->overflow) {
            out->assign(UtilText(kLexErrorListOverflow));
            return held;
        }
        for (int i = list->cursor; i < kErrorEntries; ++i) {
            if (!HoldsError(list->entries[i])) break;
            UtilString text = UtilErrorListFormatEntry(i);
            // One trailing newline is dropped, so "A\n" and "B" are joined as "A B ".
            if (!text.empty() && text.back() == '\n') text.pop_back();
            out->append(text);
            out->push_back(' ');
        }
    } catch (const std::bad_alloc&) {
        // What was collected before memory ran out is handed on.
    }
    return held;
}

// The list must exist and entry must lie in 0 to 29. The inserts lie back to back without a NUL
// between them, so they must be read by length, and the pointers hold only until the inserts
// change.
void UtilErrorListEntryArgs(int entry, int& code, const char*& insert0, unsigned& length0,
                            const char*& insert1, unsigned& length1) {
    const UtilErrorList* list = gErrorList;
    const UtilErrorEntry& e = list->entries[entry];
    code = e.code;
    insert0 = list->inserts.data() + e.offset0;
    length0 = e.length0;
    insert1 = list->inserts.data() + e.offset1;
    length1 = e.length1;
}

bool UtilErrorListReport(UtilErrorReportCallback callback) {
    if (!UtilErrorsPending()) return false;
    UtilString text;
    bool collected = UtilErrorListCollect(true, &text);
    // The list is emptied before the callback runs, on text already gathered in a local string, so
    // errors the callback adds stay pending for the next report.
    UtilErrorListReset();
    if (callback && collected) callback(text.c_str());
    return true;
}

bool UtilErrorListRetrieve(UtilErrorRetrieveCallback callback) {
    if (!UtilErrorsPending()) return false;
    UtilErrorList* list = gErrorList;
    // After an overflow the callback is not called at all, yet the list is emptied and the result
    // is true.
    if (!list->overflow) {
        for (int i = 0; i < kErrorEntries && HoldsError(list->entries[i]); ++i) {
            int code;
            const char *insert0, *insert1;
            unsigned length0, length1;
            UtilErrorListEntryArgs(i, code, insert0, length0, insert1, length1);
            if (callback) callback(code, insert0, length0, insert1, length1);
        }
    }
    // The reset must follow the loop, since the callback's pointers lead into the list's own
    // inserts. It also removes whatever the callback added.
    UtilErrorListReset();
    return true;
}
