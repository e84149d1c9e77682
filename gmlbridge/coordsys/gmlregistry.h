#pragma once
// The registry of EPSG codes and SRID numbers: an ordered map from key text
// ("POSC:27700" for EPSG code 27700, "SRID:8192") to a numeric parameter
// list, filled from the two code tables the first time a lookup needs each.
// One shared, reference-counted instance serves the whole library under one
// lock; private instances (EpsgRegistryNew) are neither shared nor locked.
#include <cstdint>
#include <map>

#include "gmlbridge/base/heap.h"

class CoordSys;
struct CoordSysDatumRow;
struct CoordSysTableRow;

class EpsgRegistry : public UtilHeapObject {
  public:
    virtual ~EpsgRegistry() = default;
    // authority + ":" + the code in decimal.
    virtual UtilString& MakeKeyFromNumber(UtilString& out, const char* authority,
                                          std::int32_t code) const = 0;
    virtual UtilString& MakeKey(UtilString& out, const char* authority, const char* code) const = 0;
    virtual UtilString& EpsgKey(UtilString& out, std::int32_t code) const = 0;
    virtual UtilString& SridKey(UtilString& out, std::int32_t code) const = 0;
    // The number after the key's first colon (0 without one).
    virtual std::int32_t CodeOfKey(const char* key) const = 0;
    // Stores the list under the key, replacing an earlier one.
    virtual bool SetText(const char* key, const char* text) = 0;
    // The system of a key (the key's table loaded first), or null.
    virtual CoordSys* CreateCoordSys(const char* key, bool withBounds) = 0;
    // The first code, in key order, whose list makes a system identical to
    // the given list's; 0 when none does.
    virtual std::int32_t FindEpsgCode(const char* list) = 0;
    virtual std::int32_t FindSridCode(const char* list) = 0;
};

class EpsgRegistryImpl final : public EpsgRegistry {
  public:
    EpsgRegistryImpl();
    ~EpsgRegistryImpl() override;
    UtilString& MakeKeyFromNumber(UtilString& out, const char* authority, std::int32_t code) const override;
    UtilString& MakeKey(UtilString& out, const char* authority, const char* code) const override;
    UtilString& EpsgKey(UtilString& out, std::int32_t code) const override;
    UtilString& SridKey(UtilString& out, std::int32_t code) const override;
    std::int32_t CodeOfKey(const char* key) const override;
    bool SetText(const char* key, const char* text) override;
    CoordSys* CreateCoordSys(const char* key, bool withBounds) override;
    std::int32_t FindEpsgCode(const char* list) override;
    std::int32_t FindSridCode(const char* list) override;

    // The table state, for the checks of its users.
    bool EpsgTableLoaded() const { return epsgLoaded_; }
    bool SridTableLoaded() const { return sridLoaded_; }
    std::size_t EntryCount() const { return map_.size(); }

  private:
    using Map =
        std::map<UtilString, UtilString, std::less<>, UtilAllocator<std::pair<const UtilString, UtilString>>>;
    void LoadEpsgTable();
    void LoadSridTable();
    // The rows of one authority (the list rows end early at a null value).
    bool InsertRows(const UtilString& authority, const CoordSysDatumRow* datumRows, std::size_t datumCount,
                    const CoordSysTableRow* rows, std::size_t count);
    std::int32_t FindCode(const char* list, const UtilString& authority);

    Map map_;
    bool epsgLoaded_ = false;
    bool sridLoaded_ = false;
    UtilString epsgAuthority_;
    UtilString sridAuthority_;
};

// A private registry, owned by the caller (deleted through its destructor).
EpsgRegistry* EpsgRegistryNew();
// A reference to the shared registry, made on first use; false when it
// cannot be made. Each true answer pairs with one EpsgRegistryRelease.
bool EpsgRegistryAddRef();
void EpsgRegistryRelease();
// The shared registry's answers; the caller holds a reference. A code below
// 1 gives null without a look at the tables.
CoordSys* CoordSysFromEpsg(std::int32_t code, bool withBounds);
CoordSys* CoordSysFromSrid(std::int32_t code, bool withBounds);
// The EPSG code of a system (its list written without bounds), or 0.
std::int32_t EpsgCodeForCoordSys(const CoordSys* system);
// The end of the library: a shared registry still referenced is destroyed.
void EpsgRegistryShutdown();

#if ORV_TEST_HOOKS
// The shared instance (null when there is none), for the tests of its life.
EpsgRegistryImpl* EpsgRegistrySharedInstance();
#endif

// The coordinate systems' part of the library's start and end: the program's
// datum shift takes the fixed Tokyo record (the library shifts by no grid);
// the end destroys what the registry still holds.
void CoordSysLibraryStart();
void CoordSysLibraryEnd();
