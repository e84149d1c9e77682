/*
 * Publishes automation objects on the session bus and turns incoming bus calls into Invoke calls
 * on them. StartAutomationServer fills gService, the state that the functions here share, and
 * registers Dispatch, which sends a call either to the factory or to the object behind its path.
 * HandleObject then picks the member, CallMember converts arguments and result, and an object in
 * the result leaves through HandOut, which notes who holds it. Those notes drive the clean-up:
 * GiveBack, ClientGone and StopAutomationServer release exactly the references that were recorded.
 * AutomationServe is the outer loop, with AutomationServicePump as one turn of it.
 */
#include "interchange/autobus.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/messages.h"
#include "frame/appinit.h"
#include "interchange/automapgen.h"
#include "interchange/automation.h"
#include "interchange/autoobject.h"
#include "interchange/hooks.h"
#include "kestrel/dde.h"
#include "platform/dbus/dbusbus.h"
#include "res/msgids.h"

namespace {

// One exported object as the bus sees it. Each count in holders stands for a real reference on the
// object, so the two must change together; an entry whose last holder goes is removed by GiveBack.
struct Exported {
    std::string path;
    std::map<std::string, std::int32_t> holders;  // references held per client
};

// The state of a running server; gService is null when there is none. objects and byPath describe
// the same set from both sides, so whatever adds to or removes from one must do it to the other.
struct Service {
    DbusBus* bus = nullptr;
    bool automationMode = false;
    // Started by the bus for a client that called the name: the factory
    // serves that one client, so the name is given up once the object is
    // handed out and the next client's call starts a program of its own.
    bool singleUse = false;
    std::map<AutoObject*, Exported> objects;
    std::map<std::string, AutoObject*> byPath;
    // Grows only, so a path that has been given up is not reused for another object while this
    // server runs, and a client with a stale path gets an error instead of a stranger's object.
    std::uint64_t nextId = 1;
    std::chrono::steady_clock::time_point lastBeat;
    // Number of the latest SinkLookUp; LookedUp drops answers that carry an older one.
    int lookUpGeneration = 0;
};
Service* gService = nullptr;

const char* kIntrospectable = "org.freedesktop.DBus.Introspectable";
const char* kProperties = "org.freedesktop.DBus.Properties";
const char* kUnknownIface = "org.orvane.Runtime.Unknown";
const char* kFactoryIface = "org.orvane.Runtime.ClassFactory";

// Takes the object off both maps without touching its reference count. It also serves as the hook
// set with AutoSetForgetHook, so it has to accept objects that were never exported, or that
// GiveBack has already removed.
void Forget(AutoObject* object) {
    if (!gService) return;
    auto it = gService->objects.find(object);
    if (it == gService->objects.end()) return;
    gService->byPath.erase(it->second.path);
    gService->objects.erase(it);
}

// Hands an object (with the reference it carries) to a client; the path it has on the bus.
std::string HandOut(AutoObject* object, const std::string& client) {
    // The bus has no null object path, so the root path "/" stands for no object.
    if (!object) return "/";
    auto it = gService->objects.find(object);
    // An object keeps its path for as long as it is exported. The first ordinary object becomes
    // /org/orvane/Runtime/Object1 and the next Object2; the application object has its fixed path
    // and uses up no number.
    if (it == gService->objects.end()) {
        Exported e;
        if (object == AutoServerObject()) {
            e.path = kAutoAppPath;
        } else {
            e.path = std::string(kAutoRootPath) + "/Object" + std::to_string(gService->nextId++);
        }
        gService->byPath[e.path] = object;
        it = gService->objects.emplace(object, e).first;
    }
    // Handing the same object to a client twice gives the same path and a count of 2, so that
    // client has to call Release twice.
    it->second.holders[client] += 1;
    return it->second.path;
}

// Gives back one reference the client holds; 0 when it holds none.
bool GiveBack(AutoObject* object, const std::string& client) {
    auto it = gService->objects.find(object);
    if (it == gService->objects.end()) return false;
    auto h = it->second.holders.find(client);
    if (h == it->second.holders.end() || h->second <= 0) return false;
    if (--h->second == 0) it->second.holders.erase(h);
    // Forget comes before Release because Release may destroy the object, and its path must not
    // lead to it any more. It also invalidates both iterators, so nothing may use them below this
    // line.
    if (it->second.holders.empty()) Forget(object);
    object->Release();
    return true;
}

// Called when a name leaves the bus. The holdings are copied first because GiveBack erases entries
// from the map that would otherwise be walked. Releasing one object can take others with it or
// stop the server, so gService is tested before each step and a failed GiveBack ends that object's
// turn.
void ClientGone(void*, const char* name) {
    if (!gService || !name || !*name) return;
    std::vector<std::pair<AutoObject*, std::int32_t>> held;
    for (auto& [object, e] : gService->objects) {
        auto h = e.holders.find(name);
        if (h != e.holders.end()) held.emplace_back(object, h->second);
    }
    for (auto& [object, count] : held)
        for (std::int32_t i = 0; i < count && gService; ++i)
            if (!GiveBack(object, name)) break;
}

// Converts one bus argument; false for a type that automation members do not take, which the
// caller reports as a type mismatch. An object path becomes plain text and is not looked up among
// the exported objects.
bool ToAuto(const DbusValue& v, AutoVariant* out) {
    switch (v.Held()) {
        case 's':
        case 'o':
            *out = AutoVariant::Text(v.s);
            return true;
        case 'i':
            *out = AutoVariant::Int32(static_cast<std::int32_t>(v.i));
            return true;
        case 'n':
            *out = AutoVariant::Int16(static_cast<std::int16_t>(v.i));
            return true;
        case 'd':
            *out = AutoVariant::Double(v.d);
            return true;
        case 'b':
            *out = AutoVariant::Bool(v.i != 0);
            return true;
        default:
            return false;
    }
}

// The result as bus values; an object is handed to the client.
DbusValues FromAuto(const AutoVariant& r, char type, const std::string& client) {
    DbusValues out;
    // The type from the member table decides the form, not the kind of the value. A text member
    // without a text result therefore answers an empty string, and an object member without an
    // object answers "/". Type 0 gives an empty list, a reply without values.
    switch (type) {
        case 0:
            break;
        case 's':
            out.push_back(DbusValue::Text(r.kind == AutoVariant::kText ? r.text : std::string()));
            break;
        case 'i':
            out.push_back(DbusValue::Int32(r.n));
            break;
        case 'n':
            out.push_back(DbusValue::Int16(static_cast<std::int16_t>(r.n)));
            break;
        case 'd':
            out.push_back(DbusValue::Double(r.d));
            break;
        case 'b':
            out.push_back(DbusValue::Bool(r.n != 0));
            break;
        case 'o':
            out.push_back(
                DbusValue::Path(HandOut(r.kind == AutoVariant::kObject ? r.object : nullptr, client)));
            break;
        // A pair: one automation value that travels as two doubles.
        case 'P':
            out.push_back(DbusValue::Double(r.d));
            out.push_back(DbusValue::Double(r.d2));
            break;
    }
    return out;
}

// The bus error name for a status. An exception with code 1234 becomes
// org.orvane.Runtime.Error.Code1234, and code -1 becomes ...Code65535. A type mismatch and a wrong
// argument count both fall to InvalidArgs.
std::string ErrorName(int status, const AutoException& e) {
    switch (status) {
        case kAutoException:
            // A bus error name takes no '-': the code goes out as its unsigned 16 bits.
            return std::string(kAutoErrorPrefix) + std::to_string(static_cast<std::uint16_t>(e.code));
        case kAutoUnexpected:
            return "org.orvane.Runtime.Error.Unexpected";
        case kAutoNoInterface:
            return "org.freedesktop.DBus.Error.UnknownInterface";
        case kAutoMemberNotFound:
            return "org.freedesktop.DBus.Error.UnknownMethod";
        default:
            return "org.freedesktop.DBus.Error.InvalidArgs";
    }
}

int ReplyStatus(DbusCall* call, int status, const AutoException& e) {
    const char* text = "";
    switch (status) {
        case kAutoException:
            // Points into e, which outlives the reply sent below.
            text = e.text.c_str();
            break;
        case kAutoUnexpected:
            text = "The application object has already been handed out.";
            break;
        case kAutoMemberNotFound:
            text = "No such member.";
            break;
        case kAutoNoInterface:
            text = "The object has no such interface.";
            break;
        default:
            text = "The arguments do not suit the member.";
            break;
    }
    return DbusReplyError(call, ErrorName(status, e).c_str(), text);
}

// The object's part of the interface description, with the standard interfaces.
std::string IntrospectObject(const char* iface) {
    std::string xml =
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
        " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
        "  <method name=\"Introspect\"><arg name=\"xml\" type=\"s\" direction=\"out\"/></method>\n"
        " </interface>\n";
    const std::string& doc = AutomationTypeLibrary();
    // Copies one interface element out of the type library text. The closing quote in the search
    // text keeps a name from matching a longer one that starts the same way, and 12 is the length
    // of "</interface>". An interface that the library lacks is left out silently.
    auto part = [&](const std::string& name) {
        std::string open = "<interface name=\"" + name + "\"";
        std::size_t at = doc.find(open);
        if (at == std::string::npos) return;
        std::size_t end = doc.find("</interface>", at);
        if (end == std::string::npos) return;
        xml += " " + doc.substr(at, end + 12 - at) + "\n";
    };
    // A null name means the factory at the root path, which has neither properties nor reference
    // counting.
    if (iface) {
        part(std::string(kAutoInterfacePrefix) + iface);
        part(kProperties);
        part(kUnknownIface);
    } else {
        part(kFactoryIface);
    }
    xml += "</node>\n";
    return xml;
}

// Invokes a member and sends its reply or error. Every argument is converted before the member
// runs, so an unsuitable one has no side effects. resultType is the type letter from the member
// table, or 0 when nothing is to be returned, as for a property that is set.
int CallMember(DbusCall* call, AutoObject* object, int member, DbusValues& args, const std::string& client,
               char resultType) {
    AutoArgs autoArgs;
    for (const DbusValue& v : args) {
        AutoVariant a;
        if (!ToAuto(v, &a)) return ReplyStatus(call, kAutoTypeMismatch, AutoException{});
        autoArgs.push_back(a);
    }
    AutoVariant result;
    AutoException e;
    // The caller's name is kept as a copy and put back after Invoke, so a call handled inside
    // another one leaves the outer call's client in place.
    std::string outer = AutoCurrentCaller();
    AutoSetCurrentCaller(client.c_str());
    // The object stays while its own call runs, whatever the call gives back.
    object->AddRef();
    int status = object->Invoke(member, autoArgs, &result, &e);
    AutoSetCurrentCaller(outer.c_str());
    int answered;
    if (status != kAutoOk) {
        // On failure the result is not handed out, so nobody else would give back the reference it
        // carries.
        if (result.kind == AutoVariant::kObject && result.object) result.object->Release();
        answered = ReplyStatus(call, status, e);
    } else {
        DbusValues out = FromAuto(result, resultType, client);
        answered = DbusReply(call, out);
    }
    object->Release();
    return answered;
}

// Answers a call on an exported object. The standard interfaces are tried first, then the object's
// own; a call that names no interface is taken as meant for the object's own, which the bus
// protocol permits. Returning 0 means that no reply was sent from here.
int HandleObject(DbusCall* call, AutoObject* object) {
    std::string iface = DbusCallInterface(call);
    std::string member = DbusCallMember(call);
    std::string client = DbusCallSender(call);
    DbusValues args;
    if (!DbusCallArgs(call, &args)) return ReplyStatus(call, kAutoTypeMismatch, AutoException{});
    const AutoInterface& def = object->Interface();
    std::string own = std::string(kAutoInterfacePrefix) + def.name;

    if (iface == kIntrospectable && member == "Introspect") {
        return DbusReply(call, {DbusValue::Text(IntrospectObject(def.name))});
    }
    if (iface == kUnknownIface) {
        if (member == "Release") {
            // GiveBack counts per client, so a client can release only what it was handed itself,
            // and one Release too many gets an error instead of dropping another client's
            // reference.
            if (!GiveBack(object, client))
                return DbusReplyError(call, "org.orvane.Runtime.Error.NotHeld",
                                      "The caller holds no reference.");
            return DbusReply(call, {});
        }
        if (member == "AddRef") {
            // HandOut records a reference but does not take one, so it is taken here first.
            // Without it the client's later Release would give back a reference that was never
            // added.
            object->AddRef();
            HandOut(object, client);
            return DbusReply(call, {});
        }
        return 0;
    }
    if (iface == kProperties) {
        if ((member == "Get" || member == "Set") && args.size() >= 2 && args[0].Held() == 's' &&
            args[1].Held() == 's') {
            if (args[0].s != own && !args[0].s.empty())
                return ReplyStatus(call, kAutoNoInterface, AutoException{});
            int kind = member == "Get" ? kAutoGet : kAutoPut;
            int index = AutoFindMember(def, args[1].s.c_str(), kind);
            // A property that takes an argument cannot be read with Get, which has no place for
            // one; it is called as a method further down. The index is tested first because a
            // negative one must not reach the member table.
            if (index < 0 || (kind == kAutoGet && def.members[index].args[0]))
                return DbusReplyError(call, "org.freedesktop.DBus.Error.UnknownProperty",
                                      "No such property.");
            // Runs the same steps as CallMember, with the same caller and reference handling, but
            // the value has to go out wrapped in a variant, as the Properties interface demands of
            // Get.
            if (kind == kAutoGet) {
                if (args.size() != 2) return ReplyStatus(call, kAutoBadParamCount, AutoException{});
                AutoVariant result;
                AutoException e;
                DbusValues none;
                AutoArgs noArgs;
                std::string outer = AutoCurrentCaller();
                AutoSetCurrentCaller(client.c_str());
                object->AddRef();
                int status = object->Invoke(index, noArgs, &result, &e);
                AutoSetCurrentCaller(outer.c_str());
                int answered;
                if (status != kAutoOk) {
                    if (result.kind == AutoVariant::kObject && result.object) result.object->Release();
                    answered = ReplyStatus(call, status, e);
                } else {
                    DbusValues out = FromAuto(result, def.members[index].result, client);
                    answered = out.empty() ? DbusReply(call, {}) : DbusReply(call, {out[0].AsVariant()});
                }
                object->Release();
                return answered;
            }
            if (args.size() != 3) return ReplyStatus(call, kAutoBadParamCount, AutoException{});
            // The new value is the third argument, after the interface and property names, and
            // becomes the only argument of the put member.
            DbusValues value{args[2]};
            return CallMember(call, object, index, value, client, 0);
        }
        return DbusReplyError(call, "org.freedesktop.DBus.Error.NotSupported",
                              "Properties are read and written one at a time.");
    }
    if (!iface.empty() && iface != own) return ReplyStatus(call, kAutoNoInterface, AutoException{});

    // Methods, and properties that take an argument (read as methods).
    int index = AutoFindMember(def, member.c_str(), kAutoMethod);
    // Methods win over properties of the same name. A property without arguments is not accepted
    // here, so it can be read only through Get.
    if (index < 0) {
        int g = AutoFindMember(def, member.c_str(), kAutoGet);
        if (g >= 0 && def.members[g].args[0]) index = g;
    }
    if (index < 0) return ReplyStatus(call, kAutoMemberNotFound, AutoException{});

    // The cast below relies on the interface name: an object that reports IEnumVARIANT must be an
    // AutoEnumVariant.
    if (def.members[index].dispid == 1 && std::strcmp(def.name, "IEnumVARIANT") == 0) {
        // Next hands several objects out at once.
        if (args.size() != 1 || (args[0].Held() != 'i' && args[0].Held() != 'n'))
            return ReplyStatus(call, kAutoTypeMismatch, AutoException{});
        std::vector<AutoObject*> items;
        int status =
            static_cast<AutoEnumVariant*>(object)->Next(static_cast<std::int32_t>(args[0].i), &items);
        // The element type is set explicitly because an array on the bus needs one even when it is
        // empty.
        DbusValue paths;
        paths.type = 'a';
        paths.inner = 'o';
        // Each item brings a reference that passes to the client, so every path in the array has
        // to be released separately.
        for (AutoObject* o : items) paths.items.push_back(HandOut(o, client));
        // The second value is 0 when Next reports kAutoOk and 1 otherwise.
        return DbusReply(call, {paths, DbusValue::Int32(status == kAutoOk ? 0 : 1)});
    }
    return CallMember(call, object, index, args, client, def.members[index].result);
}

// The class factory at the root path. LockServer is answered but changes nothing. CreateInstance
// hands out the application object; when that has been done before, the kAutoUnexpected status
// becomes the matching error text.
int HandleFactory(DbusCall* call) {
    std::string iface = DbusCallInterface(call);
    std::string member = DbusCallMember(call);
    if (iface == kIntrospectable && member == "Introspect")
        return DbusReply(call, {DbusValue::Text(IntrospectObject(nullptr))});
    if (!iface.empty() && iface != kFactoryIface) return 0;
    if (member == "LockServer") return DbusReply(call, {});
    if (member != "CreateInstance") return 0;
    AutoObject* app = nullptr;
    int status = AutoClassFactoryCreateInstance(false, &app);
    if (status != kAutoOk) return ReplyStatus(call, status, AutoException{});
    const int replied = DbusReply(call, {DbusValue::Path(HandOut(app, DbusCallSender(call)))});
    // Done after the reply, so the client has its object path before the name goes. The connection
    // stays open and the client's further calls are still served.
    if (gService->singleUse) DbusReleaseName(gService->bus, kAutoBusName);
    return replied;
}

// Entry point for calls at or below the root path. The factory answers only in automation mode; in
// a normal run a call on the root path returns 0.
int Dispatch(void*, DbusCall* call) {
    if (!gService) return 0;
    std::string path = DbusCallPath(call);
    if (path == kAutoRootPath) return gService->automationMode ? HandleFactory(call) : 0;
    auto it = gService->byPath.find(path);
    if (it == gService->byPath.end()) {
        return DbusReplyError(call, "org.freedesktop.DBus.Error.UnknownObject",
                              "No automation object has that path.");
    }
    return HandleObject(call, it->second);
}

// ---- calls back to the client -----------------------------------------------------

Flag16 SinkText(const char* busName, const char* path, const char* method, const char* text) {
    // The result tells only whether the call could be started. No completion function is given, so
    // a client that fails to handle it goes unnoticed here.
    if (!gService || !busName || !*busName) return 0;
    return DbusCallAsync(gService->bus, busName, path, nullptr, method, {DbusValue::Text(text)}, nullptr,
                         nullptr)
               ? 1
               : 0;
}

Flag16 SinkInt(const char* busName, const char* path, const char* method, std::int32_t value) {
    if (!gService || !busName || !*busName) return 0;
    return DbusCallAsync(gService->bus, busName, path, nullptr, method, {DbusValue::Int32(value)}, nullptr,
                         nullptr)
               ? 1
               : 0;
}

// A plain text search in the introspection data, whatever interface the method belongs to. The
// closing quote keeps SetStatusText from matching a longer name such as SetStatusTextEx.
bool DescribesMethod(const std::string& xml, const char* name) {
    return xml.find(std::string("<method name=\"") + name + "\"") != std::string::npos;
}

void LookedUp(void* context, int ok, const DbusValues& results) {
    // The context pointer carries the number itself, not an address. If look-ups 1 and 2 are both
    // under way, answer 1 is dropped even when it arrives last, so it cannot describe the wrong
    // callback object.
    int generation = static_cast<int>(reinterpret_cast<std::intptr_t>(context));
    if (!gService || generation != gService->lookUpGeneration) return;
    if (!ok || results.empty()) return;
    AutomationCallbackAnswers(DescribesMethod(results[0].s, "SetStatusText"),
                              DescribesMethod(results[0].s, "WindowContentsChanged"));
}

void SinkLookUp(const char* busName, const char* path) {
    if (!gService || !busName || !*busName) return;
    // The client waits for its own call to return, so its object is asked
    // afterwards and the answer handled when it comes.
    int generation = ++gService->lookUpGeneration;
    DbusCallAsync(gService->bus, busName, path, kIntrospectable, "Introspect", {}, LookedUp,
                  reinterpret_cast<void*>(static_cast<std::intptr_t>(generation)));
}

}  // namespace

