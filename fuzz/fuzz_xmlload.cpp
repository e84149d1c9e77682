// Fuzzes the GML library's XML loading: the input is read as a document
// through the XML layer, walked (names, texts, attributes, an XPath over every
// element), written again, and read a second time as a stream of events.
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/gmlfuzz.h"
#include "gmlbridge/base/xmllayer.h"

namespace {
// Receives the events of the second reading, as content handler and as error handler alike.
// Measuring q as a string reads it up to its terminator, while attribute values and character runs
// are counted by the lengths handed in. An element named "a" with one attribute value of length 2
// adds 1 + 2 = 3 to bytes.
struct Events : XmlSaxContentHandler, XmlSaxErrorHandler {
    std::size_t bytes = 0;
    int StartElement(const char*, const char*, const char* q, const XmlSaxAttribute* a, int n) override {
        bytes += std::string(q).size();
        for (int i = 0; i < n; ++i) bytes += a[i].valueLength;
        return 0;
    }
    int EndElement(const char*, const char*, const char*) override { return 0; }
    int Characters(const char*, std::size_t n) override {
        bytes += n;
        return 0;
    }
    int FatalError(int, int, const char*) override { return 0; }
};

// Reads a node, then its attributes, then its children depth first. The caller keeps ownership of
// node; each attribute and child wrapper obtained here is deleted here.
void Walk(XmlNodeWrapper* node, int depth) {
    UtilString name, text;
    node->GetName(name);
    node->GetText(text);
    XmlAttributeMapWrapper* attributes = nullptr;
    if (node->GetAttributes(&attributes)) {
        XmlNodeWrapper* a = nullptr;
        while (attributes->NextNode(&a)) {
            a->GetText(text);
            delete a;
        }
        delete attributes;
    }
    // Bounds the recursion on deeply nested input. The root is depth 0, so a node at depth 51
    // still has its name, text and attributes read, but its children are left out.
    if (depth > 50) return;
    XmlNodeWrapper* child = nullptr;
    if (!node->GetFirstChild(&child)) return;
    while (child) {
        Walk(child, depth + 1);
        // The sibling is asked for through child, so this has to come before child is deleted.
        // Starting from null means the loop ends if no sibling is handed back.
        XmlNodeWrapper* next = nullptr;
        child->GetNextSibling(&next);
        delete child;
        child = next;
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GmlFuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("wfs",
                      "<?xml version='1.0'?><wfs:FeatureCollection xmlns:wfs='http://www.opengis.net/wfs' "
                      "xmlns:gml='http://www.opengis.net/gml'><gml:featureMember><a gml:id='1'>"
                      "<gml:coordinates>1,2 3,4</gml:coordinates></a></gml:featureMember>"
                      "</wfs:FeatureCollection>");
        FuzzWriteSeed(
            "dtd", "<!DOCTYPE a [<!ELEMENT a ANY><!ATTLIST a b CDATA 'x'>]><a>&amp;&#65;<![CDATA[c]]></a>");
        FuzzWriteSeed("latin", "<?xml version='1.0' encoding='ISO-8859-1'?><a t='\xe9'>caf\xe9</a>");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    // Both readers take a path, so the input goes to disk once and the same file serves the two
    // passes.
    const std::string path = FuzzDir() + "/input.xml";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
    OVXmlDocument* doc = CreateXmlDocument();
    bool parseError = false;
    if (doc && doc->Load(path.c_str(), &parseError, false, false)) {
        doc->SetProperty("SelectionNamespaces", "xmlns:gml='http://www.opengis.net/gml'");
        XmlNodeWrapper* root = nullptr;
        if (doc->GetDocumentElement(&root)) {
            Walk(root, 0);
            XmlNodeListWrapper* all = nullptr;
            // The gml prefix in this query is bound by the SelectionNamespaces property set above.
            if (root->SelectNodes("//*[@*] | //gml:*", &all)) delete all;
            delete root;
        }
        doc->Save((FuzzDir() + "/output.xml").c_str());
    }
    delete doc;
    // Declared before the reader and destroyed after it, so the handler pointers given to sax stay
    // valid throughout.
    Events events;
    XmlSaxReaderWrapper* sax = CreateSaxReader(path.c_str());
    sax->PutContentHandler(&events);
    sax->PutErrorHandler(&events);
    sax->ParseURL(path.c_str());
    delete sax;
    UtilErrorListClear();
    return 0;
}
