// The map view dialog and the View Entire Layer dialog, built in code.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "mapwin/distance.h"
#include "mapwin/mapdlgwin.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Creation, close request, control and program events.
constexpr int kViewDialog = 3580, kEntireDialog = 3810, kSaveDialog = 3590;
// These ids are shared by the control table in MapViewFormRun and the code that fills and reads
// the fields. The OK and Cancel buttons use 1 and 2 directly in both dialogs.
enum : int {
    kIdZoom = 4,
    kIdZoomUnit = 5,
    kIdScalePaper = 6,
    kIdScale = 7,
    kIdScaleUnit = 8,
    kIdCentreX = 9,
    kIdCentreY = 11,
    kIdViewHelp = 13,
    kIdGridRef = 17,
    kIdLabelX = 20,
    kIdLabelY = 21,
    kIdLabelGrid = 22,
};
// The same number as kIdZoom, which does no harm because the two ids belong to different dialogs.
constexpr int kIdEntireList = 4;

// Numbers shown and read in the dialog: the same in every locale.
std::string Shown(double v) {
    // Ten significant digits: 1234.56789012 is shown as 1234.56789. A shown text can therefore be
    // less exact than its value, which is why the readers below compare texts before they parse.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    return std::string(buf, r.ptr);
}

std::string Trimmed(const std::string& text) {
    std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
    // When a character other than a blank or tab exists, both searches find one, so b needs no
    // test of its own.
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

bool ReadNumber(const std::string& text, double* out) {
    std::string t = Trimmed(text);
    const char* s = t.c_str();
    // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
    if (*s == '+') ++s;
    double v = 0;
    auto r = std::from_chars(s, t.c_str() + t.size(), v);
    // The number must use up the whole text, so "12 km" and an empty field both fail. from_chars
    // also accepts "inf" and "nan", which the last test turns away. On failure *out keeps its old
    // value.
    if (r.ec != std::errc() || r.ptr != t.c_str() + t.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Degrees may also be given as degrees, minutes and seconds ("12 30 15",
// "12°30'15\"", "-12 30"), read as every dialog reads them.
bool ReadDegrees(const std::string& text, double* out) {
    return DegreesFromText(text.c_str(), out) != 0;
}

std::string FieldText(PwlWindow* dialog, int id) {
    return DialogFieldText(dialog, id, 256);
}

void SetField(PwlWindow* dialog, int id, const std::string& text) {
    // A control the dialog lacks is passed over silently.
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_set_title(c, text.c_str());
}

// The working state of one run of the Change View dialog, held on MapViewFormRun's stack and
// reached through the window's data. The shown strings hold the text each field was last known to
// have; a field that differs from its string has been edited.
struct ViewData {
    MapViewForm work;
    std::string zoomShown, scaleShown, xShown, yShown;
    // Set while the code itself writes fields, so that ViewHandler ignores the control events this
    // may raise and does not take them for typing.
    bool loading = false;
    bool accepted = false;
};

void ShowAll(PwlWindow* w, ViewData* d) {
    const MapViewForm& s = d->work;
    d->loading = true;
    d->zoomShown = Shown(s.zoom);
    d->scaleShown = Shown(s.scale);
    d->xShown = Shown(s.centreX);
    d->yShown = Shown(s.centreY);
    SetField(w, kIdZoom, d->zoomShown);
    SetField(w, kIdScale, d->scaleShown);
    SetField(w, kIdZoomUnit, s.zoomUnit);
    // With a paper unit named "cm" this reads "1 cm =", followed by the scale field and the zoom
    // unit.
    SetField(w, kIdScalePaper, "1 " + s.paperUnit + " =");
    SetField(w, kIdScaleUnit, s.zoomUnit);
    SetField(w, kIdCentreX, d->xShown);
    SetField(w, kIdCentreY, d->yShown);
    // The grid reference field lies in the same place as the X field, so exactly one of the two
    // sets may be visible.
    for (int id : {kIdCentreX, kIdCentreY, kIdLabelX, kIdLabelY})
        if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_show(c, s.grid ? 0 : 1);
    for (int id : {kIdGridRef, kIdLabelGrid})
        if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_show(c, s.grid ? 1 : 0);
    if (s.grid) SetField(w, kIdGridRef, s.gridRef);
    d->loading = false;
    if (PwlWindow* zoom = pwl_ctl_get(w, kIdZoom)) pwl_ctl_set_text_sel(zoom, 0, -1);
}

void Refuse(MessageId id, const std::string& text) {
    ReportError(kSevError, id, text.c_str());
    ErrFlush(0);
}

// A zoom or scale text that changed takes its value and recomputes the other;
// false (reported) when it is not a number above 0.
bool TakeZoomOrScale(PwlWindow* w, ViewData* d, int id) {
    std::string text = FieldText(w, id);
    // An untouched field returns before any parsing. This keeps the full precision of the stored
    // value, and lets a scale of 0, shown when the window has no width, pass an OK although a
    // typed 0 is refused.
    if (text == (id == kIdZoom ? d->zoomShown : d->scaleShown)) return true;
    double v = 0;
    // Written as a negated test, so whatever does not compare above 0 is refused.
    if (!ReadNumber(text, &v) || !(v > 0)) {
        Refuse(id == kIdZoom ? kMsgMapZoomInvalid : kMsgMapViewScaleInvalid, text);
        if (PwlWindow* f = pwl_ctl_get(w, id)) pwl_ctl_set_text_sel(f, 0, -1);
        return false;
    }
    MapViewForm& s = d->work;
    // With a width of 5, typing a zoom of 10 gives a scale of 2, and typing a scale of 3 then
    // gives a zoom of 15.
    double width = s.clientWidthPaper;
    // The other follows; the edited one keeps what was typed.
    d->loading = true;
    if (id == kIdZoom) {
        s.zoom = v;
        s.scale = width > 0 ? v / width : 0;
        // 1 says the zoom was edited last, 2 the scale; the later edit replaces the earlier one.
        s.edited = 1;
        // Recording the typed text makes the next call see no change. Otherwise OK, which tries
        // the zoom first and then the scale, would take an old edit again and overwrite the newer
        // one.
        d->zoomShown = text;
        d->scaleShown = Shown(s.scale);
        SetField(w, kIdScale, d->scaleShown);
    } else {
        s.scale = v;
        s.zoom = v * width;
        s.edited = 2;
        d->scaleShown = text;
        d->zoomShown = Shown(s.zoom);
        SetField(w, kIdZoom, d->zoomShown);
    }
    d->loading = false;
    return true;
}

// The centre from its fields; false (reported, the field selected) on a bad one.
bool TakeCentre(PwlWindow* w, ViewData* d) {
    MapViewForm& s = d->work;
    if (s.grid) {
        std::string text = Trimmed(FieldText(w, kIdGridRef));
        if (text == s.gridRef) return true;
        // The reader works on copies, so a refused reference leaves the centre as it was.
        double x = s.centreX, y = s.centreY;
        if (!s.gridRead || !s.gridRead(s.context, text.c_str(), &x, &y)) {
            // The reference goes back to the centre it started with.
            SetField(w, kIdGridRef, s.gridRef);
            ErrFlush(0);
            return false;
        }
        s.centreX = x;
        s.centreY = y;
        s.gridRef = text;
        return true;
    }
    // Both coordinates are gathered here and stored together at the end, so a bad Y does not leave
    // a new X behind.
    double c[2] = {s.centreX, s.centreY};
    const int ids[2] = {kIdCentreX, kIdCentreY};
    const std::string* shown[2] = {&d->xShown, &d->yShown};
    for (int i = 0; i < 2; ++i) {
        std::string text = FieldText(w, ids[i]);
        // An unchanged field keeps the exact centre, not its shown rounding.
        if (text == *shown[i]) continue;
        bool ok = s.degrees ? ReadDegrees(text, &c[i]) : ReadNumber(text, &c[i]);
        if (!ok) {
            Refuse(kMsgMapViewCentreNotNumber, text);
            if (PwlWindow* f = pwl_ctl_get(w, ids[i])) pwl_ctl_set_text_sel(f, 0, -1);
            return false;
        }
    }
    s.centreX = c[0];
    s.centreY = c[1];
    return true;
}

int32_t ViewHandler(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ViewData*>(pwl_win_get_data(w));
    // Events that arrive while the window has no data are ignored.
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        ShowAll(w, d);
    } else if (e->kind == kPwlEvControl && !d->loading) {
        int id = e->control.id;
        if (id == kIdZoom || id == kIdScale) {
            // While typing, a text that is not a number yet waits for OK.
            double v = 0;
            // The number is tested first because TakeZoomOrScale reports an error for a bad text,
            // which would interrupt the user at an empty field or a lone "-".
            if (ReadNumber(FieldText(w, id), &v) && v > 0) TakeZoomOrScale(w, d, id);
        } else if (id == kIdViewHelp) {
            ShowHelpTopic(1, kViewDialog);
        } else if (id == 1) {
            // The form is given back only when everything reads.
            if (!TakeZoomOrScale(w, d, kIdZoom) || !TakeZoomOrScale(w, d, kIdScale) || !TakeCentre(w, d))
                return 1;
            // Only this path sets the flag. Cancel and the close box destroy the window with it
            // still false, and MapViewFormRun then leaves the caller's form alone.
            d->accepted = true;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

// What RunList and EntireHandler share for one run: the caller sets the entries, start, help topic
// and refuseEmpty, and reads chosen back after an accepted run.
struct EntireData {
    // Borrowed, not copied: the vector must outlive the dialog.
    const std::vector<std::string>* entries;
    int start = -1;
    bool refuseEmpty = false;
    std::vector<int> entryOf;  // list line -> entry of the state (the separator is no line)
    int chosen = -1;
    int help = 0;
    bool accepted = false;
};

int32_t EntireHandler(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<EntireData*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        PwlWindow* list = pwl_ctl_get(w, kIdEntireList);
        if (!list) return 1;
        pwl_list_clear(list);
        int line = 0, selected = 0;
        for (std::size_t i = 0; i < d->entries->size(); ++i) {
            const std::string& entry = (*d->entries)[i];
            if (entry.compare(0, 2, "(-") == 0) continue;
            pwl_list_insert(list, -1, entry.c_str());
            d->entryOf.push_back(static_cast<int>(i));
            // The start is an entry index, so it is compared with i and not with the line. If it
            // matches nothing, the first line is selected.
            if (static_cast<int>(i) == d->start) selected = line;
            ++line;
        }
        if (line > 0) pwl_list_select(list, selected, 1);
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == kIdViewHelp) {
            ShowHelpTopic(1, d->help);
        } else if (id == 1) {
            PwlWindow* list = pwl_ctl_get(w, kIdEntireList);
            int line = list ? pwl_list_first_selected(list) : -1;
            // This covers a missing list, no selection and an empty list. The dialog stays open in
            // each case, with a message only if refuseEmpty is set.
            if (line < 0 || line >= static_cast<int>(d->entryOf.size())) {
                // Nothing to choose: said, and the dialog stays.
                if (d->refuseEmpty) {
                    ReportError(kSevError, kMsgCosmeticNotSaved);
                    ErrFlush(0);
                }
                return 1;
            }
            d->chosen = d->entryOf[static_cast<std::size_t>(line)];
            d->accepted = true;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

Flag16 RunList(const char* title, const char* prompt, const char* ok, EntireData* d) {
    // The string must live as long as the table below, which is given a pointer into it.
    std::string cancel = LoadResString(kStrCancel);
    // Positions run top, left, bottom, right: the three buttons share 128 to 142 and differ only
    // across. The empty last entry ends the table.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 190, 220, title, 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 170, prompt, 5),
        DialogDef(kPwlCtlListBox, 18, 6, 120, 174, nullptr, kIdEntireList),
        DialogDef(kPwlCtlPushButton, 128, 8, 142, 58, ok, 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 128, 64, 142, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 128, 120, 142, 170, "Help", kIdViewHelp),
        PwlControlDef{},
    };
    if (!RunModelessDialog(defs, kDlgEventMask, EntireHandler, reinterpret_cast<PwlAttrValue>(d))) return 0;
    // The run itself succeeding does not mean OK was pressed, so the flag decides.
    return d->accepted ? 1 : 0;
}

}  // namespace

Flag16 MapViewFormRun(MapViewForm* form) {
    if (!form) return 0;
    ViewData d;
    // The dialog edits a copy, and the caller's form is written only after an accepted run.
    d.work = *form;
    // Cleared so that 0 on return means neither zoom nor scale was typed.
    d.work.edited = 0;
    std::string cancel = LoadResString(kStrCancel);
    // The grid reference controls share the X row and start invisible; ShowAll picks the visible
    // set when the window is created.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 184, 300, "Change View", 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 100, "Zoom (Window Width):", 23),
        DialogDef(kPwlCtlEdit, 6, 104, 18, 180, "", kIdZoom),
        DialogDef(kPwlCtlText, 8, 184, 18, 250, "", kIdZoomUnit),
        DialogDef(kPwlCtlText, 28, 6, 38, 60, "Map Scale:", 24),
        DialogDef(kPwlCtlText, 28, 62, 38, 100, "", kIdScalePaper),
        DialogDef(kPwlCtlEdit, 26, 104, 38, 180, "", kIdScale),
        DialogDef(kPwlCtlText, 28, 184, 38, 250, "", kIdScaleUnit),
        DialogDef(kPwlCtlText, 52, 6, 62, 100, "Center of Window X:", kIdLabelX),
        DialogDef(kPwlCtlEdit, 50, 104, 62, 220, "", kIdCentreX),
        DialogDef(kPwlCtlText, 70, 6, 80, 100, "Center of Window Y:", kIdLabelY),
        DialogDef(kPwlCtlEdit, 68, 104, 80, 220, "", kIdCentreY),
        DialogDef(kPwlCtlText, 52, 6, 62, 100, "Grid Reference:", kIdLabelGrid, kPwlCtlInvisible),
        DialogDef(kPwlCtlEdit, 50, 104, 62, 220, "", kIdGridRef, kPwlCtlInvisible),
        DialogDef(kPwlCtlPushButton, 112, 60, 126, 110, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 112, 116, 126, 166, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 112, 172, 126, 222, "Help", kIdViewHelp),
        PwlControlDef{},
    };
    if (!RunModelessDialog(defs, kDlgEventMask, ViewHandler, reinterpret_cast<PwlAttrValue>(&d))) return 0;
    if (!d.accepted) return 0;
    *form = d.work;
    return 1;
}

// On entry *chosen is the entry to select first, on success the one picked. It is unchanged after
// a cancel. Both count the separator as an entry.
Flag16 MapViewEntireFormRun(const std::vector<std::string>& entries, int* chosen) {
    if (!chosen || entries.empty()) return 0;
    EntireData d;
    d.entries = &entries;
    d.start = *chosen;
    d.help = kEntireDialog;
    if (!RunList("View Entire Layer", "Select layer to view:", "OK", &d)) return 0;
    *chosen = d.chosen;
    return 1;
}

// Unlike the layer list, an empty table list still opens the dialog; pressing Save then reports an
// error and keeps it open. The value of *chosen on entry is not used: the first table starts
// selected.
Flag16 MapCosmeticFormRun(const std::vector<std::string>& tables, int* chosen) {
    if (!chosen) return 0;
    EntireData d;
    d.entries = &tables;
    d.start = 0;
    d.help = kSaveDialog;
    d.refuseEmpty = true;
    if (!RunList("Save Cosmetic Objects", "Save cosmetic objects to table:", "Save", &d)) return 0;
    *chosen = d.chosen;
    return 1;
}
