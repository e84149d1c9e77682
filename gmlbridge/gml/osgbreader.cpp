// The national agency's reader: recognition, the tables pass and the import
// pass, all streamed through one content handler. Elements are matched by
// their namespace and local name, whatever prefix a file gives them.
#include "gmlbridge/gml/osgbreader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/charset.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/gmlregistry.h"
#include "gmlbridge/geometry/geoobject.h"
#include "gmlbridge/geometry/gmlcoords.h"
#include "res/lexids.h"

namespace {

// The tables pass uses 5, 6, 7 and 14 to 16, the import pass 1 to 4 and 9 to 11, and recognition
// 8. The handler tells the passes apart by the range from kLookClass to kInAreaLevel with the
// import states taken out by name, so a new import state inside that range must be added to each
// of those tests.
enum State : std::int32_t {
    kBetween = 1,
    kWaitFeature = 2,
    kInFeature = 3,
    kInColumn = 4,
    kLookClass = 5,
    kGeometryFound = 6,
    kNewClass = 7,
    kRecognise = 8,
    kInGeometry = 9,
    kInCoordinates = 10,
    kInCoord = 11,
    kInArea = 14,
    kInAreaGroup = 15,
    kInAreaLevel = 16,
};

bool Osgb(const char* uri) {
    return uri && std::strcmp(uri, kOsgbNamespace) == 0;
}
bool Gml(const char* uri) {
    return uri && std::strcmp(uri, kGmlNamespace) == 0;
}
bool NoCase(const char* a, const char* b) {
    return UtilStrEqualNoCase(a ? a : "", b ? b : "");
}

// Copies the text with its closing zero into a block from UtilAlloc, so the owner must release it
// with UtilFree. Returns null when there is no memory. The text itself must not be null.
char* HeapText(const char* text) {
    const std::size_t n = std::strlen(text);
    void* block = nullptr;
    if (!UtilAlloc(n + 1, &block, false, false)) return nullptr;
    std::memcpy(block, text, n + 1);
    return static_cast<char*>(block);
}

}  // namespace

// The TOIDs that rings refer to (xlink:href of osgb:ringMember) and the
// coordinate lists of those features, found by a pass of their own.
using OSGBRingTexts = std::map<UtilString, UtilString, std::less<UtilString>,
                               UtilAllocator<std::pair<const UtilString, UtilString>>>;
using OSGBTuples = std::vector<UtilString, UtilAllocator<UtilString>>;

namespace {
// The tuples of a coordinate list, as their texts.
OSGBTuples SplitTuples(const UtilString& text) {
    // Cuts at any run of white space: "1,2 3,4  5,6" gives three tuples. White space at the end
    // adds no empty tuple, because a tuple is stored only when it has at least one character. The
    // casts keep bytes above 127 from reaching isspace as negative numbers.
    OSGBTuples out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        std::size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}
}  // namespace

// One handler serves all the passes; its state tells which one is running. In an import the path
// goes from the start of a feature through its columns and geometry to EndFeature, which decides
// whether Deliver hands the row to the callback. The row and the callback belong to the caller of
// Import and are held only until EndRow.
class OSGBHandler final : public SaxHandlerBase {
  public:
    OSGBHandler() {
        // Without a dictionary the limit keeps its starting value of 8.
        if (dictionary_) classLimit_ = dictionary_->ClassCount();
        state_ = kRecognise;
    }
    ~OSGBHandler() override {
        // The unfinished geometry must be fetched while the codec still exists. The codec was made
        // with the coordinate system, so it goes first.
        DropUnfinished();
        delete codec_;
        delete coordSys_;
    }

    void SetMode(std::int32_t mode, const char* table) {
        state_ = mode;
        // A null table keeps the one asked for before, which is how the second import pass goes on
        // with the same table.
        if (table) requested_ = table;
    }
    // The row and the sink of an import pass (a first one: no rings looked up yet).
    void SetRow(GmlImportCallback* callback, GmlValue** values) {
        callback_ = callback;
        values_ = values;
        columns_ = nullptr;
        current_ = -1;
        failed_ = false;
        stopped_ = false;
        rings_.clear();
        lookedUp_ = collecting_ = false;
        wanted_.clear();
        delivered_ = skip_ = 0;
    }
    // The pass again, once the rings it refers to are known: the features
    // delivered before the first reference are passed over.
    void Resume() {
        columns_ = nullptr;
        current_ = -1;
        lookedUp_ = true;
        // If 40 features were delivered before the first reference, the new pass passes over 40
        // and delivers from there on. The looked-up rings are kept, since this pass needs them.
        skip_ = delivered_;
        delivered_ = 0;
        wanted_.clear();
        collecting_ = false;
    }
    void EndRow() {
        callback_ = nullptr;
        values_ = nullptr;
    }
    bool Recognised() const { return recognised_; }
    bool Failed() const { return failed_; }
    bool Stopped() const { return stopped_; }
    // A pass that met rings by reference before they were looked up.
    bool NeedsRings() const { return collecting_; }
    OSGBRingTexts& Rings() { return rings_; }
    const std::map<UtilString, int, std::less<UtilString>, UtilAllocator<std::pair<const UtilString, int>>>&
    Found() const {
        return found_;
    }

    int StartDocument() override {
        // Each pass reads the file from its start, so the progress count starts again too.
        count_ = 0;
        return 0;
    }
    // Ends the recognition pass with a stop when the whole document held no matching element.
    int EndDocument() override { return state_ == kRecognise && !recognised_ ? kSaxStop : 0; }
    int StartElement(const char* uri, const char* local, const char* qname, const XmlSaxAttribute* attributes,
                     int count) override;
    int EndElement(const char* uri, const char* local, const char* qname) override;
    int Characters(const char* text, std::size_t length) override;

