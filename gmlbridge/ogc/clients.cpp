// The WMS and WFS clients, their exported functions, the format kinds, the
// raster engine of the WMS client and the column type names of the WFS side.
#include "gmlbridge/ogc/clients.h"

#include <dlfcn.h>
#include <strings.h>

#include <climits>
#include <cstring>
#include <new>

#include "core/registry.h"
#include "core/tempfile.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/files.h"
#include "gmlbridge/base/init.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/ogc/serverlist.h"
#include "gmlbridge/ogc/wfsdocs.h"
#include "gmlbridge/ogc/wmscaps.h"
#include "gmlbridge/ogc/wmsmapdef.h"
#include "platform/raster/ovraster.h"

// Creates, serves and destroys the WMS and WFS clients. The static Create functions first set the
// process's folders and register the end-of-library cleanup, then build a client, turning a
// creation error thrown by the constructor into a null pointer. Each client opens its own HTTP
// session and keeps capabilities by server address, so a repeated request is answered from its
// map; the WFS client does the same for feature type descriptions. The raster engine, the wait
// call-back and the cleanup flag are process-wide and shared by all clients.
const WFSColumnTypeName WFSColumnTypeNames[9] = {
    {0, "None"}, {1, "Char"},    {2, "Decimal"}, {3, "Integer"},   {4, "SmallInt"},
    {5, "Date"}, {6, "Logical"}, {8, "Float"},   {13, "Geometry"},
};

namespace {

// One engine serves the whole process. The module handle outlives the engine pointer: the pointer
// is dropped when count returns to zero, the handle is closed in OgcEnd.
struct OgcRasterEngine {
    void* module = nullptr;
    OvRasterEngine* engine = nullptr;
    int count = 0;
};
OgcRasterEngine gOgcRaster;
// True while OgcEnd is queued to run at termination, which keeps repeated client creation from
// queuing it twice.
bool gOgcEndRegistered = false;

// What the clients leave for the end of the library: the raster engine, the
// HTTP layer's global state and the private temporary folder.
void OgcEnd() {
    // The engine is the raster library's one object, which the host draws
    // with too: it is the library's to end, not ours.
    if (gOgcRaster.module) dlclose(gOgcRaster.module);
    // The engine pointer leads into the module just closed, so the whole record is reset and a
    // later load starts from nothing.
    gOgcRaster = OgcRasterEngine{};
    // The call-back is taken out before the HTTP layer shuts down, so the shutdown cannot call
    // into the host.
    HttpSetWaitCallback(nullptr);
    HttpShutdown();
    TempFolderShutdown();
    // Clears the registered folder once the folder itself has been shut down; OgcSetFolders sets
    // it again if a client is created later.
    UtilSetTempFolder(0);
    gOgcEndRegistered = false;
}

// Compares only the length of start, ignoring case, so trailing parameters do not matter:
// "image/PNG; mode=8bit" starts with "image/png". A null text matches nothing.
bool StartsNoCase(const char* text, const char* start) {
    return text && strncasecmp(text, start, std::strlen(start)) == 0;
}

// The library's folders: the program's and the data folder are the host's
// executable's, the temporary folder a private one of the process.
void OgcSetFolders() {
    char module[PATH_MAX];
    if (UtilModuleFileName(nullptr, module, sizeof module)) {
        // Cuts after the last slash and keeps the slash itself: "/opt/app/bin/host" becomes
        // "/opt/app/bin/".
        if (char* slash = std::strrchr(module, '/')) slash[1] = '\0';
    } else {
        std::strcpy(module, "./");
    }
    UtilSetProgramFolder(UtilMakeFolderName(module));
    UtilSetDataFolder(UtilMakeFolderName(module));
    // A temporary folder that already exists is kept, so creating a second client does not move
    // the files of the first.
    if (!TempFolderGet()) TempFolderInit();
    UtilSetTempFolder(TempFolderGet());
    // The flag takes the result of the registration, so a failed attempt is tried again at the
    // next Create.
    if (!gOgcEndRegistered) gOgcEndRegistered = UtilAtTerm(OgcEnd);
}

// Takes the pointer by reference and nulls the caller's copy, which makes a second Destroy through
// the same variable do nothing.
template <class T>
void OgcDestroy(T*& object) {
    if (object) delete object;
    object = nullptr;
}

// Values are passed on multiplied by 1000, so 30 is set as 30000. Zero or a negative value skips
// the option and leaves whatever the session already has, so a timeout set earlier is not undone
// by passing 0.
void OgcSetSessionTimeouts(HttpSession* session, int connect, int send, int receive) {
    if (connect > 0) HttpSessionSetOption(session, kHttpConnectTimeout, connect * 1000);
    if (send > 0) HttpSessionSetOption(session, kHttpSendTimeout, send * 1000);
    if (receive > 0) HttpSessionSetOption(session, kHttpReceiveTimeout, receive * 1000);
}

}  // namespace

