// The built-in function table: row order, code words and name lookup.
#include "kestrel_lib/builtins.h"

#include <string>
#include <unordered_map>

#include "core/errors.h"
#include "core/strings.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// Packs a row's facts into one word: the result type from bit 24 up, the argument count in bits 16
// to 23 and the id in the low 16 bits. Code(13, 7, 2308) gives 0x0D070904. Nothing is masked, so a
// count above 255 or an id above 65535 would spill into the field above it. The id alone does not
// identify a function: MakeSymbol and MakeFontSymbol share 2051 and differ in their argument
// counts, 3 and 6.
constexpr std::uint32_t Code(unsigned resultType, unsigned argc, unsigned id) {
    return (resultType << 24) | (argc << 16) | id;
}

// The order is part of compiled programs (a call holds the row index): never
// reorder or insert, and keep the duplicate "NumberToDate" row.
const BuiltinFunctionRec kTable[kBuiltinCount] = {
    {"Abs", BiMath1, Code(8, 1, 1)},
    {"Sin", BiMath1, Code(8, 1, 2)},
    {"Cos", BiMath1, Code(8, 1, 3)},
    {"Asin", BiMath1, Code(8, 1, 4)},
    {"Acos", BiMath1, Code(8, 1, 5)},
    {"Atn", BiMath1, Code(8, 1, 6)},
    {"Exp", BiMath1, Code(8, 1, 7)},
    {"Log", BiMath1, Code(8, 1, 8)},
    {"Rnd", BiRnd, Code(8, 1, 9)},
    {"Sqr", BiMath1, Code(8, 1, 10)},
    {"Tan", BiMath1, Code(8, 1, 11)},
    {"Sgn", BiMath1, Code(8, 1, 12)},
    {"Fix", BiMath1, Code(3, 1, 13)},
    {"Int", BiMath1, Code(3, 1, 14)},
    {"Minimum", BiMath2, Code(8, 2, 15)},
    {"Maximum", BiMath2, Code(8, 2, 16)},
    {"Round", BiMath2, Code(8, 2, 18)},
    {"EOT", BiTableFns, Code(6, 1, 1027)},
    {"Err", BiNoArgs, Code(4, 0, 1033)},
    {"Error$", BiNoArgs, Code(1, 0, 1034)},
    {"CommandInfo", BiCommandInfoTime, Code(0, 1, 1029)},
    {"FrontWindow", BiNoArgs, Code(3, 0, 1026)},
    {"NumCols", BiTableFns, Code(4, 1, 1035)},
    {"NumTables", BiNoArgs, Code(4, 0, 1028)},
    {"ReadControlValue", BiReadControlValue, Code(0, 1, 1030)},
    {"TriggerControl", BiNoArgs, Code(3, 0, 1041)},
    {"RGB", BiRgb, Code(3, 3, 1031)},
    {"Timer", BiNoArgs, Code(3, 0, 261)},
    {"UBound", BiUBound, Code(4, 1, 1032)},
    {"CurDate", BiCurDate, Code(5, 0, 257)},
    {"Day", BiDateParts, Code(4, 1, 258)},
    {"Month", BiDateParts, Code(4, 1, 259)},
    {"Year", BiDateParts, Code(4, 1, 260)},
    {"Weekday", BiDateParts, Code(4, 1, 262)},
    {"UCase$", BiTextInPlace, Code(1, 1, 769)},
    {"LCase$", BiTextInPlace, Code(1, 1, 770)},
    {"LTrim$", BiTextInPlace, Code(1, 1, 776)},
    {"RTrim$", BiTextInPlace, Code(1, 1, 777)},
    {"Proper$", BiTextInPlace, Code(1, 1, 771)},
    {"Chr$", BiChrSpace, Code(1, 1, 772)},
    {"Left$", BiLeftRight, Code(1, 2, 773)},
    {"Mid$", BiMid, Code(1, 3, 775)},
    {"Right$", BiLeftRight, Code(1, 2, 774)},
    {"Format$", BiFormat, Code(1, 2, 779)},
    {"InStr", BiInStr, Code(3, 3, 780)},
    {"Str$", BiStr, Code(1, 1, 781)},
    {"Asc", BiTextInPlace, Code(3, 1, 782)},
    {"Val", BiTextInPlace, Code(8, 1, 783)},
    {"Space$", BiChrSpace, Code(1, 1, 778)},
    {"Area", BiMeasure, Code(8, 2, 513)},
    {"Perimeter", BiMeasure, Code(8, 2, 514)},
    {"ObjectLen", BiMeasure, Code(8, 2, 515)},
    {"CentroidX", BiCentroid, Code(8, 1, 516)},
    {"CentroidY", BiCentroid, Code(8, 1, 517)},
    {"Centroid", BiCentroid, Code(13, 1, 520)},
    {"MBR", BiCentroid, Code(13, 1, 519)},
    {"Distance", BiDistance, Code(8, 5, 518)},
    {"EOF", BiOpenFile, Code(6, 1, 1281)},
    {"FileAttr", BiOpenFile, Code(4, 2, 1282)},
    {"Seek", BiOpenFile, Code(3, 1, 1283)},
    {"LOF", BiOpenFile, Code(3, 1, 1284)},
    {"FileOpenDlg", BiFileDialog, Code(1, 4, 1537)},
    {"FileSaveAsDlg", BiFileDialog, Code(1, 4, 1538)},
    {"ColumnInfo", BiTableFns, Code(0, 3, 1036)},
    {"TableInfo", BiTableFns, Code(0, 2, 1038)},
    {"NumWindows", BiNoArgs, Code(4, 0, 1039)},
    {"WindowInfo", BiNotAvailable, Code(0, 2, 1040)},
    {"String$", BiStringRepeat, Code(1, 2, 784)},
    {"DDEInitiate", BiNotAvailable, Code(3, 2, 1793)},
    {"DDERequest$", BiNotAvailable, Code(1, 2, 1794)},
    {"SystemInfo", BiSystemInfo, Code(0, 1, 1043)},
    {"SelectionInfo", BiSelectionInfo, Code(0, 1, 1044)},
    {"MakePen", BiMakeStyle, Code(11, 3, 2049)},
    {"MakeBrush", BiMakeStyle, Code(12, 3, 2050)},
    {"MakeSymbol", BiMakeStyle, Code(14, 3, 2051)},
    {"MakeFont", BiMakeStyle, Code(15, 5, 2052)},
    {"CurrentPen", BiNoArgs, Code(11, 0, 2057)},
    {"CurrentBrush", BiNoArgs, Code(12, 0, 2058)},
    {"CurrentSymbol", BiNoArgs, Code(14, 0, 2059)},
    {"CurrentFont", BiNoArgs, Code(15, 0, 2060)},
    {"ObjectInfo", BiObjectInfo, Code(0, 2, 1045)},
    {"ObjectGeography", BiObjectInfo, Code(8, 2, 1046)},
    {"ObjectNodeX", BiObjectNode, Code(8, 3, 1047)},
    {"ObjectNodeY", BiObjectNode, Code(8, 3, 1048)},
    {"StyleAttr", BiStyleAttr, Code(0, 2, 1049)},
    {"CreatePoint", BiCreate, Code(13, 2, 2305)},
    {"CreateCircle", BiCreate, Code(13, 3, 2306)},
    {"CreateLine", BiCreate, Code(13, 4, 2307)},
    {"ProgramDirectory$", BiNoArgs, Code(1, 0, 1285)},
    {"HomeDirectory$", BiNoArgs, Code(1, 0, 1286)},
    {"PathToDirectory$", BiPathFns, Code(1, 1, 1287)},
    {"PathToFileName$", BiPathFns, Code(1, 1, 1288)},
    {"PathToTableName$", BiPathFns, Code(1, 1, 1289)},
    {"WindowID", BiNotAvailable, Code(3, 1, 1050)},
    {"MapperInfo", BiNotAvailable, Code(0, 2, 1051)},
    {"Ask", BiAsk, Code(6, 3, 1052)},
    {"StringToDate", BiTextInPlace, Code(5, 1, 785)},
    {"Len", BiLen, Code(4, 1, 786)},
    {"AreaV1", BiMeasureV1, Code(8, 1, 2561)},
    {"PerimeterV1", BiMeasureV1, Code(8, 1, 2562)},
    {"ObjectLenV1", BiMeasureV1, Code(8, 1, 2563)},
    {"StringCompare", BiStringCompare, Code(4, 2, 787)},
    {"ApplicationDirectory$", BiNoArgs, Code(1, 0, 1291)},
    {"TrueFileName$", BiTextInPlace, Code(1, 1, 1292)},
    {"StringCompareIntl", BiStringCompare, Code(4, 2, 788)},
    {"Server_ColumnInfo", BiServerColumnInfo, Code(0, 3, 2817)},
    {"Server_NumCols", BiServerNumCols, Code(4, 1, 2818)},
    {"Server_Connect", BiServerConnect, Code(3, 2, 2819)},
    {"Server_Execute", BiServerExecute, Code(3, 2, 2820)},
    {"Server_NumDrivers", BiServerNumDrivers, Code(3, 0, 2821)},
    {"Server_DriverInfo", BiServerDriverInfo, Code(0, 2, 2822)},
    {"Server_EOT", BiServerEot, Code(6, 1, 2823)},
    {"FileExists", BiPathFns, Code(6, 1, 1290)},
    {"LayerInfo", BiNotAvailable, Code(0, 3, 1053)},
    {"MidByte$", BiMid, Code(1, 3, 789)},
    {"TempFileName$", BiPathFns, Code(1, 1, 1293)},
    {"SetHooverInfo", BiNotAvailable, Code(6, 2, 2824)},
    {"GetHooverInfo", BiNotAvailable, Code(4, 1, 2825)},
    {"HooverCommand", BiNotAvailable, Code(6, 1, 2826)},
    {"OverlayNodes", BiObjectOp, Code(13, 2, 2576)},
    {"IntersectNodes", BiObjectOp, Code(13, 3, 2577)},
    {"Overlap", BiObjectOp, Code(13, 2, 2578)},
    {"Erase", BiObjectOp, Code(13, 2, 2579)},
    {"ExtractNodes", BiObjectConvert, Code(13, 5, 2580)},
    {"Combine", BiObjectOp, Code(13, 2, 2581)},
    {"ConvertToRegion", BiObjectConvert, Code(13, 1, 2582)},
    {"ConvertToPline", BiObjectConvert, Code(13, 1, 2583)},
    {"ProportionOverlap", BiObjectOp, Code(8, 2, 2584)},
    {"AreaOverlap", BiObjectOp, Code(8, 2, 2585)},
    {"Buffer", BiObjectMove, Code(13, 4, 2587)},
    {"Like", BiLike, Code(6, 3, 790)},
    {"UnitName$", BiUnitName, Code(1, 1, 1054)},
    {"UnitAbbr$", BiUnitName, Code(1, 1, 1055)},
    {"ButtonPadInfo", BiNotAvailable, Code(0, 2, 1056)},
    {"NumberToDate", BiDateParts, Code(5, 1, 263)},
    {"Server_GetQEHConn", BiServerQeh, Code(4, 1, 2827)},
    {"Server_GetQEHStmt", BiServerQeh, Code(4, 1, 2828)},
    {"GetMetadata$", BiTableFns, Code(1, 2, 3073)},
    {"MakeFontSymbol", BiMakeFontSymbol, Code(14, 6, 2051)},
    {"NumberToDate", BiDateParts, Code(5, 1, 263)},
    {"DeformatNumber$", BiDeformatNumber, Code(1, 1, 791)},
    {"MenuItemInfoByHandler", BiMenuItemInfo, Code(0, 2, 2832)},
    {"MenuItemInfoByID", BiMenuItemInfo, Code(0, 2, 2833)},
    {"NumAllWindows", BiNoArgs, Code(4, 0, 1057)},
    {"SearchPoint", BiNotAvailable, Code(3, 3, 2838)},
    {"SearchRect", BiNotAvailable, Code(3, 5, 2839)},
    {"SearchInfo", BiNotAvailable, Code(0, 2, 2840)},
    {"FormatNumber$", BiFormatNumber, Code(1, 1, 792)},
    {"MakeCustomSymbol", BiMakeStyle, Code(14, 4, 2054)},
    {"GetSeamlessSheet", BiTableFns, Code(1, 1, 3104)},
    {"SearchRadius", BiNotAvailable, Code(3, 5, 2841)},
    {"LabelFindFirst", BiNotAvailable, Code(6, 3, 1058)},
    {"LabelFindNext", BiNotAvailable, Code(6, 2, 1059)},
    {"LabelFindByID", BiNotAvailable, Code(6, 5, 1059)},
    {"LabelInfo", BiNotAvailable, Code(0, 3, 1060)},
    {"CreateText", BiCreateText, Code(13, 7, 2308)},
    {"Time", BiCommandInfoTime, Code(1, 1, 264)},
    {"Server_GetODBCHConn", BiNotAvailable, Code(3, 1, 3105)},
    {"Server_GetODBCHStmt", BiNotAvailable, Code(3, 1, 3106)},
    {"PenPattern", BiPenWidth, Code(4, 2, 3107)},
    {"PointsToPenWidth", BiPenWidth, Code(4, 1, 3108)},
    {"PenWidthToPoints", BiPenWidth, Code(8, 1, 3109)},
    {"IsPenWidthPixels", BiPenWidth, Code(6, 1, 3110)},
    {"FormatDate$", BiFormatDate, Code(1, 1, 793)},
    {"ChooseProjection$", BiChooseProjection, Code(1, 2, 3111)},
    {"LegendInfo", BiNotAvailable, Code(0, 2, 3112)},
    {"LegendFrameInfo", BiNotAvailable, Code(0, 3, 3113)},
    {"LegendStyleInfo", BiNotAvailable, Code(0, 4, 3114)},
    {"DateWindow", BiDateWindow, Code(4, 1, 3115)},
    {"CartesianArea", BiMeasure, Code(8, 2, 521)},
    {"SphericalArea", BiMeasure, Code(8, 2, 522)},
    {"CartesianPerimeter", BiMeasure, Code(8, 2, 523)},
    {"SphericalPerimeter", BiMeasure, Code(8, 2, 524)},
    {"CartesianObjectLen", BiMeasure, Code(8, 2, 525)},
    {"SphericalObjectLen", BiMeasure, Code(8, 2, 526)},
    {"CartesianDistance", BiDistance, Code(8, 5, 527)},
    {"SphericalDistance", BiDistance, Code(8, 5, 528)},
    {"CartesianBuffer", BiObjectMove, Code(13, 4, 2588)},
    {"Server_ConnectInfo", BiServerConnectInfo, Code(0, 2, 3116)},
    {"Map3DInfo", BiNotAvailable, Code(0, 2, 3117)},
    {"ConvexHull", BiObjectOp, Code(13, 1, 2589)},
    {"PrismVuvUrir", BiNotAvailable, Code(0, 2, 3117)},
    {"GetFolderPath$", BiFolderFns, Code(1, 1, 3118)},
    {"LocateFile$", BiFolderFns, Code(1, 1, 3119)},
    {"Rotate", BiObjectConvert, Code(13, 2, 2590)},
    {"RotateAtPoint", BiObjectConvert, Code(13, 3, 2591)},
    {"SessionInfo", BiSessionInfo, Code(0, 1, 3120)},
    {"CurrentBorderPen", BiNoArgs, Code(11, 0, 3121)},
    {"CurrentLinePen", BiNoArgs, Code(11, 0, 3122)},
    {"TextSize", BiTextSize, Code(8, 2, 3123)},
    {"Offset", BiObjectMove, Code(13, 4, 2592)},
    {"SphericalOffset", BiObjectMove, Code(13, 4, 2593)},
    {"CartesianOffset", BiObjectMove, Code(13, 4, 2594)},
    {"OffsetXY", BiObjectMove, Code(13, 4, 2595)},
    {"SphericalOffsetXY", BiObjectMove, Code(13, 4, 2596)},
    {"CartesianOffsetXY", BiObjectMove, Code(13, 4, 2597)},
    {"PointToMGRS$", BiGridRef, Code(1, 1, 3124)},
    {"MGRSToPoint", BiGridRef, Code(13, 1, 3125)},
};

