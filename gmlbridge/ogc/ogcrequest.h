#pragma once
// What every exchange of the WMS and WFS clients with a server shares: the
// exceptions that carry a message for the user out of a failing step, the
// request bases (one per service, the same order of operations), the answer
// file they stream the answer into, and the checks of an answer that is not
// the data asked for (service exceptions, HTML pages, anything else).
#include <map>
#include <vector>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/base/points.h"
#include "gmlbridge/base/xmllayer.h"
#include "gmlbridge/gmlbridge.h"
#include "platform/http/http.h"

template <class T>
using UtilVector = std::vector<T, UtilAllocator<T>>;
using UtilStringList = UtilVector<UtilString>;
template <class K, class V>
using UtilMap = std::map<K, V, std::less<K>, UtilAllocator<std::pair<const K, V>>>;
template <class K, class V>
using UtilMultiMap = std::multimap<K, V, std::less<K>, UtilAllocator<std::pair<const K, V>>>;

// Every error of the clients has this severity.
constexpr int kOgcSeverity = 4;
// The block in which answers are copied and read.
constexpr unsigned kOgcBlockSize = 2048;

// The WMS and WFS messages of the library (their own texts).
enum : int {
    kWmsServiceException = 602,
    kWmsAccessError = 603,
    kWmsNoData = 604,
    kWmsNoCapabilities = 605,
    kWmsHtmlAnswer = 606,
    kWmsUnknownAnswer = 607,
    kWmsTempFileError = 608,
    kWmsInfoFormatUnsupported = 609,
    kWmsWrongInfoFormat = 610,
    kWmsNoFeatureInfo = 611,
    kWmsNoGetFeatureInfo = 612,
    kWmsNoQueryableLayers = 613,
    kWfsServiceException = 702,
    kWfsAccessError = 703,
    kWfsNoData = 704,
    kWfsNoCapabilities = 705,
    kWfsHtmlAnswer = 706,
    kWfsUnknownAnswer = 707,
    kWfsTempFileError = 708,
    kWfsNoDescribe = 709,
    kWfsNoTableFile = 710,
    kWfsNoGetFeature = 711,
    kWfsBadGml = 712,
    kWfsUnknownSchemaError = 713,
    kWfsUnsupportedVersion = 714,
    kWfsManyFeatureTypes = 715,
    kWfsBadSchema = 716,
    kWfsUnreadableGml = 717,
};
// The text of a WMS or WFS message number of the table above.
const char* OgcMessageText(int code);

// A message for the user, raised by a failing step and added to the error
// list by the operation that catches it. Texts not given are a single blank.
class OgcError {
  public:
    OgcError(int code, const char* message, const char* insert0 = nullptr, const char* insert1 = nullptr);
    virtual ~OgcError() = default;
    OgcError(const OgcError& other) = default;
    OgcError& operator=(const OgcError& other) = default;
    // Adds it to the library's error list.
    void Report() const;
    int Severity() const { return severity_; }
    int Code() const { return code_; }
    const char* Message() const { return message_.c_str(); }
    // The insert, or the empty text for a blank one.
    const char* Insert0() const { return insert0_ == " " ? "" : insert0_.c_str(); }
    const char* Insert1() const { return insert1_ == " " ? "" : insert1_.c_str(); }

  private:
    int severity_;
    int code_;
    UtilString message_;
    UtilString insert0_;
    UtilString insert1_;
};
class WMSError : public OgcError {
  public:
    WMSError(int code, const char* message, const char* insert0 = nullptr, const char* insert1 = nullptr)
        : OgcError(code, message, insert0, insert1) {}
};
class WFSError : public OgcError {
  public:
    WFSError(int code, const char* message, const char* insert0 = nullptr, const char* insert1 = nullptr)
        : OgcError(code, message, insert0, insert1) {}
};
// Adds one of the messages of the table with its inserts.
void OgcReport(int code, const char* insert0 = nullptr, const char* insert1 = nullptr);

