#pragma once
// The help's finder: every page of the help folder, the ones that hold the
// words typed listed by their titles (those whose title holds them first),
// one chosen shown.
#include <string>
#include <vector>

#include "core/types.h"

struct HelpTopicEntry {
    std::string title;  // without the help's own name before it
    std::string path;   // the page, in the file system's names
};

// A page as the finder searches it: its title and text in lower case.
struct HelpFindPage {
    HelpTopicEntry entry;
    std::string title;
    std::string text;
};

// Every page of the help, read once when the finder opens: the words typed
// then search these.
std::vector<HelpFindPage> HelpFindPages();

// The topics of `pages` whose title or text holds every word of `words` (any
// case; all of them for no words), those with more of the words in their
// title first, then by title.
std::vector<HelpTopicEntry> HelpFindTopics(const std::vector<HelpFindPage>& pages, const std::string& words);

// The Search Help dialog, the keyword already typed; 1 when a topic was shown.
Flag16 HelpFindDialog(const char* keyword);