  private:
    // The codec's geometry of a parse that stopped inside it: never handed out, so ours to delete.
    void DropUnfinished() {
        if (!codec_) return;
        GeoObject* stale = nullptr;
        codec_->GetGeometry(&stale, false);
        delete stale;
    }
    int StartTables(const char* uri, const char* local, const XmlSaxAttribute* attributes, int count);
    int StartImport(const char* uri, const char* local, const XmlSaxAttribute* attributes, int count);
    int StartInGeometry(const char* uri, const char* local, const XmlSaxAttribute* attributes, int count);
    int EndImport(const char* uri, const char* local);
    int EndFeature();
    int EndGeometry();
    int ApplyAttributes(const XmlSaxAttribute* attributes, int count);
    bool SetFromText(int column, const char* text);
    void ResetRow();
    bool EnsureCodec();
    int Deliver();
    UtilString TextOf(const char* name) const;
    int ColumnNamed(const char* name, bool exact) const;
    int FinishColumn();
    int AddCoordinates(const UtilString& text, bool inner);
    int FlushRingMembers();
    // Ends the pass with a feature's reason: the text with the feature's
    // TOID for ^0 and `insert` for ^1.
    int FailFeature(unsigned message, const UtilString& toid, const UtilString& insert = UtilString());
    int FailCoordinates(GmlCoordinatesFault fault);

    // Import pass.
    GmlImportCallback* callback_ = nullptr;
    GmlValue** values_ = nullptr;
    const OSGBColumnList* columns_ = nullptr;
    // The column that the next text or geometry goes to, or -1 for none.
    int current_ = -1;
    std::int32_t count_ = 0;
    bool isText_ = false;
    UtilString requested_;
    // The element name looked for in the file. It differs from the requested table for
    // LandformArea, whose features are TopographicArea elements.
    UtilString className_;
    // The element that opened the geometry; only its own end tag, or that of the feature, closes
    // the geometry.
    UtilString geometryEndUri_, geometryEnd_;
    UtilString coordinates_;
    UtilString column_;  // the column element's text, all its chunks
    // The texts of the columns whose elements join (TextString, and the
    // lists Theme and DescriptiveTerm), written at the feature's end.
    std::map<int, UtilString, std::less<int>, UtilAllocator<std::pair<const int, UtilString>>> joined_;
    std::int32_t kind_ = 0;
    int lists_ = 0;  // the coordinate lists of the geometry
    GmlCoordinatesText* codec_ = nullptr;
    CoordSys* coordSys_ = nullptr;
    bool inner_ = false;
    int terms_ = 0, themes_ = 0;
    std::uint16_t orientation_ = 0;
    bool failed_ = false, stopped_ = false;
    // Rings by reference: the members of the ring being read, their lists
    // once looked up, the references a first pass met.
    OSGBTuples members_;
    bool membersInner_ = false;
    // Counted apart from the tuples, so a ring whose members had no tuples still reaches the codec
    // instead of being dropped.
    int memberCount_ = 0;
    bool refers_ = false;  // the feature refers to a ring not looked up yet
    OSGBRingTexts rings_;
    bool lookedUp_ = false, collecting_ = false;
    // A set, so a feature that several rings share is wanted only once.
    std::set<UtilString, std::less<UtilString>, UtilAllocator<UtilString>> wanted_;
    long delivered_ = 0, skip_ = 0;

  public:
    const std::set<UtilString, std::less<UtilString>, UtilAllocator<UtilString>>& Wanted() const {
        return wanted_;
    }

  private:
    // Tables pass.
    std::map<UtilString, int, std::less<UtilString>, UtilAllocator<std::pair<const UtilString, int>>> found_;
    UtilString scanned_;
    UtilString areaText_;
    bool landform_ = false;
    int classLimit_ = 8;
    // Recognition.
    UtilString root_;
    bool recognised_ = false;
};

int OSGBHandler::FailFeature(unsigned message, const UtilString& toid, const UtilString& insert) {
    // The program shows the first insert: the whole reason, with the feature's TOID.
    UtilString reason = UtilText(message);
    std::size_t at = reason.find("^0");
    if (at != UtilString::npos) reason.replace(at, 2, toid);
    at = reason.find("^1");
    if (at != UtilString::npos) reason.replace(at, 2, insert);
    UtilErrorFromResource(4, 805, message, reason.c_str(), nullptr);
    failed_ = true;
    return kSaxStop;
}

int OSGBHandler::FailCoordinates(GmlCoordinatesFault fault) {
    const UtilString toid = TextOf("fid");
    // The same fault gets another message for each kind of geometry: too few points is a short
    // ring for a region, a short line for a polyline and missing coordinates for the rest.
    switch (fault) {
        case kGmlCoordsOutside:
            return FailFeature(kLexGmlCoordinatesOutside, toid);
        case kGmlCoordsTooFew:
            if (kind_ == kGeoRegion) return FailFeature(kLexGmlRingTooShort, toid);
            if (kind_ == kGeoPline) return FailFeature(kLexGmlLineTooShort, toid);
            return FailFeature(kLexGmlNoCoordinates, toid);
        case kGmlCoordsTooMany:
            return FailFeature(kLexGmlTooManyParts, toid);
        case kGmlCoordsNoMemory:
            return FailFeature(kLexGmlOutOfMemory, toid);
        default:
            return FailFeature(kLexGmlCoordinatesInvalid, toid);
    }
}

int OSGBHandler::StartElement(const char* uri, const char* local, const char* qname,
                              const XmlSaxAttribute* attributes, int count) {
    if (state_ == kRecognise) {
        root_ = qname;
        // The search goes on through the document until this element turns up, and then the pass
        // stops at once, so a matching file is not read to its end here.
        if (Osgb(uri) && NoCase(local, "FeatureCollection")) {
            recognised_ = true;
            return kSaxStop;
        }
        return 0;
    }
    if (state_ >= kLookClass && state_ <= kInAreaLevel && state_ != kInGeometry && state_ != kInCoordinates &&
        state_ != kInCoord)
        return StartTables(uri, local, attributes, count);
    count_ += static_cast<std::int32_t>(std::strlen(qname));
    return StartImport(uri, local, attributes, count);
}

