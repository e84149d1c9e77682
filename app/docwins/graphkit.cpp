// The chart engine's start and stop with the template folder, and the chart
// dialog kit: the dialogs that format an engine graph in place (chart type
// and legend, the picked series' colour, grid lines and scale, titles, the
// depth of 3D charts, and the look of the picked items).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/strings.h"
#include "core/support.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/prefsfile.h"
#include "docwins/graph.h"
#include "frame/help.h"
#include "platform/chart/chart.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// GraphHandleCommand passes the same number as the file kind when it saves a template; the two
// must stay equal.
constexpr FileKind kChartTemplateKind = 71;
// GraphEngineFormatCommand refuses to work while this is false. ChartDialogsLoad sets it and
// ChartLibraryStop clears it.
bool gChartKitReady = false;
std::string gChartKitFolder;

// The chart kinds the options dialog offers: type, subtype and name.
struct ChartKind {
    std::int16_t type, subtype;
    MessageId name;
};
// A row's index is also its line in the list box, both when KitProc fills the list and when it
// reads the choice, so rows can be added or moved freely. A chart whose type and subtype are not
// in the table opens the dialog with no line selected.
constexpr ChartKind kChartKinds[] = {
    {0, 0, kStrChartKindBars},
    {0, 1, kStrChartKindStackedBars},
    {0, 2, kStrChartKindPercentBars},
    {0, 3, kStrChartKindHorizontal},
    {0, 4, kStrChartKindHorizontalStacked},
    {0, 13, kStrChartKind3DBars},
    {0, 14, kStrChartKind3DStacked},
    {1, 0, kStrChartKindLines},
    {1, 1, kStrChartKindStackedLines},
    {2, 0, kStrChartKindAreas},
    {2, 1, kStrChartKindStackedAreas},
    {2, 2, kStrChartKindPercentAreas},
    {4, 0, kStrChartKindPies},
    {5, 3, kStrChartKindScatter},
    {5, 17, kStrChartKindBubbles},
};

// Lives on RunPrompt's stack while the dialog runs; the dialog window carries a pointer to it.
// KitProc sets changed, and RunPrompt reads it once the dialog has ended.
struct KitState {
    std::uint32_t graph = 0, environment = 0, selection = 0;
    int prompt = 0;
    bool changed = false;
    std::vector<std::string> texts;
};

KitState* KitOf(PwlWindow* d) {
    return reinterpret_cast<KitState*>(pwl_win_get_data(d));
}

PwlWindow* KitCtl(PwlWindow* d, int id) {
    return pwl_ctl_get(d, id);
}

// A missing control is passed over without an error, here and in the two check box helpers, where
// it reads as not checked.
void KitSetText(PwlWindow* d, int id, const std::string& text) {
    if (PwlWindow* c = KitCtl(d, id)) pwl_win_set_title(c, text.c_str());
}

