// Calls of library functions that a program declares: the library is opened
// on first use and the call is built with libffi from the argument cells'
// types. Numbers by reference point into the variable's own cell; texts by
// reference and arrays and structures by reference go through a temporary
// block that is copied back after the call.
#include <dlfcn.h>
#include <ffi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/platform.h"
#include "core/strings.h"
#include "kestrel/program.h"
#include "res/msgids.h"

namespace {

// Room given to a text passed by reference: the function may write into it.
constexpr std::size_t kTextByRefRoom = 4096;
// Consulted when a library is about to be opened: at zero LoadDeclaredLibrary returns null, and
// the call is reported as a library that did not load.
int gCallsEnabled = 1;

// Gives the C type a value travels as, or null for a kind that cannot be passed. Flatten and the
// argument loop both rely on the null to leave such values out.
ffi_type* ScalarType(int type) {
    switch (type) {
        case kValString:
        case kValName:
        case kValChar:
        case kValStringLit:
            return &ffi_type_pointer;
        // Decimals and floats share the cell's num member, so both travel as an 8-byte double.
        case kValDecimal:
        case kValFloat:
            return &ffi_type_double;
        case kValInteger:
            return &ffi_type_sint32;
        case kValSmallInt:
            return &ffi_type_sint16;
        case kValLogical:
            return &ffi_type_uint8;
        default:
            return nullptr;  // contributes nothing
    }
}

// Collects the plain values depth first, following references on the way. A structure of an
// integer and an array of two small integers gives three leaves in that order. Empty blocks and
// values without a C type add nothing.
void Flatten(ValueCell* cell, std::vector<ValueCell*>* leaves) {
    cell = ValueFollowRefs(cell);
    if (cell->type == kValArray || cell->type == kValStruct) {
        auto* block = static_cast<VarBlock*>(cell->ptr);
        if (!block) return;
        for (int i = 0; i < block->count; ++i) Flatten(&block->cells[i], leaves);
        return;
    }
    if (ScalarType(cell->type)) leaves->push_back(cell);
}

// An array or structure as one C record of its leaves, with the offsets.
struct Record {
    // Leaves, elements and offsets share one index: element i is the type of leaf i and offset i
    // its place in the block. The elements hold one more entry at the end, a null.
    std::vector<ValueCell*> leaves;
    std::vector<ffi_type*> elements;
    std::vector<std::size_t> offsets;
    // Points into the elements vector, so that vector must neither grow nor go away while libffi
    // still uses the type.
    ffi_type type{};
    // The bytes the function sees: passed as they are for a value, or by their address for a
    // reference.
    std::vector<std::uint8_t> block;
};

Flag16 BuildRecord(ValueCell* cell, Record* r) {
    Flatten(cell, &r->leaves);
    // A record without leaves has no C layout, so 0 is returned and the caller leaves the argument
    // out.
    if (r->leaves.empty()) return 0;
    for (ValueCell* leaf : r->leaves) r->elements.push_back(ScalarType(leaf->type));
    // libffi finds the end of a structure by this null. It has to be added before the data pointer
    // is taken below, because adding may move the vector.
    r->elements.push_back(nullptr);
    // Zero size and alignment are where libffi starts when it works out the layout; the offsets
    // call fills both in, and the block is sized from the result. Where doubles align to 8, a
    // small integer and a float get offsets 0 and 8 and a size of 16.
    r->type.size = 0;
    r->type.alignment = 0;
    r->type.type = FFI_TYPE_STRUCT;
    r->type.elements = r->elements.data();
    r->offsets.resize(r->leaves.size());
    if (ffi_get_struct_offsets(FFI_DEFAULT_ABI, &r->type, r->offsets.data()) != FFI_OK) return 0;
    r->block.assign(r->type.size, 0);
    for (std::size_t i = 0; i < r->leaves.size(); ++i) {
        ValueCell* leaf = r->leaves[i];
        std::uint8_t* at = r->block.data() + r->offsets[i];
        switch (leaf->type) {
            case kValDecimal:
            case kValFloat:
                std::memcpy(at, &leaf->num, 8);
                break;
            case kValInteger:
                std::memcpy(at, &leaf->lng, 4);
                break;
            case kValSmallInt:
                std::memcpy(at, &leaf->shrt, 2);
                break;
            case kValLogical:
                *at = leaf->logical;
                break;
            default: {
                // A text takes the room of one pointer in the record: the address of its
                // characters is stored, not the characters.
                const char* t = ValueText(leaf);
                std::memcpy(at, &t, sizeof t);
                break;
            }
        }
    }
    return 1;
}

// The reverse of BuildRecord, using the same leaves and offsets, so numbers that the function
// changed in the block reach the program's variables.
void CopyBack(Record* r) {
    for (std::size_t i = 0; i < r->leaves.size(); ++i) {
        ValueCell* leaf = r->leaves[i];
        const std::uint8_t* at = r->block.data() + r->offsets[i];
        switch (leaf->type) {
            case kValDecimal:
            case kValFloat:
                std::memcpy(&leaf->num, at, 8);
                break;
            case kValInteger:
                std::memcpy(&leaf->lng, at, 4);
                break;
            case kValSmallInt:
                std::memcpy(&leaf->shrt, at, 2);
                break;
            case kValLogical:
                // C code may use any non-zero byte for true; it is brought to 1, so 255 is stored
                // as 1.
                leaf->logical = *at ? 1 : 0;
                break;
            default:
                break;  // texts inside records keep their own buffers
        }
    }
}

struct Arg {
    ffi_type* type = nullptr;
    // Holds the scalar itself, or a pointer for texts and things passed by reference. libffi is
    // given the address of this union, so the Arg must stay where it is until the call is over.
    union {
        double d;
        std::int32_t i32;
        std::int16_t i16;
        std::uint8_t u8;
        void* p;
    } value{};
    // Held by pointer, so an Arg without an array or structure does not carry an empty record.
    std::unique_ptr<Record> record;
    std::vector<char> text;       // a text by reference
    ValueCell* target = nullptr;  // the variable a text is copied back to
};

// For the ways out before the call takes the argument cells over. Clearing both fields keeps the
// cells from being freed a second time or passed to the next call.
void FreePending(KsxApp* app) {
    if (app->pending) FreeVariableCells(app->pending, app->pendingCount);
    app->pending = nullptr;
    app->pendingCount = 0;
}

std::string FolderOf(const char* path) {
    std::string p = path ? path : "";
    std::size_t slash = p.rfind('/');
    // The slash is kept so that a file name can be added directly: "/p/lib/a" gives "/p/lib/". A
    // path without a slash gives an empty text.
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

void* TryOpen(const std::string& path) {
    // RTLD_NOW makes a library with unresolved symbols fail here and not in the middle of a call;
    // RTLD_LOCAL keeps its symbols from being used to resolve those of libraries opened later.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) dlerror();  // the error of a failed try is cleared
    return h;
}

// The machine-level call. libffi lays the arguments out as the platform's
// one calling convention wants them, from the declaration's types; the caller
// always removes them, so a function cannot take more than it was given.
void DeclaredCallThunk(void* function, ffi_cif* cif, void* result, void** values) {
    ffi_call(cif, FFI_FN(function), result, values);
}

}  // namespace

void DeclaredCallsSetEnabled(int on) {
    gCallsEnabled = on;
}

// Returns a handle that the caller must close, or null without a report. CallDeclaredFunction
// keeps it in the program's record, and FreeDeclaredLibraries closes it.
void* LoadDeclaredLibrary(const char* programFile, const char* name) {
    if (!name || !name[0] || !gCallsEnabled) return nullptr;
    std::string n = name;
    if (n[0] == '/') return TryOpen(n);
    // A bare name is looked for in the compiled program's own folder, then
    // among the libraries that come with Orvane (the helpers programs
    // declare), never along the system's search path.
    if (n.find('/') != std::string::npos) return nullptr;
    std::size_t dot = n.rfind('.');
    // A name written for Windows is tried as it stands and then with the other ending: "tools.DLL"
    // looks for "tools.DLL" and then "tools.so" in a folder before the next folder is tried.
    bool dll = dot != std::string::npos && StrEqualNoCase(n.c_str() + dot, ".dll");
    for (const std::string& folder : {FolderOf(programFile), std::string(ProgramLibraryFolder())}) {
        // With an empty folder the bare name would go to dlopen, which would then search the
        // system's path.
        if (folder.empty()) continue;
        if (void* h = TryOpen(folder + n)) return h;
        if (dll)
            if (void* h = TryOpen(folder + n.substr(0, dot) + ".so")) return h;
    }
    return nullptr;
}

void FreeDeclaredLibraries(KsxApp* app) {
    // Libraries that were declared but never opened have a null handle and are passed over.
    // Clearing the list leaves no closed handle behind.
    for (DeclaredLibrary& lib : app->libraries)
        if (lib.handle) dlclose(lib.handle);
    app->libraries.clear();
}

// Resolves the library and function, turns the pending argument cells into libffi types and
// values, makes the call, copies changes back and stores the result in the program's record.
// Failures before the result is stored are reported, free the cells and return 0.
Flag16 CallDeclaredFunction(int libraryIndex, int functionIndex, int resultType) {
    KsxApp* app = RunningKsx();
    if (!app) return 0;
    // The indexes come from the compiled program, so one out of range means damaged code. The
    // pending cells are freed here too, or they would be left for the next call.
    if (libraryIndex < 0 || libraryIndex >= static_cast<int>(app->libraries.size())) {
        FreePending(app);
        ReportError(kSevError, kMsgProgramCodeBad);
        return 0;
    }
    DeclaredLibrary& lib = app->libraries[libraryIndex];
    if (functionIndex < 0 || functionIndex >= static_cast<int>(lib.functions.size())) {
        FreePending(app);
        ReportError(kSevError, kMsgProgramCodeBad);
        return 0;
    }
    // Opened at the first call and kept for later ones. A failed try leaves the handle null, so
    // the next call tries again.
    if (!lib.handle) lib.handle = LoadDeclaredLibrary(app->programPath, lib.path.c_str());
    if (!lib.handle) {
        FreePending(app);
        ReportError(kSevError, kMsgLibraryNotLoaded, lib.path.c_str());
        return 0;
    }
    void* entry = dlsym(lib.handle, lib.functions[functionIndex].c_str());
    if (!entry) {
        dlerror();
        FreePending(app);
        ReportError(kSevError, kMsgEntryPointNotFound, lib.functions[functionIndex].c_str());
        return 0;
    }
    // From here this function owns the cells and must free them itself. The program's fields are
    // emptied first, so code that runs during the call finds no leftover arguments.
    ValueCell* cells = app->pending;
    int count = app->pendingCount;
    app->pending = nullptr;
    app->pendingCount = 0;

    // Sized once and never grown, because the values list keeps addresses inside these elements.
    std::vector<Arg> args(static_cast<std::size_t>(count));
    std::vector<ffi_type*> types;
    std::vector<void*> values;
    for (int i = 0; i < count; ++i) {
        Arg& a = args[i];
        // Has to be read from the cell itself: after the references are followed, the target is
        // the variable and no longer shows how it was passed.
        bool byRef = cells[i].type == kValVarRef;
        ValueCell* target = ValueFollowRefs(&cells[i]);
        int type = target->type;
        if (type == kValArray || type == kValStruct) {
            a.record = std::make_unique<Record>();
            if (!BuildRecord(target, a.record.get())) continue;
            if (byRef) {
                a.type = &ffi_type_pointer;
                a.value.p = a.record->block.data();
            } else {
                a.type = &a.record->type;
            }
        } else if (type == kValString || type == kValName || type == kValChar || type == kValStringLit) {
            a.type = &ffi_type_pointer;
            const char* t = ValueText(target);
            if (byRef) {
                std::size_t len = t ? std::strlen(t) : 0;
                // A text of 10 characters gets the full 4096 bytes, one of 5000 gets 5001. The
                // function may therefore write back a longer text than it was given, up to this
                // room.
                a.text.assign(len + 1 > kTextByRefRoom ? len + 1 : kTextByRefRoom, '\0');
                if (t) std::memcpy(a.text.data(), t, len);
                a.value.p = a.text.data();
                a.target = target;
            } else {
                // By value the cell's own characters are passed without a copy, so the function is
                // expected to read them and not write. A missing text becomes an empty one, not a
                // null pointer.
                a.value.p = const_cast<char*>(t ? t : "");
            }
        } else if (ffi_type* st = ScalarType(type)) {
            if (byRef) {
                a.type = &ffi_type_pointer;
                // The function writes straight into the variable, so these arguments need no
                // copying back. The member chosen must have the width the declared type has in C.
                a.value.p = type == kValInteger    ? static_cast<void*>(&target->lng)
                            : type == kValSmallInt ? static_cast<void*>(&target->shrt)
                            : type == kValLogical  ? static_cast<void*>(&target->logical)
                                                   : static_cast<void*>(&target->num);
            } else {
                a.type = st;
                if (type == kValInteger) a.value.i32 = target->lng;
                if (type == kValSmallInt) a.value.i16 = target->shrt;
                if (type == kValLogical) a.value.u8 = target->logical;
                if (type == kValDecimal || type == kValFloat) a.value.d = target->num;
            }
        }
        if (!a.type) continue;  // dates, objects and styles contribute nothing
        types.push_back(a.type);
        // libffi wants the address of the argument's value. For a structure by value that is the
        // block itself; for a reference it is the union that holds the pointer.
        values.push_back(a.record && !byRef ? static_cast<void*>(a.record->block.data())
                                            : static_cast<void*>(&a.value));
    }

    // A result type of 0 means that nothing is returned, and a type not named below is read as a
    // 32-bit integer.
    ffi_type* rtype = &ffi_type_void;
    if (resultType == kValDecimal || resultType == kValFloat)
        rtype = &ffi_type_double;
    else if (resultType == kValString || resultType == kValName || resultType == kValChar)
        rtype = &ffi_type_pointer;
    else if (resultType == kValSmallInt)
        rtype = &ffi_type_sint16;
    else if (resultType == kValLogical)
        rtype = &ffi_type_uint8;
    else if (resultType != 0)
        rtype = &ffi_type_sint32;
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), rtype, types.data()) !=
        FFI_OK) {
        FreeVariableCells(cells, count);
        ReportError(kSevError, kMsgEntryPointNotFound, lib.functions[functionIndex].c_str());
        return 0;
    }
    union {
        double d;
        // libffi widens integer results narrower than a register to a full ffi_arg, so the room
        // must be that large even for a one-byte logical.
        ffi_arg i;
        void* p;
    } ret{};
    DeclaredCallThunk(entry, &cif, &ret, values.data());

    // Comes before the cells are freed, since leaves and targets may lie inside them.
    for (Arg& a : args) {
        if (a.record) CopyBack(a.record.get());
        if (a.target) {
            ValueCell v{};
            if (MakeValue(&v, kValString, a.text.data())) {
                if (a.target->type == kValChar) {
                    AssignValue(a.target, &v);
                } else {
                    AssignValueGrow(a.target, &v);
                }
            }
            FreeValue(&v);
        }
    }
    FreeVariableCells(cells, count);

    // The called function may have led to the program's end, so its record is looked up again
    // before the result is written into it.
    if (resultType && AppIsLoaded(app)) {
        FreeValue(&app->result);
        Flag16 ok = 1;
        if (rtype == &ffi_type_double) {
            ok = MakeValue(&app->result, kValFloat, ret.d);
        } else if (rtype == &ffi_type_pointer) {
            // A null pointer from the function becomes an empty text. The memory it returned is
            // not freed here.
            const char* t = static_cast<const char*>(ret.p);
            ok = MakeValue(&app->result, kValString, t ? t : "");
        } else {
            // The widened result is cut back to its declared width: a small integer with the low
            // bits 0xFFFF becomes -1, and a logical looks at the low byte alone, so 0x0100 counts
            // as false.
            auto n = static_cast<std::int32_t>(static_cast<std::int64_t>(ret.i));
            if (resultType == kValSmallInt) n = static_cast<std::int16_t>(n);
            if (resultType == kValLogical) n = (n & 0xff) != 0;
            int t = resultType == kValSmallInt || resultType == kValLogical ? resultType : kValInteger;
            ok = MakeValue(&app->result, t, static_cast<int>(n));
        }
        if (!ok) return 0;
    }
    return 1;
}
