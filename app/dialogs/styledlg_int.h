#pragma once
// What the style dialogs share between their files.

// A number typed into a dialog (the locale's separators accepted, blanks
// around it): false when the text holds none or more than one.
bool StyleReadNumber(const char* text, double* value);
// The palettes built once, the first time a style dialog opens.
void StylePickersEnsure();
