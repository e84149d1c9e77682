// The WFS filter operators and the GML 2 geometry writer.
#include "gmlbridge/ogc/wfsfilter.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "gmlbridge/base/utilstyles.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/gmlregistry.h"
#include "gmlbridge/coordsys/paramlist.h"
#include "gmlbridge/geometry/geocodec.h"
#include "gmlbridge/geometry/geoobject.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "gmlbridge/gml/gmlvalue.h"

namespace {

// The element name with the namespace's prefix ("p:" + local) or the local name alone.
UtilString FilterQualified(const UtilString& prefix, const char* local) {
    // An empty prefix must not leave a leading colon, since ":name" is not a valid qualified name.
    return prefix.empty() ? UtilString(local) : prefix + ":" + local;
}

// "x,y x,y ..." of internal points converted by the coordinate system.
UtilString GmlPointsText(const CoordSys* system, const IntPoint* points, std::int32_t count) {
    // Each point is converted on its own, and the space goes before every pair but the first, so
    // two points give "1,2 3,4" with no trailing blank. A count of zero gives an empty text.
    UtilString text;
    for (std::int32_t i = 0; i < count; ++i) {
        DPoint d{};
        system->IntToCoords(&points[i], &d, 1);
        // No negative zero in the text.
        if (d.x == 0) d.x = 0;
        // -0.0 compares equal to 0, so this assignment, idle as it looks, replaces the negative
        // zero by a positive one.
        if (d.y == 0) d.y = 0;
        char x[64], y[64];
        UtilFormatDoubleTrim(d.x, x, sizeof x);
        UtilFormatDoubleTrim(d.y, y, sizeof y);
        if (i) text += ' ';
        text += x;
        text += ',';
        text += y;
    }
    return text;
}

// Turns one geometry into GML elements by recursion: Write stores the coordinate system and its
// SRS name, WriteAny picks the writer for the type, and collections and converted shapes come back
// to WriteAny. The registry reference taken in the constructor is held until destruction. Line,
// point and polygon members leave srsName to their enclosing element, while members of a
// MultiGeometry pass through WriteAny and carry their own.
class WFSGmlWriterImpl final : public WFSGmlWriter, public UtilHeapObject {
  public:
    enum eCreateError { kNoRegistry = 0 };
    WFSGmlWriterImpl() {
        // When this throws, the destructor does not run, so no reference is released that was
        // never taken. Create() turns the exception into null.
        if (!EpsgRegistryAddRef()) throw kNoRegistry;
    }
    ~WFSGmlWriterImpl() override { EpsgRegistryRelease(); }
    WFSGmlWriterImpl(const WFSGmlWriterImpl&) = delete;
    WFSGmlWriterImpl& operator=(const WFSGmlWriterImpl&) = delete;

    bool Write(const GeoObject* geometry, const CoordSys* system, OVXmlDocument* document,
               XmlNodeWrapper* parent) override {
        if (!geometry || !system || !document || !parent) return false;
        // Both members must be set before WriteAny, because Coordinates reads system_ and Element
        // reads srsName_. If writing fails part way, nodes already appended are not removed, so
        // after false the caller should regard the parent as incomplete.
        system_ = system;
        srsName_ = SrsNameForCoordSys(system);
        return WriteAny(geometry, document, parent);
    }

