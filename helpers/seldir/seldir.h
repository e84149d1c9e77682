#pragma once
// The folder selection dialog (libovseldir.so, which the program loads): a
// modal dialog in which the user picks a folder from a tree of the file
// system, with the checks the caller's option bits ask for when the choice
// is accepted. Its caption (text 2501) and its three messages (texts 3470 to
// 3472) come from the resource library the caller hands over.
#include <cstdint>

struct DirectoryDialogRecord {
    void* owner;               // the toolkit widget the dialog belongs to; null for none
    char* path;                // in: the folder shown first (may be empty); out: the chosen one (UTF-8)
    std::int32_t size;         // of the path buffer, its zero included
    const char* title;         // the caption (UTF-8); null keeps the resource library's
    const void* icon;          // the toolkit's icon (a QIcon) for the dialog; null for none
    std::uint32_t flags;       // the option bits below; only the low byte is read
    std::int32_t reserved;     // 0
    const char* helpFile;      // the help pages' folder or a page, for Help and F1
    std::int32_t helpContext;  // the topic number of the page in that folder
    void* resourceModule;      // the resource library (as dlopen gave it)
};

enum : std::uint32_t {
    kSelDirMustExist = 0x01,     // the chosen folder must exist
    kSelDirAskCreate = 0x02,     // ask before a missing folder is made
    kSelDirCreate = 0x04,        // make a missing folder
    kSelDirFromComputer = 0x08,  // the tree starts at the computer instead of the desktop
    kSelDirWritable = 0x20,      // the chosen folder must be writable
};

// Resource texts the dialog loads.
enum : unsigned {
    kSelDirCaption = 2501,
    kSelDirNotWritableText = 3470,
    kSelDirMissingText = 3471,
    kSelDirCreateText = 3472,
};

// 1 when a folder was accepted and copied into the path buffer, 2 when the
// user cancelled, 0 when accepting failed (errno EINVAL: the folder did not
// fit the buffer or could not be made), -1 when the dialog could not be
// shown (no display, or a null record).
extern "C" int GetDirectoryName(DirectoryDialogRecord* record);
