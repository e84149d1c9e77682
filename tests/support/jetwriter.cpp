#include "tests/support/jetwriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Page layout constants of the two versions.
struct Format {
    bool jet4;
    int pageSize;
    int rowCountOffset;  // data page: number of rows, then the row offsets
    int tdefColumnsStart;
    int realIndexEntry;
    int columnEntry;
    int realIndexDef;
    int logicalIndexDef;
};

const Format kJet3 = {false, 2048, 8, 43, 8, 18, 39, 20};
const Format kJet4 = {true, 4096, 12, 63, 12, 25, 52, 28};

using Bytes = std::vector<std::uint8_t>;

void Put8(Bytes& b, std::size_t at, unsigned v) {
    if (b.size() < at + 1) b.resize(at + 1);
    b[at] = static_cast<std::uint8_t>(v);
}
void Put16(Bytes& b, std::size_t at, unsigned v) {
    Put8(b, at, v & 0xff);
    Put8(b, at + 1, (v >> 8) & 0xff);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xffff);
    Put16(b, at + 2, v >> 16);
}
void Add8(Bytes& b, unsigned v) {
    Put8(b, b.size(), v);
}
void Add16(Bytes& b, unsigned v) {
    Put16(b, b.size(), v);
}
void Add32(Bytes& b, std::uint32_t v) {
    Put32(b, b.size(), v);
}
void AddBytes(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

// UTF-8 to code points (the tests use Latin characters only).
std::vector<unsigned> CodePoints(const std::string& s) {
    std::vector<unsigned> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
        } else if ((c & 0xe0) == 0xc0 && i + 1 < s.size()) {
            out.push_back(((c & 0x1f) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3f));
            i += 2;
        } else if ((c & 0xf0) == 0xe0 && i + 2 < s.size()) {
            out.push_back(((c & 0x0f) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3f) << 6) |
                          (static_cast<unsigned char>(s[i + 2]) & 0x3f));
            i += 3;
        } else {
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

// A text as the version stores it: UCS-2 in Jet 4, one byte a character in Jet 3.
Bytes TextBytes(const Format& f, const std::string& s) {
    Bytes b;
    for (unsigned cp : CodePoints(s)) {
        if (f.jet4) {
            Add16(b, cp > 0xffff ? '?' : cp);
        } else {
            Add8(b, cp > 0xff ? '?' : cp);
        }
    }
    return b;
}

void AddName(const Format& f, Bytes& b, const std::string& name) {
    Bytes t = TextBytes(f, name);
    if (f.jet4)
        Add16(b, static_cast<unsigned>(t.size()));
    else
        Add8(b, static_cast<unsigned>(t.size()));
    AddBytes(b, t);
}

bool IsFixed(int type) {
    return type != kJetText && type != kJetMemo && type != kJetOle;
}

int FixedSize(int type) {
    switch (type) {
        case kJetByte:
            return 1;
        case kJetInteger:
            return 2;
        case kJetLong:
        case kJetSingle:
            return 4;
        case kJetCurrency:
        case kJetDouble:
        case kJetDate:
            return 8;
        default:
            return 0;  // Boolean: its value is the null-mask bit
    }
}

struct Layout {
    std::vector<int> fixedOffset;  // from the first byte after the column count
    std::vector<int> varIndex;     // position among the variable columns
    int fixedLength = 0;
    int varCount = 0;
};

Layout LayoutOf(const JetTable& t) {
    Layout l;
    for (const JetColumn& c : t.columns) {
        if (IsFixed(c.type)) {
            l.fixedOffset.push_back(l.fixedLength);
            l.varIndex.push_back(0);
            l.fixedLength += FixedSize(c.type);
        } else {
            l.fixedOffset.push_back(0);
            l.varIndex.push_back(l.varCount++);
        }
    }
    return l;
}

void PutFixed(Bytes& row, std::size_t at, int type, double v) {
    switch (type) {
        case kJetByte:
            Put8(row, at, static_cast<unsigned>(static_cast<long long>(v)) & 0xff);
            break;
        case kJetInteger:
            Put16(row, at, static_cast<unsigned>(static_cast<long long>(v)) & 0xffff);
            break;
        case kJetLong:
            Put32(row, at, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
            break;
        case kJetSingle: {
            float s = static_cast<float>(v);
            std::uint32_t u;
            std::memcpy(&u, &s, 4);
            Put32(row, at, u);
            break;
        }
        case kJetCurrency: {
            auto units = static_cast<std::int64_t>(std::llround(v * 10000.0));
            auto u = static_cast<std::uint64_t>(units);
            Put32(row, at, static_cast<std::uint32_t>(u));
            Put32(row, at + 4, static_cast<std::uint32_t>(u >> 32));
            break;
        }
        case kJetDouble:
        case kJetDate: {
            std::uint64_t u;
            std::memcpy(&u, &v, 8);
            Put32(row, at, static_cast<std::uint32_t>(u));
            Put32(row, at + 4, static_cast<std::uint32_t>(u >> 32));
            break;
        }
        default:
            break;
    }
}

// One row in the record format of the version.
Bytes RowBytes(const Format& f, const JetTable& t, const Layout& l, const std::vector<JetValue>& values) {
    int n = static_cast<int>(t.columns.size());
    int countSize = f.jet4 ? 2 : 1;
    Bytes row;
    if (f.jet4)
        Add16(row, n);
    else
        Add8(row, n);
    row.resize(countSize + l.fixedLength, 0);
    Bytes mask((n + 7) / 8, 0);
    std::vector<int> varOffsets(l.varCount + 1, 0);
    for (int i = 0; i < n; ++i) {
        const JetColumn& c = t.columns[i];
        const JetValue v = i < static_cast<int>(values.size()) ? values[i] : JetNull();
        bool set = !v.null;
        if (c.type == kJetBool) set = !v.null && v.number != 0;
        if (set) mask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        if (IsFixed(c.type) && !v.null) PutFixed(row, countSize + l.fixedOffset[i], c.type, v.number);
    }
    // Variable columns in order, each starting where the last ended.
    for (int i = 0; i < n; ++i) {
        const JetColumn& c = t.columns[i];
        if (IsFixed(c.type)) continue;
        varOffsets[l.varIndex[i]] = static_cast<int>(row.size());
        const JetValue v = i < static_cast<int>(values.size()) ? values[i] : JetNull();
        if (v.null) continue;
        Bytes text = TextBytes(f, v.text);
        if (c.type == kJetText) {
            AddBytes(row, text);
        } else {
            // A long value kept inline after its 12-byte header.
            Add32(row, static_cast<std::uint32_t>(text.size()) | 0x80000000u);
            Add32(row, 0);
            Add32(row, 0);
            AddBytes(row, text);
        }
    }
    varOffsets[l.varCount] = static_cast<int>(row.size());  // the end of the data
    if (l.varCount > 0) {
        for (int i = l.varCount; i >= 0; --i) {
            if (f.jet4)
                Add16(row, varOffsets[i]);
            else
                Add8(row, varOffsets[i]);
        }
        if (f.jet4)
            Add16(row, l.varCount);
        else
            Add8(row, l.varCount);
    }
    AddBytes(row, mask);
    return row;
}

// A data page of the rows given (tdefPage 0 for the page of usage maps).
bool DataPage(const Format& f, std::uint32_t tdefPage, const std::vector<Bytes>& rows, Bytes* page) {
    page->assign(f.pageSize, 0);
    Bytes& p = *page;
    p[0] = 0x01;
    p[1] = 0x01;
    Put32(p, 4, tdefPage);
    Put16(p, f.rowCountOffset, static_cast<unsigned>(rows.size()));
    int end = f.pageSize;
    int header = f.rowCountOffset + 2 + 2 * static_cast<int>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int start = end - static_cast<int>(rows[i].size());
        if (start < header) return false;
        std::memcpy(p.data() + start, rows[i].data(), rows[i].size());
        Put16(p, f.rowCountOffset + 2 + 2 * i, start);
        end = start;
    }
    Put16(p, 2, end - header);
    return true;
}

// A usage map that owns one page.
Bytes UsageMap(std::uint32_t page) {
    Bytes m(5 + 16, 0);
    m[0] = 0;
    Put32(m, 1, 0);
    m[5 + page / 8] |= static_cast<std::uint8_t>(1u << (page % 8));
    return m;
}

Bytes TdefPage(const Format& f, const JetTable& t, const Layout& l, bool system, std::uint32_t usedMap,
               std::uint32_t freeMap, std::uint32_t nextCounter) {
    Bytes p;
    Put8(p, 0, 0x02);
    Put8(p, 1, 0x01);
    if (!f.jet4) {
        Put8(p, 2, 'V');
        Put8(p, 3, 'C');
    }
    Put32(p, 4, 0);
    int n = static_cast<int>(t.columns.size());
    int nidx = static_cast<int>(t.indexes.size());
    if (f.jet4) {
        Put32(p, 12, 0);
        Put32(p, 16, static_cast<std::uint32_t>(t.rows.size()));
        Put32(p, 20, nextCounter);
        Put8(p, 24, 1);
        Put8(p, 40, system ? 0x53 : 0x4e);
        Put16(p, 41, n);
        Put16(p, 43, l.varCount);
        Put16(p, 45, n);
        Put32(p, 47, nidx);
        Put32(p, 51, nidx);
        Put32(p, 55, usedMap);
        Put32(p, 59, freeMap);
    } else {
        Put32(p, 12, static_cast<std::uint32_t>(t.rows.size()));
        Put32(p, 16, nextCounter);
        Put8(p, 20, system ? 0x53 : 0x4e);
        Put16(p, 21, n);
        Put16(p, 23, l.varCount);
        Put16(p, 25, n);
        Put32(p, 27, nidx);
        Put32(p, 31, nidx);
        Put32(p, 35, usedMap);
        Put32(p, 39, freeMap);
    }
    p.resize(f.tdefColumnsStart, 0);
    for (int i = 0; i < nidx; ++i) {
        Bytes e(f.realIndexEntry, 0);
        Put32(e, 4, static_cast<std::uint32_t>(t.rows.size()));
        AddBytes(p, e);
    }
    for (int i = 0; i < n; ++i) {
        const JetColumn& c = t.columns[i];
        Bytes e(f.columnEntry, 0);
        unsigned flags = 0x02;  // may be null
        if (IsFixed(c.type)) flags |= 0x01;
        if (c.autoIncrement) flags |= 0x04;
        int length = IsFixed(c.type) ? FixedSize(c.type) : (c.type == kJetText ? c.size : 0);
        if (c.type == kJetText && f.jet4) length *= 2;
        e[0] = static_cast<std::uint8_t>(c.type);
        if (f.jet4) {
            Put16(e, 5, i);
            Put16(e, 7, l.varIndex[i]);
            Put16(e, 9, i);
            if (c.type == kJetText || c.type == kJetMemo) Put16(e, 11, 0x409);
            e[15] = static_cast<std::uint8_t>(flags);
            Put16(e, 21, l.fixedOffset[i]);
            Put16(e, 23, length);
        } else {
            Put16(e, 1, i);
            Put16(e, 3, l.varIndex[i]);
            Put16(e, 5, i);
            if (c.type == kJetText || c.type == kJetMemo) {
                Put16(e, 7, 0x409);
                Put16(e, 9, 0x4e4);
            }
            e[13] = static_cast<std::uint8_t>(flags);
            Put16(e, 14, l.fixedOffset[i]);
            Put16(e, 16, length);
        }
        AddBytes(p, e);
    }
    for (const JetColumn& c : t.columns) AddName(f, p, c.name);
    for (const JetIndex& x : t.indexes) {
        Bytes e;
        if (f.jet4) Add32(e, 0);
        for (int k = 0; k < 10; ++k) {
            Add16(e, k == 0 ? static_cast<unsigned>(x.column) : 0xffff);
            Add8(e, k == 0 ? 1 : 0);
        }
        Add32(e, 0);  // usage map of the index pages
        Add32(e, 0);  // first index page: none written
        if (f.jet4) Add32(e, 0);
        unsigned flags = (x.unique ? 0x01 : 0) | (x.primary ? 0x08 : 0);  // unique, required
        Add8(e, flags);
        e.resize(f.realIndexDef, 0);
        AddBytes(p, e);
    }
    for (int i = 0; i < nidx; ++i) {
        Bytes e;
        if (f.jet4) Add32(e, 0);
        Add32(e, i);
        Add32(e, i);
        Add8(e, 0);
        Add32(e, 0xffffffffu);
        Add32(e, 0);
        Add8(e, 0);
        Add8(e, 0);
        Add8(e, t.indexes[i].primary ? 1 : 0);
        e.resize(f.logicalIndexDef, 0);
        AddBytes(p, e);
    }
    for (const JetIndex& x : t.indexes) AddName(f, p, x.name);
    Add16(p, 0xffff);
    Put32(p, 8, static_cast<std::uint32_t>(p.size() - 8));
    if (static_cast<int>(p.size()) > f.pageSize) return {};
    std::size_t used = p.size();
    p.resize(f.pageSize, 0);
    if (f.jet4) Put16(p, 2, static_cast<unsigned>(f.pageSize - used - 8));
    return p;
}

Bytes HeaderPage(const Format& f) {
    Bytes p(f.pageSize, 0);
    p[0] = 0x00;
    p[1] = 0x01;
    const char* id = "Standard Jet DB";
    std::memcpy(p.data() + 4, id, std::strlen(id));
    Put32(p, 0x14, f.jet4 ? 1 : 0);
    // The stored database key reads as 0 (no page encryption) after the reader's mask.
    Put32(p, 0x3e, 0x4ebc8afbu);
    return p;
}

JetTable CatalogTable(const std::vector<JetTable>& tables, const std::vector<std::uint32_t>& tdefPages) {
    JetTable cat;
    cat.name = "MSysObjects";
    cat.flags = 0x80000002u;
    cat.columns = {{"Id", kJetLong, 0, false},     {"ParentId", kJetLong, 0, false},
                   {"Name", kJetText, 128, false}, {"Type", kJetInteger, 0, false},
                   {"Flags", kJetLong, 0, false},  {"LvProp", kJetOle, 0, false}};
    cat.rows.push_back({JetNumber(2), JetNumber(0), JetText("MSysObjects"), JetNumber(1),
                        JetNumber(static_cast<double>(static_cast<std::int32_t>(0x80000002u))), JetNull()});
    for (std::size_t i = 0; i < tables.size(); ++i)
        cat.rows.push_back({JetNumber(tdefPages[i]), JetNumber(0), JetText(tables[i].name), JetNumber(1),
                            JetNumber(static_cast<double>(static_cast<std::int32_t>(tables[i].flags))),
                            JetNull()});
    return cat;
}

}  // namespace

