// The plug-in's start and end, its settings record and INI file, its boxes,
// log and text pool, and the colour-balance table.
#include "handlers/photo/ph_module.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_draw.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_map.h"
#include "handlers/photo/ph_proj.h"
#include "handlers/photo/ph_util.h"

namespace photo {

namespace {

// Brings the plug-in's process-wide state up and down and hands it out through small accessors.
// ModuleInit sets the error callback, the module folder and the message file before LoadSettings
// fills gConfig and ReadProductIni follows the INI files, since those steps may already have
// errors to report. gConfig is laid down in layers: built-in values, then a stored record that
// checks, then forced and limited fields. The text pool and the static colour-balance result are
// shared too, so pointers from ScrambledText and FindColourBalance last only until later calls
// reuse the memory.
constexpr char kModuleTitle[] = "Skyloom MapHandler for Orvane";

// Starts with 'M' 'C', a 16-bit length at 2 and, at 4, a CRC over everything from byte 8. Whoever
// changes a byte from 8 on has to renew the CRC.
std::uint8_t gConfig[kConfigSize];
int gPlatform = 2;
int gScreenW = 0, gScreenH = 0, gScreenBits = 24;
std::int32_t gDpi[4] = {0, 100, 0, 0};
bool gStarted = false;
std::FILE* gLog = nullptr;

// Room for four of the largest buffers, 4 x 260 = 1040; a fifth starts again at the front and
// overwrites the first.
char gPool[1040];
std::size_t gPoolAt = 0;

// The setting's bytes as read: 40 of header, then 28-byte records. A gBalanceCount of zero stands
// for no table.
std::vector<std::uint8_t> gBalanceData;
std::size_t gBalanceCount = 0;

// A text stored scrambled: a length byte, then the bytes XOR the key.
template <std::size_t N>
struct StoredText {
    // N counts the literal's terminator, whose place the length byte takes, so N bytes are enough.
    std::uint8_t bytes[N];
};
template <std::size_t N>
constexpr StoredText<N> Scramble(const char (&text)[N]) {
    constexpr std::uint8_t kKey[8] = {0x5B, 0x1F, 0xC3, 0x77, 0x2A, 0xE4, 0x91, 0x0D};
    StoredText<N> out{};
    const std::size_t len = N - 1;
    out.bytes[0] = static_cast<std::uint8_t>(len);
    // The key is walked by distance from the end, so its start depends on the length: of the 12
    // characters of "ColorBalance" the first takes kKey[4] and the last kKey[1].
    for (std::size_t i = 0; i < len; ++i)
        out.bytes[1 + i] =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ kKey[(len - i) % 8]);
    return out;
}
// The colour-balance table's key, value name and the five characters after "Ar".
constexpr auto kBalanceKey = Scramble("Software\\Lumenvistas\\Display");
constexpr auto kBalanceValue = Scramble("ColorBalance");
constexpr auto kBalanceTag = Scramble("ClrBl");

void BuiltInConfig() {
    std::memset(gConfig, 0, sizeof gConfig);
    gConfig[0] = 'M', gConfig[1] = 'C';
    PutLeU16(gConfig + 2, kConfigSize);
    PutLeF64(gConfig + 40, 10.0);
    std::memcpy(gConfig + 912, "1\"=400'", 8);
    PutLeF64(gConfig + 944, 8.0);
    PutLeF64(gConfig + 952, 10.5);
    // Comes last because the CRC covers every field set above from byte 8 on.
    PutLeU32(gConfig + 4, PlainCrc(gConfig + 8, kConfigSize - 8));
}

// A stored record that checks is laid over the built-in one.
bool TakeConfig(const std::string& data) {
    // The length and CRC fields need eight bytes, and with fewer the size() - 8 below would wrap
    // round.
    if (data.size() < 8) return false;
    const auto* d = reinterpret_cast<const std::uint8_t*>(data.data());
    if (LeU16(d + 2) != data.size() || PlainCrc(d + 8, data.size() - 8) != LeU32(d + 4)) return false;
    // A shorter record leaves the built-in values standing in its tail; a longer one is cut at
    // kConfigSize. Nothing is copied before the checks pass, so a refusal leaves gConfig as it
    // was.
    std::memcpy(gConfig, d, std::min(data.size(), kConfigSize));
    // The header has to describe the merged 996 bytes, not the record that was stored.
    PutLeU16(gConfig + 2, kConfigSize);
    PutLeU32(gConfig + 4, PlainCrc(gConfig + 8, kConfigSize - 8));
    return true;
}

// strtod stops at the first character that is not part of a number, so "1"=400'" gives 1 and a
// text without a leading number gives 0, which LoadSettings replaces.
double ScaleTextNumber(const std::uint8_t* text) {
    const std::string t = FieldText(text, 8);
    return std::strtod(t.c_str(), nullptr);
}

}  // namespace