// An answer file of the client: created (or emptied) for writing by the
// client alone, never following a link, and read back in blocks.
class OgcFile : public UtilHeapObject {
  public:
    OgcFile() = default;
    ~OgcFile();
    OgcFile(const OgcFile&) = delete;
    OgcFile& operator=(const OgcFile&) = delete;
    // False with the reason (the system's words and the file's name).
    bool OpenWrite(const char* path, UtilString* why);
    bool OpenRead(const char* path, UtilString* why);
    bool Write(const char* data, std::size_t size, UtilString* why);
    // The bytes read, 0 at the end, -1 on a failure.
    long Read(char* buffer, std::size_t size, UtilString* why);
    bool Close(UtilString* why);
    bool IsOpen() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    UtilString path_;
};
// Closes and destroys a file object or an HTTP answer, and clears the pointer.
void CloseFileObject(OgcFile*& file);
void CloseFileObject(HttpAnswer*& answer);

// Whether a block of an answer is an HTML page: its first 19 bytes (all but
// the last when it is shorter than 20), in capitals and up to a zero byte,
// hold "<!DOCTYPE HTML" or "<HTML>".
bool IsHtmlText(const char* data, unsigned length);
// A WFS service exception document, reported as 702: true when the document
// was one. Raises a WFSError 705 when its namespaces cannot be set.
bool CheckServiceException(OVXmlDocument* document);
// The URL as sent: one with a byte of the high bit set turned into UTF-8
// (from the library's set) and those bytes written "%XX"; plain ASCII as it is.
UtilString OgcEscapeUrl(const char* url);
// The "?" and "&" rule: the base URL ready to take keys (false when it is empty).
bool OgcJoinKeys(const char* base, UtilString* out);
// One value of a query made safe (platform/http).
UtilString OgcQueryValue(const char* text);
// A name of a new temporary file in the library's temporary folder.
bool OgcTempFileName(UtilString* out);

// The base of the WMS requests. The operations in the order of their slots
// after the destructor: RequestKind, Execute, BuildUrl, ReadAnswer,
// ReportUnexpectedAnswer, PrepareAnswerFileName.
class WMSRequest : public UtilHeapObject {
  public:
    WMSRequest(HttpSession* session, const char* answerFile);
    virtual ~WMSRequest();
    WMSRequest(const WMSRequest&) = delete;
    WMSRequest& operator=(const WMSRequest&) = delete;
    virtual int RequestKind() = 0;
    virtual bool Execute() = 0;
    virtual bool BuildUrl(const VersionNumber& version, UtilString& url) = 0;
    virtual bool ReadAnswer() = 0;
    virtual bool ReportUnexpectedAnswer();
    virtual void PrepareAnswerFileName() = 0;

    bool SendGet(const char* url);
    bool CopyAnswerToFile(bool complainIfEmpty);
    bool GetContentType(UtilString& out);
    bool IsServiceExceptionType();
    static bool CheckServiceException(OVXmlDocument* document);
    UtilString QualifyPath(const char* path, const char* prefix = nullptr) const;
    bool RegisterNamespaces(OVXmlDocument* document, XmlNodeWrapper* element);
    void Close();
    const char* AnswerPath() const { return answerPath_.c_str(); }
    const char* SentUrl() const { return sentUrl_.c_str(); }
    // Whether the answer could not be had whole (cut off, timed out,
    // cancelled): another try of the same server would fare no better.
    bool AccessFailed() const { return accessFailed_; }

  protected:
    // The answer file: the path given (cut to 259 characters) or one made.
    void PrepareMapAnswerName();
    // A new document with the answer loaded (false when it is not XML).
    bool LoadAnswer(OVXmlDocument** out);

    HttpSession* session_;
    HttpAnswer* answer_ = nullptr;
    UtilString answerPath_;
    bool autoNamed_;
    bool named_ = false;
    UtilString prefix_;
    UtilString sentUrl_;
    bool accessFailed_ = false;
};

