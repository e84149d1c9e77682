#pragma once
// Helpers shared by the test programs.
#include <string>

// A private folder for this test program's files, removed at exit.
const std::string& OrvTestTempDir();
// Absolute path of a fixture under tests/data.
std::string OrvTestData(const std::string& relative);
// Empties the error queue and returns the message numbers that were queued.
std::string OrvTestQueuedIds();

// Keeps errors queued (display mode 2) for the life of the guard, the queue
// emptied at both ends.
struct QueuedErrors {
    int previous;
    QueuedErrors();
    ~QueuedErrors();
    QueuedErrors(const QueuedErrors&) = delete;
    QueuedErrors& operator=(const QueuedErrors&) = delete;
};

// A folder of that name inside OrvTestTempDir(), created if missing.
std::string OrvTestFolder(const std::string& name);
// Whether a file of any name exists at path.
bool OrvTestFileExists(const std::string& path);
// The bytes of a file as they stand (empty when it cannot be read).
std::string OrvTestReadFile(const std::string& path);
// Whether text holds part.
inline bool TextHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
// The last part of a path, after its last slash.
std::string OrvTestLastPart(const std::string& path);

// What a shell command prints on its standard output (sqlite3, psql ...).
std::string OrvTestShellOutput(const std::string& command);

struct TableRec;
// The open table of that alias, or nullptr.
TableRec* OrvTestFindTable(const char* alias);
