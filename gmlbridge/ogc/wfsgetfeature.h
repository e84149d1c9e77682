/*
 * Declares a SAX handler that receives parser events for a feature answer, and a small reader
 * class that is the exported way in. Create gives the reader, Open takes the answer file and the
 * coordinate system, and Read takes the type name, the columns, the row and the callback. The
 * handler's constructor takes a matching set of arguments. What must be remembered from one event
 * to the next lives in the handler's fields, because each event arrives as a separate call.
 */
#pragma once
// The reading of a GetFeature answer: a GML 2 feature collection read as a
// stream of events (never held whole), one row of typed values filled per
// feature and handed to the import callback, with the characters read as
// progress.
#include "gmlbridge/gml/gmlimportcb.h"
#include "gmlbridge/ogc/wfsnamespaces.h"
#include "platform/xml/xml.h"

// The declarations below use these types through pointers alone, so their full definitions are not
// needed here.
class GMLColumnInfoEx;
class GmlValue;
#include "gmlbridge/geometry/gmlcoords.h"
class CoordSys;
class CGmlObjectsMap;

class CWFSGetFeatureSaxHandler final : public XmlSaxContentHandler, public UtilHeapObject {
  public:
    CWFSGetFeatureSaxHandler(const char* source, const char* typeName, UtilVector<GMLColumnInfoEx*>* columns,
                             GmlValue** row, GmlImportCallback* sink, const CoordSys* system);
    ~CWFSGetFeatureSaxHandler() override;
    // Copying is barred because the handler holds raw pointers, which two copies would share.
    CWFSGetFeatureSaxHandler(const CWFSGetFeatureSaxHandler&) = delete;
    CWFSGetFeatureSaxHandler& operator=(const CWFSGetFeatureSaxHandler&) = delete;
    void Reset(int state, const char* typeName);

    int StartDocument() override;
    int StartElement(const char* uri, const char* localName, const char* qualifiedName,
                     const XmlSaxAttribute* attributes, int count) override;
    int EndElement(const char* uri, const char* localName, const char* qualifiedName) override;
    // A SAX parser may deliver the text of one element in several calls, so the text is complete
    // only when the element ends.
    int Characters(const char* text, std::size_t length) override;

    // Why the reading was stopped by the handler (empty when it was not).
    const UtilString& Failure() const { return failure_; }
    unsigned Rows() const { return rows_; }

  private:
    bool ColumnIndex(const UtilString& local, const UtilString& qualified, int* index) const;
    void StoreText(const UtilString& text);
    void ClearRow();
    bool CheckSrsName(const XmlSaxAttribute* attributes, int count);
    void ChooseKind(const UtilString& local);

    UtilVector<GMLColumnInfoEx*>* columns_;
    UtilString featureLocal_, featurePrefixed_, geometryLocal_, geometryFull_;
    int state_ = 1;
    GmlImportCallback* sink_;
    GmlValue** row_;
    UtilMap<UtilString, int> byLocal_, byPrefixed_;
    UtilMap<UtilString, GMLColumnInfoEx*> descriptions_;
    UtilString coordinates_;
    GmlCoordinatesText* codec_ = nullptr;
    const CoordSys* system_;
    GmlValue* current_ = nullptr;
    GMLColumnInfoEx* currentDescription_ = nullptr;
    bool kindChosen_ = false;
    bool innerRing_ = false;
    long long progress_ = 0;
    bool pending_ = true;
    UtilString lastStarted_, coordParent_;
    UtilString text_;
    CGmlObjectsMap* names_ = nullptr;
    UtilString failure_;
    UtilString checkedSrs_;
    unsigned rows_ = 0;
};

class WFSGetFeatureReader : public UtilHeapObject {
  public:
    GML_EXPORT static WFSGetFeatureReader* Create();
    GML_EXPORT static void Destroy(WFSGetFeatureReader* reader);
    virtual ~WFSGetFeatureReader();
    virtual bool Open(const char* answerFile, const CoordSys* system);
    virtual bool Read(const char* typeName, UtilVector<GMLColumnInfoEx*>* columns, OVKSAllType** row,
                      OVKSGMLImportCB* host);

  private:
    // With a private constructor, code outside the class gets a reader through Create and gives it
    // back through Destroy.
    WFSGetFeatureReader() = default;
    UtilString file_;
    bool opened_ = false;
    const CoordSys* system_ = nullptr;
};
