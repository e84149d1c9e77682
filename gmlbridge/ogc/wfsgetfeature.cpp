// The GetFeature answer read as events into rows of typed values.
#include "gmlbridge/ogc/wfsgetfeature.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "core/charset.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/gmlregistry.h"
#include "gmlbridge/coordsys/paramlist.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "gmlbridge/gml/gmlcolumn.h"
#include "gmlbridge/gml/gmlsax.h"
#include "gmlbridge/gml/gmlvalue.h"
#include "gmlbridge/ogc/wfsfilter.h"

namespace {

// Where the reading stands. StartElement moves the state inward and EndElement moves it back out.
// A plain feature goes kStart, kCollection at the outermost element, kFeature at the element of
// the wanted type, then kProperty or kGeometry for a column and back to kFeature. The kBox states
// follow the box inside a boundedBy so that its elements are not taken for features. Characters
// has no case for them, so the box's text is dropped.
enum : int {
    kStart = 1,
    kCollection = 2,
    kFeature = 3,
    kProperty = 4,
    kGeometry = 9,
    kBoundedBy = 17,
    kCoordinates = 18,
    kCoord = 19,
    kCoordX = 20,
    kCoordY = 21,
    kBoxCoordinates = 22,
    kBoxCoord = 23,
    kBoxX = 24,
    kBoxY = 25,
};
// The stop answer of a handler event.
constexpr int kStop = -1;
// The X/Y parity counter of the library's readings.
unsigned gWfsCoordCounter = 0;

// Takes an element name with or without the prefix: both "coord" and "gml:coord" match "coord".
bool Is(const UtilString& local, const char* name) {
    return local == name || local == UtilString("gml:") + name;
}

// "ns:Road" gives "Road"; a name without a colon comes back whole.
UtilString AfterColon(const UtilString& text) {
    const std::size_t colon = text.find(':');
    return colon == UtilString::npos ? text : text.substr(colon + 1);
}

}  // namespace

// Column i of the list and row[i] belong together throughout, so the list and the row must keep
// the same order and length while the handler lives. Both stay the caller's, as does the sink.
CWFSGetFeatureSaxHandler::CWFSGetFeatureSaxHandler(const char*, const char* typeName,
                                                   UtilVector<GMLColumnInfoEx*>* columns, GmlValue** row,
                                                   GmlImportCallback* sink, const CoordSys* system)
    : columns_(columns), sink_(sink), row_(row), system_(system) {
    const UtilString type = typeName ? typeName : "";
    const std::size_t colon = type.find(':');
    // "ns:Road" is kept whole and as "Road". A bare "Road" borrows the prefix of the first column;
    // if that is empty too, featurePrefixed_ stays empty and StartElement accepts the type by
    // local name alone.
    if (colon != UtilString::npos) {
        featurePrefixed_ = type;
        featureLocal_ = type.substr(colon + 1);
    } else {
        featureLocal_ = type;
        if (columns_ && !columns_->empty() && *columns_->front()->GetNamespacePrefix())
            featurePrefixed_ = UtilString(columns_->front()->GetNamespacePrefix()) + ":" + type;
    }
    for (std::size_t i = 0; columns_ && i < columns_->size(); ++i) {
        GMLColumnInfoEx* c = (*columns_)[i];
        // The handler works with its own copies of the descriptions and frees them in its
        // destructor.
        GMLColumnInfoEx* copy = GMLColumnInfoEx::Create(c);
        if (!copy) throw std::bad_alloc();
        const int index = static_cast<int>(i);
        UtilString local, full;
        // Type 13 is the geometry column. Its names are kept apart because StartElement must send
        // its content to the coordinate reader and not to the text of a property. With several
        // such columns the names of the last one stand.
        if (c->GetType() == 13) {
            geometryLocal_ = c->GetName();
            geometryFull_ = c->GetQualifiedName();
            local = geometryLocal_;
            full = geometryFull_;
        } else {
            local = c->GetName();
            full = c->GetQualifiedName();
        }
        byLocal_.emplace(local, index);
        byPrefixed_.emplace(full, index);
        // When two columns share a local name the first description stays in the map. The second
        // copy is not taken over by it and must be destroyed here.
        if (!descriptions_.emplace(local, copy).second) GMLColumnInfoEx::Destroy(copy);
    }
    ClearRow();
    names_ = CGmlObjectsMap::Create();
    if (!names_) throw std::bad_alloc();
}