// One renaming that applies to programs of an old syntax version: a call spelled oldName is looked
// up as newName.
struct OldName {
    const char* oldName;
    const char* newName;
};

// Area and Perimeter are also current names in the table, where they take two arguments, while
// their V1 rows take one. The renaming must therefore depend on the syntax version, or current
// programs would reach the one-argument forms.
const OldName kOldNames[] = {
    {"ArcCos", "Acos"},    {"ArcSin", "Asin"},  {"Length", "ObjectLenV1"}, {"Lower", "LCase$"},
    {"Proper", "Proper$"}, {"Upper", "UCase$"}, {"Area", "AreaV1"},        {"Perimeter", "PerimeterV1"},
};

// Literals, so a pointer handed out by BuiltinArgText stays valid and needs no freeing. The texts
// reach 7 because CreateText, with seven arguments, has the longest argument list in the table; a
// longer one needs more texts here and a wider range check there.
const char* const kArgTexts[] = {"0", "1", "2", "3", "4", "5", "6", "7"};

// Handlers installed by the layers above (windows, maps) over the rows whose
// subsystem lives there; empty: the row's own handler.
BuiltinHandler gInstalled[kBuiltinCount];

}  // namespace

// Gives the first row. The table has no end marker, so a caller walking it must stop after
// kBuiltinCount rows.
const BuiltinFunctionRec* BuiltinTable() {
    return kTable;
}

