// Reading tokens from statement text and from statement files (with the
// include and define directives).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/lexcache.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "values/value.h"

struct LexDefine {
    LexDefine* next;
    char name[32];
    char* text;
};

struct LexIncludeEntry {
    LexIncludeEntry* next;
    FileHandle file;
    long position;
    std::int32_t line;
    std::uint8_t depth;
};

namespace {

constexpr FileKind kScriptSourceKind = 15;
constexpr int kLineReadSize = kLineBufferSize - 1;  // at most 2,199 characters a line
// A define can expand into another; a chain longer than this is taken as a
// define that expands into itself.
constexpr int kMaxExpansionsPerLine = 64;
// Include files nest at most this deep (the depth is kept in a byte).
constexpr int kMaxIncludeDepth = 32;
// Defines that double at each level expand without end while each step
// fits the line: the expansions of one line, and the text they bring, are
// counted as they happen.
constexpr int kMaxExpansionsPerFileLine = 4096;
constexpr std::size_t kMaxExpandedPerFileLine = 65536;

LexFileState* gFile = nullptr;
int gLineExpansions = 0;
std::size_t gLineExpanded = 0;

template <class T>
T* NewRecord() {
    T* p = nullptr;
    MemHandle h = nullptr;
    if (!AllocHandle(sizeof(T), &h, &p)) return nullptr;
    return p;
}
template <class T>
void FreeRecord(T* p) {
    MemHandle h = p;
    FreeHandle(&h);
}

unsigned DefineHash(const char* name) {
    std::uint32_t h = 0;
    for (const signed char* p = reinterpret_cast<const signed char*>(name); *p; ++p) {
        h = (h << 4) + static_cast<std::uint32_t>(static_cast<std::int32_t>(*p));
        std::uint32_t g = h & 0xF0000000u;
        if (g) {
            h ^= g >> 24;
            h &= ~0xF0000000u;
        }
    }
    return h % 87u;
}

LexDefine* FindDefine(const char* upperName) {
    if (!gFile) return nullptr;
    for (LexDefine* d = gFile->defines[DefineHash(upperName)]; d; d = d->next)
        if (StrEqualNoCase(d->name, upperName)) return d;
    return nullptr;
}

// Leaves an included file; false when the main file has ended.
bool LeaveFile() {
    LexIncludeEntry* top = gFile->includes;
    if (!top) return false;
    FileRelease(gFile->file);
    gFile->file = top->file;
    gFile->line = top->line;
    gFile->depth = top->depth;
    FileStreamSeek(gFile->file, top->position, 0);
    gFile->includes = top->next;
    FreeRecord(top);
    return true;
}

bool IsCutLine(const char* line, std::size_t n) {
    return n >= static_cast<std::size_t>(kLineReadSize) && line[n - 1] != '\n';
}

// Skips what is left of a physical line that did not fit the buffer.
void DropRestOfLine() {
    while (gFile->longLine) {
        char* line = FileStreamReadLine(gFile->lineBuffer, kLineReadSize + 1, gFile->file);
        std::size_t n = line ? std::strlen(line) : 0;
        gFile->longLine = line && IsCutLine(line, n) ? 1 : 0;
    }
    gFile->lineBuffer[0] = '\0';
}

// The next line of the file, or the one read ahead of it; its length goes
// to *length.
char* NextFileLine(std::size_t* length) {
    if (!gFile->peekValid) {
        char* line = FileStreamReadLine(gFile->lineBuffer, kLineReadSize + 1, gFile->file);
        *length = line ? std::strlen(line) : 0;
        return line;
    }
    gFile->peekValid = 0;
    if (gFile->peekAtEnd) {
        gFile->lineBuffer[0] = '\0';
        *length = 0;
        return nullptr;
    }
    *length = gFile->peekLength;
    std::memcpy(gFile->lineBuffer, gFile->peekBuffer, gFile->peekLength + 1);
    return gFile->lineBuffer;
}

char* NextFileLine() {
    std::size_t length = 0;
    return NextFileLine(&length);
}

bool ReadNextLine() {
    for (;;) {
        std::size_t n = 0;
        char* line = NextFileLine(&n);
        if (!line || gFile->lineBuffer[0] == 26) {
            if (!LeaveFile()) return false;
            continue;
        }
        ++gFile->line;
        ++gFile->line2;
        gLineExpansions = 0;
        gLineExpanded = 0;
        gFile->longLine = IsCutLine(gFile->lineBuffer, n) ? 1 : 0;
        if (gFile->lineBuffer[0] == '!' || gFile->lineBuffer[0] == '\'') {
            DropRestOfLine();
            continue;
        }
        gLexer.scan = gFile->lineBuffer;
        LexCacheAttach(gFile->longLine ? nullptr : gFile->lineBuffer, true, n);
        return true;
    }
}

// Moves the unread rest of an overlong line to the front of the buffer and
// fills the buffer up from the file, so each byte of the line is read once.
void RefillLongLine(const char* from) {
    char* buf = gFile->lineBuffer;
    std::size_t keep = from ? std::strlen(from) : 0;
    if (keep && from != buf) std::memmove(buf, from, keep);
    buf[keep] = '\0';
    gFile->longLine = 0;
    if (FileStreamReadLine(buf + keep, kLineReadSize + 1 - static_cast<int>(keep), gFile->file))
        gFile->longLine = IsCutLine(buf, keep + std::strlen(buf + keep)) ? 1 : 0;
    gLexer.scan = buf;
    LexCacheAttach(nullptr, true);
}

// True when a string literal starting at p is cut by the end of the buffer.
bool StringIsCut(const char* p, const char* end) {
    for (const char* q = p + 1; q < end; ++q) {
        if (*q != '"') continue;
        if (q + 1 >= end) return true;  // maybe the first of a doubled quote
        if (q[1] != '"') return false;
        ++q;
    }
    return true;
}

// True when the token at p might not fit what the buffer still holds of an
// overlong line.
bool NeedsRefill(const char* p) {
    if (!p) return true;
    const char* end = p + std::strlen(p);
    if (end - p < kLineReadSize / 2) return true;
    return *p == '"' && p != gFile->lineBuffer && StringIsCut(p, end);
}

bool PathHasFolder(const char* path) {
    return std::strchr(path, '/') || std::strchr(path, '\\');
}

void ProgramFolderPath(const char* name, char* out, std::size_t size) {
    char exe[kPathSize] = {0};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        out[0] = '\0';
        return;
    }
    exe[n] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (slash) slash[1] = '\0';
    if (std::strlen(exe) + std::strlen(name) + 1 > size) {
        out[0] = '\0';
        return;
    }
    std::strcpy(out, exe);
    std::strcat(out, name);
}

