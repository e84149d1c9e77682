// The Objects statements (Combine, Enclose, Check, Clean, Snap, Disaggregate,
// Offset, Move, Pline, Split, Erase, Intersect, Overlay), Create Object As
// and Create Cutter: each reads its clauses and hands them to the Objects
// engine.
#include "kestrel/objectsstmt.h"

#include <cstdio>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "geometry/idset.h"
#include "kestrel/clauses.h"
#include "kestrel/dataclause.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "objects/objengine.h"
#include "objects/objops.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/rowedit.h"
#include "tables/tablerec.h"

namespace {

// Owns a Data list for one statement.
struct DataList {
    DataItem* head = nullptr;
    ~DataList() { DataFree(&head); }
};

TableRec* TableOfBase(BaseTableRec* base) {
    TableRec* t = nullptr;
    if (base && FindTableByNameEx(base->alias, nullptr, &t, 1) && t) return t;
    return nullptr;
}

// A table name after "From" or "Into Table"; "Selection" may be written as the keyword.
bool ReadTableName(char name[32]) {
    if (TestKeyword(kKwSelection)) {
        AdvanceToken();
        std::strcpy(name, "Selection");
        return true;
    }
    return ParseNameExpr(name) != 0;
}

bool ReadProcessTable(TableRec** table) {
    char name[32];
    return ReadTableName(name) && ResolveProcessTable(name, table, nullptr);
}

bool Selection(TableRec** table) {
    return ResolveProcessTable("Selection", table, nullptr) != 0;
}

// The table that Data columns of results are written to.
TableRec* WriteTable(TableRec* destination, TableRec* source) {
    if (destination) return destination;
    TableRec* t = TableOfBase(TableObjectBase(source));
    return t ? t : source;
}

// The rows of the editing target, with its table; 986 without a target.
bool EditingTarget(TableRec** table, std::int32_t* count, std::int32_t* first) {
    *table = ObjectsTargetTable();
    IdSet rows = nullptr;
    if (!*table || !IdSetCreate(&rows) || !ObjectsTargetRows(&rows)) {
        if (rows) FreeHandle(&rows);
        ReportError(kSevError, kMsgNoEditingTarget);
        return false;
    }
    *count = IdSetCount(&rows);
    IdSetIter it{};
    *first = IdSetNext(&rows, 1, &it);
    FreeHandle(&rows);
    return true;
}

// Distance type against a coordinate system: given -1, it is chosen silently.
void CheckDistanceType(std::int16_t* type, const CoordSysRec* cs) {
    Flag16 spherical = 1, cartesian = 1;
    std::int16_t t = *type < 0 ? 0 : *type;
    DistanceTypeCheck(&t, cs, &spherical, &cartesian, 1);
    if (*type == 1 && !cartesian) ReportError(1, kMsgCartesianNotAllowed, LoadResString(kStrCartesian));
    if (*type == 0 && !spherical) ReportError(1, kMsgSphericalNotAllowed, LoadResString(kStrSpherical));
    *type = t;
}

const CoordSysRec* CoordSysOf(TableRec* t) {
    BaseTableRec* b = t ? TableObjectBase(t) : nullptr;
    return b ? &b->mapPart.coordsys : nullptr;
}

bool ReadGapClause(ObjectsOptions* o) {
    AdvanceToken();  // "gap"
    if (!ParseDoubleExpr(&o->gapArea)) return false;
    if (o->gapArea < 0) {
        ReportError(kSevError, kMsgGapAreaNegative);
        return false;
    }
    std::int16_t unit = 0;
    if (!ParseUnitsClause(2, &unit)) return false;
    o->gapUnits = unit;
    o->gap = 1;
    return true;
}

Flag16 CombineStmt() {
    TableRec* source = nullptr;
    TableRec* destination = nullptr;
    std::int32_t targetRow = 0;
    DataList data;
    bool intoTarget = false;
    for (;;) {
        if (TestKeyword(kKwInto)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwTarget)) return 0;
            std::int32_t count = 0;
            if (!EditingTarget(&destination, &count, &targetRow)) return 0;
            if (count != 1) {
                ReportError(kSevError, kMsgTargetNeedsOneObject);
                return 0;
            }
            intoTarget = true;
        } else if (TestKeyword(kKwData)) {
            AdvanceToken();
            if (!source && !Selection(&source)) return 0;
            TableRec* dataTable = WriteTable(destination, source);
            int oneItem = intoTarget && TableObjectBase(dataTable) != TableObjectBase(source);
            if (!ParseDataClause(dataTable, source, &data.head, 1, nullptr, oneItem)) return 0;
        } else {
            break;
        }
    }
    if (!source && !Selection(&source)) return 0;
    return ObjectsRunOpRows(kObjOpUnion, source, destination, data.head, targetRow);
}

