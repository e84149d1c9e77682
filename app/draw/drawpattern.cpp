// Patterned pen lines: each pattern is a small byte-code program per pass,
// read from the pen pattern file; the walker runs its elements along a
// polyline segment by segment. No memory is allocated while drawing.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/boxes.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/support.h"
#include "core/utils.h"
#include "draw/draw.h"
#include "draw/drawdev.h"
#include "draw/drawstate.h"
#include "draw/drawsurface.h"
#include "geometry/drawsvc.h"
#include "res/msgids.h"

namespace {

// Upper bound of the vertices collected for one band; Band clamps its totals to it, and Store
// checks each index against it.
constexpr int kBandSlots = 512;
constexpr FileKind kPenPatternKind = 33;  // ".PEN"
// A damaged file must not stall drawing: codes read while looking for one
// element, and zero-length elements in a row on one segment, are bounded.
constexpr int kMaxCodesPerElement = 256;
constexpr int kMaxZeroElements = 64;

// Holds the whole pattern file, so the offsets in it count from the file's first byte. While it is
// empty, Lookup answers with the built-in record.
std::vector<std::uint8_t> gPatternTable;
std::int32_t gPatternCount = 3;
const std::uint8_t kBuiltInPatterns[] = {1, 0, 0, 2, 1, 0};

// A record starts with its pass count, a width code and a flag byte, followed by one program per
// pass, each behind a length byte. The size runs to the end of the table, not of the record.
struct Record {
    const std::uint8_t* base;
    std::size_t size;
};

Record Lookup(std::uint32_t pattern) {
    if (gPatternTable.empty()) return Record{kBuiltInPatterns, sizeof kBuiltInPatterns};
    // Only the low seven bits pick the record; bit 128 is the interleave mark that PatternLineDraw
    // tests. Numbers past the count use record 2.
    std::int32_t index = static_cast<std::int32_t>(pattern & 127);
    if (index >= gPatternCount) index = 2;
    // The 16-bit offsets begin at byte 8, so index 5 has its offset in bytes 18 and 19, low byte
    // first.
    std::size_t at = 8 + 2 * static_cast<std::size_t>(index);
    if (at + 2 > gPatternTable.size()) return Record{kBuiltInPatterns, sizeof kBuiltInPatterns};
    std::int16_t off = static_cast<std::int16_t>(gPatternTable[at] | (gPatternTable[at + 1] << 8));
    // An offset outside the table falls back to the solid line.
    if (off < 0 || static_cast<std::size_t>(off) + 3 > gPatternTable.size())
        return Record{kBuiltInPatterns, sizeof kBuiltInPatterns};
    return Record{gPatternTable.data() + off, gPatternTable.size() - off};
}

// The program of pass k of a record, bounded by the table's end.
bool PassProgram(const Record& r, int k, const std::uint8_t** start, const std::uint8_t** end) {
    // The programs follow the three header bytes. If pass 0 has length 4 at byte 3, the length of
    // pass 1 is at byte 8.
    std::size_t at = 3;
    for (int i = 0; i <= k; ++i) {
        if (at >= r.size) return false;
        std::size_t n = r.base[at];
        if (i == k) {
            *start = r.base + at + 1;
            // A length that runs past the table is cut to the bytes there are, so the program's
            // end pointer stays inside the table.
            std::size_t avail = r.size - at - 1;
            *end = *start + (n < avail ? n : avail);
            return true;
        }
        at += 1 + n;
    }
    return false;
}

}  // namespace

