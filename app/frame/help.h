#pragma once
// Help: the program's HTML pages, one per topic number, shown in the
// desktop's browser or, without one, in the program's own help window; the
// topics of window kinds and the context-help mode.
#include <cstdint>
#include <string>

#include "core/types.h"

enum : int32_t { kHelpKindViewer = 2, kHelpKindAlternative = 4 };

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
// paragraph, heading or list item. 0 for a null page.
Flag16 HelpPageText(const char* html, std::string* title, std::string* text);
Flag16 HelpContents(int32_t kind);
// A page of the help folder by its file name ("shortcuts.html").
Flag16 HelpOpenPage(const char* name);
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