int OSGBHandler::StartTables(const char* uri, const char* local, const XmlSaxAttribute* attributes,
                             int count) {
    // A TopographicArea can belong to either of two tables. Its group and level must be read
    // first, so the class is noted only at its end tag, in EndElement.
    if (state_ == kInArea) {
        if (Osgb(uri) && NoCase(local, "descriptiveGroup")) state_ = kInAreaGroup;
        if (Osgb(uri) && NoCase(local, "physicalLevel")) state_ = kInAreaLevel;
        areaText_.clear();
        return 0;
    }
    // A feature of a class starts the class (also while an earlier one waits
    // for its geometry: a feature without one must not hide the rest).
    if ((state_ == kLookClass || state_ == kNewClass || state_ == kGeometryFound) && Osgb(uri) &&
        dictionary_->IsClass(local) && std::strcmp(local, "LandformArea") != 0) {
        if (NoCase(local, "TopographicArea")) {
            landform_ = false;
            state_ = kInArea;
            return 0;
        }
        // The first feature of a class notes the name and then waits for its geometry. Later ones
        // of the same class have nothing to add, so the scan goes back to looking.
        if (found_.emplace(UtilString(local), 1).second) {
            scanned_ = local;
            state_ = kNewClass;
        } else {
            state_ = kLookClass;
        }
        return 0;
    }
    if (state_ == kNewClass) {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(attributes[i].localName, "srsName") == 0) {
                state_ = kGeometryFound;
                // With as many classes found as the dictionary knows, the rest of the file cannot
                // add one, and the pass stops early.
                if (static_cast<int>(found_.size()) >= classLimit_) return kSaxStop;
            }
    }
    return 0;
}

// Attributes fill columns just as elements do, but their names must match exactly, case included.
// Inside a geometry only their length is counted for the progress. Returns 0, or the stop code of
// a failure.
int OSGBHandler::ApplyAttributes(const XmlSaxAttribute* attributes, int count) {
    for (int i = 0; i < count; ++i) {
        const XmlSaxAttribute& a = attributes[i];
        count_ += static_cast<std::int32_t>(a.valueLength);
        if (state_ == kInGeometry) {
            EnsureCodec();
            continue;
        }
        const int column = ColumnNamed(a.localName, true);
        if (column < 0) continue;
        current_ = column;
        UtilString v = GmlFromUtf8(a.value, a.valueLength);
        if (NoCase(a.localName, "fid")) {
            const UtilString whole = v;
            // The column drops the first four characters: "osgb12345" is stored as "12345", and a
            // text of four or fewer becomes empty. The whole text is kept for the error message.
            // The ring lookup works with the whole text, so the two forms must not be compared
            // with each other.
            v = v.size() > 4 ? v.substr(4) : UtilString();
            // A TOID cut to its column's width would name another feature.
            if (v.size() > (*columns_)[static_cast<std::size_t>(column)].width)
                return FailFeature(kLexGmlFidTooLong, whole);
        }
        if (!SetFromText(column, v.c_str()))
            return FailFeature(
                kLexGmlNotANumber, TextOf("fid"),
                UtilString((*columns_)[static_cast<std::size_t>(column)].name) + " \"" + v + "\"");
    }
    return 0;
}

int OSGBHandler::ColumnNamed(const char* name, bool exact) const {
    if (!columns_ || !name) return -1;
    // Gives the first match, or -1, also when no feature is open and there are no columns.
    for (std::size_t i = 0; i < columns_->size(); ++i) {
        const char* c = (*columns_)[i].name;
        if (exact ? std::strcmp(c, name) == 0 : NoCase(c, name)) return static_cast<int>(i);
    }
    return -1;
}

// False when a number column's text is no number it can hold (an empty text
// leaves the column as the row's start made it).
bool OSGBHandler::SetFromText(int column, const char* text) {
    const OSGBColumnInfo& c = (*columns_)[static_cast<std::size_t>(column)];
    GmlValue* v = values_[column];
    // A null value is a column the caller does not fill; it counts as done, not as a failure.
    if (!v) return true;
    if (c.type == kGmlString) {
        v->SetString(text, kGmlCopy);
        return true;
    }
    // The numbers (2, 3, 4, 8), the date (5) and the logical (6) are all read from text. Text of
    // only white space returns true before the value is touched. Other types, such as the
    // geometry, are ignored here and also give true.
    if (c.type == 2 || c.type == 3 || c.type == 4 || c.type == 5 || c.type == 6 || c.type == 8) {
        const char* p = text;
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        if (!*p) return true;
        return v->SetFromText(text, c.type, c.decimals, false);
    }
    return true;
}

// The same row serves each feature, so a column that the next feature does not mention would keep
// the text or number of the one before.
void OSGBHandler::ResetRow() {
    for (std::size_t i = 0; columns_ && i < columns_->size(); ++i) {
        GmlValue* v = values_[i];
        if (!v) continue;
        const OSGBColumnInfo& c = (*columns_)[i];
        switch (c.type) {
            case 1:
                v->SetString("", kGmlCopy);
                break;
            case 2:
            case 3:
            case 4:
            case 8:
                v->SetFromText("0", c.type, c.decimals, false);
                break;
            case 5:
                v->SetFromText("", 5, c.decimals, false);
                break;
            case 6:
                v->SetLogical(0);
                break;
            case 13:
                // A feature without a geometry has none, not the one before's.
                v->SetNone();
                break;
            default:
                break;
        }
    }
}

bool OSGBHandler::EnsureCodec() {
    // Made on first use and then kept for the life of the handler, so its cost is paid once and
    // not for each geometry.
    if (codec_) return true;
    EpsgRegistry* registry = EpsgRegistryNew();
    if (!registry) return false;
    UtilString key;
    registry->EpsgKey(key, 27700);
    coordSys_ = registry->CreateCoordSys(key.c_str(), true);
    delete registry;
    if (!coordSys_) return false;
    // The codec is given a comma and a space as separators. FlushRingMembers builds its text in
    // the same form, with one space between tuples, so a change here must be made there too.
    codec_ = GmlCoordinates::Create(coordSys_, u",", u" ", true);
    return codec_ != nullptr;
}

