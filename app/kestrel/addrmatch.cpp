// The stages of an address match and the positions of house numbers.
#include "kestrel/addrmatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "coordsys/measure.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/collate.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/namescore.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "kestrel/addrabbrev.h"
#include "kestrel/expr.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Turns an address into a map point in three steps: find the street rows through the column's
// index, work out points from house number ranges or from the crossing of two streets, then narrow
// the points by the region they lie in. The options record carries all the state between steps,
// and AddrMatch resumes at its stage number, so a failed step can be run again without the earlier
// ones. AddrMatchBegin must succeed first, AddrMatchReset prepares for another address, and
// AddrMatchEnd gives back the tables and the index. The result code is the sum of one part per
// step, negative on failure.
constexpr std::int32_t kAddrFarScore = 2147483647;

// Null for a table without a map part. Callers have to test for it before converting a point.
const CoordSysRec* AddrTableCoordSys(TableRec* t) {
    BaseTableRec* b = t ? BaseTableOf(t) : nullptr;
    return b && b->mapPart.storageKind ? &b->mapPart.coordsys : nullptr;
}

void AddrTrim(char* s) {
    StrTrimRight(s);
    std::size_t lead = 0;
    while (s[lead] == ' ' || s[lead] == '\t') ++lead;
    if (lead) std::memmove(s, s + lead, std::strlen(s + lead) + 1);
}

// Only a person finding one address is told what the match took instead;
// a geocoding run and the Find statement go on quietly.
void AddrWarnInFind(const GeocodeOptions* o, MessageId message) {
    if (o->mode == 0 && o->interaction == kAddrInteractive) ShowWarningBox(LoadResString(message));
}

bool AddrBlank(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t') return false;
    return true;
}

// The search column's text of a row of the search table.
bool AddrStreetText(GeocodeOptions* o, std::int32_t row, char* buffer, std::size_t size) {
    // Emptied first, so that a failed fetch leaves a valid empty string.
    buffer[0] = 0;
    std::int16_t end = 0;
    if (!FetchRow(o->searchTable, kFetchRow, row, nullptr, nullptr, &end) || end) return false;
    if (!QueryColumnText(&TableColumns(o->searchTable)[o->searchColumn], buffer, size)) return false;
    StrTrimRight(buffer);
    return true;
}

bool AddrMakeKey(GeocodeOptions* o, const char* name) {
    QueryColumn* c = &TableColumns(o->searchTable)[o->searchColumn];
    ValueCell cell{};
    // A name that cannot be parsed as the column's type is simply not in the index, so the error
    // is cleared and the caller goes on as for a name not found.
    if (!ParseValue(name, c->type, 255, c->decimals, 1, &cell)) {
        ErrClear();
        return false;
    }
    std::uint16_t sortCheck = o->indexRef.openFile ? IndexFileSortCrc(o->indexRef.openFile) : 0;
    bool ok = MakeFieldKey(&cell, &o->indexKey, c->decimals, sortCheck) != 0;
    FreeValue(&cell);
    return ok;
}

// The name stage for one name: 1 and its rows when it is in the index.
bool AddrSeekName(GeocodeOptions* o, const char* name, std::vector<std::int32_t>* rows, bool probe) {
    IndexKey found{};
    IndexRefMakeKey(&o->indexRef, &found);
    bool ok = AddrMakeKey(o, name) && IndexRefSeek(&o->indexRef, kSeekFind, &o->indexKey, &found);
    if (ok && !probe && rows) {
        rows->clear();
        rows->push_back(found.row);
        while (IndexRefSeek(&o->indexRef, kSeekNextEqual, &o->indexKey, &found)) rows->push_back(found.row);
    }
    IndexKeyClear(&found);
    return ok;
}

// Scores the names around where the seek stopped; the best row when one
// scores above 84.
bool AddrClosestName(GeocodeOptions* o, const char* name, std::vector<std::int32_t>* rows) {
    const int back = o->distinctSteps ? kSeekPrevDistinct : kSeekPrev;
    IndexKey k{};
    IndexRefMakeKey(&o->indexRef, &k);
    int stepped = 0;
    for (int i = 0; i < 5; ++i)
        if (IndexRefSeek(&o->indexRef, back, nullptr, &k)) ++stepped;
    if (!stepped) IndexRefSeek(&o->indexRef, kSeekRewind, nullptr, nullptr);
    int best = -1;
    std::int32_t bestRow = 0;
    char text[256];
    // Steps that could not be taken backwards are added to the forward reads: five steps back give
    // 8 reads, two give 11, and none gives 13 from the start of the index.
    for (int i = 0; i < 8 + (5 - stepped) && IndexRefSeek(&o->indexRef, kSeekNext, nullptr, &k); ++i) {
        if (k.row <= 0 || !AddrStreetText(o, k.row, text, sizeof text)) continue;
        int score = NamesMatchLoosely(text, name);
        // The strict comparison lets the earliest of equally good names win.
        if (score > best) {
            best = score;
            bestRow = k.row;
        }
    }
    IndexKeyClear(&k);
    if (best <= 84 || bestRow <= 0) return false;
    rows->assign(1, bestRow);
    return true;
}

