#pragma once
// What Print statements wrote while CapturePrinted is the print output, a
// line each.
#include <string>

inline std::string gPrinted;

inline void CapturePrinted(const char* text) {
    gPrinted += text;
    gPrinted += "\n";
}
