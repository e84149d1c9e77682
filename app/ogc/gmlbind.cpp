// The binding of the GML library: its load, start and eleven names, the two
// clients of the run, the time-outs and the draining of its errors.
#include "ogc/gmlbind.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/registry.h"
#include "core/strings.h"
#include "ogc/hooks.h"
#include "res/msgids.h"

namespace {
// Opens the GML library on first need and routes the program's calls into it through one table of
// entry points kept in gGml. Every function that needs an entry calls LoadGmlBridge first, which
// returns at once when the library is bound and otherwise tries again, so a failed load is not
// remembered. The WMS and WFS clients are made on first request and kept there too. Errors are
// drained by handing the library a callback, which either collects text in a buffer of gGml or
// reports each error at once. At the end GmlClientsRelease has to run before GmlBridgeRelease,
// because the clients are destroyed by code inside the library.
constexpr int kGmlErrorTextSize = 2048;
constexpr int kGmlInsertSize = 512;

// The state of the binding, one instance for the run. The time-outs carry their own initial
// values, so they are usable before any load was tried; everything else starts as null or empty
// text.
struct GmlBinding {
    // Doubles as the loaded flag: it is set only after all eleven entries are found, so when it is
    // not null no entry is null.
    void* library;
    GmlUtilTermFn term;
    // Indexed in the order of kGmlBoundNames: 0 and 1 make and destroy an import, 2 to 4 create,
    // destroy and drain WMS, 5 to 7 do the same for WFS, 8 destroys a GetFeature document, 9 and
    // 10 make and destroy a filter.
    void* entries[11];
    GmlTimeouts wfs{60, 60, 300};
    GmlTimeouts wms{60, 60, 300};
    WMSClient* wmsClient;
    WFSClient* wfsClient;
    // GmlImportCreate hands out the address of this field, not the import itself.
    OVKSGMLImport* import;
    char wmsErrors[kGmlErrorTextSize];
    char wfsErrors[kGmlErrorTextSize];
};
GmlBinding gGml{};

// The cast is unchecked: the function type named by the caller has to belong to that index, and
// the library must be bound, or the pointer called is null.
template <typename Fn>
Fn Entry(int index) {
    return reinterpret_cast<Fn>(gGml.entries[index]);
}

// The fallbacks 60, 60 and 300 repeat the initial values in GmlBinding; change both together.
GmlTimeouts ReadTimeouts(const char* connect, const char* send, const char* receive) {
    auto read = [](const char* name, std::int32_t fallback) {
        // The prepare call names the key, the value and the fallback, and the read that follows
        // takes none of them, so the two calls have to stay paired.
        PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, fallback, name, kRegReadNumber);
        return ReadRegistryValue(nullptr, 0);
    };
    return {read(connect, 60), read(send, 60), read(receive, 300)};
}

// Loads the library from the program's own folder and starts it; null when
// it is missing or does not start.
void* LoadAndStart(GmlUtilTermFn* term) {
    // Folder and name are joined with nothing between them, so the folder has to bring its own
    // separator.
    const std::string path = std::string(ProgramLibraryFolder()) + kGmlBridgeLibrary;
    // RTLD_NOW resolves the library's function references here, so an unresolvable one fails the
    // load instead of a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto init = reinterpret_cast<GmlInitUtilitiesFn>(dlsym(library, kGmlInitUtilitiesName));
    *term = reinterpret_cast<GmlUtilTermFn>(dlsym(library, kGmlUtilTermName));
    // The tests run in this order so that the library is started only when it can also be stopped:
    // without a term entry, init is never called and a plain dlclose is enough.
    if (!init || !*term || !init(kGmlBridgeLibrary, false, nullptr)) {
        dlclose(library);
        return nullptr;
    }
    return library;
}

// The wait of the library's requests: the desktop's, when one is shown.
bool GmlRequestWait(int phase) {
    const OgcHooks* hooks = OgcGetHooks();
    // Without a hook the answer to every phase is false.
    return hooks->requestWait ? hooks->requestWait(phase) : false;
}

// The two inserts as terminated texts of at most 511 characters.
void CopyInserts(const char* insert0, unsigned length0, const char* insert1, unsigned length1, char* out0,
                 char* out1) {
    std::memset(out0, 0, kGmlInsertSize);
    std::memset(out1, 0, kGmlInsertSize);
    // The inserts come with a length and need not be terminated. The zeroed buffer supplies the
    // terminator: a length of 600 copies 511 bytes and leaves the last one zero. A null insert
    // becomes an empty text.
    if (insert0) std::memcpy(out0, insert0, length0 < kGmlInsertSize ? length0 : kGmlInsertSize - 1);
    if (insert1) std::memcpy(out1, insert1, length1 < kGmlInsertSize ? length1 : kGmlInsertSize - 1);
}

