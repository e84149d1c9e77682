#pragma once
// How dialogs show and read numbers and texts: locale digit grouping and an
// automatic precision on the way in; locale separators accepted and the
// leading number taken on the way out. An entry out of range is refused with
// a warning, and the control's whole text is selected for retyping. The
// dialogs of every window layer from the frame up use them.
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;
struct DPoint;
struct DRect;
struct CoordSysRec;

// The text readers, apart from any control (the dialog readers use them).
// 0 when no number could be read; the out value is then left as it was.
Flag16 DlgTextToLong(const char* text, std::int32_t* value);
Flag16 DlgTextToDouble(const char* text, double* value);
Flag16 DlgTextToShort(const char* text, std::int16_t* value);
// The shown forms: "%ld" or the automatic precision, with the locale's grouping.
std::string DlgIntText(std::int32_t value);
std::string DlgDoubleText(double value);
// Whether a number typed back lies within min..max, each bound widened by
// one unit of double rounding (a bound typed as shown is accepted).
Flag16 DlgDoubleWithin(double value, double min, double max);

// The n-th item (from 0) of a resource text whose items are separated by ';',
// as dialogs keep their labels; empty past the last.
std::string DlgResItem(MessageId list, int n);

void DlgSetInt(PwlWindow* dialog, int id, std::int32_t value);
void DlgSetDouble(PwlWindow* dialog, int id, double value);

void DlgCheckRadio(PwlWindow* dialog, int id, int first, int last);

// The text of a control (at most 255 characters).
std::string DlgControlText(PwlWindow* dialog, int id);
void DlgSetItemText(PwlWindow* dialog, int id, const char* text);
// A control enabled or disabled, a check box or radio button set or cleared; none of that id: nothing.
void DlgEnableControl(PwlWindow* dialog, int id, bool on);
void DlgSetChecked(PwlWindow* dialog, int id, bool on);
bool DlgIsChecked(PwlWindow* dialog, int id);
// A list's chosen entry: its text ("" when none) and its index (-1); choosing one by index.
std::string DlgListChosenText(PwlWindow* dialog, int id);
int DlgListChosenIndex(PwlWindow* dialog, int id);
Flag16 DlgListChoose(PwlWindow* dialog, int id, int index);

// Readers: 1 with the value stored, 0 with the out value untouched.
Flag16 DlgGetLong(PwlWindow* dialog, int id, std::int32_t* value);
Flag16 DlgGetInt(PwlWindow* dialog, int id, int* value);
// Refusals show messages 3091, 3090 or 3730 and select the control's text.
Flag16 DlgGetIntChecked(PwlWindow* dialog, int id, std::int32_t* value, std::int32_t min, std::int32_t max);
// The same, where an empty control stands for `fallback` (the value starts as it).
Flag16 DlgGetOptionalInt(PwlWindow* dialog, int id, std::int32_t* value, std::int32_t min, std::int32_t max,
                         std::int32_t fallback);
Flag16 DlgGetIntInRange(PwlWindow* dialog, int id, int* value, int min, int max);
Flag16 DlgGetDouble(PwlWindow* dialog, int id, double* value);
// 1 with the number stored only when the control's number differs from `value`.
Flag16 DlgGetDoubleChanged(PwlWindow* dialog, int id, double* value);
Flag16 DlgGetDoubleInRange(PwlWindow* dialog, int id, double* value, double min, double max);
Flag16 DlgGetPositiveDouble(PwlWindow* dialog, int id, double* value);

// Distances and coordinates shown with the precision of a display format and
// read back as shown, so that a dialog keeps the value the user sees.
struct UnitDisplayFormat;
// Reads a coordinate: degrees, minutes and seconds with a degree format that
// asks for them (1 even when the value is the one held), else a plain number
// (1 only when it differs from the value held). 0 leaves the value alone.
Flag16 DlgGetCoordValue(PwlWindow* dialog, int id, const UnitDisplayFormat* format, double* value);
// The value written under the format; the number the control then reads.
double DlgSetDistanceValue(PwlWindow* dialog, int id, double value, const UnitDisplayFormat* format);
// The same with the unit's name: in the label control when one is given,
// else after the number (degrees take the degree sign instead).
double DlgSetDistanceText(PwlWindow* dialog, int id, int labelId, double value,
                          const UnitDisplayFormat* format);
// A measured distance: the number, the unit's name and the word for how it
// was measured (spherical, Cartesian), in the label when one is given, else
// after the number; the number the control then reads.
double DlgSetMeasureText(PwlWindow* dialog, int id, int labelId, double value,
                         const UnitDisplayFormat* format, int method);
// The distance from a to b (coordinates in coordUnit) in the format's unit,
// measured by `method` (0 spherical, 1 Cartesian, 2 flat on longitude and
// latitude; Cartesian wherever the system allows no other), shown as above.
double DlgSetDistanceBetween(PwlWindow* dialog, int id, int labelId, const DPoint& a, const DPoint& b,
                             const CoordSysRec* system, const UnitDisplayFormat* format, int coordUnit,
                             int method);
// A rectangle's width (height) along its middle line from the left (bottom)
// edge, or from the centre with `half`, to the right (top) edge, shown as above.
double DlgSetRectWidth(PwlWindow* dialog, int id, int labelId, int half, const DRect& rect,
                       const CoordSysRec* system, const UnitDisplayFormat* format, int coordUnit, int method);
double DlgSetRectHeight(PwlWindow* dialog, int id, int labelId, int half, const DRect& rect,
                        const CoordSysRec* system, const UnitDisplayFormat* format, int coordUnit,
                        int method);
// A rectangle (x1, y1, x2, y2) over the controls firstId .. firstId + 3 (with
// the labels firstLabelId .. + 3 unless it is 0); `shown` gets the values as read back.
// A point's x and y over the controls firstId and firstId + 1 (with the
// labels firstLabelId and firstLabelId + 1 unless it is 0); `shown` gets
// the pair as read back.
void DlgSetPointValue(DPoint* shown, PwlWindow* dialog, int firstId, int firstLabelId, const DPoint& point,
                      const UnitDisplayFormat* format);
void DlgSetRectValue(double shown[4], PwlWindow* dialog, int firstId, int firstLabelId, const double rect[4],
                     const UnitDisplayFormat* format);