// Tries the name as given, then normalised by the abbreviation table, then a loosely matching
// neighbour, and records which one worked as name part 1, 2 or 6. The work is done on a copy, so
// the address in the options stays as typed.
bool AddrFindStreet(GeocodeOptions* o, const char* given, std::vector<std::int32_t>* rows, bool probe) {
    char name[256];
    StrCopyBounded(name, given, sizeof name);
    if (AddrSeekName(o, name, rows, probe)) {
        o->namePart = 1;
        return true;
    }
    // AbbrevApply returns 0 when no entry applied, which saves a second seek for an unchanged
    // name.
    if (o->abbrs && o->abbrevLoaded && AbbrevApply(name, sizeof name) && AddrSeekName(o, name, rows, probe)) {
        o->abbreviated = 1;
        o->namePart = 2;
        return true;
    }
    // A probe asks whether the text is itself a name in the index, so a merely similar name must
    // not answer it.
    if (probe) return false;
    // The loose comparison takes the name as typed, not the normalised copy.
    if (o->closestObj && AddrClosestName(o, given, rows)) {
        o->namePart = 6;
        return true;
    }
    return false;
}

bool AddrFetchObject(GeocodeOptions* o, SearchCursor* cursor, std::int32_t row, MapObject* object) {
    std::int32_t objectRow = TableObjectRowOf(o->searchTable, row);
    return objectRow > 0 && SearchCursorFetch(cursor, objectRow, 1, object, nullptr) &&
           object->kind != kObjNone;
}

bool AddrReadRanges(GeocodeOptions* o, std::int32_t row, std::int32_t range[4]) {
    std::int16_t end = 0;
    if (!FetchRow(o->searchTable, kFetchRow, row, nullptr, nullptr, &end) || end) return false;
    for (int i = 0; i < 4; ++i) {
        double v = 0;
        if (!QueryColumnEvalDouble(&TableColumns(o->searchTable)[o->rangeColumns[i]], &v)) v = 0;
        // The limits are tested before the cast because converting a double outside the integer's
        // range is undefined. Fractions are cut off, and a value that cannot be read or used
        // counts as 0.
        range[i] = std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<std::int32_t>(v) : 0;
    }
    return true;
}

AddrCandidate AddrCandidateAt(GeocodeOptions* o, const IntPoint* p, std::int32_t row, std::int32_t score) {
    AddrCandidate c{};
    const CoordSysRec* cs = AddrTableCoordSys(o->searchTable);
    if (cs) CSysIntToGeo(p, &c.point, &c.datum, cs, 1);
    c.row = row;
    c.score = score;
    return c;
}

// Gives the inset as a percentage of the street's length. A distance of 20 on a street of length
// 400 becomes 5; on one of length 30 it would be 66 and is held at 50, so the insets from the two
// ends cannot pass each other. A street without a measurable length gets 0.
int AddrInsetFor(GeocodeOptions* o, const MapObject* object) {
    if (!o->insetAsDistance) return o->insetPercent;
    std::int16_t planar = 0;
    double length = ObjLineLength(object, AddrTableCoordSys(o->searchTable), o->insetUnits, 0, &planar);
    if (!(length > 0)) return 0;
    double p = o->insetDistance * 100.0 / length;
    return static_cast<int>(std::clamp(p, 0.0, 50.0));
}

