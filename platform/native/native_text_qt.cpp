// Text between the program's bytes and the toolkit, through the program's
// own conversions (its host).
#include "platform/native/native_text_qt.h"

#include <cstring>

#include "platform/native/native_module.h"
#include "platform/native/native_text.h"

// Turns text between program bytes and QString by way of UTF-8, leaving the character-set work to
// the host that pwl_native_host() returns. The byte functions hand their arguments to that host
// unchanged. The QString functions sit on top of them and pass explicit lengths instead of relying
// on a closing zero.
std::string pwl_native_text_to_utf8(const char* text, int length) {
    return pwl_native_host()->text_to_utf8(text, length);
}

std::string pwl_native_text_from_utf8(const char* utf8, int length) {
    return pwl_native_host()->text_from_utf8(utf8, length);
}

std::string pwl_native_text_from_utf8_quiet(const char* utf8, int length, int* replaced) {
    return pwl_native_host()->text_from_utf8_quiet(utf8, length, replaced);
}

void pwl_native_text_loss(int replaced) {
    pwl_native_host()->text_loss(replaced);
}

QString pwl_qt_text(const char* text, qsizetype length) {
    if (!text) return QString();
    // A negative length means up to the closing zero, so -1 with "abc" becomes 3.
    if (length < 0) length = static_cast<qsizetype>(std::strlen(text));
    const std::string utf8 = pwl_native_text_to_utf8(text, static_cast<int>(length));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string pwl_qt_bytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return pwl_native_text_from_utf8(utf8.constData(), static_cast<int>(utf8.size()));
}

std::string pwl_qt_bytes_quiet(const QString& text, int* replaced) {
    const QByteArray utf8 = text.toUtf8();
    return pwl_native_text_from_utf8_quiet(utf8.constData(), static_cast<int>(utf8.size()), replaced);
}
