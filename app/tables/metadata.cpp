/*
 * Keeps a table's metadata as a tree of named nodes addressed by backslash paths such as \A\B, and
 * moves it to and from quoted key and value lines. Lookups, sets and detaches walk the path
 * segment by segment from a nameless root. A long value is one string whose parts are joined by
 * line feeds; the writer gives each part its own line and the parser joins them again. The key
 * \IsReadOnly sits in the tree itself and decides whether the table-level calls may change it;
 * they save the definition after a change. A traversal holds node pointers, so nodes it has yet to
 * visit must not be freed between its steps.
 */
#include "tables/metadata.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "res/msgids.h"
#include "tables/tablerec_min.h"

namespace {

// Room for one input line, without the terminator byte that Scanner's buffer adds.
constexpr int kLineLimit = 2200;

// Neither the name's terminator nor the node's links and value are set here, so the code counts on
// AllocHandle returning zeroed memory. The name is passed with its length because it usually
// points into the middle of a path.
MetadataNode* NewNode(const char* name, std::size_t nameLen) {
    MemHandle h = nullptr;
    MetadataNode* node = nullptr;
    if (!AllocHandle(sizeof(MetadataNode), &h, &node)) return nullptr;
    char* text = nullptr;
    MemHandle nh = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(nameLen + 1), &nh, &text)) {
        FreeHandle(&h);
        return nullptr;
    }
    std::memcpy(text, name, nameLen);
    node->name = text;
    node->nameHandle = nh;
    return node;
}

// Releases this node alone; children and siblings are the caller's concern, as in MetadataFree.
// The node's address serves as its own handle.
void FreeOne(MetadataNode* node) {
    FreeHandle(&node->value);
    FreeHandle(&node->nameHandle);
    MemHandle h = node;
    FreeHandle(&h);
}

// The length limit also keeps every segment small enough for the buffer in SegmentEquals.
bool PathValid(const char* path) {
    return path && path[0] == '\\' && std::strlen(path) < static_cast<std::size_t>(kMetaPathLimit);
}

// Splits a path into its non-empty segments.
template <class Fn>
bool ForEachSegment(const char* path, Fn fn) {
    const char* p = path;
    while (*p) {
        while (*p == '\\') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != '\\') p = StrNextChar(p);
        const char* after = p;
        while (*after == '\\') ++after;
        if (!fn(start, static_cast<std::size_t>(p - start), *after == '\0')) return false;
    }
    return true;
}

// The segment is not terminated within the path, so it is copied out before the comparison, which
// ignores case.
bool SegmentEquals(const char* name, const char* seg, std::size_t len) {
    char buf[kMetaPathLimit + 1];
    if (len > kMetaPathLimit) return false;
    std::memcpy(buf, seg, len);
    buf[len] = '\0';
    return StrCompareNoCase(name, buf) == 0;
}

MetadataNode* FindChild(MetadataNode* parent, const char* seg, std::size_t len) {
    for (MetadataNode* c = parent->child; c; c = c->next)
        if (SegmentEquals(c->name, seg, len)) return c;
    return nullptr;
}

// New keys go to the end, so keys are written in the order in which they were first set.
void AppendChild(MetadataNode* parent, MetadataNode* node) {
    if (!parent->child) {
        parent->child = node;
        return;
    }
    MetadataNode* c = parent->child;
    while (c->next) c = c->next;
    c->next = node;
}

// Bounded copy of a value part: at most 239 characters, double-byte characters whole.
std::size_t BoundedPartLength(const char* text) {
    std::size_t n = 0;
    for (const char* p = text; *p;) {
        const char* q = StrNextChar(p);
        std::size_t step = static_cast<std::size_t>(q - p);
        if (n + step > static_cast<std::size_t>(kMetaPartLimit)) break;
        n += step;
        p = q;
    }
    return n;
}

// The new copy is made before the old value is released, so a failed allocation leaves the node
// unchanged. The stored length leaves out the terminator.
bool StoreValue(MetadataNode* node, const char* text, std::size_t len) {
    MemHandle h = nullptr;
    char* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(len + 1), &h, &p)) return false;
    std::memcpy(p, text, len);
    FreeHandle(&node->value);
    node->value = h;
    node->valueLength = static_cast<int>(len);
    return true;
}

