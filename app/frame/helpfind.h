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

// The topics whose title or text holds every word of `words` (any case; all
// of them for no words), those with more of the words in their title first,
// then by title.
std::vector<HelpTopicEntry> HelpFindTopics(const std::string& words);

// The Search Help dialog, the keyword already typed; 1 when a topic was shown.
Flag16 HelpFindDialog(const char* keyword);
