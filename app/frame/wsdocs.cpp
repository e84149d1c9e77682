// Workspace statements of browsers, graphs, layouts, redistricters, legend
// windows, and of printer, export and digitizer settings. Every text that a
// user named (aliases, titles, labels, expressions' column titles) goes
// through the workspace's one quoting.
#include "frame/wsdocs.h"

#include <cstdio>
#include <string>

#include "coordsys/prjlist.h"
#include "frame/wssave.h"
#include "kestrel/wsave.h"
#include "tables/tablerec.h"

namespace {

// A null table is written as an empty alias, passed through the same WsName as a real one.
std::string Alias(const TableRec* t) {
    return WsName(t ? t->alias : "");
}

std::string Position(const WsPlacement& p) {
    return WsPositionLineAt(p.left, p.top);
}

// The state is passed apart from the placement so that a writer can hold it back: the cartographic
// legend passes 0 here and writes its minimised state at its end.
std::string Size(const WsPlacement& p, int state) {
    return WsSizeLineOf(p.width, p.height, state);
}

std::string OnOff(bool on) {
    return on ? "On" : "Off";
}

std::string Pen(const PenStyle& pen) {
    return WsPenClause(pen);
}
std::string Brush(const BrushStyle& brush) {
    return WsBrushClause(brush);
}
std::string Symbol(const SymbolStyle& symbol) {
    return WsSymbolClause(symbol);
}
std::string Font(const FontStyle& font) {
    return WsFontClause(font);
}

// With the mode off and no threshold the clause is empty and no version is asked for. Mode on with
// -1 gives " Snap Mode On"; mode off with 5 gives " Snap Mode Off Threshold 5", since a threshold
// of the window's own is kept even while snapping is off.
std::string Snap(bool mode, std::int16_t threshold) {
    if (!mode && threshold < 0) return std::string();
    WsRequireVersion(550);
    std::string s = " Snap Mode " + OnOff(mode);
    if (threshold >= 0) s += " Threshold " + std::to_string(threshold);
    return s;
}

// The dither clause; a window without a dither of its own writes none.
std::string Dither(int dither) {
    return dither == 1 ? " Dither halftone" : dither == 2 ? " Dither errordiffusion" : "";
}

// The "none" pattern of a pen.
constexpr int kPenNone = 1;

}  // namespace

// A browser without a table, or over one that WsTableWritable refuses, adds nothing and still
// returns 1: a skipped window is no failure of the workspace.
Flag16 WsWriteBrowser(const WsBrowserRec& b, std::string* out) {
    if (!b.table || !WsTableWritable(b.table)) return 1;
    *out += "Browse ";
    if (b.tableColumnsInOrder) {
        *out += "* From " + Alias(b.table) + "\n";
    } else {
        *out += "\n";
        // Each column stands on its own line, with a comma after all but the last. The columns Pop
        // and Area give "  Pop,", then "  Area " and the From line.
        for (std::size_t i = 0; i < b.columns.size(); ++i) {
            const WsBrowserColumn& c = b.columns[i];
            *out += "  " + c.expression;
            // A title equal to the expression says nothing new and is left out, as is an empty
            // one.
            if (!c.title.empty() && c.title != c.expression) *out += " " + WsQuote(c.title, 67);
            *out += i + 1 < b.columns.size() ? ",\n" : " \n";
        }
        *out += "From " + Alias(b.table) + "\n";
    }
    *out += Position(b.placement);
    *out += Size(b.placement, b.placement.sizeState);
    // Row 1 and column 0 are the unscrolled position, so the line is written only when at least
    // one of the two differs; it then carries both.
    if (b.firstRow != 1 || b.firstColumn != 0)
        *out += "  Row " + std::to_string(b.firstRow) + " Column " + std::to_string(b.firstColumn) + "\n";
    // This line addresses the front window, so it has to follow the Browse statement that opens
    // the browser.
    if (b.fontDiffers) *out += "Set Window Frontwindow() " + Font(b.font) + "\n";
    if (b.gridOff) *out += "Set Browse Grid Off\n";
    return 1;
}

// Follows the browser's rule for a missing or unwritable table: nothing is written and 1 is
// returned. The settings text is added as it stands, so its owner must supply complete lines.
Flag16 WsWriteGraph(const WsGraphRec& g, std::string* out) {
    if (!g.table || !WsTableWritable(g.table)) return 1;
    *out += "Graph ";
    // The expressions A and B give "Graph A,", then "  B " and an indented From line. An
    // expression goes in unquoted, as it is already statement text.
    for (std::size_t i = 0; i < g.expressions.size(); ++i)
        *out += g.expressions[i] + (i + 1 < g.expressions.size() ? ",\n  " : " \n  ");
    *out += "From " + Alias(g.table) + "\n";
    *out += Position(g.placement);
    *out += Size(g.placement, g.placement.sizeState);
    *out += g.settings;
    return 1;
}

