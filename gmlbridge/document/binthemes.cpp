// The individual value and range themes: feature style modifier themes
// whose bins each hold a value or a range and the styles it is drawn with,
// and the range theme's base style and classification settings.
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

// ---- Bins ----

bool OvwThemeBins::AddLegendRowOverride(OVWDocumentImpl* doc, int bin, const char* text, bool visible) {
    // The bin argument is a position among the children of the bin set, not a value or a range, so
    // the bin must already have been added when its legend row is overridden.
    return OvwRun([&] {
        // The all-others style counts among the bins where it was added.
        OvwNode target = OvwChildAt(binSet_.get(), bin);
        OvwWriteLegendRowOverride(doc, target.get(), text, visible);
    });
}

namespace {

// The element of a typed value of an individual value bin.
const char* BinValueElement(ThemeValueType valueType) {
    // Codes other than 0, 2 and 3 all count as numeric. This agrees with SetValueExpression, which
    // writes a type outside 0 to 3 as 1: with type 7 the expression is written as type 1 and the
    // bins hold NumericValue.
    switch (valueType) {
        case 0:
            return "StringValue";
        case 2:
            return "DateValue";
        case 3:
            return "BooleanValue";
        default:
            return "NumericValue";
    }
}

const char* RangeSpreadText(int method) {
    // Method codes start at 1 while the table starts at 0: method 3 reads kMethods[2],
    // "naturalBreak". Codes 0 and 6 give null, which the caller has to test. A name added here
    // needs the upper bound below raised with it.
    static const char* const kMethods[] = {"equalCount", "equalSize", "naturalBreak", "standardDeviation",
                                           "quantile"};
    return method >= 1 && method <= 5 ? kMethods[method - 1] : nullptr;
}

const char* StyleSpreadText(int kind) {
    // These codes start at 0, unlike the range spread methods; a code outside 0 to 2 gives null.
    return kind == 0 ? "none" : kind == 1 ? "color" : kind == 2 ? "size" : nullptr;
}

}  // namespace

// ---- Individual values ----

OVWUniqueValueThemeImpl::OVWUniqueValueThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* themeList,
                                                 const char* name)
    : OvwBinnedThemeWriter(doc, "IndividualValueBinSet", "IndividualValueBin") {
    // The document is tested before BuildTheme needs it. Both failures leave by exception, so a
    // constructed theme has its element built.
    if (!doc_) throw kNoDocument;
    if (!OvwRun([&] { BuildTheme(themeList, "FeatureStyleIndividualValueTheme", name); })) throw kBuildFailed;
}

bool OVWUniqueValueThemeImpl::SetValueExpression(const char* name, const char* expression,
                                                 ThemeValueType valueType, bool isColumn, bool hasNullValue,
                                                 double nullValue) {
    return OvwRun([&] {
        OvwNode container = WriteExpressionContainer(name, expression, "IndividualValueExpression");
        // The bins take their value element from the type even when this fails later.
        valueType_ = valueType;
        // The type is clamped for the expression only; valueType_ keeps the code as passed, and
        // BinValueElement maps an unknown one to the numeric element as well.
        OvwWriteValueExpression(doc_, container.get(), valueType >= 0 && valueType <= 3 ? valueType : 1,
                                expression, isColumn, hasNullValue, nullValue);
    });
}

bool OVWUniqueValueThemeImpl::SetBaseStyle(int stylePart) {
    return OvwRun([&] {
        OvwNode base = OvwMake(doc_, "IndividualValueBaseStyle");
        const char* part = OvwStylePartText(stylePart);
        // The check stands before the append, so an unknown style part leaves the theme without a
        // new base style element.
        OvwCheck(part != nullptr, kOvwStepAttribute);
        OvwAttr(base.get(), "applyStylePart", part);
        OvwAppend(theme_.get(), base.get());
    });
}

bool OVWUniqueValueThemeImpl::AddBin(const char* value, bool allOthers) {
    return OvwRun([&] {
        // The value element is chosen from valueType_ at the moment the bin is added.
        // SetValueExpression therefore has to run before the first bin, or the bin is written for
        // whatever type was held until then.
        bins_.Add(doc_, theme_.get(), allOthers, [&](XmlNodeWrapper* bin) {
            OvwAppendNewText(doc_, bin, BinValueElement(valueType_), value);
        });
    });
}

// ---- Ranges ----

