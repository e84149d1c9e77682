/*
 * Reads tagged binary records in two passes: the first record's directory and field descriptions
 * become definitions, and later records are cut into values by those definitions. A record is
 * loaded by its 24-byte leader, its directory is checked against the field area, and then each
 * field's bytes are split by width or terminator and converted. Values point into the definitions
 * held by the first record, so both are cleared together on closing. The file object owns the
 * position, end flag, damage mark and error mark; a damage or error mark stops further record
 * reads until the file is closed.
 */
#include "handlers/adrg/iso8211.h"

#include <charconv>
#include <cstring>

namespace {

constexpr char kFieldTerminator = 0x1e;
constexpr char kUnitTerminator = 0x1f;
// The leader's record length counts these 24 bytes too, so they are subtracted to get the size of
// the rest.
constexpr int kLeaderSize = 24;
// The leader gives the start of the field area in five digits, so no
// directory is longer than this.
constexpr long long kMaxDirectoryBytes = 99999;

// A number of `count` characters as the C library reads it (leading blanks, a
// sign, then digits); false when the characters are not such a number.
bool IsoDigits(const char* p, int count, long long* out) {
    // Blanks, a sign and digits are taken in that order, and every remaining character must be a
    // digit: "  +12" gives 12, while "12 " fails. The callers pass at most nine characters, so the
    // sum cannot overflow.
    int i = 0;
    while (i < count && p[i] == ' ') ++i;
    bool negative = false;
    if (i < count && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    // A text of blanks alone, or one ending at its sign, holds no number; *out is written only on
    // success.
    if (i >= count) return false;
    long long v = 0;
    for (; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = negative ? -v : v;
    return true;
}

// Zero stands for "unusable" here, so the digit '0' and any other character give the same result,
// which ReadLeader rejects.
int IsoSizeDigit(char c) {
    return c >= '1' && c <= '9' ? c - '0' : 0;
}

// Where the directory ends: the first field terminator of the body.
long DirectoryEnd(const std::vector<char>& body, long rest) {
    // The search covers the record's bytes and leaves out the extra NUL that ReadLeader puts
    // behind them.
    const void* at = std::memchr(body.data(), kFieldTerminator, static_cast<std::size_t>(rest));
    return at ? static_cast<long>(static_cast<const char*>(at) - body.data()) : -1;
}

// The position counts from the byte after the directory's terminator, and the length may include
// the field's own terminator.
struct IsoEntry {
    std::string tag;
    long long length = 0, position = 0;
};

// The directory of a whole record, each entry checked against the field area.
bool ReadEntries(const Iso8211Record& r, std::vector<IsoEntry>* entries, long* fieldStart) {
    long end = DirectoryEnd(r.body, r.restLength);
    if (end < 0) return false;
    *fieldStart = end + 1;
    long long area = r.restLength - *fieldStart;
    // The directory must be a whole number of entries. With sizes 3, 4 and 5 an entry is 12 bytes:
    // 36 bytes give three entries, while 37 fail when the fourth would start at 36. An empty
    // directory succeeds with no entries.
    for (long off = 0; off < end; off += r.entrySize) {
        if (off + r.entrySize > end) return false;
        const char* e = r.body.data() + off;
        IsoEntry entry;
        entry.tag.assign(e, static_cast<std::size_t>(r.tagSize));
        if (!IsoDigits(e + r.tagSize, r.lengthSize, &entry.length) ||
            !IsoDigits(e + r.tagSize + r.lengthSize, r.positionSize, &entry.position))
            return false;
        // The position is tested first, so the subtraction cannot go below zero. In an area of 100
        // bytes, position 90 with length 10 passes and length 11 fails.
        if (entry.length < 0 || entry.position < 0 || entry.position > area ||
            entry.length > area - entry.position)
            return false;
        entries->push_back(std::move(entry));
    }
    return true;
}

// Empty parts are kept, because labels and formats are matched by their order: "A!!B" gives three
// parts, and an empty text gives one empty part.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// The defaults describe a label without a format: one untyped value that runs to a terminator.
struct IsoFormat {
    int count = 1;
    int type = kIsoUntyped;
    int width = -1;
};

// Reads a repeat count, a type letter and a width. The closing parenthesis is not needed, as
// ParseFieldDef has removed it: "3I(5" gives count 3, integer, width 5.
IsoFormat ParseFormat(const std::string& f) {
    IsoFormat out;
    std::size_t i = 0;
    int count = 0;
    bool hasCount = false;
    // Stopping once the count reaches 100000 keeps it at 999999 or less, so the int cannot
    // overflow; the width below has the same limit.
    while (i < f.size() && f[i] >= '0' && f[i] <= '9' && count < 100000) {
        count = count * 10 + (f[i++] - '0');
        hasCount = true;
    }
    // An explicit count of 0 is kept, and ParseFieldDef then passes over that format.
    if (hasCount) out.count = count;
    if (i >= f.size()) return out;
    char letter = f[i++];
    out.type = letter == 'A' || letter == 'B' ? kIsoText
               : letter == 'I'                ? kIsoInteger
               : letter == 'R'                ? kIsoReal
                                              : kIsoUntyped;
    if (i < f.size() && f[i] == '(') {
        ++i;
        int width = 0;
        bool digits = false;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9' && width < 100000) {
            width = width * 10 + (f[i++] - '0');
            digits = true;
        }
        // A bit field's width is given in bits.
        if (digits) out.width = letter == 'B' ? width / 8 : width;
    }
    return out;
}

// Takes the description apart as six control characters, a name, the labels and the formats, with
// unit terminators between the last three. It then pairs each label with a format.
void ParseFieldDef(const char* bytes, long length, Iso8211FieldDef* def) {
    std::string s(bytes, static_cast<std::size_t>(length));
    std::size_t first = s.find(kUnitTerminator);
    // Without a unit terminator there is only a name, so the field gets no subfields and
    // ParseFieldData will produce no values for it.
    if (first == std::string::npos) {
        def->name = s.size() <= 5 ? s : s.substr(6 <= s.size() ? 6 : s.size());
        if (!def->name.empty() && def->name.back() == kFieldTerminator) def->name.pop_back();
        return;
    }
    // A name part of five characters or fewer cannot hold the six control characters, so it is
    // taken whole.
    def->name = first <= 5 ? s.substr(0, first) : s.substr(6, first - 6);
    std::size_t second = s.find(kUnitTerminator, first + 1);
    std::string labels =
        s.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    // When no formats follow, the labels run to the end of the field and still carry its
    // terminator.
    if (!labels.empty() && labels.back() == kFieldTerminator) labels.pop_back();
    std::string formats;
    // The two characters skipped are the unit terminator and the opening parenthesis. The size
    // test matters because substr throws when its start lies beyond the text.
    if (second != std::string::npos && second + 2 <= s.size()) {
        formats = s.substr(second + 2);
        // Drops the closing parenthesis and the field terminator.
        formats.resize(formats.size() >= 2 ? formats.size() - 2 : 0);
    }
    if (!labels.empty() && labels[0] == '*') {
        // The star is a mark and not part of the first label; left in place, it would keep lookups
        // of that label from matching.
        def->repeating = true;
        labels.erase(0, 1);
    }
    std::vector<IsoFormat> parsed;
    if (!formats.empty())
        for (std::string f : SplitOn(formats, ',')) {
            if (!f.empty() && f.back() == ')') f.pop_back();
            parsed.push_back(ParseFormat(f));
        }
    // A format serves as many labels as its count says. With "A(2),2I(5)" and labels NAM, ROW and
    // COL, NAM is text of width 2, while ROW and COL are integers of width 5.
    std::size_t next = 0;
    int left = parsed.empty() ? 0 : parsed[0].count;
    for (const std::string& label : SplitOn(labels, '!')) {
        Iso8211SubfieldDef sub;
        sub.label = label;
        // A loop and not a single step, so that formats with count 0 are passed over. Labels left
        // when the formats run out keep the untyped defaults.
        while (next < parsed.size() && left <= 0) {
            if (++next < parsed.size()) left = parsed[next].count;
        }
        if (next < parsed.size()) {
            sub.type = parsed[next].type;
            sub.width = parsed[next].width;
            --left;
        }
        def->subfields.push_back(std::move(sub));
    }
}

// The text stays as it was read; the number is an addition for subfields typed integer or real,
// and stays 0 for others.
void ConvertValue(Iso8211Value* v) {
    if (!v->def) return;
    if (v->def->type == kIsoInteger) v->integer = Iso8211TextInteger(v->text);
    if (v->def->type == kIsoReal) v->real = Iso8211TextReal(v->text);
}

// Parses one field's data (without its field terminator) into values.
void ParseFieldData(const char* data, std::size_t n, Iso8211Field* field) {
    const Iso8211FieldDef* def = field->def;
    // A field without a description gets neither values nor repetitions, but its tag remains in
    // the record.
    if (!def || def->subfields.empty()) return;
    std::size_t at = 0;
    while (at < n) {
        std::size_t start = at;
        for (const Iso8211SubfieldDef& sub : def->subfields) {
            Iso8211Value v;
            // This points into the DDR's definition, so a value can be used only as long as the
            // DDR keeps that definition.
            v.def = &sub;
            // A fixed width takes its bytes as they are, terminators included. When fewer bytes
            // remain than the width asks, the value ends at a terminator or at the end of the data
            // instead.
            if (sub.width > 0 && n - at >= static_cast<std::size_t>(sub.width)) {
                v.text.assign(data + at, static_cast<std::size_t>(sub.width));
                at += static_cast<std::size_t>(sub.width);
            } else {
                // The terminator is consumed but not stored. Once the data is used up, the
                // remaining subfields get empty values, so every repetition adds as many values as
                // there are subfields; FindValue's index arithmetic relies on that.
                std::size_t end = at;
                while (end < n && data[end] != kUnitTerminator && data[end] != kFieldTerminator) ++end;
                v.text.assign(data + at, end - at);
                at = end < n ? end + 1 : end;
            }
            ConvertValue(&v);
            field->values.push_back(std::move(v));
        }
        ++field->repetitions;
        if (!def->repeating) break;
        // Fixed-width subfields leave a terminator behind them unread; skipping it keeps it out of
        // the next repetition.
        if (at < n && (data[at] == kUnitTerminator || data[at] == kFieldTerminator)) ++at;
        // A repetition that took nothing would repeat for ever.
        if (at == start) break;
    }
}

}  // namespace

// ---- values and fields ----------------------------------------------------------------------

const Iso8211Value* Iso8211Field::FindValue(const char* label, int repetition) const {
    if (!label || repetition < 0) return nullptr;
    if (!def) {
        // Directory-only fields carry their labels in their own texts.
        if (repetition != 0) return nullptr;
        for (const Iso8211Value& v : values)
            if (!v.def && v.text == label) return &v;
        return nullptr;
    }
    std::size_t k = def->subfields.size();
    // Repetitions lie one after another in the flat list: with three subfields, repetition 2
    // occupies indexes 6 to 8.
    std::size_t from = static_cast<std::size_t>(repetition) * k;
    for (std::size_t i = from; i < from + k && i < values.size(); ++i) {
        const Iso8211Value& v = values[i];
        if (v.def ? v.def->label == label : v.text == label) return &v;
    }
    return nullptr;
}

std::string Iso8211Text(const Iso8211Field* field, const char* label, int repetition) {
    const Iso8211Value* v = field ? field->FindValue(label, repetition) : nullptr;
    return v ? v->text : std::string();
}
// This is the number ConvertValue stored, so a subfield not typed integer gives 0 even when its
// text is made of digits.
long long Iso8211Integer(const Iso8211Field* field, const char* label, int repetition) {
    const Iso8211Value* v = field ? field->FindValue(label, repetition) : nullptr;
    return v ? v->integer : 0;
}
double Iso8211Real(const Iso8211Field* field, const char* label, int repetition) {
    const Iso8211Value* v = field ? field->FindValue(label, repetition) : nullptr;
    return v ? v->real : 0;
}

// ---- records ----------------------------------------------------------------------------------

bool Iso8211Record::ReadLeader(Iso8211File* file, bool withBody) {
    body.clear();
    restLength = 0;
    // Too few bytes for a leader count as the end of the file, so no damage mark is set here.
    if (file->ReadBytes(leader, kLeaderSize) != kLeaderSize || file->AtEnd()) return false;
    leader[kLeaderSize] = 0;
    long long length = 0;
    // An unreadable length becomes 0, which fails a whole read below but does not hinder a
    // directory read.
    if (!IsoDigits(leader, 5, &length)) length = 0;
    lengthSize = IsoSizeDigit(leader[20]);
    positionSize = IsoSizeDigit(leader[21]);
    tagSize = IsoSizeDigit(leader[23]);
    entrySize = tagSize + positionSize + lengthSize;
    // With all three sizes from 1 to 9, an entry has 3 to 27 bytes; an entry size of 0 would keep
    // the directory loops from advancing.
    if (!lengthSize || !positionSize || !tagSize) {
        file->MarkDamaged();
        return false;
    }
    restLength = length > kLeaderSize ? static_cast<long>(length - kLeaderSize) : 0;
    if (!withBody) return true;
    if (restLength == 0) {
        file->MarkDamaged();
        return false;
    }
    // The extra zero byte terminates the body and is not counted in restLength.
    body.assign(static_cast<std::size_t>(restLength) + 1, 0);
    if (file->ReadBytes(body.data(), static_cast<std::size_t>(restLength)) !=
        static_cast<std::size_t>(restLength)) {
        // Cut short: the leader promised more than the file holds.
        file->MarkDamaged();
        body.clear();
        return false;
    }
    return true;
}

namespace {
std::string LowerTag(const std::string& tag) {
    std::string lower = tag;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}
}  // namespace

void Iso8211Ddr::Clear() {
    // The map holds plain pointers to objects that defs owns, so the two must be emptied together.
    defs.clear();
    byTag_.clear();
    body.clear();
}

bool Iso8211Ddr::Read(Iso8211File* file) {
    Clear();
    if (!ReadLeader(file, true)) return false;
    std::vector<IsoEntry> entries;
    long fieldStart = 0;
    if (!ReadEntries(*this, &entries, &fieldStart)) {
        file->MarkDamaged();
        Clear();
        return false;
    }
    for (const IsoEntry& e : entries) {
        auto def = std::make_unique<Iso8211FieldDef>();
        def->tag = e.tag;
        ParseFieldDef(body.data() + fieldStart + e.position, static_cast<long>(e.length), def.get());
        // For a repeated tag the map moves to the later definition, while the earlier one stays
        // alive in defs.
        byTag_[LowerTag(e.tag)] = def.get();
        defs.push_back(std::move(def));
    }
    return true;
}

const Iso8211FieldDef* Iso8211Ddr::FindDef(const std::string& tag) const {
    auto it = byTag_.find(LowerTag(tag));
    return it == byTag_.end() ? nullptr : it->second;
}

bool Iso8211Dr::Read(Iso8211File* file) {
    fields.clear();
    directoryOnly = false;
    if (!ReadLeader(file, true)) return false;
    std::vector<IsoEntry> entries;
    long fieldStart = 0;
    if (!ReadEntries(*this, &entries, &fieldStart)) {
        file->MarkDamaged();
        fields.clear();
        return false;
    }
    // A tag that comes again adds repetitions to its field.
    std::unordered_map<std::string, std::size_t> byTag;
    for (const IsoEntry& e : entries) {
        const char* data = body.data() + fieldStart + e.position;
        std::size_t n = static_cast<std::size_t>(e.length);
        // The terminator is counted in the directory's length, but ParseFieldData expects the data
        // without it.
        if (n > 0 && data[n - 1] == kFieldTerminator) --n;
        // An index is kept and not a pointer, because fields may move its elements as it grows.
        // Tags are compared exactly here, although FindDef ignores case.
        auto [it, added] = byTag.emplace(e.tag, fields.size());
        if (added) {
            fields.emplace_back();
            fields.back().tag = e.tag;
            fields.back().def = ddr ? ddr->FindDef(e.tag) : nullptr;
        }
        ParseFieldData(data, n, &fields[it->second]);
    }
    return true;
}

bool Iso8211Dr::ReadDirectory(Iso8211File* file) {
    fields.clear();
    directoryOnly = true;
    if (!ReadLeader(file, false)) return false;
    std::vector<char> entry(static_cast<std::size_t>(entrySize));
    for (long long read = 0;; read += entrySize) {
        // Bounds the loop when no terminator turns up: with 12-byte entries it makes at most 8333
        // reads.
        if (read + entrySize > kMaxDirectoryBytes) {
            file->MarkDamaged();
            fields.clear();
            return false;
        }
        std::size_t got = file->ReadBytes(entry.data(), entry.size());
        // Tested before the byte count, since the terminator may be followed by fewer bytes than
        // an entry holds. Going back by the bytes just read also clears an end flag that a short
        // read has set.
        if (got >= 1 && entry[0] == kFieldTerminator) {
            // Stand at the terminator: the field area follows it.
            return file->Seek(file->Position() - static_cast<long long>(got));
        }
        if (got != entry.size()) {
            file->MarkDamaged();
            fields.clear();
            return false;
        }
        long long length = 0, position = 0;
        if (!IsoDigits(entry.data() + tagSize, lengthSize, &length) ||
            !IsoDigits(entry.data() + tagSize + lengthSize, positionSize, &position) || length < 0 ||
            position < 0) {
            file->MarkDamaged();
            fields.clear();
            return false;
        }
        Iso8211Field f;
        f.tag.assign(entry.data(), static_cast<std::size_t>(tagSize));
        f.repetitions = 1;
        // These values have no definition, so FindValue recognises them by their text.
        Iso8211Value len, pos;
        len.text = "LEN";
        len.integer = length;
        pos.text = "POS";
        pos.integer = position;
        f.values.push_back(std::move(len));
        f.values.push_back(std::move(pos));
        fields.push_back(std::move(f));
    }
}

const Iso8211Field* Iso8211Dr::FindField(const char* tag) const {
    if (!tag) return nullptr;
    for (const Iso8211Field& f : fields)
        if (f.tag == tag) return &f;
    return nullptr;
}

// ---- the file --------------------------------------------------------------------------------

Iso8211File::Iso8211File() {
    // The data record looks up tags in its sibling member; copying is deleted, so this pointer
    // stays within its own object.
    dr_.ddr = &ddr_;
}

Iso8211File::~Iso8211File() {
    Close();
}

bool Iso8211File::Open(const char* fileName) {
    Close();
    name_ = fileName ? fileName : "";
    // Only the remembered name is cut to 259 characters; the file is opened by the full name.
    if (name_.size() >= 260) name_.resize(259);
    file_ = fileName ? std::fopen(fileName, "rb") : nullptr;
    open_ = file_ != nullptr;
    if (!open_) return false;
    // A false result with IsOpen() true means that the file was opened but its DDR could not be
    // read.
    return ddr_.Read(this);
}

bool Iso8211File::ReadNextRecord() {
    // After damage the position need not be the start of a record, so reading does not resume
    // until the file is closed and opened again.
    if (!open_ || errorMark_ || damaged_) return false;
    return dr_.Read(this);
}

bool Iso8211File::ReadNextDirectory() {
    if (!open_ || errorMark_ || damaged_) return false;
    return dr_.ReadDirectory(this);
}

// Runs before every opening and on destruction, so it must cope with a file that was never opened.
// The remembered name is kept.
void Iso8211File::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    open_ = false;
    position_ = 0;
    atEnd_ = false;
    damaged_ = false;
    errorMark_ = 0;
    ddr_.Clear();
    dr_.fields.clear();
    dr_.body.clear();
}