// Notes the include line just scanned: the reading stops here until the
// runner takes it (LexTakeInclude), so that the statement before it runs
// first and what the include meets is the include's own error.
void NoteInclude() {
    const char* p = SkipSpaces(gLexer.scan);
    int length = 0;
    int kind = p ? LexScanToken(p, &length) : 0;
    gFile->includePending = 1;
    gFile->includeLine = gFile->line;
    gFile->includeError = 0;
    gFile->includePath[0] = '\0';
    if (kind != kWantString || std::strlen(gLexer.buffer) >= kPathSize)
        gFile->includeError = kMsgIncludeNeedsFileName;
    else
        StrCopyBounded(gFile->includePath, gLexer.buffer, sizeof gFile->includePath);
    if (gFile->longLine) DropRestOfLine();  // before the included file takes over
}

// Enters the file of the noted include; false when it cannot (reported).
bool EnterInclude() {
    if (gFile->includeError) {
        ReportError(kSevError, gFile->includeError, gFile->includePath[0] ? gFile->includePath : nullptr);
        return false;
    }
    char path[kPathSize];
    int depth = 0;
    for (const LexIncludeEntry* e = gFile->includes; e; e = e->next) ++depth;
    if (depth >= kMaxIncludeDepth) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", kMaxIncludeDepth);
        ReportError(kSevError, kMsgIncludeTooDeep, text, nullptr);
        return false;
    }
    StrCopyBounded(path, gFile->includePath, sizeof path);
    PathFixSeparators(path);
    bool bare = !PathHasFolder(path);
    char original[kPathSize];
    StrCopyBounded(original, path, sizeof original);
    PathResolveRelative(path, gFile->file);
    if (bare && !PathFileExists(path, kScriptSourceKind)) {
        char alt[kPathSize];
        ProgramFolderPath(original, alt, sizeof alt);
        if (alt[0] && PathFileExists(alt, kScriptSourceKind)) StrCopyBounded(path, alt, sizeof path);
    }
    // A file that is already being read (the main file too, whatever kind it
    // was opened as) is refused, so an include cannot recurse into itself.
    if (FileHandle held = FileFindHandle(path, kFileKindAnyName); held > 0) {
        bool reading = held == gFile->file;
        for (const LexIncludeEntry* e = gFile->includes; e && !reading; e = e->next)
            reading = held == e->file;
        if (reading) {
            char name[kPathSize];
            ReportError(kSevError, kMsgFileAlreadyOpen, FileGetName(held, name));
            return false;
        }
    }
    FileHandle h = FileNewHandleChecked(path, kScriptSourceKind);
    if (h <= 0) return false;
    if (FileOpenStream(h, kFileAccessRead, nullptr) <= 0) {
        FileRelease(h);
        return false;
    }
    LexIncludeEntry* e = NewRecord<LexIncludeEntry>();
    if (!e) {
        FileRelease(h);
        return false;
    }
    e->file = gFile->file;
    e->position = FileStreamTell(gFile->file);
    e->line = gFile->line;
    e->depth = gFile->depth;
    e->next = gFile->includes;
    gFile->includes = e;
    gFile->file = h;
    gFile->line = 0;
    gFile->line2 = 0;
    ++gFile->filesEntered;
    gFile->depth = gFile->filesEntered;
    if (gFile->keepNames) {
        std::uint32_t used = GetHandleSize(&gFile->names);
        std::uint32_t have = 0;
        if (gFile->names) {
            // Names are packed one after another; find the end of the last.
            const char* base = static_cast<const char*>(gFile->names);
            for (int i = 0; i < gFile->nameCount; ++i)
                have += static_cast<std::uint32_t>(std::strlen(base + have)) + 1;
        }
        std::uint32_t need = have + static_cast<std::uint32_t>(std::strlen(path)) + 1;
        void* p2 = nullptr;
        if (need <= used || ResizeHandle(need, &gFile->names, &p2)) {
            std::strcpy(static_cast<char*>(gFile->names) + have, path);
            ++gFile->nameCount;
        }
    }
    return true;
}

