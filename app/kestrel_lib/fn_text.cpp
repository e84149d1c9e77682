// Text functions and number formatting.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "kestrel_lib/numformat.h"
#include "res/msgids.h"

namespace {

// Carries out the text built-ins on value cells. A handler wraps the call in FnCall, reads its
// arguments through the FnArg readers, works on a C string and leaves the answer in the cell of
// argument 1. Functions that share a handler are told apart by the id of their table row.
// Positions and lengths are mostly counted in characters, which may take two bytes, so the code
// steps with StrNextChar and turns character counts into byte offsets. As the result replaces
// argument 1, its borrowed text must be used up before a setter frees the cell. A return of 0
// means the call failed.
bool IsWhite(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Byte offset of character position `chars` (0-based) in text, clamped to the end.
std::size_t ByteOffsetOfChar(const char* text, int chars) {
    const char* p = text;
    // A negative count gives offset 0 and the walk stops at the closing zero, so callers can add
    // the result to text without a range check.
    while (chars > 0 && *p) {
        p = StrNextChar(p);
        --chars;
    }
    return static_cast<std::size_t>(p - text);
}

// Lowers the whole text first, then raises each letter that starts a word. Only white space starts
// a word: "mary-ann o'neil" becomes "Mary-ann O'neil".
void ProperCase(char* text) {
    StrLower(text);
    bool start = true;
    for (char* p = text; *p;) {
        char* next = const_cast<char*>(StrNextChar(p));
        // Double-byte characters are left as they are, since changing the first byte alone would
        // turn the pair into another character.
        if (start && next - p == 1) *p = static_cast<char>(ChrUpper(static_cast<unsigned char>(*p)));
        // This must look at the character just handled, before p moves on.
        start = next - p == 1 && IsWhite(static_cast<unsigned char>(*p));
        p = next;
    }
}

void TrimLeft(char* text) {
    char* p = text;
    while (*p && IsWhite(static_cast<unsigned char>(*p))) ++p;
    // The regions overlap, so this has to be memmove, and the + 1 brings the closing zero along.
    if (p != text) std::memmove(text, p, std::strlen(p) + 1);
}

void TrimRight(char* text) {
    // Walk by characters so that a trail byte is never taken for white space.
    char* end = text;
    for (char* p = text; *p;) {
        char* next = const_cast<char*>(StrNextChar(p));
        if (!(next - p == 1 && IsWhite(static_cast<unsigned char>(*p)))) end = next;
        p = next;
    }
    *end = 0;
}

// "Val": hexadecimal after "&H", else the longest decimal number at the start.
double ValOf(const char* text) {
    const char* p = text;
    while (*p == ' ') ++p;
    // The digit after "&H" is part of the test, so "&H" alone or "&Hxyz" falls through to the
    // decimal reading and gives 0. A sign before "&H" does the same.
    if (p[0] == '&' && (p[1] == 'H' || p[1] == 'h') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        double v = 0;
        for (p += 2; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
            int d = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (std::toupper(*p) - 'A' + 10);
            // Worked in double, so long hexadecimal numbers grow instead of wrapping. "&H1F" gives
            // 1 * 16 + 15 = 31.
            v = v * 16 + d;
        }
        return v;
    }
    // The accepted characters are gathered in num so that strtod sees just this grammar and none
    // of the other forms it knows, such as "inf" or "0x".
    std::string num;
    const char* q = p;
    if (*q == '+' || *q == '-') num += *q++;
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*q))) {
        num += *q++;
        digits = true;
    }
    if (*q == '.') {
        num += *q++;
        while (std::isdigit(static_cast<unsigned char>(*q))) {
            num += *q++;
            digits = true;
        }
    }
    // A lone sign or point is no number. ".5" and "5." both pass, since a digit on either side of
    // the point is enough.
    if (!digits) return 0;
    if ((*q == 'e' || *q == 'E')) {
        // The exponent is read ahead through r and joined only when a digit follows: "2e3x" gives
        // 2000, while "12e" and "12e+" give 12.
        const char* r = q + 1;
        std::string ex = "e";
        if (*r == '+' || *r == '-') ex += *r++;
        if (std::isdigit(static_cast<unsigned char>(*r))) {
            while (std::isdigit(static_cast<unsigned char>(*r))) ex += *r++;
            num += ex;
        }
    }
    return std::strtod(num.c_str(), nullptr);
}

}  // namespace

