// The numeric parameter list: its grammar and parser, the list and clause
// texts, and srsName texts.
#include "gmlbridge/coordsys/paramlist.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/coordsys/gmlregistry.h"
#include "res/lexids.h"

namespace {

// Thrown when a list ends before its grammar does.
enum ListEnded { kListEnded = 1 };

// Codes and counts are truncated toward zero and taken as 16-bit numbers;
// a value beyond every code reads as one no table holds.
std::int32_t Code16(double v) {
    // The range is tested before the cast because converting a double outside the integer's range
    // is undefined. Then only the low 16 bits count: 104.9 gives 104, and 70000 gives 4464.
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) return SHRT_MAX;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(std::trunc(v)));
}

// A custom datum takes its further values from the same cursor, so the caller goes on reading
// right after them. Both failures are thrown, which spares the caller a check; an unknown code
// logs error 303 first.
void FillDatum(CoordSysNumericCursor* cursor, const double* values, int count, CoordSysParamBlock* block,
               std::int32_t datum) {
    if (datum == 999 || datum == 9999) {
        if (!CoordSysParseCustomDatum(cursor, values, count, block)) throw kListEnded;
    } else if ((datum >= 0 && datum <= 152) || (datum >= 1000 && datum <= 1016)) {
        DatumLookup(datum, &block->datum);
    } else {
        UtilFormatError(303, kLexListDatumInvalid, "%d", datum);
        throw kListEnded;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* SkipBlanks(const char* p) {
    while (*p && IsBlank(*p)) ++p;
    return p;
}

// A decimal code filling [p, end) but for surrounding blanks: digits only,
// 1 .. INT32_MAX; 0 for anything else.
std::int32_t StrictCode(const char* p, const char* end) {
    while (p < end && IsBlank(*p)) ++p;
    while (end > p && IsBlank(end[-1])) --end;
    if (p == end) return 0;
    // The limit is tested after each digit, so the 64-bit sum cannot overflow however many digits
    // follow. Leading zeros are accepted: "0027700" gives 27700.
    std::int64_t v = 0;
    for (const char* q = p; q < end; ++q) {
        if (*q < '0' || *q > '9') return 0;
        v = v * 10 + (*q - '0');
        if (v > INT32_MAX) return 0;
    }
    return static_cast<std::int32_t>(v);
}

bool StartsNoCase(const char* text, const char* prefix) {
    return UtilStrEqualNoCaseN(text, prefix, std::strlen(prefix));
}

// The code of an OGC URN of the EPSG: "urn:ogc:def:crs:EPSG:" then an
// optional version of digits and dots, ":" and the code.
std::int32_t UrnCode(const char* text, const char* end) {
    static constexpr char kUrn[] = "urn:ogc:def:crs:EPSG:";
    // The length test makes sure the whole prefix lies before the trimmed end, so the pointer
    // arithmetic below stays inside the text.
    if (static_cast<std::size_t>(end - text) < sizeof kUrn - 1 || !StartsNoCase(text, kUrn)) return 0;
    // The version: empty, or numbers joined by points ("6.6", "6.18.3").
    const char* p = text + sizeof kUrn - 1;
    const char* version = p;
    bool digitBefore = false;
    // A point is taken only between two digits, so "6.18.3" passes while ".6" and "6..3" stop the
    // loop. At most 17 characters are consumed; a longer version leaves the pointer short of its
    // colon and fails the next test.
    while (p < end && p - version <= 16) {
        if (*p >= '0' && *p <= '9') {
            digitBefore = true;
        } else if (*p == '.' && digitBefore && p + 1 < end && p[1] >= '0' && p[1] <= '9') {
            digitBefore = false;
        } else {
            break;
        }
        ++p;
    }
    // The colon is required even when the version is empty. With "EPSG::27700" it is met at once
    // and the code follows; with "EPSG:27700" the digits are read as a version, the text ends, and
    // the result is 0.
    if (p == end || *p != ':' || (p > version && !digitBefore)) return 0;
    return StrictCode(p + 1, end);
}

// Everything after the '#' must be the code: "#4326" gives 4326, "#4326a" gives 0.
std::int32_t GmlUrlCode(const char* text, const char* end) {
    static constexpr char kUrl[] = "http://www.opengis.net/gml/srs/epsg.xml#";
    if (static_cast<std::size_t>(end - text) < sizeof kUrl - 1 || !StartsNoCase(text, kUrl)) return 0;
    return StrictCode(text + sizeof kUrl - 1, end);
}

}  // namespace

double CoordSysNumericListNext(CoordSysNumericCursor* cursor, const double* values, int count) {
    // Throwing here lets the grammar below read value after value without testing each one. The
    // exception type is local to this source, so a caller elsewhere cannot catch it by name.
    if (cursor->next >= count) throw kListEnded;
    return values[cursor->next++];
}

bool CoordSysParseCustomDatum(CoordSysNumericCursor* cursor, const double* values, int count,
                              CoordSysParamBlock* block) {
    // Clearing comes first, so a failure leaves a cleared or partly filled datum in the block, not
    // the earlier one.
    DatumRecordClear(&block->datum);
    const std::int32_t ellipsoid = Code16(CoordSysNumericListNext(cursor, values, count));
    if (ellipsoid < 0 || ellipsoid > 52) {
        UtilFormatError(301, kLexListEllipsoidInvalid, "%d", ellipsoid);
        return false;
    }
    // The order of these pointers is the order of the values in the list; moving one would
    // silently assign the numbers to the wrong fields.
    double* fields[8] = {&block->datum.dX,    &block->datum.dY,           &block->datum.dZ,
                         &block->datum.rX,    &block->datum.rY,           &block->datum.rZ,
                         &block->datum.scale, &block->datum.primeMeridian};
    for (double* f : fields) *f = CoordSysNumericListNext(cursor, values, count);
    // The check against 0 to 52 above makes this narrowing lossless.
    block->datum.ellipsoid = static_cast<std::uint8_t>(ellipsoid);
    return true;
}

// Reads in a fixed order: type, datum, units, projection parameters, affine, bounds. Values left
// over are no error; the consumed count shows where the list ended. The type and the block may
// already be changed when false is returned.
bool CoordSysParseNumericList(const double* values, int count, std::int32_t* type, CoordSysParamBlock* block,
                              DRect* bounds, bool* hasBounds, int* consumed) {
    CoordSysNumericCursor cursor;
    bool withBounds = false;
    try {
        std::int32_t code = Code16(CoordSysNumericListNext(&cursor, values, count));
        CoordSysParamBlock::Clear(block);
        // The first value carries two flags on top of the type: 2000 for bounds and 1000 for an
        // affine. 3008 loses 2000, then 1000, and leaves type 8 with both. The 2000 test must come
        // first, or 2008 would be taken for an affine. 4008 ends as 1008 and fails with error 302.
        if (code >= 2000) {
            withBounds = true;
            code -= 2000;
        }
        const bool withAffine = code >= 1000;
        if (withAffine) code -= 1000;
        if (code < 0 || code > 31) {
            UtilFormatError(302, kLexListProjectionInvalid, "%d", code);
            return false;
        }
        *type = code;
        // Type 0 has no datum; only its units follow.
        if (code == 0) {
            const std::int32_t units = Code16(CoordSysNumericListNext(&cursor, values, count));
            CSysParamsSetNonEarth(block, 1, 1, static_cast<std::int16_t>(units), 1);
        } else if (code == 1) {
            const std::int32_t datum = Code16(CoordSysNumericListNext(&cursor, values, count));
            // The defaults go in before the datum, so that the datum from the list has the last
            // word. "1,104" is thus a complete list.
            CoordSysParamBlockDefault(block);
            FillDatum(&cursor, values, count, block, datum);
        } else {
            // In "8,104,7,-177,0,0.9996,500000,0" the type is 8, the datum 104 and the units 7,
            // which leaves five values for the parameters. With datum 999 or 9999 the nine custom
            // values stand between datum and units.
            const std::int32_t datum = Code16(CoordSysNumericListNext(&cursor, values, count));
            FillDatum(&cursor, values, count, block, datum);
            block->units = static_cast<std::int16_t>(Code16(CoordSysNumericListNext(&cursor, values, count)));
            const int n = ProjParamCount(code);
            for (int i = 0; i < n; ++i) block->params[i] = CoordSysNumericListNext(&cursor, values, count);
        }
        if (withAffine) {
            block->affineFlags |= 1;
            block->affineUnits =
                static_cast<std::int16_t>(Code16(CoordSysNumericListNext(&cursor, values, count)));
            for (double& c : block->affine) c = CoordSysNumericListNext(&cursor, values, count);
            // The inverse is worked out here, once, so coefficients that cannot be inverted are
            // refused with error 304 before any system is made from them.
            if (!AffineInvert(block->affine, block->affineInv)) {
                UtilErrorFromResource(4, 304, kLexListAffineSingular, "", "");
                return false;
            }
        }
        // The corners are read into a local, so a list that ends among them leaves the caller's
        // rectangle alone. They are read even when the caller wants no bounds, which keeps the
        // consumed count right.
        DRect b{0, 0, 0, 0};
        if (withBounds) {
            b.x1 = CoordSysNumericListNext(&cursor, values, count);
            b.y1 = CoordSysNumericListNext(&cursor, values, count);
            b.x2 = CoordSysNumericListNext(&cursor, values, count);
            b.y2 = CoordSysNumericListNext(&cursor, values, count);
        }
        if (bounds && withBounds) {
            DRectNormalize(&b);
            *bounds = b;
        }
    } catch (ListEnded) {
        // Every list that ends too soon arrives here, however deep the read was. Such an end logs
        // nothing itself.
        return false;
    }
    if (hasBounds) *hasBounds = withBounds;
    if (consumed) *consumed = cursor.next;
    return true;
}

CoordSys* CoordSysFromNumericList(const char* text, bool withBounds) {
    if (!text) return nullptr;
    double values[kCoordSysListMaxValues];
    int count = 0;
    const char* p = text;
    // Reading stops after the last value that fits the array; text beyond it is not looked at.
    while (*p && count < kCoordSysListMaxValues) {
        const char* end = std::strchr(p, ',');
        if (!end) end = p + std::strlen(p);
        const char* first = SkipBlanks(p);
        // An item with nothing but blanks is skipped and not read as zero: "8,,104" gives the two
        // values 8 and 104.
        if (first < end) {
            // Every item is one number, blanks around it allowed.
            char item[128];
            const std::size_t n = static_cast<std::size_t>(end - first);
            if (n >= sizeof item) return nullptr;
            std::memcpy(item, first, n);
            item[n] = 0;
            // Decimal numbers only (the C library would read hexadecimal and words too).
            if (std::strspn(item, "0123456789+-.eE \t\r\n") != n) return nullptr;
            double v = 0;
            const char* stop = nullptr;
            // The character test above still lets through texts such as "1 2" or "1e999". The
            // first is refused because something other than blanks follows the number, an infinite
            // result by the finite test.
            if (!UtilParseDoubleLocale(item, &v, &stop) || !std::isfinite(v) || *SkipBlanks(stop))
                return nullptr;
            values[count++] = v;
        }
        // Steps over a comma but stays on the terminator, so the loop ends there.
        p = *end ? end + 1 : end;
    }
    std::int32_t type = 0;
    CoordSysParamBlock block;
    DRect bounds{0, 0, 0, 0};
    bool hasBounds = false;
    if (!CoordSysParseNumericList(values, count, &type, &block, &bounds, &hasBounds, nullptr)) return nullptr;
    if (!withBounds) return CoordSysCreate(type, &block);
    // The defaults are needed only when the list brings no bounds; finding them builds a temporary
    // system of the same type and block.
    if (!hasBounds) CoordSysDefaultBoundsForType(type, &block, &bounds);
    return CoordSysCreateWithBounds(type, &block, &bounds);
}

CoordSys* CoordSysFromClauseText(const char* text, bool withBounds) {
    if (!text) return nullptr;
    static constexpr char kWord[] = "coordsys";
    const char* p = SkipBlanks(text);
    const char* end = p;
    while (*end && !IsBlank(*end)) ++end;
    if (static_cast<std::size_t>(end - p) != sizeof kWord - 1 ||
        !UtilStrEqualNoCaseN(p, kWord, sizeof kWord - 1))
        return nullptr;
    // The word must be followed by a blank, which is stepped over: "CoordSys 1,104" hands "1,104"
    // to the list parser. A bare word or a blank remainder gives null without reaching it.
    if (!*end) return nullptr;
    const char* rest = end + 1;
    if (!*SkipBlanks(rest)) return nullptr;
    return CoordSysFromNumericList(rest, withBounds);
}

CoordSys* ParseSrsName(const char* srsName, bool withBounds) {
    if (!srsName) return nullptr;
    const char* text = SkipBlanks(srsName);
    const char* end = text + std::strlen(text);
    while (end > text && IsBlank(end[-1])) --end;
    // The first token, up to the first colon after leading colons.
    const char* token = text;
    while (token < end && *token == ':') ++token;
    const char* colon = token;
    while (colon < end && *colon != ':') ++colon;
    // Null when there is no colon after the token or nothing before it. Leading colons do not
    // count, so ":EPSG:27700" reads like "EPSG:27700".
    if (colon == token || colon == end) return nullptr;
    const std::size_t length = static_cast<std::size_t>(colon - token);
    auto tokenIs = [&](const char* word) {
        return length == std::strlen(word) && UtilStrEqualNoCaseN(token, word, length);
    };
    // Blanks after the clause read as blanks around its last number.
    if (tokenIs("orvane")) return CoordSysFromClauseText(colon + 1, withBounds);
    // The code readers return 0 for anything malformed, and the registry lookup turns a code below
    // 1 into null, so no separate error path is needed here or in the branches below.
    if (tokenIs("EPSG")) return CoordSysFromEpsg(StrictCode(colon + 1, end), withBounds);
    if (tokenIs("SRID")) return CoordSysFromSrid(StrictCode(colon + 1, end), withBounds);
    // The URN and URL readers get the text from the token on, not from behind the colon, because
    // they match their whole prefix themselves.
    if (tokenIs("urn")) return CoordSysFromEpsg(UrnCode(token, end), withBounds);
    if (tokenIs("http")) return CoordSysFromEpsg(GmlUrlCode(token, end), withBounds);
    return nullptr;
}