// Returns false when the lexer is to stop with no token.
bool HandleDefine() {
    const char* p = SkipSpaces(gLexer.scan);
    int length = 0;
    int kind = p ? LexScanToken(p, &length) : 0;
    if (kind != kWantName) {
        char text[64] = {0};
        if (p && kind != 0) StrCopyBounded(text, gLexer.buffer, sizeof text);
        ReportError(kSevError, kMsgDefineNeedsName, text, nullptr);
        ErrFlush(1);
        return true;
    }
    char name[32];
    StrCopyBounded(name, gLexer.buffer, sizeof name);
    StrUpper(name);
    const char* rest = SkipSpaces(p + length);
    if (!rest) {
        ReportError(kSevError, kMsgDefineNoText, name, nullptr);
        return false;
    }
    // The text ends at a comment mark outside double-quoted strings.
    std::size_t n = 0;
    bool quoted = false;
    for (; rest[n]; ++n) {
        char c = rest[n];
        if (c == '"') {
            if (quoted && rest[n + 1] == '"') {
                ++n;
                continue;
            }
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == '\'' || c == '!')) break;
    }
    while (n > 0 && static_cast<unsigned char>(rest[n - 1]) <= ' ') --n;
    if (FindDefine(name)) {
        ReportError(kSevError, kMsgAlreadyDefined, name, nullptr);
        ErrFlush(1);
        return true;
    }
    LexDefine* d = NewRecord<LexDefine>();
    if (!d) return true;
    MemHandle h = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(n + 1), &h, &d->text)) {
        FreeRecord(d);
        return true;
    }
    std::memcpy(d->text, rest, n);
    d->text[n] = '\0';
    StrCopyBounded(d->name, name, sizeof d->name);
    unsigned bucket = DefineHash(name);
    d->next = gFile->defines[bucket];
    gFile->defines[bucket] = d;
    ++gFile->defineCount;
    return true;
}