// Hands out the live array, not a copy: a write through it is seen by the accessors below at once.
std::uint8_t* ConfigRecord() {
    return gConfig;
}
int Platform() {
    return gPlatform;
}
int ScreenWidthPx() {
    return gScreenW;
}
int ScreenHeightPx() {
    return gScreenH;
}
std::int32_t* DpiTable() {
    return gDpi;
}
int ScreenBits() {
    return gScreenBits;
}
// LoadSettings clears this byte, so a stored grey-scale choice does not outlast a start, while the
// transparency byte below keeps its stored value.
bool GreyScaleMode() {
    return gConfig[kCfgGreyScale] != 0;
}
bool IgnoreTransparency() {
    return gConfig[kCfgIgnoreTransparency] != 0;
}
// True only once every step of ModuleInit has succeeded, and false again after ModuleExit.
bool ModuleStarted() {
    return gStarted;
}

int HandlerMessageBox(const char* text, const char* caption) {
    std::string title = std::string(kModuleTitle) + " " + (caption && *caption ? caption : "Message");
    return HostMessageBox(text, title.c_str(), 0);
}

// The file is opened by the first line written, with "w", so an earlier log is emptied. If opening
// fails the line is dropped and the next call tries again.
void LogLine(const char* format, ...) {
    if (!gLog) {
        std::string path = UserConfigFolder();
        JoinPath(&path, "photohandler.log");
        gLog = std::fopen(path.c_str(), "w");
        if (!gLog) return;
    }
    std::va_list args;
    va_start(args, format);
    std::vfprintf(gLog, format, args);
    va_end(args);
    std::fputc('\n', gLog);
    // Flushed line by line so that the log is complete up to the last call even if the process
    // ends abruptly.
    std::fflush(gLog);
}

// Hands out slices of one ring without clearing them; nobody frees them, and a caller that needs a
// text for longer must copy it.
char* TextPool(std::size_t n) {
    if (n > 260) {
        ReportErrorCode(0x48D004C);
        return nullptr;
    }
    // A buffer has to be contiguous, so a tail that is too short is skipped: at 900 a request for
    // 260 would end at 1160, past 1040, and gets offset 0.
    if (gPoolAt + n > sizeof gPool) gPoolAt = 0;
    char* p = gPool + gPoolAt;
    gPoolAt += n;
    return p;
}

const char* ScrambledText(const std::uint8_t* stored) {
    char* out = TextPool(260);
    if (!out) return "";
    UnscrambleText(stored, out, 260);
    return out;
}

// The separator is added only where it is needed: an empty folder gives the bare name, and "C:"
// with "a" gives "C:a". Null arguments count as empty.
std::string JoinPathBuf(const char* folder, const char* name) {
    std::string out = FieldText(folder ? folder : "", 260);
    if (!out.empty() && !IsSeparator(out.back()) && out.back() != ':') out += '/';
    return out + (name ? name : "");
}

// The extension is appended as given, so the caller includes the dot, as ReadProductIni does with
// ".ini"; null just cuts the old one.
std::string ReplaceExtension(const char* path, const char* extension) {
    const std::string p = path ? path : "";
    return p.substr(0, ExtPos(p.c_str())) + (extension ? extension : "");
}

std::string BaseName(const char* path) {
    std::string name = NamePart(path ? path : "");
    CutExt(&name);
    return name;
}

std::string WindowsDirPath(const char* name) {
    return JoinPathBuf(UserConfigFolder().c_str(), name);
}

