// Lines lexed once and expressions compiled once (see lexcache.h).
#include "kestrel/lexcache.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "tables/tablerec.h"
#include "values/value.h"

// What an expression was compiled and bound against.
struct LexKeptStamp {
    std::uint32_t bindings;  // the interpreter's own changes (statements, variables)
    std::uint32_t tables;    // TableLayoutSerial
    std::int16_t syntax;
    bool operator==(const LexKeptStamp&) const = default;
};

struct LexKeptExpr {
    std::int32_t start;
    std::int32_t end;  // the token after it; -1: it ran to the end of the text
    std::uint8_t noBind;
    std::uint8_t restricted;
    LexKeptStamp stamp;
    std::vector<std::uint8_t> code;
};

struct LexCachedToken {
    std::int32_t kind;  // what the scanner gave
    std::uint32_t start;
    std::uint32_t end;
    std::int32_t textAt;        // the token buffer's text after the scan; -1: the scan leaves it
    std::uint32_t textLength;   // its length
    std::int16_t keywordIndex;  // -2: the scan leaves it
    bool statementWord;
    double number;
};

struct LexCachedLine {
    std::string text;
    bool fileLine = false;
    std::vector<LexCachedToken> tokens;
    std::string texts;  // token texts, each zero-terminated
    std::vector<LexKeptExpr> kept;
    // The line attached right after this one the last time: a loop's lines
    // come in the same order again, and are found without a search.
    LexCachedLine* next = nullptr;
    // Whether an expression that ended the line before ends there: -1 not known.
    int nextEnds = -1;
    // A statement kept whole: what parsing the line found (LexKeptStatementFind).
    int statementKind = 0;
    LexKeptStamp statementStamp{};
    std::vector<std::uint8_t> statement;
};