Flag16 BiTextInPlace(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    ValueCell* cell = call.Result();
    int id = call.Id();
    // These ids give a value made from the text, so a borrowed pointer is enough. The other ids
    // change the text itself and need an owned copy, which is then already the result.
    if (id == 782 || id == 783 || id == 785 || id == 1292) {
        const char* text = nullptr;
        if (!FnArgText(call, 1, &text)) return 0;
        switch (id) {
            case 782: {
                const unsigned char* u = reinterpret_cast<const unsigned char*>(text);
                if (SyntaxVersion() >= 300) {
                    std::int32_t code = u[0];
                    // A lead byte counts as half of a pair only when a trail byte follows. The
                    // bytes 130 and 160 give 130 * 256 + 160 = 33440, which is why this branch
                    // answers with a full integer. An empty text gives 0.
                    if (u[0] && StrIsLeadByte(text) && u[1]) code = u[0] * 256 + u[1];
                    return FnSetInt(cell, code);
                }
                // Session and system character sets are one set here.
                return FnSetSmallInt(cell, static_cast<std::int16_t>(u[0]));
            }
            case 783:
                // ValOf has finished reading the borrowed text before FnSetDouble frees the cell
                // that holds it.
                return FnSetDouble(cell, ValOf(text));
            case 785: {
                DateRec date{};
                if (!ValueToDate(cell, &date)) return 0;
                return FnSetDate(cell, date);
            }
            case 1292: {
                FileName name{};
                char path[kPathSize];
                if (!FileNameParse(text, &name, 0)) return 0;
                FileNameGetPath(&name, path);
                return FnSetText(cell, path);
            }
        }
    }
    // From here the text is edited in its own buffer, which works because these edits never need
    // more bytes than the text already has.
    char* text = nullptr;
    if (!FnArgOwnText(call, 1, &text)) return 0;
    switch (id) {
        case 769:
            StrUpper(text);
            break;
        case 770:
            StrLower(text);
            break;
        case 771:
            ProperCase(text);
            break;
        case 776:
            TrimLeft(text);
            break;
        case 777:
            TrimRight(text);
            break;
        default:
            return FnNotAvailable(call);
    }
    return 1;
}

// Makes a text from one number: n blanks for id 778, else the character with code n.
Flag16 BiChrSpace(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int32_t n = 0;
    if (!FnArgInt(call, 1, &n)) return 0;
    if (call.Id() == 778) {
        // A negative count of blanks is taken as none, while a negative character code further
        // down is an error.
        if (n < 0) n = 0;
        // Texts are counted in small integers ("Len"): no longer ones are made.
        if (n > 32767) return FnOutOfRange(call, 1);
        std::string s(static_cast<std::size_t>(n), ' ');
        return FnSetText(call.Result(), s.c_str());
    }
    // Codes above 255 are accepted only with a multi-byte character set and syntax version 300 or
    // later, the same version at which id 782 starts to return them.
    bool multi = SysCharsetIsMultiByte() && SyntaxVersion() >= 300;
    std::int32_t limit = multi ? 65535 : 255;
    if (n < 0 || n > limit) return FnOutOfRange(call, 1);
    char buf[3] = {0, 0, 0};
    if (n > 255) {
        // The high byte comes first, undoing the sum of id 782: 33440 splits into 130 and 160. The
        // third byte of buf stays zero and ends the text.
        buf[0] = static_cast<char>(n >> 8);
        buf[1] = static_cast<char>(n & 0xFF);
    } else {
        buf[0] = static_cast<char>(n);
    }
    // Chr$(0) is the empty text: a text cannot hold a zero byte.
    return FnSetText(call.Result(), buf);
}

Flag16 BiLeftRight(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t n = 0;
    if (!FnArgSmallInt(call, 2, &n)) return 0;
    const char* text = nullptr;
    if (!FnArgText(call, 1, &text)) return 0;
    int count = StrCharCount(text);
    // Clamped to 0..count, so asking for too much gives the whole text and a negative number gives
    // the empty one.
    int take = n < 0 ? 0 : (n > count ? count : n);
    std::string s;
    if (call.Id() == 773) {
        s.assign(text, ByteOffsetOfChar(text, take));
    } else {
        // The right part is found by skipping count - take characters from the left, because a
        // double-byte text can't be stepped backwards reliably. For "abcde" and 2 it skips 3 and
        // keeps "de".
        s.assign(text + ByteOffsetOfChar(text, count - take));
    }
    return FnSetText(call.Result(), s.c_str());
}