int OSGBHandler::StartImport(const char* uri, const char* local, const XmlSaxAttribute* attributes,
                             int count) {
    if (state_ == kBetween) {
        if (columns_) ResetRow();
        current_ = -1;
        columns_ = nullptr;
        // Both area tables read the same elements; EndFeature later sorts out which table a
        // feature belongs to.
        className_ = NoCase(requested_.c_str(), "LandformArea") ? UtilString("TopographicArea") : requested_;
        state_ = kWaitFeature;
        // The element itself may be the next feature.
    }
    if (state_ == kWaitFeature) {
        if (!Osgb(uri) || className_ != local) return 0;
        // The columns come from the requested table and not from the element name, since
        // LandformArea and TopographicArea differ there.
        columns_ = dictionary_->Columns(requested_.c_str());
        if (!columns_) return 0;
        isText_ = NoCase(requested_.c_str(), "CartographicText");
        terms_ = themes_ = 0;
        orientation_ = 0;
        joined_.clear();
        refers_ = false;
        state_ = kInFeature;
        return ApplyAttributes(attributes, count);
    }
    if (state_ == kInFeature) {
        if (Osgb(uri) && NoCase(local, "descriptiveTerm")) ++terms_;
        if (Osgb(uri) && NoCase(local, "theme")) ++themes_;
        std::int32_t kind = -1;
        if (Gml(uri)) {
            // The dictionary's keys start with "gml:". The key is built from the namespace match,
            // so a file with another prefix finds the same kinds. A negative kind means the
            // element is no geometry.
            UtilString key("gml:");
            key += local;
            kind = dictionary_->Geometry()->KindOf(key.c_str());
        }
        if (kind >= 0) {
            kind_ = kind;
            coordinates_.clear();
            geometryEndUri_ = uri;
            geometryEnd_ = local;
            state_ = kInGeometry;
            inner_ = false;
            lists_ = 0;
            members_.clear();
            memberCount_ = 0;
            // The codec must exist before anything can be dropped from it, and the geometry left
            // over from an earlier feature must be dropped before a new one is started, or it
            // would be lost.
            if (!EnsureCodec()) return FailFeature(kLexGmlCoordinatesInvalid, TextOf("fid"));
            DropUnfinished();
            codec_->CreateGeometry(kind_);
            ApplyAttributes(attributes, count);
            // Set after the attributes, because the geometry needs its own column when it ends. A
            // table without an "object" column leaves -1, and EndGeometry then throws the geometry
            // away.
            current_ = ColumnNamed("object", false);
            return 0;
        }
        if (const int stop = ApplyAttributes(attributes, count)) return stop;
        // A TOID is taken from the attribute only, never from an element called fid. An element
        // without a column leaves the state as it is, so the elements inside it are still matched
        // to columns.
        const int column = NoCase(local, "fid") ? -1 : ColumnNamed(local, false);
        if (column >= 0) {
            current_ = column;
            column_.clear();
            state_ = kInColumn;
        }
        return 0;
    }
    if (state_ == kInGeometry) return StartInGeometry(uri, local, attributes, count);
    return 0;
}

int OSGBHandler::StartInGeometry(const char* uri, const char* local, const XmlSaxAttribute* attributes,
                                 int count) {
    // Stays set until the end tag of the same element, so each coordinate list in between is added
    // as a hole.
    if ((Osgb(uri) || Gml(uri)) && NoCase(local, "innerBoundaryIs")) inner_ = true;
    if (Gml(uri) && NoCase(local, "coord")) state_ = kInCoord;
    if (Gml(uri) && NoCase(local, "coordinates")) {
        coordinates_.clear();
        state_ = kInCoordinates;
    }
    if (!(Osgb(uri) && NoCase(local, "ringMember"))) return 0;
    // A ring, or a piece of one, given by the TOID of another feature.
    UtilString href, orientation;
    for (int i = 0; i < count; ++i) {
        const XmlSaxAttribute& a = attributes[i];
        count_ += static_cast<std::int32_t>(a.valueLength);
        // The reference must be in the xlink namespace, while the orientation is matched by its
        // local name alone.
        if (a.uri && std::strcmp(a.uri, kXlinkNamespace) == 0 && std::strcmp(a.localName, "href") == 0)
            href = GmlFromUtf8(a.value, a.valueLength);
        if (std::strcmp(a.localName, "orientation") == 0) orientation = GmlFromUtf8(a.value, a.valueLength);
    }
    if (href.empty()) return 0;
    // Drops the first character of the reference: "#osgb123" becomes "osgb123", which is the form
    // the fid attribute has in the file. The text is not empty here, so the cut is always in
    // range.
    const UtilString toid = href.substr(1);
    if (!lookedUp_) {
        // Looked up by a pass of their own once this pass has seen them all.
        refers_ = true;
        collecting_ = true;
        wanted_.insert(toid);
        return 0;
    }
    auto it = rings_.find(toid);
    if (it == rings_.end()) return FailFeature(kLexGmlRingNotFound, TextOf("fid"), toid);
    // The member's tuples, reversed for "-", joined to the ring's (a shared end once).
    OSGBTuples tuples = SplitTuples(it->second);
    // With the ring at "1,1 2,2", a member "3,3 2,2" marked "-" is turned to "2,2 3,3". Its first
    // tuple equals the ring's last and is left out, giving "1,1 2,2 3,3". The tuples are compared
    // as text, so "2,2" and "2.0,2" count as different points.
    if (orientation == "-") std::reverse(tuples.begin(), tuples.end());
    // Noted with the first tuples, since the whole ring is added later in one call and needs one
    // answer for all its members.
    if (members_.empty()) membersInner_ = inner_;
    auto from = tuples.begin();
    if (!members_.empty() && from != tuples.end() && *from == members_.back()) ++from;
    members_.insert(members_.end(), from, tuples.end());
    ++memberCount_;
    return 0;
}

