// The graduated symbol and bar chart themes: object theme layers of a map
// definition, whose theme element the first data source reference builds.
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

// ---- Graduated symbols ----

OVWGraduatedSymbolThemeImpl::OVWGraduatedSymbolThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList,
                                                         const char* name)
    : OvwObjectThemeWriter(doc) {
    // A constructor has no result to answer false with, so both failures leave it as exceptions.
    // The document is tested before BuildLayer, whose own failure reaches this point as OvwRun's
    // false.
    if (!doc_) throw kNoDocument;
    if (!OvwRun([&] { BuildLayer(layerList, name); })) throw kBuildFailed;
}

// Lays down the fixed skeleton of the theme and fills theme_ and baseSize_, on which the other
// operations of this class hang their elements. They test these members first, so a call made
// before the theme is built answers false.
void OVWGraduatedSymbolThemeImpl::BuildTheme() {
    MakeTheme("FeatureGraduatedSymbolTheme");
    OvwNode alignment = OvwAppendNew(doc_, theme_.get(), "Alignment");
    OvwAppendNewText(doc_, alignment.get(), "HorizontalAlignment", "center");
    OvwAppendNewText(doc_, alignment.get(), "VerticalAlignment", "center");
    if (!baseSize_) {
        OvwNode baseSize = OvwMake(doc_, "SymbolBaseSize");
        OvwAttr(baseSize.get(), "useScale", kOvwFalse);
        OvwAppend(theme_.get(), baseSize.get());
        // Kept only once the element hangs in the theme: if a step before this fails, the member
        // stays empty and AddSymbolElement and SetGraduation go on refusing.
        baseSize_ = std::move(baseSize);
    }
    OvwAppendNew(doc_, theme_.get(), "SymbolLayout");
}

// The common end of the three AddSymbol overloads. Each has styles_ write its kind of point style
// and passes the result here to be wrapped as the positive or negative symbol. Only the negative
// one is given a visible attribute.
bool OVWGraduatedSymbolThemeImpl::AddSymbolElement(bool positive, XmlNodeWrapper* pointStyle) {
    return OvwRun([&] {
        // The style was made before this call began, so it goes into an OvwNode before the state
        // check can end the operation.
        OvwNode point = OvwStyled(pointStyle);
        OvwCheck(static_cast<bool>(baseSize_), kOvwStepState);
        OvwNode symbol = OvwMake(doc_, positive ? "PositiveSymbol" : "NegativeSymbol");
        if (!positive) OvwAttr(symbol.get(), "visible", kOvwTrue);
        // The symbol is filled before it joins the base size, so a failure up to here leaves no
        // half-made symbol in the document.
        OvwAppend(symbol.get(), point.get());
        OvwAppend(baseSize_.get(), symbol.get());
    });
}

bool OVWGraduatedSymbolThemeImpl::AddSymbol(bool positive, const char* family, int character, int colour,
                                            double size, bool bold, bool border, bool halo, int haloColour,
                                            bool shadow, std::int16_t rotation) {
    return AddSymbolElement(positive, styles_->WriteFontSymbol(family, character, colour, size, bold, border,
                                                               halo, haloColour, shadow, rotation));
}

bool OVWGraduatedSymbolThemeImpl::AddSymbol(bool positive, const char* bitmapFile, int colour, double size,
                                            bool showBackground, bool applyColour, bool nativeSize) {
    return AddSymbolElement(positive, styles_->WriteBitmapSymbol(bitmapFile, colour, size, showBackground,
                                                                 applyColour, nativeSize));
}

bool OVWGraduatedSymbolThemeImpl::AddSymbol(bool positive, int character, int colour, double size) {
    return AddSymbolElement(positive, styles_->WriteCompatibleSymbol(character, colour, size));
}

bool OVWGraduatedSymbolThemeImpl::SetGraduation(int method) {
    return OvwRun([&] {
        // The graduation belongs inside the base size element, not directly under the theme, hence
        // the test of baseSize_ rather than theme_.
        OvwCheck(static_cast<bool>(baseSize_), kOvwStepState);
        OvwWriteGraduation(doc_, baseSize_.get(), "SymbolGraduation", method);
    });
}

bool OVWGraduatedSymbolThemeImpl::SetValueExpression(const char* text, bool isAttribute, bool hasNullValue,
                                                     double nullValue) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(theme_), kOvwStepState);
        OvwWriteValueExpression(doc_, theme_.get(), 1, text, isAttribute, hasNullValue, nullValue);
    });
}