// Returns 0 when the coordinate system or an object cannot be written. The text added up to then
// stays in the output, so on 0 the caller holds an unfinished statement.
Flag16 WsWriteLayout(const WsLayoutRec& l, std::string* out) {
    WsRequireVersion(700);
    *out += "Layout\n";
    *out += Position(l.placement);
    *out += Size(l.placement, l.placement.sizeState);
    *out += "  Dim uniqueStringName As String\n  uniqueStringName = \"Set \" + SessionInfo(1)\n";
    // The lines just added keep "Set " and SessionInfo(1) in a string variable. The layout's own
    // coordinate system is then set for the objects that follow, and the closing Run Command
    // executes the kept text before the variable is dropped. The order matters: the variable has
    // to be filled before this Set line.
    char clause[301] = {};
    if (!CoordSysToClause(&l.coordSys, clause, sizeof clause, 1)) return 0;
    *out += std::string("  Set ") + clause + "\n";
    for (const MapObject* o : l.objects) {
        std::string literal;
        // The objects are written in the same coordinate system that the Set clause above names;
        // the two must agree or the coordinates would be read in another system.
        if (!WsWriteObject(&literal, o, &l.coordSys, 1, nullptr)) return 0;
        *out += "  Create " + literal;
    }
    // A frame contents value outside 0 to 2 is written as Off, which also keeps the index within
    // the array. The zoom is a factor and is written in per cent, so 1 becomes 100.
    static const char* const kFrameWords[3] = {"Off", "Active", "On"};
    *out += "  Set Layout Ruler " + OnOff(l.ruler) + " Pagebreaks " + OnOff(l.pageBreaks) +
            " Frame Contents " +
            kFrameWords[l.frameContents >= 0 && l.frameContents <= 2 ? l.frameContents : 0] + "\n  Zoom " +
            WsNumber(l.zoom * 100, 1) + " Center (" + WsNumber(l.centre.x, 1) + "," +
            WsNumber(l.centre.y, 1) + ") Extents To Fit\n";
    *out += "  Set Window FrontWindow() Autoscroll " + OnOff(l.autoscroll) +
            (l.smartPan ? " Smart Pan On" : "") + Snap(l.snapMode, l.threshold) + "\n";
    *out += "  Run Command uniqueStringName\n  Undim uniqueStringName\n";
    return 1;
}

Flag16 WsWriteRedistricter(const WsRedistricterRec& r, std::string* out) {
    *out += "Create Redistricter " + WsName(r.target.c_str()) + " By " + WsName(r.column.c_str()) + " With ";
    // Every known statistic adds its text with a trailing comma and space; the last separator is
    // cut off after the loop.
    std::string stats;
    for (const WsRedistrictStat& s : r.statistics) {
        switch (s.kind) {
            case 1:
                stats += "Count, ";
                break;
            case 2:
                stats += "Sum(" + WsName(s.column.c_str()) + "), ";
                break;
            case 3:
                stats += "Percent(" + WsName(s.column.c_str()) + "), ";
                break;
            case 5:
                stats += "Brush, ";
                break;
            case 6:
                stats += "Pen, ";
                break;
            case 7:
                stats += "Symbol, ";
                break;
            // Any other kind, 4 among them, adds nothing and so leaves no stray comma.
            default:
                break;
        }
    }
    // "Count, Sum(Pop), " becomes "Count, Sum(Pop)". Since each entry ends with the separator, the
    // last comma is the separator even if a column name holds one. Without statistics there is no
    // comma and the text stays empty.
    std::size_t comma = stats.rfind(',');
    if (comma != std::string::npos) stats.resize(comma);
    *out += stats + "\n  ";
    *out += "  Layer " + std::to_string(r.layer) + " \n";
    *out += Position(r.placement);
    *out += Size(r.placement, r.placement.sizeState);
    *out += r.shade + "\n";
    *out += r.legend + "\n";
    return 1;
}

// With single set only the docked legends are written. The flag any ties the Dim and Undim lines
// together: both appear once, or neither when no legend qualifies.
Flag16 WsWriteCartLegends(const std::vector<WsThemeLegendRec>& legends, int single, std::string* out) {
    bool any = false;
    for (const WsThemeLegendRec& w : legends) {
        if (single && !w.docked) continue;
        // The map or graph is caught in a variable before the first legend is created, because
        // FrontWindow() need not name it once further windows have been opened.
        if (!any) *out += "Dim _current_map_or_graph As Integer\n_current_map_or_graph = FrontWindow()\n";
        any = true;
        if (w.docked) *out += "Set Next Document Parent WindowInfo(_current_map_or_graph,12) Style 1\n";
        *out += "Create Legend From Window _current_map_or_graph Hide\nSet Window WindowID(0)\n";
        *out += Position(w.placement);
        // A docked legend gets a bare Show or Hide line and no size. A free one carries the word
        // in its size line, in the place where other windows have Min or Max.
        if (w.docked)
            *out += std::string(w.shown ? "Show" : "Hide") + "\n";
        else
            *out += WsSizeLineWith(w.placement.width, w.placement.height, w.shown ? "Show" : "Hide");
    }
    if (any) *out += "Undim _current_map_or_graph\n";
    return 1;
}

