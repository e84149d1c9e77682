#pragma once
// Address matching: the name of a street or place through the search
// column's index, house numbers through the range columns (or the crossing
// of two streets), and the choice among candidates by refining regions. Each
// stage adds a part to the result code.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"
#include "geometry/styles.h"
#include "tables/indexkey.h"
#include "tables/indexref.h"

struct TableRec;
struct BaseTableRec;
struct MapObject;
struct PwlWindow;

struct AddrCandidate {
    DPoint point;  // longitude, latitude
    DatumRec datum;
    std::int32_t row;  // in the search table
    std::int32_t score;
    std::string text;
};

enum : std::uint8_t { kAddrAutomatic = 1, kAddrInteractive = 2 };

struct GeocodeOptions {
    std::int16_t runFlag = 0;
    DPoint point{};
    DatumRec datum{};
    std::uint16_t mode = 0;  // 1 Geocode, 0 Find
    std::uint8_t interaction = kAddrAutomatic;
    std::int16_t showDialog = 0;
    TableRec* refineTable = nullptr;
    std::int32_t refineColumn = -1;
    TableRec* geocodeTable = nullptr;
    std::int32_t addressColumn = -1, refineTextColumn = -1;
    SymbolStyle symbol{};
    TableRec* searchTable = nullptr;
    std::int32_t searchColumn = -1;
    IndexRef indexRef{};
    IndexKey indexKey{};
    std::int16_t numberGiven = 0;
    std::int32_t houseNumber = 0;
    char address[256] = "";
    char secondStreet[128] = "";
    char refineText[256] = "";
    std::uint16_t hasRanges = 0;
    int rangeColumns[4] = {-1, -1, -1, -1};
    std::vector<std::int32_t> firstRows, secondRows;
    std::vector<std::int32_t> rangeSet;  // the numbers met (ends of ranges)
    std::vector<AddrCandidate> candidates;
    std::int32_t stage = 1;
    std::uint8_t intersection = 0;
    std::int16_t abbrevLoaded = 0;
    std::int16_t abbrs = 0, abbreviated = 0, closestObj = 0, closestAddr = 0, otherBdy = 0, skipFailed = 0;
    std::int32_t resultColumn = -1, extraColumn = -1;
    std::int32_t resultCode = 0;
    std::int32_t namePart = 0, numberPart = 0, refinePart = 0, userPart = 0;
    std::int16_t distinctSteps = 0;
    std::uint32_t matchedRow = 0;
    std::int32_t matched = 0, notMatched = 0, skipped = 0;
    char addressEntered[256] = "";
    std::uint8_t statementMode = 0;
    std::int16_t interactiveFallback = 0;
    std::uint32_t currentRow = 0;
    std::int16_t firstRow = 0;
    DRect bounds{};
    std::int16_t insetPercent = 0, offset = 0;
    std::uint16_t offsetUnits = 7;
    std::int16_t insetAsDistance = 0, insetDistance = 0;
    std::uint16_t insetUnits = 7;
    // Find: the window that asked (null for none) and whether the found
    // place is marked in it.
    PwlWindow* window = nullptr;
    std::int16_t markInWindow = 0;
};

// Splits a house number off the text in place (before the street, or after
// it when `after`); 1 and the number when one was split off.
Flag16 AddrSplitNumber(char* text, std::int32_t* number, int after);
// Splits "first && second" into the address and the second street.
Flag16 AddrSplitIntersection(GeocodeOptions* options);
int AddrRangeSide(std::int32_t n, std::int32_t f1, std::int32_t t1, std::int32_t f2, std::int32_t t2);
int AddrRangePercent(int side, std::int32_t n, const std::int32_t range[4], int insetPercent);
std::int32_t AddrRangeDistance(std::int32_t n, const std::int32_t range[4]);
// The point of a number on a street object (internal units of cs).
Flag16 AddrPointOnStreet(const MapObject* object, const CoordSysRec* cs, std::int32_t n,
                         const std::int32_t range[4], IntPoint* point, int insetPercent, int offset,
                         int offsetUnits);
// Recognises the four range columns of the search table.
void AddrDecideRanges(GeocodeOptions* options);
// Opens the search column's index (and the search table); 0 after a report.
Flag16 AddrMatchBegin(GeocodeOptions* options);
void AddrMatchEnd(GeocodeOptions* options);
// Runs the stages from the current one; the result code is kept in options.
Flag16 AddrMatch(GeocodeOptions* options);
void AddrMatchReset(GeocodeOptions* options);
// Section 6 of the preferences: inset, offset and units into the options.
void AddrPrefsLoad(GeocodeOptions* options);
// Bytes of a preferences section for the address engine; section 6 holds the
// geocoding ones, its first 16-bit flag saying that house numbers follow
// the street name.
void AddrPrefsGet(void* buffer, int section, int offset, int length);
// -1, 0 or 1 as a's distance score is below, equal to or above b's: the
// order of the candidates a sorted insertion keeps.
int AddrCandidateCompare(const AddrCandidate& a, const AddrCandidate& b);
// The decimal number in the first n characters of a text (at most 255 are
// read); 0 when they hold none.
std::int32_t StrToLongBounded(const char* text, int n);