std::size_t Iso8211File::ReadBytes(void* buffer, std::size_t count) {
    if (!file_ || errorMark_) {
        atEnd_ = true;
        return 0;
    }
    std::size_t got = std::fread(buffer, 1, count, file_);
    position_ += static_cast<long long>(got);
    if (got < count) atEnd_ = true;
    return got;
}

bool Iso8211File::Seek(long long offset) {
    if (!file_ || errorMark_) return false;
    if (offset < 0 || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        // A failed seek blocks later reads and seeks until Close resets the mark, since the
        // position is no longer known.
        errorMark_ = -1;
        atEnd_ = true;
        return false;
    }
    position_ = offset;
    atEnd_ = false;
    return true;
}

// ---- numbers -------------------------------------------------------------------------------

namespace {
// std::from_chars accepts a leading minus but neither blanks nor a plus, so those are passed over
// first.
const char* SkipBlanksAndPlus(const std::string& text, const char** end) {
    const char* p = text.c_str();
    *end = p + text.size();
    while (p < *end && (*p == ' ' || *p == '\t')) ++p;
    if (p < *end && *p == '+') ++p;
    return p;
}
}  // namespace

// Conversion stops at the first character that does not fit, so "12AB" gives 12, and a text
// without leading digits gives 0.
long long Iso8211TextInteger(const std::string& text) {
    if (text.size() > 14) return 0;
    const char* end = nullptr;
    const char* p = SkipBlanksAndPlus(text, &end);
    long long v = 0;
    std::from_chars(p, end, v);
    return v;
}

