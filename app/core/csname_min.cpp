// The least of the character-set name table: names to codes and back.
#include "core/csname_min.h"

#include "core/strings.h"

namespace {
// The position in the list is the character-set code, so WindowsLatin1 has to stay at 10. A list
// that is too short would leave null entries, which CsFromName would pass on to StrEqualNoCase.
const char* const kNames[kCharsetCount] = {
    "Neutral",         "ISO8859_1",          "ISO8859_2",          "ISO8859_3",
    "ISO8859_4",       "ISO8859_5",          "ISO8859_6",          "ISO8859_7",
    "ISO8859_8",       "ISO8859_9",          "WindowsLatin1",      "WindowsLatin2",
    "WindowsArabic",   "WindowsCyrillic",    "WindowsGreek",       "WindowsHebrew",
    "WindowsTurkish",  "WindowsTradChinese", "WindowsSimpChinese", "WindowsJapanese",
    "WindowsKorean",   "MacRoman",           "MacArabic",          "MacGreek",
    "MacHebrew",       "MacCentralEuropean", "MacCroatian",        "MacCyrillic",
    "MacIcelandic",    "MacThai",            "MacTurkish",         "MacTradChinese",
    "MacJapanese",     "MacKorean",          "CodePage437",        "CodePage850",
    "CodePage852",     "CodePage857",        "CodePage860",        "CodePage861",
    "CodePage863",     "CodePage865",        "CodePage855",        "CodePage864",
    "CodePage869",     "LICS",               "LMBCS",              "LMBCS1",
    "LMBCS2",          "MacSimpChinese",     "?PackedEUCTradChinese", "?PackedEUCSimpChinese",
    "PackedEUCJapanese", "?PackedEUCKorean", "WindowsThai",        "WindowsBalticRim",
    "WindowsVietnamese",
};
}  // namespace

// Ignores case and gives -1 for null or an unknown name. "ANSI" isn't in the list: it yields
// whatever set SysCharset reports at the time, so its result can change after SetSysCharset.
CharsetCode CsFromName(const char* name) {
    if (!name) return -1;
    if (StrEqualNoCase(name, "ANSI")) return SysCharset();
    for (int i = 0; i < kCharsetCount; ++i)
        if (StrEqualNoCase(name, kNames[i])) return i;
    return -1;
}

// An out-of-range code, including the -1 from CsFromName, gives an empty string and not null. For
// the code that "ANSI" produced, the result is the real name of the set.
const char* CsName(CharsetCode code) {
    if (code < 0 || code >= kCharsetCount) return "";
    return kNames[code];
}
