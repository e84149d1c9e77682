// The GetMap and GetFeatureInfo requests of a WMS map definition.
#include "gmlbridge/ogc/wmsmaprequest.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/charset.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/files.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/gmlregistry.h"
#include "gmlbridge/coordsys/paramlist.h"
#include "gmlbridge/ogc/clients.h"
#include "platform/raster/ovraster.h"

namespace {

// A null text gives false and not a crash, which lets a caller pass a header value straight in;
// start must not be null. The comparison stops at the length of start, so "text/plain;
// charset=UTF-8" starts with "text/plain".
bool MapStartsNoCase(const char* text, const char* start) {
    return text && strncasecmp(text, start, std::strlen(start)) == 0;
}

bool MapEqualsNoCase(const char* text, const char* other) {
    return text && strcasecmp(text, other) == 0;
}

// The lines of the feature information text end with a carriage return alone.
constexpr char kInfoLineEnd = '\r';

// Writes the readable text the four readers make of an answer. The first failed write sets
// failed_, and later lines are then dropped, so a reader need not test each call: it asks Ok()
// after opening and Finish() at the end.
class InfoWriter {
  public:
    explicit InfoWriter(const char* path) { open_ = file_.OpenWrite(path, &why_); }
    bool Ok() const { return open_ && !failed_; }
    void Heading(const char* text) { Line(text); }
    // A value without a name is written alone. "ROAD" with "A7" gives "  ROAD:  A7", a null name
    // with "A7" gives "  A7", and a null value leaves the name with nothing behind it.
    void Attribute(const char* name, const char* value) {
        UtilString line = "  ";
        if (name) {
            line += name;
            line += ":  ";
        }
        line += value ? value : "";
        Line(line.c_str());
    }
    void Separator() { Line("  -"); }
    // The file closed; false with the reason on a failure.
    bool Finish(UtilString* why) {
        // A failure while closing counts like a failed write, so success is known only after this
        // step and not from Ok() alone.
        if (!file_.Close(&why_)) failed_ = true;
        if (why) *why = why_;
        return Ok();
    }
    const UtilString& Why() const { return why_; }

  private:
    void Line(const char* text) {
        if (!Ok()) return;
        UtilString line = text ? text : "";
        line += kInfoLineEnd;
        if (!file_.Write(line.data(), line.size(), &why_)) failed_ = true;
    }
    OgcFile file_;
    UtilString why_;
    bool open_ = false;
    bool failed_ = false;
};

// A required step of a reader that is missing.
struct InfoMissing {};

// Null means either that the query failed or that nothing matched; the readers treat both as
// absent. The caller deletes the node.
XmlNodeWrapper* InfoFirst(XmlNodeWrapper* parent, const UtilString& path) {
    XmlNodeWrapper* node = nullptr;
    if (!parent->SelectSingleNode(path.c_str(), &node)) return nullptr;
    return node;
}

// Throws for a null node as well as for one whose text can't be read, so the result of InfoFirst
// can be passed in unchecked.
UtilString InfoText(XmlNodeWrapper* node) {
    UtilString text;
    if (!node || !node->GetText(text)) throw InfoMissing{};
    return text;
}

// Unlike InfoText this needs a node that is not null; a missing attribute is what it turns into
// InfoMissing.
UtilString InfoAttr(XmlNodeWrapper* node, const char* name) {
    UtilString text;
    if (!node->GetAttrString(name, text)) throw InfoMissing{};
    return text;
}

// The caller deletes the list. With required false a failed query gives null, and the readers test
// for that in their loop conditions; with required true the result is not null, so their loops use
// it directly.
XmlNodeListWrapper* InfoList(XmlNodeWrapper* parent, const UtilString& path, bool required) {
    XmlNodeListWrapper* list = nullptr;
    if (!parent->SelectNodes(path.c_str(), &list) || !list) {
        delete list;
        if (required) throw InfoMissing{};
        return nullptr;
    }
    return list;
}

// The title of a capabilities layer of that name, else the fallback.
UtilString InfoLayerTitle(WMSCapabilitiesImpl* caps, const char* name, const char* fallback) {
    // caps may be null, since two of the readers go on when the capabilities can't be fetched; the
    // fallback, the layer's own name, then becomes the heading. The layer found is not deleted
    // here.
    WMSLayer* layer = nullptr;
    if (caps && caps->FindLayer(&layer, name) && layer) return layer->GetTitle();
    return fallback ? fallback : "";
}

}  // namespace

// ---- The map parameters ----

