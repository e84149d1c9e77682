#pragma once
// The access-control object of the helper library libovsecutil.so: whether the
// user may write a file, folder or settings key, whether the user is an
// administrator or a power user, and opening files and folders to ordinary
// users. The answers come from the file system's permissions and access lists
// (POSIX ACLs) and the process's user and groups.
//
// The library exports CreateCSecurityUtil by name; the caller releases the
// object by deleting it (its first virtual operation, the deleting
// destructor, frees it in the library), never by freeing it itself. Paths
// are the system's own names (UTF-8). Results are one-byte flags.
#include <cstdint>

// Root keys of the settings store, as the callers number them.
enum : std::uintptr_t {
    kSecRootClassesRoot = 0x80000000u,
    kSecRootCurrentUser = 0x80000001u,
    kSecRootLocalMachine = 0x80000002u,
    kSecRootUsers = 0x80000003u,
};

class CSecurityUtil {
  public:
    virtual ~CSecurityUtil();
    // Replaces the access list of a file or folder by one that lets everyone
    // read and write it (and enter a folder).
    virtual std::uint8_t GrantPathToAll(const char* path);
    // Settings keys are kept in the user's own file: they are never opened to
    // everyone (0, nothing changed).
    virtual std::uint8_t GrantRegistryKey(std::uintptr_t root, const char* subKey);
    // Gives the group "users" read and write access to a file, or to a folder
    // and what is made in it from now on.
    virtual std::uint8_t GrantPath(const char* path);
    virtual std::uint8_t Reserved(const void* first, const void* second);
    // Whether the user's identity may write the path by its access list.
    virtual std::uint8_t CheckPathAccess(const char* path);
    // Whether the key exists and the user may write the settings store.
    virtual std::uint8_t CheckRegistryKeyAccess(std::uintptr_t root, const char* subKey);
    // Whether the user is root or in the administrators' group ("sudo").
    virtual std::uint8_t IsAdministrator();
    // Whether the user is root or in the group "staff".
    virtual std::uint8_t IsPowerUser();
};

extern "C" CSecurityUtil* CreateCSecurityUtil();
using CreateCSecurityUtilFn = CSecurityUtil* (*)();
