// The request bases of the WMS and WFS clients and the answer checks.
#include "gmlbridge/ogc/ogcrequest.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/files.h"
#include "gmlbridge/base/utiltext.h"

namespace {

// Runs the shared part of a WMS or WFS exchange and turns its failures into numbered messages in
// the library's error list. A request sends a GET or POST, which leaves the open answer in
// answer_. CopyAnswerToFile then streams it into the file named by answerPath_, and the checks
// read that file back to look for service exceptions or HTML. Sending must succeed before copying,
// and copying must come before any check that reads the file. Close ends the exchange and removes
// a file whose name the request made itself. The remaining helpers build URLs and read XML nodes
// by XPath.
struct OgcMessage {
    int code;
    const char* text;
};
// The codes are those of the enum in the header, so a new constant needs an entry here, or its
// message text is empty. "^0" and "^1" mark the places of the two inserts.
const OgcMessage kOgcMessages[] = {
    {602, "The WMS Server issued the following exception: ^0"},
    {603, "The following error was issued while attempting to access the WMS Server: ^0\n(^1)"},
    {604, "The WMS Server returned no data in response to the request."},
    {605, "Unable to retrieve capabilities from the WMS Server."},
    {606,
     "The WMS Server returned HTML data rather than the requested format.  The specified address may not be "
     "a "
     "WMS server or the server could not process the request.\n^0\n"},
    {607,
     "The WMS Server returned data which was neither in the requested format nor a recognized WMS service "
     "exception:\n^0"},
    {608, "Error accessing temporary file:\n^0"},
    {609, "The WMS Server does not return GetFeatureInfo data in a format supported by Orvane."},
    {610, "The WMS Server returned data in ^0 format rather than the requested format of ^1."},
    {611, "Unable to retrieve feature information from the WMS Server."},
    {612, "The WMS Server does not support GetFeatureInfo requests."},
    {613, "There are no queryable layers in the WMS table for the GetFeatureInfo request."},
    {702, "The WFS Server issued the following exception: ^0"},
    {703, "The following error was issued while attempting to access the WFS Server: ^0\n(^1)"},
    {704, "No data returned from WFS Server"},
    {705, "Unable to retrieve capabilities from the WFS Server."},
    {706,
     "The WFS Server returned HTML data rather than the requested format.  The specified address may not be "
     "a "
     "WFS server or the server could not process the request.\n^0\n"},
    {707,
     "The WFS Server returned data which was neither in the requested format nor a recognized WFS service "
     "exception:\n^0"},
    {708, "Error accessing temporary file:\n^0"},
    {709, "Unable to retrieve WFS Server DescribeFeatureType."},
    {710, "Unable to read WFS Table Description XML file."},
    {711, "Unable to retrieve WFS Server GetFeature."},
    {712, "An error occurred while processing the GML returned from the WFS Server."},
    {713, "An unknown error occurred while trying to parse DescribeFeatureType schema."},
    {714, "The WFS Server returned capabilities in an unsupported version: ^0."},
    {715, "The layer is not supported because it has more than one Feature type."},
    {716, "Unable to process this layer's schema."},
    {717, "The GML returned by the WFS Server could not be read: ^0"},
};

// A message of 1,024 characters at most, as the exception texts are kept.
UtilString OgcCut(const std::string& text) {
    return UtilString(text.c_str(), text.size() > 1024 ? 1024 : text.size());
}

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change it. For a missing "a.xml" it gives the system's words, then ": a.xml".
UtilString OgcSystemWhy(const char* path) {
    UtilString why = std::strerror(errno);
    if (path && *path) {
        why += ": ";
        why += path;
    }
    return why;
}

// UTF-16 to UTF-8.
void OgcAppendUtf8(UtilString* out, const char16_t* wide, int count) {
    // `count` is the number of 16-bit units, not of characters, because a pair of surrogates takes
    // two of them.
    for (int i = 0; i < count; ++i) {
        std::uint32_t c = wide[i];
        // A high surrogate is joined with the next unit only if that unit exists and is a low one.
        // For D83D DE00 the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i
        // steps over the second unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        // The range picks the length: below 0x80 one byte, below 0x800 two, below 0x10000 three,
        // otherwise four. U+00E9 becomes C3 A9, and U+1F600 becomes F0 9F 98 80.
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if (c < 0x800) {
            *out += static_cast<char>(0xC0 | (c >> 6));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out += static_cast<char>(0xE0 | (c >> 12));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (c >> 18));
            *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// The namespaces of an exception document's root, for its selection: the
// default one under the prefix given, and "ogc" when it is declared.
bool OgcSetExceptionNamespaces(OVXmlDocument* document, XmlNodeWrapper* root, const char* prefix,
                               bool withOgc, bool* ogcSeen) {
    // In XPath 1.0 a name without a prefix matches only elements in no namespace, so a default
    // namespace has to be bound to a prefix before its elements can be selected. With
    // xmlns="urn:x" and the prefix "ov" the text is xmlns:ov='urn:x'.
    UtilString text, value;
    if (root->GetAttrString("xmlns", value)) text = UtilString("xmlns:") + prefix + "='" + value + "'";
    // ogcSeen is only ever set to true here, so the caller must start it at false.
    if (withOgc && root->GetAttrString("xmlns:ogc", value)) {
        text += " xmlns:ogc='";
        text += value;
        text += "'";
        *ogcSeen = true;
    }
    // A root that declares neither namespace needs no binding; this counts as success and leaves
    // the document's property alone.
    if (text.empty()) return true;
    return document->SetProperty("SelectionNamespaces", text.c_str());
}

// The texts of the exception elements, a line feed between two; an empty one
// gives its "code" attribute.
UtilString OgcJoinExceptions(XmlNodeListWrapper* list) {
    UtilString message;
    bool first = true;
    XmlNodeWrapper* node = nullptr;
    // A null list gives an empty message. Each node handed out by GetItem is deleted here, while
    // the list itself stays the caller's.
    for (std::int32_t i = 0; list && list->GetItem(i, &node); ++i) {
        UtilString text;
        node->GetText(text);
        if (text.empty()) node->GetAttrString("code", text);
        delete node;
        node = nullptr;
        // The flag, not the length of the message, decides on the separator, so an empty first
        // text still keeps its line: "" and "B" give "\nB".
        if (!first) message += "\n";
        message += text;
        first = false;
    }
    return message;
}

// The most of an answer a message shows: the rest of a long answer is no news.
constexpr std::size_t kOgcCollectLimit = 16 * kOgcBlockSize;
// An answer of an error status is looked at for a service exception only when it is this small.
constexpr long long kOgcExceptionLookLimit = 65536;

// Reads a file in blocks until a block is an HTML page (or `limit` bytes,
// by default the most a message shows, are read): the text read, and
// whether one was.
bool OgcCollectAnswer(const char* path, UtilString* text, bool* html, bool stopAtHtml, UtilString* why,
                      std::size_t limit = kOgcCollectLimit) {
    OgcFile file;
    if (!file.OpenRead(path, why)) return false;
    char block[kOgcBlockSize];
    *html = false;
    // The limit is tested before a block is read, so the text can pass it by up to one byte less
    // than a block. With full blocks the default stops at exactly 16 * 2048 = 32768 bytes.
    while (text->size() < limit) {
        long n = file.Read(block, sizeof block, why);
        if (n < 0) return false;
        if (n == 0) break;
        text->append(block, static_cast<std::size_t>(n));
        // Each block is tested by its own first bytes until one matches, and the flag then stays
        // set. With stopAtHtml the text ends with the matching block; without it, reading goes on
        // to the limit or the end of the file.
        if (!*html && IsHtmlText(block, static_cast<unsigned>(n))) {
            *html = true;
            if (stopAtHtml) break;
        }
    }
    return true;
}

// Streams the open answer into the answer file in blocks: the bytes copied,
// -1 after a failure, reported with the service's access or file message.
// A failed copy leaves no file: an answer cut off (past the size an answer
// may have, or at its time-out) is no data.
long long OgcCopyAnswer(HttpAnswer* answer, const char* path, int accessCode, int fileCode) {
    OgcFile file;
    UtilString why;
    // When the file cannot be opened the answer is left unread, and nothing is deleted at the
    // path.
    if (!file.OpenWrite(path, &why)) {
        OgcReport(fileCode, why.c_str());
        return -1;
    }
    char block[kOgcBlockSize];
    long long copied = 0;
    bool ok = true;
    for (;;) {
        std::string failure;
        const long n = HttpAnswerRead(answer, block, sizeof block, &failure);
        // A read failure is the server's side and takes the access code with the URL; a failure to
        // write below takes the file code. Both leave the loop with ok false, so the partial file
        // is removed at the end.
        if (n < 0) {
            OgcReport(accessCode, OgcCut(failure).c_str(), HttpAnswerUrl(answer));
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!file.Write(block, static_cast<std::size_t>(n), &why)) {
            OgcReport(fileCode, why.c_str());
            ok = false;
            break;
        }
        copied += n;
    }
    // Close stands first in the test so that it runs after a failed copy too, before the file is
    // deleted. Its own error counts, since a late write error may show only at closing, but it is
    // reported only when no earlier failure was, which keeps it to one message per copy.
    if (!file.Close(&why) && ok) {
        OgcReport(fileCode, why.c_str());
        ok = false;
    }
    if (ok) return copied;
    UtilDeleteFile(path);
    return -1;
}

// The words of an HTTP error status for the access message.
UtilString OgcStatusText(const HttpAnswer* answer) {
    // The status 404 with the text "Not Found" ends in "404 (Not Found)"; without a status text
    // the brackets are left out.
    UtilString text = "The server answered with the HTTP status ";
    text += std::to_string(HttpAnswerStatus(answer)).c_str();
    if (*HttpAnswerStatusText(answer)) {
        text += " (";
        text += HttpAnswerStatusText(answer);
        text += ")";
    }
    return text;
}

// The answer file of a failed status goes; unless a service exception in it
// said why (reported already), the status is reported as the access error.
// Always false.
bool OgcRefuseFailedStatus(const HttpAnswer* answer, const char* path, bool exception, int accessCode) {
    // An exception already in the error list must survive, so the list is cleared only when none
    // was found. The status message then stands there alone, without whatever was added before it.
    if (!exception) {
        UtilErrorListClear();
        OgcReport(accessCode, OgcStatusText(answer).c_str(), HttpAnswerUrl(answer));
    }
    UtilDeleteFile(path);
    return false;
}

// Whether an answer file is small enough to be looked at whole.
bool OgcSmallAnswer(const char* path) {
    // A file that cannot be examined counts as not small, so callers skip the look for an
    // exception. The limit itself is excluded: 65535 bytes pass, 65536 do not.
    struct stat st {};
    return ::stat(path, &st) == 0 && st.st_size < kOgcExceptionLookLimit;
}

// Sends a GET of the URL as it goes out (escaped): the open answer, or null
// after the service's access message.
HttpAnswer* OgcSendGet(HttpSession* session, const char* url, int accessCode, UtilString* sent) {
    *sent = OgcEscapeUrl(url);
    // `sent` is filled before the request is opened, so the message and the caller have the URL as
    // it went out even when opening fails.
    std::string why;
    HttpAnswer* answer = HttpOpenUrl(session, sent->c_str(), &why);
    if (!answer) OgcReport(accessCode, OgcCut(why).c_str(), sent->c_str());
    return answer;
}

}  // namespace

// Never returns null: an unknown code gives the empty text. The result points to static text and
// must not be freed.
const char* OgcMessageText(int code) {
    for (const OgcMessage& m : kOgcMessages)
        if (m.code == code) return m.text;
    return "";
}

// Null and empty texts are both stored as one blank, which Insert0 and Insert1 turn back into the
// empty text. Each text is copied, so the caller's strings need not outlive the call.
OgcError::OgcError(int code, const char* message, const char* insert0, const char* insert1)
    : severity_(kOgcSeverity),
      code_(code),
      message_(message && *message ? message : " "),
      insert0_(insert0 && *insert0 ? insert0 : " "),
      insert1_(insert1 && *insert1 ? insert1 : " ") {}

// Passes the stored blanks on as they are, whereas OgcReport passes the empty text for an insert
// not given.
void OgcError::Report() const {
    UtilErrorFromText(severity_, code_, message_.c_str(), insert0_.c_str(), insert1_.c_str());
}

// Looks the text up by its code and reports at once, for failures that are not raised as an
// OgcError.
void OgcReport(int code, const char* insert0, const char* insert1) {
    UtilErrorFromText(kOgcSeverity, code, OgcMessageText(code), insert0 ? insert0 : "",
                      insert1 ? insert1 : "");
}

// ---- Answer files ----

OgcFile::~OgcFile() {
    Close(nullptr);
}

// An object can be used again: a file still open is closed first and its error dropped. O_NOFOLLOW
// makes the open fail if the last part of the path is a symbolic link, and the mode 0600 takes
// effect only when the file is created. A null path becomes the empty one, which cannot be opened.
bool OgcFile::OpenWrite(const char* path, UtilString* why) {
    Close(nullptr);
    path_ = path ? path : "";
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && why) *why = OgcSystemWhy(path_.c_str());
    return fd_ >= 0;
}

bool OgcFile::OpenRead(const char* path, UtilString* why) {
    Close(nullptr);
    path_ = path ? path : "";
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 && why) *why = OgcSystemWhy(path_.c_str());
    return fd_ >= 0;
}