int OSGBHandler::Characters(const char* text, std::size_t length) {
    if (state_ == kInAreaGroup || state_ == kInAreaLevel) {
        areaText_.append(text, length);
        return 0;
    }
    if (state_ >= kLookClass && state_ <= kInAreaLevel && state_ != kInGeometry && state_ != kInCoordinates &&
        state_ != kInCoord)
        return 0;
    count_ += static_cast<std::int32_t>(length);
    // Every chunk of an element's text is kept: the parser may cut it anywhere.
    if (state_ == kInColumn) column_.append(text, length);
    if (state_ == kInCoordinates) coordinates_.append(text, length);
    return 0;
}

int OSGBHandler::FinishColumn() {
    // No column is open, so the text has nowhere to go.
    if (current_ < 0 || !columns_) return 0;
    const char* name = (*columns_)[static_cast<std::size_t>(current_)].name;
    GmlValue* v = values_[current_];
    // Converted only now that the text is complete: a chunk may end in the middle of a UTF-8
    // character, and converting chunk by chunk would break it.
    const UtilString x = GmlFromUtf8(column_.data(), column_.size());
    // The texts that join are gathered here and set once at the feature's
    // end: joining into the value each time would copy the text again and
    // again.
    const bool list = NoCase(name, "DescriptiveTerm") || NoCase(name, "Theme");
    if (list || NoCase(name, "TextString")) {
        auto [it, first] = joined_.emplace(current_, UtilString());
        // Two terms "Rock" and "Scree" join to "Rock; Scree". Pieces of a TextString join with
        // nothing in between, because only the lists get the separator.
        if (!first && list) it->second += "; ";
        it->second += x;
        return 0;
    }
    if (!SetFromText(current_, x.c_str()))
        return FailFeature(kLexGmlNotANumber, TextOf("fid"), UtilString(name) + " \"" + x + "\"");
    // The angle also goes to the callback apart from its column. It is read as a signed number and
    // passed on as an unsigned one, so -900 arrives as 64636.
    if (NoCase(className_.c_str(), "CartographicSymbol") && NoCase(name, "Orientation") && v) {
        std::int16_t o = 0;
        v->GetSmallInteger(&o, false);
        orientation_ = static_cast<std::uint16_t>(o);
    }
    return 0;
}

// Gives an empty text for an unknown column, a missing value or a value with no string, so callers
// need no tests. It copies the text, and the copy stays good when the row changes.
UtilString OSGBHandler::TextOf(const char* name) const {
    const int column = ColumnNamed(name, false);
    if (column < 0 || !values_ || !values_[column]) return UtilString();
    const char* s = values_[column]->GetString(nullptr);
    return s ? UtilString(s) : UtilString();
}

int OSGBHandler::Deliver() {
    // The joined terms go in with their count, which lets the classifier tell one term from a
    // list. This works only after EndFeature has written the joined texts into the row.
    const OSGBFeatureCode code = OSGBClassify(className_.c_str(), TextOf("DescriptiveGroup").c_str(),
                                              TextOf("DescriptiveTerm").c_str(), TextOf("Make").c_str(),
                                              TextOf("physicalPresence").c_str(), terms_);
    TextPlacement placement{};
    placement.present = isText_ ? 1 : 0;
    if (isText_) {
        for (std::size_t i = 0; i < columns_->size(); ++i) {
            const char* name = (*columns_)[i].name;
            GmlValue* v = values_[i];
            if (!v) continue;
            std::int16_t small = 0;
            // Each number is taken over only when the value can give it; otherwise the placement
            // keeps its zero.
            if (NoCase(name, "font") && v->GetSmallInteger(&small, false)) placement.font = small;
            if (NoCase(name, "height")) v->GetDouble(&placement.height, false, false);
            if (NoCase(name, "orientation") && v->GetSmallInteger(&small, false)) placement.angle = small;
            if (NoCase(name, "anchorPosition") && v->GetSmallInteger(&small, false))
                placement.anchor = static_cast<std::uint16_t>(small);
            const char* s = v->GetString(nullptr);
            if (NoCase(name, "textString") && s) {
                // Checked before the copy is made, so a text that is too long leaves no block
                // behind.
                if (std::strlen(s) > static_cast<std::size_t>(kGeoMaxTextLength))
                    return FailFeature(kLexGmlTextTooLong, TextOf("fid"));
                placement.text = HeapText(s);
            }
            if (NoCase(name, "descriptiveGroup") && s) {
                if (NoCase(s, "Historic Interest")) placement.category = 4;
                if (NoCase(s, "Inland Water")) placement.category = 5;
                if (NoCase(s, "Political Or Administrative")) placement.category = 8;
                if (NoCase(s, "Tidal Water")) placement.category = 15;
            }
        }
    }
    const bool taken = callback_->AddRow(values_, &placement, code, orientation_);
    // The copy lives only for the AddRow call, so a callback that wants the text later must make
    // its own.
    if (placement.text) UtilFree(&placement.text);
    // Counts refused rows too. The count must grow with each feature offered, because the next
    // pass skips by it.
    ++delivered_;
    // A row the host refused stops the import at its Progress; one the
    // adaptor could not convert would be lost without a word.
    if (!taken && callback_->Progress(count_)) return FailFeature(kLexGmlGeometryRefused, TextOf("fid"));
    return 0;
}

