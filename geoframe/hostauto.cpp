/*
 * Drives the main program over the bus through one shared object. Connect starts it, takes an
 * object path from its factory and builds a table from dispatch ids to member names out of the
 * object's introspection XML. Calls made by dispatch id go through Invoke, which looks the id up
 * in that table and keeps the error code and text; the data object calls go straight to the bus.
 * An empty object_ means not connected, and ReleaseDispatch empties path, peer and table together.
 * Text is Latin 1 on this side and UTF-8 on the bus.
 */
#include "geoframe/hostauto.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geoframe/geoframedoc.h"
#include "geoframe/gfresids.h"
#include "platform/embed/embedbus.h"
#include "platform/embed/embedframe.h"
#include "platform/embed/embedreg.h"

HostAutomation theHost;

namespace {

// The two classes of the main program's application object, in the order tried.
const char* const kHostClassIds[2] = {"{6A5287B9-7C5F-4944-8413-C229309D3216}",
                                      "{6A5287B8-7C5F-4944-8413-C229309D3216}"};
// Runs up to the quote that opens the value, so the digits of the id begin right behind a match.
constexpr const char* kDispIdAnnotation = ".DispId\" value=\"";
constexpr const char* kUnknownIface = "org.orvane.Runtime.Unknown";
constexpr const char* kCodeMarker = ".Error.Code";
// How long the main program may take to start (and answer that it has),
// then to answer each call of the connection: well within the bus's own
// two minutes for starting a program, and long enough for a loaded machine.
constexpr int kStartTimeoutMs = 60000;
constexpr int kConnectTimeoutMs = 30000;

// The code a dispatch exception carries in its error name; -1 when the
// error is no exception of the object but of the connection.
int ExceptionCode(const std::string& errorName) {
    // A name ending in ".Error.Code1414" gives 1414. A marker with no digits behind it gives 0,
    // which still counts as an exception of the object.
    std::size_t at = errorName.rfind(kCodeMarker);
    if (at == std::string::npos) return -1;
    return std::atoi(errorName.c_str() + at + std::strlen(kCodeMarker));
}

// Connect sets 2 when no connection was made; 3 stands for a lost connection or an unknown
// dispatch id. With no active document the state is dropped.
void SetActiveError(int state) {
    if (CGeoframeDoc* doc = CGeoframeDoc::Active()) doc->SetErrorState(state);
}

}  // namespace

std::string GfToBus(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two bytes are enough for 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string GfFromBus(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9 again; 0xC4 0x80 gives 0x100, which is past
            // Latin 1 and becomes a question mark.
            unsigned v = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
            out += v < 0x100 ? static_cast<char>(v) : '?';
        } else {
            // Longer sequences have no 8-bit character.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
            // One mark replaces the whole sequence: E2 82 AC gives a single '?'. A lead byte that
            // ends the text lands here too.
            out += '?';
        }
    }
    return out;
}

HostAutomation::HostAutomation() = default;

HostAutomation::~HostAutomation() {
    ReleaseDispatch();
}

void HostAutomation::ReleaseDispatch() {
    if (object_.empty()) return;
    // Sent without waiting for an answer, so a main program that hangs or has ended cannot hold up
    // the release.
    if (EmbedBusRaw()) EmbedCallNoWait(peer_, object_, kUnknownIface, "Release");
    object_.clear();
    peer_.clear();
    members_.clear();
}

// Scans the XML tag by tag; a member belongs to the interface tag seen last. False when the call
// failed or no member had a dispatch id, since Invoke could then reach nothing.
bool HostAutomation::Describe() {
    EmbedAnswer a =
        EmbedCall(peer_, object_, "org.freedesktop.DBus.Introspectable", "Introspect", {}, kConnectTimeoutMs);
    if (EmbedTimedOut(a)) noAnswer_ = true;
    if (!a.ok) return false;
    const std::string xml = a.Text();
    std::string iface;
    for (std::size_t at = 0; at < xml.size();) {
        std::size_t open = xml.find('<', at);
        if (open == std::string::npos) break;
        std::size_t close = xml.find('>', open);
        if (close == std::string::npos) break;
        std::string tag = xml.substr(open, close - open + 1);
        auto attr = [&](const char* name) {
            std::string key = std::string(name) + "=\"";
            std::size_t k = tag.find(key);
            if (k == std::string::npos) return std::string();
            std::size_t e = tag.find('"', k + key.size());
            return tag.substr(k + key.size(), e - k - key.size());
        };
        if (tag.rfind("<interface", 0) == 0) iface = attr("name");
        if (tag.rfind("<method", 0) == 0 || tag.rfind("<property", 0) == 0) {
            // Its dispatch id stands in the annotation that follows the opening tag.
            std::size_t end = xml.find(tag.rfind("<method", 0) == 0 ? "</method>" : "</property>", close);
            // An annotation behind the next closing tag of this kind belongs to a later member, so
            // this one stays out of the table.
            std::size_t ann = xml.find(kDispIdAnnotation, close);
            if (ann != std::string::npos && (end == std::string::npos || ann < end)) {
                // Read as 64 bits and then narrowed, so an id written unsigned keeps its bit
                // pattern: 4294967295 becomes -1.
                std::int32_t id = static_cast<std::int32_t>(
                    std::strtoll(xml.c_str() + ann + std::strlen(kDispIdAnnotation), nullptr, 10));
                Member m{attr("name"), iface, tag.rfind("<property", 0) == 0};
                // When a method and a property share an id, the method wins in either order: it
                // overwrites, while a property only fills a free id.
                if (!members_.count(id) || !m.property) members_[id] = m;
            }
        }
        at = close + 1;
    }
    return !members_.empty();
}