// Either writes all the bytes or returns false. A single write may take only part of them, so data
// and size move on by what was taken: of 2048 bytes with 1500 written, 548 are left for the next
// round. An interrupted call is repeated, and a result of 0 counts as a failure, which keeps the
// loop from spinning.
bool OgcFile::Write(const char* data, std::size_t size, UtilString* why) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (why) *why = OgcSystemWhy(path_.c_str());
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// May return fewer bytes than asked for before the end of the file, so callers must go on until 0.
// Only an interrupted call is repeated here.
long OgcFile::Read(char* buffer, std::size_t size, UtilString* why) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && why) *why = OgcSystemWhy(path_.c_str());
        return static_cast<long>(n);
    }
}

bool OgcFile::Close(UtilString* why) {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    // The descriptor is forgotten even when close fails, because its number may already belong to
    // another file and a second close could hit that one. This also makes a repeated Close, such
    // as the destructor's, harmless.
    fd_ = -1;
    if (rc != 0 && why) *why = OgcSystemWhy(path_.c_str());
    return rc == 0;
}

void CloseFileObject(OgcFile*& file) {
    if (!file) return;
    file->Close(nullptr);
    delete file;
    file = nullptr;
}

void CloseFileObject(HttpAnswer*& answer) {
    HttpAnswerClose(answer);
    answer = nullptr;
}

