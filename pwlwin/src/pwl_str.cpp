// Text functions of the layer, the two line steppers and the byte-block helpers.
#include "pwlwin/src/pwl_str.h"

#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "pwlwin/src/pwl_res.h"

namespace {
// Works on zero-terminated byte texts: comparing, matching, splitting paths, marking mnemonics and
// stepping through words or lines, with thin wrappers for byte blocks and POSIX read and write at
// the end. Results go into the caller's buffer or point into its input, static storage or the
// program instance. Two kinds of walk keep state between calls: the argument walk holds a cursor,
// the line walks hold a Stepper. Both start from a text and keep pointing into it without a copy,
// so that text must stay in place until the walk ends. Some length and argument errors are
// reported through the soft error state.
unsigned char Lower(unsigned char c) {
    return static_cast<unsigned char>(std::tolower(c));
}

// Lead bytes of the system character set's double-byte characters. The
// default set (WindowsLatin1) has none.
bool IsLeadByte(unsigned char) {
    // While this answers false, the two-byte branches in the path and mnemonic functions stay idle
    // and one byte counts as one character.
    return false;
}

// Compares the whole text, not a part of it. On '*' it calls itself with the rest of the pattern
// at every remaining position of the text: for "a*c" against "abc" it tries "bc", then "c", which
// fits.
bool Match(const char* t, const char* p, bool exact) {
    while (*p) {
        if (*p == '*') {
            for (const char* s = t;; ++s) {
                if (Match(s, p + 1, exact)) return true;
                // Tested after the recursive try, so '*' may also stand for nothing at the end of
                // the text.
                if (!*s) return false;
            }
        }
        if (!*t) return false;
        if (*p == '?') {
            ++p;
            ++t;
            continue;
        }
        // A backslash makes the next pattern character literal, and that one is compared exactly
        // even when case is ignored. A pattern ending in a lone backslash matches nothing.
        if (*p == '\\') {
            ++p;
            if (!*p) return false;
            if (*p != *t) return false;
        } else if (exact ? *p != *t : Lower(*p) != Lower(*t)) {
            return false;
        }
        ++p;
        ++t;
    }
    return *t == '\0';
}

struct Stepper {
    const char* text;
    int32_t length;
    // Index of the last byte already consumed, so the next line starts one further; equal to
    // length once the text is used up.
    int32_t pos;
    // The first line ending met in the text, one or two characters plus terminator; later endings
    // are judged against it.
    char sep[3];
};

// Both steppers follow one algorithm; each keeps its own state.
const char* StepLine(Stepper& s, const char* text, int32_t length, int32_t* line_length, int32_t* end_kind) {
    int32_t start;
    if (text) {
        if (length < 0) {
            pwl_err_set_state(kPwlSoftBadLength);
            return nullptr;
        }
        s.text = text;
        s.length = length;
        s.pos = 0;
        s.sep[0] = '\0';
        start = 0;
    } else {
        if (!s.text) {
            pwl_err_set_state(kPwlSoftBadArg);
            return nullptr;
        }
        if (s.pos >= s.length) {
            // Clears the error state so that a caller can tell the end of the text from a missing
            // start call.
            pwl_err_set_state(kPwlSoftNone);
            return nullptr;
        }
        // After a final line ending this equals length, and one last empty line of kind 2 is
        // returned: "a\n" gives "a", then "".
        start = ++s.pos;
    }
    int32_t i = start;
    while (i < s.length && s.text[i] != '\n' && s.text[i] != '\r') ++i;
    int32_t kind;
    if (i >= s.length) {
        kind = 2;
        s.pos = i;
    } else {
        char c = s.text[i];
        char other = c == '\n' ? '\r' : '\n';
        bool pair = i + 1 < s.length && s.text[i + 1] == other;
        if (!s.sep[0]) {
            s.sep[0] = c;
            s.sep[1] = pair ? other : '\0';
            s.sep[2] = '\0';
            s.pos = pair ? i + 1 : i;
            kind = 0;
        } else {
            int32_t n = static_cast<int32_t>(std::strlen(s.sep));
            // In "a\r\nb\nc" the first ending sets sep to "\r\n". The bare '\n' after b then fails
            // this test, so b is returned with kind 1.
            if (i + n <= s.length && std::memcmp(s.text + i, s.sep, static_cast<size_t>(n)) == 0) {
                s.pos = i + n - 1;
                kind = 0;
            } else {
                s.pos = pair ? i + 1 : i;
                kind = 1;
            }
        }
    }
    if (line_length) *line_length = i - start;
    if (end_kind) *end_kind = kind;
    return s.text + start;
}

// One walk at a time per stepper; having two lets a walk of one kind run inside a walk of the
// other.
Stepper gLines{};      // pwl_str_next_line
Stepper gTextLines{};  // pwl_text_next_line
}  // namespace

