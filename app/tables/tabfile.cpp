// Table definition files: the writer and the old-format reader.
#include "tables/tabfile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/driverops.h"
#include "tables/indexkey.h"
#include "tables/metadata.h"
#include "tables/shapefile.h"
#include "tables/tabledef.h"
#include "tables/tabledriver.h"
#include "tables/wfsrecord.h"
#include "values/value.h"

namespace {

constexpr int kLegacyLineSize = 257;  // 256 characters and a terminator

// Keyed by the record's address, so an entry must be dropped when its record goes away; otherwise
// a later record at the same address would inherit it. The map owns the extras.
std::unordered_map<const BaseTableRec*, std::unique_ptr<TableDefinitionExtras>>& ExtrasMap() {
    static std::unordered_map<const BaseTableRec*, std::unique_ptr<TableDefinitionExtras>> map;
    return map;
}

std::string Word(MessageId id) {
    return LoadResString(id);
}

// Inner quotes are doubled: a"b becomes "a""b".
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

// One line of text: line breaks inside would start a line of their own.
std::string OneLine(const char* text, std::size_t limit) {
    std::string out;
    // The limit counts the characters taken here, before Quoted adds its quotes.
    for (const char* p = text; *p && out.size() < limit; ++p) out += (*p == '\n' || *p == '\r') ? ' ' : *p;
    return out;
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer results are cut to 1023 characters, so text of unbounded length is joined as strings
    // instead.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The delimiter of delimited text as the Type clause writes it.
std::string DelimiterText(unsigned char ch) {
    bool plain = ch > ' ' && ch < 0x7F && ch != '"' && ch != '\'';
    if (plain) return std::string("\"") + static_cast<char>(ch) + "\"";
    // Two digits at least, since ParseDelimiter takes a lone digit as the character itself: a tab
    // goes out as 09 and is read back as code 9, where a bare 9 would mean the character '9'.
    return Format("%02u", static_cast<unsigned>(ch));
}

// The column type text; empty for types that have none.
std::string ColumnTypeText(const ColumnDesc& c) {
    switch (c.cell.type) {
        case kColChar:
            return Format("%s (%d)", Word(kMsgTypeChar).c_str(), c.width);
        case kColDecimal:
            return Format("%s (%d, %d)", Word(kMsgTypeDecimal).c_str(), c.width, c.decimals);
        case kColInteger:
            return Word(kMsgTypeInteger);
        case kColSmallInt:
            return Word(kMsgTypeSmallInt);
        case kColDate:
            return Word(kMsgTypeDate);
        case kColLogical:
            return Word(kMsgTypeLogical);
        case kColFloat:
            return Word(kMsgTypeFloat);
        case kValMemo:
            return Word(kMsgTypeMemo);
        default:
            // The empty text is the signal on which ColumnLines reports the column and stops the
            // write.
            return "";
    }
}

// Accepts a letter, underscore or byte from 0x80 up, then the same or digits: Roads_2 passes,
// while 2Roads, "a b" and an empty or null alias do not.
bool IsPlainAlias(const char* alias) {
    if (!alias || !*alias) return false;
    if (!(std::isalpha(static_cast<unsigned char>(*alias)) || *alias == '_' ||
          static_cast<unsigned char>(*alias) >= 0x80))
        return false;
    for (const char* p = alias; *p; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if (!(std::isalnum(ch) || ch == '_' || ch >= 0x80)) return false;
    }
    return true;
}

// Builds the whole definition in memory, so a failure halfway leaves the file on disk untouched.
// The legacy flag picks between "KEYWORD: value" lines and the statement form. defPath must be
// filled in before Build runs, because the default data file name is derived from it.
struct DefinitionWriter {
    BaseTableRec* b;
    const TableDefinitionExtras* extras;
    bool legacy;
    std::string text;
    char defPath[kPathSize] = {};

    void Line(const std::string& line) {
        text += line;
        text += '\n';
    }

    // The Type clause (without "Type"); false for drivers without one.
    bool TypeClause(std::string* out) {
        const auto op = TableDriverOpsOf(b->file.driverType).typeClause;
        // False both when the driver has no such operation and when the operation itself declines;
        // Build treats the two alike.
        return op && op(TypeClauseWriter{b, extras, legacy}, out);
    }

    // A path within the definition's folder without that folder.
    std::string RelativeToDefinition(const char* path) const {
        std::string relative = path;
        char folder[kPathSize] = {};
        FileGetFolder(b->definition, folder);
        const std::size_t n = std::strlen(folder);
        if (n > 0 && relative.compare(0, n, folder) == 0) {
            std::size_t at = n;
            // The separator after the folder goes too: /maps and /maps/roads.dat give roads.dat,
            // not /roads.dat, which would read as an absolute path.
            if (at < relative.size() && relative[at] == '/') ++at;
            relative.erase(0, at);
        }
        return relative;
    }

    // The data file as a path relative to the definition, or empty when it is the default one.
    bool DataFileClause(std::string* out) {
        // An empty result is a success and tells Build to leave the File line out.
        out->clear();
        const BaseFileRec& f = b->file;
        char full[kPathSize] = {}, relative[kPathSize] = {};
        if (b->wfs) {
            // A WFS table names its table description; its data file is the default one.
            *out = Quoted(RelativeToDefinition(b->wfs->descriptionPath));
            return true;
        }
        // An open data file decides the name; the path kept in the extras serves when none is
        // open, and with neither the default is assumed.
        if (f.data > 0) {
            FileGetPath(f.data, full);
            FileGetRelativeName(f.data, relative, b->definition);
        } else if (extras && extras->dataFile[0]) {
            StrCopyBounded(full, extras->dataFile, sizeof full);
            StrCopyBounded(relative, RelativeToDefinition(extras->dataFile).c_str(), sizeof relative);
        } else {
            return true;
        }
        int kind = DriverFileKind(f.driverType);
        char defaultPath[kPathSize] = {};
        PathCopyWithKindExt(defaultPath, defPath, kind);
        // The default is the definition's own path with the driver's extension. A kind of 0 has no
        // such default, so its name is written out even if the paths match.
        if (kind != 0 && StrEqualNoCase(full, defaultPath)) return true;
        // The name keeps its case: on this system a lower-cased name may be another file.
        *out = Quoted(relative);
        return true;
    }

    bool ColumnLines() {
        Line(Format(legacy ? "FIELDS: %d" : "  Fields %d", b->columnCount));
        for (int i = 0; i < b->columnCount; ++i) {
            const ColumnDesc& c = b->columns[i];
            std::string type = ColumnTypeText(c);
            if (type.empty()) {
                // Build fails with this, so one column without a type text keeps the whole
                // definition from being replaced.
                ReportError(kSevError, kMsgBadColumnType, b->alias, c.name);
                return false;
            }
            std::string line = std::string("    ") + c.name + " " + type;
            if (c.index) {
                line += Format(" %s %d", legacy ? Word(kMsgWordIndex).c_str() : "Index", c.index->number);
                if (c.index->unique) line += legacy ? " UNIQUE" : " Unique";
            }
            // The old form has no place for this mark: ParseColumn refuses a word after the type
            // that does not start an Index clause.
            if (!legacy && c.readOnly) line += " ReadOnly";
            if (!legacy) line += " ;";
            Line(line);
        }
        return true;
    }

    bool Build() {
        const BaseFileRec& f = b->file;
        int driver = f.driverType;
        std::string type;
        // Asked before anything is added, so a table whose driver cannot be written fails at once.
        if (!TypeClause(&type)) {
            ReportError(kSevError, kMsgCannotWriteKind, b->alias);
            return false;
        }
        Line("!table");
        Line(Format("!version %d", b->version));
        bool query = (TableDriverOpsOf(driver).flags & kDriverOpsQueryDefinition) != 0;
        if (!legacy && !query) Line(std::string("!charset ") + CsName(SysCharset()));
        // Each further version line is left out when it would repeat the one before. Versions of
        // 300, 450 and 450 give !version 300 and !readentire_version 450, with no edit line.
        if (!query && b->readEntireVersion != b->version)
            Line(Format("!readentire_version %d", b->readEntireVersion));
        if (!query && b->editVersion != b->readEntireVersion)
            Line(Format("!edit_version %d", b->editVersion));
        if (query) {
            int n = extras ? extras->sourceCount : 0;
            // Bounded by kMaxBaseTables as well as by the stored count, so that a larger count
            // cannot run the loop past that limit.
            for (int i = 0; i < n && i < kMaxBaseTables; ++i) {
                // An alias goes into statement text only when it cannot change the statement.
                if (!IsPlainAlias(extras->sourceAliases[i])) {
                    ReportError(kSevError, kMsgCannotWriteKind, b->alias);
                    return false;
                }
                // The path is quoted and may hold blanks, but the alias goes in bare, which is why
                // it had to pass IsPlainAlias.
                Line("Open Table " + Quoted(extras->sourcePaths[i]) + " as " + extras->sourceAliases[i] +
                     " Interactive");
            }
        }
        const char* description = b->description ? static_cast<const char*>(b->description) : nullptr;
        std::string file;
        if (!DataFileClause(&file)) return false;
        if (legacy) {
            // OneLine matters here: a line break in the description would otherwise start a line
            // that the reader takes for a keyword of its own.
            if (description && *description) Line("DESCRIPTION: " + Quoted(OneLine(description, 255)));
            if (!file.empty()) Line("FILE: " + file);
            Line("FORMAT: " + type);
        } else {
            Line("");
            Line("Definition Table");
            if (description && *description) Line("  Description " + Quoted(OneLine(description, 255)));
            if (!file.empty()) Line("  File " + file);
            Line("  Type " + type);
        }
        // A query definition ends with its Type clause; neither columns nor metadata are written
        // for it.
        if (query) return true;
        // A raster table has no rows: its Type clause says all.
        if (!(b->raster && b->columnCount == 0) && !ColumnLines()) return false;
        auto* tree = static_cast<TableMetadataTree*>(b->metadata);
        if (tree && !MetadataIsEmpty(tree)) {
            // Comes before the metadata section, as a line of its own; ReadLegacyTableHeader knows
            // the same word and marks the table read-only on it.
            if (b->version <= 300) Line("ReadOnly");
            // The lambda captures nothing so that it can become a plain function pointer; the text
            // reaches it through the context pointer in the last field.
            MetadataLineIO io{nullptr,
                              [](void* ctx, const char* line) {
                                  *static_cast<std::string*>(ctx) += line;
                                  *static_cast<std::string*>(ctx) += '\n';
                                  return true;
                              },
                              &text};
            if (!WriteMetadataBlockIO(tree, io)) return false;
        }
        return true;
    }
};

// Writes the text to a new file beside `path` and renames it over the old one.
bool ReplaceFile(const char* path, const std::string& text, int charset, const char* alias) {
    // Kept in the same folder so that the rename stays within one file system and need not copy.
    std::string temporary = std::string(path) + "~new";
    // Clears away what an earlier, interrupted write may have left under this name.
    PathRemove(temporary.c_str());
    FileHandle h = FileNewHandleAny(temporary.c_str(), kFileKindAnyName);
    if (h <= 0) return false;
    FileSetCharset(h, charset);
    // Written through the file layer rather than a stream, so that every
    // failed or short write of the new file is seen before it is renamed.
    std::string copy = text;
    // Converts the text in place while line ends are still plain '\n'; the terminators of the
    // target character set are put in afterwards and are not converted again.
    CsConvert(copy.data(), SysCharset(), charset);
    const char* terminator = CsLineTerminator(charset);
    std::string bytes;
    bytes.reserve(copy.size() + copy.size() / 16);
    // Going through c_str() stops at the first null byte, so if the conversion shortened the text
    // no tail of the old length is written.
    for (char c : std::string(copy.c_str())) {
        if (c == '\n')
            bytes += terminator;
        else
            bytes += c;
    }
    bool ok = FileOpen(h, kFileAccessCreate, nullptr) >= 0;
    if (ok) {
        std::int32_t n = static_cast<std::int32_t>(bytes.size());
        // A short write counts as a failure, just like an error.
        ok = FileWrite(h, bytes.data(), n) == n;
        // Buffered data may fail to reach the disk as late as the close, so its result counts as
        // well.
        if (FileClose(h) != 0) ok = false;
    }
    FileRelease(h);
    // Runs after the close and release, and when all went well. Up to this point the old
    // definition is still whole, and on failure the new file is removed instead.
    if (ok) ok = PathRename(temporary.c_str(), path) == 0;
    if (!ok) {
        PathRemove(temporary.c_str());
        ReportError(kSevError, kMsgDefinitionWriteFailed, alias, path);
    }
    return ok;
}

}  // namespace

std::string TypeClauseWord(MessageId id) {
    return Word(id);
}

std::string TypeClauseQuoted(const std::string& text) {
    return Quoted(text);
}

// The old form names the character set's family without quotes, the new form its exact name in
// quotes. The leading blank lets a caller append the result directly.
std::string TypeClauseCharset(const TypeClauseWriter& w, int charset) {
    std::string name = w.legacy ? CsFamilyName(charset) : Quoted(CsName(charset));
    return " " + Word(kMsgWordCharset) + " " + name;
}

std::string TypeClauseSheetOptions(const TypeClauseWriter& w) {
    std::string out;
    bool titles = w.extras && w.extras->sheetTitles;
    // Titles are written in the statement form from version 300 on; a range is written in both
    // forms.
    if (!w.legacy && w.table->version >= 300 && titles) out += Word(kMsgWordTitlesJoined);
    if (w.extras && w.extras->sheetRange[0])
        out += " " + Word(kMsgWordRange) + " " + Quoted(w.extras->sheetRange);
    return out;
}

std::string TypeClauseDelimiter(unsigned char delimiter) {
    return DelimiterText(delimiter);
}

// With create 0 this is a pure lookup that gives null for a table without extras, and a null base
// gets no entry either way. The pointer stays good while the map grows, because the map holds the
// object through a unique_ptr, and it ends with TableDefinitionExtrasDrop.
TableDefinitionExtras* TableDefinitionExtrasFor(const BaseTableRec* base, int create) {
    auto& map = ExtrasMap();
    auto it = map.find(base);
    if (it != map.end()) return it->second.get();
    if (!create || !base) return nullptr;
    auto extras = std::make_unique<TableDefinitionExtras>();
    // Zeroed throughout, so that empty text fields and a source count of 0 read as not set.
    std::memset(extras.get(), 0, sizeof(TableDefinitionExtras));
    TableDefinitionExtras* out = extras.get();
    map[base] = std::move(extras);
    return out;
}

// Pointers handed out earlier for this table dangle afterwards. A table without extras is no
// error.
void TableDefinitionExtrasDrop(const BaseTableRec* base) {
    ExtrasMap().erase(base);
}

Flag16 WriteTableDefinition(BaseTableRec* b, const void* shapefileState, const void* wfsOptions) {
    if (!b || b->definition <= 0) return 0;
    if (shapefileState || wfsOptions) {
        // The shapefile's or WFS table's keys join the table's metadata, which
        // is made when it has none.
        if (!b->metadata) b->metadata = MetadataNew();
        auto* tree = static_cast<TableMetadataTree*>(b->metadata);
        const bool added =
            tree &&
            (shapefileState
                 ? ShapefileWriteMetadata(tree, static_cast<const ShapefileTableSpec*>(shapefileState))
                 : WriteTableMetadataKeys(tree, static_cast<const ShapefileTableSpec*>(wfsOptions)));
        if (!added) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
    }
    // Version 299 and below get the old form, except for query definitions, which exist as
    // statements and are written so at any version.
    DefinitionWriter w{
        b,
        TableDefinitionExtrasFor(b, 0),
        b->version < 300 && !(TableDriverOpsOf(b->file.driverType).flags & kDriverOpsQueryDefinition),
        {}};
    FileGetPath(b->definition, w.defPath);
    if (!w.Build()) return 0;
    // The old form has no !charset line and goes out in a fixed character set; the new form goes
    // out in the system's, the one its !charset line names.
    int charset = w.legacy ? CsFromName("ANSI") : SysCharset();
    // CsFromName answers with a negative number for a name it does not know.
    if (charset < 0) charset = SysCharset();
    return ReplaceFile(w.defPath, w.text, charset, b->alias) ? 1 : 0;
}

// Raises each of the three versions to the level the coordinate system needs and returns 1 if that
// changed one. The output is filled in even without a coordinate system. With versions of 300, 500
// and 650 and type 28, the level is 600 and the result 600, 600, 650.
Flag16 CoordSysVersions(const std::int32_t versions[3], std::int32_t out[3], const CoordSysRec* cs) {
    for (int i = 0; i < 3; ++i) out[i] = versions[i];
    if (!cs) return 0;
    // A level of 0 means no special need, and the loop below then raises nothing.
    int level = 0;
    switch (cs->type) {
        case 26:
            level = 452;
            break;
        case 27:
            level = 550;
            break;
        case 28:
            level = 600;
            break;
        case 29:
        case 30:
            level = 650;
            break;
        case 31:
            level = 700;
            break;
        default:
            // The ellipsoid is looked at for types not listed above; the listed ones take their
            // level from the type alone.
            switch (cs->params.datum.ellipsoid) {
                case 49:
                    level = 550;
                    break;
                case 50:
                case 51:
                    level = 600;
                    break;
                case 52:
                    level = 700;
                    break;
                default:
                    break;
            }
            break;
    }
    bool raised = false;
    for (int i = 0; i < 3; ++i) {
        if (out[i] < level) {
            out[i] = level;
            raised = true;
        }
    }
    return raised ? 1 : 0;
}

// Works out the versions a table needs before it can hold this object. The output starts as a copy
// of the input and is raised slot by slot; 1 means that at least one slot went up and 0 that the
// object fits as things are.
Flag16 VersionsForObject(const std::int32_t versions[3], std::int32_t out[3], const MapObject* o,
                         const BaseTableRec* base) {
    for (int i = 0; i < 3; ++i) out[i] = versions[i];
    if (!o) return 0;
    if (out[0] >= 452 && out[2] >= 650) return 0;
    if (base && CoordSysVersions(versions, out, &base->mapPart.coordsys)) return 1;
    bool raised = false;
    // Raises slots and does not lower them: a multipoint asks for 100, 300, 650, so 300, 300, 300
    // becomes 300, 300, 650.
    auto atLeast = [&](int v, int r, int e) {
        const int want[3] = {v, r, e};
        for (int i = 0; i < 3; ++i)
            if (out[i] < want[i]) {
                out[i] = want[i];
                raised = true;
            }
    };
    int kind = o->kind;
    if (kind == kObjMultipoint || kind == kObjCollection) atLeast(100, 300, 650);
    // The rules inside ask for 450 at most, so the size and ring checks are spared for tables
    // already at 650.
    if (!(out[0] >= 650 && out[2] >= 650)) {
        bool hasPen = kind == kObjLine || kind == kObjArc || kind == kObjPolyline || kind == kObjRegion ||
                      kind == kObjRect || kind == kObjRoundRect || kind == kObjEllipse;
        // Widths of 10 and above are points.
        if (hasPen && o->pen.width >= 10) atLeast(450, 450, 450);
        if (kind == kObjPolyline || kind == kObjRegion) {
            if (!ObjFitsCompactStorage(o)) {
                atLeast(100, 300, 450);
            } else if (out[0] < 300) {
                std::int32_t bytes = 0;
                ObjDataSize(o, &bytes);
                bool needs = bytes > 65000 || (kind == kObjPolyline && ObjSectionCount(o) > 1) ||
                             (kind == kObjRegion && !ObjRingsAreValid(o));
                if (needs) atLeast(100, 300, 300);
            }
        }
        if (kind == kObjArray12 || kind == kObjArray24) atLeast(100, 300, 300);
    }
    // A last slot of 300 or more pulls the other two up to 300. A two-section polyline with a thin
    // pen on 100, 100, 100 first gives 100, 300, 300 and ends as 300, 300, 300.
    if (raised && out[2] >= 300) {
        if (out[0] < 300) out[0] = 300;
        if (out[1] < 300) out[1] = 300;
    }
    return raised ? 1 : 0;
}

// Tries to make a region's rings valid so that it can stay in an old table. Objects that are not
// regions, and regions already valid, are left alone with 0.
Flag16 RepairRegionForVersion(const std::int32_t versions[3], MapObject* o, const BaseTableRec* base) {
    if (!o || o->kind != kObjRegion || ObjRingsAreValid(o)) return 0;
    std::int32_t needed[3];
    // When the coordinate system pushes the last version up anyway, the region is not altered for
    // the sake of the old one.
    if (base && CoordSysVersions(versions, needed, &base->mapPart.coordsys) && needed[2] > versions[2])
        return 0;
    std::int32_t bytes = 0;
    ObjDataSize(o, &bytes);
    // Above this size VersionsForObject asks for newer versions whatever the rings look like, so a
    // repair would gain nothing.
    if (bytes > 65000) return 0;
    return ObjCompactNodes(o, nullptr);
}

// ---- Old definitions ----

namespace {

void Trim(char* text) {
    char* start = text;
    while (*start == ' ' || *start == '\t') ++start;
    // The two ranges overlap, which memcpy does not allow; the + 1 moves the terminator along.
    if (start != text) std::memmove(text, start, std::strlen(start) + 1);
    std::size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\n' || text[n - 1] == '\r'))
        text[--n] = 0;
}

// Splits at blanks, "(", ")", "," and "'"; a double-quoted token keeps its blanks.
std::vector<std::string> Tokens(const char* line) {
    // A column line such as NAME Char (20) gives NAME, Char and 20. The loops test *p before
    // strchr because strchr also finds the terminator and would walk past the end of the line.
    std::vector<std::string> out;
    const char* p = line;
    while (*p) {
        while (*p && std::strchr(" \t(),'", *p)) ++p;
        if (!*p) break;
        std::string token;
        if (*p == '"') {
            ++p;
            while (*p && *p != '"') token += *p++;
            // A quote left open runs to the end of the line, where there is no closing quote to
            // step over.
            if (*p) ++p;
        } else {
            while (*p && !std::strchr(" \t(),'", *p)) token += *p++;
        }
        out.push_back(token);
    }
    return out;
}

// Keywords are compared with the resource text, ignoring case, the same source from which the
// writer's Word takes them.
bool Is(const std::string& token, MessageId word) {
    return StrEqualNoCase(token.c_str(), LoadResString(word));
}

// The delimiter: one character, a character between two equal quotes, or a decimal code.
bool ParseDelimiter(const char* text, unsigned char* out) {
    while (*text == ' ') ++text;
    std::size_t n = std::strlen(text);
    // Tried first, so that a quoted digit is taken as a character: "," gives a comma and "9" the
    // character '9'.
    if (n >= 3 && (text[0] == '"' || text[0] == '\'') && text[2] == text[0]) {
        *out = static_cast<unsigned char>(text[1]);
        return true;
    }
    if (n >= 2 && std::isdigit(static_cast<unsigned char>(text[0]))) {
        char* end = nullptr;
        // Parsing stops at the first character that is no digit, so in "09 Titles" the code is 9
        // and the rest is left to ParseFormat's word search.
        long v = std::strtol(text, &end, 10);
        // Codes outside 1 to 255 do not fit the one-byte delimiter or would be the null character.
        if (v < 1 || v > 255) return false;
        *out = static_cast<unsigned char>(v);
        return true;
    }
    if (n >= 1) {
        *out = static_cast<unsigned char>(text[0]);
        return true;
    }
    return false;
}

// Reads the type line's words after the keyword into the base record.
bool ParseFormat(BaseTableRec* b, const char* value) {
    BaseFileRec& f = b->file;
    std::vector<std::string> t = Tokens(value);
    // Looks for the character set word with a name after it. Without the word the default set
    // beforehand stands and the result is true; an unknown name is reported and fails the line.
    auto charsetAfter = [&](std::size_t from, int* charset) {
        for (std::size_t i = from; i + 1 < t.size(); ++i)
            if (Is(t[i], kMsgWordCharset)) {
                int code = CsFromName(t[i + 1].c_str());
                if (code < 0) {
                    ReportError(kSevError, kMsgCharsetUnknown, t[i + 1].c_str());
                    return false;
                }
                *charset = code;
            }
        return true;
    };
    // An empty value keeps the native driver that ReadLegacyTableHeader chose before reading.
    if (t.empty()) return true;
    if (Is(t[0], kStrTypeDelimited)) {
        f.driverType = kDriverText;
        DriverBlockInit(kDriverText, &f.block);
        // The default must be in place before charsetAfter runs, which writes to this field when
        // it finds a name.
        f.block.text.charset = CsFromName("CodePage437");
        // The delimiter is read from the raw text and not from the tokens, because Tokens swallows
        // quotes, commas, blanks and brackets, and those may be the delimiter itself.
        const char* p = value;
        while (*p == ' ') ++p;
        p += std::strlen(LoadResString(kStrTypeDelimited));
        while (*p == ' ') ++p;
        std::size_t wordLength = std::strlen(LoadResString(kMsgWordDelimiter));
        // The delimiter word has to follow the type directly; titles and character set may stand
        // anywhere after it.
        if (!StrEqualNoCaseN(p, LoadResString(kMsgWordDelimiter), wordLength)) return false;
        p += wordLength;
        if (!ParseDelimiter(p, &f.block.text.delimiter)) return false;
        for (const std::string& word : t)
            if (Is(word, kMsgWordTitles)) f.block.text.titles = 1;
        return charsetAfter(1, &f.block.text.charset);
    }
    if (Is(t[0], kStrTypeDbase)) {
        f.driverType = kDriverDbase;
        DriverBlockInit(kDriverDbase, &f.block);
        f.block.dbf.charset = CsFromName("CodePage437");
        return charsetAfter(1, &f.block.dbf.charset);
    }
    if (Is(t[0], kStrTypeLotus) || Is(t[0], kStrTypeExcel)) {
        bool lotus = Is(t[0], kStrTypeLotus);
        f.driverType = lotus ? kDriverLotus : kDriverExcel;
        DriverBlockInit(f.driverType, &f.block);
        const char* range = nullptr;
        const char* word = LoadResString(kMsgWordRange);
        // Searched in the raw text so that a range with blanks or commas survives. The word must
        // open the value or follow a blank, so that it is not found inside a longer word.
        for (const char* p = value; *p; ++p)
            if (StrEqualNoCaseN(p, word, std::strlen(word)) && (p == value || p[-1] == ' ')) {
                range = p + std::strlen(word);
                break;
            }
        if (range) {
            char text[kLegacyLineSize];
            StrCopyBounded(text, range, sizeof text);
            Trim(text);
            char unquoted[kLegacyLineSize];
            StrUnquote(unquoted, text, nullptr, sizeof unquoted);
            // Kept twice: the driver block takes one copy, and the extras hold the other, from
            // which TypeClauseSheetOptions writes the clause back.
            TableDefinitionExtras* x = TableDefinitionExtrasFor(b, 1);
            StrCopyBounded(x->sheetRange, unquoted, sizeof x->sheetRange);
            StrCopyBounded(f.block.sheet.range, unquoted, sizeof f.block.sheet.range);
        }
        return true;
    }
    // Anything else is a native table.
    return true;
}

bool ParseColumn(const char* line, ColumnDesc* c) {
    std::vector<std::string> t = Tokens(line);
    if (t.size() < 2) return false;
    StrCopyBounded(c->name, t[0].c_str(), sizeof c->name);
    const std::string& type = t[1];
    // Accepts token i if all of it is a number within the limits: 12 passes, while 12a or a
    // missing token fails.
    auto number = [&](std::size_t i, int low, int high, int* out) {
        if (i >= t.size()) return false;
        char* end = nullptr;
        long v = std::strtol(t[i].c_str(), &end, 10);
        if (!end || *end || v < low || v > high) return false;
        *out = static_cast<int>(v);
        return true;
    };
    // Index of the first token after the type and its sizes: 3 after Char (20), 4 after Decimal
    // (10, 2), and 2 for the types without sizes.
    std::size_t next = 2;
    int width = 0, decimals = 0;
    if (Is(type, kMsgTypeChar)) {
        if (!number(2, 1, 254, &width)) return false;
        c->cell.type = kColChar;
        next = 3;
    } else if (Is(type, kMsgTypeDecimal)) {
        // The decimals must be fewer than the width: Decimal (10, 2) passes and Decimal (10, 10)
        // is refused.
        if (!number(2, 1, 254, &width) || !number(3, 0, 254, &decimals) || decimals >= width) return false;
        c->cell.type = kColDecimal;
        next = 4;
    } else if (Is(type, kMsgTypeFloat)) {
        c->cell.type = kColFloat;
        // From here on the text gives no width, so each type sets its own.
        width = 8;
    } else if (Is(type, kMsgTypeInteger)) {
        c->cell.type = kColInteger;
        width = 4;
    } else if (Is(type, kMsgTypeSmallInt)) {
        c->cell.type = kColSmallInt;
        width = 2;
    } else if (Is(type, kMsgTypeLogical)) {
        c->cell.type = kColLogical;
        width = 1;
    } else if (Is(type, kMsgTypeDate)) {
        c->cell.type = kColDate;
        width = 4;
    } else if (Is(type, kMsgTypeMemo)) {
        c->cell.type = kValMemo;
        width = 13;
    } else {
        return false;
    }
    c->width = static_cast<std::uint8_t>(width);
    c->decimals = static_cast<std::uint8_t>(decimals);
    if (next < t.size()) {
        // An index: its number in the index file, and optionally UNIQUE.
        int index = 0;
        // In ID Integer Index 1 UNIQUE, next is 2: the word stands at 2, the number at 3 and
        // UNIQUE at 4, and a further token would refuse the line.
        if (!Is(t[next], kMsgWordIndex) || !number(next + 1, 1, 0x7FFFFFFF, &index)) return false;
        auto* column = static_cast<IndexColumn*>(std::calloc(1, sizeof(IndexColumn)));
        if (!column) return false;
        column->number = index;
        if (next + 2 < t.size()) {
            if (!StrEqualNoCase(t[next + 2].c_str(), "UNIQUE") || next + 3 < t.size()) {
                // Freed here because the column does not own it yet, so FreeColumns would not find
                // it.
                std::free(column);
                return false;
            }
            column->unique = 1;
        }
        c->index = column;
    }
    return true;
}

void FreeColumns(ColumnDesc* columns, int count) {
    for (int i = 0; columns && i < count; ++i) {
        // The key goes before the structure that holds it, and the pointer is cleared so that
        // ColumnDescsFree meets no freed index.
        if (columns[i].index) IndexColumnKeyFree(columns[i].index);
        std::free(columns[i].index);
        columns[i].index = nullptr;
    }
    ColumnDescsFree(columns, count);
}

}  // namespace

// Reads the rest of an old definition, line by line, into locals, and hands columns, description
// and data file name over near the end. Driver settings and metadata are stored as their lines are
// met. Returns 1 with the context at stage 1, or 0 after freeing the columns read so far.
Flag16 ReadLegacyTableHeader(TableDefinitionContext* context, FileHandle file) {
    if (!context || !context->table) return 0;
    BaseTableRec* b = context->table;
    char line[kLegacyLineSize];
    ColumnDesc* columns = nullptr;
    int count = 0;
    std::string description, dataFile;
    bool haveDescription = false;
    bool readOnly = false;
    int lineNumber = 2;
    // Captures by reference, so it frees the columns as they stand at the moment of failure.
    auto fail = [&](MessageId id) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", lineNumber);
        ReportError(kSevError, id, b->alias, number);
        FreeColumns(columns, count);
        return static_cast<Flag16>(0);
    };
    // A definition without a FORMAT line is a native table; ParseFormat replaces this when the
    // line names another type.
    b->file.driverType = kDriverNative;
    DriverBlockInit(kDriverNative, &b->file.block);
    while (FileStreamReadLine(line, sizeof line, file)) {
        ++lineNumber;
        std::size_t length = std::strlen(line);
        // A line longer than the reader's limit would be read as two: refuse it.
        if (length == sizeof line - 1 && line[length - 1] != '\n' && !FileStreamAtEof(file))
            return fail(kMsgBadLegacyLine);
        Trim(line);
        if (!line[0]) continue;
        char keyword[kLegacyLineSize];
        const char* colon = std::strchr(line, ':');
        const char* blank = std::strchr(line, ' ');
        // The keyword ends at the first colon, else at the first blank, else with the line:
        // "FIELDS: 3" gives FIELDS and 3, and READONLY stands alone with an empty value.
        const char* end = colon ? colon : blank ? blank : line + std::strlen(line);
        std::size_t n = static_cast<std::size_t>(end - line);
        std::memcpy(keyword, line, n);
        keyword[n] = 0;
        Trim(keyword);
        char value[kLegacyLineSize];
        // At the end of the line there is no separator to skip, and end + 1 would lie beyond the
        // terminator.
        StrCopyBounded(value, *end ? end + 1 : end, sizeof value);
        Trim(value);
        if (StrEqualNoCase(keyword, "DESCRIPTION")) {
            char unquoted[kLegacyLineSize];
            StrUnquote(unquoted, value, nullptr, sizeof unquoted);
            description = unquoted;
            haveDescription = true;
        } else if (StrEqualNoCase(keyword, "FILE")) {
            char unquoted[kLegacyLineSize];
            StrUnquote(unquoted, value, nullptr, sizeof unquoted);
            PathFixSeparators(unquoted);
            dataFile = unquoted;
        } else if (StrEqualNoCase(keyword, "FORMAT") || StrEqualNoCase(keyword, "TYPE")) {
            if (!ParseFormat(b, value)) return fail(kMsgBadLegacyLine);
        } else if (StrEqualNoCase(keyword, "FIELDS")) {
            char* endNumber = nullptr;
            long wanted = std::strtol(value, &endNumber, 10);
            // Also refuses a second FIELDS line, whose allocation would otherwise replace the
            // first array and leak it.
            if (columns || endNumber == value || wanted < 1 || wanted > 250) return fail(kMsgBadLegacyLine);
            columns = ColumnDescsAlloc(static_cast<int>(wanted));
            if (!columns) {
                ReportError(kSevError, kMsgOutOfMemory);
                return 0;
            }
            // The shared count is the loop's counter, so a failure inside the list frees exactly
            // the columns completed. Blank lines do not count towards the number wanted.
            for (count = 0; count < wanted;) {
                if (!FileStreamReadLine(line, sizeof line, file)) {
                    // A definition cut off inside its column list is not half-loaded.
                    return fail(kMsgBadLegacyLine);
                }
                ++lineNumber;
                Trim(line);
                if (!line[0]) continue;
                // A column that fails to parse has no index attached, so leaving it out of count
                // loses nothing.
                if (!ParseColumn(line, &columns[count])) return fail(kMsgBadLegacyLine);
                ++count;
                MakeValidColumnName(columns, count, count - 1);
            }
        } else if (StrEqualNoCase(keyword, "READONLY")) {
            readOnly = true;
        } else if (StrEqualNoCase(keyword, "begin_metadata")) {
            // The section goes where the statement form of a definition puts
            // it, the context, from which the opened table takes it over.
            TableMetadataTree* tree = MetadataNew();
            if (!tree) return fail(kMsgBadLegacyLine);
            if (!MetadataParseSection(tree, file)) {
                MetadataFree(tree);
                return fail(kMsgBadLegacyLine);
            }
            // A later section replaces an earlier one, which has to be freed first.
            if (context->metadataTree) MetadataFree(static_cast<TableMetadataTree*>(context->metadataTree));
            context->metadataTree = tree;
            context->metadataWritable = MetadataIsReadOnly(tree) ? 0 : 1;
            context->seamless = MetadataIsSeamless(tree);
            context->drillDown = MetadataIsDrilldown(tree);
        } else {
            return fail(kMsgBadLegacyLine);
        }
    }
    // The loop ends alike at the end of the file and on a read error; without this test a broken
    // read could pass for a short definition.
    if (FileStreamHasError(file)) return fail(kMsgBadLegacyLine);
    if (!columns || count == 0) {
        ReportError(kSevError, kMsgNoObjectEdits, b->alias);
        FreeColumns(columns, count);
        return 0;
    }
    // Each Index clause gets a key of its column's type and, when the index
    // file is there, must name one of its trees.
    for (int i = 0; i < count; ++i) {
        ColumnDesc& c = columns[i];
        if (!c.index) continue;
        bool bound = false;
        if (b->indexFile) {
            char number[16];
            // IndexColumnDefine takes the tree's number as text.
            std::snprintf(number, sizeof number, "%d", static_cast<int>(c.index->number));
            bound = IndexColumnDefine(number, b->indexFile, c.index, c.cell.type, c.width, c.index->unique);
        } else {
            bound = IndexKeyInit(&c.index->key, ColumnKeyType(c.cell.type), c.width);
        }
        if (!bound) {
            ReportError(kSevError, kMsgIndexBind, c.name);
            FreeColumns(columns, count);
            return 0;
        }
    }
    // Everything was read: only now does the base record take it over.
    if (haveDescription) {
        MemHandle h = nullptr;
        void* p = nullptr;
        if (!AllocHandle(description.size() + 1, &h, &p)) {
            FreeColumns(columns, count);
            return 0;
        }
        std::memcpy(p, description.c_str(), description.size() + 1);
        // The old description is given up once the new one has its memory, so a failed allocation
        // leaves it in place.
        if (b->description) FreeHandle(&b->description);
        b->description = h;
    }
    if (!dataFile.empty()) {
        MemHandle h = nullptr;
        void* p = nullptr;
        if (!AllocHandle(dataFile.size() + 1, &h, &p)) {
            FreeColumns(columns, count);
            return 0;
        }
        std::memcpy(p, dataFile.c_str(), dataFile.size() + 1);
        if (context->dataFileName) FreeHandle(&context->dataFileName);
        context->dataFileName = h;
    }
    if (readOnly) b->readOnly = 255;
    // The record owns the columns from here, and nothing after this can fail, so they are not
    // freed twice.
    b->columns = columns;
    b->columnCount = count;
    // The file part keeps its own count, which has to agree with the record's.
    b->file.columnCount = count;
    context->stage = 1;
    return 1;
}