// The codec exists only once a geometry column has had a child element, so it may still be null
// here.
CWFSGetFeatureSaxHandler::~CWFSGetFeatureSaxHandler() {
    for (auto& d : descriptions_) GMLColumnInfoEx::Destroy(d.second);
    delete codec_;
    if (names_) CGmlObjectsMap::Destroy(names_);
}

// A null type name keeps the one worked out by the constructor.
void CWFSGetFeatureSaxHandler::Reset(int state, const char* typeName) {
    state_ = state;
    if (typeName) featureLocal_ = typeName;
}

// Sets the values back to none between features, so that a feature lacking a column does not show
// the value of the feature before it.
void CWFSGetFeatureSaxHandler::ClearRow() {
    for (std::size_t i = 0; columns_ && row_ && i < columns_->size(); ++i)
        if (row_[i]) row_[i]->SetNone();
}

int CWFSGetFeatureSaxHandler::StartDocument() {
    progress_ = 0;
    return 0;
}

// The first hit wins, and index is left untouched when there is none. The position found serves
// for the column list and the row alike.
bool CWFSGetFeatureSaxHandler::ColumnIndex(const UtilString& local, const UtilString& qualified,
                                           int* index) const {
    // By local name, then by prefixed name; then the same for the qualified name.
    for (const UtilString* name : {&local, &qualified})
        for (const UtilMap<UtilString, int>* map : {&byLocal_, &byPrefixed_}) {
            auto it = map->find(*name);
            if (it != map->end()) {
                *index = it->second;
                return true;
            }
        }
    return false;
}

// Type 1 is stored as text; types 2 to 6 and 8 are converted from text with the column's decimals.
// With another type, or no description, nothing is stored and the value stays none as ClearRow
// left it.
void CWFSGetFeatureSaxHandler::StoreText(const UtilString& text) {
    if (!current_ || !currentDescription_) return;
    const std::int32_t type = currentDescription_->GetType();
    if (type == 1)
        current_->SetString(text.c_str(), 1);
    else if (type == 2 || type == 3 || type == 4 || type == 5 || type == 6 || type == 8)
        current_->SetFromText(text.c_str(), type, currentDescription_->GetDecimals(), false);
}

// Called for the elements below the geometry column. An element without srsName passes. One that
// names a system fails when the text cannot be resolved, when no system was asked for, or when the
// parameters differ; failure_ then holds the message for Read.
bool CWFSGetFeatureSaxHandler::CheckSrsName(const XmlSaxAttribute* attributes, int count) {
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(attributes[i].localName, "srsName") != 0) continue;
        const UtilString srs = GmlFromUtf8(attributes[i].value, attributes[i].valueLength);
        // Every geometry names its system: each text is looked up once.
        if (srs == checkedSrs_) continue;
        CoordSys* given = WfsParseSrsName(srs.c_str());
        const bool same = given && system_ && given->SameParams(system_, false);
        delete given;
        // Coordinates in another system than the one asked for would be read as if in it.
        if (!same) {
            failure_ = UtilString("The WFS Server returned a geometry in the reference system ") + srs +
                       ", not in the one asked for.";
            return false;
        }
        checkedSrs_ = srs;
    }
    return true;
}

// Tries the name as given and then with "gml:" in front, so "Point" is also looked up as
// "gml:Point". An unknown name changes nothing, which lets the next element inside be tried.
void CWFSGetFeatureSaxHandler::ChooseKind(const UtilString& local) {
    std::int32_t kind = names_->KindOf(local.c_str());
    if (kind < 0 && local.find("gml:") == UtilString::npos) kind = names_->KindOf(("gml:" + local).c_str());
    if (kind < 0) return;
    if (codec_) codec_->CreateGeometry(kind);
    kindChosen_ = true;
    state_ = kGeometry;
}