bool WMSAxesLatitudeFirst(const char* srs) {
    // Other authorities keep the order x, y: "CRS:84" ends here with false. The prefix is matched
    // without regard to case, and strtol gives 0 for "EPSG:" with no digits, which the next test
    // refuses.
    if (!srs || strncasecmp(srs, "EPSG:", 5) != 0) return false;
    const long code = std::strtol(srs + 5, nullptr, 10);
    if (code <= 0) return false;
    // The registry tells a geographic system (longitude and latitude) from a projected one.
    if (EpsgRegistryAddRef()) {
        // The name is built again from the number, so "epsg:4326" reaches the parser as
        // "EPSG:4326". The prefix, the digits of a long and the final null fit in 32 characters.
        char name[32];
        std::snprintf(name, sizeof name, "EPSG:%ld", code);
        CoordSys* cs = ParseSrsName(name, false);
        const bool known = cs != nullptr;
        const bool geographic = known && cs->GetType() == 1;
        // The system is deleted before the registry reference is given back. Its kind has to be
        // read before that, hence the two flags.
        delete cs;
        EpsgRegistryRelease();
        // Once the code is known its real type decides, even when its number would suggest
        // otherwise below; the number range serves only when the registry is unavailable or does
        // not know the code.
        if (known) return geographic;
    }
    // A code no table holds: the geographic systems of the EPSG are numbered 4000 to 4999.
    return code >= 4000 && code <= 4999;
}

WMSMapRequest::WMSMapRequest(HttpSession* session, WMSMapDefinitionImpl* definition, const DRect* box,
                             int width, int height, const char* answerFile)
    : WMSRequest(session, answerFile), definition_(definition), box_(*box), width_(width), height_(height) {}

// Tells whether TRANSPARENT may be sent at all. Without a readable format the answer is true, so
// the parameter is then not held back.
bool WMSMapRequest::FormatAllowsTransparency(const VersionNumber& version) {
    UtilString format;
    if (!definition_->GetImageFormatText(&format)) return true;
    static const VersionNumber kMime("1.1.0");
    const char* opaque[2][4] = {{"JPG", "JPEG", "TIFF", "GeoTIFF"},
                                {"image/jpg", "image/jpeg", "image/tiff", "image/geotiff"}};
    // The spelling of formats changed with 1.1.0: row 0 holds the short names used before, row 1
    // the MIME types used since. With 1.1.1 and "image/jpeg" row 1 matches and the result is
    // false; "image/png" is in neither row, so it may be transparent.
    for (const char* f : opaque[version.IsAtLeast(kMime) ? 1 : 0])
        if (MapEqualsNoCase(format.c_str(), f)) return false;
    return true;
}

// Appends what GetMap and GetFeatureInfo have in common, so that the server answers a click for
// the same picture it drew. Returns false before touching out when the reference system or the
// image format is missing; the other optional parts are left out when the definition lacks them.
bool WMSMapRequest::AppendMapParameters(const VersionNumber& version, UtilString& out) {
    static const VersionNumber kCrs("1.3.0");
    UtilString layers, styles, srs, format;
    // False asks for the names of the drawn layers whether queryable or not; the feature request
    // builds its QUERY_LAYERS separately with true.
    definition_->LayerNameList(&layers, false);
    definition_->StyleNameList(&styles);
    if (!definition_->GetSRSText(&srs) || !definition_->GetImageFormatText(&format)) return false;
    char text[160];
    out += "&LAYERS=" + layers;
    out += "&STYLES=" + styles;
    out += version.IsAtLeast(kCrs) ? "&CRS=" : "&SRS=";
    out += OgcQueryValue(srs.c_str());
    // A geographic system of the EPSG takes latitude first from 1.3.0 on: its
    // box is sent in that order, or the server draws the map turned.
    const bool latitudeFirst = version.IsAtLeast(kCrs) && WMSAxesLatitudeFirst(srs.c_str());
    // A box with x 5 to 10 and y 50 to 55 in EPSG:4326 goes out as 50,5,55,10 for 1.3.0 and as
    // 5,50,10,55 for 1.1.1. Fifteen significant digits keep 0.1 as "0.1", where seventeen would
    // show its binary rounding.
    if (latitudeFirst)
        std::snprintf(text, sizeof text, "&BBOX=%.15g,%.15g,%.15g,%.15g", box_.y1, box_.x1, box_.y2, box_.x2);
    else
        std::snprintf(text, sizeof text, "&BBOX=%.15g,%.15g,%.15g,%.15g", box_.x1, box_.y1, box_.x2, box_.y2);
    out += text;
    std::snprintf(text, sizeof text, "&WIDTH=%ld&HEIGHT=%ld", static_cast<long>(width_),
                  static_cast<long>(height_));
    out += text;
    out += "&FORMAT=" + OgcQueryValue(format.c_str());
    // The flag is sent as TRUE or FALSE when the definition states it and the format can carry it;
    // otherwise the key is left out and the server's default applies.
    bool transparent = false;
    if (definition_->GetTransparent(&transparent) && FormatAllowsTransparency(version))
        out += transparent ? "&TRANSPARENT=TRUE" : "&TRANSPARENT=FALSE";
    unsigned long colour = 0;
    if (definition_->GetBackgroundColor(&colour)) {
        // The colour is split from the highest of its three low bytes down, each padded to two
        // digits: 255 becomes 0x0000FF and 0xFF8000 stays 0xFF8000. Bits above the lowest 24 are
        // dropped.
        std::snprintf(text, sizeof text, "&BGCOLOR=0x%2.2X%2.2X%2.2X",
                      static_cast<unsigned>((colour >> 16) & 0xFF),
                      static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>(colour & 0xFF));
        out += text;
    }
    return true;
}

