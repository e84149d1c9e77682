// The program's places bar in the file dialogs: one big folder button per
// place, beside the dialog's own list of places, and two radio buttons that
// show one bar or the other.
#include "platform/native/native_places_qt.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "platform/native/native.h"

namespace {

// Builds a column of checkable folder buttons into a Qt file dialog and keeps the checked button
// in step with the folder the dialog shows. A press goes from the button group to PlacesNavigate,
// which changes the directory and ends in PlacesSyncFolder; a folder entered in the dialog itself
// leads to the same sync. Folders are compared with links resolved, or as tidied paths where
// nothing exists on disk. The test hooks find the bar by its object name and drive the same
// methods.
QString Canonical(const QString& folder) {
    QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(folder) : c;
}

// A button's id in group_ is its place's index in folders_, so the two must be filled together and
// in the same order. The dialog is the parent and deletes the bar.
class PlacesBar : public QWidget {
  public:
    PlacesBar(QFileDialog* dialog, const std::vector<std::pair<QString, QString>>& places)
        : QWidget(dialog), dialog_(dialog), group_(new QButtonGroup(this)) {
        setObjectName("orvanePlaces");
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        ours_ = new QRadioButton(QStringLiteral("Orvane places"), this);
        system_ = new QRadioButton(QStringLiteral("System places"), this);
        outer->addWidget(ours_);
        outer->addWidget(system_);
        bar_ = new QWidget(this);
        bar_->setAutoFillBackground(true);
        bar_->setBackgroundRole(QPalette::Mid);
        auto* column = new QVBoxLayout(bar_);
        column->setContentsMargins(2, 2, 2, 2);
        const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
        for (std::size_t i = 0; i < places.size(); ++i) {
            auto* b = new QToolButton(bar_);
            b->setText(places[i].first);
            b->setIcon(icon);
            b->setIconSize(QSize(32, 32));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setCheckable(true);
            b->setAutoRaise(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            column->addWidget(b);
            // The id is given outright because Qt's automatic ids are negative, and PlacesNavigate
            // turns those away.
            group_->addButton(b, static_cast<int>(i));
            folders_.push_back(places[i].second);
        }
        column->addStretch(1);
        outer->addWidget(bar_, 1);
        // Null when the dialog has no child of this name, so choose and shown test it first.
        system_bar_ = dialog->findChild<QWidget*>(QStringLiteral("sidebar"));
        // idClicked follows presses and click(), not setChecked, so PlacesCheckOnly can move the
        // check without opening a folder.
        QObject::connect(group_, &QButtonGroup::idClicked, this, [this](int id) { PlacesNavigate(id); });
        QObject::connect(ours_, &QRadioButton::toggled, this, [this](bool on) { choose(on); });
        QObject::connect(dialog, &QFileDialog::directoryEntered, this,
                         [this](const QString&) { PlacesSyncFolder(); });
        ours_->setChecked(true);
        choose(true);
    }

    int count() const { return static_cast<int>(folders_.size()); }
    QString label(int i) const {
        QAbstractButton* b = group_->button(i);
        return b ? b->text() : QString();
    }
    int checked() const { return group_->checkedId(); }
    void click(int i) {
        if (QAbstractButton* b = group_->button(i)) b->click();
    }
    // Changing a radio button fires toggled, which calls this method again with the same value; by
    // then the button agrees, so the nesting ends after one level.
    void choose(bool ours) {
        if (ours != ours_->isChecked()) (ours ? ours_ : system_)->setChecked(true);
        bar_->setVisible(ours);
        if (system_bar_) system_bar_->setVisible(!ours);
        if (ours) PlacesSyncFolder();
    }
    bool shown(bool ours) const {
        if (ours) return !bar_->isHidden();
        return system_bar_ && !system_bar_->isHidden();
    }

  private:
    // Opens the place's folder, keeping what the user typed as the file name.
    void PlacesNavigate(int id) {
        if (id < 0 || id >= count()) return;
        const QString folder = folders_[static_cast<std::size_t>(id)];
        // The press has already checked this button, so when the folder is gone the check is put
        // back to the place matching the current folder, if there is one.
        if (!QFileInfo(folder).isDir()) {
            PlacesSyncFolder();
            return;
        }
        QLineEdit* name = dialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QString text = name ? name->text() : QString();
        // selectionStart is -1 when nothing is selected; then only the text and the cursor
        // position are restored below.
        int start = name ? name->selectionStart() : -1, length = name ? name->selectedText().size() : 0;
        int cursor = name ? name->cursorPosition() : 0;
        dialog_->setDirectory(folder);
        if (name) {
            name->setText(text);
            if (start >= 0)
                name->setSelection(start, length);
            else
                name->setCursorPosition(cursor);
        }
        PlacesSyncFolder();
    }
    // Checks the button of the dialog's folder, or none.
    void PlacesSyncFolder() {
        // Going down from the last index leaves the lowest match, unless a matching button is
        // already checked, which wins at once. With places 0 and 2 on the same folder, a press on
        // 2 stops at 2, while arriving there with neither checked ends at 0.
        const QString here = Canonical(dialog_->directory().absolutePath());
        int match = -1;
        for (int i = count() - 1; i >= 0; --i) {
            if (Canonical(folders_[static_cast<std::size_t>(i)]) != here) continue;
            match = i;
            if (group_->button(i)->isChecked()) break;
        }
        PlacesCheckOnly(match);
    }
    // Checks the button of that index and no other; -1 unchecks them all.
    void PlacesCheckOnly(int index) {
        // An exclusive group won't let its checked button be unchecked, so without this pause the
        // bar could not go back to showing no match.
        group_->setExclusive(false);
        for (int i = 0; i < count(); ++i) group_->button(i)->setChecked(i == index);
        group_->setExclusive(true);
    }

    QFileDialog* dialog_;
    QButtonGroup* group_;
    QRadioButton* ours_ = nullptr;
    QRadioButton* system_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* system_bar_ = nullptr;
    std::vector<QString> folders_;
};

// Gives null for a null dialog or one without a bar. The handle must really be a QFileDialog,
// since the cast can't check it.
PlacesBar* BarOf(void* dialog) {
    auto* d = static_cast<QFileDialog*>(dialog);
    return d ? d->findChild<PlacesBar*>(QStringLiteral("orvanePlaces")) : nullptr;
}

// The size counts bytes, with the closing zero among them: "places" into 4 bytes gives "pla".
void CopyOut(const QString& text, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    QByteArray b = text.toUtf8();
    int n = std::min(static_cast<int>(b.size()), size - 1);
    std::memcpy(buffer, b.constData(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
}

}  // namespace

void PlacesBarInit(QFileDialog* dialog, const char* places) {
    if (!dialog || !places || !*places) return;
    std::vector<std::pair<QString, QString>> list;
    // A label, its folder, a second label, its folder and an empty text give two pairs. A label
    // followed by an empty folder ends the list too, and that pair is dropped.
    for (const char* p = places; *p;) {
        QString label = QString::fromUtf8(p);
        p += std::strlen(p) + 1;
        if (!*p) break;
        QString folder = QString::fromUtf8(p);
        p += std::strlen(p) + 1;
        list.emplace_back(label, folder);
    }
    if (list.empty()) return;
    auto* bar = new PlacesBar(dialog, list);
    // Moving the bar into the splitter changes its parent, but it stays below the dialog, where
    // findChild still reaches it.
    if (auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->insertWidget(0, bar);
    else if (QLayout* layout = dialog->layout())
        layout->addWidget(bar);
}

#if ORV_TEST_HOOKS
int pwl_native_fdlg_place_count(void* dialog) {
    PlacesBar* b = BarOf(dialog);
    return b ? b->count() : 0;
}
void pwl_native_fdlg_place_label(void* dialog, int index, char* buffer, int size) {
    PlacesBar* b = BarOf(dialog);
    CopyOut(b ? b->label(index) : QString(), buffer, size);
}
int pwl_native_fdlg_checked_place(void* dialog) {
    PlacesBar* b = BarOf(dialog);
    return b ? b->checked() : -1;
}
void pwl_native_fdlg_click_place(void* dialog, int index) {
    if (PlacesBar* b = BarOf(dialog)) b->click(index);
}
// Emits directoryEntered itself so that the bar's sync runs as it does when the user enters a
// folder.
void pwl_native_fdlg_go_to(void* dialog, const char* folder) {
    auto* d = static_cast<QFileDialog*>(dialog);
    if (!d || !folder) return;
    d->setDirectory(QString::fromUtf8(folder));
    Q_EMIT d->directoryEntered(QString::fromUtf8(folder));
}
void pwl_native_fdlg_set_name(void* dialog, const char* text) {
    auto* d = static_cast<QFileDialog*>(dialog);
    if (QLineEdit* e = d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr)
        e->setText(QString::fromUtf8(text ? text : ""));
}
void pwl_native_fdlg_name(void* dialog, char* buffer, int size) {
    auto* d = static_cast<QFileDialog*>(dialog);
    QLineEdit* e = d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    CopyOut(e ? e->text() : QString(), buffer, size);
}
void pwl_native_fdlg_directory(void* dialog, char* buffer, int size) {
    auto* d = static_cast<QFileDialog*>(dialog);
    CopyOut(d ? Canonical(d->directory().absolutePath()) : QString(), buffer, size);
}
void pwl_native_fdlg_choose_places(void* dialog, int ours) {
    if (PlacesBar* b = BarOf(dialog)) b->choose(ours != 0);
}
int pwl_native_fdlg_bar_visible(void* dialog, int ours) {
    PlacesBar* b = BarOf(dialog);
    return b && b->shown(ours != 0) ? 1 : 0;
}

int pwl_native_fdlg_press_extra(void* dialog) {
    auto* d = static_cast<QFileDialog*>(dialog);
    auto* button = d ? d->findChild<QPushButton*>(QStringLiteral("orvaneExtraButton")) : nullptr;
    if (!button) return 0;
    button->click();
    return 1;
}
#endif