bool IsFlagValue(TableMetadataTree* tree, const char* key, const char* value) {
    char buf[64];
    if (MetadataGet(tree, key, buf, sizeof buf) < 0) return false;
    return StrCompareNoCase(buf, value) == 0;
}

// A flag counts as set when its key has any value but FALSE, in either case of letters. A missing
// key (-1) and an empty value (0) both count as not set.
bool FlagSet(TableMetadataTree* tree, const char* key) {
    if (MetadataIsEmpty(tree)) return false;
    char buf[64];
    int n = MetadataGet(tree, key, buf, sizeof buf);
    if (n <= 0) return false;
    return StrCompareNoCase(buf, "FALSE") != 0;
}

// ---- Writing ----

std::string QuoteDoubled(const char* text, std::size_t len) {
    // Quotes inside the text are doubled, which Scanner turns back into single ones: a"b is
    // written as "a""b".
    std::string out = "\"";
    for (std::size_t i = 0; i < len; ++i) {
        out += text[i];
        if (text[i] == '"') out += '"';
    }
    out += '"';
    return out;
}

// Writes the node, its later siblings and everything below them, each key before its children. The
// parts of a value follow one another directly, as the parser accepts a continuation only right
// after its key.
bool WriteNode(const MetadataNode* node, const MetadataLineIO& io, const std::string& parentPath) {
    for (; node; node = node->next) {
        std::string path = parentPath + "\\" + node->name;
        if (node->value && node->valueLength > 0) {
            const char* v = static_cast<const char*>(node->value);
            int part = 0;
            const char* start = v;
            for (;;) {
                const char* end = std::strchr(start, '\n');
                std::size_t len = end ? static_cast<std::size_t>(end - start) : std::strlen(start);
                // The first part goes under the key itself and later ones under numbered keys: \A,
                // then \A\+1, then \A\+2.
                std::string key = part == 0 ? path : path + "\\+" + std::to_string(part);
                std::string line = "\"" + key + "\" =";
                // A long entry puts the key with its equals sign on one line and the value on the
                // next; the parser skips line ends between tokens, so both forms read alike. With
                // a parent path of 12, a name of 10 and a part of 226 characters the sum is 256
                // and the line is split; with 225 it stays whole.
                bool alone = parentPath.size() + std::strlen(node->name) + len + 8 >= 256;
                if (alone) {
                    if (!io.writeLine(io.ctx, line.c_str())) return false;
                    line.clear();
                } else {
                    line += ' ';
                }
                line += QuoteDoubled(start, len);
                if (!io.writeLine(io.ctx, line.c_str())) return false;
                if (!end) break;
                start = end + 1;
                ++part;
            }
        } else {
            // A key without a value is still written, so that it exists again after reading.
            std::string line = "\"" + path + "\" = \"\"";
            if (!io.writeLine(io.ctx, line.c_str())) return false;
        }
        if (node->child && !WriteNode(node->child, io, path)) return false;
    }
    return true;
}

// ---- Reading ----

enum TokKind { kTokEnd = -1, kTokName = 1, kTokString = 2, kTokNumber = 3, kTokEqual = 61, kTokOther = 1024,
               kTokEndMeta = 1863 };

// Splits the input into tokens, one line in memory at a time. Tokens may be spread over lines, but
// a single token cannot cross a line end. Each call to Next replaces the text of the token before,
// so callers must copy what they want to keep.
struct Scanner {
    const MetadataLineIO& io;
    char line[kLineLimit + 1];
    const char* pos = nullptr;
    bool eof = false;
    std::string text;  // string content or word

    explicit Scanner(const MetadataLineIO& in) : io(in) { line[0] = '\0'; }