// Appends one error as a line to the text gathered so far, which must already be terminated;
// CollectErrors empties it before a drain.
void CollectText(char* errors, int wfs, int code, const char* insert0, unsigned length0, const char* insert1,
                 unsigned length1) {
    char a[kGmlInsertSize], b[kGmlInsertSize];
    CopyInserts(insert0, length0, insert1, length1, a, b);
    // Report 0 picks the wording meant for collected text, which for some codes differs from the
    // reported one.
    const char* message = LoadResString(GmlErrorMessageId(0, code, wfs));
    const std::size_t have = std::strlen(errors);
    // An error that would fill the text is left out; a shorter later one still fits.
    if (length0 + length1 + std::strlen(message) + have + 1 >= kGmlErrorTextSize) return;
    // The message's places are filled as every message's are, never as a format.
    std::size_t n = MessageFill(errors + have, kGmlErrorTextSize - have - 1, message, {a, b});
    // The fill was given one byte less than the room left, which keeps a place for this newline
    // before the terminator.
    errors[have + n] = '\n';
    errors[have + n + 1] = '\0';
}

// The counterpart of CollectText for immediate reporting; it leaves the error buffers alone.
void Report(int wfs, int code, const char* insert0, unsigned length0, const char* insert1, unsigned length1) {
    char a[kGmlInsertSize], b[kGmlInsertSize];
    CopyInserts(insert0, length0, insert1, length1, a, b);
    ReportError(kSevError, GmlErrorMessageId(1, code, wfs), a, b);
}

// Drains the errors of one client. The library calls the chosen callback with each error, and the
// result is the library's own answer, not whether any text was collected.
bool CollectErrors(int wfs, int report) {
    if (!LoadGmlBridge()) return false;
    char* errors = wfs ? gGml.wfsErrors : gGml.wmsErrors;
    // Emptied in both modes, so a drain that reports leaves an empty text behind for WmsErrorText
    // or WfsErrorText.
    errors[0] = '\0';
    auto retrieve = Entry<GmlRetrieveErrorsFn>(wfs ? 7 : 4);
    // The callback has no parameter for a context, so the client and the mode are expressed by
    // which of four functions is passed.
    UtilErrorRetrieveCallback callback = wfs ? (report ? WfsErrorReport : WfsErrorCollectText)
                                             : (report ? WmsErrorReport : WmsErrorCollectText);
    bool had = retrieve(callback);
    // Each collected error ends with a newline; this takes off the last one.
    StrTrimRight(errors);
    return had;
}

// The program's messages of the library's error codes by family; a pair
// gives the reported message first and the collected text's second.
struct GmlMessage {
    MessageId report, text;
};
// A run of consecutive codes from first to first + count - 1; messages points to a static table of
// exactly count rows.
struct GmlFamily {
    int first;
    int count;
    const GmlMessage* messages;
};
// In this and the following tables a row's position is its code: a row put in the middle shifts
// the codes of all rows after it.
constexpr GmlMessage kGeneral[] = {{kMsgNoMemoryForOperation, kMsgNoMemoryForOperation},
                                   {kMsgFileNotFoundOrDiskFull, kMsgFileNotFoundOrDiskFull},
                                   {kMsgCannotConvert, kMsgCannotConvert},
                                   {kMsgNotComparable, kMsgNotComparable}};
constexpr GmlMessage kFiles[] = {{kMsgFurtherMessagesHidden, kMsgFurtherMessagesHidden},
                                 {kMsgFileNotReadable, kMsgFileNotReadable},
                                 {kMsgFileNotWritable, kMsgFileNotWritable},
                                 {kMsgFileBusyOrReadOnly, kMsgFileBusyOrReadOnly},
                                 {kMsgFileRemoveFailed, kMsgFileRemoveFailed},
                                 {kMsgRenameTargetExists, kMsgRenameTargetExists},
                                 {kMsgFileCopyFailed, kMsgFileCopyFailed},
                                 {kMsgFileAlreadyOpen, kMsgFileAlreadyOpen},
                                 {kMsgFileOpenOtherWay, kMsgFileOpenOtherWay},
                                 {kMsgFileExists, kMsgFileExists},
                                 {kMsgCloseNotOpenHandle, kMsgCloseNotOpenHandle},
                                 {kMsgBadFileHandle, kMsgBadFileHandle},
                                 {kMsgFileOpenError, kMsgFileOpenError},
                                 {kMsgTooManyFiles, kMsgTooManyFiles},
                                 {kMsgErrorNumber, kMsgErrorNumber},
                                 {kMsgLayerFatal, kMsgLayerFatal},
                                 {kMsgSystemErrorTitle, kMsgSystemErrorTitle},
                                 {kMsgResourcesMissing, kMsgResourcesMissing},
                                 {kMsgLikeBadEscape, kMsgLikeBadEscape},
                                 {kMsgNormTableBadEntry, kMsgNormTableBadEntry}};