// A null argument leaves the destination as it is rather than crash.
char* pwl_str_cat(char* destination, const char* source) {
    return destination && source ? std::strcat(destination, source) : destination;
}
// Orders by the collation of the current C locale, not by byte value. Null sorts before any text
// and equals null.
int pwl_str_cmp(const char* a, const char* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    return std::strcoll(a, b);
}
char* pwl_str_copy(char* destination, const char* source) {
    return destination && source ? std::strcpy(destination, source) : destination;
}
int32_t pwl_str_len(const char* text) {
    return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// Searches backwards and stops before index 0, because a separator there and no separator at all
// both answer the start of the path.
const char* pwl_str_last_sep(int, const char* path) {
    if (!path) return nullptr;
    size_t n = std::strlen(path);
    for (size_t i = n; i-- > 1;)
        if (path[i] == '\\' || path[i] == ':') return path + i;
    return path;
}

// The first call takes text; later calls go on from the cursor and ignore text until the walk has
// ended with null. Quotes are dropped and keep blanks inside a word, but a tab ends the word even
// within quotes.
char* pwl_str_next_arg_bounded(char* out, size_t out_size, const char* text) {
    PwlInstance* inst = pwl_app_get_instance();
    static const char* localCursor = nullptr;
    const char*& cursor = inst ? inst->arg_cursor : localCursor;
    if (!cursor) cursor = text;
    if (!cursor || !out || out_size == 0) {
        cursor = nullptr;
        return nullptr;
    }
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    size_t n = 0;
    bool quoted = false, cut = false, any = false;
    while (*cursor && *cursor != '\t' && (quoted || *cursor != ' ')) {
        if (*cursor == '"') {
            quoted = !quoted;
        } else if (n + 1 < out_size) {
            out[n++] = *cursor;
            any = true;
        } else {
            // The surplus is still consumed, so the next call starts at the next word: with
            // out_size 4, "abcdef" yields "abc" and the rest is skipped.
            cut = true;
        }
        ++cursor;
    }
    if (!any) {
        cursor = nullptr;
        return nullptr;
    }
    out[n] = '\0';
    if (cut) pwl_err_set_state(kPwlSoftBadLength);
    return out;
}

char* pwl_str_next_arg(char* out, const char* text) {
    // The size is assumed, not passed in: out must hold kPwlArgMax bytes.
    return pwl_str_next_arg_bounded(out, kPwlArgMax, text);
}

// Cuts path up in place, so the results live only as long as that buffer. "C:/dir/a.txt" gives
// drive "C", directory "\dir", name "a.txt" and extension "txt"; the name keeps its extension
// because nothing is cut at the dot.
void pwl_str_split_path(char* path, const char** drive, const char** directory, const char** name,
                        const char** extension) {
    static const char kEmpty[] = "";
    static const char kRoot[] = "\\";
    if (!path) return;
    for (char* p = path; *p; ++p) {
        if (IsLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
            ++p;
            continue;
        }
        if (*p == '/') *p = '\\';
    }
    char* rest = path;
    const char* d = kEmpty;
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        path[1] = '\0';
        d = path;
        rest = path + 2;
    }
    char* last = std::strrchr(rest, '\\');
    const char* dir = kEmpty;
    char* nm = rest;
    if (last) {
        nm = last + 1;
        // For a file in the root, cutting at the separator would leave an empty directory, so a
        // constant backslash stands in.
        if (last == rest) {
            dir = kRoot;
        } else {
            *last = '\0';
            dir = rest;
        }
    }
    char* dot = std::strrchr(nm, '.');
    const char* ext = dot ? dot + 1 : kEmpty;
    if (drive) *drive = d;
    if (directory) *directory = dir;
    if (name) *name = nm;
    if (extension) *extension = ext;
}

const char* pwl_str_next_line(const char* text, int32_t length, int32_t* line_length, int32_t* end_kind) {
    return StepLine(gLines, text, length, line_length, end_kind);
}

const char* pwl_text_next_line(const char* text, int32_t length, int32_t* line_length, int32_t* status) {
    return StepLine(gTextLines, text, length, line_length, status);
}