HttpSession* OgcOpenSession() {
    char agent[PATH_MAX];
    // The session's agent text is the path of the running module; the fixed name stands in when
    // that path cannot be had.
    if (!UtilModuleFileName(nullptr, agent, sizeof agent)) std::strcpy(agent, "Orvane");
    HttpSession* session = HttpSessionOpen(agent);
    if (!session) return nullptr;
    // Zeroed first so that the buffer is still a terminated string if the read writes nothing into
    // it.
    char hosts[1024] = {};
    // A registry read takes two steps: this call describes the value and ReadRegistryValue fetches
    // it. The pairs must stay together, since the second call does not name the setting.
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, "", 0, kOgcUnverifiedSetting, kRegReadText);
    ReadRegistryValue(hosts, sizeof hosts);
    HttpSessionSetUnverifiedHosts(session, hosts);
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, kOgcAnswerLimitDefault,
                        kOgcAnswerLimitSetting, kRegReadNumber);
    const std::int32_t megabytes = ReadRegistryValue(nullptr, 0);
    // The limit is kept in megabytes and shifted to bytes: 64 gives 67108864. Widening to 64 bits
    // comes before the shift, because 2048 megabytes would already overflow 32 bits. A zero or
    // negative setting falls back to the default.
    HttpSessionSetAnswerLimit(
        session, static_cast<std::int64_t>(megabytes > 0 ? megabytes : kOgcAnswerLimitDefault) << 20);
    return session;
}

// ---- Formats ----

int ImageFormatKind(const VersionNumber& version, const char* format) {
    if (!format) return kOgcKindNone;
    static const VersionNumber kMime("1.1.0");
    // From version 1.1.0 on, formats are matched as MIME types, before that as short names. The
    // two sets do not mix: "image/png" under 1.0.0 gives kOgcKindNone, and so does "PNG" under
    // 1.1.1.
    if (version.IsAtLeast(kMime)) {
        if (StartsNoCase(format, "image/gif")) return kOgcKindGif;
        if (StartsNoCase(format, "image/jpg") || StartsNoCase(format, "image/jpeg")) return kOgcKindJpeg;
        if (StartsNoCase(format, "image/png")) return kOgcKindPng;
        if (StartsNoCase(format, "image/tiff") || StartsNoCase(format, "image/geotiff")) return kOgcKindTiff;
        if (StartsNoCase(format, "image/swf")) return kOgcKindSwf;
        return kOgcKindNone;
    }
    if (StartsNoCase(format, "GIF")) return kOgcKindGif;
    if (StartsNoCase(format, "JPG") || StartsNoCase(format, "JPEG")) return kOgcKindJpeg;
    if (StartsNoCase(format, "PNG")) return kOgcKindPng;
    // GeoTIFF needs its own test because the comparison is anchored at the start of the text,
    // where "TIFF" does not match it.
    if (StartsNoCase(format, "TIFF") || StartsNoCase(format, "GeoTIFF")) return kOgcKindTiff;
    return kOgcKindNone;
}