// Returns 1 when connected, 0 with error state 2 otherwise. Each class id gets up to five tries,
// but one timeout sets noAnswer_ and ends both loops; otherwise a hanging program could be waited
// for ten times.
int HostAutomation::Connect() {
    noAnswer_ = false;
    for (const char* classId : kHostClassIds) {
        EmbedClassEntry entry;
        if (noAnswer_ || !EmbedFindClass(classId, &entry)) continue;
        // A main program that has handed its object to another server
        // refuses; it gives its name up then, and the next try starts another.
        for (int attempt = 0; attempt < 5 && !noAnswer_; ++attempt) {
            std::string why;
            // Empty also when the program that answered gave its name up at once.
            std::string peer = EmbedActivate(entry.busName, &why, kStartTimeoutMs, &noAnswer_);
            if (peer.empty()) continue;
            EmbedAnswer made =
                EmbedCall(peer, EmbedFactoryPath(entry.busName), EmbedFactoryIface(entry.busName),
                          kEmbedFactoryMember, {}, kConnectTimeoutMs);
            // A program that does not answer in time is given up, not asked again.
            if (EmbedTimedOut(made)) noAnswer_ = true;
            // An object path on the bus cannot be empty, so "/" stands for no object.
            if (!made.ok || made.Text().empty() || made.Text() == "/") continue;
            peer_ = peer;
            object_ = made.Text();
            // Describe calls through peer_ and object_, so both are set before it. If it fails,
            // the object is given back and the next class id is tried, not the same one again.
            if (!Describe()) {
                ReleaseDispatch();
                break;
            }
            // A main program that ends or breaks down is told at once, not at the next call.
            EmbedWatchGone(peer, [this, peer]() {
                // The watch can outlive its connection; comparing with the captured peer ignores
                // news of one already released or replaced. object_ stays set here, so Attached
                // remains true after the loss.
                if (peer_ != peer || object_.empty()) return;
                SetActiveError(3);
                // The map's window has gone with it: the view draws the map's last picture.
                CGeoframeDoc* doc = CGeoframeDoc::Active();
                if (doc && doc->GetFirstView()) doc->GetFirstView()->Invalidate(true);
            });
            return 1;
        }
    }
    SetActiveError(2);
    return 0;
}

// With no connection this returns true with an empty result and no error. A false return is either
// an exception of the object, with its code and text kept, or an unknown id or broken connection,
// which sets error state 3 and leaves the code 0. kPut needs a non-null arg; kGet ignores it.
bool HostAutomation::Invoke(std::int32_t dispid, Kind kind, const DbusValue* arg, std::string* result,
                            bool keepMapped, bool show) {
    lastCode_ = 0;
    lastText_.clear();
    if (result) result->clear();
    if (object_.empty()) return true;
    auto it = members_.find(dispid);
    if (it == members_.end()) {
        SetActiveError(3);
        return false;
    }
    const Member& m = it->second;
    EmbedAnswer a;
    // Properties have no bus calls of their own: they go through the standard Properties interface
    // by interface and member name, and Set takes its value as a variant.
    if (kind == kGet) {
        a = EmbedCall(peer_, object_, "org.freedesktop.DBus.Properties", "Get",
                      {DbusValue::Text(m.iface), DbusValue::Text(m.name)});
    } else if (kind == kPut) {
        a = EmbedCall(peer_, object_, "org.freedesktop.DBus.Properties", "Set",
                      {DbusValue::Text(m.iface), DbusValue::Text(m.name), arg->AsVariant()});
    } else {
        DbusValues args;
        if (arg) args.push_back(*arg);
        a = EmbedCall(peer_, object_, m.iface, m.name, args);
    }
    if (a.ok) {
        if (result) *result = GfFromBus(a.Text());
        return true;
    }
    const int code = ExceptionCode(a.errorName);
    if (code < 0) {
        // The main program gone, or the connection broken.
        SetActiveError(3);
        return false;
    }
    // With keepMapped, code 1414 is kept as 0, yet the text stays, the box still appears if show
    // is set, and the call returns false. A last code of 0 is therefore no proof of success.
    lastCode_ = keepMapped ? IgnorableError(code) : code;
    lastText_ = GfFromBus(a.errorText);
    if (show) ShowLastError();
    return false;
}