// One line's walk through its pattern program: kept with the window drawn on,
// as its bands and running lengths go from one call to the next.
struct PenPatternWalker {
    PwlWindow* w = nullptr;
    const DrawDevice* d = nullptr;
    PenDevice dev{96, 0};   // the device of w
    std::int16_t code = 0;  // the pen's width code
    std::uint32_t colour = 0;
    const std::uint8_t* prog = nullptr;
    const std::uint8_t* progEnd = nullptr;
    const std::uint8_t* ip = nullptr;
    // Where code 0 jumps back to: the start of the program until a code 5 moves it past a lead-in
    // that runs once.
    const std::uint8_t* loop = nullptr;
    // Distance still to go to the end of the current element. A segment that ends first subtracts
    // what it covered, so a dash goes on round the corner.
    double len = 0;
    // Set by Next for the element it stopped at: a line to the end, a gap to the end, or an end at
    // an offset. The fourth tells that code 0 was passed on the way.
    bool endFlag = false, gapEnd = false, endOffset = false, wrapped = false;
    double D = 0;
    DrawDevPen pen{};
    DrawDevBrush brush{};
    PwlPoint start{};
    // When true the next segment starts at its own first point; when false, start still holds the
    // beginning of steps too short to draw.
    bool startPending = true;
    // The kind drawn last; kPart tells Band that a corner lies between that call and this one.
    int lastKind = -1;
    // Bands.
    PwlPoint band[kBandSlots];
    // F vertices are filled from the front of the band and K from the back; the shape is complete
    // when F + K equals T. T is 0 while no band is open.
    int F = 0, K = 0, T = 0;
    int o1 = 0, o2 = 0;
    // Length already walked of the current band element, summed over the segments it crosses.
    double acc = 0;
    double pvx = 0, pvy = 0, prevAngle = 0;
    int zeroRun = 0;

    // How an element meets its segment: it ends inside it, it runs on past the segment's end, or
    // the end of the line cuts it.
    enum { kWhole = 0, kPart = 1, kFinal = 2 };

    // Reading past the program gives 255, which Next treats as an unknown code, so a truncated
    // program ends the line instead of reading beyond the table.
    int Byte(int i) const { return ip + i < progEnd ? ip[i] : 255; }
    int Signed(int i) const { return static_cast<std::int8_t>(static_cast<std::uint8_t>(Byte(i))); }
    double Scaled(double n) const { return PenWidthScale(n, code, dev); }
    // Clamps instead of wrapping, so a point pushed past the 16-bit range stays on its own side of
    // the window.
    static std::int16_t R(double v) {
        std::int32_t r = RoundToInt(v);
        if (r > 32767) r = 32767;
        if (r < -32768) r = -32768;
        return static_cast<std::int16_t>(r);
    }
    void MoveTo(double x, double y) { d->moveTo(w, R(x), R(y)); }
    void LineTo(double x, double y) { d->lineTo(w, R(x), R(y)); }

    // Carries out the setting codes at once and stops at the next element, leaving ip on it.
    // PatternDrawElement reads the operands from there and steps over them when the element is
    // finished.
    void Next() {
        len = 0;
        endFlag = gapEnd = endOffset = wrapped = false;
        for (int guard = 0; guard < kMaxCodesPerElement; ++guard) {
            int c = Byte(0);
            switch (c) {
                case 0:
                    ip = loop;
                    wrapped = true;
                    continue;
                case 5:
                    ++ip;
                    loop = ip;
                    continue;
                case 6:
                    pen.width = PenPatternScaledWidth(Byte(1), code, dev);
                    d->setPen(w, &pen);
                    ip += 2;
                    continue;
                case 7:
                    pen.colour =
                        static_cast<std::uint32_t>(Byte(1) << 16 | Byte(2) << 8 | Byte(3)) & 0xFFFFFF;
                    d->setPen(w, &pen);
                    ip += 4;
                    continue;
                case 8:
                    pen.colour = colour;
                    d->setPen(w, &pen);
                    ip += 1;
                    continue;
                case 9:
                    pen.width = PenWidthPixels(code, dev);
                    d->setPen(w, &pen);
                    ip += 1;
                    continue;
                case 10:
                    // The operand's width is added to the pen's own after both are turned into
                    // pixels; codes 11 and 12 instead bound the width in force from below and from
                    // above.
                    pen.width =
                        PenWidthPixels(static_cast<std::int16_t>(Byte(1)), dev) + PenWidthPixels(code, dev);
                    d->setPen(w, &pen);
                    ip += 2;
                    continue;
                case 11:
                    pen.width = std::max(pen.width, PenWidthPixels(static_cast<std::int16_t>(Byte(1)), dev));
                    d->setPen(w, &pen);
                    ip += 2;
                    continue;
                case 12:
                    pen.width = std::min(pen.width, PenWidthPixels(static_cast<std::int16_t>(Byte(1)), dev));
                    d->setPen(w, &pen);
                    ip += 2;
                    continue;
                case 20:
                    brush =
                        DrawDevBrush{2, static_cast<std::uint32_t>(Byte(1) << 16 | Byte(2) << 8 | Byte(3))};
                    d->setBrush(w, &brush);
                    ip += 4;
                    continue;
                case 21:
                    brush = DrawDevBrush{2, colour};
                    d->setBrush(w, &brush);
                    ip += 1;
                    continue;
                case 22:
                    brush = DrawDevBrush{1, 0};
                    d->setBrush(w, &brush);
                    ip += 1;
                    continue;
                case 1:
                    // The length stays 0 for the three end codes; the flag, not the length, stops
                    // the loop in PatternSegment.
                    endFlag = true;
                    return;
                case 15:
                    gapEnd = true;
                    return;
                case 23:
                case 24:
                    endOffset = true;
                    return;
                case 2:
                case 3:
                case 17:
                case 19:
                    len = Scaled(Byte(1));
                    return;
                case 4:
                case 13:
                case 14:
                case 16:
                case 18:
                    // Ticks, barbs and band starts take no length: they are drawn where the walk
                    // stands and count towards kMaxZeroElements.
                    return;
                default:
                    // An unknown code ends the line: nothing more is drawn.
                    gapEnd = true;
                    ip = progEnd;
                    return;
            }
        }
        gapEnd = true;  // a loop without elements
        ip = progEnd;
    }

