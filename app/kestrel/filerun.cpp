// Running statement files by their header lines.
#include "kestrel/filerun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/hooks.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "tables/tabfile.h"
#include "tables/tabread.h"

namespace {

constexpr int kHeaderLineSize = 81;  // 80 characters and a terminator
// Header words longer than this are cut by HeaderText; buffers for them need one more byte for the
// terminator.
constexpr int kHeaderTextMax = 39;
constexpr FileKind kAnyNameKind = kFileKindAnyName;
constexpr FileKind kWorkspaceKind = 3;
constexpr FileKind kProgramFileKind = 16;
constexpr int kPrefsLastWorkspace = 7;

// Raised and lowered only around RunStatements in RunBody, so it is 0 again once the outermost
// workspace body ends.
std::int32_t gWorkspaceDepth = 0;
// Outlasts the depth count: RunBody sets it, but RunFileByHeader clears it, after reporting a
// failed workspace and only at depth 0.
Flag16 gWorkspaceLoading = 0;

void HeaderText(MessageId id, char* out) {
    StrCopyBounded(out, LoadResString(id), kHeaderTextMax + 1);
}

// Takes off the whole run of CR and LF characters, so a line ending in both loses both.
void StripLineEnd(char* line) {
    std::size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
}

// Reads one header line; null at the end of the file.
char* ReadHeaderLine(char* buffer, FileHandle file) {
    char* line = FileStreamReadLine(buffer, kHeaderLineSize, file);
    if (line) StripLineEnd(line);
    return line;
}

// Takes the number after the first blank, so a version word followed by " 300" gives 300. A line
// with no blank, or with no digits after it, gives 0.
int VersionOf(const char* line) {
    const char* blank = std::strchr(line, ' ');
    if (!blank) return 0;
    return static_cast<std::int16_t>(std::atoi(blank + 1));
}

Flag16 BeginsNoCase(const char* line, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    // An empty prefix matches nothing; without the length test an empty resource text would match
    // every line.
    return n > 0 && StrEqualNoCaseN(line, prefix, n);
}

// The optional "!Charset name" line; anything else is put back. `consumed`
// counts the line when it was taken.
Flag16 ReadCharsetLine(FileHandle file, int* consumed) {
    // Remembered before reading, since a line of another kind belongs to whoever reads the file
    // next.
    long position = FileStreamTell(file);
    char line[kHeaderLineSize];
    if (!ReadHeaderLine(line, file)) {
        FileStreamSeek(file, position, 0);
        return 1;
    }
    if (!StrEqualNoCaseN(line, "!Charset ", 9)) {
        FileStreamSeek(file, position, 0);
        return 1;
    }
    ++*consumed;
    // The prefix is nine characters long and index 8 is its blank, so the loop below skips that
    // blank along with any extra ones.
    char* name = line + 8;
    while (*name == ' ' || *name == '\t') ++name;
    std::size_t n = std::strlen(name);
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) name[--n] = '\0';
    // A line without a name is still consumed and counted, and leaves the file in the character
    // set it already has.
    if (!name[0]) return 1;
    CharsetCode code = CsFromName(name);
    if (code < 0) {
        ReportError(kSevError, kMsgCharsetUnknown, name);
        return 0;
    }
    FileSetCharset(file, code);
    return 1;
}

// Looks at the next line without consuming it.
Flag16 PeekLine(FileHandle file, char* line) {
    // The position is restored at the end of the file too; the caller then gets 0 and an empty
    // line.
    long position = FileStreamTell(file);
    char* got = ReadHeaderLine(line, file);
    FileStreamSeek(file, position, 0);
    if (!got) line[0] = '\0';
    return got ? 1 : 0;
}

void NameOfPath(const char* path, char* out, std::size_t size) {
    // Moves past each separator in turn, so the last one decides: "C:\maps\a.wor" and "C:a.wor"
    // both give "a.wor". A path that ends in a separator gives an empty name.
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') start = p + 1;
    StrCopyBounded(out, start, size);
}

