// Table > Server > Make Server Table Mappable and Change Server Table Symbol:
// a server table picked in the table chooser gets its row of the map
// catalogue (spatial kind, X and Y columns, coordinate system, bounds and
// style) or a new style, through the Server Create Map and Server Set Map
// statements the dialogs build.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dbmsdlg.h"
#include "commands/dlgvalues.h"
#include "commands/projchooser.h"
#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "frame/help.h"
#include "geometry/mapobject.h"
#include "geometry/styleclause.h"
#include "kestrel/runtext.h"
#include "kestrel/windows.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvconn.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvprobe.h"
#include "remotedb/srvsdo.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvwork.h"
#include "res/msgids.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

// The region style dialog over a catalogue row's border pen and brush.
void DbmsRegionStyleDialog(CurrentStylesRec* styles) {
    // The dialog works on this scratch record, so a cancelled dialog leaves the caller's pen and
    // brush as they were; both are taken over together when it is confirmed.
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    rec.borderPen = styles->borderPen;
    rec.brush = styles->brush;
    if (StyleDlgRegion(&rec)) {
        styles->borderPen = rec.borderPen;
        styles->brush = rec.brush;
    }
}

// The column filters of the spatial kinds: whether a column is offered for
// the kind's geometry and whether it is the one preselected.
bool DbmsNameHas(const char* name, MessageId hint) {
    // A null name counts as an empty one. The cast to unsigned char is needed because toupper is
    // undefined for a negative char, which a letter outside ASCII can be.
    std::string upper = name ? name : "";
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The hint is compared as it is loaded, without upper-casing. A hint text holding a lower-case
    // letter would therefore never be found in the upper-cased name.
    return upper.find(LoadResString(hint)) != std::string::npos;
}
// Each filter writes both results. DbmsKindColumns calls it once per column, skips a column that
// is not shown, and lets a later selected column replace an earlier one.
void SrvGeometryColumnFilter(std::uint8_t type, const char* name, std::int16_t* show, std::int16_t* select) {
    *show = type == kSrvTypeBinary;
    *select = *show && DbmsNameHas(name, kStrDbmsGeometryHint);
}
// Each binary column is selected as well as shown, so with two of them the list starts on the
// second.
void SrvClassifyColumnSqs(std::uint8_t type, const char*, std::int16_t* show, std::int16_t* select) {
    *show = *select = type == kSrvTypeBinary;
}
// Every column asks to be selected, so the list starts on the table's last column.
void SrvAnyColumn(std::uint8_t, const char*, std::int16_t* show, std::int16_t* select) {
    *show = *select = 1;
}
void SrvClassifyColumnSdo(std::uint8_t type, const char* name, std::int16_t* show, std::int16_t* select) {
    // The key column is offered by its name whatever its type; other columns need one of the
    // numeric types. With no such name nothing is selected here, and DbmsKindColumns falls back to
    // the last column offered.
    const bool gid = StrEqualNoCase(name, "SDO_GID");
    *show = gid || type == 2 || type == 3 || type == 4 || type == 8;
    *select = gid;
}
// The whole name must match, apart from case, unlike the hint search of SrvGeometryColumnFilter,
// which accepts the hint anywhere in the name.
void SrvClassifyColumnQv(std::uint8_t type, const char* name, std::int16_t* show, std::int16_t* select) {
    *show = type == kSrvTypeBinary;
    *select = *show && StrEqualNoCase(name, "QV_GEOMETRY");
}
void SrvOracleColumnChoice(std::uint8_t type, const char*, std::int16_t* show, std::int16_t* select) {
    *show = *select = type == kSrvTypeServerObject || type == 108;
}
// Two character types are offered. The preselection looks for the hint inside the name, so a
// prefix or suffix around it does no harm.
void SrvTextKeyColumn(std::uint8_t type, const char* name, std::int16_t* show, std::int16_t* select) {
    *show = type == kSrvTypeChar || type == kSrvTypeChar2;
    *select = *show && DbmsNameHas(name, kStrDbmsCodeHint);
}

// The X and Y columns of a point table: numeric columns are offered (only
// floats when floatOnly is set); one whose name reads like the axis (X,
// LON, LONG, LONGITUDE, a name with _X or LONGITUDE in it; the same for Y
// and LAT, LATITUDE) is preselected.
void DbmsAxisColumnChoice(char axis, std::uint8_t type, const char* name, int floatOnly, std::int16_t* show,
                          std::int16_t* select) {
    *show = floatOnly ? type == 8 : (type == 2 || type == 3 || type == 4 || type == 8);
    // The name is upper-cased once, because the comparisons that follow use upper-case words and
    // are case sensitive.
    std::string upper = name ? name : "";
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const bool x = axis == 'X';
    // LAT stands twice for the Y axis so that both axes fill the four places of the array; the
    // repeated comparison changes nothing.
    const char* const equal[] = {x ? "X" : "Y", x ? "LON" : "LAT", x ? "LONG" : "LAT",
                                 x ? "LONGITUDE" : "LATITUDE"};
    bool like = false;
    for (const char* e : equal) like = like || upper == e;
    // For X, SITE_X matches through the _X part and LONGITUDE_DEG through the long word, but INDEX
    // does not, since a bare X counts only as the whole name. LON and LAT likewise count only as
    // whole names.
    like = like || upper.find(x ? "_X" : "_Y") != std::string::npos ||
           upper.find(x ? "LONGITUDE" : "LATITUDE") != std::string::npos;
    *select = *show && like;
}
void SrvXColumnChoice(std::uint8_t type, const char* name, int floatOnly, std::int16_t* show,
                      std::int16_t* select) {
    DbmsAxisColumnChoice('X', type, name, floatOnly, show, select);
}
void SrvYColumnChoice(std::uint8_t type, const char* name, int floatOnly, std::int16_t* show,
                      std::int16_t* select) {
    DbmsAxisColumnChoice('Y', type, name, floatOnly, show, select);
}

// The kind tests that read the columns the dialog loaded: how many character
// and numeric columns there are.
Flag16 SrvKindTestXyCode(SrvConnection*, const char*) {
    // The counts come from the columns loaded last, not from the two arguments, so SrvLoadColumns
    // has to succeed for the same table first. SrvMakeMappableDialog keeps that order. A table
    // with one numeric column fails here because X and Y take two.
    const SrvColumnCounts n = SrvColumnClassCounts();
    return n.numeric >= 2 && n.character >= 1;
}
Flag16 SrvKindTestXy(SrvConnection*, const char*) {
    return SrvColumnClassCounts().numeric >= 2;
}
// This wrapper drops the table name so that a test of the connection alone fits the tableTest
// signature of the kind table. The next two do the same.
Flag16 DbmsDb2Ready(SrvConnection* c, const char*) {
    return SrvDb2SessionReady(c);
}
Flag16 DbmsQvSqlServer(SrvConnection* c, const char*) {
    return SrvIsQvSqlServer(c);
}
Flag16 DbmsIngres(SrvConnection* c, const char*) {
    return SrvKindMatchesResource(c);
}

