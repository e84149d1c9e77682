// List views and tree views over QTreeWidget. A list view is a flat tree
// whose rows are the items and whose columns carry the item texts; a tree
// view hands out numbered handles for its items, so that a stale handle finds
// nothing instead of a freed item.
#include "platform/native/native_views_qt.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/native/native_text_qt.h"

namespace {

// Builds list and tree controls from one QTreeWidget subclass, where tree_ chooses between the two
// behaviours. Requests come in through pwlViewOp, which checks them and hands the record to op,
// and from there to the method that does the work. User actions go the other way: Qt signals and
// events fill a notification that tell sends to the parent. Changes made under a Quiet are not
// told. A notification runs program code that may end the window, so work that continues after one
// checks alive() first. The three roles below keep an item's handle, program value and image
// number in column 0.
constexpr int kRoleHandle = Qt::UserRole;
constexpr int kRoleData = Qt::UserRole + 1;
constexpr int kRoleImage = Qt::UserRole + 2;

// List view styles.
constexpr uint32_t kLvSingle = 0x4;
constexpr uint32_t kLvSortUp = 0x10;
constexpr uint32_t kLvSortDown = 0x20;
constexpr uint32_t kLvEditLabels = 0x200;
constexpr uint32_t kLvNoHeader = 0x4000;
// Tree view styles.
constexpr uint32_t kTvLinesAtRoot = 0x4;
constexpr uint32_t kTvEditLabels = 0x8;

// A null text becomes an empty string here, so the callers can pass a record's text unchecked.
QString text(const char* s) {
    return pwl_qt_text(s ? s : "");
}

class PwlView;

// Label edits end in a notification with the new text; the item keeps its
// old label until the program sets the one it accepts.
class PwlLabelDelegate : public QStyledItemDelegate {
  public:
    // Tracks the one label edit in progress. createEditor opens a round with committed_ false; the
    // first commit or cancel sets it, and later signals for the same round then tell nothing.
    explicit PwlLabelDelegate(PwlView* view);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* e = QStyledItemDelegate::createEditor(parent, option, index);
        // A QPointer, so it turns null by itself once the view has deleted the editor.
        editor_ = qobject_cast<QLineEdit*>(e);
        index_ = index;
        committed_ = false;
        return e;
    }
    // Tells the new text instead of writing it to the model, which is why the model argument goes
    // unused.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override;
    // initStyleOption is protected in Qt; this opens it to itemRect, which needs the same layout
    // the delegate paints with.
    void styleOption(QStyleOptionViewItem* o, const QModelIndex& i) const { initStyleOption(o, i); }
    PwlView* view_;
    mutable QPointer<QLineEdit> editor_;
    // Persistent, so it follows the item when rows are inserted or removed during the edit, and
    // turns invalid if the item goes.
    mutable QPersistentModelIndex index_;
    mutable bool committed_ = false;
};

