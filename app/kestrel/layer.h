#pragma once
// The interpreter's start-up: it fills the hook tables of the layers below it
// (core, coordinate systems, tables, function library) with its own services,
// and its own hook table for the calls it makes upward (the window layer and
// the frame fill it).
#include "core/types.h"

struct ScriptDialog;

void KestrelStart();

struct KestrelHooks {
    // Shows a script dialog modally and runs it to its end (the dialog layer
    // calls ScriptDialogControlEvent for control events). Empty: no display;
    // the dialog answers with its defaults and says so.
    Flag16 (*runScriptDialog)(ScriptDialog* dialog);
    // Pixel width of a text in the dialog font and the font's average character
    // width. Empty: every character is one average character wide.
    int (*dialogTextPixels)(const char* text);
    int (*dialogAverageCharWidth)();
};
void KestrelSetHooks(const KestrelHooks* hooks);
const KestrelHooks* KestrelGetHooks();