// Splits at version 1.1.0 as ImageFormatKind does. Older servers can yield only the XML kind,
// through the GML names; plain text, HTML and SWF are recognised only in MIME form.
int InfoFormatKind(const VersionNumber& version, const char* format) {
    if (!format) return kOgcKindNone;
    static const VersionNumber kMime("1.1.0");
    if (version.IsAtLeast(kMime)) {
        if (StartsNoCase(format, "text/plain")) return kOgcKindText;
        if (StartsNoCase(format, "text/html")) return kOgcKindHtml;
        if (StartsNoCase(format, "text/xml")) return kOgcKindXml;
        if (StartsNoCase(format, "text/swf")) return kOgcKindSwf;
        // These GML types all count as XML, and as prefixes they also cover longer forms such as
        // "application/vnd.ogc.gml/3.1.1".
        for (const char* gml : {"application/x-orvane-gml3", "application/vnd.ogc.gml",
                                "application/vnd.ogc.wms_xml", "application/x-cubestor-gml.1"})
            if (StartsNoCase(format, gml)) return kOgcKindXml;
        return kOgcKindNone;
    }
    if (StartsNoCase(format, "MIME")) return kOgcKindNone;
    if (StartsNoCase(format, "GML.1") || StartsNoCase(format, "GML.2") || StartsNoCase(format, "GML.3"))
        return kOgcKindXml;
    return kOgcKindNone;
}

// The codes have gaps, so the table is searched rather than indexed: 8 gives "Float" although it
// stands at index 7, and 7 gives null.
const char* WFSColumnTypeNameOf(std::int32_t code) {
    for (const WFSColumnTypeName& t : WFSColumnTypeNames)
        if (t.code == code) return t.name;
    return nullptr;
}

// The match is exact and case-sensitive, so "integer" is not found. A null code pointer merely
// tests the name, and on failure *code is left as it was.
bool WFSColumnTypeCodeOf(const char* name, std::int32_t* code) {
    for (const WFSColumnTypeName& t : WFSColumnTypeNames)
        if (name && std::strcmp(t.name, name) == 0) {
            if (code) *code = t.code;
            return true;
        }
    return false;
}

// ---- The raster engine ----

bool LoadRasterEngine(OvRasterEngine** engine) {
    // Once an engine exists, each call only raises the count and hands out the same pointer. Every
    // successful call should be paired with one ReleaseRasterEngine.
    if (gOgcRaster.engine) {
        ++gOgcRaster.count;
        if (engine) *engine = gOgcRaster.engine;
        return true;
    }
    void* module = nullptr;
    // Beside the raster engine the program has loaded, else beside this library.
    if (!UtilLoadLibraryBeside("OVRASTER", "libOVRASTER.so", &module) &&
        !UtilLoadLibraryBeside("OVRASTER", kGmlBridgeLibrary, &module))
        return false;
    // The engine comes from a factory looked up by name. If the symbol is absent or returns null,
    // the module is closed again and the shared record stays untouched, so a later call can retry.
    auto create = reinterpret_cast<OvRasterEngine* (*)()>(dlsym(module, "CreateRasterEngine"));
    OvRasterEngine* made = create ? create() : nullptr;
    if (!made) {
        dlclose(module);
        return false;
    }
    gOgcRaster.module = module;
    gOgcRaster.engine = made;
    ++gOgcRaster.count;
    if (engine) *engine = made;
    return true;
}

// Surplus calls are ignored, so the count never goes below zero. The last release only forgets the
// engine pointer; it neither deletes the object nor closes the module, which OgcEnd does.
void ReleaseRasterEngine() {
    if (gOgcRaster.count <= 0) return;
    if (--gOgcRaster.count == 0) gOgcRaster.engine = nullptr;
}

// ---- The WMS client ----

