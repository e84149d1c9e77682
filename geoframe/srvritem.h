#pragma once
// The server item that stands for the whole embedded map: its extent and
// its picture for the container.
#include "platform/embed/embedframe.h"

class CGeoframeDoc;

class CGeoframeSrvrItem : public EmbedServerItem {
  public:
    explicit CGeoframeSrvrItem(CGeoframeDoc* doc);
    CGeoframeDoc* GetDocument() const;
    void Serialize(EmbedArchive& ar) override;
    bool OnDraw(EmbedDC& dc, EmbedSize& size) override;
    bool OnSetExtent(int aspect, EmbedSize size) override;
    bool OnGetExtent(int aspect, EmbedSize& size) override;
    void OnDoVerb(int verb) override;
    bool OnRenderPicture(bool forDevice) override;

  private:
    EmbedSize defaultSize_{10160, 7620};
    bool renderingForDevice_ = false;
};
