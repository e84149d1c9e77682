/*
 * Reads a table definition from its file or from a string of clauses into a context and its base
 * table record. The header lines are checked first and choose the way on: an old-style file goes
 * to its own reader, a file of other statements is handed back to be run, and the rest is split
 * into tokens. A single cursor then walks the tokens clause by clause, and each clause writes
 * straight into the context or table, so what earlier clauses set stays there when a later one
 * fails. Metadata is taken last, because it fills in records that the Type clause makes.
 */
#include "tables/tabread.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/hooks.h"
#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/support.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/driverops.h"
#include "tables/hooks.h"
#include "tables/indexfile.h"
#include "tables/metadata.h"
#include "tables/shapefile.h"
#include "tables/tabfile.h"
#include "tables/tabledef.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

constexpr int kDefHeaderLineSize = 81;  // 80 characters and a terminator
// One read takes at most 4095 characters and a terminator; a longer body line is reported instead
// of being split.
constexpr int kDefBodyLineSize = 4096;

// A String holds its text without the outer quotes, a Number keeps its spelling until a clause
// converts it, and a Punct is one byte.
enum class DefTok { Word, String, Number, Punct };

// The line number travels with each token so that an error found long after the file was read can
// still name its place.
struct DefToken {
    DefTok kind;
    std::string text;
    int line;
};

// Takes the line ending off, so that prefix tests and messages see the bare text. Null means that
// nothing more could be read.
char* ReadDefHeaderLine(char* buffer, FileHandle file) {
    char* line = FileStreamReadLine(buffer, kDefHeaderLineSize, file);
    if (!line) return nullptr;
    std::size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    return line;
}

// The number after the first blank: "!version 300" gives 300. A line without a blank, or with no
// digits after it, gives 0.
int DefVersionOf(const char* line) {
    const char* blank = std::strchr(line, ' ');
    return blank ? static_cast<std::int16_t>(std::atoi(blank + 1)) : 0;
}

// The prefix comes from the resources. An empty one would match every line, so it is made to match
// none.
bool DefBegins(const char* line, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    return n > 0 && StrEqualNoCaseN(line, prefix, n);
}

// Peeks at the next line, leaving the stream where it was.
bool DefPeekLine(FileHandle file, char* line) {
    // The position has to be taken before the read, since the read moves it.
    long position = FileStreamTell(file);
    char* got = ReadDefHeaderLine(line, file);
    FileStreamSeek(file, position, 0);
    // Callers compare the buffer without looking at the result, so it has to be a valid string at
    // the end of the file too.
    if (!got) line[0] = '\0';
    return got != nullptr;
}