double Iso8211TextReal(const std::string& text) {
    if (text.size() > 30) return 0;
    const char* end = nullptr;
    const char* p = SkipBlanksAndPlus(text, &end);
    double v = 0;
    // from_chars ignores the locale, so the decimal separator is a point everywhere; on failure v
    // stays 0.
    std::from_chars(p, end, v);
    return v;
}

double Iso8211DegreesMinutesSeconds(const std::string& text) {
    if (text.size() < 6 || text.size() > 30) return 0;
    // Without a point the whole seconds end the text.
    std::size_t mark = text.find('.');
    if (mark == std::string::npos) mark = text.size();
    // Four digits of minutes and seconds must stand before the mark, or the offsets below would
    // wrap around.
    if (mark < 4) return 0;
    // Fields are counted back from the mark. In "-0123015.50" the mark is 8, giving degrees -12,
    // minutes 30 and seconds 15.50, or about -12.5043.
    double degrees = Iso8211TextReal(text.substr(0, mark - 4));
    double minutes = Iso8211TextReal(text.substr(mark - 4, 2));
    double seconds = Iso8211TextReal(text.substr(mark - 2));
    std::size_t first = text.find_first_not_of(' ');
    // The sign comes from the text because zero degrees would lose it: "-0003000" must give -0.5.
    bool negative = first != std::string::npos && text[first] == '-';
    double part = (minutes + seconds / 60.0) / 60.0;
    return negative ? degrees - part : degrees + part;
}
