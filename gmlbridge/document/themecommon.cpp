// What the layer and theme writers share: visibility with its zoom range,
// data source references, value expressions, legend row overrides, the
// object theme layer and the identifiers by key.
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

// Supplies the building blocks that layer and theme writers share, from visibility and data
// references to whole theme layers. Most functions create an element, fill it and append it to the
// parent they are given, throwing a step number on failure, so they belong inside a caller's
// OvwRun. The legend overrides and OvwRegisterModifierId are looser and ignore failed attribute,
// text and append results. Identifiers come from the document, which these functions dereference,
// so doc must not be null.
void OvwWriteVisibility(OVWDocumentImpl* doc, XmlNodeWrapper* parent, bool visible) {
    OvwNode visibility = OvwMake(doc, "Visibility");
    OvwAttrTruth(visibility.get(), "visible", visible);
    OvwAppend(parent, visibility.get());
}

void OvwWriteVisibilityRange(OVWDocumentImpl* doc, XmlNodeWrapper* parent, bool visible, bool rangeEnabled,
                             const double* zoomRange, std::int16_t zoomUnit, bool minInclusive,
                             bool maxInclusive) {
    OvwNode visibility = OvwMake(doc, "Visibility");
    OvwAttrTruth(visibility.get(), "visible", visible);
    OvwAppend(parent, visibility.get());
    OvwNode range = OvwMake(doc, "VisibleRange");
    OvwAttrTruth(range.get(), "enabled", rangeEnabled);
    OvwAppend(visibility.get(), range.get());
    // By now Visibility and VisibleRange are already in the tree, and they stay there when a null
    // range stops the operation.
    OvwCheck(zoomRange != nullptr, kOvwStepState);
    OvwNode zoom = OvwMake(doc, "ZoomRange");
    // Both ends share one text with six decimals: 0 and 12.5 give "0.000000 12.500000".
    OvwText(zoom.get(), OvwFormat("%f %f", zoomRange[0], zoomRange[1]));
    // A unit that is no length throws its codespace error to the caller here.
    OvwAttr(zoom.get(), kOvwUom, doc->Codespace()->LengthUnit(zoomUnit));
    OvwAttrTruth(zoom.get(), "minInclusive", minInclusive);
    OvwAttrTruth(zoom.get(), "maxInclusive", maxInclusive);
    OvwAppend(range.get(), zoom.get());
}

void OvwWriteDataSourceRef(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* dataSourceName) {
    OvwNode ref = OvwMake(doc, "DataSourceRef");
    // The reference holds the id that the document gives for the name, not the name itself.
    OvwAttr(ref.get(), kOvwRef, doc->DataSourceId(dataSourceName));
    OvwAppend(parent, ref.get());
}

void OvwWriteValueExpression(OVWDocumentImpl* doc, XmlNodeWrapper* container, ThemeValueType valueType,
                             const char* expression, bool isColumn, bool hasNullValue, double nullValue) {
    static const char* const kTyped[] = {"StringValueExpression", "NumericValueExpression",
                                         "DateValueExpression", "BooleanValueExpression"};
    // Runs parallel to kTyped: the same index must name the same type in both tables.
    static const char* const kLanguage[] = {"OrvaneStringExpression", "OrvaneNumericExpression",
                                            "OrvaneDateExpression", "OrvaneBooleanExpression"};
    // A type outside 0 to 3 falls back to 1, the numeric expression, which also keeps the table
    // lookups in range.
    const int type = valueType >= 0 && valueType <= 3 ? valueType : 1;
    OvwNode typed = OvwAppendNew(doc, container, kTyped[type]);
    // Strings have no number to stand for null, so type 0 writes a flag and ignores nullValue; the
    // other types write the number.
    if (hasNullValue) {
        if (type == 0)
            OvwAttr(typed.get(), "emptyStringAsNull", kOvwTrue);
        else
            OvwAttrNumber(typed.get(), "nullValue", nullValue);
    }
    // A plain column goes under AttributeName, anything else under the expression element of its
    // type. A null expression becomes an empty text.
    OvwAppendNewText(doc, typed.get(), isColumn ? "AttributeName" : kLanguage[type], expression);
}

void OvwWriteLegendRowOverride(OVWDocumentImpl* doc, XmlNodeWrapper* container, const char* text,
                               bool visible) {
    OvwNode override = OvwMake(doc, "LegendRowOverride");
    // The attribute appears just for a hidden row; a visible one is written without it.
    if (!visible) override->SetAttrDouble("visible", 0);
    // A null text leaves out the Text element, while an empty string still writes one.
    if (text) {
        OvwNode row = OvwMake(doc, "Text");
        row->SetText(text);
        override->AppendChild(row.get());
    }
    // Only making the elements can fail the operation.
    if (container) container->AppendChild(override.get());
}

