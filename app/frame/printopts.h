#pragma once
// What the print options dialogs of the window kinds share. Each kind's
// dialog (its table's printOptionsDialog) edits a working copy of the
// settings of the print being set up (PrintActiveSettings); OK writes the
// copy back, Cancel leaves them as they were.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PrintSettings;
struct PwlControlDef;
struct PwlEvent;
struct PwlWindow;

// One run of an options dialog (its dialog data).
struct PrintOptsRun {
    bool accepted = false;
    bool updating = false;  // the dialog's own writes into its edits are no typing
    double shownWidth = 0, shownHeight = 0, shownScale = 0;
    bool scaleInPaper = false;  // the scale is shown as a ratio in paper units
};
PrintOptsRun* PrintOptsRunOf(PwlWindow* dialog);

// Makes the working copy of the current settings unless it exists; 0 without
// settings or memory.
Flag16 PrintOptsCopyMake();
// The working copy, from the opening of a dialog to its end; null outside.
PrintSettings* PrintOptsCopy();

// The paper unit of the settings (the inch unless they name one).
int PrintOptsPaperUnit(const PrintSettings* settings);
// The scale that fits the window's picture on the page, keeping its proportions.
double PrintOptsFit(const PrintSettings* settings);
// The window's width over its height (1 without a size).
double PrintOptsAspect(const PrintSettings* settings);
double PrintOptsToInches(const PrintSettings* settings, double paper);
// The wanted width (height) of the working copy in its paper unit, in the
// edit with the unit's name in the label.
void PrintOptsShowWidth(PwlWindow* dialog, PrintOptsRun* run, int edit, int label);
void PrintOptsShowHeight(PwlWindow* dialog, PrintOptsRun* run, int edit, int label);
// A number typed that differs from the one shown; 0 for the same or none.
Flag16 PrintOptsEditChanged(PwlWindow* dialog, int id, double shown, double* value);
// Checks one radio of first .. last without taking it for a click.
void PrintOptsCheck(PwlWindow* dialog, PrintOptsRun* run, int id, int first, int last);
// Create, close and the buttons every options dialog shares (OK after
// `valid`, which may be null; Cancel; the help button `helpId`); 1 when the
// event was one of them or is none of the dialog's own.
bool PrintOptsCommon(PwlWindow* dialog, PwlEvent* event, PrintOptsRun* run, int helpId,
                     Flag16 (*valid)(PwlWindow*));

// The labels of a dialog (the ';' items of `items`) and its buttons.
struct PrintOptsTexts {
    std::vector<std::string> items;
    std::string ok, cancel, help;
};
PrintOptsTexts PrintOptsLoadTexts(MessageId items);
// Runs the dialog of that number over the current settings; 1 when OK wrote them back.
Flag16 PrintOptsRunDialog(std::int32_t number, const PwlControlDef* defs,
                          std::int32_t (*proc)(PwlWindow* dialog, PwlEvent* event));

// The options dialog of a window kind (its table's printOptionsDialog); 1
// when OK wrote the settings back, 0 for a kind without one.
Flag16 PrintOptionsDialog(std::int32_t kind);
