#pragma once
// The embedded map on the virtual desktop, as a person sees it: Xvfb, a
// session bus of the test's own that starts the registered servers when a
// container's call asks for them, the registration "orvanepro -RegServer"
// writes, the container of our own (embedhost), and the pictures of its
// objects. The servers the bus starts are found by their environment (the
// test's private data folder) and stopped when the test ends.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/embed/embedstore.h"
#include "tests/desktop/townmap.h"
#include "tests/support/busrun.h"
#include "tests/support/deskbus.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// A program built beside orvanepro.
inline std::string BuiltProgram(const std::string& name) {
    const std::string& program = OrvProgramPath();
    return program.substr(0, program.rfind('/') + 1) + name;
}

// The processes running `program` whose environment names `dataHome` as
// XDG_DATA_HOME: the servers started for one test.
inline std::vector<long> ServerProcesses(const std::string& program, const std::string& dataHome) {
    std::vector<long> pids;
    DIR* proc = opendir("/proc");
    if (!proc) return pids;
    const std::string wanted = "XDG_DATA_HOME=" + dataHome;
    while (dirent* e = readdir(proc)) {
        const long pid = std::strtol(e->d_name, nullptr, 10);
        if (pid <= 0) continue;
        const std::string base = std::string("/proc/") + e->d_name;
        char exe[4096] = {};
        const ssize_t n = readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
        if (n <= 0 || std::string(exe, static_cast<std::size_t>(n)) != program) continue;
        const std::string env = ReadTextFile(base + "/environ");
        for (std::size_t at = 0; at < env.size();) {
            const std::size_t end = env.find('\0', at);
            const std::string entry = env.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (entry == wanted) pids.push_back(pid);
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    closedir(proc);
    return pids;
}

// The picture of the globe over the grid that a map with no tables shows.
const Rgb kPlaceholderGlobe{0xBE, 0xDC, 0xF5};

// The town dots of a map (the desktop tests' finder), their number; their
// centres in the image's coordinates in `centres`.
inline int DarkDots(const Image& image, const Rect& area = {},
                    std::vector<std::pair<int, int>>* centres = nullptr) {
    const std::vector<Rect> dots = TownDots(image, area.Empty() ? image.Bounds() : area);
    if (centres)
        for (const Rect& d : dots) centres->push_back({d.CenterX(), d.CenterY()});
    return static_cast<int>(dots.size());
}

// A rectangle shrunk by `d` on every side.
inline Rect Inset(const Rect& r, int d) {
    return Rect{r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d};
}

// The desktop, the bus and the registration of one test.
class EmbedDesk {
  public:
    ~EmbedDesk() {
        // Whatever the bus started and that is still there (a failed test).
        for (const std::string& program : {BuiltProgram("geoframe.drv"), OrvProgramPath()})
            for (long pid : ServerProcesses(program, DataHome())) kill(static_cast<pid_t>(pid), SIGKILL);
        // The servers' faults under the sanitizers reach only their standard error.
        std::string said = bus.Log();
        for (const char* tag : {"host", "host2", "server"}) said += Errors(tag);
        for (const char* fault : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
            if (TextHas(said, fault)) ADD_FAILURE() << said;
    }

    // Starts the desktop and the bus; registers the servers with
    // "orvanepro -RegServer" when `registerServers`, else only the map
    // server (with "geoframe.drv -regserver"), the main program left out.
    bool Start(std::string* why, bool registerServers = true) {
        if (!desk.Start(why)) return false;
        options.display = desk.Display();
        PrepareRunFolders(&options);
        PrivateBus::Services services;
        services.serviceDir = DataHome() + "/dbus-1/services";
        services.env = ProgramEnvironment(options);
        if (!bus.Start(why, &services)) return false;
        options.busAddress = bus.Address();
        RunResult reg = registerServers ? RunProgram({"-RegServer"}, options) : RunServer({"-regserver"});
        if (!reg.Succeeded()) {
            *why = "registration failed: " + reg.Describe();
            return false;
        }
        return true;
    }

    // Started with the servers registered, and the example data copied into
    // the test's folder (its path in `maps`).
    bool StartWithMaps(std::string* maps, std::string* why) {
        if (!Start(why)) return false;
        *maps = CopyMaps();
        if (maps->empty()) *why = "the example data was not copied into " + Folder();
        return !maps->empty();
    }

    std::string DataHome() const { return options.folder.empty() ? std::string() : options.folder + "/data"; }
    std::string Folder() const { return options.folder; }

    // The map server's runs by hand (registration), with the test's folders.
    RunResult RunServer(const std::vector<std::string>& args) {
        ChildSpec spec;
        spec.argv = {BuiltProgram("geoframe.drv")};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        spec.env = ProgramEnvironment(options);
        spec.dir = options.workDir;
        spec.outFile = options.folder + "/regserver.out";
        spec.errFile = options.folder + "/regserver.err";
        ChildProcess p;
        RunResult r;
        r.started = p.Start(spec, &r.why);
        if (r.started && !p.WaitExit(ScaledMs(20000))) r.timedOut = true;
        p.Stop(ScaledMs(1000));
        r.exitCode = p.ExitCode();
        r.signal = p.Signal();
        r.out = ReadTextFile(spec.outFile);
        r.err = ReadTextFile(spec.errFile);
        return r;
    }

    // Starts a program of the build under the desktop and on the bus, with
    // its output kept in <folder>/<tag>.out and .err.
    bool StartProgram(ChildProcess* p, const std::string& name, const std::vector<std::string>& args,
                      const std::string& tag, std::string* why) {
        ChildSpec spec;
        spec.argv = {BuiltProgram(name)};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        spec.env = ProgramEnvironment(options);
        spec.dir = options.workDir;
        spec.outFile = options.folder + "/" + tag + ".out";
        spec.errFile = options.folder + "/" + tag + ".err";
        return p->Start(spec, why);
    }
    // The container (embedhost with `args`) started and its window shown;
    // id 0 with `why` otherwise.
    WindowInfo OpenContainer(ChildProcess* c, const std::vector<std::string>& args, const std::string& tag,
                             std::string* why) {
        if (!StartProgram(c, "embedhost", args, tag, why)) return WindowInfo{};
        WindowInfo window = desk.WaitForTitle("Orvane Container", c->Pid(), 20000);
        if (!window.id) *why = "no container window: " + Errors(tag);
        return window;
    }
    // The map server started by the test before the container asks for it
    // (its end can then be seen); false with `why` unless it holds its name.
    bool StartMapServer(ChildProcess* server, const std::string& tag, std::string* why) {
        if (!StartProgram(server, "geoframe.drv", {"-Embedding"}, tag, why)) return false;
        if (WaitForName("org.orvane.Map")) return true;
        *why = "the map server does not hold its name: " + Errors(tag);
        return false;
    }
    // Closes the container as a person does; whether it ended, and every server with it.
    bool CloseContainer(ChildProcess* c, const WindowInfo& window) {
        desk.CloseWindow(window.id);
        return c->WaitExit(ScaledMs(30000)) && NoServersLeft(30000);
    }
    // The example data copied into the test's folder; its path.
    std::string CopyMaps() {
        const std::string maps = Folder() + "/maps";
        return CopyFolderFiles(OrvExamplesPath("data"), maps) ? maps : std::string();
    }

    std::string Output(const std::string& tag) const {
        return ReadTextFile(options.folder + "/" + tag + ".out");
    }
    std::string Errors(const std::string& tag) const {
        return ReadTextFile(options.folder + "/" + tag + ".err");
    }

    std::vector<long> MapServers() { return ServerProcesses(BuiltProgram("geoframe.drv"), DataHome()); }
    std::vector<long> MainPrograms() { return ServerProcesses(OrvProgramPath(), DataHome()); }
    bool NoServersLeft(int timeoutMs) {
        return WaitUntil([&] { return MapServers().empty() && MainPrograms().empty(); }, timeoutMs);
    }

    // The windows of the embedded object inside the container's window:
    // the in-place frame (the largest window of the map server there), and
    // the strip where its menus and tool bar lie (a low wide one); empty
    // rectangles when the object is not active.
    Rect ObjectFrame(unsigned long container) {
        Rect best;
        for (const WindowInfo& w : desk.Descendants(container))
            if (w.viewable && w.className == "geoframe.drv" && w.area.h > 60 &&
                static_cast<long>(w.area.w) * w.area.h > static_cast<long>(best.w) * best.h)
                best = w.area;
        return best;
    }
    Rect ToolStrip(unsigned long container) {
        for (const WindowInfo& w : desk.Descendants(container))
            if (w.viewable && w.className == "geoframe.drv" && w.area.h <= 60 && w.area.w >= 200)
                return w.area;
        return Rect{};
    }
    // The container's document area, where its objects lie (their places
    // are given from its top left): the lowest of its large windows.
    Rect DocumentArea(unsigned long container) {
        Rect best;
        for (const WindowInfo& w : desk.Descendants(container))
            if (w.viewable && w.className == "embedhost" && w.area.w > 300 && w.area.h > 300 &&
                (best.Empty() || w.area.y > best.y))
                best = w.area;
        return best;
    }

    // Waits until a program holds the bus name.
    bool WaitForName(const std::string& name, int timeoutMs = 20000) {
        std::string why;
        DbusBus* client = bus.Connect(&why);
        if (!client) return false;
        const bool held = WaitUntil(
            [&] {
                DbusValues r;
                std::string error;
                return DbusCallWait(client, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "NameHasOwner", {DbusValue::Text(name)}, &r,
                                    &error) &&
                       !r.empty() && r[0].i;
            },
            timeoutMs);
        DbusClose(client);
        return held;
    }

    // The main program's map window inside the container's (the map shown
    // in the object's view); empty when none is there.
    Rect MapWindow(unsigned long container) {
        for (const WindowInfo& w : desk.Descendants(container))
            if (w.viewable && w.className == "orvane" && w.area.h > 60) return w.area;
        return Rect{};
    }
    // Waits for the active object's frame; empty when none came.
    Rect WaitForObjectFrame(unsigned long container, int timeoutMs = 30000) {
        Rect r;
        WaitUntil(
            [&] {
                r = ObjectFrame(container);
                return !r.Empty();
            },
            timeoutMs);
        return r;
    }

    // The top-most popup window now (id 0 when none).
    WindowInfo TopPopup() {
        std::vector<WindowInfo> p = desk.Popups();
        return p.empty() ? WindowInfo{} : p.back();
    }
    // Waits for a popup other than `old` to show and to finish painting: by
    // then the menu has the keyboard.
    bool WaitForNewPopup(unsigned long old) {
        WindowInfo p;
        if (!WaitUntil(
                [&] {
                    p = TopPopup();
                    return p.id != 0 && p.id != old;
                },
                10000))
            return false;
        desk.WaitForStill(p.area, 150, 5000);
        return true;
    }

    // Opens the menu whose title lies first in the object's strip, goes
    // `right` menus to the right and chooses the item of `key` there.
    bool ObjectMenu(unsigned long container, int right, const std::string& key) {
        Rect strip;
        WaitUntil(
            [&] {
                strip = ToolStrip(container);
                return !strip.Empty();
            },
            20000);
        if (strip.Empty()) return false;
        // The strip has painted its menus.
        desk.WaitForPicture(
            strip, [](const Image& i) { return DistinctColours(i) > 4; }, 10000);
        unsigned long old = TopPopup().id;
        desk.Click(strip.x + 14, strip.CenterY());
        if (!WaitForNewPopup(old)) return false;
        for (int i = 0; i < right; ++i) {
            old = TopPopup().id;
            desk.Key("Right");
            if (!WaitForNewPopup(old)) return false;
        }
        desk.Key(key);
        return WaitUntil([&] { return desk.Popups().empty(); }, 10000);
    }

    // A tool of the object's Tools menu (by the key of its item), for the map
    // at (x, y): chosen once the pointer over the map shows the tool's cursor.
    bool ChooseTool(unsigned long container, const std::string& key, int x, int y) {
        desk.MouseMove(x, y);
        desk.Sync();
        unsigned long before = 0;
        WaitUntil(
            [&] {
                before = desk.PointerPicture();
                return before != 0;
            },
            5000);
        if (!ObjectMenu(container, 2, key)) return false;
        desk.MouseMove(x, y);
        return WaitUntil(
            [&] {
                desk.MouseMove(x, y);
                return desk.PointerPicture() != before;
            },
            20000);
    }

    // Map > Add Layers... of the active object, the file `path` chosen in
    // the file dialog; whether the dialog took it.
    bool ChooseLayer(unsigned long container, const std::string& path, std::string* why) {
        if (!ObjectMenu(container, 0, "a")) {
            *why = "the object's Map menu did not open";
            return false;
        }
        WindowInfo dialog = desk.WaitForTitle("Add Layers", 0, 20000);
        if (!dialog.id) {
            *why = "no file dialog came";
            return false;
        }
        // Typed into the dialog once it has the keyboard (its file name
        // field) and has listed its folder; typed again when the dialog
        // stays, as a person would whose typing was lost.
        desk.Activate(dialog.id);
        if (!WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, 10000)) {
            *why = "the file dialog did not get the keyboard";
            return false;
        }
        desk.WaitForStill(desk.Info(dialog.id).area, 300, 10000);
        for (int attempt = 0; attempt < 3; ++attempt) {
            desk.Key("ctrl+a");
            desk.Type(path);
            desk.Key("Return");
            if (desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, 10000))
                return true;
        }
        *why = "the file dialog did not take " + path;
        return false;
    }

    // Map > Add Layers... of the active object, the towns chosen in the file
    // dialog; whether the towns came into the object's frame.
    bool AddTowns(unsigned long container, const Rect& frame, const std::string& maps, std::string* why) {
        if (!ChooseLayer(container, maps + "/towns.tab", why)) return false;
        // The main program's map window shows in the view, has painted, and shows the towns.
        if (!WaitUntil([&] { return !MapWindow(container).Intersect(frame).Empty(); }, 40000)) {
            *why = "no map window came into the object's view: " + bus.Log();
            return false;
        }
        desk.WaitForStill(frame, 300, 20000);
        const Image shot = desk.WaitForPicture(
            frame, [](const Image& i) { return DarkDots(i) >= 3; }, 40000);
        if (DarkDots(shot) >= 3) return true;
        KeepShot(desk.Shot(), "geoframe_no_towns");
        *why = "the towns did not show: " + bus.Log();
        return false;
    }

    // Opens the container's File menu and chooses the item of `key`.
    bool ContainerMenu(const WindowInfo& container, const std::string& key) {
        const unsigned long old = TopPopup().id;
        desk.Click(container.area.x + 14, container.area.y + 10);
        if (!WaitForNewPopup(old)) return false;
        desk.Key(key);
        return WaitUntil([&] { return desk.Popups().empty(); }, 10000);
    }

    XDesk desk;
    PrivateBus bus;
    RunOptions options;
};

// The container with one new map object active in place.
struct ActiveMap {
    ChildProcess container;
    WindowInfo window;
    Rect frame;
    bool Open(EmbedDesk& e, const std::string& document, std::string* why) {
        window = e.OpenContainer(&container, {document, "--insert", "Orvane.Map"}, "host", why);
        if (!window.id) return false;
        frame = e.WaitForObjectFrame(window.id);
        if (frame.Empty()) *why = "the object did not open in place: " + e.bus.Log();
        return !frame.Empty();
    }
    // Opened, and the towns of `maps` added through the object's Map menu.
    bool OpenWithTowns(EmbedDesk& e, const std::string& document, const std::string& maps, std::string* why) {
        return Open(e, document, why) && e.AddTowns(window.id, frame, maps, why);
    }
};

// The "Contents" stream of an object of a compound document (empty when none).
inline std::string ObjectContents(const std::string& document, const std::string& object, std::string* why) {
    EmbedStorage doc;
    if (!EmbedStorageLoad(document, &doc, why)) return std::string();
    auto s = doc.storages.find(object);
    if (s == doc.storages.end()) return std::string();
    auto c = s->second.streams.find("Contents");
    return c == s->second.streams.end() ? std::string() : c->second;
}

inline std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) |
            static_cast<unsigned char>(at + static_cast<std::size_t>(i) < bytes.size() ? bytes[at + i] : 0);
    return v;
}

}  // namespace