OVWRangesThemeImpl::OVWRangesThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* themeList, const char* name)
    : OvwBinnedThemeWriter(doc, "RangeThemeBinSet", "RangeThemeBin") {
    if (!doc_) throw kNoDocument;
    if (!OvwRun([&] {
            BuildTheme(themeList, "FeatureStyleRangeTheme", name);
            // The classification settings enter the theme when their spread is set.
            valueConstraints_ = OvwMake(doc_, "RangeThemeBinValueConstraints");
            // Both elements are kept as members and filled while still detached. A setting written
            // to one of them shows in the theme only once SetRangeSpread or SetStyleSpread has
            // appended that element.
            styleConstraints_ = OvwMake(doc_, "RangeThemeBinStyleConstraints");
        }))
        throw kBuildFailed;
}

bool OVWRangesThemeImpl::SetValueExpression(const char* name, const char* expression,
                                            ThemeValueType valueType, bool isColumn, bool hasNullValue,
                                            double nullValue) {
    return OvwRun([&] {
        OvwNode container = WriteExpressionContainer(name, expression, "RangeValueExpression");
        // The type is stored before it is checked, so a rejected one is kept too. With type 0 this
        // call fails, and AddBin then fails on its own check of valueType_.
        valueType_ = valueType;
        // Ranges are of numbers or dates.
        OvwCheck(valueType == 1 || valueType == 2, kOvwStepState);
        OvwWriteValueExpression(doc_, container.get(), valueType, expression, isColumn, hasNullValue,
                                nullValue);
    });
}

bool OVWRangesThemeImpl::SetBaseStyle(int stylePart) {
    return OvwRun([&] {
        // The element stays in baseStyle_ because the SetBase methods below put their line, area
        // or symbol into it; this method has to run before them.
        baseStyle_ = OvwMake(doc_, "RangeThemeBaseStyle");
        const char* part = OvwStylePartText(stylePart);
        OvwCheck(part != nullptr, kOvwStepAttribute);
        OvwAttr(baseStyle_.get(), "applyStylePart", part);
        OvwAppend(theme_.get(), baseStyle_.get());
    });
}

// Shared path of the SetBase methods: build makes the styled element and the result goes into
// baseStyle_. A builder reports failure by returning null, as SetBaseArea does.
template <class Build>
bool OVWRangesThemeImpl::PutBase(Build&& build) {
    return OvwPutStyled(baseStyle_.get(), build);
}

bool OVWRangesThemeImpl::SetBaseLineStyle(double width, int penPattern, int colour, bool widthInPixels) {
    return PutBase([&] { return styles_->WriteLineStyle(width, penPattern, colour, widthInPixels); });
}

bool OVWRangesThemeImpl::SetBaseArea(int brushPattern, int foreground, int background, bool transparent) {
    return PutBase([&]() -> XmlNodeWrapper* {
        OvwNode area;
        // The area is declared outside this inner run so that it outlives it. Border and interior
        // are both added before the area is handed on, the border first.
        const bool built = OvwRun([&] {
            area = OvwMake(doc_, "AreaStyle");
            // A fixed border: one black pixel, solid.
            OvwAppendStyled(area.get(), styles_->WriteLineStyle(1, 2, 0, true));
            OvwAppendStyled(area.get(),
                            styles_->WriteInterior(brushPattern, foreground, background, transparent));
        });
        // Take passes the finished area to the caller; without it the local wrapper would still
        // hold the element on return. After a failure the partial area is not passed on.
        return built ? area.Take() : nullptr;
    });
}

bool OVWRangesThemeImpl::SetBaseFontSymbol(const char* family, int character, int colour, double size,
                                           bool bold, bool border, bool halo, int haloColour, bool shadow,
                                           std::int16_t rotation) {
    return PutBase([&] {
        return styles_->WriteFontSymbol(family, character, colour, size, bold, border, halo, haloColour,
                                        shadow, rotation);
    });
}

bool OVWRangesThemeImpl::SetBaseBitmapSymbol(const char* bitmapFile, int colour, double size,
                                             bool showBackground, bool applyColour, bool nativeSize) {
    return PutBase([&] {
        return styles_->WriteBitmapSymbol(bitmapFile, colour, size, showBackground, applyColour, nativeSize);
    });
}

bool OVWRangesThemeImpl::SetBaseCompatibleSymbol(int character, int colour, double size) {
    return PutBase([&] { return styles_->WriteCompatibleSymbol(character, colour, size); });
}

