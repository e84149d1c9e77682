// The projection list file and the numeric parameter list parser.
#include "coordsys/prjlist.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/datumgrid.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/support.h"
#include "geometry/rect.h"
#include "res/msgids.h"

namespace {

constexpr FileKind kFileKindProjectionList = 34;
constexpr int kListFolderSlot = 6;

void Trim(std::string* s) {
    std::size_t b = 0, e = s->size();
    while (b < e && std::isspace(static_cast<unsigned char>((*s)[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>((*s)[e - 1]))) --e;
    *s = s->substr(b, e - b);
}

// Accepts the text only when all of it is one finite number, so "12abc", an empty string and "inf"
// fail. from_chars ignores the locale, and it takes no leading plus, which is why that is stepped
// over first.
bool ParseDouble(const std::string& s, double* out) {
    const char* b = s.c_str();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, *out);
    return r.ec == std::errc() && r.ptr == e && b != e && std::isfinite(*out);
}

void CopyCellText(CSysListCell* cell, const char* text) {
    std::snprintf(cell->text, sizeof cell->text, "%s", text);
}

// A column outside the row gives a shared empty cell instead of a null pointer, so callers can
// read the kind and text of the result without a check. Column 0 counts as outside, because the
// name is not held in a cell.
const CSysListCell* CellAt(const CSysListRow* row, int column) {
    static const CSysListCell kEmpty{kListCellEmpty, 0.0, ""};
    if (column < 1 || column >= row->count || column >= kCSysListColumns) return &kEmpty;
    return &row->cells[column];
}

// A numeric cell; reports that the value is missing when it is not a number.
bool NumberAt(const CSysListRow* row, int column, double* out, bool report) {
    const CSysListCell* c = CellAt(row, column);
    if (c->kind != kListCellNumber) {
        if (report) {
            char where[16];
            std::snprintf(where, sizeof where, "%d", column);
            ReportError(kSevError, kMsgMissingValue, where, c->text);
        }
        return false;
    }
    *out = c->number;
    return true;
}

// Takes a number only if it is whole and fits 32 bits: 7.5 is refused, not cut to 7. The range is
// tested before the cast, as converting a double that does not fit is undefined. Nothing is
// reported here, so the caller picks the message.
bool IntAt(const CSysListRow* row, int column, long* out) {
    double v;
    const CSysListCell* c = CellAt(row, column);
    if (c->kind != kListCellNumber) return false;
    v = c->number;
    if (v != std::trunc(v) || v < -2147483648.0 || v > 2147483647.0) return false;
    *out = static_cast<long>(v);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows

void CSysListRowClear(CSysListRow* row) {
    std::memset(row, 0, sizeof *row);
}

void CSysListRowSetNumber(CSysListRow* row, int column, double value) {
    if (column < 0 || column >= kCSysListColumns) return;
    CSysListCell* c = &row->cells[column];
    c->kind = kListCellNumber;
    c->number = value;
    // Numbers carry text as well, because the error reports quote the cell's text.
    std::snprintf(c->text, sizeof c->text, "%.14g", value);
    if (row->count < column + 1) row->count = column + 1;
}

void CSysListRowSetText(CSysListRow* row, int column, const char* text) {
    if (column < 0 || column >= kCSysListColumns) return;
    CSysListCell* c = &row->cells[column];
    c->kind = kListCellText;
    c->number = 0.0;
    CopyCellText(c, text);
    if (row->count < column + 1) row->count = column + 1;
}

// Splits in one pass, then classifies the fields. The line "A, B",8,"7" gives the name A, B, the
// number 8 in cell 1 and the text 7 in cell 2, with a count of 3.
void CSysListRowFromLine(const char* line, CSysListRow* row) {
    CSysListRowClear(row);
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    std::string cur;
    bool inQuote = false, wasQuoted = false;
    for (const char* p = line; *p && *p != '\n' && *p != '\r'; ++p) {
        const char ch = *p;
        if (inQuote) {
            // A doubled quote inside quotes stands for one quote character; the second is skipped
            // so that it does not end the quoted part.
            if (ch == '"' && p[1] == '"') {
                cur += '"';
                ++p;
            } else if (ch == '"') {
                inQuote = false;
            } else {
                cur += ch;
            }
        } else if (ch == '"') {
            inQuote = true;
            wasQuoted = true;
        } else if (ch == ',') {
            fields.push_back(cur);
            quoted.push_back(wasQuoted);
            cur.clear();
            wasQuoted = false;
        } else {
            cur += ch;
        }
    }
    fields.push_back(cur);
    quoted.push_back(wasQuoted);
    // Fields beyond the fixed number of columns are dropped without a report.
    const int n = static_cast<int>(fields.size()) < kCSysListColumns ? static_cast<int>(fields.size())
                                                                     : kCSysListColumns;
    for (int i = 0; i < n; ++i) {
        std::string f = fields[i];
        if (!quoted[i]) Trim(&f);
        if (i == 0) {
            std::snprintf(row->name, sizeof row->name, "%s", f.c_str());
            continue;
        }
        double v;
        // Quotes force text, even around digits, and an empty quoted cell is still text. Only an
        // unquoted blank field stays empty, and only such cells are trimmed from the end of the
        // row.
        if (!quoted[i] && ParseDouble(f, &v)) {
            row->cells[i].kind = kListCellNumber;
            row->cells[i].number = v;
        } else if (!f.empty() || quoted[i]) {
            row->cells[i].kind = kListCellText;
        }
        CopyCellText(&row->cells[i], f.c_str());
    }
    row->count = n;
    // Trailing empty cells are not part of the entry.
    while (row->count > 1 && row->cells[row->count - 1].kind == kListCellEmpty) --row->count;
}

// ---------------------------------------------------------------------------
// Parser

Flag16 CSysListParseUnits(const CSysListCell* cell, std::int16_t* units) {
    // Units may be written as a short name or as a whole numeric code. Both routes end in the same
    // test, so an angular unit is refused either way, and -1 stands for anything unreadable.
    std::int16_t u = -1;
    if (cell->kind == kListCellText) {
        if (!UnitParseShortName(cell->text, &u)) u = -1;
    } else if (cell->kind == kListCellNumber) {
        if (cell->number == std::trunc(cell->number) && cell->number >= 0 && cell->number < kUnitCount)
            u = static_cast<std::int16_t>(cell->number);
    }
    if (u < 0 || !UnitIsLinear(u)) {
        ReportError(kSevError, kMsgUnitNotDistance, cell->text);
        return 0;
    }
    *units = u;
    return 1;
}

// Reads a datum spelled out in the row: the ellipsoid at column 3, the shifts from column 4 on.
// The record is built locally and copied to params only when every cell was read, so a failure
// leaves the caller's datum alone.
Flag16 CSysListParseDatum(const CSysListRow* row, ProjParams* params, int datumNumber) {
    long ell;
    if (!IntAt(row, 3, &ell) || !EllipsoidIsValid(static_cast<int>(ell))) {
        ReportError(kSevError, kMsgBadEllipsoid, CellAt(row, 3)->text);
        return 0;
    }
    DatumRec d;
    DatumRecordClear(&d);
    d.ellipsoid = static_cast<std::uint8_t>(ell);
    double* fields[8] = {&d.dX, &d.dY, &d.dZ, &d.rX, &d.rY, &d.rZ, &d.scale, &d.primeMeridian};
    // 9999 carries all eight fields; otherwise only the three shifts are read and the rest stay as
    // DatumRecordClear left them.
    const int n = datumNumber == 9999 ? 8 : 3;
    for (int i = 0; i < n; ++i)
        if (!NumberAt(row, 4 + i, fields[i], true)) return 0;
    params->datum = d;
    return 1;
}

namespace {

// Datum number at column 2; fills the block's datum and gives the next column.
bool ParseDatumCells(const CSysListRow* row, ProjParams* params, int* next) {
    long number;
    if (!IntAt(row, 2, &number) || !DatumNumberIsValid(static_cast<int>(number))) {
        ReportError(kSevError, kMsgBadDatum, CellAt(row, 2)->text);
        return false;
    }
    // These two numbers mean that the datum follows in the row, from column 4. Three values end at
    // column 6 and eight at column 11, hence 7 and 12 as the next column. Any other number is
    // looked up and takes column 2 alone.
    if (number == 999 || number == 9999) {
        if (!CSysListParseDatum(row, params, static_cast<int>(number))) return false;
        *next = number == 999 ? 7 : 12;
    } else {
        DatumLookup(static_cast<int>(number), &params->datum);
        *next = 3;
    }
    return true;
}

}  // namespace

// Walks the row from left to right with col as the cursor: type code, then units alone for type 0,
// or datum, units and projection parameters for the others, then the optional affine and bounds.
// Type 1 stops after the datum. Each part starts where the one before it ended, so the order of
// the blocks is the format itself.
Flag16 CSysListParseEntry(const CSysListRow* row, std::int16_t* type, ProjParams* params, DRect* bounds,
                          Flag16* hasBounds, int* nextColumn) {
    int col = 1;
    auto fail = [&](int at) {
        if (nextColumn) *nextColumn = at;
        return static_cast<Flag16>(0);
    };
    if (hasBounds) *hasBounds = 0;
    // Everything is collected here and handed over at the end, so a failed parse leaves type,
    // params and bounds untouched. Only hasBounds, already zeroed, and nextColumn change on
    // failure.
    ProjParams p;
    CSysParamsClear(&p);
    long code;
    if (!IntAt(row, 1, &code) || code < -32768 || code > 32767) {
        ReportError(kSevError, kMsgBadProjType, CellAt(row, 1)->text);
        return fail(1);
    }
    bool withBounds = false;
    // The code packs two flags on top of the type: 2000 for bounds and 1000 for an affine. 3008
    // becomes 1008 with bounds, then 8 with an affine. The 2000 must come off first, or 2008 would
    // be taken as an affine code.
    if (code >= 2000) {
        code -= 2000;
        withBounds = true;
    }
    if (code >= 1000) {
        code -= 1000;
        p.affineFlags |= 1;
    }
    if (!ProjTypeIsValid(static_cast<int>(code))) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%ld", code);
        ReportError(kSevError, kMsgBadProjType, buf);
        return fail(1);
    }
    const std::int16_t t = static_cast<std::int16_t>(code);
    if (t == 0) {
        std::int16_t units;
        if (!CSysListParseUnits(CellAt(row, 2), &units)) return fail(2);
        // The affine bit is already set at this point, so it is carried across the call that fills
        // the block.
        const std::uint8_t flags = p.affineFlags;
        CSysParamsSetNonEarth(&p, 1, 1, units, 1);
        p.affineFlags = flags;
        col = 3;
    } else {
        if (t == 1) {
            // Here too the defaults must not lose the affine bit taken from the type code.
            const std::uint8_t flags = p.affineFlags;
            CSysParamsDefault(&p);
            p.affineFlags = flags;
        }
        if (!ParseDatumCells(row, &p, &col)) return fail(2);
        if (t >= 2) {
            std::int16_t units;
            if (!CSysListParseUnits(CellAt(row, col), &units)) return fail(col);
            p.units = units;
            ++col;
            const int count = ProjParamCount(t);
            for (int i = 0; i < count; ++i, ++col)
                if (!NumberAt(row, col, &p.params[i], true)) return fail(col);
        }
    }
    if (p.affineFlags & 1) {
        std::int16_t units;
        if (!CSysListParseUnits(CellAt(row, col), &units)) return fail(col);
        p.affineUnits = units;
        ++col;
        // Coefficients may be left out: the first cell that is not a number ends the loop without
        // a report, and the remaining ones keep their present values. The cursor then stays on
        // that cell, which is where bounds would begin.
        for (int i = 0; i < 6; ++i, ++col)
            if (!NumberAt(row, col, &p.affine[i], false)) break;
        // The inverse is stored beside the matrix, so a matrix that cannot be inverted fails the
        // entry.
        if (!AffineInvert(p.affine, p.affineInv)) {
            ReportError(kSevError, kMsgSingularAffine);
            return fail(col);
        }
    }
    DRect b{0, 0, 0, 0};
    if (withBounds) {
        double v[4];
        for (int i = 0; i < 4; ++i, ++col)
            if (!NumberAt(row, col, &v[i], true)) return fail(col);
        // The two corners may come in either order: 10, 5, 0, 20 gives x from 0 to 10 and y from 5
        // to 20.
        b = {std::fmin(v[0], v[2]), std::fmin(v[1], v[3]), std::fmax(v[0], v[2]), std::fmax(v[1], v[3])};
    }
    *type = t;
    *params = p;
    if (withBounds && bounds) *bounds = b;
    if (hasBounds) *hasBounds = withBounds ? 1 : 0;
    // The first column not consumed, from which a caller can read on; on failure it is the column
    // where parsing stopped.
    if (nextColumn) *nextColumn = col;
    return 1;
}

// ---------------------------------------------------------------------------
// The list file

struct CSysList {
    std::vector<std::string> lines;
    // Parsed form of lines[current]. LoadRow keeps the two in step, so the row should be read only
    // after a successful LoadRow.
    CSysListRow row;
    // Index of the line held in row, -1 while none has been parsed.
    int current = -1;
};

namespace {

// Reads a whole text file through the file layer, split into lines.
bool ReadLines(const char* path, std::vector<std::string>* lines) {
    FileHandle h = FileNewHandle(path, kFileKindAnyName, 0);
    if (h < kFileHandleBase) return false;
    bool ok = false;
    if (FileOpen(h, kFileAccessRead, nullptr) > 0) {
        const std::int32_t length = FileGetLength(h);
        std::string data;
        if (length >= 0) {
            data.resize(static_cast<std::size_t>(length));
            // An empty file counts as read and gives a list with no entries; a short read or a
            // negative length is a failure.
            ok = length == 0 || (FileSeek(h, 0, SEEK_SET) == 0 && FileRead(h, data.data(), length) == length);
        }
        FileClose(h);
        if (ok) {
            std::size_t start = 0;
            while (start < data.size()) {
                // CR, LF and the CR LF pair each end one line. Blank lines are kept, so entry
                // numbers match line positions in the file, and a line end at the close of the
                // data adds no further entry.
                std::size_t end = data.find_first_of("\r\n", start);
                if (end == std::string::npos) end = data.size();
                lines->push_back(data.substr(start, end - start));
                if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n')
                    ++end;
                start = end + 1;
            }
        } else {
            ReportError(kSevError, kMsgListUnreadable, path);
        }
    }
    FileRelease(h);
    return ok;
}

// Parses line n into the shared row unless it is already there, so asking for the name, code and
// parameters of one entry splits the line once. The row is overwritten by the next entry, which
// means pointers into it do not outlast another call.
bool LoadRow(CSysList* list, int n) {
    if (n < 0 || n >= static_cast<int>(list->lines.size())) return false;
    if (n != list->current) {
        CSysListRowFromLine(list->lines[n].c_str(), &list->row);
        list->current = n;
    }
    return true;
}

}  // namespace

Flag16 CSysListOpenFile(const char* path, CSysList** list) {
    *list = nullptr;
    CSysList* l = new (std::nothrow) CSysList;
    if (l == nullptr) return 0;
    if (!ReadLines(path, &l->lines)) {
        delete l;
        return 0;
    }
    *list = l;
    return 1;
}

Flag16 CSysListOpen(CSysList** list) {
    *list = nullptr;
    std::string base = ResStringExists(kStrProgramBaseName) ? LoadResString(kStrProgramBaseName) : "orvane";
    std::string lower = base;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Spellings in order of preference, which matter where file names are case-sensitive.
    const std::string names[3] = {base + ".prj", lower + ".prj", base + ".PRJ"};
    char path[kPathSize];
    bool found = false;
    for (const std::string& name : names)
        if (CSysFindSupportFile(name.c_str(), path, sizeof path)) {
            found = true;
            break;
        }
    if (!found) {
        // Not among the support files: the user may locate it.
        StrCopyBounded(path, names[0].c_str(), sizeof path);
        if (!FindSupportFile(path, kFileKindProjectionList, 1)) return 0;
    }
    char folder[kPathSize];
    StrCopyBounded(folder, path, sizeof folder);
    // Cuts just after the last slash, keeping it, so that the slot holds the folder the list came
    // from.
    if (char* slash = std::strrchr(folder, '/')) slash[1] = 0;
    FolderSetForSlot(kListFolderSlot, folder);
    return CSysListOpenFile(path, list);
}

void CSysListClose(CSysList* list) {
    delete list;
}

int CSysListCount(const CSysList* list) {
    return list ? static_cast<int>(list->lines.size()) : 0;
}

// Gives the name up to the \p marker: Some System\p1234 reads as Some System, and
// CSysListEntryCode returns the 1234. The buffer is emptied first, so it holds a valid string even
// when the line does not exist.
Flag16 CSysListEntryName(CSysList* list, int n, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = 0;
    if (!LoadRow(list, n)) return 0;
    std::string name = list->row.name;
    const std::size_t cut = name.find("\\p");
    if (cut != std::string::npos) name.resize(cut);
    StrCopyBounded(buffer, name.c_str(), size);
    return 1;
}

Flag16 CSysListEntryCode(CSysList* list, int n, std::int32_t* code) {
    if (!LoadRow(list, n)) return 0;
    const char* p = std::strstr(list->row.name, "\\p");
    if (p == nullptr) return 0;
    p += 2;
    std::int32_t v = 0;
    auto r = std::from_chars(p, p + std::strlen(p), v);
    // Fails when no digits follow the marker or the value overflows 32 bits. Text after the digits
    // is ignored.
    if (r.ec != std::errc() || r.ptr == p) return 0;
    *code = v;
    return 1;
}

Flag16 CSysListReadEntry(CSysList* list, int n, std::int16_t* type, ProjParams* params, DRect* bounds,
                         Flag16* hasBounds) {
    if (!LoadRow(list, n)) return 0;
    return CSysListParseEntry(&list->row, type, params, bounds, hasBounds, nullptr);
}

// Returns the name of the first entry whose type and parameters equal those of rec; later
// duplicates are not looked at. Bounds play no part, as the parser is given nowhere to put them.
Flag16 CSysListFindNameIn(CSysList* list, const CoordSysRec* rec, char* buffer, std::size_t size) {
    const int count = CSysListCount(list);
    for (int n = 0; n < count; ++n) {
        if (!LoadRow(list, n)) continue;
        const char* name = list->row.name;
        // Nameless lines and those starting with a dash are passed over before parsing, so they
        // raise no reports.
        if (name[0] == 0 || name[0] == '-') continue;
        std::int16_t type;
        ProjParams params;
        // The count taken before the parse shows whether this line queued a report of its own, and
        // the queue is cleared only in that case.
        const int queued = ErrCount();
        if (!CSysListParseEntry(&list->row, &type, &params, nullptr, nullptr, nullptr)) {
            // A malformed line does not stop the search.
            if (ErrCount() > queued) ErrClear();
            continue;
        }
        if (type != rec->type || !CSysParamsEqual(type, &params, rec->type, &rec->params, 0)) continue;
        return CSysListEntryName(list, n, buffer, size);
    }
    return 0;
}

// Opens and reads the list anew on each call, and may ask the user to locate it. For several
// lookups, open the list once and use CSysListFindNameIn.
Flag16 CSysListFindName(const CoordSysRec* rec, char* buffer, std::size_t size) {
    CSysList* list;
    if (!CSysListOpen(&list)) return 0;
    const Flag16 found = CSysListFindNameIn(list, rec, buffer, size);
    CSysListClose(list);
    return found;
}