WMSClientImpl::WMSClientImpl(const char* imageFormats) {
    session_ = OgcOpenSession();
    if (!session_) throw kCreateFailed;
    // A null list means no restriction on image formats. Any other text, even an empty one,
    // switches the preference check on.
    if (imageFormats) {
        preferences_ = true;
        const char* p = imageFormats;
        // Splits at semicolons and keeps the order, which FindPreferredFormat uses as the ranking:
        // "png;gif" gives the pieces "png" and "gif". The last piece has no semicolon after it and
        // ends the loop.
        for (;;) {
            const char* end = std::strchr(p, ';');
            UtilString piece(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
            // The stored index is later compared directly with the result of ImageFormatKind, so
            // the extension numbering and the kOgcKind values must agree.
            preferred_.push_back(UtilFileExtensionIndex(piece.c_str()));
            if (!end) break;
            p = end + 1;
        }
    }
    if (!LoadRasterEngine(&engine_)) {
        // The destructor does not run for an object whose constructor throws, so the session has
        // to be closed by hand here.
        HttpSessionClose(session_);
        session_ = nullptr;
        throw kCreateFailed;
    }
    ApplyTimeouts();
}

// The client owns the cached capabilities, so pointers handed out by GetCapabilities are invalid
// after this. They are deleted before the session is closed.
WMSClientImpl::~WMSClientImpl() {
    for (auto& c : capabilities_) delete c.second;
    HttpSessionClose(session_);
}

void WMSClientImpl::ApplyTimeouts() {
    OgcSetSessionTimeouts(session_, connect_, send_, receive_);
}

// The values are remembered and applied to the open session at once, so they count for the
// requests that follow.
void WMSClientImpl::SetTimeouts(int connect, int send, int receive) {
    connect_ = connect;
    send_ = send;
    receive_ = receive;
    ApplyTimeouts();
}

// The result is judged by the pointer alone: *out is null on failure and otherwise points to an
// object the client still owns.
bool WMSClientImpl::GetCapabilities(WMSCapabilities** out, const char* url, const char* answerFile) {
    if (!out) return false;
    *out = nullptr;
    CachedCapabilities(out, url, answerFile);
    return *out != nullptr;
}

// The address alone is the key, with null treated as an empty one. For an address already held,
// answerFile is ignored and the earlier object is returned. Failures are not stored, so the next
// call tries again.
bool WMSClientImpl::CachedCapabilities(WMSCapabilities** out, const char* url, const char* answerFile) {
    if (!out) return false;
    *out = nullptr;
    const UtilString key = url ? url : "";
    auto it = capabilities_.find(key);
    if (it != capabilities_.end()) {
        *out = it->second;
        return true;
    }
    WMSCapabilitiesImpl* made = nullptr;
    try {
        made = new WMSCapabilitiesImpl(this, key.c_str(), answerFile);
    } catch (WMSCapabilitiesImpl::eCreateError) {
        made = nullptr;
    } catch (const std::bad_alloc&) {
        made = nullptr;
    }
    if (!made) return false;
    try {
        capabilities_.emplace(key, made);
    } catch (const std::bad_alloc&) {
        // The map did not take the object, so nobody else would delete it.
        delete made;
        return false;
    }
    *out = made;
    return true;
}

// Each call makes a new object that is not put in any cache here. On failure *out keeps its former
// value, so callers must go by the return value.
bool WMSClientImpl::CreateMapDefinition(WMSMapDefinition** out, const char* file) {
    if (!out) return false;
    try {
        auto* d = new WMSMapDefinitionImpl(this, file);
        if (!d) return false;
        *out = d;
        return true;
    } catch (WMSMapDefinitionImpl::eCreateError) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The list is built from the file alone, without a reference to this client. As with
// CreateMapDefinition, *out is written only on success.
bool WMSClientImpl::CreateServerList(WMSServerList** out, const char* file) {
    if (!out) return false;
    try {
        auto* list = new WMSServerListImpl(file);
        if (!list) return false;
        *out = list;
        return true;
    } catch (WMSServerListImpl::eCreateError) {
        return false;
    }
}

// Without a preference list every format passes, even one ImageFormatKind does not know; with a
// list, unknown formats are refused.
bool WMSClientImpl::AcceptsImageFormat(const VersionNumber& version, const char* format) {
    if (!preferences_) return true;
    const int kind = ImageFormatKind(version, format);
    if (kind == kOgcKindNone) return false;
    for (std::int32_t k : preferred_)
        if (k == kind) return true;
    return false;
}

bool WMSClientImpl::AcceptsInfoFormat(const VersionNumber&, const char*) {
    return true;
}

// The outer loop runs over the preferences, so the client's ranking beats the order of the offered
// formats. With PNG before GIF preferred and "image/gif", "image/png" offered under 1.1.1, index
// becomes 1. It returns false and leaves index alone when nothing matches or no preferences were
// given.
bool WMSClientImpl::FindPreferredFormat(const VersionNumber& version, const char* const* formats,
                                        unsigned count, int& index) {
    for (std::int32_t kind : preferred_)
        for (unsigned i = 0; formats && i < count; ++i)
            if (ImageFormatKind(version, formats[i]) == kind) {
                index = static_cast<int>(i);
                return true;
            }
    return false;
}

// ---- The WFS client ----

WFSClientImpl::WFSClientImpl() {
    // Unlike the WMS client this one needs no raster engine, so a failed session is the only
    // creation error raised here, and nothing has to be undone.
    session_ = OgcOpenSession();
    if (!session_) throw kCreateFailed;
    ApplyTimeouts();
}

WFSClientImpl::~WFSClientImpl() {
    for (auto& c : capabilities_) delete c.second;
    // The map value is a pair of server address and description; only the description is a pointer
    // to delete.
    for (auto& f : featureTypes_) delete f.second.second;
    HttpSessionClose(session_);
}

void WFSClientImpl::ApplyTimeouts() {
    OgcSetSessionTimeouts(session_, connect_, send_, receive_);
}

void WFSClientImpl::SetTimeouts(int connect, int send, int receive) {
    connect_ = connect;
    send_ = send;
    receive_ = receive;
    ApplyTimeouts();
}

bool WFSClientImpl::GetCapabilities(WFSCapabilities** out, const char* url, const char* answerFile) {
    if (!out) return false;
    *out = nullptr;
    CachedCapabilities(out, url, answerFile);
    return *out != nullptr;
}

bool WFSClientImpl::GetFeatureTypeDescription(WFSColumnInfo** out, const char* url, const char* typeName,
                                              const char* answerFile) {
    if (!out) return false;
    *out = nullptr;
    CachedFeatureType(out, url, typeName, answerFile);
    return *out != nullptr;
}

bool WFSClientImpl::OpenGetFeatureXml(WFSGetFeatureXml** out, const char* tableDescriptionFile) {
    if (!out) return false;
    *out = nullptr;
    CreateGetFeatureXmlFromFile(out, tableDescriptionFile);
    return *out != nullptr;
}

bool WFSClientImpl::MakeGetFeatureXml(WFSGetFeatureXml** out, const char* url, const char* typeName,
                                      const char* srsName) {
    if (!out) return false;
    *out = nullptr;
    CreateGetFeatureXml(out, url, typeName, srsName);
    return *out != nullptr;
}

bool WFSClientImpl::CreateServerList(WFSServerList** out, const char* file) {
    if (!out) return false;
    try {
        auto* list = new WFSServerListImpl(file);
        if (!list) return false;
        *out = list;
        return true;
    } catch (WFSServerListImpl::eCreateError) {
        return false;
    }
}

// Follows the same caching rules as the WMS client, but WFSCapabilitiesNew reports failure by
// returning null.
bool WFSClientImpl::CachedCapabilities(WFSCapabilities** out, const char* url, const char* answerFile) {
    if (!out) return false;
    *out = nullptr;
    const UtilString key = url ? url : "";
    auto it = capabilities_.find(key);
    if (it != capabilities_.end()) {
        *out = it->second;
        return true;
    }
    WFSCapabilities* made = WFSCapabilitiesNew(this, key.c_str(), answerFile);
    if (!made) return false;
    try {
        capabilities_.emplace(key, made);
    } catch (const std::bad_alloc&) {
        delete made;
        return false;
    }
    *out = made;
    return true;
}

bool WFSClientImpl::CachedFeatureType(WFSColumnInfo** out, const char* url, const char* typeName,
                                      const char* answerFile) {
    if (!out) return false;
    *out = nullptr;
    const UtilString type = typeName ? typeName : "", server = url ? url : "";
    // Descriptions are filed under the type name, and one name may occur on several servers. The
    // entries of that name are therefore searched for the server: "roads" from two addresses makes
    // two entries.
    auto range = featureTypes_.equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.first == server) {
            *out = it->second.second;
            return true;
        }
    WFSColumnInfo* made = WFSColumnInfoNew(this, server.c_str(), type.c_str(), answerFile);
    if (!made) return false;
    try {
        // Reached only after the search found no such type and server pair, so a pair is stored
        // once. As with capabilities, answerFile is not part of what identifies an entry.
        featureTypes_.emplace(type, std::make_pair(server, made));
    } catch (const std::bad_alloc&) {
        delete made;
        return false;
    }
    *out = made;
    return true;
}

// The document is new on each call and is not cached here; WFSGetFeatureXml::Destroy disposes of
// it.
bool WFSClientImpl::CreateGetFeatureXmlFromFile(WFSGetFeatureXml** out, const char* file) {
    if (!out) return false;
    *out = WFSGetFeatureXmlFromFile(this, file);
    return *out != nullptr;
}

bool WFSClientImpl::CreateGetFeatureXml(WFSGetFeatureXml** out, const char* url, const char* typeName,
                                        const char* srsName) {
    if (!out) return false;
    *out = WFSGetFeatureXmlNew(this, url, typeName, srsName);
    return *out != nullptr;
}

// Only the exact text "GML2" passes, whatever the version; "gml2" or a longer name starting with
// GML2 is refused.
bool WFSClientImpl::IsOutputFormat(const VersionNumber&, const char* format) {
    return format && std::strcmp(format, "GML2") == 0;
}

// ---- The exported functions ----

WMSClient* WMSClient::Create(const char* imageFormats) {
    // Comes before construction so that OgcEnd has been offered for registration by the time the
    // constructor loads the raster engine.
    OgcSetFolders();
    try {
        return new WMSClientImpl(imageFormats);
    } catch (WMSClientImpl::eCreateError) {
        return nullptr;
    }
}

WFSClient* WFSClient::Create() {
    OgcSetFolders();
    try {
        return new WFSClientImpl();
    } catch (WFSClientImpl::eCreateError) {
        return nullptr;
    }
}

void WMSClient::Destroy(WMSClient*& client) {
    OgcDestroy(client);
}

void WFSClient::Destroy(WFSClient*& client) {
    OgcDestroy(client);
}

void WFSGetFeatureXml::Destroy(WFSGetFeatureXml*& document) {
    OgcDestroy(document);
}

void WFSFilter::Destroy(WFSFilter*& filter) {
    OgcDestroy(filter);
}

// The error list is not tied to a client: the WMS and WFS versions call the same function and pass
// no client to it, so both reach the same errors.
bool WMSClient::ReportErrors(UtilErrorReportCallback callback) {
    return UtilErrorListReport(callback);
}

bool WFSClient::ReportErrors(UtilErrorReportCallback callback) {
    return UtilErrorListReport(callback);
}

bool WMSClient::RetrieveErrors(UtilErrorRetrieveCallback callback) {
    return UtilErrorListRetrieve(callback);
}

bool WFSClient::RetrieveErrors(UtilErrorRetrieveCallback callback) {
    return UtilErrorListRetrieve(callback);
}

// The host's wait call-back for the requests of both clients.
extern "C" GML_EXPORT void UtilSetRequestWait(GmlRequestWaitFn wait);
namespace {
GmlRequestWaitFn gOgcHostWait = nullptr;
int OgcWaitThroughHost(int phase) {
    // Host phase numbers are handed on without translation, so the build must fail if the two
    // enumerations ever drift apart.
    static_assert(int{kGmlWaitBegin} == int{kHttpWaitBegin} && int{kGmlWaitTurn} == int{kHttpWaitTurn} &&
                  int{kGmlWaitEnd} == int{kHttpWaitEnd});
    // The host's result is reduced to 1 or 0, and 0 is also the answer when no host function is
    // set.
    return gOgcHostWait && gOgcHostWait(phase) ? 1 : 0;
}
}  // namespace
void UtilSetRequestWait(GmlRequestWaitFn wait) {
    // The host function is stored before the adapter is installed, so the adapter finds it on its
    // first call. Passing null removes both. OgcEnd takes the adapter out, so a host that goes on
    // after that has to set its function again.
    gOgcHostWait = wait;
    HttpSetWaitCallback(wait ? OgcWaitThroughHost : nullptr);
}
