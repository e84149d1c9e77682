// Table, column and selection functions: answers from the open-table registry.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/metadata.h"
#include "tables/opentables.h"
#include "tables/predicates.h"
#include "tables/storedexpr.h"
#include "tables/tablerec.h"

namespace {

// Position among the visible tables of the user list, from 1; 0 when hidden
// or not in the list.
int TableNumber(const TableRec* table) {
    // Hidden tables take no number and don't use one up: in a list of A, a hidden H and B, B is
    // number 2.
    if (table->hidden) return 0;
    int n = 0;
    for (TableRec* t = TableUserListFirst(); t; t = t->next) {
        if (t->hidden) continue;
        ++n;
        if (t == table) return n;
    }
    return 0;
}

// The reverse of TableNumber. The hidden test comes first in the condition, so n counts down on
// visible tables alone: with A, a hidden H and B, asking for 2 returns B. Zero, negative and too
// large numbers give null.
TableRec* NthVisibleTable(std::int32_t n) {
    if (n <= 0) return nullptr;
    for (TableRec* t = TableUserListFirst(); t; t = t->next)
        if (!t->hidden && --n == 0) return t;
    return nullptr;
}

// Compares addresses without reading through the pointer it is given. Hidden tables count here,
// unlike in TableNumber.
bool InUserList(const TableRec* table) {
    for (TableRec* t = TableUserListFirst(); t; t = t->next)
        if (t == table) return true;
    return false;
}

// Argument 1 as a table: a name, a table number, or 0 for the table opened
// last. `number` receives the table's number as the functions report it.
Flag16 ArgTable(const FnCall& call, TableRec** table, int* number) {
    // On failure an error has been raised through one of the report calls and 0 is returned, so
    // callers just return 0 themselves. On success both outputs are set.
    const ValueCell* a = call.Arg(1);
    *table = nullptr;
    if (ValueIsStringFamily(a->type)) {
        const char* name = ValueText(a);
        // A text cell without text is treated as an empty name, because strlen and the error
        // message need a real string.
        if (!name) name = "";
        TableRec* t = nullptr;
        // Names longer than 31 characters are turned down before the lookup and get the same "not
        // open" error as unknown ones.
        if (std::strlen(name) > 31 || !FindTableByName(name, nullptr, &t) || !t) {
            ReportError(kSevError, kMsgEngineTableNotOpen, name);
            return 0;
        }
        *table = t;
        *number = TableNumber(t);
        return 1;
    }
    if (!ValueTypeIsNumber(a->type)) return FnBadArg(call, 1);
    double x = 0;
    if (!FnArgDouble(call, 1, &x)) return 0;
    std::int32_t n = static_cast<std::int32_t>(std::trunc(x));
    // Tests the value before its fraction is cut, so 0.5 does not mean "the table opened last"; it
    // goes on to the number lookup and fails there.
    if (x == 0) {
        TableRec* last = LastOpenedTable();
        // The last opened table must still be in the user list to be accepted. It may be hidden,
        // since InUserList does not look at that flag.
        if (!last || !InUserList(last)) {
            ReportError(kSevError, kMsgEngineTableNotOpen, "0");
            return 0;
        }
        *table = last;
        *number = 1;
        return 1;
    }
    // A fraction is dropped, so 2.7 picks table 2. Values below 1 or above the 32-bit limit skip
    // the lookup and are reported as a table that is not open.
    TableRec* t = (x >= 1 && x <= 2147483647.0) ? NthVisibleTable(n) : nullptr;
    if (!t) {
        // Sixteen bytes are enough for the longest 32-bit number, "-2147483648", which takes 11
        // characters and a terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
        ReportError(kSevError, kMsgEngineTableNotOpen, text);
        return 0;
    }
    *table = t;
    *number = TableNumber(t);
    return 1;
}

// A table with an empty alias is shown as "Selection", so callers get a non-empty name for each
// table.
const char* DisplayName(const TableRec* t) {
    return t->alias[0] ? t->alias : "Selection";
}

// A true result also tells the caller that BaseTableOf is not null. TableInfoAttr relies on this
// when it uses its object pointer after this test alone.
bool HasMap(const TableRec* t) {
    const BaseTableRec* b = BaseTableOf(t);
    return b && b->mapPart.storageKind != 0;
}

// The base column that a column's expression reads when it is a plain
// reference to one (the form QueryColumnInit builds).
const ColumnDesc* PlainBaseColumn(const QueryColumn* c) {
    // Returns null for a computed column, and callers then fall back on the query column's own
    // data.
    BaseTableRec* base = nullptr;
    int number = 0;
    if (!StoredExprColumnRef(c->expression, &base, &number)) return nullptr;
    // The number is an index from 0, so one equal to columnCount is already past the end.
    if (!base || !base->columns || number >= base->columnCount) return nullptr;
    return &base->columns[number];
}

// Corners of a rectangle of `from` coordinates in the current system.
void CornersToCurrent(const DRect& in, const CoordSysRec& from, const CoordSysRec& current, bool same,
                      DRect* out) {
    // Both systems agree, so the rectangle is copied exactly and picks up no rounding from the
    // integer step below.
    if (same) {
        *out = in;
        return;
    }
    // All four corners are converted, not just two opposite ones, because the change of system can
    // turn or bend the rectangle and make a different corner the outermost.
    DPoint c[4] = {{in.x1, in.y1}, {in.x2, in.y1}, {in.x1, in.y2}, {in.x2, in.y2}};
    DPoint internal[4];
    CSysCoordsToInternalD(c, internal, &from, 4);
    IntPoint ip[4];
    for (int i = 0; i < 4; ++i) {
        // The next conversion takes integer points, so values beyond the int range are held at its
        // ends before rounding: 3000000000 becomes 2147483647. A system's full bounds can be large
        // enough to need this.
        auto clamp = [](double v) {
            if (v > 2147483647.0) return 2147483647;
            if (v < -2147483647.0) return -2147483647;
            return static_cast<int>(std::lround(v));
        };
        ip[i] = IntPoint{clamp(internal[i].x), clamp(internal[i].y)};
    }
    DPoint geo[4];
    DatumRec datum{};
    // Goes from internal units to geographic coordinates and then into the current system. The
    // same datum record is handed to both calls, so their order matters; the results replace the
    // input corners in c.
    CSysIntToGeo(ip, geo, &datum, &from, 4);
    CSysGeoToCoords(geo, &datum, c, &current, 4);
    *out = DRect{c[0].x, c[0].y, c[0].x, c[0].y};
    // Widens the box from the first corner to take in the others: x values 5, 9, 3 and 8 give x1 =
    // 3 and x2 = 9. This also keeps x1 <= x2 and y1 <= y2 if the conversion swaps sides.
    for (const DPoint& p : c) {
        out->x1 = std::fmin(out->x1, p.x);
        out->y1 = std::fmin(out->y1, p.y);
        out->x2 = std::fmax(out->x2, p.x);
        out->y2 = std::fmax(out->y2, p.y);
    }
}

// k must be 0 to 3, for x1, y1, x2 and y2, and is not checked here. Callers subtract the first
// attribute of a group of four, so attribute 22 gives 22 - 20 = 2, which is x2.
double RectPart(const DRect& r, int k) {
    const double v[4] = {r.x1, r.y1, r.x2, r.y2};
    return v[k];
}

// The order of the tests decides the answer. The link flags are tested before the base kind, so a
// base table with a link flag gives 5 or 7 and not 1. A table that matches no test gives 0.
int TableType(const TableRec* t) {
    if (t->kind == kTableQuery || t->kind == kTableFourth) return 2;
    if (TblHasLinkFlag(t)) return 5;
    if (TblHasLinkFlag2(t)) return 7;
    if (t->kind == kTableBase) return 1;
    if (t->kind == kTableJoin || t->kind == kTableLinkJoin) return 3;
    if (t->tableClass == kClassRaster) return TblIsWmsRaster(t) ? 6 : 4;
    return 0;
}

Flag16 TableInfoAttr(const FnCall& call, TableRec* t, int number, std::int16_t attr) {
    ValueCell* cell = call.Result();
    // Null when the table has no base. isBase below includes this test, so the cases that check
    // isBase first may use the pointer without testing it again.
    BaseTableRec* first = t->baseCount > 0 ? t->bases[0] : nullptr;
    BaseTableRec* object = BaseTableOf(t);
    bool isBase = t->kind == kTableBase && first;
    switch (attr) {
        case 1:
            return FnSetText(cell, DisplayName(t));
        case 2:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(number));
        case 3:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(TableType(t)));
        case 4:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(t->columnCount));
        case 5:
            return FnSetLogical(cell, HasMap(t));
        case 6:
            // Any one of three marks makes the table read-only: two on the table itself, or the
            // value 255 in its first base. Other values of that field do not count.
            return FnSetLogical(cell,
                                t->readOnlyTable || t->readOnlyOpen || (first && first->readOnly == 255));
        case 7:
            return FnSetLogical(cell, !TableIsEditable(t));
        case 8:
            return FnSetInt(cell, TableRowCount(t));
        case 9:
            return FnSetLogical(cell, isBase && first->edit != nullptr);
        case 10:
            return FnSetLogical(cell, isBase && first->editInPlace != 0);
        case 11:
            // The stored flag is negative and is turned round here. A table that isn't a base
            // table therefore answers true.
            return FnSetLogical(cell, !(isBase && first->noUndo));
        case 12: {
            if (!object) return FnSetText(cell, "");
            const TableRec* owner = nullptr;
            // objectBase counts from 1, so 2 selects sources[1], and 0 means that no source is
            // named. Without a usable source, a base table names itself and other tables name the
            // owner of the base that BaseTableOf found.
            if (t->objectBase > 0 && t->objectBase <= t->sourceCount && t->sources[t->objectBase - 1])
                owner = t->sources[t->objectBase - 1];
            else if (t->kind == kTableBase)
                owner = t;
            else
                owner = BaseTableOwner(object);
            return FnSetText(cell, owner ? DisplayName(owner) : "");
        }
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
            // The user switches of the Set Table statement have no place in
            // the table record yet.
            return FnNotAvailable(call);
        case 19: {
            // Starts out zeroed, so a table without a definition file answers with an empty text
            // instead of an error.
            char path[1024] = {};
            if (FileHandle file = TableDefinitionFile(t)) FileGetPath(file, path);
            return FnSetText(cell, path);
        }
        case 20:
        case 21:
        case 22:
        case 23: {
            // These four attributes give the extent of the stored objects. If there is no map, all
            // four counters add up to nothing or the extent is inverted, there is no rectangle to
            // report and the attribute is out of range.
            const MapPartRec* part = object ? &object->mapPart : nullptr;
            if (!part || part->storageKind == 0 ||
                part->counterA + part->counterB + part->counterC + part->counterD <= 0 ||
                part->extent.x1 > part->extent.x2 || part->extent.y1 > part->extent.y2)
                return FnOutOfRange(call, 2);
            CoordSysRec current;
            if (!GetCurrentCoordSys(&current)) return FnNotAvailable(call);
            bool same = CSysIsIdentical(&part->coordsys, &current) != 0;
            DRect r;
            // With identical systems the integer extent is converted directly; otherwise it goes
            // through geographic coordinates as in CornersToCurrent. The extent is already in
            // integers, so the clamping done there isn't needed here.
            if (same) {
                CSysIntRectToCoords(&part->extent, &r, &part->coordsys);
            } else {
                IntPoint corners[4] = {{part->extent.x1, part->extent.y1},
                                       {part->extent.x2, part->extent.y1},
                                       {part->extent.x1, part->extent.y2},
                                       {part->extent.x2, part->extent.y2}};
                DPoint geo[4], c[4];
                DatumRec datum{};
                CSysIntToGeo(corners, geo, &datum, &part->coordsys, 4);
                CSysGeoToCoords(geo, &datum, c, &current, 4);
                r = DRect{c[0].x, c[0].y, c[0].x, c[0].y};
                for (const DPoint& p : c) {
                    r.x1 = std::fmin(r.x1, p.x);
                    r.y1 = std::fmin(r.y1, p.y);
                    r.x2 = std::fmax(r.x2, p.x);
                    r.y2 = std::fmax(r.y2, p.y);
                }
            }
            return FnSetDouble(cell, RectPart(r, attr - 20));
        }
        case 24:
            return FnSetLogical(cell, t->tableClass == kClassSeamless || t->specialKind == 5);
        case 25:
        case 26:
        case 27:
        case 28: {
            // Unlike the object extent above, a table without a map answers 0 here instead of an
            // error. The test must also come before object is used on the next line.
            if (!HasMap(t)) return FnSetDouble(cell, 0);
            const CoordSysRec& cs = object->mapPart.coordsys;
            DRect own;
            // Asks for the bounds in the system's own units, so that they match the coordinates
            // CornersToCurrent expects for that system. These are the limits of the system, not of
            // the objects in the table.
            CSysGetBounds(&cs, &own, CSysGetUnits(&cs));
            CoordSysRec current;
            if (!GetCurrentCoordSys(&current)) return FnNotAvailable(call);
            bool same = CSysSameAs(&cs, &current, 0) != 0;
            DRect r;
            CornersToCurrent(own, cs, current, same, &r);
            return FnSetDouble(cell, RectPart(r, attr - 25));
        }
        case 29: {
            char text[301] = {};
            // A failed conversion may leave something in the buffer, so it is cut back to an empty
            // text. Attribute 30 does the same for the system's name.
            if (HasMap(t) && !CoordSysToClause(&object->mapPart.coordsys, text, sizeof text, 1)) text[0] = 0;
            return FnSetText(cell, text);
        }
        case 30: {
            char name[256] = {};
            if (HasMap(t) && !CSysListFindName(&object->mapPart.coordsys, name, sizeof name)) name[0] = 0;
            return FnSetText(cell, name);
        }
        case 31: {
            // Counts the other tables in the user list, hidden ones included, that draw on this
            // table's base. A table that isn't a base table answers 0.
            std::int32_t n = 0;
            if (isBase) {
                for (TableRec* o = TableUserListFirst(); o; o = o->next) {
                    if (o == t) continue;
                    for (int i = 0; i < o->baseCount; ++i)
                        if (o->bases[i] == first) {
                            // Leaves the inner loop at the first match, so a table that lists the
                            // same base twice is counted once.
                            ++n;
                            break;
                        }
                }
            }
            return FnSetInt(cell, n);
        }
        default:
            return FnOutOfRange(call, 2);
    }
}

