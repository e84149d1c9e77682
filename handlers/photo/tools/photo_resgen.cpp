// Makes the files that ship beside the aerial-photo handler from their text
// sources: the message file (photohandler.erm), the projection table
// (photohandler.prj) and the default palette with its inverse colour maps
// (default.pdt).
//   photo_resgen MESSAGES.txt PROJECTIONS.txt OUTPUT-FOLDER
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "handlers/photo/ph_bitmap.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_util.h"

namespace {

using photo::PutLeU16;
using photo::PutLeU32;

// Written beside the target and moved over it, so that a failed build
// never leaves half a file where the handler looks.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".new";
    // A leftover from an interrupted run goes first, so that none of its bytes can end up in the
    // new file.
    photo::DeleteIfExists(temporary.c_str());
    if (!photo::WriteFilePart(temporary.c_str(), bytes.data(), 0, bytes.size()) ||
        photo::MoveOrCopy(temporary.c_str(), path.c_str(), true) != 0) {
        photo::DeleteIfExists(temporary.c_str());
        return false;
    }
    return true;
}

// Two passes over the parsed tables make the file: the first lays down a 20-byte header and both
// index tables, the second appends the texts and fills in the index slots. The index of each table
// runs from its lowest to its highest number, and a single bad line stops the whole build.
bool MakeMessages(const std::string& source, const std::string& out) {
    std::ifstream in(source);
    if (!in) return false;
    std::map<int, std::string> tables[2];
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string table, number;
        words >> table >> number;
        std::string text;
        std::getline(words, text);
        // Only the one space after the number is a separator; further spaces belong to the text.
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        const int t = table == "M" ? 0 : table == "L" ? 1 : -1;
        // Base 0 takes decimal, 0x hexadecimal and leading-zero octal, so "010" is message 8. A
        // word that is no number gives 0 and is refused below.
        const long n = std::strtol(number.c_str(), nullptr, 0);
        // The limits come from the file's fields: numbers are stored in 16 bits, a text's length
        // in 8.
        if (t < 0 || n <= 0 || n > 0xFFFF || text.size() > 255) {
            std::fprintf(stderr, "photo_resgen: bad line: %s\n", line.c_str());
            return false;
        }
        // A number given twice keeps the later text.
        tables[t][static_cast<int>(n)] = text;
    }
    std::vector<std::uint8_t> file(20, 0);
    PutLeU32(file.data(), photo::kErrMessageStamp);
    std::vector<std::uint32_t> indexPos(2);
    for (int t = 0; t < 2; ++t) {
        const int first = tables[t].empty() ? 0 : tables[t].begin()->first;
        const int last = tables[t].empty() ? 0 : tables[t].rbegin()->first;
        PutLeU16(file.data() + 4 + 2 * t, static_cast<std::uint16_t>(first));
        PutLeU16(file.data() + 8 + 2 * t, static_cast<std::uint16_t>(last));
        indexPos[t] = static_cast<std::uint32_t>(file.size());
        PutLeU32(file.data() + 12 + 4 * t, indexPos[t]);
        // One 4-byte slot for each number in the range, zero where no message has it: numbers 100
        // to 103 take 16 bytes. An empty table still gets one zero slot, for number 0.
        file.resize(file.size() + 4 * static_cast<std::size_t>(last - first + 1), 0);
    }
    for (int t = 0; t < 2; ++t) {
        const int first = tables[t].empty() ? 0 : tables[t].begin()->first;
        for (const auto& [number, text] : tables[t]) {
            const std::uint32_t at = static_cast<std::uint32_t>(file.size());
            file.insert(file.end(), text.begin(), text.end());
            // The offset goes in the upper 24 bits and the length in the low 8: a text of 5 bytes
            // at 300 is stored as 300 * 256 + 5 = 76805. The texts carry no terminator, so the
            // length is the only mark of their end.
            PutLeU32(file.data() + indexPos[t] + 4 * static_cast<std::size_t>(number - first),
                     (at << 8) | static_cast<std::uint32_t>(text.size()));
        }
    }
    return WriteFile(out, file);
}