int OSGBHandler::EndFeature() {
    // Set before anything can fail, so that the next start tag opens a new feature.
    state_ = kBetween;
    // Must come before the landform test and Deliver, which read these columns from the row.
    // Values that the caller left null are skipped.
    for (const auto& [column, text] : joined_)
        if (GmlValue* v = values_[column]) v->SetString(text.c_str(), kGmlCopy);
    joined_.clear();
    bool deliver = true;
    if (NoCase(className_.c_str(), "TopographicArea")) {
        bool landform = false;
        for (std::size_t i = 0; i < columns_->size(); ++i) {
            GmlValue* v = values_[i];
            if (!v) continue;
            const char* name = (*columns_)[i].name;
            const char* s = v->GetString(nullptr);
            if (NoCase(name, "descriptiveGroup") && s && NoCase(s, "Landform")) landform = true;
            std::int16_t level = 0;
            if (NoCase(name, "physicalLevel") && v->GetSmallInteger(&level, false) && level == 51)
                landform = true;
        }
        // For TopographicArea the right side is true, so only areas that are not landform pass;
        // for LandformArea it is false, so only landform passes. An area of the group "Landform"
        // or of level 51 thus goes to exactly one of the two tables.
        deliver = landform != NoCase(requested_.c_str(), "TopographicArea");
    }
    // Once a pass has met a ring by reference it delivers nothing more: the
    // pass that follows the rings' lookup delivers the rest.
    if (deliver && (collecting_ || refers_)) deliver = false;
    // Comes after the table test, so that it counts the same features as delivered_ did. Skipping
    // before it would also use up the count on areas of the other table.
    if (deliver && skip_ > 0) {
        --skip_;
        deliver = false;
    }
    if (deliver)
        if (const int stop = Deliver()) return stop;
    if (!callback_->Progress(count_)) {
        // Tells Import that the callback ended the pass, so that it reports no read error.
        stopped_ = true;
        return kSaxStop;
    }
    return 0;
}

int OSGBHandler::AddCoordinates(const UtilString& text, bool inner) {
    // The whole text of the element, all its chunks, as one ring or part.
    std::u16string wide;
    wide.reserve(text.size());
    // Puts in one character per byte, so the length stays the same. A byte outside ASCII becomes
    // "?", which no number contains.
    for (unsigned char c : text) wide.push_back(c < 0x80 ? char16_t(c) : u'?');
    // Counted before the text is read, so that EndGeometry can tell a geometry with no list at all
    // from one whose list was faulty.
    ++lists_;
    if (!codec_->SetCoordinatesText(wide.c_str(), static_cast<std::int32_t>(wide.size()), inner))
        return FailCoordinates(codec_->LastFault());
    return 0;
}

int OSGBHandler::FlushRingMembers() {
    // Does nothing when no member waits, so it can be called at each end tag. The count is cleared
    // first, so the same ring is not added twice even when adding it fails.
    if (memberCount_ == 0) return 0;
    memberCount_ = 0;
    UtilString ring;
    for (const UtilString& t : members_) {
        if (!ring.empty()) ring += ' ';
        ring += t;
    }
    members_.clear();
    return AddCoordinates(ring, membersInner_);
}

int OSGBHandler::EndGeometry() {
    // Members still waiting must reach the codec before the geometry is taken from it.
    if (const int stop = FlushRingMembers()) return stop;
    geometryEnd_.clear();
    state_ = kInFeature;
    GeoObject* g = nullptr;
    const bool made = codec_->GetGeometry(&g, false);
    // This test must come before the one for a failed geometry. A feature with rings not yet
    // looked up is incomplete here, and reporting it would end an import that the next pass can
    // finish.
    if (current_ < 0 || !values_[current_] || refers_) {
        // A table without an object column (DepartedFeature) keeps no geometry.
        delete g;
        return 0;
    }
    if (!made) {
        delete g;
        return FailCoordinates(codec_->LastFault());
    }
    // A geometry whose lists are all missing (gml:coord points, which are not read) has no place.
    if (lists_ == 0) {
        delete g;
        return FailFeature(kLexGmlNoCoordinates, TextOf("fid"));
    }
    // The value now owns the geometry. On the paths above, where it was not stored, it had to be
    // deleted.
    values_[current_]->SetGeoObject(g, 0, kGmlAdopt);
    return 0;
}

int OSGBHandler::EndElement(const char* uri, const char* local, const char* qname) {
    if (state_ == kRecognise) return 0;
    if (state_ >= kLookClass && state_ <= kInAreaLevel && state_ != kInGeometry && state_ != kInCoordinates &&
        state_ != kInCoord) {
        // One end tag after the geometry is enough to start looking for the next class.
        if (state_ == kGeometryFound) state_ = kLookClass;
        if (state_ == kInAreaGroup) {
            // Either sign is enough, the group here or the level below. EndFeature applies the
            // same two signs in the import, and they must agree, or a table would be listed and
            // then come out empty.
            if (areaText_ == "Landform") landform_ = true;
            state_ = kInArea;
        } else if (state_ == kInAreaLevel) {
            if (areaText_ == "51") landform_ = true;
            state_ = kInArea;
        } else if (state_ == kInArea && Osgb(uri) && NoCase(local, "TopographicArea")) {
            scanned_ = landform_ ? "LandformArea" : "TopographicArea";
            found_.emplace(scanned_, 1);
            state_ = kLookClass;
        }
        return 0;
    }
    count_ += static_cast<std::int32_t>(std::strlen(qname));
    return EndImport(uri, local);
}

