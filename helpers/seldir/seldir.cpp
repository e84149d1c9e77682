// The folder selection dialog over Qt: a tree of folders listed as they are
// opened, a line with the selected path, and the accepting checks.
#include "helpers/seldir/seldir.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Both roles hang on column 0 of a tree item: the full path, empty for the top item, and whether
// its children have been read. Qt leaves roles from Qt::UserRole upwards to the application.
constexpr int kPathRole = Qt::UserRole;
constexpr int kListedRole = Qt::UserRole + 1;

// A text of the caller's resource library (in WindowsLatin1).
QString ResourceText(void* module, unsigned id) {
    using GetStringFn = int (*)(unsigned, char*, int);
    auto get = module ? reinterpret_cast<GetStringFn>(dlsym(module, "OvresGetString")) : nullptr;
    char buffer[1024] = {};
    // No module, no such symbol or a negative result all give a null string, so callers need no
    // separate error path; the constructor's isEmpty test then supplies a caption of its own.
    if (!get || get(id, buffer, static_cast<int>(sizeof buffer)) < 0) return QString();
    return QString::fromLatin1(buffer);
}

std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// stat follows links, so a link to a folder counts as one. The caller may read st only after a
// true result, since a failed stat leaves nothing useful in it.
bool IsFolder(const std::string& path, struct stat* st) {
    return stat(path.c_str(), st) == 0 && S_ISDIR(st->st_mode);
}

// A folder no one may write (as /proc): the read-only mark of the tree, whose
// folders are left out.
bool MarkedReadOnly(const struct stat& st) {
    // 0222 is the write bit of owner, group and others together. Mode 0555 gives 0 and is left
    // out; mode 0755 gives 0200 and stays, even if the present user is not the owner.
    return (st.st_mode & 0222) == 0;
}

// Whether the folder holds a folder: the first one found is enough.
bool HasSubfolder(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (!d) return false;
    bool found = false;
    while (!found)
        if (struct dirent* e = readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            // The entry type saves a stat for plain entries. Links, and file systems that report
            // no type, need the stat below to learn what the name leads to.
            if (e->d_type == DT_DIR) {
                found = true;
            } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st {};
                found = IsFolder(path + "/" + e->d_name, &st);
            }
        } else {
            break;
        }
    closedir(d);
    return found;
}