// The row order is the order of the dialog's kind list, and the first usable row is its starting
// choice. Rows are looked up by key, and DbmsMappableCoordSys and the dialog handler test for key
// 9 by number, so a key must not be reused or changed alone. Object types are a sum: 15 is points,
// lines, regions and mixed (1 + 2 + 4 + 8), while 7 offers the three single types without the
// mixed one. Fields are filled by position, so a field added to the struct shifts the values after
// it.
const DbmsSpatialKind kDbmsSpatialKinds[] = {
    {0, kStrDbmsKindHhcode, kStrDbmsWordHhcode, true, false, 1, SrvTableExistsOrSynonym,
     SrvGeometryColumnFilter, 0, nullptr, nullptr, 0},
    {1, kStrDbmsKindStratavault, kStrDbmsWordStratavault, false, false, 15, SrvStratavaultOracleProbe,
     nullptr, 0, nullptr, nullptr, 0},
    {2, kStrDbmsKindSqs, kStrDbmsWordSqs, true, false, 7, SrvSqsIsSpatial, SrvClassifyColumnSqs, 0, nullptr,
     nullptr, 0},
    {3, kStrDbmsKindIngres, kStrDbmsWordIngres, true, false, 1, DbmsIngres, SrvAnyColumn, 0, nullptr, nullptr,
     0},
    {4, kStrDbmsKindSdo, kStrDbmsWordSdo, true, false, 8, SrvOracleOrdinateCountProbe, SrvClassifyColumnSdo,
     0, nullptr, nullptr, 0},
    {5, kStrDbmsKindIusQv, kStrDbmsWordIusQv, true, false, 15, SrvHasExtensionColumn11, SrvClassifyColumnQv,
     2, SrvIsIus, "QV_GEOMETRY", 0},
    {6, kStrDbmsKindIusGeoPoint, kStrDbmsWordIusMmQv, true, false, 1, SrvHasExtensionColumn9, nullptr, 0,
     nullptr, nullptr, 9},
    {7, kStrDbmsKindIusGeoXy, kStrDbmsWordIusMmXy, true, false, 1, SrvHasExtensionColumn10, nullptr, 0,
     nullptr, nullptr, 10},
    {8, kStrDbmsKindDb2Qv, kStrDbmsWordDb2Qv, true, false, 15, DbmsDb2Ready, SrvClassifyColumnQv, 0, nullptr,
     nullptr, 0},
    {9, kStrDbmsKindOracleSpatial, kStrDbmsWordOraSp, true, false, 15, SrvOracleHasGeometryColumn,
     SrvOracleColumnChoice, 2, SrvIsOracleSpatial, "GEOLOC", 0},
    {10, kStrDbmsKindStratavault, kStrDbmsWordStratavault, true, false, 15, DbmsQvSqlServer,
     SrvClassifyColumnQv, 2, SrvIsQvSqlServer, "QV_GEOMETRY", 0},
    {11, kStrDbmsKindXyCode, kStrDbmsWordOvcode, true, true, 1, SrvKindTestXyCode, SrvTextKeyColumn, 1,
     nullptr, "OV_SQL_OVCODE", 0},
    {12, kStrDbmsKindXy, kStrDbmsWordXyindex, false, true, 1, SrvKindTestXy, nullptr, 1, nullptr, nullptr, 0},
};

// Puts a name into double quotes for a statement, through StrQuoteDouble.
std::string DbmsMapQuoted(const std::string& text) {
    // This allows for every character being doubled, plus two quotes and the terminating zero: a
    // name of 3 characters gets 9 bytes.
    std::vector<char> out(text.size() * 2 + 3);
    StrQuoteDouble(out.data(), text.c_str(), out.size());
    return out.data();
}

// The state of one run of the mappable dialog. SrvMakeMappableDialog fills it, its address travels
// as the window's data, the handler and the bounds dialog change it, and the statement is built
// from it after the window has gone. It lives on the caller's stack, so the dialog must end before
// that function returns.
struct DbmsMappableRun {
    SrvConnection* connection = nullptr;
    std::string table;
    // The usable kinds in list order: the position chosen in list 6 is the index into this vector.
    // The pointers refer to rows of the static kind table, so nothing here owns them.
    std::vector<const DbmsSpatialKind*> kinds;
    const DbmsSpatialKind* kind = nullptr;
    // These names are read from the lists when OK is pressed; until then they stay empty, whatever
    // the lists show.
    std::string geometryColumn, xColumn, yColumn, styleColumn;
    bool perRowStyle = false;
    // Starts from the current styles as a copy, so the style buttons change this run and not the
    // program's current styles.
    CurrentStylesRec styles = CurrentStyles;
    std::int32_t objectTypes = 1;
    CoordSysRec coordSys{};
    // Set when the server supplied the system of the chosen geometry column. The projection button
    // is then disabled and the statement carries no CoordSys clause.
    bool coordSysFromServer = false;
    int boundsMode = 1;
    // The order is x1, y1, x2, y2, the same in the edit fields 1003 to 1006 and in the MapBounds
    // clause.
    double bounds[4] = {0, 0, 0, 0};
    // Stays false when the window is closed or cancelled, so leaving by any way but a successful
    // OK runs no statement.
    bool accepted = false;
};

// The bounds choice kept between runs of the dialog while the program runs. It holds 1 or 2: typed
// values belong to one table, so mode 3 is not stored.
int& DbmsRememberedBoundsMode() {
    static int mode = 1;
    return mode;
}

// Collects names in table order from the columns held in the work state, so the list belongs to
// whichever table was loaded last.
std::vector<std::string> DbmsColumnsOf(bool (*keep)(std::uint8_t)) {
    std::vector<std::string> names;
    for (const SrvColumnEntry& c : SrvWork()->columns)
        if (keep(c.type)) names.push_back(c.name);
    return names;
}

// These are the same type codes that DbmsAxisColumnChoice shows when floatOnly is off, so a name
// listed here is never turned down by type there.
bool DbmsIsNumeric(std::uint8_t t) {
    return t == 2 || t == 3 || t == 4 || t == 8;
}
bool DbmsIsChar(std::uint8_t t) {
    return t == 1 || t == 16;
}

