#pragma once
// Help: the program's HTML pages, one per topic number, shown in the
// desktop's browser or, without one, in the program's own help window; the
// topics of window kinds and the context-help mode.
#include <cstdint>
#include <string>

#include "core/types.h"

enum : int32_t { kHelpKindViewer = 2, kHelpKindAlternative = 4 };
// The page of the viewer's own help (how the help is used).
inline constexpr const char* kHelpViewerPage = "usinghelp.html";

// Finds the help folder (the program's "help" folder). 1 when it exists.
Flag16 HelpInit();
void HelpShutdown();
// The topic number a request is shown under (0 is the contents, 600).
int32_t HelpMapTopic(int32_t topic);
// The page of a topic: the folder's "<topic>.html", or its "index.html".
Flag16 HelpTopicPath(int32_t kind, int32_t topic, char* out, int size);
Flag16 ShowHelpTopic(int32_t kind, int32_t topic);
// Shows a page (a path in the file system's names): by the opener, else, told
// once a run, in the window layer's help window. 0 when neither could.
Flag16 HelpShowPage(const char* path);
// Closes the program's own help window.
void HelpQuit();
// The text of an HTML page as the help window shows it (UTF-8 in, the
// system character set out): its title, and its text with a line per
// paragraph, heading or list item. With links, a line for each line of the
// text: the target of its first link, empty when it has none. 0 for a null page.
Flag16 HelpPageText(const char* html, std::string* title, std::string* text, std::string* links = nullptr);
// A page read from its file (a path in the file system's names) and made
// into its text as HelpPageText does; 0 when the file cannot be read whole.
Flag16 HelpReadPage(const char* path, std::string* title, std::string* text, std::string* links = nullptr);
// A text with its ASCII letters in lower case, as the help compares names and words.
std::string HelpLowerCase(std::string text);
// The contents of the main help (1, or the alternative help, 4), or how the help is used (2).
Flag16 HelpContents(int32_t kind);
// The folder of the main help's pages; null while help is unavailable.
const char* HelpPagesFolder();
// A page of the help folder by its file name ("keys.html"): its path, 1 when it exists.
Flag16 HelpPagePath(const char* name, char* out, int size);
// Shows a page of the help folder by its file name; a missing one is reported.
Flag16 HelpOpenPage(const char* name);
// Follows a link of the program's own help window: a page beside the one it
// shows, a web address (the desktop's), or with null the contents.
Flag16 HelpFollowLink(const char* target);
// The finder: the topics whose page holds the keyword, to choose one from.
Flag16 HelpSearch(const char* keyword);
// A program's own help folder or page; null clears it. With open it is shown at once.
Flag16 HelpSetAltFile(const char* path, int open);
void HelpSelectFile();
Flag16 HelpAvailable();

int32_t HelpTopicForKind(int32_t kind);
Flag16 HelpIsOwnTopic(int32_t topic);
Flag16 WinKindHasHelp(int32_t kind);
Flag16 IsSystemMenuCommand(int32_t command);

void HelpModeSet(int on);
// Shows the context-help cursor over the program, or puts the usual one back.
void HelpCursorSet(int on);
Flag16 HelpModeGet();

// What opens a page (a path); null: the desktop's opener, not on a display-less run.
using HelpOpener = Flag16 (*)(const char* path);
void HelpSetOpener(HelpOpener opener);
