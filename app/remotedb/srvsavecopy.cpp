#include "remotedb/srvsavecopy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/styleclause.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvcreate.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// One column of the copy and where its values come from: a column of the
// source, the row's number (the key), or the X or Y of the row's point.
enum class CopySource { Column, Key, X, Y };

struct CopyColumn {
    SrvColumnDef def;
    CopySource from = CopySource::Column;
    int sourceColumn = -1;
};

bool CopyPlainName(const char* name) {
    if (!name || !name[0] || std::strlen(name) > 31) return false;
    for (const char* p = name; *p; ++p) {
        const char ch = *p;
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
        if (!letter && !(p != name && ch >= '0' && ch <= '9')) return false;
    }
    return true;
}

bool CopyNameTaken(const std::vector<CopyColumn>& columns, const std::string& name) {
    for (const CopyColumn& c : columns)
        if (StrEqualNoCase(c.def.name.c_str(), name.c_str())) return true;
    return false;
}

// A name of our own that no column of the source has taken: base, base_2, ...
std::string CopyFreeName(const std::vector<CopyColumn>& columns, const char* base) {
    std::string name = base;
    for (int n = 2; CopyNameTaken(columns, name); ++n) name = std::string(base) + "_" + std::to_string(n);
    return name;
}

SrvColumnDef CopyColumnOf(const QueryColumn& q, const char* name) {
    SrvColumnDef d;
    d.name = name;
    switch (q.type) {
        case kValDecimal:
            d.type = 2;
            d.width = q.displayWidth > 1 ? q.displayWidth : 20;
            d.decimals = q.decimals < d.width ? q.decimals : 0;
            break;
        case kValInteger:
            d.type = 3;
            break;
        case kValSmallInt:
            d.type = 4;
            break;
        case kValDate:
            d.type = 5;
            break;
        case kValLogical:
            d.type = 6;
            break;
        case kValFloat:
            d.type = 8;
            break;
        default:
            // Texts and whatever else a column computes go as text.
            d.type = 1;
            d.width = q.displayWidth > 0 ? q.displayWidth : 254;
            break;
    }
    return d;
}

// The value of one parameter of the insert: a number, a text or NULL. The
// buffers stay where they are until the row was sent.
struct CopyParam {
    std::uint8_t code = kSrvTypeChar;
    bool null = false;
    double number = 0;
    std::string text;
};

void CopyParamOfValue(const ValueCell& v, std::uint8_t type, CopyParam* p) {
    p->null = false;
    p->text.clear();
    switch (type) {
        case 1: {
            p->code = kSrvTypeChar;
            char buffer[1024] = "";
            ValueTextCopy(&v, buffer, sizeof buffer);
            p->text = buffer;
            // Fixed-width texts come blank-padded.
            while (!p->text.empty() && p->text.back() == ' ') p->text.pop_back();
            break;
        }
        case 5: {
            p->code = kSrvTypeDate;
            DateRec d{};
            if (!ValueToDate(&v, &d) || d.month == 0) {
                p->null = true;
                break;
            }
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(d.year),
                          static_cast<int>(d.month), static_cast<int>(d.day));
            p->text = text;
            break;
        }
        case 6:
            p->code = kSrvTypeSmallInt;
            p->number = ValueToLogical(&v) ? 1 : 0;
            break;
        default:
            p->code = type;
            if (!ValueToDouble(&v, &p->number)) p->number = 0;
            break;
    }
}

Flag16 CopyBindAndSend(SrvConnection* c, SrvStatement* st, std::vector<CopyParam>& params) {
    std::vector<SrvBoundColumn> bound(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        CopyParam& p = params[i];
        SrvBoundColumn& b = bound[i];
        b.typeCode = p.code;
        if (p.code == kSrvTypeChar || p.code == kSrvTypeDate) {
            b.buffer = p.text.data();
            b.bufferSize = static_cast<std::int32_t>(p.text.size() + 1);
        } else {
            b.buffer = &p.number;
            b.bufferSize = static_cast<std::int32_t>(sizeof p.number);
        }
        b.length = p.null ? -1 : b.bufferSize;
        if (!SrvCallBindParm(c, st, &b, static_cast<std::int16_t>(i + 1))) return 0;
    }
    return SrvCallExecutePrep(c, st);
}