// Refills a list from nothing. A missing control is ignored, and an index outside the items, such
// as -1, makes no selection.
void DbmsMapListFill(PwlWindow* w, int id, const std::vector<std::string>& items, int select) {
    PwlWindow* list = pwl_ctl_get(w, id);
    if (!list) return;
    pwl_list_clear(list);
    for (const std::string& s : items) pwl_list_insert(list, -1, s.c_str());
    if (select >= 0 && select < static_cast<int>(items.size())) pwl_list_select(list, select, 1);
}

// A missing control gives an empty text, which the OK step treats as no column chosen.
std::string DbmsMapListChosen(PwlWindow* w, int id) {
    PwlWindow* list = pwl_ctl_get(w, id);
    char text[260] = "";
    if (list) pwl_list_get_selected_text(list, text, sizeof text);
    return text;
}

// The first numeric column whose name reads like the axis, else the first
// (X) or second (Y).
int DbmsAxisGuess(const std::vector<std::string>& names, char axis) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Type 8 is passed for every name because the caller has already kept only numeric
        // columns; with the type settled, the name alone decides.
        std::int16_t show = 0, select = 0;
        (axis == 'X' ? SrvXColumnChoice : SrvYColumnChoice)(8, names[i].c_str(), 0, &show, &select);
        if (select) return static_cast<int>(i);
    }
    // With ID, EAST and NORTH no name reads like an axis, so X starts on index 0 (ID) and Y on
    // index 1 (EAST). A single numeric column leaves Y at -1, with nothing selected, and OK then
    // asks for the missing column.
    const int fallback = axis == 'X' ? 0 : 1;
    return fallback < static_cast<int>(names.size()) ? fallback : -1;
}

// The columns a kind's geometry column list offers, and the one preselected:
// the last the filter selects, else the last offered.
std::vector<std::string> DbmsKindColumns(const DbmsSpatialKind& k, int* select) {
    std::vector<std::string> names;
    *select = -1;
    for (const SrvColumnEntry& c : SrvWork()->columns) {
        // A kind with georesultKind set ignores its filter and looks for result columns instead:
        // ADDR.georesult is offered as ADDR when its special kind matches. The suffix is compared
        // with case and must follow the first dot.
        if (k.georesultKind) {
            // A geocoding result column stands for its base name.
            const std::size_t dot = c.name.find('.');
            if (dot != std::string::npos && c.name.compare(dot + 1, std::string::npos, "georesult") == 0 &&
                c.specialKind == k.georesultKind) {
                names.push_back(c.name.substr(0, dot));
                // Here the first result column is the preselected one, unlike the filter path
                // below, where the last wins.
                if (*select < 0) *select = 0;
            }
            continue;
        }
        // These starting values serve a kind without a filter: every column is shown, none is
        // selected, and the last one is taken after the loop.
        std::int16_t show = 1, chosen = 0;
        if (k.columnFilter) k.columnFilter(c.type, c.name.c_str(), &show, &chosen);
        if (!show) continue;
        names.push_back(c.name);
        // The index counts the names offered, not the table's columns. For ID, SHAPE_A and SHAPE_B
        // with both shapes binary and selected, it becomes 0, then 1, and the list starts on
        // SHAPE_B.
        if (chosen) *select = static_cast<int>(names.size()) - 1;
    }
    // Without this a kind whose filter recognised no name would open with no column chosen. It
    // remains -1 when nothing at all is offered.
    if (*select < 0 && !names.empty()) *select = static_cast<int>(names.size()) - 1;
    return names;
}

// The type arrives as the text of list 14 and is compared with the same resource strings
// SrvFillObjectTypes put there, so the two must use the same message ids.
void SrvEnableStyleButtons(PwlWindow* w, const std::string& type) {
    const bool all = type == LoadResString(kStrDbmsObjectsAll);
    const bool on[3] = {all || type == LoadResString(kStrDbmsObjectsPoints),
                        all || type == LoadResString(kStrDbmsObjectsLines),
                        all || type == LoadResString(kStrDbmsObjectsRegions)};
    // Labels and buttons come in pairs: 15 and 16 for the symbol, 17 and 18 for the line, 19 and
    // 20 for the region (i = 2 gives 15 + 4 and 16 + 4).
    for (int i = 0; i < 3; ++i) {
        DlgEnableControl(w, 15 + 2 * i, on[i]);
        DlgEnableControl(w, 16 + 2 * i, on[i]);
    }
}

// The coordinate system of the chosen geometry column when the server keeps
// one (Oracle Spatial), else the front map's or the preferences'.
void DbmsStartCoordSys(CoordSysRec* out);
void DbmsCoordSysBounds(DbmsMappableRun* r);
void DbmsMappableCoordSys(PwlWindow* w, DbmsMappableRun* r) {
    // Cleared first so that leaving the kind or column whose system came from the server enables
    // the projection button again.
    r->coordSysFromServer = false;
    if (r->kind && r->kind->key == 9 && r->connection) {
        SrvTableName name;
        // Zeroed so that an owner the parser does not fill in reads as empty; the connection's
        // user name then stands in as the owner.
        std::memset(&name, 0, sizeof name);
        // Reads the current choice of list 8, so that list has to be filled before this function
        // is called.
        const std::string column = DbmsMapListChosen(w, 8);
        CoordSysRec cs{};
        if (!column.empty() && SrvParseTableName(r->connection, &name, r->table.c_str()) &&
            SrvOracleReadCoordSys(r->connection, name.owner[0] ? name.owner : r->connection->userName,
                                  name.table, column.c_str(), &cs)) {
            // Taken over only after the name was parsed and the system was read. The bounds are
            // recomputed from it at once, so that system and bounds stay a pair.
            r->coordSys = cs;
            DbmsCoordSysBounds(r);
            r->coordSysFromServer = true;
        }
        // A system that could not be read is no failure of the dialog: the default below is used,
        // and the error must not be left to appear at some later step.
        ErrClear();
    }
    if (!r->coordSysFromServer) {
        // This also replaces a system picked earlier with the projection button, so changing the
        // kind starts again from the default.
        DbmsStartCoordSys(&r->coordSys);
        DbmsCoordSysBounds(r);
    }
    DlgEnableControl(w, 21, !r->coordSysFromServer);
}

// List 8 of a kind's geometry column: the columns its filter shows (or the
// geocoding results of its kind), the last it selects chosen.
void SrvFillColumnList(PwlWindow* w, int id, const DbmsSpatialKind& k) {
    int select = -1;
    const std::vector<std::string> columns = DbmsKindColumns(k, &select);
    DbmsMapListFill(w, id, columns, select);
}

