// The GML library's XML access layer: XPath answers on WFS documents as lxml
// gives them, documents that would open files refused, loading and saving
// with their errors, the tree operations and the streaming reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/charset.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/base/xmllayer.h"
#include "tests/gmlbridge/gmltest.h"
#include "tests/support/testsupport.h"

namespace {

// The gml address is bound to two prefixes, gml and g, so an expression may use either one and
// must reach the same nodes. Single and double quotes are mixed, so the parsing of declarations
// has to take both. The same text goes to the lxml script and to SetProperty, which keeps the two
// sides resolving prefixes alike.
constexpr char kWfsNamespaces[] =
    "xmlns:wfs='http://www.opengis.net/wfs' xmlns:gml='http://www.opengis.net/gml' "
    "xmlns:app='http://www.example.org/app' xmlns:x='http://www.w3.org/1999/xlink' "
    "xmlns:g=\"http://www.opengis.net/gml\" xmlns:ogc='http://www.opengis.net/ogc'";

// Fixture for the tests of the XML layer. Documents are held by unique_ptr, while nodes, lists and
// attribute maps come back through raw out pointers that the tests delete themselves. Deleting
// such a wrapper does not take its node out of the document.
class XmlLayerTest : public GmlBaseTest {
  protected:
    // A failed assertion here skips the test's body but TearDown still runs.
    void SetUp() override {
        GmlBaseTest::SetUp();
        ASSERT_TRUE(UtilCharsetInit());
        folder_ = OrvTestFolder("xml");
    }
    // Undoes SetUp in reverse order, so the base fixture goes last.
    void TearDown() override {
        UtilCharsetTerm();
        GmlBaseTest::TearDown();
    }
    // Binary mode puts the bytes on disk as given, including single Latin-1 bytes. The temporary
    // stream is closed at the end of its statement, so the file is complete before its path is
    // returned. A file of the same name is overwritten, which the loops below rely on.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A document read from a file, or null.
    std::unique_ptr<OVXmlDocument> Read(const std::string& path, bool* parseError = nullptr) {
        std::unique_ptr<OVXmlDocument> doc(CreateXmlDocument());
        // Starts as false because a successful Load leaves the flag untouched.
        bool bad = false;
        // A failed load drops the document, so callers test the pointer alone; the flag is still
        // handed over below.
        if (!doc || !doc->Load(path.c_str(), &bad, false, false)) doc.reset();
        if (parseError) *parseError = bad;
        return doc;
    }
    // The one error the list holds: its code and text, then the list emptied.
    std::string OnlyError(int* code) {
        *code = 0;
        // With no error or several, the code stays 0 and the text gives the number, as in "(2
        // errors)", so the caller's comparison fails with the count in view. The list is not
        // emptied in that case.
        if (UtilErrorListCount() != 1) return "(" + std::to_string(UtilErrorListCount()) + " errors)";
        const char *a, *b;
        unsigned la, lb;
        // Called for the code; the two arguments and their lengths are not used further.
        UtilErrorListEntryArgs(0, *code, a, la, b, lb);
        // The text is copied into a string before the list it comes from is emptied.
        std::string text = UtilErrorListFormatEntry(0);
        UtilErrorListClear();
        return text;
    }
    // Brings a text from the library's code page to UTF-8, the form in which answers are compared
    // with the script's output.
    static std::string Utf8(const UtilString& text) {
        return CsTextToUtf8(text.c_str(), -1, UtilGetCodePage());
    }
    // Removes blanks, tabs and line ends altogether instead of collapsing them: "Long   Field"
    // becomes "LongField". Differences in layout whitespace therefore do not count in a
    // comparison.
    static std::string Squeeze(const std::string& text) {
        std::string out;
        for (char c : text)
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
        return out;
    }
    // Our answer line for one expression, as xpath_lxml.py writes it.
    static std::string Answer(XmlNodeWrapper* context, int number, const std::string& xpath) {
        XmlNodeListWrapper* list = nullptr;
        // An expression that cannot be answered still gives a numbered line, so the following
        // lines keep their places.
        if (!context->SelectNodes(xpath.c_str(), &list)) return std::to_string(number) + "\t(failed)";
        std::string items;
        // The count comes from the list itself and the items from walking it, so a disagreement
        // between the two shows up in the line.
        const int count = list->GetLength();
        XmlNodeWrapper* node = nullptr;
        // NextNode hands out a new wrapper each time, deleted at the end of the round, and returns
        // false after the last node.
        while (list->NextNode(&node)) {
            UtilString name, text;
            int kind = 0;
            node->GetName(name);
            node->GetText(text);
            node->GetNodeType(kind);
            // An item always contains an equals sign and so is never empty, which makes this test
            // enough to place separators. Two attributes selected by expression 4 could give "4",
            // a tab, "2", a tab, then "@gml:id=p1 | @gml:id=p2".
            if (!items.empty()) items += " | ";
            // Attribute values keep their whitespace; the texts of elements and other nodes are
            // squeezed.
            if (kind == kXmlAttributeNode)
                items += "@" + Utf8(name) + "=" + Utf8(text);
            else if (kind == kXmlElementNode)
                items += Utf8(name) + "=" + Squeeze(Utf8(text));
            else
                items += "#text=" + Squeeze(Utf8(text));
            delete node;
        }
        delete list;
        return std::to_string(number) + "\t" + std::to_string(count) + "\t" + items;
    }
    std::string folder_;
};

// Takes lxml as the reference: the script and this layer answer the same expressions on the same
// file, and the two multi-line texts must match exactly.
TEST_F(XmlLayerTest, XPathAnswersAreLxmlsOnWfsDocuments) {
    // The expressions cover predicates on attributes, child values and position, wildcards,
    // functions and attribute results. "gml:featureMember[2]/app:Parcel" is relative and depends
    // on the context node, and "//app:nothing" must answer with a count of 0 and no items instead
    // of failing.
    struct Document {
        const char* file;
        std::vector<std::string> expressions;
    } documents[] = {
        {"wfs_features.xml",
         {"/wfs:FeatureCollection/gml:featureMember", "//app:Parcel", "//app:Parcel[@gml:id='p2']/app:name",
          "//gml:coordinates", "//app:Parcel/@gml:id", "//app:Parcel[app:area > 100]/app:name",
          "//g:Point/g:coordinates[contains(., '3')]",
          "/wfs:FeatureCollection/gml:boundedBy/gml:Box/@srsName", "//*[local-name()='name']",
          "//app:Parcel[last()]/app:name", "gml:featureMember[2]/app:Parcel", "//app:owner/@x:href",
          "//app:note", "//app:Parcel[app:name='Long   Field']/@gml:id", "//gml:Box/@*", "//app:nothing",
          "//app:Parcel[position() < 3]/app:area"}},
        {"wfs_capabilities.xml",
         {"//wfs:FeatureType/wfs:Name", "/wfs:WFS_Capabilities/@version",
          "//wfs:FeatureType[wfs:SRS='EPSG:4326']/wfs:Title", "//wfs:LatLongBoundingBox/@minx",
          "//ogc:Spatial_Operators/*", "//wfs:Service/wfs:Title"}},
    };
    for (const Document& d : documents) {
        const std::string path = OrvTestData(std::string("gmlbridge/") + d.file);
        std::string expressions, ours;
        // One expression to a line; its position, counted from 0, is the number that starts its
        // answer line.
        for (std::size_t i = 0; i < d.expressions.size(); ++i) expressions += d.expressions[i] + "\n";
        const std::string list = Write("expressions.txt", expressions);
        const std::string declarations = Write("declarations.txt", kWfsNamespaces);
        // Error output is merged into the result, so a script that breaks shows its message in the
        // failed comparison.
        const std::string lxml =
            OrvTestShellOutput("/usr/bin/python3 " ORV_GML_TEST_SCRIPTS "/xpath_lxml.py '" + path + "' '" +
                               declarations + "' '" + list + "' 2>&1");
        std::unique_ptr<OVXmlDocument> doc = Read(path);
        ASSERT_TRUE(doc) << d.file;
        ASSERT_TRUE(doc->SetProperty("SelectionLanguage", "XPath"));
        // Must come before the selections: an expression with an undeclared prefix fails.
        ASSERT_TRUE(doc->SetProperty("SelectionNamespaces", kWfsNamespaces));
        XmlNodeWrapper* root = nullptr;
        // The root element, not the document, is the context from which relative expressions
        // start.
        ASSERT_TRUE(doc->GetDocumentElement(&root));
        for (std::size_t i = 0; i < d.expressions.size(); ++i)
            ours += Answer(root, static_cast<int>(i), d.expressions[i]) + "\n";
        delete root;
        EXPECT_EQ(ours, lxml) << d.file;
    }
}

TEST_F(XmlLayerTest, SelectionsOfOneNodeAndExpressionsThatSelectNoNodes) {
    std::unique_ptr<OVXmlDocument> doc = Read(OrvTestData("gmlbridge/wfs_features.xml"));
    ASSERT_TRUE(doc);
    doc->SetProperty("SelectionNamespaces", kWfsNamespaces);
    XmlNodeWrapper* root = nullptr;
    ASSERT_TRUE(doc->GetDocumentElement(&root));
    XmlNodeWrapper* name = nullptr;
    // Several parcels have names; the single selection gives the first. SelectionLanguage is not
    // set in this test, so XPath has to work without it.
    ASSERT_TRUE(root->SelectSingleNode("//app:Parcel/app:name", &name));
    UtilString text;
    name->GetText(text);
    EXPECT_EQ(text, "Meadow");
    delete name;
    // A pointer that is not null going in shows that a selection without a match sets it to null
    // itself.
    XmlNodeWrapper* none = reinterpret_cast<XmlNodeWrapper*>(1);
    EXPECT_FALSE(root->SelectSingleNode("//app:missing", &none));
    EXPECT_EQ(none, nullptr);
    XmlNodeListWrapper* list = nullptr;
    // Three ways to fail: a result that is a number and not nodes, a prefix that was not declared,
    // and a syntax error.
    EXPECT_FALSE(root->SelectNodes("count(//app:Parcel)", &list));
    EXPECT_FALSE(root->SelectNodes("//unknown:prefix", &list));
    EXPECT_FALSE(root->SelectNodes("//[", &list));
    // A valid expression without a match is no failure here: it succeeds with an empty list, which
    // still has to be deleted. SelectSingleNode answers false in the same situation.
    ASSERT_TRUE(root->SelectNodes("//app:missing", &list));
    EXPECT_EQ(list->GetCount(), 0);
    XmlNodeWrapper* next = reinterpret_cast<XmlNodeWrapper*>(1);
    EXPECT_FALSE(list->NextNode(&next));
    EXPECT_EQ(next, nullptr);
    delete list;
    // Texts come in the library's set: the e acute of "Café" is one byte.
    ASSERT_TRUE(root->SelectSingleNode("//app:Parcel[@gml:id='p2']/app:name", &name));
    name->GetText(text);
    EXPECT_EQ(text, "Caf\xe9 Corner");
    delete name;
    delete root;
    // A declaration without a quoted address and a selection language other than XPath are both
    // turned down.
    EXPECT_FALSE(doc->SetProperty("SelectionNamespaces", "xmlns:a="));
    EXPECT_FALSE(doc->SetProperty("SelectionLanguage", "XSLPattern"));
}

TEST_F(XmlLayerTest, DocumentsThatWouldOpenFilesOrAddressesAreRefused) {
    // These two files give the cases something real to reach. The DTD names secret.txt by a
    // relative path, so following it would lead on to the text.
    Write("secret.txt", "the secret");
    Write("outside.dtd", "<!ENTITY secret SYSTEM \"secret.txt\">");
    // Not all cases reach outside. In the growing one, x is 10 characters, y is ten x or 100, z is
    // ten y or 1000, and the element asks for z four times, 4000 characters from a short file. The
    // last case uses an entity that nothing declares.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"external entity",
         "<!DOCTYPE a [<!ENTITY secret SYSTEM \"file://" + folder_ + "/secret.txt\">]><a>&secret;</a>"},
        {"outside DTD", "<!DOCTYPE a SYSTEM \"" + folder_ + "/outside.dtd\"><a>&secret;</a>"},
        {"public DTD", "<!DOCTYPE a PUBLIC \"-//x//y\" \"http://127.0.0.1:1/x.dtd\"><a/>"},
        {"parameter entity",
         "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + folder_ + "/outside.dtd\"> %p;]><a>&secret;</a>"},
        {"entities that grow",
         "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\">"
         "<!ENTITY z \"&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;\">]><a>&z;&z;&z;&z;</a>"},
        {"undeclared entity", "<a>&secret;</a>"},
    };
    for (const Case& c : cases) {
        const std::string path = Write("refused.xml", c.text);
        bool parseError = false;
        EXPECT_FALSE(Read(path, &parseError)) << c.name;
        EXPECT_TRUE(parseError) << c.name;
        int code = 0;
        const std::string text = OnlyError(&code);
        EXPECT_EQ(code, kXmlErrorLoad) << c.name;
        // The error message must not carry the file's contents either.
        EXPECT_EQ(text.find("the secret"), std::string::npos) << c.name;
        // The streaming reader refuses them too.
        struct Counter : XmlSaxContentHandler {
            int elements = 0;
            std::string text;
            // Zero tells the reader to go on, so these handlers never cause the non-zero answer
            // expected from ParseURL.
            int StartElement(const char*, const char*, const char*, const XmlSaxAttribute*, int) override {
                ++elements;
                return 0;
            }
            int EndElement(const char*, const char*, const char*) override { return 0; }
            // Text may arrive in several pieces, so it is collected before it is searched.
            int Characters(const char* t, std::size_t n) override {
                text.append(t, n);
                return 0;
            }
        } counter;
        std::unique_ptr<XmlSaxReaderWrapper> sax(CreateSaxReader(path.c_str()));
        sax->PutContentHandler(&counter);
        // The reader's refusal must not add to the library's error list, since OnlyError in the
        // next round expects exactly one entry.
        EXPECT_NE(sax->ParseURL(path.c_str()), 0) << c.name;
        EXPECT_EQ(counter.text.find("secret"), std::string::npos) << c.name;
        // The handler is a local of this round, so the reader is made to let go of it first.
        sax->PutContentHandler(nullptr);
    }
    // Addresses are not read at all, and a local file is read only by its name.
    bool parseError = false;
    EXPECT_FALSE(Read("http://127.0.0.1:1/capabilities.xml", &parseError));
    EXPECT_TRUE(parseError);
    int code = 0;
    EXPECT_TRUE(TextHas(OnlyError(&code), "only local files"));
    std::unique_ptr<XmlSaxReaderWrapper> sax(CreateSaxReader(nullptr));
    // The file exists on a usual system, so the answer concerns the form of the name and differs
    // from the one for a file that cannot be read.
    EXPECT_EQ(sax->ParseURL("file:///etc/passwd"), kXmlSaxRefused);
}