int CWFSGetFeatureSaxHandler::StartElement(const char*, const char* localName, const char* qualifiedName,
                                           const XmlSaxAttribute* attributes, int count) {
    try {
        const UtilString local = GmlFromUtf8(localName, std::strlen(localName));
        const UtilString qualified = GmlFromUtf8(qualifiedName, std::strlen(qualifiedName));
        progress_ += static_cast<long long>(qualified.size());
        switch (state_) {
            // The first element is accepted whatever its name. The state also returns here after a
            // feature or a box, so the next wrapper element leads to kCollection again.
            case kStart:
                state_ = kCollection;
                break;
            case kCollection:
                if (local.find("boundedBy") != UtilString::npos) {
                    state_ = kBoundedBy;
                } else if (qualified == featureLocal_ || qualified == featurePrefixed_ ||
                           (featurePrefixed_.empty() && local == featureLocal_)) {
                    state_ = kFeature;
                    // Attributes of the feature element can fill columns too; those that match no
                    // column are skipped.
                    for (int i = 0; i < count; ++i) {
                        int index = 0;
                        const UtilString name =
                            GmlFromUtf8(attributes[i].localName, std::strlen(attributes[i].localName));
                        if (!ColumnIndex(name, name, &index)) continue;
                        current_ = row_[index];
                        auto d = descriptions_.find(name);
                        currentDescription_ = d == descriptions_.end() ? nullptr : d->second;
                        StoreText(GmlFromUtf8(attributes[i].value, attributes[i].valueLength));
                    }
                }
                break;
            case kFeature: {
                int index = 0;
                // An element that is no column leaves the state at kFeature, so the elements
                // inside it are still compared with the columns.
                if (!ColumnIndex(local, qualified, &index)) break;
                current_ = row_[index];
                auto d = descriptions_.find(local);
                currentDescription_ = d == descriptions_.end() ? nullptr : d->second;
                // The tests for empty names keep a type without a geometry column from ever
                // reaching kGeometry.
                const bool geometry =
                    (!geometryLocal_.empty() && (local == geometryLocal_ || qualified == geometryLocal_)) ||
                    (!geometryFull_.empty() && (local == geometryFull_ || qualified == geometryFull_));
                state_ = geometry ? kGeometry : kProperty;
                text_.clear();
                break;
            }
            case kGeometry:
                // Made at the first geometry and reused for the later ones. The comma and blank
                // are the same separators that Characters puts between X and Y values.
                if (!codec_) {
                    codec_ = GmlCoordinates::Create(system_, u",", u" ", true);
                    if (!codec_) return kStop;
                }
                if (!CheckSrsName(attributes, count)) return kStop;
                if (Is(local, "coordinates")) {
                    state_ = kCoordinates;
                    coordinates_.clear();
                    pending_ = true;
                } else if (Is(local, "coord")) {
                    // lastStarted_ still holds the element before this one, normally the parent,
                    // such as "Point". EndElement leaves kCoord when that name closes, so several
                    // coord elements in a row stay in one list.
                    coordParent_ = lastStarted_;
                    coordinates_.clear();
                    state_ = kCoord;
                    pending_ = true;
                } else if (Is(local, "innerBoundaryIs")) {
                    // The flag marks the next coordinate list as an inner ring. It is cleared once
                    // that list is read, so a further hole needs its own innerBoundaryIs.
                    innerRing_ = true;
                    pending_ = true;
                } else {
                    // The outermost known element decides the kind: inside a MultiPolygon, the
                    // Polygon elements that follow do not choose again.
                    if (!kindChosen_) ChooseKind(local);
                    // Stays true until coordinates have been read, which tells EndElement whether
                    // there is a geometry to fetch.
                    pending_ = true;
                }
                break;
            case kBoundedBy:
                if (local == "coordinates") state_ = kBoxCoordinates;
                if (local == "coord") {
                    coordParent_ = lastStarted_;
                    state_ = kBoxCoord;
                }
                break;
            case kCoord:
                if (Is(local, "X")) state_ = kCoordX;
                if (Is(local, "Y")) state_ = kCoordY;
                break;
            case kBoxCoord:
                if (Is(local, "X")) state_ = kBoxX;
                if (Is(local, "Y")) state_ = kBoxY;
                break;
            default:
                break;
        }
        // Must come after the switch, since the coord cases need the name of the element before.
        lastStarted_ = local;
        return 0;
    } catch (...) {
        // No exception may pass through the parser that calls this handler, so a failure becomes
        // the stop answer.
        return kStop;
    }
}