// ---- GetMap ----

bool WMSGetMapRequest::BuildUrl(const VersionNumber& version, UtilString& url) {
    UtilString base;
    // OgcJoinKeys has to leave url ready for a key, because the first one below is appended
    // without an ampersand. A definition without a map address ends the request here.
    if (!definition_->GetMapUrl(&base) || !OgcJoinKeys(base.c_str(), &url)) return false;
    static const VersionNumber kMime("1.1.0");
    // Servers before 1.1.0 know the version key as WMTVER and the request as "map"; 1.1.0 itself
    // already takes the newer pair.
    if (version.IsAtLeast(kMime))
        url += UtilString("VERSION=") + version.GetText() + "&REQUEST=GetMap";
    else
        url += UtilString("WMTVER=") + version.GetText() + "&REQUEST=map";
    if (!AppendMapParameters(version, url)) return false;
    UtilString exceptions;
    // Optional: without an exception format the request is still complete and the server chooses
    // how to send its errors.
    if (definition_->GetExceptionFormat(&exceptions))
        url += "&EXCEPTIONS=" + OgcQueryValue(exceptions.c_str());
    return true;
}

bool WMSGetMapRequest::Execute() {
    // Cleared first, so that what the list holds afterwards comes from this request and not from
    // an earlier one.
    UtilErrorListClear();
    VersionNumber version;
    UtilString url;
    // The steps depend on one another from left to right, and the first failure stops the rest:
    // the version shapes the address, and the answer can be read only once the request has been
    // sent. Closing answer_ follows in either case.
    bool ok = definition_->GetVersion(version) && BuildUrl(version, url) && session_ &&
              SendGet(url.c_str()) && ReadAnswer();
    CloseFileObject(answer_);
    return ok;
}

// Accepts the answer only as a complete picture of the size asked for. Anything else ends as a
// report: the wrong size, the server's own exception, or an unexpected answer.
bool WMSGetMapRequest::ReadAnswer() {
    bool ok = false;
    // The answer is judged by its bytes: a server that names no type (or a
    // wrong one) for a picture still sent a picture.
    if (CopyAnswerToFile(true)) {
        OvRasterEngine* engine = definition_->GetClient()->GetRasterEngineObject();
        OvImageRecord record{};
        // The engine opens a picture by its head: its last row read tells a
        // whole picture from one the server cut short. A picture of another
        // size than the one asked for is refused before it is decoded, so a
        // small file of huge dimensions costs nothing.
        std::int32_t width = 0, height = 0, kind = 0;
        // Receives the colour of the last pixel, which is not used; what counts is whether
        // ReadPixel succeeds.
        std::uint8_t rgb[3];
        bool whole = false, otherSize = false;
        if (engine && engine->OpenImage(answerPath_.c_str(), &record) && record.image) {
            // For a request of 256 by 256 the pixel read is 255, 255. The tests stand in this
            // order so that ReadPixel, which needs the picture's rows, runs only after the size
            // has been found to match and to be above zero.
            const bool sized = engine->GetImageInfo(record.image, &width, &height, &kind);
            otherSize = sized && (width != width_ || height != height_);
            whole = sized && !otherSize && width > 0 && height > 0 &&
                    engine->ReadPixel(record.image, width - 1, height - 1, rgb);
            // The image is closed whatever the checks gave, and before the file is loaded as XML
            // or deleted below.
            engine->CloseImage(&record);
        }
        if (whole) {
            ok = true;
        } else if (otherSize) {
            char text[160];
            std::snprintf(text, sizeof text, "a picture of %ld x %ld pixels, where %ld x %ld were asked for",
                          static_cast<long>(width), static_cast<long>(height), static_cast<long>(width_),
                          static_cast<long>(height_));
            // Reported straight away without trying XML: the engine did recognise a picture, so
            // the file can't be an exception document.
            OgcReport(kWmsUnknownAnswer, text);
        } else {
            OVXmlDocument* doc = nullptr;
            // What the engine could not open or read to the end may be an error sent as XML
            // instead of a picture. If CheckServiceException recognises one, no second report is
            // added.
            const bool xml = LoadAnswer(&doc);
            if (!(xml && CheckServiceException(doc))) {
                // The XML layer's parse error is no news: the answer is reported as it is.
                UtilErrorListClear();
                ReportUnexpectedAnswer();
            }
            delete doc;
        }
    }
    // A rejected answer is not left behind under a named path, where it could be taken for a good
    // picture.
    if (!ok && named_) UtilDeleteFile(answerPath_.c_str());
    return ok;
}

