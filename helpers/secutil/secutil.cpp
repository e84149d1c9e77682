// The access-control object over POSIX permissions and access lists. A write
// check walks the file's access list for the process's user and groups, as
// the system's access check does for anyone but root: root passes every check
// of the kernel, and a file marked read-only would then never show as such.
#include <acl/libacl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "helpers/secutil/csecurityutil.h"
#include "platform/registry/registry.h"

#define ORV_SECUTIL_EXPORT __attribute__((visibility("default")))

namespace {

// The process's identity: its user and every group it holds.
struct SecIdentity {
    uid_t uid = 0;
    std::vector<gid_t> groups;
};

SecIdentity CurrentIdentity() {
    SecIdentity id;
    id.uid = geteuid();
    id.groups.push_back(getegid());
    int n = getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> more(static_cast<std::size_t>(n));
        n = getgroups(n, more.data());
        for (int i = 0; i < n; ++i) id.groups.push_back(more[static_cast<std::size_t>(i)]);
    }
    return id;
}

bool HoldsGroup(const SecIdentity& id, gid_t gid) {
    for (gid_t g : id.groups)
        if (g == gid) return true;
    return false;
}

bool GroupByName(const char* name, gid_t* gid) {
    std::vector<char> buffer(16384);
    struct group g {};
    struct group* found = nullptr;
    if (getgrnam_r(name, &g, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    *gid = found->gr_gid;
    return true;
}

bool EntryHas(acl_entry_t entry, acl_perm_t perm) {
    acl_permset_t set = nullptr;
    return acl_get_permset(entry, &set) == 0 && acl_get_perm(set, perm) == 1;
}

// The access check of POSIX.1e: the owner's entry for the owner, a named
// user's entry (within the mask) for that user, any matching group entry
// (within the mask) for a member, the others' entry for everyone else.
bool AclAllows(acl_t acl, const struct stat& st, const SecIdentity& id, acl_perm_t perm) {
    acl_entry_t entry = nullptr;
    bool maskSet = false, maskHas = true;
    bool namedUser = false, namedUserHas = false;
    bool groupMatched = false, groupHas = false;
    bool ownerHas = false, otherHas = false;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) != 0) return false;
        bool has = EntryHas(entry, perm);
        switch (tag) {
            case ACL_USER_OBJ:
                ownerHas = has;
                break;
            case ACL_USER: {
                auto* q = static_cast<uid_t*>(acl_get_qualifier(entry));
                if (q && *q == id.uid) {
                    namedUser = true;
                    namedUserHas = has;
                }
                acl_free(q);
                break;
            }
            case ACL_GROUP_OBJ:
                if (HoldsGroup(id, st.st_gid)) {
                    groupMatched = true;
                    groupHas = groupHas || has;
                }
                break;
            case ACL_GROUP: {
                auto* q = static_cast<gid_t*>(acl_get_qualifier(entry));
                if (q && HoldsGroup(id, *q)) {
                    groupMatched = true;
                    groupHas = groupHas || has;
                }
                acl_free(q);
                break;
            }
            case ACL_MASK:
                maskSet = true;
                maskHas = has;
                break;
            case ACL_OTHER:
                otherHas = has;
                break;
            default:
                break;
        }
    }
    if (st.st_uid == id.uid) return ownerHas;
    if (namedUser) return namedUserHas && maskHas;
    if (groupMatched) return groupHas && (!maskSet || maskHas);
    return otherHas;
}

bool MayWrite(const char* path) {
    struct stat st {};
    if (!path || !*path || stat(path, &st) != 0) return false;
    struct statvfs fs {};
    if (statvfs(path, &fs) == 0 && (fs.f_flag & ST_RDONLY)) return false;
    acl_t acl = acl_get_file(path, ACL_TYPE_ACCESS);
    if (!acl) return false;
    bool ok = AclAllows(acl, st, CurrentIdentity(), ACL_WRITE);
    acl_free(acl);
    return ok;
}

void SetPerms(acl_entry_t entry, bool read, bool write, bool execute) {
    acl_permset_t set = nullptr;
    if (acl_get_permset(entry, &set) != 0) return;
    if (read) acl_add_perm(set, ACL_READ);
    if (write) acl_add_perm(set, ACL_WRITE);
    if (execute) acl_add_perm(set, ACL_EXECUTE);
    acl_set_permset(entry, set);
}