// Runs the statements after the header with the file's folder entered, and leaves that folder
// again whether they succeed or fail. The file is closed here, so the caller must not close it a
// second time.
Flag16 RunBody(FileHandle file, int linesConsumed, TableDefinitionContext* definition, bool workspace) {
    char saved[2 * kPathSize];
    FileEnterFolder(file, saved);
    if (workspace) {
        ++gWorkspaceDepth;
        gWorkspaceLoading = 1;
    }
    Flag16 result = RunStatements(nullptr, file, linesConsumed, definition);
    // A read error can look like an early end of the file, so it overrides a successful run. It
    // has to be asked for before the file is closed.
    if (FileStreamHasError(file)) result = 0;
    FileClose(file);
    if (workspace) --gWorkspaceDepth;
    FileLeaveFolder(saved);
    return result;
}

// The last workspace is remembered, except the default and start-up ones;
// false for those.
bool RememberWorkspace(const char* path, const char* name) {
    // Only the file name is compared, without regard to case, so a default or start-up workspace
    // is skipped in whatever folder it lies.
    char skip[kPathSize];
    PathCopyWithKindExt(skip, LoadResString(kStrProgramBaseName), kWorkspaceKind);
    if (StrEqualNoCase(name, skip)) return false;
    PathCopyWithKindExt(skip, "startup", kWorkspaceKind);
    if (StrEqualNoCase(name, skip)) return false;
    char full[kPathSize];
    // PrefsSet is handed the full kPathSize, not the length of the text, so the bytes after the
    // path must be zero and not leftovers from the stack.
    std::memset(full, 0, sizeof full);
    StrCopyBounded(full, path, sizeof full);
    PathMakeAbsolute(full);
    PrefsSet(full, kPrefsLastWorkspace, 0, kPathSize);
    return true;
}

// A file that runs goes first in the recent files, by its full path.
void AddToRecent(const char* path, FileKind kind) {
    // The hook is optional; without it no recent files are kept.
    const auto add = KestrelGetHooks()->recentFileAdd;
    if (!add || !path) return;
    char full[kPathSize] = {};
    StrCopyBounded(full, path, sizeof full);
    PathMakeAbsolute(full);
    add(full, kind);
}

}  // namespace

std::int32_t WorkspaceLoadDepth() {
    return gWorkspaceDepth;
}
Flag16 WorkspaceLoading() {
    return gWorkspaceLoading;
}

void FormatVersionText(int version, char* out, std::size_t size) {
    std::snprintf(out, size, "%d.%d", version / 100, version % 100);
}

