/*
 * Plays a tablet from a text file, or acts as one that never starts, behind a table of function
 * pointers. TabletDriverOpen picks the table and stores the path; initialize then parses the file
 * into settings and steps, enable lets reads through, and each read of the state uses up one count
 * of the current step. The script functions share the single gScript, so there is one script
 * tablet at a time.
 */
#include "platform/digitizer/tabletdriver.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// ---- none: a tablet that never starts ----------------------------------------

int NoneInitialize(int) {
    return 0;
}
int NoneDeinitialize() {
    return 0;
}
int NoneEnable(int) {
    return 0;
}
int NoneDimensions(std::int32_t*, std::int32_t*) {
    return 0;
}
int NoneResolution(double*, double*) {
    return 0;
}
int NoneButtons() {
    return 0;
}
int NoneState(std::int32_t*, std::int32_t*, std::uint32_t*) {
    return 0;
}

constexpr TabletDriver kNoneDriver{"none",         NoneInitialize, NoneDeinitialize, NoneEnable,
                                   NoneDimensions, NoneResolution, NoneButtons,      NoneState};

// ---- script: a file of puck states -------------------------------------------

struct ScriptStep {
    bool fail = false;
    std::int32_t x = 0, y = 0;
    std::uint32_t buttons = 0;
    long count = 1;
};

struct ScriptTablet {
    std::string path;
    bool ready = false, enabled = false;
    int buttons = 4;
    std::int32_t width = 1000, height = 1000;
    double resX = 500, resY = 500;
    std::vector<ScriptStep> steps;
    // Index of the step being played; equal to steps.size() once the script has run out.
    std::size_t at = 0;
    long usedOfStep = 0;
    ScriptStep last{};
    // Stays false until a position step has played, so a script that opens with "fail" has no
    // position to repeat.
    bool haveLast = false;
    int errorLine = 0;
};
ScriptTablet gScript;

bool ScriptParse(std::istream& in) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        bool ok = true;
        if (first == "buttons") {
            ok = static_cast<bool>(words >> gScript.buttons) && gScript.buttons >= 0 && gScript.buttons <= 16;
        } else if (first == "dimensions") {
            ok = static_cast<bool>(words >> gScript.width >> gScript.height) && gScript.width > 0 &&
                 gScript.height > 0;
        } else if (first == "resolution") {
            ok = static_cast<bool>(words >> gScript.resX >> gScript.resY) && gScript.resX > 0 &&
                 gScript.resY > 0;
        } else if (first == "fail") {
            ScriptStep s;
            s.fail = true;
            if (!(words >> s.count)) s.count = 1;
            ok = s.count > 0;
            gScript.steps.push_back(s);
        } else {
            ScriptStep s;
            // The line is read again from its start, because `words` has already taken X as the
            // first word.
            std::istringstream all(line);
            ok = static_cast<bool>(all >> s.x >> s.y >> s.buttons);
            // A failed extraction leaves 0 in count, so the default is put back; a written 0 is
            // extracted and refused below.
            if (ok && !(all >> s.count)) s.count = 1;
            ok = ok && s.count > 0;
            gScript.steps.push_back(s);
        }
        std::string rest;
        // A settings line takes its own values and nothing more: "buttons 4 2" leaves "2" over and
        // is refused.
        if (ok && first != "fail" && (first == "buttons" || first == "dimensions" || first == "resolution") &&
            (words >> rest))
            ok = false;
        if (!ok) {
            gScript.errorLine = number;
            return false;
        }
    }
    return true;
}

int ScriptInitialize(int) {
    const std::string path = gScript.path;
    // Starting again replays from the first entry with default settings and errorLine 0; the path
    // is saved first because the reset wipes it.
    gScript = ScriptTablet{};
    gScript.path = path;
    std::ifstream in(path);
    if (!in) return 0;
    if (!ScriptParse(in)) return 0;
    gScript.ready = true;
    return 1;
}

int ScriptDeinitialize() {
    const bool was = gScript.ready;
    gScript.ready = gScript.enabled = false;
    return was ? 1 : 0;
}

int ScriptEnable(int on) {
    if (!gScript.ready) return 0;
    // Neither rewinds nor skips: reads while disabled use up no step, so play resumes where it
    // stopped.
    gScript.enabled = on != 0;
    return 1;
}

int ScriptDimensions(std::int32_t* w, std::int32_t* h) {
    if (!gScript.ready) return 0;
    if (w) *w = gScript.width;
    if (h) *h = gScript.height;
    return 1;
}

int ScriptResolution(double* x, double* y) {
    if (!gScript.ready) return 0;
    if (x) *x = gScript.resX;
    if (y) *y = gScript.resY;
    return 1;
}

int ScriptButtons() {
    return gScript.ready ? gScript.buttons : 0;
}

// With the entries "5 5 1 2" and "fail", reads one and two give (5, 5), the third returns 0, and
// the fourth, past the end, gives (5, 5) again from `last`.
int ScriptState(std::int32_t* x, std::int32_t* y, std::uint32_t* buttons) {
    if (!gScript.ready || !gScript.enabled) return 0;
    const ScriptStep* s = nullptr;
    if (gScript.at < gScript.steps.size()) {
        s = &gScript.steps[gScript.at];
        if (++gScript.usedOfStep >= s->count) {
            ++gScript.at;
            gScript.usedOfStep = 0;
        }
        if (!s->fail) {
            gScript.last = *s;
            gScript.haveLast = true;
        }
    }
    // Past the end `s` is null and `last` answers; a fail step returns 0 but leaves `last` as it
    // was.
    if ((s && s->fail) || !gScript.haveLast) return 0;
    if (x) *x = gScript.last.x;
    if (y) *y = gScript.last.y;
    if (buttons) *buttons = gScript.last.buttons;
    return 1;
}

constexpr TabletDriver kScriptDriver{"script",         ScriptInitialize, ScriptDeinitialize, ScriptEnable,
                                     ScriptDimensions, ScriptResolution, ScriptButtons,      ScriptState};

}  // namespace

const TabletDriver* TabletDriverOpen(const std::string& name, const std::string& argument) {
    if (name.empty() || name == "none") return &kNoneDriver;
    if (name == "script") {
        // Opening drops the state of a script already running, so initialize must be called again.
        gScript = ScriptTablet{};
        gScript.path = argument;
        return &kScriptDriver;
    }
    return nullptr;
}

int TabletScriptErrorLine() {
    return gScript.errorLine;
}