    void Store(bool forward, double x, double y, int offset, double uv, double uh) {
        // Puts a vertex beside the line, at right angles to its direction. At h 100, v 50, heading
        // along h, offset 5 gives h 100, v 45. A full band drops further points.
        if (F + K >= T) return;
        PwlPoint p{R(y - offset * uh), R(x + offset * uv)};
        if (forward) {
            if (F < kBandSlots) band[F++] = p;
        } else {
            // The second edge is filled from the last slot backwards, so the finished polygon runs
            // out along one edge and returns along the other without crossing itself.
            int slot = T - 1 - K;
            if (slot >= 0 && slot < kBandSlots) {
                band[slot] = p;
                ++K;
            }
        }
    }
    static int Interp(double rem, double target, double done, int current) {
        // Moves an offset towards its target by the share of the element just walked: from 0 to 10
        // with 4 done and 6 left gives 4, and from 10 to 0 gives 6. With nothing to divide by, the
        // target itself is returned.
        int t = static_cast<int>(target);
        if (current == t || rem + done == 0) return static_cast<std::int16_t>(t);
        if (current < target)
            return static_cast<std::int16_t>(current +
                                             static_cast<int>(done / (rem + done) * (target - current)));
        return static_cast<std::int16_t>(t + static_cast<int>(rem / (rem + done) * (current - t)));
    }