// Sorts each street row into one of three cases: no range columns (the object's centroid), number
// inside a range (a point on the street), or number outside (kept by distance, or remembered as
// the nearest row). The number part says which outcome was reached: 0 exact, 10 to 40 for weaker
// ones, 60 when no object was found.
bool AddrFindNumber(GeocodeOptions* o, SearchCursor* cursor) {
    o->candidates.clear();
    o->rangeSet.clear();
    bool exact = false, sorted = false, noObject = false;
    std::int32_t nearestRow = 0, nearestDistance = kAddrFarScore;
    const CoordSysRec* cs = AddrTableCoordSys(o->searchTable);
    MapObject object;
    InitMapObject(&object, kObjNone);
    for (std::int32_t row : o->firstRows) {
        if (!o->hasRanges) {
            IntPoint p;
            if (AddrFetchObject(o, cursor, row, &object) && ObjGetCentroid(&object, &p))
                o->candidates.push_back(AddrCandidateAt(o, &p, row, 0));
            else
                noObject = true;
            ObjFreeData(&object);
            continue;
        }
        std::int32_t r[4];
        if (!AddrReadRanges(o, row, r)) continue;
        const std::int32_t n = o->houseNumber;
        auto inside = [n](std::int32_t a, std::int32_t b) {
            return n >= std::min(a, b) && n <= std::max(a, b);
        };
        const bool allZero = !r[0] && !r[1] && !r[2] && !r[3];
        if (o->numberGiven && (inside(r[0], r[1]) || inside(r[2], r[3]))) {
            // The number is within a range by size here, but the side is 0 when its parity does
            // not fit. For 12 in the range 11 to 19 the row is taken only as a weaker candidate
            // with score 1, placed at the object's centroid.
            int side = AddrRangeSide(n, r[0], r[1], r[2], r[3]);
            if (side) {
                // The first exact hit throws out the weaker candidates gathered so far. They are
                // kept when the closest address is allowed and a region was given, since the
                // region may still decide for one of them.
                if (!exact && !o->candidates.empty() && !(o->closestAddr && o->refineText[0]))
                    o->candidates.clear();
                exact = true;
            } else if (exact) {
                continue;
            }
            IntPoint p;
            if (!AddrFetchObject(o, cursor, row, &object)) {
                noObject = true;
                continue;
            }
            if (AddrPointOnStreet(&object, cs, n, r, &p, AddrInsetFor(o, &object), o->offset, o->offsetUnits))
                o->candidates.insert(o->candidates.begin(), AddrCandidateAt(o, &p, row, exact ? 0 : 1));
            ObjFreeData(&object);
            continue;
        }
        // With a region to check against, each row out of range becomes a candidate too, ordered
        // by how far its numbers are away. AddrRefine can then take the nearest one inside the
        // wanted region.
        if (o->closestAddr && o->refineText[0]) {
            IntPoint p;
            if (AddrFetchObject(o, cursor, row, &object) &&
                AddrPointOnStreet(&object, cs, n, r, &p, AddrInsetFor(o, &object), o->offset,
                                  o->offsetUnits)) {
                std::int32_t score =
                    allZero ? kAddrFarScore : AddrRangeDistance(n, r) + (o->numberGiven ? 1 : 0);
                AddrCandidate made = AddrCandidateAt(o, &p, row, score);
                // Inserting before the first score that is not lower keeps the list ascending,
                // which AddrRefine counts on when it takes the first match as the best.
                auto at = std::find_if(
                    o->candidates.begin(), o->candidates.end(),
                    [&made](const AddrCandidate& c) { return AddrCandidateCompare(c, made) >= 0; });
                o->candidates.insert(at, std::move(made));
                sorted = true;
            }
            ObjFreeData(&object);
        }
        if ((o->candidates.empty() || sorted) && (!allZero || o->candidates.empty())) {
            for (int i = 0; i < 4; ++i) o->rangeSet.push_back(r[i]);
            std::int32_t d = AddrRangeDistance(n, r);
            if (!nearestRow || d < nearestDistance) {
                nearestRow = row;
                nearestDistance = d;
            }
        }
    }
    if (!o->candidates.empty() && !sorted) {
        // A table without range columns also ends up with 10, as its candidates never set the
        // exact flag.
        o->numberPart = exact ? 0 : 10;
        return true;
    }
    if (o->hasRanges && nearestRow) {
        IntPoint p{};
        bool have = AddrFetchObject(o, cursor, nearestRow, &object) && ObjGetCentroid(&object, &p);
        ObjFreeData(&object);
        if (!o->numberGiven) {
            o->numberPart = 40;
        } else {
            // Compares with the span of all collected ranges together. For streets numbered 1 to
            // 99 and 201 to 299, house 150 lies in a gap and gives 20, while 350 lies beyond and
            // gives 30. The set cannot be empty here, because it is filled where nearestRow is
            // set.
            auto [lo, hi] = std::minmax_element(o->rangeSet.begin(), o->rangeSet.end());
            o->numberPart = o->houseNumber >= *lo && o->houseNumber <= *hi ? 20 : 30;
        }
        if (o->closestAddr) {
            if (sorted) {
                // Candidates ordered by distance are reported as 30 even when the number falls in
                // a gap between ranges.
                if (o->numberPart == 0 || o->numberPart == 20) o->numberPart = 30;
                return true;
            }
            if (have) {
                // The centroid of the nearest street serves as the point. Its score of -1 sets it
                // apart from a true hit, which has 0.
                o->candidates.push_back(AddrCandidateAt(o, &p, nearestRow, -1));
                AddrWarnInFind(o, kMsgGeoNearestUsed);
            }
            return have;
        }
        return false;
    }
    if (noObject) o->numberPart = 60;
    return false;
}

struct AddrSegments {
    std::vector<std::pair<IntPoint, IntPoint>> list;
};

Flag16 AddrCollectSegment(const IntPoint* a, const IntPoint* b, void* user) {
    static_cast<AddrSegments*>(user)->list.emplace_back(*a, *b);
    return 1;
}

