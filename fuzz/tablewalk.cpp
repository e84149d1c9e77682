/*
 * Builds a set of small template tables by running statements, then lets an input stand in for one
 * of their files and reads the resulting table through. FuzzMakeTableTemplates has to come first,
 * as it fills the folder that gTemplates names. For each input, FuzzTableInput copies that folder,
 * overwrites one file, opens the definition and, if it opens, hands the table to FuzzWalkTable,
 * which goes through rows, objects and indexes up to a limit. Open tables and queued errors are
 * state shared by the process, so both are cleared between inputs.
 */
#include "fuzz/tablewalk.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "geometry/mapobject.h"
#include "kestrel/runstate.h"
#include "tables/colindex.h"
#include "tables/idfile.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"

// Replaces any earlier content. A size of zero leaves an empty file and never touches data, which
// may then be null.
void FuzzWriteFile(const std::string& path, const void* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A file that cannot be opened reads as an empty string, with no error raised.
std::string FuzzReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Copies the regular files directly inside from and leaves subfolders out. The folder to must
// exist already: a failed copy only sets ec, and the loop goes on.
void FuzzCopyFolder(const std::string& from, const std::string& to) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
        if (!entry.is_regular_file()) continue;
        std::filesystem::copy_file(entry.path(), to + "/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

// Takes the head of a list afresh each round, so no pointer to a closed table is kept. The bound
// of 64 ends the loop even if a table stays on its list.
void FuzzCloseTables() {
    for (int guard = 0; guard < 64; ++guard) {
        TableRec* t = TableUserListFirst();
        if (!t) t = TablePrivateListFirst();
        if (!t) break;
        CloseTableRec(t, 1);
    }
}

void FuzzEndInput() {
    static const bool verbose = getenv("ORV_FUZZ_VERBOSE") != nullptr;
    if (verbose) {
        char buf[4096] = {};
        ErrCollectText(1, buf, sizeof buf);
        if (buf[0]) std::fprintf(stderr, "errors: %s\n", buf);
    }
    // Errors are cleared after the tables are closed, so those raised by closing do not carry over
    // into the next input.
    FuzzCloseTables();
    ErrClear();
}

void FuzzRunOrDie(const char* text) {
    // Emptying the list first means the text printed on failure belongs to these statements alone.
    ErrClear();
    if (!RunStatements(text, 0, 0, nullptr)) {
        char buf[2048] = {};
        ErrCollectText(1, buf, sizeof buf);
        std::fprintf(stderr, "set-up failed: %s\n%s\n", text, buf);
        std::abort();
    }
    ErrClear();
}

namespace {

// Walks the index of each indexed column from both ends and returns the number of entries seen.
// The limit holds for each direction of each column, not for the table as a whole.
int WalkIndexes(BaseTableRec* b, int limit) {
    int total = 0;
    if (!b->indexFile || !IndexFileOpenMode(b->indexFile, 1)) return 0;
    for (int c = 0; c < b->columnCount; ++c) {
        IndexColumn* col = b->columns[c].index;
        if (!col) continue;
        IndexKey k{};
        IndexKeyInit(&k, col->key.cell.type, col->key.width);
        int n = 0;
        for (Flag16 ok = IndexFirstEntry(b->indexFile, col, &k); ok && n < limit;
             ok = IndexNextEntry(b->indexFile, col, &k))
            ++n;
        // The count restarts for the backward pass, and only that pass reaches total: an index of
        // 3 entries adds 3, not 6.
        n = 0;
        for (Flag16 ok = IndexLastEntry(b->indexFile, col, &k); ok && n < limit;
             ok = IndexPrevEntry(b->indexFile, col, &k))
            ++n;
        total += n;
        IndexKeyClear(&k);
    }
    IndexFileClose(b->indexFile);
    return total;
}

// Counts the objects a search yields, over the whole table when rect is null. The cursor is closed
// whether or not it opened.
int WalkObjects(TableRec* t, const IntRect* rect, int limit) {
    int n = 0;
    SearchCursor cursor;
    Flag16 open = rect ? SearchCursorOpenRect(&cursor, t, rect) : SearchCursorOpen(&cursor, t);
    if (open) {
        MapObject object;
        InitMapObject(&object, kObjNone);
        std::int32_t position = 0;
        for (; n < limit && SearchCursorNext(&cursor, 1, &object, &position); ++n) {
            // What the last step put into object is released, and the object set back to empty,
            // before the cursor fills it again.
            ObjFreeData(&object);
            InitMapObject(&object, kObjNone);
        }
        // Covers a last call that returned false after writing to object; otherwise the object is
        // the empty one just set up.
        ObjFreeData(&object);
    }
    SearchCursorClose(&cursor);
    return n;
}

}  // namespace

// An alias that is not found, or a table that cannot be acquired, ends the walk without a word.
// The limit applies to each part separately: the rows, the objects, the objects in the rectangle
// and the entries of each index.
void FuzzWalkTable(const char* alias, int limit) {
    TableRec* cursor = nullptr;
    TableRec* t = nullptr;
    if (!FindTableByName(alias, &cursor, &t) || !t) return;
    if (!AcquireTable(t)) return;
    int rows = 0;
    if (FetchStatementMoveTable(t, kFetchFirst, 0)) {
        for (; rows < limit && !t->endOfTable; ++rows) {
            // A table can rest on several base tables, so the current object of each is fetched
            // for every row.
            for (int i = 0; i < t->baseCount; ++i) BaseCurrentObject(t->bases[i], nullptr);
            if (!FetchStatementMoveTable(t, kFetchNext, 0)) break;
        }
    }
    FetchStatementMoveTable(t, kFetchLast, 0);
    ReleaseTable(t);
    int objects = WalkObjects(t, nullptr, limit);
    // The south-west quarter of the stored extent walks part of the R-tree.
    IntRect part{};
    BaseTableRec* b = BaseTableOf(t);
    int inRect = 0;
    if (b && MapPartExtent(&b->mapPart, &part)) {
        // The sum is taken in 64 bits because two valid coordinates can exceed 32: 1,500,000,000 +
        // 2,000,000,000 is past 2,147,483,647, while the half, 1,750,000,000, fits again.
        part.x2 = static_cast<std::int32_t>((static_cast<std::int64_t>(part.x1) + part.x2) / 2);
        part.y2 = static_cast<std::int32_t>((static_cast<std::int64_t>(part.y1) + part.y2) / 2);
        inRect = WalkObjects(t, &part, limit);
    }
    int keys = 0;
    for (int i = 0; i < t->baseCount; ++i) keys += WalkIndexes(t->bases[i], limit);
    if (getenv("ORV_FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s: %d rows, %d objects, %d in a rectangle, %d index entries\n", alias, rows,
                     objects, inRect, keys);
}

namespace {

const char* kTextDefinition =
    "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"x.txt\"\n"
    "  Type ASCII Delimiter \",\" Titles Charset \"WindowsLatin1\"\n  Fields 4\n    Name Char (20) ;\n"
    "    Pop Integer ;\n    Ratio Float ;\n    Founded Date ;\n";
// The title line matches the Titles word of the definition. The rows hold edge cases: a quoted
// comma, two empty fields and 20010230, a day no calendar has.
const char* kTextData =
    "Name,Pop,Ratio,Founded\nOxford,152000,1.5,19190101\n\"York, old\",21000,,\n"
    "Ely,0,-3.25,20010230\n";

struct Template {
    const char* name;
    const char* statements;
};

// Each shape is made in the variable o and inserted before the next overwrites it, so o must be
// declared beforehand. Pop numbers the rows 1 to 12; the last has no object and fills the
// remaining columns instead.
const char* kObjects =
    "Create Point Into Variable o (-1.2577, 51.752) Symbol (35, 255, 12)\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"point\", 1, o)\n"
    "Create Line Into Variable o (-1.30, 51.74) (-1.20, 51.77) Pen (2, 2, 16711680)\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"line\", 2, o)\n"
    "Create Pline Into Variable o 3 (-1.27, 51.74) (-1.26, 51.75) (-1.25, 51.752)\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"pline\", 3, o)\n"
    "Create Region Into Variable o 1 4 (-1.26, 51.75) (-1.25, 51.75) (-1.25, 51.76) (-1.26, 51.76) "
    "Brush (2, 65280, 16777215)\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"region\", 4, o)\n"
    "Create Rect Into Variable o (-1.262, 51.754) (-1.255, 51.758)\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"rect\", 5, o)\n"
    "Create Ellipse Into Variable o (-1.24, 51.74) (-1.22, 51.75)\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"ellipse\", 6, o)\n"
    "Create RoundRect Into Variable o (-1.26, 51.745) (-1.25, 51.748) 0.002\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"roundrect\", 7, o)\n"
    "Create Arc Into Variable o (-1.28, 51.73) (-1.26, 51.74) 0 90\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"arc\", 8, o)\n"
    "Create Text Into Variable o \"Oxford\" (-1.27, 51.745) (-1.24, 51.75)\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"text\", 9, o)\n"
    "Create Multipoint Into Variable o 3 (-1.25, 51.75) (-1.26, 51.76) (-1.24, 51.74)\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"multipoint\", 10, o)\n"
    "Create Collection Into Variable o 2 Region 1 3 (-1.30, 51.70) (-1.29, 51.70) (-1.29, 51.71) "
    "Multipoint 2 (-1.31, 51.72) (-1.32, 51.73)\n"
    "Insert Into %s (Name, Pop, Obj) Values (\"collection\", 11, o)\n"
    "Insert Into %s (Name, Pop, Small, Ratio, Amount, Founded, Capital) "
    "Values (\"no object\", 12, -3, 2.5, 1234.56, \"20260614\", \"T\")\n";

// Puts alias in place of every %s, however many there are, and copies any other percent sign as it
// stands.
std::string Expand(const char* pattern, const char* alias) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += alias;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string gTemplates;

}  // namespace

// Runs once per process, with gTemplates as the mark. The folder should be an absolute path: the
// code moves into it and afterwards still builds paths from gTemplates, which a relative name
// would resolve in the wrong place.
void FuzzMakeTableTemplates(const std::string& folder) {
    if (!gTemplates.empty()) return;
    gTemplates = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    char saved[4096] = {};
    if (!getcwd(saved, sizeof saved) || chdir(gTemplates.c_str()) != 0) std::abort();
    const char* columns =
        "(Name Char(16), Pop Integer, Small SmallInt, Ratio Float, Amount Decimal(8, 2), Founded Date, "
        "Capital Logical)";
    // One variable o serves the statements of both tables and is removed after the loop.
    FuzzRunOrDie("Set CoordSys Earth Projection 1, 104\nDim o As Object\n");
    // T is made as a native table and D as a dBASE one, from the same columns and objects; only T
    // gets a second index, on Pop.
    for (const char* alias : {"T", "D"}) {
        std::string s = std::string("Create Table ") + alias + " " + columns + " File \"" +
                        (alias[0] == 'T' ? "t.tab\"" : "d.tab\" Type DBF") + "\n";
        s += std::string("Create Map For ") + alias + " CoordSys Earth Projection 1, 104\n";
        FuzzRunOrDie(s.c_str());
        FuzzRunOrDie(Expand(kObjects, alias).c_str());
        s = std::string("Commit Table ") + alias + "\nCreate Index On " + alias + " (Name)\n";
        if (alias[0] == 'T') s += "Create Index On T (Pop)\n";
        s += std::string("Close Table ") + alias + "\n";
        FuzzRunOrDie(s.c_str());
    }
    FuzzWriteFile(gTemplates + "/x.tab", kTextDefinition, std::strlen(kTextDefinition));
    FuzzWriteFile(gTemplates + "/x.txt", kTextData, std::strlen(kTextData));
    FuzzRunOrDie("Undim o\n");
    FuzzEndInput();
    if (chdir(saved) != 0) std::abort();
}

// Finds a template whatever the case of its name on disk, so "t" and "tab" match T.TAB as well as
// t.tab. The path comes back as spelled on disk, or empty if there is no match.
std::string FuzzTemplateFile(const char* table, const char* ext) {
    std::string want = std::string(table) + "." + ext;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(gTemplates, ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() == want.size() && strcasecmp(name.c_str(), want.c_str()) == 0)
            return entry.path().string();
    }
    return {};
}

// Returns whether the table opened. The run folder must exist, and every open table is closed at
// the end, not just this one.
bool FuzzTableInput(const std::string& run, const char* table, const char* ext, const std::uint8_t* data,
                    std::size_t size) {
    FuzzCopyFolder(gTemplates, run);
    std::string target = FuzzTemplateFile(table, ext);
    // The spelling found on disk is kept, so the input replaces the copied file instead of landing
    // beside it under another case. With "x" and "txt" the input becomes x.txt, and the untouched
    // x.tab is what gets opened.
    std::string name =
        target.empty() ? std::string(table) + "." + ext : std::filesystem::path(target).filename().string();
    FuzzWriteFile(run + "/" + name, data, size);
    std::string tab = FuzzTemplateFile(table, "tab");
    tab = run + "/" + std::filesystem::path(tab).filename().string();
    ErrClear();
    bool opened = OpenTableDefinition({.path = tab.c_str(), .alias = "F", .readOnly = 1}) != 0;
    if (opened)
        FuzzWalkTable("F", 2000);
    else if (getenv("ORV_FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s does not open\n", tab.c_str());
    FuzzCloseTables();
    return opened;
}
