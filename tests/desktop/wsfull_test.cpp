// A workspace that holds every kind of window and every layer, label and
// theme setting the workspace keeps, saved with File > Save Workspace on
// the desktop, opens again as the same session: the same windows in the same
// order, each with the same settings as the language reports them
// (WindowInfo, MapperInfo, LayerInfo, the legends' and 3D maps' own), and
// saved again it is the same file. Every line the save writes reads back.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/busrun.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskws.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Tables of regions, points and a line in longitude and latitude, and a grid
// made from points on a plane.
const char* kFullTables = R"(Set CoordSys Earth Projection 1, 104
Create Table Zones (Name Char(10), Pop Integer, Kind Char(4), Share Float) File "zones.tab"
Create Map For Zones CoordSys Earth Projection 1, 104
Create Table Sites (Name Char(10), Pop Integer, Link Char(40), A Integer, B Integer) File "sites.tab"
Create Map For Sites CoordSys Earth Projection 1, 104
Create Table Roads (Name Char(10)) File "roads.tab"
Create Map For Roads CoordSys Earth Projection 1, 104
Dim o As Object
Create Region Into Variable o 1 5 (0, 50) (1, 50) (1, 51) (0, 51) (0, 50)
Insert Into Zones (Name, Pop, Kind, Share, Obj) Values ("West", 100, "a", 0.25, o)
Create Region Into Variable o 1 5 (1, 50) (2, 50) (2, 51) (1, 51) (1, 50)
Insert Into Zones (Name, Pop, Kind, Share, Obj) Values ("East", 300, "b", 0.75, o)
Insert Into Sites (Name, Pop, Link, A, B, Obj) Values ("s1", 10, "s1.txt", 1, 2, CreatePoint(0.2, 50.2))
Insert Into Sites (Name, Pop, Link, A, B, Obj) Values ("s2", 20, "s2.txt", 3, 4, CreatePoint(0.7, 50.6))
Insert Into Sites (Name, Pop, Link, A, B, Obj) Values ("s3", 30, "s3.txt", 5, 6, CreatePoint(1.5, 50.5))
Insert Into Roads (Name, Obj) Values ("r1", CreateLine(0.1, 50.1, 1.9, 50.9))
Commit Table Zones
Commit Table Sites
Commit Table Roads
Create Table Pts (V Float) File "pts.tab"
Create Map For Pts CoordSys NonEarth Units "m" Bounds (0, 0) (10000, 10000)
Set CoordSys NonEarth Units "m" Bounds (0, 0) (10000, 10000)
Insert Into Pts (V, Obj) Values (0, CreatePoint(1000, 1000))
Insert Into Pts (V, Obj) Values (100, CreatePoint(3000, 1000))
Insert Into Pts (V, Obj) Values (50, CreatePoint(1000, 2000))
Insert Into Pts (V, Obj) Values (80, CreatePoint(3000, 2000))
Commit Table Pts
Create Grid From Pts With V Into "cells.tif" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : 100 Cell Size 100 Units "m" Interpolate With "idw" Version "100" Using 2 "Exponent" : "2", "Search Radius" : "0"
Set CoordSys Earth Projection 1, 104
)";