// Takes the registry record if it checks, otherwise the file's, otherwise keeps the built-in
// values. The forced and limited fields follow, so they hold whichever source won.
void LoadSettings() {
    BuiltInConfig();
    std::string data;
    int type = 0;
    bool taken = HostReadSetting("HKEY_CURRENT_USER", "Software\\Lumenvistas", "Config", &data, &type) &&
                 data.size() > 7 && TakeConfig(data);
    if (!taken) {
        // The record of a file in the user's config folder, at most 64 KB of it.
        const std::string path = WindowsDirPath("Lumenvistas.cfg");
        std::uint32_t size = 0;
        if (FileSize32(path.c_str(), &size) == 0 && size >= 8 && size <= 65536) {
            std::string file(size, '\0');
            if (ReadFilePart(path.c_str(), file.data(), 0, size)) TakeConfig(file);
        }
    }
    // From here fields are set whatever was stored. The budget becomes 0x1000000 (16777216), which
    // is therefore the value read back for CacheSetBudget below.
    gConfig[kCfgGreyScale] = 0;
    PutLeU32(gConfig + kCfgBudget, 0x1000000);
    gConfig[861] = gConfig[862] = 1;
    PutLeF64(gConfig + 24, -10000000.0);
    PutLeF64(gConfig + 32, -10000000.0);
    gConfig[kCfgDisplayDepth] = 24;
    PutLeF64(gConfig + 40, std::clamp(LeF64(gConfig + 40), 8.0, 100.0));
    if (gConfig[869] > 1) gConfig[869] = 0;
    // Two signed fields kept to 0 to 100: -5 becomes 0 and 250 becomes 100.
    for (int at : {900, 904})
        PutLeU32(gConfig + at, static_cast<std::uint32_t>(std::clamp(LeI32(gConfig + at), 0, 100)));
    // Zero counts as unset and gives 100. The field is unsigned, so a stored -1 is a huge number
    // and ends as 1000.
    std::uint32_t count = LeU32(gConfig + 908);
    if (count == 0) count = 100;
    if (count > 1000) count = 1000;
    PutLeU32(gConfig + 908, count);
    // Written as "not greater" so that a NaN, which fails every comparison, is replaced too; the
    // two tests below work alike.
    if (!(ScaleTextNumber(gConfig + 912) > 0)) std::memcpy(gConfig + 912, "1\"=400'", 8);
    if (!(LeF64(gConfig + 944) >= 1.0)) PutLeF64(gConfig + 944, 8.0);
    if (!(LeF64(gConfig + 952) >= 1.0)) PutLeF64(gConfig + 952, 10.5);
    int wPx = 0, hPx = 0, wMm = 0, hMm = 0;
    ScreenMetrics(&wPx, &hPx, &wMm, &hMm);
    const double wIn = LeF64(gConfig + kCfgScreenWidthIn), hIn = LeF64(gConfig + kCfgScreenHeightIn);
    // One size outside 1 to 60 inches replaces both, so that width and height come from the same
    // source.
    if (!(wIn >= 1.0 && wIn <= 60.0) || !(hIn >= 1.0 && hIn <= 60.0)) {
        const bool measured = wMm > 0 && hMm > 0;
        // Millimetres to inches: 340 mm gives 13.3858. Without a measured size fixed values step
        // in.
        PutLeF64(gConfig + kCfgScreenWidthIn, measured ? wMm * 0.03937 : 12.7);
        PutLeF64(gConfig + kCfgScreenHeightIn, measured ? hMm * 0.03937 : 9.5);
    }
    gScreenW = wPx, gScreenH = hPx;
    // The width is above zero by now. 1920 pixels over 13.3858 inches is 143.4, stored as 143.
    gDpi[0] = static_cast<std::int32_t>(gScreenW / LeF64(gConfig + kCfgScreenWidthIn));
    // The stored physical memory decides whether the stored budget still applies.
    const std::uint64_t physical = PhysicalMemory();
    // The field has 32 bits, so all machines with 4 GB or more store 0xFFFFFFFF and compare as
    // equal.
    const std::uint32_t seen = static_cast<std::uint32_t>(std::min<std::uint64_t>(physical, 0xFFFFFFFFu));
    std::int64_t requested = LeU32(gConfig + kCfgBudget);
    if (LeU32(gConfig + kCfgPhysical) != seen) {
        PutLeU32(gConfig + kCfgPhysical, seen);
        requested = -1;
    }
    CacheSetBudget(requested);
    // Has to follow the last change to gConfig in this function.
    PutLeU32(gConfig + 4, PlainCrc(gConfig + 8, kConfigSize - 8));
    LoadColourBalance();
}