Flag16 StartAutomationServer(bool automationMode, std::string* why) {
    // A second start succeeds and changes nothing, whatever mode it asks for.
    if (gService) return 1;
    auto* s = new Service;
    s->automationMode = automationMode;
    // The bus tells the programs it starts by this variable.
    const char* starter = std::getenv("DBUS_STARTER_ADDRESS");
    s->singleUse = automationMode && starter && *starter;
    if (!DbusOpenSession(&s->bus, why)) {
        delete s;
        return 0;
    }
    if (!DbusRequestName(s->bus, kAutoBusName, why) ||
        !DbusAddFallback(s->bus, kAutoRootPath, Dispatch, nullptr) ||
        !DbusWatchNamesGone(s->bus, ClientGone, nullptr)) {
        // Keeps a more precise reason if one of the calls above has given it.
        if (why && why->empty()) *why = "cannot set up the automation objects on the bus";
        DbusClose(s->bus);
        delete s;
        return 0;
    }
    // Set before the application object is made, because HandOut needs it and
    // StopAutomationServer, which cleans up after a failure below, returns at once while it is
    // null.
    gService = s;
    AutoSetForgetHook(Forget);
    // AutomationServe tests for a quit request before its first pump, so one left from an earlier
    // run would end the new one immediately.
    AutomationClearQuit();
    AutoApplication* app = AutoServerCreate();
    if (!app) {
        if (why) *why = "the automation interface description (org.orvane.Runtime.xml) cannot be read";
        StopAutomationServer();
        return 0;
    }
    // Outside automation mode the running program's object stands at its
    // path from the start, held by the program itself.
    if (!automationMode) HandOut(app, "");
    static const AutoCallbackSink sink = {SinkText, SinkInt, SinkLookUp};
    AutomationSetCallbackSink(&sink);
    s->lastBeat = std::chrono::steady_clock::now();
    return 1;
}

