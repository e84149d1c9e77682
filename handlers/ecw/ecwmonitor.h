#pragma once
// The hard-copy monitor of the ECW handler, PrintWatcher: a program of its
// own that shows the progress of a large draw. Its window is reached through
// its socket ($XDG_RUNTIME_DIR/brightfold-print-watcher, else
// /tmp/brightfold-print-watcher-<uid>); a text travels in a shared-memory
// block "/BrightfoldMonitor<pid>" (readable by the user alone), announced by
// the message "889 <pid> 0", which the monitor answers with 0 once it has
// taken the text.
#include <string>

// The monitor's socket.
std::string EcwMonitorSocketPath();
// Sends a text to the monitor when it runs; nothing when it does not.
void EcwMonitorSend(const std::string& text);
// Starts the monitor program, "<handler folder>/bin/PrintWatcher", without
// waiting for it; false (with the message shown) when it cannot be started.
bool EcwStartPrintWatcher(const std::string& handlerFolder);