    void Band(int c, double x, double y, double length, int kind, double uv, double uh, double angle) {
        // Codes 16 and 18 open a band, 17 and 19 extend it; 16 and 17 carry two edges, the others
        // a single line.
        bool dbl = c == 16 || c == 17;
        if (c == 16 || c == 18) {
            int n = Byte(1);
            // One vertex per step plus the opening one, on each edge: n = 3 needs 8 slots for two
            // edges and 4 for one.
            T = dbl ? 2 * n + 2 : n + 1;
            if (T > kBandSlots) T = kBandSlots;
            F = K = 0;
            acc = 0;
            o1 = static_cast<int>(Scaled(Signed(2)));
            Store(true, x, y, o1, uv, uh);
            if (dbl) {
                // The second edge lies operand 3 below the first, so that operand is the band's
                // breadth at this vertex.
                o2 = static_cast<int>(Scaled(Signed(2) - Byte(3)));
                Store(false, x, y, o2, uv, uh);
            }
            ip += dbl ? 4 : 3;
            return;
        }
        double t1 = Scaled(Signed(2)), t2 = dbl ? Scaled(Signed(2) - Byte(3)) : 0;
        // The element crossed a corner, which needs a vertex of its own on each edge that the
        // opening count did not include.
        if (lastKind == kPart) {
            int grow = dbl ? 2 : 1;
            if (T + grow <= kBandSlots) {
                // The back vertices move up two slots, highest first, so that none is overwritten
                // before it is copied and they still end at the new T.
                if (dbl)
                    for (int i = 0; i < K; ++i) band[T + 1 - i] = band[T - 1 - i];
                T += grow;
                // The corner vertex is set off along the mean of the two directions, so the edge
                // turns evenly.
                double b = (prevAngle + angle) / 2;
                // Directions on either side of the half-turn jump average to the opposite way: 3.0
                // and -3.0 give 0, and the added half turn restores it.
                if ((angle < 0 && angle < prevAngle - 3.14159) || (angle > 0 && angle > prevAngle + 3.14159))
                    b += 3.14159;
                Store(true, pvx, pvy, o1, std::sin(b), std::cos(b));
                if (dbl) Store(false, pvx, pvy, o2, std::sin(b), std::cos(b));
            }
        }
        if (kind == kWhole) {
            o1 = static_cast<int>(t1);
            o2 = static_cast<int>(t2);
            Store(true, x, y, o1, uv, uh);
            if (dbl) Store(false, x, y, o2, uv, uh);
            acc = 0;
        } else {
            // A partly walked element gets offsets in between: 10 of 20 pixels walked takes an
            // offset from 0 to 4 when the target is 8.
            acc += length;
            double rem = Scaled(Byte(1)) - acc;
            o1 = Interp(rem, t1, static_cast<int>(length), o1);
            if (dbl) o2 = Interp(rem, t2, static_cast<int>(length), o2);
            if (kind == kPart) {
                pvx = x;
                pvy = y;
                prevAngle = angle;
            } else {
                Store(true, x, y, o1, uv, uh);
                if (dbl) Store(false, x, y, o2, uv, uh);
                // The line ended before the band was complete. The back vertices are moved down to
                // follow the front ones and T shrinks to match, so the part collected so far is
                // still drawn.
                if (F + K < T) {
                    if (dbl)
                        for (int i = 0; i < K; ++i) band[F + i] = band[T - K + i];
                    T = F + K;
                }
                acc = 0;
            }
        }
        if (kind != kPart && T > 0 && F + K == T) {
            static_assert(sizeof(PwlPoint) == 4);
            const auto* words = reinterpret_cast<const std::uint32_t*>(band);
            if (dbl)
                d->polygon(w, words, T);
            else
                d->polyline(w, words, T);
            // Later elements draw from the current position, so it is set on the line at the
            // band's end.
            MoveTo(x, y);
            T = 0;
        }
        // While the element is only partly walked, ip stays on it, so the next segment reads the
        // same operands again.
        if (kind != kPart) ip += dbl ? 4 : 3;
    }

    // Draws the element that ip points at. The point x, y is where the element ends, and a line
    // starts from the position the previous element left.
    void PatternDrawElement(double x, double y, double length, int kind, double uv, double uh, double angle) {
        int c = Byte(0);
        double px = RoundToInt(x), py = RoundToInt(y);
        switch (c) {
            case 1:
                LineTo(px, py);
                MoveTo(px, py);
                if (kind != kPart) ip += 1;
                break;
            case 2:
                LineTo(px, py);
                if (kind != kPart) ip += 2;
                break;
            case 3:
                MoveTo(px, py);
                if (kind != kPart) ip += 2;
                break;
            case 15:
                MoveTo(px, py);
                if (kind != kPart) ip += 1;
                break;
            case 4: {
                // The low four bits give the tick's reach on one side and the high four on the
                // other: 0x32 reaches Scaled(2) and Scaled(3). A zero side stops at the line
                // itself.
                double A = Scaled(Byte(1) & 15), B = Scaled(Byte(1) >> 4);
                if (A != 0)
                    MoveTo(x + A * uv, y - A * uh);
                else
                    MoveTo(px, py);
                if (B != 0)
                    LineTo(x - B * uv, y + B * uh);
                else
                    LineTo(px, py);
                ip += 2;
                break;
            }
            case 13:
            case 14: {
                // Two strokes at 45 degrees meet on the line. Heading along h, code 13 puts both
                // outer ends ahead of the meeting point and code 14 behind it.
                double A = Scaled(Byte(1) & 15), B = Scaled(Byte(1) >> 4);
                double sgn = c == 13 ? 1 : -1;
                if (A != 0) {
                    MoveTo(x + sgn * (uv + uh) * A, y + sgn * (uv - uh) * A);
                    LineTo(px, py);
                } else {
                    MoveTo(px, py);
                }
                if (B != 0) LineTo(x - sgn * (uv - uh) * B, y + sgn * (uv + uh) * B);
                ip += 2;
                break;
            }
            case 23:
            case 24:
                // Only the line's last segment applies the offset: code 23 draws up to D before
                // the end and code 24 moves there. D is kept for PatternSegment, which starts the
                // tail from that place.
                if (kind == kFinal) {
                    D = Scaled(Byte(1));
                    if (c == 23) {
                        if (D <= length) LineTo(x - D * uh, y - D * uv);
                    } else {
                        MoveTo(x - D * uh, y - D * uv);
                    }
                } else {
                    D = 0;
                    if (c == 23)
                        LineTo(px, py);
                    else
                        MoveTo(px, py);
                }
                if (kind != kPart) ip += 2;
                break;
            case 16:
            case 17:
            case 18:
            case 19:
                Band(c, x, y, length, kind, uv, uh, angle);
                break;
            default:
                break;
        }
        lastKind = kind;
    }