// ---- Checks ----

bool IsHtmlText(const char* data, unsigned length) {
    if (!data || length == 0) return false;
    char head[20];
    // At most 19 characters are copied, which leaves the last of the 20 places for the terminator
    // that strstr needs; the block itself need not end in a zero byte.
    const unsigned take = length < 20 ? length - 1 : 19;
    unsigned n = 0;
    for (; n < take && data[n]; ++n)
        head[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(data[n])));
    head[n] = '\0';
    return std::strstr(head, "<!DOCTYPE HTML") || std::strstr(head, "<HTML>");
}

// Selects by XPath, so callers set the document's SelectionLanguage first. The caller keeps the
// document; the root and the list are freed here on each way out, including the throw.
bool CheckServiceException(OVXmlDocument* document) {
    XmlNodeWrapper* root = nullptr;
    if (!document || !document->GetDocumentElement(&root) || !root) return false;
    UtilString name;
    bool result = false;
    if (root->GetName(name)) {
        if (name == "WMTException") {
            UtilString text;
            if (root->GetText(text)) {
                OgcReport(kWfsServiceException, text.c_str());
                result = true;
            }
        } else if (name.find("ServiceExceptionReport") != UtilString::npos) {
            bool ogc = false;
            UtilString ns;
            const bool prefixed = root->GetAttrString("xmlns", ns);
            if (!OgcSetExceptionNamespaces(document, root, "ov", true, &ogc)) {
                delete root;
                throw WFSError(kWfsNoCapabilities, OgcMessageText(kWfsNoCapabilities));
            }
            XmlNodeListWrapper* list = nullptr;
            // An empty list counts as not found, so that the second search under "ogc" still gets
            // its turn for a report whose exceptions are in that namespace.
            bool found = root->SelectNodes(prefixed ? "ov:ServiceException" : "ServiceException", &list) &&
                         list && list->GetCount() > 0;
            if (!found && ogc) {
                delete list;
                list = nullptr;
                root->SelectNodes("ogc:ServiceException", &list);
            }
            // Once the root is recognized the report is made and the result is true, even if
            // neither search found an element; the insert is then empty.
            OgcReport(kWfsServiceException, OgcJoinExceptions(list).c_str());
            delete list;
            result = true;
        }
    }
    delete root;
    return result;
}