// Replaces the name just scanned by its define's text; false when the result
// does not fit the line buffer.
bool ExpandDefine(const LexDefine* d) {
    char next[kLineBufferSize];
    std::size_t textLen = std::strlen(d->text);
    std::size_t restLen = gLexer.scan ? std::strlen(gLexer.scan) : 0;
    if (textLen + 1 + restLen >= sizeof next) return false;
    std::memcpy(next, d->text, textLen);
    next[textLen] = ' ';
    std::memcpy(next + textLen + 1, gLexer.scan ? gLexer.scan : "", restLen + 1);
    std::memcpy(gFile->lineBuffer, next, textLen + 1 + restLen + 1);
    gLexer.scan = gFile->lineBuffer;
    LexCacheAttach(nullptr, true);
    return true;
}

}  // namespace

LexFileState* LexCurrentFile() {
    return gFile;
}
void LexSetCurrentFile(LexFileState* state) {
    gFile = state;
    gLexer.fileReading = state ? 1 : 0;
}

void LexBeginFile(LexFileState* state, FileHandle file, std::int32_t linesRead) {
    std::memset(state, 0, sizeof *state);
    state->file = file;
    state->line = linesRead;
    gFile = state;
    gLexer.fileReading = 1;
    gLexer.scan = nullptr;
    gLexer.cursor = nullptr;
    gLexer.replayLine = nullptr;
}

void LexEndFile(LexFileState* state) {
    if (!state) return;
    while (state->includes) {
        LexIncludeEntry* top = state->includes;
        FileRelease(state->file);
        state->file = top->file;
        state->includes = top->next;
        FreeRecord(top);
    }
    for (auto& bucket : state->defines) {
        while (bucket) {
            LexDefine* d = bucket;
            bucket = d->next;
            MemHandle h = d->text;
            FreeHandle(&h);
            FreeRecord(d);
        }
    }
    FreeHandle(&state->names);
    state->nameCount = 0;
    if (gFile == state) {
        gFile = nullptr;
        gLexer.fileReading = 0;
        gLexer.scan = nullptr;
    }
}

int LexTakeInclude() {
    if (!gFile || !gFile->includePending) return 0;
    gFile->includePending = 0;
    return EnterInclude() ? 1 : -1;
}