// ---- GetFeatureInfo ----

namespace {

// The charset a Content-Type declares ("text/plain; charset=UTF-8"), in
// capitals and without quotes; empty when it declares none.
UtilString InfoDeclaredCharset(const char* type) {
    // For a type such as text/plain; charset="utf-8" the scan starts 8 characters on, just past
    // the equals sign, skips the quotes and gives UTF-8. It ends at a semicolon, blank or tab, so
    // later parameters stay out.
    const char* at = type ? strcasestr(type, "charset=") : nullptr;
    if (!at) return UtilString();
    UtilString name;
    for (const char* c = at + 8; *c && *c != ';' && *c != ' ' && *c != '\t'; ++c)
        if (*c != '"' && *c != '\'') name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return name;
}

// A plain-text answer turned from the charset its server declares (UTF-8
// when it declares none and its bytes are UTF-8) into the library's set,
// which is the host's; a text in a set not known is kept as it came. False
// with the reason on a file error.
bool InfoTextToLibrarySet(const char* path, const char* type, UtilString* why) {
    // The whole text is read into memory before anything is written, since the result goes back to
    // the same path.
    OgcFile file;
    if (!file.OpenRead(path, why)) return false;
    std::string text;
    char block[kOgcBlockSize];
    // Read gives the number of bytes, 0 at the end and a negative number on an error; the loop
    // condition takes the first two and the test inside the third.
    for (long n; (n = file.Read(block, sizeof block, why)) != 0;) {
        if (n < 0) return false;
        text.append(block, static_cast<std::size_t>(n));
    }
    // Closed here because the same object opens the path again for writing further down.
    file.Close(nullptr);
    UtilString charset = InfoDeclaredCharset(type);
    // The bytes are examined only when the server declares nothing; a declared charset is believed
    // even if the bytes would also pass as UTF-8.
    if (charset.empty() && CsIsUtf8(text.data(), text.size())) charset = "UTF-8";
    std::string utf8;
    if (charset.empty() || !CsTextNamedToUtf8(charset.c_str(), text.data(), text.size(), &utf8)) return true;
    const std::string converted =
        CsTextFromUtf8(utf8.data(), static_cast<std::ptrdiff_t>(utf8.size()), UtilGetCodePage(), nullptr);
    // Text that the conversion leaves as it was, such as plain ASCII on a host with an ASCII-based
    // set, is not written again.
    if (converted == text) return true;
    return file.OpenWrite(path, why) && file.Write(converted.data(), converted.size(), why) &&
           file.Close(why);
}

}  // namespace

// A null format stands for "text/plain". The value has two uses that must agree: it is sent as
// INFO_FORMAT and later compared with the type the server answers.
WMSGetFeatureInfoRequest::WMSGetFeatureInfoRequest(HttpSession* session, WMSMapDefinitionImpl* definition,
                                                   const DRect* box, int width, int height, int x, int y,
                                                   const char* infoFormat, const char* answerFile)
    : WMSMapRequest(session, definition, box, width, height, answerFile),
      x_(x),
      y_(y),
      infoFormat_(infoFormat ? infoFormat : "text/plain") {}

bool WMSGetFeatureInfoRequest::ExecuteWithFormat(const char* format) {
    // The format is exchanged for the length of this call because BuildUrl and ReadAnswer both
    // read the member. The old value is put back at the end, so a second call with null uses the
    // format given at construction.
    const UtilString kept = infoFormat_;
    UtilErrorListClear();
    if (format) infoFormat_ = format;
    VersionNumber version;
    UtilString url;
    bool ok = definition_->GetVersion(version) && BuildUrl(version, url) && session_ &&
              SendGet(url.c_str()) && ReadAnswer();
    CloseFileObject(answer_);
    infoFormat_ = kept;
    return ok;
}