void KitCheck(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = KitCtl(d, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

bool KitChecked(PwlWindow* d, int id) {
    PwlWindow* c = KitCtl(d, id);
    return c && pwl_ctl_is_checked(c);
}

// Only the low 24 bits are shown, always as six digits: 255 becomes #0000FF. ReadColour accepts
// this form again, so an untouched field gives the same colour back.
std::string Hex(std::uint32_t c) {
    char t[16];
    std::snprintf(t, sizeof t, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
    return t;
}

// A colour typed as #RRGGBB or a number.
bool ReadColour(PwlWindow* d, int id, std::uint32_t* out) {
    // Trailing blanks are removed because the number must reach the very end of the text to be
    // accepted.
    std::string t = DialogFieldText(d, id, 32);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    const char* p = t.c_str();
    int base = 10;
    // The # sign switches to base 16: #FF8000 is read as 16744448, while 255 without the sign is
    // decimal and means #0000FF.
    if (*p == '#') ++p, base = 16;
    char* end = nullptr;
    const long v = std::strtol(p, &end, base);
    // Refuses an empty text or a lone #, anything left over after the number, negative values and
    // values over 24 bits. A number too large for strtol comes back as the largest long and fails
    // the upper bound.
    if (!*p || !end || *end || v < 0 || v > 0xFFFFFF) {
        ShowWarningBox(MessageFill(LoadResString(kMsgNumberOutOfRange), {"#000000", "#FFFFFF"}).c_str());
        return false;
    }
    *out = static_cast<std::uint32_t>(v);
    return true;
}

// The whole text must be one finite number from lo to hi, both included. On refusal a warning
// names the limits and *out keeps its value, so the caller can return and leave the dialog open.
bool ReadKitNumber(PwlWindow* d, int id, double lo, double hi, double* out) {
    const std::string t = DialogFieldText(d, id, 64);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end && end != t.c_str() && *end == 0 && std::isfinite(v) && v >= lo && v <= hi) {
        *out = v;
        return true;
    }
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%g", lo);
    std::snprintf(b, sizeof b, "%g", hi);
    ShowWarningBox(MessageFill(LoadResString(kMsgNumberOutOfRange), {a, b}).c_str());
    return false;
}

// For 16-bit attributes only: the engine writes through an untyped pointer, so colours, text
// heights and scale limits need variables of their own type and call GetGraphAttr directly. The
// default of -3 is passed when no particular object or series is meant.
std::int16_t Get16(std::uint32_t g, int attribute, int obj = -3, int series = -3) {
    std::int16_t v = 0;
    GetGraphAttr(g, 1, obj, series, -3, attribute, &v);
    return v;
}

void Set16(std::uint32_t g, int attribute, std::int16_t v, int obj = -3) {
    SetGraphAttr(g, 1, obj, -3, -3, attribute, &v);
}

// The first picked item, or null.
ChartSelItem* FirstPicked(std::uint32_t list) {
    for (ChartSelItem* i = Select_GetFirstItem(list, 0); i; i = Select_GetNextItem(i, 0))
        if (i->selected) return i;
    // With items in the list but none marked as selected, the first item stands in. Callers still
    // have to handle null for an empty list.
    return Select_GetFirstItem(list, 0);
}

// Control ids shared by all prompts. Besides these, 1 is OK and 2 is Cancel, a third check box
// uses kKitCheck2 + 1, and further fields count up from kKitField1. The titles prompt reaches 16,
// and the fixed texts start at 20.
enum : int { kKitList = 4, kKitCheck1 = 5, kKitCheck2 = 6, kKitField1 = 10, kKitHelp = 9 };

// One procedure serves every prompt: s->prompt picks what is loaded into the controls on creation
// and what is written on OK. Nothing is written to the graph before OK, so Cancel and closing just
// destroy the dialog. A refused entry returns early and leaves the dialog open.
std::int32_t KitProc(PwlWindow* d, PwlEvent* e) {
    KitState* s = KitOf(d);
    if (!s) return 1;
    const std::uint32_t g = s->graph;
    if (e->kind == kPwlEvCreate) {
        switch (s->prompt) {
            case 2002: {
                PwlWindow* list = KitCtl(d, kKitList);
                // This attribute is a pair, type then subtype, so the engine needs room for two
                // 16-bit values.
                std::int16_t t[2] = {};
                GetGraphAttr(g, 1, -3, -3, -3, kChartAttrType, t);
                for (std::size_t i = 0; list && i < std::size(kChartKinds); ++i) {
                    pwl_list_insert(list, -1, LoadResString(kChartKinds[i].name));
                    if (kChartKinds[i].type == t[0] && kChartKinds[i].subtype == t[1])
                        pwl_list_select(list, static_cast<std::int32_t>(i), 1);
                }
                KitCheck(d, kKitCheck1, Get16(g, kChartAttrLegend));
                KitCheck(d, kKitCheck2, Get16(g, kChartAttrDepth));
                break;
            }
            case 2003: {
                ChartSelItem* i = FirstPicked(s->selection);
                std::uint32_t c = 0;
                // Without a picked item the colour of series 0 is shown; the OK branch makes the
                // same choice, so it writes to the series it displayed.
                GetGraphAttr(g, 1, -3, i ? i->series : 0, -3, kChartAttrSeriesColour, &c);
                KitSetText(d, kKitField1, Hex(c));
                break;
            }
            case 2004: {
                // Two flags in one value: bit 0 for the value grid and bit 1 for the group grid,
                // so 3 turns on both. The OK branch packs them the same way.
                const std::int16_t grid = Get16(g, kChartAttrGrid);
                KitCheck(d, kKitCheck1, grid & 1);
                KitCheck(d, kKitCheck2, grid & 2);
                KitCheck(d, kKitCheck2 + 1, Get16(g, kChartAttrScaleAuto));
                double mn = 0, mx = 0;
                GetGraphAttr(g, 1, -3, -3, -3, kChartAttrScaleMin, &mn);
                GetGraphAttr(g, 1, -3, -3, -3, kChartAttrScaleMax, &mx);
                char t[40];
                // Ten significant digits keep a limit such as 0.1 short and readable. OK reads the
                // limits back from this text.
                std::snprintf(t, sizeof t, "%.10g", mn);
                KitSetText(d, kKitField1, t);
                std::snprintf(t, sizeof t, "%.10g", mx);
                KitSetText(d, kKitField1 + 1, t);
                break;
            }
            case 2005:
                // The index i ties three things together: the engine's text number, the field's id
                // and the label RunPrompt puts beside it.
                for (int i = 0; i < kChartTextCount; ++i) {
                    char text[256] = {};
                    GetGraphText(g, i, text, sizeof text);
                    KitSetText(d, kKitField1 + i, text);
                }
                break;
            case 2006:
                KitSetText(d, kKitField1, std::to_string(Get16(g, kChartAttrAngle)));
                break;
            // Prompt 2007, the look of the picked items. The controls show one item's values even
            // when several are picked, and object 1 is read when the list is empty.
            default: {
                ChartSelItem* i = FirstPicked(s->selection);
                const int obj = i ? i->objectId : 1;
                std::int32_t height = 0;
                GetGraphAttr(g, 1, obj, -3, -3, kChartAttrTextHeight, &height);
                std::uint32_t colour = 0, fill = 0;
                GetGraphAttr(g, 1, obj, -3, -3, kChartAttrTextColour, &colour);
                GetGraphAttr(g, 1, obj, -3, -3, kChartAttrFillColour, &fill);
                KitSetText(d, kKitField1, std::to_string(height));
                KitCheck(d, kKitCheck1, Get16(g, kChartAttrTextBold, obj));
                KitSetText(d, kKitField1 + 1, Hex(colour));
                KitSetText(d, kKitField1 + 2, Hex(fill));
                break;
            }
        }
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id == kKitHelp) {
        ShowHelpTopic(1, s->prompt);
        return 1;
    }
    if (id == 2) {
        pwl_win_destroy(d);
        return 1;
    }
    // From here on the OK button was pressed. Each case below checks its fields before it writes
    // anything.
    if (id != 1) return 1;
    switch (s->prompt) {
        case 2002: {
            const int sel = KitCtl(d, kKitList) ? pwl_list_first_selected(KitCtl(d, kKitList)) : -1;
            if (sel >= 0 && sel < static_cast<int>(std::size(kChartKinds))) {
                std::int16_t t[2] = {kChartKinds[sel].type, kChartKinds[sel].subtype}, old[2] = {};
                GetGraphAttr(g, 1, -3, -3, -3, kChartAttrType, old);
                // An unchanged kind is not written again, so OK then touches just the legend and
                // the depth.
                if (old[0] != t[0] || old[1] != t[1]) SetGraphAttr(g, 1, -3, -3, -3, kChartAttrType, t);
            }
            Set16(g, kChartAttrLegend, KitChecked(d, kKitCheck1) ? 1 : 0);
            Set16(g, kChartAttrDepth, KitChecked(d, kKitCheck2) ? 1 : 0);
            break;
        }
        case 2003: {
            std::uint32_t c = 0;
            if (!ReadColour(d, kKitField1, &c)) return 1;
            ChartSelItem* i = FirstPicked(s->selection);
            SetGraphAttr(g, 1, -3, i ? i->series : 0, -3, kChartAttrSeriesColour, &c);
            break;
        }
        case 2004: {
            const bool automatic = KitChecked(d, kKitCheck2 + 1);
            double mn = 0, mx = 0;
            if (!automatic) {
                // The minimum is read first because it bounds the maximum, and both are read
                // before either is written, so a refused maximum leaves the scale as it was. With
                // automatic scaling on, neither field is read and the stored limits stay.
                if (!ReadKitNumber(d, kKitField1, -1e300, 1e300, &mn) ||
                    !ReadKitNumber(d, kKitField1 + 1, mn + 1e-300, 1e300, &mx))
                    return 1;
                SetGraphAttr(g, 1, -3, -3, -3, kChartAttrScaleMin, &mn);
                SetGraphAttr(g, 1, -3, -3, -3, kChartAttrScaleMax, &mx);
            }
            Set16(g, kChartAttrScaleAuto, automatic ? 1 : 0);
            Set16(g, kChartAttrGrid,
                  static_cast<std::int16_t>((KitChecked(d, kKitCheck1) ? 1 : 0) |
                                            (KitChecked(d, kKitCheck2) ? 2 : 0)));
            break;
        }
        case 2005:
            // Titles are free text and an empty field is written as an empty title, so this case
            // refuses nothing.
            for (int i = 0; i < kChartTextCount; ++i)
                SetGraphText(g, i, DialogFieldText(d, kKitField1 + i, 256).c_str());
            break;
        case 2006: {
            double v = 0;
            if (!ReadKitNumber(d, kKitField1, 0, 60, &v)) return 1;
            // The angle attribute is a whole number, so 22.5 is stored as 23.
            Set16(g, kChartAttrAngle, static_cast<std::int16_t>(std::lround(v)));
            break;
        }
        default: {
            double height = 0;
            std::uint32_t colour = 0, fill = 0;
            // All three fields are checked before the loop, so a bad fill colour can't leave the
            // items half formatted.
            if (!ReadKitNumber(d, kKitField1, 0, 4000, &height) || !ReadColour(d, kKitField1 + 1, &colour) ||
                !ReadColour(d, kKitField1 + 2, &fill))
                return 1;
            // Every item marked as selected gets the look, not just the one whose values were
            // shown on creation.
            for (ChartSelItem* i = Select_GetFirstItem(s->selection, 0); i; i = Select_GetNextItem(i, 0)) {
                if (!i->selected) continue;
                const std::int32_t h = static_cast<std::int32_t>(std::lround(height));
                SetGraphAttr(g, 1, i->objectId, -3, -3, kChartAttrTextHeight, &h);
                Set16(g, kChartAttrTextBold, KitChecked(d, kKitCheck1) ? 1 : 0, i->objectId);
                SetGraphAttr(g, 1, i->objectId, -3, -3, kChartAttrTextColour, &colour);
                // Where the fill goes depends on the item: objects 1 and 516 take it as their own
                // fill colour, other items that belong to a series pass it to the whole series,
                // and items with a negative series get none.
                if (i->objectId == 1 || i->objectId == 516)
                    SetGraphAttr(g, 1, i->objectId, -3, -3, kChartAttrFillColour, &fill);
                else if (i->series >= 0)
                    SetGraphAttr(g, 1, -3, i->series, -3, kChartAttrSeriesColour, &fill);
            }
            break;
        }
    }
    // Set on every accepted OK, even if the values are the same as before; the caller then
    // repaints the graph.
    s->changed = true;
    pwl_win_destroy(d);
    return 1;
}

// One kit prompt over the graph; the changed flag as the kit gives it.
std::int16_t RunPrompt(int prompt, std::uint32_t graph, std::uint32_t environment, std::uint32_t selection) {
    KitState s;
    s.graph = graph;
    s.environment = environment;
    s.selection = selection;
    s.prompt = prompt;
    // The reserve is needed for correctness, not speed: T hands out pointers into these strings,
    // and a vector that grew would move them and leave the control definitions pointing at old
    // memory. The largest prompt, the titles, uses ten: the caption, seven labels, Cancel and
    // Help.
    s.texts.reserve(32);
    auto T = [&](MessageId id) -> const char* {
        s.texts.emplace_back(LoadResString(id));
        return s.texts.back().c_str();
    };
    std::vector<PwlControlDef> defs;
    // The coordinates come as top, left, bottom, right, relative to the dialog for every entry but
    // the first.
    auto add = [&](int type, int top, int left, int bottom, int right, const char* title, int id,
                   int flags = 0) {
        defs.push_back(DialogDef(type, top, left, bottom, right, title, id, flags));
    };
    // Each case sets this to the top of the button row, just below its last control; the buttons
    // and the final dialog height follow from it.
    int bottom = 0;
    switch (prompt) {
        case 2002:
            // The dialog's own entry has to be added first in every case, because its height is
            // corrected through defs.front() below.
            add(kPwlTypeModal, 40, 40, 170, 300, T(kStrChartDlgOptions), 0);
            add(kPwlCtlListBox, 6, 8, 110, 130, "", kKitList);
            add(kPwlCtlCheckBox, 6, 140, 16, 250, T(kStrChartDlgLegend), kKitCheck1);
            add(kPwlCtlCheckBox, 20, 140, 30, 250, T(kStrChartDlgDepth), kKitCheck2);
            bottom = 116;
            break;
        case 2003:
            add(kPwlTypeModal, 40, 40, 80, 230, T(kStrChartDlgSeries), 0);
            add(kPwlCtlText, 8, 8, 18, 80, T(kStrChartDlgColour), 20);
            add(kPwlCtlEdit, 6, 84, 18, 170, "", kKitField1);
            bottom = 28;
            break;
        case 2004:
            add(kPwlTypeModal, 40, 40, 124, 260, T(kStrChartDlgGrids), 0);
            add(kPwlCtlCheckBox, 6, 8, 16, 200, T(kStrChartDlgValueGrid), kKitCheck1);
            add(kPwlCtlCheckBox, 20, 8, 30, 200, T(kStrChartDlgGroupGrid), kKitCheck2);
            add(kPwlCtlCheckBox, 34, 8, 44, 200, T(kStrChartDlgScaleAuto), kKitCheck2 + 1);
            add(kPwlCtlText, 50, 8, 60, 60, T(kStrChartDlgMin), 21);
            add(kPwlCtlEdit, 48, 64, 60, 140, "", kKitField1);
            add(kPwlCtlText, 64, 8, 74, 60, T(kStrChartDlgMax), 22);
            add(kPwlCtlEdit, 62, 64, 74, 140, "", kKitField1 + 1);
            bottom = 80;
            break;
        case 2005: {
            add(kPwlTypeModal, 40, 40, 160, 330, T(kStrChartDlgTitles), 0);
            // The order must follow the engine's text numbers, since KitProc reads and writes text
            // i through field kKitField1 + i.
            const MessageId labels[kChartTextCount] = {
                kStrChartTitle,       kStrChartSubtitle, kStrChartFootnote, kStrChartGroupTitle,
                kStrChartSeriesTitle, kStrChartY1Title,  kStrChartY2Title};
            // Rows are 14 units apart. The seventh label runs from 90 to 100, which leaves the
            // button row at 104.
            for (int i = 0; i < kChartTextCount; ++i) {
                add(kPwlCtlText, 6 + 14 * i, 8, 16 + 14 * i, 90, T(labels[i]), 30 + i);
                add(kPwlCtlEdit, 4 + 14 * i, 92, 16 + 14 * i, 270, "", kKitField1 + i);
            }
            bottom = 104;
            break;
        }
        case 2006:
            add(kPwlTypeModal, 40, 40, 80, 230, T(kStrChartDlgDepthTitle), 0);
            add(kPwlCtlText, 8, 8, 18, 100, T(kStrChartDlgDepthLabel), 20);
            add(kPwlCtlEdit, 6, 104, 18, 160, "", kKitField1);
            bottom = 28;
            break;
        default:
            add(kPwlTypeModal, 40, 40, 110, 250, T(kStrChartDlgFormatting), 0);
            add(kPwlCtlText, 8, 8, 18, 100, T(kStrChartDlgTextHeight), 20);
            add(kPwlCtlEdit, 6, 104, 18, 180, "", kKitField1);
            add(kPwlCtlCheckBox, 22, 8, 32, 180, T(kStrChartDlgBold), kKitCheck1);
            add(kPwlCtlText, 38, 8, 48, 100, T(kStrChartDlgTextColour), 21);
            add(kPwlCtlEdit, 36, 104, 48, 180, "", kKitField1 + 1);
            add(kPwlCtlText, 52, 8, 62, 100, T(kStrChartDlgFill), 22);
            add(kPwlCtlEdit, 50, 104, 62, 180, "", kKitField1 + 2);
            bottom = 70;
            break;
    }
    add(kPwlCtlPushButton, bottom, 8, bottom + 14, 58, "OK", 1, kPwlCtlDefault);
    add(kPwlCtlPushButton, bottom, 64, bottom + 14, 114, T(kStrCancel), 2);
    add(kPwlCtlPushButton, bottom, 120, bottom + 14, 170, T(kStrGraphDlgHelp), kKitHelp);
    // Replaces the bottom given above: 14 units for the buttons and 8 below them. For the options
    // prompt that is 40 + 116 + 22 = 178.
    defs.front().rect.bottom = static_cast<std::int16_t>(defs.front().rect.top + bottom + 22);
    // RunNumberedDialog gets a bare pointer without a count, so an empty entry marks the end of
    // the list.
    defs.push_back(PwlControlDef{});
    // The address of s becomes the window data that KitOf reads. The dialog must have ended when
    // this call returns, since s goes away with this function.
    RunNumberedDialog(prompt, defs.data(), kDlgEventMask, &KitProc, reinterpret_cast<PwlAttrValue>(&s));
    return s.changed ? 1 : 0;
}

// The kit's prompts, each over the graph handle it may replace.
void PromptChartOptionsDialog(void*, PwlWindow*, std::uint32_t* graph, std::uint32_t environment,
                              std::uint32_t* selection, std::int32_t, std::int16_t* changed) {
    *changed = RunPrompt(2002, *graph, environment, *selection);
}
void PromptSeriesOptionsDialog(void*, PwlWindow*, std::uint32_t* graph, std::uint32_t environment,
                               std::uint32_t* selection, std::int32_t, std::int16_t* changed) {
    *changed = RunPrompt(2003, *graph, environment, *selection);
}
void PromptGridScaleDialog(void*, PwlWindow*, std::uint32_t* graph, std::uint32_t environment,
                           std::uint32_t* selection, std::int32_t, std::int32_t, std::int16_t* changed) {
    *changed = RunPrompt(2004, *graph, environment, *selection);
}
// The titles belong to the whole chart, so no selection is passed; KitProc does not read it for
// this prompt.
void PromptTitleDialog(void*, PwlWindow*, std::uint32_t* graph, std::uint32_t environment,
                       std::int16_t* changed) {
    *changed = RunPrompt(2005, *graph, environment, 0);
}
void Prompt3DViewAnglePresetDialog(void*, PwlWindow*, std::uint32_t* graph, std::int16_t* changed) {
    *changed = RunPrompt(2006, *graph, 0, 0);
}
// The selection comes before the environment here, the other way round from the prompts above.
void PromptFormattingDialog(void*, PwlWindow*, std::uint32_t* graph, std::uint32_t* selection,
                            std::uint32_t environment, std::int16_t* changed) {
    *changed = RunPrompt(2007, *graph, environment, *selection);
}

}  // namespace

// The remembered folder of chart templates; when it is none, the graph support
// folder (found as a support file, else beside the program), remembered now.
void GraphTemplateFolder(char* out, std::size_t size) {
    char folder[260] = {};
    PrefsGetKindFolder(kChartTemplateKind, folder, sizeof folder);
    // A remembered folder that no longer exists counts as none, so the search below runs again.
    if (!folder[0] || !PathIsFolder(folder)) {
        char name[kPathSize] = {};
        StrCopyBounded(name, LoadResString(kStrGraphSupportFolder), sizeof name);
        std::string found;
        // The buffer goes in with the bare folder name, and after a successful search it is used
        // as the path that was found.
        if (FindSupportFile(name, 0, 0) && PathIsFolder(name))
            found = name;
        else
            found = std::string(ProgramFolder()) + LoadResString(kStrGraphSupportFolder);
        if (!found.empty() && found.back() != '/') found += '/';
        StrCopyBounded(folder, found.c_str(), sizeof folder);
        // Stored so that the next call can skip the search. The folder beside the program is
        // stored without a check that it exists; if it doesn't, the next call searches again.
        PrefsSetKindFolder(kChartTemplateKind, folder);
    }
    StrCopyBounded(out, folder, size);
}

void GraphTemplatesRoot(char* out, std::size_t size) {
    char folder[260] = {};
    GraphTemplateFolder(folder, sizeof folder);
    std::string root = folder;
    // The remembered folder may come without a closing slash, so one is added only where it is
    // missing.
    if (!root.empty() && root.back() != '/') root += '/';
    root += LoadResString(kStrGraphTemplatesFolder);
    StrCopyBounded(out, root.c_str(), size);
}

std::vector<std::string> GraphListFolder(const char* folder, const char* pattern, bool folders) {
    std::vector<std::string> names;
    std::string text = folder ? folder : "";
    if (!text.empty() && text.back() != '/') text += '/';
    text += pattern;
    FindSearch search{};
    const std::uint32_t mask = folders ? kFindAttrDirectory : kFindAttrNormal | kFindAttrReadOnly;
    for (Flag16 more = FindFirstMatching(text.c_str(), mask, &search); more;
         more = FindNextMatching(&search)) {
        const std::string name = search.name;
        if (name == "." || name == "..") continue;
        const std::string full = std::string(search.folder) + name;
        // The search mask is not relied on by itself: each hit is checked on disk, so a file never
        // ends up among the folders or a folder among the files.
        if (folders != (PathIsFolder(full.c_str()) != 0)) continue;
        names.push_back(name);
    }
    // The loop has no early exit, so the search is ended on every path, also when the first call
    // found nothing.
    FindEnd(&search);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return StrCompareNoCase(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

// Opens the gate for GraphEngineFormatCommand. A null folder is kept as an empty text, and the
// result is 1 in every case.
Flag16 ChartDialogsLoad(const char* templateFolder) {
    gChartKitFolder = templateFolder ? templateFolder : "";
    gChartKitReady = true;
    return 1;
}

Flag16 ChartLibraryStart() {
    // The engine reports success as 0, the reverse of the Flag16 returned here. On failure the
    // dialogs are not marked ready, so the format commands do nothing.
    if (InitTDGLIB() != 0) return 0;
    char folder[260] = {};
    GraphTemplateFolder(folder, sizeof folder);
    return ChartDialogsLoad(folder);
}

// Clearing the flag makes later format commands return 0 instead of calling into an engine that
// was shut down.
void ChartLibraryStop() {
    FiniTDGLIB();
    gChartKitReady = false;
}

// Runs one format dialog and returns 1 only when it was accepted with OK, which tells
// GraphHandleCommand to repaint. A built-in graph, an unknown command or a kit that isn't ready
// gives 0.
Flag16 GraphEngineFormatCommand(GraphRec* g, PwlWindow* window, int command) {
    if (!g || g->builtIn || !gChartKitReady) return 0;
    std::int16_t changed = 0;
    // Read before the dialog runs, because choosing another chart type there can change the pick
    // mode.
    const std::int16_t mode = Get16(g->engineGraph, kChartAttrPickMode);
    switch (command) {
        case 2002:
            PromptChartOptionsDialog(nullptr, window, &g->engineGraph, g->drawEnv, &g->formatList, -1,
                                     &changed);
            // The picked items refer to the chart as it was, so the list is emptied when the pick
            // mode differs afterwards or the dialog was accepted.
            if (Get16(g->engineGraph, kChartAttrPickMode) != mode) Select_ClearList(g->formatList);
            if (changed) Select_ClearList(g->formatList);
            break;
        case 2003:
            // The series dialog could fall back on series 0, but the command insists on a picked
            // series so that the user knows which one is recoloured.
            if (!g->seriesPicked) {
                ReportError(kSevError, kMsgGraphNoSeriesPicked);
                return 0;
            }
            PromptSeriesOptionsDialog(nullptr, window, &g->engineGraph, g->drawEnv, &g->formatList, -1,
                                      &changed);
            break;
        case 2004:
            PromptGridScaleDialog(nullptr, window, &g->engineGraph, g->drawEnv, &g->formatList, 0, 1,
                                  &changed);
            break;
        case 2005:
            PromptTitleDialog(nullptr, window, &g->engineGraph, g->drawEnv, &changed);
            break;
        case 2006:
            Prompt3DViewAnglePresetDialog(nullptr, window, &g->engineGraph, &changed);
            break;
        case 2007: {
            // With nothing picked, the node of object 1 is put into the list for the length of the
            // dialog, so that the prompt has an item to work on.
            const bool empty = Select_GetListInfo(g->formatList, 0) == 0;
            if (empty) {
                ChartNode node = 0;
                if (GetDetNode(g->engineGraph, 1, -3, -3, -3, &node))
                    Select_AddItem(g->engineGraph, g->formatList, node);
            }
            PromptFormattingDialog(nullptr, window, &g->engineGraph, &g->formatList, g->drawEnv, &changed);
            if (empty) Select_ClearList(g->formatList);
            break;
        }
        default:
            return 0;
    }
    return changed ? 1 : 0;
}