Flag16 EncloseStmt() {
    TableRec* source = nullptr;
    TableRec* destination = nullptr;
    std::int16_t region = 0;
    for (;;) {
        if (TestKeyword(kKwInto)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwTable) || !ReadProcessTable(&destination)) return 0;
        } else if (TestKeyword(kKwRegion)) {
            AdvanceToken();
            region = 1;
        } else {
            break;
        }
    }
    if (!Selection(&source)) return 0;
    return ObjectsEnclose(source, destination, nullptr, region);
}

Flag16 CheckOrCleanStmt(bool check) {
    TableRec* source = nullptr;
    TableRec* destination = nullptr;
    ObjectsOptions o;
    InitObjectsOptions(&o);
    for (;;) {
        if (TestKeyword(kKwFrom)) {
            AdvanceToken();
            if (!ReadProcessTable(&source)) return 0;
        } else if (check && TestKeyword(kKwInto)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwTable) || !ReadProcessTable(&destination)) return 0;
        } else if (check && TestKeyword(kKwSelfint)) {
            AdvanceToken();
            o.selfInt = 1;
            if (TestKeyword(kKwSymbol) && !ParseSymbolClause(&o.selfIntSymbol)) return 0;
        } else if (TestKeyword(kKwGap)) {
            if (!ReadGapClause(&o)) return 0;
            if (check && TestKeyword(kKwPen) && !ParsePenClause(&o.gapPen)) return 0;
            if (check && TestKeyword(kKwBrush) && !ParseBrushClause(&o.gapBrush)) return 0;
        } else if (TestKeyword(kKwOverlap)) {
            AdvanceToken();
            o.overlap = 1;
            if (check && TestKeyword(kKwPen) && !ParsePenClause(&o.overlapPen)) return 0;
            if (check && TestKeyword(kKwBrush) && !ParseBrushClause(&o.overlapBrush)) return 0;
        } else {
            break;
        }
    }
    if (!source && !Selection(&source)) return 0;
    if (check) return ObjectsCheck(source, destination, nullptr, &o);
    return ObjectsClean(source, &o);
}

// "Node" v and "Vector" v in any order, the Thin and Cull forms likewise.
bool ReadSnapPair(int first, double* a, int second, double* b) {
    for (;;) {
        if (TestKeyword(first)) {
            AdvanceToken();
            if (!ParseDoubleExpr(a)) return false;
        } else if (second && TestKeyword(second)) {
            AdvanceToken();
            if (!ParseDoubleExpr(b)) return false;
        } else {
            return true;
        }
    }
}

bool SaveSnapSettings(TableRec* table, const SnapSettings& s) {
    char value[64];
    auto flag = [&](MessageId key, std::int16_t v) {
        return TableMetadataSetAndSave(table, LoadResString(key), v ? "TRUE" : "FALSE") != 0;
    };
    auto number = [&](MessageId key, double v) {
        std::snprintf(value, sizeof value, "%g", v);
        return TableMetadataSetAndSave(table, LoadResString(key), value) != 0;
    };
    auto unit = [&](MessageId key, std::int16_t v) {
        std::snprintf(value, sizeof value, "%ld", static_cast<long>(v));
        return TableMetadataSetAndSave(table, LoadResString(key), value) != 0;
    };
    return flag(kStrSnapToleranceGiven, s.toleranceGiven) && number(kStrSnapNodeTolerance, s.nodeTolerance) &&
           number(kStrSnapVectorTolerance, s.vectorTolerance) &&
           unit(kStrSnapToleranceUnits, s.toleranceUnits) && flag(kStrSnapThinGiven, s.thinGiven) &&
           number(kStrSnapBend, s.bend) && number(kStrSnapThinDistance, s.thinDistance) &&
           unit(kStrSnapThinUnits, s.thinUnits) && flag(kStrSnapCullGiven, s.cullGiven) &&
           number(kStrSnapCullArea, s.cullArea) && unit(kStrSnapCullUnits, s.cullUnits);
}