bool WMSGetFeatureInfoRequest::BuildUrl(const VersionNumber& version, UtilString& url) {
    WMSCapabilities* caps = nullptr;
    // Fetched before the address is built, as they supply the feature address when the definition
    // holds none. The definition's own address has precedence.
    if (!definition_->GetCapabilities(&caps, nullptr)) return false;
    UtilString base;
    if (!definition_->GetFeatureInfoUrl(&base)) base = caps->GetFeatureInfoUrl();
    if (!OgcJoinKeys(base.c_str(), &url)) return false;
    static const VersionNumber kMime("1.1.0");
    if (version.IsAtLeast(kMime))
        url += UtilString("VERSION=") + version.GetText() + "&REQUEST=GetFeatureInfo";
    else
        url += UtilString("WMTVER=") + version.GetText() + "&REQUEST=feature_info";
    if (!AppendMapParameters(version, url)) return false;
    UtilString queryLayers;
    // True restricts the list to queryable layers, while LAYERS above still names the full map. A
    // map of roads over a background that can't be queried sends both in LAYERS and only the roads
    // here.
    definition_->LayerNameList(&queryLayers, true);
    url += "&QUERY_LAYERS=" + queryLayers;
    url += "&INFO_FORMAT=" + OgcQueryValue(infoFormat_.c_str());
    char text[96];
    // The number of features asked for grows with the map: 3 layers give FEATURE_COUNT=30.
    std::snprintf(text, sizeof text, "&FEATURE_COUNT=%ld&X=%ld&Y=%ld",
                  static_cast<long>(10 * definition_->GetLayerCount()), static_cast<long>(x_),
                  static_cast<long>(y_));
    url += text;
    UtilString exceptions;
    if (definition_->GetExceptionFormat(&exceptions))
        url += "&EXCEPTIONS=" + OgcQueryValue(exceptions.c_str());
    return true;
}

// Checks the answer, then turns it into plain text in the same file, by charset conversion or
// through one of the four readers. Which way is taken depends on the type the server sent compared
// with the one asked for.
bool WMSGetFeatureInfoRequest::ReadAnswer() {
    bool ok = false;
    bool reported = false;
    OVXmlDocument* doc = nullptr;
    // Failures leave through throw so that the clean-up after the handlers is shared. A negative
    // code adds the general "no feature information" report; 0 ends the reading without adding
    // one.
    try {
        UtilString type;
        if (!CopyAnswerToFile(false) || !GetContentType(type)) throw -1;
        const bool xml = LoadAnswer(&doc);
        // The result of LoadAnswer and the document are tested separately: xml tells whether the
        // text was well-formed, and a plain-text answer may fail that and still go on, whereas
        // having no document at all ends the reading.
        if (!doc) throw -2;
        if (xml && CheckServiceException(doc)) throw -3;
        // Reached when the type announces an exception but none could be read from the document,
        // so the answer can't be taken as feature information either.
        if (IsServiceExceptionType()) {
            reported = true;
            ReportUnexpectedAnswer();
            throw 0;
        }
        const char* t = type.c_str();
        // Only the length of the requested format is compared, so parameters after it don't
        // matter: "text/plain; charset=UTF-8" satisfies a request for "text/plain".
        if (strncasecmp(t, infoFormat_.c_str(), infoFormat_.size()) == 0) {
            if (MapStartsNoCase(t, "text/plain")) {
                // Plain text was asked for and announced, yet the body parses as XML, so it is not
                // the listing expected.
                if (xml) {
                    reported = true;
                    ReportUnexpectedAnswer();
                    throw 0;
                }
                // Plain text normally fails to parse as XML, and the errors that attempt left must
                // go, or a successful request would end with a filled error list.
                UtilErrorListClear();
                UtilString why;
                ok = InfoTextToLibrarySet(answerPath_.c_str(), t, &why);
                if (!ok) {
                    reported = true;
                    OgcReport(kWmsTempFileError, why.c_str());
                }
            } else {
                bool known = false;
                for (const char* k : {"text/xml", "application/x-orvane-gml3", "application/vnd.ogc.gml",
                                      "application/x-cubestor-gml.1", "GML.1"})
                    known = known || MapStartsNoCase(t, k);
                if (!known) {
                    reported = true;
                    throw 0;
                }
                if (!xml) {
                    reported = true;
                    ReportUnexpectedAnswer();
                    throw 0;
                }
                ok = Dispatch(doc, xml);
                reported = !ok;
            }
        } else if (MapStartsNoCase(t, "text/xml")) {
            if (!xml) {
                reported = true;
                ReportUnexpectedAnswer();
                throw 0;
            }
            // This is the case of text/xml arriving when another format was requested, and it is
            // read as msGMLOutput. Requested text/xml goes through Dispatch instead, which reads
            // the type as an AnnFeatureSetList.
            ok = ReadMsGmlOutput(doc);
            reported = !ok;
        } else {
            UtilErrorListClear();
            reported = true;
            // Thrown to the handler just below, which reports it with both types: the one received
            // and the one asked for.
            throw WMSError(kWmsWrongInfoFormat, OgcMessageText(kWmsWrongInfoFormat), t, infoFormat_.c_str());
        }
    } catch (const WMSError& e) {
        e.Report();
        ok = false;
    } catch (int code) {
        if (code != 0 && !reported) OgcReport(kWmsNoFeatureInfo);
        ok = false;
    }
    delete doc;
    if (!ok && named_) UtilDeleteFile(answerPath_.c_str());
    return ok;
}