Flag16 ColumnInfoAttr(const FnCall& call, TableRec* t) {
    // Anything but text gives a null name here, which the test below turns into a bad argument
    // error together with a bad attribute.
    const ValueCell* nameCell = call.Arg(2);
    const char* name = ValueIsStringFamily(nameCell->type) ? ValueText(nameCell) : nullptr;
    std::int16_t attr = 0;
    if (!name || !ValueTypeIsNumber(call.Arg(3)->type) || !ValueToSmallInt(call.Arg(3), &attr))
        return FnBadArg(call, 0);
    int number = -1;
    // The object and row id columns can be found by name but have no entry in the column array, so
    // they are reported as unknown. The range tests protect the indexing below.
    if (!TableColumnByName(t, name, &number) || number == kColumnObject || number == kColumnRowId ||
        number < 0 || number >= t->columnCount) {
        ReportError(kSevError, kMsgNoSuchColumn, name, DisplayName(t));
        return 0;
    }
    const QueryColumn* c = &TableColumns(t)[number];
    const ColumnDesc* base = PlainBaseColumn(c);
    ValueCell* cell = call.Result();
    switch (attr) {
        case 1:
            return FnSetText(cell, c->name);
        case 2:
            // Columns are indexed from 0 inside and numbered from 1 for the caller, so index 0 is
            // reported as 1.
            return FnSetSmallInt(cell, static_cast<std::int16_t>(number + 1));
        case 3:
            return FnSetSmallInt(cell, c->type);
        case 4:
            // For a plain reference the width comes from the base column; a computed column has
            // none, so its display width is used. Decimals follow the same pattern, and the index
            // answer is false without a base column.
            return FnSetSmallInt(cell, base ? base->width : c->displayWidth);
        case 5:
            return FnSetSmallInt(cell, base ? base->decimals : c->decimals);
        case 6:
            return FnSetLogical(cell, base && base->index != nullptr);
        case 7:
            return FnSetLogical(cell, c->editable != 0);
        default:
            return FnOutOfRange(call, 2);
    }
}

