/*
 * Lays out a small Jet database in memory, page by page, and writes it to disk in one pass at the
 * end. JetWriteDatabase puts a catalog table in front of the caller's tables and gives each one a
 * definition page followed by a data page. DefOf turns a test's table into the encoder's
 * definition, ValueFor turns its values into field values, and DataPage packs the encoded rows.
 * Page numbers follow from a table's position alone, so the catalog rows, usage maps and
 * definitions can refer to pages that are not filled yet.
 */
#include "tests/support/jetwriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/mdb/jetpages.h"

namespace {

using jet::Bytes;

bool IsFixed(int type) {
    return type != kJetText && type != kJetMemo && type != kJetOle;
}

// The usage map references are not set here, since they depend on the table's place in the file;
// the caller must fill usedMap and freeMap before encoding the definition. `system` selects only
// the table type byte.
jet::TableDef DefOf(const jet::Format& f, const JetTable& t, bool system) {
    jet::TableDef d;
    int fixedAt = 0, var = 0;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const JetColumn& in = t.columns[i];
        jet::Column c;
        c.type = in.type;
        c.name = in.name;
        c.number = static_cast<int>(i);
        c.flags = jet::kColUpdatable;
        if (IsFixed(in.type)) {
            c.flags |= jet::kColFixed;
            c.size = jet::FixedSize(in.type);
            c.fixedOffset = fixedAt;
            fixedAt += c.size;
            if (in.autoIncrement) c.flags |= jet::kColAutoLong;
        } else {
            // Jet 4 stores Text as two bytes a character, so a size of 128 becomes 256 there and
            // stays 128 in Jet 3. Memo and OLE columns declare no size.
            c.size = in.type == kJetText ? (f.jet4 ? 2 * in.size : in.size) : 0;
            // Counts the variable columns only, not all columns: Long, Text, Memo get no index, 0
            // and 1. The index later finds the field's bytes in the raw row.
            c.varIndex = var++;
        }
        jet::MakeColumnRaw(f, &c, static_cast<int>(i));
        d.columns.push_back(c);
    }
    d.maxCols = static_cast<int>(t.columns.size());
    d.varCols = var;
    d.tableType = system ? 0x53 : 0x4e;
    d.rowCount = static_cast<std::uint32_t>(t.rows.size());
    for (std::size_t k = 0; k < t.indexes.size(); ++k) {
        const JetIndex& x = t.indexes[k];
        jet::RealIndex r;
        for (int field : x.fields) r.columns.push_back(field);
        r.flags =
            static_cast<std::uint8_t>((x.unique ? jet::kIdxUnique : 0) | (x.primary ? jet::kIdxRequired : 0));
        jet::MakeRealIndexRaw(f, &r, d.rowCount);
        d.real.push_back(r);
        jet::LogicalIndex l;
        l.name = x.name;
        // Logical and real indexes are paired one to one, both at the position the test listed
        // them.
        l.realIndex = static_cast<int>(k);
        l.type = x.primary ? 1 : 0;
        jet::MakeLogicalIndexRaw(f, &l, static_cast<int>(k));
        d.logical.push_back(l);
    }
    d.rawHeader.assign(static_cast<std::size_t>(f.tdefColumnsStart), 0);
    // The next number of the counter.
    d.autoNumber = 1;
    // One past the highest counter value present: rows holding 3 and 7 give 8. Nulls and rows too
    // short to reach the column are passed over, and without a higher value the number stays 1.
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        if (!t.columns[c].autoIncrement) continue;
        for (const auto& r : t.rows)
            if (c < r.size() && !r[c].null && r[c].number + 1 > d.autoNumber)
                d.autoNumber = static_cast<std::uint32_t>(r[c].number + 1);
    }
    return d;
}

MdbValue ValueFor(int type, const JetValue& v) {
    MdbValue m;
    if (v.null) return m;
    switch (type) {
        case kJetText:
        case kJetMemo:
        case kJetOle:
            m.kind = MdbValue::kText;
            m.text = v.text;
            break;
        case kJetCurrency:
            m.kind = MdbValue::kCurrency;
            // Currency is an integer count of ten-thousandths, so 12.5 becomes 125000. Rounding,
            // not truncating, keeps a decimal whose double lies just below its true value from
            // losing a unit.
            m.integer = static_cast<std::int64_t>(std::llround(v.number * 10000.0));
            break;
        case kJetSingle:
        case kJetDouble:
        case kJetDate:
            m.kind = MdbValue::kDouble;
            m.number = v.number;
            break;
        default:
            m.kind = MdbValue::kInteger;
            m.integer = static_cast<std::int64_t>(v.number);
            break;
    }
    return m;
}