// The range check for row indexes, including those held by compiled programs. The -1 of a failed
// BuiltinLookup gives null here too, so BuiltinCall turns it into a 0 result instead of reading
// outside the table.
const BuiltinFunctionRec* BuiltinAt(int index) {
    if (index < 0 || index >= kBuiltinCount) return nullptr;
    return &kTable[index];
}

// Compares without regard to case and renames once only, so a new name is not looked up again as
// an old one. "length" becomes "ObjectLenV1". A name that is not listed comes back as the caller's
// own pointer, and null comes back as null, so the result must not be freed or assumed to be a
// literal.
const char* BuiltinRenameOld(const char* name) {
    if (!name) return name;
    for (const OldName& o : kOldNames)
        if (StrEqualNoCase(name, o.oldName)) return o.newName;
    return name;
}

namespace {
// The table's names in ASCII lower case (the first row of each name), for a
// lookup per name an expression meets rather than a walk of the table.
// Letters above ASCII never fold onto ASCII ones, so a name with such a byte
// is looked for by the walk.
struct BuiltinNames {
    // Lower-case name to row index. The keys must be folded exactly as BuiltinLookup folds the
    // name it looks for, or names in the table would not be found.
    std::unordered_map<std::string, int> rows;
    bool ascii = true;  // every name of the table is ASCII
};
// Built by the first lookup and kept for the rest of the run. This is sound because kTable is
// constant; handlers put in by BuiltinInstall change neither names nor row indexes.
const BuiltinNames& NamesOfTable() {
    static const BuiltinNames names = [] {
        BuiltinNames n;
        for (int i = 0; i < kBuiltinCount; ++i) {
            std::string key;
            for (const char* p = kTable[i].name; *p; ++p) {
                unsigned char c = static_cast<unsigned char>(*p);
                // One name with a byte above ASCII clears the flag for the whole table, which
                // sends each later lookup to the walk, since the map could then miss a match that
                // only StrEqualNoCase sees.
                if (c >= 0x80) n.ascii = false;
                key.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
            }
            // emplace leaves an existing key alone, so the earlier row of a repeated name wins.
            // NumberToDate thus resolves to its first row, the same one that the walk in
            // BuiltinLookup would return.
            n.rows.emplace(key, i);
        }
        return n;
    }();
    return names;
}
}  // namespace

