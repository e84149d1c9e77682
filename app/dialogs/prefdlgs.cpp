// The folders preference dialog's model.
#include "dialogs/prefdlgs.h"

#include <cstring>

#include "core/basics.h"
#include "dialogs/prefsfile.h"

namespace {

// What of the section the preferences record holds.
constexpr int kHeld = kFolderSectionSize < kPrefsSectionSize ? kFolderSectionSize : kPrefsSectionSize;
// The list text fills bytes 768 to 4863 and the flag word follows directly at 4864, so these three
// numbers must change together.
constexpr int kSearchOffset = 768;
constexpr int kSearchSize = 4096;
constexpr int kSearchFlagOffset = 4864;

// Each row owns 256 bytes from its offset; the last one, 7682, ends at 7938, which is
// kFolderSectionSize. The order is that of the dialog's list, not of the offsets.
const FolderRowDef kRows[kFolderRows] = {
    {0, 3791, 1},     {6914, 4320, 75}, {256, 3792, 3},   {512, 3793, 16},  {5122, 3794, 22},
    {5378, 3915, 60}, {5634, 3860, 66}, {5890, 3883, 67}, {6146, 4150, 69}, {6402, 3885, 70},
    {6658, 4200, 71}, {7170, 4322, 76}, {7426, 4321, 82}, {7682, 4319, 83},
};

// Stops at a zero byte, the end of the field or the end of the section, so a field without a
// terminator cannot run into the next one.
std::string TextAt(const std::vector<std::uint8_t>& s, int offset, int size) {
    std::string out;
    for (int i = offset;
         i < offset + size && i < static_cast<int>(s.size()) && s[static_cast<std::size_t>(i)]; ++i)
        out += static_cast<char>(s[static_cast<std::size_t>(i)]);
    return out;
}

// Keeps at most size - 1 characters and zeroes the rest, so nothing of a longer old text remains:
// 300 characters in a field of 256 leave 255 and a zero.
void PutText(std::vector<std::uint8_t>& s, int offset, int size, const std::string& text) {
    for (int i = 0; i < size && offset + i < static_cast<int>(s.size()); ++i)
        s[static_cast<std::size_t>(offset + i)] =
            i < static_cast<int>(text.size()) && i < size - 1
                ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])
                : 0;
}

}  // namespace

const FolderRowDef* FolderRowTable() {
    return kRows;
}

void FolderPrefsBegin(FolderPrefsModel* m) {
    m->section.assign(kFolderSectionSize, 0);
    PrefsGet(m->section.data(), 11, 0, kHeld);
    m->search.clear();
    std::string list = TextAt(m->section, kSearchOffset, kSearchSize), part;
    // Runs one step past the last character so that the final part is taken without a closing ";".
    // Empty parts are skipped: "a;;b" gives two entries.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != ';') {
            part += list[i];
            continue;
        }
        if (!part.empty() && static_cast<int>(m->search.size()) < kSearchDirMax) m->search.push_back(part);
        part.clear();
    }
    for (bool& c : m->changed) c = false;
}

std::string FolderRowFolder(const FolderPrefsModel& m, int row) {
    if (row < 1 || row > kFolderRows) return {};
    return TextAt(m.section, kRows[row - 1].offset, 256);
}

// An empty folder is accepted and clears the row. The row counts as changed even when the text is
// the same.
void FolderRowModify(FolderPrefsModel* m, int row, const char* folder) {
    if (row < 1 || row > kFolderRows || !folder) return;
    PutText(m->section, kRows[row - 1].offset, 256, folder);
    m->changed[row - 1] = true;
}

// Inserts behind the selected entry, or at the end without a valid selection: with three entries,
// selection 0 gives index 1 and -1 gives 3. A null or empty folder also answers -1.
int SearchDirAdd(FolderPrefsModel* m, int selected, const char* folder) {
    if (!folder || !*folder || static_cast<int>(m->search.size()) >= kSearchDirMax) return -1;
    int at = selected >= 0 && selected < static_cast<int>(m->search.size())
                 ? selected + 1
                 : static_cast<int>(m->search.size());
    m->search.insert(m->search.begin() + at, folder);
    return at;
}

int SearchDirRemove(FolderPrefsModel* m, int selected) {
    if (selected < 0 || selected >= static_cast<int>(m->search.size())) return m->search.empty() ? -1 : 0;
    m->search.erase(m->search.begin() + selected);
    if (m->search.empty()) return -1;
    return selected > 0 ? selected - 1 : 0;
}

int SearchDirMove(FolderPrefsModel* m, int selected, int direction) {
    int to = selected + (direction < 0 ? -1 : 1);
    if (selected < 0 || selected >= static_cast<int>(m->search.size()) || to < 0 ||
        to >= static_cast<int>(m->search.size()))
        return selected;
    std::swap(m->search[static_cast<std::size_t>(selected)], m->search[static_cast<std::size_t>(to)]);
    return to;
}

void SearchDirModify(FolderPrefsModel* m, int selected, const char* folder) {
    if (selected < 0 || selected >= static_cast<int>(m->search.size()) || !folder || !*folder) return;
    m->search[static_cast<std::size_t>(selected)] = folder;
}

SearchDirButtons SearchDirButtonStates(const FolderPrefsModel& m, int selected) {
    int n = static_cast<int>(m.search.size());
    // The first two values are n < kSearchDirMax for add and n > 0 for remove.
    return {n<kSearchDirMax, n> 0, n > 0, n > 0 && selected > 0, n > 0 && selected >= 0 && selected < n - 1};
}

Flag16 FolderPrefsApply(FolderPrefsModel* m) {
    // The changed folders are used at once by the next dialog of their kind.
    for (int row = 1; row <= kFolderRows; ++row) {
        if (!m->changed[row - 1]) continue;
        std::string folder = FolderRowFolder(*m, row);
        // The section keeps folders without the last separator, but the kind's folder is set with
        // one. An empty folder stays empty.
        if (!folder.empty() && folder.back() != '/') folder += '/';
        PrefsSetKindFolder(kRows[row - 1].kind, folder.c_str());
    }
    std::string list;
    for (const std::string& d : m->search) {
        std::string next = list.empty() ? d : list + ";" + d;
        // The terminator needs a byte too, so the joined text ends at 4,095 characters. An entry
        // that does not fit is left out whole, with those after it.
        if (next.size() >= static_cast<std::size_t>(kSearchSize)) break;
        list = next;
    }
    PutText(m->section, kSearchOffset, kSearchSize, list);
    std::int16_t flag = m->search.empty() ? 0 : 1;
    std::memcpy(&m->section[kSearchFlagOffset], &flag, 2);
    return PrefsSet(m->section.data(), 11, 0, kHeld);
}