// Code 202 is row 1 here: it reports kMsgGmlXmlLoadFailed but collects kMsgGmlXmlLoadFailedText.
constexpr GmlMessage kXml[] = {{kMsgGmlXmlStartFailed, kMsgGmlXmlStartFailed},
                               {kMsgGmlXmlLoadFailed, kMsgGmlXmlLoadFailedText},
                               {kMsgGmlXmlSaveFailed, kMsgGmlXmlSaveFailed},
                               {kMsgGmlXmlSaveDenied, kMsgGmlXmlSaveDenied}};
constexpr GmlMessage kParamList[] = {{kMsgBadEllipsoid, kMsgBadEllipsoid},
                                     {kMsgBadProjType, kMsgBadProjType},
                                     {kMsgBadDatum, kMsgBadDatum},
                                     {kMsgSingularAffine, kMsgSingularAffine}};
constexpr GmlMessage kGeometry[] = {{kMsgValueNotBetween, kMsgValueNotBetween},
                                    {kMsgPolylineTooLarge, kMsgPolylineTooLarge},
                                    {kMsgRegionTooLarge, kMsgRegionTooLarge},
                                    {kMsgMergeFailed, kMsgMergeFailed},
                                    {kMsgGmlGeometryFailed, kMsgWmsClientError}};
constexpr GmlMessage kValues[] = {{kMsgFpOverflow, kMsgFpOverflow}};
constexpr GmlMessage kWms[] = {{kMsgWmsServerError, kMsgWmsServerError},
                               {kMsgWmsServiceException, kMsgWmsServiceExceptionText},
                               {kMsgWmsAccessError, kMsgWmsAccessErrorText},
                               {kMsgWmsNoData, kMsgWmsNoData},
                               {kMsgWmsNoCapabilities, kMsgWmsNoCapabilities},
                               {kMsgWmsHtmlAnswer, kMsgWmsHtmlAnswerText},
                               {kMsgWmsUnknownAnswer, kMsgWmsUnknownAnswerText},
                               {kMsgGmlTempFileError, kMsgGmlTempFileErrorText},
                               {kMsgWmsFeatureInfoFormat, kMsgWmsFeatureInfoFormat},
                               {kMsgWmsWrongFormat, kMsgWmsWrongFormatText},
                               {kMsgWmsNoFeatureInfo, kMsgWmsNoFeatureInfo},
                               {kMsgWmsNoGetFeatureInfo, kMsgWmsNoGetFeatureInfo},
                               {kMsgWmsNoQueryableLayers, kMsgWmsNoQueryableLayers}};
constexpr GmlMessage kWfs[] = {{kMsgWfsServerError, kMsgWfsServerError},
                               {kMsgWfsServiceException, kMsgWfsServiceExceptionText},
                               {kMsgWfsAccessError, kMsgWfsAccessErrorText},
                               {kMsgWfsNoData, kMsgWfsNoData},
                               {kMsgWfsNoCapabilities, kMsgWfsNoCapabilities},
                               {kMsgWfsHtmlAnswer, kMsgWfsHtmlAnswerText},
                               {kMsgWfsUnknownAnswer, kMsgWfsUnknownAnswerText},
                               {kMsgGmlTempFileError, kMsgGmlTempFileErrorText},
                               {kMsgWfsNoDescribeFeatureType, kMsgWfsNoDescribeFeatureType},
                               {kMsgWfsDescriptionUnreadable, kMsgWfsDescriptionUnreadable},
                               {kMsgWfsNoGetFeature, kMsgWfsNoGetFeature},
                               {kMsgWfsGmlError, kMsgWfsGmlError},
                               {kMsgWfsSchemaUnknownError, kMsgWfsSchemaUnknownError},
                               {kMsgWfsVersionUnsupported, kMsgWfsVersionUnsupportedText},
                               {kMsgWfsSeveralFeatureTypes, kMsgWfsSeveralFeatureTypes},
                               {kMsgWfsSchemaUnusable, kMsgWfsSchemaUnusable}};
