// The column description of a WFS feature type and its DescribeFeatureType request.
#include "gmlbridge/ogc/gmlwfscolumns.h"

#include <cstring>
#include <new>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/gml/gmlcolumn.h"
#include "gmlbridge/ogc/clients.h"
#include "gmlbridge/ogc/wfsdocs.h"

namespace {

// Types 0 and 13 are the two codes left out of the attribute columns; other codes pass.
// GetAttributeColumnCount and GetAttributeColumnRecord both test with this function, so the count
// and the numbering of the records stay in step.
bool IsAttributeType(int type) {
    return type != 13 && type != 0;
}

}  // namespace

// ---- The DescribeFeatureType request ----

bool WFSDescribeFeatureTypeRequest::BuildUrl(const VersionNumber& version, UtilString& url) {
    // VERSION is appended without a separator of its own, so the joined URL must be ready to take
    // a key at its end. The type name is the one value here that goes through OgcQueryValue, as it
    // comes from the caller or the server and not from a fixed text.
    if (!OgcJoinKeys(owner_->GetDescribeFeatureTypeUrl(), &url)) return false;
    url += "VERSION=";
    url += version.GetText();
    url += "&SERVICE=WFS&REQUEST=DescribeFeatureType&TYPENAME=";
    url += OgcQueryValue(owner_->GetTypeName());
    url += "&OUTPUTFORMAT=XMLSCHEMA";
    return true;
}

bool WFSDescribeFeatureTypeRequest::BuildPostBody(const char* bodyFile, const VersionNumber& version) {
    WfsPostBody body("DescribeFeatureType", nullptr, version, "XMLSCHEMA");
    OVXmlDocument* doc = body.Doc();
    if (!doc) return false;
    XmlNodeWrapper* root = body.Root();
    // Without capabilities there is no namespace set, and the request falls back to a default WFS
    // namespace declared on the root.
    const NamespaceSet* set = capabilities_ ? capabilities_->Namespaces() : nullptr;
    if (set && !set->AddAsAttributes(root)) return false;
    const NamespaceDecl* wfs = nullptr;
    // Declared outside the if because wfs may point to it until QualifyName has run.
    NamespaceDecl plain("xmlns", kWfsNamespace);
    // When the set already holds the WFS namespace, wfs takes that declaration, and TypeName is
    // qualified by what AddAsAttributes put on the root.
    if (!set || !set->Contains(kWfsNamespace, &wfs)) {
        if (!root->SetAttr("xmlns", kWfsNamespace)) return false;
        wfs = &plain;
    }
    XmlNodeWrapper* type = WfsAppendElement(doc, root, wfs->QualifyName("TypeName"), kWfsNamespace);
    const bool ok = type && type->SetText(owner_->GetTypeName()) && doc->Save(bodyFile);
    delete type;
    return ok;
}

bool WFSDescribeFeatureTypeRequest::Execute() {
    // POST is used only when the flag is exactly 1. Both the flag and the URL come from the owner,
    // so its constructor must have settled them before this call.
    return ExecuteExchange(owner_->DescribeFeatureTypeUsesPost() == 1, owner_->GetDescribeFeatureTypeUrl());
}

// Turns the fetched answer into the owner's columns. Each failure becomes a WFSError that is
// reported here and does not leave the method; the caller sees just false.
bool WFSDescribeFeatureTypeRequest::ReadAnswer() {
    OVXmlDocument* doc = nullptr;
    WFSLayerSchema* schema = nullptr;
    bool ok = false;
    try {
        if (!CopyAnswerToFile() || IsAnswerUnusable())
            throw WFSError(kWfsNoDescribe, OgcMessageText(kWfsNoDescribe));
        doc = CreateXmlDocument();
        bool parseError = false;
        // XPath is chosen before loading, and a load that returns true but sets parseError still
        // counts as a failure.
        if (!doc || !doc->SetProperty("SelectionLanguage", "XPath") ||
            !doc->Load(AnswerPath(), &parseError, false, false) || parseError) {
            ReportUnexpectedAnswer();
            throw WFSError(kWfsNoDescribe, OgcMessageText(kWfsNoDescribe));
        }
        // An exception report from the server is XML too and can load without error, so it is
        // looked for before the document is read as a schema.
        if (CheckServiceException(doc)) throw WFSError(kWfsNoDescribe, OgcMessageText(kWfsNoDescribe));
        schema = new WFSLayerSchema;
        if (!schema->Load(doc)) throw WFSError(kWfsBadSchema, OgcMessageText(kWfsBadSchema));
        // SetSchema takes ownership even when it then returns false. Clearing schema first keeps
        // the delete at the end from freeing it a second time.
        WFSLayerSchema* given = schema;
        schema = nullptr;
        if (!owner_->SetSchema(given)) throw WFSError(kWfsNoDescribe, OgcMessageText(kWfsNoDescribe));
        ok = true;
    } catch (const WFSError& e) {
        e.Report();
    } catch (const std::bad_alloc&) {
        WFSError(kWfsNoDescribe, OgcMessageText(kWfsNoDescribe)).Report();
    }
    // Not null here only if the schema was made but never handed over, as when its Load failed.
    delete schema;
    delete doc;
    return ok;
}

