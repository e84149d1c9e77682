// The access helper (libovsecutil.so) through its export, loaded by name as
// the program loads it, and the program's write checks that ask it.
#include <acl/libacl.h>
#include <dlfcn.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "helpers/secutil/csecurityutil.h"
#include "tests/helpers/helpers_util.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

// Compares the answers of a permission helper library with files whose modes and POSIX access
// lists are set up by the tests. The fixture opens the library, takes one CSecurityUtil from its
// factory and makes an empty folder named after the running test. SetAcl and AclText write and
// read access lists, so a grant is verified on the file and not just by its return value. The
// object's code lives in the library, so it is deleted before dlclose. Cases that give a file to
// another owner need root and are left out otherwise; the last test looks for the same rules in
// scripts run by the program.
class AccessHelper : public ::testing::Test {
  protected:
    void SetUp() override {
        library_ = dlopen(ORV_SECUTIL_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto create = reinterpret_cast<CreateCSecurityUtilFn>(dlsym(library_, "CreateCSecurityUtil"));
        ASSERT_NE(create, nullptr);
        util_ = create();
        ASSERT_NE(util_, nullptr);
        // A folder for each test, emptied first, keeps files and access lists of an earlier run
        // from changing the answers.
        dir_ =
            OrvTestFolder("access") + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    }
    // Runs even when an assertion stopped SetUp, so either pointer may still be null; deleting a
    // null pointer does nothing.
    void TearDown() override {
        delete util_;  // frees itself in the library
        if (library_) dlclose(library_);
    }
    std::string File(const char* name, mode_t mode) {
        std::string path = dir_ + "/" + name;
        WriteTextFile(path, "x");
        // Set after the writing, because a 0444 file could not be written by an ordinary user and
        // the umask would trim a mode given at creation.
        chmod(path.c_str(), mode);
        return path;
    }
    void* library_ = nullptr;
    CSecurityUtil* util_ = nullptr;
    std::string dir_;
};

namespace {

// False when the text does not parse or the file system does not take the list, so tests assert it
// before relying on the permissions.
bool SetAcl(const std::string& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS) {
    acl_t acl = acl_from_text(text);
    if (!acl) return false;
    bool ok = acl_set_file(path.c_str(), type, acl) == 0;
    acl_free(acl);
    return ok;
}

std::string AclText(const std::string& path, acl_type_t type = ACL_TYPE_ACCESS) {
    acl_t acl = acl_get_file(path.c_str(), type);
    if (!acl) return "";
    // Numeric ids and short tags give entries such as "g:100:rw-", which the tests can build from
    // a gid without looking up names. The text is libacl's own allocation and goes back through
    // acl_free, like the list.
    char* text = acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    std::string out = text ? text : "";
    acl_free(text);
    acl_free(acl);
    return out;
}

gid_t UsersGroup() {
    struct group* g = getgrnam("users");
    return g ? g->gr_gid : static_cast<gid_t>(-1);
}

}  // namespace

TEST_F(AccessHelper, AWriteCheckFollowsTheAccessListNotTheSuperuser) {
    EXPECT_EQ(util_->CheckPathAccess(File("rw", 0644).c_str()), 1);
    // Root could write it all the same; the helper answers by the file's own list.
    EXPECT_EQ(util_->CheckPathAccess(File("ro", 0444).c_str()), 0);
    EXPECT_EQ(util_->CheckPathAccess((dir_ + "/missing").c_str()), 0);
    EXPECT_EQ(util_->CheckPathAccess(dir_.c_str()), 1);
    if (geteuid() != 0) return;  // the rows below give files away, as only root may
    // Prefixes of the access list entries that name this process's own user and group.
    const std::string me = "u:" + std::to_string(geteuid()) + ":";
    const std::string myGroup = "g:" + std::to_string(getegid()) + ":";
    // The files belong to 65534, so u:: does not apply to the caller. A named user entry is looked
    // at next, then the groups, and "other" only if none of them matched. In the fourth row rw-
    // cut by the mask r-- leaves r--, so the answer is 0 although o:: would allow writing.
    struct Case {
        std::string acl;
        int answer;
    } cases[] = {
        {"u::rw-,g::r--,o::r--", 0},
        {"u::r--,g::r--,o::rw-", 1},
        {"u::r--," + me + "rw-,g::r--,m::rw-,o::r--", 1},
        {"u::r--," + me + "rw-,g::r--,m::r--,o::rw-", 0},  // the mask limits the named user
        {"u::r--,g::r--," + myGroup + "rw-,m::rw-,o::r--", 1},
        {"u::r--,g::r--," + myGroup + "r--,m::rw-,o::rw-", 0},  // a matching group decides
    };
    for (const Case& c : cases) {
        std::string f = File("given", 0644);
        ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
        ASSERT_TRUE(SetAcl(f, c.acl.c_str())) << c.acl;
        EXPECT_EQ(util_->CheckPathAccess(f.c_str()), c.answer) << c.acl;
        // Without this the next round would start from a file that still has the other owner and
        // the last row's list.
        unlink(f.c_str());
    }
}

TEST_F(AccessHelper, TheUsersGroupIsGivenAFileOrAFolderAndWhatIsMadeInIt) {
    gid_t users = UsersGroup();
    ASSERT_NE(users, static_cast<gid_t>(-1)) << "Debian has the group users";
    const std::string entry = "g:" + std::to_string(users) + ":";
    std::string data = File("data.tab", 0600);
    ASSERT_EQ(util_->GrantPath(data.c_str()), 1);
    // A file gets no execute right, whereas the folder below gets rwx, since entering a folder
    // needs x.
    EXPECT_TRUE(TextHas(AclText(data), entry + "rw-")) << AclText(data);
    EXPECT_TRUE(TextHas(AclText(data), "u::rw-")) << "the owner's entry is kept";

    std::string folder = dir_ + "/shared";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(util_->GrantPath(folder.c_str()), 1);
    EXPECT_TRUE(TextHas(AclText(folder), entry + "rwx")) << AclText(folder);
    // The default list is the one new files in the folder take over, which later.dat then shows.
    EXPECT_TRUE(TextHas(AclText(folder, ACL_TYPE_DEFAULT), entry + "rwx"))
        << AclText(folder, ACL_TYPE_DEFAULT);
    std::string later = folder + "/later.dat";
    WriteTextFile(later, "y");
    EXPECT_TRUE(TextHas(AclText(later), entry)) << "a new file inherits: " << AclText(later);
    EXPECT_EQ(util_->GrantPath((dir_ + "/missing").c_str()), 0);
}

TEST_F(AccessHelper, EveryoneIsGivenAPathButNeverTheSettings) {
    std::string f = File("open.dat", 0600);
    // Starts from a list with a named group and a mask, so the test can tell replacing the list
    // from merely adding to it.
    ASSERT_TRUE(SetAcl(f, "u::rw-,g::---,g:0:r--,m::r--,o::---"));
    ASSERT_EQ(util_->GrantPathToAll(f.c_str()), 1);
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u) << "no execution for a file its owner does not run";
    // While a list has a mask, the group bits of st_mode show that mask, so the mode alone would
    // not prove the named entries gone; the exact text does.
    EXPECT_EQ(AclText(f), "u::rw-,g::rw-,o::rw-") << "the named entries are gone";
    EXPECT_EQ(util_->GrantPathToAll((dir_ + "/missing").c_str()), 0);