void HostAutomation::Do(const std::string& statement) {
    DbusValue v = DbusValue::Text(GfToBus(statement));
    Invoke(0x6001000b, kMethod, &v, nullptr, true, true);
}

void HostAutomation::DoWindowText(const std::string& text) {
    DbusValue v = DbusValue::Text(GfToBus(text));
    Invoke(0x60010013, kMethod, &v, nullptr, true, true);
}

// An empty return can mean a failure, an empty result or no connection. With show false an
// exception's code and text are only kept for the caller.
std::string HostAutomation::Eval(const std::string& expression, bool show) {
    DbusValue v = DbusValue::Text(GfToBus(expression));
    std::string result;
    if (!Invoke(0x6001000c, kMethod, &v, &result, true, show)) return std::string();
    return result;
}

std::string HostAutomation::GetVersion() {
    std::string result;
    if (!Invoke(0x60010004, kGet, nullptr, &result, false, true)) return std::string();
    return result;
}

void HostAutomation::SetVisible(bool visible) {
    DbusValue v = DbusValue::Bool(visible);
    Invoke(0x60010005, kPut, &v, nullptr, false, true);
}

void HostAutomation::RunMenuCommand(int command) {
    // Only the low 16 bits travel: 40000 goes out as -25536.
    DbusValue v = DbusValue::Int16(static_cast<std::int16_t>(command));
    Invoke(0x6001000e, kMethod, &v, nullptr, true, true);
}

std::string HostAutomation::GetDataObject(std::uint32_t windowId) {
    // The bus value is signed, so ids from 0x80000000 up go out negative with the same bits.
    DbusValue v = DbusValue::Int32(static_cast<std::int32_t>(windowId));
    std::string result;
    if (!Invoke(0x6001000f, kMethod, &v, &result, false, true)) return std::string();
    return result == "/" ? std::string() : result;
}

void HostAutomation::SetCallback(const std::string& callbackPath) {
    DbusValue v = DbusValue::Path(callbackPath.empty() ? "/" : callbackPath);
    Invoke(0x60010010, kMethod, &v, nullptr, false, true);
}

int HostAutomation::IgnorableError(int code) {
    return code == 1414 || code == 1963 || code == 2331 ? 0 : code;
}

// Shows what the last Invoke left in lastText_; another Invoke in between would clear it.
void HostAutomation::ShowLastError() {
    EmbedApp::Get()->MessageBox(lastText_, kEmbedMbOk);
    CGeoframeDoc* doc = CGeoframeDoc::Active();
    if (doc && doc->InPlaceState() == 4 && doc->GetFirstView()) doc->GetFirstView()->Invalidate(true);
}

// Bypasses Invoke, so the last error and the document's state stay untouched. A failed call reads
// the same as a format not offered.
bool HostAutomation::DataObjectQuery(const std::string& dataObject, const std::string& format) {
    EmbedAnswer a = EmbedCall(peer_, dataObject, "org.orvane.Runtime.IDataObject", "QueryGetData",
                              {DbusValue::Text(format)});
    return a.ok && a.Int() != 0;
}

// The bytes arrive as base64 text. On failure *bytes keeps its old content.
bool HostAutomation::DataObjectGet(const std::string& dataObject, const std::string& format,
                                   std::string* bytes) {
    EmbedAnswer a =
        EmbedCall(peer_, dataObject, "org.orvane.Runtime.IDataObject", "GetData", {DbusValue::Text(format)});
    if (!a.ok) return false;
    *bytes = EmbedUnbase64(a.Text());
    return true;
}

// Needs peer_, which ReleaseDispatch clears: data objects have to be released before the
// connection, or nothing is sent.
void HostAutomation::DataObjectRelease(const std::string& dataObject) {
    if (!dataObject.empty() && !peer_.empty()) EmbedCallNoWait(peer_, dataObject, kUnknownIface, "Release");
}