TEST_F(XmlLayerTest, LoadingReportsOneErrorWithTheParsersReason) {
    // The closing tag of a arrives while b is still open, all on the first line, which is the line
    // the message must give.
    const std::string bad = Write("bad.xml", "<a><b></a>");
    bool parseError = false;
    EXPECT_FALSE(Read(bad, &parseError));
    EXPECT_TRUE(parseError);
    int code = 0;
    const std::string text = OnlyError(&code);
    EXPECT_EQ(code, kXmlErrorLoad);
    EXPECT_TRUE(TextHas(text, "The XML document could not be read: line 1")) << text;
    // A good file leaves the flag as the caller set it.
    std::unique_ptr<OVXmlDocument> doc(CreateXmlDocument());
    bool flag = false;
    EXPECT_TRUE(doc->Load(OrvTestData("gmlbridge/wfs_capabilities.xml").c_str(), &flag, false, false));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(UtilErrorsPending());
    // The same document object is loaded a second time. A missing file sets the same flag as a
    // malformed one and also leaves exactly one error.
    EXPECT_FALSE(doc->Load((folder_ + "/missing.xml").c_str(), &flag, false, false));
    EXPECT_TRUE(flag);
    EXPECT_EQ(UtilErrorListCount(), 1);
    UtilErrorListClear();
}