int OSGBHandler::EndImport(const char* uri, const char* local) {
    switch (state_) {
        case kWaitFeature:
        case kInFeature:
        case kInGeometry: {
            if (state_ != kWaitFeature && columns_ && Osgb(uri) && NoCase(className_.c_str(), local)) {
                // A feature that ends while its geometry is still open closes the geometry first,
                // so that its object is in the row before the row is delivered.
                if (state_ == kInGeometry)
                    if (const int stop = EndGeometry()) return stop;
                return EndFeature();
            }
            if (state_ == kInGeometry) {
                // The members of a ring end with the element that holds them.
                if (!(Osgb(uri) && NoCase(local, "ringMember")))
                    if (const int stop = FlushRingMembers()) return stop;
                // Cleared only after the members were flushed and only by the matching end tag, so
                // the rings that follow are outer ones again.
                if ((Osgb(uri) || Gml(uri)) && NoCase(local, "innerBoundaryIs")) inner_ = false;
                // Compares namespace and name, so the end of an element nested in the geometry,
                // such as a ring, does not close it.
                if (geometryEndUri_ == (uri ? uri : "") && NoCase(geometryEnd_.c_str(), local))
                    return EndGeometry();
            }
            return 0;
        }
        case kInColumn:
            state_ = kInFeature;
            return FinishColumn();
        case kInCoordinates: {
            // Back to the geometry and not to the feature, since more lists may follow, such as
            // the holes of a region.
            state_ = kInGeometry;
            return AddCoordinates(coordinates_, inner_);
        }
        case kInCoord:
            // Points of gml:coord elements are not read: a geometry that
            // gives its points so would be lost without a word.
            if (current_ >= 0 && values_[current_]) return FailFeature(kLexGmlNoCoordinates, TextOf("fid"));
            if (!(Gml(uri) && NoCase(local, "coord"))) state_ = kInFeature;
            return 0;
        default:
            return 0;
    }
}

// The lookup of rings given by reference: the coordinate list of each
// feature a ring names (its first gml:coordinates), by its fid.
class OSGBRingLookup final : public SaxHandlerBase {
  public:
    // Holds the set by reference, so the handler must keep it unchanged during this pass; Resume
    // clears it only afterwards.
    OSGBRingLookup(const std::set<UtilString, std::less<UtilString>, UtilAllocator<UtilString>>& wanted,
                   OSGBRingTexts* found, GmlImportCallback* callback)
        : wanted_(wanted), found_(found), callback_(callback) {}
    int StartElement(const char* uri, const char* local, const char*, const XmlSaxAttribute* attributes,
                     int count) override {
        count_ += static_cast<std::int32_t>(std::strlen(local));
        if (!feature_.empty()) {
            // Only the first list of the feature is taken; once it is stored, later ones are
            // passed over.
            if (!taken_ && Gml(uri) && NoCase(local, "coordinates")) {
                inCoordinates_ = true;
                text_.clear();
            }
            return 0;
        }
        if (!Osgb(uri) || !dictionary_->IsClass(local)) return 0;
        for (int i = 0; i < count; ++i)
            if (std::strcmp(attributes[i].localName, "fid") == 0) {
                const UtilString fid = GmlFromUtf8(attributes[i].value, attributes[i].valueLength);
                // Compares the whole fid with its first four characters, as the references give
                // it. A wanted feature that is missing or has no coordinates leaves no entry, and
                // the next import pass then fails with the TOID that was not found.
                if (wanted_.count(fid)) {
                    feature_ = local;
                    featureFid_ = fid;
                    taken_ = false;
                }
            }
        return 0;
    }
    int EndElement(const char* uri, const char* local, const char*) override {
        count_ += static_cast<std::int32_t>(std::strlen(local));
        if (inCoordinates_) {
            inCoordinates_ = false;
            // Set at the end tag, when all chunks of the list have arrived. The text is converted
            // to the library's code page in one piece.
            taken_ = true;
            (*found_)[featureFid_] = GmlFromUtf8(text_.data(), text_.size());
        } else if (!feature_.empty() && Osgb(uri) && feature_ == local) {
            feature_.clear();
            // Esc stays possible while the file is read again.
            if (callback_ && !callback_->Progress(count_)) {
                stopped_ = true;
                return kSaxStop;
            }
        }
        return 0;
    }
    int Characters(const char* text, std::size_t length) override {
        count_ += static_cast<std::int32_t>(length);
        if (inCoordinates_) text_.append(text, length);
        return 0;
    }
    bool Stopped() const { return stopped_; }

  private:
    const std::set<UtilString, std::less<UtilString>, UtilAllocator<UtilString>>& wanted_;
    OSGBRingTexts* found_;
    GmlImportCallback* callback_;
    UtilString feature_, featureFid_;
    std::string text_;
    bool inCoordinates_ = false, taken_ = false, stopped_ = false;
    std::int32_t count_ = 0;
};

// ---- The reader ----

OSGBReader* OSGBReader::Open(const char* file) {
    if (!file) return nullptr;
    OSGBReader* r = new OSGBReader();
    if (!r) return nullptr;
    r->sax_ = CreateSaxReader(file);
    r->errors_ = new SaxErrorHandler();
    r->handler_ = new OSGBHandler();
    // The length test leaves room for the closing zero, so the stored name is never cut. A reader
    // that is only partly built is deleted as a whole, which its destructor allows for.
    if (!r->sax_ || !r->errors_ || !r->handler_ || !r->handler_->Ready() ||
        std::strlen(file) >= sizeof r->file_) {
        delete r;
        return nullptr;
    }
    UtilStrCopyN(r->file_, file, sizeof r->file_);
    r->handler_->SetMode(kRecognise, nullptr);
    r->sax_->PutContentHandler(r->handler_);
    const int result = r->sax_->ParseURL(CsTextToUtf8(file, -1, UtilGetCodePage()).c_str());
    r->sax_->PutContentHandler(nullptr);
    // Tested instead of the parse result, because a recognised file also ends its parse with a
    // stop.
    if (!r->handler_->Recognised()) {
        // A file that is simply another document is not reported; one that
        // cannot be read, or that the XML layer refuses, is.
        if (result == kXmlSaxRefused)
            UtilErrorFromResource(4, 805, kLexGmlReadFailed, UtilText(kLexGmlRefused), nullptr);
        else if (result == kXmlSaxUnreadable)
            UtilErrorFromResource(4, 805, kLexGmlReadFailed, UtilText(kLexGmlUnreadable), nullptr);
        delete r;
        return nullptr;
    }
    return r;
}

