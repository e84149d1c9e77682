// A theme legend of a map legend: its properties, title, subtitle, row
// style, frame style and place, and the theme it shows named by its key.
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

// Appends the legend element to the list at once; the map definition passes the element name that
// sets the kind of legend. The list pointer is not kept, so later calls need only the legend
// element, the style writer and the document, which must outlive this object. Titles, row style,
// frame style and location are appended as they are set, so the order of the calls is their order
// in the document.
OVWThemeLegendImpl::OVWThemeLegendImpl(OVWDocumentImpl* doc, XmlNodeWrapper* legendList,
                                       const char* elementName)
    : doc_(doc) {
    if (!doc_) throw kNoDocument;
    if (!OvwRun([&] {
            legend_ = OvwAppendNew(doc_, legendList, elementName);
            styles_ = OvwMakeStyleWriter(doc_);
        }))
        throw kBuildFailed;
}

// The legend object ends here, so it must have been created with new and may not be used after
// this call.
void OVWThemeLegendImpl::Release() {
    delete this;
}

// These settings are attributes of the legend element itself, so this may run before or after the
// titles and styles. The result is true in every case and tells the caller nothing about the
// writes.
bool OVWThemeLegendImpl::SetProperties(int themeKey, bool visible, bool showFrame, bool ascending,
                                       bool currencyFormat) {
    // The results of these settings are not looked at.
    OvwRun([&] {
        XmlNodeWrapper* legend = legend_.get();
        legend->SetAttrDouble("visible", visible ? 1 : 0);
        legend->SetAttrDouble("compact", 0);
        legend->SetAttrDouble("showFrame", showFrame ? 1 : 0);
        // The legend points to its theme by id. The id is looked up for the key now and stored as
        // text, so an id given to the key later is not picked up.
        legend->SetAttr(kOvwRef, doc_->IdForKey(themeKey).c_str());
        legend->SetAttr("rowOrder", ascending ? "ascending" : "descending");
        legend->SetAttrDouble("currencyFormat", currencyFormat ? 1 : 0);
    });
    return true;
}

bool OVWThemeLegendImpl::SetCounts(bool showCount, bool showZeroCountRow) {
    legend_->SetAttrDouble("showCount", showCount ? 1 : 0);
    legend_->SetAttrDouble("showZeroCountRow", showZeroCountRow ? 1 : 0);
    return true;
}

// Shared by title and subtitle. The font style was made by the caller, and a handle takes it
// before anything else happens, so it is held whether or not the run gets through.
bool OVWThemeLegendImpl::WriteTitle(const char* elementName, const char* text, XmlNodeWrapper* fontStyle) {
    OvwNode font(fontStyle);
    return OvwRun([&] {
        OvwNode title = OvwMake(doc_, elementName);
        OvwNode line = OvwMake(doc_, "Text");
        OvwText(line.get(), text);
        // A null style means the writer gave none. It is checked before the first append, so the
        // legend does not receive a title without a font.
        OvwCheck(static_cast<bool>(font), kOvwStepStyle);
        OvwAppend(title.get(), line.get());
        // The font follows the text inside the title, and the title enters the legend only when
        // both are in place.
        OvwAppend(title.get(), font.get());
        OvwAppend(legend_.get(), title.get());
    });
}

bool OVWThemeLegendImpl::SetTitle(const char* text, const char* family, double size, int foreground,
                                  int background, bool italic, bool bold, bool box, bool halo,
                                  bool allCapitals, bool underline, bool strikeout, bool shadow,
                                  bool expanded) {
    return WriteTitle("LegendTitle", text,
                      styles_->WriteFontStyle(family, size, foreground, background, italic, bold, box, halo,
                                              allCapitals, underline, strikeout, shadow, expanded));
}

// Differs from SetTitle in the element name alone. Both append, so a second call adds another
// element instead of replacing the first.
bool OVWThemeLegendImpl::SetSubTitle(const char* text, const char* family, double size, int foreground,
                                     int background, bool italic, bool bold, bool box, bool halo,
                                     bool allCapitals, bool underline, bool strikeout, bool shadow,
                                     bool expanded) {
    return WriteTitle("LegendSubTitle", text,
                      styles_->WriteFontStyle(family, size, foreground, background, italic, bold, box, halo,
                                              allCapitals, underline, strikeout, shadow, expanded));
}

// The row style carries a font but no text of its own, so it does not go through WriteTitle.
bool OVWThemeLegendImpl::SetRowStyle(const char* family, double size, int foreground, int background,
                                     bool italic, bool bold, bool box, bool halo, bool allCapitals,
                                     bool underline, bool strikeout, bool shadow, bool expanded) {
    return OvwRun([&] {
        OvwNode rowStyle = OvwMake(doc_, "LegendRowStyle");
        OvwAppendStyled(rowStyle.get(),
                        styles_->WriteFontStyle(family, size, foreground, background, italic, bold, box, halo,
                                                allCapitals, underline, strikeout, shadow, expanded));
        OvwAppend(legend_.get(), rowStyle.get());
    });
}

// Border line and interior are tried separately. If only the interior is missing, the area holds
// just the line; if both are missing, an empty AreaStyle still goes into the frame style. Where
// both exist, the line comes first.
bool OVWThemeLegendImpl::SetFrameStyle(int brushPattern, int foreground, int background, bool transparent,
                                       double width, int penPattern, int penColour, bool widthInPixels) {
    return OvwRun([&] {
        OvwNode frameStyle = OvwMake(doc_, "LegendFrameStyle");
        OvwNode area = OvwMake(doc_, "AreaStyle");
        // A style the writer cannot give is left out; the frame still goes in.
        OvwNode line(styles_->WriteLineStyle(width, penPattern, penColour, widthInPixels));
        if (line) area->AppendChild(line.get());
        OvwNode interior(styles_->WriteInterior(brushPattern, foreground, background, transparent));
        if (interior) area->AppendChild(interior.get());
        frameStyle->AppendChild(area.get());
        legend_->AppendChild(frameStyle.get());
    });
}

// The offset is in pixels, with x before y, and may have fractions, unlike the whole-number
// offsets of a label layout. The location is built from the inside out and joins the legend last.
bool OVWThemeLegendImpl::SetFrameLocation(double x, double y) {
    return OvwRun([&] {
        OvwNode location = OvwMake(doc_, "LegendFrameLocation");
        OvwNode offset = OvwMake(doc_, "Offset");
        OvwAttr(offset.get(), kOvwUom, doc_->Codespace()->PixelUnit());
        OvwNode xOffset = OvwMake(doc_, "XOffset");
        OvwNumberText(xOffset.get(), x);
        OvwNode yOffset = OvwMake(doc_, "YOffset");
        OvwNumberText(yOffset.get(), y);
        OvwAppend(offset.get(), xOffset.get());
        OvwAppend(offset.get(), yOffset.get());
        OvwAppend(location.get(), offset.get());
        OvwAppend(legend_.get(), location.get());
    });
}