int CWFSGetFeatureSaxHandler::Characters(const char* text, std::size_t length) {
    try {
        progress_ += static_cast<long long>(length);
        switch (state_) {
            case kProperty:
                // Text may come in several pieces: all of them make the value.
                text_ += GmlFromUtf8(text, length);
                break;
            case kCoordinates:
                coordinates_.append(text, length);
                break;
            case kCoordX:
            case kCoordY:
                ++gWfsCoordCounter;
                coordinates_.append(text, length);
                // An odd count puts a comma after the number, an even one a blank. Starting from
                // an even count, X 10 and Y 20 give "10,20 ".
                coordinates_ += (gWfsCoordCounter & 1) ? "," : " ";
                break;
            default:
                break;
        }
        return 0;
    } catch (...) {
        return kStop;
    }
}

int CWFSGetFeatureSaxHandler::EndElement(const char*, const char* localName, const char*) {
    try {
        const UtilString local = GmlFromUtf8(localName, std::strlen(localName));
        progress_ += static_cast<long long>(local.size());
        switch (state_) {
            case kFeature:
                // Other closing tags met in this state belong to elements that are no columns and
                // are passed over.
                if (local == featureLocal_ || AfterColon(local) == featureLocal_) {
                    const bool taken = sink_->AddRow(row_, nullptr, NoStyleCode, 0);
                    // Cleared after the sink has had the row and before the next feature starts
                    // filling the same values.
                    ClearRow();
                    state_ = kStart;
                    ++rows_;
                    if (!taken) {
                        failure_ = "The rows of the WFS Server's features could not be taken.";
                        return kStop;
                    }
                    // The count adds up the characters of names and text and is capped at the
                    // largest int Progress can be given. A false answer stops the reading with
                    // failure_ left unset.
                    if (!sink_->Progress(static_cast<int>(progress_ > 0x7FFFFFFF ? 0x7FFFFFFF : progress_)))
                        return kStop;
                }
                break;
            case kProperty:
                // The value is stored at the closing tag, when its pieces are complete. An empty
                // element therefore stores an empty text in a type 1 column, where a missing
                // element leaves none.
                StoreText(text_);
                text_.clear();
                state_ = kFeature;
                break;
            case kGeometry:
                // Only the closing tag of the geometry column ends the geometry; those of rings
                // and polygons within it are passed over.
                if (local == geometryLocal_ || local == geometryFull_) {
                    if (!pending_ && codec_) {
                        GeoObject* g = nullptr;
                        if (codec_->GetGeometry(&g, false) && g) {
                            // The object from the codec is deleted right after, so the value has
                            // to be set with kGmlCopy.
                            current_->SetGeoObject(g, 0, kGmlCopy);
                            delete g;
                        }
                        kindChosen_ = false;
                    } else {
                        // A geometry element begun without any coordinates following gives a null
                        // geometry, not a missing value.
                        GeoObject* empty = GeoObjectImpl::CreateOfType(kGeoNull);
                        if (empty) current_->SetGeoObject(empty, 0, kGmlCopy);
                        delete empty;
                        kindChosen_ = false;
                    }
                    state_ = kFeature;
                }
                break;
            case kBoundedBy:
                // With a coordinates element in the box, the closing Box already arrives here. The
                // closing boundedBy then finds kStart and does nothing, and the next element
                // started leads to kCollection.
                state_ = kStart;
                break;
            case kCoordinates: {
                // Widened character by character without a code page, which is enough for digits,
                // signs and separators.
                UtilVector<char16_t> wide(coordinates_.begin(), coordinates_.end());
                wide.push_back(0);
                // A coordinate list that does not parse is no geometry at all.
                if (codec_ && !codec_->SetCoordinatesText(wide.data(), -1, innerRing_)) {
                    failure_ = "The WFS Server returned coordinates that cannot be read.";
                    return kStop;
                }
                innerRing_ = false;
                pending_ = false;
                state_ = kGeometry;
                break;
            }
            case kCoord:
                // The closing tag of coord itself does not match and keeps the state, ready for a
                // further coord under the same parent.
                if (local == coordParent_) {
                    pending_ = false;
                    state_ = kGeometry;
                }
                break;
            case kCoordX:
            case kCoordY:
                state_ = kCoord;
                break;
            case kBoxCoordinates:
                state_ = kBoundedBy;
                break;
            case kBoxCoord:
                if (local == coordParent_) state_ = kBoundedBy;
                break;
            case kBoxX:
            case kBoxY:
                state_ = kBoxCoord;
                break;
            default:
                break;
        }
        return 0;
    } catch (...) {
        return kStop;
    }
}