// The windows, each given the settings a workspace keeps.
const char* kFullWindows = R"(Map From Sites, Roads, Zones, Sites, Roads, Zones, Sites, Roads, Zones
Set Window FrontWindow() Position (0.2, 0.2) Width 5 Height 3.5 Units "in"
Set Window FrontWindow() ScrollBars On Autoscroll On Smart Pan On Snap Mode On Threshold 8
Set Map Move Nodes 1
Set Map CoordSys Earth Projection 8, 79, "m", -2, 49, 0.9996012717, 400000, -100000 Center (570000, 100000) Zoom 120 Units "km" Preserve Zoom Display Position Distance Units "km" Area Units "sq km" XY Units "m"
Set Map Display Decimal Off
Set Map Distance Type Cartesian
Set Map Layer 1 Display Off Selectable Off Arrows On Nodes On Centroids On Zoom (1, 500) Units "km" Off
Set Map Layer 2 Display Global Global Line (3, 2, 255) Pen (2, 2, 65280) Brush (5, 255, 16777215) Symbol (35, 16711680, 14) Font ("Arial", 1, 10, 255)
Set Map Layer 3 Display Value Zoom (0, 2000) Units "km" On
Set Map Layer 4 Label Line Simple Position Above Right Font ("Arial", 2, 11, 255) Pen (1, 3, 255) With Name + "x" Parallel Off Auto On Overlap On Duplicates On PartialSegments On Offset 4 Max 50 Visibility Zoom (1, 300) Units "km"
Set Map Layer 5 Label Visibility Off
Set Map Layer 6 Label Line Arrow Auto On
Set Map Layer 4 Label Object 2 Text "edited" Position Below Angle 30 Font ("Arial", 0, 12, 16711680) Offset 6 Line Simple Anchor (0.8, 50.7)
Set Map Layer 4 Label Object 3 Visibility Off
Set Map Layer 7 Activate Using Link On Labels Objects Relative Path On
Set Map Layer 2 Editable On
Set Window FrontWindow() Title "Nine layers"
Map From Sites, Roads, Zones
Set Window FrontWindow() Position (5.4, 0.2) Width 5 Height 3.5 Units "in"
Shade 1 With A, B Bar Max Size 0.5 Units "in" At Value 6
Shade 2 With A, B Pie Max Size 0.5 Units "in" At Value 10
Shade Zones With Pop Ranges 0 : 200 Brush (2, 255, 16777215), 200 : 1000 Brush (2, 16711680, 16777215)
Shade Zones With Kind Values "a" Brush (2, 65280, 16777215), "b" Brush (2, 255, 16777215)
Shade Sites With Pop Graduated 0:0 30:20 Symbol (35, 255, 12) Vary Size By "SQRT"
Shade Zones With Pop Density 5 : 10
Set Legend Layer 3 Display On Title "Pops" Font ("Arial", 0, 10, 0)
Create Point (0.5, 50.5) Symbol (35, 255, 12)
Create Line (0.1, 50.1) (0.9, 50.9) Pen (2, 2, 255)
Create Pline 3 (0.1, 50.1) (0.5, 50.8) (0.9, 50.1) Pen (1, 2, 0) Smooth
Create Pline Multiple 2 2 (0.1, 50.1) (0.2, 50.2) 2 (0.3, 50.3) (0.4, 50.4)
Create Region 2 4 (0.1, 50.1) (0.3, 50.1) (0.3, 50.3) (0.1, 50.1) 4 (0.5, 50.5) (0.7, 50.5) (0.7, 50.7) (0.5, 50.5) Brush (2, 255, 16777215)
Create Text "Hello ""there""" (0.2, 50.2) (0.6, 50.4) Font ("Arial", 0, 10, 0) Angle 15 Justify Center
Create Rect (0.1, 50.1) (0.4, 50.3) Brush (2, 255)
Create RoundRect (0.1, 50.1) (0.4, 50.3) 0.05
Create Ellipse (0.1, 50.1) (0.4, 50.3)
Create Arc (0.1, 50.1) (0.4, 50.3) 0 90
Create Multipoint 3 (0.1, 50.1) (0.2, 50.2) (0.3, 50.3)
Dim clip As Object
Create Region Into Variable clip 1 5 (0, 50) (1.5, 50) (1.5, 51) (0, 51) (0, 50)
Set Map Clipping Object clip Using Overlay
Set Map Layer 0 Selectable On
Set Window FrontWindow() Title "Themes"
Dim themed As Integer
themed = FrontWindow()
Create Legend From Window themed Hide
Set Window WindowID(0) Position (10.6, 0.2) Units "in" Show
Create Cartographic Legend From Window themed Position (10.6, 3) Units "in" Width 2 Units "in" Height 3 Units "in" Window Title "The key" Portrait Style Size Large Default Frame Title "# frame" Font ("Arial", 1, 10, 0) Frame From Layer 3 Frame From Layer 4 Title "Places" Font ("Arial", 0, 9, 0) Style Font ("Arial", 0, 8, 0) Norefresh Text "A town" Symbol (35, 255, 12)
Create PrismMap From Window themed Zones With Pop
Set Window FrontWindow() Position (0.2, 6.2) Width 3 Height 2.5 Units "in"
Map From cells
Set Window FrontWindow() Position (3.4, 6.2) Width 3 Height 2.5 Units "in"
Set Map Layer 1 Contrast 60 Brightness 40
Set Window FrontWindow() Title "Cells"
Create Map3D From Window FrontWindow() Resolution (30, 30) Background RGB(255, 255, 255)
Set Window FrontWindow() Position (6.6, 6.2) Width 3 Height 2.5 Units "in"
Browse Name, Pop "People", Pop * 2 "Twice" From Zones
Set Window FrontWindow() Position (0.2, 3.9) Width 3 Height 1.5 Units "in"
Set Window FrontWindow() Font ("Courier New", 1, 11, 255)
Set Browse Grid Off
Set Window FrontWindow() Title "Zone rows"
Browse * From Sites
Set Window FrontWindow() Position (3.4, 3.9) Width 4 Height 1.5 Units "in"
Graph Name, Pop From Zones
Set Window FrontWindow() Position (7.6, 3.9) Width 3 Height 2 Units "in"
Layout
Set Window FrontWindow() Position (9.8, 6.2) Width 4 Height 4 Units "in"
Set CoordSys Layout Units "in"
Create Frame (1, 1) (5, 4) From Window themed
Create Text "Layout title" (1, 0.2) (5, 0.8) Font ("Arial", 1, 14, 0)
Create Rect (0.5, 0.5) (6, 5) Pen (2, 2, 255)
Create Ellipse (2, 4.5) (3, 5)
Set Layout Ruler On Pagebreaks Off Frame Contents On
Set Window FrontWindow() Autoscroll On Snap Mode On Threshold 6
Set Window FrontWindow() Title "The page"
Set Window FrontWindow() Printer Margins Left 0.5 Right 0.5 Top 0.75 Bottom 0.75 Units "in"
Set Window FrontWindow() Export TrueColor On Border Off Dither Halftone Transparency Raster ROP Vector Device
Set CoordSys Earth Projection 1, 104
Print "in the message window"
Open Window Info
Open Window Statistics
Open Window Kestrel
Set Digitizer (0, 0) (0, 0) Label "origin", (1000000, 0) (10000, 0), (0, 1000000) (0, 10000) CoordSys Earth Projection 8, 79, "m", -2, 49, 0.9996012717, 400000, -100000 Units "m"
)";