JetValue JetNull() {
    JetValue v;
    v.null = true;
    return v;
}

JetValue JetNumber(double number) {
    JetValue v;
    v.number = number;
    return v;
}

JetValue JetText(const std::string& text) {
    JetValue v;
    v.text = text;
    return v;
}

bool JetWriteDatabase(const std::string& path, int jetVersion, const std::vector<JetTable>& tables) {
    const Format& f = jetVersion == 3 ? kJet3 : kJet4;
    // Pages: 0 header, 1 usage maps, then a definition page and a data page
    // for the catalog and for each table.
    std::vector<JetTable> all;
    std::vector<std::uint32_t> tdefPages;
    for (std::size_t i = 0; i < tables.size(); ++i)
        tdefPages.push_back(static_cast<std::uint32_t>(4 + 2 * i));
    all.push_back(CatalogTable(tables, tdefPages));
    all.insert(all.end(), tables.begin(), tables.end());
    std::vector<Bytes> maps;
    std::vector<Bytes> pages(2 + 2 * all.size());
    pages[0] = HeaderPage(f);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const JetTable& t = all[i];
        auto tdef = static_cast<std::uint32_t>(2 + 2 * i);
        std::uint32_t data = tdef + 1;
        maps.push_back(UsageMap(data));
        maps.push_back(UsageMap(data));
        Layout l = LayoutOf(t);
        std::uint32_t next = 1;
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            if (!t.columns[c].autoIncrement) continue;
            for (const auto& r : t.rows)
                if (c < r.size() && !r[c].null && r[c].number + 1 > next)
                    next = static_cast<std::uint32_t>(r[c].number + 1);
        }
        pages[tdef] = TdefPage(f, t, l, i == 0, (1u << 8) | static_cast<std::uint32_t>(2 * i),
                               (1u << 8) | static_cast<std::uint32_t>(2 * i + 1), next);
        if (pages[tdef].empty()) return false;
        std::vector<Bytes> rows;
        for (const auto& r : t.rows) rows.push_back(RowBytes(f, t, l, r));
        if (!DataPage(f, tdef, rows, &pages[data])) return false;
    }
    if (!DataPage(f, 0, maps, &pages[1])) return false;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = true;
    for (const Bytes& p : pages) ok = ok && std::fwrite(p.data(), 1, p.size(), out) == p.size();
    return std::fclose(out) == 0 && ok;
}
