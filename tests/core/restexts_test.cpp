// Every text the program asks the resource library for is there: each message
// and string name the sources use has a text in res/ (and the built library
// gives it), so that no box says "Unable to access string resource". The
// numbers res/ names without a text are asked for only where the code looks
// whether the library has them first, or holds a text of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/messages.h"

namespace {

namespace fs = std::filesystem;

struct ResName {
    long number = 0;
    bool hasText = false;
    std::string where;  // the file and line of res/ that names it
};

fs::path TreeRoot() {
    return fs::path(ORV_TEST_DATA_DIR).parent_path().parent_path();
}

// NUMBER NAME [TEXT] a line of res/messages/ and res/strings/.
std::map<std::string, ResName> ResNames() {
    std::map<std::string, ResName> names;
    for (const char* kind : {"messages", "strings"})
        for (const fs::directory_entry& e : fs::directory_iterator(TreeRoot() / "res" / kind)) {
            if (e.path().extension() != ".txt") continue;
            std::ifstream in(e.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                if (line.empty() || line[0] == '#') continue;
                std::istringstream words(line);
                ResName r;
                std::string name, text;
                if (!(words >> r.number >> name)) continue;
                r.hasText = static_cast<bool>(words >> text);
                r.where = e.path().filename().string() + ":" + std::to_string(n);
                names[name] = r;
            }
        }
    return names;
}

bool ResNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The words of a line that may name a text: kMsg... and kStr....
std::vector<std::string> ResNameTokens(const std::string& line) {
    std::vector<std::string> out;
    for (std::size_t at = line.find('k'); at != std::string::npos; at = line.find('k', at + 1)) {
        if (at > 0 && ResNameChar(line[at - 1])) continue;
        if (line.compare(at + 1, 3, "Msg") != 0 && line.compare(at + 1, 3, "Str") != 0) continue;
        std::size_t end = at + 4;
        while (end < line.size() && ResNameChar(line[end])) ++end;
        out.push_back(line.substr(at, end - at));
        at = end - 1;
    }
    return out;
}

// The names res/ holds no text for that the code may still name: their
// readers look first (ResStringExists) or have a text of their own.
const std::set<std::string> kAskedOnlyIfThere = {
    // Translated button captions: a text replaces the built-in caption.
    "kStrButtonOk", "kStrButtonCancel", "kStrButtonDelete", "kStrButtonIgnore", "kStrButtonRespecify",
    "kStrButtonTopics", "kStrButtonPrevious", "kStrButtonDiscard", "kStrButtonContinue",
    "kStrButtonTerminate", "kStrButtonReplace", "kStrButtonSave", "kStrButtonHelp", "kStrButtonRetry",
    "kStrButtonCreate", "kStrButtonStop",
    // Sort tables of other libraries; the loader goes on without them.
    "kStrCollationIsoLatin1Second", "kStrCollationWinLatin1Second", "kStrCollationIsoLatin1Third",
    "kStrCollationWinLatin1Third",
    // A library's own character set, looked for first.
    "kStrSystemCharset",
    // The undo menu's end word, looked for first.
    "kStrUndoEnd",
    // Texts the program holds itself for when the library cannot be loaded.
    "kMsgResourcesMissing", "kMsgSystemErrorTitle", "kMsgLayerFatal"};

TEST(ResourceTexts, EveryNameTheCodeAsksForHasItsText) {
    const std::map<std::string, ResName> names = ResNames();
    ASSERT_GT(names.size(), 1000u) << "res/ was not read";
    std::set<std::string> used;
    int files = 0;
    for (const char* folder : {"app", "pwlwin", "program", "geoframe", "platform"}) {
        const fs::path top = TreeRoot() / folder;
        if (!fs::exists(top)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(top)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            ++files;
            std::ifstream in(e.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                for (const std::string& name : ResNameTokens(line)) {
                    auto it = names.find(name);
                    if (it == names.end()) continue;  // a name of code, not of res/
                    used.insert(name);
                    if (!it->second.hasText && !kAskedOnlyIfThere.count(name))
                        ADD_FAILURE() << fs::relative(e.path(), TreeRoot()).string() << ":" << n
                                      << " asks for " << name << " (" << it->second.number << "), which res/"
                                      << it->second.where << " holds no text for";
                }
        }
    }
    EXPECT_GT(files, 500);
    // The library built from res/ gives each of those texts.
    for (const std::string& name : used) {
        const ResName& r = names.at(name);
        if (r.hasText) {
            EXPECT_TRUE(ResStringExists(static_cast<MessageId>(r.number))) << name << " " << r.number;
        }
    }
    // The ones only looked for are named in res/ still (a name dropped there goes here too).
    for (const std::string& name : kAskedOnlyIfThere) EXPECT_EQ(names.count(name), 1u) << name;
}

}  // namespace