// The column lists of a kind: its geometry column (8), or its X and Y
// columns (10, 12) with the names that read like the axes chosen; the lists
// it does not use are emptied and disabled with their labels.
void SrvFillKindColumns(PwlWindow* w, const DbmsSpatialKind* k) {
    // A null kind needs neither, so all three lists are emptied and disabled.
    const bool geometry = k && k->needsGeometry, xy = k && k->needsXY;
    if (geometry)
        SrvFillColumnList(w, 8, *k);
    else
        DbmsMapListFill(w, 8, {}, -1);
    DlgEnableControl(w, 7, geometry);
    DlgEnableControl(w, 8, geometry);
    // Both axis lists get the same names in the same order, and only the preselected entry
    // differs. Nothing is read when the kind has no X and Y columns.
    const std::vector<std::string> numeric = xy ? DbmsColumnsOf(DbmsIsNumeric) : std::vector<std::string>{};
    DbmsMapListFill(w, 10, numeric, DbmsAxisGuess(numeric, 'X'));
    DbmsMapListFill(w, 12, numeric, DbmsAxisGuess(numeric, 'Y'));
    // Runs over labels and lists together: 9 and 11 are the labels, 10 and 12 the lists.
    for (int id = 9; id <= 12; ++id) DlgEnableControl(w, id, xy);
}

// List 14: the object types the kind can hold (all kinds, points, lines,
// regions), the first chosen; it and its label are enabled with two or
// more. The chosen text.
std::string SrvFillObjectTypes(PwlWindow* w, const DbmsSpatialKind* k) {
    std::vector<std::string> types;
    // A missing kind is treated as one that holds points.
    const std::uint8_t bits = k ? k->objectTypes : 1;
    // The mixed entry goes in first and so becomes the default where it is allowed. Mask 15 gives
    // all four entries starting with it, mask 7 starts with points, and mask 8 gives one entry and
    // a disabled list.
    if (bits & 8) types.push_back(LoadResString(kStrDbmsObjectsAll));
    if (bits & 1) types.push_back(LoadResString(kStrDbmsObjectsPoints));
    if (bits & 2) types.push_back(LoadResString(kStrDbmsObjectsLines));
    if (bits & 4) types.push_back(LoadResString(kStrDbmsObjectsRegions));
    DbmsMapListFill(w, 14, types, 0);
    DlgEnableControl(w, 13, types.size() >= 2);
    DlgEnableControl(w, 14, types.size() >= 2);
    // This is the entry just selected, returned so that the caller can set the style buttons
    // without reading the list back.
    return types.empty() ? std::string() : types.front();
}

// A style column list: the character columns of the table, the first named
// OV_STYLE or OV_SYMBOLOGY chosen, else the first; 1 when there is one.
Flag16 SrvFillStyleColumns(PwlWindow* w, int id) {
    const std::vector<std::string> names = DbmsColumnsOf(DbmsIsChar);
    int select = names.empty() ? -1 : 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (StrEqualNoCase(names[i].c_str(), "OV_STYLE") ||
            StrEqualNoCase(names[i].c_str(), "OV_SYMBOLOGY")) {
            select = static_cast<int>(i);
            break;
        }
    DbmsMapListFill(w, id, names, select);
    return names.empty() ? 0 : 1;
}

// The per-row style controls: on only when the connection's catalogue has
// its rendition columns; the column list filled while the box is on.
void SrvStylePagePrepare(PwlWindow* w, const SrvConnection* connection, bool perRowStyle) {
    // A missing connection counts as one without rendition columns, which turns the whole group
    // off.
    const bool rendition = connection && connection->catalogRendition;
    DlgEnableControl(w, 22, rendition);
    DlgSetChecked(w, 22, rendition && perRowStyle);
    // The list is refilled at each call, so a style column picked by hand goes back to the default
    // when the kind changes or the box is switched off and on.
    if (rendition && perRowStyle)
        SrvFillStyleColumns(w, 23);
    else
        DbmsMapListFill(w, 23, {}, -1);
    DlgEnableControl(w, 23, rendition && perRowStyle);
    DlgEnableControl(w, 24, rendition && perRowStyle);
}

// Brings all controls that depend on the kind up to date. The geometry list must be filled before
// the coordinate system is looked up, since that step reads the column chosen in it, and the
// object types must be filled before the style buttons, which follow the first type.
void SrvMappableKindChanged(PwlWindow* w, DbmsMappableRun* r) {
    SrvFillKindColumns(w, r->kind);
    SrvEnableStyleButtons(w, SrvFillObjectTypes(w, r->kind));
    SrvStylePagePrepare(w, r->connection, r->perRowStyle);
    DbmsMappableCoordSys(w, r);
}

// What the bounds dialog hands to its handler. The record is borrowed from the mappable dialog,
// which stays open beneath it.
struct DbmsBoundsRun {
    DbmsMappableRun* record;
    bool accepted = false;
};

// The four value fields can be edited only in mode 3; in the other modes they still show the
// bounds but are disabled.
void DbmsBoundsApply(PwlWindow* w, int mode) {
    for (int id = 1003; id <= 1006; ++id) DlgEnableControl(w, id, mode == 3);
}

// Nothing is written to the record until OK has passed its check, so Cancel and closing the window
// need no undoing.
std::int32_t SrvBoundsDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsBoundsRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    DbmsMappableRun* m = r->record;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsBoundsTitle));
        // Radio ids are the mode plus 999: modes 1, 2 and 3 are the buttons 1000, 1001 and 1002.
        // The click branch below turns this round with id - 999.
        DlgCheckRadio(w, 999 + m->boundsMode, 1000, 1002);
        for (int i = 0; i < 4; ++i) DlgSetDouble(w, 1003 + i, m->bounds[i]);
        DbmsBoundsApply(w, m->boundsMode);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id >= 1000 && id <= 1002) {
        DlgCheckRadio(w, id, 1000, 1002);
        DbmsBoundsApply(w, id - 999);
    } else if (id == 1) {
        int mode = 1;
        for (int i = 0; i < 3; ++i)
            if (DlgIsChecked(w, 1000 + i)) mode = i + 1;
        // The fields are read into a copy that starts with the bounds in force, so values that are
        // refused do not reach the record.
        double b[4] = {m->bounds[0], m->bounds[1], m->bounds[2], m->bounds[3]};
        if (mode == 3) {
            for (int i = 0; i < 4; ++i) DlgGetDouble(w, 1003 + i, &b[i]);
            const DRect rect{b[0], b[1], b[2], b[3]};
            // The values are checked against the system now chosen in the mappable dialog.
            // Returning before the window is destroyed keeps the dialog open with what was typed.
            if (!SrvBoundsFitCoordSys(&m->coordSys, &rect)) {
                ShowWarningBox(LoadResString(kMsgSrvBoundsOutside));
                return 1;
            }
            for (int i = 0; i < 4; ++i) m->bounds[i] = b[i];
        }
        // In modes 1 and 2 the fields are not read and the record keeps its earlier bounds; the
        // statement then writes a keyword in place of numbers.
        m->boundsMode = mode;
        r->accepted = true;
        pwl_win_destroy(w);
    } else if (id == 2) {
        pwl_win_destroy(w);
    } else if (id == 9) {
        ShowHelpTopic(1, 7225);
    }
    return 1;
}