// Takes count characters from the 1-based position start, or bytes for id 789. A start outside the
// text gives the empty text, not an error.
Flag16 BiMid(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t start = 0, count = 0;
    const char* text = nullptr;
    if (!FnArgText(call, 1, &text)) return 0;
    if (!FnArgSmallInt(call, 2, &start)) return 0;
    if (!FnArgSmallInt(call, 3, &count)) return 0;
    bool bytes = call.Id() == 789;
    int length = bytes ? static_cast<int>(std::strlen(text)) : StrCharCount(text);
    std::string s;
    if (start >= 1 && start <= length) {
        int rest = length - (start - 1);
        // A negative count means everything up to the end. For "abcdef", 3, 2 the rest is 4, so 2
        // are taken and the result is "cd".
        int take = (count < 0 || count > rest) ? rest : count;
        if (bytes) {
            s.assign(text + start - 1, static_cast<std::size_t>(take));
        } else {
            std::size_t from = ByteOffsetOfChar(text, start - 1);
            // The second offset is measured from the first one, as take counts characters from
            // there and their byte widths may differ from those before.
            std::size_t to = from + ByteOffsetOfChar(text + from, take);
            s.assign(text + from, to - from);
        }
    }
    return FnSetText(call.Result(), s.c_str());
}

// Returns the 1-based character position of the pattern at or after start, or 0 when it is not
// found. The position counts from the beginning of the text, not from start.
Flag16 BiInStr(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int32_t start = 0;
    if (!FnArgInt(call, 1, &start)) return 0;
    if (start <= 0) return FnOutOfRange(call, 1);
    const char *text = nullptr, *pattern = nullptr;
    if (!FnArgText(call, 2, &text) || !FnArgText(call, 3, &pattern)) return 0;
    std::int32_t found = 0;
    // An empty pattern gives 0. A start one past the last character is let through and searches an
    // empty rest.
    if (*pattern && start - 1 <= StrCharCount(text)) {
        const char* from = text + ByteOffsetOfChar(text, start - 1);
        const char* hit = StrFindStr(from, pattern);
        if (hit) {
            found = start;
            // Turns the byte distance to the hit into characters. For "banana", "an" and start 3
            // the search begins at "nana", the hit is one character on, and the result is 4.
            for (const char* p = from; p < hit; p = StrNextChar(p)) ++found;
        }
    }
    return FnSetInt(call.Result(), found);
}

Flag16 BiStr(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    ValueCell* cell = call.Result();
    // A text comes back unchanged. It still goes through FnSetText, so the cell ends up with a
    // copy of its own.
    if (ValueIsStringFamily(cell->type)) {
        const char* text = nullptr;
        if (!FnArgText(call, 1, &text)) return 0;
        return FnSetText(cell, text);
    }
    char buf[512];
    Flag16 ok = cell->type == kValDate ? ValueToText(cell, buf, sizeof buf, -1, 1)
                                       : ValueToPlainText(cell, buf, sizeof buf, -1);
    if (!ok) return FnBadArg(call, 1);
    return FnSetText(cell, buf);
}

// Repeats one character, given either as the first character of a text or as a code, count times.
Flag16 BiStringRepeat(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t count = 0;
    if (!FnArgSmallInt(call, 1, &count)) return 0;
    if (count < 0) return FnOutOfRange(call, 1);
    ValueCell* second = call.Arg(2);
    unsigned char c1 = 0, c2 = 0;
    if (ValueIsStringFamily(second->type)) {
        const char* text = nullptr;
        if (!FnArgText(call, 2, &text)) return 0;
        c1 = static_cast<unsigned char>(text[0]);
        // A lead byte without a trail byte leaves c2 at 0 and is repeated as a single byte.
        if (c1 && StrIsLeadByte(text) && text[1]) c2 = static_cast<unsigned char>(text[1]);
    } else {
        // A number names the character; above 255 it is lead byte x 256 + trail byte, as "Asc" gives.
        std::int32_t code = 0;
        if (!FnArgInt(call, 2, &code)) return 0;
        if (code < 0 || code > 65535) return FnOutOfRange(call, 2);
        if (code > 255) {
            c1 = static_cast<unsigned char>(code >> 8);
            c2 = static_cast<unsigned char>(code & 0xFF);
        } else {
            c1 = static_cast<unsigned char>(code);
        }
    }
    std::string s;
    // An empty text and code 0 both end here, because a zero byte would end the result at once.
    if (c1 == 0) return FnSetText(call.Result(), "");
    if (c2) {
        // The cap keeps the result within 32767 bytes: 16383 pairs take 32766.
        int n = count > 16383 ? 16383 : count;
        s.reserve(static_cast<std::size_t>(n) * 2);
        for (int i = 0; i < n; ++i) {
            s += static_cast<char>(c1);
            s += static_cast<char>(c2);
        }
    } else {
        s.assign(static_cast<std::size_t>(count), static_cast<char>(c1));
    }
    return FnSetText(call.Result(), s.c_str());
}