int NextTextToken() {
    gLexer.cursor = nullptr;
    int expansions = 0;
    const bool file = gLexer.fileReading && gFile;
    if (file && gFile->includePending) return 0;
    for (;;) {
        if (gLexer.replayLine && gLexer.scan) {
            int replayed = LexReplayNext();
            if (replayed > 0) return 1;
            if (replayed == 0) continue;
        }
        if (!gLexer.scan) {
            if (!file) return 0;
            // A comment, a directive or a bad character ends the whole line.
            if (gFile->longLine) DropRestOfLine();
            if (!ReadNextLine()) return 0;
            expansions = 0;
            continue;
        }
        const char* p = SkipSpaces(gLexer.scan);
        if (file && gFile->longLine && NeedsRefill(p)) {
            RefillLongLine(p);
            continue;
        }
        if (!p) {
            gLexer.scan = nullptr;
            continue;
        }
        int length = 0;
        int kind = LexScanToken(p, &length);
        if (kind == -1) {
            gLexer.scan = nullptr;
            continue;
        }
        gLexer.scan = p + length;
        if (kind == kWantName) {
            if (file) {
                char upper[32];
                StrCopyBounded(upper, gLexer.buffer, sizeof upper);
                StrUpper(upper);
                const LexDefine* d = FindDefine(upper);
                if (d) {
                    gLineExpanded += std::strlen(d->text) + 1;
                    if (++expansions > kMaxExpansionsPerLine ||
                        ++gLineExpansions > kMaxExpansionsPerFileLine ||
                        gLineExpanded > kMaxExpandedPerFileLine || !ExpandDefine(d)) {
                        ReportError(kSevError, kMsgDefineTooLong, d->name, nullptr);
                        ErrFlush(1);
                        gLexer.scan = nullptr;
                    }
                    continue;
                }
            }
            gLexer.token.type = kValNameLit;
            gLexer.token.ptr = gLexer.buffer;
            gLexer.token.extra = 0;
        } else if (kind == kWantString) {
            gLexer.token.type = kValStringLit;
            gLexer.token.ptr = gLexer.buffer;
            gLexer.token.extra = 0;
        } else if (kind == kWantNumber) {
            double x = 0;
            ValueParseDouble(gLexer.buffer, &x, 0);
            gLexer.token.type = kValDecimal;
            gLexer.token.num = x;
            gLexer.token.extra = 0;
        } else if (file && kind == kKwInclude) {
            NoteInclude();
            gLexer.scan = nullptr;
            return 0;
        } else if (file && kind == kKwDefine) {
            bool go = HandleDefine();
            gLexer.scan = nullptr;
            if (!go) return 0;
            continue;
        } else if (kind == kKwComment) {
            // A comment ends with its line. Statement text holds several
            // lines, so only its rest up to the next line feed is dropped.
            const char* eol = file ? nullptr : std::strchr(gLexer.scan, '\n');
            gLexer.scan = eol ? eol + 1 : nullptr;
            continue;
        } else {
            gLexer.token.type = kValKeyword;
            gLexer.token.keyword = static_cast<std::uint16_t>(kind);
            gLexer.token.extra = 0;
        }
        gLexer.cursor = &gLexer.token;
        ++gLexer.tokensThisLine;
        if (gLexer.token.type == kValKeyword && KeywordFlag(&gLexer.token)) ErrMarkStatement();
        return 1;
    }
}

const char* LexDefineText(const char* name) {
    if (!gFile || gFile->defineCount == 0 || !name) return nullptr;
    char upper[32];
    StrCopyBounded(upper, name, sizeof upper);
    StrUpper(upper);
    const LexDefine* d = FindDefine(upper);
    return d ? d->text : nullptr;
}

namespace {
// Whether an expression that ended the line before surely ends there when
// `line` comes next (see LexPeekNextLineEnds).
int LineEndsExpression(const char* line);
}  // namespace

int LexPeekNextLineEnds() {
    if (!gFile || !gLexer.fileReading || gFile->includePending || gFile->longLine) return 0;
    if (!gFile->peekValid) {
        char* got = FileStreamReadLine(gFile->peekBuffer, kLineReadSize + 1, gFile->file);
        if (!got) gFile->peekBuffer[0] = '\0';
        gFile->peekLength = std::strlen(gFile->peekBuffer);
        gFile->peekValid = 1;
        gFile->peekAtEnd = got ? 0 : 1;
    }
    // The end of an included file goes on in the file that included it.
    if (gFile->peekAtEnd) return gFile->includes ? 0 : 1;
    const char* line = gFile->peekBuffer;
    // Without defines the answer is the line's own: a line met before after
    // the same one gives the answer it gave then.
    const bool plain = gFile->defineCount == 0;
    if (plain) {
        const int known = LexNextLineEndsKept(line, gFile->peekLength);
        if (known >= 0) return known;
    }
    const int ends = LineEndsExpression(line);
    if (plain) LexNextLineEndsKeep(line, gFile->peekLength, ends);
    return ends;
}

