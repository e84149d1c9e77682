// Program text is bytes in the system character set; the terminal and the
// drawing get it as the characters it stands for. For texts in five sets:
// Print writes UTF-8 to a pipe, a warning reaches standard error as UTF-8, and
// a layout text draws the same glyphs whatever set spelled it, glyphs that
// differ from the same bytes read as WindowsLatin1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pwlwin/src/pwl_imagefile.h"
#include "tests/support/progrun.h"

namespace {

struct SysTextCase {
    const char* set;    // the system set of the run
    const char* bytes;  // the text in that set
    const char* other;  // another set that holds the same text
    const char* otherBytes;
    const char* utf8;  // what the text is
};

const SysTextCase kSysTextCases[] = {
    {"WindowsLatin1",
     "St\xE4"
     "dte \xD8re",
     "CodePage850",
     "St\x84"
     "dte \x9Dre",
     "St\xC3\xA4"
     "dte \xC3\x98re"},
    {"WindowsLatin2",
     "\xA3\xF3"
     "d\x9F Krak\xF3w",
     "ISO8859_2",
     "\xA3\xF3"
     "d\xBC Krak\xF3w",
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA Krak\xC3\xB3w"},
    {"WindowsCyrillic", "\xCC\xEE\xF1\xEA\xE2\xE0 \xA8\xE6", "ISO8859_5", "\xBC\xDE\xE1\xDA\xD2\xD0 \xA1\xD6",
     "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xD0\x81\xD0\xB6"},
    {"WindowsGreek", "\xA2\xE8\xDE\xED\xE1 \xD9\xEC\xDD\xE3\xE1", "ISO8859_7",
     "\xB6\xE8\xDE\xED\xE1 \xD9\xEC\xDD\xE3\xE1",
     "\xCE\x86\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},
    {"WindowsJapanese", "\x93\x8C\x8B\x9E \x93\xFA\x96{", "PackedEUCJapanese",
     "\xC5\xEC\xB5\xFE \xC6\xFC\xCB\xDC", "\xE6\x9D\xB1\xE4\xBA\xAC \xE6\x97\xA5\xE6\x9C\xAC"},
};

struct SysTextPicture {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    bool operator==(const SysTextPicture& o) const { return w == o.w && h == o.h && px == o.px; }
    int Ink() const {
        int n = 0;
        for (std::uint32_t c : px) n += (c & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        return n;
    }
};

bool SysTextReadPicture(const std::string& path, SysTextPicture* p) {
    if (!pwl_image_read(path.c_str(), &p->w, &p->h, nullptr, 0) || p->w <= 0 || p->h <= 0) return false;
    p->px.assign(static_cast<std::size_t>(p->w) * p->h, 0);
    return pwl_image_read(path.c_str(), &p->w, &p->h, p->px.data(), static_cast<int>(p->px.size())) != 0;
}

struct SysTextRun {
    RunResult result;
    SysTextPicture picture;
    std::string metafile;
};

// UTF-8 as the UTF-16 (little-endian) a metafile's text records hold.
std::string SysTextUtf16(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        unsigned cp = b;
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        if (len == 2) cp = ((b & 0x1Fu) << 6) | (utf8[i + 1] & 0x3F);
        if (len == 3) cp = ((b & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3F);
        out += static_cast<char>(cp & 0xFF);
        out += static_cast<char>(cp >> 8);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// Fresh run folders whose settings make `set` the system character set.
bool SysTextFoldersInSet(RunOptions* o, const std::string& set) {
    PrepareRunFolders(o);
    return WriteTextFile(o->registry,
                         "[HKEY_CURRENT_USER\\Software\\Orvane\\Orvane\\Common]\n"
                         "\"SystemCharset\"=\"" +
                             set + "\"\n");
}

// One run with `set` as the system set: the text printed, given as a warning
// and drawn in a layout saved as a picture.
SysTextRun RunInSet(const std::string& set, const std::string& bytes) {
    RunOptions o;
    EXPECT_TRUE(SysTextFoldersInSet(&o, set));
    SysTextRun run;
    run.result = RunStatements("!Workspace\n!Version 780\n!Charset " + set +
                                   "\n"
                                   "Print \"[" +
                                   bytes +
                                   "]\"\n"
                                   "Note \"" +
                                   bytes +
                                   "\"\n"
                                   "Layout\n"
                                   "Set CoordSys Layout Units \"in\"\n"
                                   "Create Text \"" +
                                   bytes +
                                   "\" (1, 1) (6, 2) Font (\"DejaVu Sans\", 0, 28, 0)\n"
                                   "Save Window FrontWindow() As \"text.png\" Resolution 72\n"
                                   "Save Window FrontWindow() As \"text.emf\" Type \"EMF\"\n"
                                   "Print \"saved\"\n",
                               o, "systext.kws");
    EXPECT_TRUE(SysTextReadPicture(o.workDir + "/text.png", &run.picture)) << run.result.Describe();
    run.metafile = ReadTextFile(o.workDir + "/text.emf");
    return run;
}

TEST(SystemText, PrintWarningsAndDrawnTextShowTheCharactersOfTheSystemSet) {
    for (const SysTextCase& c : kSysTextCases) {
        SCOPED_TRACE(c.set);
        SysTextRun run = RunInSet(c.set, c.bytes);
        ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
        // Standard output and error are UTF-8 text, whatever the set.
        EXPECT_NE(run.result.out.find(std::string("[") + c.utf8 + "]\n"), std::string::npos)
            << run.result.Describe();
        EXPECT_NE(run.result.err.find(std::string("Warning: ") + c.utf8 + "\n"), std::string::npos)
            << run.result.Describe();
        EXPECT_NE(run.result.out.find("saved"), std::string::npos) << run.result.Describe();
        EXPECT_GT(run.picture.Ink(), 300);
        // A metafile's text is the set's characters in UTF-16 (a double-byte
        // set's text goes byte by byte).
        if (std::string(c.set) != "WindowsJapanese") {
            EXPECT_NE(run.metafile.find(SysTextUtf16(c.utf8)), std::string::npos);
        }
        // The same characters spelled in another set draw the same pixels.
        SysTextRun other = RunInSet(c.other, c.otherBytes);
        ASSERT_TRUE(other.result.Succeeded()) << other.result.Describe();
        EXPECT_NE(other.result.out.find(std::string("[") + c.utf8 + "]\n"), std::string::npos)
            << other.result.Describe();
        EXPECT_TRUE(run.picture == other.picture) << c.other;
        // The set's bytes read as WindowsLatin1 are other characters, drawn otherwise.
        if (std::string(c.set) != "WindowsLatin1") {
            SysTextRun latin = RunInSet("WindowsLatin1", c.bytes);
            ASSERT_TRUE(latin.result.Succeeded()) << latin.result.Describe();
            EXPECT_EQ(latin.result.out.find(c.utf8), std::string::npos) << latin.result.Describe();
            EXPECT_FALSE(run.picture == latin.picture);
        }
    }
}

// A picture saved under a name in the system set lands under that name's
// characters in the file system, as every file name does.
TEST(SystemText, APictureSavedUnderAnAccentedNameHasThatName) {
    for (const SysTextCase& c : kSysTextCases) {
        if (std::string(c.set) == "WindowsJapanese")
            continue;  // a name of double-byte characters is the same road
        SCOPED_TRACE(c.set);
        RunOptions o;
        ASSERT_TRUE(SysTextFoldersInSet(&o, c.set));
        RunResult r = RunStatements(std::string("!Workspace\n!Version 780\n!Charset ") + c.set +
                                        "\nLayout\nSave Window FrontWindow() As \"" + c.bytes +
                                        ".png\" Resolution 20\n",
                                    o, "named.kws");
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(o.workDir))
            names += e.path().filename().string() + " ";
        EXPECT_TRUE(std::filesystem::exists(o.workDir + "/" + c.utf8 + ".png")) << names << r.Describe();
    }
}

// The bytes 0x80 to 0x9F: in WindowsLatin1 most are characters (0x80 the
// euro sign), the rest none; in ISO8859_1 they are control bytes. What
// reaches the terminal and the file names carries no control character of
// U+0080..U+009F: a byte with a character is that character, any other the
// replacement character "_".
TEST(SystemText, TheUpperControlBytesLeaveAsTheirCharactersOrTheReplacement) {
    struct UpperCase {
        const char* set;
        const char* utf8;  // of the bytes 0x80, 0x81, 0x8E, 0x96, 0x9D, 0x9F
    };
    const UpperCase cases[] = {
        {"WindowsLatin1", "\xE2\x82\xAC_\xC5\xBD\xE2\x80\x93_\xC5\xB8"},
        {"ISO8859_1", "______"},
    };
    const std::string bytes = "\x80\x81\x8E\x96\x9D\x9F";
    auto upperControl = [](const std::string& text) {
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (static_cast<unsigned char>(text[i]) == 0xC2 &&
                static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                static_cast<unsigned char>(text[i + 1]) <= 0x9F)
                return true;
        return false;
    };
    for (const UpperCase& c : cases) {
        SCOPED_TRACE(c.set);
        RunOptions o;
        ASSERT_TRUE(SysTextFoldersInSet(&o, c.set));
        RunResult r =
            RunStatements(std::string("!Workspace\n!Version 780\n!Charset ") + c.set + "\nPrint \"[" + bytes +
                              "]\"\n"
                              "Print \"[\" + Chr$(128) + \"]\"\n"
                              "Note \"" +
                              bytes +
                              "\"\n"
                              "Layout\nSave Window FrontWindow() As \"" +
                              bytes + ".png\" Resolution 20\n",
                          o, "upper.kws");
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_NE(r.out.find(std::string("[") + c.utf8 + "]\n"), std::string::npos) << r.Describe();
        EXPECT_NE(
            r.out.find(std::string("[") + std::string(c.utf8).substr(0, c.utf8[0] == '_' ? 1 : 3) + "]\n"),
            std::string::npos)
            << r.Describe();
        EXPECT_NE(r.err.find(std::string("Warning: ") + c.utf8 + "\n"), std::string::npos) << r.Describe();
        EXPECT_FALSE(upperControl(r.out)) << r.Describe();
        EXPECT_FALSE(upperControl(r.err)) << r.Describe();
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(o.workDir))
            names += e.path().filename().string() + " ";
        EXPECT_FALSE(upperControl(names)) << names;
        EXPECT_TRUE(std::filesystem::exists(o.workDir + "/" + c.utf8 + ".png")) << names << r.Describe();
    }
}

}  // namespace