namespace {

// Statement texts longer than this are scanned each time (a long text is
// seldom run twice); lines of statement files are at most a buffer long.
constexpr std::size_t kTextKeptMax = 2048;
constexpr std::size_t kLinesMax = 200000;
constexpr std::size_t kBytesMax = std::size_t{64} << 20;
// Slots of the table of texts met once, each holding one text's hash.
constexpr std::size_t kSeenSlots = std::size_t{1} << 16;

// The standard hash of a text, under a name of its own: a map keyed by
// texts then looks a text up by its hash even while it holds few, instead of
// comparing it with every text it holds.
struct LineTextHash {
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct LineCache {
    // [0] statement texts, [1] lines of statement files; keys view the lines' own text.
    std::unordered_map<std::string_view, std::unique_ptr<LexCachedLine>, LineTextHash> lines[2];
    // Texts met once: a text is lexed for keeps when it comes a second time,
    // unless a text with the same slot came in between (a table of hashes
    // costs no allocation per text, which a statement run once a row would pay).
    std::vector<std::size_t> seen[2];
    std::size_t bytes = 0;
    int multiByte = -1;
};

// Changes whenever the lines are forgotten: a replay of an older line stops.
std::uint32_t gEpoch = 1;
// The line attached last, while it is kept.
LexCachedLine* gLastAttached = nullptr;

LineCache& Cache() {
    static LineCache cache;
    return cache;
}

bool gAllow = false;
bool gUnkept = false;
std::uint32_t gBindings = 1;

LexKeptStamp StampNow() {
    return {gBindings, TableLayoutSerial(), SyntaxVersion()};
}

bool ReplayValid() {
    return gLexer.replayLine && gLexer.replayEpoch == gEpoch;
}

void DropReplay() {
    gLexer.replayLine = nullptr;
}

// Whether the string literal at p closes as the scanner reads it (an open
// one is reported by the scanner, so such a text is never lexed ahead).
bool StringCloses(const char* p, bool multiByte) {
    for (std::size_t in = 1; p[in];) {
        if (p[in] == '"') {
            if (p[in + 1] == '"') {
                in += 2;
                continue;
            }
            return true;
        }
        bool lead = multiByte && StrIsLeadByte(p + in) && p[in + 1];
        in += lead ? 2 : 1;
    }
    return false;
}

// Cuts `text` into tokens as NextTextToken would; null when the text holds
// something the scanner acts on besides giving tokens (an include or define
// line, a string that does not close).
std::unique_ptr<LexCachedLine> LexAhead(const char* text, bool fileLine, bool multiByte) {
    auto line = std::make_unique<LexCachedLine>();
    line->text = text;
    line->fileLine = fileLine;
    const char* p = text;
    for (;;) {
        p = SkipSpaces(p);
        if (!p) break;
        if (*p == '"' && !StringCloses(p, multiByte)) return nullptr;
        int length = 0;
        int kind = LexScanToken(p, &length);
        if (kind == -1) break;
        if (length <= 0) return nullptr;
        const char* after = p + length;
        if (kind == kKwComment) {
            if (fileLine) break;
            const char* eol = std::strchr(after, '\n');
            if (!eol) break;
            p = eol + 1;
            continue;
        }
        if (fileLine && (kind == kKwInclude || kind == kKwDefine)) return nullptr;
        LexCachedToken t{};
        t.kind = kind;
        t.start = static_cast<std::uint32_t>(p - text);
        t.end = static_cast<std::uint32_t>(after - text);
        t.textAt = -1;
        t.keywordIndex = -2;
        bool word = kind == kWantName ||
                    (kind > kWantNumber && ChrIsAlpha(static_cast<unsigned char>(KeywordText(kind)[0])));
        if (kind == kWantName || kind == kWantString || kind == kWantNumber || word) {
            t.textAt = static_cast<std::int32_t>(line->texts.size());
            t.textLength = static_cast<std::uint32_t>(std::strlen(gLexer.buffer));
            line->texts.append(gLexer.buffer, t.textLength);
            line->texts.push_back('\0');
        }
        if (word) t.keywordIndex = gLexer.keywordIndex;
        if (kind == kWantNumber) ValueParseDouble(gLexer.buffer, &t.number, 0);
        if (kind > kWantNumber) {
            ValueCell probe{};
            probe.type = kValKeyword;
            probe.keyword = static_cast<std::uint16_t>(kind);
            t.statementWord = KeywordFlag(&probe) != 0;
        }
        line->tokens.push_back(t);
        p = after;
    }
    return line;
}

void Forget(LineCache& c) {
    for (auto& map : c.lines) map.clear();
    for (auto& slots : c.seen) slots.clear();
    c.bytes = 0;
    if (++gEpoch == 0) gEpoch = 1;
    gLastAttached = nullptr;
}

const LexCachedToken& TokenAt(const LexCachedLine* line, std::int32_t i) {
    return line->tokens[static_cast<std::size_t>(i)];
}

const char* ScanAfter(const LexCachedLine* line, std::int32_t given) {
    return gLexer.replayBase + (given > 0 ? TokenAt(line, given - 1).end : 0);
}

// A text whose first word is Insert.
bool LexTextIsInsert(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    static constexpr char kWord[] = "insert";
    for (std::size_t i = 0; i + 1 < sizeof kWord; ++i)
        if ((text[i] | 0x20) != kWord[i]) return false;
    const unsigned char after = static_cast<unsigned char>(text[sizeof kWord - 1]);
    return after != '_' && !ChrIsAlnum(after);
}

}  // namespace

void LexCacheAttach(const char* text, bool fileLine, std::size_t length) {
    ++gLexer.lineSerial;
    gLexer.tokensThisLine = 0;
    gLexer.replayLine = nullptr;
    if (!text) return;
    std::size_t n = length != static_cast<std::size_t>(-1) ? length
                    : fileLine                             ? std::strlen(text)
                                                           : strnlen(text, kTextKeptMax + 1);
    if (n == 0 || n > kTextKeptMax + (fileLine ? kLineBufferSize : 0)) return;
    // An Insert is kept by its shape (the text without its values): a script
    // adding rows runs a new text or line each time, never seen again here.
    if (LexTextIsInsert(text)) return;
    LineCache& c = Cache();
    bool multiByte = SysCharsetIsMultiByte() != 0;
    if (c.multiByte != static_cast<int>(multiByte)) {
        Forget(c);
        c.multiByte = multiByte;
    }
    std::string_view key(text, n);
    LexCachedLine* last = gLastAttached;
    gLastAttached = nullptr;
    LexCachedLine* follows = last ? last->next : nullptr;
    auto& lines = c.lines[fileLine ? 1 : 0];
    LexCachedLine* line = nullptr;
    if (follows && follows->fileLine == fileLine && std::string_view(follows->text) == key) {
        line = follows;
    } else if (auto found = lines.find(key); found != lines.end()) {
        line = found->second.get();
    } else {
        auto& seen = c.seen[fileLine ? 1 : 0];
        if (seen.empty()) seen.assign(kSeenSlots, 0);
        // 0 marks an empty slot.
        std::size_t hash = std::hash<std::string_view>{}(key) | 1;
        std::size_t& slot = seen[(hash >> 1) % kSeenSlots];
        if (slot != hash) {
            slot = hash;
            return;
        }
        if (lines.size() >= kLinesMax || c.bytes + n > kBytesMax) return;
        // The scan ahead uses the token buffer; what it held belongs to a
        // token that is being replaced, but its text is kept for any reader.
        char savedBuffer[kNameTokenMax + 1];
        StrCopyBounded(savedBuffer, gLexer.buffer, sizeof savedBuffer);
        std::int16_t savedIndex = gLexer.keywordIndex;
        std::unique_ptr<LexCachedLine> made = LexAhead(text, fileLine, multiByte);
        StrCopyBounded(gLexer.buffer, savedBuffer, sizeof savedBuffer);
        gLexer.keywordIndex = savedIndex;
        if (!made) return;
        c.bytes += n + made->texts.size() + made->tokens.size() * sizeof(LexCachedToken);
        line = made.get();
        std::string_view own(made->text);
        lines.emplace(own, std::move(made));
    }
    if (last) last->next = line;
    gLastAttached = line;
    gLexer.replayLine = line;
    gLexer.replayEpoch = gEpoch;
    gLexer.replayNext = 0;
    gLexer.replayBase = text;
}

int LexReplayNext() {
    if (!ReplayValid()) {
        DropReplay();
        return -1;
    }
    const LexCachedLine* line = gLexer.replayLine;
    std::int32_t i = gLexer.replayNext;
    // Something moved the scan (a define expanded, the reading ended): the
    // scanner goes on from there.
    if (gLexer.scan != ScanAfter(line, i)) {
        DropReplay();
        return -1;
    }
    if (i >= static_cast<std::int32_t>(line->tokens.size())) {
        gLexer.replayDone = line;
        DropReplay();
        gLexer.scan = nullptr;
        return 0;
    }
    const LexCachedToken& t = TokenAt(line, i);
    const char* text = t.textAt >= 0 ? line->texts.data() + t.textAt : nullptr;
    // A name that a define stands for is expanded by the scanner.
    if (t.kind == kWantName && gLexer.fileReading && LexDefineText(text)) {
        DropReplay();
        return -1;
    }
    if (text) std::memcpy(gLexer.buffer, text, t.textLength + 1);
    if (t.keywordIndex != -2) gLexer.keywordIndex = t.keywordIndex;
    if (t.kind == kWantName || t.kind == kWantString) {
        gLexer.token.type = t.kind == kWantName ? kValNameLit : kValStringLit;
        gLexer.token.ptr = gLexer.buffer;
    } else if (t.kind == kWantNumber) {
        gLexer.token.type = kValDecimal;
        gLexer.token.num = t.number;
    } else {
        gLexer.token.type = kValKeyword;
        gLexer.token.keyword = static_cast<std::uint16_t>(t.kind);
    }
    gLexer.token.extra = 0;
    gLexer.cursor = &gLexer.token;
    gLexer.scan = gLexer.replayBase + t.end;
    gLexer.replayNext = i + 1;
    ++gLexer.tokensThisLine;
    if (t.statementWord) ErrMarkStatement();
    return 1;
}

void LexCacheClear() {
    Forget(Cache());
}

void ExprCacheAllow(bool allow) {
    gAllow = allow;
}
bool ExprCacheAllowed() {
    return gAllow;
}
void ExprCacheInvalidate() {
    if (++gBindings == 0) gBindings = 1;
}
std::uint32_t StatementChangeSerial() {
    return gBindings;
}
void ExprCacheMarkUnkept() {
    gUnkept = true;
}

bool ExprCacheFind(int noBind, ExprCacheSlot* slot, std::uint8_t* code, std::size_t size) {
    slot->line = nullptr;
    if (!gAllow || gExprCompile.depth != 0 || gExprCompile.subSelectDepth != 0 ||
        gExprCompile.namesForbidden != 0 || GetRunMode() == kRunProgram || LexRecording())
        return false;
    if (!ReplayValid() || gLexer.cursor != &gLexer.token || gLexer.replayNext < 1) return false;
    const LexCachedLine* line = gLexer.replayLine;
    std::int32_t at = gLexer.replayNext - 1;
    if (gLexer.scan != ScanAfter(line, at + 1)) return false;
    slot->line = line;
    slot->start = at;
    slot->serial = gLexer.lineSerial;
    slot->noBind = noBind ? 1 : 0;
    slot->restricted = gExprCompile.restricted ? 1 : 0;
    gUnkept = false;
    const LexKeptExpr* kept = nullptr;
    for (const LexKeptExpr& k : line->kept)
        if (k.start == at && k.noBind == slot->noBind && k.restricted == slot->restricted) kept = &k;
    if (!kept || !(kept->stamp == StampNow()) || kept->code.size() > size) return false;
    std::int32_t count = static_cast<std::int32_t>(line->tokens.size());
    std::int32_t next = kept->end >= 0 ? kept->end : count;
    // An expression that ended its line ended it because of how the next line
    // starts: it holds only when the next line starts the same way.
    if (kept->end < 0 && line->fileLine && !LexPeekNextLineEnds()) return false;
    // A copy: whatever the evaluation runs cannot take the code from under it.
    std::memcpy(code, kept->code.data(), kept->code.size());
    gLexer.replayNext = next;
    gLexer.scan = ScanAfter(line, next);
    gLexer.tokensThisLine += next - at - 1;
    NextTextToken();
    return true;
}

void ExprCacheStore(const ExprCacheSlot* slot, ExprCode code) {
    const LexCachedLine* line = slot->line;
    if (!line || gUnkept || !code || gEpoch != gLexer.replayEpoch) return;
    std::int32_t count = static_cast<std::int32_t>(line->tokens.size());
    std::int32_t end = -2;
    if (gLexer.lineSerial == slot->serial) {
        if (gLexer.cursor && ReplayValid() && gLexer.replayLine == line && gLexer.cursor == &gLexer.token)
            end = gLexer.replayNext - 1;
        else if (!gLexer.cursor && gLexer.replayDone == line)
            end = -1;
    } else if (line->fileLine && gLexer.lineSerial == slot->serial + 1 && gLexer.replayDone == line &&
               gLexer.tokensThisLine == (gLexer.cursor ? 1 : 0)) {
        // It ran to the end of its line, and what stopped it is the first token of the next.
        end = -1;
    }
    if (end == -2 || (end >= 0 && end <= slot->start)) return;
    // The tokens it passes over are not given again: none may start a statement.
    std::int32_t last = end >= 0 ? end : count;
    for (std::int32_t i = slot->start + 1; i < last; ++i)
        if (TokenAt(line, i).statementWord) return;
    MemHandle h = code;
    std::uint32_t size = GetHandleSize(&h);
    if (size == 0 || size > kExprKeptMax) return;
    auto* own = const_cast<LexCachedLine*>(line);
    LexKeptExpr* kept = nullptr;
    for (LexKeptExpr& k : own->kept)
        if (k.start == slot->start && k.noBind == slot->noBind && k.restricted == slot->restricted) kept = &k;
    if (!kept) {
        own->kept.push_back(LexKeptExpr{});
        kept = &own->kept.back();
    }
    kept->start = slot->start;
    kept->end = end;
    kept->noBind = slot->noBind;
    kept->restricted = slot->restricted;
    kept->stamp = StampNow();
    const auto* bytes = static_cast<const std::uint8_t*>(code);
    kept->code.assign(bytes, bytes + size);
}

bool LexStatementSlotTake(LexStatementSlot* slot) {
    slot->line = nullptr;
    if (!gAllow || gExprCompile.depth != 0 || GetRunMode() == kRunProgram || LexRecording()) return false;
    if (!ReplayValid() || gLexer.cursor != &gLexer.token || gLexer.replayNext != 1) return false;
    const LexCachedLine* line = gLexer.replayLine;
    if (!line->fileLine || gLexer.scan != ScanAfter(line, 1)) return false;
    slot->line = line;
    slot->serial = gLexer.lineSerial;
    return true;
}

bool LexKeptStatementFind(const LexStatementSlot* slot, int kind, void* out, std::size_t size,
                          std::int32_t through) {
    const LexCachedLine* line = slot->line;
    if (!line || line->statementKind != kind || line->statement.size() != size ||
        !(line->statementStamp == StampNow()))
        return false;
    // A name of the words passed over may stand for a define now: the scanner expands it.
    const LexFileState* file = LexCurrentFile();
    if (!file || file->defineCount != 0) return false;
    const std::int32_t count = static_cast<std::int32_t>(line->tokens.size());
    if (through < 0) {
        // Its last word ended it because of how the next line starts.
        if (!LexPeekNextLineEnds()) return false;
        through = count;
    } else if (through < 1 || through >= count) {
        return false;
    }
    std::memcpy(out, line->statement.data(), size);
    gLexer.tokensThisLine += through - 1;
    gLexer.replayNext = through;
    gLexer.scan = ScanAfter(line, through);
    NextTextToken();
    return true;
}

void LexKeptStatementStore(const LexStatementSlot* slot, int kind, const void* data, std::size_t size) {
    const LexCachedLine* line = slot->line;
    if (!line || gEpoch != gLexer.replayEpoch || size == 0) return;
    // The parse read the whole line, and stopped at the first token of the next.
    if (gLexer.lineSerial != slot->serial + 1 || gLexer.replayDone != line ||
        gLexer.tokensThisLine != (gLexer.cursor ? 1 : 0))
        return;
    // The words it passes over are not given again: none may start a statement.
    const std::int32_t count = static_cast<std::int32_t>(line->tokens.size());
    for (std::int32_t i = 1; i < count; ++i)
        if (TokenAt(line, i).statementWord) return;
    auto* own = const_cast<LexCachedLine*>(line);
    own->statementKind = kind;
    own->statementStamp = StampNow();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    own->statement.assign(bytes, bytes + size);
}

namespace {
// The line that followed the last attached one the last time, when its text is `text`.
LexCachedLine* FollowingLine(const char* text, std::size_t length) {
    LexCachedLine* follows = gLastAttached ? gLastAttached->next : nullptr;
    if (!follows || !follows->fileLine || std::string_view(follows->text) != std::string_view(text, length))
        return nullptr;
    return follows;
}
}  // namespace

int LexNextLineEndsKept(const char* text, std::size_t length) {
    const LexCachedLine* follows = FollowingLine(text, length);
    return follows ? follows->nextEnds : -1;
}

void LexNextLineEndsKeep(const char* text, std::size_t length, int ends) {
    if (LexCachedLine* follows = FollowingLine(text, length)) follows->nextEnds = ends ? 1 : 0;
}
