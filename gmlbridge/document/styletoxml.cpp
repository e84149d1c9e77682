// The style elements of the workspace document: LineStyle, Interior (with
// its pattern definition), PointStyle of the three symbol kinds, FontStyle,
// RasterStyle and GridStyle, and the colour texts rgb(r,g,b).
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

namespace {

// Turns style settings into detached XML elements. A public Write method runs its steps inside
// Built, which gives back a raw wrapper, or null when a step failed. The caller owns that wrapper
// and places it, usually through OvwAppendStyled, which takes it over and turns a null back into a
// thrown step. The private helpers return an OvwNode and throw instead, so they belong inside a
// Built body. Codes for pens, brushes and units come from the document's codespace, and its errors
// pass through Built to the caller.
constexpr int kSolidBrush = 2;
constexpr int kWhite = 0xFFFFFF;
constexpr int kBlack = 0;
constexpr char kPointUnit[] = "orvane:length pt";

// A style operation's steps: the element built, or null with nothing of it
// left (it never entered the document).
template <class Body>
XmlNodeWrapper* Built(Body&& body) {
    OvwNode element;
    if (!OvwRun([&] { element = body(); })) return nullptr;
    // Take empties the holder, so its destructor does not delete the wrapper that the caller now
    // owns.
    return element.Take();
}

// The one-character text of a symbol's character code (its low byte).
// What raster and grid styles share: contrast and brightness from percent,
// opacity from 0 to 255.
void WriteImageAdjustments(XmlNodeWrapper* style, bool greyscale, int opacity, int contrast, int brightness) {
    // Dividing by 100.0 and 255.0 keeps the fraction that integer division would drop: contrast 50
    // gives 0.5 and opacity 255 gives 1. Nothing is clamped, so contrast 150 gives 1.5.
    OvwAttrNumber(style, "contrast", contrast / 100.0);
    OvwAttrNumber(style, "brightness", brightness / 100.0);
    OvwAttrNumber(style, "opacity", opacity / 255.0);
    OvwAttrTruth(style, "grayscale", greyscale);
}

UtilString SymbolCharacter(int character) {
    // Higher bits are dropped, so 0x141 gives the same character as 0x41, an "A".
    const char c = static_cast<char>(character & 0xFF);
    // A zero byte gives an empty text rather than a string holding a null character.
    return UtilString(&c, c ? 1 : 0);
}

}  // namespace

// The initialiser guards against a null doc because it runs before the check in the body.
StyleToXML::StyleToXML(OVWDocumentImpl* doc) : doc_(doc), xml_(doc ? doc->XmlDocument() : nullptr) {
    if (!doc_ || !xml_) throw kNoDocument;
}

// OvwRun catches step numbers and a full heap but not eCreateError, so that error is turned into a
// style step here. The writer returned is therefore not null.
std::unique_ptr<StyleToXML> OvwMakeStyleWriter(OVWDocumentImpl* doc) {
    std::unique_ptr<StyleToXML> writer;
    try {
        writer.reset(new StyleToXML(doc));
    } catch (StyleToXML::eCreateError) {
        writer.reset();
    }
    OvwCheck(writer != nullptr, kOvwStepStyle);
    return writer;
}

// Takes ownership before the check; a null is what a failed Write method returned, and it
// continues as a style step in the caller's operation.
OvwNode OvwStyled(XmlNodeWrapper* element) {
    OvwNode held(element);
    OvwCheck(static_cast<bool>(held), kOvwStepStyle);
    return held;
}

// The element's wrapper is released here whether or not the append succeeds, so the caller must
// not delete it or use it afterwards.
void OvwAppendStyled(XmlNodeWrapper* parent, XmlNodeWrapper* element) {
    OvwNode held = OvwStyled(element);
    OvwAppend(parent, held.get());
}