    // The settings store is the user's own file: a key is never opened to everyone.
    EXPECT_EQ(util_->GrantRegistryKey(kSecRootCurrentUser, "Software\\Orvane"), 0);
    EXPECT_EQ(util_->Reserved(nullptr, nullptr), 0);
}

TEST_F(AccessHelper, ASettingsKeyIsWritableWhenItExistsAndTheStoreIs) {
    std::string store = dir_ + "/settings.reg";
    ASSERT_TRUE(WriteTextFile(store, "[HKEY_CURRENT_USER\\Software\\Orvane\\Kept]\n\"A\"=dword:00000001\n"));
    // Points the settings at the test's own file until the scope ends, so the user's real settings
    // are not involved.
    ScopedEnv env("ORVANE_REGISTRY", store.c_str());
    EXPECT_EQ(util_->CheckRegistryKeyAccess(kSecRootCurrentUser, "Software\\Orvane\\Kept"), 1);
    // Key paths match whatever their case.
    EXPECT_EQ(util_->CheckRegistryKeyAccess(kSecRootCurrentUser, "software\\orvane\\kept"), 1);
    EXPECT_EQ(util_->CheckRegistryKeyAccess(kSecRootCurrentUser, "Software\\Orvane\\Missing"), 0);
    EXPECT_EQ(util_->CheckRegistryKeyAccess(0x1234, "Software"), 0);
    // The key is still there, so the 0 comes from the file's mode, and root gets it too.
    chmod(store.c_str(), 0444);
    EXPECT_EQ(util_->CheckRegistryKeyAccess(kSecRootCurrentUser, "Software\\Orvane\\Kept"), 0);
}