// Counts characters for texts. For other types the result is the storage size of the value.
Flag16 BiLen(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    ValueCell* cell = call.Result();
    int n = 0;
    if (ValueIsStringFamily(cell->type)) {
        const char* text = nullptr;
        if (!FnArgText(call, 1, &text)) return 0;
        n = StrCharCount(text);
    } else {
        n = ValueStorageSize(cell);
    }
    // The count does not fit the small-integer result: say so rather than cut it.
    if (n > 32767) {
        ReportNumberError(kMsgValueOutOfRange, n);
        return 0;
    }
    return FnSetSmallInt(cell, static_cast<std::int16_t>(n));
}

Flag16 BiStringCompare(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char *a = nullptr, *b = nullptr;
    if (!FnArgText(call, 1, &a) || !FnArgText(call, 2, &b)) return 0;
    // Id 787 compares byte by byte, the other id by the rules of StrCompare. Only the sign of
    // either answer is used, so the result is -1, 0 or 1.
    int r = call.Id() == 787 ? std::strcmp(a, b) : StrCompare(a, b);
    std::int16_t s = r < 0 ? -1 : (r > 0 ? 1 : 0);
    return FnSetSmallInt(call.Result(), s);
}

Flag16 BiDeformatNumber(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    char* text = nullptr;
    if (!FnArgOwnText(call, 1, &text)) return 0;
    // The call gets no buffer size, so the rewritten text has to fit where the old one stood.
    DelocalizeNumberText(text);
    return 1;
}

// Writes the number plainly first and then lets LocalizeNumberText rework it. A text argument
// skips the number step and is reworked as it stands.
Flag16 BiFormatNumber(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    ValueCell* cell = call.Result();
    std::string text;
    char buf[512];
    switch (cell->type) {
        case kValFloat:
        case kValDecimal: {
            // The test against 0 turns negative zero into plain zero, so no "-0" comes from it.
            // Even the largest double needs fewer than 512 characters in this form.
            std::snprintf(buf, sizeof buf, "%f", cell->num == 0 ? 0.0 : cell->num);
            // Zeros are cut only behind a decimal point: "1234.500000" becomes "1234.5" and
            // "1200.000000" becomes "1200", keeping the zeros of the whole part.
            if (std::strchr(buf, '.')) {
                std::size_t n = std::strlen(buf);
                while (n > 0 && buf[n - 1] == '0') buf[--n] = 0;
                if (n > 0 && buf[n - 1] == '.') buf[--n] = 0;
            }
            text = buf;
            break;
        }
        case kValInteger:
            text = std::to_string(cell->lng);
            break;
        case kValSmallInt:
            text = std::to_string(cell->shrt);
            break;
        default: {
            const char* t = nullptr;
            if (!FnArgText(call, 1, &t)) return 0;
            text = t;
        }
    }
    // Leaves room for one added byte per three characters, plus two. "1234567" has 7 characters
    // and gets 28 / 3 + 2 = 11 bytes, where "1,234,567" needs 10 with its closing zero.
    std::size_t size = (text.size() * 4) / 3 + 2;
    std::string out(size, '\0');
    StrCopyBounded(out.data(), text.c_str(), size);
    LocalizeNumberText(out.data(), size);
    return FnSetText(cell, out.c_str());
}

Flag16 BiFormat(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    double x = 0;
    if (!FnArgDouble(call, 1, &x)) return 0;
    const char* picture = nullptr;
    if (!FnArgText(call, 2, &picture)) return 0;
    char out[kFormatResultMax + 1];
    if (!FormatPictureNumber(x, picture, out, sizeof out)) {
        // The picture is still borrowed from argument 2 here, so the message can show it.
        ReportError(kSevError, kMsgBadFormatOrFolder, picture);
        return 0;
    }
    return FnSetText(call.Result(), out);
}
