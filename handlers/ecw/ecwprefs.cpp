// The preference table and its rules, over the program's settings.
#include "handlers/ecw/ecwprefs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Borrowed, not copied: the host must stay valid for as long as preferences are used or messages
// shown.
const RasterHandlerHost* gEcwHost = nullptr;

// The two defaults are independent. VantelGetIntPref falls back on defaultNumber and
// VantelGetStringPref on defaultText, so key 1 defaults to 0 as a number but to "1" as a text.
struct EcwPrefRow {
    std::int32_t key;
    const char* root;
    const char* subKey;
    const char* valueName;
    const char* defaultText;
    std::int32_t defaultNumber;
};

constexpr const char* kHklm = "HKEY_LOCAL_MACHINE";
constexpr const char* kHkcu = "HKEY_CURRENT_USER";
constexpr const char* kBrightfold = "Software\\ZQT\\Brightfold";

// Row() searches this table up to the row with key 0, so new rows go before that one and 0 cannot
// serve as a real key.
const EcwPrefRow kEcwPrefs[] = {
    {1, kHklm, "Software\\Orvane\\Orvane\\Common", "UseTrueColor", "1", 0},
    {2, kHklm, kBrightfold, "ERMapper Directory", "C:\\ERMAPPER", 0},
    {3, kHklm, kBrightfold, "Orvane Directory", "C:\\ORVANE", 0},
    {4, kHklm, kBrightfold, "Projection Directory", "C:\\ORVANE", 0},
    {5, kHkcu, kBrightfold, "Autoclip Percent", nullptr, 1},
    {6, kHkcu, kBrightfold, "Autoclip Type", nullptr, 0},
    {7, kHkcu, kBrightfold, "Default Algorithm Directory", "", 0},
    {8, kHkcu, kBrightfold, "Default Colormap", "greyscale", 0},
    {9, kHkcu, kBrightfold, "New Mapper", nullptr, 1},
    {10, kHkcu, kBrightfold, "Process Vectors", nullptr, 0},
    {11, kHkcu, kBrightfold, "Show Progress Bar", nullptr, 0},
    {12, kHkcu, kBrightfold, "Show Splash Dialog", nullptr, 1},
    {13, kHkcu, kBrightfold, "Generate Algorithm", nullptr, 1},
    {14, kHkcu, kBrightfold, "Current Algorithm Directory", "", 0},
    {15, kHkcu, kBrightfold, "Current Dataset Directory", "", 0},
    {16, kHkcu, kBrightfold, "Display DPI", nullptr, 90},
    {17, kHkcu, kBrightfold, "Hardcopy DPI", nullptr, 300},
    {18, kHkcu, kBrightfold, "Pixel Supersampling Factor", nullptr, 8},
    {19, kHkcu, kBrightfold, "Display Size Cutoff", nullptr, 1700},
    {20, kHkcu, kBrightfold, "Current Options Tab", nullptr, 0},
    {21, kHkcu, kBrightfold, "Current Algorithm Option", nullptr, 1},
    {22, kHkcu, kBrightfold, "Use Dynamic Compilation", nullptr, 0},
    {23, kHkcu, kBrightfold, "Smoothing", nullptr, 0},
    {24, kHklm, kBrightfold, "Editor Pid", nullptr, 0},
    {25, kHklm, kBrightfold, "Editor Alg Path", "", 0},
    {26, kHklm, kBrightfold, "Editor Proxy Path", "", 0},
    {27, kHkcu, kBrightfold, "Current Lang", "EN", 0},
    {28, kHkcu, kBrightfold, "Histogram Style", nullptr, 1},
    {29, kHkcu, kBrightfold, "Monitor Enable", nullptr, 0},
    {30, kHkcu, kBrightfold, "Monitor Display Size Cutoff", nullptr, 1700},
    {31, kHkcu, kBrightfold, "Monitor Seconds To Wait", nullptr, 3},
    {32, kHkcu, kBrightfold, "Monitor Cancel Job", nullptr, 0},
    {0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The row of a key; the closing row for an unknown one.
const EcwPrefRow& Row(std::int32_t key) {
    const EcwPrefRow* r = kEcwPrefs;
    while (r->key != 0 && r->key != key) ++r;
    return *r;
}

bool EcwIsPath(const std::string& path) {
    // Any existing file passes, not just a directory.
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// strchr also matches the terminating zero of its list, so trailing zero bytes are removed along
// with the white space.
std::string TrimEnd(std::string s) {
    while (!s.empty() && std::strchr(" \t\r\n\f\v", s.back())) s.pop_back();
    return s;
}

// Creates or opens the row's key; the reason when it cannot.
bool OpenKey(const EcwPrefRow& row, std::string* why) {
    // Once this function has returned true, the host and its writeSetting are known to be set;
    // VantelSetIntPref relies on that.
    if (!gEcwHost || !gEcwHost->writeSetting) {
        *why = "the program's settings cannot be reached";
        return false;
    }
    // A null value name addresses the key alone. subKey is tested first, so the closing row never
    // reaches the host.
    if (!row.subKey || !gEcwHost->writeSetting(row.root, row.subKey, nullptr, nullptr, 0, 0)) {
        *why = row.subKey ? "the settings could not be written" : "no such preference";
        return false;
    }
    return true;
}

// A value as it is stored: its type and bytes; false when there is none.
bool ReadValue(const EcwPrefRow& row, std::int32_t* type, std::string* data) {
    if (!gEcwHost || !gEcwHost->readSetting || !row.valueName) return false;
    char buffer[kEcwPrefTextSize] = {};
    std::int32_t t = 0;
    const std::int32_t n = gEcwHost->readSetting(row.root, row.subKey, row.valueName, buffer,
                                                 static_cast<std::int32_t>(sizeof buffer), &t);
    // A negative count means there is no value; zero is a value that is present but empty.
    if (n < 0) return false;
    *type = t;
    // The count is capped in case the host reports more than the buffer holds: 1500 would be taken
    // as 1024.
    data->assign(buffer, static_cast<std::size_t>(std::min<std::int32_t>(n, sizeof buffer)));
    if (t == 1) data->assign(data->c_str());  // a text ends at its zero
    return true;
}

bool WriteText(const EcwPrefRow& row, const std::string& text) {
    // The length leaves out the terminating zero. Type 1 marks a text and type 4 a four-byte
    // number, the same codes the readers test for.
    return gEcwHost && gEcwHost->writeSetting && row.valueName &&
           gEcwHost->writeSetting(row.root, row.subKey, row.valueName, text.c_str(),
                                  static_cast<std::int32_t>(text.size()), 1);
}

std::string ReadFileText(const std::string& path, std::size_t most) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string text(most, '\0');
    // Shrinks the text to the bytes actually read; a file that cannot be opened gives an empty
    // text as well.
    text.resize(std::fread(text.data(), 1, most, f));
    std::fclose(f);
    return text;
}

// The value of a row as a text, by the string rule: directories must exist,
// and a missing value gets its worked-out default, which is stored.
bool StringRule(const EcwPrefRow& row, const std::string& defaultText, std::string* out) {
    const std::string program = EcwProgramFolder();
    const std::string name = row.valueName ? row.valueName : "";
    // This row is worked out on every call: a stored value is ignored and nothing is written.
    if (name == "Orvane Directory") {
        *out = program;
        return true;
    }
    // For these two rows a stored path that no longer exists counts as missing and is replaced.
    // "Default Algorithm Directory" is not among them, so its stored text is returned unchecked.
    const bool directory = name == "ERMapper Directory" || name == "Projection Directory";
    std::int32_t type = 0;
    std::string stored;
    // A value of another type, such as a number, also counts as missing here and is overwritten by
    // the default.
    if (ReadValue(row, &type, &stored) && type == 1 && (!directory || EcwIsPath(stored))) {
        *out = stored;
        return true;
    }
    std::string value = defaultText;
    if (name == "ERMapper Directory") {
        std::string tried;
        std::string found = EcwFindHandlerFolder(program, &tried);
        // When the search fails the message is shown, but value keeps the table's default, which
        // is then stored like any other.
        if (found == "NotFound")
            EcwError(EcwFormat(
                "%s: %s ",
                "Error loading BRIGHTFOLD_DIRECTORY preference.  Could not find Brightfold Director in",
                tried.c_str()));
        else
            value = found;
    } else if (name == "Current Lang") {
        std::string tried;
        std::string lang =
            TrimEnd(ReadFileText(EcwFindHandlerFolder(program, &tried) + "/lang/DefaultLang.txt", 5119));
        // A missing or blank file leaves the table's default in place; a file holding "DE" and a
        // newline gives "DE".
        if (!lang.empty()) value = lang;
    } else if (name == "Projection Directory" || name == "Default Algorithm Directory") {
        // The user's home; else the temporary folders; last the program's.
        const char* home = std::getenv("HOME");
        const char* tmp = std::getenv("TMPDIR");
        // HOME is taken as it stands, while TMPDIR must exist to be chosen.
        if (home && *home)
            value = home;
        else if (tmp && EcwIsPath(tmp))
            value = tmp;
        else if (EcwIsPath("/tmp"))
            value = "/tmp";
        else
            value = program;
    }
    if (!WriteText(row, value)) return false;
    // Reads the value back so that the caller gets what the settings now hold, not what was meant
    // to be stored.
    if (ReadValue(row, &type, &stored) && type == 1) {
        *out = stored;
        return true;
    }
    return false;
}

}  // namespace

void EcwSetHost(const RasterHandlerHost* host) {
    gEcwHost = host;
}

std::string EcwFormat(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the result at 2047 characters, so a message with a very long path or text
    // loses its end.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

void EcwError(const std::string& text) {
    // Without a host, messages go to stderr, so errors raised before EcwSetHost are not lost.
    if (gEcwHost && gEcwHost->messageBox)
        gEcwHost->messageBox(text.c_str(), "Error", 0);
    else
        std::fprintf(stderr, "Error: %s\n", text.c_str());
}

std::string EcwProgramFolder() {
    char path[PATH_MAX];
    // The link names the running executable, not the library this code may be loaded from.
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string p(path, static_cast<std::size_t>(n));
    std::size_t slash = p.rfind('/');
    // "/opt/app/run" gives "/opt/app", while "/run" gives "/" rather than an empty text.
    return slash == std::string::npos || slash == 0 ? "/" : p.substr(0, slash);
}

std::string EcwFindHandlerFolder(const std::string& start, std::string* tried) {
    std::string at = start;
    // Ten rounds cover the start folder and at most nine parents. From "/opt/app" the folders
    // searched are "/opt/app", "/opt" and "/", each in three forms before moving up.
    for (int round = 0; round < 10; ++round) {
        for (const char* form : {"%s/%s", "%s/zqt/%s", "%s/Program Files/zqt/%s"}) {
            // The root is passed as an empty text, so that the result is "/Brightfold" and not
            // "//Brightfold".
            std::string candidate = EcwFormat(form, at == "/" ? "" : at.c_str(), "Brightfold");
            struct stat st {};
            if (stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return candidate;
            // Only failed candidates are added, each followed by a comma; the caller may pass null
            // when it does not want the list.
            if (tried) *tried += candidate + ", ";
        }
        std::size_t slash = at.rfind('/');
        // The root ends the climb after it has been searched, and so does a relative start such as
        // ".", which has no slash to cut at.
        if (at == "/" || slash == std::string::npos) break;
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
    return "NotFound";
}

// An unknown key shows an error and returns 0, the closing row's number.
std::int32_t VantelGetIntPref(std::int32_t key) {
    const EcwPrefRow& row = Row(key);
    std::string why;
    if (!OpenKey(row, &why)) {
        EcwError(EcwFormat("VantelGetIntPref(KeyCreate): %s : %s(key_name=%s)", "Error loading preferences",
                           why.c_str(), row.subKey ? row.subKey : ""));
        return row.defaultNumber;
    }
    std::int32_t type = 0;
    std::string data;
    // Only a four-byte value of type 4 is decoded directly; anything else goes through the string
    // rule below.
    if (ReadValue(row, &type, &data) && type == 4 && data.size() == 4) {
        std::uint32_t n = 0;
        // The lowest byte is stored first, so the loop runs from the last byte down: 2C 01 00 00
        // gives 1, then 0x12C, which is 300. The result does not depend on the machine's byte
        // order.
        for (int b = 3; b >= 0; --b)
            n = (n << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(b)]);
        return static_cast<std::int32_t>(n);
    }
    std::string text;
    // A missing number is stored as a text. For key 17 the rule writes "300" and atoi returns 300;
    // later reads take this path again until VantelSetIntPref stores a real number.
    if (StringRule(row, std::to_string(row.defaultNumber), &text)) return std::atoi(text.c_str());
    EcwError(EcwFormat("VantelGetIntPref(KeyGetIntValue): %s: %s (value_name=%s,default_int_value=%d",
                       "Error loading preferences", "the value could not be read", row.valueName,
                       row.defaultNumber));
    return row.defaultNumber;
}

// The result is either the caller's buffer or a pointer into the constant table, which must be
// neither changed nor freed. It is null on failure for rows without a default text, so callers
// must test it before use.
char* VantelGetStringPref(std::int32_t key, char* buffer) {
    const EcwPrefRow& row = Row(key);
    std::string why;
    if (!OpenKey(row, &why)) {
        EcwError(EcwFormat("VantelGetStringPref(KeyCreate): %s: %s (key_name=%s)",
                           "Error loading preferences", why.c_str(), row.subKey ? row.subKey : ""));
        return const_cast<char*>(row.defaultText);
    }
    std::string text;
    // A null buffer is caught before the string rule runs, so in that case no default is stored.
    if (!buffer || !StringRule(row, row.defaultText ? row.defaultText : "", &text)) {
        EcwError(EcwFormat(
            "VantelGetStringPref(KeyGetStringValue): %s: %s (value_name=%s,default_string_value=%s)",
            "Error loading preferences", "the value could not be read", row.valueName,
            row.defaultText ? row.defaultText : ""));
        return const_cast<char*>(row.defaultText);
    }
    std::snprintf(buffer, kEcwPrefTextSize, "%s", text.c_str());
    return buffer;
}

void VantelSetIntPref(std::int32_t key, std::int32_t value) {
    const EcwPrefRow& row = Row(key);
    std::string why;
    if (!OpenKey(row, &why)) {
        EcwError(EcwFormat("VantelSetIntPref(KeyCreate): %s: %s (key_name=%s)", "Error saving preferences",
                           why.c_str(), row.subKey ? row.subKey : ""));
        return;
    }
    // Going through the unsigned type makes the shifts well defined for negative values: -1
    // becomes four FF bytes, which VantelGetIntPref turns back into -1.
    const auto n = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                    static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    if (!row.valueName || !gEcwHost->writeSetting(row.root, row.subKey, row.valueName, bytes, 4, 4))
        EcwError(EcwFormat("VantelSetIntPref(KeySetIntValue): %s: %s (value=%s, value_name=%s)",
                           "Error saving preferences", "the settings could not be written",
                           std::to_string(value).c_str(), row.valueName ? row.valueName : ""));
}

void VantelSetStringPref(std::int32_t key, const char* value) {
    const EcwPrefRow& row = Row(key);
    std::string why;
    if (!OpenKey(row, &why)) {
        EcwError(EcwFormat("VantelSetStringPref(KeyCreate): %s: %s (key_name=%s)", "Error saving preferences",
                           why.c_str(), row.subKey ? row.subKey : ""));
        return;
    }
    // The null test comes first because WriteText builds a std::string from the pointer. With a
    // null value the key has already been opened or created, but no value is written and the error
    // is shown.
    if (!value || !WriteText(row, value))
        EcwError(EcwFormat("VantelSetStringPref(KeySetStringValue): %s: %s (value=%s,value_name=%s",
                           "Error saving preferences", "the settings could not be written",
                           value ? value : "", row.valueName ? row.valueName : ""));
}