    // Runs the pattern over one segment: whole elements first, then the piece left over. The
    // element state carries over to the next call, so segments must come in line order with
    // exactly the final one marked last.
    void PatternSegment(PwlPoint A, PwlPoint B, double minimum, bool last) {
        if (startPending) {
            start = A;
            startPending = false;
        }
        double dh = B.h - start.h, dv = B.v - start.v;
        double sl = std::sqrt(dh * dh + dv * dv);
        // Short steps are joined, not lost, because start stays put. With a minimum of 5 and
        // points at 0, 3 and 7, the first step is held back and the second is measured as 7 from
        // 0.
        if (!last && sl <= minimum) return;
        // Also keeps the divisions below away from a zero length, which a repeated end point would
        // give.
        if (sl <= 0) {
            startPending = true;
            return;
        }
        double uh = dh / sl, uv = dv / sl, angle = std::atan2(dv, dh);
        double x = start.h, y = start.v, remaining = sl;
        zeroRun = 0;
        // With elements of 30 on a segment of 100, three end at 30, 60 and 90, and 10 remains; the
        // fourth is drawn for 10 and keeps 20 for the next segment.
        while (!endFlag && !gapEnd && !endOffset && len <= remaining) {
            if (len > 0) {
                x += len * uh;
                y += len * uv;
                remaining -= len;
                zeroRun = 0;
            } else if (++zeroRun > kMaxZeroElements) {
                break;
            }
            PatternDrawElement(x, y, len, kWhole, uv, uh, angle);
            Next();
        }
        if (!last) {
            if (remaining > 0) {
                PatternDrawElement(B.h, B.v, remaining, kPart, uv, uh, angle);
                len -= remaining;
            }
            startPending = true;
            return;
        }
        // Saved now because the call to Next below clears the flags.
        bool flagged = endFlag || gapEnd || endOffset;
        bool offset = endOffset;
        // The last element gets whatever distance is left, even if its own length is greater.
        len = remaining;
        PatternDrawElement(B.h, B.v, len, kFinal, uv, uh, angle);
        Next();
        double Fd = 0;
        double bx = B.h, by = B.v;
        if (offset) {
            // An offset longer than the segment is limited to it, so the tail does not begin
            // before the segment's start.
            Fd = std::min(D, sl);
            if (Fd > 0) {
                bx -= static_cast<int>(Fd * uh);
                by -= static_cast<int>(Fd * uv);
                MoveTo(bx, by);
            }
        }
        if (flagged) Tail(bx, by, Fd, uv, uh, angle);
        startPending = true;
    }

    // Plays the elements behind an end code, such as a closing tick, going through them once until
    // Next wraps round.
    void Tail(double x, double y, double Fd, double uv, double uh, double angle) {
        MoveTo(x, y);
        // The guard ends the loop for a program that stopped on an unknown code, where Next never
        // reports a wrap.
        for (int guard = 0; !wrapped && guard < kMaxCodesPerElement; ++guard) {
            x += len * uh;
            y += len * uv;
            PatternDrawElement(x, y, len, kWhole, uv, uh, angle);
            Next();
            // An element that does not fit in the rest is cut to it and ends the tail. After an
            // end code without an offset Fd is 0, so an element with a length is drawn with none.
            if (len > Fd) {
                x += Fd * uh;
                y += Fd * uv;
                PatternDrawElement(x, y, Fd, kFinal, uv, uh, angle);
                break;
            }
            Fd -= len;
        }
    }