// ---- The reader ----

namespace {

// Keeps the first fatal error of a parse.
class WfsSaxErrors final : public XmlSaxErrorHandler {
  public:
    // An error the parser would pass over (a prefix no namespace declares
    // among them) ends the reading too: such names cannot be matched.
    int Error(int line, int column, const char* message) override {
        return FatalError(line, column, message);
    }
    int FatalError(int line, int column, const char* message) override {
        if (text.empty())
            text = UtilString("line ") + std::to_string(line).c_str() + ", column " +
                   std::to_string(column).c_str() + ": " +
                   GmlFromUtf8(message, message ? std::strlen(message) : 0);
        return kStop;
    }
    UtilString text;
};

}  // namespace

WFSGetFeatureReader* WFSGetFeatureReader::Create() {
    try {
        return new WFSGetFeatureReader;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void WFSGetFeatureReader::Destroy(WFSGetFeatureReader* reader) {
    delete reader;
}

WFSGetFeatureReader::~WFSGetFeatureReader() = default;

// Checks that the answer is an existing regular file without opening it; a directory or an empty
// name fails, and Read then refuses to run. The coordinate system is not copied here and must live
// until Read is done.
bool WFSGetFeatureReader::Open(const char* answerFile, const CoordSys* system) {
    system_ = system;
    file_ = answerFile ? answerFile : "";
    struct stat st {};
    opened_ = !file_.empty() && ::stat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return opened_;
}

// Builds one value per column, lets the handler fill them, and has the callback pass each finished
// row on to the host. False comes back for a reader not opened, a null column list, a refused
// Begin, a failed parse or an exception.
bool WFSGetFeatureReader::Read(const char* typeName, UtilVector<GMLColumnInfoEx*>* columns, OVKSAllType** row,
                               OVKSGMLImportCB* host) {
    if (!opened_ || !columns) return false;
    UtilVector<GmlValue*> values;
    GMLImportCB* callback = nullptr;
    bool ok = false;
    try {
        for (std::size_t i = 0; i < columns->size(); ++i) {
            GmlValue* v = GmlValue::Create();
            if (!v) throw std::bad_alloc();
            values.push_back(v);
        }
        callback = GMLImportCB::Create(host, row, static_cast<long>(columns->size()));
        if (!callback) throw std::bad_alloc();
        // Declared inside the try block so that it is gone before the callback and the values it
        // points to are deleted below.
        CWFSGetFeatureSaxHandler handler(file_.c_str(), typeName, columns, values.data(), callback, system_);
        // 1 is kStart; the null keeps the type name given to the constructor.
        handler.Reset(1, nullptr);
        WfsSaxErrors errors;
        if (callback->Begin()) {
            const int result = XmlSaxParseFile(CsTextToUtf8(file_.c_str(), -1, UtilGetCodePage()).c_str(),
                                               &handler, &errors);
            // Called after a failed parse as well, to match the Begin that succeeded.
            callback->End();
            ok = result == 0;
            if (!ok) {
                // The handler's own reason comes first, as it is the more exact one, then the
                // parser's first error. The general text remains for stops without a reason, such
                // as Progress answering false.
                const UtilString why = !handler.Failure().empty() ? handler.Failure()
                                       : !errors.text.empty()     ? errors.text
                                                                  : UtilString("The reading was stopped.");
                OgcReport(kWfsUnreadableGml, why.c_str());
            }
        }
    } catch (...) {
        ok = false;
    }
    // Reached after success and after an exception alike; a callback never made is null, which
    // delete ignores.
    delete callback;
    for (GmlValue* v : values) delete v;
    return ok;
}
