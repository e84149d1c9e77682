// The feature style modifier themes of a feature layer: the style override
// and the dot density theme.
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

// ---- Style override ----

OVWStyleOverrideImpl::OVWStyleOverrideImpl(OVWDocumentImpl* doc, XmlNodeWrapper* themeList, const char* name)
    : doc_(doc) {
    if (!doc_) throw kNoDocument;
    if (!OvwRun([&] {
            // The name is tested inside the run, so a null name ends as kBuildFailed, before it is
            // used to make the alias.
            OvwCheck(doc_->XmlDocument() != nullptr && name != nullptr, kOvwStepState);
            // The theme element is complete before it enters the document.
            OvwNode theme = OvwMake(doc_, "FeatureStyleOverrideTheme");
            const UtilString id = doc_->NewId();
            OvwAttr(theme.get(), kOvwId, id);
            OvwAttr(theme.get(), kOvwName, name);
            OvwAttr(theme.get(), kOvwAlias, name + UtilString(" ") + id);
            OvwAppend(themeList, theme.get());
            // The handle to the theme itself is local and ends with this block. From then on the
            // object reaches its theme only through composite_, which the style setters fill.
            composite_ = OvwAppendNew(doc_, theme.get(), "CompositeStyle");
            styles_ = OvwMakeStyleWriter(doc_);
        }))
        throw kBuildFailed;
}

// The object deletes itself, so it must have been created with new; area_ and text_ go with it.
void OVWStyleOverrideImpl::Release() {
    delete this;
}

// The style setters of this class all come through here. Without a container the style goes
// straight into the composite style. With one, container is a member handle such as &area_: its
// element is made on first use and reused later, so border and interior share one AreaStyle
// whichever is set first.
template <class Build>
bool OVWStyleOverrideImpl::Put(OvwNode* container, const char* containerName, Build&& build) {
    return OvwRun([&] {
        // A pointer to the handle is kept rather than the element, because the container's handle
        // may only be filled further down.
        OvwNode* into = &composite_;
        if (container) {
            OvwCheck(doc_->XmlDocument() != nullptr, kOvwStepState);
            if (!*container) {
                OvwNode made = OvwMake(doc_, containerName);
                // The new element joins the composite style before the member takes it, so a
                // container handle that is set stands for an element already in the document.
                OvwAppend(composite_.get(), made.get());
                *container = std::move(made);
            }
            into = container;
        }
        // The style is made only now, when its target exists, and inside the run, so a failure in
        // the writer counts towards the result.
        OvwAppendStyled(into->get(), build());
    });
}

// The line goes straight into the composite style. Each call appends, so a second one adds a line
// instead of replacing the first.
bool OVWStyleOverrideImpl::SetLineStyle(double width, int penPattern, int colour, bool widthInPixels) {
    return Put(nullptr, nullptr,
               [&] { return styles_->WriteLineStyle(width, penPattern, colour, widthInPixels); });
}

// The container name has to match the one in SetAreaInterior, since whichever method runs first
// creates the element for both.
bool OVWStyleOverrideImpl::SetAreaBorder(double width, int penPattern, int colour, bool widthInPixels) {
    return Put(&area_, "AreaStyle",
               [&] { return styles_->WriteLineStyle(width, penPattern, colour, widthInPixels); });
}

bool OVWStyleOverrideImpl::SetAreaInterior(int brushPattern, int foreground, int background,
                                           bool transparent) {
    return Put(&area_, "AreaStyle",
               [&] { return styles_->WriteInterior(brushPattern, foreground, background, transparent); });
}

bool OVWStyleOverrideImpl::SetFontSymbol(const char* family, int character, int colour, double size,
                                         bool bold, bool border, bool halo, int haloColour, bool shadow,
                                         std::int16_t rotation) {
    // Capturing the parameters by reference is sound because Put calls the lambda before it
    // returns and does not keep it.
    return Put(nullptr, nullptr, [&] {
        return styles_->WriteFontSymbol(family, character, colour, size, bold, border, halo, haloColour,
                                        shadow, rotation);
    });
}

bool OVWStyleOverrideImpl::SetBitmapSymbol(const char* bitmapFile, int colour, double size,
                                           bool showBackground, bool applyColour, bool nativeSize) {
    return Put(nullptr, nullptr, [&] {
        return styles_->WriteBitmapSymbol(bitmapFile, colour, size, showBackground, applyColour, nativeSize);
    });
}

bool OVWStyleOverrideImpl::SetCompatibleSymbol(int character, int colour, double size) {
    return Put(nullptr, nullptr, [&] { return styles_->WriteCompatibleSymbol(character, colour, size); });
}

