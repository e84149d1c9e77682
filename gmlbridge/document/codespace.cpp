// The codespace texts of the workspace document: units, pen and brush
// patterns, filter operators and coordinate systems named as "orvane:", a
// keyword, a blank and a value.
#include <cstdio>

#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/document/ovwdocument.h"

namespace {

// The names of the length units, by unit code.
struct LengthName {
    std::int16_t code;
    const char* name;
};
constexpr LengthName kLengthNames[] = {
    {0, "mi"},    {1, "km"},   {2, "in"},  {3, "ft"},  {4, "yd"},    {5, "mm"},
    {6, "cm"},    {7, "m"},    {8, "sft"}, {9, "nmi"}, {10, "twip"}, {11, "pt"},
    {12, "pica"}, {13, "deg"}, {30, "li"}, {31, "ch"}, {32, "rd"},
};

constexpr const char* kOperatorNames[] = {
    "eq",         "neq",
    "lt",         "gt",
    "lteq",       "gteq",
    "in",         "not_in",
    "between",    "not_between",
    "like",       "not_like",
    "intersects", "mbr_intersects",
    "contains",   "contains_centroid",
    "and",        "or",
};

UtilString Decimal(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    return text;
}

}  // namespace

CodespaceFactory::CodespaceFactory(const char* prefix) : prefix_(prefix ? prefix : "") {}

CodespaceFactory::~CodespaceFactory() = default;

UtilString CodespaceFactory::PixelUnit() const {
    return "orvane:imagesize pixel";
}

UtilString CodespaceFactory::AngleUnit(int angleUnit) const {
    if (angleUnit == 0) return "orvane:angle deg";
    if (angleUnit == 1) return "orvane:angle rad";
    throw kBadAngleUnit;
}

UtilString CodespaceFactory::LengthUnit(std::int16_t unitCode) const {
    // An area unit, or a code the units table does not hold, is no length.
    if (CoordUnitKind(unitCode) != 1) throw kNotLinearUnit;
    for (const LengthName& n : kLengthNames)
        if (n.code == unitCode) return prefix_ + "length " + n.name;
    throw kNotLinearUnit;
}

UtilString CodespaceFactory::PenCode(std::int32_t pattern) const {
    return prefix_ + "pen " + Decimal(pattern);
}

UtilString CodespaceFactory::BrushCode(std::int32_t pattern) const {
    return prefix_ + "brush " + Decimal(pattern);
}

UtilString CodespaceFactory::FilterOperator(FilterOperatorCode operatorCode) const {
    constexpr std::int32_t count = sizeof kOperatorNames / sizeof kOperatorNames[0];
    if (operatorCode < 0 || operatorCode >= count) throw kBadOperator;
    return prefix_ + "op " + kOperatorNames[operatorCode];
}

UtilString CodespaceFactory::CoordSysCode(const char* coordSysClause) const {
    return prefix_ + "coordsys" + " " + (coordSysClause ? coordSysClause : "");
}