// The first crossing of a segment of a with a segment of b, in segment order.
bool AddrFirstCrossing(const MapObject* a, const MapObject* b, IntPoint* out) {
    AddrSegments sa, sb;
    ObjForEachSegment(a, AddrCollectSegment, &sa);
    ObjForEachSegment(b, AddrCollectSegment, &sb);
    for (const auto& [p1, p2] : sa.list)
        for (const auto& [q1, q2] : sb.list) {
            const double rx = double(p2.x) - p1.x, ry = double(p2.y) - p1.y;
            const double sx = double(q2.x) - q1.x, sy = double(q2.y) - q1.y;
            const double den = rx * sy - ry * sx;
            // Parallel segments and segments of no length have a zero denominator and give no
            // crossing.
            if (den == 0) continue;
            const double qpx = double(q1.x) - p1.x, qpy = double(q1.y) - p1.y;
            const double t = (qpx * sy - qpy * sx) / den, u = (qpx * ry - qpy * rx) / den;
            // Both ends are included, so streets that merely meet at a node count as crossing.
            if (t < 0 || t > 1 || u < 0 || u > 1) continue;
            out->x = static_cast<std::int32_t>(std::llround(p1.x + t * rx));
            out->y = static_cast<std::int32_t>(std::llround(p1.y + t * ry));
            return true;
        }
    return false;
}

// Tests each row of the first street against each row of the second and keeps one candidate per
// distinct point. The candidate carries the first street's row, which therefore becomes the
// matched row. No crossing gives number part 50.
bool AddrFindIntersection(GeocodeOptions* o, SearchCursor* cursor) {
    o->candidates.clear();
    MapObject first, second;
    InitMapObject(&first, kObjNone);
    InitMapObject(&second, kObjNone);
    for (std::int32_t r1 : o->firstRows) {
        if (!AddrFetchObject(o, cursor, r1, &first)) continue;
        for (std::int32_t r2 : o->secondRows) {
            if (!AddrFetchObject(o, cursor, r2, &second)) continue;
            const IntRect& x = first.bounds;
            const IntRect& y = second.bounds;
            IntPoint p;
            // The bounds are compared first, touching edges included, to spare the segment test
            // for streets that lie apart.
            if (x.x1 <= y.x2 && y.x1 <= x.x2 && x.y1 <= y.y2 && y.y1 <= x.y2 &&
                AddrFirstCrossing(&first, &second, &p)) {
                AddrCandidate c = AddrCandidateAt(o, &p, r1, 0);
                // Several street pieces usually meet at one corner; without this test the same
                // crossing would be offered as a choice more than once.
                bool same = std::any_of(
                    o->candidates.begin(), o->candidates.end(),
                    [&](const AddrCandidate& e) { return e.point.x == c.point.x && e.point.y == c.point.y; });
                if (!same) o->candidates.push_back(c);
            }
            ObjFreeData(&second);
        }
        ObjFreeData(&first);
    }
    if (o->candidates.empty()) {
        o->numberPart = 50;
        return false;
    }
    o->numberPart = 0;
    return true;
}

void AddrTake(GeocodeOptions* o, const AddrCandidate& c) {
    o->point = c.point;
    o->datum = c.datum;
    o->matchedRow = static_cast<std::uint32_t>(c.row);
}

// Picks the final point from the candidates. Without a refining column a single candidate is taken
// directly; otherwise the regions under each point are read and their names compared with the
// wanted one. On failure the candidates stay in the options with a text each, ready to be chosen
// from.
bool AddrRefine(GeocodeOptions* o) {
    o->firstRows.clear();
    o->secondRows.clear();
    o->rangeSet.clear();
    bool matched = false, ambiguous = false;
    AddrCandidate match{};
    if (o->refineColumn < 0 || !o->refineTable) {
        if (o->candidates.size() <= 1) {
            if (o->candidates.empty()) return false;
            o->refinePart = 0;
            AddrTake(o, o->candidates.front());
            return true;
        }
        char text[256];
        for (AddrCandidate& c : o->candidates)
            if (AddrStreetText(o, c.row, text, sizeof text)) c.text = text;
    } else {
        const CoordSysRec* cs = AddrTableCoordSys(o->refineTable);
        std::vector<AddrCandidate> next;
        QueryColumn* column = &TableColumns(o->refineTable)[o->refineColumn];
        MapObject region;
        InitMapObject(&region, kObjNone);
        for (const AddrCandidate& c : o->candidates) {
            if (ambiguous || !cs) break;
            IntPoint p;
            CSysGeoToInt(&c.point, &c.datum, &p, cs, 1);
            // A rectangle without extent finds the regions around the point. ObjCoversPoint then
            // makes the exact test, since an object can have bounds that contain the point without
            // covering it.
            IntRect at{p.x, p.y, p.x, p.y};
            SearchCursor cursor{};
            bool inRegion = false;
            if (SearchCursorOpenRect(&cursor, o->refineTable, &at)) {
                std::int32_t row = 0;
                while (SearchCursorNext(&cursor, 1, &region, &row)) {
                    if (ObjCoversPoint(&p, &region)) {
                        std::int16_t end = 0;
                        char text[256] = "";
                        if (FetchRow(o->refineTable, kFetchRow, region.rowId ? region.rowId : row, nullptr,
                                     nullptr, &end))
                            QueryColumnText(column, text, sizeof text);
                        StrTrimRight(text);
                        // One copy is kept per region that covers the point, so a point in two
                        // overlapping regions appears twice, each time with that region's name.
                        AddrCandidate copy = c;
                        copy.text = text;
                        next.push_back(copy);
                        inRegion = true;
                        if (StrCompareMapped(text, o->refineText) == 0) {
                            if (!matched) {
                                matched = true;
                                match = copy;
                            } else if (c.score == 0) {
                                ambiguous = true;
                            }
                        }
                    }
                    ObjFreeData(&region);
                }
            }
            SearchCursorClose(&cursor);
            if (!inRegion) {
                AddrCandidate copy = c;
                copy.text = LoadResString(kStrGeoNoRegion);
                next.push_back(copy);
            }
        }
        o->candidates.swap(next);
    }
    if (matched) {
        // An ambiguous result still succeeds with the first match; the 500 in the refine part
        // records the doubt.
        o->refinePart = ambiguous ? 500 : 0;
        if (ambiguous) AddrWarnInFind(o, kMsgGeoAmbiguous);
        AddrTake(o, match);
        return true;
    }
    AddrTrim(o->refineText);
    const bool given = o->refineText[0] != 0;
    if (o->candidates.size() > 1) {
        // Several candidates leave the choice open: 200 when the wanted region matched none of
        // them, 400 when no region was named. The same two cases with at most one candidate give
        // 100 and 300 below.
        o->refinePart = given ? 200 : 400;
        return false;
    }
    o->refinePart = given ? 100 : 300;
    // At most one candidate is left at this point, so the last one is also the only one. It is
    // accepted although it lies outside the wanted region.
    if (o->otherBdy && !o->candidates.empty()) {
        AddrWarnInFind(o, kMsgGeoOutsideRefine);
        AddrTake(o, o->candidates.back());
        return true;
    }
    return false;
}

}  // namespace