// Font and line of a text share the element held in text_, in the same way as border and interior
// share area_.
bool OVWStyleOverrideImpl::SetTextFont(const char* family, double size, int foreground, int background,
                                       bool italic, bool bold, bool box, bool halo, bool allCapitals,
                                       bool underline, bool strikeout, bool shadow, bool expanded) {
    return Put(&text_, "OrvaneTextObjectStyle", [&] {
        return styles_->WriteFontStyle(family, size, foreground, background, italic, bold, box, halo,
                                       allCapitals, underline, strikeout, shadow, expanded);
    });
}

bool OVWStyleOverrideImpl::SetTextLine(double width, int penPattern, int colour, bool widthInPixels) {
    return Put(&text_, "OrvaneTextObjectStyle",
               [&] { return styles_->WriteLineStyle(width, penPattern, colour, widthInPixels); });
}

bool OVWStyleOverrideImpl::SetRasterStyle(bool greyscale, bool transparent, int transparentColour,
                                          int opacity, int contrast, int brightness) {
    return Put(nullptr, nullptr, [&] {
        return styles_->WriteRasterStyle(greyscale, transparent, transparentColour, opacity, contrast,
                                         brightness);
    });
}

bool OVWStyleOverrideImpl::SetGridStyle(bool greyscale, int opacity, int contrast, int brightness) {
    return Put(nullptr, nullptr,
               [&] { return styles_->WriteGridStyle(greyscale, opacity, contrast, brightness); });
}

// ---- Dot density ----

OVWDensityThemeImpl::OVWDensityThemeImpl(OVWDocumentImpl* doc, XmlNodeWrapper* themeList, const char* name)
    : OvwVisibleWriter(doc) {
    if (!doc_) throw kNoDocument;
    // One helper fills the name, the theme element and the style writer together, so after a
    // successful run the three are ready for the setters.
    if (!OvwRun([&] {
            OvwBuildModifierTheme(doc_, themeList, "FeatureStyleDensityTheme", name, &name_, &theme_,
                                  &styles_);
        }))
        throw kBuildFailed;
    // Set after the build, because theme_ has no element before it; the pointer does not own what
    // it points to.
    visibilityParent_ = theme_.get();
}

void OVWDensityThemeImpl::Release() {
    delete this;
}

// Passes the name kept from construction, not the name attribute, which SetValueExpression
// overwrites. There is no result, so a caller cannot see whether the registration went through.
void OVWDensityThemeImpl::RegisterId(int key) {
    OvwRun([&] { OvwRegisterModifierId(doc_, theme_.get(), name_, key); });
}

bool OVWDensityThemeImpl::SetValueExpression(const char* name, const char* expression, bool isColumn,
                                             bool hasNullValue, double nullValue) {
    return OvwRun([&] {
        OvwCheck(name != nullptr, kOvwStepState);
        // This replaces the name the theme was built with and joins the two parts without a
        // separator: "Pop" and "A" give "PopA". A null expression adds nothing, while a null name
        // has already failed the check above. name_ keeps its old value.
        OvwAttr(theme_.get(), kOvwName, name + UtilString(expression ? expression : ""));
        OvwNode density = OvwAppendNew(doc_, theme_.get(), "DensityValueExpression");
        OvwWriteValueExpression(doc_, density.get(), 1, expression, isColumn, hasNullValue, nullValue);
    });
}

// The value is appended as a new element, not updated, so call this once for each theme.
bool OVWDensityThemeImpl::SetValuePerDot(double value) {
    return OvwRun([&] {
        OvwNode perDot = OvwAppendNew(doc_, theme_.get(), "ValuePerDot");
        OvwNumberText(perDot.get(), value);
    });
}

// The dot is drawn with a compatible symbol, the same kind SetCompatibleSymbol writes for a style
// override, but wrapped in an element of its own.
bool OVWDensityThemeImpl::SetDotStyle(int character, int colour, double size) {
    return OvwRun([&] {
        OvwNode dot = OvwAppendNew(doc_, theme_.get(), "DotStyle");
        OvwAppendStyled(dot.get(), styles_->WriteCompatibleSymbol(character, colour, size));
    });
}

// The override hangs on the theme element, so it can be written before any legend exists.
bool OVWDensityThemeImpl::AddLegendRowOverride(const char* text, bool visible) {
    return OvwRun([&] { OvwWriteLegendRowOverride(doc_, theme_.get(), text, visible); });
}
