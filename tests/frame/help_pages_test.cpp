// The help pages shipped beside the program: every topic that the window
// kinds and the dialogs ask for has its own page, and the contents page's
// links all lead somewhere.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "frame/help.h"
#include "tests/support/testsupport.h"

namespace {

TEST(HelpPages, EveryTopicAskedForHasItsPage) {
    ASSERT_TRUE(HelpInit()) << "the help pages lie beside the program";
    // The kinds' topics, the dialogs' Help buttons (legend defaults, colour
    // editor, tool manager and its entry, image style, the Access dialogs),
    // Getting Started's, and the context help of map and 3D windows.
    const int topics[] = {600,  301,  302,  303,  305,  306,  308,   1600,   1750,
                          1821, 1822, 6430, 7250, 7260, 7270, 66744, 131073, 131100};
    for (int topic : topics) {
        char path[600];
        ASSERT_TRUE(HelpTopicPath(1, topic, path, sizeof path)) << topic;
        EXPECT_EQ(OrvTestLastPart(path), std::to_string(topic) + ".html") << topic;
        std::string page = OrvTestReadFile(path);
        EXPECT_NE(page.find("<title>Orvane Help: "), std::string::npos) << topic;
        EXPECT_NE(page.find("href=\"600.html\""), std::string::npos) << topic;
    }
}

TEST(HelpPages, ContentsLinksLeadToPages) {
    ASSERT_TRUE(HelpInit());
    char path[600];
    ASSERT_TRUE(HelpTopicPath(1, 4242, path, sizeof path));  // a topic without a page: the index
    const std::string index = path;
    ASSERT_EQ(OrvTestLastPart(index), "index.html");
    const std::string folder = index.substr(0, index.size() - OrvTestLastPart(index).size());
    const std::string text = OrvTestReadFile(index);
    int links = 0;
    for (size_t at = text.find("href=\""); at != std::string::npos; at = text.find("href=\"", at + 1)) {
        size_t end = text.find('"', at + 6);
        ASSERT_NE(end, std::string::npos);
        std::string target = text.substr(at + 6, end - at - 6);
        EXPECT_TRUE(std::ifstream(folder + target).good()) << target;
        ++links;
    }
    EXPECT_GT(links, 10);
}

}  // namespace