// With a null buffer the text lands in shared storage of 100 bytes, which the next such call
// overwrites. If the resource is not found, the return value is default_text itself, possibly
// null, and not the buffer.
const char* pwl_res_get_string_or(int id, char* buffer, int size, const char* default_text) {
    PwlInstance* inst = pwl_app_get_instance();
    static char localDefault[100];
    if (!buffer) {
        buffer = inst ? inst->default_text : localDefault;
        size = 100;
    }
    if (size <= 0) return default_text;
    if (pwl_res_get_string(id, buffer, size)) return buffer;
    // Copies at most size bytes; the rest of the buffer is zero-filled.
    std::strncpy(buffer, default_text ? default_text : "", static_cast<size_t>(size));
    return default_text;
}

PwlFlag pwl_str_wildcard_match(const char* text, const char* pattern, int exact_case) {
    if (!text || !pattern) return 0;
    if (!*pattern) return *text ? 0 : 1;
    return Match(text, pattern, exact_case != 0) ? 1 : 0;
}

// Turns "C:\dir" and "txt" into "C:\dir\*.txt" and returns 5, the length of "*.txt" without the
// added backslash. An empty directory gets no backslash and so stays relative.
int pwl_str_make_wildcard(char* directory, size_t size, const char* extension) {
    if (!directory || size == 0) return 0;
    size_t n = strnlen(directory, size);
    if (n >= size) return 0;
    if (n > 0 && directory[n - 1] != '\\' && directory[n - 1] != ':') {
        if (n + 1 >= size) return 0;
        directory[n++] = '\\';
        directory[n] = '\0';
    }
    int written = std::snprintf(directory + n, size - n, "*.%s", extension && *extension ? extension : "*");
    // snprintf answers the length it wanted to write, so reaching the room left means the pattern
    // was cut. The directory buffer has already been changed by then.
    if (written < 0 || static_cast<size_t>(written) >= size - n) {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    return written;
}

// Works in place, since the write position cannot overtake the read position. "E&xit" becomes
// "Exit" with mnemonic 'x'; without an '&' the mnemonic is left untouched.
char* pwl_str_strip_mnemonic(char* text, int16_t* mnemonic) {
    if (!text) return nullptr;
    char* w = text;
    for (const char* r = text; *r;) {
        if (IsLeadByte(static_cast<unsigned char>(*r)) && r[1]) {
            *w++ = *r++;
            *w++ = *r++;
            continue;
        }
        if (*r == '&') {
            ++r;
            if (!*r) break;
            if (mnemonic) *mnemonic = static_cast<unsigned char>(*r);
        }
        *w++ = *r++;
    }
    *w = '\0';
    return text;
}

// Marks the first character that equals the mnemonic regardless of case: "Exit" with 'X' gives
// "E&xit". With mnemonic 0 the result is text itself and out stays unwritten, so callers must use
// the return value.
const char* pwl_str_add_mnemonic(const char* text, int mnemonic, char* out, size_t out_size) {
    if (!text || mnemonic == 0) return text;
    if (!out || out_size == 0) return nullptr;
    int want = std::toupper(static_cast<unsigned char>(mnemonic));
    bool placed = false;
    size_t n = 0;
    for (const char* r = text; *r;) {
        size_t len = IsLeadByte(static_cast<unsigned char>(*r)) && r[1] ? 2 : 1;
        if (!placed && len == 1 && std::toupper(static_cast<unsigned char>(*r)) == want) {
            if (n + 1 >= out_size) break;
            out[n++] = '&';
            placed = true;
        }
        if (n + len >= out_size) {
            pwl_err_set_state(kPwlSoftBadLength);
            break;
        }
        for (size_t k = 0; k < len; ++k) out[n++] = *r++;
    }
    out[n] = '\0';
    return out;
}

// The result points at the dot, not behind it. A lone trailing dot is removed, and the result is
// then an empty text rather than null.
char* pwl_str_find_ext(int, char* name) {
    if (!name) return nullptr;
    char* dot = std::strrchr(name, '.');
    if (!dot) return nullptr;
    if (dot[1] == '\0') *dot = '\0';
    return dot;
}

int pwl_str_format(char* buffer, size_t size, const char* format, ...) {
    if (!buffer || size == 0 || !format) return 0;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n < 0) return 0;
    // Returns what was stored, not what was wanted: "hello" in 4 bytes leaves "hel" and answers 3.
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int pwl_str_icmp(const char* a, const char* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        int d = Lower(static_cast<unsigned char>(*a)) - Lower(static_cast<unsigned char>(*b));
        // Equal characters with a at its end mean b has ended too, so neither text is read past
        // its terminator.
        if (d != 0 || !*a) return d;
    }
}

