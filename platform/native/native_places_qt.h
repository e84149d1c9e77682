#pragma once
// The program's places bar in the file dialogs.
class QFileDialog;

// Adds the bar of the places (pairs of label and folder texts, ended by an
// empty text) to the dialog, with the two radio buttons that choose it or the
// dialog's own places. Nothing when there are no places.
void PlacesBarInit(QFileDialog* dialog, const char* places);
