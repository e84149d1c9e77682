/*
 * Creates and edits Jet 3 and Jet 4 databases by changing cached copies of their pages. A
 * transaction locks the file, reads its header and catalog unless the file is still the one last
 * read, and gathers changed pages in memory. Commit writes a full copy of the file beside it, puts
 * the changed pages over that copy and renames it into place. Catalogue entries lead from a
 * table's name to its definition pages, and the definition's usage maps lead to its data pages.
 * Records are built field by field with SetValue, laid out by EncodeRow and placed by StoreRow.
 */
#include "platform/mdb/jetwrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/mdb/jetpages.h"

using jet::Bytes;
using jet::Get16;
using jet::Get32;

namespace jetdb {

// JetCreateDatabase arrives at this number by making the header (page 0), the page of maps (1) and
// then the catalog's page (2), so the order of its NewPage calls has to stay as it is.
constexpr std::uint32_t kCatalogPage = 2;
// A row pointer keeps the row number in its low 8 bits, so a slot must lie within 0 to 255.
// Stopping at 255 rows gives slots 0 to 254.
constexpr int kMostRowsOnPage = 255;
// How long a transaction waits for another program's to end.
constexpr int kLockWaitMs = 10000;

// Until a commit, a changed page exists only here; dropping the cache drops the change.
struct CachedPage {
    Bytes bytes;
    // Commit writes only the pages with this set, so code that edits `bytes` without calling Dirty
    // loses the edit.
    bool dirty = false;
};

// A table's definition as cached, together with what the running transaction has learnt about its
// pages. The definition outlives a successful commit, while `lvalPage` and `freeKnown` are reset
// for cached tables because they describe page contents that another program may change in
// between.
struct Table {
    std::string name;
    // The same number is the table's Id in the catalog and the owner written at byte 4 of its data
    // pages, which is how EachRow and StoreRow tell the table's own pages from others.
    std::uint32_t page = 0;               // its first definition page
    // WriteDef fills these again in this order and appends new pages when the definition has
    // grown.
    std::vector<std::uint32_t> defPages;  // the definition's pages in order
    jet::TableDef def;
    // Set after one full scan of the records, or after they were all numbered afresh. From then on
    // `def.autoNumber` is used without another scan for as long as the table stays cached.
    bool counterKnown = false;   // the highest counter of its records was looked for
    // Zero means no such page yet; page 0 is the header, so it can't be mistaken for a real one.
    std::uint32_t lvalPage = 0;  // the long-value page this transaction fills
    // The pages of its map of free space as this transaction read and
    // changed it; those before `freeFrom` have been tried and are passed over.
    std::vector<std::uint32_t> freePages;
    // Pages at and after this index are still candidates. StoreRow moves it on whenever it takes a
    // page out of the map, so the index and the stored map stay in step.
    std::size_t freeFrom = 0;
    // While false, the next StoreRow reads the free map again and starts from its first page.
    bool freeKnown = false;
};

// One record of MSysObjects kept in memory. Adding, removing or renaming a table must change the
// stored record and this copy alike.
struct CatalogEntry {
    std::string name;
    // For a table, the number of its first definition page.
    std::int32_t id = 0;
    // The value 1 marks a table. An entry of type 3 named "Tables" supplies the ParentId of new
    // tables.
    int type = 0;
    // JetTableNames lists a table only when this is zero, which keeps system tables out of the
    // list.
    std::uint32_t flags = 0;
    // Where the record lies, as (page << 8) | row. A rename moves the record and must refresh
    // this, because the catalog is searched by locator alone, with no key to fall back on.
    std::uint32_t locator = 0;
};

// Only ASCII letters are folded. The bytes of a multi-byte UTF-8 character are all 0x80 or above
// and pass through unchanged, so the text stays valid.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

// An OLE date counts days from 30 December 1899, and 25569 of them lie before 1 January 1970. Noon
// on 2 January 1970 is 129600 seconds, so 1.5 + 25569 = 25570.5. The time is UTC, with no local
// offset added.
double NowOleDate() {
    std::time_t now = std::time(nullptr);
    return static_cast<double>(now) / 86400.0 + 25569.0;
}

}  // namespace jetdb

using namespace jetdb;

// The state of one open database. Page contents, definitions and catalogue entries are caches that
// DropCaches clears together, so a pointer into any of them must not be kept across the start or
// end of a transaction.
struct JetDatabase {
    std::string path;
    bool jet4 = true;
    // Null until the header has been read. The page helpers use it unchecked, so nothing may touch
    // pages before ReadFileHeader has set it.
    const jet::Format* f = nullptr;
    // Opened for reading only. Changes reach the disk through the copy that a commit makes, not
    // through this descriptor.
    int fd = -1;      // the file as it stands
    int lockFd = -1;  // held from a transaction's start to its end
    bool inTrans = false;
    // Counts the pages made by NewPage too, so during a transaction it can run ahead of the file's
    // real length. Commit sizes the copy by it, and a rollback sets it back from the file.
    std::uint32_t pageCount = 0;
    // The addresses of elements in an unordered_map survive the insertion of others, so a pointer
    // from Page stays good while more pages are loaded, up to the point where the map is cleared.
    std::unordered_map<std::uint32_t, CachedPage> pages;
    std::map<std::string, std::unique_ptr<Table>> tables;  // by lower-case name
    std::unique_ptr<Table> catalog;
    // EntryNamed hands out pointers into this vector; a push_back or erase makes them invalid.
    std::vector<CatalogEntry> entries;
    bool catalogRead = false;
    // Set by Damaged. While it is set, Refused turns down every change; a rollback of an open
    // transaction clears it.
    bool damaged = false;
    // The file as it stood when what is read of it was read under the write
    // lock, or as the last commit wrote it: while the file still stands so,
    // the next transaction reads neither the header nor the catalog again.
    struct stat known {};
    // False makes the next transaction read the header and catalog anew, which is the right answer
    // whenever in doubt.
    bool isKnown = false;
    Bytes knownHeader;

    // Marks the database damaged and returns the error code, so a caller can write `return
    // db->Damaged(...)`. `what` names the part that was found broken and may be empty.
    int Damaged(const std::string& what = "") {
        damaged = true;
        return MdbFail(kMdbErrNotDatabase, "'" + path + "' is damaged" +
                                               (what.empty() ? "" : " (" + what + ")") +
                                               ": it is no database that can be changed.");
    }
};

