/*
 * Builds a GML document as plain string pieces: a header opens the collection, member builders
 * each return one complete element with fixed attributes around the values passed, and a footer
 * closes it. A document is their concatenation in that order, as the last function shows. The
 * builders share no state, and they paste arguments into the markup unescaped, so a caller
 * supplies text that is already valid XML. Identifiers are passed as bare digits, and the builders
 * put "osgb" in front of them, in a fid as well as in a reference to one.
 */
#pragma once
// Small files of the national agency's topographic GML, written by the tests
// that read them: areas with holes (under both boundary spellings), lines,
// points, symbols and cartographic texts, with multi-valued attributes.
#include <string>
#include <utility>
#include <vector>

namespace osgbfixture {

// The prefix changes only the root element and the namespace declaration bound to it. The member
// builders below write "osgb:" literally, so a header with another prefix does not declare the
// prefix that they use.
inline std::string Header(const char* osgbPrefix = "osgb") {
    // A std::string copy lets the literals around it be joined with +, which two character
    // pointers do not allow.
    std::string p = osgbPrefix;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + ":FeatureCollection xmlns:" + p +
           "=\"http://www.ordnancesurvey.co.uk/xml/namespaces/osgb\" "
           "xmlns:gml=\"http://www.opengis.net/gml\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" fid=\"GDS-58116-1\">\n"
           "<gml:description>Fixture</gml:description>\n";
}
// Must get the same prefix as the Header it closes, or the root's end tag will not match its start
// tag.
inline std::string Footer(const char* osgbPrefix = "osgb") {
    return std::string("</") + osgbPrefix + ":FeatureCollection>\n";
}

// The boundary name is used verbatim for both the start and the end tag, so it carries its own
// prefix and no attributes. The coordinates are x,y pairs separated by spaces; closing the ring by
// repeating the first pair is left to the caller.
inline std::string Ring(const std::string& boundary, const std::string& coordinates) {
    return "<" + boundary + "><gml:LinearRing><gml:coordinates>" + coordinates +
           "</gml:coordinates></gml:LinearRing></" + boundary + ">";
}

// A TopographicArea: a square of side `side` metres at (x, y), with a hole
// (under innerBoundary, e.g. "gml:innerBoundaryIs") when that is not empty.
inline std::string Area(const std::string& toid, const std::string& group, double x, double y, double side,
                        const std::string& innerBoundary = "", const std::string& extra = "") {
    // std::to_string writes a double with six decimals, so 530000 and 180000 become
    // "530000.000000,180000.000000".
    auto c = [](double a, double b) { return std::to_string(a) + "," + std::to_string(b); };
    // Five pairs, counter-clockwise from the lower left corner, the last repeating the first to
    // close the ring. With x 530000, y 180000 and side 100 the opposite corner is 530100,180100.
    std::string outer =
        c(x, y) + " " + c(x + side, y) + " " + c(x + side, y + side) + " " + c(x, y + side) + " " + c(x, y);
    // The area value is side * side, 10000.000000 for a side of 100, whether or not a hole is cut.
    // The extra markup lands right after the descriptive group, which is where a caller adds
    // further descriptive elements.
    std::string body =
        "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb" + toid +
        "\">"
        "<osgb:featureCode>10021</osgb:featureCode><osgb:version>3</osgb:version>"
        "<osgb:versionDate>2004-08-17</osgb:versionDate><osgb:theme>Buildings</osgb:theme>"
        "<osgb:calculatedAreaValue>" +
        std::to_string(side * side) +
        "</osgb:calculatedAreaValue><osgb:changeHistory><osgb:changeDate>2001-03-06</osgb:changeDate>"
        "<osgb:reasonForChange>New</osgb:reasonForChange></osgb:changeHistory>"
        "<osgb:descriptiveGroup>" +
        group + "</osgb:descriptiveGroup>" + extra +
        "<osgb:make>Manmade</osgb:make><osgb:physicalLevel>50</osgb:physicalLevel>"
        "<osgb:polygon><gml:Polygon srsName=\"osgb:BNG\">" +
        Ring("gml:outerBoundaryIs", outer);
    if (!innerBoundary.empty()) {
        // The hole runs from one quarter to one half of the side on both axes, so it lies strictly
        // inside the square. For x 530000 and side 100, q is 25 and the hole spans 530025 to
        // 530050.
        double q = side / 4;
        // The hole is wound in the same direction as the outer ring, so only the boundary element,
        // not the order of the points, tells a reader that it is a hole.
        std::string hole = c(x + q, y + q) + " " + c(x + 2 * q, y + q) + " " + c(x + 2 * q, y + 2 * q) + " " +
                           c(x + q, y + 2 * q) + " " + c(x + q, y + q);
        body += Ring(innerBoundary, hole);
    }
    return body + "</gml:Polygon></osgb:polygon></osgb:TopographicArea></osgb:topographicMember>\n";
}

// A TopographicArea of the rings given as coordinate lists: the outer, then
// holes; `geometry` replaces the whole gml:Polygon when it is not empty.
inline std::string AreaOf(const std::string& toid, const std::string& outer,
                          const std::vector<std::string>& holes = {}, const std::string& geometry = "",
                          const std::string& extra = "") {
    // When geometry is given it is used as it stands, and both the outer ring and the holes are
    // ignored; this admits shapes that Ring cannot write, such as polygons made with RingOf.
    std::string polygon = geometry;
    if (polygon.empty()) {
        polygon = "<gml:Polygon srsName=\"osgb:BNG\">" + Ring("gml:outerBoundaryIs", outer);
        // Holes keep the order of the list, and an empty list gives a polygon with its outer
        // boundary alone.
        for (const std::string& h : holes) polygon += Ring("gml:innerBoundaryIs", h);
        polygon += "</gml:Polygon>";
    }
    // A leaner set of attributes than Area writes: no version date, calculated area or change
    // history, and the group is fixed to Building.
    return "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb" + toid +
           "\"><osgb:featureCode>10021</osgb:featureCode><osgb:version>3</osgb:version>"
           "<osgb:theme>Buildings</osgb:theme><osgb:descriptiveGroup>Building</osgb:descriptiveGroup>" +
           extra + "<osgb:make>Manmade</osgb:make><osgb:physicalLevel>50</osgb:physicalLevel><osgb:polygon>" +
           polygon + "</osgb:polygon></osgb:TopographicArea></osgb:topographicMember>\n";
}

// A ring given by the TOIDs of the features that make it, each with its
// orientation ("+" or "-"), under the boundary element named.
inline std::string RingOf(const std::string& boundary,
                          const std::vector<std::pair<std::string, std::string>>& members) {
    // The result is a boundary element only; the caller wraps it in a polygon before passing it on
    // as geometry.
    std::string ring = "<" + boundary + "><osgb:Ring>";
    // Each pair is the TOID first and the orientation second. The reference "#osgb" plus the TOID
    // matches the fid "osgb" plus the TOID that the member builders write, so it resolves to a
    // feature of the same document.
    for (const auto& [toid, orientation] : members)
        ring += "<osgb:ringMember orientation=\"" + orientation + "\" xlink:href=\"#osgb" + toid + "\"/>";
    return ring + "</osgb:Ring></" + boundary + ">";
}

// A DepartedFeature: a TOID, its bounding box and why it went.
inline std::string Departed(const std::string& toid, const std::string& box) {
    // The box is the only geometry here, and it sits in gml:boundedBy without an srsName, unlike
    // the shapes of the other members.
    return "<osgb:departedMember><osgb:DepartedFeature fid=\"osgb" + toid +
           "\"><gml:boundedBy><gml:Box><gml:coordinates>" + box +
           "</gml:coordinates></gml:Box></gml:boundedBy><osgb:theme>Buildings</osgb:theme>"
           "<osgb:reasonForDeparture>Deleted</osgb:reasonForDeparture></osgb:DepartedFeature>"
           "</osgb:departedMember>\n";
}

inline std::string Line(const std::string& toid, const std::string& group, const std::string& coordinates,
                        const std::string& extra = "") {
    // Extra markup follows the descriptive group, as in Area. The accuracy value carries its unit
    // in the text, so it reads as a string and not as a number.
    return "<osgb:topographicMember><osgb:TopographicLine fid=\"osgb" + toid +
           "\"><osgb:featureCode>10019</osgb:featureCode><osgb:version>1</osgb:version>"
           "<osgb:versionDate>2003-01-01</osgb:versionDate><osgb:theme>Buildings</osgb:theme>"
           "<osgb:accuracyOfPosition>1.0m</osgb:accuracyOfPosition>"
           "<osgb:descriptiveGroup>" +
           group + "</osgb:descriptiveGroup>" + extra +
           "<osgb:physicalLevel>50</osgb:physicalLevel><osgb:polyline><gml:LineString srsName=\"osgb:BNG\">"
           "<gml:coordinates>" +
           coordinates +
           "</gml:coordinates></gml:LineString></osgb:polyline></osgb:TopographicLine></"
           "osgb:topographicMember>\n";
}

inline std::string Point(const std::string& toid, const std::string& group, const std::string& term,
                         const std::string& xy) {
    // heightAboveDatum is nested in an element of the same name, so a reader that matches on the
    // name alone meets it twice; the value 12.5 is in the inner one.
    return "<osgb:topographicMember><osgb:TopographicPoint fid=\"osgb" + toid +
           "\"><osgb:featureCode>10179</osgb:featureCode><osgb:version>1</osgb:version>"
           "<osgb:versionDate>2003-01-01</osgb:versionDate><osgb:theme>Terrain and Height</osgb:theme>"
           "<osgb:descriptiveGroup>" +
           group + "</osgb:descriptiveGroup><osgb:descriptiveTerm>" + term +
           "</osgb:descriptiveTerm><osgb:heightAboveDatum><osgb:heightAboveDatum>12.5</osgb:heightAboveDatum>"
           "</osgb:heightAboveDatum><osgb:physicalLevel>50</osgb:physicalLevel><osgb:point>"
           "<gml:Point srsName=\"osgb:BNG\"><gml:coordinates>" +
           xy +
           "</gml:coordinates></gml:Point></osgb:point></osgb:TopographicPoint></osgb:topographicMember>\n";
}

inline std::string Symbol(const std::string& toid, const std::string& term, int orientation,
                          const std::string& xy) {
    // The orientation is written as the integer passed, without conversion: 900 gives "900".
    return "<osgb:cartographicMember><osgb:CartographicSymbol fid=\"osgb" + toid +
           "\"><osgb:featureCode>10091</osgb:featureCode><osgb:version>1</osgb:version>"
           "<osgb:versionDate>2003-01-01</osgb:versionDate><osgb:theme>Water</osgb:theme>"
           "<osgb:descriptiveGroup>Inland Water</osgb:descriptiveGroup><osgb:descriptiveTerm>" +
           term + "</osgb:descriptiveTerm><osgb:orientation>" + std::to_string(orientation) +
           "</osgb:orientation><osgb:physicalLevel>50</osgb:physicalLevel><osgb:point><gml:Point "
           "srsName=\"osgb:BNG\">"
           "<gml:coordinates>" +
           xy +
           "</gml:coordinates></gml:Point></osgb:point></osgb:CartographicSymbol></"
           "osgb:cartographicMember>\n";
}

// A cartographic text; the text string may come in several pieces (an
// entity reference between them makes the parser deliver separate chunks).
inline std::string Text(const std::string& toid, const std::string& group, const std::string& textString,
                        int orientation, int anchor, const std::string& xy) {
    // The position goes into anchorPoint and not into the point element that the other point-like
    // members use. The text is pasted in unescaped, which is what lets a caller put an entity
    // reference in the middle of it.
    return "<osgb:cartographicMember><osgb:CartographicText fid=\"osgb" + toid +
           "\"><osgb:featureCode>10026</osgb:featureCode><osgb:version>2</osgb:version>"
           "<osgb:versionDate>2003-01-01</osgb:versionDate><osgb:theme>Water</osgb:theme>"
           "<osgb:descriptiveGroup>" +
           group +
           "</osgb:descriptiveGroup><osgb:physicalLevel>50</osgb:physicalLevel>"
           "<osgb:anchorPosition>" +
           std::to_string(anchor) +
           "</osgb:anchorPosition><osgb:font>2</osgb:font><osgb:height>3.5</osgb:height>"
           "<osgb:orientation>" +
           std::to_string(orientation) + "</osgb:orientation><osgb:textString>" + textString +
           "</osgb:textString><osgb:anchorPoint><gml:Point srsName=\"osgb:BNG\"><gml:coordinates>" + xy +
           "</gml:coordinates></gml:Point></osgb:anchorPoint></osgb:CartographicText></"
           "osgb:cartographicMember>\n";
}

// The standard fixture: two areas (one with a hole under gml:, one under
// osgb:), a landform area, a line, a point, a symbol and a text in chunks.
inline std::string Standard() {
    // TOIDs end in 1 to 7 in document order. The second area has side 40, so its hole spans 530210
    // to 530220, and it carries two descriptiveTerm elements to give one attribute several values.
    // The text "River&amp;Thames" reads back as one value, River&Thames, once its chunks are
    // joined.
    return Header() + Area("1000000000000001", "Building", 530000, 180000, 100, "gml:innerBoundaryIs") +
           Area("1000000000000002", "Natural Environment", 530200, 180000, 40, "osgb:innerBoundaryIs",
                "<osgb:descriptiveTerm>Heath</osgb:descriptiveTerm><osgb:descriptiveTerm>Scrub</"
                "osgb:descriptiveTerm>") +
           Area("1000000000000003", "Landform", 530400, 180000, 20) +
           Line("1000000000000004", "Building",
                "530000.00,180000.00 530050.00,180010.00 530100.00,180000.00") +
           Point("1000000000000005", "Terrain And Height", "Spot Height", "530300.00,180300.00") +
           Symbol("1000000000000006", "Culvert", 900, "530310.00,180310.00") +
           Text("1000000000000007", "Inland Water", "River&amp;Thames", 450, 4, "530320.00,180320.00") +
           Footer();
}

}  // namespace osgbfixture