// Numbers of more than seven digits with a fraction, rounded to seven: a
// camera or a bounds computed again from what was read differs in the last.
std::string SevenDigits(const std::string& text) {
    // Walks the text once, copying what is not a number as it stands and handling a number as one
    // token, so the spacing, names and punctuation around the numbers still have to match exactly.
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // A digit opens a number unless a letter or digit stands before it. The 1 in "s1" is
        // therefore copied as part of the name, and so are the digits of an exponent such as the
        // 10 of "e10".
        const bool starts = std::isdigit(static_cast<unsigned char>(text[i])) &&
                            (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
        if (!starts) {
            out += text[i++];
            continue;
        }
        // The token is a run of digits and points. A minus sign is not part of it: the branch
        // above has already copied it, so -100000.25 is handled as "-" and then 100000.25.
        std::size_t end = i;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
            ++end;
        const std::string number = text.substr(i, end - i);
        // The point is not counted, but leading zeros are: 0.9996012717 has eleven digits here.
        std::size_t digits = 0;
        for (char c : number) digits += std::isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
        // Both conditions matter. 16777215 has eight digits but no point, so a colour or a window
        // id is never blurred, while 0.9996012717 becomes 0.9996013 and 400000.5, with seven
        // digits, stays as written.
        if (digits > 7 && number.find('.') != std::string::npos) {
            char rounded[64];
            // From ten million up this format turns to an exponent, so 12345678.5 comes out as
            // 1.234568e+07. That does no harm while both texts compared go through this function.
            std::snprintf(rounded, sizeof rounded, "%.7g", std::atof(number.c_str()));
            out += rounded;
        } else {
            out += number;
        }
        i = end;
    }
    return out;
}

// Everything the language tells of the windows, one line each; window ids
// become their places in the window list, and the names the program makes
// up for its cosmetic tables lose their numbers.
class SessionDescription {
  public:
    // The session is kept by reference, so it has to outlive this object and still be running when
    // Text is called.
    explicit SessionDescription(AutomationSession& s) : s_(s) {}