// Bytes from 0x80 up count as letters, which keeps a name in a non-ASCII charset in one token. The
// parameter is unsigned because isalnum is undefined for negative values.
bool IsDefWordByte(unsigned char c) {
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

// Splits one line into tokens; false on a string left open.
bool TokeniseDefLine(const char* p, int line, std::vector<DefToken>* out) {
    // The order of the tests matters: digits are word bytes too, so a number is tried before a
    // word. "3abc" becomes the Number 3 and the Word abc. Tokens already added stay in the list
    // when the line fails.
    while (*p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p;
        } else if (c == '\'') {
            // Only an apostrophe outside quotes gets here; one inside a string is taken by the
            // string branch as text.
            return true;  // a comment to the end of the line
        } else if (c == '"') {
            std::string text;
            ++p;
            for (;;) {
                // A string has to close on its own line, because each call sees just one line.
                if (!*p) return false;
                if (*p == '"') {
                    // Two quotes in a row stand for one quote in the text and do not end the
                    // string: "a""b" is read as a"b.
                    if (p[1] == '"') {
                        text += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                text += *p++;
            }
            out->push_back({DefTok::String, text, line});
        } else if (std::isdigit(c) ||
                   ((c == '-' || c == '.') && std::isdigit(static_cast<unsigned char>(p[1])))) {
            // The first character may be a sign, but later signs count only straight after an e.
            // So 1e-5 is one number, while 5-3 gives the two numbers 5 and -3.
            const char* start = p++;
            while (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'e' || *p == 'E' ||
                   ((*p == '-' || *p == '+') && (p[-1] == 'e' || p[-1] == 'E')))
                ++p;
            out->push_back({DefTok::Number, std::string(start, p), line});
        } else if (IsDefWordByte(c)) {
            const char* start = p;
            while (IsDefWordByte(static_cast<unsigned char>(*p))) ++p;
            out->push_back({DefTok::Word, std::string(start, p), line});
        } else {
            // Each mark is a token of its own, so the clause readers need to compare just one
            // character. A minus sign or point with no digit after it also ends up here.
            out->push_back({DefTok::Punct, std::string(1, *p), line});
            ++p;
        }
    }
    return true;
}

// The type words are resource texts, so they are compared after loading. Several words share one
// driver, and the flag tells those apart.
struct TypeWordRow {
    MessageId text;
    std::uint8_t driver;
    int flag;  // 1 shapefile (its dBASE file), 2 linked, 3 WFS, 4 saved query
};
const TypeWordRow kDefTypeWords[] = {
    {kStrTypeDelimited, kDriverText, 0},  {kStrTypeLotus, kDriverLotus, 0},
    {kStrTypeExcel, kDriverExcel, 0},     {kStrTypeDbase, kDriverDbase, 0},
    {kStrTypeNative, kDriverNative, 0},   {kStrTypeOdbc, kDriverServer, 0},
    {kStrTypeShapefile, kDriverDbase, 1}, {kStrTypeAccess, kDriverAccess, 0},
    {kStrTypeLinked, kDriverNative, 2},   {kStrTypeWfs, kDriverNative, 3},
    {kStrTypeQuery, kDriverNative, 4},
};

// Only a bare word matches. A quoted "File" is text, and cannot be mistaken for the clause.
bool IsDefWord(const DefToken& t, const char* word) {
    return t.kind == DefTok::Word && StrEqualNoCase(t.text.c_str(), word);
}

// The clause words that end a CoordSys clause inside the Definition Table
// statement; in a raster's Type clause also the raster's own clause words.
bool IsDefClauseWord(const DefToken& t, bool raster) {
    static const char* const kWords[] = {"File", "Description", "Type", "Fields", "ReadOnly"};
    static const char* const kRasterWords[] = {"Units", "RasterStyle", "Charset"};
    for (const char* w : kWords)
        if (IsDefWord(t, w)) return true;
    if (raster)
        for (const char* w : kRasterWords)
            if (IsDefWord(t, w)) return true;
    return false;
}

// The clause methods share the cursor pos_: each starts on its own keyword and leaves the cursor
// on the first token it does not use. On failure the cursor stays at or near the fault, since Fail
// takes the line number from it.
class DefinitionReader {
  public:
    // The table pointer is copied here, so ctx->table must be set before a reader is made and must
    // not be replaced while it reads.
    DefinitionReader(TableDefinitionContext* ctx, std::vector<DefToken> tokens, const char* name)
        : ctx_(ctx), b_(ctx->table), t_(std::move(tokens)), name_(name) {}

    // From token `first` on (2: after "Definition Table").
    Flag16 Read(std::size_t first = 2) {
        pos_ = first;
        // The stage starts at 1 and the Type clause may change it: 3 for a raster or web map, 4
        // for a saved query.
        ctx_->stage = 1;
        while (pos_ < t_.size()) {
            Flag16 ok = 1;
            if (Is("File")) {
                ok = FileClause();
            } else if (Is("Description")) {
                ++pos_;
                std::string text;
                // A repeated Description replaces the earlier one, because TextHandle frees what
                // the slot held.
                ok = String(&text) && TextHandle(text, &b_->description);
            } else if (Is("Type")) {
                ok = TypeClause();
            } else if (Is("Fields")) {
                ok = FieldsClause();
            } else if (Is("ReadOnly")) {
                ++pos_;
                b_->readOnly = 255;
            } else {
                // One token is passed at a time, so the arguments of an unknown word are skipped
                // in the same way. A quoted argument is never taken for a clause, but a bare one
                // that equals a clause word would be.
                ++pos_;  // words a later version may add are passed over
            }
            if (!ok) return 0;
        }
        return 1;
    }

    // The location of what failed, after the cause (when one was reported).
    Flag16 Fail(MessageId cause = 0, const char* a = nullptr, const char* b = nullptr) {
        if (cause) ReportError(kSevError, cause, a, b);
        if (!name_) return 0;  // the caller's reports name the place
        // Past the last token: the line where the file (or its clauses) ended.
        int line = pos_ < t_.size() ? t_[pos_].line : lastLine_;
        char number[16];
        std::snprintf(number, sizeof number, "%d", line);
        ReportError(kSevError, kMsgDefinitionBadLine, name_, number);
        // The result is 0 on both paths, so a clause can report and give up in a single return
        // statement.
        return 0;
    }

    // Puts the cursor past the last token, so that a following Fail names lastLine_ and not a
    // token's line.
    void SkipToEnd() { pos_ = t_.size(); }

    int lastLine_ = 0;  // the line that ended the clauses

  private:
    // Looks without moving the cursor, and is false at the end of the tokens, so callers need no
    // bounds check of their own.
    bool Is(const char* word) const {
        return pos_ < t_.size() && t_[pos_].kind == DefTok::Word &&
               StrEqualNoCase(t_[pos_].text.c_str(), word);
    }
    bool IsPunct(char c) const {
        return pos_ < t_.size() && t_[pos_].kind == DefTok::Punct && t_[pos_].text[0] == c;
    }
    // Takes the mark when it is there. Otherwise the cursor stays put and the message shows the
    // mark that was wanted.
    Flag16 Punct(char c) {
        if (!IsPunct(c)) {
            char want[2] = {c, 0};
            return Fail(kMsgDefinitionExpected, want);
        }
        ++pos_;
        return 1;
    }
    // Only quoted text is accepted here; a bare word is an error even where its meaning would be
    // plain.
    Flag16 String(std::string* out) {
        if (pos_ >= t_.size() || t_[pos_].kind != DefTok::String)
            return Fail(kMsgDefinitionExpected, "\"text\"");
        *out = t_[pos_++].text;
        return 1;
    }
    // Read as a floating number and then cut toward zero, so 1e2 gives 100 and 4.7 gives 4.
    Flag16 Int(std::int32_t* out) {
        if (pos_ >= t_.size() || t_[pos_].kind != DefTok::Number)
            return Fail(kMsgDefinitionExpected, "number");
        *out = static_cast<std::int32_t>(std::atof(t_[pos_++].text.c_str()));
        return 1;
    }
    // The new block is allocated and filled before the old one is freed, so the slot keeps its
    // previous text when memory runs out.
    Flag16 TextHandle(const std::string& text, MemHandle* slot) {
        MemHandle h = nullptr;
        void* p = nullptr;
        if (!AllocHandle(text.size() + 1, &h, &p)) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        std::memcpy(p, text.c_str(), text.size() + 1);
        FreeHandle(slot);
        *slot = h;
        return 1;
    }
    Flag16 Charset(std::int16_t* charset) {
        ++pos_;
        std::string name;
        if (!String(&name)) return 0;
        // A negative code means that the name is not known; the caller's charset is left as it
        // was.
        CharsetCode code = CsFromName(name.c_str());
        if (code < 0) {
            --pos_;  // at the name
            return Fail(kMsgCharsetUnknown, name.c_str());
        }
        *charset = static_cast<std::int16_t>(code);
        return 1;
    }
    // The word is optional: with neither On nor Off the setting counts as on and no token is used
    // up.
    bool OnOff() {
        bool on = true;
        if (Is("Off")) on = false;
        if (Is("On") || Is("Off")) ++pos_;
        return on;
    }

    // The data file as named, else beside the definition, else on the search path.
    Flag16 FileClause() {
        ++pos_;
        std::string text;
        if (!String(&text)) return 0;
        return TableDefinitionSetDataFile(ctx_, text.c_str());
    }

    // Finds the driver by its type word, gathers the options that driver accepts, and only then
    // fills the table's file record. The type word may be bare or quoted.
    Flag16 TypeClause() {
        ++pos_;
        if (pos_ >= t_.size() || (t_[pos_].kind != DefTok::Word && t_[pos_].kind != DefTok::String))
            return Fail(kMsgTypeWord);
        const std::string word = t_[pos_].text;
        // Raster images, grids and web maps: their raster owner makes the table from the clause.
        const bool wms = StrEqualNoCase(word.c_str(), "WMS");
        if (wms || StrEqualNoCase(word.c_str(), "RASTER")) {
            // The raster hook is optional. Without it the clause is refused before any of its
            // parts are read.
            if (!TablesUp().rasterDefine) return Fail(kMsgNotAvailable, wms ? "Type WMS" : "Type RASTER");
            ++pos_;
            return RasterClause(wms);
        }
        const TypeWordRow* row = nullptr;
        for (const TypeWordRow& r : kDefTypeWords)
            if (StrEqualNoCase(word.c_str(), LoadResString(r.text))) row = &r;
        if (!row) return Fail(kMsgUnknownTableType, word.c_str());
        ++pos_;
        // Returns before the driver set-up below, so the table's file record is not touched for a
        // saved query.
        if (row->flag == 4) {
            // A saved query: its Select is in the query file beside the definition, run at the open.
            ctx_->stage = 4;
            return 1;
        }
        // These are the values used when the clause does not give the option: the system charset,
        // a tab and no titles.
        std::int16_t charset = static_cast<std::int16_t>(SysCharset());
        int delimiter = '\t', titles = 0, interactive = 0;
        std::string range, table, ignored;
        bool haveRange = false;
        const int driver = row->driver;
        // Options come in any order, and each is accepted only for its own drivers. The first word
        // that does not fit ends the clause and goes back to the caller: Titles after a dBASE type
        // ends this loop, and Read then passes it over as an unknown word.
        for (;;) {
            if (Is("Charset") && driver != kDriverLotus && driver != kDriverExcel) {
                if (!Charset(&charset)) return 0;
            } else if (Is("Titles") &&
                       (driver == kDriverLotus || driver == kDriverExcel || driver == kDriverText)) {
                ++pos_;
                titles = 1;
            } else if (Is("Range") && (driver == kDriverLotus || driver == kDriverExcel)) {
                ++pos_;
                if (!String(&range)) return 0;
                haveRange = true;
            } else if (Is("Interactive") && driver == kDriverExcel) {
                ++pos_;
                interactive = 1;
            } else if (Is("Delimiter") && driver == kDriverText) {
                ++pos_;
                if (pos_ < t_.size() && t_[pos_].kind == DefTok::Number) {
                    double code = std::atof(t_[pos_].text.c_str());
                    // Tested before the conversion, because turning an out-of-range double into an
                    // int is undefined. Delimiter 44 gives a comma; 300 is refused with the cursor
                    // still on the number.
                    if (!(code >= 0 && code <= 255)) return Fail(kMsgDefinitionExpected, "0-255");
                    delimiter = static_cast<int>(code);
                    ++pos_;
                } else {
                    std::string text;
                    if (!String(&text)) return 0;
                    // Only the first byte counts, so ";x" gives a semicolon, and an empty string
                    // gives a tab. The cast keeps bytes above 127 positive.
                    delimiter = text.empty() ? '\t' : static_cast<unsigned char>(text[0]);
                }
            } else if (Is("Table") && (driver == kDriverAccess || driver == kDriverServer)) {
                ++pos_;
                // An Access table's name is kept for the open; a server table's is read only to
                // move the cursor past it.
                if (!String(driver == kDriverAccess ? &table : &ignored)) return 0;
            } else if (Is("Password") && driver == kDriverAccess) {
                ++pos_;
                // Read to step over it; the value goes no further than this method.
                if (!String(&ignored)) return 0;
            } else if (driver == kDriverServer && (Is("Toolkit") || Is("Connection"))) {
                // The server's link lives in the metadata; these are read and passed over.
                ++pos_;
                // Both words take either a quoted string or Handle and a number, for example
                // Connection Handle 3.
                if (Is("Handle")) {
                    ++pos_;
                    std::int32_t n = 0;
                    if (!Int(&n)) return 0;
                } else if (!String(&ignored)) {
                    return 0;
                }
            } else if (driver == kDriverServer && (Is("Cache") || Is("MBRSearch"))) {
                ++pos_;
                OnOff();
            } else {
                break;
            }
        }
        // The name is required for Access, and an empty string counts as not given.
        if (driver == kDriverAccess && table.empty()) return Fail(kMsgDefinitionExpected, "Table");
        // Kept apart from driver because a shapefile is looked up as dBASE, and so takes the dBASE
        // options above, but is opened under a type of its own.
        std::uint8_t type = static_cast<std::uint8_t>(driver);
        if (row->flag == 1) {
            // A shapefile's rows are its dBASE file, read through the shapefile driver, never written.
            type = kDriverShapefile;
            b_->readOnly = 255;
        }
        if (row->flag == 3) {
            // The WFS record the open hands to the base table: the system and
            // default styles come from the metadata that follows.
            ShapefileTableSpec* spec = TypeRecord(&ctx_->wfsRecord);
            if (!spec) return 0;
            // Cleared after the record's general set-up; TableDefinitionTakeMetadata later passes
            // these flags on along with the styles.
            spec->styleFlags = 0;
        }
        BaseFileRec& f = b_->file;
        f.driverType = type;
        // The type and its block are in place before the options are applied to the same record.
        DriverBlockInit(type, &f.block);
        // The range and table pointers lead into local strings, so they are valid only until this
        // method returns. A null range means that no Range was given, which differs from an empty
        // one.
        DriverTypeOptions options{charset,
                                  delimiter,
                                  titles,
                                  haveRange ? range.c_str() : nullptr,
                                  table.empty() ? nullptr : table.c_str(),
                                  0};
        (void)interactive;  // Excel's column dialog is for Register Table, not an open
        DriverApplyTypeOptions(b_, type, options);
        // A live server table sends its committed edits to its server as a linked copy does.
        b_->linked = static_cast<std::int16_t>(row->flag == 2 || type == kDriverServer);
        return row->flag == 1 ? ShapefileClause() : 1;
    }

    // A shapefile's or WFS table's record for the open, made anew with the
    // current styles; null after its message.
    static ShapefileTableSpec* TypeRecord(MemHandle* handle) {
        ShapefileTableSpec* spec = nullptr;
        // An earlier Type clause may have left a record here; it is freed first so that a repeated
        // clause does not leak it.
        FreeHandle(handle);
        if (!AllocHandle(sizeof(ShapefileTableSpec), handle, &spec)) {
            ReportError(kSevError, kMsgOutOfMemory);
            return nullptr;
        }
        ShapefileSpecInit(spec);
        return spec;
    }

    // After "Type SHAPEFILE ...": the optional CoordSys clause and the record
    // that the open hands to the shapefile conversion.
    Flag16 ShapefileClause() {
        // The record is made even when no CoordSys follows, because the metadata step looks for it
        // and can supply the system then.
        ShapefileTableSpec* spec = TypeRecord(&ctx_->shapefileRecord);
        if (!spec) return 0;
        if (!Is("CoordSys")) return 1;
        // CoordSysAt reports nothing itself and puts the cursor back on the clause, so this
        // message names the line where the clause starts.
        if (!CoordSysAt(&spec->coordSys, false)) return Fail(kMsgDefinitionExpected, "CoordSys");
        // Marks the system as named by the clause. The metadata's system is used only while this
        // is still 0.
        spec->coordSysSet = 1;
        return 1;
    }

    // The CoordSys clause at the cursor, up to the next clause word, read by
    // the coordinate systems' own clause reader; 0 (nothing reported here,
    // the cursor at the clause) when it is none. A raster's clause ends at its
    // own clause words too, and takes the system's default bounds when it
    // names none.
    Flag16 CoordSysAt(CoordSysRec* out, bool raster) {
        // The clause reader takes text, so the tokens are joined again with single blanks,
        // starting with the word CoordSys itself. The start is kept so that the cursor can go back
        // when the text is refused.
        const std::size_t start = pos_;
        std::string clause;
        while (pos_ < t_.size() && !IsDefClauseWord(t_[pos_], raster)) {
            const DefToken& t = t_[pos_++];
            if (!clause.empty()) clause += ' ';
            if (t.kind == DefTok::String) {
                clause += '"';
                // Quotes inside a string are doubled again, undoing what the tokeniser did: a"b
                // goes back to "a""b".
                for (char c : t.text) clause += c == '"' ? std::string("\"\"") : std::string(1, c);
                clause += '"';
            } else {
                clause += t.text;
            }
            // A non-earth, layout or affine system names its own Units.
            if (raster && pos_ + 1 < t_.size() && IsDefWord(t_[pos_], "Units") &&
                (IsDefWord(t, "NonEarth") || IsDefWord(t, "Layout") || IsDefWord(t, "Affine"))) {
                // In CoordSys NonEarth Units "m" the word Units belongs to the system. Left to the
                // loop's test it would end the clause and be read as the raster's own Units. This
                // applies only when it stands right after one of these three words.
                clause += " Units";
                ++pos_;
            }
        }
        std::int16_t type = 0;
        ProjParams params;
        CSysParamsClear(&params);
        // All four zero stands for no bounds named; the raster case below tests for just that.
        DRect bounds{0, 0, 0, 0};
        if (!CoordSysParseClauseText(clause.c_str(), &type, &params, &bounds)) {
            pos_ = start;
            return 0;
        }
        if (raster && bounds.x1 == 0 && bounds.y1 == 0 && bounds.x2 == 0 && bounds.y2 == 0)
            CSysDefaultBounds(type, &params, &bounds);
        CSysInitWithBounds(out, type, &params, &bounds);
        return 1;
    }

    // What a raster's clause found where it wanted `what` (a word or
    // punctuation, else a message naming a kind of token).
    Flag16 RasterExpected(const char* what, MessageId wordId = 0) {
        // Builds the "found" half of the message: a bare word is shown in lower case, other tokens
        // as written, and the end of the tokens by a word of its own. When wordId is given, what
        // is not used and may be null.
        std::string found;
        if (pos_ >= t_.size()) {
            found = LoadResString(kMsgWordEndOfLine);
        } else {
            found = t_[pos_].text;
            if (t_[pos_].kind == DefTok::Word)
                for (char& c : found) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return Fail(kMsgExpected, found.c_str(), wordId ? LoadResString(wordId) : what);
    }
    Flag16 RasterPunct(char c) {
        if (!IsPunct(c)) {
            const char want[2] = {c, 0};
            return RasterExpected(want);
        }
        ++pos_;
        return 1;
    }
    Flag16 RasterNumber(double* out) {
        if (pos_ >= t_.size() || t_[pos_].kind != DefTok::Number)
            return RasterExpected(nullptr, kMsgWordNumber);
        *out = std::atof(t_[pos_++].text.c_str());
        return 1;
    }
    // Goes through the number reader and cuts toward zero, so 12.9 gives 12. The output is not
    // written on failure.
    Flag16 RasterInt(std::int32_t* out) {
        double v = 0;
        if (!RasterNumber(&v)) return 0;
        *out = static_cast<std::int32_t>(v);
        return 1;
    }
    Flag16 RasterString(std::string* out) {
        if (pos_ >= t_.size() || t_[pos_].kind != DefTok::String)
            return RasterExpected(nullptr, kMsgWordString);
        *out = t_[pos_++].text;
        return 1;
    }
    Flag16 RasterCoordSys(RasterClauseRec* clause) {
        // Fail without a cause adds only the place, since no message of its own is given for a
        // clause that cannot be read.
        if (!CoordSysAt(&clause->coordSys, true)) return Fail();
        clause->coordSysSet = 1;
        return 1;
    }
    // "RasterStyle code value [, code value ...]".
    Flag16 RasterStyles(RasterClauseRec* clause) {
        // Steps over the word RasterStyle, then reads pairs: "7 1, 8 20" adds (7, 1) and (8, 20).
        // After a comma another full pair is required.
        ++pos_;
        for (;;) {
            std::int32_t code = 0, value = 0;
            if (!RasterInt(&code) || !RasterInt(&value)) return 0;
            clause->styles.emplace_back(code, value);
            if (!IsPunct(',')) return 1;
            ++pos_;
        }
    }

    // The rest of Type "RASTER": control points "(x, y) (column, row) [Label
    // "name"]" separated by ",", then CoordSys, Units and RasterStyle in any
    // order. With wms the rest of Type "WMS": CoordSys, then Charset and
    // RasterStyle.
    Flag16 RasterClause(bool wms) {
        auto* clause = new (std::nothrow) RasterClauseRec;
        if (!clause) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        // An earlier clause is freed before the new one is stored. From here the context owns the
        // record, so the error returns below need not free it.
        RasterClauseFree(&ctx_->rasterClause);
        ctx_->rasterClause = clause;
        ctx_->stage = 3;
        clause->wms = wms ? 1 : 0;
        if (wms) {
            // For a web map CoordSys is required and comes first; only the options after it are
            // free in their order.
            if (!Is("CoordSys")) return RasterExpected("coordsys");
            if (!RasterCoordSys(clause)) return 0;
            for (;;) {
                if (Is("Charset")) {
                    std::int16_t charset = 0;
                    // The name has to be a known charset, but its code is not stored in the
                    // clause.
                    if (!Charset(&charset)) return 0;
                } else if (Is("RasterStyle")) {
                    if (!RasterStyles(clause)) return 0;
                } else {
                    return 1;
                }
            }
        }
        // Each point opens with a bracket, so a clause without points falls straight through to
        // the options.
        while (IsPunct('(')) {
            RasterClausePoint p{};
            // The chain runs from left to right and is the grammar itself, so its order must not
            // change. For (10.5, 50) (0, 8) it sets x 10.5, y 50, column 0 and row 8; the first
            // mismatch reports and stops.
            if (!RasterPunct('(') || !RasterNumber(&p.x) || !RasterPunct(',') || !RasterNumber(&p.y) ||
                !RasterPunct(')') || !RasterPunct('(') || !RasterInt(&p.column) || !RasterPunct(',') ||
                !RasterInt(&p.row) || !RasterPunct(')'))
                return 0;
            if (Is("Label")) {
                ++pos_;
                std::string label;
                if (!RasterString(&label)) return 0;
                // A label too long for the fixed field is cut. Without Label the field stays
                // empty, since the point starts zeroed.
                StrCopyBounded(p.label, label.c_str(), sizeof p.label);
            }
            clause->points.push_back(p);
            // A comma is needed before another point. If something other than a bracket follows
            // the comma, the list simply ends there.
            if (!IsPunct(',')) break;
            ++pos_;
        }
        // Options may repeat: a later CoordSys or Units replaces the earlier one, while the pairs
        // of a second RasterStyle are added to the first.
        for (;;) {
            if (Is("CoordSys")) {
                if (!RasterCoordSys(clause)) return 0;
            } else if (Is("Units")) {
                ++pos_;
                std::string name;
                if (!RasterString(&name)) return 0;
                if (!UnitParseShortName(name.c_str(), &clause->units)) {
                    --pos_;  // at the name
                    return Fail(kMsgUnknownUnit, name.c_str());
                }
            } else if (Is("RasterStyle")) {
                if (!RasterStyles(clause)) return 0;
            } else {
                return 1;
            }
        }
    }

    // The column's type and width must be set before this runs, because binding the index uses
    // both.
    Flag16 IndexClause(ColumnDesc* c) {
        ++pos_;
        std::int32_t k = 0;
        if (!Int(&k)) return 0;
        bool unique = false;
        if (Is("Unique")) {
            ++pos_;
            unique = true;
        }
        // This also succeeds when the table has no index file, and the column is then left without
        // an index.
        if (!TableDefinitionBindIndex(ctx_, c, k, unique ? 1 : 0)) return Fail();
        return 1;
    }

    Flag16 ColumnType(ColumnDesc* c) {
        // These types have a fixed width and take no arguments; Char and Decimal are handled below
        // because their sizes are in brackets.
        static const struct {
            const char* word;
            std::uint8_t type, width;
        } kSimple[] = {{"Integer", kColInteger, 4},
                       {"SmallInt", kColSmallInt, 2},
                       {"Date", kColDate, 4},
                       {"Logical", kColLogical, 1},
                       {"Float", kColFloat, 8}};
        for (const auto& s : kSimple) {
            if (Is(s.word)) {
                ++pos_;
                c->cell.type = s.type;
                c->width = s.width;
                return 1;
            }
        }
        std::int32_t w = 0, d = 0;
        if (Is("Char")) {
            ++pos_;
            if (!Punct('(') || !Int(&w) || !Punct(')')) return 0;
            c->cell.type = kColChar;
            // A width out of range is brought into 1 to 254, not refused: Char(0) is stored as 1
            // and Char(300) as 254. The limit also keeps the value within one byte.
            c->width = static_cast<std::uint8_t>(w < 1 ? 1 : w > 254 ? 254 : w);
            return 1;
        }
        if (Is("Decimal")) {
            ++pos_;
            if (!Punct('(') || !Int(&w) || !Punct(',') || !Int(&d) || !Punct(')')) return 0;
            if (w < 1) w = 1;
            if (w > 20) w = 20;
            // The decimals may take at most the width less two, so Decimal(10,12) is stored with 8
            // decimals. The width is limited first: Decimal(30,25) becomes width 20 with 18
            // decimals.
            std::int32_t maxD = w < 2 ? 0 : w - 2;
            c->cell.type = kColDecimal;
            c->width = static_cast<std::uint8_t>(w);
            c->decimals = static_cast<std::uint8_t>(d < 0 ? 0 : d > maxD ? maxD : d);
            return 1;
        }
        return Fail(kMsgDefinitionExpected, "Char");
    }

    // One "<name> <type> [Index k [Unique]] [ReadOnly] ... ;" line.
    Flag16 FieldLine(ColumnDesc* c) {
        if (pos_ >= t_.size() || (t_[pos_].kind != DefTok::Word && t_[pos_].kind != DefTok::String))
            return Fail(kMsgDefinitionExpected, "name");
        // Copied before the check, so that what is checked is the name as stored, cut to the
        // field's size. The name may be bare or quoted.
        StrCopyBounded(c->name, t_[pos_].text.c_str(), sizeof c->name);
        if (!CheckColumnName(c->name)) return Fail();
        ++pos_;
        if (!ColumnType(c)) return 0;
        // The order is fixed: Index is looked for only straight after the type. An Index after
        // ReadOnly falls among the words skipped below.
        if (Is("Index") && !IndexClause(c)) return 0;
        if (Is("ReadOnly")) {
            ++pos_;
            c->readOnly = 1;
        }
        // Words a later version may add before the ";" are passed over.
        while (pos_ < t_.size() && !IsPunct(';')) ++pos_;
        // The last field may lack its semicolon, in which case the skip has already reached the
        // end of the tokens.
        if (pos_ < t_.size()) ++pos_;
        return 1;
    }

    Flag16 FieldsClause() {
        ++pos_;
        if (pos_ >= t_.size() || t_[pos_].kind != DefTok::Number)
            return Fail(kMsgDefinitionExpected, "number");
        double wanted = std::atof(t_[pos_].text.c_str());
        // The range is tested before the conversion to int, so the conversion is always defined. A
        // count such as 2.5 is refused and shown as written, not cut to 2.
        if (wanted < 1 || wanted > kTableMaxColumns || wanted != static_cast<int>(wanted)) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", wanted);
            return Fail(kMsgBadFieldCount, text, b_->alias);
        }
        ++pos_;
        const int n = static_cast<int>(wanted);
        // The columns are built in an array of their own and given to the table only when every
        // field has been read, so a failure leaves the table's old columns in place.
        ColumnDesc* columns = ColumnDescsAlloc(n);
        if (!columns) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        // The indexes are freed here, key first and then the block that TableDefinitionBindIndex
        // allocated with calloc. A null array is accepted, which covers a table that has no
        // columns yet.
        auto freeColumns = [](ColumnDesc* cs, int count) {
            for (int i = 0; cs && i < count; ++i) {
                if (cs[i].index) {
                    IndexColumnKeyFree(cs[i].index);
                    std::free(cs[i].index);
                    cs[i].index = nullptr;
                }
            }
            ColumnDescsFree(cs, count);
        };
        for (int i = 0; i < n; ++i) {
            if (pos_ >= t_.size()) {
                // A definition cut off inside its column list is not half-loaded.
                freeColumns(columns, n);
                return Fail(kMsgDefinitionExpected, "name");
            }
            if (!FieldLine(&columns[i])) {
                freeColumns(columns, n);
                return 0;
            }
        }
        // Releases the columns of an earlier Fields clause before the new ones take their place.
        freeColumns(b_->columns, b_->columnCount);
        b_->columns = columns;
        b_->columnCount = n;
        // The file record holds the count as well, and the two have to agree.
        b_->file.columnCount = n;
        return 1;
    }

    TableDefinitionContext* ctx_;
    BaseTableRec* b_;
    std::vector<DefToken> t_;
    const char* name_;
    std::size_t pos_ = 0;
};

// The same test as the reader's Is, but by index, for use before a reader exists. An index past
// the end is false.
bool IsWordToken(const std::vector<DefToken>& t, std::size_t i, const char* word) {
    return i < t.size() && t[i].kind == DefTok::Word && StrEqualNoCase(t[i].text.c_str(), word);
}

// Versions are kept as hundredths, so 450 is shown as 4.50. This only warns; the caller decides
// whether the open goes on.
void ShowDefinitionVersionWarning(MessageId id, const char* alias, int version) {
    char versionText[24];
    std::snprintf(versionText, sizeof versionText, "%d.%d", version / 100, version % 100);
    char text[512];
    MessageFill(text, sizeof text, LoadResString(id), {alias, versionText});
    ShowWarningBox(text);
}

}  // namespace

Flag16 TableDefinitionReadVersions(TableDefinitionContext* ctx, FileHandle file, int version,
                                   const char* name) {
    // All three start equal, and each later header line narrows them. With version 300, a
    // read-entire line of 400 and no edit line, the read-entire and edit versions are both 400.
    ctx->version = ctx->readEntireVersion = ctx->editVersion = static_cast<std::int16_t>(version);
    char next[kDefHeaderLineSize];
    DefPeekLine(file, next);
    // The peek has put the stream back, so this is the start of the line just looked at. The
    // stream is returned here afterwards, which leaves it where the caller had it.
    long afterReadEntire = FileStreamTell(file);
    if (StrEqualNoCaseN(next, "!readentire_version", 19)) {
        ctx->readEntireVersion = ctx->editVersion = static_cast<std::int16_t>(DefVersionOf(next));
        // The edit-version line is looked for after this one.
        char skip[kDefHeaderLineSize];
        ReadDefHeaderLine(skip, file);
        DefPeekLine(file, next);
        FileStreamSeek(file, afterReadEntire, 0);
    }
    if (StrEqualNoCaseN(next, "!edit_version", 13))
        ctx->editVersion = static_cast<std::int16_t>(DefVersionOf(next));
    // Only the file's own version stops the open; the two below lead to a warning.
    if (version > kTableDefinitionVersionMax) {
        char versionText[24];
        std::snprintf(versionText, sizeof versionText, "%d.%d", version / 100, version % 100);
        ReportError(kSevError, kMsgDefinitionTooNew, name, versionText);
        return 0;
    }
    // At most one warning is shown, and the read-entire version is tested first.
    if (ctx->readEntireVersion > kTableDefinitionVersionMax) {
        ShowDefinitionVersionWarning(kMsgTableVersionMayNotRead, name, ctx->readEntireVersion);
    } else if (ctx->editVersion > kTableDefinitionVersionMax) {
        ShowDefinitionVersionWarning(kMsgTableVersionReadOnly, name, ctx->editVersion);
        ctx->readOnly = 1;
    }
    return 1;
}

// The result tells the caller which way to go: failed, read, or a file whose statements are to be
// run. An old-style file gives the result of its own reader.
Flag16 TableDefinitionRead(TableDefinitionContext* ctx) {
    FileHandle file = ctx->file;
    char name[kFileNameSize];
    name[0] = '\0';
    FileGetName(file, name);
    // The header is read in the system charset, because the file's own charset is not known until
    // its third line has been read.
    FileSetCharset(file, SysCharset());
    if (FileOpenStream(file, kFileAccessRead, nullptr) <= 0) return kDefinitionFailed;
    // Closes the stream on every return after this point, the error paths included.
    struct CloseAtEnd {
        FileHandle f;
        ~CloseAtEnd() { FileClose(f); }
    } closer{file};

    // The header: "!table", "!version n", then an optional "!charset name".
    char line1[kDefHeaderLineSize], line2[kDefHeaderLineSize], line3[kDefHeaderLineSize];
    if (!ReadDefHeaderLine(line1, file) || !ReadDefHeaderLine(line2, file) ||
        !DefBegins(line1, LoadResString(kStrHeaderDefinition)) ||
        !DefBegins(line2, LoadResString(kStrHeaderVersion))) {
        ReportError(kSevError, kMsgBadHeader);
        return kDefinitionFailed;
    }
    const int version = DefVersionOf(line2);
    int lineNumber = 2;
    // The stream comes back here twice: when the next line is not a charset line, and before the
    // version lines are read.
    long afterVersion = FileStreamTell(file);
    std::int16_t charsetLine = -1;
    if (ReadDefHeaderLine(line3, file) && StrEqualNoCaseN(line3, "!Charset ", 9)) {
        ++lineNumber;
        // Points at the blank after the keyword; the loops then trim both ends of the name. A name
        // that is empty after this leaves the charset as not given.
        char* cs = line3 + 8;
        while (*cs == ' ' || *cs == '\t') ++cs;
        std::size_t n = std::strlen(cs);
        while (n > 0 && (cs[n - 1] == ' ' || cs[n - 1] == '\t')) cs[--n] = '\0';
        if (cs[0]) {
            CharsetCode code = CsFromName(cs);
            if (code < 0) {
                ReportError(kSevError, kMsgCharsetUnknown, cs);
                return kDefinitionFailed;
            }
            charsetLine = static_cast<std::int16_t>(code);
        }
    } else {
        // The line belongs to the body, so it is given back to be read again.
        FileStreamSeek(file, afterVersion, 0);
    }
    // An old definition without statements has a reader of its own.
    char peek[kDefHeaderLineSize];
    const bool havePeek = DefPeekLine(file, peek);
    // True for a version below 300 with a following line that does not begin with "open". A
    // version 200 file that goes on with Open Table takes the token path below instead.
    if (version < 300 && !(!havePeek || StrEqualNoCaseN(peek, "open", 4))) {
        if (charsetLine >= 0) FileSetCharset(file, charsetLine);
        if (!TableDefinitionReadVersions(ctx, file, version, name)) return kDefinitionFailed;
        ctx->legacy = 1;
        return ReadLegacyTableHeader(ctx, file);
    }

    // The body's tokens, up to its metadata section.
    if (charsetLine >= 0) FileSetCharset(file, charsetLine);
    std::vector<DefToken> tokens;
    std::vector<char> body(kDefBodyLineSize);
    bool metadata = false;
    long metadataAt = 0;
    int faultLine = 0;  // a string left open, or a line too long
    bool faultCut = false;
    while (FileStreamReadLine(body.data(), kDefBodyLineSize, file)) {
        ++lineNumber;
        const char* p = body.data();
        while (*p == ' ' || *p == '\t') ++p;
        // The 14 matched characters make p[14] at least the terminator. Testing it keeps a longer
        // word such as begin_metadata2 from being taken for the section.
        if (StrEqualNoCaseN(p, "begin_metadata", 14) && !IsDefWordByte(static_cast<unsigned char>(p[14]))) {
            metadata = true;
            // Just after the begin line, where the section parser starts once the clauses have
            // been read.
            metadataAt = FileStreamTell(file);
            break;
        }
        // A line longer than the reader's limit would be read as two.
        const std::size_t length = std::strlen(body.data());
        // A full buffer without a newline means that the line goes on, except at the end of the
        // file, where it is just a last line of 4095 characters.
        const bool cut = length == kDefBodyLineSize - 1 && body[length - 1] != '\n' && !FileStreamAtEof(file);
        if (cut || !TokeniseDefLine(body.data(), lineNumber, &tokens)) {
            // Decided below: this reader's error only in a Definition Table.
            faultLine = lineNumber;
            faultCut = cut;
            break;
        }
    }
    // The loop ends in the same way on a read error as at the end of the file, so the two are told
    // apart here. The line named is the one after the last line read.
    if (FileStreamHasError(file)) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", lineNumber + 1);
        ReportError(kSevError, kMsgDefinitionBadLine, name, number);
        return kDefinitionFailed;
    }
    // Views, saved queries' Open Table lines and files of other statements run as statements.
    if (!IsWordToken(tokens, 0, "Definition") || !IsWordToken(tokens, 1, "Table"))
        return kDefinitionStatements;
    // Reached only for a Definition Table. Files of other statements have already been handed
    // back, even if a line of theirs did not split.
    if (faultLine) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", faultLine);
        // A line that is too long gets only its place; the missing quote is named just for an open
        // string.
        if (!faultCut) ReportError(kSevError, kMsgDefinitionExpected, "\"");
        ReportError(kSevError, kMsgDefinitionBadLine, name, number);
        return kDefinitionFailed;
    }
    // Goes back to behind the version line, then over the charset line, which is where
    // TableDefinitionReadVersions expects to start.
    FileStreamSeek(file, afterVersion, 0);
    if (charsetLine >= 0) {
        char skip[kDefHeaderLineSize];
        ReadDefHeaderLine(skip, file);
    }
    if (!TableDefinitionReadVersions(ctx, file, version, name)) return kDefinitionFailed;
    DefinitionReader reader(ctx, std::move(tokens), name);
    // Set before Read, since an error at the end of the tokens names this line.
    reader.lastLine_ = lineNumber;
    if (!reader.Read()) return kDefinitionFailed;
    if (!metadata) return kDefinitionRead;
    // The section is the last thing a definition file holds.
    FileStreamSeek(file, metadataAt, 0);
    TableMetadataTree* tree = MetadataNew();
    if (!tree) return kDefinitionFailed;
    // The tree is still owned here, so it is freed on failure; after TableDefinitionTakeMetadata
    // it belongs to the context.
    if (!MetadataParseSection(tree, file)) {
        MetadataFree(tree);
        // The failure lies in the section and not in a clause, so the message names the line where
        // the section began.
        reader.SkipToEnd();
        return reader.Fail();
    }
    // Has to follow Read: the shapefile and WFS records that it fills are made by the Type clause.
    TableDefinitionTakeMetadata(ctx, tree);
    return kDefinitionRead;
}