void SrvBoundsDialog(DbmsMappableRun* m) {
    // The control rows hold pointers into these strings, so the strings have to live until the
    // dialog has ended and cannot be temporaries inside the rows.
    const std::string data = LoadResString(kStrDbmsBoundsData), cs = LoadResString(kStrDbmsBoundsCoordSys),
                      values = LoadResString(kStrDbmsBoundsValues), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 160, 290, "", 0),
        DialogDef(kPwlCtlRadio, 8, 8, 20, 230, data.c_str(), 1000),
        DialogDef(kPwlCtlRadio, 22, 8, 34, 230, cs.c_str(), 1001),
        DialogDef(kPwlCtlRadio, 36, 8, 48, 230, values.c_str(), 1002, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlEdit, 52, 20, 64, 120, "", 1003),
        DialogDef(kPwlCtlEdit, 52, 126, 64, 230, "", 1004),
        DialogDef(kPwlCtlEdit, 68, 20, 80, 120, "", 1005),
        DialogDef(kPwlCtlEdit, 68, 126, 80, 230, "", 1006),
        DialogDef(kPwlCtlPushButton, 88, 40, 102, 100, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 88, 106, 102, 166, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 88, 172, 102, 230, "Help", 9),
        PwlControlDef{},
    };
    // The dialog runs to its end inside the next call, which is why the address of a local can
    // serve as the window's data.
    DbmsBoundsRun run{m};
    RunNumberedDialog(7225, defs, kDlgEventMask, SrvBoundsDialogHandler,
                      reinterpret_cast<PwlAttrValue>(&run));
}

// The front map's coordinate system, else the preferences': a non-earth map
// gives its whole extent as the bounds, an earth one its projection's.
void DbmsStartCoordSys(CoordSysRec* out) {
    // An id of 0 means that no map window is open. Each later step passes the null on, so one test
    // covers all the ways of having no map.
    const std::int32_t id = WinIdLastOfKind(kWinKindMap);
    PwlWindow* window = id ? MapWinFromId(id) : nullptr;
    MapWinRec* map = window ? MapWinFromWindow(window) : nullptr;
    if (!map) {
        CSysFromPreferences(out);
        return;
    }
    // A type other than 0 is an earth system. It is built anew from type and parameters, so bounds
    // the map may have set for itself are not carried over.
    if (map->content->coordSys.type != 0) {
        CSysInit(out, map->content->coordSys.type, &map->content->coordSys.params);
        return;
    }
    DRect extent{}, registered{};
    // For a non-earth map the extent is computed first and then put through the map's affine step,
    // because the bounds of the new system must be in the same coordinates as that system.
    MapWinComputeBounds(map, &extent, 0);
    CSysApplyRegAffineRect(&extent, &registered, &map->content->coordSys);
    CSysCopyWithBounds(out, &map->content->coordSys, &registered);
}

// Fills the four bounds from the coordinate system, asked for in the system's own units. It has to
// follow every change of coordSys, or the bounds dialog would show the limits of the previous
// system.
void DbmsCoordSysBounds(DbmsMappableRun* r) {
    DRect b{0, 0, 0, 0};
    CSysGetBounds(&r->coordSys, &b, CSysGetUnits(&r->coordSys));
    r->bounds[0] = b.x1;
    r->bounds[1] = b.y1;
    r->bounds[2] = b.x2;
    r->bounds[3] = b.y2;
}

// List 6: the names of the usable spatial kinds, the first chosen.
void SrvFillSpatialKinds(PwlWindow* w, const std::vector<const DbmsSpatialKind*>& kinds) {
    std::vector<std::string> names;
    // Names go in the order of the vector, since the handler uses the list position as its index.
    // Two kinds share one name, so looking a kind up by its text would not tell them apart.
    for (const DbmsSpatialKind* k : kinds) names.push_back(LoadResString(k->name));
    DbmsMapListFill(w, 6, names, 0);
}