// Several lines may fill one group, each setting a run of its entries; the name on the last of
// them stands.
bool MakeProjections(const std::string& source, const std::string& out) {
    std::ifstream in(source);
    if (!in) return false;
    struct Group {
        int count = 0;
        std::string name;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> entries;  // unit kind, host code
    };
    std::map<int, Group> groups;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        int group, first, count, unit, host, step;
        if (!(words >> group >> first >> count >> unit >> host >> step) || group < 1 || first < 0 ||
            count < 1 || first + count > 1000) {
            std::fprintf(stderr, "photo_resgen: bad line: %s\n", line.c_str());
            return false;
        }
        std::string name;
        std::getline(words, name);
        Group& g = groups[group];
        g.name = name;
        // The list only grows, so runs may come in any order; slots that no line sets stay zero.
        if (static_cast<int>(g.entries.size()) < first + count)
            g.entries.resize(static_cast<std::size_t>(first + count));
        // With first 10, count 3, host 100 and step 2, entries 10 to 12 get 100, 102 and 104. A
        // host of 0 gives 0 to the whole run, whatever the step.
        for (int i = 0; i < count; ++i)
            g.entries[static_cast<std::size_t>(first + i)] = {
                static_cast<std::uint32_t>(unit), static_cast<std::uint16_t>(host ? host + i * step : 0)};
    }
    // Groups index the table directly, so record 0 and the records of skipped numbers stay zero: a
    // highest group of 5 makes 6 records.
    const int groupCount = groups.empty() ? 1 : groups.rbegin()->first + 1;
    std::vector<std::uint8_t> file(112, 0);
    PutLeU32(file.data(), 0x1A6A7250);
    PutLeU32(file.data() + 4, 3);
    PutLeU32(file.data() + 16, static_cast<std::uint32_t>(groupCount));
    PutLeU32(file.data() + 20, 112);
    const std::size_t table = file.size();
    file.resize(table + 80 * static_cast<std::size_t>(groupCount), 0);
    for (int g = 1; g < groupCount; ++g) {
        auto it = groups.find(g);
        if (it == groups.end()) continue;
        std::uint8_t* rec = file.data() + table + 80 * static_cast<std::size_t>(g);
        // At most 67 of the name field's 68 bytes are filled, which leaves a zero at its end.
        std::memcpy(rec, it->second.name.c_str(), std::min<std::size_t>(it->second.name.size(), 67));
        // Count and offset are set before the entries are appended: the offset is the file's
        // present end, and the inserts may move the storage that rec points into.
        PutLeU32(rec + 68, static_cast<std::uint32_t>(it->second.entries.size()));
        PutLeU32(rec + 72, static_cast<std::uint32_t>(file.size()));
        for (const auto& [unit, host] : it->second.entries) {
            std::vector<std::uint8_t> entry(232, 0);
            PutLeU32(entry.data() + 72, unit);
            PutLeU16(entry.data() + 84, host);
            file.insert(file.end(), entry.begin(), entry.end());
            rec = file.data() + table + 80 * static_cast<std::size_t>(g);
        }
    }
    return WriteFile(out, file);
}

// A colour cube of 6 x 6 x 6 and 40 greys, with the inverse colour maps of
// it and of its grey form.
bool MakePalette(const std::string& out) {
    std::uint8_t entries[256][4] = {};
    int n = 0;
    // The entry's index is 36r + 6g + b, and its bytes run blue, green, red, then 0: r 1, g 2, b 3
    // is entry 51 with bytes 153, 102, 51.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b, ++n)
                entries[n][0] = static_cast<std::uint8_t>(b * 51),
                entries[n][1] = static_cast<std::uint8_t>(g * 51),
                entries[n][2] = static_cast<std::uint8_t>(r * 51);
    // The cube ends at entry 215; the greys fill 216 to 255 with the values 6 to 240 in steps of
    // 6.
    for (int i = 0; n < 256; ++i, ++n) {
        const std::uint8_t v = static_cast<std::uint8_t>(6 + i * 6);
        entries[n][0] = entries[n][1] = entries[n][2] = v;
    }
    photo::TMyPalette colour(&entries[0][0], 256, 0);
    photo::TMyPalette grey(&entries[0][0], 256, 0);
    grey.MakeGray(0);
    // Two maps of 0x10000 bytes, colour then grey, and 256 entries of 4 bytes add up to 0x20400.
    std::vector<std::uint8_t> file(0x20400, 0);
    std::memcpy(file.data(), colour.Inverse(), 0x10000);
    std::memcpy(file.data() + 0x10000, grey.Inverse(), 0x10000);
    std::memcpy(file.data() + 0x20000, entries, sizeof entries);
    return WriteFile(out, file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: photo_resgen MESSAGES.txt PROJECTIONS.txt OUTPUT-FOLDER\n");
        return 2;
    }
    const std::string folder = argv[3];
    // The first failure ends the run, but files already moved into place stay there.
    if (!MakeMessages(argv[1], folder + "/photohandler.erm") ||
        !MakeProjections(argv[2], folder + "/photohandler.prj") || !MakePalette(folder + "/default.pdt")) {
        std::fprintf(stderr, "photo_resgen: the files could not be made in %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
