#pragma once
// The layer tree of a WMS capabilities document: layers with their styles,
// spatial reference systems and boxes (inherited from their ancestors), and
// the ordered sets of reference systems that a layer, or every layer of a map
// definition, offers.
#include "gmlbridge/ogc/ogcrequest.h"

class WMSStyleImpl final : public WMSStyle, public UtilHeapObject {
  public:
    WMSStyleImpl(const char* name, const char* title) : name_(name ? name : ""), title_(title ? title : "") {}
    const char* GetName() override { return name_.c_str(); }
    const char* GetTitle() override { return title_.c_str(); }

  private:
    UtilString name_;
    UtilString title_;
};

// One identifier "authority:code".
class WMSSRSEntry final : public WMSSRSImpl, public UtilHeapObject {
  public:
    enum eCreateError { kNoColon = 0 };
    // Throws eCreateError for a null text or one without a colon.
    explicit WMSSRSEntry(const char* text);
    const char* GetAuthority() override { return authority_.c_str(); }
    const char* GetCode() override { return code_.c_str(); }
    bool GetCodeNumber(unsigned* out) override;
    const char* GetText() override { return text_.c_str(); }

  private:
    UtilString text_;
    UtilString authority_;
    UtilString code_;
};

class WMSLayerImpl final : public WMSLayer, public UtilHeapObject {
  public:
    // A layer below parent (null: a top layer), with the parent's styles copied.
    WMSLayerImpl(WMSLayerImpl* parent, const char* title);
    ~WMSLayerImpl() override;
    WMSLayerImpl(const WMSLayerImpl&) = delete;
    WMSLayerImpl& operator=(const WMSLayerImpl&) = delete;

    unsigned GetLayerCount() override { return static_cast<unsigned>(children_.size()); }
    unsigned CountLayers(bool onlyRequestable) override;
    bool FindLayer(WMSLayer** out, const char* name) override;
    bool GetLayer(WMSLayer** out, unsigned index) override;
    bool IsRequestable() override;
    bool IsQueryable() override { return queryable_; }
    const char* GetTitle() override { return title_.c_str(); }
    const char* GetName() override { return name_.c_str(); }
    const char* GetAbstract() override { return abstract_.c_str(); }
    unsigned GetStyleCount() override { return static_cast<unsigned>(styles_.size()); }
    bool FindStyle(WMSStyle** out, const char* name) override;
    bool GetStyle(WMSStyle** out, unsigned index) override;
    bool FindStyleIndex(int* index, const char* name) override;
    int GetSelectedStyle() override { return selectedStyle_; }
    void SetSelectedStyle(unsigned index) override;
    unsigned GetSRSCount() override { return static_cast<unsigned>(srs_.size()); }
    bool GetSRS(WMSSRSImpl** out, unsigned index) override;
    bool CreateSRSEnumerator(WMSSRSEnumerator** out, bool inherited) override;
    bool GetLatLonBoundingBox(DRect* out) override;
    bool GetBoundingBox(const char* srs, DRect* out) override;
    bool GetNoSubsets() override { return noSubsets_; }
    bool GetFixedWidth() override { return fixedWidth_; }
    bool GetFixedHeight() override { return fixedHeight_; }
    bool HasLatLonBoundingBox() override;
    void SetQueryable(bool on) override { queryable_ = on; }
    void SetNoSubsets(bool on) override { noSubsets_ = on; }
    void SetFixedWidth(bool on) override { fixedWidth_ = on; }
    void SetFixedHeight(bool on) override { fixedHeight_ = on; }
    const char* SetTitle(const char* text) override;
    const char* SetName(const char* text) override;
    const char* SetAbstract(const char* text) override;
    const char* AddSRS(const char* text) override;
    const char* AddStyle(const char* name, const char* title) override;
    bool SetLatLonBoundingBox(const DRect* box) override;
    bool SetBoundingBox(const char* srs, const DRect* box) override;

    // The reader's append of a child read below this layer.
    bool AppendChild(WMSLayerImpl* child);
    WMSLayerImpl* Parent() const { return parent_; }
    const UtilVector<WMSSRSEntry*>& OwnSRS() const { return srs_; }
    UtilVector<WMSLayerImpl*>& Children() { return children_; }

  private:
    WMSLayerImpl* parent_;
    bool queryable_ = false;
    bool noSubsets_ = false;
    bool fixedWidth_ = false;
    bool fixedHeight_ = false;
    UtilString title_;
    UtilString name_;
    UtilString abstract_;
    UtilVector<WMSStyleImpl*> styles_;
    UtilVector<WMSSRSEntry*> srs_;
    DRect* geographic_ = nullptr;
    UtilMap<UtilString, DRect> boxes_;
    UtilVector<WMSLayerImpl*> children_;
    int selectedStyle_ = 0;
};

// The search and count of a list of layers, the document's and every layer's.
bool WMSFindLayerIn(UtilVector<WMSLayerImpl*>& layers, WMSLayer** out, const char* name);
unsigned WMSCountLayersIn(UtilVector<WMSLayerImpl*>& layers, bool onlyRequestable);

class WMSSRSEnumeratorImpl final : public WMSSRSEnumerator, public UtilHeapObject {
  public:
    enum eCreateError { kNoSet = 0 };
    WMSSRSEnumeratorImpl() = default;
    void Release() override { delete this; }
    bool Reset() override;
    bool Next(WMSSRSImpl** out) override;
    bool Contains(const char* text) override;

    // Enters an entry unless its text is present (the first one wins).
    void Enter(WMSSRSEntry* entry);
    // Keeps only the texts the other set holds.
    void KeepCommon(WMSSRSEnumerator* other);
    // The own systems of a layer, and with inherited those of its ancestors.
    void EnterLayer(WMSLayerImpl* layer, bool inherited);

  private:
    UtilMap<UtilString, WMSSRSImpl*> set_;
    UtilMap<UtilString, WMSSRSImpl*>::iterator position_{};
    bool positioned_ = false;
};
