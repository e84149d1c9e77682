#pragma once
// The registration that containers and clients read, in place of the
// registry's class entries: one desktop entry per class of object under the
// user's XDG data folder (applications/orvane-<progid>.desktop), whose group
// "[X-Orvane Registry]" holds the entries as "KEY\PATH=value" lines, and the
// bus service file (dbus-1/services/<bus name>.service) through which the
// session bus starts the server. Nothing system-wide is read or written.
#include <map>
#include <string>
#include <vector>

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share.
std::string EmbedDataHome();

struct EmbedClassEntry {
    std::string progId;
    std::string classId;
    std::string busName;
    std::string file;                         // the desktop entry
    std::map<std::string, std::string> keys;  // "KEY\PATH" -> value
    std::string Key(const std::string& name) const;
};

// Writes (or rewrites) the entry of `progId`: `always` replaces what was
// there, `ifMissing` only fills keys the entry lacks. `name` and `exec` make
// the desktop entry's own lines, `busName` and `exec` the service file.
int EmbedRegisterClass(const std::string& progId, const std::string& name, const std::string& exec,
                       const std::string& busName, const std::map<std::string, std::string>& always,
                       const std::map<std::string, std::string>& ifMissing, std::string* why);
// Changes single keys of a written entry.
int EmbedSetClassKey(const std::string& progId, const std::string& key, const std::string& value,
                     std::string* why);
// Removes the entry and its service file; 1 also when there was none.
int EmbedUnregisterClass(const std::string& progId);

// Every entry of the data folder.
std::vector<EmbedClassEntry> EmbedRegisteredClasses();
// The entry that names a class id ("CLSID\<id>\LocalServer32" or "\ProgID"), or a ProgID.
bool EmbedFindClass(const std::string& classIdOrProgId, EmbedClassEntry* out);

// The well-known bus name of a class, and its factory's path and interface:
// org.orvane.Map -> /org/orvane/Map, org.orvane.Map.ClassFactory.
std::string EmbedFactoryPath(const std::string& busName);
std::string EmbedFactoryIface(const std::string& busName);