TEST_F(XmlLayerTest, BuildingAndSavingADocument) {
    std::unique_ptr<OVXmlDocument> doc(CreateXmlDocument());
    // The instruction named xml becomes the file's XML declaration, and its encoding decides the
    // bytes that Save writes.
    XmlNodeWrapper* pi = doc->CreateProcessingInstruction("xml", "version='1.0' encoding='ISO-8859-1'");
    ASSERT_TRUE(doc->AppendChild(pi));
    delete pi;
    // Without a parent the path is built at the top of the document, so its element becomes the
    // document element checked below.
    XmlNodeWrapper* space = doc->CreateElementPath("WorkSpace", nullptr);
    ASSERT_TRUE(space);
    UtilString name;
    space->GetName(name);
    EXPECT_EQ(name, "WorkSpace");
    XmlNodeWrapper* root = nullptr;
    ASSERT_TRUE(doc->GetDocumentElement(&root));
    delete root;
    XmlNodeWrapper* point = doc->CreateElementNS("gml:Point", "http://www.opengis.net/gml");
    ASSERT_TRUE(space->AppendChild(point));
    EXPECT_TRUE(point->SetAttr("srsName", "EPSG:27700"));
    // Numbers are written in their short form: 3 without decimals here, and 0.1 below.
    EXPECT_TRUE(point->SetAttrDouble("width", 3));
    EXPECT_TRUE(point->SetAttrUInt("count", 7));
    EXPECT_TRUE(point->SetTextDouble(0.1));
    XmlNodeWrapper* label = doc->CreateElement("Label");
    // Creation order is point, label, hex, but the saved order is Label, Colour, Point: the label
    // goes to the front and the hex element is then placed directly before the point.
    EXPECT_TRUE(space->PrependChild(label));
    EXPECT_TRUE(label->SetText("Caf\xe9"));
    XmlNodeWrapper* hex = doc->CreateElement("Colour");
    EXPECT_TRUE(space->InsertBefore(hex, point));
    // Written as upper-case hexadecimal digits without a prefix: "FF00A0".
    EXPECT_TRUE(hex->SetTextHex(0xFF00A0));
    const std::string saved = folder_ + "/built.xml";
    ASSERT_TRUE(doc->Save(saved.c_str()));
    delete hex;
    delete label;
    delete point;
    delete space;
    // Compared byte for byte: the declaration's single quotes come out as double ones, the e acute
    // is one byte in ISO-8859-1, the namespace is declared on the element that needs it, and no
    // indentation is added.
    EXPECT_EQ(OrvTestReadFile(saved),
              "<?xml version=\"1.0\" "
              "encoding=\"ISO-8859-1\"?>\n<WorkSpace><Label>Caf\xe9</Label><Colour>FF00A0</Colour>"
              "<gml:Point xmlns:gml=\"http://www.opengis.net/gml\" srsName=\"EPSG:27700\" width=\"3\" "
              "count=\"7\">0.1</gml:Point></WorkSpace>\n");
    // What was written reads back.
    std::unique_ptr<OVXmlDocument> again = Read(saved);
    ASSERT_TRUE(again);
    // This is a new document object, so it needs its own prefix declarations.
    again->SetProperty("SelectionNamespaces", "xmlns:gml='http://www.opengis.net/gml'");
    XmlNodeWrapper* top = nullptr;
    again->GetDocumentElement(&top);
    double width = 0;
    XmlNodeWrapper* p = nullptr;
    ASSERT_TRUE(top->SelectSingleNode("gml:Point", &p));
    EXPECT_TRUE(p->GetAttrDouble("width", width));
    EXPECT_EQ(width, 3);
    UtilString missing;
    // An absent attribute is reported by the return value.
    EXPECT_FALSE(p->GetAttrString("height", missing));
    delete p;
    delete top;
}