namespace {

// ---- pages -----------------------------------------------------------------------------

// All n bytes at a place moved by pread or pwrite, through interrupted and short calls.
template <class Byte, class Transfer>
bool WholeAt(Transfer transfer, int fd, Byte* bytes, std::size_t n, off_t at) {
    std::size_t done = 0;
    while (done < n) {
        // Both the buffer and the file offset advance by what is already moved: after 1000 of 4096
        // bytes the next call asks for 3096 bytes at `at` + 1000.
        ssize_t r = transfer(fd, bytes + done, n - done, at + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        // For pread, zero means the end of the file. That sets no errno, so a caller that reports
        // the reason has to allow for errno being 0.
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

bool ReadAt(int fd, std::uint8_t* to, std::size_t n, off_t at) {
    return WholeAt(pread, fd, to, n, at);
}

bool WriteAt(int fd, const std::uint8_t* from, std::size_t n, off_t at) {
    return WholeAt(pwrite, fd, from, n, at);
}

// The cached page, read from the file on first use. Null means a number past the last page or a
// failed read. The result may be edited in place, but the editor has to call Dirty for the change
// to be written.
Bytes* Page(JetDatabase* db, std::uint32_t n) {
    if (n >= db->pageCount) return nullptr;
    auto at = db->pages.find(n);
    // A page made in this transaction has no bytes in the file yet. It is always found here, so
    // the read below is not tried for it.
    if (at != db->pages.end()) return &at->second.bytes;
    CachedPage p;
    p.bytes.resize(static_cast<std::size_t>(db->f->pageSize));
    // A failed read stores nothing in the cache, so a later call tries the file again.
    if (!ReadAt(db->fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(n) * db->f->pageSize))
        return nullptr;
    return &db->pages.emplace(n, std::move(p)).first->second.bytes;
}

// Call this only for a page that Page or NewPage has supplied. The operator[] would otherwise
// create an entry with no bytes, and Page would then return that empty entry instead of reading
// the file.
void Dirty(JetDatabase* db, std::uint32_t n) {
    db->pages[n].dirty = true;
}

// Hands out the next number at the end of the file; pages given up elsewhere are not reused. With
// `pageCount` 7 the new page is 7 and the count becomes 8. It starts zeroed and dirty, so it is
// written even if its maker never calls Dirty.
std::uint32_t NewPage(JetDatabase* db) {
    std::uint32_t n = db->pageCount++;
    CachedPage p;
    p.bytes.assign(static_cast<std::size_t>(db->f->pageSize), 0);
    p.dirty = true;
    db->pages[n] = std::move(p);
    return n;
}

// ---- data pages --------------------------------------------------------------------------

// A deleted record's offset has 0x8000 set, one moved to another page 0x4000;
// mdbtools reads them the other way round, so a deletion sets both.
enum : std::uint32_t { kRowDeleted = 0x8000, kRowLookup = 0x4000, kRowOffsetMask = 0x1fff };

// The count as stored, unchecked. Use IsDataPage or compare it with the page size before reading
// that many slots.
int RowsOn(const JetDatabase* db, const Bytes& p) {
    return static_cast<int>(Get16(p.data() + db->f->rowCountOffset));
}

// The slot still carries its flag bits. Mask it with kRowOffsetMask before using it as a position.
std::uint32_t SlotOf(const JetDatabase* db, const Bytes& p, int i) {
    return Get16(p.data() + db->f->rowCountOffset + 2 + 2 * i);
}

// Where row `i` of a data page lies; false for a page whose offsets are damaged.
bool RowSpan(const JetDatabase* db, const Bytes& p, int i, std::size_t* from, std::size_t* to) {
    // Rows fill a page from its end downwards, so row `i` ends where row `i` - 1 begins. In a page
    // of 4096 bytes with offsets 4000 and 3900, row 0 is 4000 to 4096 and row 1 is 3900 to 4000.
    const int n = RowsOn(db, p);
    const std::size_t header = static_cast<std::size_t>(db->f->rowCountOffset + 2 + 2 * n);
    // This must come before any slot is read: it proves that the whole slot table lies inside the
    // page.
    if (i < 0 || i >= n || header > p.size()) return false;
    std::size_t start = SlotOf(db, p, i) & kRowOffsetMask;
    // A deleted row keeps its offset, which is still needed as the end of the row after it.
    std::size_t end = i == 0 ? p.size() : (SlotOf(db, p, i - 1) & kRowOffsetMask);
    // A start equal to the end is allowed and gives an empty row. Callers that need a pointer or a
    // header in the row check the length themselves.
    if (start < header || start > end || end > p.size()) return false;
    *from = start;
    *to = end;
    return true;
}

// The first byte tells the page's kind. A page that already holds 256 rows is still accepted for
// reading, since slot 255 fits a pointer, though PlaceRow stops one row sooner.
bool IsDataPage(const JetDatabase* db, const Bytes& p) {
    if (p[0] != 0x01) return false;
    const int n = RowsOn(db, p);
    return n <= kMostRowsOnPage + 1 && db->f->rowCountOffset + 2 + 2 * n <= db->f->pageSize;
}

// The lowest row start (the end of the free space) of a page.
std::size_t FreeEnd(const JetDatabase* db, const Bytes& p) {
    // The last row added has the lowest start, so its slot alone is enough. That holds only for
    // pages whose offsets descend, which PageSound checks.
    const int n = RowsOn(db, p);
    return n == 0 ? p.size() : (SlotOf(db, p, n - 1) & kRowOffsetMask);
}

// The gap between the end of the slot table and the lowest row. With the table ending at byte 20
// and the lowest row at 3900 it is 3880. Space held by deleted rows is not counted.
int FreeSpace(const JetDatabase* db, const Bytes& p) {
    const int n = RowsOn(db, p);
    // Signed arithmetic, so that a slot table overlapping the rows gives a negative number and
    // then 0, instead of wrapping to a huge one.
    long free = static_cast<long>(FreeEnd(db, p)) - (db->f->rowCountOffset + 2 + 2 * n);
    return free < 0 ? 0 : static_cast<int>(free);
}

// Lays out an empty data page. Bytes 4 to 7 name the owner: a table's definition page, 0 for a
// page of usage maps, or "LVAL" for long values. It doesn't mark the page dirty; its callers pass
// pages fresh from NewPage, which are dirty already.
void InitDataPage(JetDatabase* db, Bytes& p, std::uint32_t owner, bool longValues) {
    std::fill(p.begin(), p.end(), 0);
    p[0] = 0x01;
    p[1] = 0x01;
    if (longValues)
        std::memcpy(p.data() + 4, "LVAL", 4);
    else
        jet::Put32(p.data() + 4, owner);
    // The free-space count in bytes 2 and 3 starts as everything after the two-byte row count.
    jet::Put16(p.data() + 2, static_cast<std::uint32_t>(db->f->pageSize - db->f->rowCountOffset - 2));
}

// Whether a data page's row offsets lie inside it, each row below the one
// before: a page that a row is added to must be.
bool PageSound(const JetDatabase* db, const Bytes& p) {
    if (!IsDataPage(db, p)) return false;
    const int n = RowsOn(db, p);
    const std::size_t header = static_cast<std::size_t>(db->f->rowCountOffset + 2 + 2 * n);
    std::size_t end = p.size();
    for (int i = 0; i < n; ++i) {
        // The flag bits are masked off, so deleted and moved rows are checked like the others.
        // Were an earlier row to lie below the last one, PlaceRow would write over it.
        const std::size_t start = SlotOf(db, p, i) & kRowOffsetMask;
        if (start < header || start > end) return false;
        end = start;
    }
    return true;
}

// Adds a row at the page's free end; false when it does not fit or the page is damaged.
bool PlaceRow(JetDatabase* db, std::uint32_t page, const Bytes& row, int* slot) {
    // On false nothing has been changed, so the caller can go on to another page. On success
    // `slot` is the row number to put into a pointer.
    Bytes* p = Page(db, page);
    if (!p || !PageSound(db, *p)) return false;
    const int n = RowsOn(db, *p);
    // The 2 is the new row's own slot: with 102 bytes free, a row of 100 bytes just fits.
    if (n >= kMostRowsOnPage || FreeSpace(db, *p) < static_cast<int>(row.size()) + 2) return false;
    std::size_t start = FreeEnd(db, *p) - row.size();
    if (!row.empty()) std::memcpy(p->data() + start, row.data(), row.size());
    jet::Put16(p->data() + db->f->rowCountOffset + 2 + 2 * n, static_cast<std::uint32_t>(start));
    jet::Put16(p->data() + db->f->rowCountOffset, static_cast<std::uint32_t>(n + 1));
    // This has to follow the two writes above, because FreeSpace works from the new row count and
    // the new last slot.
    jet::Put16(p->data() + 2, static_cast<std::uint32_t>(FreeSpace(db, *p)));
    Dirty(db, page);
    *slot = n;
    return true;
}

// Only flags the slot. The bytes and the offset stay, so the other rows keep their numbers and
// bounds, and pointers to them remain right. Marking a row twice changes nothing.
void MarkDeleted(JetDatabase* db, std::uint32_t page, int slot) {
    Bytes* p = Page(db, page);
    // Row pointers read from records can be wrong, so one that leads nowhere is passed over
    // without an error.
    if (!p || !IsDataPage(db, *p) || slot < 0 || slot >= RowsOn(db, *p)) return;
    std::uint8_t* at = p->data() + db->f->rowCountOffset + 2 + 2 * slot;
    jet::Put16(at, Get16(at) | kRowDeleted | kRowLookup);
    Dirty(db, page);
}

// A row of any data page by its pointer ((page << 8) | row); false when it is not there.
bool RowAt(JetDatabase* db, std::uint32_t pointer, Bytes** page, std::size_t* from, std::size_t* to) {
    // The pointer 0x1203 means page 0x12 (18), row 3. The deleted and moved flags are not looked
    // at here; a caller that cares must test the slot itself.
    Bytes* p = Page(db, pointer >> 8);
    if (!p || !IsDataPage(db, *p)) return false;
    if (!RowSpan(db, *p, static_cast<int>(pointer & 0xff), from, to)) return false;
    *page = p;
    return true;
}

// ---- usage maps ---------------------------------------------------------------------------

int MapBitsPerPage(const JetDatabase* db) {
    // After a 4-byte header, each bit of a map page stands for one page: 4096-byte pages give 4092
    // * 8 = 32736.
    return (db->f->pageSize - 4) * 8;
}

// The pages a usage map names, in order.
bool MapPages(JetDatabase* db, std::uint32_t pointer, std::vector<std::uint32_t>* out) {
    // A map comes in two kinds, told by its first byte. Kind 0 holds a start page and a bitmap in
    // the record itself; kind 1 holds the numbers of map pages that carry the bitmaps. False means
    // a damaged map, and `out` may then hold part of the list.
    out->clear();
    Bytes* p = nullptr;
    std::size_t from = 0, to = 0;
    // The shortest usable map is the kind byte followed by a 4-byte number.
    if (!RowAt(db, pointer, &p, &from, &to) || to - from < 5) return false;
    const std::uint8_t* m = p->data() + from;
    const std::size_t n = to - from;
    if (m[0] == 0) {
        std::uint32_t start = Get32(m + 1);
        for (std::size_t i = 5; i < n; ++i)
            for (int bit = 0; bit < 8; ++bit)
                if ((m[i] >> bit) & 1) {
                    // Worked out in 64 bits, so a damaged start near the top of the 32-bit range
                    // can't wrap round to a small, plausible page. With start 16, bit 3 of m[6]
                    // names page 16 + 8 + 3 = 27.
                    std::uint64_t page =
                        start + static_cast<std::uint64_t>(i - 5) * 8 + static_cast<std::uint64_t>(bit);
                    if (page >= db->pageCount) return false;
                    out->push_back(static_cast<std::uint32_t>(page));
                }
        return true;
    }
    if (m[0] != 1) return false;
    const Bytes copy(m, m + n);  // the map page read below may take the place of `p`
    const std::uint32_t per = static_cast<std::uint32_t>(MapBitsPerPage(db));
    // Entry `k` covers the pages from k * `per` on. With 32736 bits to a page, bit 5 of the map
    // page in entry 1 names page 32741.
    for (std::size_t k = 0; 1 + 4 * k + 4 <= copy.size(); ++k) {
        std::uint32_t mapPage = Get32(copy.data() + 1 + 4 * k);
        // Zero means that no page of this stretch is in the map, so no map page was made for it.
        if (mapPage == 0) continue;
        Bytes* mp = Page(db, mapPage);
        if (!mp || (*mp)[0] != 0x05) return false;
        for (std::uint32_t i = 0; i < per; ++i)
            if (((*mp)[4 + i / 8] >> (i % 8)) & 1) {
                std::uint64_t page = static_cast<std::uint64_t>(k) * per + i;
                if (page >= db->pageCount) return false;
                out->push_back(static_cast<std::uint32_t>(page));
            }
    }
    return true;
}

// Sets or clears a page in a usage map, widening a map whose window cannot
// hold it into one of map pages.
bool MapSet(JetDatabase* db, std::uint32_t pointer, std::uint32_t page, bool on) {
    // Works through three cases: the page lies inside the record's window; the window is moved or
    // the map turned into kind 1; or the map is kind 1 already. A false result can leave new map
    // pages behind in the cache, and undoing them is up to a rollback.
    Bytes* p = nullptr;
    std::size_t from = 0, to = 0;
    if (!RowAt(db, pointer, &p, &from, &to) || to - from < 5) return false;
    std::uint8_t* m = p->data() + from;
    const std::size_t n = to - from;
    const std::uint32_t mapsPage = pointer >> 8;
    if (m[0] == 0) {
        const std::uint32_t start = Get32(m + 1);
        const std::uint64_t bits = static_cast<std::uint64_t>(n - 5) * 8;
        // With start 16 and page 27, `i` is 11, which is bit 3 of m[6], just as MapPages reads it.
        // Testing `page >= start` first keeps the unsigned subtraction from wrapping.
        if (page >= start && page - start < bits) {
            std::uint32_t i = page - start;
            if (on)
                m[5 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
            else
                m[5 + i / 8] &= static_cast<std::uint8_t>(~(1u << (i % 8)));
            Dirty(db, mapsPage);
            return true;
        }
        // A page outside the window is not in the map, so there is nothing to clear.
        if (!on) return true;
        std::vector<std::uint32_t> have;
        if (!MapPages(db, pointer, &have)) return false;
        have.push_back(page);
        // Rounded down to a multiple of 8, so a window begins on a page number such as 40 rather
        // than 43.
        const std::uint32_t low = *std::min_element(have.begin(), have.end()) & ~7u;
        const std::uint32_t high = *std::max_element(have.begin(), have.end());
        p = Page(db, mapsPage);
        m = p->data() + from;
        // The window can slide if every page, old and new, fits into it. A record of 69 bytes has
        // 64 * 8 = 512 bits, so pages 40 to 500 fit after a move to 40, while pages 40 to 600 do
        // not.
        if (high - low < bits) {
            std::memset(m + 1, 0, n - 1);
            jet::Put32(m + 1, low);
            for (std::uint32_t q : have)
                m[5 + (q - low) / 8] |= static_cast<std::uint8_t>(1u << ((q - low) % 8));
            Dirty(db, mapsPage);
            return true;
        }
        // Map pages, one for each stretch of pages the map must name.
        const std::uint32_t per = static_cast<std::uint32_t>(MapBitsPerPage(db));
        // From stretch number to its map page. Only stretches that hold a page get one, and the
        // others keep a zero entry.
        std::map<std::uint32_t, std::uint32_t> made;
        for (std::uint32_t q : have) {
            const std::uint32_t k = q / per;
            // Entry `k` must end within the record, whose size is not changed. A record of 69
            // bytes has room for 17 entries, so `k` may be at most 16.
            if (1 + 4 * (k + 1) > n) {
                MdbFail(kMdbErrCannotWrite, "'" + db->path + "' has grown too large.");
                return false;
            }
            if (!made.count(k)) {
                std::uint32_t mp = NewPage(db);
                Bytes& b = *Page(db, mp);
                b[0] = 0x05;
                b[1] = 0x01;
                made[k] = mp;
            }
            Bytes& b = *Page(db, made[k]);
            const std::uint32_t i = q % per;
            b[4 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        }
        p = Page(db, mapsPage);
        m = p->data() + from;
        // The old bitmap must be wiped before the kind changes, or its leftover bytes would be
        // read as the numbers of map pages.
        std::memset(m, 0, n);
        m[0] = 1;
        for (auto& [k, mp] : made) jet::Put32(m + 1 + 4 * k, mp);
        Dirty(db, mapsPage);
        return true;
    }
    if (m[0] != 1) return false;
    const std::uint32_t per = static_cast<std::uint32_t>(MapBitsPerPage(db));
    const std::uint32_t k = page / per, i = page % per;
    // A stretch the record has no entry for can't be in the map, so clearing succeeds and only
    // setting fails.
    if (1 + 4 * (k + 1) > n) {
        if (!on) return true;
        MdbFail(kMdbErrCannotWrite, "'" + db->path + "' has grown too large.");
        return false;
    }
    std::uint32_t mp = Get32(m + 1 + 4 * k);
    // The first page set in a stretch brings its map page into being. Clearing needs none, as the
    // bit counts as clear already.
    if (mp == 0) {
        if (!on) return true;
        mp = NewPage(db);
        Bytes& b = *Page(db, mp);
        b[0] = 0x05;
        b[1] = 0x01;
        p = Page(db, mapsPage);
        jet::Put32(p->data() + from + 1 + 4 * k, mp);
        Dirty(db, mapsPage);
    }
    Bytes* b = Page(db, mp);
    if (!b || (*b)[0] != 0x05) return false;
    if (on)
        (*b)[4 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    else
        (*b)[4 + i / 8] &= static_cast<std::uint8_t>(~(1u << (i % 8)));
    Dirty(db, mp);
    return true;
}

// A new empty usage map: a record on a page of maps (the second page first).
bool NewMap(JetDatabase* db, std::uint32_t* pointer) {
    // A record of zeros is a valid empty map: kind 0, starting at page 0, with no bits set.
    Bytes map(static_cast<std::size_t>(db->f->mapSize), 0);
    int slot = 0;
    Bytes* first = Page(db, 1);
    // Page 1 is used only if it is a data page with owner 0 and has room. Once it can take no
    // more, each further map gets a new page of its own.
    if (first && IsDataPage(db, *first) && Get32(first->data() + 4) == 0 && PlaceRow(db, 1, map, &slot)) {
        *pointer = (1u << 8) | static_cast<std::uint32_t>(slot);
        return true;
    }
    std::uint32_t page = NewPage(db);
    InitDataPage(db, *Page(db, page), 0, false);
    if (!PlaceRow(db, page, map, &slot)) return false;
    *pointer = (page << 8) | static_cast<std::uint32_t>(slot);
    return true;
}

// ---- table definitions ---------------------------------------------------------------

bool ReadDef(JetDatabase* db, std::uint32_t page, Table* t) {
    // Follows the chain of definition pages through the number at byte 4 and hands the joined
    // bytes to ReadTableDef. `t` should be a fresh Table, since `defPages` is appended to; after a
    // failure it is only partly filled and has to be thrown away.
    Bytes all;
    std::set<std::uint32_t> seen;
    for (std::uint32_t p = page; p != 0;) {
        // A page met twice means the chain runs in a circle and would never end.
        if (!seen.insert(p).second) return false;
        Bytes* b = Page(db, p);
        if (!b || (*b)[0] != 0x02) return false;
        if (all.empty())
            all = *b;
        else
            all.insert(all.end(), b->begin() + 8, b->end());
        t->defPages.push_back(p);
        p = Get32(b->data() + 4);
    }
    t->page = page;
    return jet::ReadTableDef(*db->f, all, &t->def);
}

// Writes the whole definition over its pages. Counts, map pointers and columns changed in `t->def`
// exist only in memory until this is called, so each change of them has to be followed by it
// before the commit.
void WriteDef(JetDatabase* db, Table* t) {
    Bytes all = jet::TableDefBytes(*db->f, t->def);
    const std::size_t size = static_cast<std::size_t>(db->f->pageSize);
    std::size_t at = 0, used = 0;
    for (; at < all.size(); ++used) {
        // A definition that has grown takes new pages at the end of the file; its first page keeps
        // its number, so the catalog's Id stays right.
        if (used >= t->defPages.size()) t->defPages.push_back(NewPage(db));
        Bytes& p = *Page(db, t->defPages[used]);
        std::fill(p.begin(), p.end(), 0);
        // The first page is filled whole, as the bytes bring their own header; later ones give up
        // 8 bytes to theirs. With 4096-byte pages, 9000 bytes are split into 4096, 4088 and 816.
        const std::size_t room = used == 0 ? size : size - 8;
        const std::size_t n = std::min(room, all.size() - at);
        if (used == 0) {
            std::memcpy(p.data(), all.data(), n);
        } else {
            p[0] = 0x02;
            p[1] = 0x01;
            std::memcpy(p.data() + 8, all.data() + at, n);
        }
        // Jet 4 keeps a count of unused bytes here, less 8 and not below 0; Jet 3 keeps the
        // letters "VC".
        if (db->jet4)
            jet::Put16(p.data() + 2, static_cast<std::uint32_t>(room - n > 8 ? room - n - 8 : 0));
        else
            std::memcpy(p.data() + 2, "VC", 2);
        at += n;
        Dirty(db, t->defPages[used]);
    }
    // Pages a shorter definition no longer needs are left to the compaction.
    t->defPages.resize(used);
    // The links are written in a second pass, when every page has its number. The last page gets
    // 0, which ends the loop in ReadDef.
    for (std::size_t k = 0; k < t->defPages.size(); ++k) {
        Bytes& p = *Page(db, t->defPages[k]);
        jet::Put32(p.data() + 4, k + 1 < t->defPages.size() ? t->defPages[k + 1] : 0);
    }
}

// ---- values -------------------------------------------------------------------------------

// A long value's bytes, from wherever its field says they are.
bool LongValueBytes(JetDatabase* db, const Bytes& field, Bytes* out) {
    out->clear();
    if (field.size() < 12) return false;
    // The top two bits of the first word say where the value lies and the lower 30 give its
    // length. With neither bit set, the value is a chain of rows.
    const std::uint32_t head = Get32(field.data());
    const std::uint32_t length = head & 0x3fffffffu;
    if (head & jet::kLongInline) {
        if (field.size() - 12 < length) return false;
        out->assign(field.begin() + 12, field.begin() + 12 + length);
        return true;
    }
    std::uint32_t pointer = Get32(field.data() + 4);
    if (head & jet::kLongSingle) {
        Bytes* p = nullptr;
        std::size_t from = 0, to = 0;
        // The row may be longer than the value but not shorter; only `length` bytes are taken.
        if (!RowAt(db, pointer, &p, &from, &to) || to - from < length) return false;
        out->assign(p->begin() + static_cast<std::ptrdiff_t>(from),
                    p->begin() + static_cast<std::ptrdiff_t>(from + length));
        return true;
    }
    // Each row of a chain begins with the pointer to the next and goes on with data. The counter
    // ends a chain that runs in a circle without yielding enough bytes.
    for (std::uint32_t guard = 0; out->size() < length; ++guard) {
        Bytes* p = nullptr;
        std::size_t from = 0, to = 0;
        if (guard > db->pageCount || !RowAt(db, pointer, &p, &from, &to) || to - from < 4) return false;
        pointer = Get32(p->data() + from);
        std::size_t take = std::min<std::size_t>(to - from - 4, length - out->size());
        out->insert(out->end(), p->begin() + static_cast<std::ptrdiff_t>(from + 4),
                    p->begin() + static_cast<std::ptrdiff_t>(from + 4 + take));
        // The chain ended before the stated length was reached, so the value is damaged.
        if (out->size() < length && pointer == 0) return false;
    }
    return true;
}

// The rows a long value takes on long-value pages, to mark them deleted with their record.
void LongValueRows(JetDatabase* db, const Bytes& field, std::vector<std::uint32_t>* rows) {
    // Gathers pointers and marks nothing itself. A value held in the record has no rows of its
    // own, and a field too short to hold the 12 bytes is passed over.
    if (field.size() < 12) return;
    const std::uint32_t head = Get32(field.data());
    if (head & jet::kLongInline) return;
    std::uint32_t pointer = Get32(field.data() + 4);
    if (head & jet::kLongSingle) {
        rows->push_back(pointer);
        return;
    }
    // Each pointer is read from the row before it. A broken chain ends the walk with the rows
    // found so far, and the counter stops one that circles.
    for (std::uint32_t guard = 0; pointer != 0 && guard <= db->pageCount; ++guard) {
        Bytes* p = nullptr;
        std::size_t from = 0, to = 0;
        if (!RowAt(db, pointer, &p, &from, &to) || to - from < 4) return;
        rows->push_back(pointer);
        pointer = Get32(p->data() + from);
    }
}

// Null for a number out of range. FindRecord relies on this: a key field of -1 means that there is
// no key.
const jet::Column* ColumnAt(const Table& t, int field) {
    if (field < 0 || field >= static_cast<int>(t.def.columns.size())) return nullptr;
    return &t.def.columns[static_cast<std::size_t>(field)];
}

// A column number past the end of the record's presence list counts as null, so a record that
// knows fewer fields than the definition can still be read.
bool Present(const jet::RawRow& r, const jet::Column& c) {
    return static_cast<std::size_t>(c.number) < r.present.size() && r.present[c.number];
}

// A field's value, with a memo fetched from wherever it is stored. Other types, long binary among
// them, go to FieldValue. A memo that can't be read comes back as a default MdbValue with no
// error; LongValueBytes is the call that reports the failure.
MdbValue ValueOf(JetDatabase* db, const jet::Column& c, const jet::RawRow& r) {
    if (c.type != kMdbMemo || !Present(r, c) || static_cast<std::size_t>(c.varIndex) >= r.var.size())
        return jet::FieldValue(*db->f, c, r);
    MdbValue v;
    Bytes text;
    if (LongValueBytes(db, r.var[static_cast<std::size_t>(c.varIndex)], &text)) {
        v.kind = MdbValue::kText;
        v.text = jet::TextFromJet(*db->f, text.data(), text.size());
    }
    return v;
}

// A long value stored where it fits: in the record when small, else on long-value pages.
bool MakeLongValue(JetDatabase* db, Table* t, const jet::Column& c, const Bytes& data, Bytes* field) {
    // Builds the 12-byte field: flags and length in the first word, a row pointer in the second,
    // the rest zero. Up to 256 bytes follow the field in the record, a value that fits one page
    // becomes a single row, and a larger one becomes a chain.
    field->assign(12, 0);
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    // The length has only 30 bits, as the two above it are flags.
    if (n > 0x3fffffffu) return false;
    if (n <= 256) {
        jet::Put32(field->data(), n | jet::kLongInline);
        field->insert(field->end(), data.begin(), data.end());
        return true;
    }
    // What one row can hold on a page of its own: the page less its header, the row count and one
    // slot, with 4 bytes more held back.
    const int room = db->f->pageSize - db->f->rowCountOffset - 2 - 2 - 4;
    auto placeOnLongPage = [&](const Bytes& row, std::uint32_t* pointer) {
        int slot = 0;
        // The last long-value page of this transaction is tried first, so several values can share
        // a page. A new one is made when there is none or the row doesn't fit.
        if (t->lvalPage == 0 || !PlaceRow(db, t->lvalPage, row, &slot)) {
            t->lvalPage = NewPage(db);
            InitDataPage(db, *Page(db, t->lvalPage), 0, true);
            // A new page is entered in the map of the field it was made for; the maps are matched
            // by column number.
            for (jet::LongValueMaps& m : t->def.longValues)
                if (m.column == c.number) MapSet(db, m.used, t->lvalPage, true);
            if (!PlaceRow(db, t->lvalPage, row, &slot)) return false;
        }
        *pointer = (t->lvalPage << 8) | static_cast<std::uint32_t>(slot);
        return true;
    };
    std::uint32_t pointer = 0;
    if (static_cast<int>(n) <= room) {
        if (!placeOnLongPage(data, &pointer)) return false;
        jet::Put32(field->data(), n | jet::kLongSingle);
        jet::Put32(field->data() + 4, pointer);
        return true;
    }
    // A chain of pieces, written last first so each can name the next.
    const std::size_t piece = static_cast<std::size_t>(room - 4);
    std::uint32_t next = 0;
    for (std::size_t end = data.size(); end > 0;) {
        // Pieces are cut at multiples of `piece` from the start, so only the last may be short.
        // For 4500 bytes and pieces of 2000, the rows start at 4000, then 2000, then 0.
        std::size_t from = (end - 1) / piece * piece;
        Bytes row(4, 0);
        jet::Put32(row.data(), next);
        row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                   data.begin() + static_cast<std::ptrdiff_t>(end));
        t->lvalPage = 0;  // each piece on a page of its own
        // `next` went into this row above and now takes the row's own pointer, for the piece
        // before it. After the loop it points to the first piece.
        if (!placeOnLongPage(row, &next)) return false;
        end = from;
    }
    // With no flag bit set, the length alone marks the value as a chain.
    jet::Put32(field->data(), n);
    jet::Put32(field->data() + 4, next);
    return true;
}

// Puts a value into a record being built. Long values that aren't null are stored here, on pages
// if need be; everything else goes to PutFieldValue. Rows of an earlier long value are not
// removed, so a caller that replaces one must mark them deleted first.
int SetValue(JetDatabase* db, Table* t, const jet::Column& c, const MdbValue& v, jet::RawRow* r) {
    if ((c.type != kMdbMemo && c.type != kMdbLongBinary) || v.kind == MdbValue::kNull ||
        static_cast<std::size_t>(c.number) >= r->present.size() ||
        static_cast<std::size_t>(c.varIndex) >= r->var.size()) {
        jet::PutFieldValue(*db->f, c, v, r);
        return kMdbOk;
    }
    // This bit in the column's stored flags permits the compressed text form; BuildDef sets it for
    // text and memo fields of Jet 4.
    const bool compress = (c.miscFlags & 0x01) != 0;
    // A long binary value travels in `v.text` as plain bytes and is stored without conversion.
    Bytes data = c.type == kMdbMemo ? jet::TextToJet(*db->f, jet::TextOf(v), compress)
                                    : Bytes(v.text.begin(), v.text.end());
    if (!MakeLongValue(db, t, c, data, &r->var[static_cast<std::size_t>(c.varIndex)]))
        return MdbFail(kMdbErrCannotWrite,
                       "The long value of field " + Quoted(c.name) + " could not be stored.");
    // Marked present only after the value is stored, so a failure doesn't turn a null field into
    // an empty one.
    r->present[static_cast<std::size_t>(c.number)] = true;
    return kMdbOk;
}

// ---- the catalog and tables -------------------------------------------------------------

int FieldNamed(const Table& t, const char* name) {
    // Names are compared without regard to ASCII case and the first match wins. The result is a
    // position in `columns`, not a col_num.
    for (std::size_t i = 0; i < t.def.columns.size(); ++i)
        if (strcasecmp(t.def.columns[i].name.c_str(), name) == 0) return static_cast<int>(i);
    return -1;
}

// Calls `visit(locator, row)` for every live record of a table, following a record moved to another page.
template <class Visit>
bool EachRow(JetDatabase* db, Table* t, Visit visit) {
    std::vector<std::uint32_t> pages;
    // False means damage and nothing else. A visitor that ends the walk early by returning false
    // still gives true.
    if (!MapPages(db, t->def.usedMap, &pages)) return false;
    for (std::uint32_t page : pages) {
        Bytes* p = Page(db, page);
        if (!p) return false;
        // The map is not taken at its word: a page is read only if it is a data page that names
        // this table as its owner.
        if (!IsDataPage(db, *p) || Get32(p->data() + 4) != t->page) continue;
        // Taken once, so rows that the visitor adds to this page are not visited.
        const int n = RowsOn(db, *p);
        for (int i = 0; i < n; ++i) {
            p = Page(db, page);
            const std::uint32_t slot = SlotOf(db, *p, i);
            // A deletion sets the moved bit too, so this test has to come before the one for moved
            // records.
            if (slot & kRowDeleted) continue;
            std::size_t from = 0, to = 0;
            if (!RowSpan(db, *p, i, &from, &to)) return false;
            // The row is copied out, so `bytes` can be replaced by the moved record and doesn't
            // depend on the page.
            Bytes bytes(p->begin() + static_cast<std::ptrdiff_t>(from),
                        p->begin() + static_cast<std::ptrdiff_t>(to));
            // The slot of a moved record holds just a pointer to it. The visitor still gets the
            // locator of this first slot, which lets RemoveRecord find and delete both places.
            if (slot & kRowLookup) {
                if (bytes.size() < 4) return false;
                Bytes* q = nullptr;
                if (!RowAt(db, Get32(bytes.data()), &q, &from, &to)) return false;
                bytes.assign(q->begin() + static_cast<std::ptrdiff_t>(from),
                             q->begin() + static_cast<std::ptrdiff_t>(to));
            }
            jet::RawRow row;
            if (!jet::ReadRow(*db->f, t->def, bytes.data(), bytes.size(), &row)) return false;
            if (!visit((page << 8) | static_cast<std::uint32_t>(i), row)) return true;
        }
    }
    return true;
}

// Loads every entry of MSysObjects once; later calls return at once until DropCaches. `catalog`
// and `catalogRead` are set only when the whole walk has succeeded.
int ReadCatalog(JetDatabase* db) {
    if (db->catalogRead) return kMdbOk;
    auto cat = std::make_unique<Table>();
    cat->name = "MSysObjects";
    if (!ReadDef(db, kCatalogPage, cat.get())) return db->Damaged("its catalog");
    const int id = FieldNamed(*cat, "Id"), name = FieldNamed(*cat, "Name"), type = FieldNamed(*cat, "Type"),
              flags = FieldNamed(*cat, "Flags");
    // The Flags field may be missing, and entries then count as having none. The other three are
    // needed to find a table at all.
    if (id < 0 || name < 0 || type < 0) return db->Damaged("its catalog");
    db->entries.clear();
    bool ok = EachRow(db, cat.get(), [&](std::uint32_t locator, const jet::RawRow& r) {
        CatalogEntry e;
        e.locator = locator;
        e.id = static_cast<std::int32_t>(jet::IntegerOf(ValueOf(db, cat->def.columns[id], r)));
        e.name = ValueOf(db, cat->def.columns[name], r).text;
        e.type = static_cast<int>(jet::IntegerOf(ValueOf(db, cat->def.columns[type], r)));
        if (flags >= 0)
            e.flags = static_cast<std::uint32_t>(jet::IntegerOf(ValueOf(db, cat->def.columns[flags], r)));
        db->entries.push_back(e);
        // Puts a bound on the list: the walk stops at 100000 entries, and those read until then
        // are kept.
        return db->entries.size() < 100000;
    });
    if (!ok) return db->Damaged("its catalog");
    db->catalog = std::move(cat);
    db->catalogRead = true;
    return kMdbOk;
}

// Only entries of type 1 are looked at, so another kind of object may bear the same name. The
// pointer is good until `entries` next grows or shrinks.
CatalogEntry* EntryNamed(JetDatabase* db, const std::string& name) {
    for (CatalogEntry& e : db->entries)
        if (e.type == 1 && strcasecmp(e.name.c_str(), name.c_str()) == 0) return &e;
    return nullptr;
}

// The catalogue entry of table `name`; null when there is none, with the
// failure in *rc.
CatalogEntry* ExistingEntry(JetDatabase* db, const char* name, int* rc) {
    // `rc` is written only when nothing is found, so callers set it beforehand and test the
    // returned pointer.
    CatalogEntry* e = EntryNamed(db, name ? name : "");
    if (!e) *rc = MdbFail(kMdbErrItemNotFound, std::string("Table '") + (name ? name : "") + "' not found.");
    return e;
}

int TableNamed(JetDatabase* db, const char* name, Table** out) {
    *out = nullptr;
    // Gives the cached table or reads its definition. The pointer belongs to `db->tables` and ends
    // with DropCaches or when the table is dropped.
    if (int rc = ReadCatalog(db)) return rc;
    const std::string key = Lower(name ? name : "");
    auto at = db->tables.find(key);
    if (at != db->tables.end()) {
        *out = at->second.get();
        return kMdbOk;
    }
    int missing = kMdbOk;
    CatalogEntry* e = ExistingEntry(db, name, &missing);
    if (!e) return missing;
    auto t = std::make_unique<Table>();
    t->name = e->name;
    // The Id comes from the file, so it is checked as a page number before it is used as one. A
    // value that isn't positive would turn into 0 or a huge number in the cast.
    if (e->id <= 0 || static_cast<std::uint32_t>(e->id) >= db->pageCount ||
        !ReadDef(db, static_cast<std::uint32_t>(e->id), t.get()))
        return db->Damaged("the definition of table " + Quoted(e->name));
    std::vector<std::uint32_t> pages;
    // Both maps are read only to see that they are whole; the lists are thrown away. A table with
    // a broken map is thus refused before anything is stored in it.
    if (!MapPages(db, t->def.usedMap, &pages) || !MapPages(db, t->def.freeMap, &pages))
        return db->Damaged("the page map of table " + Quoted(e->name));
    *out = t.get();
    // Moving the unique_ptr doesn't move the table, so the pointer given out above stays right.
    db->tables[key] = std::move(t);
    return kMdbOk;
}

// The smallest record of a table: a page with less room than this takes no more.
int SmallestRow(JetDatabase* db, const Table& t) {
    // The size of a record whose fields are all null, plus 2 bytes for its slot, to be compared
    // directly with FreeSpace.
    Bytes b;
    jet::RowBytes(*db->f, t.def, jet::EmptyRow(t.def), &b);
    return static_cast<int>(b.size()) + 2;
}

// Puts a record's bytes on a page of the table with room for them. A page
// that cannot take a record leaves the map of free space, so a page is tried
// in vain at most once and storing grows linearly with the records stored.
int StoreRow(JetDatabase* db, Table* t, const Bytes& bytes, std::uint32_t* locator) {
    // The free map is read once in a transaction and then followed in `freePages`, which spares
    // decoding the map for every record.
    if (!t->freeKnown) {
        if (!MapPages(db, t->def.freeMap, &t->freePages))
            return db->Damaged("the page map of table " + Quoted(t->name));
        t->freeFrom = 0;
        t->freeKnown = true;
    }
    int slot = 0;
    const int smallest = SmallestRow(db, *t);
    // After a record is placed: a page that can take no more leaves the map.
    auto placed = [&](std::uint32_t page) {
        const Bytes& p = *Page(db, page);
        // The page is judged after the record is on it. When it is taken out of the map,
        // `freeFrom` must move as well: the caller returns at once, so the loop's own step doesn't
        // run.
        if (FreeSpace(db, p) < smallest || RowsOn(db, p) >= kMostRowsOnPage) {
            MapSet(db, t->def.freeMap, page, false);
            ++t->freeFrom;
        }
        *locator = (page << 8) | static_cast<std::uint32_t>(slot);
        return kMdbOk;
    };
    for (; t->freeFrom < t->freePages.size(); ++t->freeFrom) {
        const std::uint32_t page = t->freePages[t->freeFrom];
        Bytes* p = Page(db, page);
        if (!p) return db->Damaged();
        // A page that isn't this table's is passed over and its bit in the map is left as it is.
        if (!IsDataPage(db, *p) || Get32(p->data() + 4) != t->page) continue;
        if (!PageSound(db, *p)) return db->Damaged("a data page of table " + Quoted(t->name));
        if (PlaceRow(db, page, bytes, &slot)) return placed(page);
        // The page leaves the map for good although a shorter record might still have fitted; that
        // is the price of not trying it again for each record.
        MapSet(db, t->def.freeMap, page, false);
    }
    // No page has room, so the table grows by one. The new page must enter the map of used pages,
    // or EachRow would not find its records, and the free map, so that later records can join this
    // one.
    std::uint32_t page = NewPage(db);
    InitDataPage(db, *Page(db, page), t->page, false);
    if (!MapSet(db, t->def.usedMap, page, true) || !MapSet(db, t->def.freeMap, page, true))
        return MdbFail(kMdbErrCannotWrite, "The page map of table " + Quoted(t->name) + " cannot grow.");
    // `freeFrom` equalled the list's size when the loop ended, so it now points at this page.
    t->freePages.push_back(page);
    // An empty page that can't take the record means that no page can.
    if (!PlaceRow(db, page, bytes, &slot)) return MdbFail(kMdbErrRecordTooLarge, "Record is too large.");
    return placed(page);
}

int EncodeRow(JetDatabase* db, const Table& t, const jet::RawRow& row, Bytes* bytes) {
    if (!jet::RowBytes(*db->f, t.def, row, bytes))
        return MdbFail(kMdbErrRecordTooLarge, "Record is too large for table " + Quoted(t.name) + ".");
    return kMdbOk;
}

// The record at a locator, when it is a live record of the table (and, with a
// key field, holds the key); else the record that holds the key.
bool FindRecord(JetDatabase* db, Table* t, std::uint32_t locator, int keyField, std::int32_t key,
                std::uint32_t* found, jet::RawRow* row) {
    // `row` may be written even when the record at the locator turns out to have another key, so
    // it counts only when the result is true.
    const jet::Column* kc = ColumnAt(*t, keyField);
    Bytes* p = Page(db, locator >> 8);
    const int i = static_cast<int>(locator & 0xff);
    // A locator kept from earlier may be out of date. The page must still belong to the table, and
    // the slot must exist and be neither deleted nor moved, before the row is read.
    if (p && IsDataPage(db, *p) && Get32(p->data() + 4) == t->page && i < RowsOn(db, *p) &&
        !(SlotOf(db, *p, i) & (kRowDeleted | kRowLookup))) {
        std::size_t from = 0, to = 0;
        if (RowSpan(db, *p, i, &from, &to) &&
            jet::ReadRow(*db->f, t->def, p->data() + from, to - from, row) &&
            (!kc || jet::IntegerOf(ValueOf(db, *kc, *row)) == key)) {
            *found = locator;
            return true;
        }
    }
    // Without a key nothing else identifies the record, so a stale locator simply fails.
    if (!kc) return false;
    bool hit = false;
    // A full walk of the table, reached only when the locator didn't lead to the key. The locator
    // found replaces the caller's; returning false from the visitor ends the walk at the first
    // match.
    EachRow(db, t, [&](std::uint32_t at, const jet::RawRow& r) {
        if (jet::IntegerOf(ValueOf(db, *kc, r)) != key) return true;
        *found = at;
        *row = r;
        hit = true;
        return false;
    });
    return hit;
}

// Deletes a record: its slot (and the slot a moved record left behind) and its long values.
void RemoveRecord(JetDatabase* db, Table* t, std::uint32_t locator, const jet::RawRow& row) {
    Bytes* p = Page(db, locator >> 8);
    const int i = static_cast<int>(locator & 0xff);
    // For a moved record the real bytes lie behind the pointer in this slot. That place is marked
    // first, while the pointer can still be told from a deletion, which sets the same bit.
    if (p && (SlotOf(db, *p, i) & kRowLookup)) {
        std::size_t from = 0, to = 0;
        if (RowSpan(db, *p, i, &from, &to) && to - from >= 4) {
            std::uint32_t moved = Get32(p->data() + from);
            MarkDeleted(db, moved >> 8, static_cast<int>(moved & 0xff));
        }
    }
    MarkDeleted(db, locator >> 8, i);
    // The long values to delete are taken from `row`. A caller that stores the same field bytes
    // again passes an empty RawRow: nothing is present in it, so the long values stay for the new
    // copy of the record.
    for (const jet::Column& c : t->def.columns) {
        if ((c.type != kMdbMemo && c.type != kMdbLongBinary) || !Present(row, c) ||
            static_cast<std::size_t>(c.varIndex) >= row.var.size())
            continue;
        std::vector<std::uint32_t> rows;
        LongValueRows(db, row.var[static_cast<std::size_t>(c.varIndex)], &rows);
        for (std::uint32_t r : rows) MarkDeleted(db, r >> 8, static_cast<int>(r & 0xff));
    }
}

// Everything read from the file is forgotten, uncommitted changes included, and every Table,
// CatalogEntry and page pointer becomes invalid. `pageCount` is left alone, so the caller has to
// set it again from the file.
void DropCaches(JetDatabase* db) {
    db->isKnown = false;
    db->pages.clear();
    db->tables.clear();
    db->catalog.reset();
    db->entries.clear();
    db->catalogRead = false;
}

int ReadFileHeader(JetDatabase* db) {
    struct stat st {};
    if (fstat(db->fd, &st) != 0) return MdbFail(kMdbErrFileNotFound, "Could not read '" + db->path + "'.");
    std::uint8_t first[4096] = {};
    // The format isn't known yet, so up to 4096 bytes are read. A file of one 2048-byte page is
    // enough for the header to be examined.
    const std::size_t n = static_cast<std::size_t>(std::min<off_t>(st.st_size, 4096));
    jet::Header h;
    if (n < 2048 || !ReadAt(db->fd, first, n, 0) || !jet::ReadHeader(first, n, &h))
        return MdbFail(kMdbErrNotDatabase, "Unrecognized database format '" + db->path + "'.");
    db->jet4 = h.jet4;
    db->f = &jet::FormatOf(h.jet4);
    // A database key means that the pages are stored encoded, and this code reads and writes them
    // plainly.
    if (h.databaseKey != 0)
        return MdbFail(kMdbErrCannotWrite,
                       "'" + db->path + "' is encoded: its pages cannot be changed here.");
    // A file must be a whole number of pages and hold at least the header, the maps and the
    // catalog's definition.
    if (st.st_size % db->f->pageSize != 0 || st.st_size / db->f->pageSize < 3 ||
        st.st_size / db->f->pageSize > INT_MAX)
        return db->Damaged("cut short");
    db->pageCount = static_cast<std::uint32_t>(st.st_size / db->f->pageSize);
    return kMdbOk;
}

// Implicit transactions around a change asked for outside one.
struct Change {
    JetDatabase* db;
    // True only if this object began the transaction. Inside a caller's transaction it stays
    // false, and ending that one is left to the caller.
    bool own = false;
    int rc = kMdbOk;
    // A failed start leaves `own` false and the reason in `rc`; users return `rc` before doing
    // anything else.
    explicit Change(JetDatabase* d) : db(d) {
        if (!db->inTrans) {
            rc = JetBeginTrans(db);
            own = rc == kMdbOk;
        }
    }
    // Every way out of a change passes its result through here. A transaction of its own is
    // committed on success, and the commit's result is then returned; on failure it is rolled
    // back. In a caller's transaction the result is merely passed on, and the edits made so far
    // wait for the caller's commit or rollback.
    int End(int result) {
        if (own) {
            own = false;
            if (result == kMdbOk) return JetCommitTrans(db);
            JetRollback(db);
        }
        return result;
    }
    ~Change() {
        // A return that bypasses End undoes the change instead of leaving the lock held.
        if (own) JetRollback(db);
    }
};

// A change of one record of a table (an update or a delete): the change
// begun and the record found at its locator, or by its key; rc says why not
// (the change ended with it).
struct RecordChange : Change {
    // Filled in only when `rc` is kMdbOk. After End the table may have been dropped from the
    // cache, so this pointer must not be used any more.
    Table* t = nullptr;
    jet::RawRow row;
    std::uint32_t found = 0;
    RecordChange(JetDatabase* d, const char* table, std::uint32_t locator, int keyField, std::int32_t key)
        : Change(d) {
        if (rc) return;
        if (int named = TableNamed(db, table, &t)) {
            rc = End(named);
        } else if (!FindRecord(db, t, locator, keyField, key, &found, &row)) {
            // End's argument is worked out before End rolls back and clears `damaged`. When that
            // flag is set, the message was given by Damaged already, so it is not replaced here.
            rc =
                End(db->damaged ? kMdbErrNotDatabase : MdbFail(kMdbErrNoCurrentRecord, "No current record."));
        }
    }
};

bool ValidName(const std::string& name) {
    // The limit is 64 characters, not bytes, so a name in an accented or non-Latin script may take
    // more than 64 bytes of UTF-8.
    if (name.empty() || jet::TextLength(name) > 64 || name[0] == ' ') return false;
    for (char c : name)
        if (c == '.' || c == '!' || c == '`' || c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// Adds a table's catalog record.
int AddCatalogEntry(JetDatabase* db, const std::string& name, std::uint32_t page) {
    // Stores a record of type 1 for the table and adds its twin to `entries`. The catalog has to
    // be loaded already, and the page must be the table's first definition page. Adding to
    // `entries` makes earlier CatalogEntry pointers invalid.
    Table* cat = db->catalog.get();
    jet::RawRow row = jet::EmptyRow(cat->def);
    // Stays 0 when the catalog has no "Tables" entry, as in a database made by JetCreateDatabase,
    // which enters only MSysObjects.
    std::int32_t parent = 0;
    for (const CatalogEntry& e : db->entries)
        if (e.type == 3 && strcasecmp(e.name.c_str(), "Tables") == 0) parent = e.id;
    const double now = NowOleDate();
    auto set = [&](const char* field, const MdbValue& v) -> int {
        // A catalog that lacks one of these fields is still usable; the value is then left out.
        int at = FieldNamed(*cat, field);
        if (at >= 0) return SetValue(db, cat, cat->def.columns[static_cast<std::size_t>(at)], v, &row);
        return kMdbOk;
    };
    MdbValue v;
    v.kind = MdbValue::kInteger;
    v.integer = page;
    set("Id", v);
    v.integer = parent;
    set("ParentId", v);
    v.integer = 1;
    set("Type", v);
    v.integer = 0;
    set("Flags", v);
    MdbValue date;
    date.kind = MdbValue::kDate;
    date.number = now;
    set("DateCreate", date);
    set("DateUpdate", date);
    MdbValue text;
    text.kind = MdbValue::kText;
    text.text = name;
    set("Name", text);
    Bytes bytes;
    if (int rc = EncodeRow(db, *cat, row, &bytes)) return rc;
    std::uint32_t locator = 0;
    if (int rc = StoreRow(db, cat, bytes, &locator)) return rc;
    // The count belongs to the definition, so it is raised only after the record is placed and
    // then written with WriteDef.
    ++cat->def.rowCount;
    WriteDef(db, cat);
    CatalogEntry e;
    e.name = name;
    e.id = static_cast<std::int32_t>(page);
    e.type = 1;
    e.locator = locator;
    db->entries.push_back(e);
    return kMdbOk;
}

int RemoveCatalogEntry(JetDatabase* db, CatalogEntry* e) {
    Table* cat = db->catalog.get();
    jet::RawRow row;
    std::uint32_t found = 0;
    // The key field -1 means that only the exact locator will do. If it leads to no live record,
    // the cached entry and the file disagree, which counts as damage.
    if (!FindRecord(db, cat, e->locator, -1, 0, &found, &row)) return db->Damaged("its catalog");
    RemoveRecord(db, cat, found, row);
    // The count is unsigned and comes from the file, so one that is already 0 must not be lowered.
    if (cat->def.rowCount > 0) --cat->def.rowCount;
    WriteDef(db, cat);
    // The subtraction turns the pointer into an index. `e` points at another entry, or past the
    // end, once this is done.
    db->entries.erase(db->entries.begin() + (e - db->entries.data()));
    return kMdbOk;
}

// A table's definition from its fields and indexes.
int BuildDef(JetDatabase* db, Table* t, const std::vector<JetField>& fields,
             const std::vector<JetIndex>& indexes) {
    jet::TableDef& d = t->def;
    // Starts from an empty definition, which also clears the map pointers, so GiveMaps has to run
    // after this function.
    d = jet::TableDef{};
    // Fixed fields lie one after another: a field of 4 bytes and then one of 8 get the offsets 0
    // and 4, and `fixedAt` ends at 12. Variable fields are numbered in a series of their own.
    int fixedAt = 0, var = 0;
    std::set<std::string> names;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const JetField& in = fields[i];
        // The lower-case form goes into the set, so "Name" and "NAME" count as duplicates.
        if (!ValidName(in.name) || !names.insert(Lower(in.name)).second)
            return MdbFail(kMdbErrBadName, "'" + in.name + "' is not a valid field name.");
        jet::Column c;
        c.type = in.type;
        c.name = in.name;
        c.number = static_cast<int>(i);
        c.flags = jet::kColUpdatable;
        if (MdbPlainFixedType(in.type)) {
            c.flags |= jet::kColFixed;
            c.size = jet::FixedSize(in.type);
            c.fixedOffset = fixedAt;
            fixedAt += c.size;
            // The wish for a counter is honoured only on a long field; on other fixed types it is
            // ignored.
            if (in.autoIncrement && in.type == kMdbLong) c.flags |= jet::kColAutoLong;
        } else if (in.type == kMdbText) {
            if (in.size < 1 || in.size > 255)
                return MdbFail(kMdbErrBadName, "Field " + Quoted(in.name) + " cannot hold " +
                                                   std::to_string(in.size) + " characters.");
            // A size is given in characters and stored in bytes: 50 characters are 100 bytes in
            // Jet 4 and 50 in Jet 3. JetTableDesign turns it back.
            c.size = db->jet4 ? 2 * in.size : in.size;
            c.varIndex = var++;
            if (db->jet4) c.miscFlags = 0x01;
        } else if (in.type == kMdbMemo || in.type == kMdbLongBinary) {
            c.size = 0;
            c.varIndex = var++;
            if (db->jet4 && in.type == kMdbMemo) c.miscFlags = 0x01;
        } else {
            return MdbFail(kMdbErrBadName,
                           "Field " + Quoted(in.name) + " has a type that cannot be written.");
        }
        jet::MakeColumnRaw(*db->f, &c, static_cast<int>(i));
        d.columns.push_back(c);
    }
    if (d.columns.empty() || d.columns.size() > 255)
        return MdbFail(kMdbErrBadName, "Table " + Quoted(t->name) + " must have from 1 to 255 fields.");
    d.maxCols = static_cast<int>(d.columns.size());
    d.varCols = var;
    // The first record gets number 1.
    d.autoNumber = 1;
    for (std::size_t k = 0; k < indexes.size(); ++k) {
        const JetIndex& x = indexes[k];
        jet::RealIndex r;
        for (int field : x.fields) {
            // A key has at most 10 fields: the eleventh finds ten in place and is refused. The
            // fields of an index are given as positions and stored as col_num.
            if (field < 0 || field >= static_cast<int>(d.columns.size()) || r.columns.size() >= 10)
                return MdbFail(kMdbErrBadName, "Index " + Quoted(x.name) + " names no field of the table.");
            r.columns.push_back(d.columns[static_cast<std::size_t>(field)].number);
        }
        // A primary key is marked as required even if the caller didn't ask for it.
        r.flags = static_cast<std::uint8_t>((x.unique ? jet::kIdxUnique : 0) |
                                            (x.required || x.primary ? jet::kIdxRequired : 0) |
                                            (db->jet4 ? 0x80 : 0));
        jet::MakeRealIndexRaw(*db->f, &r, 0);
        d.real.push_back(r);
        jet::LogicalIndex l;
        l.name = x.name;
        // Each index gets a real one of its own at the same position; none is shared between two
        // names.
        l.realIndex = static_cast<int>(k);
        l.type = x.primary ? 1 : 0;
        jet::MakeLogicalIndexRaw(*db->f, &l, static_cast<int>(k));
        d.logical.push_back(l);
    }
    d.rawHeader.assign(static_cast<std::size_t>(db->f->tdefColumnsStart), 0);
    if (db->jet4) jet::Put32(d.rawHeader.data() + 12, 1625);
    return kMdbOk;
}

// New maps for a definition: its pages, the free ones, and those of each long-value field.
int GiveMaps(JetDatabase* db, Table* t) {
    // Must come after BuildDef and before WriteDef: the pointers made here are part of the
    // definition that WriteDef stores.
    if (!NewMap(db, &t->def.usedMap) || !NewMap(db, &t->def.freeMap))
        return MdbFail(kMdbErrCannotWrite, "No usage map could be made for table " + Quoted(t->name) + ".");
    t->def.longValues.clear();
    // A memo or long binary field gets two maps of its own, tied to it by col_num, which is what
    // MakeLongValue looks for when it takes a new page.
    for (const jet::Column& c : t->def.columns) {
        if (c.type != kMdbMemo && c.type != kMdbLongBinary) continue;
        jet::LongValueMaps m;
        m.column = c.number;
        if (!NewMap(db, &m.used) || !NewMap(db, &m.free))
            return MdbFail(kMdbErrCannotWrite,
                           "No usage map could be made for table " + Quoted(t->name) + ".");
        t->def.longValues.push_back(m);
    }
    return kMdbOk;
}

// The folder and name of a database path.
void SplitPath(const std::string& path, std::string* dir, std::string* base) {
    // "/a/b.mdb" gives "/a" and "b.mdb", a bare "b.mdb" gives ".", and "/b.mdb" keeps the "/" as
    // its folder instead of an empty text.
    std::size_t slash = path.rfind('/');
    *base = slash == std::string::npos ? path : path.substr(slash + 1);
    *dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// The copy a commit writes beside the file: its name, mkstemp's pattern.
std::string CopyPattern(const std::string& path) {
    // The copy has to lie in the same folder, since a rename can't cross file systems. "/a/b.mdb"
    // gives "/a/.b.mdb.XXXXXX". RemoveStaleCopies builds the same prefix and must be changed along
    // with this.
    std::string dir, base;
    SplitPath(path, &dir, &base);
    return dir + "/." + base + ".XXXXXX";
}

// Copies left by a commit that was cut short (the program ended while it
// wrote one); only a holder of the write lock writes them, and it is ours.
void RemoveStaleCopies(const std::string& path) {
    // Must run only while the write lock is held; without it, the copy another program is still
    // writing could be removed.
    std::string dir, base;
    SplitPath(path, &dir, &base);
    const std::string prefix = "." + base + ".";
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // mkstemp replaces exactly six characters, so only names of that length are taken. For
        // "b.mdb", ".b.mdb.k3Zq9x" goes and ".b.mdb.backup1" stays.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlink((dir + "/" + name).c_str());
    }
    closedir(d);
}

// Device and inode tell whether it is the same file; size and both times, to the nanosecond, tell
// whether it has been written to.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool HeaderBytes(JetDatabase* db, Bytes* out) {
    // Read from the descriptor and not through Page, so that the bytes are the file's own and not
    // a cached or changed page.
    out->assign(static_cast<std::size_t>(db->f->pageSize), 0);
    return ReadAt(db->fd, out->data(), out->size(), 0);
}

// The file db->fd reads is the one the catalog and definitions were read from.
void RememberFile(JetDatabase* db) {
    // Any step that fails leaves `isKnown` false, and the next transaction then reads everything
    // again. `known` and `knownHeader` count only while it is true.
    db->isKnown =
        db->catalogRead && db->f && fstat(db->fd, &db->known) == 0 && HeaderBytes(db, &db->knownHeader);
}

// Whether the file the write lock is held on is the one last read and has
// not changed since: the same file, size, times (a change in place moves
// the change time, which no program can set back) and header page.
bool StillKnown(JetDatabase* db) {
    if (!db->isKnown || !db->catalogRead || db->fd < 0 || !db->f) return false;
    struct stat held {
    }, read{};
    // Two descriptors are compared: the locked one is the file that bears the name now, the other
    // is the file the caches came from. If either differs from `known`, the file was replaced or
    // changed.
    if (fstat(db->lockFd, &held) != 0 || fstat(db->fd, &read) != 0) return false;
    if (!SameFile(held, db->known) || !SameFile(read, db->known)) return false;
    Bytes header;
    return HeaderBytes(db, &header) && header == db->knownHeader;
}

// Functions that only read call this just for the message about a missing database; those that
// change something are also stopped by `damaged`.
int Refused(JetDatabase* db) {
    if (!db) return MdbFail(kMdbErrNotDatabase, "No database is open.");
    if (db->damaged) return MdbFail(kMdbErrNotDatabase, "'" + db->path + "' is damaged: it is not changed.");
    return kMdbOk;
}

}  // namespace

// ---- databases --------------------------------------------------------------------------

int JetCreateDatabase(const char* path, int jetVersion, const char* password, JetDatabase** database) {
    *database = nullptr;
    if (!path || !path[0]) return MdbFail(kMdbErrFileNotFound, "No database path is given.");
    if (jetVersion != 3 && jetVersion != 4)
        return MdbFail(kMdbErrBadVersion, "Databases of that version cannot be made here.");
    std::string pw = password ? password : "";
    if (jet::TextLength(pw) > static_cast<std::size_t>(kJetPasswordMost))
        return MdbFail(kMdbErrBadPassword, "The password is longer than 20 characters.");
    const bool jet4 = jetVersion == 4;
    const jet::Format& f = jet::FormatOf(jet4);
    // The new database is built wholly in memory. There is no file behind it, so every page it
    // uses has to be made in the cache first.
    JetDatabase scratch;
    scratch.path = path;
    scratch.jet4 = jet4;
    scratch.f = &f;
    // The header, the page of maps, and the catalog's definition.
    jet::Header h;
    h.jet4 = jet4;
    h.password = pw;
    h.created = NowOleDate();
    // The header is put in directly as page 0, so the two NewPage calls that follow give pages 1
    // and 2.
    scratch.pages[0] = {jet::HeaderPage(h), true};
    scratch.pageCount = 1;
    std::uint32_t maps = NewPage(&scratch);
    InitDataPage(&scratch, *Page(&scratch, maps), 0, false);
    std::uint32_t catalogPage = NewPage(&scratch);
    Table cat;
    cat.name = "MSysObjects";
    std::vector<JetField> fields = {{"Id", kMdbLong, 0, false},         {"ParentId", kMdbLong, 0, false},
                                    {"Name", kMdbText, 128, false},     {"Type", kMdbInteger, 0, false},
                                    {"DateCreate", kMdbDate, 0, false}, {"DateUpdate", kMdbDate, 0, false},
                                    {"Flags", kMdbLong, 0, false},      {"LvProp", kMdbLongBinary, 0, false}};
    if (int rc = BuildDef(&scratch, &cat, fields, {})) return rc;
    cat.def.tableType = 0x53;
    cat.page = catalogPage;
    // The catalog's page is taken before its definition is built, so GiveMaps and any further
    // definition pages can't land on page 2.
    cat.defPages = {catalogPage};
    if (int rc = GiveMaps(&scratch, &cat)) return rc;
    WriteDef(&scratch, &cat);
    // The catalog names itself.
    scratch.catalog = std::make_unique<Table>(cat);
    // Set by hand, as there is no file that ReadCatalog could read.
    scratch.catalogRead = true;
    if (int rc = AddCatalogEntry(&scratch, "MSysObjects", catalogPage)) return rc;
    // MSysObjects is a system table.
    {
        Table* c = scratch.catalog.get();
        // AddCatalogEntry writes 0 as the flags, so the record is read back, changed and laid over
        // its old place. The first entry is the only one so far.
        std::uint32_t at = scratch.entries[0].locator;
        jet::RawRow row;
        std::uint32_t found = 0;
        if (!FindRecord(&scratch, c, at, -1, 0, &found, &row))
            return MdbFail(kMdbErrCannotWrite, "The catalog could not be made.");
        MdbValue flags;
        flags.kind = MdbValue::kInteger;
        // Any value but 0 keeps the catalog out of the names that JetTableNames returns.
        flags.integer = static_cast<std::int32_t>(0x80000002u);
        SetValue(&scratch, c, c->def.columns[static_cast<std::size_t>(FieldNamed(*c, "Flags"))], flags, &row);
        Bytes bytes;
        if (int rc = EncodeRow(&scratch, *c, row, &bytes)) return rc;
        Bytes* p = Page(&scratch, found >> 8);
        std::size_t from = 0, to = 0;
        RowSpan(&scratch, *p, static_cast<int>(found & 0xff), &from, &to);
        // Flags is a fixed field, so the record should keep its length. If it didn't, copying it
        // in place would run into the next row. No call to Dirty is needed, because all pages are
        // written below.
        if (to - from != bytes.size()) return MdbFail(kMdbErrCannotWrite, "The catalog could not be made.");
        std::memcpy(p->data() + from, bytes.data(), bytes.size());
    }
    // Written beside the path and linked to it: a file already there stays.
    std::string dir = scratch.path;
    std::size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash == 0 ? 1 : slash);
    std::string temp = dir + "/.jetnew.XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return MdbFail(kMdbErrCannotWrite,
                       "Cannot create '" + scratch.path + "': " + std::strerror(errno) + ".");
    bool ok = true;
    for (std::uint32_t i = 0; ok && i < scratch.pageCount; ++i) {
        const Bytes& b = scratch.pages[i].bytes;
        ok = WriteAt(fd, b.data(), b.size(), static_cast<off_t>(i) * f.pageSize);
    }
    // The mask can be read only by setting it, so the old one is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp makes the file private to its owner. This gives it the rights of an ordinary new
    // file: a mask of 022 gives 0644.
    ok = ok && fchmod(fd, 0666 & ~mask) == 0;
    ok = ok && fsync(fd) == 0;
    // The call to close stands first, so the descriptor is given up even when something has failed
    // before.
    ok = close(fd) == 0 && ok;
    int linkError = 0;
    // Unlike rename, link fails when the name exists, so a database already there is not replaced,
    // even one that appeared while this one was being written.
    if (ok && link(name.data(), scratch.path.c_str()) != 0) {
        linkError = errno;
        ok = false;
    }
    // The temporary name goes in either case. After a successful link the file lives on under its
    // real name.
    unlink(name.data());
    if (!ok) {
        if (linkError == EEXIST)
            return MdbFail(kMdbErrTableExists, "Database '" + scratch.path + "' already exists.");
        return MdbFail(kMdbErrCannotWrite, "Cannot create '" + scratch.path +
                                               "': " + std::strerror(linkError ? linkError : errno) + ".");
    }
    return JetOpenDatabase(path, password, database);
}

// A database without a password accepts whatever is given, and a null password counts as an empty
// one. The comparison is exact, so case matters.
int JetCheckPassword(const char* path, const char* password) {
    int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return MdbFail(kMdbErrFileNotFound, std::string("Could not find file '") + (path ? path : "") + "'.");
    std::uint8_t first[4096] = {};
    ssize_t n = pread(fd, first, sizeof first, 0);
    close(fd);
    jet::Header h;
    // A failed read gives -1 and is caught by the same test as a short file.
    if (n < 2048 || !jet::ReadHeader(first, static_cast<std::size_t>(n), &h))
        return MdbFail(kMdbErrNotDatabase, std::string("Unrecognized database format '") + path + "'.");
    if (!h.password.empty() && h.password != (password ? password : ""))
        return MdbFail(kMdbErrBadPassword, "Not a valid password.");
    return kMdbOk;
}

// Reading takes no lock. Commits here replace the file by a rename, so this descriptor goes on
// reading the file it opened. RememberFile isn't called, so the first transaction reads the
// catalog again under the lock.
int JetOpenDatabase(const char* path, const char* password, JetDatabase** database) {
    *database = nullptr;
    if (int rc = JetCheckPassword(path, password)) return rc;
    auto* db = new (std::nothrow) JetDatabase;
    if (!db) return MdbFail(kMdbErrNoMemory, "Out of memory.");
    db->path = path;
    db->fd = open(path, O_RDONLY | O_CLOEXEC);
    int rc = db->fd < 0 ? MdbFail(kMdbErrFileNotFound, std::string("Could not find file '") + path + "'.")
                        : ReadFileHeader(db);
    if (rc == kMdbOk) rc = ReadCatalog(db);
    if (rc != kMdbOk) {
        // Closes whatever was opened and frees the object; `database` stays null on every failure.
        JetCloseDatabase(db);
        return rc;
    }
    *database = db;
    return kMdbOk;
}

// Uncommitted changes are lost, as an open transaction is rolled back. A null database is allowed.
void JetCloseDatabase(JetDatabase* db) {
    if (!db) return;
    if (db->inTrans) JetRollback(db);
    if (db->fd >= 0) close(db->fd);
    delete db;
}

int JetVersion(const JetDatabase* db) {
    return db && db->jet4 ? 4 : 3;
}

bool JetInTransaction(const JetDatabase* db) {
    return db && db->inTrans;
}

// Takes the write lock and makes sure that the caches match the locked file. On success `lockFd`
// is held until EndTrans; on failure no lock remains.
int JetBeginTrans(JetDatabase* db) {
    if (int rc = Refused(db)) return rc;
    // Transactions don't nest: a second begin changes nothing, and the first commit or rollback
    // ends the only one there is.
    if (db->inTrans) return kMdbOk;
    // The write lock of the file as it now stands: a file replaced while we
    // waited is locked afresh.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
    for (;;) {
        // Opened afresh on every try, since the program we wait for may replace the file. A lock
        // on the replaced file would keep nobody out of the new one.
        int fd = open(db->path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return MdbFail(kMdbErrFileNotFound, "Could not find file '" + db->path + "'.");
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat held {
            }, now{};
            // The lock counts only if the path still leads to the file that was locked; otherwise
            // it is closed and the new file is tried.
            if (fstat(fd, &held) == 0 && stat(db->path.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
                held.st_dev == now.st_dev) {
                db->lockFd = fd;
                break;
            }
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            close(fd);
            return MdbFail(kMdbErrLocked, "'" + db->path + "' cannot be locked for changes.");
        }
        close(fd);
        // Looked at only after a failed try, so the lock is tried at least once, and then about
        // every 20 ms until the ten seconds are over.
        if (std::chrono::steady_clock::now() > until)
            return MdbFail(kMdbErrLocked, "'" + db->path + "' is being changed by another program.");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Read through a descriptor of its own: closing it must not give up the lock.
    RemoveStaleCopies(db->path);
    // Nothing has changed since the last read, so the header, the catalog and the cached
    // definitions are kept.
    if (StillKnown(db)) {
        db->inTrans = true;
        return kMdbOk;
    }
    if (db->fd >= 0) close(db->fd);
    db->fd = open(db->path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat held {
    }, read{};
    // The path is opened a second time, and it could lead to another file by then. Reading one
    // file while holding the lock of another has to be prevented.
    if (db->fd >= 0 &&
        (fstat(db->fd, &read) != 0 || fstat(db->lockFd, &held) != 0 || read.st_ino != held.st_ino)) {
        close(db->fd);
        db->fd = -1;
    }
    // The caches must go before the header is read: ReadCatalog does nothing while `catalogRead`
    // is true, and old pages would pass for those of the new file.
    DropCaches(db);
    int rc = db->fd < 0 ? MdbFail(kMdbErrCannotWrite, "Cannot read '" + db->path + "'.") : ReadFileHeader(db);
    if (rc == kMdbOk) rc = ReadCatalog(db);
    if (rc != kMdbOk) {
        close(db->lockFd);
        db->lockFd = -1;
        return rc;
    }
    RememberFile(db);
    db->inTrans = true;
    return kMdbOk;
}

namespace {

void EndTrans(JetDatabase* db) {
    db->inTrans = false;
    // The lock belongs to this open descriptor, so closing it releases the lock.
    if (db->lockFd >= 0) close(db->lockFd);
    db->lockFd = -1;
}

}  // namespace

int JetRollback(JetDatabase* db) {
    if (!db || !db->inTrans) return kMdbOk;
    DropCaches(db);
    EndTrans(db);
    // What the file holds now is read afresh.
    struct stat st {};
    // NewPage had raised the count; pages that were never written must not count as part of the
    // file.
    if (db->fd >= 0 && fstat(db->fd, &st) == 0 && db->f)
        db->pageCount = static_cast<std::uint32_t>(st.st_size / db->f->pageSize);
    // The damage may have been seen in pages that are now dropped, so the database gets another
    // try. Damage in the file itself will be found again.
    db->damaged = false;
    return kMdbOk;
}

// Puts the changed pages into the file, all or none. Until the rename, a failure leaves the file
// as it was and rolls the transaction back. With no dirty page nothing is written and only the
// lock is given up.
int JetCommitTrans(JetDatabase* db) {
    if (!db || !db->inTrans) return kMdbOk;
    bool changed = false;
    for (auto& [n, p] : db->pages) changed = changed || p.dirty;
    if (!changed) {
        // What was read stays true of the file, but only the catalog and definitions are kept.
        db->pages.clear();
        EndTrans(db);
        return kMdbOk;
    }
    // A copy of the file with the changed pages, made whole before it takes the file's place.
    std::string dir, base;
    SplitPath(db->path, &dir, &base);
    std::string temp = CopyPattern(db->path);
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int out = mkstemp(name.data());
    // Gives back what was begun, in order: the descriptor, the copy, the transaction. `out` must
    // be -1 once it has been closed, so that it isn't closed twice.
    auto fail = [&](const std::string& why) {
        if (out >= 0) close(out);
        unlink(name.data());
        JetRollback(db);
        return MdbFail(kMdbErrCannotWrite,
                       "Cannot write '" + db->path + "': " + why + ". It is left as it was.");
    };
    if (out < 0) {
        // Kept at once, because the calls inside the rollback can change errno.
        const int error = errno;
        JetRollback(db);
        return MdbFail(kMdbErrCannotWrite, "Cannot write '" + db->path + "': " + std::strerror(error) + ".");
    }
    struct stat st {};
    if (fstat(db->fd, &st) != 0) return fail(std::strerror(errno));
    std::vector<std::uint8_t> buffer(1 << 16);
    // The copy starts from the file that was read, through `db->fd`, in pieces of 65536 bytes.
    for (off_t at = 0; at < st.st_size;) {
        std::size_t n =
            static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(buffer.size()), st.st_size - at));
        if (!ReadAt(db->fd, buffer.data(), n, at) || !WriteAt(out, buffer.data(), n, at))
            return fail(std::strerror(errno ? errno : EIO));
        at += static_cast<off_t>(n);
    }
    // New pages lie past the end of the old file, so writing them makes the copy longer. The order
    // of the map doesn't matter, as each page goes to its own place.
    for (auto& [n, p] : db->pages)
        if (p.dirty && !WriteAt(out, p.bytes.data(), p.bytes.size(), static_cast<off_t>(n) * db->f->pageSize))
            return fail(std::strerror(errno ? errno : EIO));
    // The length is set to exactly `pageCount` pages, the whole number that ReadFileHeader
    // demands.
    if (ftruncate(out, static_cast<off_t>(db->pageCount) * db->f->pageSize) != 0)
        return fail(std::strerror(errno));
    struct stat written {};
    // The copy takes over the file's access rights. It must reach the disk before the rename, or a
    // power failure could leave the name on an incomplete file. `written` records which file it
    // is.
    if (fchmod(out, st.st_mode & 07777) != 0 || fsync(out) != 0 || fstat(out, &written) != 0)
        return fail(std::strerror(errno));
    if (close(out) != 0) {
        out = -1;
        return fail(std::strerror(errno));
    }
    out = -1;
    // The step that makes the change visible: others see either the old file or the new one under
    // this name, not a mixture.
    if (rename(name.data(), db->path.c_str()) != 0) return fail(std::strerror(errno));
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        // Makes the rename itself last through a power failure. Its result isn't looked at, as the
        // new file is in place by then and there is nothing to take back.
        fsync(dirFd);
        close(dirFd);
    }
    // The file now is the copy: what was read holds for it, unless another
    // program replaced it as soon as it took the name.
    close(db->fd);
    // The old descriptor still refers to the replaced file, so the path is opened again.
    db->fd = open(db->path.c_str(), O_RDONLY | O_CLOEXEC);
    db->pages.clear();
    for (auto& [n, t] : db->tables) {
        // A later transaction starts a long-value page of its own and reads the free maps again,
        // since other programs may change these pages in between.
        t->lvalPage = 0;
        t->freeKnown = false;
    }
    // The catalog is kept apart from `tables`, so the loop above doesn't reach it.
    if (db->catalog) db->catalog->freeKnown = false;
    struct stat now {};
    // Another program may have replaced the file between the rename and the open. The caches may
    // be kept only for the very file written here.
    if (db->fd >= 0 && fstat(db->fd, &now) == 0 && now.st_dev == written.st_dev &&
        now.st_ino == written.st_ino) {
        RememberFile(db);
    } else {
        DropCaches(db);
        if (db->fd >= 0 && fstat(db->fd, &now) == 0)
            db->pageCount = static_cast<std::uint32_t>(now.st_size / db->f->pageSize);
    }
    // The lock is on the replaced file. A program that now gets it finds another inode under the
    // path in JetBeginTrans and starts over with the new file.
    EndTrans(db);
    return db->fd >= 0 ? kMdbOk : MdbFail(kMdbErrCannotWrite, "Cannot read '" + db->path + "' again.");
}

// ---- tables -------------------------------------------------------------------------------

int JetTableNames(JetDatabase* db, std::vector<std::string>* names) {
    names->clear();
    if (!db) return Refused(db);
    if (int rc = ReadCatalog(db)) return rc;
    // Views, containers and other kinds of object have another type and are left out, as are
    // tables with any flag set.
    for (const CatalogEntry& e : db->entries)
        if (e.type == 1 && e.flags == 0) names->push_back(e.name);
    return kMdbOk;
}

int JetCreateTable(JetDatabase* db, const char* name, const std::vector<JetField>& fields,
                   const std::vector<JetIndex>& indexes) {
    if (int rc = Refused(db)) return rc;
    const std::string n = name ? name : "";
    if (!ValidName(n)) return MdbFail(kMdbErrBadName, "'" + n + "' is not a valid table name.");
    // Begun only after the name has been checked, so a bad name costs neither a lock nor a wait.
    Change change(db);
    if (change.rc) return change.rc;
    if (EntryNamed(db, n))
        return change.End(MdbFail(kMdbErrTableExists, "Table '" + n + "' already exists."));
    auto t = std::make_unique<Table>();
    t->name = n;
    int rc = BuildDef(db, t.get(), fields, indexes);
    if (rc == kMdbOk) {
        // The page is taken before the maps so that the table has its number. GiveMaps then fills
        // the pointers that WriteDef stores, and the catalog entry comes last, when there is
        // something for it to point to.
        t->page = NewPage(db);
        t->defPages = {t->page};
        rc = GiveMaps(db, t.get());
    }
    if (rc == kMdbOk) {
        WriteDef(db, t.get());
        rc = AddCatalogEntry(db, n, t->page);
    }
    if (rc == kMdbOk) db->tables[Lower(n)] = std::move(t);
    return change.End(rc);
}

// Takes the table out of the catalog and the cache. Its definition, data and map pages stay in the
// file and are not handed out again.
int JetDropTable(JetDatabase* db, const char* name) {
    if (int rc = Refused(db)) return rc;
    Change change(db);
    if (change.rc) return change.rc;
    int missing = kMdbOk;
    CatalogEntry* e = ExistingEntry(db, name, &missing);
    if (!e) return change.End(missing);
    // Must come before RemoveCatalogEntry, which erases the entry that `e->name` belongs to.
    db->tables.erase(Lower(e->name));
    return change.End(RemoveCatalogEntry(db, e));
}

// The table's name is stored in its catalog record alone, so only that record is written anew; its
// definition and data pages stay where they are.
int JetRenameTable(JetDatabase* db, const char* name, const char* newName) {
    if (int rc = Refused(db)) return rc;
    const std::string to = newName ? newName : "";
    if (!ValidName(to)) return MdbFail(kMdbErrBadName, "'" + to + "' is not a valid table name.");
    Change change(db);
    if (change.rc) return change.rc;
    int missing = kMdbOk;
    CatalogEntry* e = ExistingEntry(db, name, &missing);
    if (!e) return change.End(missing);
    CatalogEntry* other = EntryNamed(db, to);
    // Finding the same entry is no conflict: it lets a rename change only the case, such as
    // "orders" to "Orders".
    if (other && other != e)
        return change.End(MdbFail(kMdbErrTableExists, "Table '" + to + "' already exists."));
    Table* cat = db->catalog.get();
    jet::RawRow row;
    std::uint32_t found = 0;
    if (!FindRecord(db, cat, e->locator, -1, 0, &found, &row)) return change.End(db->Damaged("its catalog"));
    MdbValue text;
    text.kind = MdbValue::kText;
    text.text = to;
    const int nameField = FieldNamed(*cat, "Name");
    SetValue(db, cat, cat->def.columns[static_cast<std::size_t>(nameField)], text, &row);
    Bytes bytes;
    if (int rc = EncodeRow(db, *cat, row, &bytes)) return change.End(rc);
    // The empty RawRow keeps the record's long values, since the new copy goes on pointing to
    // them. One record leaves and one is stored, so the row count stays the same.
    RemoveRecord(db, cat, found, jet::RawRow{});
    std::uint32_t locator = 0;
    if (int rc = StoreRow(db, cat, bytes, &locator)) return change.End(rc);
    WriteDef(db, cat);
    const std::string old = Lower(e->name);
    e->name = to;
    e->locator = locator;
    auto at = db->tables.find(old);
    if (at != db->tables.end()) {
        at->second->name = to;
        // Moved out before the erase, which would destroy the table. It also works when the old
        // and the new key are equal, because the old one is gone before the new one is set.
        auto held = std::move(at->second);
        db->tables.erase(at);
        db->tables[Lower(to)] = std::move(held);
    }
    return change.End(kMdbOk);
}

int JetTableDesign(JetDatabase* db, const char* name, std::vector<JetField>* fields,
                   std::vector<JetIndex>* indexes) {
    fields->clear();
    indexes->clear();
    Table* t = nullptr;
    if (int rc = db ? TableNamed(db, name, &t) : Refused(db)) return rc;
    for (const jet::Column& c : t->def.columns) {
        JetField f;
        f.name = c.name;
        f.type = c.type;
        // Gives a text's size in characters again: 100 bytes are 50 characters in Jet 4. Other
        // types report their stored size.
        f.size = c.type == kMdbText ? (db->jet4 ? c.size / 2 : c.size) : c.size;
        f.autoIncrement = (c.flags & jet::kColAutoLong) != 0;
        fields->push_back(f);
    }
    for (const jet::LogicalIndex& l : t->def.logical) {
        // An index name that refers to no stored index is left out of the design instead of
        // failing the call.
        if (l.realIndex < 0 || l.realIndex >= static_cast<int>(t->def.real.size())) continue;
        const jet::RealIndex& r = t->def.real[static_cast<std::size_t>(l.realIndex)];
        JetIndex x;
        x.name = l.name;
        x.unique = (r.flags & jet::kIdxUnique) != 0;
        x.required = (r.flags & jet::kIdxRequired) != 0;
        x.primary = l.type == 1;
        // The definition names key fields by col_num, the caller by position, and the two need not
        // agree. A number that no column has is dropped.
        for (int number : r.columns)
            for (std::size_t i = 0; i < t->def.columns.size(); ++i)
                if (t->def.columns[i].number == number) x.fields.push_back(static_cast<int>(i));
        indexes->push_back(x);
    }
    return kMdbOk;
}

int JetAddCounterField(JetDatabase* db, const char* table, const char* fieldName) {
    if (int rc = Refused(db)) return rc;
    Change change(db);
    if (change.rc) return change.rc;
    Table* t = nullptr;
    if (int rc = TableNamed(db, table, &t)) return change.End(rc);
    const std::string name = fieldName ? fieldName : "";
    if (!ValidName(name) || FieldNamed(*t, name.c_str()) >= 0)
        return change.End(
            MdbFail(kMdbErrBadName, "'" + name + "' cannot be added to table " + Quoted(t->name) + "."));
    if (t->def.columns.size() >= 255 || t->def.maxCols >= 1024)
        return change.End(MdbFail(kMdbErrBadName, "Table " + Quoted(t->name) + " has too many fields."));
    // Every record is read, then written again with its number.
    std::vector<std::pair<std::uint32_t, jet::RawRow>> rows;
    // All records are collected before the first is changed. Storing during the walk could put new
    // records on pages still to be visited, and the old definition is needed to read them.
    if (!EachRow(db, t, [&](std::uint32_t at, const jet::RawRow& r) {
            rows.emplace_back(at, r);
            return true;
        }))
        return change.End(db->Damaged("the records of table " + Quoted(t->name)));
    jet::Column c;
    c.type = kMdbLong;
    c.name = name;
    c.number = t->def.maxCols;
    c.flags = jet::kColFixed | jet::kColUpdatable | jet::kColAutoLong;
    c.size = 4;
    // Taken before the column is added, so the new field starts right after the present fixed part
    // and no older field moves.
    c.fixedOffset = t->def.FixedLength();
    int id = 0;
    // Every stored column entry carries an id; the new one gets the highest plus one, so it can't
    // clash with any of them.
    for (const jet::Column& o : t->def.columns)
        id = std::max(id, static_cast<int>(Get16(o.raw.data() + (db->jet4 ? 9 : 5))) + 1);
    jet::MakeColumnRaw(*db->f, &c, id);
    t->def.columns.push_back(c);
    ++t->def.maxCols;
    std::int32_t number = 0;
    for (auto& [at, r] : rows) {
        // The empty RawRow leaves the long values alone, as the grown record still refers to them.
        RemoveRecord(db, t, at, jet::RawRow{});
        jet::RawRow grown = r;
        // The record is widened to the new definition first. SetValue works on a row that already
        // has a place for the field, and the added bytes are zero until it fills them.
        grown.present.resize(static_cast<std::size_t>(t->def.maxCols), false);
        grown.fixed.resize(static_cast<std::size_t>(t->def.FixedLength()), 0);
        MdbValue v;
        v.kind = MdbValue::kInteger;
        v.integer = ++number;
        SetValue(db, t, t->def.columns.back(), v, &grown);
        Bytes bytes;
        std::uint32_t locator = 0;
        int rc = EncodeRow(db, *t, grown, &bytes);
        if (rc == kMdbOk) rc = StoreRow(db, t, bytes, &locator);
        if (rc != kMdbOk) return change.End(rc);
    }
    // Three records get the numbers 1 to 3, so the next is 4. They were all numbered just now, so
    // the scan in JetInsert can be skipped.
    t->def.autoNumber = static_cast<std::uint32_t>(number + 1);
    t->counterKnown = true;
    WriteDef(db, t);
    return change.End(kMdbOk);
}

int JetAddIndex(JetDatabase* db, const char* table, const JetIndex& index) {
    if (int rc = Refused(db)) return rc;
    Change change(db);
    if (change.rc) return change.rc;
    Table* t = nullptr;
    if (int rc = TableNamed(db, table, &t)) return change.End(rc);
    if (t->def.logical.size() >= 32 || !ValidName(index.name))
        return change.End(MdbFail(kMdbErrBadName, "Index " + Quoted(index.name) + " cannot be added."));
    // Names are compared without regard to ASCII case, as field and table names are.
    for (const jet::LogicalIndex& l : t->def.logical)
        if (strcasecmp(l.name.c_str(), index.name.c_str()) == 0)
            return change.End(
                MdbFail(kMdbErrTableExists, "Index " + Quoted(index.name) + " already exists."));
    jet::RealIndex r;
    for (int field : index.fields) {
        const jet::Column* c = ColumnAt(*t, field);
        if (!c || r.columns.size() >= 10)
            return change.End(MdbFail(kMdbErrBadName, "Index " + Quoted(index.name) + " names no field."));
        r.columns.push_back(c->number);
    }
    r.flags = static_cast<std::uint8_t>((index.unique ? jet::kIdxUnique : 0) |
                                        (index.required || index.primary ? jet::kIdxRequired : 0) |
                                        (db->jet4 ? 0x80 : 0));
    jet::MakeRealIndexRaw(*db->f, &r, t->def.rowCount);
    t->def.real.push_back(r);
    jet::LogicalIndex l;
    l.name = index.name;
    // Read after the push_back, so it is the position of the index just added.
    l.realIndex = static_cast<int>(t->def.real.size()) - 1;
    l.type = index.primary ? 1 : 0;
    jet::MakeLogicalIndexRaw(*db->f, &l, static_cast<int>(t->def.logical.size()));
    t->def.logical.push_back(l);
    WriteDef(db, t);
    return change.End(kMdbOk);
}

// ---- records ------------------------------------------------------------------------------

int JetInsert(JetDatabase* db, const char* table, const std::vector<MdbValue>& values, std::int32_t* counter,
              std::uint32_t* locator) {
    // The caller gets 0 for a table without a counter, and also when the insert fails early.
    if (counter) *counter = 0;
    if (int rc = Refused(db)) return rc;
    Change change(db);
    if (change.rc) return change.rc;
    Table* t = nullptr;
    if (int rc = TableNamed(db, table, &t)) return change.End(rc);
    int counterField = -1;
    for (std::size_t i = 0; i < t->def.columns.size() && counterField < 0; ++i)
        if ((t->def.columns[i].flags & jet::kColAutoLong) && t->def.columns[i].type == kMdbLong)
            counterField = static_cast<int>(i);
    // The next number: never one a record holds, whatever the definition says.
    if (counterField >= 0 && !t->counterKnown) {
        // One walk over the records finds the highest number in use. If that is 41 and the
        // definition says 7, the next will be 42. Negative numbers don't count, as the search
        // starts at 0.
        std::int64_t highest = 0;
        const jet::Column& kc = t->def.columns[static_cast<std::size_t>(counterField)];
        if (!EachRow(db, t, [&](std::uint32_t, const jet::RawRow& r) {
                highest = std::max(highest, jet::IntegerOf(ValueOf(db, kc, r)));
                return true;
            }))
            return change.End(db->Damaged("the records of table " + Quoted(t->name)));
        if (t->def.autoNumber < highest + 1)
            t->def.autoNumber = static_cast<std::uint32_t>(std::min<std::int64_t>(highest + 1, INT32_MAX));
        if (t->def.autoNumber < 1) t->def.autoNumber = 1;
        t->counterKnown = true;
    }
    jet::RawRow row = jet::EmptyRow(t->def);
    for (std::size_t i = 0; i < t->def.columns.size(); ++i) {
        // A value given for the counter is ignored, but it keeps its place in `values`, which run
        // parallel to the table's fields.
        if (static_cast<int>(i) == counterField) continue;
        // Fields past the end of `values` stay null, and values past the last field are not looked
        // at.
        if (i < values.size())
            if (int rc = SetValue(db, t, t->def.columns[i], values[i], &row)) return change.End(rc);
    }
    std::int32_t number = 0;
    if (counterField >= 0) {
        // The largest 32-bit number is not given out. It is also where the scan above caps the
        // counter, so a table that has reached it is full.
        if (t->def.autoNumber >= static_cast<std::uint32_t>(INT32_MAX))
            return change.End(
                MdbFail(kMdbErrCannotWrite, "Table " + Quoted(t->name) + " has no more record numbers."));
        number = static_cast<std::int32_t>(t->def.autoNumber);
        MdbValue v;
        v.kind = MdbValue::kInteger;
        v.integer = number;
        SetValue(db, t, t->def.columns[static_cast<std::size_t>(counterField)], v, &row);
    }
    Bytes bytes;
    std::uint32_t at = 0;
    if (int rc = EncodeRow(db, *t, row, &bytes)) return change.End(rc);
    if (int rc = StoreRow(db, t, bytes, &at)) return change.End(rc);
    // Raised only after the record is stored, so an insert that fails before this point uses up no
    // number.
    if (counterField >= 0) ++t->def.autoNumber;
    ++t->def.rowCount;
    WriteDef(db, t);
    // These are set before the commit, so they count only if the call returns kMdbOk.
    if (counter) *counter = number;
    if (locator) *locator = at;
    return change.End(kMdbOk);
}

int JetUpdate(JetDatabase* db, const char* table, std::uint32_t locator, int keyField, std::int32_t key,
              const std::vector<int>& fields, const std::vector<MdbValue>& values,
              std::uint32_t* newLocator) {
    if (int rc = Refused(db)) return rc;
    RecordChange change(db, table, locator, keyField, key);
    if (change.rc) return change.rc;
    Table* t = change.t;
    jet::RawRow& row = change.row;
    const std::uint32_t found = change.found;
    // Fields and values are taken in pairs up to the shorter list. Fields not named keep what the
    // record held.
    for (std::size_t k = 0; k < fields.size() && k < values.size(); ++k) {
        const jet::Column* c = ColumnAt(*t, fields[k]);
        // A field number out of range and a counter field are passed over without an error, so a
        // record's number can't be changed here.
        if (!c || (c->flags & jet::kColAutoLong)) continue;
        // A long value replaced: its old rows go.
        if ((c->type == kMdbMemo || c->type == kMdbLongBinary) && Present(row, *c) &&
            static_cast<std::size_t>(c->varIndex) < row.var.size()) {
            // The old rows have to be found now, because SetValue overwrites the field that points
            // to them.
            std::vector<std::uint32_t> rows;
            LongValueRows(db, row.var[static_cast<std::size_t>(c->varIndex)], &rows);
            for (std::uint32_t r : rows) MarkDeleted(db, r >> 8, static_cast<int>(r & 0xff));
        }
        if (int rc = SetValue(db, t, *c, values[k], &row)) return change.End(rc);
    }
    Bytes bytes;
    if (int rc = EncodeRow(db, *t, row, &bytes)) return change.End(rc);
    // In place when it keeps its length, else moved.
    Bytes* p = Page(db, found >> 8);
    std::size_t from = 0, to = 0;
    // A record of the same length, such as one where only a fixed field has changed, is written
    // over itself, so its locator stays valid.
    if (p && RowSpan(db, *p, static_cast<int>(found & 0xff), &from, &to) && to - from == bytes.size()) {
        std::memcpy(p->data() + from, bytes.data(), bytes.size());
        Dirty(db, found >> 8);
        if (newLocator) *newLocator = found;
        return change.End(kMdbOk);
    }
    // Only the slot is marked, not the long values: those of unchanged fields are still used by
    // the new copy, and replaced ones were dealt with above.
    MarkDeleted(db, found >> 8, static_cast<int>(found & 0xff));
    std::uint32_t at = 0;
    if (int rc = StoreRow(db, t, bytes, &at)) return change.End(rc);
    WriteDef(db, t);
    // The record now has another locator and the caller's old one is dead. With a key field,
    // FindRecord could still find it by a scan.
    if (newLocator) *newLocator = at;
    return change.End(kMdbOk);
}

int JetDelete(JetDatabase* db, const char* table, std::uint32_t locator, int keyField, std::int32_t key) {
    if (int rc = Refused(db)) return rc;
    RecordChange change(db, table, locator, keyField, key);
    if (change.rc) return change.rc;
    Table* t = change.t;
    // The full row is passed here, so the rows of its long values are deleted together with the
    // record.
    RemoveRecord(db, t, change.found, change.row);
    if (t->def.rowCount > 0) --t->def.rowCount;
    WriteDef(db, t);
    return change.End(kMdbOk);
}

// Reads without a transaction of its own. The visitor must not begin or end one on `db`, because
// that can drop the Table this walk is using.
int JetScan(JetDatabase* db, const char* table, JetRowVisitor visitor, void* context) {
    if (!db) return Refused(db);
    Table* t = nullptr;
    if (int rc = TableNamed(db, table, &t)) return rc;
    std::vector<MdbValue> values;
    bool ok = EachRow(db, t, [&](std::uint32_t at, const jet::RawRow& r) {
        // One vector serves every record, so a visitor that wants to keep the values has to copy
        // them.
        values.clear();
        for (const jet::Column& c : t->def.columns) values.push_back(ValueOf(db, c, r));
        // False from the visitor ends the scan early, and the result is still kMdbOk.
        return visitor(context, at, values);
    });
    return ok ? kMdbOk : db->Damaged("the records of table " + Quoted(t->name));
}

// Reads everything reachable from the catalog and reports the first damage: each table's
// definition and maps, each live record, and each long value in full. It changes nothing in the
// file.
int JetCheckDatabase(JetDatabase* db) {
    if (!db) return Refused(db);
    if (int rc = ReadCatalog(db)) return rc;
    std::vector<std::string> names;
    // The catalog itself is left out, as ReadCatalog has just walked it.
    for (const CatalogEntry& e : db->entries)
        if (e.type == 1 && e.id != static_cast<std::int32_t>(kCatalogPage)) names.push_back(e.name);
    for (const std::string& n : names) {
        Table* t = nullptr;
        if (int rc = TableNamed(db, n.c_str(), &t)) return rc;
        bool ok = EachRow(db, t, [&](std::uint32_t, const jet::RawRow& r) {
            for (const jet::Column& c : t->def.columns) {
                if ((c.type != kMdbMemo && c.type != kMdbLongBinary) || !Present(r, c) ||
                    static_cast<std::size_t>(c.varIndex) >= r.var.size())
                    continue;
                Bytes data;
                // Called directly because ValueOf would turn a broken chain into an empty value
                // and hide the damage. Returning false ends the walk but leaves EachRow's result
                // true, while damage that EachRow finds makes it false.
                if (!LongValueBytes(db, r.var[static_cast<std::size_t>(c.varIndex)], &data)) return false;
            }
            return true;
        });
        if (!ok || db->damaged) return db->Damaged("the records of table " + Quoted(n));
    }
    return kMdbOk;
}