class PwlView : public QTreeWidget {
  public:
    PwlView(PwlNwnd self, QWidget* host, bool tree, uint32_t style)
        : QTreeWidget(host), self_(self), tree_(tree), style_(style) {
        // Owned by the view as its QObject child; setItemDelegate does not take ownership.
        delegate_ = new PwlLabelDelegate(this);
        setItemDelegate(delegate_);
        setColumnCount(1);
        setUniformRowHeights(true);
        // Qt would otherwise start an edit on a double click or a key; the label styles below turn
        // on the click on a selected item instead.
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (tree) {
            setHeaderHidden(true);
            setRootIsDecorated((style & kTvLinesAtRoot) != 0);
            setSelectionMode(QAbstractItemView::SingleSelection);
            if (style & kTvEditLabels) setEditTriggers(QAbstractItemView::SelectedClicked);
            // The selection, not the current item: the focus may move the current item alone.
            connect(this, &QTreeWidget::itemSelectionChanged, this, [this]() { treeSelection(); });
            // The second argument is the action the notification carries: 2 for opened, 1 for
            // closed.
            connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { expanded(i, 2); });
            connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* i) { expanded(i, 1); });
        } else {
            setRootIsDecorated(false);
            setItemsExpandable(false);
            setAllColumnsShowFocus(true);
            setSelectionMode((style & kLvSingle) ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
            // Replaces the default header label with an empty one, so that showHeaderWhenTitled
            // does not take it for a title.
            setHeaderLabels({QString()});
            header()->setVisible(false);  // until the first column
            header()->setStretchLastSection(false);
            if (style & kLvEditLabels) setEditTriggers(QAbstractItemView::SelectedClicked);
            // Uses the selection model's signal because it carries the rows gained and lost, which
            // itemSelectionChanged does not.
            connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this](const QItemSelection& on, const QItemSelection& off) { listSelection(on, off); });
        }
        // Closing without a commit is a cancelled edit and is told with a null text. After a
        // commit, setModelData has already set committed_, so the close that follows stays silent.
        connect(delegate_, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*) {
            if (!delegate_->committed_) labelEdited(delegate_->index_, QString(), false);
            delegate_->committed_ = true;
        });
    }

    // ----------------------------------------------------------------------
    // Notifications.

    bool alive() const { return pwlNativeLive(self_); }

    // Returns the parent's answer, or 0 when the view is quiet or its window is gone.
    intptr_t tell(PwlNativeNotify& n) {
        if (quiet_ || !alive()) return 0;
        return pwlNativeNotifyParent(self_, &n);
    }

    // A zeroed record, except that item is -1, because 0 would name the first row.
    PwlNativeNotify blank(uint32_t code) const {
        PwlNativeNotify n{};
        n.code = code;
        n.item = -1;
        return n;
    }

    // Told row by row: moving the selection from row 2 to row 5 sends a change for 2 with the old
    // state selected, then one for 5 with the new state selected.
    void listSelection(const QItemSelection& on, const QItemSelection& off) {
        // Rows that lost the selection are told first, as the native list does.
        auto rows = [this](const QItemSelection& s) {
            // The selection lists one index per column; the set folds them into one entry per row,
            // in ascending order.
            std::set<int> r;
            for (const QModelIndex& i : s.indexes())
                if (!i.parent().isValid()) r.insert(i.row());
            return r;
        };
        std::set<int> lost = rows(off), gained = rows(on);
        for (int row : lost) {
            PwlNativeNotify n = blank(PWLN_LVN_ITEMCHANGED);
            n.item = row;
            n.old_state = PWLN_VS_SELECTED;
            tell(n);
            // The handler may have ended the window, so the remaining rows are dropped.
            if (!alive()) return;
        }
        for (int row : gained) {
            PwlNativeNotify n = blank(PWLN_LVN_ITEMCHANGED);
            n.item = row;
            n.new_state = PWLN_VS_SELECTED;
            tell(n);
            if (!alive()) return;
        }
    }

    QTreeWidgetItem* selectedOne() const {
        QList<QTreeWidgetItem*> s = selectedItems();
        return s.isEmpty() ? nullptr : s.first();
    }

    // lastSelected_ is updated before tell is reached, so it stays right even when a Quiet
    // swallows the notification. An unchanged handle tells nothing.
    void treeSelection() {
        QTreeWidgetItem* now = selectedOne();
        intptr_t before = lastSelected_;
        lastSelected_ = handleOf(now);
        if (lastSelected_ == before) return;
        PwlNativeNotify n = blank(PWLN_TVN_SELCHANGED);
        n.handle = lastSelected_;
        n.old_handle = before;
        // With nothing selected the handle is 0 and the state and data stay 0.
        n.new_state = now ? static_cast<uint32_t>(PWLN_VS_SELECTED) : 0u;
        if (now) n.data = now->data(0, kRoleData).value<qlonglong>();
        tell(n);
    }

    void expanded(QTreeWidgetItem* item, int action) {
        PwlNativeNotify n = blank(PWLN_TVN_ITEMEXPANDED);
        n.handle = handleOf(item);
        n.action = action;
        n.new_state = action == 2 ? static_cast<uint32_t>(PWLN_VS_EXPANDED) : 0u;
        tell(n);
    }

    // taken separates an accepted text from a cancelled edit: an accepted empty label arrives as
    // an empty string, a cancelled one as null.
    void labelEdited(const QModelIndex& index, const QString& label, bool taken) {
        QTreeWidgetItem* item = itemFromIndex(index);
        PwlNativeNotify n = blank(tree_ ? PWLN_TVN_ENDLABELEDIT : PWLN_LVN_ENDLABELEDIT);
        // Must live until tell returns, since n.text points into it; the pointer is no good to the
        // parent after that.
        const std::string bytes = pwl_qt_bytes(label);
        // The index may have gone invalid during the edit; the record then keeps item -1 and
        // handle 0.
        if (item) {
            n.item = tree_ ? -1 : indexOfTopLevelItem(item);
            n.handle = handleOf(item);
        }
        n.text = taken ? bytes.c_str() : nullptr;
        tell(n);
    }

    // The key is told before Qt acts on it, so the parent still sees the selection as it was. Keys
    // for which pwlNativeKeyCode gives 0 go straight to Qt.
    void keyPressEvent(QKeyEvent* e) override {
        uint32_t vk = pwlNativeKeyCode(e->key());
        if (vk) {
            PwlNativeNotify n = blank(tree_ ? PWLN_TVN_KEYDOWN : PWLN_LVN_KEYDOWN);
            n.key = static_cast<int>(vk);
            tell(n);
            if (!alive()) return;
        }
        QTreeWidget::keyPressEvent(e);
    }

    // The record is filled before Qt handles the event and sent after it, so no item pointer is
    // used once other code has run.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QPoint p = e->position().toPoint();
        QTreeWidgetItem* item = itemAt(p);
        PwlNativeNotify n = blank(PWLN_NM_DBLCLK);
        // The event counts from the viewport, the record from the whole control, so a visible
        // header adds its height to y.
        QPoint c = viewport()->mapTo(this, p);
        n.x = c.x();
        n.y = c.y();
        if (item) {
            n.item = tree_ ? -1 : indexOfTopLevelItem(item);
            n.handle = handleOf(item);
        }
        QTreeWidget::mouseDoubleClickEvent(e);
        if (alive()) tell(n);
    }

    // ----------------------------------------------------------------------
    // Items.

    intptr_t handleOf(QTreeWidgetItem* item) const {
        // Handles start at 1, which leaves 0 free to mean no item.
        return item ? static_cast<intptr_t>(item->data(0, kRoleHandle).value<qlonglong>()) : 0;
    }

    // Looks the number up instead of turning it into a pointer, so a handle of a deleted item
    // gives null.
    QTreeWidgetItem* byHandle(intptr_t h) const {
        auto it = handles_.find(h);
        return it == handles_.end() ? nullptr : it->second;
    }

    // The item an operation names: a list row or a tree handle.
    QTreeWidgetItem* itemOf(const PwlNativeView* v) const {
        if (tree_) return byHandle(v->handle);
        return v->item >= 0 && v->item < topLevelItemCount() ? topLevelItem(v->item) : nullptr;
    }

    // The number is stored even when no such image exists yet; setImages reads it back later to
    // give the item its icon.
    void setImageOf(QTreeWidgetItem* item, int image) {
        item->setData(0, kRoleImage, image);
        if (image >= 0 && image < static_cast<int>(images_.size()))
            item->setIcon(0, QIcon(QPixmap::fromImage(images_[static_cast<size_t>(image)])));
        else
            item->setIcon(0, QIcon());
    }

    QTreeWidgetItem* newItem(const char* t, int image) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, text(t));
        // editItem opens no editor on an item without this flag, so PWLN_VW_EDIT_LABEL depends on
        // it.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The counter is not reset by clearAll, so an old handle cannot come to name a newer item.
        item->setData(0, kRoleHandle, static_cast<qlonglong>(++lastHandle_));
        setImageOf(item, image);
        return item;
    }

    // Finds the first row that belongs after t, ignoring case. Ascending, "B" among "a", "c"
    // passes "a" and stops at "c", giving row 1. Equal texts are passed over, so a new one lands
    // behind them. With both sort styles set, ascending wins.
    int sortedRow(const QString& t) const {
        int n = topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            int c = QString::compare(topLevelItem(i)->text(0), t, Qt::CaseInsensitive);
            if ((style_ & kLvSortUp) ? c > 0 : c < 0) return i;
        }
        return n;
    }

    // A tree item goes last under its parent, or at the top level for parent 0, and its handle is
    // returned; an unknown parent gives -1. A list item returns its row.
    intptr_t insert(PwlNativeView* v) {
        Quiet q(this);
        if (tree_) {
            QTreeWidgetItem* parent = nullptr;
            if (v->parent) {
                parent = byHandle(v->parent);
                if (!parent) return -1;
            }
            QTreeWidgetItem* item = newItem(v->text, v->image);
            item->setData(0, kRoleData, static_cast<qlonglong>(v->data));
            if (parent)
                parent->addChild(item);
            else
                addTopLevelItem(item);
            // handles_ holds tree items; list rows are found by position and are not entered.
            handles_[handleOf(item)] = item;
            return handleOf(item);
        }
        int n = topLevelItemCount();
        // A row below 0 or past the end means append: with 3 rows, -1 and 7 both become 3.
        int row = v->item < 0 || v->item > n ? n : v->item;
        // A sorted list ignores the requested row.
        if (style_ & (kLvSortUp | kLvSortDown)) row = sortedRow(text(v->text));
        insertTopLevelItem(row, newItem(v->text, v->image));
        return row;
    }

    // Reads the numbers from the items themselves, so it must run before they are deleted.
    // Deleting an item also deletes its children, hence the walk down.
    void forget(QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
        handles_.erase(handleOf(item));
    }

    intptr_t remove(PwlNativeView* v) {
        QTreeWidgetItem* item = itemOf(v);
        if (!item) return -1;
        Quiet q(this);
        // What stays selected stays so, and nothing else becomes selected in
        // the deleted item's place.
        std::vector<QTreeWidgetItem*> gone;
        // collect leaves out the item it starts from, so that one is added by hand.
        collect(item, &gone);
        gone.push_back(item);
        // Persistent indexes keep pointing at their items while the deletion shifts the rows:
        // selected row 4 becomes row 3 when row 1 goes.
        std::vector<QPersistentModelIndex> kept;
        for (QTreeWidgetItem* s : selectedItems())
            if (std::find(gone.begin(), gone.end(), s) == gone.end()) kept.emplace_back(indexFromItem(s, 0));
        QTreeWidgetItem* current = currentItem();
        // Moving the current item off the doomed ones beforehand keeps Qt from choosing a
        // neighbour; NoUpdate leaves the selection as it is.
        if (current && std::find(gone.begin(), gone.end(), current) != gone.end())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        forget(item);
        delete item;
        selectionModel()->clearSelection();
        for (const QPersistentModelIndex& i : kept)
            if (i.isValid())
                selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Brought in line by hand, so that the next change does not report a deleted item as the
        // old one.
        lastSelected_ = handleOf(selectedOne());
        return 1;
    }

    // Items go, but the columns and images stay.
    void clearAll() {
        Quiet q(this);
        handles_.clear();
        clear();
        lastSelected_ = 0;
    }

    // The widget has one column from the start, so a list without inserted columns still takes
    // text in column 0.
    int columnsShown() const { return std::max(1, columns_); }

    // Shifts titles, texts and widths one place right. With 2 columns and an insert at 1, old
    // column 1 moves to 2 and column 1 is emptied. Any position outside 0 to columns_ means
    // append.
    intptr_t columnInsert(PwlNativeView* v) {
        int at = v->column < 0 || v->column > columns_ ? columns_ : v->column;
        // The first insert takes over the column that is already there, so texts set earlier
        // remain under the new title.
        if (columns_ > 0) {
            setColumnCount(columns_ + 1);
            QTreeWidgetItem* h = headerItem();
            // From the right, so that a text is copied onward before its place is overwritten.
            for (int c = columns_; c > at; --c) h->setText(c, h->text(c - 1));
            for (int i = 0; i < topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = topLevelItem(i);
                for (int c = columns_; c > at; --c) item->setText(c, item->text(c - 1));
                item->setText(at, QString());
            }
            for (int c = columns_; c > at; --c) setColumnWidth(c, columnWidth(c - 1));
        }
        ++columns_;
        headerItem()->setText(at, text(v->text));
        showHeaderWhenTitled();
        int width = v->w;
        // A negative width asks for a fit: the wider of the title and the column's contents.
        if (width < 0) width = std::max(header()->sectionSizeHint(at), sizeHintForColumn(at));
        setColumnWidth(at, width);
        return at;
    }

    // Columns without titles (a plain list of one column) show no header.
    void showHeaderWhenTitled() {
        bool titled = false;
        for (int c = 0; c < columns_ && !titled; ++c) titled = !headerItem()->text(c).isEmpty();
        header()->setVisible(!(style_ & kLvNoHeader) && titled);
    }

    // Cuts one picture into images v->w wide: a strip of 70 with width 16 gives 4, and the last 6
    // pixels are dropped. The checks come before images_ is cleared, so a failed load keeps the
    // old images.
    intptr_t setImages(PwlNativeView* v) {
        QImage strip;
        if (!v->bytes || v->byte_count <= 0 || v->w <= 0 ||
            !strip.loadFromData(static_cast<const uchar*>(v->bytes), v->byte_count))
            return -1;
        int count = strip.width() / v->w;
        if (count <= 0) return -1;
        // The format needs an alpha channel, or the zero pixels written below would be black
        // instead of transparent.
        strip = strip.convertToFormat(QImage::Format_ARGB32);
        // The strip's top left pixel names the transparent colour for the whole strip, applied
        // when bit 0 of state is set.
        QRgb clear = strip.pixel(0, 0);
        images_.clear();
        for (int i = 0; i < count; ++i) {
            QImage one = strip.copy(i * v->w, 0, v->w, strip.height());
            if (v->state & 1) {
                for (int y = 0; y < one.height(); ++y)
                    for (int x = 0; x < one.width(); ++x)
                        if (one.pixel(x, y) == clear) one.setPixel(x, y, 0);
            }
            images_.push_back(one);
        }
        setIconSize(QSize(v->w, strip.height()));
        std::vector<QTreeWidgetItem*> all;
        collect(nullptr, &all);
        // Items refer to images by number, so their icons are built again from the new list.
        for (QTreeWidgetItem* item : all) setImageOf(item, item->data(0, kRoleImage).toInt());
        return count;
    }

    // One image from pixels (a preview made by the program); none empties the list.
    intptr_t addImage(PwlNativeView* v) {
        if (!v->bytes) {
            images_.clear();
            return 0;
        }
        if (v->w <= 0 || v->h <= 0 || v->w > 1024 || v->h > 1024) return -1;
        // This QImage only borrows the caller's pixels, read as rows of w times 4 bytes. The
        // conversion on the next line makes the copy that is kept, so the buffer need not outlive
        // the call.
        QImage one(static_cast<const uchar*>(v->bytes), v->w, v->h, v->w * 4, QImage::Format_RGB32);
        images_.push_back(one.convertToFormat(QImage::Format_ARGB32));
        setIconSize(QSize(v->w, v->h));
        return static_cast<intptr_t>(images_.size()) - 1;
    }

    // Depth first, a parent before its children; null starts at the top level.
    void collect(QTreeWidgetItem* under, std::vector<QTreeWidgetItem*>* out) const {
        int n = under ? under->childCount() : topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem* item = under ? under->child(i) : topLevelItem(i);
            out->push_back(item);
            collect(item, out);
        }
    }

    // Column 1 asks for the icon, 2 for the label, and other values for the whole item. The answer
    // goes into x, y, w and h of the record, counted from the control's corner and not the
    // viewport's.
    intptr_t itemRect(PwlNativeView* v) {
        QTreeWidgetItem* item = itemOf(v);
        if (!item) return -1;
        QModelIndex index = indexFromItem(item, 0);
        QRect r = visualItemRect(item);
        if (v->column == 1 || v->column == 2) {
            QStyleOptionViewItem o;
            initViewItemOption(&o);
            o.rect = visualRect(index);
            // The style places icon and label by what the item holds, so the option is filled from
            // the item before asking.
            delegate_->styleOption(&o, index);
            r = style()->subElementRect(
                v->column == 1 ? QStyle::SE_ItemViewItemDecoration : QStyle::SE_ItemViewItemText, &o, this);
        }
        QPoint at = viewport()->mapTo(this, r.topLeft());
        v->x = at.x();
        v->y = at.y();
        v->w = r.width();
        v->h = r.height();
        return 1;
    }

    // Answers 0 where there is no such item, including for a stale handle; states 3 and 4 do not
    // look at the handle.
    intptr_t relative(PwlNativeView* v) {
        QTreeWidgetItem* item = byHandle(v->handle);
        switch (v->state) {
            case 0:
                return item ? handleOf(item->parent()) : 0;
            case 1:
                return item && item->childCount() ? handleOf(item->child(0)) : 0;
            // The next sibling: of 3 children, the one at 1 leads to the one at 2, and the one at
            // 2 gives 0.
            case 2: {
                if (!item) return 0;
                QTreeWidgetItem* p = item->parent();
                int i = p ? p->indexOfChild(item) : indexOfTopLevelItem(item);
                int n = p ? p->childCount() : topLevelItemCount();
                if (i + 1 >= n) return 0;
                return handleOf(p ? p->child(i + 1) : topLevelItem(i + 1));
            }
            case 3:
                return handleOf(selectedOne());
            case 4:
                return topLevelItemCount() ? handleOf(topLevelItem(0)) : 0;
            default:
                return 0;
        }
    }

    uint32_t stateOf(QTreeWidgetItem* item) const {
        uint32_t s = 0;
        if (item->isSelected()) s |= PWLN_VS_SELECTED;
        if (currentItem() == item) s |= PWLN_VS_FOCUSED;
        if (item->isExpanded()) s |= PWLN_VS_EXPANDED;
        return s;
    }

    // Not under a Quiet, apart from opening the parents, so a selection made by the program is
    // told like one made by the user.
    void select(QTreeWidgetItem* item, bool on) {
        QModelIndex index = indexFromItem(item, 0);
        if (tree_) {
            if (on) {
                // The selection is shown: the parents open first, telling nobody.
                for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
                    Quiet q(this);
                    p->setExpanded(true);
                }
                setCurrentItem(item);
            } else if (item->isSelected()) {
                selectionModel()->clearSelection();
            }
            return;
        }
        // The selection model does not know the view's mode, so a single-selection list must clear
        // the previous row itself.
        auto how = QItemSelectionModel::Rows | (on ? (selectionMode() == QAbstractItemView::SingleSelection
                                                          ? QItemSelectionModel::ClearAndSelect
                                                          : QItemSelectionModel::Select)
                                                   : QItemSelectionModel::Deselect);
        selectionModel()->select(index, how);
    }

    // mask says which bits to touch and state what they become. Row -1 in a list means every row.
    intptr_t setState(PwlNativeView* v) {
        std::vector<QTreeWidgetItem*> targets;
        if (!tree_ && v->item == -1) {
            for (int i = 0; i < topLevelItemCount(); ++i) targets.push_back(topLevelItem(i));
        } else if (QTreeWidgetItem* item = itemOf(v)) {
            targets.push_back(item);
        } else {
            return -1;
        }
        for (QTreeWidgetItem* item : targets) {
            if (!alive()) return 1;
            if (v->mask & PWLN_VS_SELECTED) select(item, (v->state & PWLN_VS_SELECTED) != 0);
            if (!alive()) return 1;
            // The focus can be given but not taken away; NoUpdate moves it without changing the
            // selection.
            if ((v->mask & PWLN_VS_FOCUSED) && (v->state & PWLN_VS_FOCUSED))
                selectionModel()->setCurrentIndex(indexFromItem(item, 0), QItemSelectionModel::NoUpdate);
            if (v->mask & PWLN_VS_EXPANDED) {
                Quiet q(this);
                item->setExpanded((v->state & PWLN_VS_EXPANDED) != 0);
            }
        }
        return 1;
    }

    // Plays a real double click through the viewport, so selection, editing and notifications
    // happen as they would for the user.
    intptr_t doubleClick(PwlNativeView* v) {
        QTreeWidgetItem* item = itemOf(v);
        if (!item) return -1;
        // A copy, because itemRect writes its answer into the record it is given.
        PwlNativeView part = *v;
        part.column = v->column == 1 ? 1 : 2;
        itemRect(&part);
        // An item without an icon has an empty icon area; the middle of the whole item is used
        // then.
        if (part.w <= 0 || part.h <= 0) {
            part.column = 0;
            itemRect(&part);
        }
        // The middle, back in viewport coordinates: x 10 with width 40 gives 30.
        QPoint inView = viewport()->mapFrom(this, QPoint(part.x + part.w / 2, part.y + part.h / 2));
        QPointF global = viewport()->mapToGlobal(QPointF(inView));
        // Press, release, double click, release is the order Qt delivers. sendEvent runs the
        // handlers before it returns, so the window is checked after each step.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(inView), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &press);
        if (!alive()) return 1;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inView), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &release);
        if (!alive()) return 1;
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(inView), global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &twice);
        if (!alive()) return 1;
        QMouseEvent after(QEvent::MouseButtonRelease, QPointF(inView), global, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &after);
        return 1;
    }

    // With a text, commitData leads to setModelData and tells the label, and the close that
    // follows is silent. Without one, the close itself tells the cancelled edit. Gives -1 when no
    // edit is open.
    intptr_t endEdit(PwlNativeView* v) {
        QLineEdit* editor = delegate_->editor_;
        if (!editor || delegate_->committed_) return -1;
        if (v->text) {
            editor->setText(text(v->text));
            Q_EMIT delegate_->commitData(editor);
            if (!alive()) return 1;
            Q_EMIT delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
        } else {
            Q_EMIT delegate_->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        }
        return 1;
    }

    intptr_t op(int code, PwlNativeView* v) {
        switch (code) {
            case PWLN_VW_COUNT:
                // For a tree this counts items at every depth, not just the top level.
                return tree_ ? static_cast<intptr_t>(handles_.size()) : topLevelItemCount();
            case PWLN_VW_CLEAR:
                clearAll();
                return 1;
            case PWLN_VW_INSERT:
                return insert(v);
            case PWLN_VW_DELETE:
                return remove(v);
            case PWLN_VW_GET_TEXT: {
                QTreeWidgetItem* item = itemOf(v);
                if (!item || v->column < 0) return -1;
                // Reading past the last column gives an empty text, while PWLN_VW_SET_TEXT refuses
                // such a column.
                return pwlNativeCopyText(v->column < columnCount() ? item->text(v->column) : QString(),
                                         v->out, v->size);
            }
            case PWLN_VW_SET_TEXT: {
                QTreeWidgetItem* item = itemOf(v);
                if (!item || v->column < 0 || v->column >= (tree_ ? 1 : columnsShown())) return -1;
                item->setText(v->column, text(v->text));
                return 1;
            }
            case PWLN_VW_GET_STATE: {
                QTreeWidgetItem* item = itemOf(v);
                return item ? static_cast<intptr_t>(stateOf(item)) : -1;
            }
            case PWLN_VW_SET_STATE:
                return setState(v);
            case PWLN_VW_NEXT_SELECTED:
                if (tree_) return -1;
                // The search starts behind the given row, so -1 begins at row 0 and passing each
                // answer back walks the whole selection.
                for (int i = std::max(0, v->item + 1); i < topLevelItemCount(); ++i)
                    if (topLevelItem(i)->isSelected()) return i;
                return -1;
            case PWLN_VW_FIND: {
                if (tree_) return -1;
                QString t = text(v->text);
                // Compares the whole text of column 0, ignoring case, and returns the first match.
                for (int i = 0; i < topLevelItemCount(); ++i)
                    if (QString::compare(topLevelItem(i)->text(0), t, Qt::CaseInsensitive) == 0) return i;
                return -1;
            }
            case PWLN_VW_GET_IMAGE: {
                QTreeWidgetItem* item = itemOf(v);
                return item ? item->data(0, kRoleImage).toInt() : -1;
            }
            case PWLN_VW_SET_IMAGE: {
                QTreeWidgetItem* item = itemOf(v);
                if (!item) return -1;
                setImageOf(item, v->image);
                return 1;
            }
            case PWLN_VW_SET_IMAGES:
                return setImages(v);
            case PWLN_VW_ADD_IMAGE:
                return addImage(v);
            case PWLN_VW_IMAGE_COUNT:
                return static_cast<intptr_t>(images_.size());
            case PWLN_VW_IMAGE_PIXEL: {
                if (v->image < 0 || v->image >= static_cast<int>(images_.size())) return -1;
                const QImage& img = images_[static_cast<size_t>(v->image)];
                if (!img.valid(v->x, v->y)) return -1;
                // Kept unsigned on the way, so that with a 64-bit intptr_t an opaque white pixel
                // comes back as 4294967295 and not as the -1 of a failure.
                return static_cast<intptr_t>(static_cast<uint32_t>(img.pixel(v->x, v->y)));
            }
            case PWLN_VW_COLUMN_COUNT:
                return tree_ ? 1 : columns_;
            case PWLN_VW_COLUMN_SET:
                if (tree_ || v->column < 0 || v->column >= columns_) return -1;
                headerItem()->setText(v->column, text(v->text));
                showHeaderWhenTitled();
                return 1;
            case PWLN_VW_COLUMN_INSERT:
                return tree_ ? -1 : columnInsert(v);
            case PWLN_VW_COLUMN_GET:
                if (tree_ || v->column < 0 || v->column >= columns_) return -1;
                pwlNativeCopyText(headerItem()->text(v->column), v->out, v->size);
                v->w = columnWidth(v->column);
                return v->w;
            case PWLN_VW_CLIENT_WIDTH: {
                // Inside the frame and beside a shown vertical bar, known before the first layout.
                QScrollBar* bar = verticalScrollBar();
                return contentsRect().width() - (bar && bar->isVisible() ? bar->width() : 0);
            }
            case PWLN_VW_ITEM_RECT:
                return itemRect(v);
            case PWLN_VW_EDIT_LABEL: {
                QTreeWidgetItem* item = itemOf(v);
                if (!item) return -1;
                setFocus(Qt::OtherFocusReason);
                editItem(item, 0);
                // editItem reports nothing; an editor noted by createEditor shows that the edit
                // began.
                return delegate_->editor_ ? 1 : -1;
            }
            case PWLN_VW_END_EDIT:
                return endEdit(v);
            case PWLN_VW_UPDATE:
                // Paints at once, where update() would wait for the event loop.
                viewport()->repaint();
                return 1;
            case PWLN_VW_EXPAND: {
                QTreeWidgetItem* item = tree_ ? byHandle(v->handle) : nullptr;
                if (!item) return -1;
                Quiet q(this);
                item->setExpanded(v->state != 0);
                return 1;
            }
            case PWLN_VW_RELATIVE:
                return tree_ ? relative(v) : 0;
            case PWLN_VW_GET_DATA: {
                QTreeWidgetItem* item = tree_ ? byHandle(v->handle) : nullptr;
                if (!item) return -1;
                // Handed back in the record, because the return value tells whether the item was
                // found.
                v->data = static_cast<intptr_t>(item->data(0, kRoleData).value<qlonglong>());
                return 1;
            }
            case PWLN_VW_DOUBLE_CLICK:
                return doubleClick(v);
            default:
                return -1;
        }
    }

    // Changes the views make to themselves tell nobody.
    struct Quiet {
        // A counter and not a flag, so a nested Quiet does not end the outer one early.
        PwlView* v;
        explicit Quiet(PwlView* view) : v(view) { ++v->quiet_; }
        ~Quiet() { --v->quiet_; }
    };

    PwlNwnd self_;
    bool tree_;
    uint32_t style_;
    int quiet_ = 0;
    // Columns the program inserted; 0 although the widget itself has one.
    int columns_ = 0;
    qlonglong lastHandle_ = 0;
    intptr_t lastSelected_ = 0;  // tree: the selected item last told
    std::unordered_map<intptr_t, QTreeWidgetItem*> handles_;
    std::vector<QImage> images_;
    PwlLabelDelegate* delegate_;
};

