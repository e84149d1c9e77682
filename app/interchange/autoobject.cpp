/*
 * Supplies what the automation objects share: reference counting, checked dispatch of calls,
 * conversion between bus text and the system character set, error fields, an enumerator and the
 * one-time handing out of the application object. A call passes through AutoObject::Invoke, which
 * tests it against the interface table before the object's own Member sees it. When the last
 * reference goes, Release deletes the object and, once nested frees are finished, may ask
 * AutomationQuitIfIdle whether the program can end. Counters, error fields and the conversion
 * buffer are unlocked globals, so all this has to stay on one thread.
 */
#include "interchange/autoobject.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/charset.h"
#include "core/errors.h"
#include "interchange/automation.h"

namespace {

// Together with gDestroyed this tells whether a counted object is alive; neither number ever goes
// down.
std::int32_t gCreated = 0;
std::int32_t gDestroyed = 0;
// The application and the map generator keep their errors apart, so a failure in one does not
// overwrite the other's last error.
AutoErrorFields gAppErrors;
AutoErrorFields gMapGenErrors;

// The shared buffer of BstrToAnsi; it grows and is never shrunk.
std::unique_ptr<char[]> gConvBuffer;
std::size_t gConvSize = 0;

bool gHandedOut = false;
// Called from the base destructor, when the derived part is already gone: the hook may use the
// pointer as a key but must not call the object's own methods.
void (*gForget)(AutoObject*) = nullptr;

// Objects freed inside another's end (a search result letting its map
// generator go) are counted as gone only once the outer one is: the idle
// check waits for the outermost.
int gFreeDepth = 0;
// Remembers that some object in the nest of frees wants the check, even when the outermost one
// does not.
bool gIdleCheckOwed = false;

// Converts a call's argument to the member's declared type as standard
// dispatch would: numbers among the numeric kinds, a text holding a number to a
// number; 0 when it cannot.
bool Coerce(AutoVariant* v, char type) {
    switch (type) {
        case 'v':
            return true;
        case 's':
        case 'p':
            // Numbers are not turned into text; a number passed here is a type mismatch.
            return v->kind == AutoVariant::kText;
        case 'o':
            return v->kind == AutoVariant::kObject;
        case 'b':
        case 'i':
        case 'n':
        case 'd': {
            double x = 0;
            switch (v->kind) {
                case AutoVariant::kInt32:
                case AutoVariant::kInt16:
                    x = v->n;
                    break;
                case AutoVariant::kBool:
                    // True becomes -1, the usual automation value, although the variant itself
                    // stores 1. A true passed for an 'i' argument therefore arrives as -1.
                    x = v->n ? -1 : 0;
                    break;
                case AutoVariant::kDouble:
                    x = v->d;
                    break;
                case AutoVariant::kText: {
                    const char* s = v->text.c_str();
                    char* end = nullptr;
                    errno = 0;
                    x = std::strtod(s, &end);
                    // The number has to reach the end of the text and fit a double: "12" passes,
                    // while "", "12a" and "1e999" are refused.
                    if (end == s || *end || errno) return false;
                    break;
                }
                default:
                    return false;
            }
            if (type == 'd') {
                *v = AutoVariant::Double(x);
            } else if (type == 'b') {
                *v = AutoVariant::Bool(x != 0);
            } else {
                // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3, -2.5
                // gives -3 and -2.4 gives -2.
                double r = x < 0 ? -static_cast<double>(static_cast<std::int64_t>(-x + 0.5))
                                 : static_cast<double>(static_cast<std::int64_t>(x + 0.5));
                // The range is tested after rounding, so 32767.4 still fits as 32767 while 32767.5
                // becomes 32768 and is refused.
                if (type == 'n' && (r < -32768 || r > 32767)) return false;
                if (type == 'i' && (r < -2147483648.0 || r > 2147483647.0)) return false;
                *v = type == 'n' ? AutoVariant::Int16(static_cast<std::int16_t>(r))
                                 : AutoVariant::Int32(static_cast<std::int32_t>(r));
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

AutoVariant AutoVariant::Text(std::string t) {
    AutoVariant v;
    v.kind = kText;
    v.text = std::move(t);
    return v;
}
AutoVariant AutoVariant::Int32(std::int32_t x) {
    AutoVariant v;
    v.kind = kInt32;
    v.n = x;
    return v;
}
AutoVariant AutoVariant::Int16(std::int16_t x) {
    AutoVariant v;
    v.kind = kInt16;
    v.n = x;
    return v;
}
AutoVariant AutoVariant::Double(double x) {
    AutoVariant v;
    v.kind = kDouble;
    v.d = x;
    return v;
}
AutoVariant AutoVariant::Bool(bool b) {
    AutoVariant v;
    v.kind = kBool;
    v.n = b ? 1 : 0;
    return v;
}
// Takes no reference of its own; whoever gives the object away adds one first.
AutoVariant AutoVariant::Object(AutoObject* o) {
    AutoVariant v;
    v.kind = kObject;
    v.object = o;
    return v;
}

// An object made with counted false stays out of both totals and so does not keep the program
// running.
AutoObject::AutoObject(bool counted) : counted_(counted) {
    if (counted_) ++gCreated;
}

AutoObject::~AutoObject() {
    if (counted_) ++gDestroyed;
    if (gForget) gForget(this);
}

void AutoSetForgetHook(void (*forget)(AutoObject* object)) {
    gForget = forget;
}

std::int32_t AutoObject::AddRef() {
    return ++refs_;
}

// Returns the count left, kept in a local because the object may be gone by then. After a return
// of 0 the pointer must not be used.
std::int32_t AutoObject::Release() {
    std::int32_t left = --refs_;
    if (left == 0) {
        // Asked before the delete, while the object can still answer.
        if (QuitsWhenIdle()) gIdleCheckOwed = true;
        ++gFreeDepth;
        delete this;
        // When a search result frees its map generator the depth goes 1, 2, 1, 0, and the check
        // runs at 0 only. At 1 the outer object is still on its way out.
        if (--gFreeDepth == 0 && gIdleCheckOwed) {
            // Cleared before the call, so that objects freed during the check can ask for one of
            // their own.
            gIdleCheckOwed = false;
            AutomationQuitIfIdle();
        }
    }
    return left;
}

// The member is a position in the interface table. Arguments are converted in place, so Member may
// rely on their number and kinds; after a mismatch the earlier ones may already be changed. The
// exception is left alone here and filled by classes that override this.
int AutoObject::Invoke(int member, AutoArgs& args, AutoVariant* result, AutoException*) {
    const AutoInterface& iface = Interface();
    if (member < 0 || member >= iface.count) return kAutoMemberNotFound;
    const AutoMember& m = iface.members[member];
    const char* types = m.args ? m.args : "";
    // One letter stands for one argument: "s" wants exactly one, "" none.
    if (args.size() != std::strlen(types)) return kAutoBadParamCount;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!Coerce(&args[i], types[i])) return kAutoTypeMismatch;
    return Member(member, args, result);
}

// The kind is needed because a property can have two rows under one name: in kIOrvane "Visible" is
// 5 as kAutoGet and 6 as kAutoPut. Gives -1 when nothing matches, which Invoke refuses.
int AutoFindMember(const AutoInterface& iface, const char* name, int kind) {
    for (int i = 0; i < iface.count; ++i)
        if (iface.members[i].kind == kind && std::strcmp(iface.members[i].name, name) == 0) return i;
    return -1;
}

std::int32_t AutoObjectsCreated() {
    return gCreated;
}
std::int32_t AutoObjectsDestroyed() {
    return gDestroyed;
}

AutoErrorFields* AutoAppErrors() {
    return &gAppErrors;
}
AutoErrorFields* AutoMapGenErrors() {
    return &gMapGenErrors;
}

std::uint16_t AutoErrorCodeOf(MessageId message) {
    // Message 590, for example, is reported to clients as 1590; the sum is cut to 16 bits.
    return static_cast<std::uint16_t>(message + 1000);
}

// Moves the waiting errors into the fields and empties the error list. Code and text have to be
// read before ErrClear. Without errors the code and message are reset but raised is left as it is,
// so a failure earlier in the same call still counts.
void AutoTakeOverErrors(AutoErrorFields* fields) {
    if (ErrCount() > 0) {
        fields->raised = true;
        fields->code = AutoErrorCodeOf(ErrFirstCode());
        fields->message[0] = 0;
        ErrCollectText(1, fields->message, sizeof fields->message);
        ErrClear();
    } else {
        fields->code = 0;
        fields->message[0] = 0;
    }
}

// Null gives an empty text. When the conversion fails the bytes are passed on unchanged.
std::string AnsiToBstr(const char* text) {
    if (!text) return std::string();
    std::size_t n = std::strlen(text);
    // Each byte of a single-byte set becomes at most three bytes of UTF-8.
    std::string out(3 * n + 4, '\0');
    if (!CsToUtf8(text, SysCharset(), out.data(), out.size())) return std::string(text);
    // Drops the unused tail of the buffer, which would otherwise travel as zero bytes in the
    // string.
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The result lies in the shared buffer and lasts only until the next call, which may overwrite or
// replace it. Null means that memory ran out; the old buffer is then kept.
const char* BstrToAnsi(const std::string& text) {
    std::size_t len = text.size();
    // Leaves room for two bytes per input byte and an ending: 600 bytes ask for 1202, and small
    // texts get 1024. The plain copy used when conversion fails therefore fits as well.
    std::size_t need = 2 * len + 2;
    if (gConvSize < need) {
        std::size_t size = need < 1024 ? 1024 : need;
        std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
        if (!block) return nullptr;
        gConvBuffer = std::move(block);
        gConvSize = size;
    }
    if (!CsFromUtf8(text.c_str(), SysCharset(), gConvBuffer.get(), gConvSize)) {
        std::memcpy(gConvBuffer.get(), text.c_str(), len + 1);
    }
    return gConvBuffer.get();
}

#if ORV_TEST_HOOKS
std::size_t AutoConversionBufferSize() {
    return gConvSize;
}
#endif

// ---- enumerator -----------------------------------------------------------------

namespace {
// The ids start at 1 but Member goes by position, so Skip, with id 2, is case 1.
const AutoMember kEnumMembers[] = {
    {"Next", 1, kAutoMethod, "i", 'o'},
    {"Skip", 2, kAutoMethod, "i", 0},
    {"Reset", 3, kAutoMethod, "", 0},
    {"Clone", 4, kAutoMethod, "", 'o'},
};
const AutoInterface kEnumInterface = {"IEnumVARIANT", kEnumMembers, 4};
}  // namespace

AutoEnumVariant::AutoEnumVariant(AutoObject* context, AutoItemFunction item, std::int32_t position)
    : context_(context), item_(item), position_(position) {
    // Keeps the collection alive for as long as something may still be enumerating it.
    if (context_) context_->AddRef();
}

AutoEnumVariant::~AutoEnumVariant() {
    if (context_) context_->Release();
}

const AutoInterface& AutoEnumVariant::Interface() const {
    return kEnumInterface;
}

// Collects up to count objects and moves the position past them. Asked for 3 with 2 left, it gives
// both and returns 1 instead of kAutoOk, which tells the caller that the end was reached.
int AutoEnumVariant::Next(std::int32_t count, std::vector<AutoObject*>* out) {
    out->clear();
    while (static_cast<std::int32_t>(out->size()) < count) {
        AutoObject* o = item_(context_, position_);
        if (!o) break;
        out->push_back(o);
        ++position_;
    }
    return static_cast<std::int32_t>(out->size()) == count ? kAutoOk : 1;
}

// The copy starts at the same position, then moves on its own and has its own hold on the context.
// Null when memory runs out.
AutoEnumVariant* AutoEnumVariant::Clone() const {
    auto* e = new (std::nothrow) AutoEnumVariant(context_, item_, position_);
    if (e) e->AddRef();
    return e;
}

int AutoEnumVariant::Member(int member, AutoArgs& args, AutoVariant* result) {
    switch (member) {
        case 1:
            Skip(args[0].n);
            return kAutoOk;
        case 2:
            Reset();
            return kAutoOk;
        case 3:
            *result = AutoVariant::Object(Clone());
            return kAutoOk;
        default:
            // Next goes through the bus binding, which hands out several objects.
            return kAutoMemberNotFound;
    }
}

AutoEnumVariant* AutoEnumVariantNew(AutoObject* context, AutoItemFunction item) {
    auto* e = new (std::nothrow) AutoEnumVariant(context, item);
    if (e) e->AddRef();
    return e;
}

// ---- class factory ---------------------------------------------------------------

int AutoClassFactoryCreateInstance(bool aggregate, AutoObject** out) {
    *out = nullptr;
    // The application object is given out once per process; each later request is refused.
    if (gHandedOut) return kAutoUnexpected;
    // Raised before the aggregate test, so a request refused there counts as the one request too.
    gHandedOut = true;
    if (aggregate) return kAutoNoInterface;
    AutoObject* app = AutoServerObject();
    if (!app) return kAutoUnexpected;
    // The creation reference passes to the client.
    *out = app;
    return kAutoOk;
}

bool AutoServerHandedOut() {
    return gHandedOut;
}

#if ORV_TEST_HOOKS
void AutoClassFactoryResetForTests() {
    gHandedOut = false;
}
#endif

// Shared by the collections, whose Member has to follow these positions. Item takes a 'v', so its
// key arrives in the kind the client sent.
const AutoMember kAutoCollectionMembers[5] = {
    {"Application", 0x60010000, kAutoGet, "", 'o'},
    {"Parent", 0x60010001, kAutoGet, "", 'o'},
    {"Count", 0x60010002, kAutoGet, "", 'i'},
    {"Item", 0, kAutoMethod, "v", 'o'},
    {"_NewEnum", -4, kAutoGet, "", 'o'},
};