// Selection drives the dialog: a change of the current item runs Selected, which stores the path
// in kept_ and lists the folder, and Accept works from kept_ alone. The dialog ends through done()
// with 1, 2 or 0, and exec() hands that number to the caller of GetDirectoryName.
class FolderDialog : public QDialog {
  public:
    FolderDialog(DirectoryDialogRecord* record, QWidget* owner) : QDialog(owner), record_(record) {
        QString caption = ResourceText(record->resourceModule, kSelDirCaption);
        // A title in the record wins over the resource text. An empty but non-null title also
        // replaces it, and so ends up as "Choose Folder".
        if (record->title) caption = QString::fromUtf8(record->title);
        setWindowTitle(caption.isEmpty() ? QStringLiteral("Choose Folder") : caption);
        if (record->icon) setWindowIcon(*static_cast<const QIcon*>(record->icon));
        tree_ = new QTreeWidget(this);
        tree_->setObjectName(QStringLiteral("1000"));
        tree_->setHeaderHidden(true);
        tree_->setMinimumSize(320, 300);
        pathText_ = new QLabel(this);
        pathText_->setObjectName(QStringLiteral("1003"));
        pathText_->setMinimumWidth(320);
        auto* help = new QPushButton(tr("&Help"), this);
        help->setObjectName(QStringLiteral("1001"));
        // Push buttons in a dialog are auto-default, so a focused Help button would take over the
        // Enter key from OK.
        help->setAutoDefault(false);
        ok_ = new QPushButton(tr("OK"), this);
        ok_->setDefault(true);
        auto* cancel = new QPushButton(tr("Cancel"), this);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(help);
        buttons->addStretch(1);
        buttons->addWidget(ok_);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tree_, 1);
        layout->addWidget(pathText_);
        layout->addLayout(buttons);
        connect(ok_, &QPushButton::clicked, this, [this] { Accept(); });
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
        connect(f1, &QShortcut::activated, this, [this] { ShowHelp(); });
        // Folders are read when opened, not up front, so showing the dialog never walks the whole
        // file system.
        connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { ListOnce(item); });
        connect(tree_, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* now, QTreeWidgetItem*) { Selected(now); });
        // This must come after the widgets and connections exist: making the top item current
        // fires Selected, which uses pathText_ and ok_ and disables OK for the empty path.
        // SelectPath then needs the top item's children.
        FillFromRoot();
        if (record->path && record->path[0]) SelectPath(record->path);
    }

    // Escape and closing the window also arrive here. The base class would end with 0, which
    // callers read as a failed accept, so cancelling gets its own code 2.
    void reject() override { done(2); }

  private:
    // The item has no owner until the caller adds it to a parent or the tree. An empty path picks
    // the computer icon, and such an item cannot be accepted.
    QTreeWidgetItem* NewItem(const QString& text, const QString& path, bool expandable, QIcon::Mode mode) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, text);
        item->setData(0, kPathRole, path);
        item->setData(0, kListedRole, false);
        QIcon icon = icons_.icon(path.isEmpty() ? QFileIconProvider::Computer : QFileIconProvider::Folder);
        item->setIcon(0, icon.pixmap(16, 16, mode));
        item->setChildIndicatorPolicy(expandable ? QTreeWidgetItem::ShowIndicator
                                                 : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        return item;
    }

    // The computer (the file system's root) or the desktop (the user's home
    // and the computer) at the top, expanded and selected.
    void FillFromRoot() {
        tree_->clear();
        const bool computer = (record_->flags & kSelDirFromComputer) != 0;
        QTreeWidgetItem* top =
            NewItem(computer ? tr("Computer") : tr("Desktop"), QString(), true, QIcon::Normal);
        // The top item has no path to read and its children are added by hand. Without this mark,
        // expanding it would make ListOnce try to open an empty path and dim it.
        top->setData(0, kListedRole, true);
        if (!computer) top->addChild(NewItem(QDir::home().dirName(), QDir::homePath(), true, QIcon::Normal));
        top->addChild(NewItem(QStringLiteral("/"), QStringLiteral("/"), true, QIcon::Normal));
        tree_->addTopLevelItem(top);
        // Expanding works only once the item belongs to a tree, hence after addTopLevelItem.
        top->setExpanded(true);
        tree_->setCurrentItem(top);
    }

    // The folders in a folder, the first time it is opened or selected.
    void ListOnce(QTreeWidgetItem* item) {
        if (!item || item->data(0, kListedRole).toBool()) return;
        // Marked before reading, so a folder that fails to open is not tried again and the later
        // signals for the same item return at once.
        item->setData(0, kListedRole, true);
        // Override cursors form a stack, so each one set needs its restore. A return added between
        // here and the end of the method would leave the wait cursor on.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::string path = Bytes(item->data(0, kPathRole).toString());
        std::vector<std::pair<QString, bool>> kept;  // name, expandable
        DIR* d = opendir(path.c_str());
        if (d) {
            while (struct dirent* e = readdir(d)) {
                if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
                // The root already ends in a slash: "/" gives "/usr", while "/home" gives
                // "/home/ann". The same case is handled for childPath below.
                std::string child = (path == "/" ? path : path + "/") + e->d_name;
                struct stat st {};
                if (!IsFolder(child, &st) || MarkedReadOnly(st)) continue;
                // Looking one level ahead decides whether the child gets an expand mark, without
                // listing its own children yet.
                kept.emplace_back(QFile::decodeName(e->d_name), HasSubfolder(child));
            }
            closedir(d);
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            return QString::localeAwareCompare(a.first, b.first) < 0;
        });
        const QString base = item->data(0, kPathRole).toString();
        for (const auto& [name, expandable] : kept) {
            QString childPath = base == QLatin1String("/") ? base + name : base + QLatin1Char('/') + name;
            item->addChild(NewItem(name, childPath, expandable, QIcon::Normal));
        }
        // HasSubfolder also counts folders that MarkedReadOnly leaves out, so a folder can carry
        // an expand mark and still list nothing. The mark is taken away here.
        if (kept.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        // A folder that could not be read is dimmed.
        if (!d) item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        QApplication::restoreOverrideCursor();
    }

    void Selected(QTreeWidgetItem* item) {
        QString path = item ? item->data(0, kPathRole).toString() : QString();
        // The full path is kept apart from the label, whose text may have its middle cut out and
        // could not be used as a path.
        kept_ = path;
        QFontMetrics metrics(pathText_->font());
        pathText_->setText(metrics.elidedText(path, Qt::ElideMiddle, pathText_->width()));
        ok_->setEnabled(!path.isEmpty());
        // A folder without an expand mark has nothing to list, so selecting it costs no directory
        // read.
        if (item && item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) ListOnce(item);
    }

    // The exact pass runs first over all children, so where "Docs" and "docs" stand side by side
    // the name asked for wins, whatever their order.
    QTreeWidgetItem* ChildNamed(QTreeWidgetItem* parent, const QString& name) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == name) return parent->child(i);
        // Names from other systems may differ by case.
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) return parent->child(i);
        return nullptr;
    }

    void Choose(QTreeWidgetItem* item) {
        tree_->scrollToItem(item);
        tree_->setCurrentItem(item);
    }

    // Selects the deepest listed folder of an existing path: the top item's
    // child that holds it, then each of its names in turn.
    void SelectPath(const char* text) {
        std::string path = text;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return;
        QString wanted = QFile::decodeName(path.c_str());
        QTreeWidgetItem* top = tree_->topLevelItem(0);
        QTreeWidgetItem* from = nullptr;
        QString base;
        for (int i = 0; top && i < top->childCount(); ++i) {
            QString p = top->child(i)->data(0, kPathRole).toString();
            // The added slash stops a false match on part of a name: "/home/ann" holds
            // "/home/ann/work" but not "/home/anna".
            bool holds = p == QLatin1String("/") || wanted == p || wanted.startsWith(p + QLatin1Char('/'));
            // The longest holder wins. With the home folder "/home/ann", the path "/home/ann/work"
            // starts from home rather than "/", leaving only "work" to walk.
            if (holds && (!from || p.size() > base.size())) {
                from = top->child(i);
                base = p;
            }
        }
        if (!from) return;
        Choose(from);
        QStringList names = wanted.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QTreeWidgetItem* at = from;
        for (const QString& name : names) {
            // The children must be there before ChildNamed can search them.
            ListOnce(at);
            at->setExpanded(true);
            QTreeWidgetItem* next = ChildNamed(at, name);
            // The walk stops at the last folder found, which stays selected. This happens for a
            // folder the tree leaves out, and for a path to a file, which ends at its parent.
            if (!next) break;
            Choose(next);
            at = next;
        }
    }

    void Warn(unsigned id) {
        QMessageBox::warning(this, windowTitle(), ResourceText(record_->resourceModule, id));
    }

    bool Writable(const std::string& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return false;
        if (!S_ISDIR(st.st_mode)) {
            // Opening for writing without O_CREAT or O_TRUNC tests access and leaves the contents
            // alone.
            int fd = ::open(path.c_str(), O_WRONLY);
            if (fd >= 0) ::close(fd);
            return fd >= 0;
        }
        // A new file of a unique name, gone again at once.
        std::string probe = path + "/ecsXXXXXX";
        // mkstemp writes the unique name over the six X's in the string itself, so probe names the
        // real file for unlink. Really making a file also notices a read-only mount, which mode
        // bits do not show.
        int fd = mkstemp(probe.data());
        if (fd < 0) return false;
        unlink(probe.c_str());
        ::close(fd);
        return true;
    }

    // The warnings and a "no" to the question return with the dialog still open, so the user can
    // choose again; Fail and success close it. The must-exist bit is tested before the create bit
    // and wins if both are set. With neither, a missing folder's path is returned as it is.
    void Accept() {
        std::string path = Bytes(kept_);
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        if (path.empty()) return;
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) {
            if ((record_->flags & kSelDirWritable) && !Writable(path)) {
                Warn(kSelDirNotWritableText);
                return;
            }
        } else if (record_->flags & kSelDirMustExist) {
            Warn(kSelDirMissingText);
            return;
        } else if (record_->flags & kSelDirCreate) {
            if (record_->flags & kSelDirAskCreate) {
                QString title = record_->title ? QString::fromUtf8(record_->title) : windowTitle();
                if (QMessageBox::question(this, title,
                                          ResourceText(record_->resourceModule, kSelDirCreateText)) !=
                    QMessageBox::Yes)
                    return;
            }
            // mkdir makes only the last folder of the path, so its parent must exist; the
            // process's umask trims the 0777.
            if (mkdir(path.c_str(), 0777) != 0) {
                Fail();
                return;
            }
        }
        // The closing zero needs a byte too: "/home/ann" has 9 bytes, so a size of 10 fits and 9
        // fails. Testing for size <= 0 first keeps a negative size from becoming huge in the cast.
        if (record_->size <= 0 || path.size() >= static_cast<std::size_t>(record_->size)) {
            Fail();
            return;
        }
        std::memcpy(record_->path, path.c_str(), path.size() + 1);
        done(1);
    }

    void Fail() {
        errno = EINVAL;
        done(0);
    }

    // The record's help page: its folder's page of the topic (or its first
    // page), or the page it names.
    void ShowHelp() {
        if (!record_->helpFile || !*record_->helpFile) return;
        QString help = QString::fromUtf8(record_->helpFile);
        QString page = help;
        if (QFileInfo(help).isDir()) {
            // For a folder "/help" and topic 12 this looks for "/help/12.html", then
            // "/help/index.html". If neither exists, nothing is opened.
            page = help + QStringLiteral("/%1.html").arg(record_->helpContext);
            if (!QFileInfo::exists(page)) page = help + QStringLiteral("/index.html");
        }
        if (QFileInfo::exists(page)) QDesktopServices::openUrl(QUrl::fromLocalFile(page));
    }

    // Owned by the caller and not copied: it is read until the dialog closes, and its path buffer
    // is written only on success.
    DirectoryDialogRecord* record_;
    QTreeWidget* tree_ = nullptr;
    QLabel* pathText_ = nullptr;
    QPushButton* ok_ = nullptr;
    QFileIconProvider icons_;
    QString kept_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetDirectoryName(DirectoryDialogRecord* record) {
    // Accept copies into this buffer without a null test of its own, so a null path is refused
    // here.
    if (!record || !record->path) return -1;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString platform = QGuiApplication::platformName();
    // Widgets need a QApplication, not merely a core or GUI one, and these two platforms put no
    // window before a user, so exec() would wait for an answer that cannot come.
    if (!app || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return -1;
    // The cast from void* checks nothing, so owner must have been stored as a QWidget pointer; the
    // icon likewise as a QIcon pointer.
    FolderDialog dialog(record, static_cast<QWidget*>(record->owner));
    return dialog.exec();
}