    // Meant to be called once for an object: the ids and the output are added to members that are
    // never cleared, so a second call would repeat the windows of the first.
    std::string Text() {
        // A failed evaluation comes back as "error N", which atoi reads as 0. The description then
        // says there are no windows instead of stopping the test here.
        const int count = std::atoi(Value("NumAllWindows()").c_str());
        // The ids are gathered before the first window is described, because a window's values and
        // statements can name a window that comes later in the list, and Place must already know
        // it.
        for (int i = 1; i <= count; ++i) ids_.push_back(Value("WindowID(-" + std::to_string(i) + ")"));
        out_ << "windows " << count << ", documents " << Value("NumWindows()") << "\n";
        for (int i = 0; i < count; ++i) Window(i);
        return out_.str();
    }

  private:
    std::string Value(const std::string& expression) {
        // A failure is turned into text and compared like a value. An attribute that fails with
        // the same code in both sessions matches; one that fails in just one of them shows up as a
        // difference.
        BusAnswer a = s_.Eval(expression);
        return Tidy(a.ok ? a.Text() : "error " + std::to_string(a.ErrorCode()));
    }
    static std::string Tidy(const std::string& text) {
        // Rounding first does not disturb the loop below: in "Cosmetic12" the digits follow a
        // letter, so SevenDigits leaves them alone.
        std::string out = SevenDigits(text);
        for (std::size_t at = out.find("Cosmetic"); at != std::string::npos;
             at = out.find("Cosmetic", at + 1)) {
            // 8 is the length of "Cosmetic". The word stays and the digits right after it go, so
            // "Cosmetic12" and "Cosmetic3" both become "Cosmetic".
            std::size_t end = at + 8;
            while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end]))) ++end;
            out.erase(at + 8, end - at - 8);
        }
        return out;
    }
    // The values of many expressions in one call; a call that fails (an
    // attribute the window does not have) is split in halves until the
    // failing ones stand alone.
    std::vector<std::string> Values(const std::vector<std::string>& expressions) {
        // This ends the recursion, and here a failing expression gets its "error N" text from
        // Value. The list must not be empty: halving an empty list gives empty lists again and
        // would never get here.
        if (expressions.size() == 1) return {Value(expressions[0])};
        // Chr$(30) is the character '\x1e' that the loop below splits on. The expressions passed
        // in are single function calls, so joining them with & does not change what they mean.
        std::string joined;
        for (const std::string& e : expressions) joined += (joined.empty() ? "" : " & Chr$(30) & ") + e;
        BusAnswer all = s_.Eval(joined);
        std::vector<std::string> values;
        if (all.ok) {
            const std::string text = all.Text();
            // Splitting n separators gives n + 1 pieces, so an empty value, even the last one,
            // keeps its place in the list and the later values do not slip onto the wrong labels.
            for (std::size_t at = 0;;) {
                const std::size_t next = text.find('\x1e', at);
                // For the last piece there is no further separator, and npos given as the length
                // takes the rest of the text.
                values.push_back(Tidy(text.substr(at, next == std::string::npos ? next : next - at)));
                if (next == std::string::npos) break;
                at = next + 1;
            }
            // A count that does not fit means a value held the separator itself. The pieces are
            // then dropped and the halves are asked instead, down to the single expression, whose
            // text is not split.
            if (values.size() == expressions.size()) return values;
        }
        // The first half is asked and stored first, so the values stay in the order of the
        // expressions. With one failing attribute among 24 this takes 9 or 11 calls: the whole
        // list, then two each for the halves of 24, 12, 6 and 3, and two more if the failing one
        // sits in the last pair.
        const auto half = expressions.begin() + static_cast<std::ptrdiff_t>(expressions.size() / 2);
        values = Values(std::vector<std::string>(expressions.begin(), half));
        const std::vector<std::string> rest = Values(std::vector<std::string>(half, expressions.end()));
        values.insert(values.end(), rest.begin(), rest.end());
        return values;
    }
    // Each "label: value" line of (label, expression) items.
    void Lines(const std::vector<std::pair<std::string, std::string>>& items, int placeValue = -1) {
        // placeValue is the index of the one item whose value is a window id, to be written as a
        // place. The default of -1 matches no index, so the values are then printed as they came.
        std::vector<std::string> expressions;
        for (const auto& item : items) expressions.push_back(item.second);
        const std::vector<std::string> values = Values(expressions);
        // Values returns exactly one value per expression, in order, which is what makes indexing
        // both lists with i valid.
        for (std::size_t i = 0; i < items.size(); ++i)
            out_ << items[i].first << ": "
                 << (static_cast<int>(i) == placeValue ? Place(values[i]) : values[i]) << "\n";
    }
    // Ids may differ from one run to the next while the order of the windows should not, so the
    // second id in the list is written "W2" in both descriptions. A value that is not in the list,
    // such as an error text, is returned unchanged.
    std::string Place(const std::string& id) const {
        for (std::size_t i = 0; i < ids_.size(); ++i)
            if (ids_[i] == id) return "W" + std::to_string(i + 1);
        return id;
    }
    // The ids that follow "Window " in statements.
    std::string Placed(std::string text) const {
        // The search goes on from one character past the last match, which stays valid although
        // the replacement may have changed the length of the text after it.
        for (std::size_t at = text.find("Window "); at != std::string::npos;
             at = text.find("Window ", at + 1)) {
            std::size_t end = at + 7;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            // 7 is the length of "Window ". With no digits after it nothing is replaced, so a
            // window given by a name or a function is left alone, while "Set Window 1234 " becomes
            // "Set Window W2 " if 1234 is the second id.
            if (end > at + 7) text.replace(at + 7, end - at - 7, Place(text.substr(at + 7, end - at - 7)));
        }
        return text;
    }
    // Takes the index into ids_, counted from 0, while the labels count from 1. The lines carry
    // the window, the function and the attribute number, so a reported difference tells which
    // setting changed.
    void Window(int i) {
        const std::string w = ids_[static_cast<std::size_t>(i)], n = "W" + std::to_string(i + 1);
        // The kind decides which further functions are asked below; a window of another kind gets
        // just its WindowInfo lines and its statements.
        const int kind = std::atoi(Value("WindowInfo(" + w + ", 3)").c_str());
        std::vector<std::pair<std::string, std::string>> items;
        int placeAt = -1;
        // An attribute missing from this list is not compared. Number 14, the statements, is asked
        // by itself at the end, where the ids inside the text can be replaced.
        for (int a : {1,  3,  4,  5,  6,  7,  9,  10, 11, 16, 17, 18, 19, 20, 21, 22, 23,
                      24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}) {
            // The index is noted as the list is built, because the numbers have gaps: attribute 10
            // lands at index 7. Noting it here keeps it right when attributes are added before it.
            if (a == 10) placeAt = static_cast<int>(items.size());
            items.push_back(
                {n + " WindowInfo " + std::to_string(a), "WindowInfo(" + w + ", " + std::to_string(a) + ")"});
        }
        Lines(items, placeAt);
        if (kind == 1) {
            items.clear();
            for (int a = 1; a <= 24; ++a)
                items.push_back({n + " MapperInfo " + std::to_string(a),
                                 "MapperInfo(" + w + ", " + std::to_string(a) + ")"});
            Lines(items);
            // Should this fail, atoi gives 0 and the loop still asks about layer 0.
            const int layers = std::atoi(Value("MapperInfo(" + w + ", 9)").c_str());
            // Layer 0, the cosmetic layer, is included, so a count of 9 makes ten rounds of 36
            // attributes, 360 lines.
            for (int l = 0; l <= layers; ++l) {
                items.clear();
                for (int a = 1; a <= 36; ++a)
                    items.push_back(
                        {n + " LayerInfo " + std::to_string(l) + " " + std::to_string(a),
                         "LayerInfo(" + w + ", " + std::to_string(l) + ", " + std::to_string(a) + ")"});
                Lines(items);
            }
        }
        if (kind == 27) {
            items.clear();
            for (int a = 1; a <= 4; ++a)
                items.push_back({n + " LegendInfo " + std::to_string(a),
                                 "LegendInfo(" + w + ", " + std::to_string(a) + ")"});
            // The first value, LegendInfo 1, is a window id and is written as a place.
            Lines(items, 0);
            // Frames are numbered from 1, unlike the layers above, so a count of 0 adds no lines.
            const int frames = std::atoi(Value("LegendInfo(" + w + ", 3)").c_str());
            for (int f = 1; f <= frames; ++f) {
                items.clear();
                for (int a = 1; a <= 16; ++a)
                    items.push_back(
                        {n + " LegendFrameInfo " + std::to_string(f) + " " + std::to_string(a),
                         "LegendFrameInfo(" + w + ", " + std::to_string(f) + ", " + std::to_string(a) + ")"});
                Lines(items);
            }
        }
        if (kind == 28) {
            items.clear();
            for (int a = 1; a <= 24; ++a)
                items.push_back({n + " Map3DInfo " + std::to_string(a),
                                 "Map3DInfo(" + w + ", " + std::to_string(a) + ")"});
            // No place is passed, so these values are printed as they came.
            Lines(items);
        }
        // And the window's own statements, as a copy of it would carry them.
        out_ << n << " statements:\n" << Placed(Value("WindowInfo(" + w + ", 14)")) << "\n";
    }

    AutomationSession& s_;
    // Entry i holds the answer to WindowID(-(i + 1)) and is the window that the labels call W(i +
    // 1).
    std::vector<std::string> ids_;
    std::ostringstream out_;
};