// Reads clauses held in memory, with no header and no metadata. A null text counts as empty, and
// with a null name the caller reports the place itself.
Flag16 TableDefinitionReadClauses(TableDefinitionContext* ctx, const char* text, int firstLine,
                                  const char* name) {
    std::vector<DefToken> tokens;
    int line = firstLine;
    for (const char* p = text ? text : ""; *p; ++line) {
        const char* end = std::strchr(p, '\n');
        const std::string one = end ? std::string(p, end) : std::string(p);
        if (!TokeniseDefLine(one.c_str(), line, &tokens)) {
            ReportError(kSevError, kMsgDefinitionExpected, "\"");
            if (name) {
                char number[16];
                std::snprintf(number, sizeof number, "%d", line);
                ReportError(kSevError, kMsgDefinitionBadLine, name, number);
            }
            return 0;
        }
        if (!end) break;
        p = end + 1;
    }
    DefinitionReader reader(ctx, std::move(tokens), name);
    reader.lastLine_ = line;
    // Starts at token 0, because no "Definition Table" stands in front of these clauses.
    return reader.Read(0);
}

// Accepts a null address as well as a null clause, and clears the pointer, so a second call does
// nothing.
void RasterClauseFree(RasterClauseRec** clause) {
    if (!clause) return;
    delete *clause;
    *clause = nullptr;
}