void OvwWriteSymbolRowOverride(OVWDocumentImpl* doc, XmlNodeWrapper* set, int row, const char* text,
                               bool visible) {
    OvwNode override = OvwMake(doc, "SymbolLegendRowOverride");
    override->SetAttrDouble("row", row);
    if (!visible) override->SetAttrDouble("visible", 0);
    if (text) {
        OvwNode line = OvwMake(doc, "Text");
        line->SetText(text);
        override->AppendChild(line.get());
    }
    // With a null set the override is built and then dropped without an error.
    if (set) set->AppendChild(override.get());
}

void OvwWriteGraduation(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* name, int method) {
    const char* text = OvwGraduationText(method);
    // Checked before anything is created, so an unknown method leaves the parent unchanged.
    OvwCheck(text != nullptr, kOvwStepText);
    OvwAppendNewText(doc, parent, name, text);
}

void OvwWriteLength(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* name, double value,
                    std::int16_t unit) {
    OvwNode length = OvwMake(doc, name);
    OvwNumberText(length.get(), value);
    // LengthUnit may throw a codespace error; since the append comes after it, no length without
    // its unit enters the document.
    OvwAttr(length.get(), kOvwUom, doc->Codespace()->LengthUnit(unit));
    OvwAppend(parent, length.get());
}

// Both elements are appended in any case; a null text, as an unknown position code gives, leaves
// its element empty.
void OvwWriteAlignment(OVWDocumentImpl* doc, XmlNodeWrapper* alignment, const char* horizontal,
                       const char* vertical) {
    OvwNode h = OvwMake(doc, "HorizontalAlignment");
    if (horizontal) OvwText(h.get(), horizontal);
    OvwAppend(alignment, h.get());
    OvwNode v = OvwMake(doc, "VerticalAlignment");
    if (vertical) OvwText(v.get(), vertical);
    OvwAppend(alignment, v.get());
}

// A code outside the three listed gives null, which OvwWriteGraduation turns into a failed step.
const char* OvwGraduationText(int method) {
    switch (method) {
        case 0:
            return "sqrt";
        case 16:
            return "const";
        case 32:
            return "log";
        default:
            return nullptr;
    }
}

// Codes are matched whole, not bit by bit: 3 gives null, not a mix of color and size. Callers must
// handle the null.
const char* OvwStylePartText(int part) {
    switch (part) {
        case 1:
            return "color";
        case 2:
            return "size";
        case 15:
            return "all";
        default:
            return nullptr;
    }
}

// The layer joins the list before its attributes are set, so a later failure leaves it there
// incomplete. The new id is also handed back through id, which must not be null.
OvwNode OvwWriteObjectThemeLayer(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, const char* name,
                                 UtilString* id) {
    OvwCheck(doc->XmlDocument() != nullptr && name != nullptr, kOvwStepState);
    OvwNode layer = OvwAppendNew(doc, layerList, "ObjectThemeLayer");
    *id = doc->NewId();
    OvwAttr(layer.get(), kOvwId, *id);
    OvwAttr(layer.get(), kOvwName, name);
    // The alias is the name, a space and the id. The space is made a UtilString because two plain
    // character pointers cannot be added.
    OvwAttr(layer.get(), kOvwAlias, name + UtilString(" ") + *id);
    return layer;
}

// Appends the scale first and the data value second, so a failure on the value leaves MapScale in
// place.
void OvwWriteSizeAt(OVWDocumentImpl* doc, XmlNodeWrapper* baseSize, double mapScale, double dataValue) {
    OvwCheck(baseSize != nullptr, kOvwStepState);
    OvwNode scale = OvwMake(doc, "MapScale");
    OvwNumberText(scale.get(), mapScale);
    OvwAppend(baseSize, scale.get());
    OvwNode value = OvwMake(doc, "DataValueAtSize");
    OvwNumberText(value.get(), dataValue);
    OvwAppend(baseSize, value.get());
}

void OvwRegisterModifierId(OVWDocumentImpl* doc, XmlNodeWrapper* theme, const UtilString& name, int key) {
    // Returning here, before NewIdForKey, means that no id is requested for a theme that does not
    // exist.
    if (!theme) return;
    const UtilString id = doc->NewIdForKey(key);
    theme->SetAttr(kOvwId, id.c_str());
    theme->SetAttr(kOvwAlias, (name + " " + id).c_str());
}

// Fills the three outputs in order: name, element, style writer. If the style writer cannot be
// made, the theme element is already in the list and stays there. The name is checked first
// because a string cannot be assigned from null.
void OvwBuildModifierTheme(OVWDocumentImpl* doc, XmlNodeWrapper* themeList, const char* elementName,
                           const char* name, UtilString* keptName, OvwNode* theme,
                           std::unique_ptr<StyleToXML>* styles) {
    OvwCheck(doc->XmlDocument() != nullptr && name != nullptr, kOvwStepState);
    *keptName = name;
    *theme = OvwAppendNew(doc, themeList, elementName);
    *styles = OvwMakeStyleWriter(doc);
}