Flag16 SnapStmt() {
    TableRec* source = nullptr;
    SnapSettings s{};
    s.toleranceUnits = s.thinUnits = GetCurrentUnits(1);
    s.cullUnits = GetCurrentUnits(2);
    for (;;) {
        if (TestKeyword(kKwFrom)) {
            AdvanceToken();
            if (!ReadProcessTable(&source)) return 0;
        } else if (TestKeyword(kKwTolerance)) {
            AdvanceToken();
            s.toleranceGiven = 1;
            if (!ReadSnapPair(kKwNode, &s.nodeTolerance, kKwVector, &s.vectorTolerance) ||
                !ParseUnitsClause(1, &s.toleranceUnits))
                return 0;
        } else if (TestKeyword(kKwThin)) {
            AdvanceToken();
            s.thinGiven = 1;
            if (!ReadSnapPair(kKwBend, &s.bend, kKwDistance, &s.thinDistance) ||
                !ParseUnitsClause(1, &s.thinUnits))
                return 0;
        } else if (TestKeyword(kKwCull)) {
            AdvanceToken();
            s.cullGiven = 1;
            if (!ReadSnapPair(kKwArea, &s.cullArea, 0, nullptr) || !ParseUnitsClause(2, &s.cullUnits))
                return 0;
        } else {
            break;
        }
    }
    if (!source && !Selection(&source)) return 0;
    if (!SaveSnapSettings(source, s)) return 0;
    return ObjectsSnap(source, &s);
}

Flag16 DisaggregateStmt() {
    TableRec* source = nullptr;
    TableRec* destination = nullptr;
    DataList data;
    std::int16_t all = 0, collection = 0;
    for (;;) {
        if (TestKeyword(kKwFrom)) {
            AdvanceToken();
            if (!ReadProcessTable(&source)) return 0;
        } else if (TestKeyword(kKwInto)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwTable) || !ReadProcessTable(&destination)) return 0;
        } else if (TestKeyword(kKwData)) {
            AdvanceToken();
            if (!source && !Selection(&source)) return 0;
            if (!ParseDataClause(WriteTable(destination, source), source, &data.head, 0, nullptr, 0))
                return 0;
        } else if (TestKeyword(kKwAll) || TestKeyword(kKwCollection)) {
            bool isAll = TestKeyword(kKwAll);
            AdvanceToken();
            if ((isAll && collection) || (!isAll && all)) {
                ReportError(1, kMsgAllWithCollection);
            } else if (isAll) {
                all = 1;
            } else {
                collection = 1;
            }
        } else {
            break;
        }
    }
    if (!source && !Selection(&source)) return 0;
    return ObjectsExplode(source, destination, data.head, all, collection);
}

Flag16 OffsetStmt(bool move) {
    TableRec* source = nullptr;
    TableRec* destination = nullptr;
    DataList data;
    OffsetSettings s{};
    s.type = -1;
    s.move = move ? 1 : 0;
    s.units = GetCurrentUnits(1);
    bool angle = false, distance = false;
    if (!Selection(&source)) return 0;
    for (;;) {
        if (!move && TestKeyword(kKwInto)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwTable) || !ReadProcessTable(&destination)) return 0;
        } else if (TestKeyword(kKwAngle)) {
            AdvanceToken();
            if (!ParseDoubleExpr(&s.angle)) return 0;
            angle = true;
        } else if (TestKeyword(kKwDistance)) {
            AdvanceToken();
            if (!ParseDoubleExpr(&s.distance)) return 0;
            distance = true;
        } else if (TestKeyword(kKwUnits)) {
            if (!ParseUnitsClause(1, &s.units)) return 0;
        } else if (TestKeyword(kKwType)) {
            if (!ParseDistanceType(&s.type)) {
                ReportExpected(kKwSpherical);
                return 0;
            }
        } else if (!move && TestKeyword(kKwData)) {
            AdvanceToken();
            if (!ParseDataClause(WriteTable(destination, source), source, &data.head, 0, nullptr, 0))
                return 0;
        } else {
            break;
        }
    }
    if (!angle) {
        ReportExpected(kKwAngle);
        return 0;
    }
    if (!distance) {
        ReportExpected(kKwDistance);
        return 0;
    }
    const CoordSysRec* cs = CoordSysOf(destination ? destination : source);
    if (cs) CheckDistanceType(&s.type, cs);
    if (s.type < 0) s.type = 0;
    return ObjectsOffset(source, destination, data.head, &s);
}