    void Polyline(const PwlPoint* p, std::int32_t n, double minimum) {
        // Loads the first element before any segment asks for its length. A single point gives
        // just the move.
        Next();
        d->moveTo(w, p[0].h, p[0].v);
        for (std::int32_t i = 1; i < n; ++i) PatternSegment(p[i - 1], p[i], minimum, i == n - 1);
    }

    // Draws a chain of quadratic curves with the inner points as controls. The caller must have
    // called Next and must pass at least three points; with fewer, the loop has no piece to draw.
    void Curve(const PwlPoint* p, std::int32_t count, double minimum) {
        // Steps per piece: 24 at factor 1 or when no factor is known, more on finer devices, kept
        // between 1 and 180.
        std::int32_t n = RoundToInt(24.0 * (dev.factor > 0 ? dev.factor : 1));
        if (n > 180) n = 180;
        if (n < 1) n = 1;
        bool first = true;
        PwlPoint prevQ{};
        PwlPoint P0 = p[0];
        for (std::int32_t k = 1; k <= count - 2; ++k) {
            PwlPoint P1 = p[k], P2;
            bool lastPiece = k == count - 2;
            if (lastPiece) {
                P2 = p[count - 1];
            } else {
                // Neighbouring pieces meet halfway between two inner points, at 15 for 10 and 20,
                // which makes the curve pass the joint without a kink.
                P2 = PwlPoint{static_cast<std::int16_t>((p[k].v + p[k + 1].v) / 2),
                              static_cast<std::int16_t>((p[k].h + p[k + 1].h) / 2)};
            }
            for (std::int32_t j = 0; j <= n; ++j) {
                std::int64_t m = n - j, nn = static_cast<std::int64_t>(n) * n;
                // The weights add up to n squared. With n = 24 and j = 12 they are 144, 288 and
                // 144 of 576: a quarter, a half and a quarter.
                PwlPoint Q{static_cast<std::int16_t>((m * m * P0.v + 2 * j * m * P1.v + j * j * P2.v) / nn),
                           static_cast<std::int16_t>((m * m * P0.h + 2 * j * m * P1.h + j * j * P2.h) / nn)};
                if (first) {
                    d->moveTo(w, Q.h, Q.v);
                    first = false;
                } else {
                    // Each later piece starts by repeating the joint; PatternSegment passes over
                    // that zero-length step. Only the very last point closes the line.
                    PatternSegment(prevQ, Q, minimum, lastPiece && j == n);
                }
                prevQ = Q;
            }
            P0 = P2;
        }
    }
};

// The deletion has to be here, because the walker's type is complete only in this source file.
void PenPatternWalkerFree::operator()(PenPatternWalker* k) const {
    delete k;
}

Flag16 PenPatternsLoadFile(const char* path) {
    // The old table goes first, so every failure below leaves the built-in record in force.
    gPatternTable.clear();
    gPatternCount = 3;
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 1;
    std::uint8_t head[10];
    bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::int16_t size = ok ? static_cast<std::int16_t>(head[4] | head[5] << 8) : 0;
    std::int16_t count = ok ? static_cast<std::int16_t>(head[6] | head[7] << 8) : 0;
    // Ten bytes are the least that hold the eight-byte header and one offset. The size is a signed
    // 16-bit value, so a larger one reads as negative and is refused.
    if (ok && size >= 10 && count > 0) {
        std::vector<std::uint8_t> table(static_cast<std::size_t>(size));
        // The file is read again from its first byte because the offsets count from there; a file
        // shorter than its stated size is refused.
        ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fread(table.data(), 1, table.size(), f) == table.size();
        if (ok) {
            // Pattern numbers have seven bits for the index, so records from 128 on could not be
            // reached.
            if (count > 128) {
                count = 128;
                ShowWarningBox(LoadResString(kMsgTooManyPenPatterns));
            }
            gPatternTable.swap(table);
            gPatternCount = count;
        }
    }
    std::fclose(f);
    return 1;
}

Flag16 PenPatternsLoad() {
    char name[kPathSize] = {};
    PathCopyWithKindExt(name, LoadResString(kStrProgramBaseName), kPenPatternKind);
    if (!FindSupportFile(name, kPenPatternKind, 1)) {
        gPatternTable.clear();
        gPatternCount = 3;
        return 1;
    }
    char folder[kPathSize];
    std::snprintf(folder, sizeof folder, "%s", name);
    char* slash = std::strrchr(folder, '/');
    if (slash) {
        // Cuts the name off behind the last slash, which stays as part of the folder.
        slash[1] = 0;
        FolderSetForSlot(3, folder);
    }
    // The file as the file system spells it (a copy from another system may
    // differ in case), opened by its system name.
    char onDisk[kPathSize];
    if (PathFindCase(name, onDisk, sizeof onDisk)) StrCopyBounded(name, onDisk, sizeof name);
    char os[4 * kPathSize];
    if (!PathToOs(name, os, sizeof os)) return PenPatternsLoadFile(nullptr);
    return PenPatternsLoadFile(os);
}

