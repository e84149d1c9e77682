/*
 * Talks to the D-Bus session bus through sd-bus, whose functions SdBus() looks up at run time.
 * DbusOpenSession comes first: it checks that the library loaded, and the calls made on an open
 * bus use the function pointers without asking again. Arguments go out through AppendAll and come
 * in through ReadAll, as DbusValue records. Handlers for calls, answers and signals run while
 * DbusProcess drives the bus; what they throw waits in gEscaped until DbusProcess throws it again.
 * Their heap contexts belong to the sd-bus slot, whose destroy callback deletes them.
 */
#include "platform/dbus/dbusbus.h"

#include <dlfcn.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

// Owns one reference to the sd-bus connection, given back by DbusClose.
struct DbusBus {
    sd_bus* bus = nullptr;
};

// An incoming method call. The one FallbackEntry hands out lives on its stack and borrows the
// message, so it ends with the handler; one from DbusCallKeep is on the heap with a reference of
// its own.
struct DbusCall {
    sd_bus_message* message;
    // Set once the call is answered or kept for later; FallbackEntry then reports it as handled
    // whatever the handler returned.
    int answered;
};

// The type letters are those of D-Bus signatures. They decide which field counts: s for strings
// and paths, d for doubles, i for whole numbers and booleans.
DbusValue DbusValue::Text(std::string text) {
    DbusValue v;
    v.type = 's';
    v.s = std::move(text);
    return v;
}
DbusValue DbusValue::Path(std::string path) {
    DbusValue v;
    v.type = 'o';
    v.s = std::move(path);
    return v;
}
DbusValue DbusValue::Int32(std::int32_t n) {
    DbusValue v;
    v.type = 'i';
    v.i = n;
    return v;
}
// Shares the field i with Int32; only the letter 'n' makes AppendBasic send it as 16 bits.
DbusValue DbusValue::Int16(std::int16_t n) {
    DbusValue v;
    v.type = 'n';
    v.i = n;
    return v;
}
DbusValue DbusValue::Double(double x) {
    DbusValue v;
    v.type = 'd';
    v.d = x;
    return v;
}
DbusValue DbusValue::Bool(bool b) {
    DbusValue v;
    v.type = 'b';
    v.i = b ? 1 : 0;
    return v;
}
// Moves the type letter to inner and leaves the payload where it is: Int32(5) becomes type 'v',
// inner 'i', i still 5. A value that is already a variant comes back as it is, so variants do not
// nest. AppendValue puts only basic values inside a variant.
DbusValue DbusValue::AsVariant() const {
    if (type == 'v') return *this;
    DbusValue v = *this;
    v.inner = type;
    v.type = 'v';
    return v;
}

