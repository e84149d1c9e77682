// The EPSG and SRID registry: keys, lookups both ways with their tie-break,
// the codes each table lacks, the shared instance's life, and every row of
// both tables found by its code and found again by its system.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "tests/gmlbridge/coordsystest.h"

namespace {

using CsRegistryTest = GmlCoordSysTest;

// Gives the system's list text, or the word "none" for a null result, so found and missing codes
// are compared the same way. The smart pointer frees the system that the lookup returns.
std::string EpsgText(int code) {
    CoordSysPtr cs(CoordSysFromEpsg(code, false));
    return cs ? CsText(cs.get()) : "none";
}

std::string SridText(int code) {
    CoordSysPtr cs(CoordSysFromSrid(code, false));
    return cs ? CsText(cs.get()) : "none";
}

TEST_F(CsRegistryTest, CodesResolveToTheirTableRows) {
    EXPECT_EQ(EpsgText(4326), "1,104");
    EXPECT_EQ(EpsgText(4267), "1,62");
    EXPECT_EQ(EpsgText(4314), "1,1000");
    EXPECT_EQ(EpsgText(27700), "8,79,7,-2,49,0.9996012717,400000,-100000");
    EXPECT_EQ(EpsgText(32601), "8,104,7,-177,0,0.9996,500000,0");
    EXPECT_EQ(EpsgText(28403), "8,1001,7,15,0,1,3500000,0");
    // Codes the table does not list.
    for (int code : {4208, 26947, 32004, 32032, 41002, 1, 999999, 2147483647})
        EXPECT_EQ(EpsgText(code), "none");
    EXPECT_EQ(SridText(8192), "1,0");
    EXPECT_EQ(SridText(524288), "1,33");
    EXPECT_EQ(SridText(262148), "0,7");
    EXPECT_EQ(SridText(81993), "8,0,0,78,0,1,0,0");
    for (int number : {41008, 82180, 180224}) EXPECT_EQ(SridText(number), "none");
    for (int code : {0, -1, -4326}) {
        EXPECT_EQ(CoordSysFromEpsg(code, true), nullptr);
        EXPECT_EQ(CoordSysFromSrid(code, true), nullptr);
    }
    // None of the failed lookups above left an entry in the error list: an unknown code is an
    // ordinary result, not an error.
    EXPECT_EQ(UtilErrorListCount(), 0);
}

TEST_F(CsRegistryTest, ACodeBelowOneLoadsNoTable) {
    // Gives up the reference held when the test starts, which ends the shared instance; the AddRef
    // then makes a new one with no table loaded. Without this, a table loaded earlier would spoil
    // the checks. One reference remains at the end, as at the start.
    EpsgRegistryRelease();
    ASSERT_TRUE(EpsgRegistryAddRef());
    EpsgRegistryImpl* shared = EpsgRegistrySharedInstance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(CoordSysFromEpsg(0, false), nullptr);
    EXPECT_EQ(CoordSysFromSrid(-5, false), nullptr);
    EXPECT_FALSE(shared->EpsgTableLoaded());
    EXPECT_FALSE(shared->SridTableLoaded());
    EXPECT_EQ(shared->EntryCount(), 0u);
    // A lookup loads its own table only.
    CoordSysPtr(CoordSysFromSrid(8192, false));
    EXPECT_TRUE(shared->SridTableLoaded());
    EXPECT_FALSE(shared->EpsgTableLoaded());
}

TEST_F(CsRegistryTest, KeysAndTheirCodes) {
    std::unique_ptr<EpsgRegistry> registry(EpsgRegistryNew());
    ASSERT_NE(registry, nullptr);
    UtilString key;
    EXPECT_EQ(registry->EpsgKey(key, 27700), "POSC:27700");
    EXPECT_EQ(registry->SridKey(key, 8192), "SRID:8192");
    EXPECT_EQ(registry->MakeKeyFromNumber(key, "SRID", -5), "SRID:-5");
    EXPECT_EQ(registry->MakeKey(key, "SRID", "8307"), "SRID:8307");
    EXPECT_EQ(registry->CodeOfKey("POSC:27700"), 27700);
    EXPECT_EQ(registry->CodeOfKey("SRID:8192"), 8192);
    // Leading colons are skipped, and the number after the prefix is read as far as its digits go,
    // so " -7x" gives -7. A key without a number gives 0, and a number too large for 32 bits stops
    // at 2147483647.
    EXPECT_EQ(registry->CodeOfKey("::POSC:12"), 12);
    EXPECT_EQ(registry->CodeOfKey("POSC: -7x"), -7);
    EXPECT_EQ(registry->CodeOfKey(""), 0);
    EXPECT_EQ(registry->CodeOfKey(":::"), 0);
    EXPECT_EQ(registry->CodeOfKey("POSC"), 0);
    EXPECT_EQ(registry->CodeOfKey("POSC:99999999999"), 2147483647);
    // EPSG codes are keyed under POSC, never under EPSG.
    EXPECT_EQ(CoordSysPtr(registry->CreateCoordSys("EPSG:4326", false)), nullptr);
    CoordSysPtr wgs(registry->CreateCoordSys("POSC:4326", false));
    ASSERT_NE(wgs, nullptr);
    EXPECT_EQ(CsText(wgs.get()), "1,104");
    EXPECT_EQ(CoordSysPtr(registry->CreateCoordSys("OTHER:4326", false)), nullptr);
    EXPECT_EQ(CoordSysPtr(registry->CreateCoordSys(nullptr, false)), nullptr);
}

TEST_F(CsRegistryTest, SettingAKeyTwiceKeepsOneEntryWithTheLastValue) {
    std::unique_ptr<EpsgRegistryImpl> registry(static_cast<EpsgRegistryImpl*>(EpsgRegistryNew()));
    ASSERT_TRUE(registry->SetText("ZZZZ:1", "1,62"));
    ASSERT_TRUE(registry->SetText("ZZZZ:1", "1,104"));
    // The second value replaced the first. A count of 1 also shows that storing a key loads
    // neither table.
    EXPECT_EQ(registry->EntryCount(), 1u);
    CoordSysPtr cs(registry->CreateCoordSys("ZZZZ:1", false));
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(CsText(cs.get()), "1,104");
    // A stored list that does not parse gives none.
    ASSERT_TRUE(registry->SetText("ZZZZ:2", "32,104"));
    EXPECT_EQ(CoordSysPtr(registry->CreateCoordSys("ZZZZ:2", false)), nullptr);
    EXPECT_FALSE(registry->EpsgTableLoaded());
}

// Keys are compared as text, so the smallest number need not win: "5" sorts before "8", which puts
// 524288 ahead of 8265. Among codes of equal length the lowest comes first, as with 31462, 31466
// and 31492.
TEST_F(CsRegistryTest, ReverseLookupsTakeTheFirstKeyInByteOrder) {
    std::unique_ptr<EpsgRegistryImpl> registry(static_cast<EpsgRegistryImpl*>(EpsgRegistryNew()));
    // SRID:524288 sorts before SRID:8265; both hold "1,33".
    EXPECT_EQ(registry->FindSridCode("1,33"), 524288);
    EXPECT_EQ(registry->FindSridCode("1,104"), 8307);
    // 31462, 31466 and 31492 hold one list.
    EXPECT_EQ(registry->FindEpsgCode("8,1000,7,6,0,1,2500000,0"), 31462);
    EXPECT_EQ(EpsgText(31466), EpsgText(31462));
    // The query is not matched as raw text: a space after a comma, 15.0 for 15 and two extra
    // values at the end all lead to the same code as the plain list.
    EXPECT_EQ(registry->FindEpsgCode("8, 1001,7,15,0,1,3500000,0"), 28403);
    EXPECT_EQ(registry->FindEpsgCode("8,1001,7,15,0,1,3500000,0"), 28403);
    EXPECT_EQ(registry->FindEpsgCode("8,1001,7,15.0,0,1,3500000,0,99,99"), 28403);
    EXPECT_TRUE(registry->EpsgTableLoaded());
    // A system in neither table.
    std::unique_ptr<EpsgRegistryImpl> other(static_cast<EpsgRegistryImpl*>(EpsgRegistryNew()));
    // A miss loads the table and then returns 0, the same result as for text that is not a list,
    // so callers cannot tell the two apart by the code alone.
    EXPECT_EQ(other->FindEpsgCode("8,104,7,1.5,0,0.9,0,0"), 0);
    EXPECT_TRUE(other->EpsgTableLoaded());
    EXPECT_EQ(other->FindEpsgCode("not a list"), 0);
    EXPECT_EQ(other->FindSridCode("32,1"), 0);
    // Through the shared instance, from a system.
    EXPECT_EQ(EpsgCodeForCoordSys(CsList("8,104,7,-177,0,0.9996,500000,0").get()), 32601);
    EXPECT_EQ(EpsgCodeForCoordSys(CsList("1,104", true).get()), 4326);
    EXPECT_EQ(EpsgCodeForCoordSys(nullptr), 0);
}

TEST_F(CsRegistryTest, TheSharedInstanceLivesWhileItIsReferenced) {
    // This hands out a pointer without adding a reference, so the pointer is dead after the last
    // release. The count starts at one, goes to two and back to one, and the instance survives;
    // the next release ends it.
    EpsgRegistryImpl* first = EpsgRegistrySharedInstance();
    ASSERT_NE(first, nullptr);
    CoordSysPtr(CoordSysFromEpsg(4326, false));
    EXPECT_TRUE(first->EpsgTableLoaded());
    ASSERT_TRUE(EpsgRegistryAddRef());
    EpsgRegistryRelease();
    EXPECT_EQ(EpsgRegistrySharedInstance(), first);
    EpsgRegistryRelease();
    EXPECT_EQ(EpsgRegistrySharedInstance(), nullptr);
    EXPECT_EQ(CoordSysFromEpsg(4326, false), nullptr);
    ASSERT_TRUE(EpsgRegistryAddRef());
    EpsgRegistryImpl* fresh = EpsgRegistrySharedInstance();
    ASSERT_NE(fresh, nullptr);
    // The new instance may lie at the old one's address, so it is known by its unloaded table and
    // zero entries, not by comparing pointers.
    EXPECT_FALSE(fresh->EpsgTableLoaded());
    EXPECT_EQ(fresh->EntryCount(), 0u);
}

// Every code of the EPSG table that has a row resolves to a system (the
// regional grids excepted), and its list and its system are found again as
// a code whose row is the same system.
TEST_F(CsRegistryTest, EveryEpsgRowIsFoundByItsCodeAndAgainByItsSystem) {
    const auto start = std::chrono::steady_clock::now();
    std::set<int> made;
    for (const GmlMadeEpsgRow& row : kGmlMadeEpsgRows) made.insert(row.code);
    std::set<int> given;
    for (const CoordSysDatumRow& row : kEpsgDatumRows) given.insert(row.code);
    for (const CoordSysTableRow& row : kEpsgGivenRows) given.insert(row.code);
    // This separate registry does the search by list text, while CoordSysFromEpsg and
    // EpsgCodeForCoordSys use the shared instance; both must agree on the code found.
    std::unique_ptr<EpsgRegistry> registry(EpsgRegistryNew());
    int rows = 0, systems = 0;
    for (const CoordSysCodeRange& range : kEpsgTableCodes) {
        for (int code = range.first; code <= range.last; ++code) {
            const bool hasRow = made.count(code) || given.count(code);
            CoordSysPtr cs(CoordSysFromEpsg(code, true));
            if (!hasRow) {
                EXPECT_EQ(cs, nullptr) << code;
                continue;
            }
            ++rows;
            // These three count in rows but not in systems, which is where the rows - 3 below
            // comes from.
            if (code == 34000 || code == 34002 || code == 45000) {
                // The regional grids: no polynomial tables.
                EXPECT_EQ(cs, nullptr) << code;
                continue;
            }
            ASSERT_NE(cs, nullptr) << code;
            ++systems;
            const std::string list = CsText(cs.get());
            const int found = registry->FindEpsgCode(list.c_str());
            ASSERT_GT(found, 0) << code << " " << list;
            // Both systems compared here are made with false, so the comparison is like for like;
            // cs was made with true.
            CoordSysPtr back(CoordSysFromEpsg(found, false));
            CoordSysPtr plain(CoordSysFromEpsg(code, false));
            EXPECT_TRUE(back && back->Equals(plain.get())) << code << " found as " << found;
            EXPECT_EQ(EpsgCodeForCoordSys(cs.get()), found) << code;
            // Follows from the byte order of the keys as long as codes that share a list have
            // equally many digits. A new row that pairs a 5-digit code with a 4-digit one could
            // break it: "10000" sorts before "4000".
            EXPECT_LE(found, code) << code;
        }
    }
    // Fails when a listed row lies outside the ranges, or when a code is in both sets, since it is
    // then counted twice on the right and once in rows.
    EXPECT_EQ(rows, static_cast<int>(made.size() + given.size()));
    EXPECT_EQ(systems, rows - 3);
    EXPECT_EQ(UtilErrorListCount(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("epsgRows", rows);
    RecordProperty("seconds", std::to_string(seconds));
}

TEST_F(CsRegistryTest, EverySridRowIsFoundByItsNumberAndAgainByItsSystem) {
    std::unique_ptr<EpsgRegistry> registry(EpsgRegistryNew());
    std::set<int> numbers;
    for (const CoordSysDatumRow& row : kSridDatumRows) numbers.insert(row.code);
    for (const CoordSysTableRow& row : kSridGivenRows) numbers.insert(row.code);
    // A set drops duplicates, so 143 is the number of distinct codes in the two tables; adding a
    // row with a new code means raising it.
    EXPECT_EQ(numbers.size(), 143u);
    for (int number : numbers) {
        CoordSysPtr cs(CoordSysFromSrid(number, true));
        ASSERT_NE(cs, nullptr) << number;
        // The code found may be larger than the number looked up, as 524288 is for 8265, so there
        // is no upper bound on it here as there is for EPSG codes.
        const int found = registry->FindSridCode(CsText(cs.get()).c_str());
        CoordSysPtr back(CoordSysFromSrid(found, false));
        CoordSysPtr plain(CoordSysFromSrid(number, false));
        EXPECT_TRUE(back && back->Equals(plain.get())) << number << " found as " << found;
    }
    // Numbers of the table with no row here (no source for them).
    for (const CoordSysCodeRange& range : kSridTableCodes) {
        for (int number = range.first; number <= range.last; ++number) {
            if (!numbers.count(number)) {
                EXPECT_EQ(CoordSysFromSrid(number, false), nullptr) << number;
            }
        }
    }
}

}  // namespace