  private:
    // The caller owns the returned wrapper and deletes it when done; the node itself stays in the
    // document, which is why the writers below can delete their elements after success.
    XmlNodeWrapper* Element(OVXmlDocument* document, XmlNodeWrapper* parent, const char* name, bool withSrs) {
        XmlNodeWrapper* e = WfsAppendElement(document, parent, name, kOgcGmlNamespace);
        if (e && withSrs && !e->SetAttr("srsName", srsName_.c_str())) {
            delete e;
            return nullptr;
        }
        return e;
    }
    bool Coordinates(OVXmlDocument* document, XmlNodeWrapper* parent, const IntPoint* points,
                     std::int32_t count) {
        XmlNodeWrapper* c = Element(document, parent, "gml:coordinates", false);
        const bool ok = c && c->SetText(GmlPointsText(system_, points, count).c_str());
        delete c;
        return ok;
    }
    // A leaf geometry (point, line string) with its points.
    bool Leaf(OVXmlDocument* document, XmlNodeWrapper* parent, const char* name, bool withSrs,
              const IntPoint* points, std::int32_t count) {
        XmlNodeWrapper* e = Element(document, parent, name, withSrs);
        const bool ok = e && Coordinates(document, e, points, count);
        delete e;
        return ok;
    }
    bool WriteAny(const GeoObject* g, OVXmlDocument* document, XmlNodeWrapper* parent) {
        switch (g->GetType()) {
            case kGeoPoint: {
                IntPoint p{};
                g->GetPoint(&p);
                return Leaf(document, parent, "gml:Point", true, &p, 1);
            }
            case kGeoLine: {
                IntPoint p[2]{};
                g->GetLineStart(&p[0]);
                g->GetLineEnd(&p[1]);
                return Leaf(document, parent, "gml:LineString", true, p, 2);
            }
            case kGeoArc:
            case kGeoRect:
            case kGeoRoundRect:
            case kGeoEllipse: {
                // These shapes have no writer of their own, so a converted copy goes back through
                // WriteAny, and the conversion has to yield a type this switch handles. The flag
                // is false for an arc, an open curve, and true for the three closed shapes. The
                // copy belongs to this branch and is deleted whether or not writing worked.
                GeoObject* made = GeoObjectImpl::CreateFromGeometry(g, g->GetType() != kGeoArc);
                const bool ok = made && WriteAny(made, document, parent);
                delete made;
                return ok;
            }
            case kGeoPline:
                return MultiLine(g, document, parent);
            case kGeoRegion:
                return MultiPolygon(g, document, parent);
            case kGeoMultipoint:
                return MultiPoint(g, document, parent);
            case kGeoCollection:
                return MultiGeometry(g, document, parent);
            default:
                // Other types, kGeoNull among them, fail here before any element has been appended
                // for them.
                return false;
        }
    }
    // A single section still becomes a MultiLineString with one member. With no sections the loop
    // is skipped and an empty element counts as success.
    bool MultiLine(const GeoObject* g, OVXmlDocument* document, XmlNodeWrapper* parent) {
        XmlNodeWrapper* m = Element(document, parent, "gml:MultiLineString", true);
        bool ok = m != nullptr;
        for (std::int16_t s = 0; ok && s < g->GetSectionCount(); ++s) {
            XmlNodeWrapper* member = Element(document, m, "gml:lineStringMember", false);
            ok = member &&
                 Leaf(document, member, "gml:LineString", false, g->GetSectionNodes(s), g->GetNodeCount(s));
            delete member;
        }
        delete m;
        return ok;
    }
    bool MultiPoint(const GeoObject* g, OVXmlDocument* document, XmlNodeWrapper* parent) {
        XmlNodeWrapper* m = Element(document, parent, "gml:MultiPoint", true);
        bool ok = m != nullptr;
        for (std::int16_t s = 0; ok && s < g->GetSectionCount(); ++s) {
            const IntPoint* nodes = g->GetSectionNodes(s);
            // Sections are not visible in the result: every node becomes its own member, so
            // sections of 2 and 3 nodes give five points in one MultiPoint.
            for (std::int32_t i = 0; ok && i < g->GetNodeCount(s); ++i) {
                XmlNodeWrapper* member = Element(document, m, "gml:pointMembers", false);
                ok = member && Leaf(document, member, "gml:Point", false, &nodes[i], 1);
                delete member;
            }
        }
        delete m;
        return ok;
    }
    // Writes one section as a boundary of the polygon; the boundary name decides whether it is the
    // outer ring or a hole. A square counted as 4 nodes is written as 5 coordinate pairs, so the
    // section's storage must hold that extra node.
    bool Ring(OVXmlDocument* document, XmlNodeWrapper* polygon, const char* boundary, const GeoObject* g,
              std::int16_t s) {
        XmlNodeWrapper* b = Element(document, polygon, boundary, false);
        XmlNodeWrapper* ring = b ? Element(document, b, "gml:LinearRing", false) : nullptr;
        // Rings are stored closed: the node after the counted ones closes the ring.
        const bool ok = ring && Coordinates(document, ring, g->GetSectionNodes(s), g->GetNodeCount(s) + 1);
        delete ring;
        delete b;
        return ok;
    }
    bool MultiPolygon(const GeoObject* g, OVXmlDocument* document, XmlNodeWrapper* parent) {
        XmlNodeWrapper* m = Element(document, parent, "gml:MultiPolygon", true);
        bool ok = m != nullptr;
        const std::int16_t count = g->GetSectionCount();
        // An outer ring is followed directly by its holes in the section order. With 4 sections
        // and 2 holes for section 0, the first pass writes section 0 as outer and 1 and 2 as
        // inner, then s becomes 0 + 2 + 1 = 3, the next outer ring. A step of one would write the
        // holes again as polygons.
        for (std::int16_t s = 0; ok && s < count;) {
            const std::int16_t holes = g->GetHoleCount(s);
            XmlNodeWrapper* member = Element(document, m, "gml:polygonMember", false);
            XmlNodeWrapper* polygon = member ? Element(document, member, "gml:Polygon", false) : nullptr;
            ok = polygon && Ring(document, polygon, "gml:outerBoundaryIs", g, s);
            // The second bound keeps a hole count larger than the remaining sections from reading
            // past the last one.
            for (std::int16_t h = 1; ok && h <= holes && s + h < count; ++h)
                ok = Ring(document, polygon, "gml:innerBoundaryIs", g, static_cast<std::int16_t>(s + h));
            delete polygon;
            delete member;
            s = static_cast<std::int16_t>(s + holes + 1);
        }
        delete m;
        return ok;
    }
    bool MultiGeometry(const GeoObject* g, OVXmlDocument* document, XmlNodeWrapper* parent) {
        XmlNodeWrapper* m = Element(document, parent, "gml:MultiGeometry", true);
        bool ok = m != nullptr;
        // An absent part is skipped without failing, so a collection with no parts gives an empty
        // MultiGeometry and true. The pieces are not deleted here and remain the collection's.
        // After a failed part, ok stops the later ones.
        auto part = [&](bool has, GeoObject* piece) {
            if (!ok || !has || !piece) return;
            XmlNodeWrapper* member = Element(document, m, "gml:geometryMember", false);
            ok = member && WriteAny(piece, document, member);
            delete member;
        };
        // The arguments are evaluated before the lambda tests them, so the part getter is called
        // even when the matching Has call returned false.
        if (ok) part(g->HasMultipointPart(), g->GetMultipointPart());
        if (ok) part(g->HasPlinePart(), g->GetPlinePart());
        if (ok) part(g->HasRegionPart(), g->GetRegionPart());
        delete m;
        return ok;
    }