// Takes the house number off one end of the address in place, the front when after is 0 and the
// back otherwise. Returns 0 with the text unchanged when there is no number to take.
Flag16 AddrSplitNumber(char* text, std::int32_t* number, int after) {
    if (!text) return 0;
    if (!after) {
        const char* p = text;
        while (*p == ' ' || *p == '\t') ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p) return 0;
        p = end;
        // Letters joined to the number and the second half of a number range are skipped: "12A
        // Main St" and "12-14 Main St" both give 12 and "Main St".
        if (std::isalpha(static_cast<unsigned char>(*p))) {
            while (*p && *p != ' ' && *p != '\t') ++p;
        } else {
            while (*p == ' ' || *p == '\t') ++p;
            if (*p == '-') {
                ++p;
                while (*p == ' ' || *p == '\t') ++p;
                while (*p && *p != ' ' && *p != '\t') ++p;
            }
        }
        while (*p == ' ' || *p == '\t') ++p;
        *number = static_cast<std::int32_t>(std::clamp(n, -2147483647L, 2147483647L));
        // When nothing follows the number the text is left alone, so "12" stays in place as the
        // street name.
        if (*p) std::memmove(text, p, std::strlen(p) + 1);
        return 1;
    }
    struct Word {
        std::size_t start, length;
    };
    std::vector<Word> words;
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length;) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '-') {
            // A hyphen is a word of its own, so "12-14" and "12 - 14" come out alike.
            words.push_back({i, 1});
            ++i;
        } else {
            std::size_t s = i;
            while (i < length && text[i] != ' ' && text[i] != '\t' && text[i] != '-') ++i;
            words.push_back({s, i - s});
        }
    }
    if (words.size() < 2) return 0;
    std::size_t which = words.size() - 1;
    // A hyphen before the last word means a number range, of which the first number counts. "Main
    // St 12-14" has five words, and the index goes from 4 to 2, the 12.
    if (text[words[which - 1].start] == '-' && words[which - 1].length == 1) {
        if (which < 2) return 0;
        which -= 2;
    }
    // Index 0 is refused because taking the first word would leave no street name.
    if (which == 0 || !std::isdigit(static_cast<unsigned char>(text[words[which].start]))) return 0;
    *number = StrToLongBounded(text + words[which].start, static_cast<int>(words[which].length));
    text[words[which].start] = 0;
    StrTrimRight(text);
    return 1;
}

Flag16 AddrSplitIntersection(GeocodeOptions* o) {
    char* first = std::strstr(o->address, "&&");
    if (!first) return 0;
    const char* last = first;
    // Looks for the last pair of ampersands; the first street ends at the first pair and the
    // second street starts behind the last. "A && B && C" gives A and C, and with "A &&& B" the
    // overlapping pair makes sure that no ampersand stays in front of B.
    for (const char* p = first; (p = std::strstr(p + 1, "&&"));) last = p;
    const char* second = last + 2;
    while (*second == ' ' || *second == '\t') ++second;
    StrCopyBounded(o->secondStreet, second, sizeof o->secondStreet);
    *first = 0;
    StrTrimRight(o->address);
    o->intersection = 1;
    return 1;
}

