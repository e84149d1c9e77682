// The settings store behind the registry interface.
#include "core/registry.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "core/errors.h"
#include "platform/registry/registry.h"
#include "tests/files/files_test.h"
#include "tests/support/faultvfs.h"
#include "tests/support/testsupport.h"

namespace {
// Checks that settings survive a round trip through a file on disk and that a failed or refused
// save changes nothing. The fixture points ORVANE_REGISTRY at a settings file in a folder named
// after the running test. A test prepares a request with Write and then calls
// WriteRegistrySettings to carry it out, while ReadNumber and ReadText do both steps of a read at
// once. RegStoreReset between a save and a read makes the answer come from the file. The
// environment is shared by the whole process, so TearDown puts both variables back.
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // getenv gives null for an unset variable, and a std::string must not be built from null,
        // so unset is kept as an empty string.
        saved = getenv("ORVANE_REGISTRY") ? getenv("ORVANE_REGISTRY") : "";
        savedXdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
        dir = FilesTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = dir + "settings.reg";
        setenv("ORVANE_REGISTRY", path.c_str(), 1);
        RegStoreReset();
        ErrClear();
    }
    void TearDown() override {
        setenv("ORVANE_REGISTRY", saved.c_str(), 1);
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
        RegStoreReset();
        ErrClear();
    }
    // Only prepares the request; the result comes from the WriteRegistrySettings call that must
    // follow. The flags choose what counts: kRegWriteNumber stores number, 0 stores text, and the
    // delete flags need neither.
    static void Write(const char* name, const char* text, int number, int flags) {
        PrepareRegistryWrite(kRegRootCurrentUser, "Software\\Orvane\\Test", text, number, name, flags);
    }
    // The value is the return value itself, so no buffer is passed. A missing name gives def.
    static std::int32_t ReadNumber(const char* name, int def) {
        PrepareRegistryRead(kRegRootCurrentUser, "Software\\Orvane\\Test", nullptr, def, name,
                            kRegReadNumber);
        return ReadRegistryValue(nullptr, 0);
    }
    static std::int32_t ReadText(const char* name, const char* def, char* buf, int size) {
        PrepareRegistryRead(kRegRootCurrentUser, "Software\\Orvane\\Test", def, 0, name, kRegReadText);
        return ReadRegistryValue(buf, size);
    }
    std::string saved, savedXdg, dir, path;
};

