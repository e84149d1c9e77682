#pragma once
// Character sets: codes 0..56 and the system set.
#include "core/types.h"

using CharsetCode = int;

enum : int {
    kCharsetNeutral = 0,
    kCharsetWindowsLatin1 = 10,
    kCharsetWindowsTradChinese = 17,
    kCharsetWindowsSimpChinese = 18,
    kCharsetWindowsJapanese = 19,
    kCharsetWindowsKorean = 20,
    kCharsetCount = 57
};

CharsetCode SysCharset();
void SetSysCharset(CharsetCode code);
Flag16 CharsetIsMultiByte(CharsetCode code);
// Lead byte of a double-byte character in a Windows East Asian set.
Flag16 CharsetIsLeadByte(CharsetCode code, unsigned char byte);