    // Borrowed from the caller of Write and replaced on the next call; it must stay alive while
    // that call runs.
    const CoordSys* system_ = nullptr;
    UtilString srsName_;
};

}  // namespace

// Prefers the registry code and falls back to the parameter text: code 4326 gives "EPSG:4326",
// while code 0 means no match. Null or an unavailable registry gives an empty string, not the
// fallback. The registry reference is needed for the lookup alone and is dropped straight after
// it.
UtilString SrsNameForCoordSys(const CoordSys* system) {
    if (!system) return UtilString();
    if (!EpsgRegistryAddRef()) return UtilString();
    const std::int32_t code = EpsgCodeForCoordSys(system);
    EpsgRegistryRelease();
    if (code != 0) return UtilString("EPSG:") + std::to_string(code).c_str();
    // Zero-filled, so the text is a valid empty string even if nothing is written into it.
    char text[1001] = {};
    system->WriteParamText(text, sizeof text, true);
    return UtilString("orvane:coordsys ") + text;
}

// An unavailable registry does not stop the parse; the flag makes sure that a reference is
// released only if it was taken. The caller owns the result, as AddGeometryFromBinary shows by
// deleting it.
CoordSys* WfsParseSrsName(const char* srsName) {
    const bool registry = EpsgRegistryAddRef();
    CoordSys* system = ParseSrsName(srsName, true);
    if (registry) EpsgRegistryRelease();
    return system;
}

UtilString WfsFilterNumber(double value) {
    char text[64];
    // 17 significant digits already identify a double, so 20 lose nothing, at the price of long
    // texts: 100 stays "100", but 0.1 becomes "0.10000000000000000555". The longest result is well
    // below 64 characters.
    std::snprintf(text, sizeof text, "%.20g", value);
    return text;
}

