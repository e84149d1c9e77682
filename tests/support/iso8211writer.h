#pragma once
// A small writer of ISO/IEC 8211 files, as the standard lays them out, for
// the tests and the fuzz seeds of the ADRG reader: a descriptive record of
// field descriptions, then data records of fields.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace iso8211w {

inline constexpr char kFt = 0x1e;  // field terminator
inline constexpr char kUt = 0x1f;  // unit terminator

struct FieldDesc {
    std::string tag;
    std::string name;
    std::string labels;   // "A!B!C", a leading '*' for a repeating field
    std::string formats;  // "(A(3),I(5),R)"
};

using Fields = std::vector<std::pair<std::string, std::string>>;  // tag, data (without its terminator)

inline int Digits(std::size_t n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// One record: the leader (leader id 'L' or 'D'), the directory and the field
// area. Each data gets its field terminator.
inline std::string Record(char leaderId, const Fields& fields, const std::string& controls = "") {
    std::size_t area = 0, longest = 0;
    for (const auto& f : fields) {
        area += f.second.size() + 1;
        if (f.second.size() + 1 > longest) longest = f.second.size() + 1;
    }
    int sizeLength = Digits(longest), sizePosition = Digits(area);
    if (sizeLength < 3) sizeLength = 3;
    if (sizePosition < 4) sizePosition = 4;
    std::string directory, data;
    for (const auto& f : fields) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%s%0*zu%0*zu", f.first.c_str(), sizeLength, f.second.size() + 1,
                      sizePosition, data.size());
        directory += entry;
        data += f.second;
        data += kFt;
    }
    directory += kFt;
    std::size_t base = 24 + directory.size();
    std::size_t total = base + data.size();
    char leader[96];
    int tagSize = fields.empty() ? 3 : static_cast<int>(fields[0].first.size());
    std::snprintf(leader, sizeof leader, "%05zu3%cE1 %-2.2s%05zu ! %d%d0%d", total % 100000, leaderId,
                  controls.empty() ? "  " : controls.c_str(), base % 100000, sizeLength % 10,
                  sizePosition % 10, tagSize % 10);
    return std::string(leader, 24) + directory + data;
}

// The descriptive record of the fields, after the file's control field. The
// tags are all as long as the first (ADRG's are three characters, its record
// identifier "001").
inline std::string Ddr(const std::vector<FieldDesc>& descs) {
    Fields fields;
    std::string zeros(descs.empty() ? 3 : descs[0].tag.size(), '0');
    fields.push_back({zeros, "0000;&   FILE"});
    for (const FieldDesc& d : descs) {
        bool id = d.tag.find_first_not_of('0') == d.tag.size() - 1;
        std::string text = (id ? "0000;&" : "1600;&") + d.name;
        if (!d.labels.empty()) text += std::string(1, kUt) + d.labels + std::string(1, kUt) + d.formats;
        fields.push_back({d.tag, text});
    }
    return Record('L', fields, "06");
}

inline std::string Dr(const Fields& fields) {
    return Record('D', fields);
}

// Subfield values of a field: each followed by a unit terminator but the last.
inline std::string Units(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += kUt;
        out += values[i];
    }
    return out;
}

}  // namespace iso8211w