Flag16 GetMetadataValue(const FnCall& call, TableRec* t) {
    const char* key = nullptr;
    if (!FnArgText(call, 2, &key)) return 0;
    BaseTableRec* b = t->baseCount > 0 ? t->bases[0] : nullptr;
    auto* tree = b ? static_cast<TableMetadataTree*>(b->metadata) : nullptr;
    // A table without a base or without metadata gets size 0, just like a key without a value, so
    // all of these answer with an empty text and not an error.
    int size = tree ? MetadataValueSize(tree, key) : 0;
    if (size <= 0) return FnSetText(call.Result(), "");
    // One byte more than the value needs, for the terminator: a size of 5 makes a 6-byte buffer,
    // and the same 6 is passed to MetadataGet as the limit.
    std::string value(static_cast<std::size_t>(size) + 1, '\0');
    if (MetadataGet(tree, key, value.data(), size + 1) < 0) return FnSetText(call.Result(), "");
    // Passed as a C string, so the result ends at the first zero byte and leaves out the extra one
    // in the buffer.
    return FnSetText(call.Result(), value.c_str());
}

}  // namespace

// Id 3104 is handled first because its argument is read as a table name and it has its own error
// messages. The others resolve argument 1 through ArgTable, which also accepts numbers.
Flag16 BiTableFns(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    if (call.Id() == 3104) {
        // GetSeamlessSheet: the table must be open and seamless; the sheet
        // chooser belongs to the map tools, which are not built yet.
        const char* name = nullptr;
        if (!FnArgText(call, 1, &name)) return 0;
        TableRec* t = nullptr;
        if (!FindTableByName(name, nullptr, &t) || !t) {
            ReportError(kSevError, kMsgTableNotOpen, name);
            return 0;
        }
        if (t->tableClass != kClassSeamless) {
            ReportError(kSevError, kMsgNotSeamless, name);
            return 0;
        }
        return FnNotAvailable(call);
    }
    TableRec* t = nullptr;
    int number = 0;
    switch (call.Id()) {
        case 1038: {  // TableInfo: the attribute is checked before the table
            if (!ValueTypeIsNumber(call.Arg(2)->type)) return FnBadArg(call, 2);
            std::int16_t attr = 0;
            if (!FnArgSmallInt(call, 2, &attr)) return 0;
            if (!ArgTable(call, &t, &number)) return 0;
            return TableInfoAttr(call, t, number, attr);
        }
        case 1036:
            if (!ArgTable(call, &t, &number)) return 0;
            return ColumnInfoAttr(call, t);
        case 1027:
            // ArgTable has already reported the problem when it returns 0, so these cases add no
            // message of their own.
            if (!ArgTable(call, &t, &number)) return 0;
            return FnSetLogical(call.Result(), t->endOfTable != 0);
        case 1035:
            if (!ArgTable(call, &t, &number)) return 0;
            return FnSetSmallInt(call.Result(), static_cast<std::int16_t>(t->columnCount));
        case 3073:
            if (!ArgTable(call, &t, &number)) return 0;
            return GetMetadataValue(call, t);
        default:
            return FnNotAvailable(call);
    }
}