int AddrRangeSide(std::int32_t n, std::int32_t f1, std::int32_t t1, std::int32_t f2, std::int32_t t2) {
    auto fits = [n](std::int32_t a, std::int32_t b) {
        // The number must lie between the ends, in either direction, and share the parity of both.
        // House 12 fits 2 to 20 but not 1 to 19, and a range from an odd to an even number fits no
        // house. The second range is asked first and wins when both fit.
        return n >= std::min(a, b) && n <= std::max(a, b) && ((n ^ a) & 1) == 0 && ((n ^ b) & 1) == 0;
    };
    if (fits(f2, t2)) return 2;
    if (fits(f1, t1)) return 1;
    return 0;
}

// Gives the place along the street in percent, leaving p percent free at each end. For 100 to 200,
// house 125 and p = 10 it is 10 + 25*80/100 = 30; for 200 to 100 the same house gives 100 - 30 =
// 70. A range of one number gives the middle.
int AddrRangePercent(int side, std::int32_t n, const std::int32_t r[4], int p) {
    const std::int64_t f = side == 2 ? r[2] : r[0], t = side == 2 ? r[3] : r[1];
    const std::int64_t lo = std::min(f, t), span = t - f;
    if (span == 0) return 50;
    std::int64_t q = p + std::llabs((n - lo) * (100 - 2 * p) / span);
    if (span < 0) q = 100 - q;
    return static_cast<int>(std::clamp<std::int64_t>(q, 0, 100));
}

// Measures to the nearest of the four range ends, not to the range itself. House 7 against 11, 19,
// 0 and 0 gives 4. The 64-bit differences cannot overflow, and the result is capped to fit 32
// bits.
std::int32_t AddrRangeDistance(std::int32_t n, const std::int32_t r[4]) {
    std::int64_t best = INT64_MAX;
    for (int i = 0; i < 4; ++i) best = std::min<std::int64_t>(best, std::llabs(std::int64_t(n) - r[i]));
    return static_cast<std::int32_t>(std::min<std::int64_t>(best, kAddrFarScore));
}

