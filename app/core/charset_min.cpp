// The least of the character-set services that the string helpers need: the
// system set and lead-byte ranges of the Windows East Asian sets.
#include "core/charset.h"

namespace {
CharsetCode gSysCharset = kCharsetWindowsLatin1;
}

CharsetCode SysCharset() { return gSysCharset; }
void SetSysCharset(CharsetCode code) {
    if (code >= 0 && code < kCharsetCount) gSysCharset = code;
}

Flag16 CharsetIsMultiByte(CharsetCode code) {
    switch (code) {
        case 17: case 18: case 19: case 20: case 31: case 32: case 33:
        case 46: case 49: case 50: case 51: case 52: case 53:
            return 1;
        default:
            return 0;
    }
}

Flag16 CharsetIsLeadByte(CharsetCode code, unsigned char b) {
    switch (code) {
        case kCharsetWindowsJapanese:  // Shift-JIS (code page 932)
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case kCharsetWindowsSimpChinese:  // 936
        case kCharsetWindowsKorean:       // 949
        case kCharsetWindowsTradChinese:  // 950
            return b >= 0x81 && b <= 0xFE;
        default:
            return 0;
    }
}