// Chooses the reader by the start of the content type. A type matching none of the prefixes, such
// as "GML.1", falls through to the msGMLOutput reader.
bool WMSGetFeatureInfoRequest::Dispatch(OVXmlDocument* document, bool) {
    UtilString type;
    GetContentType(type);
    const char* t = type.c_str();
    if (MapStartsNoCase(t, "text/xml")) return ReadAnnFeatureSetList(document);
    if (MapStartsNoCase(t, "application/x-orvane-gml3")) return ReadFeatureMembersGml(document);
    if (MapStartsNoCase(t, "application/vnd.ogc.gml")) return ReadMsGmlOutput(document);
    if (MapStartsNoCase(t, "application/x-cubestor-gml.1")) return ReadFeatureMemberGml(document);
    return ReadMsGmlOutput(document);
}

// The four readers share their frame: the answer file written anew, the
// file closed in every case, 611 for a required part missing, 608 for a
// file error.
#define ORV_INFO_READER_BEGIN               \
    XmlNodeWrapper* root = nullptr;         \
    InfoWriter out(answerPath_.c_str());    \
    bool readerOk = false;                  \
    try {                                   \
        if (!out.Ok()) throw InfoMissing{}; \
        if (!document->GetDocumentElement(&root) || !root) throw InfoMissing{};
// Closes the try block opened by the first macro and returns, so nothing can follow it in a
// function. An InfoMissing thrown in between lands here and root is deleted either way, but the
// nodes and lists a reader made itself must be freed before the exception gets this far. A file
// error takes precedence over a missing part, since a failed opening also arrives as InfoMissing.
#define ORV_INFO_READER_END                        \
    readerOk = true;                               \
    }                                              \
    catch (const InfoMissing&) {                   \
        readerOk = false;                          \
    }                                              \
    delete root;                                   \
    UtilString why;                                \
    const bool fileOk = out.Finish(&why);          \
    if (!fileOk)                                   \
        OgcReport(kWmsTempFileError, why.c_str()); \
    else if (!readerOk)                            \
        OgcReport(kWmsNoFeatureInfo);              \
    return readerOk && fileOk;

// Reads sets of features whose attribute names are listed once per set and whose values follow by
// position. The sets are optional: a root of the right name without them gives an empty file and
// success.
bool WMSGetFeatureInfoRequest::ReadAnnFeatureSetList(OVXmlDocument* document) {
    ORV_INFO_READER_BEGIN
    UtilString name;
    if (!root->GetName(name) || strcasecmp(name.c_str(), "AnnFeatureSetList") != 0) throw InfoMissing{};
    WMSCapabilitiesImpl* caps = nullptr;
    // The result is ignored on purpose of the fallback: the capabilities only supply titles, and
    // with caps still null the layer name is used.
    definition_->FetchCapabilities(&caps, nullptr);
    XmlNodeListWrapper* sets = InfoList(root, "AnnFeatureSet", false);
    XmlNodeWrapper* set = nullptr;
    for (std::int32_t i = 0; sets && sets->GetItem(i, &set); ++i) {
        XmlNodeWrapper* title = InfoFirst(set, "title");
        // The name is looked up only when there is no title. A set with neither gets no heading,
        // but its values are still written.
        XmlNodeWrapper* layerName = title ? nullptr : InfoFirst(set, "name");
        try {
            if (title) {
                out.Heading(InfoText(title).c_str());
            } else if (layerName) {
                const UtilString n = InfoText(layerName);
                out.Heading(InfoLayerTitle(caps, n.c_str(), n.c_str()).c_str());
            }
            XmlNodeListWrapper* names = InfoList(set, "AttNameTypedTuple/AttNameTyped", false);
            XmlNodeListWrapper* tuples = InfoList(set, "AnnFeature/AttValueTuple", false);
            XmlNodeWrapper* tuple = nullptr;
            for (std::int32_t t = 0; tuples && tuples->GetItem(t, &tuple); ++t) {
                XmlNodeWrapper* value = nullptr;
                std::int32_t k = 0;
                // Values are matched to names by position k. With the names ID and NAME, a tuple
                // of 7 and Main gives "  ID:  7" and "  NAME:  Main". A value beyond the last name
                // is written without a label.
                for (bool more = tuple->GetFirstChild(&value) && value; more; ++k) {
                    UtilString valueName;
                    if (!value->GetName(valueName) || strcasecmp(valueName.c_str(), "AttValue") != 0) {
                        delete value;
                        throw InfoMissing{};
                    }
                    XmlNodeWrapper* attName = nullptr;
                    UtilString label;
                    const bool named =
                        names && names->GetItem(k, &attName) && attName && attName->GetText(label);
                    delete attName;
                    out.Attribute(named ? label.c_str() : nullptr, InfoText(value).c_str());
                    // The sibling is fetched while the current node still exists; deleting value
                    // first would leave nothing to step from.
                    XmlNodeWrapper* next = nullptr;
                    more = value->GetNextSibling(&next) && next;
                    delete value;
                    value = next;
                }
                delete value;
                delete tuple;
                tuple = nullptr;
            }
            delete names;
            delete tuples;
            // One separator closes the whole set, so the tuples within it follow each other
            // undivided, unlike the other readers, which divide feature by feature.
            out.Separator();
        } catch (const InfoMissing&) {
            delete title;
            delete layerName;
            delete set;
            delete sets;
            throw;
        }
        delete title;
        delete layerName;
        delete set;
        set = nullptr;
    }
    delete sets;
    ORV_INFO_READER_END
}