Flag16 PlineStmt() {
    if (!ExpectKeyword(kKwSplit) || !ExpectKeyword(kKwAt) || !ExpectKeyword(kKwNode)) return 0;
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    TableRec* source = nullptr;
    TableRec* destination = nullptr;
    DataList data;
    if (!Selection(&source)) return 0;
    for (;;) {
        if (TestKeyword(kKwInto)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwTable) || !ReadProcessTable(&destination)) return 0;
        } else if (TestKeyword(kKwData)) {
            AdvanceToken();
            if (!ParseDataClause(WriteTable(destination, source), source, &data.head, 0, nullptr, 0))
                return 0;
        } else {
            break;
        }
    }
    return ObjectsPline(source, destination, data.head, n - 1);
}

Flag16 TargetStmt(KeywordId word) {
    TableRec* target = nullptr;
    std::int32_t count = 0, first = 0;
    if (!EditingTarget(&target, &count, &first)) return 0;
    DataList data;
    for (;;) {
        if (TestKeyword(kKwInto)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwTarget)) return 0;
        } else if (TestKeyword(kKwData)) {
            AdvanceToken();
            if (!ParseDataClause(target, target, &data.head, 0, nullptr, 0)) return 0;
        } else {
            break;
        }
    }
    TableRec* source = nullptr;
    if (!Selection(&source)) return 0;
    return ObjectsTargetRun(source, target, data.head, word);
}

const KeywordId kOperations[] = {kKwMerge,   kKwIntersect, kKwUnion, kKwConvexhull,
                                 kKwEnclose, kKwVoronoi,   kKwBuffer};

}  // namespace

Flag16 ObjectsStatement() {
    AdvanceToken();  // "objects"
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    switch (word) {
        case kKwCombine:
            AdvanceToken();
            return CombineStmt();
        case kKwEnclose:
            AdvanceToken();
            return EncloseStmt();
        case kKwCheck:
            AdvanceToken();
            return CheckOrCleanStmt(true);
        case kKwClean:
            AdvanceToken();
            return CheckOrCleanStmt(false);
        case kKwSnap:
            AdvanceToken();
            return SnapStmt();
        case kKwExplode:
        case kKwDisaggregate:
            AdvanceToken();
            return DisaggregateStmt();
        case kKwOffset:
            AdvanceToken();
            return OffsetStmt(false);
        case kKwMove:
            AdvanceToken();
            return OffsetStmt(true);
        case kKwPline:
            AdvanceToken();
            return PlineStmt();
        case kKwSplit:
        case kKwErase:
        case kKwIntersect:
        case kKwOverlay:
            AdvanceToken();
            return TargetStmt(word);
        default:
            ReportExpected(kKwCombine);
            return 0;
    }
}