char* pwl_str_lower(char* text) {
    if (text)
        for (char* p = text; *p; ++p) *p = static_cast<char>(Lower(static_cast<unsigned char>(*p)));
    return text;
}

char* pwl_str_upper(char* text) {
    if (text)
        for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

// Either line-end character is stored as '\n'. A line longer than size - 1 comes back in pieces,
// recognisable by the missing '\n'.
char* pwl_str_read_line(char* buffer, int size, FILE* stream) {
    if (!buffer || size <= 0 || !stream || std::feof(stream)) return nullptr;
    int n = 0;
    while (n < size - 1) {
        int c = std::fgetc(stream);
        if (c == EOF) {
            if (n == 0) return nullptr;
            break;
        }
        if (c == '\n' || c == '\r') {
            buffer[n++] = '\n';
            break;
        }
        buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    return buffer;
}

// Widens leading tabs only, and length must match the text on entry. With width 4, "\t\tx" grows
// from length 3 to 6 to 9; i lands on the next tab after the blanks just written.
void pwl_str_expand_tabs(char* line, int32_t* length, int32_t capacity, int tab_width) {
    if (!line || !length || tab_width < 1) return;
    for (int32_t i = 0; line[i] == '\t'; i += tab_width) {
        // The widened line needs length + tab_width bytes with its terminator; when that reaches
        // capacity, the remaining tabs stay as they are.
        if (*length + tab_width >= capacity) return;
        // Move the rest (with its terminator) right by tab_width - 1.
        std::memmove(line + i + tab_width, line + i + 1, static_cast<size_t>(*length - i));
        std::memset(line + i, ' ', static_cast<size_t>(tab_width));
        *length += tab_width - 1;
    }
}

// Replaces one '@' at most and passes over the first character, so a leading '@' survives.
void pwl_str_at_to_space(char* text) {
    if (!text || !*text) return;
    char* at = std::strchr(text + 1, '@');
    if (at) *at = ' ';
}

// Counting starts at 1, leaving the first character unexamined: "x  y" gives 3.
void pwl_str_skip_blanks(const char* text, int32_t* index) {
    if (!index) return;
    *index = 1;
    if (!text || !*text) return;
    while (text[*index] == ' ' || text[*index] == '\t') ++*index;
}

// Bytes compare as signed values, unlike memcmp: 0x80 counts as -128 and sorts below 0x7F.
int pwl_mem_compare(const void* a, const void* b, int32_t count) {
    if (count < 1 || !a || !b) return 0;
    auto* x = static_cast<const signed char*>(a);
    auto* y = static_cast<const signed char*>(b);
    for (int32_t i = 0; i < count; ++i)
        if (x[i] != y[i]) return x[i] - y[i];
    return 0;
}

void* pwl_mem_copy(void* destination, const void* source, int32_t count) {
    if (destination && source && count > 0) std::memcpy(destination, source, static_cast<size_t>(count));
    return destination;
}

void* pwl_mem_fill_pattern(void* destination, const void* pattern, int32_t length, int32_t repeat) {
    if (!destination || !pattern || length <= 0 || repeat <= 0) return destination;
    auto* d = static_cast<char*>(destination);
    // Widening i before the multiplication keeps offsets beyond 2 GB from overflowing 32 bits.
    for (int32_t i = 0; i < repeat; ++i)
        std::memcpy(d + static_cast<size_t>(i) * length, pattern, static_cast<size_t>(length));
    return destination;
}

void* pwl_mem_fill(void* destination, int value, int32_t count) {
    if (destination && count > 0) std::memset(destination, value, static_cast<size_t>(count));
    return destination;
}

// May deliver fewer bytes than asked; 0 means end of file and -1 a failure.
int32_t pwl_file_read(int handle, void* buffer, int32_t count) {
    if (!buffer || count < 0) return -1;
    return static_cast<int32_t>(::read(handle, buffer, static_cast<size_t>(count)));
}

// May write only part of the block, so callers must compare the result with count.
int32_t pwl_file_write(int handle, const void* buffer, int32_t count) {
    if (!buffer || count < 0) return -1;
    return static_cast<int32_t>(::write(handle, buffer, static_cast<size_t>(count)));
}