// ---- The column description ----

WFSColumnInfoImpl::WFSColumnInfoImpl(WFSClientImpl* client, const char* url, const char* typeName,
                                     const char* answerFile)
    : client_(client), url_(url ? url : ""), describeUrl_(url_), typeName_(typeName ? typeName : "") {
    if (url && *url && client_) {
        WFSCapabilities* caps = nullptr;
        if (client_->CachedCapabilities(&caps, url, nullptr)) {
            // The pointer belongs to the client's cache; Free leaves it alone.
            capabilities_ = static_cast<WFSCapabilitiesImpl*>(caps);
            // An empty address in the capabilities keeps the given URL and the flag at 0.
            if (*capabilities_->GetDescribeFeatureTypeUrl()) {
                describeUrl_ = capabilities_->GetDescribeFeatureTypeUrl();
                describePost_ = capabilities_->DescribeFeatureTypeUsesPost();
            }
            WFSFeatureType* type = nullptr;
            // A type the server does not list ends the construction before any request is sent.
            // Nothing is allocated yet, so there is nothing to free.
            if (!capabilities_->FindFeatureType(&type, typeName_.c_str())) throw kCreateFailed;
            typeName_ = type->GetQualifiedName();
        }
    }
    request_ = new WFSDescribeFeatureTypeRequest(this, capabilities_, client_ ? client_->Session() : nullptr,
                                                 answerFile);
    if (!request_->Execute()) {
        // A constructor that throws does not get its destructor run, so the request, the schema
        // and the columns must be freed by hand.
        Free();
        throw kCreateFailed;
    }
}