PwlLabelDelegate::PwlLabelDelegate(PwlView* view) : QStyledItemDelegate(view), view_(view) {}

// committed_ is set before the parent is told, so a second commit raised from inside its handler
// finds the round closed.
void PwlLabelDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    if (committed_) return;
    committed_ = true;
    auto* line = qobject_cast<QLineEdit*>(editor);
    view_->labelEdited(index, line ? line->text() : QString(), true);
}

}  // namespace

// The class name is matched without regard to case, and the low 16 bits of the style are kept,
// where the view styles above lie. Another class gives null. The host becomes the Qt parent and so
// the owner.
QWidget* pwlViewCreate(PwlNwnd self, QWidget* host, const char* cls, uint32_t style) {
    QString name = QString::fromUtf8(cls ? cls : "").toLower();
    if (name == QLatin1String("syslistview32")) return new PwlView(self, host, false, style & 0xffff);
    if (name == QLatin1String("systreeview32")) return new PwlView(self, host, true, style & 0xffff);
    return nullptr;
}

// A widget that is not one of these views gives -1.
intptr_t pwlViewOp(QWidget* widget, int op, intptr_t a) {
    auto* view = dynamic_cast<PwlView*>(widget);
    if (!view) return -1;
    // Handled ahead of the record operations, because here a is an on or off flag and not an
    // address.
    if (op == PWLN_CT_SET_REDRAW) {
        view->setUpdatesEnabled(a != 0);
        if (a) view->viewport()->update();
        return 0;
    }
    // Only the view operations carry a record; the list operations of other
    // controls (an index in a) are refused.
    if (op < PWLN_VW_COUNT || op > PWLN_VW_ADD_IMAGE) return -1;
    auto* v = reinterpret_cast<PwlNativeView*>(a);
    if (!v) return -1;
    return view->op(op, v);
}