// The row's point in the copy's coordinates; false for a row without one
// (an object of another kind stays off the copy, its row goes).
bool CopyPointOf(BaseTableRec* objects, const CoordSysRec* from, const CoordSysRec* to,
                 const CoordTransform* xform, DPoint* out) {
    MapObject o;
    InitMapObject(&o, kObjNone);
    bool have = ObjectRefValid(objects, nullptr, 0, &o) && o.kind != kObjNone;
    bool point = have && o.kind == kObjPoint;
    if (point) {
        IntPoint p{o.u.point.x, o.u.point.y};
        if (xform) {
            IntPoint q{};
            XformPoints(xform, &p, &q, 1);
            p = q;
        }
        CSysIntToCoords(&p, out, xform ? to : from, 1);
    }
    ObjFreeData(&o);
    return point;
}

// The copy being made on the server: where, its columns, and the coordinate
// systems of the source's objects and of the copy's.
struct CopyTarget {
    SrvConnection* connection = nullptr;
    const char* table = nullptr;
    std::vector<CopyColumn> columns;
    std::string ref;                  // the new table as the server's statements name it
    BaseTableRec* objects = nullptr;  // the source's object table, when it has a map
    const CoordSysRec* from = nullptr;
    const CoordSysRec* to = nullptr;
};

// The copy's table on the server: the source's columns and a key of the
// server's own, and, when the source has objects, X and Y columns in
// coordSys (null: the source objects' own), which the copy's rows then carry
// as its map (madeMapPart 1). 0 after a report; nothing is made then.
Flag16 SaveCopyServerMapPart(const CoordSysRec* coordSys, CopyTarget* newBase, TableRec* source,
                             int* madeMapPart) {
    *madeMapPart = 0;
    SrvConnection* c = newBase->connection;
    std::vector<CopyColumn>& columns = newBase->columns;
    QueryColumn* q = TableColumns(source);
    for (int i = 0; q && i < source->columnCount; ++i) {
        char name[40] = "";
        ColumnNameOrCol(name, sizeof name, &q[i], i);
        if (!CopyPlainName(name) || CopyNameTaken(columns, name)) {
            ReportError(kSevError, kMsgSrvCopyColumnName, name);
            return 0;
        }
        CopyColumn col;
        col.def = CopyColumnOf(q[i], name);
        col.sourceColumn = i;
        columns.push_back(col);
    }
    if (columns.empty()) {
        ReportError(kSevError, kMsgSrvCopyNoColumns, source->alias);
        return 0;
    }
    CopyColumn key;
    key.def.name = CopyFreeName(columns, SrvKeyColumnName(c));
    key.def.type = kSrvColumnKey;
    key.from = CopySource::Key;
    BaseTableRec* objects = TableObjectBase(source);
    const bool mapped = objects && (objects->mapPart.storageKind == 1 || objects->mapPart.storageKind == 2);
    newBase->objects = mapped ? objects : nullptr;
    newBase->from = mapped ? &objects->mapPart.coordsys : nullptr;
    newBase->to = coordSys ? coordSys : newBase->from;
    if (mapped) {
        // PostgreSQL folds the plain names of the create statement to lower case.
        const bool lower = SrvKindStartsWith(c, "PostgreSQL");
        CopyColumn x, y;
        x.def.name = CopyFreeName(columns, lower ? "ov_sql_x" : "OV_SQL_X");
        y.def.name = CopyFreeName(columns, lower ? "ov_sql_y" : "OV_SQL_Y");
        x.def.type = y.def.type = 8;
        x.from = CopySource::X;
        y.from = CopySource::Y;
        columns.push_back(x);
        columns.push_back(y);
    }
    columns.push_back(key);
    std::vector<SrvColumnDef> defs;
    for (const CopyColumn& col : columns) defs.push_back(col.def);
    if (!SrvCreateTable(c, newBase->table, defs, newBase->to, 0)) return 0;
    newBase->ref = SrvCreatedTableRef(c, newBase->table);
    *madeMapPart = mapped ? 1 : 0;
    return 1;
}

}  // namespace