TEST_F(AccessHelper, AdministratorsAndPowerUsersAreRootOrTheirGroups) {
    bool root = geteuid() == 0;
    // The conditional binds more loosely than ||, so this reads (root || InGroup("sudo")) ? 1 : 0.
    // InGroup is false where the system has no such group.
    EXPECT_EQ(util_->IsAdministrator(), root || InGroup("sudo") ? 1 : 0);
    EXPECT_EQ(util_->IsPowerUser(), root || InGroup("staff") ? 1 : 0);
}

// Through the program: a table whose files are marked read-only opens
// read-only, whoever runs it, and one the access list lets the user write
// opens for writing.
TEST(AccessChecksOfTheProgram, ATableOpensReadOnlyWhenItsFileIsMarkedSo) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string make = std::string(kWorkspaceHeader) + "Create Table Kept (Name Char(10)) File \"" +
                             options.workDir +
                             "/kept.tab\"\nInsert Into Kept (Name) Values (\"a\")\nCommit Table Kept\n"
                             "Close Table Kept\n";
    // The table is made in a run of its own, so the later runs meet it purely as files on disk.
    ASSERT_TRUE(RunStatements(make, options).Succeeded());
    const std::string open = std::string(kWorkspaceHeader) + "Open Table \"" + options.workDir +
                             "/kept.tab\"\nPrint TableInfo(Kept, 6)\n";
    RunResult writable = RunStatements(open, options, "open.kws");
    ASSERT_TRUE(writable.Succeeded()) << writable.Describe();
    EXPECT_EQ(writable.out, "F\n") << writable.Describe();

    // Just the .tab file is marked; the table's other files keep their modes.
    chmod((options.workDir + "/kept.tab").c_str(), 0444);
    RunResult marked = RunStatements(open, options, "open.kws");
    ASSERT_TRUE(marked.Succeeded()) << marked.Describe();
    EXPECT_EQ(marked.out, "T\n") << marked.Describe();

    if (geteuid() != 0) return;  // giving the file away takes root
    std::string tab = options.workDir + "/kept.tab";
    ASSERT_EQ(chown(tab.c_str(), 65534, 65534), 0);
    // Write permission is left to the owner, 65534, so the user running the program falls under an
    // entry that gives r-- and the table must open read-only.
    ASSERT_TRUE(SetAcl(tab, "u::rw-,g::r--,o::r--"));
    RunResult other = RunStatements(open, options, "open.kws");
    EXPECT_EQ(other.out, "T\n") << "another's file, not the user's to write: " << other.Describe();
    // Now the owner's entry lacks w while the named user has rw- under a mask that lets it
    // through, so the answer can only come from the access list.
    ASSERT_TRUE(SetAcl(tab, ("u::r--,u:" + std::to_string(geteuid()) + ":rw-,g::r--,m::rw-,o::r--").c_str()));
    RunResult listed = RunStatements(open, options, "open.kws");
    EXPECT_EQ(listed.out, "F\n") << "the access list names the user: " << listed.Describe();
}
