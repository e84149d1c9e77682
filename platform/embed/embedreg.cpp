/*
 * Keeps the registration of object classes as text files in the user's data folder, with a D-Bus
 * service file beside the desktop entry where a bus name is given. Nothing stays in memory between
 * calls: the files are parsed anew each time, so a change by another process shows at the next
 * call. A change reads the entry with ReadEntry, alters the EmbedClassEntry, turns it back into
 * text with EntryText and puts it in place through WriteWhole. Lookups scan the folder and compare
 * entry by entry.
 */
#include "platform/embed/embedreg.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const char* kRegistryGroup = "[X-Orvane Registry]";

// Letters and digits are lowered and any other character becomes '-', so the result holds no slash
// or dot and can be part of a file name: "Orvane.Map.1" gives "orvane-map-1".
std::string LowerName(const std::string& s) {
    std::string out;
    for (char c : s)
        out += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    return out;
}

std::string EntryPath(const std::string& progId) {
    return EmbedDataHome() + "/applications/orvane-" + LowerName(progId) + ".desktop";
}

std::string ServicePath(const std::string& busName) {
    return EmbedDataHome() + "/dbus-1/services/" + busName + ".service";
}

// Makes each folder above the last slash, from the top down; "/a/b/c.desktop" makes "/a" and
// "/a/b", and the file name itself is left alone. The search starts at 1 to skip the root's slash,
// and a folder that exists already counts as made.
bool MakeFolders(const std::string& path) {
    for (std::size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string* why) {
    if (!MakeFolders(path)) {
        if (why) *why = "cannot make the folder of " + path;
        return false;
    }
    // The text goes into a neighbour file, so the target keeps its old content until the rename
    // replaces it in one step. Being in the same folder keeps both on one file system, which
    // rename needs.
    std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.good()) {
            if (why) *why = "cannot write " + temp;
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        if (why) *why = "cannot write " + path;
        return false;
    }
    return true;
}

// Leaves `out` untouched when the file cannot be opened. Otherwise it is cleared first, and the
// result is true only if a ProgID line was found.
bool ReadEntry(const std::string& file, EmbedClassEntry* out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    *out = EmbedClassEntry{};
    out->file = file;
    std::string line;
    bool inRegistry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inRegistry = line == kRegistryGroup;
            continue;
        }
        // The split is at the first '=', so a value may contain more of them. A line that passes
        // the npos test is not empty, which is why line[0] may be read after it.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos || line[0] == '#') continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (inRegistry) {
            out->keys[key] = value;
        } else if (key == "X-Orvane-ProgID") {
            out->progId = value;
        } else if (key == "X-Orvane-ClassID") {
            out->classId = value;
        } else if (key == "X-Orvane-BusName") {
            out->busName = value;
        }
    }
    return !out->progId.empty();
}

// A rewrite keeps just what is put together here; other lines that the old file held are dropped.
// Name and Exec come as arguments because EmbedClassEntry has no fields for them.
std::string EntryText(const EmbedClassEntry& e, const std::string& name, const std::string& exec) {
    std::string text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                       "\nNoDisplay=true\nX-Orvane-ProgID=" + e.progId + "\nX-Orvane-ClassID=" + e.classId +
                       "\nX-Orvane-BusName=" + e.busName + "\n\n" + kRegistryGroup + "\n";
    for (const auto& [k, v] : e.keys) text += k + "=" + v + "\n";
    return text;
}

std::string DesktopValue(const std::string& file, const char* key) {
    std::ifstream in(file, std::ios::binary);
    std::string line, want = std::string(key) + "=";
    while (std::getline(in, line)) {
        // Stops at the next group, so that a registry key called like a desktop key is not taken
        // for it.
        if (!line.empty() && line[0] == '[' && line != "[Desktop Entry]") break;
        if (line.compare(0, want.size(), want) == 0) return line.substr(want.size());
    }
    return std::string();
}

}  // namespace