constexpr GmlMessage kSchema[] = {{kMsgWfsSchemaUnknownError, kMsgWfsSchemaUnknownErrorText},
                                  {kMsgGmlReadError, kMsgGmlReadErrorText},
                                  {kMsgWfsSeveralFeatureTypes, kMsgWfsSeveralFeatureTypesText}};
// The count is deduced from the array, so a family grows with its table and cannot disagree with
// it.
template <int N>
constexpr GmlFamily Family(int first, const GmlMessage (&messages)[N]) {
    return {first, N, messages};
}
// The ranges must not overlap, since the first match wins. Gaps are allowed: the WFS rows end at
// 716 and the schema rows start at 804, so 717 to 803 get the general client message.
const GmlFamily kFamilies[] = {Family(1, kGeneral),     Family(101, kFiles),    Family(201, kXml),
                               Family(301, kParamList), Family(401, kGeometry), Family(501, kValues),
                               Family(601, kWms),       Family(701, kWfs),      Family(804, kSchema)};
}  // namespace

// Returns 1 when the library is ready and 0 when it is not. The work is done in locals, and
// library and term are stored only after every name was found.
Flag16 LoadGmlBridge() {
    if (gGml.library) return 1;
    GmlUtilTermFn term = nullptr;
    void* library = LoadAndStart(&term);
    bool bound = library != nullptr;
    // Stops at the first name that is missing, so bound stays true only if all eleven were found.
    for (int i = 0; bound && i < 11; ++i) {
        gGml.entries[i] = dlsym(library, kGmlBoundNames[i]);
        bound = gGml.entries[i] != nullptr;
    }
    if (library && !bound) {
        // One name missing: the library is not used at all.
        term();
        // term has to come before dlclose, as the library was already started and its code is gone
        // afterwards.
        dlclose(library);
        // The names found before the missing one would point into the unloaded library.
        std::memset(gGml.entries, 0, sizeof gGml.entries);
    }
    // The time-outs are read at every attempt until one binds.
    gGml.wfs = ReadTimeouts("WFSConnectTimeout", "WFSSendTimeout", "WFSReceiveTimeout");
    gGml.wms = ReadTimeouts("WMSConnectTimeout", "WMSSendTimeout", "WMSReceiveTimeout");
    if (!bound) return 0;
    gGml.library = library;
    gGml.term = term;
    // The library's requests wait through the program: the desktop stays drawn and Esc stops them.
    if (auto setWait = reinterpret_cast<GmlSetRequestWaitFn>(dlsym(library, kGmlSetRequestWaitName)))
        setWait(GmlRequestWait);
    return 1;
}

// The client belongs to gGml and callers must not destroy it. Null means that the library or the
// client could not be had; the next call tries again.
WMSClient* GetWmsClient() {
    if (!LoadGmlBridge()) return nullptr;
    if (gGml.wmsClient) return gGml.wmsClient;
    // The picture formats the raster engine shows, in the order they are preferred.
    WMSClient* client = Entry<GmlWmsCreateFn>(2)(".PNG;.JPG;.TIF;.GIF");
    if (!client) return nullptr;
    // Set once at creation; time-outs read later by a new load do not reach a client that exists.
    client->SetTimeouts(gGml.wms.connect, gGml.wms.send, gGml.wms.receive);
    gGml.wmsClient = client;
    return client;
}

WFSClient* GetWfsClient() {
    if (!LoadGmlBridge()) return nullptr;
    if (gGml.wfsClient) return gGml.wfsClient;
    WFSClient* client = Entry<GmlWfsCreateFn>(5)();
    if (!client) return nullptr;
    client->SetTimeouts(gGml.wfs.connect, gGml.wfs.send, gGml.wfs.receive);
    gGml.wfsClient = client;
    return client;
}

// Stops the library before unloading it, then resets everything, the time-outs included. Client
// pointers are cleared without being destroyed, and any pointer obtained from the library is
// invalid from here on.
void GmlBridgeRelease() {
    if (!gGml.library) return;
    gGml.term();
    dlclose(gGml.library);
    gGml = GmlBinding{};
}

// Gives 60, 60 and 300 until a load has been tried; after that, the values read by the latest
// attempt, even if it failed.
GmlTimeouts WfsTimeouts() {
    return gGml.wfs;
}

