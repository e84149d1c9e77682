#pragma once
// Edit > Paste in a program on the virtual desktop whose failure shows a
// message box, and a clipboard owned by another X client.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "tests/support/busrun.h"
#include "tests/support/xdesk.h"

// One program's folders under the desk's display.
inline RunOptions DeskRunOptions(const XDesk& desk) {
    RunOptions o;
    o.display = desk.Display();
    PrepareRunFolders(&o);
    return o;
}

// A statement through automation that must run.
inline BusAnswer MustDo(AutomationSession& s, const std::string& statement) {
    BusAnswer a = s.Do(statement);
    EXPECT_TRUE(a.ok) << statement << "\n" << a.Describe() << "\n" << s.Program().Err();
    return a;
}

// The paste runs on its own thread while the box is awaited and answered as a
// person would. `boxShown` tells whether a box came.
inline BusAnswer PasteAnsweringTheBox(XDesk& desk, AutomationSession& s, bool* boxShown) {
    const long pid = s.Program().Pid();
    std::set<unsigned long> before;
    for (const WindowInfo& w : desk.Windows()) before.insert(w.id);
    BusAnswer answer;
    std::thread paste([&] { answer = s.Do("Run Menu Command 204"); });
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.pid == pid && w.viewable && !before.count(w.id); }, 15000);
    *boxShown = box.id != 0;
    if (box.id) {
        desk.Activate(box.id);
        desk.Key("Return");
    }
    paste.join();
    return answer;
}

// Another program owns the clipboard with one format, the bytes of a file
// (a Tk program, as any X client may): started and waited for until it owns it.
class ClipboardOwner {
  public:
    bool Start(const XDesk& desk, const std::string& folder, const std::string& mime,
               const std::string& bytes, std::string* why) {
        const std::string data = folder + "/owned.bin";
        const std::string script = folder + "/owner.py";
        if (!WriteTextFile(data, bytes) ||
            !WriteTextFile(script,
                           "import sys, tkinter\n"
                           "root = tkinter.Tk()\n"
                           "root.withdraw()\n"
                           "root.clipboard_clear()\n"
                           "data = open(sys.argv[1], 'rb').read().decode('latin-1')\n"
                           "root.clipboard_append(data, type=sys.argv[2])\n"
                           "root.update()\n"
                           "print('owned', flush=True)\n"
                           "root.mainloop()\n")) {
            *why = "the clipboard owner's files could not be written";
            return false;
        }
        ChildSpec spec;
        spec.argv = {"python3", script, data, mime};
        spec.env = {"DISPLAY=" + desk.Display(), "PATH=/usr/bin:/bin", "HOME=" + folder};
        spec.outFile = folder + "/owner.out";
        WriteTextFile(spec.outFile, "");
        if (!child_.Start(spec, why)) return false;
        if (!WaitUntil([&] { return ReadTextFile(spec.outFile).find("owned") != std::string::npos; },
                       10000)) {
            *why = "the clipboard owner did not start";
            return false;
        }
        return true;
    }
    void Stop() { child_.Stop(2000); }

  private:
    ChildProcess child_;
};