// A null parent makes the element a child of the document itself. If appending fails, the new
// element belongs to nobody and is deleted here; otherwise the caller gets a wrapper to delete,
// while the node stays in the tree.
XmlNodeWrapper* WfsAppendElement(OVXmlDocument* document, XmlNodeWrapper* parent, const UtilString& name,
                                 const char* uri) {
    XmlNodeWrapper* e = document->CreateElementNS(name.c_str(), uri);
    if (!e) return nullptr;
    const bool ok = parent ? parent->AppendChild(e) : document->AppendChild(e);
    if (!ok) {
        delete e;
        return nullptr;
    }
    return e;
}

// Reports both failures, a missing registry and lack of memory, as null, so callers need no
// exception handling.
WFSGmlWriter* WFSGmlWriter::Create() {
    try {
        return new WFSGmlWriterImpl;
    } catch (WFSGmlWriterImpl::eCreateError) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Takes the pointer by reference to null it, so a second call does nothing; null is accepted.
void WFSGmlWriter::Destroy(WFSGmlWriter*& writer) {
    delete writer;
    writer = nullptr;
}

// ---- The filter ----

WFSFilterImpl::WFSFilterImpl(const char* name, int kind) : name_(name ? name : ""), kind_(kind) {}

// Deep copy, needed because the destructor deletes each operand's geometry and system. Plain
// assignment copies the two pointers as well, so they are cleared at once and then replaced by
// clones; otherwise two filters would delete the same objects.
WFSFilterImpl::WFSFilterImpl(const WFSFilterImpl& source)
    : WFSFilter(),
      UtilHeapObject(),
      name_(source.name_),
      kind_(source.kind_),
      kinds_(source.kinds_),
      connector_(source.connector_) {
    for (const Operand& v : source.values_) {
        Operand copy = v;
        copy.geometry = nullptr;
        copy.system = nullptr;
        if (v.kind == kWfsOperandGeometry) {
            copy.geometry = GeoObjectImpl::CreateCopy(v.geometry);
            copy.system = CoordSysClone(v.system);
            // The destructor does not run for an object whose constructor throws, so both the
            // half-made clone and the operands already stored have to be deleted by hand.
            // WFSFilter::Create catches the exception and returns null.
            if (!copy.geometry || !copy.system) {
                delete copy.geometry;
                delete copy.system;
                for (Operand& o : values_) {
                    delete o.geometry;
                    delete o.system;
                }
                throw std::bad_alloc();
            }
        }
        values_.push_back(copy);
    }
}

WFSFilterImpl::~WFSFilterImpl() {
    for (Operand& v : values_) {
        // Operands own these two; for text and numbers they have to be null, which delete ignores.
        delete v.geometry;
        delete v.system;
    }
}

// Reads the declared slots in kinds_, not the supplied values, so it answers before any operand
// has been added.
bool WFSFilterImpl::GetOperandKind(int* out, unsigned index) const {
    if (index >= kinds_.size()) return false;
    if (out) *out = kinds_[index];
    return true;
}

// Decides whether the filter may be used on a column of this type and gives untyped slots their
// kind. On a numeric column, an untyped comparison slot becomes a number slot, after which
// AddNumber is accepted and AddText refused. Slots that already have a kind keep it, so a later
// bind cannot change what an earlier one settled.
bool WFSFilterImpl::BindType(int type) {
    auto retype = [&](int to) {
        for (int& k : kinds_)
            if (k == kWfsOperandUntyped) k = to;
    };
    switch (kind_) {
        case kWfsFilterSpatial:
            // The type is checked but no slot is changed, since spatial operands are declared as
            // geometry from the start or stay unusable for AddGeometry.
            return type == 13;
        case kWfsFilterComparison:
            if (type == 1 || type == 5 || type == 6) {
                retype(kWfsOperandText);
                return true;
            }
            if (SchemaTypeIsNumber(type)) {
                retype(kWfsOperandNumber);
                return true;
            }
            return false;
        case kWfsFilterLike:
            if (type == 1 || type == 5 || type == 6) {
                retype(kWfsOperandText);
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool WFSFilterImpl::BindColumn(const GMLColumnInfoEx* column) {
    UtilString name;
    int type = -1;
    if (!WfsColumnInfoNameType(column, &name, &type)) return false;
    // Set before the type is checked, so the filter names this column even if BindType then
    // returns false.
    property_ = name;
    return BindType(type);
}

bool WFSFilterImpl::BindColumnRecord(const WFSColumnRecord* column) {
    if (!column) return false;
    // strnlen bounds the read in case the name fills its array with no terminator.
    property_.assign(column->name, strnlen(column->name, sizeof column->name));
    return BindType(column->type);
}

// Binds by the name already in property_, which must have been set earlier; the description
// supplies the type. The namespace URI is a by-product of the lookup and is not used here.
bool WFSFilterImpl::BindColumns(WFSColumnInfoImpl* description) {
    UtilString uri;
    int type = -1;
    if (!WfsDescriptionColumn(description, property_.c_str(), &uri, &type)) return false;
    return BindType(type);
}

// Values must arrive in the order of the declared slots: the next one has index values_.size() and
// must match that slot's kind. With slots {geometry, number}, AddNumber fails until AddGeometry
// has succeeded, and a third value is refused. The pointer goes into the vector, so it is good
// only until the next operand is added.
bool WFSFilterImpl::NextOperand(int kind, Operand** out) {
    const std::size_t index = values_.size();
    if (index >= kinds_.size() || kinds_[index] != kind) return false;
    values_.emplace_back();
    values_.back().kind = kind;
    *out = &values_.back();
    return true;
}

bool WFSFilterImpl::AddGeometryFromBinary(const unsigned char* data, unsigned size, const char* srsName) {
    GeoObject* geometry = GeoObjectImpl::CreateOfType(kGeoNull);
    CoordSys* system = WfsParseSrsName(srsName);
    bool filled = false;
    // Decoding needs the coordinate system, so an SRS name that cannot be parsed fails before the
    // codec is created. The codec was made with the settings and is therefore deleted before them.
    if (geometry && system) {
        cToolSettings* settings = cToolSettings::CreateImpl(0);
        GeoBinaryCodec* codec = settings ? GeoBinaryCodec::Create(system, settings) : nullptr;
        filled = codec && codec->Attach(data, static_cast<std::int32_t>(size)) && codec->Decode(geometry);
        delete codec;
        delete settings;
    }
    // AddGeometry stores its own copies, which is why both temporaries are deleted on success too.
    const bool ok = filled && AddGeometry(geometry, system);
    delete geometry;
    delete system;
    return ok;
}

bool WFSFilterImpl::AddGeometry(const GeoObject* geometry, const CoordSys* system) {
    if (!geometry || !system) return false;
    GeoObject* g = GeoObjectImpl::CreateCopy(geometry);
    CoordSys* cs = CoordSysClone(system);
    Operand* v = nullptr;
    // The copies come first and the slot last: claiming the slot earlier would leave a geometry
    // operand without a geometry when a copy fails. Once stored, both belong to the filter.
    if (!g || !cs || !NextOperand(kWfsOperandGeometry, &v)) {
        delete g;
        delete cs;
        return false;
    }
    v->geometry = g;
    v->system = cs;
    return true;
}

bool WFSFilterImpl::AddNumber(double value) {
    Operand* v = nullptr;
    if (!NextOperand(kWfsOperandNumber, &v)) return false;
    v->number = value;
    return true;
}

bool WFSFilterImpl::AddText(const char* text) {
    Operand* v = nullptr;
    if (!NextOperand(kWfsOperandText, &v)) return false;
    // Null is stored as an empty text and still fills the slot.
    v->text = text ? text : "";
    return true;
}

bool WFSFilterImpl::AddInteger(std::int32_t value) {
    Operand* v = nullptr;
    // The slot must have been declared as integer, because BindType turns untyped slots into text
    // or number and nothing else.
    if (!NextOperand(kWfsOperandInteger, &v)) return false;
    v->integer = value;
    return true;
}

// False means no column is bound, and the output is then left untouched. GetConnector differs: it
// sets the output to an empty string before returning false.
bool WFSFilterImpl::GetPropertyName(const char** out) const {
    if (property_.empty()) return false;
    if (out) *out = property_.c_str();
    return true;
}

bool WFSFilterImpl::GetConnector(const char** out) const {
    if (out) *out = connector_.c_str();
    return !connector_.empty();
}

// Succeeds only for an operand already supplied, and the two pointers remain the filter's
// property.
bool WFSFilterImpl::GetGeometry(const GeoObject** geometry, const CoordSys** system, unsigned index) const {
    if (index >= values_.size() || values_[index].kind != kWfsOperandGeometry) return false;
    if (geometry) *geometry = values_[index].geometry;
    if (system) *system = values_[index].system;
    return true;
}

// No conversion between kinds takes place: an integer or text operand at this index gives false.
bool WFSFilterImpl::GetNumber(double* out, unsigned index) const {
    if (index >= values_.size() || values_[index].kind != kWfsOperandNumber) return false;
    if (out) *out = values_[index].number;
    return true;
}

bool WFSFilterImpl::GetText(const char** out, unsigned index) const {
    if (index >= values_.size() || values_[index].kind != kWfsOperandText) return false;
    // Points into the stored operand, so it should be used before another operand is added, as
    // growth of the vector may move the string.
    if (out) *out = values_[index].text.c_str();
    return true;
}

bool WFSFilterImpl::GetInteger(std::int32_t* out, unsigned index) const {
    if (index >= values_.size() || values_[index].kind != kWfsOperandInteger) return false;
    if (out) *out = values_[index].integer;
    return true;
}

// Declares a slot; the order of these calls fixes the order in which NextOperand accepts values.
int WFSFilterImpl::AddOperand(int kind) {
    kinds_.push_back(kind);
    return kind;
}

bool WFSFilterImpl::PropertyText(const NamespaceSet* namespaces, WFSColumnInfoImpl* description, bool qualify,
                                 UtilString* out) const {
    UtilString uri;
    int type = -1;
    if (!WfsDescriptionColumn(description, property_.c_str(), &uri, &type)) return false;
    // Qualified names take the prefix that the namespace set holds for the column's URI; with no
    // such entry the name is used as it stands. Unqualified names lose everything up to the first
    // colon, so "ns:road" becomes "road" and "road" stays the same.
    if (qualify) {
        const NamespaceDecl* d = nullptr;
        *out = namespaces->Contains(uri.c_str(), &d) ? d->QualifyName(property_.c_str()) : property_;
        return true;
    }
    const std::size_t colon = property_.find(':');
    *out = colon == UtilString::npos ? property_ : property_.substr(colon + 1);
    return true;
}

bool WFSFilterImpl::WriteXml(OVXmlDocument* document, XmlNodeWrapper* parent, const NamespaceSet* namespaces,
                             WFSColumnInfoImpl* description, bool qualify) {
    // The operator elements take their prefix from this set, so the OGC namespace must be in it
    // beforehand. This check and the column lookup come before any append, and failing them leaves
    // the document unchanged.
    if (!document || !namespaces || !namespaces->Contains(kOgcNamespace)) return false;
    UtilString property;
    if (!PropertyText(namespaces, description, qualify, &property)) return false;
    return kind_ == kWfsFilterSpatial ? WriteSpatial(document, parent, namespaces, property)
                                      : WriteScalar(document, parent, namespaces, property);
}

bool WFSFilterImpl::WriteSpatial(OVXmlDocument* document, XmlNodeWrapper* parent,
                                 const NamespaceSet* namespaces, const UtilString& property) {
    const GeoObject* geometry = nullptr;
    const CoordSys* system = nullptr;
    if (!GetGeometry(&geometry, &system, 0) || !geometry || !system) return false;
    const UtilString prefix = namespaces->PrefixOf(kOgcNamespace);
    const std::size_t colon = name_.find(':');
    // The operator's own prefix is dropped in favour of the one from the namespace set:
    // "ogc:Intersects" becomes "Intersects" and is then qualified again to match the document.
    const UtilString local = colon == UtilString::npos ? name_ : name_.substr(colon + 1);
    XmlNodeWrapper* element =
        WfsAppendElement(document, parent, FilterQualified(prefix, local.c_str()), kOgcNamespace);
    if (!element) return false;
    // The property name is appended first because the filter schema fixes the order: property,
    // then geometry.
    XmlNodeWrapper* name =
        WfsAppendElement(document, element, FilterQualified(prefix, "PropertyName"), kOgcNamespace);
    bool ok = name && name->SetText(property.c_str());
    delete name;
    // A box test needs the extent alone, so the bounds are converted and written as two corners:
    // 10, 20, 30 and 40 give "10,20 30,40". Other operators send the whole geometry through the
    // GML writer.
    if (ok && name_.find("BBOX") != UtilString::npos) {
        IntRect box{};
        geometry->GetBounds(&box);
        DRect r{};
        system->IntRectToCoords(&box, &r);
        XmlNodeWrapper* gbox = WfsAppendElement(document, element, "gml:Box", kOgcGmlNamespace);
        ok = gbox && gbox->SetAttr("srsName", SrsNameForCoordSys(system).c_str());
        XmlNodeWrapper* coords =
            ok ? WfsAppendElement(document, gbox, "gml:coordinates", kOgcGmlNamespace) : nullptr;
        const UtilString text = WfsFilterNumber(r.x1) + "," + WfsFilterNumber(r.y1) + " " +
                                WfsFilterNumber(r.x2) + "," + WfsFilterNumber(r.y2);
        ok = coords && coords->SetText(text.c_str());
        delete coords;
        delete gbox;
    } else if (ok) {
        WFSGmlWriter* writer = WFSGmlWriter::Create();
        ok = writer && writer->Write(geometry, system, document, element);
        WFSGmlWriter::Destroy(writer);
    }
    delete element;
    return ok;
}

bool WFSFilterImpl::WriteScalar(OVXmlDocument* document, XmlNodeWrapper* parent,
                                const NamespaceSet* namespaces, const UtilString& property) {
    static const struct {
        const char* name;
        const char* element;
    } kScalar[] = {{"=", "PropertyIsEqualTo"},
                   {"<>", "PropertyIsNotEqualTo"},
                   {">", "PropertyIsGreaterThan"},
                   {"<", "PropertyIsLessThan"},
                   {">=", "PropertyIsGreaterThanOrEqualTo"},
                   {"<=", "PropertyIsLessThanOrEqualTo"}};
    const char* local = nullptr;
    // Like and Null are found as substrings of the name, whereas the comparison signs must match
    // exactly; otherwise "<" would also be found in "<=" and "<>". An unknown name fails before
    // anything is appended.
    const bool like = name_.find("Like") != UtilString::npos;
    if (like)
        local = "PropertyIsLike";
    else if (name_.find("Null") != UtilString::npos)
        local = "PropertyIsNull";
    else
        for (const auto& s : kScalar)
            if (name_ == s.name) local = s.element;
    if (!local) return false;
    UtilString literal;
    if (!values_.empty() || !kinds_.empty()) {
        if (!values_.empty()) {
            // Only the first operand becomes the literal. A geometry or integer is refused here,
            // while the document is still unchanged.
            const Operand& v = values_.front();
            if (v.kind == kWfsOperandNumber)
                literal = WfsFilterNumber(v.number);
            else if (v.kind == kWfsOperandText)
                literal = v.text;
            else
                return false;
        }
    }
    const UtilString prefix = namespaces->PrefixOf(kOgcNamespace);
    XmlNodeWrapper* element =
        WfsAppendElement(document, parent, FilterQualified(prefix, local), kOgcNamespace);
    if (!element) return false;
    // PropertyIsLike has no default pattern characters, so they are declared: % for any run, _ for
    // one character and a backslash as escape. Without them the server could not tell a pattern
    // from plain text.
    bool ok = !like || (element->SetAttr("wildCard", "%") && element->SetAttr("singleChar", "_") &&
                        element->SetAttr("escape", "\\"));
    XmlNodeWrapper* name =
        ok ? WfsAppendElement(document, element, FilterQualified(prefix, "PropertyName"), kOgcNamespace)
           : nullptr;
    ok = name && name->SetText(property.c_str());
    delete name;
    // Depends on the declared slots, not on the values: a filter without slots, such as a null
    // test, gets no Literal, while a declared slot with no value yet gets an empty one.
    if (ok && !kinds_.empty()) {
        XmlNodeWrapper* lit =
            WfsAppendElement(document, element, FilterQualified(prefix, "Literal"), kOgcNamespace);
        ok = lit && lit->SetText(literal.c_str());
        delete lit;
    }
    delete element;
    return ok;
}

WFSFilter* WFSFilter::Create(const WFSFilter* source) {
    // The cast gives null for a null source and for another implementation of WFSFilter, so both
    // return null, as does running out of memory during the deep copy.
    const auto* impl = dynamic_cast<const WFSFilterImpl*>(source);
    if (!impl) return nullptr;
    try {
        return new WFSFilterImpl(*impl);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