TEST_F(XmlLayerTest, SavingFailuresAreTold) {
    std::unique_ptr<OVXmlDocument> doc(CreateXmlDocument());
    // Both the slash and the blank separate steps, so this builds c inside b inside a. The
    // returned wrapper is deleted at once; the elements stay.
    delete doc->CreateElementPath("a/b c", nullptr);
    const std::string locked = folder_ + "/locked";
    mkdir(locked.c_str(), 0555);
    int code = 0;
    // Root may write despite the folder's mode, so the denied case can be checked only as another
    // user.
    if (geteuid() != 0) {
        EXPECT_FALSE(doc->Save((locked + "/out.xml").c_str()));
        OnlyError(&code);
        EXPECT_EQ(code, kXmlErrorSaveDenied);
    }
    // A folder that does not exist gives the general save error, distinct from the one for denied
    // access.
    EXPECT_FALSE(doc->Save((folder_ + "/no/such/folder/out.xml").c_str()));
    OnlyError(&code);
    EXPECT_EQ(code, kXmlErrorSave);
    // Earlier failures leave the document fit to be saved. No processing instruction was added, so
    // the file has no XML declaration.
    ASSERT_TRUE(doc->Save((folder_ + "/path.xml").c_str()));
    EXPECT_EQ(OrvTestReadFile(folder_ + "/path.xml"), "<a><b><c/></b></a>\n");
}

