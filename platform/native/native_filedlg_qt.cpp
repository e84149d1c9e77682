// The file and folder dialogs are Qt's own. Left to themselves they open
// small and give the name column most of the list, so that the sizes, types
// and dates show cut to an ellipsis. Here those three columns take the width
// of their texts, the name column the rest, and the dialog is made wide
// enough for them within its screen.
#include "platform/native/native_filedlg_qt.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <set>

namespace {

constexpr int kNameColumn = 0, kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3;

class FileDialogFitter : public QObject {
  public:
    FileDialogFitter(QFileDialog* dialog, QTreeView* tree) : QObject(dialog), dialog_(dialog), tree_(tree) {
        // The name column takes what the others leave; they stay the user's to widen.
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
        for (int c = kSizeColumn; c < header->count(); ++c)
            header->setSectionResizeMode(c, QHeaderView::Interactive);
        dialog->installEventFilter(this);
        tree->installEventFilter(this);
        // A listing arrives from the model's own thread some time after the
        // folder was entered; a folder listed before comes at once.
        if (auto* model = qobject_cast<QFileSystemModel*>(tree->model()))
            connect(model, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
                if (QFileInfo(folder) == QFileInfo(dialog_->directory().absolutePath())) Later();
            });
        connect(dialog, &QFileDialog::directoryEntered, this, [this] {
            widened_.clear();
            Later();
        });
        // A column the user sized keeps that size while the folder stays: the
        // model's later listings of it must not undo the drag.
        connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
            if (shown_ && !fitting_ && column != kNameColumn) widened_.insert(column);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Before the dialog places itself over its owner: it is laid out, its
        // list perhaps not filled yet.
        if (watched == dialog_ && event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            Fit(true);
        } else if (watched == tree_ && event->type() == QEvent::Show) {
            // The detail view again after the list view, which has no columns.
            Later();
        }
        return false;
    }

  private:
    void Later() {
        if (shown_) QTimer::singleShot(0, this, [this] { Fit(false); });
    }

    // The width of a column: its header's and its texts', or before the
    // folder is listed, that of a likely text.
    int ColumnWidth(int column, bool opening) const {
        if (widened_.count(column)) return tree_->header()->sectionSize(column);
        const bool listed = tree_->model() && tree_->model()->rowCount(tree_->rootIndex()) > 0;
        if (listed || !opening) {
            tree_->resizeColumnToContents(column);
            return tree_->header()->sectionSize(column);
        }
        const QFontMetrics fm(tree_->font());
        const QLocale locale = QLocale::system();
        int text = 0;
        if (column == kSizeColumn)
            text = std::max(fm.horizontalAdvance(locale.formattedDataSize(999)),
                            fm.horizontalAdvance(locale.formattedDataSize(1023 * 1024 - 1)));
        else if (column == kTypeColumn)
            text = fm.averageCharWidth() * 20;
        else if (column == kDateColumn)
            text = fm.horizontalAdvance(
                locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat));
        const int width = std::max(text + 2 * Margin() + 2, tree_->header()->sectionSizeHint(column));
        tree_->header()->resizeSection(column, width);
        return width;
    }

    // The space a cell's text keeps from each side of its column.
    int Margin() const {
        return tree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree_) + 1;
    }

    // What the window manager adds around the dialog: its own once it is
    // shown, else its owner's, else a title bar's guess.
    QMargins Frame() const {
        const QWidget* w = dialog_->isVisible() ? dialog_ : dialog_->parentWidget();
        if (w) w = w->window();
        if (w && w->frameGeometry() != w->geometry()) {
            const QRect f = w->frameGeometry(), g = w->geometry();
            return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                            f.bottom() - g.bottom());
        }
        return QMargins(4, 32, 4, 4);
    }

    void Fit(bool opening) {
        if (tree_->isHidden()) return;
        QHeaderView* header = tree_->header();
        const int columns = std::min(header->count(), kDateColumn + 1);
        int wanted = 0;
        fitting_ = true;
        for (int c = kSizeColumn; c < columns; ++c) {
            if (header->isSectionHidden(c)) continue;
            wanted += ColumnWidth(c, opening);
        }
        fitting_ = false;
        // The name column keeps room for a name of a fair length.
        const QFontMetrics fm(tree_->font());
        wanted += fm.averageCharWidth() * 32 + tree_->iconSize().width() + 4 * Margin();

        const QScreen* screen = dialog_->screen();
        if (!screen) return;
        const QRect room = screen->availableGeometry();
        const QMargins frame = Frame();
        const int widest = room.width() - frame.left() - frame.right();
        const int highest = room.height() - frame.top() - frame.bottom();
        QRect g = dialog_->geometry();
        const int width =
            std::min(std::max(g.width(), g.width() + wanted - tree_->viewport()->width()), widest);
        const int height = std::min(opening ? std::max(g.height(), width * 5 / 8) : g.height(), highest);
        if (width == g.width() && height == g.height() &&
            (opening || room.contains(dialog_->frameGeometry())))
            return;
        if (opening) {
            // The dialog centres itself over its owner after this, within the screen.
            dialog_->resize(width, height);
            return;
        }
        // Shown already: it grows on both sides and stays on the screen.
        g.setLeft(g.left() - (width - g.width()) / 2);
        g.setWidth(width);
        g.setHeight(height);
        g.translate(std::max(0, room.left() + frame.left() - g.left()),
                    std::max(0, room.top() + frame.top() - g.top()));
        g.translate(std::min(0, room.right() - frame.right() - g.right()),
                    std::min(0, room.bottom() - frame.bottom() - g.bottom()));
        dialog_->setGeometry(g);
    }

    QFileDialog* dialog_;
    QTreeView* tree_;
    bool shown_ = false;
    bool fitting_ = false;
    std::set<int> widened_;  // the columns the user sized in this folder
};

}  // namespace

void FileDialogFit(QFileDialog* dialog) {
    if (!dialog) return;
    if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
        new FileDialogFitter(dialog, tree);
}