Flag16 BiSelectionInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t attr = 0;
    if (!FnArgSmallInt(call, 1, &attr)) return 0;
    if (attr < 1 || attr > 3) return FnOutOfRange(call, 1);
    // The selection is the query table that the name "Selection" resolves to.
    const char* alias = SelectionInfoAvailable() ? TableSelectionAlias() : nullptr;
    TableRec* sel = nullptr;
    // With no alias to look up, sel keeps its null value. Having no selection is not an error: the
    // answers below become 0 rows or an empty name.
    if (alias && alias[0]) FindTableByNameEx(alias, nullptr, &sel, 1);
    ValueCell* cell = call.Result();
    if (attr == 3) return FnSetInt(cell, sel ? TableRowCount(sel) : 0);
    if (!sel) return FnSetText(cell, "");
    if (attr == 2) return FnSetText(cell, DisplayName(sel));
    // The table the selection was made in: its source, or the owner of its base.
    const TableRec* from = sel->sourceCount > 0 && sel->sources[0] ? sel->sources[0] : nullptr;
    // Used when the selection has no usable first source. If no owner is found either, the
    // selection's own name is returned, so DisplayName does not get a null table.
    if (!from && sel->baseCount > 0 && sel->bases[0]) from = BaseTableOwner(sel->bases[0]);
    return FnSetText(cell, DisplayName(from ? from : sel));
}