// Fails silently: whatever goes wrong, the table ends empty and FindColourBalance returns null.
void LoadColourBalance() {
    gBalanceData.clear();
    gBalanceCount = 0;
    try {
        std::string data;
        int type = 0;
        if (!HostReadSetting("HKEY_CURRENT_USER", ScrambledText(kBalanceKey.bytes),
                             ScrambledText(kBalanceValue.bytes), &data, &type) ||
            data.empty())
            return;
        if (data.size() < 40) throw Ex(kExIncorrectData);
        gBalanceData.assign(data.begin(), data.end());
        const std::string tag = std::string("Ar") + ScrambledText(kBalanceTag.bytes);
        CheckStorable(gBalanceData.data(), gBalanceData.size(), tag.c_str(), 1, nullptr, 28, 0);
        // The search steps by 28 bytes, so another record length would make it read keys from the
        // wrong places.
        if (LeU32(gBalanceData.data() + 20) != 28) throw Ex(kExRecordLengthMismatch);
        // The search stays within the records the data holds.
        gBalanceCount =
            std::min<std::size_t>(LeU32(gBalanceData.data() + 24), (gBalanceData.size() - 40) / 28);
    } catch (...) {
        // The bytes may have been taken before a check threw, so they are dropped again.
        gBalanceData.clear();
        gBalanceCount = 0;
    }
}

