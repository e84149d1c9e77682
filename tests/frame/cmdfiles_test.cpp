// Shortcuts and command-line names: a shortcut is followed to the file it
// names relative to itself (or a symbolic link to its target), a name given
// relative to the current folder becomes a full path, and the extension
// decides the kind without regard to case.
#include "frame/cmdfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "frame/timers.h"
#include "frame_support.h"
#include "tests/support/testsupport.h"

namespace {

void PutLinkU16(std::string* b, std::size_t v) {
    b->push_back(static_cast<char>(v & 0xFF));
    b->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutLinkU32(std::string* b, std::size_t v) {
    PutLinkU16(b, v & 0xFFFF);
    PutLinkU16(b, (v >> 16) & 0xFFFF);
}

// A Windows shortcut as the shell writes one: the header, optionally an item
// list and a link block with a drive path, then the name and relative path
// strings (UTF-16 when `unicode`).
std::string ShortcutFileBytes(const std::string& relative, bool unicode, const std::string& localBase = "") {
    std::string b;
    PutLinkU32(&b, 76);
    const unsigned char id[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    b.append(reinterpret_cast<const char*>(id), 16);
    std::size_t flags = 0x1 | 0x4 | (unicode ? 0x80 : 0) | (relative.empty() ? 0 : 0x8);
    if (!localBase.empty()) flags |= 0x2;
    PutLinkU32(&b, flags);
    b.resize(76, '\0');
    PutLinkU16(&b, 4);  // an item list the program passes over
    PutLinkU32(&b, 0);
    if (!localBase.empty()) {
        const std::size_t size = 28 + localBase.size() + 1;
        PutLinkU32(&b, size);
        PutLinkU32(&b, 28);
        PutLinkU32(&b, 1);  // a volume and a local base path
        PutLinkU32(&b, 0);
        PutLinkU32(&b, 28);
        PutLinkU32(&b, 0);
        PutLinkU32(&b, size - 1);
        b += localBase;
        b.push_back('\0');
    }
    auto text = [&](const std::string& t) {
        PutLinkU16(&b, t.size());
        for (char c : t) {
            b.push_back(c);
            if (unicode) b.push_back('\0');
        }
    };
    text("A comment");
    if (!relative.empty()) text(relative);
    return b;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Shortcuts, AreFollowedToTheFileTheyNameOrRefused) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    const std::string dir = OrvTestFolder("links");
    ASSERT_EQ(system(("mkdir -p '" + dir + "/Data'").c_str()), 0);
    std::ofstream(dir + "/Data/Roads.TAB") << "!table\n";
    std::ofstream(dir + "/Data/Towns.KWS") << "!Workspace\n";
    const std::string full = dir + "/Data/Roads.TAB";
    struct Case {
        const char* name;
        std::string bytes;
        std::string want;  // "" when refused
    };
    const Case cases[] = {
        {"ansi.lnk", ShortcutFileBytes(".\\data\\roads.tab", false), full},
        {"wide.lnk", ShortcutFileBytes("Data\\Roads.TAB", true, "C:\\gis\\Data\\Roads.TAB"), full},
        // Only a drive path: nothing here to follow.
        {"drive.lnk", ShortcutFileBytes("", false, "C:\\gis\\Data\\Roads.TAB"), ""},
        {"gone.lnk", ShortcutFileBytes("Data\\Rivers.tab", false), ""},
        {"cut.lnk", ShortcutFileBytes("Data\\Roads.TAB", false).substr(0, 90), ""},
        {"text.lnk", std::string("not a shortcut at all, only some text of the right length and more"), ""},
    };
    for (const Case& c : cases) {
        WriteBytes(dir + "/" + c.name, c.bytes);
        char target[260] = {};
        int code = ShellLinkResolve(target, sizeof target, (dir + "/" + c.name).c_str());
        if (c.want.empty()) {
            EXPECT_LT(code, 0) << c.name << " gave " << target;
        } else {
            EXPECT_EQ(code, 0) << c.name;
            EXPECT_EQ(std::string(target), c.want) << c.name;
        }
    }
    // A symbolic link named as a shortcut gives its target.
    ASSERT_EQ(symlink((dir + "/Data/Roads.TAB").c_str(), (dir + "/sym.lnk").c_str()), 0);
    char target[260] = {};
    EXPECT_EQ(ShellLinkResolve(target, sizeof target, (dir + "/sym.lnk").c_str()), 0);
    char real[PATH_MAX];
    ASSERT_NE(realpath(full.c_str(), real), nullptr);
    EXPECT_STREQ(target, real);
    // A target longer than the buffer is refused, not cut.
    char small[8] = {};
    EXPECT_LT(ShellLinkResolve(small, sizeof small, (dir + "/ansi.lnk").c_str()), 0);

    // Dropped, a shortcut to a workspace queues the run of its target; one
    // that cannot be followed is reported by name.
    WriteBytes(dir + "/towns.lnk", ShortcutFileBytes("data\\towns.kws", false));
    QueuedErrors queued;
    FrameStatementsClear();
    const std::string towns = dir + "/towns.lnk", drive = dir + "/drive.lnk";
    const char* paths[] = {towns.c_str(), drive.c_str()};
    DropFilesOpen(paths, 2);
    ASSERT_EQ(FrameStatementCount(), 1);
    EXPECT_EQ(std::string(FrameStatementAt(0)), "Run Application \"" + dir + "/Data/Towns.KWS\"");
    EXPECT_EQ(OrvTestQueuedIds(), "466");
    FrameStatementsClear();
    ErrClear();
}

TEST(CommandLineNames, BecomeFullPathsWithTheirKind) {
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    struct Case {
        const char* word;
        std::string path;
        int kind;
    };
    const std::string h = here;
    const Case cases[] = {
        {"roads.tab", h + "/roads.tab", 1},      {"sub\\TOWNS.KWS", h + "/sub/TOWNS.KWS", 3},
        {"/abs/Roads.Tab", "/abs/Roads.Tab", 1}, {"link.LNK", h + "/link.LNK", 59},
        {"notes.txt.", h + "/notes.txt.", 0},    {"dir.d/noext", h + "/dir.d/noext", 0},
    };
    for (const Case& c : cases) {
        char path[260] = {};
        int kind = -1;
        EXPECT_TRUE(FileArgToPath(path, sizeof path, c.word, &kind)) << c.word;
        EXPECT_EQ(std::string(path), c.path) << c.word;
        EXPECT_EQ(kind, c.kind) << c.word;
    }
    char ext[8] = {};
    FileExtOf("/a.b/c.Kws", ext, sizeof ext);
    EXPECT_STREQ(ext, "Kws");
    FileExtOf("/a.b/c", ext, sizeof ext);
    EXPECT_STREQ(ext, "");
    char path[8] = {};
    int kind = -1;
    EXPECT_FALSE(FileArgToPath(path, sizeof path, "/a/long/name.tab", &kind));
    EXPECT_EQ(kind, 0);
}

}  // namespace