bool OVWGraduatedSymbolThemeImpl::AddLegendRowOverride(int row, const char* text, bool visible) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(theme_), kOvwStepState);
        // The set is made on the first override and shared afterwards: calls for rows 0 and 1 both
        // write into one set. If writing the row then fails, the set stays in the theme and the
        // next call uses it again.
        if (!rowOverrides_) {
            OvwNode set = OvwMake(doc_, "SymbolLegendRowOverrideSet");
            OvwAppend(theme_.get(), set.get());
            rowOverrides_ = std::move(set);
        }
        OvwWriteSymbolRowOverride(doc_, rowOverrides_.get(), row, text, visible);
    });
}

// ---- Bar charts ----

namespace {

// A code outside 1 to 3 gives null, which SetBarLayout hands on to OvwWriteAlignment unchanged.
const char* BarHorizontalText(int horizontal) {
    return horizontal == 1 ? "right" : horizontal == 2 ? "left" : horizontal == 3 ? "center" : nullptr;
}

const char* BarVerticalText(int vertical) {
    return vertical == 1 ? "bottom" : vertical == 2 ? "top" : vertical == 3 ? "center" : nullptr;
}

// The horizontal code decides first, and the vertical one counts only for centred bars: 1 with 2
// gives 90, 3 with 2 gives 180, while 3 with 1 or 3 gives 0. Unknown horizontal codes also give 0.
double BarBaselineAngle(int horizontal, int vertical) {
    if (horizontal == 1) return 90;
    if (horizontal == 2) return -90;
    if (horizontal == 3 && vertical == 2) return 180;
    return 0;
}

// Side-by-side bars run right to left when drawn to the right, or centred
// and hung from the top or the middle; every other layout runs left to right.
const char* BarOrder(int horizontal, int vertical) {
    if (horizontal == 1) return "rightToLeft";
    // The middle shares the order of the top but not its angle: 3 with 3 is rightToLeft at 0
    // degrees, 3 with 2 is rightToLeft at 180.
    if (horizontal == 3 && (vertical == 2 || vertical == 3)) return "rightToLeft";
    return "leftToRight";
}

}  // namespace

OVWBarThemeImpl::OVWBarThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, int barCount,
                                 const char* name)
    : OvwObjectThemeWriter(doc), barCount_(barCount) {
    if (!doc_) throw kNoDocument;
    if (!OvwRun([&] { BuildLayer(layerList, name); })) throw kBuildFailed;
}

// Builds the containers once and keeps a handle to each, so that later operations need no search.
void OVWBarThemeImpl::BuildTheme() {
    MakeTheme("FeatureBarTheme");
    alignment_ = OvwAppendNew(doc_, theme_.get(), "Alignment");
    if (!baseSize_) {
        OvwNode baseSize = OvwMake(doc_, "BarBaseSize");
        OvwAttrNumber(baseSize.get(), "useScale", 1);
        OvwAppend(theme_.get(), baseSize.get());
        baseSize_ = std::move(baseSize);
    }
    layout_ = OvwAppendNew(doc_, theme_.get(), "BarLayout");
    frame_ = OvwAppendNew(doc_, theme_.get(), "BarFrame");
    // Left empty here; SetFramePen and SetFrameFill each add their part to this one area style.
    frameArea_ = OvwAppendNew(doc_, frame_.get(), "AreaStyle");
    definitions_ = OvwAppendNew(doc_, theme_.get(), "BarDefinitionList");
    // All definitions are made in advance, so bars can be filled in any order. A count of zero or
    // less makes none, and Bar then refuses every index.
    for (std::int32_t i = 0; i < barCount_; ++i) OvwAppendNew(doc_, definitions_.get(), "BarDefinition");
}

// Finds a definition by its position in the list, which matches the bar number because BuildTheme
// puts only BarDefinition elements there. With three bars, 0 to 2 pass. A failed check ends the
// caller's operation, so call this only inside OvwRun.
OvwNode OVWBarThemeImpl::Bar(int bar) {
    OvwCheck(definitions_ && bar >= 0 && bar < barCount_, kOvwStepState);
    return OvwChildAt(definitions_.get(), bar);
}

bool OVWBarThemeImpl::SetGraduation(int method) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(baseSize_), kOvwStepState);
        OvwWriteGraduation(doc_, baseSize_.get(), "BarGraduation", method);
    });
}