// One turn of service: bus calls, DDE, an optional wait, then both again. The handlers run here
// can stop the server, which is why gService is tested anew before it is used after them.
Flag16 AutomationServicePump(std::uint64_t waitMicros) {
    if (!gService) return 0;
    // DDE conversations are served beside the automation clients.
    if (!DbusProcess(gService->bus, 0)) return 0;
    DdePump(0);
    if (waitMicros) {
        DdeWaitWith(gService->bus, waitMicros);
        if (!gService || !DbusProcess(gService->bus, 0)) return 0;
        DdePump(0);
    }
    if (!gService) return 0;
    auto now = std::chrono::steady_clock::now();
    // Measured from the last delivery, not from a fixed grid. With the 200000 microsecond waits of
    // AutomationServe a quiet server may notice the full second up to about 0.2 seconds late.
    if (now - gService->lastBeat >= std::chrono::seconds(1)) {
        gService->lastBeat = now;
        AutomationFlushCallbacks();
    }
    return DbusProcess(gService->bus, 0);
}

void StopAutomationServer() {
    if (!gService) return;
    // Callbacks are switched off first, so nothing tries to call a client while the objects are
    // being taken down.
    AutomationSetCallbackSink(nullptr);
    SetAutomationCallback("", "");
    Service* s = gService;
    // What clients still hold is theirs no longer. Every object's count
    // includes what its children hold of it, so the order does not matter;
    // the application object goes last only because it is destroyed anyway.
    AutoApplication* app = AutoServerObject();
    std::vector<std::pair<AutoObject*, std::int32_t>> held;
    // Adds up the references of all clients per object: with one holding 2 and another 1, the
    // object is released three times below.
    for (auto& [object, e] : s->objects) {
        std::int32_t n = 0;
        for (auto& [client, count] : e.holders) n += count;
        if (object != app) held.emplace_back(object, n);
    }
    std::int32_t appHeld = 0;
    if (app && s->objects.count(app))
        for (auto& [client, count] : s->objects[app].holders) appHeld += count;
    // Emptied before the first Release. Forget may be called while objects are destroyed, and it
    // then finds nothing to remove; the counts needed are already in held and appHeld.
    s->objects.clear();
    s->byPath.clear();
    for (auto& [object, count] : held)
        for (std::int32_t i = 0; i < count; ++i) object->Release();
    // The object is asked for anew each time because a Release may destroy it, and the old pointer
    // would then be stale.
    for (std::int32_t i = 0; i < appHeld && AutoServerObject(); ++i) AutoServerObject()->Release();
    app = AutoServerObject();
    if (app) AutoServerDestroy(app);
    AutoSetForgetHook(nullptr);
    // Cleared before the connection closes, so that Dispatch, ClientGone or LookedUp do nothing if
    // they are still called; s keeps the state reachable until it is deleted.
    gService = nullptr;
    DbusClose(s->bus);
    delete s;
}

// Counts the application object too once it has been handed out.
int AutomationExportedCount() {
    return gService ? static_cast<int>(gService->objects.size()) : 0;
}

int AutomationServe() {
    std::string why;
    if (!StartAutomationServer(true, &why)) {
        std::fprintf(stderr, "orvanepro: %s\n", why.c_str());
        return 1;
    }
    if (FrameServesWithWindows()) {
        // Between the windows' events: each turn handles what has arrived.
        FrameServeWithWindows(
            []() -> Flag16 { return AutomationServicePump(0) && !AutomationQuitRequested(); }, 50);
    } else {
        // Ends on a quit request or when the pump reports that the connection is gone. Both ways
        // lead through StopAutomationServer and give exit status 0; only a failed start gives 1.
        while (!AutomationQuitRequested())
            if (!AutomationServicePump(200000)) break;
    }
    StopAutomationServer();
    return 0;
}