// Decides by the first header line which runner gets the file. With a definition, its own handle
// is used, path is not looked at, and only a table header is accepted; without one, a table header
// is refused. Gives 1 on success and 0 on failure.
Flag16 RunFileByHeader(const char* path, int exitWhenDone, TableDefinitionContext* definition,
                       int addToRecent) {
    char name[kFileNameSize];
    name[0] = '\0';
    FileHandle file = 0;
    // True while the handle must be released here. It stays false for a definition's handle, which
    // belongs to the caller.
    bool ownHandle = false;
    if (definition) {
        file = definition->file;
        FileGetName(file, name);
    } else {
        if (!path || !path[0]) {
            ReportError(kSevError, kMsgEmptyPath);
            return 0;
        }
        NameOfPath(path, name, sizeof name);
        if (FileFindHandle(path, kAnyNameKind)) {
            // Only a loaded program keeps its file open between runs.
            ReportError(kSevError, kMsgAppNotFound, name);
            return 0;
        }
        file = FileNewHandleChecked(path, kAnyNameKind);
        if (!file) return 0;
        ownHandle = true;
    }

    // The header is read in the system character set; a "!Charset" line may change it for the rest
    // of the file.
    FileSetCharset(file, SysCharset());
    if (FileOpenStream(file, kFileAccessRead, nullptr) <= 0) {
        if (ownHandle) FileRelease(file);
        return 0;
    }

    Flag16 result = 0;
    // Set when RunBody takes over. RunBody closes the file, so the common exit below closes it
    // only when this is still false.
    bool bodyRan = false;
    char line1[kHeaderLineSize], line2[kHeaderLineSize];
    char versionWord[kHeaderTextMax + 1];
    HeaderText(kStrHeaderVersion, versionWord);
    // Only the first eight characters of the version word have to match.
    if (std::strlen(versionWord) > 8) versionWord[8] = '\0';
    // Counts the two header lines; a "!Charset" line makes it 3. RunStatements receives it as the
    // number of lines already read.
    int consumed = 2;
    if (!ReadHeaderLine(line1, file) || !ReadHeaderLine(line2, file) || !BeginsNoCase(line2, versionWord)) {
        ReportError(kSevError, kMsgBadHeader);
    } else {
        int version = VersionOf(line2);
        // Set before any body runs; paths that run no statements from this file set it back to 0.
        SetPendingSyntaxVersion(static_cast<std::int16_t>(version));
        char versionText[24];
        FormatVersionText(version, versionText, sizeof versionText);
        char workspace[kHeaderTextMax + 1], program[kHeaderTextMax + 1], table[kHeaderTextMax + 1];
        HeaderText(kStrHeaderWorkspace, workspace);
        HeaderText(kStrHeaderProgram, program);
        HeaderText(kStrHeaderDefinition, table);
        if (BeginsNoCase(line1, workspace)) {
            if (definition) {
                ReportError(kSevError, kMsgBadHeader);
            } else if (version > kProgramVersion) {
                ReportError(kSevError, kMsgVersionTooNew, name, versionText);
            } else if (ReadCharsetLine(file, &consumed)) {
                // In the recent files before it runs: a workspace that fails is still one to open again.
                if (RememberWorkspace(path, name) && addToRecent) AddToRecent(path, kWorkspaceKind);
                bodyRan = true;
                result = RunBody(file, consumed, nullptr, true);
            }
        } else if (BeginsNoCase(line1, program)) {
            if (definition) {
                ReportError(kSevError, kMsgBadHeader);
            } else if (version > kProgramVersion) {
                ReportError(kSevError, kMsgVersionTooNew, name, versionText);
            } else if (ReadCharsetLine(file, &consumed)) {
                // The loaded application keeps the file open for its whole run.
                SetPendingSyntaxVersion(0);
                char full[kPathSize];
                StrCopyBounded(full, path, sizeof full);
                Flag16 ran = RunProgramFile(file, full, version, exitWhenDone);
                // A program started from within a workspace is not listed, only one run at the
                // outer level. The result of the run makes no difference.
                if (addToRecent && gWorkspaceDepth == 0) AddToRecent(full, kProgramFileKind);
                // Returning here skips both the close and the release below, because the handle
                // now goes with the program.
                if (ownHandle) ownHandle = false;
                return ran;
            }
        } else if (BeginsNoCase(line1, table) && definition) {
            if (ReadCharsetLine(file, &consumed) &&
                TableDefinitionReadVersions(definition, file, version, name)) {
                // From version 300 on the rest is statements. For an older file, say version 100,
                // the next line decides: "open" in any case, or no line at all, means statements,
                // and anything else the legacy header. PeekLine puts the line back, so whichever
                // reader is chosen still sees it.
                bool asStatements = version >= 300;
                if (!asStatements) {
                    char peek[kHeaderLineSize];
                    asStatements = !PeekLine(file, peek) || StrEqualNoCaseN(peek, "open", 4);
                }
                if (asStatements) {
                    bodyRan = true;
                    result = RunBody(file, consumed, definition, false);
                } else {
                    SetPendingSyntaxVersion(0);
                    definition->legacy = 1;
                    result = ReadLegacyTableHeader(definition, file);
                }
            }
        } else {
            ReportError(kSevError, kMsgBadHeader);
        }
    }
    if (!bodyRan) {
        SetPendingSyntaxVersion(0);
        FileClose(file);
    }
    if (ownHandle) FileRelease(file);
    // Failures before the body ran do not get this message, and neither does a table definition,
    // whose caller receives only the 0.
    if (bodyRan && !result && !definition) ReportError(kSevError, kMsgWorkspaceFailed, name);
    // A nested workspace returns here with the depth still at 1 or more, so the flag stays set for
    // the outer one.
    if (gWorkspaceDepth == 0) gWorkspaceLoading = 0;
    return result;
}

int RunCommandLineFiles(int count, char** paths) {
    // One failure fixes the exit status at 1, but the files after it are still run.
    int status = 0;
    for (int i = 0; i < count && !AppExitRequested(); ++i) {
        if (!RunFileByHeader(paths[i], 1, nullptr, 1)) status = 1;
        // Whatever is still queued is shown now, as at the end of any event.
        if (ErrCount()) {
            status = 1;
            ErrFlush(1);
        }
    }
    return status;
}
