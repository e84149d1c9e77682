// The pie chart theme: an object theme layer with one wedge definition per
// expression, its base size, diameter, layout and the wedges' styles.
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

namespace {

// Writes a pie theme in two phases. Construction lays down the fixed skeleton of alignment, base
// size, layout and one empty definition per wedge, and keeps holders on those elements. The
// setters then fill the skeleton through the holders, each inside OvwRun, so a failed step comes
// back as false. They append and do not look for an earlier value, so a repeated call adds a
// second element.
const char* PieHorizontalText(int horizontal) {
    return horizontal == 1 ? "right" : horizontal == 2 ? "left" : horizontal == 3 ? "center" : nullptr;
}

const char* PieVerticalText(int vertical) {
    return vertical == 1 ? "bottom" : vertical == 2 ? "top" : vertical == 3 ? "center" : nullptr;
}

}  // namespace

OVWPieThemeImpl::OVWPieThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, int wedgeCount,
                                 const char* name)
    : OvwObjectThemeWriter(doc), wedgeCount_(wedgeCount) {
    if (!doc_) throw kNoDocument;
    // A constructor has no result to return, so a failed step becomes kBuildFailed here;
    // wedgeCount_ is already set by then, as BuildTheme needs it for its loop.
    if (!OvwRun([&] { BuildLayer(layerList, name); })) throw kBuildFailed;
}

// For right and left the vertical position plays no part: right and clockwise gives -90, left and
// clockwise gives 90. Only a centred pie looks at it: top and clockwise gives 0, bottom and
// clockwise 180. Unknown positions give 0.
double OVWPieThemeImpl::HalfPieStartAngle(int horizontal, int vertical, bool clockwise) {
    switch (horizontal) {
        case 1:
            return clockwise ? -90 : 90;
        case 2:
            return clockwise ? 90 : -90;
        case 3:
            if (vertical == 1 || vertical == 3) return clockwise ? 180 : 0;
            if (vertical == 2) return clockwise ? 0 : 180;
            return 0;
        default:
            return 0;
    }
}

void OVWPieThemeImpl::BuildTheme() {
    MakeTheme("FeaturePieTheme");
    alignment_ = OvwAppendNew(doc_, theme_.get(), "Alignment");
    OvwNode baseSize = OvwMake(doc_, "PieBaseSize");
    OvwAttrNumber(baseSize.get(), "useScale", 1);
    OvwAppend(theme_.get(), baseSize.get());
    // The member takes the holder only once the element is in the theme, so a set baseSize_ means
    // an attached element.
    baseSize_ = std::move(baseSize);
    layout_ = OvwAppendNew(doc_, theme_.get(), "PieLayout");
    definitions_ = OvwAppendNew(doc_, theme_.get(), "WedgeDefinitionList");
    // Each returned holder dies at once and frees its wrapper; the elements stay in the list,
    // where Wedge finds them again by position.
    for (std::int32_t i = 0; i < wedgeCount_; ++i) OvwAppendNew(doc_, definitions_.get(), "WedgeDefinition");
}

OvwNode OVWPieThemeImpl::Wedge(int wedge) {
    // Valid wedges run from 0 to wedgeCount_ - 1; with a count of 3, wedge 3 is refused before the
    // list is read.
    OvwCheck(definitions_ && wedge >= 0 && wedge < wedgeCount_, kOvwStepState);
    return OvwChildAt(definitions_.get(), wedge);
}

bool OVWPieThemeImpl::SetGraduation(int method) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(baseSize_), kOvwStepState);
        OvwWriteGraduation(doc_, baseSize_.get(), "PieGraduation", method);
    });
}

bool OVWPieThemeImpl::SetDiameter(double diameter, std::int16_t unit) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(baseSize_), kOvwStepState);
        OvwWriteLength(doc_, baseSize_.get(), "Diameter", diameter, unit);
    });
}

bool OVWPieThemeImpl::SetPieLayout(bool graduatedSize, bool halfPie, bool clockwise, double startAngle,
                                   int horizontal, int vertical) {
    return OvwRun([&] {
        OvwCheck(alignment_ && layout_, kOvwStepState);
        OvwAttrNumber(layout_.get(), "graduatedSize", graduatedSize ? 1 : 0);
        OvwWriteAlignment(doc_, alignment_.get(), PieHorizontalText(horizontal), PieVerticalText(vertical));
        // A half pie's start follows from its alignment and direction.
        OvwNode angle = OvwMake(doc_, "PieStartAngle");
        // For a half pie the caller's startAngle is ignored: right and counterclockwise writes 90
        // whatever was passed.
        OvwNumberText(angle.get(), halfPie ? HalfPieStartAngle(horizontal, vertical, clockwise) : startAngle);
        OvwAttr(angle.get(), kOvwUom, "degrees");
        OvwAppend(layout_.get(), angle.get());
        OvwAppendNewText(doc_, layout_.get(), "PieDirection", clockwise ? "clockwise" : "counterClockwise");
        OvwAppendNewText(doc_, layout_.get(), "PieArea", halfPie ? "half" : "full");
    });
}

bool OVWPieThemeImpl::SetWedgeExpression(int wedge, const char* expression, bool isColumn, bool hasNullValue,
                                         double nullValue) {
    return OvwRun([&] {
        OvwNode definition = Wedge(wedge);
        // The fixed type 1 makes this a numeric expression, so a null value goes out as a
        // nullValue attribute.
        OvwWriteValueExpression(doc_, definition.get(), 1, expression, isColumn, hasNullValue, nullValue);
    });
}

bool OVWPieThemeImpl::SetWedgeStyle(int wedge, int brushPattern, int foreground, int background,
                                    bool transparent, double borderWidth, int borderPattern, int borderColour,
                                    bool borderInPixels) {
    return OvwRun([&] {
        OvwNode definition = Wedge(wedge);
        OvwNode area = OvwMake(doc_, "AreaStyle");
        OvwAppendStyled(area.get(),
                        styles_->WriteLineStyle(borderWidth, borderPattern, borderColour, borderInPixels));
        OvwAppendStyled(area.get(),
                        styles_->WriteInterior(brushPattern, foreground, background, transparent));
        // Attached last, so a style that fails leaves no half-filled AreaStyle in the wedge.
        OvwAppend(definition.get(), area.get());
    });
}

bool OVWPieThemeImpl::AddWedgeLegendRowOverride(int wedge, const char* text, bool visible) {
    return OvwRun([&] {
        OvwNode definition = Wedge(wedge);
        OvwWriteLegendRowOverride(doc_, definition.get(), text, visible);
    });
}