// Runs the mappable dialog on the record in the window's data. The controls depend on one another,
// so a change of kind goes through SrvMappableKindChanged, while OK gathers the lists and leaves
// the statement to SrvMakeMappableDialog.
std::int32_t SrvMappableDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsMappableRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsMappableTitle));
        SrvFillSpatialKinds(w, r->kinds);
        // The kind was set to the first usable one before the window opened, which agrees with the
        // entry SrvFillSpatialKinds selects.
        SrvMappableKindChanged(w, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1: {
            const DbmsSpatialKind* k = r->kind;
            if (!k) return 1;
            // A column the kind does not need is cleared, so a name left from an earlier attempt
            // under another kind does not stay in the record.
            r->geometryColumn = k->needsGeometry ? DbmsMapListChosen(w, 8) : "";
            r->xColumn = k->needsXY ? DbmsMapListChosen(w, 10) : "";
            r->yColumn = k->needsXY ? DbmsMapListChosen(w, 12) : "";
            // The text of list 14 becomes the code 1, 2, 4 or 8, which later picks both the
            // ObjectType word and the style clauses.
            r->objectTypes = SrvObjectTypeCode(DbmsMapListChosen(w, 14).c_str());
            // An empty name skips the question below, and so does OV_STYLE. For other columns the
            // server is asked whether they hold values, and any answer but the first button
            // returns to the open dialog.
            r->styleColumn = r->perRowStyle ? DbmsMapListChosen(w, 23) : "";
            // A needed column may be missing because its list was empty. The warning leaves the
            // dialog open so that another kind can be tried.
            if ((k->needsGeometry && r->geometryColumn.empty()) ||
                (k->needsXY && (r->xColumn.empty() || r->yColumn.empty()))) {
                ShowWarningBox(LoadResString(kMsgDbmsNoGeometryColumn));
                return 1;
            }
            // A column that already holds texts would give the rows their styles: asked first.
            if (!r->styleColumn.empty() && !StrEqualNoCase(r->styleColumn.c_str(), "OV_STYLE") &&
                SrvStyleColumnHasValues(r->styleColumn.c_str(), r->table.c_str(), r->connection) &&
                AskQuestion(LoadResString(kStrDbmsTakeColumn), LoadResString(kStrDbmsChooseAnother), nullptr,
                            MessageFill(LoadResString(kMsgDbmsStyleColumnHasValues), {r->styleColumn.c_str()})
                                .c_str()) != 1)
                return 1;
            r->accepted = true;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            pwl_win_destroy(w);
            return 1;
        case 4:
            ShowHelpTopic(1, 7220);
            return 1;
        case 6: {
            PwlWindow* list = pwl_ctl_get(w, 6);
            const int at = list ? pwl_list_first_selected(list) : -1;
            // With no entry selected the position is -1 and the present kind stays; the bounds
            // test also keeps the index within the vector.
            if (at >= 0 && at < static_cast<int>(r->kinds.size()))
                r->kind = r->kinds[static_cast<std::size_t>(at)];
            SrvMappableKindChanged(w, r);
            return 1;
        }
        case 8:
            // Oracle keeps a coordinate system per geometry column.
            if (r->kind && r->kind->key == 9) DbmsMappableCoordSys(w, r);
            return 1;
        case 14:
            SrvEnableStyleButtons(w, DbmsMapListChosen(w, 14));
            return 1;
        case 16:
            StyleDlgSymbol(&r->styles.symbol);
            return 1;
        case 18:
            StyleDlgPen(&r->styles.linePen);
            return 1;
        case 20:
            DbmsRegionStyleDialog(&r->styles);
            return 1;
        case 21: {
            // The chooser edits a copy, which is taken over only when it was confirmed and reports
            // a change.
            CoordSysRec copy = r->coordSys;
            Flag16 changed = 0;
            if (ChooseCoordSys(&copy, 1, &changed) && changed) {
                r->coordSys = copy;
                DbmsCoordSysBounds(r);
                // The typed values have just been replaced by the new system's bounds, so the mode
                // goes to 2, which names exactly those. Modes 1 and 2 remain valid under any
                // system.
                if (r->boundsMode == 3) r->boundsMode = 2;
            }
            return 1;
        }
        case 22:
            // The flag is switched here and the box is then drawn from it, so the flag, not the
            // box, holds the state.
            r->perRowStyle = !r->perRowStyle;
            SrvStylePagePrepare(w, r->connection, r->perRowStyle);
            return 1;
        case 25:
            SrvBoundsDialog(r);
            return 1;
        default:
            return 1;
    }
}

// Makes one table mappable: loads its columns, finds the usable kinds, runs the dialog and
// executes the statement. The work state must already point at this table. It returns 1 only when
// the statement succeeded.
Flag16 SrvMakeMappableDialog(SrvConnection* connection, const std::string& table) {
    DbmsMappableRun run;
    run.connection = connection;
    run.table = table;
    run.boundsMode = DbmsRememberedBoundsMode();
    // This must come before the kinds are tested, because some tests count the loaded columns and
    // the lists are filled from them.
    if (!SrvLoadColumns(1)) {
        ErrFlush(1);
        return 0;
    }
    for (const DbmsSpatialKind& k : kDbmsSpatialKinds)
        if (SrvSpatialKindUsable(k.key, table.c_str(), connection)) run.kinds.push_back(&k);
    // Without a usable kind the dialog would have an empty list and nothing to confirm, so the
    // table is given up here with a warning.
    if (run.kinds.empty()) {
        ShowWarningBox(LoadResString(kMsgDbmsNoSpatialKind));
        return 0;
    }
    run.kind = run.kinds[0];
    // These strings are named locals because the control rows keep pointers to their characters
    // while the dialog runs.
    const std::string kind = LoadResString(kStrDbmsSpatialKind), code = LoadResString(kStrDbmsGeometryColumn),
                      x = LoadResString(kStrDbmsXColumn), y = LoadResString(kStrDbmsYColumn),
                      type = LoadResString(kStrDbmsObjectType), symbol = LoadResString(kStrDbmsSymbol),
                      line = LoadResString(kStrDbmsLine), region = LoadResString(kStrDbmsRegion),
                      projection = LoadResString(kStrDbmsProjection),
                      perRow = LoadResString(kStrDbmsPerRowStyle),
                      styleColumn = LoadResString(kStrDbmsStyleColumn),
                      bounds = LoadResString(kStrDbmsBounds), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 240, 330, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 100, kind.c_str(), 5),
        DialogDef(kPwlCtlListButton, 6, 104, 70, 320, nullptr, 6),
        DialogDef(kPwlCtlText, 26, 8, 36, 100, code.c_str(), 7),
        DialogDef(kPwlCtlListButton, 24, 104, 88, 320, nullptr, 8),
        DialogDef(kPwlCtlText, 44, 8, 54, 100, x.c_str(), 9),
        DialogDef(kPwlCtlListButton, 42, 104, 106, 320, nullptr, 10),
        DialogDef(kPwlCtlText, 62, 8, 72, 100, y.c_str(), 11),
        DialogDef(kPwlCtlListButton, 60, 104, 124, 320, nullptr, 12),
        DialogDef(kPwlCtlText, 80, 8, 90, 100, type.c_str(), 13),
        DialogDef(kPwlCtlListButton, 78, 104, 142, 320, nullptr, 14),
        DialogDef(kPwlCtlText, 98, 8, 108, 60, symbol.c_str(), 15),
        DialogDef(kPwlCtlPushButton, 96, 62, 110, 100, "...", 16),
        DialogDef(kPwlCtlText, 98, 112, 108, 164, line.c_str(), 17),
        DialogDef(kPwlCtlPushButton, 96, 166, 110, 204, "...", 18),
        DialogDef(kPwlCtlText, 98, 216, 108, 268, region.c_str(), 19),
        DialogDef(kPwlCtlPushButton, 96, 270, 110, 320, "...", 20),
        DialogDef(kPwlCtlPushButton, 116, 104, 130, 210, projection.c_str(), 21),
        DialogDef(kPwlCtlPushButton, 116, 216, 130, 320, bounds.c_str(), 25),
        DialogDef(kPwlCtlCheckBox, 136, 8, 148, 320, perRow.c_str(), 22),
        DialogDef(kPwlCtlText, 154, 8, 164, 100, styleColumn.c_str(), 24),
        DialogDef(kPwlCtlListButton, 152, 104, 216, 320, nullptr, 23),
        DialogDef(kPwlCtlPushButton, 174, 140, 188, 200, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 174, 206, 188, 266, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 174, 272, 188, 320, "Help", 4),
        PwlControlDef{},
    };
    RunNumberedDialog(7220, defs, kDlgEventMask, SrvMappableDialogHandler,
                      reinterpret_cast<PwlAttrValue>(&run));
    if (!run.accepted) return 0;
    // The choice is remembered once the dialog is confirmed, even if the statement then fails.
    // After mode 3 the earlier remembered mode stays.
    if (run.boundsMode != 3) DbmsRememberedBoundsMode() = run.boundsMode;
    // A null coordinate system leaves the CoordSys clause out, as the server already has one for
    // the column.
    const std::string text = SrvMakeMappableText(
        connection->number, run.table.c_str(), *run.kind, run.geometryColumn.c_str(), run.xColumn.c_str(),
        run.yColumn.c_str(), run.coordSysFromServer ? nullptr : &run.coordSys, run.boundsMode, run.bounds,
        run.objectTypes, run.styles, run.styleColumn.c_str());
    // The empty text is tested first, so an incomplete statement is never run.
    if (text.empty() || !RunStatementText(text.c_str(), 1)) {
        ShowWarningBox(LoadResString(kMsgDbmsNoSpatialKind));
        return 0;
    }
    ShowWarningBox(LoadResString(kMsgDbmsMadeMappable));
    return 1;
}