TEST_F(RegistryTest, RoundTripThroughTheFile) {
    Write("Count", nullptr, 42, kRegWriteNumber);
    ASSERT_EQ(WriteRegistrySettings(), 1);
    // Quotes, a backslash and a line break would clash with the syntax of a line-based file, so
    // they must come back unchanged.
    Write("Name", "a \"quoted\" \\ text\nwith a line", 0, 0);
    ASSERT_EQ(WriteRegistrySettings(), 1);
    Write("Number text", "42", 0, 0);
    ASSERT_EQ(WriteRegistrySettings(), 1);
    Write("Letters", "abc", 0, 0);
    ASSERT_EQ(WriteRegistrySettings(), 1);
    RegStoreReset();  // read back from the file
    // Names are found without regard to case: "count" here and "NAME" below.
    EXPECT_EQ(ReadNumber("count", 7), 42);
    char buf[64];
    EXPECT_EQ(ReadText("NAME", "", buf, sizeof buf), 30);
    EXPECT_STREQ(buf, "a \"quoted\" \\ text\nwith a line");
    EXPECT_EQ(ReadNumber("Number text", 7), 42);
    EXPECT_EQ(ReadNumber("Letters", 7), 0);  // a text that is no number gives 0
    // A stored number can be read as text and arrives in decimal digits.
    EXPECT_EQ(ReadText("Count", "", buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "42");
    EXPECT_EQ(ReadText("Missing", "default", buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "default");
    EXPECT_EQ(ReadNumber("Missing", 9), 9);
    // A buffer of 6 takes five characters and the terminator, so the text is cut after a "qu.
    EXPECT_EQ(ReadText("Name", "", buf, 6), 30);
    EXPECT_STREQ(buf, "a \"qu");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(ErrCount(), 0);
}

TEST_F(RegistryTest, DeleteValueAndKey) {
    Write("A", "1", 0, 0);
    ASSERT_EQ(WriteRegistrySettings(), 1);
    Write("A", nullptr, 0, kRegDeleteValue);
    EXPECT_EQ(WriteRegistrySettings(), 1);
    EXPECT_EQ(ReadNumber("A", 5), 5);
    // The key is deleted as a whole, so the value name stays empty.
    Write("", nullptr, 0, kRegDeleteKey);
    EXPECT_EQ(WriteRegistrySettings(), 1);
    Write("A", nullptr, 0, kRegDeleteValue);
    EXPECT_EQ(WriteRegistrySettings(), 0);  // the key is gone
}

TEST_F(RegistryTest, FailedWriteLeavesTheOldFileAndNoNewKey) {
    Write("Keep", "old", 0, 0);
    ASSERT_EQ(WriteRegistrySettings(), 1);
    std::string before = ReadBytes(path);
    RegStoreFailNextWrites(1);
    // Write is tied to the Test key, so the request for a new key is prepared directly.
    PrepareRegistryWrite(kRegRootCurrentUser, "Software\\Orvane\\Brand New", "x", 0, "V", 0);
    EXPECT_EQ(WriteRegistrySettings(), 0);
    EXPECT_EQ(ReadBytes(path), before);
    // The key must be absent from the store's own view too, not just from the file.
    EXPECT_EQ(RegStoreKeyExists("HKEY_CURRENT_USER\\Software\\Orvane\\Brand New"), 0);
    // No temporary files are left beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.is_regular_file() ? 1 : 0;
    // The one remaining file is settings.reg itself.
    EXPECT_EQ(entries, 1);
}

TEST_F(RegistryTest, DamagedFileIsReportedIgnoredAndKept) {
    std::string damaged =
        "[HKEY_CURRENT_USER\\Software\\Orvane\\Test]\n\"Count\"=dword:0000002a\nthis is no entry\n";
    WriteBytes(path, damaged);
    EXPECT_EQ(ReadNumber("Count", 7), 7);  // ignored
    // Reading the ids also empties the queue, which is why ErrCount can be 0 further down.
    EXPECT_EQ(OrvTestQueuedIds(), "19705");
    // Lines are counted from 1, and the third is the bad one.
    EXPECT_EQ(RegStoreDamagedLine(), 3);
    Write("Count", nullptr, 1, kRegWriteNumber);
    EXPECT_EQ(WriteRegistrySettings(), 0);  // never overwritten
    EXPECT_EQ(ReadBytes(path), damaged);
    EXPECT_EQ(ReadNumber("Count", 7), 7);
    EXPECT_EQ(ErrCount(), 0);  // reported once
    // Once repaired, it is read again.
    WriteBytes(path, "[HKEY_CURRENT_USER\\Software\\Orvane\\Test]\n\"Count\"=dword:0000002b\n");
    // No RegStoreReset is needed: the store notices the new contents by itself. 0x2b is 43.
    EXPECT_EQ(ReadNumber("Count", 7), 43);
}

TEST_F(RegistryTest, DefaultLocationFollowsXdg) {
    // ORVANE_REGISTRY names the file outright, so it must be gone before the XDG folder can take
    // effect.
    unsetenv("ORVANE_REGISTRY");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // dir already ends in a slash, so the expected path holds two: the XDG value is joined as it
    // stands.
    EXPECT_EQ(RegStorePath(), dir + "/orvane/settings.reg");
    Write("X", "y", 0, 0);
    ASSERT_EQ(WriteRegistrySettings(), 1);
    EXPECT_TRUE(Exists(dir + "/orvane/settings.reg"));
    struct stat st;
    ASSERT_EQ(stat((dir + "/orvane").c_str(), &st), 0);
    // The mask leaves the permission bits; the new folder is open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
// Every write of a settings save, failed in each way in turn: the file read
// back is the old one or the new one, the save says it failed, and no
// temporary file is left beside it.
TEST_F(RegistryTest, SaveUnderWriteFaultsLeavesOldOrNew) {
    const std::string value(250, 'v');
    // Brings each case to the same start: a file holding only Keep, and a store that has to read
    // it again.
    auto prepare = [&]() {
        RegStoreReset();
        std::remove(path.c_str());
        Write("Keep", "old", 0, 0);
        ASSERT_EQ(WriteRegistrySettings(), 1);
        RegStoreReset();
    };
    // An ASSERT inside the lambda leaves only the lambda, so this wrapper is needed to stop the
    // test itself.
    ASSERT_NO_FATAL_FAILURE(prepare());
    const std::string before = ReadBytes(path);
    int points = 0;
    {
        // A run without a fault counts the writes of one save, which gives the positions to fail
        // later.
        FaultVfsScope count(WriteFault::None, 0);
        Write("Bulk", value.c_str(), 0, 0);
        ASSERT_EQ(WriteRegistrySettings(), 1);
        points = count.Writes();
    }
    const std::string after = ReadBytes(path);
    // If both contents were equal, the old-or-new check below would prove nothing.
    ASSERT_NE(before, after);
    ASSERT_GT(points, 0);
    RecordProperty("write_points", points);
    for (WriteFault fault : {WriteFault::Eio, WriteFault::Enospc, WriteFault::Short, WriteFault::Stop}) {
        for (int at = 1; at <= points; ++at) {
            SCOPED_TRACE(FaultCaseName(fault, at));
            ASSERT_NO_FATAL_FAILURE(prepare());
            Flag16 ok = 0;
            int failed = 0;
            {
                FaultVfsScope scope(fault, at);
                Write("Bulk", value.c_str(), 0, 0);
                ok = WriteRegistrySettings();
                // Must be read before the scope ends, since the counter belongs to it.
                failed = scope.Failed();
            }
            // A short write can be completed by a further write, so the save may still succeed;
            // the other faults must be reported.
            if (failed > 0 && fault != WriteFault::Short) {
                EXPECT_EQ(ok, 0);
            }
            std::string now = ReadBytes(path);
            EXPECT_TRUE(now == before || now == after);
            if (ok) {
                EXPECT_EQ(now, after);
            }
            if (!ok) {
                EXPECT_EQ(now, before);
            }
            int entries = 0;
            for (const auto& e : std::filesystem::directory_iterator(dir))
                entries += e.is_regular_file() ? 1 : 0;
            EXPECT_EQ(entries, 1);
            // Without the reset the read could be answered from memory and say nothing about the
            // file.
            RegStoreReset();
            char buf[300];
            EXPECT_EQ(ReadText("Bulk", "", buf, sizeof buf), ok ? 250 : 0);
        }
    }
}

}  // namespace