bool OVWRangesThemeImpl::AddBin(const char* low, const char* high, bool allOthers) {
    return OvwRun([&] {
        bins_.Add(doc_, theme_.get(), allOthers, [&](XmlNodeWrapper* bin) {
            OvwCheck(valueType_ == 1 || valueType_ == 2, kOvwStepState);
            // The two bounds become one text with a blank between them: "10" and "20" give "10
            // 20". A null bound counts as empty text but the blank stays, so null and "20" give "
            // 20".
            const UtilString range = UtilString(low ? low : "") + " " + (high ? high : "");
            OvwAppendNewText(doc_, bin, valueType_ == 2 ? "DateRange" : "NumericRange", range.c_str());
        });
    });
}

bool OVWRangesThemeImpl::SetRangeSpread(int method, double roundTo, bool allowEmptyRanges) {
    return OvwRun([&] {
        const char* text = RangeSpreadText(method);
        // The method is checked before anything is appended, so an unknown code leaves the
        // constraints as they were.
        OvwCheck(text != nullptr, kOvwStepText);
        OvwNode spread = OvwMake(doc_, "RangeSpreadMethod");
        OvwText(spread.get(), text);
        OvwAttrTruth(spread.get(), "allowEmptyRanges", allowEmptyRanges);
        OvwAppend(valueConstraints_.get(), spread.get());
        OvwNode round = OvwMake(doc_, "RoundTo");
        // Zero stands for no rounding and is written as the word "none", not as a number.
        if (roundTo == 0)
            OvwText(round.get(), "none");
        else
            OvwNumberText(round.get(), roundTo);
        OvwAppend(valueConstraints_.get(), round.get());
        // Appended again, the constraints move to the end of the theme.
        OvwAppend(theme_.get(), valueConstraints_.get());
    });
}

bool OVWRangesThemeImpl::SetQuantileExpression(const char* expression, ThemeValueType valueType,
                                               bool isColumn) {
    return OvwRun([&] {
        OvwNode quantile = OvwAppendNew(doc_, valueConstraints_.get(), "QuantileExpression");
        OvwCheck(valueType == 1, kOvwStepState);
        // The flag decides how the text is to be read: as the name of a column or as a numeric
        // expression. The element sits in the value constraints, which SetRangeSpread attaches to
        // the theme.
        OvwAppendNewText(doc_, quantile.get(), isColumn ? "AttributeName" : "OrvaneNumericExpression",
                         expression);
    });
}

bool OVWRangesThemeImpl::SetStyleSpread(int kind) {
    return OvwRun([&] {
        const char* text = StyleSpreadText(kind);
        OvwCheck(text != nullptr, kOvwStepAttribute);
        OvwAttr(styleConstraints_.get(), "spreadMethod", text);
        // Appending also moves an element that is already attached, so the later of SetRangeSpread
        // and SetStyleSpread has its constraints last in the theme.
        OvwAppend(theme_.get(), styleConstraints_.get());
    });
}

bool OVWRangesThemeImpl::SetColorSpreadMethod(int method) {
    return OvwRun([&] {
        OvwCheck(method == 0 || method == 1, kOvwStepText);
        // This goes into the kept style constraints and may be called before SetStyleSpread, which
        // brings them into the theme.
        OvwAppendNewText(doc_, styleConstraints_.get(), "ColorSpreadMethod", method == 0 ? "rgb" : "hsv");
    });
}

bool OVWRangesThemeImpl::AddColorInflection(std::int32_t index, int colour) {
    return OvwRun([&] {
        OvwNode inflection = OvwMake(doc_, "ColorSpreadInflection");
        OvwAttrNumber(inflection.get(), "index", index);
        OvwAttr(inflection.get(), "color", styles_->ColorText(colour));
        // Inflections stand in the order of the calls and are not sorted by index: adding index 2
        // and then 1 leaves 2 first.
        OvwAppend(styleConstraints_.get(), inflection.get());
    });
}

bool OVWRangesThemeImpl::SetSizeSpreadMethod(int method) {
    // The size method shares the style constraints element with the colour settings, so it too
    // depends on SetStyleSpread to appear in the theme.
    return OvwRun([&] { OvwWriteGraduation(doc_, styleConstraints_.get(), "SizeSpreadMethod", method); });
}