// Red sits in the highest of the three bytes: 0xFF8000 gives rgb(255,128,0). Bits above the low 24
// are ignored, and the cast to unsigned keeps the shifts well defined for a negative colour.
UtilString StyleToXML::ColorText(int colour) {
    const unsigned c = static_cast<unsigned>(colour);
    return OvwFormat("rgb(%u,%u,%u)", (c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu);
}

XmlNodeWrapper* StyleToXML::WriteLineStyle(double width, int penPattern, int colour, bool widthInPixels) {
    return Built([&] {
        OvwNode line = OvwMake(doc_, "LineStyle");
        OvwAttr(line.get(), "stroke", ColorText(colour));
        OvwAttrNumber(line.get(), "stroke-opacity", 1);
        OvwAttrNumber(line.get(), "width", width);
        // Only the unit changes with widthInPixels; the width number above is written as passed,
        // without conversion.
        OvwAttr(line.get(), "width-unit",
                widthInPixels ? doc_->Codespace()->PixelUnit() : UtilString(kPointUnit));
        OvwAppendNewText(doc_, line.get(), "Pen", doc_->Codespace()->PenCode(penPattern).c_str());
        return line;
    });
}

XmlNodeWrapper* StyleToXML::WriteInterior(int brushPattern, int foreground, int background,
                                          bool transparent) {
    return Built([&] {
        OvwNode interior = OvwMake(doc_, "Interior");
        OvwAttrNumber(interior.get(), "fill-opacity", 1);
        // A solid brush needs just the foreground, so background and transparent have no effect in
        // this branch.
        if (brushPattern == kSolidBrush) {
            OvwAttr(interior.get(), "fill", ColorText(foreground));
        } else {
            UtilString id;
            // This call also fills id, so it must come before the fill attribute that refers to
            // the pattern as (#id).
            OvwNode defs = WritePatternDefs(brushPattern, foreground, background, transparent, &id);
            OvwAppend(interior.get(), defs.get());
            OvwAttr(interior.get(), "fill", "(#" + id + ")");
        }
        return interior;
    });
}

// Returns the Defs element unattached and hands the pattern's new id back through id, which must
// not be null. The same id goes on the Pattern element, so the fill reference and its target
// agree.
OvwNode StyleToXML::WritePatternDefs(int brushPattern, int foreground, int background, bool transparent,
                                     UtilString* id) {
    OvwNode defs = OvwMake(doc_, "Defs");
    OvwNode pattern = OvwAppendNew(doc_, defs.get(), "Pattern");
    *id = doc_->NewId();
    OvwAttr(pattern.get(), kOvwId, *id);
    OvwNode bitmap = OvwAppendNew(doc_, pattern.get(), "Bitmap");
    OvwAttr(bitmap.get(), "uri", doc_->Codespace()->BrushCode(brushPattern));
    // Transparency is written as opacity 0 for the background; its colour is still written.
    OvwNode adjustments = WriteColorAdjustmentSet(foreground, 1, background, transparent ? 0 : 1);
    OvwAppend(bitmap.get(), adjustments.get());
    return defs;
}

// Two replacement rules in a fixed order: the first gives colour1 to whatever is not white, the
// second gives colour2 to white. Each carries its own opacity, so callers can switch one off with
// 0 and keep the other.
OvwNode StyleToXML::WriteColorAdjustmentSet(int colour1, double opacity1, int colour2, double opacity2) {
    OvwNode set = OvwMake(doc_, "ColorAdjustmentSet");
    OvwNode first = OvwAppendNew(doc_, set.get(), "ColorAdjustment");
    OvwAttr(first.get(), "color-1", "nonWhite");
    OvwAttr(first.get(), "color-2", ColorText(colour1));
    OvwAttrNumber(first.get(), "opacity", opacity1);
    OvwNode second = OvwAppendNew(doc_, set.get(), "ColorAdjustment");
    OvwAttr(second.get(), "color-1", ColorText(kWhite));
    OvwAttr(second.get(), "color-2", ColorText(colour2));
    OvwAttrNumber(second.get(), "opacity", opacity2);
    return set;
}

// The part that WriteFontSymbol and WriteCompatibleSymbol share. It leaves out the family, which
// both add themselves.
OvwNode StyleToXML::WriteFontSymbolHead(int character, int colour, double size) {
    OvwNode symbol = OvwMake(doc_, "FontSymbol");
    OvwAttr(symbol.get(), "text", SymbolCharacter(character));
    OvwAttrNumber(symbol.get(), "size", size);
    OvwAttr(symbol.get(), "size-unit", kPointUnit);
    OvwAttr(symbol.get(), "stroke", ColorText(colour));
    OvwAttrNumber(symbol.get(), "stroke-opacity", 1);
    return symbol;
}

XmlNodeWrapper* StyleToXML::WriteFontSymbol(const char* family, int character, int colour, double size,
                                            bool bold, bool border, bool halo, int haloColour, bool shadow,
                                            std::int16_t rotation) {
    return Built([&] {
        OvwNode point = OvwMake(doc_, "PointStyle");
        OvwNode symbol = WriteFontSymbolHead(character, colour, size);
        OvwAttr(symbol.get(), "family", family);
        OvwAttr(symbol.get(), "font-weight", bold ? "bold" : "normal");
        OvwAttrTruth(symbol.get(), "shadow", shadow);
        // The halo's own colour wins over the border's black halo.
        if (halo || border) {
            OvwAttr(symbol.get(), "effect-type", "halo");
            // A border without a halo gives rgb(0,0,0); with both set, haloColour is used.
            OvwAttr(symbol.get(), "effect", ColorText(halo ? haloColour : kBlack));
            OvwAttrNumber(symbol.get(), "effect-opacity", 1);
        } else {
            OvwAttr(symbol.get(), "effect-type", "none");
        }
        // Rotation is in tenths of the unit written: 455 gives an angle of 45.5. At 0 both the
        // angle and its unit are left out.
        if (rotation != 0) {
            OvwAttrNumber(symbol.get(), "angle", rotation / 10.0);
            OvwAttr(symbol.get(), "angle-unit", doc_->Codespace()->AngleUnit(0));
        }
        OvwAppend(point.get(), symbol.get());
        return point;
    });
}

XmlNodeWrapper* StyleToXML::WriteBitmapSymbol(const char* bitmapFile, int colour, double size,
                                              bool showBackground, bool applyColour, bool nativeSize) {
    return Built([&] {
        OvwNode point = OvwMake(doc_, "PointStyle");
        OvwNode bitmap = OvwMake(doc_, "Bitmap");
        OvwAttr(bitmap.get(), "uri", bitmapFile);
        OvwAppend(point.get(), bitmap.get());
        // At native size the size argument is ignored and no unit is written.
        if (nativeSize) {
            OvwAttr(bitmap.get(), "height", "native");
        } else {
            OvwAttrNumber(bitmap.get(), "height", size);
            OvwAttr(bitmap.get(), "unit", kPointUnit);
        }
        // With applyColour the symbol takes colour at opacity 1, and white gets 1 or 0 by
        // showBackground. With the background alone, colour is still written but at opacity 0.
        // With neither flag there is no adjustment set at all.
        if (applyColour || showBackground) {
            OvwNode set = applyColour ? WriteColorAdjustmentSet(colour, 1, kWhite, showBackground ? 1 : 0)
                                      : WriteColorAdjustmentSet(colour, 0, kWhite, 1);
            OvwAppend(bitmap.get(), set.get());
        }
        return point;
    });
}

// The compatible symbol has a fixed family and carries no weight, shadow, effect or angle
// attributes.
XmlNodeWrapper* StyleToXML::WriteCompatibleSymbol(int character, int colour, double size) {
    return Built([&] {
        OvwNode point = OvwMake(doc_, "PointStyle");
        OvwNode symbol = WriteFontSymbolHead(character, colour, size);
        OvwAttr(symbol.get(), "family", "Orvane 3.0 Compatible");
        OvwAppend(point.get(), symbol.get());
        return point;
    });
}

XmlNodeWrapper* StyleToXML::WriteFontStyle(const char* family, double size, int foreground, int background,
                                           bool italic, bool bold, bool box, bool halo, bool allCapitals,
                                           bool underline, bool strikeout, bool shadow, bool expanded) {
    return Built([&] {
        OvwNode font = OvwMake(doc_, "FontStyle");
        OvwAttrNumber(font.get(), "size", size);
        OvwAttr(font.get(), "size-unit", kPointUnit);
        OvwAttr(font.get(), "stroke", ColorText(foreground));
        OvwAttrNumber(font.get(), "stroke-opacity", 1);
        OvwAttr(font.get(), "family", family);
        OvwAttr(font.get(), "font-style", italic ? "italic" : "normal");
        // The background colour travels as the effect colour and is written even when the effect
        // type below is "none".
        OvwAttr(font.get(), "effect", ColorText(background));
        OvwAttrNumber(font.get(), "effect-opacity", 1);
        // One effect fits in the attribute, so halo wins when both halo and box are set.
        OvwAttr(font.get(), "effect-type", halo ? "halo" : box ? "box" : "none");
        OvwAttr(font.get(), "font-weight", bold ? "bold" : "normal");
        // Both lines share one attribute: underline with strikeout gives "underline line-through".
        OvwAttr(font.get(), "text-decoration",
                underline && strikeout ? "underline line-through"
                : underline            ? "underline"
                : strikeout            ? "line-through"
                                       : "none");
        OvwAttr(font.get(), "text-case", allCapitals ? "upper" : "default");
        OvwAttrTruth(font.get(), "shadow", shadow);
        OvwAttrTruth(font.get(), "expand", expanded);
        return font;
    });
}

XmlNodeWrapper* StyleToXML::WriteRasterStyle(bool greyscale, bool transparent, int transparentColour,
                                             int opacity, int contrast, int brightness) {
    return Built([&] {
        OvwNode raster = OvwMake(doc_, "RasterStyle");
        WriteImageAdjustments(raster.get(), greyscale, opacity, contrast, brightness);
        OvwAttrTruth(raster.get(), "transparent", transparent);
        // Written whether or not transparent is set; the flag above carries the choice.
        OvwAttr(raster.get(), "transparent-color", ColorText(transparentColour));
        return raster;
    });
}

XmlNodeWrapper* StyleToXML::WriteGridStyle(bool greyscale, int opacity, int contrast, int brightness) {
    return Built([&] {
        OvwNode grid = OvwMake(doc_, "GridStyle");
        WriteImageAdjustments(grid.get(), greyscale, opacity, contrast, brightness);
        return grid;
    });
}