// A file that is found nowhere is not an error here: the name is kept as given and the result is
// still 1. Only a lack of memory fails.
Flag16 TableDefinitionSetDataFile(TableDefinitionContext* ctx, const char* name) {
    char given[kPathSize];
    StrCopyBounded(given, name, sizeof given);
    PathFixSeparators(given);
    char found[kPathSize];
    // Starts as the given name, so each search that fails leaves a usable value.
    StrCopyBounded(found, given, sizeof found);
    // Named against the definition's folder, in full, so that readers outside
    // the file layer find it from any current folder.
    char saved[2 * kPathSize];
    const bool entered = ctx->file > 0;
    // Relative names are now resolved against the definition's folder. The matching leave is below
    // the searches, so no return may be added between the two.
    if (entered) FileEnterFolder(ctx->file, saved);
    if (PathFileExists(given, kFileKindAnyName)) {
        FileName parsed;
        if (FileNameParse(given, &parsed, kFileKindAnyName)) FileNameGetPath(&parsed, found);
    } else {
        // Only the last part of the name is looked for elsewhere: for "old/data/roads.dat" the
        // searches below try roads.dat. A name that ends in a slash has no last part and is not
        // searched for.
        const char* slash = std::strrchr(given, '/');
        const char* last = slash ? slash + 1 : given;
        bool located = false;
        if (ctx->file > 0 && *last) {
            char beside[kPathSize];
            FileGetFolder(ctx->file, beside);
            std::size_t n = std::strlen(beside);
            // The 2 leaves room for a slash and the terminator. A combined path that would not fit
            // is passed over and the search path is tried next.
            if (n + std::strlen(last) + 2 <= sizeof beside) {
                if (n > 0 && beside[n - 1] != '/') std::strcat(beside, "/");
                std::strcat(beside, last);
                if (PathFileExists(beside, kFileKindAnyName)) {
                    StrCopyBounded(found, beside, sizeof found);
                    located = true;
                }
            }
        }
        if (!located && *last) {
            SearchPathRec* search = SearchPathLoad();
            char onPath[kPathSize];
            if (search && SearchPathFind(search, last, 0, onPath, sizeof onPath))
                StrCopyBounded(found, onPath, sizeof found);
            if (search) SearchPathFree(search);
        }
    }
    if (entered) FileLeaveFolder(saved);
    MemHandle h = nullptr;
    void* p = nullptr;
    std::size_t n = std::strlen(found) + 1;
    if (!AllocHandle(n, &h, &p)) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    std::memcpy(p, found, n);
    // The earlier name is freed only after the new one has been filled, so a failed allocation
    // leaves it in place.
    FreeHandle(&ctx->dataFileName);
    ctx->dataFileName = h;
    return 1;
}

