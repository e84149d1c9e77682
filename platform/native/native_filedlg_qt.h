#pragma once
// The size of the file and folder dialogs and of their list's columns.
class QFileDialog;

// Makes the dialog's size, type and date columns as wide as their texts and
// gives the name column the rest, whenever a folder is listed; the dialog
// opens (and grows, when a listing needs it) wide enough for them, never
// beyond its screen. Call before the dialog is shown.
void FileDialogFit(QFileDialog* dialog);
