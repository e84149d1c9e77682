#pragma once
// The GML library's error list and its message texts. Code of the library
// never shows an error: it adds an entry (severity, code, message text and two
// insert texts for "^0" and "^1") to one process-wide list of 30 entries,
// which the host drains through ReportErrors or RetrieveErrors. The texts come
// by number from the text library Lexibank, beside the library.
#include <cstdarg>
#include <cstddef>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/gmlbridge.h"

// The source of the library's texts: the text library, loaded from its path
// on the first request. A returned text lives in the next of ten rotating
// buffers of 256 bytes, valid for the next nine texts.
class cResourceDLL {
  public:
    cResourceDLL();
    virtual ~cResourceDLL();
    cResourceDLL(const cResourceDLL&) = delete;
    cResourceDLL& operator=(const cResourceDLL&) = delete;

    // The text of a number, or a built-in text when the library cannot give it.
    virtual const char* Text(unsigned number);
    // Copies the text of a number into buffer (255 bytes: at most 254
    // characters and a NUL); loads the library first (a failed load is tried
    // again next time). False when the library or the text is missing.
    virtual bool Load(unsigned number, char* buffer);

    void SetLibraryPath(const char* path);
    const char* LibraryPath() const { return path_; }
    bool LibraryLoaded() const { return module_ != nullptr; }

  private:
    char path_[260];
    void* module_;
    void* entry_;
};

// The text source.
void UtilSetTextSource(cResourceDLL* source);
cResourceDLL* UtilGetTextSource();
const char* UtilText(unsigned number);
bool UtilTextExists(unsigned number);

// The error list. Create succeeds at once when the list exists.
bool UtilErrorListCreate();
void UtilErrorListDestroy();
void UtilErrorListAdd(int severity, const char* message, int code, const char* insert0, const char* insert1);
void UtilErrorFromResource(int severity, int code, unsigned messageNumber, const char* insert0,
                           const char* insert1);
void UtilErrorFromText(int severity, int code, const char* message, const char* insert0, const char* insert1);
// Insert 0 is the format applied to the arguments (at most 31 characters),
// severity 4.
void UtilFormatError(int code, unsigned messageNumber, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool UtilErrorsPending();
void UtilErrorListClear();
void UtilErrorListReset();
// The entry's text with its inserts in place.
const char* UtilErrorListFormatEntry(int entry);
// All entries' texts from the cursor (the start with fromStart), each
// followed by a blank; true when the entry at the cursor held an error.
bool UtilErrorListCollect(bool fromStart, UtilString* out);
void UtilErrorListEntryArgs(int entry, int& code, const char*& insert0, unsigned& length0,
                            const char*& insert1, unsigned& length1);
// The bodies of every exported ReportErrors and RetrieveErrors: false, and
// the list left as it is, when no error is pending; otherwise the entries go
// to the callback and the list is emptied.
bool UtilErrorListReport(UtilErrorReportCallback callback);
bool UtilErrorListRetrieve(UtilErrorRetrieveCallback callback);

// The state of the list, for the library's own checks.
int UtilErrorListCount();
bool UtilErrorListOverflowed();
bool UtilErrorListExists();
int UtilErrorListSeverity(int entry);