// The state of the style dialog: the styles being edited, the object class that decides which
// buttons work, and whether OK was pressed. The defaults, current styles and points, serve a table
// with no catalogue entry.
struct DbmsStyleRun {
    CurrentStylesRec styles = CurrentStyles;
    std::uint32_t classMask = 1;
    bool ok = false;
};

std::int32_t SrvStyleDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsStyleRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsStyleTitle));
        // The mask is compared as a whole value, not bit by bit: 4 enables just the region pair 9
        // and 10, 8 enables all three pairs, and a sum such as 3 enables none.
        const std::uint32_t m = r->classMask;
        for (int id : {5, 6}) DlgEnableControl(w, id, m == 1 || m == 8);
        for (int id : {7, 8}) DlgEnableControl(w, id, m == 2 || m == 8);
        for (int id : {9, 10}) DlgEnableControl(w, id, m == 4 || m == 8);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1:
            // The styles were changed in the record as each button was used, so OK needs to set
            // only this flag; without it the caller drops them.
            r->ok = true;
            pwl_win_destroy(w);
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case 4:
            ShowHelpTopic(1, 7100);
            return 1;
        case 6:
            StyleDlgSymbol(&r->styles.symbol);
            return 1;
        case 8:
            StyleDlgPen(&r->styles.linePen);
            return 1;
        case 10:
            DbmsRegionStyleDialog(&r->styles);
            return 1;
        default:
            return 1;
    }
}

}  // namespace

// The result points to the static table itself, so it stays valid for the whole run and must not
// be freed.
const DbmsSpatialKind* DbmsSpatialKindList(int* count) {
    *count = static_cast<int>(sizeof kDbmsSpatialKinds / sizeof kDbmsSpatialKinds[0]);
    return kDbmsSpatialKinds;
}

const DbmsSpatialKind* SrvSpatialKindByKey(int key) {
    for (const DbmsSpatialKind& k : kDbmsSpatialKinds)
        if (k.key == key) return &k;
    // An unknown key gives null, which callers have to test.
    return nullptr;
}

Flag16 SrvSpatialKindUsable(int key, const char* table, SrvConnection* connection) {
    const DbmsSpatialKind* k = SrvSpatialKindByKey(key);
    if (!k) return 0;
    // A given table decides alone: the rules for new tables are not looked at. A null and an empty
    // name both mean that a new table is asked about.
    if (table && *table) return k->tableTest ? k->tableTest(connection, table) : 1;
    if (k->newTable == 1) return 1;
    // For value 2 the connection decides: key 9 is usable for a new table when SrvIsOracleSpatial
    // accepts the connection. Key 12 has 1 and passed above, and key 0 has 0 and fails here.
    return k->newTable == 2 && k->newTableTest && k->newTableTest(connection) ? 1 : 0;
}

std::int32_t SrvObjectTypeCode(const char* text) {
    // The texts compared are the ones shown in the list, so the function follows the language of
    // the resources. Null, empty and unknown texts all end as 1, points.
    const std::string t = text ? text : "";
    if (t == LoadResString(kStrDbmsObjectsAll)) return 8;
    if (t == LoadResString(kStrDbmsObjectsRegions)) return 4;
    if (t == LoadResString(kStrDbmsObjectsLines)) return 2;
    return 1;
}

namespace {

// The style clauses of the object kinds a mask names (1 points, 2 lines, 4
// regions, 8 all of them).
std::string DbmsStyleClauses(std::uint32_t kinds, const CurrentStylesRec& styles) {
    std::string text;
    // One buffer serves every clause in turn, so each text is appended before the next call
    // overwrites it.
    char clause[kStyleClauseSize * 2] = "";
    // Kinds is a single code, not a sum: 8 writes symbol, line and region clauses in this order, 2
    // writes the line clause alone, and a sum such as 3 writes nothing.
    if (kinds == 1 || kinds == 8) {
        SymbolClauseText(styles.symbol, clause, sizeof clause);
        text += std::string(" ") + clause;
    }
    if (kinds == 2 || kinds == 8) {
        PenClauseText(styles.linePen, clause, sizeof clause);
        text += std::string(" LineStyle ") + clause;
    }
    if (kinds == 4 || kinds == 8) {
        // A region takes two clauses after one RegionStyle word: the border pen first, then the
        // brush.
        PenClauseText(styles.borderPen, clause, sizeof clause);
        text += std::string(" RegionStyle ") + clause;
        BrushClauseText(styles.brush, clause, sizeof clause);
        text += std::string(" ") + clause;
    }
    return text;
}

}  // namespace

