#pragma once
// The interpreter's start-up: it fills the hook tables of the layers below it
// (core, coordinate systems, tables, function library) with its own services.
void KestrelStart();

// The interpreter's calls up to the frame. An empty hook does nothing.
struct KestrelHooks {
    // The menus follow the front window again (after windows open or close).
    void (*menuRefreshFront)();
};
// Copies the table; null empties every hook.
void KestrelSetHooks(const KestrelHooks* hooks);
const KestrelHooks* KestrelGetHooks();