// Turns a name into the row index that a call holds, or -1 for a null, empty or unknown name.
// Below version 200 the old names are replaced first: "Area" at version 150 gives the AreaV1 row,
// and at version 200 the Area row with its two arguments.
int BuiltinLookup(const char* name, int syntaxVersion) {
    if (!name || !*name) return -1;
    if (syntaxVersion < 200) name = BuiltinRenameOld(name);
    const BuiltinNames& names = NamesOfTable();
    bool ascii = names.ascii;
    std::string key;
    for (const char* p = name; ascii && *p; ++p) {
        // The byte must be read as unsigned: where char is signed, a byte such as 0xC4 would be
        // negative and pass for ASCII.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) ascii = false;
        key.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    // Here both the name and the whole table are ASCII, so a miss in the map is final and needs no
    // walk.
    if (ascii) {
        auto it = names.rows.find(key);
        return it == names.rows.end() ? -1 : it->second;
    }
    // Reached only when the name or the table has a byte above ASCII; the case comparison is then
    // left to StrEqualNoCase. Going up from row 0 keeps the rule that the first row of a name
    // wins.
    for (int i = 0; i < kBuiltinCount; ++i)
        if (StrEqualNoCase(name, kTable[i].name)) return i;
    return -1;
}

// Runs the function of a row on the value stack. An index outside the table or a null stack
// pointer gives 0 without a report from here; otherwise the handler's own result is returned. The
// handler receives the address of the stack pointer, not a copy, so it can move the top.
Flag16 BuiltinCall(int index, ValueCell** top) {
    const BuiltinFunctionRec* row = BuiltinAt(index);
    if (!row || !top || !*top) return 0;
    // An installed handler takes precedence, but it still gets the table's row, so it sees the
    // same name, argument count and id as the row's own handler. The index was already checked by
    // BuiltinAt above.
    BuiltinHandler handler = gInstalled[index] ? gInstalled[index] : row->handler;
    return handler(top, row);
}

// Puts a handler over each row of the given name and returns 1 if there was one, else 0. A later
// call replaces an earlier one, and a null handler brings back the row's own. Old names are not
// translated: "ArcCos" finds nothing, "Acos" does.
Flag16 BuiltinInstall(const char* name, BuiltinHandler handler) {
    int found = 0;
    // ASCII first letters that differ in more than case rule a row out at once.
    const auto fold = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + 32 : u;
    };
    // A null name gets 0 here only to avoid reading it; the loop condition then skips the walk and
    // the result is 0.
    const unsigned first = name ? fold(name[0]) : 0;
    for (int i = 0; name && i < kBuiltinCount; ++i) {
        const unsigned other = fold(kTable[i].name[0]);
        // "WindowInfo" against "Sin" compares 119 with 115 and is skipped without a full
        // comparison. If either first byte is above ASCII, the row goes on to StrEqualNoCase,
        // which may fold such letters in ways this test does not know.
        if (first != other && first < 0x80 && other < 0x80) continue;
        if (StrEqualNoCase(name, kTable[i].name)) {
            // The walk goes on after a match, because a compiled call may hold the index of either
            // NumberToDate row and both must get the new handler.
            gInstalled[i] = handler;
            found = 1;
        }
    }
    return found;
}