// The base of the WFS requests: the same steps with the WFS messages.
class WFSRequest : public UtilHeapObject {
  public:
    WFSRequest(HttpSession* session, const char* answerFile);
    virtual ~WFSRequest();
    WFSRequest(const WFSRequest&) = delete;
    WFSRequest& operator=(const WFSRequest&) = delete;
    virtual int RequestKind() = 0;
    virtual bool Execute() = 0;
    virtual bool BuildUrl(const VersionNumber& version, UtilString& url) = 0;
    virtual bool ReadAnswer() = 0;
    virtual bool ReportUnexpectedAnswer();
    virtual void PrepareAnswerFileName();

    bool SendGet(const char* url);
    bool SendPost(const char* url, const char* bodyFile);
    bool CopyAnswerToFile();
    void Close();
    const char* AnswerPath() const { return answerPath_.c_str(); }
    // Whether the copied answer is no XML of the server's (the report made).
    bool IsAnswerUnusable();

  protected:
    // The exchange of every WFS request: the versions tried in turn (only
    // 1.0.0), each by POST to the URL given (a body written first) or by GET.
    bool ExecuteExchange(bool post, const char* postUrl);
    virtual bool BuildPostBody(const char* bodyFile, const VersionNumber& version);

    HttpSession* session_;
    HttpAnswer* answer_ = nullptr;
    UtilString answerPath_;
    bool temporaryName_;
    bool named_ = false;
};

// The POST body of a WFS request as it is built: the XML declaration and the
// request's root element (`name`, in `ns` when one is given) with its
// version, service and output format; the document and both nodes go with it.
class WfsPostBody {
  public:
    WfsPostBody(const char* name, const char* ns, const VersionNumber& version, const char* outputFormat);
    ~WfsPostBody();
    WfsPostBody(const WfsPostBody&) = delete;
    WfsPostBody& operator=(const WfsPostBody&) = delete;
    // Null when the start could not be made.
    OVXmlDocument* Doc() const { return root_ ? doc_ : nullptr; }
    XmlNodeWrapper* Root() const { return root_; }

  private:
    OVXmlDocument* doc_;
    XmlNodeWrapper* pi_ = nullptr;
    XmlNodeWrapper* root_ = nullptr;
};

// XPath reading helpers of the capabilities readers of both services.
// A number of an attribute or of an element's text, read with a point.
bool CapsAttrNumber(XmlNodeWrapper* node, const char* name, double* out);
bool CapsTextNumber(XmlNodeWrapper* node, double* out);
// The first node of a path below the element (null when none).
XmlNodeWrapper* CapsFirst(XmlNodeWrapper* element, const UtilString& path);
// The text of the first node of a path; false when it is missing.
bool CapsText(XmlNodeWrapper* element, const UtilString& path, UtilString* out);
// The "xmlns" path rule: the prefix before the path's first step and after every "/".
UtilString OgcQualifyPath(const char* path, const char* prefix);

// Each node of a path, handed to fn in document order.
template <class Fn>
void CapsEach(XmlNodeWrapper* element, const UtilString& path, Fn fn) {
    XmlNodeListWrapper* list = nullptr;
    if (!element->SelectNodes(path.c_str(), &list) || !list) {
        delete list;
        return;
    }
    XmlNodeWrapper* node = nullptr;
    for (std::int32_t i = 0; list->GetItem(i, &node); ++i) {
        fn(node);
        delete node;
        node = nullptr;
    }
    delete list;
}

// The node names of the element children of the first node of a path (the
// formats of WMS 1.0.0, empty elements named after them).
template <class Fn>
void CapsChildNames(XmlNodeWrapper* element, const UtilString& path, Fn fn) {
    XmlNodeWrapper* node = CapsFirst(element, path);
    if (!node) return;
    XmlNodeWrapper* child = nullptr;
    for (bool more = node->GetFirstChild(&child) && child; more;) {
        int type = 0;
        UtilString name;
        if (child->GetNodeType(type) && type == kXmlElementNode && child->GetName(name)) fn(name.c_str());
        XmlNodeWrapper* next = nullptr;
        more = child->GetNextSibling(&next) && next;
        delete child;
        child = next;
    }
    delete child;
    delete node;
}