// A data page of the rows given (tdefPage 0 for the page of usage maps).
bool DataPage(const jet::Format& f, std::uint32_t tdefPage, const std::vector<Bytes>& rows, Bytes* page) {
    page->assign(static_cast<std::size_t>(f.pageSize), 0);
    Bytes& p = *page;
    p[0] = 0x01;
    p[1] = 0x01;
    jet::Put32(p.data() + 4, tdefPage);
    jet::Put16(p.data() + f.rowCountOffset, static_cast<std::uint32_t>(rows.size()));
    // Rows fill the page from its end downwards while their offsets are listed upwards after the
    // row count. On a 4096-byte page, rows of 100 and 50 bytes start at 3996 and 3946.
    int end = f.pageSize;
    int header = f.rowCountOffset + 2 + 2 * static_cast<int>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int start = end - static_cast<int>(rows[i].size());
        // The header size already counts the offsets of all rows, so a row can never run into an
        // offset written later.
        if (start < header) return false;
        if (!rows[i].empty()) std::memcpy(p.data() + start, rows[i].data(), rows[i].size());
        jet::Put16(p.data() + f.rowCountOffset + 2 + 2 * i, static_cast<std::uint32_t>(start));
        end = start;
    }
    jet::Put16(p.data() + 2, static_cast<std::uint32_t>(end - header));
    return true;
}

// A usage map that owns one page.
Bytes UsageMap(const jet::Format& f, std::uint32_t page) {
    Bytes m(static_cast<std::size_t>(f.mapSize), 0);
    // The bitmap begins at byte 5 and its first bit stands for page 0, as the bytes before it stay
    // zero. Page 11 sets bit 3 of byte 6.
    m[5 + page / 8] |= static_cast<std::uint8_t>(1u << (page % 8));
    return m;
}