Flag16 TableDefinitionBindIndex(TableDefinitionContext* ctx, ColumnDesc* c, int k, int unique) {
    if (!ctx->table->indexFile) {
        // With no index file the table can still be opened: the column stays without an index, and
        // quietIndex leaves out the warning.
        if (!ctx->quietIndex) {
            char text[512];
            TableFormatMessage(text, sizeof text, kMsgNoIndexFile, c->name, ctx->table->alias);
            ShowWarningBox(text);
        }
        return 1;
    }
    // Zeroed, so that a column whose definition fails part way holds no stray pointers when its
    // key is freed.
    auto* column = static_cast<IndexColumn*>(std::calloc(1, sizeof(IndexColumn)));
    char tree[16];
    // The tree is named by its number written as text, so Index 3 asks for "3".
    std::snprintf(tree, sizeof tree, "%d", k);
    if (!column || !IndexColumnDefine(tree, ctx->table->indexFile, column, c->cell.type, c->width, unique)) {
        if (column) {
            IndexColumnKeyFree(column);
            std::free(column);
        }
        ReportError(kSevError, kMsgIndexBind, c->name);
        return 0;
    }
    // The column owns the index from here; FieldsClause frees it with the matching calls if a
    // later field fails.
    c->index = column;
    return 1;
}

