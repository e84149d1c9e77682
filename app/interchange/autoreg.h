#pragma once
// The registration of the automation server and of the embeddable map
// object, as the embedding layer reads it (a desktop entry and a bus service
// file under the user's XDG data folder; nothing system-wide).
// Gives the exit status of a -RegServer (on = 1) or -UnregServer (on = 0) run.
int RegisterAutomationServer(int on);
