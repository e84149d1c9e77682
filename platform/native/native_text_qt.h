#pragma once
// The toolkit's side of the text pair (native_text.h): QString in and out.
#include <QString>
#include <string>

// Program bytes (system character set) as a toolkit string.
QString pwl_qt_text(const char* text, qsizetype length = -1);
// A toolkit string as program bytes; what the set cannot hold is replaced and reported.
std::string pwl_qt_bytes(const QString& text);
// As pwl_qt_bytes without the report; *replaced counts the replaced characters.
std::string pwl_qt_bytes_quiet(const QString& text, int* replaced);