// The frames follow the window's own clauses, and in a frame the title, subtitle, Using clause,
// style and rows come in that order. Clauses that need a later version ask for it only when they
// are written.
Flag16 WsWriteCartographicLegend(const WsCartographicLegendRec& c, int single, std::string* out) {
    WsRequireVersion(780);
    *out += "Create Cartographic Legend\n";
    // Only a single-window text names its source window by number.
    if (single) *out += "  From Window " + std::to_string(c.sourceWindowId) + "\n";
    *out += Position(c.placement);
    *out += Size(c.placement, 0);
    *out += "  Window Title " + WsQuote(c.title, 100) + "\n";
    if (!c.scrollBars) *out += "  Scrollbars Off\n";
    *out += c.orientation == 1 ? "  Landscape\n" : c.orientation == -1 ? "  Custom\n" : "  Portrait\n";
    *out += c.styleLarge ? "  Style Size Large\n" : "  Style Size Small\n";
    if (!c.defaultTitle.empty())
        *out += "  Default Frame Title " + WsQuote(c.defaultTitle) + " " + Font(c.defaultTitleFont) + "\n";
    if (!c.defaultSubtitle.empty())
        *out += "  Default Frame Subtitle " + WsQuote(c.defaultSubtitle) + " " + Font(c.defaultSubtitleFont) +
                "\n";
    if (!c.defaultStyle.empty())
        *out += "  Default Frame Style " + WsQuote(c.defaultStyle) + " " + Font(c.defaultStyleFont) + "\n";
    // A border pen with the "none" pattern stands for no default border, so the clause is left
    // out.
    if (c.defaultBorder.pattern != kPenNone) *out += "  Default Frame Border " + Pen(c.defaultBorder) + "\n";
    for (const WsLegendFrame& f : c.frames) {
        *out += "  Frame From Layer " + std::to_string(f.layer);
        // Frames have places of their own only in the custom orientation; in the other two their
        // placement is ignored.
        if (c.orientation == -1) *out += "  " + Position(f.placement);
        *out += "    Border " + Pen(f.border) + "\n";
        // For a theme's frame only the layer and border are written; its title, style and row
        // fields are not read.
        if (!f.themeFrame) {
            // With titleWanted set even an empty title is written, as an empty quoted text, so
            // that the statement says outright that the frame has none. The subtitle follows the
            // same flag.
            if (!f.title.empty() || f.titleWanted) {
                *out += "    Title " + WsQuote(f.title);
                *out += f.titleFont ? " " + Font(f.titleFontStyle) + "\n" : "\n";
            }
            if (!f.subtitle.empty() || f.titleWanted) {
                *out += "    Subtitle " + WsQuote(f.subtitle);
                *out += f.subtitleFont ? " " + Font(f.subtitleFontStyle) + "\n" : "\n";
            }
            // Either part may stand alone. The column is a name and goes through WsName, while the
            // label is an expression and goes in as it is.
            if (!f.column.empty() || !f.label.empty()) {
                WsRequireVersion(550);
                *out += "    Using ";
                if (!f.column.empty()) *out += "Column " + WsName(f.column.c_str()) + " ";
                if (!f.label.empty()) *out += "Label " + f.label + " ";
                *out += "\n";
            }
            *out += "    Style " + Font(f.style) + (f.noRefresh ? " Norefresh" : "") + "\n";
            for (const WsLegendRow& r : f.rows) {
                *out += "      Text " + WsQuote(r.label);
                switch (r.kind) {
                    case 1:
                        *out += " Region " + Pen(r.pen) + " " + Brush(r.brush) + "\n";
                        break;
                    case 2:
                        *out += " Line " + Pen(r.linePen) + "\n";
                        break;
                    case 3:
                        *out += " " + Symbol(r.symbol) + "\n";
                        break;
                    // Kind 4 and any unknown kind are written as a collection. Its parts come in
                    // the fixed order symbol, line, region; the line uses linePen and the region
                    // pen and brush, so a collection can hold two different pens.
                    default:
                        WsRequireVersion(650);
                        *out += " Collection";
                        if (r.hasSymbol) *out += " " + Symbol(r.symbol);
                        if (r.hasLine) *out += " Line " + Pen(r.linePen);
                        if (r.hasRegion) *out += " Region " + Pen(r.pen) + " " + Brush(r.brush);
                        *out += "\n";
                        break;
                }
            }
        }
    }
    if (c.placement.sizeState == 1) *out += "Set Window FrontWindow() Min\n";
    return 1;
}