WFSColumnInfoImpl::WFSColumnInfoImpl(WFSClientImpl* client, OVXmlDocument* document, bool* qualifyFilters,
                                     const char* prefix)
    : client_(client), prefix_(prefix ? prefix : "") {
    if (qualifyFilters) *qualifyFilters = false;
    XmlNodeWrapper* root = nullptr;
    XmlNodeWrapper* node = nullptr;
    bool ok = false;
    try {
        // The loop runs once; each break leaves ok false and falls through to the shared cleanup
        // below.
        do {
            if (!document || !document->GetDocumentElement(&root) || !root) break;
            UtilString path, text;
            QualifyPath(path, "ServerInfo/DescribeFeatureType");
            node = CapsFirst(root, path);
            if (!node || !node->GetAttrString("URL", describeUrl_)) break;
            // HttpRequest is optional: when absent the flag stays 0, and a text other than "Post"
            // also gives 0.
            if (node->GetAttrString("HttpRequest", text)) describePost_ = text == "Post" ? 1 : 0;
            delete node;
            QualifyPath(path, "ColumnInfo");
            node = CapsFirst(root, path);
            if (!node) break;
            double number = 0;
            if (CapsAttrNumber(node, "QualifyFilters", &number) && number == 1 && qualifyFilters)
                *qualifyFilters = true;
            bool columnsRead = true;
            XmlNodeWrapper* child = nullptr;
            // A child that is not a complete Column ends the loop and fails the whole description.
            // A ColumnInfo with no children passes and gives zero columns.
            for (bool more = node->GetFirstChild(&child) && child; more && columnsRead;) {
                UtilString name;
                columnsRead = child->GetName(name) && name == "Column";
                UtilString nsurl, value;
                child->GetAttrString("nsurl", nsurl);
                GMLColumnInfoEx* c = columnsRead ? GMLColumnInfoEx::Create(nsurl.c_str()) : nullptr;
                if (c) {
                    // The column and its record are added together, so one index fits both lists.
                    // They are stored before the attributes are read, so Free finds them if a
                    // later attribute is missing.
                    columns_.push_back(c);
                    records_.push_back(new WFSColumnRecord{});
                    WFSColumnRecord* r = records_.back();
                    if (child->GetAttrString("ns", value)) c->SetNamespacePrefix(value.c_str());
                    std::int32_t code = -1;
                    columnsRead = child->GetAttrString("name", value);
                    if (columnsRead) {
                        // The record starts zeroed and the copy stops one byte short, so a long
                        // name is cut but still ends in a zero byte. The column description gets
                        // the full name.
                        std::strncpy(r->name, value.c_str(), sizeof r->name - 1);
                        c->SetName(value.c_str());
                    }
                    columnsRead = columnsRead && child->GetAttrString("objrealname", value);
                    if (columnsRead) c->SetObjectRealName(value.c_str());
                    columnsRead = columnsRead && child->GetAttrString("type", value) &&
                                  WFSColumnTypeCodeOf(value.c_str(), &code);
                    if (columnsRead) {
                        r->type = static_cast<unsigned char>(code);
                        c->SetType(code);
                    }
                    double width = 0, decimals = 0;
                    if (columnsRead && (code == 1 || code == 2)) {
                        columnsRead = CapsAttrNumber(child, "width", &width);
                        // The record keeps the low byte only: a width of 254 stays 254, while 300
                        // becomes 44. The column description is given 300.
                        r->width = static_cast<unsigned char>(static_cast<int>(width) & 0xFF);
                        c->SetWidth(static_cast<std::int32_t>(width));
                    }
                    if (columnsRead && code == 2) {
                        columnsRead = CapsAttrNumber(child, "ndecimals", &decimals);
                        r->decimals = static_cast<unsigned char>(static_cast<int>(decimals) & 0xFF);
                        c->SetDecimals(static_cast<std::int32_t>(decimals));
                    }
                    double flag = 0;
                    // A missing flag means 0, which matches WriteColumnInfo, where the two flags
                    // are written only when set.
                    const bool mandatory = CapsAttrNumber(child, "mandatory", &flag) && flag > 0;
                    r->mandatory = mandatory ? 1 : 0;
                    c->SetMandatory(mandatory ? 1 : 0);
                    flag = 0;
                    c->SetAttributeData(CapsAttrNumber(child, "attribute_data", &flag) && flag > 0 ? 1 : 0);
                } else {
                    columnsRead = false;
                }
                // The sibling is fetched before the current wrapper is deleted, since it is
                // reached through it.
                XmlNodeWrapper* next = nullptr;
                more = child->GetNextSibling(&next) && next;
                delete child;
                child = next;
            }
            delete child;
            ok = columnsRead;
        } while (false);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    delete node;
    delete root;
    if (!ok) {
        Free();
        throw WFSError(kWfsNoTableFile, OgcMessageText(kWfsNoTableFile));
    }
}

// Copies the records and columns deeply, so each object frees its own. The request, schema and
// capabilities pointers stay null in the copy, which needs no server access.
WFSColumnInfoImpl::WFSColumnInfoImpl(const WFSColumnInfoImpl& other)
    : WFSColumnInfo(),
      UtilHeapObject(),
      client_(other.client_),
      url_(other.url_),
      describeUrl_(other.describeUrl_),
      describePost_(other.describePost_),
      typeName_(other.typeName_) {
    for (const WFSColumnRecord* r : other.records_) records_.push_back(new WFSColumnRecord(*r));
    for (const GMLColumnInfoEx* c : other.columns_) columns_.push_back(GMLColumnInfoEx::Create(c));
}

WFSColumnInfoImpl::~WFSColumnInfoImpl() {
    Free();
}

// Frees what the description owns, for the destructor and for constructors about to throw. The
// client and the capabilities are only borrowed.
void WFSColumnInfoImpl::Free() {
    delete request_;
    request_ = nullptr;
    delete schema_;
    schema_ = nullptr;
    for (WFSColumnRecord* r : records_) delete r;
    records_.clear();
    WfsFreeColumnInfos(columns_);
}

// The result still belongs to the description and must not be deleted or used after it. A null out
// just tests the index.
bool WFSColumnInfoImpl::GetColumnInfo(GMLColumnInfoEx** out, unsigned index) {
    if (index >= columns_.size()) return false;
    if (out) *out = columns_[index];
    return true;
}

bool WFSColumnInfoImpl::GetColumnRecord(WFSColumnRecord** out, unsigned index) {
    if (index >= records_.size()) return false;
    if (out) *out = records_[index];
    return true;
}

unsigned WFSColumnInfoImpl::GetAttributeColumnCount() {
    unsigned n = 0;
    for (const WFSColumnRecord* r : records_) n += IsAttributeType(r->type) ? 1 : 0;
    return n;
}

// Here n counts attribute columns only, from 0. With column types 13, 1, 0, 2, n = 0 gives the
// second column, n = 1 the fourth, and n = 2 returns false.
bool WFSColumnInfoImpl::GetAttributeColumnInfo(GMLColumnInfoEx** out, unsigned n) {
    for (GMLColumnInfoEx* c : columns_) {
        const int type = c->GetType();
        if (type == 13 || type == 0 || type == -1) continue;
        if (n-- == 0) {
            if (out) *out = c;
            return true;
        }
    }
    return false;
}

bool WFSColumnInfoImpl::GetAttributeColumnRecord(WFSColumnRecord** out, unsigned n) {
    for (WFSColumnRecord* r : records_) {
        if (!IsAttributeType(r->type)) continue;
        if (n-- == 0) {
            if (out) *out = r;
            return true;
        }
    }
    return false;
}

// The match is exact, including case, and the first of two equal names wins. The index found also
// fits GetColumnRecord. A null name finds nothing.
bool WFSColumnInfoImpl::FindColumn(const char* name, unsigned* index) {
    for (std::size_t i = 0; name && i < columns_.size(); ++i)
        if (std::strcmp(columns_[i]->GetName(), name) == 0) {
            if (index) *index = static_cast<unsigned>(i);
            return true;
        }
    return false;
}

// Takes ownership of a non-null schema whatever the result, and replaces the one held before. The
// records and the columns are both drawn from it, so their order must agree.
bool WFSColumnInfoImpl::SetSchema(WFSLayerSchema* schema) {
    if (!schema) return false;
    delete schema_;
    schema_ = schema;
    return schema_->GetColumnRecords(records_) && schema_->GetColumnInfos(columns_);
}

// Writes the ColumnInfo element that the document constructor reads; the ServerInfo element it
// also needs is not written here. A false result can leave a partial ColumnInfo in the document,
// so the caller should not save it then.
bool WFSColumnInfoImpl::WriteColumnInfo(OVXmlDocument* document, const char* namespaceUri,
                                        bool qualifyFilters) {
    XmlNodeWrapper* root = nullptr;
    if (!document || !document->GetDocumentElement(&root) || !root) return false;
    XmlNodeWrapper* info = namespaceUri ? document->CreateElementNS("ColumnInfo", namespaceUri)
                                        : document->CreateElement("ColumnInfo");
    // The test for columns comes last, so an empty description returns false after the element has
    // already been appended.
    bool ok = info && (!qualifyFilters || info->SetAttrUInt("QualifyFilters", 1)) &&
              root->AppendChild(info) && !columns_.empty();
    for (std::size_t i = 0; ok && i < columns_.size(); ++i) {
        const GMLColumnInfoEx* c = columns_[i];
        const char* type = WFSColumnTypeNameOf(c->GetType());
        XmlNodeWrapper* column = document->CreateElement("Column");
        ok = column && type && info->AppendChild(column) && column->SetAttr("nsurl", c->GetNamespaceUrl()) &&
             column->SetAttr("ns", c->GetNamespacePrefix()) && column->SetAttr("name", c->GetName()) &&
             column->SetAttr("objrealname", c->GetObjectRealName()) && column->SetAttr("type", type);
        // Follows the reader's rule: types 1 and 2 carry a width, and type 2 also carries
        // ndecimals. The reader rejects a column that lacks them.
        if (ok && (c->GetType() == 1 || c->GetType() == 2))
            ok = column->SetAttrUInt("width", static_cast<std::uint32_t>(c->GetWidth()));
        if (ok && c->GetType() == 2)
            ok = column->SetAttrUInt("ndecimals", static_cast<std::uint32_t>(c->GetDecimals()));
        if (ok && c->IsMandatory()) ok = column->SetAttrUInt("mandatory", 1);
        if (ok && c->IsAttributeData()) ok = column->SetAttrUInt("attribute_data", 1);
        delete column;
    }
    delete info;
    delete root;
    return ok;
}

// ---- What the filter and the client ask of a description ----

bool WfsDescriptionColumn(WFSColumnInfoImpl* description, const char* name, UtilString* uri, int* type) {
    unsigned index = 0;
    GMLColumnInfoEx* c = nullptr;
    if (!description || !description->FindColumn(name, &index) || !description->GetColumnInfo(&c, index) ||
        !c)
        return false;
    if (uri) *uri = c->GetNamespaceUrl();
    if (type) *type = c->GetType();
    return true;
}

// Unlike in WfsDescriptionColumn, name and type must not be null; only the column is checked.
bool WfsColumnInfoNameType(const GMLColumnInfoEx* column, UtilString* name, int* type) {
    if (!column) return false;
    *name = column->GetName();
    *type = column->GetType();
    return true;
}

WFSColumnInfo* WFSColumnInfoNew(WFSClientImpl* client, const char* url, const char* typeName,
                                const char* answerFile) {
    // Turns the constructor's exceptions into a null result, so callers test the pointer. The
    // caller owns the object returned.
    try {
        return new WFSColumnInfoImpl(client, url, typeName, answerFile);
    } catch (WFSColumnInfoImpl::eCreateError) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