    int Next() {
        for (;;) {
            // A null position means that the current line is used up and another must be read;
            // blank lines just go round the loop again.
            if (!pos) {
                if (!io.readLine(io.ctx, line, sizeof line)) {
                    eof = true;
                    return kTokEnd;
                }
                pos = line;
            }
            while (*pos == ' ' || *pos == '\t' || *pos == '\r' || *pos == '\n' || *pos == '\f') ++pos;
            if (!*pos) {
                pos = nullptr;
                continue;
            }
            break;
        }
        text.clear();
        unsigned char c = static_cast<unsigned char>(*pos);
        if (c == '"') {
            ++pos;
            // Two quotes in a row stand for one in the text, and a single one ends the string. A
            // string left open ends with its line.
            while (*pos) {
                if (*pos == '"') {
                    if (pos[1] == '"') {
                        text += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                // Both bytes are taken together, so the second is never examined as a quote.
                if (StrIsLeadByte(pos) && pos[1]) {
                    text += pos[0];
                    text += pos[1];
                    pos += 2;
                } else {
                    text += *pos++;
                }
            }
            return kTokString;
        }
        if (c == '=') {
            ++pos;
            text = "=";
            return kTokEqual;
        }
        // The first character is a digit, so strtod consumes at least that and the scan moves on.
        // A leading sign is not part of the number and comes out as kTokOther.
        if (std::isdigit(c)) {
            char* end = nullptr;
            std::strtod(pos, &end);
            text.assign(pos, static_cast<std::size_t>(end - pos));
            pos = end;
            return kTokNumber;
        }
        if (std::isalpha(c) || c == '_' || c >= 128) {
            const char* start = pos;
            while (*pos && (std::isalnum(static_cast<unsigned char>(*pos)) || *pos == '_' ||
                            static_cast<unsigned char>(*pos) >= 128))
                ++pos;
            text.assign(start, pos);
            // Words are lowered before the comparison, so the end marker is recognised in any mix
            // of cases.
            for (char& ch : text) ch = static_cast<char>(ChrLower(static_cast<unsigned char>(ch)));
            return text == "end_metadata" ? kTokEndMeta : kTokName;
        }
        text.assign(1, static_cast<char>(c));
        ++pos;
        return kTokOther;
    }
};

// Gives the word that an error message shows for a token; for an unclassified character that is
// the character itself.
std::string KindName(int kind, const std::string& text) {
    switch (kind) {
        case kTokName:
            return LoadResString(kMsgWordName);
        case kTokString:
            return LoadResString(kMsgWordString);
        case kTokNumber:
            return LoadResString(kMsgWordNumber);
        case kTokEqual: return "=";
        case kTokEndMeta: return "end_metadata";
        case kTokOther: return text;
        default:
            return LoadResString(kMsgWordEndOfLine);
    }
}

// The string token's text, bounded as the reader's buffer bounds it (240
// characters with the quotes).
std::string BoundedString(const std::string& s) {
    std::size_t limit = kMetaPathLimit - 2;
    if (s.size() <= limit) return s;
    // Adds up whole characters while they fit, so the cut cannot split a double-byte character.
    std::size_t n = 0;
    for (const char* p = s.c_str(); *p;) {
        const char* q = StrNextChar(p);
        if (n + static_cast<std::size_t>(q - p) > limit) break;
        n += static_cast<std::size_t>(q - p);
        p = q;
    }
    return s.substr(0, n);
}

// Accepts the key followed by \+ and one to four digits: for the key \A, \A\+1 and \A\+12 belong
// to it, while \A\+ and \A\+12345 do not. The key must match in case as well, unlike in tree
// lookups.
bool IsContinuationOf(const std::string& candidate, const std::string& key) {
    if (candidate.size() <= key.size() + 2) return false;
    if (candidate.compare(0, key.size(), key) != 0) return false;
    if (candidate.compare(key.size(), 2, "\\+") != 0) return false;
    std::string digits = candidate.substr(key.size() + 2);
    if (digits.empty() || digits.size() > 4) return false;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

void ReportWrongToken(const std::string& found, const std::string& expected) {
    ReportError(kSevError, kMsgExpected, found.c_str(), expected.c_str());
}

// ---- File adaptors ----

bool FileReadLineAdaptor(void* ctx, char* buffer, int size) {
    // The context is the address of the caller's handle, so that variable must outlive the reading
    // or writing.
    FileHandle f = *static_cast<FileHandle*>(ctx);
    if (!FileStreamReadLine(buffer, size, f)) return false;
    std::size_t n = std::strlen(buffer);
    while (n && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = '\0';
    return true;
}

bool FileWriteLineAdaptor(void* ctx, const char* text) {
    FileHandle f = *static_cast<FileHandle*>(ctx);
    return FilePrintf(f, "%s\n", text) >= 0 && !FileStreamHasError(f);
}

// Goes down from the given level through first children and leaves the depth at the lowest node
// reached. This is what makes a full traversal visit children before their parent. Nodes below
// kMetaTraverseDepth levels are not entered.
void Refill(MetadataTraversal* t, int level) {
    while (level < kMetaTraverseDepth && t->stack[level] && t->stack[level]->child) {
        t->stack[level + 1] = t->stack[level]->child;
        ++level;
    }
    t->depth = static_cast<std::int16_t>(level);
}

// Starts at level 1 because the base path already names the node at level 0.
void BuildCurrentPath(MetadataTraversal* t, int depthAtEmit) {
    std::string path = t->basePath;
    for (int i = 1; i <= depthAtEmit; ++i) {
        path += "\\";
        path += t->stack[i]->name;
    }
    StrCopyBounded(t->currentPath, path.c_str(), sizeof t->currentPath);
}

// Kind 1 visits the start node and everything below it, kind 2 just its direct children. False
// means a missing tree or a bad path. A well-formed path without a node succeeds with depth -1, so
// the first advance returns 0.
bool StartTraversal(TableMetadataTree* tree, const char* path, MetadataTraversal* t, int kind) {
    std::memset(t, 0, sizeof *t);
    t->kind = kind;
    t->depth = -1;
    if (!tree || !path) return false;
    MetadataNode* start = nullptr;
    if (std::strcmp(path, "\\") == 0) {
        start = tree;
    } else {
        if (!PathValid(path)) return false;
        start = MetadataFindKey(tree, path);
    }
    StrCopyBounded(t->basePath, path, sizeof t->basePath);
    std::size_t n = std::strlen(t->basePath);
    // Dropping the closing backslash keeps joined paths from getting two; the root's base path
    // becomes empty, and its child A comes out as \A.
    if (n && t->basePath[n - 1] == '\\') t->basePath[n - 1] = '\0';
    if (!start) return true;  // nothing to visit
    t->stack[0] = start;
    if (kind == 1) {
        Refill(t, 0);
    } else {
        t->stack[1] = start->child;
        t->depth = start->child ? 1 : -1;
    }
    return true;
}

}  // namespace

TableMetadataTree* MetadataNew() { return NewNode("", 0); }

// Frees the node, all its later siblings and everything below them. To free a single branch,
// unlink it first with MetadataDetachKey, which clears its sibling link.
void MetadataFree(MetadataNode* node) {
    while (node) {
        MetadataNode* next = node->next;
        MetadataFree(node->child);
        FreeOne(node);
        node = next;
    }
}

Flag16 MetadataIsEmpty(const TableMetadataTree* tree) { return !tree || !tree->child ? 1 : 0; }

MetadataNode* MetadataFindKey(TableMetadataTree* tree, const char* path) {
    if (!tree || !PathValid(path)) return nullptr;
    MetadataNode* node = tree;
    bool found = ForEachSegment(path, [&](const char* seg, std::size_t len, bool) {
        node = FindChild(node, seg, len);
        return node != nullptr;
    });
    return found && node != tree ? node : nullptr;
}

// Creates missing keys along the way and stores the value at the last one; the keys in between are
// left without a value. An empty or null value clears the last key's value but keeps the key. A
// failure partway leaves the keys made so far. Text is cut at one part's length, so longer values
// go through MetadataSetValue. There is no read-only check here, which lets the parser and the
// suspend calls write \IsReadOnly.
Flag16 MetadataSet(TableMetadataTree* tree, const char* path, const char* value) {
    if (!tree || !PathValid(path)) return 0;
    MetadataNode* node = tree;
    bool ok = ForEachSegment(path, [&](const char* seg, std::size_t len, bool last) {
        MetadataNode* c = FindChild(node, seg, len);
        if (!c) {
            c = NewNode(seg, len);
            if (!c) return false;
            AppendChild(node, c);
        }
        node = c;
        if (last) {
            if (value && *value) {
                if (!StoreValue(c, value, BoundedPartLength(value))) return false;
            } else {
                FreeHandle(&c->value);
                c->valueLength = 0;
            }
        }
        return true;
    });
    return ok && node != tree ? 1 : 0;
}

Flag16 MetadataSetValue(TableMetadataTree* tree, const char* path, const char* value) {
    if (!tree || !PathValid(path)) return 0;
    // Keys are written without doubling their quotes, and a line feed separates the parts of a
    // stored value, so neither may come in from outside.
    if (std::strpbrk(path, "\"\r\n") || (value && std::strpbrk(value, "\r\n"))) {
        ReportError(kSevError, kMsgBadMetadataKeyValue, path, nullptr);
        return 0;
    }
    if (StrCompareNoCase(path, "\\IsReadOnly") == 0) return 0;
    if (!value || !*value) return MetadataSet(tree, path, "");
    // Cut into parts small enough that a written line, quotes doubled, stays
    // within the reader's buffer.
    const char* p = value;
    bool first = true;
    while (*p) {
        std::size_t taken = 0, quotes = 0;
        const char* q = p;
        // A quote costs two because it is written doubled. The last character may bring the sum to
        // 238, which makes 240 with the enclosing quotes. So 300 plain letters become parts of 237
        // and 63, and 200 quotes become parts of 119 and 81.
        while (*q && taken + quotes < 237) {
            const char* next = StrNextChar(q);
            if (*q == '"') ++quotes;
            taken += static_cast<std::size_t>(next - q);
            q = next;
        }
        std::string part(p, q);
        // The first part replaces the old value and the others are added to it. If a later part
        // fails, the value stays shortened.
        Flag16 ok = first ? MetadataSet(tree, path, part.c_str()) : MetadataAppendValue(tree, path, part.c_str());
        if (!ok) return 0;
        first = false;
        p = q;
    }
    return 1;
}

// Adds a part to a key that must already exist. A key without a value takes the part as its first,
// with no separator in front.
Flag16 MetadataAppendValue(TableMetadataTree* tree, const char* path, const char* part) {
    MetadataNode* node = MetadataFindKey(tree, path);
    if (!node) return 0;
    if (!part) part = "";
    std::size_t add = BoundedPartLength(part);
    if (!node->value || node->valueLength == 0) return StoreValue(node, part, add) ? 1 : 0;
    std::string joined(static_cast<const char*>(node->value), static_cast<std::size_t>(node->valueLength));
    joined += '\n';
    joined.append(part, add);
    return StoreValue(node, joined.data(), joined.size()) ? 1 : 0;
}

// Copies the value without its part separators, cut to the buffer, but returns the full stored
// length with them. The value ab, line feed, cd fills the buffer with abcd and returns 5, so the
// result is not the number of characters copied.
int MetadataNodeValue(const MetadataNode* node, char* out, int size) {
    if (!node || !out || size <= 0) return 0;
    out[0] = '\0';
    if (!node->value || node->valueLength == 0) return 0;
    const char* v = static_cast<const char*>(node->value);
    int n = 0;
    for (int i = 0; i < node->valueLength && n < size - 1; ++i)
        if (v[i] != '\n') out[n++] = v[i];
    out[n] = '\0';
    return node->valueLength;
}

// Returns -1 for a missing key and 0 for one without a value; a bad path also gives 0.
int MetadataGet(TableMetadataTree* tree, const char* path, char* out, int size) {
    if (!tree || !PathValid(path)) return 0;
    MetadataNode* node = MetadataFindKey(tree, path);
    if (!node) return -1;
    return MetadataNodeValue(node, out, size);
}

// The size includes the terminator and also counts the part separators, so a buffer of this size
// holds the whole value. A key without a value gives 1, a missing one 0.
int MetadataValueSize(TableMetadataTree* tree, const char* path) {
    MetadataNode* node = MetadataFindKey(tree, path);
    return node ? node->valueLength + 1 : 0;
}

// Unlinks a key with everything below it and hands it to the caller, who must free it.
MetadataNode* MetadataDetachKey(TableMetadataTree* tree, const char* path) {
    if (!tree || !PathValid(path)) return nullptr;
    MetadataNode* parent = tree;
    MetadataNode* found = nullptr;
    bool ok = ForEachSegment(path, [&](const char* seg, std::size_t len, bool last) {
        MetadataNode* c = FindChild(parent, seg, len);
        if (!c) return false;
        if (last) found = c;
        else parent = c;
        return true;
    });
    if (!ok || !found) return nullptr;
    if (parent->child == found) {
        parent->child = found->next;
    } else {
        MetadataNode* c = parent->child;
        while (c && c->next != found) c = c->next;
        if (c) c->next = found->next;
    }
    // Otherwise MetadataFree on the detached key would go on to siblings that are still in the
    // tree.
    found->next = nullptr;
    return found;
}

Flag16 MetadataFirstChild(TableMetadataTree* tree, const char* path, MetadataNode** child) {
    if (child) *child = nullptr;
    if (!tree || !path) return 0;
    MetadataNode* node = std::strcmp(path, "\\") == 0 ? tree : MetadataFindKey(tree, path);
    if (!node || !node->child) return 0;
    if (child) *child = node->child;
    return 1;
}

// Returns -1 at the end, 0 for a child without a value and otherwise the stored length, which can
// exceed what was copied. The cursor has already moved on when this returns.
int MetadataChildNext(MetadataNode** cursor, char* nameOut, int nameSize, char* valueOut, int valueSize) {
    if (!cursor || !*cursor) return -1;
    MetadataNode* node = *cursor;
    if (nameOut && nameSize > 0) StrCopyBounded(nameOut, node->name, static_cast<std::size_t>(nameSize));
    int r = 0;
    if (valueOut) r = MetadataNodeValue(node, valueOut, valueSize);
    *cursor = node->next;
    return r;
}

// An empty tree is writable, but once it has any key, \IsReadOnly must exist and be FALSE. A
// missing flag therefore locks the tree, as does the SUSPEND_FALSE mark.
Flag16 MetadataIsReadOnly(TableMetadataTree* tree) {
    if (!tree) return 1;
    if (MetadataIsEmpty(tree)) return 0;
    char buf[64];
    if (MetadataGet(tree, "\\IsReadOnly", buf, sizeof buf) < 0) return 1;
    return StrCompareNoCase(buf, "FALSE") == 0 ? 0 : 1;
}

Flag16 MetadataIsSeamless(TableMetadataTree* tree) { return FlagSet(tree, "\\IsSeamless") ? 1 : 0; }
Flag16 MetadataIsDrilldown(TableMetadataTree* tree) { return FlagSet(tree, "\\IsDrilldown") ? 1 : 0; }

// The special value locks the tree while recording that it was writable. MetadataResumeWrite
// undoes only this mark, so a tree that is read-only for another reason stays so.
Flag16 MetadataSuspendWrite(TableMetadataTree* tree) {
    if (!tree || MetadataIsReadOnly(tree)) return 0;
    return MetadataSet(tree, "\\IsReadOnly", "SUSPEND_FALSE");
}

Flag16 MetadataResumeWrite(TableMetadataTree* tree) {
    if (!tree || !IsFlagValue(tree, "\\IsReadOnly", "SUSPEND_FALSE")) return 0;
    return MetadataSet(tree, "\\IsReadOnly", "FALSE");
}

// Reads "= <string>" after a key; the value text is left in sc.text.
static bool ExpectAssignedString(Scanner& sc) {
    int kind = sc.Next();
    if (kind != kTokEqual) {
        if (kind != kTokEnd) ReportWrongToken(KindName(kind, sc.text), "=");
        return false;
    }
    kind = sc.Next();
    if (kind != kTokString) {
        if (kind != kTokEnd) ReportWrongToken(KindName(kind, sc.text), LoadResString(kMsgWordString));
        return false;
    }
    return true;
}

// The opening begin_metadata must have been read already, since a bare word here is an error. Keys
// set before a failure stay in the tree. An early end of input returns 0 without a message, while
// a wrong token is reported.
Flag16 MetadataParseSectionIO(TableMetadataTree* tree, const MetadataLineIO& io) {
    if (!tree) return 0;
    Scanner sc(io);
    int kind = sc.Next();
    while (kind != kTokEndMeta) {
        if (kind == kTokEnd) return 0;  // the file ended inside the section
        if (kind != kTokString) {
            ReportWrongToken(KindName(kind, sc.text), LoadResString(kMsgWordString));
            return 0;
        }
        // Copied, because reading the value overwrites the scanner's text.
        std::string key = BoundedString(sc.text);
        if (!ExpectAssignedString(sc)) return 0;
        if (!MetadataSet(tree, key.c_str(), BoundedString(sc.text).c_str())) return 0;
        kind = sc.Next();
        // The token that ends this loop is not a continuation; the outer loop takes it as the next
        // key or the end marker.
        while (kind == kTokString && IsContinuationOf(BoundedString(sc.text), key)) {
            if (!ExpectAssignedString(sc)) return 0;
            MetadataAppendValue(tree, key.c_str(), BoundedString(sc.text).c_str());
            kind = sc.Next();
        }
    }
    return 1;
}

Flag16 MetadataParseSection(TableMetadataTree* tree, FileHandle file) {
    MetadataLineIO io{FileReadLineAdaptor, nullptr, &file};
    return MetadataParseSectionIO(tree, io);
}

Flag16 WriteMetadataBlockIO(TableMetadataTree* tree, const MetadataLineIO& io) {
    if (!tree) return 0;
    // A suspended tree is written as writable, so the temporary lock does not reach the file; the
    // mark is put back afterwards even when writing failed.
    bool resumed = MetadataResumeWrite(tree);
    bool ok = io.writeLine(io.ctx, "begin_metadata") && WriteNode(tree->child, io, "") &&
              io.writeLine(io.ctx, "end_metadata");
    if (resumed && !MetadataIsReadOnly(tree)) MetadataSet(tree, "\\IsReadOnly", "SUSPEND_FALSE");
    return ok ? 1 : 0;
}

Flag16 WriteMetadataBlock(TableMetadataTree* tree, FileHandle file) {
    MetadataLineIO io{nullptr, FileWriteLineAdaptor, &file};
    return WriteMetadataBlockIO(tree, io);
}

// Also writes the node's later siblings, and adds no begin or end line.
Flag16 WriteMetadataSection(const MetadataNode* node, FileHandle file, const char* parentPath) {
    MetadataLineIO io{nullptr, FileWriteLineAdaptor, &file};
    return WriteNode(node, io, parentPath ? parentPath : "") ? 1 : 0;
}

Flag16 MetadataTreeTraverseStart(TableMetadataTree* tree, const char* path, MetadataTraversal* traversal) {
    return StartTraversal(tree, path, traversal, 1) ? 1 : 0;
}

Flag16 MetadataTreeTraverseStartFlat(TableMetadataTree* tree, const char* path, MetadataTraversal* traversal) {
    return StartTraversal(tree, path, traversal, 2) ? 1 : 0;
}

// Moves to the next node that has a value and returns 0 when none is left. A full traversal from
// \A with children B and C gives \A\B, \A\C and then \A.
Flag16 MetadataTraverseAdvance(MetadataTraversal* t) {
    if (!t) return 0;
    t->current = nullptr;
    if (t->kind == 2) {
        while (t->depth == 1 && t->stack[1]) {
            MetadataNode* node = t->stack[1];
            // The cursor leaves the node before it is handed out, and children without a value are
            // passed over.
            t->stack[1] = node->next;
            if (!t->stack[1]) t->depth = -1;
            if (node->value && node->valueLength > 0) {
                t->current = node;
                std::string path = std::string(t->basePath) + "\\" + node->name;
                StrCopyBounded(t->currentPath, path.c_str(), sizeof t->currentPath);
                return 1;
            }
        }
        return 0;
    }
    while (t->depth >= 0) {
        int level = t->depth;
        MetadataNode* node = t->stack[level];
        // The nameless root has no path of its own, so it is never reported.
        bool emit = node->value && node->valueLength > 0 && !(level == 0 && node->name[0] == '\0');
        // The path must be built before the stack moves on, because the entry at this level is
        // about to be replaced.
        if (emit) BuildCurrentPath(t, level);
        // The start node ends the walk; its siblings are outside the requested branch.
        if (level == 0) {
            t->depth = -1;
        } else if (node->next) {
            t->stack[level] = node->next;
            // The sibling's own descendants come before the sibling itself.
            Refill(t, level);
        } else {
            t->depth = static_cast<std::int16_t>(level - 1);
        }
        if (emit) {
            t->current = node;
            return 1;
        }
    }
    return 0;
}

Flag16 MetadataEnumKey(const MetadataTraversal* t, int size, char* out) {
    if (!t || !t->current || !out || size <= 0) return 0;
    StrCopyBounded(out, t->currentPath, static_cast<std::size_t>(size));
    return 1;
}

int MetadataEnumValueSize(const MetadataTraversal* t) {
    if (!t || !t->current) return 0;
    return t->current->valueLength + 1;
}

int MetadataEnumValue(const MetadataTraversal* t, int size, char* out) {
    if (!t || !t->current) return 0;
    return MetadataNodeValue(t->current, out, size);
}

// ---- Table level ----

namespace {
// The metadata hangs on the table's first base, so that is the definition to save.
Flag16 SaveDefinitionOf(TableRec* table) {
    if (!table || table->baseCount < 1 || !table->bases[0]) return 0;
    return SaveTableDefinition(table->bases[0]);
}
}  // namespace

// Null when the table is not live or its first base has no metadata; a message appears only if
// asked for.
TableMetadataTree* TableMetadata(TableRec* table, int report) {
    TableMetadataTree* tree = nullptr;
    if (table && table->live && table->baseCount > 0 && table->bases[0])
        tree = static_cast<TableMetadataTree*>(table->bases[0]->metadata);
    if (!tree && report) ReportError(kSevError, kMsgNoMetadata, table ? table->alias : "", nullptr);
    return tree;
}

// Folds a missing key, an empty value and a table without metadata into 0, with the buffer emptied
// in each case.
Flag16 TableMetadataGet(TableRec* table, const char* path, int size, char* out) {
    if (out && size > 0) out[0] = '\0';
    TableMetadataTree* tree = TableMetadata(table, 0);
    if (!tree) return 0;
    return MetadataGet(tree, path, out, size) > 0 ? 1 : 0;
}

int TableMetadataValueSize(TableRec* table, const char* path) {
    return MetadataValueSize(TableMetadata(table, 0), path);
}

Flag16 TableMetadataWritable(TableRec* table) {
    TableMetadataTree* tree = TableMetadata(table, 0);
    return tree && !MetadataIsReadOnly(tree) ? 1 : 0;
}

Flag16 TableMetadataSetAndSave(TableRec* table, const char* path, const char* value) {
    TableMetadataTree* tree = TableMetadata(table, 1);
    if (!tree || MetadataIsReadOnly(tree)) return 0;
    bool wasEmpty = MetadataIsEmpty(tree);
    if (!MetadataSetValue(tree, path, value)) return 0;
    // The first key makes the tree non-empty, and without this flag MetadataIsReadOnly would lock
    // it from then on.
    if (wasEmpty) MetadataSet(tree, "\\IsReadOnly", "FALSE");
    return SaveDefinitionOf(table);
}

// Removes the value but keeps the key and its children. A key that had no value returns 0 with
// hadValue 0, while a failed save returns 0 with hadValue 1.
Flag16 MetadataClearValue(TableRec* table, const char* path, int* hadValue) {
    if (hadValue) *hadValue = 0;
    TableMetadataTree* tree = TableMetadata(table, 1);
    if (!tree || MetadataIsReadOnly(tree) || !path || StrCompareNoCase(path, "\\IsReadOnly") == 0) return 0;
    MetadataNode* node = MetadataFindKey(tree, path);
    if (!node || !node->value || node->valueLength == 0) return 0;
    if (hadValue) *hadValue = 1;
    FreeHandle(&node->value);
    node->valueLength = 0;
    return SaveDefinitionOf(table);
}

// Drops a key and everything below it. A key that does not exist counts as dropped, and nothing is
// saved.
Flag16 MetadataStmtDropKey(TableRec* table, const char* path) {
    TableMetadataTree* tree = TableMetadata(table, 1);
    if (!tree || MetadataIsReadOnly(tree) || !path || StrCompareNoCase(path, "\\IsReadOnly") == 0) return 0;
    if (std::strcmp(path, "\\") == 0) {
        if (MetadataIsEmpty(tree)) return 1;
        MetadataFree(tree->child);
        tree->child = nullptr;
        // Clearing the whole tree took the flag with it; setting it again keeps the tree writable
        // once keys are added.
        MetadataSet(tree, "\\IsReadOnly", "FALSE");
    } else {
        MetadataNode* node = MetadataDetachKey(tree, path);
        if (!node) return 1;
        MetadataFree(node);
    }
    return SaveDefinitionOf(table);
}

// Without metadata this reports the error, clears the traversal and returns 0, so an advance on it
// finds nothing.
Flag16 MetadataTraverseStart(TableRec* table, const char* path, MetadataTraversal* traversal) {
    return MetadataTreeTraverseStart(TableMetadata(table, 1), path, traversal);
}

Flag16 MetadataTraverseStartFlat(TableRec* table, const char* path, MetadataTraversal* traversal) {
    return MetadataTreeTraverseStartFlat(TableMetadata(table, 1), path, traversal);
}
