// The compiled program loader: the file's tables are checked against its size
// before any of them is used, so a damaged or cut-short file is refused whole.
#include <cstring>
#include <new>

#include "coordsys/sessioncs.h"
#include "core/charset.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/dde.h"
#include "kestrel/hooks.h"
#include "kestrel/lexer.h"
#include "kestrel/menustmt.h"
#include "kestrel/paddefs.h"
#include "kestrel/program.h"
#include "res/msgids.h"

namespace {

// Structures nest at most this deep; the ones being loaded, outermost first.
constexpr int kMaxStructureNesting = 256;
// Indices of the structures whose members are being built, shared by the recursive calls of
// LoadStructureCells. Entries below gLoadingCount are live and the rest are stale.
int gLoading[kMaxStructureNesting];
int gLoadingCount = 0;

// Bounds-checked little-endian reads of the held file bytes.
struct Bytes {
    // Held by reference, so when the caller shrinks the vector, an existing reader checks against
    // the new size at once.
    const std::vector<std::uint8_t>& b;
    // Compares by subtraction so that a huge offset or length from the file can't wrap the sum.
    // With 100 bytes, at 90 and n 20, it tests 20 <= 10 and refuses. A zero-length read at the
    // very end passes.
    bool ok(std::uint64_t at, std::uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
    bool u8(std::uint64_t at, std::uint8_t* v) const {
        if (!ok(at, 1)) return false;
        *v = b[at];
        return true;
    }
    bool u16(std::uint64_t at, std::uint16_t* v) const {
        if (!ok(at, 2)) return false;
        *v = static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
        return true;
    }
    bool u32(std::uint64_t at, std::uint32_t* v) const {
        if (!ok(at, 4)) return false;
        *v = static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
             (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
        return true;
    }
    // A name with a one-byte length; advances `at`.
    bool name(std::uint64_t* at, std::string* out) const {
        // The length byte is checked first, then the text it announces. On failure neither `at`
        // nor `out` is changed; a length of 0 gives an empty name and moves `at` by one.
        std::uint8_t n = 0;
        if (!u8(*at, &n) || !ok(*at + 1, n)) return false;
        out->assign(reinterpret_cast<const char*>(b.data() + *at + 1), n);
        *at += 1 + n;
        return true;
    }
};

// Head of the singly linked list of loaded programs, chained through KsxApp::next. AppIsLoaded and
// RunningKsx rely on it to tell which applications are compiled programs.
KsxApp* gFirst = nullptr;

void LinkApp(KsxApp* app) {
    // Walks the links rather than the nodes, so the first program and later ones are appended
    // alike and the list keeps load order.
    KsxApp** p = &gFirst;
    while (*p) p = &(*p)->next;
    *p = app;
}

// The cell is zeroed and given its type before ClearValue runs, so ClearValue works on a cell of
// that type and not on leftover bytes.
void EmptyCell(ValueCell* cell, int type) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = static_cast<std::uint8_t>(type);
    ClearValue(cell);
}

// Gives a cell that holds no other cells its starting value. The old content is overwritten
// without being freed, so the cell must own nothing on entry. Returns 0 if the text can't be
// allocated.
Flag16 InitPlainCell(ValueCell* cell, int type, int width) {
    std::memset(cell, 0, sizeof *cell);
    char* text = nullptr;
    if (type == kValString || type == kValName) {
        cell->type = static_cast<std::uint8_t>(type);
        return AllocValueString(5, cell, &text);
    }
    // A char cell is filled with blanks to its full width and records that width in `extra`. A
    // width of zero or less counts as 1.
    if (type == kValChar) {
        cell->type = kValChar;
        if (!AllocValueString(width > 0 ? width : 1, cell, &text)) return 0;
        std::memset(text, ' ', static_cast<std::size_t>(width > 0 ? width : 1));
        cell->extra = width > 0 ? width : 1;
        return 1;
    }
    EmptyCell(cell, type);
    return 1;
}

// Reports the program by file name and returns 0 in every case, so a caller can refuse with a
// single return statement. A null app or empty path is reported with an empty name.
Flag16 DamagedProgram(const KsxApp* app) {
    char name[300];
    KsxNameOnly(app && app->programPath[0] ? app->programPath : "", name, sizeof name);
    ReportError(kSevError, kMsgProgramFileBad, name);
    return 0;
}

// Initialises one element or member cell by its variable description.
Flag16 InitElement(KsxApp* app, ValueCell* cell, int type, int structIndex, int width) {
    // A structure recurses into its own member table and so may fail on damaged data as well as on
    // lack of memory. `width` plays no part there, and `structIndex` none for the other types.
    if (type == kValStruct) {
        std::memset(cell, 0, sizeof *cell);
        return LoadStructureCells(app, cell, structIndex);
    }
    return InitPlainCell(cell, type, width);
}

}  // namespace

// Keeps what follows the last slash, backslash or colon: "C:\run/calc" gives "calc", a path
// without separators is kept whole, and one ending in a separator gives an empty name.
void KsxNameOnly(const char* path, char* out, std::size_t size) {
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') start = p + 1;
    StrCopyBounded(out, start, size);
}

KsxApp* FirstLoadedApp() {
    return gFirst;
}

// Compares addresses without reading through `app`, so null simply answers 0.
Flag16 AppIsLoaded(const AppRec* app) {
    for (KsxApp* a = gFirst; a; a = a->next)
        if (a == app) return 1;
    return 0;
}

// Takes the program off the list but neither frees it nor closes its file. A program that isn't on
// the list is left as it was.
void UnlinkApp(KsxApp* app) {
    for (KsxApp** p = &gFirst; *p; p = &(*p)->next) {
        if (*p == app) {
            *p = app->next;
            app->next = nullptr;
            return;
        }
    }
}

// The downcast holds because the list contains nothing but KsxApp objects; a running application
// of another kind gives null.
KsxApp* RunningKsx() {
    AppRec* a = RunningApp();
    return a && AppIsLoaded(a) ? static_cast<KsxApp*>(a) : nullptr;
}

// ---- variables ---------------------------------------------------------------

void FreeVariableCell(ValueCell* cell) {
    if (!cell) return;
    // Arrays and structures share the VarBlock layout, so one branch releases both, recursing
    // through their cells. The loop goes by `allocated`, not `count`: a structure array of size 0
    // still owns one element.
    if (cell->type == kValArray || cell->type == kValStruct) {
        auto* block = static_cast<VarBlock*>(cell->ptr);
        if (block) {
            FreeVariableCells(block->cells, block->allocated);
            delete block;
        }
        std::memset(cell, 0, sizeof *cell);
        return;
    }
    // A reference doesn't own what it points at, so the cell is cleared and its target left alone.
    if (cell->type == kValVarRef) {
        std::memset(cell, 0, sizeof *cell);
        return;
    }
    FreeValue(cell);
}

// Releases the contents and then the array itself, so `cells` must have come from new[] and is
// gone afterwards.
void FreeVariableCells(ValueCell* cells, int count) {
    if (!cells) return;
    for (int i = 0; i < count; ++i) FreeVariableCell(&cells[i]);
    delete[] cells;
}

Flag16 LoadStructureCells(KsxApp* app, ValueCell* cell, int structureIndex) {
    // A structure holds its members by value, so none holds itself, directly
    // or through another: the structures being loaded are kept, and one met
    // again, or a nesting deeper than any program declares, is damage.
    for (int i = 0; i < gLoadingCount; ++i)
        if (gLoading[i] == structureIndex) return DamagedProgram(app);
    if (gLoadingCount >= kMaxStructureNesting) return DamagedProgram(app);
    gLoading[gLoadingCount++] = structureIndex;
    // Takes the index off the stack on each return below, including the failures. Without it one
    // refused structure would make later loads look like self-nesting.
    struct Pop {
        ~Pop() { --gLoadingCount; }
    } pop;
    Bytes in{app->bytes};
    std::uint64_t at = app->structsOffset;
    std::uint16_t members = 0;
    // Structure records vary in length, so the wanted one is found by walking from the first: a
    // two-byte member count, then that many variable records. To reach index 2 past structures of
    // 2 and 3 members, the walk skips 2 + 2 records, then 2 + 3 records.
    for (int i = 0;; ++i) {
        if (!in.u16(at, &members) || i > 65535) return DamagedProgram(app);
        if (i == structureIndex) break;
        at += 2 + static_cast<std::uint64_t>(members) * kKsxVarRecordSize;
    }
    if (structureIndex < 0) return DamagedProgram(app);
    ValueCell* cells = nullptr;
    // Recurses for members that are structures or arrays of them, while this structure's index is
    // still on the stack. The `+ 2` steps over the member count.
    if (!LoadVariableCells(app, static_cast<std::uint32_t>(at + 2), members, &cells)) return 0;
    auto* block = new (std::nothrow)
        VarBlock{cells, members, members, kValNone, static_cast<std::int16_t>(structureIndex), 0};
    if (!block) {
        // The block never came to own the cells, so they are released here.
        FreeVariableCells(cells, members);
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValStruct;
    cell->ptr = block;
    return 1;
}

// Creates an array or resizes an existing one, keeping the elements that still fit. `type`,
// `structureIndex` and `width` count only at creation; a later resize uses those stored in the
// block.
Flag16 ArraySetSize(KsxApp* app, ValueCell* cell, std::int32_t count, int type, int structureIndex,
                    int width) {
    if (count < 0) {
        ReportError(kSevError, kMsgNegativeSize);
        return 0;
    }
    auto* block = cell->type == kValArray ? static_cast<VarBlock*>(cell->ptr) : nullptr;
    if (!block) {
        block = new (std::nothrow) VarBlock{nullptr,
                                            0,
                                            0,
                                            static_cast<std::uint8_t>(type),
                                            static_cast<std::int16_t>(structureIndex),
                                            static_cast<std::int16_t>(width)};
        if (!block) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        // The block is attached before any element exists, so if a later step fails, freeing the
        // cell still releases it. A cell that wasn't an array is overwritten unfreed and must own
        // nothing.
        std::memset(cell, 0, sizeof *cell);
        cell->type = kValArray;
        cell->ptr = block;
    }
    // A structure array always keeps one element, even at size 0.
    std::int32_t want = (block->elementType == kValStruct && count == 0) ? 1 : count;
    // Shrinking a structure array from 1 to 0 wants one element still, so nothing is reallocated
    // and only `count` changes.
    if (want != block->allocated) {
        auto* cells = new (std::nothrow) ValueCell[want > 0 ? want : 1];
        if (!cells) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        std::memset(cells, 0, sizeof(ValueCell) * static_cast<std::size_t>(want > 0 ? want : 1));
        std::int32_t keep = want < block->allocated ? want : block->allocated;
        // Elements are moved by plain copy and their ownership goes with them, so the old storage
        // is deleted without freeing those kept. Going from 5 to 3 copies elements 0 to 2 and
        // frees 3 and 4; going from 2 to 4 copies both and initialises 2 and 3.
        for (std::int32_t i = 0; i < keep; ++i) cells[i] = block->cells[i];
        for (std::int32_t i = keep; i < block->allocated; ++i) FreeVariableCell(&block->cells[i]);
        delete[] block->cells;
        block->cells = cells;
        std::int32_t old = block->allocated;
        block->allocated = want;
        for (std::int32_t i = old; i < want; ++i)
            if (!InitElement(app, &cells[i], block->elementType, block->structIndex, block->width)) {
                // Elements from the failed one on are zeroed and `count` drops to those that were
                // built. `allocated` stays at `want`, so a later free passes over the zeroed cells
                // too.
                for (std::int32_t j = i; j < want; ++j) std::memset(&cells[j], 0, sizeof cells[j]);
                block->count = i;
                return 0;
            }
    }
    block->count = count;
    return 1;
}

// Builds `count` cells from consecutive variable records. On success the caller owns the array and
// releases it with FreeVariableCells; on failure, or for a count of zero, `*out` stays null.
Flag16 LoadVariableCells(KsxApp* app, std::uint32_t tableOffset, int count, ValueCell** out) {
    *out = nullptr;
    if (count <= 0) return 1;
    Bytes in{app->bytes};
    // The whole table is checked before allocating, so a false count can't cause a large
    // allocation and the field reads below need no checks of their own.
    if (!in.ok(tableOffset, static_cast<std::uint64_t>(count) * kKsxVarRecordSize))
        return DamagedProgram(app);
    auto* cells = new (std::nothrow) ValueCell[count];
    if (!cells) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    // Zeroed up front because a failure part way frees all `count` cells, including those not
    // reached yet.
    std::memset(cells, 0, sizeof(ValueCell) * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::uint64_t at = tableOffset + static_cast<std::uint64_t>(i) * kKsxVarRecordSize;
        std::uint8_t type = 0, byRef = 0;
        std::uint16_t size = 0, sindex = 0, width = 0;
        in.u8(at, &type);
        in.u8(at + 1, &byRef);
        in.u16(at + 2, &size);
        in.u16(at + 4, &sindex);
        in.u16(at + 6, &width);
        // Read as signed: 0xFFFF becomes -1 and marks a plain variable, 0 or more is an array
        // size, and any other negative value is damage.
        auto arraySize = static_cast<std::int16_t>(size);
        Flag16 ok = 1;
        if (byRef == 1) {
            // A by-reference variable gets no storage here, and its size, structure index and
            // width are ignored.
            cells[i].type = kValVarRef;
        } else if (arraySize != -1) {
            ok = arraySize >= 0 ? ArraySetSize(app, &cells[i], arraySize, type, sindex, width)
                                : DamagedProgram(app);
        } else if (type == kValStruct) {
            ok = LoadStructureCells(app, &cells[i], sindex);
        } else {
            ok = InitPlainCell(&cells[i], type, width);
        }
        if (!ok) {
            FreeVariableCells(cells, count);
            return 0;
        }
    }
    *out = cells;
    return 1;
}

// ---- loading ----------------------------------------------------------------

namespace {

// Reads the flat name list of one module into `out` (each name with its length byte).
void ReadModuleNames(KsxApp* app, int module, std::vector<std::uint8_t>* out) {
    // Problems aren't reported here: an unreadable or absent list leaves `out` empty, or holding
    // the names read before the break.
    Bytes in{app->bytes};
    out->clear();
    std::uint64_t at = app->names[3];
    if (!at) return;
    std::uint32_t count = 255;
    // From version 300 the lists form a chain: offset of the next list, name count, then the names
    // at +8. Earlier versions have one list, for module 0, with up to 255 names.
    if (app->version >= 300) {
        std::uint32_t link = app->names[3];
        for (int m = 0;; ++m) {
            std::uint32_t next = 0;
            if (!in.u32(link, &next) || !in.u32(link + 4, &count)) return;
            if (m == module) break;
            // A next offset of 0 ends the chain, and the limit on `m` stops one that loops back on
            // itself.
            if (!next || m > 4096) return;
            link = next;
        }
        at = link + 8;
    } else if (module != 0) {
        return;
    }
    for (std::uint32_t i = 0; i < count && i < 4096; ++i) {
        std::string name;
        std::uint64_t before = at;
        // An empty name ends the list early, even if the count promised more.
        if (!in.name(&at, &name) || name.empty()) break;
        out->insert(out->end(), app->bytes.begin() + static_cast<std::ptrdiff_t>(before),
                    app->bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

Flag16 ReadLibraries(KsxApp* app) {
    Bytes in{app->bytes};
    std::uint64_t at = app->libsOffset;
    char folder[kPathSize];
    StrCopyBounded(folder, app->programPath, sizeof folder);
    // Cuts the program path after its last slash, leaving the folder that relative library paths
    // are joined to.
    char* slash = std::strrchr(folder, '/');
    if (slash)
        slash[1] = '\0';
    else
        folder[0] = '\0';
    for (int i = 0; i < app->libCount; ++i) {
        std::uint16_t n = 0;
        DeclaredLibrary lib{};
        at += 0;
        if (!in.u16(at, &n)) return DamagedProgram(app);
        at += 2;
        if (!in.name(&at, &lib.path)) return DamagedProgram(app);
        for (int f = 0; f < n; ++f) {
            std::string fn;
            if (!in.name(&at, &fn)) return DamagedProgram(app);
            // Longer function names are cut to 31 characters; `at` has already passed the full
            // name, so the next read stays aligned.
            if (fn.size() > 31) fn.resize(31);
            lib.functions.push_back(fn);
        }
        for (char& c : lib.path)
            if (c == '\\') c = '/';
        // Must follow the slash conversion. "lib\calc" becomes "lib/calc" and is placed under the
        // program's folder, while a bare "calc" or a path starting with a slash is kept as it is.
        if (lib.path.find('/') != std::string::npos && lib.path[0] != '/') lib.path = folder + lib.path;
        app->libraries.push_back(lib);
    }
    return 1;
}

Flag16 ReadProcedures(KsxApp* app) {
    Bytes in{app->bytes};
    std::uint64_t at = app->procsOffset;
    for (int i = 0; i < app->procCount; ++i) {
        std::uint32_t offset = 0;
        std::string name;
        if (!in.u32(at, &offset)) return DamagedProgram(app);
        at += 4;
        if (!in.name(&at, &name)) return DamagedProgram(app);
        // Checked for all procedures, not just handlers, so one bad offset refuses the program.
        if (!in.ok(offset, kKsxProcHeaderSize)) return DamagedProgram(app);
        int index = -1;
        // Names that aren't handlers are passed over. If a handler name occurs twice, the later
        // entry wins.
        if (HandlerNameIndex(name.c_str(), &index) && index >= 0 && index < kKsxHandlerCount) {
            app->handlerOffset[index] = offset;
            app->handlerEnabled[index] = 1;
        }
    }
    return 1;
}

// A program with a tool handler gets a tool button on the standard pad: a
// separator and the tool, whose command runs the handler.
Flag16 AddToolButton(KsxApp* app) {
    // Needs the handler offsets, so it must run after ReadProcedures.
    int command = 0;
    if (!RegisterAppCommandId(app, app->handlerOffset[kHandlerSlotTool], &command)) return 0;
    const KestrelHooks* h = KestrelGetHooks();
    // Without a pad hook there is no pad to alter, which counts as success.
    if (!h->padAlter) return 1;
    PadSettings settings;
    settings.changes = kPadChangeAdd;
    ButtonDef separator;
    separator.kind = kButtonSeparator;
    separator.owner = app;
    ButtonDef tool;
    tool.kind = kButtonTool;
    tool.command = static_cast<std::int16_t>(command);
    tool.owner = app;
    StrCopyBounded(tool.help, app->programPath, sizeof tool.help);
    tool.tool = static_cast<std::int16_t>(h->padNewId ? h->padNewId() : -1);
    tool.word1 = static_cast<std::int32_t>(app->handlerOffset[kHandlerSlotTool]);
    tool.cursor = 138;
    tool.drawMode = 21;
    tool.word2 = 1;
    settings.add = {separator, tool};
    return h->padAlter(nullptr, 1, &settings);
}

}  // namespace

void SetModuleNames(KsxApp* app, int module) {
    if (module < 0) module = 0;
    // Growing the outer vector moves the inner ones without moving their bytes, so a `sourceNames`
    // pointer set earlier stays valid.
    if (static_cast<std::size_t>(module) >= app->moduleNames.size()) app->moduleNames.resize(module + 1);
    std::vector<std::uint8_t>& names = app->moduleNames[module];
    // A module's names are read on first use and kept. A module without names is looked up again
    // on each call.
    if (names.empty()) ReadModuleNames(app, module, &names);
    // Borrowed from `moduleNames`, which must outlive its use.
    app->sourceNames = names.empty() ? nullptr : names.data();
    app->sourceNamesSize = static_cast<std::uint32_t>(names.size());
}

// Takes over `file` whatever the outcome: a failure closes it, and success leaves it with the
// application. `*out` is set only when loading has succeeded.
Flag16 LoadCompiledProgram(FileHandle file, const char* path, std::uint32_t bodyPos, int version, int charset,
                           int endsSession, KsxApp** out, std::uint32_t* mainOffset) {
    *out = nullptr;
    if (mainOffset) *mainOffset = 0;
    auto* app = new (std::nothrow) KsxApp();
    if (!app) {
        ReportError(kSevError, kMsgOutOfMemory);
        FileClose(file);
        FileRelease(file);
        return 0;
    }
    StrCopyBounded(app->programPath, path ? path : "", sizeof app->programPath);
    PathMakeAbsolute(app->programPath);
    // For failures before the application is linked and given the file. The report comes first
    // because it reads the path from `app`, which is deleted here.
    auto refuse = [&](bool report) {
        if (report) DamagedProgram(app);
        FileClose(file);
        FileRelease(file);
        delete app;
        return Flag16{0};
    };
    // The whole file is read once: every table is checked against its size.
    long length = -1;
    if (FileStreamSeek(file, 0, 2) == 0) length = FileStreamTell(file);
    // The minimum of 8 also keeps the trailer position, size - 4, from wrapping below zero.
    if (length < 8 || length > 0x7FFFFFF0L) return refuse(true);
    app->bytes.resize(static_cast<std::size_t>(length));
    if (FileStreamSeek(file, 0, 0) != 0 ||
        FileStreamRead(app->bytes.data(), 1, app->bytes.size(), file) != app->bytes.size())
        return refuse(true);
    Bytes in{app->bytes};
    std::uint32_t trailer = 0;
    in.u32(app->bytes.size() - 4, &trailer);
    if (trailer != kKsxTrailer) return refuse(true);
    // The trailer is not part of any table.
    app->bytes.resize(app->bytes.size() - 4);
    // `in` already sees the shortened vector, so a header or table reaching into the trailer is
    // refused.
    if (!in.ok(bodyPos, kKsxHeaderSize)) return refuse(true);
    app->headerPos = bodyPos;
    in.u32(bodyPos + 4, &app->globalsOffset);
    in.u32(bodyPos + 8, &app->procsOffset);
    in.u32(bodyPos + 12, &app->structsOffset);
    in.u32(bodyPos + 16, &app->namesOffset);
    in.u32(bodyPos + 20, &app->libsOffset);
    in.u16(bodyPos + 24, &app->globalCount);
    in.u16(bodyPos + 26, &app->procCount);
    in.u16(bodyPos + 30, &app->libCount);
    if (!in.ok(app->namesOffset, kKsxNamesBlockSize)) return refuse(true);
    // ReadModuleNames takes the module name lists from entry 3 of these offsets.
    for (int i = 0; i < 5; ++i) in.u32(app->namesOffset + 4u * i, &app->names[i]);
    if (app->globalCount && !in.ok(app->globalsOffset, app->globalCount * std::uint64_t{kKsxVarRecordSize}))
        return refuse(true);
    app->file = file;
    app->fileLength = static_cast<std::int32_t>(app->bytes.size());
    app->version = static_cast<std::uint16_t>(version);
    app->charset = charset;
    app->endsSession = static_cast<std::int16_t>(endsSession);
    // Programs from version 550 on keep the date window in force at load time; older ones store
    // -1.
    app->dateWindow = version >= 550 ? DateWindowGet() : -1;
    app->syntaxVersion = static_cast<std::int16_t>(version);
    LinkApp(app);

    // From here on a failure ends the application, which closes its file.
    auto fail = [&]() {
        EndApplication(app, 0);
        return Flag16{0};
    };
    // The globals are built after the structure offset is known, since structure globals are read
    // through it.
    if (app->globalCount && !LoadVariableCells(app, app->globalsOffset, app->globalCount, &app->globals))
        return fail();
    if (version < 400) {
        app->neutralNumbers = 1;
        app->neutralDates = 1;
    }
    if (app->libCount && !ReadLibraries(app)) return fail();
    if (!ReadProcedures(app)) return fail();
    AppInheritSessionCoordSys(app);
    // Other programs reach it as a topic of the DDE service.
    AppDdeTopicAdd(app->programPath);
    app->units[0] = 2;
    app->units[1] = 0;
    app->units[2] = 14;
    SetModuleNames(app, 0);
    // A tool button that cannot be added (its pad gone) is shown; the program still runs.
    if (app->handlerEnabled[kHandlerSlotTool] && app->handlerOffset[kHandlerSlotTool] && !AddToolButton(app))
        ErrFlush(1);
    *out = app;
    // Stays 0 when the program has no procedure for handler slot 0.
    if (mainOffset) *mainOffset = app->handlerOffset[0];
    return 1;
}