namespace {

// sd-bus (libsystemd and the libraries under it) is opened on the first bus:
// a run that never serves nor calls on a bus never loads it.
constexpr const char* kSdBusLibrary = "libsystemd.so.0";
// clang-format off
#define ORV_SDBUS_FUNCTIONS(X) \
    X(sd_bus_add_fallback) \
    X(sd_bus_call) \
    X(sd_bus_call_async) \
    X(sd_bus_error_free) \
    X(sd_bus_flush) \
    X(sd_bus_flush_close_unref) \
    X(sd_bus_get_events) \
    X(sd_bus_get_fd) \
    X(sd_bus_get_timeout) \
    X(sd_bus_get_unique_name) \
    X(sd_bus_match_signal) \
    X(sd_bus_message_append_basic) \
    X(sd_bus_message_close_container) \
    X(sd_bus_message_enter_container) \
    X(sd_bus_message_exit_container) \
    X(sd_bus_message_get_error) \
    X(sd_bus_message_get_interface) \
    X(sd_bus_message_get_member) \
    X(sd_bus_message_get_path) \
    X(sd_bus_message_get_sender) \
    X(sd_bus_message_get_type) \
    X(sd_bus_message_new_method_call) \
    X(sd_bus_message_new_method_return) \
    X(sd_bus_message_new_signal) \
    X(sd_bus_message_open_container) \
    X(sd_bus_message_peek_type) \
    X(sd_bus_message_read) \
    X(sd_bus_message_read_basic) \
    X(sd_bus_message_ref) \
    X(sd_bus_message_rewind) \
    X(sd_bus_message_set_destination) \
    X(sd_bus_message_unref) \
    X(sd_bus_open_user) \
    X(sd_bus_process) \
    X(sd_bus_release_name) \
    X(sd_bus_reply_method_errorf) \
    X(sd_bus_request_name) \
    X(sd_bus_send) \
    X(sd_bus_slot_set_destroy_callback) \
    X(sd_bus_slot_set_floating) \
    X(sd_bus_slot_unref) \
    X(sd_bus_wait)
// clang-format on

struct SdBusLibrary {
// One pointer for each function, named after it and typed from the sd-bus header. The header is
// used for its declarations only, so nothing here needs the library at link time.
#define ORV_SDBUS_FIELD(f) decltype(&::f) f = nullptr;
    ORV_SDBUS_FUNCTIONS(ORV_SDBUS_FIELD)
#undef ORV_SDBUS_FIELD
    bool loaded = false;
};

// The static is set up once, on the first call, and the outcome stays for the life of the process:
// a library that could not be opened is not tried again. Callers have to look at loaded before the
// first use of a pointer.
const SdBusLibrary& SdBus() {
    static const SdBusLibrary lib = [] {
        SdBusLibrary l;
        // The handle is not closed, since the pointers found through it must stay valid until the
        // program ends.
        void* h = dlopen(kSdBusLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!h) return l;
        l.loaded = true;
// A single function that is not found turns loaded off for good, so a library lacking one of them
// counts as not loaded at all.
#define ORV_SDBUS_FIND(f)                                 \
    l.f = reinterpret_cast<decltype(&::f)>(dlsym(h, #f)); \
    l.loaded = l.loaded && l.f;
        ORV_SDBUS_FUNCTIONS(ORV_SDBUS_FIND)
#undef ORV_SDBUS_FIND
        return l;
    }();
    return lib;
}

// Takes an errno value with either sign, as sd-bus returns negative ones: -2 and 2 give the same
// text.
void SetWhy(std::string* why, const char* what, int r) {
    if (why) *why = std::string(what) + ": " + std::strerror(r < 0 ? -r : r);
}

// The type is passed apart from v because it is v.type for a plain value but v.inner for the
// content of a variant. Returns a negative errno on failure, as sd-bus does.
int AppendBasic(sd_bus_message* m, char type, const DbusValue& v) {
    switch (type) {
        case 's':
        case 'o':
            return SdBus().sd_bus_message_append_basic(m, type, v.s.c_str());
        case 'i': {
            // sd-bus reads through an untyped pointer as many bytes as the type letter says, so
            // the number is first copied into a variable of exactly that width.
            std::int32_t n = static_cast<std::int32_t>(v.i);
            return SdBus().sd_bus_message_append_basic(m, 'i', &n);
        }
        case 'n': {
            std::int16_t n = static_cast<std::int16_t>(v.i);
            return SdBus().sd_bus_message_append_basic(m, 'n', &n);
        }
        case 'd':
            return SdBus().sd_bus_message_append_basic(m, 'd', &v.d);
        case 'b': {
            // On this interface a boolean is an int, not a C++ bool of one byte.
            int b = v.i ? 1 : 0;
            return SdBus().sd_bus_message_append_basic(m, 'b', &b);
        }
        default:
            // Some kinds that ReadBasic takes, such as 'u' and 'x', cannot be written here;
            // ReadAll relabels them as 'i', so values that were received can be sent on.
            return -EINVAL;
    }
}

// Writes one value with its container, if it has one: an array opens, appends each of its strings
// and closes, a variant does the same around one basic value. An error returns with the container
// still open, so the caller must drop the message and not send it.
int AppendValue(sd_bus_message* m, const DbusValue& v) {
    if (v.type == 'a') {
        // The container's content signature as a C string: inner 's' gives "s", which makes an
        // array of strings.
        char sig[2] = {v.inner, 0};
        int r = SdBus().sd_bus_message_open_container(m, 'a', sig);
        if (r < 0) return r;
        for (const std::string& item : v.items) {
            r = SdBus().sd_bus_message_append_basic(m, v.inner, item.c_str());
            if (r < 0) return r;
        }
        return SdBus().sd_bus_message_close_container(m);
    }
    if (v.type != 'v') return AppendBasic(m, v.type, v);
    char sig[2] = {v.inner, 0};
    int r = SdBus().sd_bus_message_open_container(m, 'v', sig);
    if (r < 0) return r;
    r = AppendBasic(m, v.inner, v);
    if (r < 0) return r;
    return SdBus().sd_bus_message_close_container(m);
}

int AppendAll(sd_bus_message* m, const DbusValues& values) {
    for (const DbusValue& v : values) {
        int r = AppendValue(m, v);
        if (r < 0) return r;
    }
    return 0;
}

// Reads one basic value of `type` into v; negative on failure.
int ReadBasic(sd_bus_message* m, char type, DbusValue* v) {
    switch (type) {
        case 's':
        case 'o':
        case 'g': {
            const char* s = nullptr;
            int r = SdBus().sd_bus_message_read_basic(m, type, &s);
            // The characters belong to the message, so they are copied; the value then outlives
            // it.
            if (r > 0) v->s = s ? s : "";
            return r;
        }
        case 'i': {
            std::int32_t n = 0;
            int r = SdBus().sd_bus_message_read_basic(m, 'i', &n);
            v->i = n;
            return r;
        }
        case 'u': {
            std::uint32_t n = 0;
            int r = SdBus().sd_bus_message_read_basic(m, 'u', &n);
            v->i = n;
            return r;
        }
        case 'n': {
            std::int16_t n = 0;
            int r = SdBus().sd_bus_message_read_basic(m, 'n', &n);
            v->i = n;
            return r;
        }
        case 'q': {
            std::uint16_t n = 0;
            int r = SdBus().sd_bus_message_read_basic(m, 'q', &n);
            v->i = n;
            return r;
        }
        case 'x': {
            std::int64_t n = 0;
            int r = SdBus().sd_bus_message_read_basic(m, 'x', &n);
            v->i = n;
            return r;
        }
        case 'y': {
            std::uint8_t n = 0;
            int r = SdBus().sd_bus_message_read_basic(m, 'y', &n);
            v->i = n;
            return r;
        }
        case 'd': {
            double x = 0;
            int r = SdBus().sd_bus_message_read_basic(m, 'd', &x);
            v->d = x;
            return r;
        }
        case 'b': {
            int b = 0;
            int r = SdBus().sd_bus_message_read_basic(m, 'b', &b);
            v->i = b ? 1 : 0;
            return r;
        }
        default:
            return -EINVAL;
    }
}

// Reads every remaining argument of m.
int ReadAll(sd_bus_message* m, DbusValues* out) {
    out->clear();
    for (;;) {
        char type = 0;
        const char* contents = nullptr;
        int r = SdBus().sd_bus_message_peek_type(m, &type, &contents);
        if (r < 0) return r;
        if (r == 0) return 1;
        DbusValue v;
        v.type = type;
        if (type == 'a') {
            // Arrays are taken only when they hold strings or object paths; a dictionary, whose
            // contents begin with a brace, is refused.
            if (!contents || (std::strcmp(contents, "s") != 0 && std::strcmp(contents, "o") != 0))
                return -EINVAL;
            v.inner = contents[0];
            r = SdBus().sd_bus_message_enter_container(m, 'a', contents);
            if (r < 0) return r;
            // A result of 0 marks the end of the array, so an empty one leaves items empty and is
            // no error.
            for (;;) {
                const char* item = nullptr;
                r = SdBus().sd_bus_message_read_basic(m, v.inner, &item);
                if (r < 0) return r;
                if (r == 0) break;
                v.items.push_back(item ? item : "");
            }
            r = SdBus().sd_bus_message_exit_container(m);
            if (r < 0) return r;
        } else if (type == 'v') {
            // A variant may hold one basic value: its signature must be a single letter, so "i"
            // passes and "as" is refused.
            if (!contents || std::strlen(contents) != 1) return -EINVAL;
            v.inner = contents[0];
            r = SdBus().sd_bus_message_enter_container(m, 'v', contents);
            if (r < 0) return r;
            r = ReadBasic(m, v.inner, &v);
            if (r < 0) return r;
            r = SdBus().sd_bus_message_exit_container(m);
            if (r < 0) return r;
        } else {
            // Structures end here as well and are refused, since ReadBasic has no case for them.
            r = ReadBasic(m, type, &v);
            if (r < 0) return r;
        }
        // Unsigned and wider numbers arrive as the signed kinds we carry.
        if (v.type == 'u' || v.type == 'x' || v.type == 'q' || v.type == 'y') v.type = 'i';
        // The content of a variant is relabelled too: a variant of 'u' keeps type 'v' and gets
        // inner 'i'.
        if (v.inner == 'u' || v.inner == 'x' || v.inner == 'q' || v.inner == 'y') v.inner = 'i';
        out->push_back(v);
    }
}

// What a handler threw (a window closing the program unwinds to its loop)
// must not pass through the bus library's own frames, which would keep the
// message it was handling, and with it the bus: it is held here and thrown
// again once the library has come back.
std::exception_ptr gEscaped;

// Runs a handler and turns an exception into the return value onThrow, which goes to sd-bus. The
// first exception is kept; one thrown while it still waits is dropped.
template <typename F>
int Guarded(F&& handler, int onThrow) {
    try {
        return handler();
    } catch (...) {
        if (!gEscaped) gEscaped = std::current_exception();
        return onThrow;
    }
}

// The bus takes the slot over: floating adds the bus's own reference, so ours goes.
void KeepFloating(sd_bus_slot* slot) {
    // The order matters: while the slot is not floating, our reference is the one keeping it, and
    // giving that up first would cancel the registration.
    SdBus().sd_bus_slot_set_floating(slot, 1);
    SdBus().sd_bus_slot_unref(slot);
}

// The context of one registered handler, made by DbusAddFallback and deleted by FreeFallback when
// its slot goes.
struct Fallback {
    DbusHandler handler;
    void* context;
};

// Returning 1 tells sd-bus that the call is dealt with; 0 lets it try other handlers and in the
// end answer the caller with an error itself. Messages that are not method calls are passed over.
int FallbackEntry(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* f = static_cast<Fallback*>(userdata);
    std::uint8_t kind = 0;
    if (SdBus().sd_bus_message_get_type(m, &kind) < 0 || kind != SD_BUS_MESSAGE_METHOD_CALL) return 0;
    DbusCall call{m, 0};
    // A call that ended the program gets no answer.
    return Guarded(
        [&] {
            int handled = f->handler(f->context, &call);
            return handled || call.answered ? 1 : 0;
        },
        1);
}

void FreeFallback(void* userdata) {
    delete static_cast<Fallback*>(userdata);
}

struct Pending {
    DbusDone done;
    void* context;
};

// Receives the answer to DbusCallAsync, once. Without a done function the answer is ignored. An
// error arrives as flag 0 with one string: its message, or its name when there is no message, or
// an empty string.
int PendingEntry(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* p = static_cast<Pending*>(userdata);
    if (!p->done) return 0;
    DbusValues results;
    const sd_bus_error* e = SdBus().sd_bus_message_get_error(m);
    return Guarded(
        [&] {
            if (e) {
                results.push_back(DbusValue::Text(e->message ? e->message : (e->name ? e->name : "")));
                p->done(p->context, 0, results);
            } else {
                ReadAll(m, &results);
                p->done(p->context, 1, results);
            }
            return 0;
        },
        0);
}

void FreePending(void* userdata) {
    delete static_cast<Pending*>(userdata);
}

struct NameWatch {
    DbusNameGone gone;
    void* context;
};

// NameOwnerChanged carries the name, its old owner and its new one. An empty new owner means that
// nobody holds the name any more, and only that is reported; a name that passes to another owner
// is not.
int NameOwnerEntry(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* w = static_cast<NameWatch*>(userdata);
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (SdBus().sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
    if (name && after && !*after)
        return Guarded(
            [&] {
                w->gone(w->context, name);
                return 0;
            },
            0);
    return 0;
}

void FreeNameWatch(void* userdata) {
    delete static_cast<NameWatch*>(userdata);
}

struct SignalWatch {
    DbusSignalHeard heard;
    void* context;
};

// A signal with an argument that ReadAll cannot take is dropped whole, so heard does not see half
// a list; one without arguments is passed on with an empty list. Sender and path point into the
// message and last only for the call.
int SignalEntry(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* w = static_cast<SignalWatch*>(userdata);
    DbusValues args;
    if (ReadAll(m, &args) <= 0) return 0;
    const char* sender = SdBus().sd_bus_message_get_sender(m);
    const char* path = SdBus().sd_bus_message_get_path(m);
    return Guarded(
        [&] {
            w->heard(w->context, sender ? sender : "", path ? path : "", args);
            return 0;
        },
        0);
}

void FreeSignalWatch(void* userdata) {
    delete static_cast<SignalWatch*>(userdata);
}

// The same clock that sd_bus_get_timeout counts its deadlines in, so DbusWaitAny can compare the
// two. 2 s and 500,000 ns give 2,000,500.
std::uint64_t MonotonicMicros() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

// The session bus must be a local socket: never a listener or a peer on the network.
bool AddressIsLocal(const char* address) {
    if (!address) return true;
    return std::strstr(address, "tcp:") == nullptr;
}

}  // namespace

// Returns 1 with a new DbusBus, or 0 with *bus null and the reason in why, which may itself be
// null. The checks on the environment come before the first SdBus(), so these failures do not load
// the library.
int DbusOpenSession(DbusBus** bus, std::string* why) {
    *bus = nullptr;
    if (!AddressIsLocal(std::getenv("DBUS_SESSION_BUS_ADDRESS"))) {
        if (why) *why = "the session bus address names a TCP transport; only a local bus is used";
        return 0;
    }
    // Without an address nor the runtime folder sd-bus has nothing to connect
    // to (it gives ENOMEDIUM): a run without a session never loads it.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((!address || !*address) && (!runtime || !*runtime)) {
        SetWhy(why, "cannot connect to the session bus", ENOMEDIUM);
        return 0;
    }
    if (!SdBus().loaded) {
        if (why) {
            *why = "cannot load ";
            *why += kSdBusLibrary;
        }
        return 0;
    }
    sd_bus* b = nullptr;
    int r = SdBus().sd_bus_open_user(&b);
    if (r < 0) {
        SetWhy(why, "cannot connect to the session bus", r);
        return 0;
    }
    *bus = new DbusBus;
    (*bus)->bus = b;
    return 1;
}

// Writes out what is still queued, such as a reply or signal just sent, before the connection
// closes. A null bus is allowed; any other is deleted and must not be used again.
void DbusClose(DbusBus* bus) {
    if (!bus) return;
    if (bus->bus) {
        SdBus().sd_bus_flush(bus->bus);
        SdBus().sd_bus_flush_close_unref(bus->bus);
    }
    delete bus;
}

// With no flags, sd-bus neither waits in the queue nor takes the name from its owner, so a name
// held by another connection is a failure.
int DbusRequestName(DbusBus* bus, const char* name, std::string* why) {
    int r = SdBus().sd_bus_request_name(bus->bus, name, 0);
    if (r < 0) {
        SetWhy(why, "cannot claim the bus name", r);
        return 0;
    }
    return 1;
}

int DbusRequestNameQueued(DbusBus* bus, const char* name, std::string* why) {
    int r = SdBus().sd_bus_request_name(bus->bus, name, SD_BUS_NAME_QUEUE);
    if (r < 0) {
        SetWhy(why, "cannot claim the bus name", r);
        return 0;
    }
    // sd-bus gives a positive result when the name is ours now and 0 when we stand in the queue
    // for it: callers see 1 for owned, 2 for waiting and 0 for failed.
    return r > 0 ? 1 : 2;
}

void DbusReleaseName(DbusBus* bus, const char* name) {
    if (bus && bus->bus) SdBus().sd_bus_release_name(bus->bus, name);
}

// The string belongs to the bus connection and must not be used after DbusClose; a failure gives
// an empty string.
const char* DbusUniqueName(DbusBus* bus) {
    const char* name = nullptr;
    if (SdBus().sd_bus_get_unique_name(bus->bus, &name) < 0) return "";
    return name;
}

// Serves calls to prefix and to every object path below it. Returns 0 when sd-bus refuses; context
// then is not used.
int DbusAddFallback(DbusBus* bus, const char* prefix, DbusHandler handler, void* context) {
    auto* f = new Fallback{handler, context};
    sd_bus_slot* slot = nullptr;
    if (SdBus().sd_bus_add_fallback(bus->bus, &slot, prefix, FallbackEntry, f) < 0) {
        // Without a slot nobody else would delete the record. Once the destroy callback is set
        // below, the slot does it, and deleting it here as well would free it twice.
        delete f;
        return 0;
    }
    SdBus().sd_bus_slot_set_destroy_callback(slot, FreeFallback);
    KeepFloating(slot);
    return 1;
}

// This getter and the three after it give an empty string for a header field the message does not
// have. The pointers lead into the message and last as long as it does.
const char* DbusCallPath(DbusCall* call) {
    const char* s = SdBus().sd_bus_message_get_path(call->message);
    return s ? s : "";
}
const char* DbusCallInterface(DbusCall* call) {
    const char* s = SdBus().sd_bus_message_get_interface(call->message);
    return s ? s : "";
}
const char* DbusCallMember(DbusCall* call) {
    const char* s = SdBus().sd_bus_message_get_member(call->message);
    return s ? s : "";
}
const char* DbusCallSender(DbusCall* call) {
    const char* s = SdBus().sd_bus_message_get_sender(call->message);
    return s ? s : "";
}

int DbusCallArgs(DbusCall* call, DbusValues* args) {
    // Goes back to the first argument, so a handler can read the arguments more than once or after
    // another function did.
    SdBus().sd_bus_message_rewind(call->message, 1);
    return ReadAll(call->message, args) > 0 ? 1 : 0;
}

int DbusReply(DbusCall* call, const DbusValues& results) {
    sd_bus_message* reply = nullptr;
    int r = SdBus().sd_bus_message_new_method_return(call->message, &reply);
    if (r >= 0) r = AppendAll(reply, results);
    // A null bus makes sd-bus use the one the reply belongs to, so a kept call can be answered
    // without a DbusBus at hand.
    if (r >= 0) r = SdBus().sd_bus_send(nullptr, reply, nullptr);
    SdBus().sd_bus_message_unref(reply);
    // Set even when building or sending failed, so FallbackEntry still reports the call as
    // handled.
    call->answered = 1;
    return r >= 0 ? 1 : 0;
}

int DbusReplyError(DbusCall* call, const char* name, const char* text) {
    call->answered = 1;
    // The text goes in as an argument of "%s", so a percent sign in it is printed and not read as
    // a format.
    return SdBus().sd_bus_reply_method_errorf(call->message, name, "%s", text ? text : "") >= 0 ? 1 : 0;
}

// For answers that come after the handler has returned. Marking the original stops sd-bus from
// answering with an error of its own; the copy holds a reference to the message and starts
// unanswered. Give it to DbusReply or DbusReplyError later, then to DbusCallFree.
DbusCall* DbusCallKeep(DbusCall* call) {
    call->answered = 1;
    return new DbusCall{SdBus().sd_bus_message_ref(call->message), 0};
}

// Only for calls from DbusCallKeep: the one passed to a handler is on the stack and must not come
// here.
void DbusCallFree(DbusCall* call) {
    if (!call) return;
    SdBus().sd_bus_message_unref(call->message);
    delete call;
}

int DbusFd(DbusBus* bus) {
    return bus ? SdBus().sd_bus_get_fd(bus->bus) : -1;
}

// Handles everything that is ready, then, if waitMicros is not 0, sleeps until there is traffic or
// the time is up. What arrives during the sleep is handled by the next call, so callers loop.
// Returns 0 when the connection has failed.
int DbusProcess(DbusBus* bus, std::uint64_t waitMicros) {
    for (;;) {
        int r = SdBus().sd_bus_process(bus->bus, nullptr);
        // Looked at after each step, when no sd-bus frame is left on the stack. gEscaped is
        // emptied before the throw, or the next call would throw the same exception again.
        if (gEscaped) {
            std::exception_ptr e = gEscaped;
            gEscaped = nullptr;
            std::rethrow_exception(e);
        }
        if (r < 0) return 0;
        if (r == 0) break;
    }
    if (waitMicros == 0) return 1;
    int r = SdBus().sd_bus_wait(bus->bus, waitMicros);
    // A wait cut short by a signal is no failure.
    return r < 0 && r != -EINTR ? 0 : 1;
}

// Queues the call and returns at once; done runs later, from DbusProcess. On a return of 0 done is
// not called, so the caller has to clean up context itself.
int DbusCallAsync(DbusBus* bus, const char* destination, const char* path, const char* interface,
                  const char* member, const DbusValues& args, DbusDone done, void* context) {
    sd_bus_message* m = nullptr;
    int r = SdBus().sd_bus_message_new_method_call(bus->bus, &m, destination, path, interface, member);
    if (r >= 0) r = AppendAll(m, args);
    if (r < 0) {
        SdBus().sd_bus_message_unref(m);
        return 0;
    }
    auto* p = new Pending{done, context};
    sd_bus_slot* slot = nullptr;
    r = SdBus().sd_bus_call_async(bus->bus, &slot, m, PendingEntry, p, 0);
    // Our reference can go whether or not the call was queued, since sd-bus holds its own for as
    // long as it needs the message.
    SdBus().sd_bus_message_unref(m);
    if (r < 0) {
        delete p;
        return 0;
    }
    SdBus().sd_bus_slot_set_destroy_callback(slot, FreePending);
    KeepFloating(slot);
    return 1;
}

// Blocks until the answer, an error or the timeout. On an error from the bus, results holds one
// string with its text and errorName, if given, the D-Bus error name; names starting with "local."
// are made up here.
int DbusCallWait(DbusBus* bus, const char* destination, const char* path, const char* interface,
                 const char* member, const DbusValues& args, DbusValues* results, std::string* errorName,
                 std::uint64_t timeoutMicros) {
    results->clear();
    if (errorName) errorName->clear();
    sd_bus_message* m = nullptr;
    int r = SdBus().sd_bus_message_new_method_call(bus->bus, &m, destination, path, interface, member);
    if (r >= 0) r = AppendAll(m, args);
    if (r < 0) {
        SdBus().sd_bus_message_unref(m);
        if (errorName) *errorName = "local.Error.BadArguments";
        return 0;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = SdBus().sd_bus_call(bus->bus, m, timeoutMicros, &error, &reply);
    SdBus().sd_bus_message_unref(m);
    if (r < 0) {
        if (errorName) *errorName = error.name ? error.name : "local.Error.Failed";
        // Text() copies the message, which has to happen before sd_bus_error_free releases it.
        results->push_back(DbusValue::Text(error.message ? error.message : std::strerror(-r)));
        SdBus().sd_bus_error_free(&error);
        return 0;
    }
    r = ReadAll(reply, results);
    SdBus().sd_bus_message_unref(reply);
    return r > 0 ? 1 : 0;
}

// Listens to the bus daemon itself for every name; gone is called with each name that loses its
// last owner, so the caller picks out those it cares about.
int DbusWatchNamesGone(DbusBus* bus, DbusNameGone gone, void* context) {
    auto* w = new NameWatch{gone, context};
    sd_bus_slot* slot = nullptr;
    int r = SdBus().sd_bus_match_signal(bus->bus, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus", "NameOwnerChanged", NameOwnerEntry, w);
    if (r < 0) {
        delete w;
        return 0;
    }
    SdBus().sd_bus_slot_set_destroy_callback(slot, FreeNameWatch);
    KeepFloating(slot);
    return 1;
}

// A call whose answer is fetched by asking. state is 0 while it is under way, 1 once results are
// in and -1 when it failed, with errorName and errorText set.
struct DbusPending {
    sd_bus_slot* slot = nullptr;
    int state = 0;
    DbusValues results;
    std::string errorName, errorText;
};

namespace {

// Only stores the outcome and runs no caller's code, so it needs no Guarded. A call that times out
// comes here too, as an error message made by sd-bus.
int PendingCollect(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* p = static_cast<DbusPending*>(userdata);
    const sd_bus_error* e = SdBus().sd_bus_message_get_error(m);
    if (e) {
        p->state = -1;
        p->errorName = e->name ? e->name : "local.Error.Failed";
        p->errorText = e->message ? e->message : p->errorName;
    } else if (ReadAll(m, &p->results) > 0) {
        p->state = 1;
    } else {
        p->state = -1;
        p->errorName = "local.Error.BadAnswer";
        p->errorText = "the answer holds a type this layer does not carry";
    }
    return 0;
}

}  // namespace

// Returns null when the call could not be built or queued. The answer is stored only while
// DbusProcess runs on the same bus, so poll DbusPendingState between its calls.
DbusPending* DbusCallStart(DbusBus* bus, const char* destination, const char* path, const char* interface,
                           const char* member, const DbusValues& args, std::uint64_t timeoutMicros) {
    sd_bus_message* m = nullptr;
    int r = SdBus().sd_bus_message_new_method_call(bus->bus, &m, destination, path, interface, member);
    if (r >= 0) r = AppendAll(m, args);
    if (r < 0) {
        SdBus().sd_bus_message_unref(m);
        return nullptr;
    }
    auto* p = new DbusPending;
    // Here the slot is kept and not made floating, so that DbusPendingFree can cancel the call; p
    // must stay alive as long as the slot, as it is the callback's context.
    r = SdBus().sd_bus_call_async(bus->bus, &p->slot, m, PendingCollect, p, timeoutMicros);
    SdBus().sd_bus_message_unref(m);
    if (r < 0) {
        delete p;
        return nullptr;
    }
    return p;
}

// A null pointer reads as failed, so the result of DbusCallStart can be asked without a check. The
// three getters below do need a real one, and their references end with DbusPendingFree.
int DbusPendingState(const DbusPending* pending) {
    return pending ? pending->state : -1;
}

const DbusValues& DbusPendingResults(const DbusPending* pending) {
    return pending->results;
}

const std::string& DbusPendingErrorName(const DbusPending* pending) {
    return pending->errorName;
}

const std::string& DbusPendingErrorText(const DbusPending* pending) {
    return pending->errorText;
}

// May be called before the answer is in. The slot goes first, as its callback would write into the
// record deleted after it.
void DbusPendingFree(DbusPending* pending) {
    if (!pending) return;
    // Dropping the slot forgets the call: a late answer goes nowhere.
    SdBus().sd_bus_slot_unref(pending->slot);
    delete pending;
}

int DbusEmitSignal(DbusBus* bus, const char* destination, const char* path, const char* interface,
                   const char* member, const DbusValues& args) {
    sd_bus_message* m = nullptr;
    int r = SdBus().sd_bus_message_new_signal(bus->bus, &m, path, interface, member);
    // With a destination the signal goes to that connection alone; without one it is broadcast to
    // whoever listens.
    if (r >= 0 && destination && *destination) r = SdBus().sd_bus_message_set_destination(m, destination);
    if (r >= 0) r = AppendAll(m, args);
    if (r >= 0) r = SdBus().sd_bus_send(bus->bus, m, nullptr);
    SdBus().sd_bus_message_unref(m);
    return r >= 0 ? 1 : 0;
}

// Hears the signal from any sender and any object path, as both are left open in the match; heard
// gets the two strings to tell them apart.
int DbusWatchSignal(DbusBus* bus, const char* interface, const char* member, DbusSignalHeard heard,
                    void* context) {
    auto* w = new SignalWatch{heard, context};
    sd_bus_slot* slot = nullptr;
    int r = SdBus().sd_bus_match_signal(bus->bus, &slot, nullptr, nullptr, interface, member, SignalEntry, w);
    if (r < 0) {
        delete w;
        return 0;
    }
    SdBus().sd_bus_slot_set_destroy_callback(slot, FreeSignalWatch);
    KeepFloating(slot);
    return 1;
}

// Sleeps until one of the buses has traffic, the nearest sd-bus deadline comes or waitMicros is
// over. It handles nothing itself: call DbusProcess on each bus afterwards. Null entries are
// skipped, and 0 is returned when no open bus is left or polling fails.
int DbusWaitAny(DbusBus* const* buses, int count, std::uint64_t waitMicros) {
    constexpr int kMost = 8;
    struct pollfd fds[kMost];
    int n = 0;
    std::uint64_t now = MonotonicMicros();
    std::uint64_t until = now + waitMicros;
    for (int i = 0; i < count && n < kMost; ++i) {
        if (!buses[i] || !buses[i]->bus) continue;
        int fd = SdBus().sd_bus_get_fd(buses[i]->bus);
        int events = SdBus().sd_bus_get_events(buses[i]->bus);
        if (fd < 0 || events < 0) return 0;
        fds[n].fd = fd;
        fds[n].events = static_cast<short>(events);
        fds[n].revents = 0;
        ++n;
        std::uint64_t deadline = 0;
        // The deadline is a point in time on the monotonic clock, not a duration, so it is
        // compared with until; with nothing pending it is the largest 64-bit number and changes
        // nothing.
        if (SdBus().sd_bus_get_timeout(buses[i]->bus, &deadline) >= 0 && deadline < until) until = deadline;
    }
    if (n == 0) return 0;
    // A deadline already past gives 0, so poll only looks and returns; the plain unsigned
    // difference would wrap to a huge wait.
    std::uint64_t micros = until > now ? until - now : 0;
    // Rounds up to whole milliseconds: 1500 microseconds become 2 ms and 1 becomes 1 ms. Rounding
    // down would turn short waits into 0 and make the caller's loop spin until the deadline.
    int ms = micros >= 2000000000ull ? 2000000000 : static_cast<int>((micros + 999) / 1000);
    int r = poll(fds, static_cast<nfds_t>(n), ms);
    return r < 0 && errno != EINTR ? 0 : 1;
}
