// File types of the file dialogs.
#include "frame/filedlg.h"

#include <cctype>

#include "core/messages.h"
#include "res/msgids.h"

namespace {

// Turns file kinds into the type list of a file dialog and tests names against such lists.
// FilterBuild pairs each description with the patterns FilterPatternsForKind gives for its kind,
// FilterBytes flattens the pairs into one text, and FilterMatches splits a list at its semicolons
// and tries the parts with Glob. Nothing is kept between calls.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "*" and "?" against one name, without regard to case.
bool Glob(const char* p, const char* n) {
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            if (!p[1]) return true;
            // Tries the rest of the pattern at each later start: "*.tab" on "a.b.tab" fails at the
            // first dot and matches at the second.
            for (const char* k = n; *k; ++k)
                if (Glob(p + 1, k)) return true;
            return Glob(p + 1, n + std::char_traits<char>::length(n));
        }
        if (!*n) return false;
        if (*p != '?' &&
            std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
            return false;
    }
    return *n == '\0';
}

}  // namespace

int KindFilterString(FileKind kind) {
    if ((kind >= 1 && kind <= 35) || (kind >= 37 && kind <= 85)) return 3310 + kind;
    return 0;
}

std::string FilterPatternsForKind(FileKind kind) {
    std::string out;
    if (kind == 20) {
        out = LoadResString(kStrFilterSheetPatterns);
    } else if (kind == 44 || kind == 69) {
        // The raster engine gives no list of its own here.
        out = LoadResString(kind == 44 ? kStrFilterRasterPatterns : kStrFilterGridPatterns);
    } else {
        const char* ext = FileKindExtension(kind);
        out = ext && *ext ? std::string("*") + ext : std::string("*.*");
    }
    if (out.size() >= kFilterSize) out.resize(kFilterSize - 1);
    return out;
}

std::vector<FilterEntry> FilterBuild(const char* descriptions, FilterKindRoutine kindOf, FileKind current) {
    std::vector<FilterEntry> out;
    std::size_t room = kFilterSize - 1;  // the last empty text
    auto add = [&](std::string d, std::string p) {
        // A description that no longer fits drops its whole entry, while patterns that do not fit
        // are cut short.
        if (d.size() + 1 > room) return;
        room -= d.size() + 1;
        if (p.size() + 1 > room) p.resize(room ? room - 1 : 0);
        room -= p.size() + 1;
        out.push_back({d, p});
    };
    const std::string all = LoadResString(kStrFilterAllFiles);
    if (descriptions && kindOf) {
        std::string text = descriptions, part;
        int i = 0;
        // The pass one past the end closes the last part, which has no semicolon after it.
        for (std::size_t k = 0; k <= text.size(); ++k) {
            if (k < text.size() && text[k] != ';') {
                part += text[k];
                continue;
            }
            if (!part.empty()) {
                std::string patterns = Lower(FilterPatternsForKind(kindOf(i)));
                add(part + " (" + patterns + ")", patterns);
            }
            part.clear();
            // Empty parts are counted too, so the index follows the semicolons: in "A;;C" the last
            // part asks for kind 2 of the routine.
            ++i;
        }
        return out;
    }
    const char* ext = FileKindExtension(current);
    std::string own = Lower(std::string("*") + (ext && *ext ? ext : ".*"));
    if (descriptions) {
        add(descriptions, own);
        add(all, "*.*");
    } else if (current == 36) {
        // Without descriptions only kind 36 gets entries, its pattern serving as its description;
        // other kinds give an empty list.
        add(own, own);
        add(all, "*.*");
    }
    return out;
}

std::string FilterBytes(const std::vector<FilterEntry>& filter) {
    std::string out;
    for (const FilterEntry& e : filter) {
        out += e.description;
        out += '\0';
        out += e.patterns;
        out += '\0';
    }
    // One entry "A" with "*.tab" gives 9 bytes: two texts with their zeros, then this one.
    out += '\0';
    return out;
}

Flag16 FilterMatches(const char* patterns, const char* fileName) {
    if (!patterns || !fileName) return 0;
    std::string list = patterns, one;
    for (std::size_t k = 0; k <= list.size(); ++k) {
        if (k < list.size() && list[k] != ';') {
            one += list[k];
            continue;
        }
        // "*.*" stands for every name, with or without a dot.
        if (one == "*.*" || (!one.empty() && Glob(one.c_str(), fileName))) return 1;
        // An empty part matches nothing, so an empty list takes no name.
        one.clear();
    }
    return 0;
}
