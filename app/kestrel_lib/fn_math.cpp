// Numbers, maths and random numbers.
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/utils.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "kestrel_lib/random.h"
#include "res/msgids.h"

namespace {

// The state of the generator, shared by all calls. Whoever writes it must keep it within
// 0..99999999, as CurrentValue and the arithmetic in Advance count on that range.
std::int32_t gSeed = 0;

constexpr std::int32_t kSeedModulus = 100000000;

// |v| without overflow for INT32_MIN (its magnitude does not fit 32 bits).
std::uint32_t Magnitude(std::int32_t v) {
    return v < 0 ? static_cast<std::uint32_t>(-(static_cast<std::int64_t>(v)))
                 : static_cast<std::uint32_t>(v);
}

void Advance() {
    std::int32_t a = gSeed;
    std::int32_t b = a % 10000;
    a = ((((a / 10000) * 5821 + b * 3141) % 10000) * 10000 + b * b) % kSeedModulus;
    a = (a + 1) % kSeedModulus;
    gSeed = a;
}

// The value lies strictly between 0 and 1: seed 0 gives 1/100000001 and seed 99999999 gives
// 100000000/100000001.
double CurrentValue() {
    return (gSeed + 1) / 100000001.0;
}

}  // namespace

// Stores the last eight decimal digits of the magnitude as the seed and returns what stands before
// them: -250000007 sets the seed to 50000007 and returns 2. The returned part is at most 21.
std::int32_t RandomizeSplitSeed(std::int32_t value) {
    std::uint32_t v = Magnitude(value);
    gSeed = static_cast<std::int32_t>(v % kSeedModulus);
    return static_cast<std::int32_t>(v / kSeedModulus);
}

std::int32_t RandomSeed() {
    return gSeed;
}

// Zero repeats the present value without moving on. A negative n sets the seed first, so the same
// negative n gives the same value each time. A positive n just takes the next step; its size does
// not matter.
double RandomNext(std::int32_t n) {
    if (n == 0) return CurrentValue();
    if (n < 0) gSeed = static_cast<std::int32_t>(Magnitude(n) % kSeedModulus);
    Advance();
    return CurrentValue();
}

Flag16 BiRnd(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int32_t n = 0;
    if (!FnArgInt(call, 1, &n)) return 0;
    return FnSetDouble(call.Result(), RandomNext(n));
}

Flag16 BiMath1(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    double x = 0;
    if (!FnArgDouble(call, 1, &x)) return 0;
    // Called after the argument is read and right before the computation, so that the check after
    // the switch judges this computation alone.
    MathErrBegin();
    double r = 0;
    switch (call.Id()) {
        case 1:
            r = std::fabs(x);
            break;
        case 2:
            r = std::sin(x);
            break;
        case 3:
            r = std::cos(x);
            break;
        case 4:
            r = std::asin(x);
            break;
        case 5:
            r = std::acos(x);
            break;
        case 6:
            r = std::atan(x);
            break;
        case 7:
            r = std::exp(x);
            break;
        case 8:
            r = std::log(x);
            break;
        case 10:
            r = std::sqrt(x);
            break;
        case 11:
            r = std::tan(x);
            break;
        case 12:
            r = x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0);
            break;
        // Id 13 cuts toward zero while id 14 goes down: -2.5 gives -2 here and -3 there.
        case 13:
            r = x < 0 ? std::ceil(x) : std::floor(x);
            break;
        case 14:
            r = std::floor(x);
            break;
        default:
            return FnNotAvailable(call);
    }
    // glibc sets errno for domain and pole errors; a NaN result that slipped
    // through (NaN argument) is a domain error too.
    if (std::isnan(r) && errno == 0) errno = EDOM;
    if (!FnMathCheck(call, r)) return 0;
    if (call.Id() == 13 || call.Id() == 14) {
        // Outside 32 bits an integer cannot hold the value: out of range.
        if (r < -2147483648.0 || r > 2147483647.0) {
            ReportNumberError(kMsgValueOutOfRange, r);
            return 0;
        }
        return FnSetInt(call.Result(), RoundToInt(r));
    }
    return FnSetDouble(call.Result(), r);
}

Flag16 BiMath2(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    double a = 0, b = 0;
    // The second argument is read first.
    if (!FnArgDouble(call, 2, &b)) return 0;
    // When both arguments are bad, the error is therefore about the second.
    if (!FnArgDouble(call, 1, &a)) return 0;
    MathErrBegin();
    double r = a;
    switch (call.Id()) {
        case 15:
            r = (a < b) ? a : b;
            break;
        case 16:
            r = (a > b) ? a : b;
            break;
        case 18:
            // Rounds a to the nearest multiple of b: for 18 and 5, (18 + 2.5) / 5 is 4.1, the
            // floor is 4 and the result 20. Halves go up, so -7.5 gives -5. A zero b would divide
            // by zero, so a comes back unchanged.
            r = (b == 0) ? a : b * std::floor((a + b / 2) / b);
            break;
        default:
            return FnNotAvailable(call);
    }
    if (!FnMathCheck(call, r)) return 0;
    return FnSetDouble(call.Result(), r);
}