// The first line where two descriptions differ, with its neighbours.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream la(a), lb(b);
    std::string x, y;
    for (int line = 1;; ++line) {
        // Both lines are read before either result is tested. Joining the two reads with && would
        // skip the second when the first fails, and the streams would no longer be in step.
        const bool ha = static_cast<bool>(std::getline(la, x)), hb = static_cast<bool>(std::getline(lb, y));
        if (!ha && !hb) return "";
        if (!ha || !hb || x != y)
            return "line " + std::to_string(line) + ":\n  saved:    " + (ha ? x : "(none)") +
                   "\n  reopened: " + (hb ? y : "(none)");
    }
}

// The two helpers share the frame: Start finds it for the program it launches and Save works on
// it, so Start has to succeed before Save is called. Starting a second session replaces the frame
// of the first.
class FullWorkspace : public DeskCase {
  protected:
    // A program serving automation under the desktop, its frame shown.
    bool Start(AutomationSession* s, std::string* why) {
        if (!s->Start(why)) return false;
        // The || stops at the first failure, so the program is asked to show itself only once its
        // instance has been created.
        if (!s->CreateInstance().ok || !s->Set(s->App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok) {
            *why = "no shown instance\n" + s->Program().Err();
            return false;
        }
        // The search is tied to the process of this session, so a window of the same title from
        // another program is not taken for its frame.
        frame = desk.WaitForTitle("Orvane", s->Program().Pid());
        if (!frame.id) *why = "no frame\n" + s->Program().Err();
        return frame.id != 0;
    }
    bool Save(AutomationSession* s, const std::string& path, std::string* why) {
        // The program's error output is handed over as a function, so it is read at the moment it
        // is called and can include messages written during the save.
        return SaveWorkspaceByMenuOf(
            desk, s->Program().Pid(), [&] { return s->Program().Err(); }, frame, path, why);
    }
    // An id of 0 means that Start found no window.
    WindowInfo frame;
};

// The files form a chain: the first session runs session.kws and writes saved.kws, the second runs
// saved.kws and writes again.kws. The hand-written session.kws is not compared with anything,
// since the program is free to word its own statements differently; the checks are between the two
// descriptions and the two saved files.
TEST_F(FullWorkspace, EveryWindowAndSettingASaveWritesOpensAgainAsItWas) {
    if (DeskNotReady()) return;
    ORV_REQUIRE_BUS_TOOLS();
    const std::string work = options.workDir;
    ASSERT_TRUE(
        WriteTextFile(work + "/session.kws", std::string(kWorkspaceHeader) + kFullTables + kFullWindows));
    const std::string saved = work + "/saved.kws", again = work + "/again.kws";
    // A copy, so that the display can be set without changing the options of the test case. Both
    // sessions start from the same copy.
    RunOptions o = options;
    o.display = desk.Display();
    // These live outside the two blocks because the sessions end with their blocks, while the
    // texts are compared afterwards.
    std::string why, first, second;
    {
        // The block ends this session before the next one starts, so the second program can learn
        // about the windows just from files on disk.
        AutomationSession s(o);
        ASSERT_TRUE(Start(&s, &why)) << why;
        BusAnswer made = s.Do("Run Application \"" + work + "/session.kws\"");
        ASSERT_TRUE(made.ok) << made.Describe() << "\n" << s.Program().Err();
        // Both sessions save first and are described after, so anything a save might alter in the
        // running session is there in both descriptions.
        ASSERT_TRUE(Save(&s, saved, &why)) << why;
        first = SessionDescription(s).Text();
        // Taken before the next line hides the frame.
        KeepShotOfFailure("wsfull-first-");
        s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(false));
        s.Finish();
    }
    {
        AutomationSession s(o);
        ASSERT_TRUE(Start(&s, &why)) << why;
        BusAnswer opened = s.Do("Run Application \"" + saved + "\"");
        // From here on failures are mostly expectations, not assertions: even if the workspace
        // does not open fully, the second save, the description and the comparisons still run and
        // show what was lost. In the first session a failure stops the test, as there would be
        // nothing to compare with.
        EXPECT_TRUE(opened.ok) << opened.Describe() << "\n"
                               << s.Program().Err() << "\n"
                               << ReadTextFile(saved);
        // An answer of ok does not by itself rule out a warning, so the error output is searched
        // as well.
        EXPECT_EQ(s.Program().Err().find("Warning"), std::string::npos) << s.Program().Err();
        EXPECT_TRUE(Save(&s, again, &why)) << why;
        second = SessionDescription(s).Text();
        KeepShotOfFailure("wsfull-second-");
        s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(false));
        s.Finish();
    }
    EXPECT_EQ(FirstDifference(first, second), "") << ReadTextFile(saved);
    // Rounding lets 0.9996012717 match 0.9996012720, both being 0.9996013. Whole numbers and those
    // of up to seven digits must be identical, as must the order and wording of the lines.
    EXPECT_EQ(SevenDigits(ReadTextFile(again)), SevenDigits(ReadTextFile(saved)));
    // The variable is tested before it is used, since building a string from a null pointer is
    // undefined. Without it, or when every check passed, nothing is written.
    if (HasFailure() && std::getenv("ORV_SHOT_DIR")) {
        WriteTextFile(std::string(std::getenv("ORV_SHOT_DIR")) + "/wsfull-first.txt", first);
        WriteTextFile(std::string(std::getenv("ORV_SHOT_DIR")) + "/wsfull-second.txt", second);
        WriteTextFile(std::string(std::getenv("ORV_SHOT_DIR")) + "/wsfull-saved.kws", ReadTextFile(saved));
        WriteTextFile(std::string(std::getenv("ORV_SHOT_DIR")) + "/wsfull-again.kws", ReadTextFile(again));
    }
}

