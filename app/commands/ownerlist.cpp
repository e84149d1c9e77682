// The data side of the lists with check cells.
#include "commands/ownerlist.h"

#include <cstring>

#include "commands/dlgvalues.h"
#include "core/messages.h"
#include "core/strings.h"

Flag16 OwnerListCellEnabled(const OwnerListCell* cell) {
    return cell && cell->kind == 1 ? 1 : 0;
}

void OwnerListCellSetEnabled(OwnerListCell* cell, int flag) {
    if (cell) cell->kind = flag ? 1 : 2;
}

void OwnerListCellSetChecked(OwnerListCell* cell, int flag) {
    if (cell) cell->checked = flag ? 1 : 2;
}

void OwnerListCellSetPlain(OwnerListCell* cell, int flag) {
    if (cell) cell->plain = flag ? 1 : 2;
}

void OwnerListCellsInit(OwnerListCell* cells, int count) {
    for (int i = 0; cells && i < count; ++i) cells[i] = OwnerListCell{2, 2, 1};
}

void OwnerListItemText(char* buffer, int size, const OwnerListCell* cells, int count, const char* text) {
    if (!buffer || size <= 0) return;
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    if (count > kOwnerListMaxCells) count = kOwnerListMaxCells;
    if (count < 0 || !cells) count = 0;
    if (size < 2) return;
    buffer[0] = static_cast<char>(count);
    int at = 1;
    for (int i = 0; i < count && i * 3 + 1 < size - 3; ++i) {
        buffer[at++] = static_cast<char>(cells[i].kind);
        buffer[at++] = static_cast<char>(cells[i].checked);
        buffer[at++] = static_cast<char>(cells[i].plain);
    }
    if (at < size) StrCopyBounded(buffer + at, text ? text : "", static_cast<std::size_t>(size - at));
}

int OwnerListParseItem(const char* item, OwnerListCell* cells, int max, std::string* text) {
    if (text) text->clear();
    if (!item) return 0;
    auto count = static_cast<unsigned char>(item[0]);
    // A plain text: its first byte is a printable character, not a count.
    if (count == 0 || count > kOwnerListMaxCells) {
        if (text) *text = item;
        return 0;
    }
    const char* p = item + 1;
    int n = 0;
    for (; n < count && p[0] && p[1] && p[2]; ++n, p += 3)
        if (cells && n < max)
            cells[n] = OwnerListCell{static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                                     static_cast<std::uint8_t>(p[2])};
    if (text) *text = p;
    return n < max ? n : max;
}

int OwnerListWidthsFromString(std::int32_t stringId, int* out, int count) {
    if (!out || count <= 0) return 0;
    return DlgTabStopNumbers(LoadResString(static_cast<MessageId>(stringId)), out, count);
}

namespace {

int Pixels(const OwnerListLayout& l, int dialogUnits) {
    return dialogUnits * l.charWidth / 4;
}

}  // namespace

OwnerListBox OwnerListCellBox(const OwnerListLayout& l, int visibleRow, int cell) {
    int side = l.rowHeight - 2;
    int centre = Pixels(l, cell * l.cellSpacing + l.cellSpacing / 2 + l.cellOffset);
    int top = visibleRow * l.rowHeight + 1;
    return OwnerListBox{centre - side / 2, top, centre - side / 2 + side, top + side};
}

int OwnerListTextEnd(const OwnerListLayout& l) {
    return Pixels(l, l.cellOffset);
}

OwnerListHit OwnerListHitTest(const OwnerListLayout& l, int x, int y, int topIndex, int rowCount, int cells) {
    OwnerListHit hit;
    if (l.rowHeight <= 0 || y < 0) return hit;
    int visible = y / l.rowHeight;
    if (topIndex + visible >= rowCount) return hit;
    hit.visibleRow = visible;
    hit.row = topIndex + visible;
    for (int i = 0; i < cells; ++i) {
        OwnerListBox b = OwnerListCellBox(l, visible, i);
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) {
            hit.cell = i;
            break;
        }
    }
    return hit;
}

OwnerListDrop OwnerListDropTarget(const OwnerListLayout& l, int y, int clientHeight, int topIndex,
                                  const std::vector<bool>& selected) {
    OwnerListDrop drop;
    int rows = static_cast<int>(selected.size());
    if (rows == 0 || l.rowHeight <= 0) return drop;
    int perPage = clientHeight / l.rowHeight;
    int lastVisible = topIndex + perPage - 1;
    if (lastVisible >= rows) lastVisible = rows - 1;
    int target;
    if (y < 0) {
        target = topIndex - 1;
    } else {
        int visible = y / l.rowHeight;
        int row = topIndex + visible;
        if (row > lastVisible) {
            target = lastVisible;
        } else {
            target = (y % l.rowHeight) < l.rowHeight / 2 ? row - 1 : row;
        }
    }
    auto isSelected = [&](int r) { return r >= 0 && r < rows && selected[static_cast<std::size_t>(r)]; };
    if (isSelected(target) && isSelected(target + 1)) {
        int above = 0, below = 0;
        for (int r = target; isSelected(r); --r) ++above;
        for (int r = target + 1; isSelected(r); ++r) ++below;
        target = above < below ? target - above : target + below;
    }
    drop.target = target;
    if (target < topIndex)
        drop.lineY = 0;
    else if (target > lastVisible)
        drop.lineY = clientHeight;
    else
        drop.lineY = (target - topIndex + 1) * l.rowHeight;
    return drop;
}