void PenPatternsFree() {
    gPatternTable.clear();
    gPatternCount = 3;
}

std::int32_t PenPatternCount() {
    return gPatternCount;
}

// A number past the count gets the values of record 2, as Lookup substitutes it; 0 comes back only
// when no table is loaded, and then the outputs are untouched.
Flag16 PenPatternRecord(std::uint32_t pattern, std::int32_t* widthCode, std::int32_t* flags) {
    if (gPatternTable.empty()) return 0;
    Record r = Lookup(pattern);
    if (widthCode) *widthCode = r.base[1];
    if (flags) *flags = r.base[2];
    return 1;
}

// The number of passes of the pattern, or 1 without a table or for a number past the count.
std::int32_t PenPatternInfo(std::uint32_t pattern) {
    if (gPatternTable.empty() || static_cast<std::int32_t>(pattern & 127) >= gPatternCount) return 1;
    return Lookup(pattern).base[0];
}

Flag16 PenPatternIsScalable(std::uint32_t pattern) {
    if (gPatternTable.empty() || static_cast<std::int32_t>(pattern & 127) >= gPatternCount) return 0;
    Record r = Lookup(pattern);
    return r.base[0] > 1 && r.base[2] == 4 ? 1 : 0;
}

void PenPatternSetPhase(PwlWindow* w, std::int32_t pass) {
    // The value stays with the window until it is set again, so a caller that picks one pass must
    // set -1 afterwards to get whole patterns back.
    DrawStateOf(w).patternPhase = pass;
}

void PatternLineDraw(PwlWindow* w, const PenStyle* pen, const PwlPoint* points, std::int32_t count, int curve,
                     double minimumSegment) {
    if (!points || count < 1) return;
    Record r = Lookup(pen->pattern);
    int passes = r.base[0];
    int flags = r.base[2];
    int from = 0, to = passes;
    DrawState& s = DrawStateOf(w);
    const std::int32_t phase = s.patternPhase;
    // The phase counts only for numbers with bit 128. With three passes, phase 1 runs just pass 1,
    // while phase 5 gives from and to both 5 and draws nothing.
    if ((pen->pattern & 128) && phase != -1) {
        from = phase;
        to = phase < passes ? phase + 1 : phase;
    }
    if (!s.walker) s.walker.reset(new PenPatternWalker);
    PenPatternWalker& k = *s.walker;
    k.w = w;
    k.d = DrawDev();
    k.dev = PenDeviceOf(DrawSurfaceOf(w));
    k.code = pen->width;
    // The colour 0xFFFFFFFF asks for the pattern's default, red when flag bit 4 is set and black
    // otherwise.
    k.colour = pen->colour == 0xFFFFFFFFu ? ((flags & 4) ? 0xFF0000u : 0u) : (pen->colour & 0xFFFFFF);
    for (int pass = from; pass < to; ++pass) {
        if (!PassProgram(r, pass, &k.prog, &k.progEnd)) break;
        k.ip = k.loop = k.prog;
        // The walker is reused, so each pass clears what the last one left: an unfinished band or
        // a remembered corner would otherwise show up in this line.
        k.startPending = true;
        k.lastKind = -1;
        k.T = k.F = k.K = 0;
        // Each pass starts from the caller's width and colour again, since the setting codes of
        // the pass before may have changed both.
        k.pen = DrawDevPen{PenWidthPixels(k.code, k.dev), 2, 0, k.colour};
        k.d->setPen(w, &k.pen);
        k.brush = DrawDevBrush{2, k.colour};
        k.d->setBrush(w, &k.brush);
        if (curve && count >= 3) {
            // Polyline loads its first element itself; Curve relies on this call.
            k.Next();
            k.Curve(points, count, minimumSegment);
        } else {
            k.Polyline(points, count, minimumSegment);
        }
    }
}