// The lines of a workspace that an editable layer, a window's own snap
// threshold and a clip region with its method give read back without a
// display too, and what follows them runs.
TEST(WorkspaceLines, AnEditableLayerASnapThresholdAndAClipMethodReadBack) {
    // This runs the statements directly, with no desk and no menu, so it covers reading the lines
    // and not writing them.
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + kFullTables +
            "Map From Zones, Sites\n"
            "Set Map Layer 1 Editable\n"
            "Graph Name, Pop From Zones\n"
            "Map From Sites\n"
            "Set Window FrontWindow() Snap Mode On Threshold 8\n"
            "Dim c As Object\n"
            "Create Region Into Variable c 1 5 (0, 50) (1.5, 50) (1.5, 51) (0, 51) (0, 50)\n"
            "Set Map Clipping Object c Using Overlay\n"
            "Set Map Layer 0 Selectable\n"
            "Print \"windows \" + NumWindows()\n"
            "Print \"editable \" + MapperInfo(WindowID(1), 10)\n"
            "Print \"snap \" + WindowInfo(FrontWindow(), 19) + \" \" + WindowInfo(FrontWindow(), 20)\n"
            "Print \"clip \" + MapperInfo(FrontWindow(), 24) + \" \" + MapperInfo(FrontWindow(), 23)\n"
            "Print \"cosmetic \" + LayerInfo(FrontWindow(), 0, 3)\n",
        o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The three windows are the first map, the graph and the second map. The editable layer was
    // set on the first map, while snap 8, the clip region with Overlay (reported as 2) and the
    // selectable layer 0 belong to the second, which is in front. The prints come last, so they
    // also show that the lines before them did not stop the run.
    EXPECT_EQ(r.out, "windows 3\neditable 1\nsnap T 8\nclip on 2\ncosmetic T\n") << r.Describe();
}

}  // namespace