// The three groups are independent, and each asks for the version it needs: 550 for the printer,
// 600 for a paper size or margins, 750 for the options. With no group set nothing is written, not
// even the opening line.
Flag16 WsWritePrinter(const WsPrinterRec& p, std::string* out) {
    if (!p.hasPrinter && !p.hasMargins && !p.hasOptions) return 1;
    *out += "Set Window FrontWindow() Printer\n";
    if (p.hasPrinter) {
        WsRequireVersion(550);
        *out += " Name " + WsQuote(p.device, 260) + " Orientation " +
                (p.orientation == 2 ? "Landscape" : "Portrait") + " Copies " + std::to_string(p.copies) +
                "\n";
        if (p.paperSizeSet) {
            WsRequireVersion(600);
            *out += " Papersize " + std::to_string(p.paperSize) + "\n";
        }
    }
    if (p.hasMargins) {
        // The margins array runs left, right, top, bottom, and the values are in inches, as the
        // Units clause states.
        WsRequireVersion(600);
        *out += " Margins Left " + WsNumber(p.margins[0], 1) + " Right " + WsNumber(p.margins[1], 1) +
                " Top " + WsNumber(p.margins[2], 1) + " Bottom " + WsNumber(p.margins[3], 1) +
                " Units \"in\"\n";
    }
    if (p.hasOptions) {
        WsRequireVersion(750);
        // Without a method of its own the clause is left out: "Method" alone does not read back.
        const char* method = p.method == 1 ? " Method device" : p.method == 2 ? " Method emf" : "";
        *out += std::string(" TrueColor ") + (p.trueColor ? "on" : "off") + " Border " +
                (p.border ? "on" : "off") + method + Dither(p.dither) + "\n Transparency Raster " +
                (p.rasterRop ? "rop" : "device") + " Vector " + (p.vectorInternal ? "internal" : "device") +
                " Scale Patterns " + (p.scalePatterns ? "on" : "off") + "\n";
    }
    return 1;
}

Flag16 WsWriteExportSettings(const WsExportSettingsRec& e, std::string* out) {
    // Only the rop raster setting asks for version 700; the other export settings need 600.
    WsRequireVersion(e.rasterRop ? 700 : 600);
    *out += std::string("Set Window FrontWindow() Export\n TrueColor ") + (e.trueColor ? "on" : "off") +
            " Border " + (e.border ? "on" : "off") + Dither(e.dither) + "\n Transparency Raster " +
            (e.rasterRop ? "rop" : "device") + " Vector " + (e.vectorInternal ? "internal" : "device") + "\n";
    return 1;
}

// Without points there is nothing to register, so the units, size and button lines are dropped
// too. The coordinate system clause is cut to 298 characters.
Flag16 WsWriteDigitizer(const WsDigitizerRec& d, std::string* out) {
    if (d.points.empty()) return 1;
    *out += "Set Digitizer\n";
    for (std::size_t i = 0; i < d.points.size(); ++i) {
        const WsDigitizerPoint& p = d.points[i];
        // The text begins with the bracket that closes the map point: map (10,20) and tablet
        // (300,400) give "(10,20) (300,400) Label " and the quoted label. Two 32-bit numbers take
        // at most 11 characters each, so with the fixed text and terminator 35 of the 64 bytes are
        // used.
        char tablet[64];
        std::snprintf(tablet, sizeof tablet, ") (%ld,%ld) Label ", static_cast<long>(p.tabletX),
                      static_cast<long>(p.tabletY));
        *out += "  (" + WsNumber(p.map.x) + "," + WsNumber(p.map.y) + tablet + WsQuote(p.label, 64);
        // A comma joins the points; the last has none, as the coordinate system clause follows it.
        if (i + 1 < d.points.size()) *out += ",";
        *out += "\n";
    }
    *out += "  " + d.coordSysClause.substr(0, 298) + "\n";
    *out += "  Units " + WsQuote(d.units) + "\n";
    *out += "  Width " + std::to_string(d.width) + " Height " + std::to_string(d.height) + "\n";
    *out += "  Resolution " + std::to_string(d.resolutionX) + ", " + std::to_string(d.resolutionY) + "\n";
    *out += "  Button " + std::to_string(d.button1) + ", " + std::to_string(d.button2) + "\n";
    *out += "  Mode " + OnOff(d.mode) + "\n";
    return 1;
}
