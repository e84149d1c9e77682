// The XML Schema reader of DescribeFeatureType answers, the column builder
// over its tables, and the layer schema of the WFS side.
#include "gmlbridge/ogc/wfsschema.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/gml/gmlcolumn.h"
#include "gmlbridge/gml/gmlsax.h"
#include "res/lexids.h"

namespace {

// Declarations nested deeper than this are not read (the schema is refused).
constexpr int kSchemaMaxDepth = 64;
// The one counter of made-up column names of the library.
unsigned gSchemaColumnCounter = 0;

struct SchemaBuiltin {
    const char* name;
    std::int32_t code;
};
// The names carry no prefix; ResolveType puts schemaPrefix_ before them when comparing. With the
// prefix xsd:, the entry int matches xsd:int and gives the column type 3.
const SchemaBuiltin kSchemaBuiltins[28] = {
    {"string", 1},       {"boolean", 6},       {"float", 8},        {"double", 8},   {"decimal", 2},
    {"duration", -1},    {"dateTime", 1},      {"time", 1},         {"date", 1},     {"gYearMonth", 1},
    {"gYear", 1},        {"gMonthDay", 1},     {"gDay", 1},         {"gMonth", 1},   {"hexBinary", 1},
    {"base64Binary", 1}, {"anyURI", 1},        {"QName", 1},        {"NOTATION", 1}, {"long", 3},
    {"int", 3},          {"integer", 3},       {"short", 3},        {"byte", 4},     {"unsignedLong", 4},
    {"unsignedInt", 4},  {"unsignedShort", 4}, {"unsignedByte", 4},
};

// Values are cut to 258 characters. ReadNamespaces cuts URIs to the same length, so a long target
// namespace still compares equal to its own declaration. False means that the attribute could not
// be read, and out should then not be used.
bool SchemaAttr(XmlNodeWrapper* node, const char* name, UtilString* out) {
    if (!node->GetAttrString(name, *out)) return false;
    if (out->size() > 258) out->resize(258);
    return true;
}

// Each child of a node, in document order.
template <class Fn>
void SchemaEachChild(XmlNodeWrapper* node, Fn fn) {
    // The loop owns each child node and deletes it once fn returns, so fn must not keep the
    // pointer. The next sibling is fetched before the deletion because it is reached through the
    // current child.
    XmlNodeWrapper* child = nullptr;
    for (bool more = node->GetFirstChild(&child) && child; more;) {
        UtilString name;
        child->GetName(name);
        fn(child, name);
        XmlNodeWrapper* next = nullptr;
        more = child->GetNextSibling(&next) && next;
        delete child;
        child = next;
    }
    delete child;
}

// Text that does not start with a number gives 0, so a maxOccurs of unbounded is stored as 0.
std::int32_t SchemaInt(const UtilString& text) {
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

// ---- Records ----

SchemaElementDecl::SchemaElementDecl(const SchemaElementDecl& other)
    : SchemaItem(other),
      UtilHeapObject(),
      typeName(other.typeName),
      substitutionGroup(other.substitutionGroup),
      reference(other.reference),
      width(other.width),
      minOccurs(other.minOccurs),
      maxOccurs(other.maxOccurs),
      required(other.required),
      isAttribute(other.isAttribute) {
    // Members are owned by their record, so a copy clones the whole tree below it. Sharing the
    // pointers would make two destructors delete the same member.
    for (const SchemaElementDecl* m : other.members) members.push_back(new SchemaElementDecl(*m));
}

SchemaElementDecl::~SchemaElementDecl() {
    for (SchemaElementDecl* m : members) delete m;
}

SchemaComplexType::SchemaComplexType(const SchemaComplexType& other)
    : SchemaItem(other), UtilHeapObject(), baseTypeName(other.baseTypeName) {
    for (const SchemaElementDecl* m : other.members) members.push_back(new SchemaElementDecl(*m));
}

SchemaComplexType::~SchemaComplexType() {
    for (SchemaElementDecl* m : members) delete m;
}

// The entries are destroyed through their own class, and the list is emptied so that no dangling
// pointers remain in it.
void WfsFreeColumnInfos(UtilVector<GMLColumnInfoEx*>& list) {
    for (GMLColumnInfoEx* c : list) GMLColumnInfoEx::Destroy(c);
    list.clear();
}

// ---- The reader ----

CWFSSchemaReader* CWFSSchemaReader::Create(OVXmlDocument* document) {
    // Only running out of memory becomes a null result. A tagWFSSchemaError thrown by the
    // constructor passes through and has to be caught by the caller, as WFSLayerSchema::Load does.
    try {
        return new CWFSSchemaReader(document);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CWFSSchemaReader::Destroy(CWFSSchemaReader* reader) {
    delete reader;
}

// The whole schema is read here, in a fixed order: the namespaces give the prefixes, the prefixes
// give the handler names, the walk fills the type and element tables, and the columns are built
// from those tables. A document without a root element leaves the reader empty but usable.
CWFSSchemaReader::CWFSSchemaReader(OVXmlDocument* document) : document_(document) {
    try {
        if (document_) document_->GetDocumentElement(&root_);
        gmlNames_ = CGmlObjectsMap::Create();
        if (root_) {
            ReadNamespaces();
            const struct {
                const char* local;
                Handler handler;
            } table[] = {{"annotation", &CWFSSchemaReader::Skip},
                         {"import", &CWFSSchemaReader::Pass},
                         {"element", &CWFSSchemaReader::processElement},
                         {"simpleType", &CWFSSchemaReader::processSimpleType},
                         {"complexType", &CWFSSchemaReader::processComplexType},
                         {"choice", &CWFSSchemaReader::processChoice},
                         {"attribute", &CWFSSchemaReader::processAttribute},
                         {"sequence", &CWFSSchemaReader::processSequence},
                         {"#comment", &CWFSSchemaReader::Pass}};
            // The keys carry the schema prefix found just before, for example xsd:element.
            // Building this table before ReadNamespaces would register the names without a prefix.
            for (const auto& h : table) handlers_.emplace(schemaPrefix_ + h.local, h.handler);
            UtilString selection;
            for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it) {
                if (!selection.empty()) selection += ' ';
                selection += it->second.AttributeName + "='" + it->second.Uri + "'";
            }
            // XPath and its prefixes must be set before the walk, because ReadFirstAttribute
            // selects nodes by prefixed names.
            document_->SetProperty("SelectionLanguage", "XPath");
            document_->SetProperty("SelectionNamespaces", selection.c_str());
            WalkTop();
            buildOVTableColInfos();
        }
    } catch (const std::bad_alloc&) {
        UtilErrorFromResource(kOgcSeverity, 804, kLexSchemaReadFailed, "", "");
    }
    // The flag is looked at only after the walk and the column building, since either of them can
    // set it.
    if (tooDeep_) {
        // A schema nested beyond reason is refused whole, never half read.
        UtilErrorFromResource(kOgcSeverity, 804, kLexSchemaReadFailed, "", "");
        // The destructor does not run for an object whose constructor throws, so everything has to
        // be released by hand before the throw.
        Free();
        throw tagWFSSchemaError{1001};
    }
    // One reader describes one feature type. Two elements that substitute gml:_Feature would leave
    // it open which one the columns belong to.
    if (featureCount_ > 1) {
        UtilErrorFromResource(kOgcSeverity, 806, kLexSchemaManyFeatures, "", "");
        Free();
        throw tagWFSSchemaError{1000};
    }
}

CWFSSchemaReader::~CWFSSchemaReader() {
    Free();
}

// Pointers are cleared as they are released, so the function can run more than once. The elements
// and simple types are held by value and need no deletion here.
void CWFSSchemaReader::Free() {
    for (auto& c : complexTypes_) delete c.second;
    complexTypes_.clear();
    delete root_;
    root_ = nullptr;
    if (gmlNames_) CGmlObjectsMap::Destroy(gmlNames_);
    gmlNames_ = nullptr;
    WfsFreeColumnInfos(columns_);
}

// Each successful Enter needs one Leave. An element with an inline complexType and a sequence
// takes three levels, so 64 levels hold about 21 such elements inside one another. The flag is
// needed besides the false result because callers go on with the next sibling after a refusal.
bool CWFSSchemaReader::Enter() {
    if (depth_ >= kSchemaMaxDepth) {
        tooDeep_ = true;
        return false;
    }
    ++depth_;
    return true;
}

void CWFSSchemaReader::ReadNamespaces() {
    UtilString name, value;
    if (SchemaAttr(root_, "targetNamespace", &value)) targetNamespace_ = value;
    for (std::int32_t i = 0; root_->GetNamespaceAt(i, name, value); ++i) {
        if (name.size() > 258) name.resize(258);
        if (value.size() > 258) value.resize(258);
        const std::size_t colon = name.find(':');
        // Only declarations with a prefix are kept. A plain xmlns has no colon and is passed over,
        // so it adds nothing to the selection namespaces or to the two prefixes chosen below.
        if (name.find("xmlns") == UtilString::npos || colon == UtilString::npos) continue;
        SchemaNamespaceDecl d;
        d.Prefix = name.substr(colon + 1);
        d.AttributeName = name;
        d.Uri = value;
        namespaces_.emplace(d.Prefix, d);
    }
    for (const auto& d : namespaces_)
        if (d.second.Uri == targetNamespace_) {
            // The stored prefix includes its colon, so it can be put straight before a local name:
            // myns: and RoadType give myns:RoadType.
            targetPrefix_ = d.second.Prefix + ":";
            break;
        }
    for (const auto& d : namespaces_)
        if (d.second.Uri.find("XMLSchema") != UtilString::npos &&
            d.second.AttributeName.find(':') != UtilString::npos) {
            // This is also kept with its colon. If no declaration fits, the prefix keeps its
            // earlier value and the handler names are built with that.
            schemaPrefix_ = d.second.Prefix + ":";
            break;
        }
}

void CWFSSchemaReader::WalkTop() {
    SchemaEachChild(root_, [&](XmlNodeWrapper* child, const UtilString& name) {
        auto it = handlers_.find(name);
        if (it == handlers_.end()) {
            // A name that is not found is tried in its other spelling: a prefixed one loses its
            // prefix, a bare one gains the schema prefix. That is how a #comment node reaches its
            // handler, which is registered as xsd:#comment when the prefix is xsd:.
            UtilString second = name;
            const std::size_t colon = second.find(':');
            if (colon != UtilString::npos)
                second.erase(0, colon + 1);
            else
                AddSchemaPrefix(second);
            it = handlers_.find(second);
        }
        // Top-level nodes without a handler are passed over without failing the schema.
        if (it == handlers_.end()) return;
        // Declarations that need a place for their result record nothing here.
        if (it->second == &CWFSSchemaReader::processAttribute ||
            it->second == &CWFSSchemaReader::processChoice ||
            it->second == &CWFSSchemaReader::processSequence)
            return;
        (this->*(it->second))(child, nullptr);
    });
}

void CWFSSchemaReader::AddTargetPrefix(UtilString& name) const {
    if (name.find(':') == UtilString::npos) name = targetPrefix_ + name;
}

void CWFSSchemaReader::AddSchemaPrefix(UtilString& name) const {
    if (name.find(':') == UtilString::npos) name = schemaPrefix_ + name;
}

void CWFSSchemaReader::StripPrefix(UtilString& name) {
    const std::size_t colon = name.find(':');
    if (colon != UtilString::npos) name.erase(0, colon + 1);
}

// Types are stored under their local name, so myns:RoadType misses at first and is then found as
// RoadType. The result still belongs to the table and must not be deleted by the caller.
SchemaComplexType* CWFSSchemaReader::FindComplexType(const UtilString& name) {
    auto it = complexTypes_.find(name);
    if (it != complexTypes_.end()) return it->second;
    const std::size_t colon = name.find(':');
    if (colon == UtilString::npos) return nullptr;
    it = complexTypes_.find(name.substr(colon + 1));
    return it != complexTypes_.end() ? it->second : nullptr;
}

// The child may be written with the target prefix, without a prefix or with the schema prefix. The
// node returned belongs to the caller, who must delete it; the nodes passed over are deleted here.
XmlNodeWrapper* CWFSSchemaReader::FindChild(XmlNodeWrapper* node, const UtilString& name) {
    UtilString a = name, b = name, c = name;
    AddTargetPrefix(a);
    StripPrefix(b);
    StripPrefix(c);
    AddSchemaPrefix(c);
    XmlNodeWrapper* child = nullptr;
    for (bool more = node->GetFirstChild(&child) && child; more;) {
        UtilString childName;
        child->GetName(childName);
        if (childName == a || childName == b || childName == c) return child;
        XmlNodeWrapper* next = nullptr;
        more = child->GetNextSibling(&next) && next;
        delete child;
        child = next;
    }
    delete child;
    return nullptr;
}

bool CWFSSchemaReader::IsGmlName(const UtilString& name) const {
    return gmlNames_ && gmlNames_->Exists(name.c_str());
}

// Reads an element, and also an attribute when ReadFirstAttribute passes one. The record is built
// on the stack, then one copy goes into elements_ and another into the slot if the caller gave an
// empty one. The caller owns that second copy.
bool CWFSSchemaReader::processElement(XmlNodeWrapper* node, void* slot) {
    if (!Enter()) return false;
    SchemaElementDecl e;
    UtilString nodeName, value;
    node->GetName(nodeName);
    if (nodeName == "attribute" || nodeName == schemaPrefix_ + "attribute") e.isAttribute = true;
    if (SchemaAttr(node, "name", &value)) e.SetName(value);
    if (SchemaAttr(node, "type", &value)) {
        // The scratch column only serves to try the type and pick up its width. A type that does
        // not resolve yet gets the target prefix, so RoadType becomes myns:RoadType and can be
        // looked up again when the columns are built.
        GMLColumnInfoEx* scratch = GMLColumnInfoEx::Create(targetNamespace_.c_str());
        if (scratch && !findDataType2(value, scratch)) AddTargetPrefix(value);
        e.typeName = value;
        if (scratch) {
            e.width = scratch->GetWidth();
            e.required = scratch->IsMandatory();
        }
        // Only complex types read so far can be found here, so the kind test depends on the order
        // of declarations in the document.
        SchemaComplexType* complex = FindComplexType(value);
        if (IsGmlName(value) || (complex && complex->kind == 13)) {
            geometryElement_ = e.GetName();
            geometryType_ = value;
        }
        GMLColumnInfoEx::Destroy(scratch);
    }
    if (SchemaAttr(node, "ref", &value)) {
        // A reference has no name of its own. The marker <ref> takes its place, and
        // AddMemberColumns recognises it and judges the member by the referenced name kept in
        // typeName.
        e.reference = value;
        e.typeName = value;
        e.SetName("<ref>");
    }
    if (SchemaAttr(node, "substitutionGroup", &value)) {
        e.substitutionGroup = value;
        // This element is the start of the column building, and the count lets the constructor
        // refuse a schema with several of them.
        if (value == "gml:_Feature") {
            featureElement_ = e.GetName();
            ++featureCount_;
        }
    }
    if (SchemaAttr(node, "minOccurs", &value)) {
        e.minOccurs = SchemaInt(value);
        // An explicit minOccurs replaces what the type said: 0 makes the element optional, 1 or
        // more makes it required.
        e.required = e.minOccurs > 0;
    }
    if (SchemaAttr(node, "maxOccurs", &value)) e.maxOccurs = SchemaInt(value);
    if (SchemaAttr(node, "use", &value) && value == "required") e.required = true;
    if (XmlNodeWrapper* simple = FindChild(node, schemaPrefix_ + "simpleType")) {
        SchemaSimpleType* s = nullptr;
        processSimpleType(simple, &s);
        if (s) {
            // An inline simple type replaces the type and width taken from the type attribute. A
            // restriction of xsd:string with maxLength 20 leaves typeName xsd:string and width 20.
            e.typeName = s->baseTypeName;
            e.width = s->length;
            delete s;
        }
        delete simple;
    }
    if (XmlNodeWrapper* complexNode = FindChild(node, schemaPrefix_ + "complexType")) {
        SchemaComplexType* c = nullptr;
        processComplexType(complexNode, &c);
        if (c) {
            // If an inline complex type holds a GML member, the element takes over that member's
            // type, so it later resolves to one geometry column instead of a nested group.
            for (SchemaElementDecl* m : c->members)
                if (IsGmlName(m->typeName)) {
                    geometryElement_ = e.GetName();
                    geometryType_ = m->typeName;
                    e.typeName = m->typeName;
                    break;
                }
            delete c;
        }
        delete complexNode;
    }
    // Nested elements are recorded as well as top-level ones. emplace keeps the first entry, so a
    // later element of the same name does not change it.
    if (!e.GetName().empty() && e.GetName().find("choice") == UtilString::npos)
        elements_.emplace(e.GetName(), SchemaElementDecl(e));
    auto** out = static_cast<SchemaElementDecl**>(slot);
    // A slot is the address of a pointer that starts as null. Filling it hands the new record to
    // the caller, while a null slot, as passed by WalkTop, means that the tables alone are wanted.
    if (out && !*out) *out = new SchemaElementDecl(e);
    Leave();
    return true;
}

bool CWFSSchemaReader::processAttribute(XmlNodeWrapper* node, void* slot) {
    auto** out = static_cast<SchemaElementDecl**>(slot);
    if (!out) return false;
    if (!*out) *out = new SchemaElementDecl;
    UtilString value;
    if (SchemaAttr(node, "name", &value)) (*out)->GetName() += value;
    if (SchemaAttr(node, "type", &value)) (*out)->typeName = value;
    if (SchemaAttr(node, "use", &value) && value == "required") (*out)->required = true;
    (*out)->isAttribute = true;
    return true;
}

// Looks for an attribute child without a prefix first, then with the schema prefix. processElement
// does the reading and marks the record as an attribute from the node name. The record then
// belongs to the type's members.
void CWFSSchemaReader::ReadFirstAttribute(XmlNodeWrapper* node, SchemaComplexType* type) {
    XmlNodeWrapper* attr = nullptr;
    if (!node->SelectSingleNode("./attribute", &attr) || !attr) {
        delete attr;
        attr = nullptr;
        node->SelectSingleNode((UtilString("./") + schemaPrefix_ + "attribute").c_str(), &attr);
    }
    if (!attr) return;
    SchemaElementDecl* e = nullptr;
    processElement(attr, &e);
    if (e) type->members.push_back(e);
    delete attr;
}

// Builds the type with its members, decides whether it is a geometry, then stores it. The answer
// is that of the last child that set one, and it does not keep the type out of the table.
bool CWFSSchemaReader::processComplexType(XmlNodeWrapper* node, void* slot) {
    if (!Enter()) return false;
    auto* t = new SchemaComplexType;
    UtilString value;
    if (SchemaAttr(node, "name", &value)) {
        UtilString qualified = value;
        AddTargetPrefix(qualified);
        t->SetQualifiedName(qualified);
        StripPrefix(value);
        t->SetName(value);
        t->SetLocalName(value);
    }
    ReadFirstAttribute(node, t);
    bool answer = true;
    SchemaEachChild(node, [&](XmlNodeWrapper* child, const UtilString& name) {
        if (name.find("complexContent") != UtilString::npos) answer = processComplexContent(child, t);
        if (name.find("sequence") != UtilString::npos) {
            // The slot already points to t, so processSequence appends its elements to this type
            // instead of making a new one.
            void* s = t;
            answer = processSequence(child, &s);
        }
        if (name.find("choice") != UtilString::npos) {
            SchemaElementDecl* choice = nullptr;
            answer = processChoice(child, &choice);
            if (choice) t->members.push_back(choice);
        }
        // A type with simpleContent has no member elements to read, so only the answer changes.
        if (name.find("simpleContent") != UtilString::npos) answer = false;
    });
    bool found = false;
    // One GML member makes the whole type a geometry of kind 13. The search also goes one level
    // down, because the alternatives of a choice are members of the <choice> record and not of the
    // type itself.
    for (SchemaElementDecl* m : t->members) {
        if (IsGmlName(m->typeName)) {
            geometryElement_ = t->GetName();
            geometryType_ = m->typeName;
            t->kind = 13;
            break;
        }
        for (SchemaElementDecl* inner : m->members)
            if (IsGmlName(inner->typeName)) {
                geometryElement_ = t->GetName();
                geometryType_ = t->GetName();
                t->kind = 13;
                found = true;
                break;
            }
        if (found) break;
    }
    auto** out = static_cast<SchemaComplexType**>(slot);
    if (out && !*out) {
        *out = new SchemaComplexType(*t);
        (*out)->kind = t->kind;
    }
    // The table takes ownership of t only if it has a name that is not there yet, so the first
    // declaration of a name stays. Otherwise t is deleted; the copy handed out through the slot is
    // separate and not affected.
    if (!t->GetName().empty() && !complexTypes_.count(t->GetName()))
        complexTypes_.emplace(t->GetName(), t);
    else
        delete t;
    Leave();
    return answer;
}

// The slot decides where the elements go: into the type it points to, into a new type if it points
// to null, or into a scratch type that is deleted if there is no slot. The result is true once the
// sequence has at least one child of whatever sort.
bool CWFSSchemaReader::processSequence(XmlNodeWrapper* node, void* slot) {
    if (!Enter()) return false;
    auto** type = static_cast<SchemaComplexType**>(slot);
    SchemaComplexType* scratch = nullptr;
    SchemaComplexType* t =
        type ? (*type ? *type : (*type = new SchemaComplexType)) : (scratch = new SchemaComplexType);
    bool any = false;
    SchemaEachChild(node, [&](XmlNodeWrapper* child, const UtilString& name) {
        any = true;
        SchemaElementDecl* e = nullptr;
        if (name.find("element") != UtilString::npos)
            processElement(child, &e);
        else if (name.find("choice") != UtilString::npos)
            processChoice(child, &e);
        if (e) t->members.push_back(e);
    });
    delete scratch;
    Leave();
    return any;
}

// The alternatives are collected under one record named <choice>, from which AddMemberColumns
// makes a single column. The depth is entered only after the slot check, so the early return needs
// no Leave.
bool CWFSSchemaReader::processChoice(XmlNodeWrapper* node, void* slot) {
    auto** out = static_cast<SchemaElementDecl**>(slot);
    if (!out) return false;
    if (!Enter()) return false;
    if (!*out) *out = new SchemaElementDecl;
    SchemaElementDecl* r = *out;
    r->SetName("<choice>");
    node->GetName(r->typeName);
    bool answer = true;
    SchemaEachChild(node, [&](XmlNodeWrapper* child, const UtilString& name) {
        if (name.find("element") != UtilString::npos) {
            SchemaElementDecl* e = nullptr;
            answer = processElement(child, &e);
            if (e) r->members.push_back(e);
        }
        if (name.find("sequence") != UtilString::npos) {
            // A sequence inside a choice adds no members to it. It is still read, because
            // processElement enters the elements in elements_, where type names are looked up
            // later.
            SchemaComplexType* dropped = nullptr;
            answer = processSequence(child, &dropped);
            delete dropped;
        }
        if (name.find("choice") != UtilString::npos) {
            SchemaElementDecl* dropped = nullptr;
            answer = processChoice(child, &dropped);
            delete dropped;
        }
        if (name.find("group") != UtilString::npos) answer = false;
    });
    Leave();
    return answer;
}

bool CWFSSchemaReader::processComplexContent(XmlNodeWrapper* node, SchemaComplexType* type) {
    bool answer = false;
    SchemaEachChild(node, [&](XmlNodeWrapper* child, const UtilString& name) {
        if (name.find("extension") != UtilString::npos) answer = processExtension(child, type);
        if (name.find("restriction") != UtilString::npos) {
            // Only the answer of a restriction is used here; its base and length go into a record
            // that is then dropped.
            SchemaSimpleType scratch;
            answer = processRestriction(child, &scratch);
        }
    });
    ReadFirstAttribute(node, type);
    return answer;
}

bool CWFSSchemaReader::processExtension(XmlNodeWrapper* node, SchemaComplexType* type) {
    bool answer = true;
    SchemaEachChild(node, [&](XmlNodeWrapper* child, const UtilString& name) {
        if (name.find("sequence") != UtilString::npos) {
            // As in processComplexType, the slot points to the type being built, so inherited
            // content and new elements end up in one member list.
            void* slot = type;
            answer = processSequence(child, &slot);
        }
        if (name.find("attribute") != UtilString::npos) ReadFirstAttribute(node, type);
    });
    UtilString base;
    if (SchemaAttr(node, "base", &base)) type->baseTypeName = base;
    return answer;
}

// Without a base attribute the schema's own string type is assumed. maxLength and length both set
// the one length field, and the last one in the document stays: a maxLength of 40 gives 40.
bool CWFSSchemaReader::processRestriction(XmlNodeWrapper* node, SchemaSimpleType* type) {
    UtilString value;
    type->baseTypeName = SchemaAttr(node, "base", &value) ? value : schemaPrefix_ + "string";
    SchemaEachChild(node, [&](XmlNodeWrapper* child, const UtilString& name) {
        UtilString v;
        if ((name == "maxLength" || name == "length" || name == schemaPrefix_ + "maxLength" ||
             name == schemaPrefix_ + "length") &&
            SchemaAttr(child, "value", &v))
            type->length = SchemaInt(v);
    });
    return true;
}

bool CWFSSchemaReader::processSimpleType(XmlNodeWrapper* node, void* slot) {
    SchemaSimpleType s;
    UtilString value;
    if (SchemaAttr(node, "name", &value)) {
        // Simple types are stored with the target prefix, unlike complex types. That is why
        // ResolveType tries a bare name a second time with this prefix.
        AddTargetPrefix(value);
        s.SetName(value);
    }
    bool answer = true;
    SchemaEachChild(node, [&](XmlNodeWrapper* child, const UtilString& name) {
        if (name == "restriction" || name == schemaPrefix_ + "restriction")
            answer = processRestriction(child, &s);
    });
    simpleTypes_.emplace(s.GetName(), s);
    auto** out = static_cast<SchemaSimpleType**>(slot);
    if (out && !*out) *out = new SchemaSimpleType(s);
    return answer;
}

// ---- Columns ----

bool CWFSSchemaReader::buildOVTableColInfos() {
    // Starts from the feature element. If no complex type bears its name, the type of the element
    // is followed: Road with the type myns:RoadType leads to the complex type RoadType. This must
    // run after the walk, as the type may be declared below the element.
    if (SchemaComplexType* t = FindComplexType(featureElement_))
        return AddMemberColumns(columns_, t, nullptr);
    if (simpleTypes_.count(featureElement_)) return false;
    auto it = elements_.find(featureElement_);
    if (it == elements_.end()) return false;
    SchemaComplexType* t = FindComplexType(it->second.typeName);
    return t && AddMemberColumns(columns_, t, nullptr);
}

// Makes one column for each member that has a simple or geometry type and goes into a complex type
// under the member's name. The member street inside address gets the path address/street. Columns
// added before a failure stay in the list.
bool CWFSSchemaReader::AddMemberColumns(UtilVector<GMLColumnInfoEx*>& columns, SchemaComplexType* type,
                                        const char* prefix) {
    // A type met again inside its own members would be walked without end:
    // such a schema is refused.
    for (const SchemaComplexType* w : walking_)
        if (w == type) {
            tooDeep_ = true;
            return false;
        }
    if (walking_.size() >= static_cast<std::size_t>(kSchemaMaxDepth)) {
        tooDeep_ = true;
        return false;
    }
    // Only the types on the current path are kept here, so two members may share one type without
    // being taken for a loop. The entry is removed again at the end.
    walking_.push_back(type);
    UtilVector<SchemaElementDecl*> members = type->members;
    bool answer = true;
    for (SchemaElementDecl* m : members) {
        if (!answer) break;
        GMLColumnInfoEx* d = GMLColumnInfoEx::Create(targetNamespace_.c_str());
        if (!d) {
            answer = false;
            break;
        }
        UtilString path = prefix && *prefix ? UtilString(prefix) + "/" : UtilString();
        UtilString name = m->GetName();
        StripPrefix(name);
        bool geometry = false, unresolved = false;
        if (name.find("choice") != UtilString::npos) {
            if (!m->members.empty()) {
                // The first alternative decides for the whole choice: a GML type gives one
                // geometry column, another type a column with a made-up name.
                if (IsGmlName(m->members.front()->typeName))
                    geometry = true;
                else
                    unresolved = true;
            }
        } else if (name.find("ref") != UtilString::npos) {
            if (IsGmlName(m->typeName))
                geometry = true;
            else
                unresolved = true;
        } else {
            answer = getColInfoTypeFromSchemaType(d, m->typeName);
        }
        if (!answer) {
            // A type that does not resolve to a column type may be a complex one, whose members
            // then take the place of this column. If it is unknown too, answer stays false and the
            // loop ends at the next member.
            if (SchemaComplexType* t2 = FindComplexType(m->typeName))
                answer = AddMemberColumns(columns, t2, name.c_str());
            GMLColumnInfoEx::Destroy(d);
            continue;
        }
        if (geometry) {
            // The names <choice> and <ref> are only markers, so a geometry found through them is
            // named after the type that contains it. A member with a plain geometry type keeps its
            // own name.
            name = type->GetName();
            StripPrefix(name);
            d->SetType(13);
        }
        if (name.empty() || unresolved) {
            // The counter is shared by all readers and is not reset here, so the number depends on
            // what was read before: Col0, then Col1, even across schemas.
            name = UtilString("Col") + std::to_string(gSchemaColumnCounter++).c_str();
        }
        d->SetName(name.c_str());
        path += name;
        d->SetPath(path.c_str());
        UtilString prefixText = targetPrefix_;
        d->SetNamespacePrefix(prefixText.c_str());
        // The width comes from the member record and replaces the one that ResolveType may have
        // just set.
        d->SetWidth(m->width);
        d->SetMandatory(m->required ? 1 : 0);
        columns.push_back(d);
    }
    walking_.pop_back();
    return answer;
}

bool CWFSSchemaReader::getColInfoTypeFromSchemaType(GMLColumnInfoEx*& slot, const UtilString& typeName) {
    if (!slot) slot = GMLColumnInfoEx::Create(targetNamespace_.c_str());
    if (!slot) return false;
    // The geometry type found during the walk is tested first, since it may be a complex type of
    // the schema that the lookup in findDataType2 does not know.
    if (!geometryType_.empty() && typeName == geometryType_) {
        slot->SetType(13);
        return true;
    }
    UtilString name = typeName;
    return findDataType2(name, slot);
}

bool CWFSSchemaReader::findDataType2(UtilString& name, GMLColumnInfoEx* column) {
    return ResolveType(name, column, 0);
}

// Looks up a type name among GML names, built-in types, simple types and elements, in that order,
// and follows the last two to their base. The caller's name has its first value again on return,
// whatever prefixes were tried.
bool CWFSSchemaReader::ResolveType(UtilString& name, GMLColumnInfoEx* column, int depth) {
    // A chain of simple types or elements that comes back to itself is unresolved.
    if (depth > kSchemaMaxDepth) return false;
    const UtilString given = name;
    // The three rounds try the name as given, with the target prefix and with the schema prefix.
    // Under the prefixes myns: and xsd:, NameType is tried as NameType, myns:NameType and
    // xsd:NameType. A name that already has a prefix stays the same in each round.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (IsGmlName(name)) {
            column->SetType(13);
            name = given;
            return true;
        }
        for (const SchemaBuiltin& b : kSchemaBuiltins)
            if (name == schemaPrefix_ + b.name) {
                column->SetType(b.code);
                name = given;
                return true;
            }
        auto simple = simpleTypes_.find(name);
        if (simple != simpleTypes_.end()) {
            UtilString base = simple->second.baseTypeName;
            const std::int32_t length = simple->second.length;
            // The base is resolved first and the width set afterwards, so the outermost type
            // decides: a type of length 10 based on one of length 40 gives the width 10.
            if (base != name && ResolveType(base, column, depth + 1)) {
                column->SetWidth(length);
                name = given;
                return true;
            }
        }
        auto element = elements_.find(name);
        if (element != elements_.end()) {
            UtilString type = element->second.typeName;
            // Elements are followed too, because a reference stores the name of an element where a
            // type name would stand.
            if (type != name && ResolveType(type, column, depth + 1)) {
                name = given;
                return true;
            }
        }
        name = given;
        if (attempt == 0) AddTargetPrefix(name);
        if (attempt == 1) AddSchemaPrefix(name);
    }
    name = given;
    return false;
}

// Destroys what the list held, then fills it with copies. The caller owns these and frees them
// with WfsFreeColumnInfos, so they outlive the reader.
bool CWFSSchemaReader::CopyColumns(UtilVector<GMLColumnInfoEx*>& out) {
    WfsFreeColumnInfos(out);
    for (GMLColumnInfoEx* c : columns_) out.push_back(GMLColumnInfoEx::Create(c));
    return true;
}

bool CWFSSchemaReader::GetColumnRecords(UtilVector<WFSColumnRecord>& out) {
    out.clear();
    for (GMLColumnInfoEx* c : columns_) {
        WFSColumnRecord r{};
        // The record starts zeroed and the copy leaves out the last byte, so the name is
        // terminated even if the path is cut. The path is used instead of the plain name, which
        // keeps address/street apart from another street.
        std::strncpy(r.name, c->GetPath(), sizeof r.name - 1);
        r.type = static_cast<unsigned char>(c->GetType() & 0xFF);
        r.width = static_cast<unsigned char>(c->GetWidth() & 0xFF);
        r.decimals = static_cast<unsigned char>(c->GetDecimals() & 0xFF);
        r.mandatory = c->IsMandatory() ? 1 : 0;
        out.push_back(r);
    }
    return true;
}

bool CWFSSchemaReader::GetColumnCount(int& out) {
    out = static_cast<int>(columns_.size());
    // The count is written in either case; false only says that there are no columns.
    return out > 0;
}

bool CWFSSchemaReader::GetFeatureElementName(UtilString& out) {
    out = featureElement_;
    return true;
}

bool CWFSSchemaReader::GetTargetPrefix(UtilString& out) {
    out = targetPrefix_;
    return !out.empty();
}

bool CWFSSchemaReader::GetTargetNamespace(UtilString& out) {
    out = targetNamespace_;
    return !out.empty();
}

bool CWFSSchemaReader::GetGeometryTypeName(UtilString& out) {
    out = geometryType_;
    return !out.empty();
}

bool CWFSSchemaReader::GetGeometryElementName(UtilString& out) {
    out = geometryElement_;
    return !out.empty();
}

// ---- The layer schema ----

WFSLayerSchema::~WFSLayerSchema() {
    CWFSSchemaReader::Destroy(reader_);
}

// May be called again: the earlier reader is destroyed and its pointer cleared first, so a failure
// leaves no stale schema behind. The document is read completely inside Create, and failures there
// are turned into reports and a false result.
bool WFSLayerSchema::Load(OVXmlDocument* document) {
    loaded_ = false;
    CWFSSchemaReader::Destroy(reader_);
    reader_ = nullptr;
    try {
        reader_ = CWFSSchemaReader::Create(document);
    } catch (const tagWFSSchemaError& e) {
        reader_ = nullptr;
        if (e.value == 1000 || e.value == 1001) {
            // The reader reports its own error before it throws, so a second report is made only
            // if none is pending.
            if (!UtilErrorsPending()) OgcReport(e.value == 1000 ? kWfsManyFeatureTypes : kWfsBadSchema);
        } else {
            OgcReport(kWfsUnknownSchemaError);
        }
        return false;
    } catch (...) {
        OgcReport(kWfsUnknownSchemaError);
        return false;
    }
    // The getters below use reader_ without a null check, so loaded_ may be true only while a
    // reader exists.
    loaded_ = reader_ != nullptr;
    return loaded_;
}

bool WFSLayerSchema::GetColumnCount(int& out) {
    // The count is set to 0 first, so it is defined without a schema. The result tells whether a
    // schema is loaded, and it is true even for a schema without columns.
    out = 0;
    if (loaded_) reader_->GetColumnCount(out);
    return loaded_;
}

bool WFSLayerSchema::GetColumnInfos(UtilVector<GMLColumnInfoEx*>& out) {
    // The old entries are destroyed even if nothing is loaded, so the caller never keeps columns
    // of an earlier schema.
    WfsFreeColumnInfos(out);
    if (loaded_) reader_->CopyColumns(out);
    return loaded_;
}

bool WFSLayerSchema::GetColumnRecords(UtilVector<WFSColumnRecord*>& out) {
    // The list must hold records made with new, or nothing. The new records belong to the caller,
    // and the next call with the same list deletes them.
    for (WFSColumnRecord* r : out) delete r;
    out.clear();
    if (!loaded_) return loaded_;
    UtilVector<WFSColumnRecord> records;
    reader_->GetColumnRecords(records);
    for (const WFSColumnRecord& r : records) out.push_back(new WFSColumnRecord(r));
    return loaded_;
}
