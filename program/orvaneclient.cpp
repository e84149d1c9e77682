// A small automation client: asks a running "orvanepro -Automation" for its
// map generator, loads a workspace into it and exports the map as an image.
//   orvaneclient WORKSPACE.kws OUTPUT.png [WIDTH HEIGHT]
// Exit status 0 when the image was written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dbus/dbusbus.h"

namespace {

const char* kName = "org.orvane.Runtime";
const std::string kPrefix = "org.orvane.Runtime.";

bool Call(DbusBus* bus, const std::string& path, const std::string& iface, const char* member,
          const DbusValues& args, DbusValues* out) {
    std::string error;
    DbusValues results;
    if (DbusCallWait(bus, kName, path.c_str(), iface.c_str(), member, args, &results, &error, 20000000)) {
        if (out) *out = results;
        return true;
    }
    std::fprintf(stderr, "orvaneclient: %s: %s %s\n", member, error.c_str(),
                 results.empty() ? "" : results[0].s.c_str());
    return false;
}

bool SetProperty(DbusBus* bus, const std::string& path, const char* iface, const char* name,
                 const DbusValue& v) {
    return Call(bus, path, "org.freedesktop.DBus.Properties", "Set",
                {DbusValue::Text(kPrefix + iface), DbusValue::Text(name), v.AsVariant()}, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: orvaneclient WORKSPACE.kws OUTPUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    std::string workspace = argv[1], output = argv[2];
    int width = argc > 4 ? std::atoi(argv[3]) : 800, height = argc > 4 ? std::atoi(argv[4]) : 600;
    // Paths reach the server as they stand: make them absolute here.
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) {
        if (workspace[0] != '/') workspace = std::string(cwd) + "/" + workspace;
        if (output[0] != '/') output = std::string(cwd) + "/" + output;
    }
    DbusBus* bus = nullptr;
    std::string why;
    if (!DbusOpenSession(&bus, &why)) {
        std::fprintf(stderr, "orvaneclient: %s\n", why.c_str());
        return 1;
    }
    // Wait for the server to claim its name.
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        DbusValues r;
        std::string e;
        if (DbusCallWait(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", {DbusValue::Text(kName)}, &r, &e) &&
            !r.empty() && r[0].i)
            up = true;
        else
            usleep(100000);
    }
    int status = 1;
    DbusValues r;
    if (up && Call(bus, "/org/orvane/Runtime", "org.orvane.Runtime.ClassFactory", "CreateInstance", {}, &r) &&
        !r.empty()) {
        std::string app = r[0].s;
        DbusValues g;
        if (Call(bus, app, "org.freedesktop.DBus.Properties", "Get",
                 {DbusValue::Text(kPrefix + "IOrvane"), DbusValue::Text("OVMapGen")}, &g) &&
            !g.empty()) {
            std::string gen = g[0].s;
            // The workspace first: loading it takes the size of its map window.
            if (SetProperty(bus, gen, "IOVMapGen", "Workspace", DbusValue::Text(workspace)) &&
                SetProperty(bus, gen, "IOVMapGen", "ImageWidth", DbusValue::Int32(width)) &&
                SetProperty(bus, gen, "IOVMapGen", "ImageHeight", DbusValue::Int32(height)) &&
                Call(bus, gen, kPrefix + "IOVMapGen", "ExportMap",
                     {DbusValue::Text("PNG"), DbusValue::Text(output)}, nullptr))
                status = 0;
        }
    } else if (!up) {
        std::fprintf(stderr, "orvaneclient: no automation server on the bus\n");
    }
    DbusClose(bus);
    if (status == 0) std::printf("%s\n", output.c_str());
    return status;
}
