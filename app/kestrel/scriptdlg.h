#pragma once
// Dialogs that compiled programs define with the Dialog statement: the dialog
// and control records, the automatic layout in dialog units, Alter Control,
// Dialog Preserve and Remove, and reading control values. Showing the dialog
// belongs to the window layer (KestrelHooks::runScriptDialog).
#include <string>
#include <vector>

#include "core/types.h"
#include "values/value.h"

struct KsxApp;

enum ScriptControlKind : std::int16_t {
    kCtlButton = 1,
    kCtlOkButton = 2,
    kCtlCancelButton = 3,
    kCtlCheckBox = 4,
    kCtlRadioGroup = 5,
    kCtlGroupBox = 6,
    kCtlStaticText = 7,
    kCtlEditText = 8,
    kCtlListBox = 9,
    kCtlPopupMenu = 10,
    kCtlMultiListBox = 11,
    kCtlPenPicker = 12,
    kCtlBrushPicker = 13,
    kCtlSymbolPicker = 14,
    kCtlFontPicker = 15,
    kCtlDocumentWindow = 16,
};

enum : std::int16_t { kDlgMade = 1, kDlgRunning = 2, kDlgRemove = 3, kDlgPreserve = 4 };

struct ScriptControl {
    std::int16_t kind;
    std::int16_t x = -1, y = -1, width = -1, height = -1;
    std::int16_t disabled = 0, hidden = 0;
    std::int16_t id = -1;
    std::string text;         // caption, edit text or items separated by ";"
    std::int16_t value = -1;  // check state, 1-based item, radio item; -1 not given
    std::int16_t selectedLeft = 0;
    std::vector<std::int16_t> selected;  // a multiple-selection list's chosen items, from 0
    std::int32_t handler = 0;            // procedure offset
    ValueCell* into = nullptr;           // the Into variable
    ValueCell* items = nullptr;          // Title From Variable: an array of strings
    ValueCell style{};                   // a picker's style value
    std::int16_t password = 0;
    std::int16_t nativeId = 0;
    std::int32_t hostWindow = 0;  // a document window control's window id while shown
};

struct ScriptDialog {
    KsxApp* app = nullptr;
    std::int16_t state = kDlgMade;
    std::int16_t x = -1, y = -1, width = -1, height = -1;
    std::int16_t positionGiven = 0;
    std::string title;
    std::vector<ScriptControl> controls;
    std::int32_t handler = 0;
    std::int16_t eventId = -1;     // user id of the control being handled
    std::int16_t eventIndex = -1;  // its index
    std::int16_t ok = 0;
    void* nativeWindow = nullptr;
};

// Width of a text in dialog units (a single "&" does not count).
int DialogTextUnits(const char* text);
int DialogItemCount(const char* text);
Flag16 DialogItemText(const char* text, char* buffer, int n, std::size_t size);
int DialogItemsWidth(const char* text);
// A list control's items as one text separated by ";" (its own text, or the
// strings of its Title From Variable array).
std::string ScriptControlItems(const ScriptControl& c);

// Gives every automatic position and size its value.
void DialogLayout(ScriptDialog* dialog);
// Lays out and runs the dialog to its end.
Flag16 DialogPush(ScriptDialog* dialog);

// For the dialog layer: a control event (index into the controls, and for
// a radio group the item from 0). Runs the control's handler; 1 when the
// dialog closes.
Flag16 ScriptDialogControlEvent(ScriptDialog* dialog, int index, int item);
// Copies the control values into their Into variables (OK).
void ScriptDialogAssignInto(ScriptDialog* dialog);

// The value of a control as a cell.
Flag16 ControlValueToCell(const ScriptDialog* dialog, const ScriptControl* control, ValueCell* cell);
// The top dialog's control by user id (-1: the control being handled).
Flag16 DialogFindControl(int id, ScriptControl** control);
// The open dialogs, newest last.
ScriptDialog* TopScriptDialog();

// A multiple-selection list's chosen items (from 0) as the window has them:
// the value is -1 and the items are read one by one from the first.
void ScriptControlSetSelection(ScriptControl* control, const std::vector<std::int16_t>& items);
// The next chosen item of a multiple-selection list into its value (1-based);
// after the last, -1, and the next read starts over.
void ScriptControlNextSelected(ScriptControl* control);

// The function library's ReadControlValue and TriggerControl.
Flag16 ScriptDialogReadValue(int id, ValueCell* cell);
Flag16 ScriptDialogTrigger(std::int16_t* id);

// Statements.
Flag16 DialogStatement();
Flag16 AlterControlStmt();
void DialogFree(ScriptDialog* dialog);
void FreeAppDialogs(KsxApp* app);
