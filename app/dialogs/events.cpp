// The internal events' body: subtype and payload after the layer's own fields.
#include "dialogs/events.h"

#include <cstddef>
#include <cstring>

#include "pwlwin/src/pwl_window.h"

namespace {

// Packs a subtype and a payload pointer into a PwlEvent, starting at the offset of its focus
// member, and reads them back. The readers copy the body out without looking at kind, so a caller
// must know beforehand that the event carries such a body.
struct InternalBody {
    int32_t subtype;
    void* payload;
};
static_assert(sizeof(PwlEvent) >= offsetof(PwlEvent, focus) + sizeof(InternalBody));

char* BodyOf(PwlEvent* event) {
    return reinterpret_cast<char*>(event) + offsetof(PwlEvent, focus);
}
const char* BodyOf(const PwlEvent* event) {
    return reinterpret_cast<const char*>(event) + offsetof(PwlEvent, focus);
}

}  // namespace

void EventMakeInternal(PwlEvent* event, int32_t subtype, void* payload) {
    if (!event) return;
    event->kind = kEvInternal;
    InternalBody body{subtype, payload};
    // Copying bytes works whatever alignment the focus member has; a cast to InternalBody would
    // depend on it.
    std::memcpy(BodyOf(event), &body, sizeof body);
}

int32_t EventSubtype(const PwlEvent* event) {
    InternalBody body;
    std::memcpy(&body, BodyOf(event), sizeof body);
    return body.subtype;
}

void* EventPayload(const PwlEvent* event) {
    InternalBody body;
    std::memcpy(&body, BodyOf(event), sizeof body);
    return body.payload;
}

int32_t EventCommand(const PwlEvent* event) {
    if (!event ||
        (event->kind != kEvCommand && !(event->kind == kEvInternal && EventSubtype(event) == kEvCommand)))
        return 0;
    auto* number = static_cast<int32_t*>(EventPayload(event));
    return number ? *number : 0;
}

void EventMakeCommand(PwlEvent* event, int32_t* command) {
    // This sets kind to kEvInternal, so the real kind has to be written after it.
    EventMakeInternal(event, kEvCommand, command);
    event->kind = kEvCommand;
}