namespace {
int LineEndsExpression(const char* line) {
    if (line[0] == 26 || line[0] == '!' || line[0] == '\'') return 0;
    const char* p = SkipSpaces(line);
    if (!p) return 0;
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || (c >= '0' && c <= '9')) return 1;
    if (c >= 128 || !ChrIsAlpha(c)) return 0;
    char word[kNameTokenMax + 1];
    std::size_t n = 0;
    for (; n < static_cast<std::size_t>(kNameTokenMax); ++n) {
        unsigned char w = static_cast<unsigned char>(p[n]);
        if (w >= 'A' && w <= 'Z') w = static_cast<unsigned char>(w + ('a' - 'A'));
        if (!((w >= 'a' && w <= 'z') || (w >= '0' && w <= '9') || w == '_')) break;
        word[n] = static_cast<char>(w);
    }
    word[n] = '\0';
    unsigned char after = static_cast<unsigned char>(p[n]);
    if (n == static_cast<std::size_t>(kNameTokenMax) || after >= 128) return 0;
    // The words an expression goes on with, and the directives.
    // Compared by length first: this runs for every line a kept expression ends.
    static constexpr std::string_view kGoesOn[] = {"and",        "or",     "not",      "in",       "like",
                                                   "between",    "within", "contains", "entirely", "partly",
                                                   "intersects", "mod",    "escape",   "include",  "define"};
    const std::string_view w(word, n);
    for (std::string_view g : kGoesOn)
        if (g == w) return 0;
    return LexDefineText(word) ? 0 : 1;
}
}  // namespace

void LexDropPeek() {
    if (gFile) gFile->peekValid = 0;
}

Flag16 LexTakeLinesUntil(const char* stopWord, std::string* text, std::int32_t* firstLine) {
    if (!gFile || !gLexer.fileReading || !text || !firstLine) return 0;
    const auto withoutEnd = [](const char* line) {
        std::size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
        return std::string(line, n);
    };
    // The rest of an overlong physical line is read on.
    const auto restOfLong = [&withoutEnd](std::string* out) {
        while (gFile->longLine) {
            char* more = FileStreamReadLine(gFile->lineBuffer, kLineReadSize + 1, gFile->file);
            std::size_t n = more ? std::strlen(more) : 0;
            gFile->longLine = more && IsCutLine(more, n) ? 1 : 0;
            if (more) *out += withoutEnd(more);
        }
    };
    *firstLine = gFile->line;
    *text = gLexer.scan ? withoutEnd(gLexer.scan) : std::string();
    restOfLong(text);
    gLexer.scan = nullptr;
    gLexer.replayLine = nullptr;
    const std::size_t stopLength = std::strlen(stopWord);
    for (;;) {
        char* line = NextFileLine();
        if (!line || line[0] == 26) break;
        const char* p = SkipSpaces(line);
        if (p && StrEqualNoCaseN(p, stopWord, stopLength) &&
            !ChrIsAlnum(static_cast<unsigned char>(p[stopLength])) && p[stopLength] != '_') {
            // Read next by the lexer, as a line read ahead.
            gFile->peekLength = std::strlen(line);
            std::memcpy(gFile->peekBuffer, line, gFile->peekLength + 1);
            gFile->peekValid = 1;
            gFile->peekAtEnd = 0;
            break;
        }
        ++gFile->line;
        ++gFile->line2;
        gFile->longLine = IsCutLine(line, std::strlen(line)) ? 1 : 0;
        const bool directive = line[0] == '!';
        std::string one = withoutEnd(line);
        restOfLong(&one);
        *text += '\n';
        if (!directive) *text += one;
    }
    return 1;
}
