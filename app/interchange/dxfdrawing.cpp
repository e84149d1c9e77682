// Reading a whole drawing: sections in any order, each read to its ENDSEC,
// and the file to its EOF marker. Every entity keeps its groups as read; the
// meaning of the codes is the import's business.
#include "interchange/dxfdrawing.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/charset.h"
#include "core/strings.h"
#include "interchange/dxfread.h"

namespace {

// Null gives an empty string. The cast to unsigned char matters because toupper is undefined for
// negative values, which plain char can hold for bytes above 0x7F.
std::string Upper(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsZero(const DxfGroupPair& p, const char* word) {
    return DxfPairIs(p, 0, word);
}

// Integer and boolean groups fill both number fields, so Real() also works on them. A real group
// leaves integer at 0, and a text group leaves both numbers at 0.
DxfItem ItemOf(const DxfGroupPair& p) {
    DxfItem item{p.code, 0, 0, {}};
    switch (p.kind) {
        case kDxfDouble:
            item.real = p.real;
            break;
        case kDxfInt8:
        case kDxfInt16:
        case kDxfInt32:
        case kDxfInt64:
        case kDxfBool:
            item.integer = p.i64;
            item.real = static_cast<double>(p.i64);
            break;
        default:
            item.text = p.text;
            break;
    }
    return item;
}

// One pass over the file. The methods share the reader and its position, and append to the drawing
// as they go; neither pointer is owned. A false return stops the whole read, with the reason left
// in the reader's status.
struct Reading {
    DxfReader* r;
    DxfDrawing* d;

    // The pairs of one record after its "0 TYPE", up to the next group 0,
    // which is given back to the reader.
    bool Record(DxfEntity* e) {
        DxfGroupPair p{};
        for (;;) {
            if (!DxfReadPair(&p, r)) return false;
            if (p.code == 0) {
                // The group 0 pair belongs to the next record. Without handing it back, the
                // caller's next DxfReadPair would start inside that record and miss its type.
                r->pushBack = 1;
                return true;
            }
            e->items.push_back(ItemOf(p));
        }
    }

    // An entity whose "0 TYPE" was just read, with the records that belong
    // to it (vertices up to SEQEND, attributes of an insert up to SEQEND).
    bool Entity(const DxfGroupPair& head, DxfEntity* e) {
        e->type = Upper(head.text);
        e->line = r->lineCounter;
        if (!Record(e)) return false;
        // Counts entities inside blocks as well as those of the ENTITIES section, but not vertices
        // or attributes, which are read through Record alone.
        ++d->entityCount;
        // A POLYLINE is always taken to have vertices after it, while an INSERT has attributes
        // only when its group 66 is 1.
        bool follows = e->type == "POLYLINE" || (e->type == "INSERT" && e->Int(66) == 1);
        if (!follows) return true;
        const char* childType = e->type == "POLYLINE" ? "VERTEX" : "ATTRIB";
        DxfGroupPair p{};
        for (;;) {
            if (!DxfReadPair(&p, r)) return false;
            if (IsZero(p, "SEQEND")) {
                // SEQEND carries groups of its own. They are read into a throwaway entity so that
                // the next pair is the group 0 of the following entity.
                DxfEntity end;
                return Record(&end);
            }
            if (!IsZero(p, childType)) {
                // The sequence ends without its SEQEND: what follows is read on its own.
                r->pushBack = 1;
                return true;
            }
            DxfEntity child;
            child.type = childType;
            child.line = r->lineCounter;
            if (!Record(&child)) return false;
            e->children.push_back(std::move(child));
        }
    }

    // Entities up to (0, stop); the stop record itself is read and dropped.
    bool Entities(std::vector<DxfEntity>* out, const char* stop) {
        DxfGroupPair p{};
        for (;;) {
            if (!DxfReadPair(&p, r)) return false;
            // Record stops just before a group 0, so any other code here means the section does
            // not begin with a record.
            if (p.code != 0) {
                DxfSetStatus(r, kDxfBadSections);
                return false;
            }
            if (IsZero(p, stop)) {
                // ENDSEC is a bare marker with no groups to drain, whereas ENDBLK is a record
                // whose groups must be consumed before the next BLOCK is read.
                if (std::strcmp(stop, "ENDSEC") == 0) return true;
                DxfEntity end;
                return Record(&end);
            }
            // When stop is ENDSEC the test above has already returned, so only EOF can arrive
            // here: an ENTITIES section that was never closed fails as well.
            if (IsZero(p, "ENDSEC") || IsZero(p, "EOF")) {
                // A block without its ENDBLK.
                DxfSetStatus(r, kDxfBadSections);
                return false;
            }
            DxfEntity e;
            if (!Entity(p, &e)) return false;
            out->push_back(std::move(e));
        }
    }

    bool Blocks() {
        DxfGroupPair p{};
        for (;;) {
            if (!DxfReadPair(&p, r)) return false;
            if (IsZero(p, "ENDSEC")) return true;
            if (!IsZero(p, "BLOCK")) {
                DxfSetStatus(r, kDxfBadSections);
                return false;
            }
            DxfEntity head;
            if (!Record(&head)) return false;
            DxfBlock block;
            block.name = head.Text(2);
            // Group 3 stands in when group 2 is missing or empty.
            if (block.name.empty()) block.name = head.Text(3);
            block.baseX = head.Real(10);
            block.baseY = head.Real(20);
            block.flags = static_cast<std::int32_t>(head.Int(70));
            if (!Entities(&block.entities, "ENDBLK")) return false;
            // The key is made before the move empties block.name. Blocks are filed in upper case,
            // so lookups need an upper-case name; a second block whose name differs only in case
            // replaces the first.
            std::string key = Upper(block.name.c_str());
            d->blocks[key] = std::move(block);
        }
    }

    // Sorts a pattern by the signs of its group 49 lengths: positive is a dash, zero a dot,
    // negative a gap. Returns 0 for continuous, 1 for no dashes, 2 for dashes and gaps, 3 for
    // dashes with dots. For example 0.5, -0.25 gives 2; 0.5, -0.25, 0, -0.25 gives 3; 0, -0.25
    // gives 1. A line type without any group 49 is 0.
    static int LineTypeClass(const DxfEntity& e) {
        int dashes = 0, dots = 0, gaps = 0;
        for (const DxfItem& i : e.items) {
            if (i.code != 49) continue;
            if (i.real > 0)
                ++dashes;
            else if (i.real == 0)
                ++dots;
            else
                ++gaps;
        }
        if (gaps == 0 && dots == 0) return 0;
        if (dashes == 0) return 1;
        return dots > 0 ? 3 : 2;
    }

    bool Tables() {
        DxfGroupPair p{};
        for (;;) {
            if (!DxfReadPair(&p, r)) return false;
            if (IsZero(p, "ENDSEC")) return true;
            if (!IsZero(p, "TABLE")) {
                DxfSetStatus(r, kDxfBadTables);
                return false;
            }
            DxfEntity head;
            if (!Record(&head)) return false;
            std::string table = Upper(head.Text(2).c_str());
            for (;;) {
                if (!DxfReadPair(&p, r)) return false;
                if (p.code != 0) {
                    DxfSetStatus(r, kDxfBadTables);
                    return false;
                }
                if (IsZero(p, "ENDTAB")) break;
                if (IsZero(p, "ENDSEC")) {
                    // The last table without its ENDTAB.
                    r->pushBack = 1;
                    break;
                }
                DxfEntity entry;
                entry.type = Upper(p.text);
                if (!Record(&entry)) return false;
                // Both the table name and the record type must match. Entries of other tables are
                // still read through, so that the reader stays on a record boundary, and are then
                // dropped.
                if (table == "LAYER" && entry.type == "LAYER") {
                    DxfLayerInfo layer;
                    layer.name = entry.Text(2);
                    // A layer without group 62 gets colour 7. The number is stored with its sign.
                    layer.colour = static_cast<std::int32_t>(entry.Int(62, 7));
                    // The mask keeps the 24 colour bits, so a real value lies between 0 and
                    // 0xFFFFFF and cannot be confused with -1, which means no true colour.
                    layer.trueColour =
                        entry.Has(420) ? static_cast<std::int32_t>(entry.Int(420) & 0xFFFFFF) : -1;
                    layer.flags = static_cast<std::int32_t>(entry.Int(70));
                    layer.lineType = entry.Text(6);
                    d->layers.push_back(std::move(layer));
                } else if (table == "LTYPE" && entry.type == "LTYPE") {
                    d->lineTypes[Upper(entry.Text(2).c_str())] = LineTypeClass(entry);
                }
            }
        }
    }

    // Callback for DxfReadHeaderBody; data is the drawing handed over in DxfDrawingRead. The group
    // code is checked along with the variable name, and all other variables are ignored.
    static void HeaderValue(void* data, const char* variable, const DxfGroupPair& p) {
        auto* d = static_cast<DxfDrawing*>(data);
        if (StrEqualNoCase(variable, "$ACADVER") && p.code == 1) d->version = p.text;
        if (StrEqualNoCase(variable, "$DWGCODEPAGE") && p.code == 3) d->codePage = p.text;
    }
};

}  // namespace

// nth counts from 0 among items with this code: the decrement runs only after the code matches, so
// Find(10, 2) gives the third group 10. The pointer is into items and lasts only until that vector
// changes.
const DxfItem* DxfEntity::Find(int code, int nth) const {
    for (const DxfItem& i : items)
        if (i.code == code && nth-- == 0) return &i;
    return nullptr;
}

// The fallback applies only when the group is absent. A group that was read as text yields 0, not
// the fallback.
double DxfEntity::Real(int code, double fallback) const {
    const DxfItem* i = Find(code);
    return i ? i->real : fallback;
}

std::int64_t DxfEntity::Int(int code, std::int64_t fallback) const {
    const DxfItem* i = Find(code);
    return i ? i->integer : fallback;
}

// fallback must not be null, since it is turned into a std::string. A numeric group yields an
// empty string, because its text was never filled.
std::string DxfEntity::Text(int code, const char* fallback) const {
    const DxfItem* i = Find(code);
    return i ? i->text : fallback;
}

// Ignores case and returns the first match, or null. The pointer is into layers and is invalidated
// when a layer is added.
const DxfLayerInfo* DxfDrawing::Layer(const std::string& name) const {
    for (const DxfLayerInfo& l : layers)
        if (StrEqualNoCase(l.name.c_str(), name.c_str())) return &l;
    return nullptr;
}

// On false the drawing may be partly filled with whatever was read before the failure. Sections
// with names not handled here are skipped.
bool DxfDrawingRead(DxfReader* r, DxfDrawing* d) {
    Reading in{r, d};
    DxfGroupPair p{};
    for (;;) {
        if (!DxfReadPair(&p, r)) {
            // A file that ends before its EOF marker is cut short.
            if (r->status == kDxfEndOfFile) r->statusLine = r->lineCounter;
            return false;
        }
        if (IsZero(p, "EOF")) break;
        if (!IsZero(p, "SECTION")) {
            DxfSetStatus(r, kDxfBadSections);
            return false;
        }
        if (!DxfReadPair(&p, r)) return false;
        if (p.code != 2) {
            DxfSetStatus(r, kDxfBadSections);
            return false;
        }
        std::string name = Upper(p.text);
        bool ok = true;
        if (name == "HEADER")
            ok = DxfReadHeaderBody(r, Reading::HeaderValue, d) != 0;
        else if (name == "TABLES")
            ok = in.Tables();
        else if (name == "BLOCKS")
            ok = in.Blocks();
        else if (name == "ENTITIES")
            ok = in.Entities(&d->entities, "ENDSEC");
        else
            ok = DxfSkipSection(r) != 0;
        if (!ok) {
            // A section reader that failed without setting a status is reported as a premature end
            // of file; a more specific status is kept.
            if (r->status == 0 || r->status == kDxfEndOfFile) DxfSetStatus(r, kDxfEndOfFile);
            return false;
        }
    }
    // AutoCAD 2007 (AC1021) and later write UTF-8.
    if (d->version.size() == 6 && (d->version[0] == 'A' || d->version[0] == 'a'))
        d->utf8 = std::atoi(d->version.c_str() + 2) >= 1021;
    return true;
}

namespace {

// Values of 0x110000 and above append nothing. For example 0xB0 becomes the bytes C2 B0, and
// 0x2300 becomes E2 8C 80.
void AppendUtf8(std::string* out, std::uint32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character set of a $DWGCODEPAGE value ("ANSI_1252", "DOS850"), or -1.
int CodePageCharset(const std::string& page) {
    std::string digits;
    for (char c : page)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    if (digits.empty()) return -1;
    std::string wanted = "CP" + digits;
    for (int code = 0; code < kCharsetCount; ++code) {
        const char* name = CsIconvName(code);
        if (name && StrEqualNoCase(name, wanted.c_str())) return code;
    }
    return -1;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Works in three steps: the raw text to UTF-8, then the escapes, then UTF-8 to the system charset.
// Escapes are decoded in UTF-8 because there a backslash or percent byte is never part of a longer
// character, as it can be in some multibyte code pages.
std::string DxfDrawingText(const DxfDrawing& d, const std::string& raw) {
    std::string utf8;
    if (d.utf8) {
        utf8 = raw;
    } else {
        int cs = CodePageCharset(d.codePage);
        if (cs < 0) cs = kCharsetWindowsLatin1;
        // Four bytes is the longest UTF-8 sequence, so this leaves room for every input byte to
        // become one, plus the terminator.
        std::string buffer(raw.size() * 4 + 4, '\0');
        if (CsToUtf8(raw.c_str(), cs, buffer.data(), buffer.size()))
            utf8 = buffer.c_str();
        else
            utf8 = raw;
    }
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        // The escape is seven characters, such as \U+00B0, and the size test makes sure the last
        // digit exists. With fewer than four hex digits nothing is decoded and the backslash is
        // copied as ordinary text.
        if (c == '\\' && i + 6 < utf8.size() && (utf8[i + 1] == 'U' || utf8[i + 1] == 'u') &&
            utf8[i + 2] == '+') {
            std::uint32_t v = 0;
            int n = 0;
            while (n < 4 && Hex(utf8[i + 3 + n]) >= 0)
                v = v * 16 + static_cast<std::uint32_t>(Hex(utf8[i + 3 + n++]));
            if (n == 4) {
                AppendUtf8(&out, v);
                // Six, not seven, because the loop's own increment steps over the last digit.
                i += 6;
                continue;
            }
        }
        if (c == '%' && i + 2 < utf8.size() && utf8[i + 1] == '%') {
            char k = static_cast<char>(std::tolower(static_cast<unsigned char>(utf8[i + 2])));
            std::uint32_t code = 0;
            if (k == 'd')
                code = 0xB0;
            else if (k == 'p')
                code = 0xB1;
            else if (k == 'c')
                code = 0x2300;
            else if (k == '%')
                code = '%';
            if (code) {
                AppendUtf8(&out, code);
                i += 2;
                continue;
            }
            if (k == 'u' || k == 'o' || k == 'k') {
                // Underline, overline and strike-through switches draw nothing.
                i += 2;
                continue;
            }
            // Up to three decimal digits give a character number: "%%065" yields 65, the letter A.
            // A value of 0 is dropped, which keeps a NUL from cutting the text short at the
            // c_str() calls below.
            if (std::isdigit(static_cast<unsigned char>(utf8[i + 2]))) {
                std::size_t j = i + 2;
                std::uint32_t v = 0;
                while (j < utf8.size() && j < i + 5 && std::isdigit(static_cast<unsigned char>(utf8[j])))
                    v = v * 10 + static_cast<std::uint32_t>(utf8[j++] - '0');
                if (v > 0) AppendUtf8(&out, v);
                i = j - 1;
                continue;
            }
        }
        // An unknown code such as "%%x" also lands here: the first percent is copied and the scan
        // goes on from the second.
        out += c;
    }
    std::string result(out.size() + 4, '\0');
    // If the system charset conversion fails, the caller gets the decoded text still in UTF-8.
    if (!CsFromUtf8(out.c_str(), SysCharset(), result.data(), result.size())) return out;
    return result.c_str();
}