// Adds (or widens) the named group's entry of an access list.
bool AddGroupEntry(acl_t* acl, gid_t gid, bool execute) {
    acl_entry_t entry = nullptr;
    bool found = false;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(*acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP) continue;
        auto* q = static_cast<gid_t*>(acl_get_qualifier(entry));
        found = q && *q == gid;
        acl_free(q);
        if (found) break;
    }
    if (!found) {
        if (acl_create_entry(acl, &entry) != 0 || acl_set_tag_type(entry, ACL_GROUP) != 0 ||
            acl_set_qualifier(entry, &gid) != 0)
            return false;
    }
    SetPerms(entry, true, true, execute);
    return acl_calc_mask(acl) == 0 && acl_valid(*acl) == 0;
}

// A file keeps execution for those it gives it to only when its owner has it.
bool OwnerExecutes(const struct stat& st) {
    return S_ISDIR(st.st_mode) || (st.st_mode & S_IXUSR);
}

bool GrantToUsers(const char* path) {
    struct stat st {};
    gid_t users = 0;
    if (!path || !*path || stat(path, &st) != 0 || !GroupByName("users", &users)) return false;
    bool execute = OwnerExecutes(st);
    acl_t access = acl_get_file(path, ACL_TYPE_ACCESS);
    if (!access) return false;
    bool ok = AddGroupEntry(&access, users, execute) && acl_set_file(path, ACL_TYPE_ACCESS, access) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        // What is made in the folder from now on inherits the grant: its
        // default list starts from the folder's own entries when it has none.
        acl_t def = acl_get_file(path, ACL_TYPE_DEFAULT);
        if (def && acl_entries(def) == 0) {
            acl_free(def);
            def = acl_dup(access);
        }
        ok = def && AddGroupEntry(&def, users, true) && acl_set_file(path, ACL_TYPE_DEFAULT, def) == 0;
        if (def) acl_free(def);
    }
    acl_free(access);
    return ok;
}

bool GrantToEveryone(const char* path) {
    struct stat st {};
    if (!path || !*path || stat(path, &st) != 0) return false;
    bool execute = OwnerExecutes(st);
    mode_t bits = 0666 | (execute ? 0111 : 0);
    // A list of the three base entries alone: the named ones and the mask go.
    acl_t acl = acl_from_mode(bits);
    if (!acl) return false;
    bool ok = acl_set_file(path, ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    return ok;
}

const char* SecRootName(std::uintptr_t root) {
    switch (root) {
        case kSecRootClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case kSecRootCurrentUser:
            return "HKEY_CURRENT_USER";
        case kSecRootLocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case kSecRootUsers:
            return "HKEY_USERS";
        default:
            return nullptr;
    }
}

bool InGroupNamed(const char* name) {
    SecIdentity id = CurrentIdentity();
    if (id.uid == 0) return true;
    gid_t gid = 0;
    return GroupByName(name, &gid) && HoldsGroup(id, gid);
}

}  // namespace

CSecurityUtil::~CSecurityUtil() = default;

std::uint8_t CSecurityUtil::GrantPathToAll(const char* path) {
    return GrantToEveryone(path) ? 1 : 0;
}

std::uint8_t CSecurityUtil::GrantRegistryKey(std::uintptr_t, const char*) {
    return 0;
}

std::uint8_t CSecurityUtil::GrantPath(const char* path) {
    return GrantToUsers(path) ? 1 : 0;
}

std::uint8_t CSecurityUtil::Reserved(const void*, const void*) {
    return 0;
}

std::uint8_t CSecurityUtil::CheckPathAccess(const char* path) {
    return MayWrite(path) ? 1 : 0;
}

std::uint8_t CSecurityUtil::CheckRegistryKeyAccess(std::uintptr_t root, const char* subKey) {
    const char* name = SecRootName(root);
    if (!name) return 0;
    std::string key = name;
    if (subKey && *subKey) key += std::string("\\") + subKey;
    RegStoreReset();
    if (!RegStoreKeyExists(key)) return 0;
    // The store is written beside itself and renamed over: both the file and
    // its folder must be writable.
    std::string store = RegStorePath();
    std::string folder = store.substr(0, store.rfind('/'));
    return MayWrite(store.c_str()) && MayWrite(folder.c_str()) ? 1 : 0;
}

std::uint8_t CSecurityUtil::IsAdministrator() {
    return InGroupNamed("sudo") ? 1 : 0;
}

std::uint8_t CSecurityUtil::IsPowerUser() {
    return InGroupNamed("staff") ? 1 : 0;
}

extern "C" ORV_SECUTIL_EXPORT CSecurityUtil* CreateCSecurityUtil() {
    return new (std::nothrow) CSecurityUtil;
}