OSGBReader::~OSGBReader() {
    if (sax_) {
        // The parser must let go of the handlers before they are deleted below.
        sax_->PutContentHandler(nullptr);
        sax_->PutErrorHandler(nullptr);
    }
    delete sax_;
    // Frees only the names that were really copied, since the count grows with each finished copy.
    for (std::int32_t i = 0; tables_ && i < tableCount_; ++i) UtilFree(&tables_[i]);
    UtilFree(&tables_);
    delete handler_;
    delete errors_;
}

int OSGBReader::Parse() {
    // Clears the errors of an earlier pass and attaches the handlers only for the time of the
    // parse. The caller must have set the handler's mode before, as nothing here chooses one.
    errors_->Reset();
    sax_->PutContentHandler(handler_);
    sax_->PutErrorHandler(errors_);
    const int result = sax_->ParseURL(CsTextToUtf8(file_, -1, UtilGetCodePage()).c_str());
    sax_->PutContentHandler(nullptr);
    sax_->PutErrorHandler(nullptr);
    return result;
}

int OSGBReader::GetTables(char*** names) {
    // The file is scanned only until tables are found; later calls return the same list.
    if (tableCount_ == 0) {
        handler_->SetMode(kLookClass, nullptr);
        handler_->SetRow(nullptr, nullptr);
        // The result is not looked at: a scan often ends by a stop once all classes are found, and
        // classes found before a read error are listed as well.
        Parse();
        const auto& found = handler_->Found();
        if (!found.empty()) {
            void* block = nullptr;
            if (!UtilAlloc(sizeof(char*) * found.size(), &block, false, true)) return 0;
            tables_ = static_cast<char**>(block);
            for (const auto& [name, one] : found) {
                char* copy = HeapText(name.c_str());
                // Out of memory the list is cut short, and the count still matches the names in
                // it.
                if (!copy) break;
                tables_[tableCount_++] = copy;
            }
        }
    }
    // The names stay the reader's property and are freed with it.
    if (names) *names = tables_;
    return tableCount_;
}

int OSGBReader::GetColumnCount(const char* table) {
    OSGBDictionary* d = OSGBDictionary::Acquire();
    if (!d) return -1;
    const OSGBColumnList* list = d->Columns(table);
    // The size is read before Release, as the list belongs to the dictionary. An unknown table
    // gives -1, which Import uses as its test.
    const int n = list ? static_cast<int>(list->size()) : -1;
    OSGBDictionary::Release();
    return n;
}

int OSGBReader::GetTableInfo(const char* table, OSGBColumnInfo* columns, char* authority, int* code) {
    // Writes five bytes, the closing zero among them, so the buffer must be at least that long.
    if (authority) std::memcpy(authority, "POSC", 5);
    if (code) *code = 27700;
    OSGBDictionary* d = OSGBDictionary::Acquire();
    if (!d) return 0;
    const OSGBColumnList* list = d->Columns(table);
    int n = 0;
    if (list && columns) {
        // Nothing here checks the size of the array; it needs as many places as GetColumnCount
        // gives for the table.
        for (const OSGBColumnInfo& c : *list) {
            columns[n] = c;
            // Only the caller's copy is renamed. The import goes on matching the dictionary's own
            // name, fid, against the file.
            if (NoCase(c.name, "fid")) UtilStrCopyN(columns[n].name, "TOID", sizeof columns[n].name);
            ++n;
        }
    }
    OSGBDictionary::Release();
    return n;
}

int OSGBReader::Import(const char* table, GmlValue** values, GmlImportCallback* callback) {
    // Each path returns -1, so the number says nothing about success. The caller learns it from
    // the callback's End, which comes only after a complete import.
    if (!callback || !callback->Begin()) return -1;
    if (!values || GetColumnCount(table) < 0) return -1;
    handler_->SetMode(kBetween, table);
    handler_->SetRow(callback, values);
    int result = Parse();
    bool stopped = handler_->Stopped();
    // The lookup runs only after a pass that read the whole file, because only then are all the
    // references known.
    if (result == 0 && !handler_->Failed() && !errors_->Failed() && handler_->NeedsRings()) {
        // Rings given by reference: their features' lists, then the pass
        // again from the first feature that named one.
        OSGBRingLookup lookup(handler_->Wanted(), &handler_->Rings(), callback);
        if (!lookup.Ready()) {
            // Takes the place of a parse result, so the code below skips the second pass and
            // reports a read error.
            result = kSaxStop;
        } else {
            errors_->Reset();
            sax_->PutContentHandler(&lookup);
            sax_->PutErrorHandler(errors_);
            result = sax_->ParseURL(CsTextToUtf8(file_, -1, UtilGetCodePage()).c_str());
            sax_->PutContentHandler(nullptr);
            sax_->PutErrorHandler(nullptr);
            stopped = lookup.Stopped();
        }
        if (result == 0 && !errors_->Failed()) {
            // The null keeps the table. Resume then sets the skip count from the first pass, so it
            // must run before Parse and only once.
            handler_->SetMode(kBetween, nullptr);
            handler_->Resume();
            result = Parse();
            stopped = handler_->Stopped();
        }
    }
    const bool failed = handler_->Failed() || errors_->Failed();
    // From here on the handler no longer points to the caller's row or callback.
    handler_->EndRow();
    // A file read to its end commits the import; one cut short, unreadable
    // or stopped does not (the reason is in the library's error list).
    if (result == 0 && !failed)
        callback->End();
    else if (!stopped && !failed)
        UtilErrorFromResource(4, 805, kLexGmlReadFailed, file_, nullptr);
    return -1;
}

OVGMLImport* OVGMLImport::CreateOSGB(const char* file) {
    // Turns any exception, such as one from a failed allocation, into the same null as a file that
    // cannot be opened, so none gets out to the caller.
    try {
        return OSGBReader::Open(file);
    } catch (...) {
        return nullptr;
    }
}

long OVGMLImport::Destroy(OVGMLImport* reader) {
    // The names that GetTables handed out are freed with the reader, so a caller must copy what it
    // still needs.
    delete reader;
    return 0;
}