// A binary search that relies on records ascending by their stored, masked key: product code 1 is
// looked up as 0xC3A4. The result is one static record that the next hit overwrites.
const ColourBalanceRecord* FindColourBalance(std::uint32_t productCode) {
    static ColourBalanceRecord found;
    if (!gBalanceCount) return nullptr;
    const std::uint32_t key = productCode ^ kColourBalanceMask;
    std::size_t lo = 0, hi = gBalanceCount;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const std::uint8_t* r = gBalanceData.data() + 40 + mid * 28;
        const std::uint32_t k = LeU32(r);
        if (k == key) {
            found.key = k;
            // The bytes are signed, so 0xFE is an adjustment of -2; their order is blue, green,
            // red, grey.
            found.adjust = {static_cast<std::int8_t>(r[4]), static_cast<std::int8_t>(r[5]),
                            static_cast<std::int8_t>(r[6]), static_cast<std::int8_t>(r[7])};
            std::memcpy(found.carried, r + 8, 4);
            return &found;
        }
        if (k < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

// In colour the mean of the three is taken out, so that together they shift by the grey value: 10,
// 20, 30 with grey 5 adds 5 - 20 = -15 and gives -5, 5, 15. In grey-scale mode grey is simply
// added: 15, 25, 35.
ColorAdjust ColourOffsets(const ColourBalanceRecord& record, bool grey) {
    const ColorAdjust& a = record.adjust;
    const int g = a.grey;
    const int add = grey ? g : g - (a.blue + a.green + a.red) / 3;
    // The sum of two signed bytes can leave their range: 127 + 127 is held at 127 rather than
    // wrapping to a negative.
    auto clamp = [](int v) { return static_cast<std::int8_t>(std::clamp(v, -128, 127)); };
    return {clamp(a.blue + add), clamp(a.green + add), clamp(a.red + add), a.grey};
}

// Reads line by line, with "applies" telling whether the current section concerns this user and
// computer. "reading" collects the paths of the whole UseIni chain so that a loop can be refused.
void ReadIniFile(const std::string& path, std::vector<std::string>* reading) {
    TStdioFile file;
    file.OpenOrThrow(path.c_str(), "r");
    // Entered before any line is read, so that a file naming itself is caught as well.
    reading->push_back(path);
    const std::string user = UserName(), computer = ComputerName();
    // Lines before the first section header count as global.
    bool applies = true;
    char line[257];
    while (file.ReadLine(line, sizeof line, 0x60)) {
        if (char* semi = std::strchr(line, ';')) {
            *semi = 0;
            std::size_t n = std::strlen(line);
            while (n && (line[n - 1] == ' ' || line[n - 1] == '\t')) line[--n] = 0;
        }
        if (!line[0]) continue;
        // Throws after showing the text and so does not return; the code after each call relies on
        // that.
        auto invalid = [&]() {
            const char* text = FormatStatic("Invalid photohandler.INI line %u \"%s\"", file.Lines(), line);
            LogPrintf("%s\n", text);
            ShowMessageF("%s", text);
            throw Ex(kExMsgDisp);
        };
        if (line[0] == '[') {
            // Gives 1 if the name is in the comma-separated list, 0 if not and -1 if a field
            // cannot be read. Case is ignored.
            auto listed = [&](const char* rest, const std::string& name) {
                bool any = false;
                for (int i = 0;; ++i) {
                    char field[64];
                    int n;
                    try {
                        n = GetField(rest, i, field, sizeof field, ',', kFieldSkipWhite | kFieldTrimWhite);
                    } catch (const Ex&) {
                        return -1;  // a name that cannot be read: the state stays
                    }
                    if (n <= 0) break;
                    if (strcasecmp(field, name.c_str()) == 0) any = true;
                }
                return any ? 1 : 0;
            };
            if (strcasecmp(line, "[Global]") == 0) {
                applies = true;
            } else if (strncasecmp(line, "[User]", 6) == 0) {
                // The names follow the header on the same line, as in "[User] a, b", which is why
                // only the first six characters were compared.
                const int r = listed(line + 6, user);
                if (r >= 0) applies = r == 1;
            } else if (strncasecmp(line, "[Computer]", 10) == 0) {
                const int r = listed(line + 10, computer);
                if (r >= 0) applies = r == 1;
            } else {
                invalid();
            }
            continue;
        }
        // Lines of a section for someone else are skipped unchecked, whereas an unknown section
        // header is an error everywhere.
        if (!applies) continue;
        if (const char* eq = std::strchr(line, '=')) {
            std::string name(line, static_cast<std::size_t>(eq - line));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
            std::string value = eq + 1;
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
            if (strcasecmp(name.c_str(), "UseIni") != 0) invalid();
            if (!PathKind(value.c_str())) throw Ex(kExNotFullPath, value.c_str());
            if (!FileExistsAt(value.c_str())) throw Ex(kExFileNotFound, value.c_str());
            // Both 0 and 1 from SameFile count as the same file. Without this test two files
            // naming each other would recurse without end.
            for (const std::string& open : *reading)
                if (SameFile(value.c_str(), open.c_str()) == 0 || SameFile(value.c_str(), open.c_str()) == 1)
                    throw Ex(kExSameFile, value.c_str());
            // Closed first, so a long chain does not hold a file open for each step. The return
            // makes UseIni a replacement: the rest of this file is not read.
            file.Close();
            ReadIniFile(value, reading);
            return;
        }
        if (strcasecmp(line, "Stop") == 0) return;
        // Accepted but without effect here; listing them keeps them from ending as invalid lines.
        if (strcasecmp(line, "CreateDesktopShortcut") == 0 || strcasecmp(line, "MapsAlwaysReadOnly") == 0 ||
            strcasecmp(line, "RegisterTheMapExtension") == 0)
            continue;
        invalid();
    }
}

// With an AppPath the INI file shares the program's path and name; otherwise it is looked for in
// the config folder. A missing file is no error.
void ReadProductIni() {
    std::string app;
    int type = 0;
    std::string path;
    if (HostReadSetting("HKEY_LOCAL_MACHINE", "Software\\Lumenvistas", "AppPath", &app, &type) &&
        !app.empty())
        path = ReplaceExtension(FieldText(app.data(), app.size()).c_str(), ".ini");
    else
        path = WindowsDirPath("photohandler.ini");
    if (!FileExistsAt(path.c_str())) return;
    try {
        std::vector<std::string> reading;
        ReadIniFile(path, &reading);
    } catch (...) {
        // A faulty INI file is reported, but start-up goes on.
        ReportException(nullptr);
    }
}

bool ModuleInit(const char* instancePath) {
    try {
        // Set first, so that an exception in any later step can reach a message box.
        SetExCallback([](const char* text, const char* caption) { HandlerMessageBox(text, caption); });
        SetModuleFolder(instancePath, true);
        ErOpen(ModulePath("photohandler.erm").c_str(), kErrMessageStamp);
        SetProjTableName("photohandler.prj");
        gPlatform = 2;
        if (gPlatform == 0) {
            ShowMessageF("This application does not run on WIN32s");
            return false;
        }
        LoadSettings();
        ReadProductIni();
        InitDisplay();
        if (!InitClampTable() || InitErrorLimit() != 0) return false;
        gStarted = true;
        return true;
    } catch (...) {
        ReportException(nullptr);
        return false;
    }
}

// Closing the maps has its own try, so a map that fails to close does not keep the rest from being
// freed. The log and the error texts close after that last possible report.
void ModuleExit() {
    try {
        CloseAllMaps();
    } catch (...) {
        ReportException(nullptr);
    }
    FreeClampTable();
    FreeErrorLimit();
    CacheClear();
    FreePointBuffer();
    if (gLog) std::fclose(gLog);
    gLog = nullptr;
    LogClose();
    ErClose();
    gStarted = false;
}

}  // namespace photo
