// File and folder functions.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "kestrel_lib/appfiles.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "res/msgids.h"

namespace {

// Slot numbers run from 0 to 10.
constexpr int kFolderSlots = 11;

// Byte offset just after the last '\', '/' or ':' (0 when none).
std::size_t CutAfterSeparator(const char* path) {
    // For C:\maps\a.tab the last separator is at offset 7, so the cut is 8: the folder part is the
    // first 8 bytes and the name starts at byte 8.
    std::size_t cut = 0;
    for (const char* p = path; *p; p = StrNextChar(p))
        if (*p == '\\' || *p == '/' || *p == ':') cut = static_cast<std::size_t>(p - path) + 1;
    return cut;
}

// An empty path is no folder. stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A variable that is set but empty counts as unset. The result is empty when HOME gives nothing
// either, so callers must be ready for an empty base.
std::string EnvFolder(const char* variable, const char* homeRelative) {
    const char* v = std::getenv(variable);
    if (v && *v) return v;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/" + homeRelative;
}

}  // namespace

// Answers questions about a file by its number, and only while a program runs. In each case the &&
// writes the result cell only after the query has succeeded, so a failed query leaves the argument
// in place and returns 0.
Flag16 BiOpenFile(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    if (GetRunMode() != kRunProgram) {
        ReportError(kSevError, kMsgProgramOnly, call.Name());
        return 0;
    }
    std::int32_t number = 0;
    if (!FnArgInt(call, 1, &number)) return 0;
    ValueCell* cell = call.Result();
    switch (call.Id()) {
        case 1281: {
            int eof = 0;
            return AppFileEof(number, &eof) && FnSetLogical(cell, eof != 0);
        }
        case 1282: {
            std::int32_t attribute = 0;
            if (!FnArgInt(call, 2, &attribute)) return 0;
            int mode = 0;
            // Attribute 2 is the one value accepted; any other stops with an error before the file
            // is asked.
            if (attribute != 2) {
                ReportError(kSevError, kMsgBadType);
                return 0;
            }
            return AppFileMode(number, &mode) && FnSetInt(cell, mode);
        }
        case 1283: {
            std::int32_t position = 0;
            return AppFilePosition(number, &position) && FnSetInt(cell, position);
        }
        default: {
            std::int32_t length = 0;
            return AppFileLength(number, &length) && FnSetInt(cell, length);
        }
    }
}

Flag16 BiPathFns(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char* path = nullptr;
    if (!FnArgText(call, 1, &path)) return 0;
    ValueCell* cell = call.Result();
    std::string p = path;
    switch (call.Id()) {
        case 1287: {
            std::string dir = p.substr(0, CutAfterSeparator(path));
            if (SyntaxVersion() <= 299 && dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') &&
                dir[dir.size() - 2] != ':')
                dir.pop_back();
            return FnSetText(cell, dir.c_str());
        }
        case 1288:
            // A path that ends in a separator has no name part and gives empty text.
            return FnSetText(cell, path + CutAfterSeparator(path));
        case 1289: {
            char alias[32];
            PathToAlias(path, alias);
            return FnSetText(cell, alias);
        }
        case 1290:
            // A name too long for any path names no file.
            if (std::strlen(path) >= static_cast<std::size_t>(kPathSize)) return FnSetLogical(cell, false);
            return FnSetLogical(cell, PathFileExists(path, 0) != 0);
        // Makes a temporary file name in the given folder. Empty text leaves folder empty, and
        // TempFileName then gets null instead of a folder.
        case 1293: {
            char folder[kPathSize];
            folder[0] = 0;
            if (*path) {
                char resolved[PATH_MAX];
                std::string fixed = p;
                // realpath knows only the forward slash as a separator, so backslashes are turned
                // first, in a copy that leaves the argument text alone.
                for (char& c : fixed)
                    if (c == '\\') c = '/';
                // realpath fails for a path that does not exist, and IsFolder turns away plain
                // files. The length test keeps room for the added slash and the closing null,
                // which the strcat below relies on.
                if (!realpath(fixed.c_str(), resolved) || !IsFolder(resolved) ||
                    std::strlen(resolved) + 2 >= sizeof folder) {
                    ReportError(kSevError, kMsgBadFormatOrFolder, path);
                    return 0;
                }
                StrCopyBounded(folder, resolved, sizeof folder);
                std::strcat(folder, "/");
            }
            char name[kPathSize];
            if (!TempFileName(name, folder[0] ? folder : nullptr)) return 0;
            return FnSetText(cell, name);
        }
    }
    return FnNotAvailable(call);
}

Flag16 BiFileDialog(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char* text = nullptr;
    // All four arguments must be text, so a wrong one is reported before the function answers that
    // it is not available.
    for (int k = 1; k <= 4; ++k)
        if (!FnArgText(call, k, &text)) return 0;
    // The file dialogs of the frame are not built yet.
    return FnNotAvailable(call);
}

// Id 3119 takes a slot number; the other ids take a negative folder code. Codes -1, -2 and -4 fill
// folder and go on to the shared check at the end, which gives empty text for a folder that does
// not exist.
Flag16 BiFolderFns(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int32_t code = 0;
    if (!FnArgInt(call, 1, &code)) return 0;
    if (call.Id() == 3119) {
        if (code < 0 || code >= kFolderSlots) return FnOutOfRange(call, 1);
        // The remembered folder slots are kept by the preferences, not built yet.
        return FnNotAvailable(call);
    }
    // The application-data folders of the platform: the configuration folder
    // roams with the user, the data folder stays local, /usr/share is common.
    static const char kVersionFolder[] = "/Orvane/Orvane/Glasswing/780";
    std::string folder;
    switch (code) {
        case -1:
            folder = EnvFolder("XDG_CONFIG_HOME", ".config") + kVersionFolder;
            break;
        case -2:
            folder = EnvFolder("XDG_DATA_HOME", ".local/share") + kVersionFolder;
            break;
        case -4:
            folder = "/usr/share";
            folder += kVersionFolder;
            break;
        case -3: {
            std::string base = EnvFolder("XDG_CONFIG_HOME", ".config");
            // An empty base leaves folder empty, and the check after the switch turns that into
            // empty text. With a base the path is returned at once, without asking whether the
            // folder exists.
            if (base.empty()) break;
            return FnSetText(call.Result(), (base + "/Orvane/Orvane/").c_str());
        }
        default:
            // Shell special-folder numbers have no counterpart here.
            ReportError(kSevError, kMsgSystemSettingUnreadable, call.Name());
            return 0;
    }
    if (!IsFolder(folder)) return FnSetText(call.Result(), "");
    // The slash is added after the test, so a found folder is ready for a file name to be
    // appended.
    folder += '/';
    return FnSetText(call.Result(), folder.c_str());
}
