// The script open-file dialog over Qt's file dialog, in the program's
// process: the filter's separators become the list's ends before the dialog,
// and the ends of a multiple choice become separators after it.
#include "helpers/previewdlg/previewdlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QWidget>
#include <cstring>
#include <string>
#include <vector>

namespace {

// WindowsLatin1 is Latin-1 but for 0x80 to 0x9f.
constexpr char16_t kPreviewHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString FromSystem(const char* text) {
    QString out;
    for (const char* p = text; p && *p; ++p) {
        auto b = static_cast<unsigned char>(*p);
        out += b >= 0x80 && b < 0xa0 ? QChar(kPreviewHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

// False when a character has no byte in the system set.
bool ToSystem(const QString& text, std::string* out) {
    out->clear();
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xa0 && u <= 0xff)) {
            out->push_back(static_cast<char>(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kPreviewHigh[i] == u && u != 0xFFFD) found = i;
        if (found < 0) return false;
        out->push_back(static_cast<char>(0x80 + found));
    }
    return true;
}

// "*.tab" matches "*.TAB" too: each letter becomes a class of both cases.
QString BothCases(const QString& pattern) {
    if (pattern == QLatin1String("*.*")) return QStringLiteral("*");
    QString q;
    for (QChar ch : pattern)
        q += ch.isLetter() ? QStringLiteral("[%1%2]").arg(ch.toLower()).arg(ch.toUpper()) : QString(ch);
    return q;
}

// The filter list as the system dialog takes it: pairs of texts (name,
// patterns separated by ';'), ended by an empty text.
QStringList Filters(const char* list) {
    QStringList filters;
    for (const char* f = list; f && *f;) {
        QString name = FromSystem(f);
        f += std::strlen(f) + 1;
        QStringList patterns = FromSystem(f).split(';', Qt::SkipEmptyParts);
        if (*f) f += std::strlen(f) + 1;
        QStringList any;
        for (const QString& p : patterns) any << BothCases(p.trimmed());
        filters << QStringLiteral("%1 (%2)").arg(name, any.join(' '));
    }
    return filters;
}

// The room of a text buffer of the program: what it held, and never more
// than the record says.
std::size_t Room(const char* buffer, std::int32_t size) {
    if (!buffer || size <= 0) return 0;
    std::size_t held = std::strlen(buffer) + 1;
    return held < static_cast<std::size_t>(size) ? held : static_cast<std::size_t>(size);
}

// Writes `bytes` (which carry their own ends) into a buffer of `room`,
// zero-filled after them; false when they do not fit.
bool Store(char* buffer, std::size_t room, const std::string& bytes) {
    if (bytes.size() > room) return false;
    std::memcpy(buffer, bytes.data(), bytes.size());
    std::memset(buffer + bytes.size(), 0, room - bytes.size());
    return true;
}

std::string TrimmedEnd(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t GetOpenFileNameKS(OPENFILENAMEA* ofn,
                                                                                 const char* separator) {
    if (!ofn || !separator) return 0;
    const char sep = separator[0];
    // Nobody can choose without a display: as if cancelled.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString platform = QGuiApplication::platformName();
    if (!app || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return 0;
    if (ofn->lpstrFilter && sep)
        for (char* p = ofn->lpstrFilter; *p; ++p)
            if (*p == sep) *p = '\0';
    const std::size_t room = Room(ofn->lpstrFile, ofn->nMaxFile);
    if (room == 0) return 0;

    QFileDialog dlg(ofn->hwndOwner ? QApplication::activeWindow() : nullptr);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    const bool several = (ofn->Flags & kOfnAllowMultiSelect) != 0;
    dlg.setFileMode(several                            ? QFileDialog::ExistingFiles
                    : (ofn->Flags & kOfnFileMustExist) ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    QStringList filters = Filters(ofn->lpstrFilter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        dlg.setOption(QFileDialog::HideNameFilterDetails);
        if (ofn->nFilterIndex > 0 && ofn->nFilterIndex <= filters.size())
            dlg.selectNameFilter(filters[ofn->nFilterIndex - 1]);
    }
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) dlg.setDirectory(FromSystem(ofn->lpstrInitialDir));
    if (ofn->lpstrTitle && *ofn->lpstrTitle) dlg.setWindowTitle(FromSystem(ofn->lpstrTitle));
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt) dlg.setDefaultSuffix(FromSystem(ofn->lpstrDefExt));
    std::string initial = TrimmedEnd(ofn->lpstrFile);
    if (!initial.empty()) dlg.selectFile(FromSystem(initial.c_str()));
    if (dlg.exec() != QDialog::Accepted) return 0;
    QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return 0;

    // One file: its path. Several: the folder, then each name, each ended.
    std::string list, first, name;
    if (files.size() == 1) {
        if (!ToSystem(files.first(), &first)) return 0;
        list = first + '\0';
        std::size_t slash = first.rfind('/');
        ofn->nFileOffset = static_cast<std::int16_t>(slash == std::string::npos ? 0 : slash + 1);
        name = first.substr(static_cast<std::size_t>(ofn->nFileOffset));
    } else {
        std::string folder;
        if (!ToSystem(QFileInfo(files.first()).absolutePath(), &folder)) return 0;
        list = folder + '\0';
        ofn->nFileOffset = static_cast<std::int16_t>(folder.size() + 1);
        for (const QString& f : files) {
            std::string n;
            if (!ToSystem(QFileInfo(f).fileName(), &n)) return 0;
            if (name.empty()) name = n;
            list += n + '\0';
        }
    }
    list += '\0';
    std::size_t dot = name.rfind('.');
    ofn->nFileExtension = static_cast<std::int16_t>(
        dot == std::string::npos ? 0 : ofn->nFileOffset + static_cast<long>(dot) + 1);
    ofn->nFilterIndex = static_cast<std::int32_t>(filters.indexOf(dlg.selectedNameFilter()) + 1);
    if (!Store(ofn->lpstrFile, room, list)) return 0;
    if (std::size_t titleRoom = Room(ofn->lpstrFileTitle, ofn->nMaxFileTitle))
        Store(ofn->lpstrFileTitle, titleRoom, name.substr(0, titleRoom - 1) + '\0');

    // The ends of the list that more text follows become the separator.
    for (std::size_t i = 0; i + 1 < room; ++i) {
        if (ofn->lpstrFile[i] != '\0') continue;
        if (ofn->lpstrFile[i + 1] == '\0') break;
        ofn->lpstrFile[i] = sep;
    }
    return 1;
}