JetTable CatalogTable(const std::vector<JetTable>& tables, const std::vector<std::uint32_t>& tdefPages) {
    JetTable cat;
    cat.name = "MSysObjects";
    cat.flags = 0x80000002u;
    cat.columns = {{"Id", kJetLong, 0, false},     {"ParentId", kJetLong, 0, false},
                   {"Name", kJetText, 128, false}, {"Type", kJetInteger, 0, false},
                   {"Flags", kJetLong, 0, false},  {"LvProp", kJetOle, 0, false}};
    // Flags is a signed 32-bit column, so 0x80000002 goes through int32 and is stored as
    // -2147483646. The Id 2 is the catalog's own definition page.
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

bool JetWriteDatabase(const std::string& path, int jetVersion, const std::vector<JetTable>& tables,
                      const std::string& password) {
    const jet::Format& f = jet::FormatOf(jetVersion != 3);
    // Pages: 0 header, 1 usage maps, then a definition page and a data page
    // for the catalog and for each table.
    std::vector<JetTable> all;
    std::vector<std::uint32_t> tdefPages;
    // Must agree with the numbering in the main loop, where the catalog takes pages 2 and 3: the
    // first table is defined on page 4, the second on page 6.
    for (std::size_t i = 0; i < tables.size(); ++i)
        tdefPages.push_back(static_cast<std::uint32_t>(4 + 2 * i));
    all.push_back(CatalogTable(tables, tdefPages));
    all.insert(all.end(), tables.begin(), tables.end());
    std::vector<Bytes> maps;
    std::vector<Bytes> pages(2 + 2 * all.size());
    std::vector<Bytes> longValues;
    jet::Header h;
    h.jet4 = f.jet4;
    h.password = password;
    h.created = 40000.5;
    pages[0] = jet::HeaderPage(h);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const JetTable& t = all[i];
        auto tdef = static_cast<std::uint32_t>(2 + 2 * i);
        std::uint32_t data = tdef + 1;
        maps.push_back(UsageMap(f, data));
        maps.push_back(UsageMap(f, data));
        jet::TableDef d = DefOf(f, t, i == 0);
        // A map reference holds the page in the bits above the low byte and the row in the low
        // byte. The table at position 1 gets 0x102 and 0x103, rows 2 and 3 of page 1, matching the
        // order of the two pushes above.
        d.usedMap = (1u << 8) | static_cast<std::uint32_t>(2 * i);
        d.freeMap = (1u << 8) | static_cast<std::uint32_t>(2 * i + 1);
        pages[tdef] = jet::TableDefBytes(f, d);
        if (static_cast<int>(pages[tdef].size()) > f.pageSize) return false;
        // The free space below needs the encoded length, which is lost once the page is padded.
        const std::size_t used = pages[tdef].size();
        pages[tdef].resize(static_cast<std::size_t>(f.pageSize), 0);
        if (f.jet4)
            jet::Put16(pages[tdef].data() + 2,
                       static_cast<std::uint32_t>(f.pageSize - static_cast<int>(used) - 8));
        else
            std::memcpy(pages[tdef].data() + 2, "VC", 2);
        std::vector<Bytes> rows;
        for (const auto& r : t.rows) {
            jet::RawRow raw = jet::EmptyRow(d);
            // A row shorter than the columns leaves the remaining fields as EmptyRow made them;
            // surplus values are ignored.
            for (std::size_t c = 0; c < d.columns.size() && c < r.size(); ++c) {
                jet::PutFieldValue(f, d.columns[c], ValueFor(t.columns[c].type, r[c]), &raw);
                // A long memo goes on a long-value page of its own after the tables' pages.
                if (t.columns[c].type != kJetMemo || r[c].null) continue;
                Bytes& field = raw.var[static_cast<std::size_t>(d.columns[c].varIndex)];
                if (field.size() <= 1000) continue;
                // The first 12 bytes are the memo's head, the rest its encoded text. The text must
                // fit on one page, as it is not split over several.
                const Bytes text(field.begin() + 12, field.end());
                if (text.size() + static_cast<std::size_t>(f.rowCountOffset) + 4 >
                    static_cast<std::size_t>(f.pageSize))
                    return false;
                Bytes page(static_cast<std::size_t>(f.pageSize), 0);
                page[0] = 0x01;
                page[1] = 0x01;
                std::memcpy(page.data() + 4, "LVAL", 4);
                jet::Put16(page.data() + f.rowCountOffset, 1);
                const std::size_t start = page.size() - text.size();
                jet::Put16(page.data() + f.rowCountOffset + 2, static_cast<std::uint32_t>(start));
                std::memcpy(page.data() + start, text.data(), text.size());
                // Counted before the push, so it is the page's final place in the file: with two
                // tables there are 8 ordinary pages, and the first long value is page 8, the next
                // page 9.
                const auto number = static_cast<std::uint32_t>(pages.size() + longValues.size());
                longValues.push_back(page);
                // Only the head stays in the row: the length marked as a single-page value, then
                // the page number above a zero row byte, so page 8 is stored as 0x800.
                field.resize(12);
                jet::Put32(field.data(), static_cast<std::uint32_t>(text.size()) | jet::kLongSingle);
                jet::Put32(field.data() + 4, number << 8);
            }
            Bytes bytes;
            if (!jet::RowBytes(f, d, raw, &bytes)) return false;
            rows.push_back(bytes);
        }
        if (!DataPage(f, tdef, rows, &pages[data])) return false;
    }
    // Done after the loop because each table adds its two maps there; false when the maps outgrow
    // the one page.
    if (!DataPage(f, 0, maps, &pages[1])) return false;
    pages.insert(pages.end(), longValues.begin(), longValues.end());
    // Layout failures have all returned by now, so they leave an existing file at the path
    // untouched.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = true;
    for (const Bytes& p : pages) ok = ok && std::fwrite(p.data(), 1, p.size(), out) == p.size();
    // The file is closed even after a failed write, and a failing close counts too, since buffered
    // bytes may reach the disk only then.
    return std::fclose(out) == 0 && ok;
}

std::vector<MdbValue> JetSampleRow(const std::vector<JetField>& fields) {
    std::vector<MdbValue> values(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        values[i].kind =
            fields[i].type == kMdbText || fields[i].type == kMdbMemo ? MdbValue::kText : MdbValue::kInteger;
        // Lengths vary by position and stay under 700: field 0 is empty, field 1 has 37
        // characters, field 19 has 3. Text and integer are both filled; the kind tells which one
        // counts.
        values[i].text = std::string(i * 37 % 700, 'q');
        values[i].integer = static_cast<std::int64_t>(i) * 7 - 3;
    }
    return values;
}
