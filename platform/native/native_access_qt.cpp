// A grid that a window draws itself (the browser's rows) as a table of Qt's
// accessibility, which screen readers and other assistive technology read
// through the platform's bridge: the column titles first, then the cells row
// by row, each with its text. Cells are made when they are first asked for
// and live as long as the table's interface.
#include "platform/native/native_access_qt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <map>
#include <utility>

namespace {

// Answers Qt's accessibility questions about a self-drawn grid by asking the grid's own callbacks.
// GridFactory makes a GridTable for a widget that pwl_native_grid_of knows; the table looks the
// grid up again for each count or text, so the answers follow its present contents. A cell stores
// just its table and its place and reads its text back through the table. The table shares its
// cells with Qt's interface cache by id and deletes them when it goes. pwl_native_grid_changed
// must be called when a widget takes or gives up its grid, as it installs the factory and drops
// the kept interface.
class GridTable;

// One cell, or a column's title (row -1).
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    GridCell(GridTable* table, int row, int column) : table_(table), row_(row), column_(column) {}
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return QRect(); }
    QAccessible::Role role() const override {
        return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }
    // The cast matters because the class has two bases: the result travels as a void pointer, so
    // it must already point at the table cell part of the object.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                    : nullptr;
    }
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_ < 0 ? -1 : row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

  private:
    // Not owned. The pointer holds because the table deletes its registered cells in its
    // destructor.
    GridTable* table_;
    int row_, column_;
};

class GridTable : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit GridTable(QWidget* w) : QAccessibleWidget(w, QAccessible::Table) {}
    // Cells belong to Qt's cache, so they are deleted through their ids and not directly. They
    // must not outlive the table, since they call it through a bare pointer.
    ~GridTable() override {
        for (const auto& [place, id] : cells_) QAccessible::deleteAccessibleInterface(id);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // The titles, then the cells row by row.
    int childCount() const override { return columnCount() * (rowCount() + 1); }
    // Title cells take the first indexes, as row -1. With 3 columns and 2 rows there are 9
    // children: index 1 is the title of column 1, and index 7 gives row 7 / 3 - 1 = 1, column 7 %
    // 3 = 1. The test for columns comes before the division, which a grid without columns would
    // break.
    QAccessibleInterface* child(int index) const override {
        const int columns = columnCount();
        if (index < 0 || columns <= 0 || index >= childCount()) return nullptr;
        return Place(index / columns - 1, index % columns);
    }
    // The inverse of child: row 1, column 1 of 3 columns gives (1 + 1) * 3 + 1 = 7. A child of
    // another parent, or one that is no table cell, gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->parent() != this) return -1;
        auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (!cell) return -1;
        return (cell->rowIndex() + 1) * columnCount() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Row -1 is refused here; titles are reached through child or a cell's columnHeaderCells.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
        return Place(row, column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override { return Text(-1, column); }
    int columnCount() const override {
        void* data = nullptr;
        const PwlNativeGridAccess* a = pwl_native_grid_of(object(), &data);
        // A missing grid, a missing callback or a negative count all become 0, which keeps
        // childCount from going negative.
        return a && a->columns ? std::max(0, a->columns(data)) : 0;
    }
    QString rowDescription(int) const override { return QString(); }
    int rowCount() const override {
        void* data = nullptr;
        const PwlNativeGridAccess* a = pwl_native_grid_of(object(), &data);
        return a && a->rows ? std::max(0, a->rows(data)) : 0;
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The text of a cell, or of a column's title for row -1.
    QString Text(int row, int column) const {
        void* data = nullptr;
        const PwlNativeGridAccess* a = pwl_native_grid_of(object(), &data);
        // Zeroed and closed again below, so the text ends within the buffer even if the callback
        // fills all 512 bytes; at most 511 are read.
        char text[512] = {};
        if (!a) return QString();
        const bool got = row < 0 ? a->title && a->title(data, column, text, sizeof text)
                                 : a->cell && a->cell(data, row, column, text, sizeof text);
        text[sizeof text - 1] = 0;
        return got ? QString::fromUtf8(text).trimmed() : QString();
    }
    // The interface of a place, made on the first question.
    QAccessibleInterface* Place(int row, int column) const {
        const auto key = std::make_pair(row, column);
        auto it = cells_.find(key);
        // The id may outlast its interface in Qt's cache. When the lookup finds nothing, a new
        // cell is made and its id replaces the old one under the same key.
        if (it != cells_.end())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(it->second)) return known;
        auto* cell = new GridCell(const_cast<GridTable*>(this), row, column);
        // Registering hands the cell to Qt's cache; the id is what the destructor later needs to
        // delete it.
        cells_[key] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }

  private:
    // Mutable because const questions such as child and cellAt make cells. Entries stay when the
    // grid shrinks; such cells then report themselves invalid.
    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

// The counts are asked anew, so a cell kept from a larger grid turns invalid once its row or
// column is gone. A title, with row -1, passes the row test even in a grid without rows.
bool GridCell::isValid() const {
    return table_ && table_->isValid() && column_ < table_->columnCount() && row_ < table_->rowCount();
}
QAccessibleInterface* GridCell::parent() const {
    return table_;
}
QString GridCell::text(QAccessible::Text t) const {
    if (t != QAccessible::Name && t != QAccessible::Value) return QString();
    return table_->Text(row_, column_);
}
// A title has no header above it, so it gives an empty list and does not name itself.
QList<QAccessibleInterface*> GridCell::columnHeaderCells() const {
    if (row_ < 0) return {};
    return {table_->Place(-1, column_)};
}
QAccessibleInterface* GridCell::table() const {
    return table_;
}

// Null leaves the object to Qt's other factories. The widget test must precede the cast, and the
// class name is ignored because the grid, not the class, decides.
QAccessibleInterface* GridFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType() || !pwl_native_grid_of(object, nullptr)) return nullptr;
    return new GridTable(static_cast<QWidget*>(object));
}

}  // namespace

void pwl_native_grid_changed(QObject* client) {
    // The static's initializer runs once, on the first call, and the comma expression turns the
    // void call into a value. It stands before the query so that the factory is already in place
    // for it.
    static const bool installed = (QAccessible::installFactory(GridFactory), true);
    (void)installed;
    // An interface made before (a plain widget's, or a table's of the grid
    // now gone) is dropped; the next question makes the right one.
    if (QAccessibleInterface* kept = QAccessible::queryAccessibleInterface(client))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(kept));
}
