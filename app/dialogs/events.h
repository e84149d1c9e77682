#pragma once
// The program's internal events: kind 18 with the real kind in the subtype and
// one payload pointer in the body of the layer's event record. Dialogs read
// the commands they carry as the frame's dispatcher does.
#include <cstdint>

struct PwlEvent;

enum : int32_t {
    kEvInternal = 18,
    kEvNotify = 100,
    kEvStyleChange = 102,
    kEvCommand = 105,
    kEvCancel = 106,
    kEvDrawItem = 107,
    kEvPrivate5024 = 108,
    kEvDialogMouseMove = 112,
};

// An internal event carries its subtype and one payload pointer in the body
// of the layer's event record.
void EventMakeInternal(PwlEvent* event, int32_t subtype, void* payload);
int32_t EventSubtype(const PwlEvent* event);
void* EventPayload(const PwlEvent* event);
// The command number of a command event (0 when it carries none).
int32_t EventCommand(const PwlEvent* event);
// Makes a command event for `*command` (the storage must outlive the dispatch).
void EventMakeCommand(PwlEvent* event, int32_t* command);