namespace {

std::int32_t AddrSaturate(double v) {
    // NaN is the one value not equal to itself; it becomes 0 because clamping would pass it on to
    // the cast.
    if (!(v == v)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

struct AddrNodes {
    std::vector<IntPoint> list;
};

Flag16 AddrCollectNode(const IntPoint* p, void* user) {
    static_cast<AddrNodes*>(user)->list.push_back(*p);
    return 1;
}

// Moves the point sideways off its segment: the first range on the left of
// the segment's direction, the second on the right (for an ordinary system).
void AddrApplyOffset(int side, IntPoint* point, int offset, int units, IntPoint a, IntPoint b,
                     const CoordSysRec* cs) {
    // A segment of no length has no direction to turn, so the point stays where it is.
    if (!offset || !cs || (a.x == b.x && a.y == b.y)) return;
    std::int16_t kind = 0;
    const IntPoint px{point->x + 1000, point->y}, py{point->x, point->y + 1000};
    // Measures how much ground 1000 internal units cover in each direction at this point. The two
    // can differ, so the right angle has to be turned in ground units and not in internal ones.
    double mx = CSysIntDistance(point, &px, cs, static_cast<std::int16_t>(units), 1, &kind, 1);
    double my = CSysIntDistance(point, &py, cs, static_cast<std::int16_t>(units), 1, &kind, 1);
    if (!(mx > 0) || !(my > 0)) return;
    // Ground direction, turned a right angle, back into internal units.
    double gx = (double(b.x) - a.x) * mx, gy = (double(b.y) - a.y) * my;
    double nx = -gy, ny = gx;  // to the left
    const bool ordinary = CSysGetAxisCode(cs) % 2 != 0;
    // When the axis code is even the sides swap, so there the first range is the one that gets
    // turned round.
    if ((side == 2) == ordinary) {
        nx = -nx;
        ny = -ny;
    }
    const double ground = std::hypot(nx, ny);
    if (!(ground > 0)) return;
    // Scales the sideways vector to the offset and converts it back. If 1000 internal units are 2
    // ground units, an offset of 10 moves the point by 5000 internal units.
    const double k = offset / ground;
    point->x = AddrSaturate(point->x + nx * k * 1000.0 / mx);
    point->y = AddrSaturate(point->y + ny * k * 1000.0 / my);
}

}  // namespace

Flag16 AddrPointOnStreet(const MapObject* object, const CoordSysRec* cs, std::int32_t n,
                         const std::int32_t r[4], IntPoint* point, int inset, int offset, int units) {
    const int side = AddrRangeSide(n, r[0], r[1], r[2], r[3]);
    // Without a fitting side or a line to measure along, the centroid is the answer and the offset
    // is not applied.
    if (!side || (object->kind != kObjLine && object->kind != kObjPolyline))
        return ObjGetCentroid(object, point);
    const int q = AddrRangePercent(side, n, r, inset);
    if (object->kind == kObjLine) {
        IntPoint a{object->u.line.x1, object->u.line.y1}, b{object->u.line.x2, object->u.line.y2};
        point->x = AddrSaturate(a.x + (double(b.x) - a.x) * q / 100.0);
        point->y = AddrSaturate(a.y + (double(b.y) - a.y) * q / 100.0);
        AddrApplyOffset(side, point, offset, units, a, b, cs);
        return 1;
    }
    AddrNodes nodes;
    ObjForEachNode(object, AddrCollectNode, &nodes);
    if (nodes.list.empty()) return ObjGetCentroid(object, point);
    // Length is the sum of the horizontal and vertical steps, not the true distance. The walk
    // below must use the same measure for the percentage to come out right.
    double total = 0;
    for (std::size_t i = 1; i < nodes.list.size(); ++i)
        total += std::fabs(double(nodes.list[i].x) - nodes.list[i - 1].x) +
                 std::fabs(double(nodes.list[i].y) - nodes.list[i - 1].y);
    double d = std::round(total * q / 100.0);
    for (std::size_t i = 1; i < nodes.list.size(); ++i) {
        const IntPoint a = nodes.list[i - 1], b = nodes.list[i];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double s = std::fabs(dx) + std::fabs(dy);
        // For (0,0), (10,0), (10,30) and 50 percent, d is 20 of 40; the first segment uses up 10
        // and the point lands at (10,10). Testing with >= also skips segments of no length, which
        // would otherwise be divided by.
        if (d >= s) {
            d -= s;
            continue;
        }
        point->x = AddrSaturate(a.x + std::copysign(std::round(std::fabs(dx) * d / s), dx));
        point->y = AddrSaturate(a.y + std::copysign(std::round(std::fabs(dy) * d / s), dy));
        AddrApplyOffset(side, point, offset, units, a, b, cs);
        return 1;
    }
    *point = nodes.list.back();
    // The walk ran past every segment, as it does at 100 percent. The point is the last node, and
    // the last segment gives the direction for the offset.
    if (nodes.list.size() > 1)
        AddrApplyOffset(side, point, offset, units, nodes.list[nodes.list.size() - 2], nodes.list.back(), cs);
    return 1;
}

void AddrDecideRanges(GeocodeOptions* o) {
    o->hasRanges = 0;
    TableRec* t = o->searchTable;
    // Columns 1 to 4 are read below, so the table needs at least five.
    if (!t || t->columnCount <= 4) return;
    static const MessageId kRangeNames[4] = {kStrGeoRangeFromFirst, kStrGeoRangeToFirst,
                                             kStrGeoRangeFromSecond, kStrGeoRangeToSecond};
    QueryColumn* columns = TableColumns(t);
    for (int i = 0; i < 4; ++i) {
        const QueryColumn& c = columns[1 + i];
        const char* prefix = LoadResString(kRangeNames[i]);
        // The four columns must directly follow the first one, in this order, and their names need
        // only begin with the expected text. One that does not fit leaves the table without
        // ranges.
        if (!prefix || !StrEqualNoCaseN(c.name, prefix, std::strlen(prefix))) return;
        if (c.type != 2 && c.type != 3 && c.type != 4 && c.type != 8) return;
        o->rangeColumns[i] = 1 + i;
    }
    o->hasRanges = 1;
}

void AddrPrefsGet(void* buffer, int section, int offset, int length) {
    PrefsGet(buffer, section, offset, length);
}

int AddrCandidateCompare(const AddrCandidate& a, const AddrCandidate& b) {
    return a.score < b.score ? -1 : a.score > b.score ? 1 : 0;
}

std::int32_t StrToLongBounded(const char* text, int n) {
    char digits[256] = {};
    // At most 255 characters are taken, so the zeroed buffer stays terminated, and a negative
    // count means none. The copy below also stops at the end of the text when that is shorter than
    // the count.
    const std::size_t count = text ? std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), 255) : 0;
    std::memcpy(digits, text ? text : "", std::min(count, text ? std::strlen(text) : 0));
    std::int32_t value = 0;
    return StrToLong(digits, &value) ? value : 0;
}

void AddrPrefsLoad(GeocodeOptions* o) {
    std::int16_t f[7] = {};
    AddrPrefsGet(f, 6, 0, sizeof f);
    // Held to 0 to 50 so that the insets from both ends of a street cannot overlap. The first of
    // the seven values is not used here; AddrMatch reads it as the place of the house number.
    o->insetPercent = static_cast<std::int16_t>(std::clamp<int>(f[1], 0, 50));
    o->offset = static_cast<std::int16_t>(std::max<int>(f[2], 0));
    o->offsetUnits = static_cast<std::uint16_t>(f[3]);
    o->insetAsDistance = f[4] ? 1 : 0;
    o->insetDistance = static_cast<std::int16_t>(std::max<int>(f[5], 0));
    o->insetUnits = static_cast<std::uint16_t>(f[6]);
}