// Reads collections nested in an outer FeatureCollection, with a heading for each taken from
// gml:name and the values from ovx:Val elements. XPath is selected and the root's namespaces are
// registered before the first query, because the paths carry prefixes.
bool WMSGetFeatureInfoRequest::ReadFeatureMembersGml(OVXmlDocument* document) {
    ORV_INFO_READER_BEGIN
    document->SetProperty("SelectionLanguage", "XPath");
    UtilString name;
    if (!root->GetName(name) || name != "FeatureCollection" || !RegisterNamespaces(document, root))
        throw InfoMissing{};
    XmlNodeListWrapper* collections = InfoList(root, QualifyPath("FeatureCollection"), true);
    XmlNodeWrapper* collection = nullptr;
    bool failed = false;
    for (std::int32_t i = 0; !failed && collections->GetItem(i, &collection); ++i) {
        try {
            UtilString inner;
            // Namespaces may be declared on the inner collection itself, so they are registered
            // again here, before the gml and ovx paths below are used.
            if (!RegisterNamespaces(document, collection) || !collection->GetName(inner)) throw InfoMissing{};
            // A search within the name and not an equality test, so a prefixed
            // "ovx:FeatureCollection" passes too.
            if (inner.find("FeatureCollection") == UtilString::npos) throw InfoMissing{};
            XmlNodeWrapper* label = InfoFirst(collection, "gml:name");
            if (!label) throw InfoMissing{};
            const UtilString heading = InfoText(label);
            delete label;
            out.Heading(heading.c_str());
            XmlNodeListWrapper* features = InfoList(collection, "ovx:FeatureMembers/ovx:Feature", false);
            XmlNodeWrapper* feature = nullptr;
            for (std::int32_t f = 0; features && features->GetItem(f, &feature); ++f) {
                XmlNodeListWrapper* values = InfoList(feature, "ovx:Val", false);
                XmlNodeWrapper* v = nullptr;
                for (std::int32_t k = 0; values && values->GetItem(k, &v); ++k) {
                    UtilString ref, text;
                    // Both parts are required: ref becomes the label and the text the value. One
                    // value lacking either fails the whole answer, not just its own line.
                    const bool good = v->GetAttrString("ref", ref) && v->GetText(text);
                    delete v;
                    v = nullptr;
                    if (!good) {
                        delete values;
                        delete feature;
                        delete features;
                        throw InfoMissing{};
                    }
                    out.Attribute(ref.c_str(), text.c_str());
                }
                delete values;
                delete feature;
                feature = nullptr;
                out.Separator();
            }
            delete features;
        } catch (const InfoMissing&) {
            // Noted and not rethrown, so that the collection and the list are deleted first; the
            // exception is raised again after the loop.
            failed = true;
        }
        delete collection;
        collection = nullptr;
    }
    delete collections;
    if (failed) throw InfoMissing{};
    ORV_INFO_READER_END
}