// A missing key and a key with an empty value both give an empty string.
std::string EmbedClassEntry::Key(const std::string& name) const {
    auto it = keys.find(name);
    return it == keys.end() ? std::string() : it->second;
}

std::string EmbedDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative path is passed over, as the XDG base directory rules ask.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

int EmbedRegisterClass(const std::string& progId, const std::string& name, const std::string& exec,
                       const std::string& busName, const std::map<std::string, std::string>& always,
                       const std::map<std::string, std::string>& ifMissing, std::string* why) {
    EmbedClassEntry e;
    const std::string file = EntryPath(progId);
    // The result may be ignored: at a first registration `e` simply stays empty and is filled
    // below.
    ReadEntry(file, &e);
    e.progId = progId;
    e.busName = busName;
    for (const auto& [k, v] : ifMissing)
        if (!e.keys.count(k)) e.keys[k] = v;
    // Runs after the `ifMissing` loop, so a key given in both maps ends with the value from
    // `always`.
    for (const auto& [k, v] : always) e.keys[k] = v;
    // Taken after the merge, so the class id may come from either map or from the entry already on
    // disk.
    e.classId = e.Key(progId + "\\CLSID");
    if (!WriteWhole(file, EntryText(e, name, exec), why)) return 0;
    if (!busName.empty() &&
        !WriteWhole(ServicePath(busName), "[D-BUS Service]\nName=" + busName + "\nExec=" + exec + "\n", why))
        return 0;
    return 1;
}

int EmbedSetClassKey(const std::string& progId, const std::string& key, const std::string& value,
                     std::string* why) {
    EmbedClassEntry e;
    const std::string file = EntryPath(progId);
    if (!ReadEntry(file, &e)) {
        if (why) *why = "no registration of " + progId;
        return 0;
    }
    e.keys[key] = value;
    // Name and Exec are read from the old file while the arguments are built, before WriteWhole
    // replaces it.
    return WriteWhole(file, EntryText(e, DesktopValue(file, "Name"), DesktopValue(file, "Exec")), why) ? 1
                                                                                                       : 0;
}

int EmbedUnregisterClass(const std::string& progId) {
    EmbedClassEntry e;
    const std::string file = EntryPath(progId);
    // The entry has to be read before it is removed, since it alone tells which service file
    // belongs to it.
    if (ReadEntry(file, &e) && !e.busName.empty()) unlink(ServicePath(e.busName).c_str());
    unlink(file.c_str());
    return 1;
}

std::vector<EmbedClassEntry> EmbedRegisteredClasses() {
    std::vector<EmbedClassEntry> out;
    const std::string folder = EmbedDataHome() + "/applications";
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    while (dirent* f = readdir(d)) {
        std::string n = f->d_name;
        // The length test guards the subtraction: "orvane-" has 7 characters, and 7 - 8 would wrap
        // to a huge offset. The ".new" files of WriteWhole fail the suffix test.
        if (n.rfind("orvane-", 0) != 0 || n.size() < 8 || n.substr(n.size() - 8) != ".desktop") continue;
        EmbedClassEntry e;
        if (ReadEntry(folder + "/" + n, &e)) out.push_back(e);
    }
    closedir(d);
    return out;
}

// The first match in folder order decides, and the comparison is exact, case included. An entry
// without a bus name still fills `out` but gives false, as there is no name to reach its server
// by.
bool EmbedFindClass(const std::string& id, EmbedClassEntry* out) {
    for (const EmbedClassEntry& e : EmbedRegisteredClasses()) {
        if (e.progId == id || (!e.Key("CLSID\\" + id + "\\LocalServer32").empty())) {
            if (out) *out = e;
            return !e.busName.empty();
        }
    }
    return false;
}

// D-Bus object paths begin with a slash and part their elements with slashes, so the dots of the
// bus name have to go.
std::string EmbedFactoryPath(const std::string& busName) {
    std::string path = "/" + busName;
    for (char& c : path)
        if (c == '.') c = '/';
    return path;
}

std::string EmbedFactoryIface(const std::string& busName) {
    return busName + ".ClassFactory";
}