// Acquires the search table and opens the index that AddrMatch seeks in; the search column must be
// a plain column reference with an index. On failure the table has already been released, so
// AddrMatchEnd belongs only after a successful call. An absent abbreviation file is no failure; it
// just leaves abbrevLoaded at 0.
Flag16 AddrMatchBegin(GeocodeOptions* o) {
    TableRec* t = o->searchTable;
    if (!t || o->searchColumn < 0 || o->searchColumn >= t->columnCount) return 0;
    if (!AcquireTable(t)) return 0;
    BaseTableRec* base = nullptr;
    int column = -1;
    IndexRefInit(&o->indexRef);
    if (!ExprIsColumnRef(TableColumns(t)[o->searchColumn].expression, &base, &column) ||
        !IndexRefForColumnIndex(t, base, column, &o->indexRef) ||
        !IndexRefMakeKey(&o->indexRef, &o->indexKey) || !IndexRefOpen(&o->indexRef)) {
        ReportError(kSevError, kMsgFindColumnNoIndex, TableColumns(t)[o->searchColumn].name);
        IndexKeyClear(&o->indexKey);
        ReleaseTable(t);
        return 0;
    }
    AddrDecideRanges(o);
    if (o->refineTable && o->refineColumn >= 0) AcquireTable(o->refineTable);
    if (o->abbrs) {
        FileHandle h = AbbrevFileHandle();
        // The folders are searched only when there is neither a handle nor a table from an earlier
        // call.
        if (!h && !AbbrevTableLoaded()) h = AbbrevFileOpen();
        o->abbrevLoaded = AbbrevTableLoaded() || (h && AbbrevTableLoad(h));
    }
    return 1;
}

void AddrMatchEnd(GeocodeOptions* o) {
    AddrMatchReset(o);
    // The same condition decided about acquiring the table in AddrMatchBegin, so the refine table
    // and column must not change in between.
    if (o->refineTable && o->refineColumn >= 0) ReleaseTable(o->refineTable);
    IndexRefClose(&o->indexRef);
    IndexKeyClear(&o->indexKey);
    if (o->searchTable) ReleaseTable(o->searchTable);
}

void AddrMatchReset(GeocodeOptions* o) {
    o->numberGiven = 0;
    o->houseNumber = 0;
    o->intersection = 0;
    o->distinctSteps = 0;
    // Stage 1 makes the next AddrMatch start again with the street name; without it the call would
    // resume where the last address stopped.
    o->stage = 1;
    o->firstRows.clear();
    o->secondRows.clear();
    o->rangeSet.clear();
    o->candidates.clear();
}

Flag16 AddrMatch(GeocodeOptions* o) {
    std::int16_t after = 0;
    AddrPrefsGet(&after, 6, 0, sizeof after);
    SearchCursor cursor{};
    bool ok = true;
    if (o->stage == 1) {
        AddrTrim(o->address);
        if (o->address[0] == 0 || AddrBlank(o->address)) {
            o->namePart = 4;
            ok = false;
        } else {
            o->resultCode = 0;
            AddrSplitIntersection(o);
            o->distinctSteps = o->hasRanges || o->refineTable || o->intersection;
            if (!o->intersection) {
                // The whole address is tried as a name before a number is split off. A street
                // called "5th Ave" would otherwise lose its first word and be sought as "Ave" with
                // house number 5.
                if (o->hasRanges && !o->numberGiven && !AddrFindStreet(o, o->address, nullptr, true)) {
                    std::int32_t n = 0;
                    if (AddrSplitNumber(o->address, &n, after)) {
                        o->houseNumber = n;
                        o->numberGiven = 1;
                    }
                }
                ok = AddrFindStreet(o, o->address, &o->firstRows, false);
            } else {
                ok = AddrFindStreet(o, o->address, &o->firstRows, false) &&
                     (o->intersection = 2, AddrFindStreet(o, o->secondStreet, &o->secondRows, false));
            }
            if (!ok) o->namePart = o->address[0] ? 3 : 4;
        }
        if (ok) o->stage = 2;
    }
    if (ok && o->stage == 2) {
        ok = SearchCursorOpen(&cursor, o->searchTable) != 0;
        if (ok) ok = o->intersection ? AddrFindIntersection(o, &cursor) : AddrFindNumber(o, &cursor);
        SearchCursorClose(&cursor);
        if (ok) o->stage = 3;
    }
    if (ok && o->stage == 3) {
        ok = AddrRefine(o);
        if (ok) o->stage = 4;
    }
    // Name parts are units, number parts tens and refine parts hundreds, so they can be read apart
    // in the sum. An abbreviated name (2) with a parity miss (10) and an ambiguous region (500)
    // gives 512. The stage is advanced only on success, so the next call repeats the step that
    // failed.
    std::int32_t sum = o->namePart + o->numberPart + o->refinePart + o->userPart;
    o->resultCode = ok ? sum : -sum;
    return ok ? 1 : 0;
}
