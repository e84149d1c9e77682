#pragma once
// Sending the front window or the workspace by mail: the document is written
// to a temporary file and handed to the desktop's mail program (xdg-email).
#include <string>

#include "core/types.h"

struct PwlWindow;

// Whether a mail program is there; without one the mail item (item ID 30 of
// menu 1) is removed by statement.
Flag16 IsMailInstalled();
Flag16 MailAvailable();
// Finds the mail program once (1 when it is known).
Flag16 SendDocumentsByMail();
// mode 0 the window as a picture, 1 the workspace.
Flag16 MailSendDocument(PwlWindow* window, int mode);
void MailUnload();
// The attachment's name: the file's name without its folder, its first
// character and its extension, with ".WMF" (mode 0) or ".KWS" (mode 1).
std::string MailDisplayName(const char* tempPath, int mode);
// How the mail program's exit status is told: 0 handed over (no message), or the message.
int MailResultMessage(int exitStatus);