Flag16 CreateObjectAsStatement(KeywordId) {
    AdvanceToken();  // "object"
    if (!ExpectKeyword(kKwAs)) return 0;
    KeywordId op = HaveToken() ? CurrentKeyword() : 0;
    bool known = false;
    for (KeywordId k : kOperations) known = known || k == op;
    if (!known) {
        ReportExpected(kKwUnion);
        return 0;
    }
    AdvanceToken();
    if (!ExpectKeyword(kKwFrom)) return 0;
    TableRec* source = nullptr;
    if (!ReadProcessTable(&source)) return 0;
    TableRec* destination = nullptr;
    ValueCell* variable = nullptr;
    DataList data;
    bool hasData = false, hasGroup = false;
    std::int32_t group = kGroupNone;
    BufferBlock buffer{};
    bool width = false;
    buffer.type = -1;
    BufferResolutionRange(0, nullptr, nullptr, &buffer.resolution);
    struct CodeGuard {
        MemHandle* code;
        ~CodeGuard() {
            if (*code) FreeExprCode(code);
        }
    } widthGuard{&buffer.width};
    for (;;) {
        if (TestKeyword(kKwInto)) {
            AdvanceToken();
            if (TestKeyword(kKwVariable)) {
                AdvanceToken();
                if (destination || hasData || hasGroup) {
                    ReportError(kSevError, kMsgConflictingTarget);
                    return 0;
                }
                int index = 0;
                if (!ParseVariableRef(&variable, &index)) return 0;
            } else {
                if (!ExpectKeyword(kKwTable)) return 0;
                if (variable) {
                    ReportError(kSevError, kMsgConflictingTarget);
                    return 0;
                }
                if (!ReadProcessTable(&destination)) return 0;
            }
        } else if (TestKeyword(kKwWidth)) {
            if (op != kKwBuffer) {
                ReportError(kSevError, kMsgClauseNotAllowed, "WIDTH");
                return 0;
            }
            AdvanceToken();
            if (buffer.width) FreeExprCode(&buffer.width);
            if (!CompileExpression(&buffer.width, nullptr) || !BindExpressionNames(1, &source, &buffer.width))
                return 0;
            if (!ParseUnitsClause(1, &buffer.units)) return 0;
            if (TestKeyword(kKwType) && !ParseDistanceType(&buffer.type)) {
                ReportExpected(kKwSpherical);
                return 0;
            }
            width = true;
        } else if (TestKeyword(kKwResolution)) {
            if (op != kKwBuffer) {
                ReportError(kSevError, kMsgClauseNotAllowed, "RESOLUTION");
                return 0;
            }
            AdvanceToken();
            double r = 0;
            if (!ParseDoubleExpr(&r)) return 0;
            std::int32_t lo = 0, hi = 0;
            BufferResolutionRange(0, &lo, &hi, nullptr);
            if (!(r >= lo && r <= hi) || r != static_cast<std::int32_t>(r) ||
                !BufferResolutionRange(static_cast<std::int32_t>(r), nullptr, nullptr, nullptr)) {
                char a[16], b[16];
                std::snprintf(a, sizeof a, "%d", lo);
                std::snprintf(b, sizeof b, "%d", hi);
                ReportError(kSevError, kMsgValueNotBetween, a, b);
                return 0;
            }
            buffer.resolution = static_cast<std::int32_t>(r);
        } else if (TestKeyword(kKwData)) {
            if (variable) {
                ReportError(kSevError, kMsgConflictingTarget);
                return 0;
            }
            AdvanceToken();
            if (!ParseDataClause(WriteTable(destination, source), source, &data.head, 1, nullptr, 0))
                return 0;
            hasData = true;
        } else if (TestKeyword(kKwGroup)) {
            if (variable) {
                ReportError(kSevError, kMsgConflictingTarget);
                return 0;
            }
            AdvanceToken();
            if (!ExpectKeyword(kKwBy)) return 0;
            char name[32];
            if (!ParseNameExpr(name)) return 0;
            int number = -1;
            bool rowId = StrEqualNoCase(name, "RowID");
            if (rowId && (op == kKwBuffer || op == kKwConvexhull)) {
                group = kGroupRowId;
            } else if (rowId || !TableColumnByName(source, name, &number) || number < 0 ||
                       number >= source->columnCount) {
                ReportError(kSevError, kMsgGroupByDirection, name);
                return 0;
            } else {
                group = number;
            }
            hasGroup = true;
        } else {
            break;
        }
    }
    if (op == kKwBuffer && !width) {
        ReportExpected(kKwWidth);
        return 0;
    }
    if (op == kKwBuffer) {
        const CoordSysRec* cs = CoordSysOf(destination ? destination : source);
        if (cs) CheckDistanceType(&buffer.type, cs);
        if (buffer.type < 0) buffer.type = 0;
    }
    return ObjectsRunOp(op, source, destination, data.head, group, op == kKwBuffer ? &buffer : nullptr,
                        variable);
}

Flag16 CreateCutterStmt(KeywordId) {
    AdvanceToken();  // "cutter"
    if (TestKeyword(kKwInto)) {
        AdvanceToken();
        if (!ExpectKeyword(kKwTarget)) return 0;
    }
    TableRec* target = nullptr;
    std::int32_t count = 0, first = 0;
    if (!EditingTarget(&target, &count, &first)) return 0;
    TableRec* source = nullptr;
    if (!Selection(&source)) return 0;
    return ObjectsCreateCutter(source, target);
}
