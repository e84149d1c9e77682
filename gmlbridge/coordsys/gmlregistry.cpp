// The EPSG and SRID registry: keys, the lazily loaded tables, lookups both
// ways, and the one shared instance with its lock and reference count.
#include "gmlbridge/coordsys/gmlregistry.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "gmlbridge/base/lock.h"
#include "gmlbridge/coordsys/codetables.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/paramlist.h"

namespace {

// The rows made from PROJ's database at build time, ended by code 0.
#define ORV_EPSG_ROW(code, value, authority, south, west, north, east) {code, value},
// The include expands each row to its code and value only; the authority and the four bounds are
// dropped. InsertRows stops at the null value of the last row, not at its code.
const CoordSysTableRow kEpsgMadeRows[] = {
#include "gmlbridge/epsg_rows.inc"
    {0, nullptr},
};
#undef ORV_EPSG_ROW

// The shared instance: its lock lives from the library's load to its unload.
CriticalSectionLock& RegistryLock() {
    // Built on the first call, and C++ runs that construction once even when several threads get
    // here together.
    static CriticalSectionLock lock;
    return lock;
}
EpsgRegistry* gSharedRegistry = nullptr;
// Guarded by RegistryLock(), like the pointer above. The pointer is non-null exactly while this
// count is above zero, and each function that changes one keeps the other in step.
std::int32_t gSharedReferences = 0;

bool HasPrefix(const UtilString& text, const UtilString& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// strncmp stops at the terminator of a key shorter than the prefix, so no length test is needed
// first.
bool HasPrefix(const char* text, const UtilString& prefix) {
    return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

// Both strings serve as key prefixes, and FindCode also tells the two tables apart by the address
// of these members.
EpsgRegistryImpl::EpsgRegistryImpl() : epsgAuthority_("POSC"), sridAuthority_("SRID") {}

EpsgRegistryImpl::~EpsgRegistryImpl() = default;

UtilString& EpsgRegistryImpl::MakeKeyFromNumber(UtilString& out, const char* authority,
                                                std::int32_t code) const {
    // The longest 32-bit number, "-2147483648", takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(code));
    return MakeKey(out, authority, text);
}

// A null part counts as empty, so a null authority with code "5" gives ":5". The output is
// overwritten first, so neither argument may point into it.
UtilString& EpsgRegistryImpl::MakeKey(UtilString& out, const char* authority, const char* code) const {
    out = authority ? authority : "";
    out += ':';
    out += code ? code : "";
    return out;
}

UtilString& EpsgRegistryImpl::EpsgKey(UtilString& out, std::int32_t code) const {
    return MakeKeyFromNumber(out, epsgAuthority_.c_str(), code);
}

UtilString& EpsgRegistryImpl::SridKey(UtilString& out, std::int32_t code) const {
    return MakeKeyFromNumber(out, sridAuthority_.c_str(), code);
}

// Leading colons are skipped before the separating colon is looked for: "POSC:27700" and
// "::POSC:27700" both give 27700, while ":5" has no colon left after the skip and gives 0.
std::int32_t EpsgRegistryImpl::CodeOfKey(const char* key) const {
    if (!key) return 0;
    const char* p = key;
    while (*p == ':') ++p;
    const char* colon = std::strchr(p, ':');
    if (!*p || !colon) return 0;
    errno = 0;
    // Reading stops at the first character that is not part of the number. Values beyond 32 bits
    // are clamped rather than wrapped, so "POSC:3000000000" gives 2147483647.
    const long long v = std::strtoll(colon + 1, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// Running out of memory comes back as false and not as an exception, which lets InsertRows stop
// and the loaders leave their flag unset.
bool EpsgRegistryImpl::SetText(const char* key, const char* text) {
    if (!key || !text) return false;
    try {
        UtilString k(key);
        auto it = map_.find(k);
        if (it == map_.end())
            map_.emplace(std::move(k), UtilString(text));
        else
            it->second = text;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Datum rows go in first, as short lists of type 1: datum 104 becomes "1,104". Since SetText
// replaces, a list row with the same code wins over a datum row. A false result leaves the rows
// stored so far in the map; a second run simply overwrites them.
bool EpsgRegistryImpl::InsertRows(const UtilString& authority, const CoordSysDatumRow* datumRows,
                                  std::size_t datumCount, const CoordSysTableRow* rows, std::size_t count) {
    UtilString key;
    char list[16];
    try {
        for (std::size_t i = 0; i < datumCount; ++i) {
            std::snprintf(list, sizeof list, "1,%d", static_cast<int>(datumRows[i].datum));
            if (!SetText(MakeKeyFromNumber(key, authority.c_str(), datumRows[i].code).c_str(), list))
                return false;
        }
        for (std::size_t i = 0; i < count && rows[i].value; ++i)
            if (!SetText(MakeKeyFromNumber(key, authority.c_str(), rows[i].code).c_str(), rows[i].value))
                return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void EpsgRegistryImpl::LoadEpsgTable() {
    // A table that could not be put in whole is not loaded: the next lookup tries again.
    if (epsgLoaded_) return;
    // The flag is set only when both calls succeed. The made rows go in last, so they win where a
    // code stands in both tables; a text stored earlier through SetText under a table's key is
    // replaced as well.
    epsgLoaded_ = InsertRows(epsgAuthority_, kEpsgDatumRows, std::size(kEpsgDatumRows), kEpsgGivenRows,
                             std::size(kEpsgGivenRows)) &&
                  InsertRows(epsgAuthority_, nullptr, 0, kEpsgMadeRows, std::size(kEpsgMadeRows));
}

void EpsgRegistryImpl::LoadSridTable() {
    // Each table has its own flag, so an SRID lookup does not pay for loading the EPSG rows.
    if (sridLoaded_) return;
    sridLoaded_ = InsertRows(sridAuthority_, kSridDatumRows, std::size(kSridDatumRows), kSridGivenRows,
                             std::size(kSridGivenRows));
}

// The key's prefix decides which table must be present before the search. A key with neither
// prefix is still looked up, among whatever SetText has stored. The caller owns the result.
CoordSys* EpsgRegistryImpl::CreateCoordSys(const char* key, bool withBounds) {
    if (!key) return nullptr;
    if (HasPrefix(key, epsgAuthority_))
        LoadEpsgTable();
    else if (HasPrefix(key, sridAuthority_))
        LoadSridTable();
    // The map's transparent comparison allows the search without building a UtilString from the
    // key.
    const auto it = map_.find(std::string_view(key));
    if (it == map_.end()) return nullptr;
    return CoordSysFromNumericList(it->second.c_str(), withBounds);
}

// The authority must be one of the two members themselves, because it is recognised by address: an
// equal copy of the EPSG string would load the SRID table. Without a match, every entry of the
// authority is parsed and compared, so a failed search costs the most.
std::int32_t EpsgRegistryImpl::FindCode(const char* list, const UtilString& authority) {
    CoordSys* target = CoordSysFromNumericList(list, false);
    if (!target) return 0;
    if (&authority == &epsgAuthority_)
        LoadEpsgTable();
    else
        LoadSridTable();
    std::int32_t code = 0;
    // Keys are ordered as text, not as numbers: "POSC:10000" comes before "POSC:2000", and so
    // 10000 is the answer when both describe the same system.
    for (const auto& [key, value] : map_) {
        if (!HasPrefix(key, authority)) continue;
        // An entry whose list makes no system yields null and is passed over.
        CoordSys* entry = CoordSysFromNumericList(value.c_str(), false);
        const bool same = entry && target->Equals(entry);
        delete entry;
        if (same) {
            code = CodeOfKey(key.c_str());
            break;
        }
    }
    delete target;
    return code;
}

std::int32_t EpsgRegistryImpl::FindEpsgCode(const char* list) {
    return FindCode(list, epsgAuthority_);
}

std::int32_t EpsgRegistryImpl::FindSridCode(const char* list) {
    return FindCode(list, sridAuthority_);
}

EpsgRegistry* EpsgRegistryNew() {
    try {
        return new EpsgRegistryImpl;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool EpsgRegistryAddRef() {
    CriticalSectionHold hold(RegistryLock());
    // The count rises only after the instance exists, so a failed creation leaves it at zero and
    // the next call tries again.
    if (gSharedReferences == 0) {
        gSharedRegistry = EpsgRegistryNew();
        if (!gSharedRegistry) return false;
    }
    ++gSharedReferences;
    return true;
}

void EpsgRegistryRelease() {
    CriticalSectionHold hold(RegistryLock());
    // A release without a matching reference finds the count at zero and changes nothing.
    if (gSharedReferences > 0 && --gSharedReferences == 0 && gSharedRegistry) {
        delete gSharedRegistry;
        gSharedRegistry = nullptr;
    }
}

// The count is ignored here, so pointers to the instance die with it. A late EpsgRegistryRelease
// then finds zero and does nothing, and a later EpsgRegistryAddRef starts with a new, empty
// registry.
void EpsgRegistryShutdown() {
    CriticalSectionHold hold(RegistryLock());
    delete gSharedRegistry;
    gSharedRegistry = nullptr;
    gSharedReferences = 0;
}

#if ORV_TEST_HOOKS
// The cast holds because EpsgRegistryNew makes no other class. The lock is given up on return, so
// the pointer stays good only while a reference is held.
EpsgRegistryImpl* EpsgRegistrySharedInstance() {
    CriticalSectionHold hold(RegistryLock());
    return static_cast<EpsgRegistryImpl*>(gSharedRegistry);
}
#endif

void CoordSysLibraryStart() {
    DatumShiftSetTokyoFixed(1);
}

void CoordSysLibraryEnd() {
    EpsgRegistryShutdown();
    DatumShiftSetTokyoFixed(0);
}

namespace {

// The lock is held through the whole lookup because CreateCoordSys may fill the map on the way.
// Without a referenced registry the answer is null; none is created here.
CoordSys* FromShared(std::int32_t code, bool withBounds, bool srid) {
    if (code < 1) return nullptr;
    CriticalSectionHold hold(RegistryLock());
    if (!gSharedRegistry) return nullptr;
    try {
        UtilString key;
        if (srid)
            gSharedRegistry->SridKey(key, code);
        else
            gSharedRegistry->EpsgKey(key, code);
        return gSharedRegistry->CreateCoordSys(key.c_str(), withBounds);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

CoordSys* CoordSysFromEpsg(std::int32_t code, bool withBounds) {
    return FromShared(code, withBounds, false);
}

CoordSys* CoordSysFromSrid(std::int32_t code, bool withBounds) {
    return FromShared(code, withBounds, true);
}

std::int32_t EpsgCodeForCoordSys(const CoordSys* system) {
    if (!system) return 0;
    char list[1000];
    // The text is written before the lock is taken, so only the search runs under it. A list that
    // does not fit the buffer gives 0, if the writer reports that as failure.
    if (!system->WriteParamText(list, sizeof list, false)) return 0;
    CriticalSectionHold hold(RegistryLock());
    if (!gSharedRegistry) return 0;
    return gSharedRegistry->FindEpsgCode(list);
}