GmlTimeouts WmsTimeouts() {
    return gGml.wms;
}

// A run that made no client has nothing to destroy: the library (and the
// network and security libraries it stands on) is not loaded for it at the end.
void WmsClientDestroy() {
    if (gGml.wmsClient && LoadGmlBridge()) Entry<GmlWmsDestroyFn>(3)(gGml.wmsClient);
    gGml.wmsClient = nullptr;
}

void WfsClientDestroy() {
    if (gGml.wfsClient && LoadGmlBridge()) Entry<GmlWfsDestroyFn>(6)(gGml.wfsClient);
    gGml.wfsClient = nullptr;
}

// Clients that were never made are skipped, and the pointers are nulled, so a second call does
// nothing.
void GmlClientsRelease() {
    WmsClientDestroy();
    WfsClientDestroy();
}

bool WmsCollectErrors(int report) {
    return CollectErrors(0, report);
}

bool WfsCollectErrors(int report) {
    return CollectErrors(1, report);
}

// Points into gGml, not to a copy: the next WMS drain overwrites the text.
const char* WmsErrorText() {
    return gGml.wmsErrors;
}

const char* WfsErrorText() {
    return gGml.wfsErrors;
}

// Drains in collecting mode and returns a copy, which later drains do not change.
std::string WfsLibraryErrors() {
    WfsCollectErrors(0);
    return WfsErrorText();
}

// Finds the family holding the code and takes the row at code - first: 603 lies in the family from
// 601 and gives row 2, kMsgWmsAccessError. The wfs flag matters only for a code outside every
// family, where it picks the client's general message.
MessageId GmlErrorMessageId(int report, int code, int wfs) {
    for (const GmlFamily& f : kFamilies) {
        if (code >= f.first && code < f.first + f.count) {
            const GmlMessage& m = f.messages[code - f.first];
            return report ? m.report : m.text;
        }
    }
    return wfs ? kMsgWfsClientError : kMsgWmsClientError;
}

void WmsErrorCollectText(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                         unsigned& length1) {
    CollectText(gGml.wmsErrors, 0, code, insert0, length0, insert1, length1);
}

void WfsErrorCollectText(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                         unsigned& length1) {
    CollectText(gGml.wfsErrors, 1, code, insert0, length0, insert1, length1);
}

void WmsErrorReport(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                    unsigned& length1) {
    Report(0, code, insert0, length0, insert1, length1);
}

void WfsErrorReport(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                    unsigned& length1) {
    Report(1, code, insert0, length0, insert1, length1);
}

void WfsDestroyGetFeatureXml(WFSGetFeatureXml*& document) {
    if (LoadGmlBridge()) Entry<GmlGetFeatureXmlDestroyFn>(8)(document);
}

// The caller owns the copy and gives it back through WfsFilterDestroy. Null when the library does
// not load.
WFSFilter* WfsFilterCopy(const WFSFilter* source) {
    return LoadGmlBridge() ? Entry<GmlFilterCreateFn>(9)(source) : nullptr;
}

// The pointer is nulled in every case, so destroying twice is harmless, and a null filter does not
// cause a load.
void WfsFilterDestroy(WFSFilter*& filter) {
    if (filter && LoadGmlBridge()) Entry<GmlFilterDestroyFn>(10)(filter);
    filter = nullptr;
}

// The result is the address of the one slot in gGml, so there is room for a single import at a
// time: a second create replaces the pointer the first caller reaches through its handle.
OVKSGMLImport** GmlImportCreate(const char* path) {
    if (!LoadGmlBridge()) return nullptr;
    gGml.import = Entry<GmlImportCreateFn>(0)(path, 1);
    return gGml.import ? &gGml.import : nullptr;
}

// Clearing through the handle also empties the slot in gGml, so a repeated call with the same
// handle stops at the first test.
void GmlImportDestroy(OVKSGMLImport** import) {
    if (!import || !*import || !LoadGmlBridge()) return;
    Entry<GmlImportDestroyFn>(1)(*import);
    *import = nullptr;
}

// Looked up at each call and not among the eleven names, so a library without it still binds and
// only this function returns null. The pointer must not be kept past GmlBridgeRelease.
GmlRowDataFn GmlRowDataEntry() {
    if (!LoadGmlBridge()) return nullptr;
    return reinterpret_cast<GmlRowDataFn>(dlsym(gGml.library, kGmlRowDataName));
}