TEST_F(XmlLayerTest, NodeTextsAndTheirNumbers) {
    const std::string path = Write("values.xml",
                                   "<v><t>TRUE</t><f>False</f><two>2</two><zero>0</zero><yes>yes</yes>"
                                   "<big>40000</big><word>abcdef</word><x a='1'>one<y/>two</x></v>");
    std::unique_ptr<OVXmlDocument> doc = Read(path);
    ASSERT_TRUE(doc);
    XmlNodeWrapper* root = nullptr;
    doc->GetDocumentElement(&root);
    // The temporary wrapper lives to the end of the calling statement, long enough for one call on
    // it. The expression must match something, because the uses below do not check for null.
    auto child = [&](const char* xpath) {
        XmlNodeWrapper* n = nullptr;
        root->SelectSingleNode(xpath, &n);
        return std::unique_ptr<XmlNodeWrapper>(n);
    };
    bool b = false;
    // The expected values alternate from the initial false, so a call that forgot to write b would
    // be noticed. Letter case does not matter, and 2 counts as true just as 0 counts as false.
    EXPECT_TRUE(child("t")->GetTextBool(b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(child("f")->GetTextBool(b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(child("two")->GetTextBool(b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(child("zero")->GetTextBool(b));
    EXPECT_FALSE(b);
    // A text that is neither a truth word nor a number is thrown as an int, not reported by a
    // false return.
    EXPECT_THROW(child("yes")->GetTextBool(b), int);
    std::int16_t s = 0;
    // 40000 is above 32767, the largest 16-bit signed value, so the call fails instead of wrapping
    // round.
    EXPECT_FALSE(child("big")->GetTextShort(s));
    char small[4];
    // Four bytes hold three characters and the terminator, so "abcdef" is cut to "abc", and that
    // still counts as success.
    EXPECT_TRUE(child("word")->GetTextInto(small, sizeof small));
    EXPECT_STREQ(small, "abc");
    std::uint32_t u = 0;
    EXPECT_TRUE(child("x")->GetAttrULong("a", u));
    EXPECT_EQ(u, 1u);
    // SetText on an element with children replaces them with the one text.
    std::unique_ptr<XmlNodeWrapper> x = child("x");
    EXPECT_TRUE(x->HasChildNodes());
    XmlNodeWrapper* y = nullptr;
    // Taken before SetText removes it from the tree, to see what becomes of a wrapper whose node
    // is taken out.
    ASSERT_TRUE(x->SelectSingleNode("y", &y));
    EXPECT_TRUE(x->SetText("only"));
    UtilString text;
    x->GetText(text);
    EXPECT_EQ(text, "only");
    XmlNodeListWrapper* children = nullptr;
    ASSERT_TRUE(x->GetChildNodes(&children));
    // The element began with three children: "one", y and "two".
    EXPECT_EQ(children->GetLength(), 1);
    delete children;
    // The child taken out stays readable while its wrapper lives.
    UtilString yName;
    y->GetName(yName);
    EXPECT_EQ(yName, "y");
    delete y;
    // Attributes: a map of an element only.
    XmlAttributeMapWrapper* map = nullptr;
    ASSERT_TRUE(x->GetAttributes(&map));
    EXPECT_EQ(map->GetCount(), 1);
    XmlNodeWrapper* a = nullptr;
    ASSERT_TRUE(map->GetItem(0, &a));
    int kind = 0;
    a->GetNodeType(kind);
    EXPECT_EQ(kind, kXmlAttributeNode);
    XmlAttributeMapWrapper* none = nullptr;
    // An attribute node has no attribute map of its own, so the call answers false.
    EXPECT_FALSE(a->GetAttributes(&none));
    delete a;
    delete map;
    delete root;
}

TEST_F(XmlLayerTest, NodesLiveOnWithTheirDocument) {
    std::unique_ptr<OVXmlDocument> doc = Read(OrvTestData("gmlbridge/wfs_features.xml"));
    ASSERT_TRUE(doc);
    doc->SetProperty("SelectionNamespaces", kWfsNamespaces);
    XmlNodeWrapper* root = nullptr;
    doc->GetDocumentElement(&root);
    XmlNodeWrapper* member = nullptr;
    ASSERT_TRUE(root->SelectSingleNode("gml:featureMember", &member));
    // A deleted wrapper leaves its node in the document.
    delete member;
    XmlNodeListWrapper* members = nullptr;
    ASSERT_TRUE(root->SelectNodes("gml:featureMember", &members));
    EXPECT_EQ(members->GetLength(), 3);
    XmlNodeWrapper* first = nullptr;
    ASSERT_TRUE(members->GetItem(0, &first));
    XmlNodeWrapper* copy = nullptr;
    // The deep copy is taken before the original is removed; the parcel found under it below shows
    // that its descendants came along.
    ASSERT_TRUE(first->Clone(&copy, true));
    XmlNodeWrapper* removed = nullptr;
    // The removed node is handed back in a wrapper of its own beside first, and both are deleted
    // at the end.
    ASSERT_TRUE(root->RemoveChild(first, &removed));
    ASSERT_TRUE(root->AppendChild(copy));
    XmlNodeListWrapper* children = nullptr;
    root->GetChildNodes(&children);
    // One child went and one came, so the count is unchanged, and the copy stands last at index 3.
    EXPECT_EQ(children->GetLength(), 4);
    XmlNodeWrapper* last = nullptr;
    ASSERT_TRUE(children->GetItem(3, &last));
    UtilString id;
    XmlNodeWrapper* parcel = nullptr;
    ASSERT_TRUE(last->SelectSingleNode("app:Parcel", &parcel));
    // The attribute is asked for by its qualified name, prefix included.
    EXPECT_TRUE(parcel->GetAttrString("gml:id", id));
    EXPECT_EQ(id, "p1");
    // The document's own wrapper may go first: the rest keep it alive.
    doc.reset();
    UtilString name;
    EXPECT_TRUE(removed->GetName(name));
    EXPECT_EQ(name, "gml:featureMember");
    // After doc.reset the remaining wrappers are what hold the document, and each is deleted once.
    for (XmlNodeWrapper* w : {root, first, copy, removed, last, parcel}) delete w;
    delete children;
    delete members;
}

TEST_F(XmlLayerTest, TheStreamingReaderCallsTheHandlers) {
    // Serves as both handlers and writes all events into one string, so their order is checked
    // along with their content. Square brackets mark the start and end of the document.
    struct Recorder : XmlSaxContentHandler, XmlSaxErrorHandler {
        std::string events;
        // Never matches while it is -1, because seen only counts upwards from 0.
        int stopAt = -1;
        int seen = 0;
        int StartDocument() override {
            events += "[";
            return 0;
        }
        int EndDocument() override {
            events += "]";
            return 0;
        }
        int StartElement(const char* uri, const char* local, const char* qualified,
                         const XmlSaxAttribute* attrs, int count) override {
            events += std::string("<") + qualified + "{" + uri + "}";
            for (int i = 0; i < count; ++i)
                events += std::string(" ") + attrs[i].qualifiedName + "=" +
                          std::string(attrs[i].value, attrs[i].valueLength);
            events += ">";
            (void)local;
            // The count goes up before the comparison, so stopAt 1 stops at the first element. 77
            // is simply a value to recognise when ParseURL returns it.
            return ++seen == stopAt ? 77 : 0;
        }
        int EndElement(const char*, const char*, const char* qualified) override {
            events += std::string("</") + qualified + ">";
            return 0;
        }
        int Characters(const char* text, std::size_t n) override {
            std::string t(text, n);
            // Pieces of pure whitespace are dropped; other text is appended, so it makes no
            // difference how the reader splits it.
            if (t.find_first_not_of(" \n\t") != std::string::npos) events += t;
            return 0;
        }
        int FatalError(int line, int, const char* message) override {
            events += "!" + std::to_string(line) + ":" + message;
            return 0;
        }
    } r;
    const std::string path =
        Write("stream.xml",
              "<?xml version='1.0'?>\n<a xmlns:p='urn:p'><p:b k='v&amp;w'>t&lt;<![CDATA[<c>]]></p:b></a>");
    std::unique_ptr<XmlSaxReaderWrapper> sax(CreateSaxReader(path.c_str()));
    sax->PutContentHandler(&r);
    sax->PutErrorHandler(&r);
    XmlSaxContentHandler* got = nullptr;
    sax->GetContentHandler(&got);
    EXPECT_EQ(got, &r);
    EXPECT_EQ(sax->ParseURL(path.c_str()), 0);
    // The namespace declaration on a is not reported as an attribute, and a has an empty address.
    // In b the attribute value arrives with its entity resolved, and "t", the escaped sign and the
    // CDATA text run together as "t<<c>".
    EXPECT_EQ(r.events, "[<a{}><p:b{urn:p} k=v&w>t<<c></p:b></a>]");
    // A handler's answer stops the reading and is the parse's answer.
    r.events.clear();
    r.stopAt = 1;
    // The first parse left seen at 2, so without this reset the count would go on to 3 and never
    // meet stopAt.
    r.seen = 0;
    EXPECT_EQ(sax->ParseURL(path.c_str()), 77);
    // After the stop neither further elements nor the end of the document are reported, hence no
    // closing bracket.
    EXPECT_EQ(r.events, "[<a{}>");
    // A document that is not well-formed reaches the error handler.
    r.events.clear();
    // With stopping switched off again, the non-zero answer below must come from the parser.
    r.stopAt = -1;
    const std::string bad = Write("stream-bad.xml", "<a>\n<b></a>");
    EXPECT_NE(sax->ParseURL(bad.c_str()), 0);
    // The mismatched closing tag stands on the second line, which is the line number the error
    // handler receives.
    EXPECT_TRUE(TextHas(r.events, "!2:")) << r.events;
    EXPECT_EQ(sax->ParseURL((folder_ + "/missing.xml").c_str()), kXmlSaxUnreadable);
    sax->PutContentHandler(nullptr);
    sax->PutErrorHandler(nullptr);
}

}  // namespace