// Takes over the tree and frees the one held before, so the tree passed in must not be the one the
// context already has.
void TableDefinitionTakeMetadata(TableDefinitionContext* ctx, MetadataNode* tree) {
    if (ctx->metadataTree) MetadataFree(static_cast<TableMetadataTree*>(ctx->metadataTree));
    ctx->metadataTree = tree;
    ctx->metadataWritable = MetadataIsReadOnly(tree) ? 0 : 1;
    ctx->seamless = MetadataIsSeamless(tree);
    ctx->drillDown = MetadataIsDrilldown(tree);
    // A shapefile table keeps its cache setting, coordinate system and default styles here.
    if (ctx->shapefileRecord) {
        auto* spec = static_cast<ShapefileTableSpec*>(ctx->shapefileRecord);
        spec->persistentCache = ShapefilePersistentCache(tree);
        // A system named in the Type clause wins; the metadata is asked only when there was none.
        if (!spec->coordSysSet && ShapefileCoordSys(tree, &spec->coordSys)) spec->coordSysSet = 1;
        ShapefileDefaultStyles(tree, &spec->styles, &spec->styleFlags);
    }
    // A WFS table's Type clause reads no system of its own, so this is where it gets one. No cache
    // setting is taken for it.
    if (ctx->wfsRecord) {
        auto* spec = static_cast<ShapefileTableSpec*>(ctx->wfsRecord);
        if (!spec->coordSysSet && ShapefileCoordSys(tree, &spec->coordSys)) spec->coordSysSet = 1;
        ShapefileDefaultStyles(tree, &spec->styles, &spec->styleFlags);
    }
}