bool OVWBarThemeImpl::SetBarSize(double height, double width, std::int16_t unit) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(baseSize_), kOvwStepState);
        // Height goes in first and stays if Width fails. A unit that is no length does not end in
        // false: its eCodespaceError passes through to the client.
        OvwWriteLength(doc_, baseSize_.get(), "Height", height, unit);
        OvwWriteLength(doc_, baseSize_.get(), "Width", width, unit);
    });
}

// Writes in three separate runs, of which only the alignment decides the answer. True therefore
// does not prove that the angle and the bars element were written.
bool OVWBarThemeImpl::SetBarLayout(bool stacked, bool graduatedSize, bool independentSize, int horizontal,
                                   int vertical) {
    const bool aligned = OvwRun([&] {
        OvwCheck(alignment_ && layout_, kOvwStepState);
        OvwWriteAlignment(doc_, alignment_.get(), BarHorizontalText(horizontal), BarVerticalText(vertical));
    });
    if (!aligned) return false;
    // What follows the alignment is written as far as it goes.
    OvwRun([&] {
        OvwNode angle = OvwMake(doc_, "BarBaselineAngle");
        OvwAttr(angle.get(), kOvwUom, "degrees");
        OvwNumberText(angle.get(), BarBaselineAngle(horizontal, vertical));
        OvwAppend(layout_.get(), angle.get());
    });
    OvwRun([&] {
        // Each layout uses one of the two size flags and ignores the other: graduatedSize counts
        // only for stacked bars, independentSize only for side-by-side ones.
        if (stacked) {
            OvwNode bars = OvwMake(doc_, "StackedBars");
            OvwAttrNumber(bars.get(), "graduatedSize", graduatedSize ? 1 : 0);
            OvwAppend(layout_.get(), bars.get());
        } else {
            OvwNode bars = OvwMake(doc_, "SideBySideBars");
            OvwAttrNumber(bars.get(), "independentSize", independentSize ? 1 : 0);
            OvwAttr(bars.get(), "order", BarOrder(horizontal, vertical));
            OvwAppend(layout_.get(), bars.get());
        }
    });
    return true;
}

bool OVWBarThemeImpl::SetFramePen(double width, int penPattern, int colour, bool widthInPixels) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(frameArea_), kOvwStepState);
        OvwAppendStyled(frameArea_.get(), styles_->WriteLineStyle(width, penPattern, colour, widthInPixels));
    });
}

bool OVWBarThemeImpl::SetFrameFill(bool visible, int brushPattern, int foreground, int background,
                                   bool transparent) {
    return OvwRun([&] {
        // Both elements are needed: visibility is an attribute of the frame, the fill a part of
        // its area style. The fill is written even when visible is false.
        OvwCheck(frame_ && frameArea_, kOvwStepState);
        OvwAttrNumber(frame_.get(), "visible", visible ? 1 : 0);
        OvwAppendStyled(frameArea_.get(),
                        styles_->WriteInterior(brushPattern, foreground, background, transparent));
    });
}

bool OVWBarThemeImpl::SetBarExpression(int bar, const char* text, bool isAttribute, bool hasNullValue,
                                       double nullValue) {
    return OvwRun([&] {
        // Fetched first, so a wrong index or an unbuilt theme ends the operation before anything
        // is written.
        OvwNode definition = Bar(bar);
        OvwWriteValueExpression(doc_, definition.get(), 1, text, isAttribute, hasNullValue, nullValue);
    });
}

bool OVWBarThemeImpl::SetBarStyle(int bar, int brushPattern, int foreground, int background,
                                  bool transparent) {
    return OvwRun([&] {
        OvwNode definition = Bar(bar);
        OvwNode area = OvwMake(doc_, "AreaStyle");
        OvwAppendStyled(area.get(),
                        styles_->WriteInterior(brushPattern, foreground, background, transparent));
        // Joined to the bar only after the interior is in it, so a failed fill leaves the
        // definition untouched.
        OvwAppend(definition.get(), area.get());
    });
}

// The override sits in the bar's own definition, so it needs neither a row number nor a shared set
// as the graduated symbol theme does.
bool OVWBarThemeImpl::AddBarLegendRowOverride(int bar, const char* text, bool visible) {
    return OvwRun([&] {
        OvwNode definition = Bar(bar);
        OvwWriteLegendRowOverride(doc_, definition.get(), text, visible);
    });
}