std::string SrvMakeMappableText(std::int32_t connection, const char* table, const DbmsSpatialKind& kind,
                                const char* geometryColumn, const char* xColumn, const char* yColumn,
                                const CoordSysRec* coordSys, int boundsMode, const double* bounds,
                                std::int32_t objectTypes, const CurrentStylesRec& styles,
                                const char* styleColumn) {
    // A null and an empty name both count as missing. For X and Y one missing name is enough,
    // since the statement needs the pair.
    const bool noGeometry = !geometryColumn || !*geometryColumn;
    const bool noXY = !xColumn || !*xColumn || !yColumn || !*yColumn;
    if ((kind.needsGeometry && noGeometry) || (kind.needsXY && noXY)) return "";
    // For connection 2 and a table named roads the text begins Server 2 Create Map For "roads"
    // Type, followed by the kind's word. The clauses after it are added in a fixed order.
    std::string text = "Server " + std::to_string(connection) + " Create Map For " + DbmsMapQuoted(table) +
                       " Type " + LoadResString(kind.typeWord);
    // A column is written only when the kind calls for it, so a name passed for a kind that does
    // not need it has no effect.
    if (kind.needsGeometry) text += " " + DbmsMapQuoted(geometryColumn);
    if (kind.needsXY) text += " (" + DbmsMapQuoted(xColumn) + ", " + DbmsMapQuoted(yColumn) + ")";
    if (coordSys) {
        char clause[512] = "";
        // A system that yields no clause is left out and the statement goes on without it.
        if (CoordSysToClause(coordSys, clause, sizeof clause, 0) && clause[0])
            text += std::string(" ") + clause;
    }
    if (boundsMode == 1) text += " MapBounds Data";
    if (boundsMode == 2) text += " MapBounds CoordSys";
    if (boundsMode == 3 && bounds) {
        char values[160];
        // Bounds of -180, -90, 180 and 90 give (-180, -90), (180, 90). With 12 digits a number
        // takes at most 19 characters, so four of them and the 28 fixed characters come to 104,
        // within the buffer.
        std::snprintf(values, sizeof values, " MapBounds Values (%.12g, %.12g), (%.12g, %.12g)", bounds[0],
                      bounds[1], bounds[2], bounds[3]);
        text += values;
    }
    text += " ObjectType ";
    // A code other than 8, 4 or 2 is written as Point. The style clauses on the next line use the
    // same code, so word and styles agree for the codes the dialog produces.
    text += objectTypes == 8 ? "All" : objectTypes == 4 ? "Region" : objectTypes == 2 ? "Line" : "Point";
    text += DbmsStyleClauses(objectTypes, styles);
    if (styleColumn && *styleColumn) text += " Style Type 1 Column " + DbmsMapQuoted(styleColumn);
    return text;
}

std::string SrvTableStyleText(std::int32_t connection, const char* table, std::uint32_t classMask,
                              const CurrentStylesRec& styles) {
    std::string text = "Server " + std::to_string(connection) + " Set Map " + DbmsMapQuoted(table);
    // The mask must be 1, 2, 4 or 8; with another value no clause follows and the statement would
    // set nothing.
    text += DbmsStyleClauses(classMask, styles);
    return text;
}

Flag16 CmdServerMakeMappable() {
    // The connect command runs only when no connection is open; if it is cancelled or fails, the
    // command ends before any dialog state is touched.
    if (!SrvAnyConnection() && !CmdServerConnect125()) return 0;
    SrvOpenDialogReset();
    Flag16 any = 0;
    for (;;) {
        // A fresh record for each round, so nothing from the previous table carries over.
        OpenServerTableRec choice{};
        // Only tables without a row of the map catalogue are offered.
        if (!DbmsChooseServerTable(8, &choice)) break;
        // The work state must be set to the chosen table before the dialog, whose column load
        // takes no table argument.
        SrvWorkSetTable(choice.connection, choice.databaseText, choice.owner, choice.table);
        // A cancelled or failed table does not end the loop; it goes back to the chooser, and
        // leaving the chooser is the way out. The command answers 1 when at least one table was
        // made mappable.
        if (SrvMakeMappableDialog(choice.connection, choice.table)) any = 1;
    }
    SrvOpenDialogReset();
    return any;
}

Flag16 CmdServerTableStyle() {
    if (!SrvAnyConnection() && !CmdServerConnect125()) return 0;
    SrvOpenDialogReset();
    OpenServerTableRec choice{};
    Flag16 ok = 0;
    // Offers only tables that have a row in the map catalogue, since there must be a recorded
    // style to change. One table is handled per call.
    if (DbmsChooseServerTable(2, &choice)) {
        SrvWorkSetTable(choice.connection, choice.databaseText, choice.owner, choice.table);
        DbmsStyleRun run;
        if (SrvLoadColumns(1)) {
            // Without an entry the dialog still opens, with the current styles and points as its
            // class.
            if (const SrvCatalogEntry* entry = SrvLinkCatalogEntry(SrvWork()->link)) {
                // A class mask of 0 would disable every button and produce no clause, so it is
                // taken as points.
                run.classMask = entry->classMask ? entry->classMask : 1;
                const std::uint32_t m = run.classMask;
                // Only the styles of the table's own class are read from the catalogue; the others
                // keep the current styles, and neither their buttons nor their clauses are used.
                if (m == 1 || m == 8) run.styles.symbol = entry->style.symbol;
                if (m == 2 || m == 8) run.styles.linePen = entry->style.linePen;
                if (m == 4 || m == 8) {
                    run.styles.borderPen = entry->style.borderPen;
                    run.styles.brush = entry->style.brush;
                }
            }
            const std::string symbol = LoadResString(kStrDbmsSymbol), line = LoadResString(kStrDbmsLine),
                              region = LoadResString(kStrDbmsRegion), cancel = LoadResString(kStrCancel);
            const PwlControlDef defs[] = {
                DialogDef(kPwlTypeModal, 50, 50, 120, 260, "", 0),
                DialogDef(kPwlCtlText, 8, 8, 18, 80, symbol.c_str(), 5),
                DialogDef(kPwlCtlPushButton, 6, 84, 20, 140, "...", 6),
                DialogDef(kPwlCtlText, 26, 8, 36, 80, line.c_str(), 7),
                DialogDef(kPwlCtlPushButton, 24, 84, 38, 140, "...", 8),
                DialogDef(kPwlCtlText, 44, 8, 54, 80, region.c_str(), 9),
                DialogDef(kPwlCtlPushButton, 42, 84, 56, 140, "...", 10),
                DialogDef(kPwlCtlPushButton, 64, 30, 78, 90, "OK", 1, kPwlCtlDefault),
                DialogDef(kPwlCtlPushButton, 64, 96, 78, 156, cancel.c_str(), 2),
                DialogDef(kPwlCtlPushButton, 64, 162, 78, 206, "Help", 4),
                PwlControlDef{},
            };
            RunNumberedDialog(7100, defs, kDlgEventMask, SrvStyleDialogHandler,
                              reinterpret_cast<PwlAttrValue>(&run));
            // The command's answer is that of the statement, so cancelling, a failed column load
            // and a failed statement all give 0.
            if (run.ok)
                ok = RunStatementText(
                    SrvTableStyleText(choice.connection->number, choice.table, run.classMask, run.styles)
                        .c_str(),
                    1);
        } else {
            ErrFlush(1);
        }
    }
    // Reached on every path after the first reset, so a cancelled chooser also leaves the open
    // dialog's state cleared.
    SrvOpenDialogReset();
    return ok;
}
