#pragma once
// Calls of the dialogs up into the frame shell and into the owners of dialog
// rules and picker grids. Every slot stands in the list below the table; an
// empty one has the quiet behaviour written beside it and there, so the
// dialogs run alone in their tests.
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"

struct PwlWindow;
struct PwlRect;
struct PickerParams;
struct BitmapRec;
struct SymbolStyle;
struct FontStyle;

struct DialogsHooks {
    // ---- The frame shell ----
    // Shows a help topic (the frame's help kinds). Empty: no help, 0.
    Flag16 (*helpShow)(std::int32_t kind, std::int32_t topic);
    // 1 while the program's help can be shown. Empty: 0.
    Flag16 (*helpAvailable)();
    // A text in the frame's status bar; the bar drawn again once the last
    // modal dialog ended. Empty: nothing.
    void (*statusMessage)(const char* text);
    void (*statusRedraw)();
    // The frame's window. Empty: null (nothing to bring back after a quit).
    PwlWindow* (*frameWindow)();
    // Document windows hold their paints while a progress dialog runs (1) and
    // are painted once when it ends (0). Empty: they paint as events come.
    void (*documentPaintHold)(int hold);

    // ---- Owners of dialog content ----
    // The control rules of a dialog resource (which controls are enabled or
    // shown for the others' values), applied at creation (creating 1) and
    // after each control event. Empty: no rules.
    void (*dialogRulesApply)(PwlWindow* dialog, std::int32_t resourceId, int creating);
    // Picker grids shown in picture controls (dialogs/piccontrol.h): made for
    // a control, laid out again (the fields named by the bits of
    // frame/gridpicker.h), removed with it; a list's selected item and its
    // selection; a palette picture replaced in every grid that shows it.
    // Empty: no grid; a picture list keeps its own selection.
    Flag16 (*pickerCreate)(const PickerParams* params);
    void (*pickerLayout)(const PickerParams* params, std::uint32_t bits);
    void (*pickerRemove)(PwlWindow* dialog, std::int32_t id);
    std::int32_t (*pickerGetSelection)(PwlWindow* dialog, std::int32_t id);
    void (*pickerSelect)(PwlWindow* dialog, std::int32_t id, std::int32_t index);
    // The popup grid of a picker field: opened by a press on the field or by
    // Alt+Up or Alt+Down, closed when the field loses the focus; a press's
    // moves outside the field and its release (in the field's coordinates)
    // and the navigation keys (the layer's key codes 301 to 310, with the
    // Ctrl state) go to the open popup. Empty: no popup.
    Flag16 (*pickerShowPopup)(PwlWindow* dialog, std::int32_t id);
    void (*pickerRelease)(PwlWindow* dialog, std::int32_t id);
    void (*pickerPopupMove)(PwlWindow* dialog, std::int32_t id, int x, int y);
    void (*pickerPopupRelease)(PwlWindow* dialog, std::int32_t id, int x, int y);
    void (*pickerPopupKey)(PwlWindow* dialog, std::int32_t id, std::int32_t key, int ctrl);
    void (*pickerReplacePicture)(BitmapRec* picture, BitmapRec* old);
    Flag16 (*pickerIsShown)(PwlWindow* dialog, std::int32_t id);

    // ---- Symbols and fonts of the style samples and pickers ----
    // A symbol drawn centred in a rectangle, sized as a sample. Empty: nothing drawn (0).
    Flag16 (*symbolDrawInRect)(PwlWindow* window, const PwlRect* rect, const SymbolStyle* symbol);
    // The shapes of the vector (kind 0) or bitmap (kind 2) symbol set. Empty: 0.
    std::int32_t (*symbolSetCount)(int kind);
    // Whether the set of the kind changed since it was last asked (the mark is
    // taken). Empty: 0.
    Flag16 (*symbolSetChanged)(int kind);
    // The bitmap symbols' files listed again. Empty: nothing.
    void (*symbolBitmapsReload)();
    // A bitmap symbol's shape turned into its file name (toName 1) or back. Empty: nothing.
    void (*symbolBitmapName)(SymbolStyle* symbol, int toName);
};

inline constexpr HookSlot kDialogsHookSlots[] = {
    ORV_HOOK_FILLED(DialogsHooks, helpShow, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, helpAvailable, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, statusMessage, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, statusRedraw, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, frameWindow, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, documentPaintHold, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, dialogRulesApply, "commands"),
    ORV_HOOK_FILLED(DialogsHooks, pickerCreate, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerLayout, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerRemove, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerGetSelection, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerSelect, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerShowPopup, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerRelease, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerPopupMove, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerPopupRelease, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerPopupKey, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerReplacePicture, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, pickerIsShown, "frame"),
    ORV_HOOK_FILLED(DialogsHooks, symbolDrawInRect, "mapwin"),
    ORV_HOOK_FILLED(DialogsHooks, symbolSetCount, "mapwin"),
    ORV_HOOK_FILLED(DialogsHooks, symbolSetChanged, "mapwin"),
    ORV_HOOK_FILLED(DialogsHooks, symbolBitmapsReload, "mapwin"),
    ORV_HOOK_FILLED(DialogsHooks, symbolBitmapName, "mapwin"),
};

// Copies the table; null empties every hook.
void DialogsSetHooks(const DialogsHooks* hooks);
const DialogsHooks& DialogsGetHooks();

// The shell's services as the dialogs call them, each with its empty behaviour.
Flag16 DlgShowHelp(std::int32_t kind, std::int32_t topic);
Flag16 DlgHelpAvailable();
void DlgStatusMessage(const char* text);
void DlgStatusRedraw();
PwlWindow* DlgFrameWindow();
void DlgDocumentPaintHold(int hold);
