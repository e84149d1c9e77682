// The workspace document: its frame (declaration, WorkSpace and the three
// sets), its identifiers, the data source definitions, and the exported
// functions an outside client starts from.
#include <cstdio>
#include <ctime>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/document/ovwmodel.h"

namespace {

// The element of each data source kind.
const char* DataSourceElement(int kind) {
    // An unknown kind gives null, which AddDataSourceDefinition checks before it makes an element
    // or uses up an identifier.
    switch (kind) {
        case kOvwSourceGrid:
            return "GridFileDataSourceDefinition";
        case kOvwSourceRaster:
            return "RasterFileDataSourceDefinition";
        case kOvwSourceTable:
            return "TABFileDataSourceDefinition";
        case kOvwSourceWms:
            return "WMSDataSourceDefinition";
        default:
            return nullptr;
    }
}

UtilString LocalTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return "";
    // tm_year counts from 1900 and tm_mon from 0, hence the additions: 124 and 0 are written as
    // 2024-01. The text is local time and carries no zone offset.
    return OvwFormat("%4d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

// ---- The identifier generator ----

UtilString OVWIdGenerator::Next() {
    // The counter is raised before use, so it holds the number issued last: with the prefix "id"
    // and a counter at 4, the next identifier is "id5".
    ++counter_;
    return prefix_ + OvwFormat("%ld", static_cast<long>(counter_));
}

// ---- The document ----

OVWDocumentImpl::OVWDocumentImpl(const char* fileName)
    : fileName_(fileName ? fileName : ""),
      xml_(CreateXmlDocument()),
      ids_(new OVWIdGenerator("id")),
      codespace_(new CodespaceFactory(kOvwCodespacePrefix)) {
    if (!xml_) throw kNoXmlDocument;
    if (!ids_) throw kNoGenerator;
    if (!codespace_) throw kNoCodespace;
    // The frame is written only after the three helpers are known to exist. A failure inside
    // becomes kFrameFailed, which Create turns into a null result.
    if (!OvwRun([&] { WriteFrame(); })) throw kFrameFailed;
    // Unprefixed names in an XPath query match no namespace, while the root declares this one as
    // its default. Binding the prefix here lets queries name the elements.
    const UtilString selection = UtilString("xmlns:") + kOvwPrefix + "='" + kOvwNamespace + "'";
    xml_->SetProperty("SelectionNamespaces", selection.c_str());
}

OVWDocumentImpl::~OVWDocumentImpl() {
    // The wrappers go before the document they belong to.
    mapDefinitionSet_.Reset();
    // The resets are written out so that this order does not depend on the order in which the
    // members are declared.
    dataSourceSet_.Reset();
    connectionSet_.Reset();
    root_.Reset();
    dataSources_.clear();
    keys_.clear();
}

void OVWDocumentImpl::WriteFrame() {
    // An XML declaration has to come before the root element, so it is appended first.
    OvwNode declaration(
        xml_->CreateProcessingInstruction("xml", "version='1.0' encoding='utf-8' standalone='yes'"));
    OvwCheck(static_cast<bool>(declaration), kOvwStepCreate);
    OvwCheck(xml_->AppendChild(declaration.get()), kOvwStepAppend);
    OvwNode root(xml_->CreateElement("WorkSpace"));
    OvwCheck(static_cast<bool>(root), kOvwStepCreate);
    OvwCheck(xml_->AppendChild(root.get()), kOvwStepAppend);
    OvwAttr(root.get(), kOvwName, "");
    OvwAttr(root.get(), kOvwVersionAttr, kOvwVersion);
    OvwAttr(root.get(), kOvwDateAttr, LocalTimeText());
    OvwAttr(root.get(), (UtilString(kOvwXmlns) + ":" + kOvwGmlPrefix).c_str(), kOvwGmlNamespace);
    OvwAttr(root.get(), kOvwXmlns, kOvwNamespace);
    OvwAttr(root.get(), (UtilString(kOvwXmlns) + ":" + kOvwPrefix).c_str(), kOvwNamespace);
    // The local wrapper is empty after the move, so the lines below go through root_. The sets are
    // appended in the order they have in the document.
    root_ = std::move(root);
    connectionSet_ = OvwAppendNew(this, root_.get(), "ConnectionSet");
    dataSourceSet_ = OvwAppendNew(this, root_.get(), "DataSourceDefinitionSet");
    mapDefinitionSet_ = OvwAppendNew(this, root_.get(), "MapDefinitionSet");
}

bool OVWDocumentImpl::AddDataSourceDefinition(const char* fileName, const char* dataSourceName, bool readOnly,
                                              int kind) {
    const UtilString name = dataSourceName ? dataSourceName : "";
    // A name already registered counts as success and writes nothing; the file name, kind and
    // read-only flag of the repeated call are ignored. A null name is treated as the empty name.
    if (dataSources_.count(name)) return true;
    return OvwRun([&] {
        const char* elementName = DataSourceElement(kind);
        OvwCheck(elementName != nullptr, kOvwStepCreate);
        OvwNode definition = OvwMake(this, elementName);
        const UtilString id = NewId();
        OvwAttr(definition.get(), kOvwId, id);
        OvwAttrTruth(definition.get(), kOvwReadOnly, readOnly);
        OvwAppend(dataSourceSet_.get(), definition.get());
        OvwAppendNewText(this, definition.get(), "DataSourceName", name.c_str());
        OvwAppendNewText(this, definition.get(), "FileName", fileName);
        // The name is registered last, so DataSourceId knows only definitions that were written
        // completely.
        dataSources_[name] = id;
    });
}

bool OVWDocumentImpl::CreateMapDefinition(OVWMapDefinition** out, const char* name, const char* alias) {
    return OvwCreateObject<OVWMapDefinitionImpl>(out, this, mapDefinitionSet_.get(), name, alias);
}

bool OVWDocumentImpl::SelectDefaultMapDefinition(const char* mapDefinitionId) {
    // The identifier is written as given and is not looked up among the map definitions.
    return OvwRun([&] { OvwAttr(mapDefinitionSet_.get(), "defaultMapDefinition", mapDefinitionId); });
}

bool OVWDocumentImpl::Save() {
    // Writes the tree as it stands now to the file name given at construction; later changes need
    // another call.
    return xml_->Save(fileName_.c_str());
}

UtilString OVWDocumentImpl::NewIdForKey(int key) {
    UtilString id = NewId();
    // A second call for the same key replaces the stored identifier, and IdForKey returns the
    // newer one from then on.
    keys_[key] = id;
    return id;
}

UtilString OVWDocumentImpl::NewId() {
    return ids_->Next();
}

OVXmlDocument* OVWDocumentImpl::XmlDocument() {
    // The pointer is lent: the document keeps ownership, so it must not be used after Destroy. The
    // same holds for the codespace and the set elements below.
    return xml_.get();
}

CodespaceFactory* OVWDocumentImpl::Codespace() {
    return codespace_.get();
}

UtilString OVWDocumentImpl::DataSourceId(const char* dataSourceName) {
    auto it = dataSources_.find(dataSourceName ? dataSourceName : "");
    // An unknown name gives an empty text, not an error, so callers have to test for it. Using
    // find keeps the lookup from adding an entry.
    return it == dataSources_.end() ? UtilString() : it->second;
}

XmlNodeWrapper* OVWDocumentImpl::ConnectionSetElement() {
    return connectionSet_.get();
}

XmlNodeWrapper* OVWDocumentImpl::DataSourceDefinitionSetElement() {
    return dataSourceSet_.get();
}

XmlNodeWrapper* OVWDocumentImpl::MapDefinitionSetElement() {
    return mapDefinitionSet_.get();
}

UtilString OVWDocumentImpl::IdForKey(int key) {
    auto it = keys_.find(key);
    return it == keys_.end() ? UtilString() : it->second;
}

// ---- The exported functions ----

OVWDocument* OVWDocument::Create(const char* fileName) {
    try {
        // The constructor reports failure by exception; the handlers turn its error codes and a
        // lack of memory into null, so a client of the exported function tests the pointer.
        return new OVWDocumentImpl(fileName);
    } catch (OVWDocumentImpl::eCreateError) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void OVWDocument::Destroy(OVWDocument* document) {
    // Ends the life of a document obtained from Create; null is allowed, since deleting a null
    // pointer does nothing.
    delete document;
}

bool OVWDocument::ReportErrors(UtilErrorReportCallback callback) {
    // No document is passed on, so the reported errors are not selected by document.
    return UtilErrorListReport(callback);
}

bool OVWDocument::RetrieveErrors(UtilErrorRetrieveCallback callback) {
    return UtilErrorListRetrieve(callback);
}