// Bytes below 0x80 pass unchanged, "%" and "&" among them, so a URL that is already escaped is not
// escaped twice. An "é" in the library's set becomes the UTF-8 bytes C3 A9 and goes out as
// "%C3%A9". If the conversion fails, the URL is returned as it came.
UtilString OgcEscapeUrl(const char* url) {
    UtilString text = url ? url : "";
    bool high = false;
    for (unsigned char c : text) high = high || c >= 0x80;
    if (!high) return text;
    UtilVector<char16_t> wide(text.size() + 1);
    const int n = UtilAnsiToWide(text.c_str(), wide.data(), wide.size(), true);
    if (n <= 0) return text;
    UtilString utf8;
    OgcAppendUtf8(&utf8, wide.data(), n);
    static const char kHex[] = "0123456789ABCDEF";
    UtilString out;
    for (unsigned char c : utf8) {
        if (c >= 0x80) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// "maps/wms" becomes "maps/wms?", "maps/wms?map=a" becomes "maps/wms?map=a&", and a base ending in
// "?" or "&" stays as it is. For a null or empty base, `out` is not touched.
bool OgcJoinKeys(const char* base, UtilString* out) {
    if (!base || !*base) return false;
    *out = base;
    if (out->find('?') == UtilString::npos)
        *out += '?';
    else if (out->back() != '?' && out->back() != '&')
        *out += '&';
    return true;
}

UtilString OgcQueryValue(const char* text) {
    const std::string v = HttpPercentEncode(text);
    return UtilString(v.c_str(), v.size());
}

// On failure `out` keeps its old value. ExecuteExchange relies on this: a name that is still empty
// tells it that there is no body file to delete.
bool OgcTempFileName(UtilString* out) {
    char name[kPathSize];
    UtilTempFileName(name, nullptr);
    if (!name[0]) return false;
    *out = name;
    return true;
}

// ---- WMS requests ----

WMSRequest::WMSRequest(HttpSession* session, const char* answerFile)
    : session_(session), answerPath_(answerFile ? answerFile : ""), autoNamed_(answerFile == nullptr) {}

WMSRequest::~WMSRequest() {
    Close();
}

// answer_ is overwritten, so an earlier answer must be closed before the next send. sentUrl_ holds
// the escaped URL, also after a failure.
bool WMSRequest::SendGet(const char* url) {
    answer_ = OgcSendGet(session_, url, kWmsAccessError, &sentUrl_);
    return answer_ != nullptr;
}

// Needs the open answer of a successful SendGet, and leaves it open so that its headers can still
// be asked for. named_ is set before the copy, so Close clears the made name even when the copy
// fails.
bool WMSRequest::CopyAnswerToFile(bool complainIfEmpty) {
    PrepareAnswerFileName();
    named_ = true;
    const long long copied = OgcCopyAnswer(answer_, answerPath_.c_str(), kWmsAccessError, kWmsTempFileError);
    if (copied < 0) {
        accessFailed_ = true;
        return false;
    }
    if (!HttpStatusIsSuccess(HttpAnswerStatus(answer_))) {
        // The server failed: what it sent is no data, though it may say why
        // in a service exception.
        OVXmlDocument* doc = nullptr;
        // The size is tested first, so a large answer is never parsed. LoadAnswer can leave a
        // document behind even when it fails, which is why the delete below stands outside the
        // condition; if the size test fails, it deletes null.
        const bool exception = OgcSmallAnswer(answerPath_.c_str()) && LoadAnswer(&doc) &&
                               doc->SetProperty("SelectionLanguage", "XPath") && CheckServiceException(doc);
        delete doc;
        return OgcRefuseFailedStatus(answer_, answerPath_.c_str(), exception, kWmsAccessError);
    }
    // With complainIfEmpty false an empty answer counts as success, and the caller has to cope
    // with an empty file. The error is built only for its Report and is not thrown.
    if (complainIfEmpty && copied == 0) {
        WMSError(kWmsNoData, OgcMessageText(kWmsNoData)).Report();
        return false;
    }
    return true;
}

bool WMSRequest::GetContentType(UtilString& out) {
    std::string type;
    if (!answer_ || !HttpAnswerHeader(answer_, "Content-Type", &type)) return false;
    out = type.c_str();
    return true;
}

bool WMSRequest::IsServiceExceptionType() {
    UtilString type;
    if (!GetContentType(type)) return false;
    // Only the start of the type is compared, without regard to case, so parameters after it, such
    // as "; charset=utf-8", do no harm.
    for (const char* start : {"application/vnd.ogc.se_xml", "application/vnd.ogc.se+xml", "WMS_XML"})
        if (strncasecmp(type.c_str(), start, std::strlen(start)) == 0) return true;
    return false;
}

// Within the class this hides the free function of the same name, which reports the WFS code. Here
// a failure to set the namespaces gives false instead of an exception, and the "ogc" prefix is not
// tried.
bool WMSRequest::CheckServiceException(OVXmlDocument* document) {
    XmlNodeWrapper* root = nullptr;
    if (!document || !document->GetDocumentElement(&root) || !root) return false;
    UtilString name;
    bool result = false;
    if (root->GetName(name)) {
        if (name == "WMTException") {
            UtilString text;
            if (root->GetText(text)) {
                OgcReport(kWmsServiceException, text.c_str());
                result = true;
            }
        } else if (name == "ServiceExceptionReport") {
            bool ogc = false;
            UtilString ns;
            const bool prefixed = root->GetAttrString("xmlns", ns);
            if (OgcSetExceptionNamespaces(document, root, "ov", false, &ogc)) {
                XmlNodeListWrapper* list = nullptr;
                if (root->SelectNodes(prefixed ? "ov:ServiceException" : "ServiceException", &list)) {
                    OgcReport(kWmsServiceException, OgcJoinExceptions(list).c_str());
                    result = true;
                }
                delete list;
            }
        }
    }
    delete root;
    return result;
}

// Reads the answer file, so it belongs after CopyAnswerToFile and before Close. True means that
// the answer was reported, not that it was good; false means that the file could not be read,
// which is reported instead.
bool WMSRequest::ReportUnexpectedAnswer() {
    UtilString text, why;
    bool html = false;
    if (!OgcCollectAnswer(answerPath_.c_str(), &text, &html, false, &why)) {
        OgcReport(kWmsTempFileError, why.c_str());
        return false;
    }
    OgcReport(html ? kWmsHtmlAnswer : kWmsUnknownAnswer, text.c_str());
    return true;
}

// A null prefix stands for the one found by the last RegisterNamespaces, so that has to run on the
// document first. An empty prefix, unlike null, leaves the path unqualified.
UtilString WMSRequest::QualifyPath(const char* path, const char* prefix) const {
    return OgcQualifyPath(path, prefix ? prefix : prefix_.c_str());
}

bool WMSRequest::RegisterNamespaces(OVXmlDocument* document, XmlNodeWrapper* element) {
    // Cleared first, so that a document without a default namespace does not inherit the prefix of
    // one read before, which would make its paths match nothing.
    prefix_.clear();
    if (!document || !element) return false;
    UtilString text, name, value;
    // The declarations are the attributes of the element whose names hold "xmlns".
    for (std::int32_t i = 0; element->GetNamespaceAt(i, name, value); ++i) {
        // The default namespace gets the prefix "mydns", since XPath cannot select by a default
        // one: xmlns="urn:x" becomes xmlns:mydns='urn:x'. Declarations that have a prefix keep it.
        if (name == "xmlns") {
            text += name + ":mydns='" + value + "' ";
            prefix_ = "mydns:";
        } else {
            text += name + "='" + value + "' ";
        }
    }
    return document->SetProperty("SelectionNamespaces", text.c_str());
}

// A file whose path the caller gave is kept. For a made one, the path and named_ are reset
// together, so AnswerPath is empty afterwards and the next copy makes a fresh name. Calling it
// again does not delete anything twice.
void WMSRequest::Close() {
    CloseFileObject(answer_);
    if (autoNamed_ && named_) {
        UtilDeleteFile(answerPath_.c_str());
        answerPath_.clear();
        named_ = false;
    }
}

void WMSRequest::PrepareMapAnswerName() {
    if (!autoNamed_ || named_) {
        if (answerPath_.size() > 259) answerPath_.resize(259);
        return;
    }
    // Without a temporary name the path stays empty, so the open in OgcCopyAnswer fails and
    // reports the file error.
    if (!OgcTempFileName(&answerPath_)) answerPath_.clear();
}

// The caller must delete *out whatever the result, because a document that failed to load is
// handed over too.
bool WMSRequest::LoadAnswer(OVXmlDocument** out) {
    *out = CreateXmlDocument();
    if (!*out) return false;
    bool parseError = false;
    return (*out)->Load(answerPath_.c_str(), &parseError, false, false) && !parseError;
}

// ---- WFS requests ----

WFSRequest::WFSRequest(HttpSession* session, const char* answerFile)
    : session_(session), answerPath_(answerFile ? answerFile : ""), temporaryName_(answerFile == nullptr) {}

WFSRequest::~WFSRequest() {
    Close();
}

void WFSRequest::PrepareAnswerFileName() {
    if (!temporaryName_ || named_) {
        if (answerPath_.size() > 259) answerPath_.resize(259);
        char path[kPathSize];
        // The given path goes through a fixed buffer to get the extension ".xml", so the file
        // written may differ from the path given; read it by AnswerPath. A newly made temporary
        // name is used without this step.
        UtilStrCopyN(path, answerPath_.c_str(), sizeof path);
        UtilSetFileExtension(path, ".xml");
        answerPath_ = path;
        return;
    }
    if (!OgcTempFileName(&answerPath_)) answerPath_.clear();
}

bool WFSRequest::SendGet(const char* url) {
    UtilString sent;
    answer_ = OgcSendGet(session_, url, kWfsAccessError, &sent);
    return answer_ != nullptr;
}

bool WFSRequest::SendPost(const char* url, const char* bodyFile) {
    std::string scheme, host, object;
    int port = 0;
    // The parts are not used; parsing only checks the URL. A null or unreadable one gives false
    // without a message. The URL is then sent as given, not passed through OgcEscapeUrl as in
    // SendGet.
    if (!url || !HttpParseUrl(url, &scheme, &host, &port, &object)) return false;
    UtilString body, why;
    bool html = false;
    // The whole body in one buffer (it is the request's own file, so not cut
    // at the length a message shows).
    if (!OgcCollectAnswer(bodyFile, &body, &html, false, &why, SIZE_MAX)) {
        OgcReport(kWfsAccessError, why.c_str(), url);
        return false;
    }
    std::string failure;
    answer_ = HttpPost(session_, url, "Content-Type: text/xml", body.data(), body.size(), &failure);
    if (!answer_) {
        OgcReport(kWfsAccessError, OgcCut(failure).c_str(), url);
        return false;
    }
    return true;
}

bool WFSRequest::CopyAnswerToFile() {
    PrepareAnswerFileName();
    named_ = true;
    const long long copied = OgcCopyAnswer(answer_, answerPath_.c_str(), kWfsAccessError, kWfsTempFileError);
    if (copied < 0) return false;
    if (!HttpStatusIsSuccess(HttpAnswerStatus(answer_))) {
        // The server failed: what it sent is no data, though it may say why
        // in a service exception.
        OVXmlDocument* doc = OgcSmallAnswer(answerPath_.c_str()) ? CreateXmlDocument() : nullptr;
        bool exception = false, parseError = false;
        // CheckServiceException can throw when the namespaces cannot be set. Catching it here lets
        // the document and the answer file be cleaned up, and the answer then counts as one
        // without an exception, so the HTTP status is reported.
        try {
            exception = doc && doc->SetProperty("SelectionLanguage", "XPath") &&
                        doc->Load(answerPath_.c_str(), &parseError, false, false) && !parseError &&
                        CheckServiceException(doc);
        } catch (const WFSError&) {
            exception = false;
        }
        delete doc;
        return OgcRefuseFailedStatus(answer_, answerPath_.c_str(), exception, kWfsAccessError);
    }
    if (copied == 0) {
        WFSError(kWfsNoData, OgcMessageText(kWfsNoData)).Report();
        return false;
    }
    return true;
}

bool WFSRequest::ReportUnexpectedAnswer() {
    UtilString text, why;
    bool html = false;
    // Unlike the WMS version this stops at the first HTML block, so the message shows the text
    // only up to there.
    if (!OgcCollectAnswer(answerPath_.c_str(), &text, &html, true, &why)) {
        OgcReport(kWfsTempFileError, why.c_str());
        return false;
    }
    OgcReport(html ? kWfsHtmlAnswer : kWfsUnknownAnswer, text.c_str());
    return true;
}

WfsPostBody::WfsPostBody(const char* name, const char* ns, const VersionNumber& version,
                         const char* outputFormat)
    : doc_(CreateXmlDocument()) {
    // Each early return leaves root_ null, which makes Doc() null as well; callers need to test
    // only that. What was made so far stays in the members for the destructor.
    if (!doc_) return;
    pi_ = doc_->CreateProcessingInstruction("xml", "version='1.0' encoding='utf-8'");
    if (!pi_ || !doc_->AppendChild(pi_)) return;
    XmlNodeWrapper* root = ns ? doc_->CreateElementNS(name, ns) : doc_->CreateElement(name);
    // The root is kept in a local until all its attributes are set, so a half-made one never
    // reaches root_. AppendChild leaves the wrapper with its caller, hence the delete even after a
    // successful append.
    if (!root || !doc_->AppendChild(root) || !root->SetAttr("version", version.GetText()) ||
        !root->SetAttr("service", "WFS") || !root->SetAttr("outputFormat", outputFormat)) {
        delete root;
        return;
    }
    root_ = root;
}

WfsPostBody::~WfsPostBody() {
    delete root_;
    delete pi_;
    delete doc_;
}

// The base has no body to offer, so a request that calls ExecuteExchange with post set must
// override this; otherwise the exchange ends before anything is sent.
bool WFSRequest::BuildPostBody(const char*, const VersionNumber&) {
    return false;
}

bool WFSRequest::ExecuteExchange(bool post, const char* postUrl) {
    bool ok = false;
    for (const char* attempt : {"1.0.0"}) {
        // Cleared for each attempt, so after a failure the list holds only the messages of the
        // last version tried.
        UtilErrorListClear();
        const VersionNumber version(attempt);
        if (post) {
            UtilString body;
            // A failure to build or send ends the whole exchange, since another version would not
            // help; only an answer that ReadAnswer refuses moves on to the next version.
            if (!OgcTempFileName(&body) || !BuildPostBody(body.c_str(), version)) {
                if (!body.empty()) UtilDeleteFile(body.c_str());
                break;
            }
            const bool sent = session_ && SendPost(postUrl, body.c_str());
            // The body file can go at once, whether or not the send worked, because SendPost reads
            // it whole into memory before it posts.
            UtilDeleteFile(body.c_str());
            if (!sent) break;
        } else {
            UtilString url;
            if (!BuildUrl(version, url) || !session_ || !SendGet(url.c_str())) break;
        }
        if (ReadAnswer()) {
            ok = true;
            break;
        }
        // Drops the refused answer and its temporary file, so the next attempt starts with a null
        // answer_ and a new name.
        Close();
    }
    if (ok) UtilErrorListClear();
    // Only the connection is closed, not the request: after success the answer file stays readable
    // through AnswerPath until Close or the destructor.
    CloseFileObject(answer_);
    return ok;
}

bool WFSRequest::IsAnswerUnusable() {
    std::string type;
    // With no open answer or no Content-Type there is nothing to judge by, and the answer counts
    // as usable.
    if (!answer_ || !HttpAnswerHeader(answer_, "Content-Type", &type)) return false;
    if (type.find("text/xml") == std::string::npos) {
        ReportUnexpectedAnswer();
        return true;
    }
    std::string length;
    unsigned long size = 0;
    if (HttpAnswerHeader(answer_, "Content-Length", &length)) {
        size = std::strtoul(length.c_str(), nullptr, 10);
    } else {
        // A streamed answer names no length: the file's own size decides, so a
        // large answer is never loaded whole to look for an exception.
        struct stat st {};
        if (::stat(answerPath_.c_str(), &st) == 0) size = static_cast<unsigned long>(st.st_size);
    }
    // Only answers below 10000 bytes are parsed for an exception: 9999 is looked at, 10000 is
    // taken as data. A Content-Length without digits reads as 0 and so is looked at.
    if (size >= 10000) return false;
    OVXmlDocument* doc = CreateXmlDocument();
    bool parseError = false;
    // Starts as true so that a WFSError thrown before the assignment finishes leaves the answer
    // unusable; the handler then reports that error.
    bool unusable = true;
    try {
        unusable = !doc || !doc->SetProperty("SelectionLanguage", "XPath") ||
                   !doc->Load(answerPath_.c_str(), &parseError, false, false) || parseError ||
                   CheckServiceException(doc);
    } catch (const WFSError& e) {
        e.Report();
    }
    delete doc;
    return unusable;
}

void WFSRequest::Close() {
    CloseFileObject(answer_);
    if (temporaryName_ && named_) {
        UtilDeleteFile(answerPath_.c_str());
        answerPath_.clear();
        named_ = false;
    }
}

// ---- XPath reading ----

bool CapsAttrNumber(XmlNodeWrapper* node, const char* name, double* out) {
    UtilString text;
    return node->GetAttrString(name, text) && UtilParseDoubleDot(text.c_str(), out, nullptr);
}

bool CapsTextNumber(XmlNodeWrapper* node, double* out) {
    UtilString text;
    return node->GetText(text) && UtilParseDoubleDot(text.c_str(), out, nullptr);
}

// The first node of a path below the element (null when none).
XmlNodeWrapper* CapsFirst(XmlNodeWrapper* element, const UtilString& path) {
    XmlNodeWrapper* node = nullptr;
    // The caller owns the node returned and must delete it, as CapsText does.
    if (!element->SelectSingleNode(path.c_str(), &node)) return nullptr;
    return node;
}

// The text of the first node of a path; false when it is missing.
bool CapsText(XmlNodeWrapper* element, const UtilString& path, UtilString* out) {
    XmlNodeWrapper* node = CapsFirst(element, path);
    bool ok = node && node->GetText(*out);
    delete node;
    return ok;
}

// With "mydns:" the path "Capability/Layer" becomes "mydns:Capability/mydns:Layer". The prefix is
// put in front and after every slash without looking at the steps, so the path must be made of
// plain element names with single slashes, with no leading slash, "//" or attribute step. A null
// path with a prefix gives the prefix alone.
UtilString OgcQualifyPath(const char* path, const char* prefix) {
    UtilString out;
    if (!prefix || !*prefix) return path ? path : "";
    out = prefix;
    for (const char* c = path ? path : ""; *c; ++c) {
        out += *c;
        if (*c == '/') out += prefix;
    }
    return out;
}