Flag16 SrvSaveTableCopy(TableRec* source, SrvConnection* c, const char* table, const CoordSysRec* coordSys,
                        SrvCopyResult* result) {
    if (!source || !c || !table || !table[0]) return 0;
    if (!AcquireTable(source)) return 0;
    struct Held {
        TableRec* t;
        ~Held() { ReleaseTable(t); }
    } held{source};

    CopyTarget target;
    target.connection = c;
    target.table = table;
    int madeMapPart = 0;
    if (!SaveCopyServerMapPart(coordSys, &target, source, &madeMapPart)) return 0;
    const bool mapped = madeMapPart != 0;
    const std::vector<CopyColumn>& columns = target.columns;
    const std::string& ref = target.ref;
    BaseTableRec* objects = target.objects;
    const CoordSysRec* from = target.from;
    const CoordSysRec* to = target.to;
    QueryColumn* q = TableColumns(source);

    // Every row goes as bound values, in one transaction.
    const bool numbered = SrvCreatedKeyIsNumbered(c);
    std::string names, marks;
    for (const CopyColumn& col : columns) {
        if (col.from == CopySource::Key && numbered) continue;
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        // The names are those of the create statement, written as it wrote them.
        names += SqlIdentifierPlain(c->quote, col.def.name.c_str());
        marks += "?";
    }
    const std::string sql = "INSERT INTO " + ref + " (" + names + ") VALUES (" + marks + ")";
    CoordTransform xform{};
    const bool transform = mapped && coordSys && !CSysSameAs(from, coordSys, 0);
    if (transform) MakeTransform(&xform, from, coordSys);
    bool ok = SrvCallBeginTransaction(c) != 0;
    SrvStatement* st = ok ? SrvPrepareSql(c, sql.c_str()) : nullptr;
    ok = ok && st;
    std::int32_t rows = 0;
    DRect bounds{0, 0, 0, 0};
    bool haveBounds = false;
    if (ok) {
        std::int16_t end = 0;
        FetchRow(source, kFetchFirst, 0, nullptr, nullptr, &end);
        std::vector<CopyParam> params;
        while (ok) {
            end = 0;
            const Flag16 loaded = FetchRow(source, kFetchNext, 0, nullptr, nullptr, &end);
            if (end) break;
            if (!loaded) continue;
            ++rows;
            DPoint point{};
            const bool havePoint =
                mapped && CopyPointOf(objects, from, coordSys, transform ? &xform : nullptr, &point);
            if (havePoint) {
                if (!haveBounds) bounds = DRect{point.x, point.y, point.x, point.y};
                bounds.x1 = std::min(bounds.x1, point.x);
                bounds.y1 = std::min(bounds.y1, point.y);
                bounds.x2 = std::max(bounds.x2, point.x);
                bounds.y2 = std::max(bounds.y2, point.y);
                haveBounds = true;
            }
            params.clear();
            for (const CopyColumn& col : columns) {
                CopyParam p;
                switch (col.from) {
                    case CopySource::Column: {
                        ValueCell v{};
                        const bool got = QueryColumnEval(&q[col.sourceColumn], &v) != 0;
                        if (got) {
                            CopyParamOfValue(v, col.def.type, &p);
                        } else {
                            p.code = col.def.type == 1 ? kSrvTypeChar : kSrvTypeFloat;
                            p.null = true;
                        }
                        FreeValue(&v);
                        break;
                    }
                    case CopySource::Key:
                        if (numbered) continue;
                        p.code = kSrvTypeInteger;
                        p.number = rows;
                        break;
                    case CopySource::X:
                    case CopySource::Y:
                        p.code = kSrvTypeFloat;
                        p.null = !havePoint;
                        p.number = col.from == CopySource::X ? point.x : point.y;
                        break;
                }
                params.push_back(p);
            }
            ok = CopyBindAndSend(c, st, params) != 0;
        }
    }
    if (st) SrvCloseStatement(c, st);
    if (ok) ok = SrvCallCommit(c) != 0;
    if (!ok) {
        // What the server said stays queued; the half-made table goes.
        SrvCallRollback(c);
        SrvDropTable(table, c);
        return 0;
    }
    if (mapped) {
        char symbol[kStyleClauseSize * 2] = "";
        SymbolClauseText(CurrentStyles.symbol, symbol, sizeof symbol);
        const std::string& x = columns[columns.size() - 3].def.name;
        const std::string& y = columns[columns.size() - 2].def.name;
        // A table without points gets the bounds of its coordinate system.
        if (!SrvMakeTableMappable(c, ref.c_str(), 4.0, "", x.c_str(), y.c_str(), to, symbol, "",
                                  haveBounds ? kSrvBoundsGiven : kSrvBoundsOfCoordSys,
                                  haveBounds ? &bounds : nullptr)) {
            SrvDropTable(table, c);
            return 0;
        }
    }
    if (result) {
        result->tableRef = ref;
        result->mapped = mapped;
    }
    return 1;
}
