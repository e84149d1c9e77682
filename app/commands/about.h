#pragma once
// Help > About and Help > Check for Updates.
#include <string>

#include "core/types.h"

// "Orvane 7.8" style text of the version (resource format 3771).
const char* VersionText();
// The About box.
Flag16 AboutCommand();
// The text of the About box's lines: the notice, the version block and the
// registered owner and organization ("" when not registered).
struct AboutTexts {
    std::string notice;
    std::string version;
    std::string owner;
    std::string organization;
};
AboutTexts AboutTextsGet();
// The update address with its query, "" when no address is set.
std::string UpdateLinkAddress();
// Opens the update address in the desktop's browser.
Flag16 UpdateLinkCommand();