// Goes by the map's layers and not by the document's order: for each queryable layer it looks for
// the elements derived from that layer's name. Children of the document that belong to no such
// layer are passed over.
bool WMSGetFeatureInfoRequest::ReadMsGmlOutput(OVXmlDocument* document) {
    ORV_INFO_READER_BEGIN
    document->SetProperty("SelectionLanguage", "XPath");
    UtilString name;
    if (!root->GetName(name) || name != "msGMLOutput" || !RegisterNamespaces(document, root))
        throw InfoMissing{};
    UtilStringList names;
    WMSCapabilitiesImpl* caps = nullptr;
    // Here the capabilities are required, unlike in the readers that can fall back on a name for
    // the heading.
    if (!definition_->CollectNodeTexts(&names, "Layer/Name", true) ||
        !definition_->FetchCapabilities(&caps, nullptr))
        throw InfoMissing{};
    for (const UtilString& layerName : names) {
        // The element names come from the layer name: "roads" is looked up as "roads_layer", and
        // its features as "roads_feature". A layer without such an element had nothing at that
        // point and is skipped without an error.
        XmlNodeWrapper* layer = InfoFirst(root, QualifyPath((layerName + "_layer").c_str()));
        if (!layer) continue;
        WMSLayer* known = nullptr;
        if (caps->FindLayer(&known, layerName.c_str()) && known) out.Heading(known->GetTitle());
        XmlNodeListWrapper* features = InfoList(layer, QualifyPath((layerName + "_feature").c_str()), false);
        XmlNodeWrapper* feature = nullptr;
        bool failed = false;
        for (std::int32_t f = 0; !failed && features && features->GetItem(f, &feature); ++f) {
            XmlNodeWrapper* child = nullptr;
            for (bool more = feature->GetFirstChild(&child) && child; more;) {
                int type = 0;
                UtilString childName, text;
                // Takes the child elements as attributes, leaving out text between them and the
                // elements prefixed gml:, such as gml:boundedBy, which describe geometry and not
                // attributes.
                if (child->GetNodeType(type) && type == kXmlElementNode && child->GetName(childName) &&
                    !MapStartsNoCase(childName.c_str(), "gml:")) {
                    if (!child->GetText(text)) failed = true;
                    out.Attribute(childName.c_str(), text.c_str());
                }
                XmlNodeWrapper* next = nullptr;
                // After a failure no sibling is fetched: next stays null, the loop ends, and the
                // delete behind it meets a null pointer, which is harmless.
                more = !failed && child->GetNextSibling(&next) && next;
                delete child;
                child = next;
            }
            delete child;
            delete feature;
            feature = nullptr;
            out.Separator();
        }
        delete features;
        delete layer;
        // Raised only now that the features and the layer have been freed; the names and root are
        // cleaned up on the way out.
        if (failed) throw InfoMissing{};
    }
    ORV_INFO_READER_END
}

// Reads featureMember elements holding Feature elements with property children, where the typeName
// attribute names both the feature's layer and each property. All three lists are required, so a
// query for them that fails ends the reading as missing information.
bool WMSGetFeatureInfoRequest::ReadFeatureMemberGml(OVXmlDocument* document) {
    ORV_INFO_READER_BEGIN
    document->SetProperty("SelectionLanguage", "XPath");
    UtilString name;
    if (!root->GetName(name) || name != "FeatureCollection" || !RegisterNamespaces(document, root))
        throw InfoMissing{};
    WMSCapabilitiesImpl* caps = nullptr;
    definition_->FetchCapabilities(&caps, nullptr);
    XmlNodeListWrapper* members = InfoList(root, QualifyPath("featureMember"), true);
    XmlNodeWrapper* member = nullptr;
    bool failed = false;
    for (std::int32_t m = 0; !failed && members->GetItem(m, &member); ++m) {
        XmlNodeListWrapper* features = nullptr;
        try {
            features = InfoList(member, QualifyPath("Feature"), true);
            XmlNodeWrapper* feature = nullptr;
            for (std::int32_t f = 0; features->GetItem(f, &feature); ++f) {
                XmlNodeListWrapper* props = nullptr;
                try {
                    const UtilString typeName = InfoAttr(feature, "typeName");
                    // typeName is looked up as a layer name in the capabilities; where no such
                    // layer is found, it is the heading itself.
                    out.Heading(InfoLayerTitle(caps, typeName.c_str(), typeName.c_str()).c_str());
                    props = InfoList(feature, QualifyPath("property"), true);
                    XmlNodeWrapper* p = nullptr;
                    for (std::int32_t k = 0; props->GetItem(k, &p); ++k) {
                        UtilString propName, text;
                        const bool good = p->GetAttrString("typeName", propName) && p->GetText(text);
                        delete p;
                        p = nullptr;
                        if (!good) throw InfoMissing{};
                        out.Attribute(propName.c_str(), text.c_str());
                    }
                    out.Separator();
                } catch (const InfoMissing&) {
                    // Frees what belongs to this feature and passes the exception on; the outer
                    // handler then only sets the flag, and features, member and members are
                    // deleted on the normal path before the final throw.
                    delete props;
                    delete feature;
                    throw;
                }
                delete props;
                delete feature;
                feature = nullptr;
            }
        } catch (const InfoMissing&) {
            failed = true;
        }
        delete features;
        delete member;
        member = nullptr;
    }
    delete members;
    if (failed) throw InfoMissing{};
    ORV_INFO_READER_END
}