// Finds argument k, counted from 1, of a call with n arguments. The stack top is one cell past the
// last argument: with n = 3, argument 1 is at top - 3 and argument 3 at top - 1. Neither n nor k
// is checked, so k must lie between 1 and n, and top must not have been moved yet.
ValueCell* BuiltinArg(ValueCell* top, int n, int k) {
    return top - (n - k + 1);
}

const char* BuiltinArgText(int argNumber) {
    // A number outside 0 to 7 gives an empty text rather than null, so the result can go straight
    // into a message.
    if (argNumber < 0 || argNumber > 7) return "";
    return kArgTexts[argNumber];
}

Flag16 BiNotAvailable(ValueCell** top, const BuiltinFunctionRec* row) {
    // Stands in the rows of functions such as WindowInfo, whose subsystem belongs to a higher
    // layer. The row keeps its place and index, and a program calling it gets this failure until
    // BuiltinInstall supplies a handler.
    FnCall call(top, row);
    return FnNotAvailable(call);
}

// The old query-engine handles no longer exist: these always fail.
Flag16 BiServerQeh(ValueCell** top, const BuiltinFunctionRec* row) {
    // Both handle functions share this handler. The call object is built only to take the name
    // from the row, so the message names the function that the program really called; the argument
    // is never read.
    FnCall call(top, row);
    ReportError(kSevError, kMsgQehRemoved, call.Name());
    return 0;
}
