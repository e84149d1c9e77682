// The Import statement: Import <file> [Type <kind>] <the kind's clauses>.
// DXF: [Into <table>] [Overwrite] [Warnings On|Off]
//   [Preserve MultiPolygonRgns As Blocks] [Preserve AttributeData]
//   [CoordSys ...] [Autoflip] [Transform (x1, y1) (x2, y2) (x3, y3) (x4, y4)]
//   [Read Integer As Decimal] [Read Float As Decimal]
//   [Store [Handles] [Elevation] [VisibleOnly]]
//   { Layer <name> [Into <table>] [Preserve ...] }
// ASCII, CSV: [Delimiter "c"|code] [Titles] [CharSet "name"] [Into <table>] [Overwrite]
#include <cstring>
#include <string>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "interchange/dxfimport.h"
#include "interchange/filestmts.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "ogc/gmlfile.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// The kinds this build reads; the others are refused by name.
// The interchange kind is known by its word and extension, but no reader of
// its files is built: it is refused as that kind, not as an unknown one.
Flag16 InterchangeImportRefused(const std::string&) {
    ReportError(kSevError, kMsgNotAvailable, "Import of OVF interchange files");
    return 0;
}

// ImportStatement walks these rows in order and runs the first that matches. Both columns are
// compared without regard to case, so "Type csv" and a file named ROADS.CSV find the same row. A
// new kind needs only a row here and a handler that starts on the first token after the type.
const ImportKind kImportKinds[] = {
    {"OVF", ".ovf", InterchangeImportRefused}, {"DXF", ".dxf", DxfImportClauses},
    {"ASCII", ".txt", TextImportClauses},      {"CSV", ".csv", CsvImportClauses},
    {"GML", ".gml", GmlImportClauses},
};

// Takes over the block a parser returned: its text is copied out first and the handle freed
// afterwards, so callers must not free it again. A null handle gives empty text.
std::string TakeText(MemHandle* h) {
    std::string text = *h ? static_cast<const char*>(*h) : "";
    FreeHandle(h);
    return text;
}

std::string Extension(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    std::size_t dot = path.rfind('.');
    // A dot counts only after the last separator, so a dotted folder is not taken for an
    // extension: "data.v2/roads" gives "", while "data.v2/roads.dxf" gives ".dxf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

// Entered on "Preserve": which of the two it names.
Flag16 PreserveClause(int* blocks, int* data) {
    AdvanceToken();
    // Only the flag of the clause read is set to 1 and the other is left alone, so the caller must
    // pass both in as zero to tell which one was named.
    if (TestKeyword(kKwMultipolygonrgns)) {
        AdvanceToken();
        if (!ExpectKeyword(kKwAs) || !ExpectKeyword(kKwBlocks)) return 0;
        *blocks = 1;
        return 1;
    }
    if (!ExpectKeyword(kKwAttributedata)) return 0;
    *data = 1;
    return 1;
}

// Entered on "Into". The name is stored only after it has parsed, so a failure leaves the target
// as it was.
Flag16 TableInto(std::string* out) {
    AdvanceToken();
    MemHandle h = nullptr;
    if (!ParseTablePathExpr(&h)) return 0;
    *out = TakeText(&h);
    return 1;
}

}  // namespace

Flag16 GmlImportClauses(const std::string& source) {
    GmlFileImportRequest rq;
    rq.source = source;
    for (;;) {
        // HaveToken comes first so that the end of the statement gives 0 and leaves through the
        // last branch. Clauses may stand in any order, and a repeated one overwrites what the
        // earlier one set.
        KeywordId id = HaveToken() ? CurrentKeyword() : 0;
        if (id == kKwLayer) {
            AdvanceToken();
            if (!ParseStringExprText(&rq.layer)) return 0;
        } else if (id == kKwStyle) {
            AdvanceToken();
            if (!ExpectKeyword(kKwAuto)) return 0;
            // On and Off are only tested here; the one AdvanceToken below the three branches steps
            // past whichever matched.
            if (TestKeyword(kKwOn)) {
                rq.autoStyle = true;
            } else if (TestKeyword(kKwOff)) {
                rq.autoStyle = false;
            } else {
                ReportExpected(kKwOn);
                return 0;
            }
            AdvanceToken();
        } else if (id == kKwInto) {
            AdvanceToken();
            MemHandle h = nullptr;
            if (!ParseTablePathExpr(&h)) return 0;
            rq.into = h ? static_cast<const char*>(h) : "";
            FreeHandle(&h);
        } else if (id == kKwOverwrite) {
            AdvanceToken();
            rq.overwrite = true;
        } else {
            break;
        }
    }
    return GmlFileImport(rq);
}

Flag16 ParseTypeWord(std::string* word) {
    // The end of the statement must be caught before the current token is read below.
    if (!HaveToken()) {
        ReportExpected(kWantString);
        return 0;
    }
    const ValueCell* t = CurrentToken();
    // A bare word is taken by its spelling and not evaluated: Type DXF gives "DXF", and a
    // variable's name here would be looked up as a kind of that name. Anything else goes through
    // the string parser, so Type "DXF" gives the same word.
    if (t->type == kValKeyword || t->type == kValName || t->type == kValNameLit) {
        char text[64];
        TokenText(t, text, sizeof text);
        *word = text;
        AdvanceToken();
        return 1;
    }
    MemHandle h = nullptr;
    if (!ParseStringExpr(&h)) return 0;
    *word = TakeText(&h);
    return 1;
}

// Entered on "Transform". Points 1 and 2 are opposite corners of the first rectangle, 3 and 4
// those of the second. Corners are not put in order, so x1 may be greater than x2. A point that
// fails to parse leaves both outputs untouched, but a flat rectangle is refused only after both
// are written.
Flag16 ParseTransformClause(DRect* first, DRect* second) {
    AdvanceToken();
    double v[8];
    for (int i = 0; i < 4; ++i)
        if (!ParsePointExpr(&v[2 * i], &v[2 * i + 1])) return 0;
    *first = DRect{v[0], v[1], v[2], v[3]};
    *second = DRect{v[4], v[5], v[6], v[7]};
    // One side of length zero in either rectangle is enough: (0, 0) (100, 50) (10, 10) (10, 20) is
    // refused because the second has x1 = x2 = 10, and no scale can be had from such a side.
    if (first->x1 == first->x2 || first->y1 == first->y2 || second->x1 == second->x2 ||
        second->y1 == second->y2) {
        ReportError(kSevError, kMsgDxfTransformFlat);
        return 0;
    }
    return 1;
}

// Reads the path and the optional Type, picks a row of kImportKinds and leaves the rest of the
// statement to its handler, whose result becomes the statement's.
Flag16 ImportStatement() {
    AdvanceToken();  // "import"
    MemHandle h = nullptr;
    if (!ParsePathExpr(&h)) return 0;
    std::string source = TakeText(&h);
    PathFixSeparators(source.data());
    std::string word;
    if (TestKeyword(kKwType)) {
        AdvanceToken();
        if (!ParseTypeWord(&word)) return 0;
    }
    std::string extension = Extension(source);
    for (const ImportKind& k : kImportKinds) {
        // A Type word decides alone and the extension is then ignored: "notes.txt" Type "CSV" runs
        // the CSV handler, and an unknown word is refused even if the extension is known.
        bool chosen = word.empty() ? StrEqualNoCase(extension.c_str(), k.extension)
                                   : StrEqualNoCase(word.c_str(), k.word);
        if (chosen) return k.run(source);
    }
    std::string name = "Import of " + (word.empty() ? extension : word) + " files";
    ReportError(kSevError, kMsgNotAvailable, name.c_str());
    return 0;
}

Flag16 DxfImportClauses(const std::string& source) {
    DxfImportRequest rq;
    rq.source = source;
    // Null until the first Layer clause, then the entry of the latest one. It decides where Into
    // and Preserve go: in Into "all" Layer "A" Into "a", the first target is the request's and the
    // second belongs to layer A.
    DxfImportLayer* layer = nullptr;
    int blocks = 0, data = 0;
    for (;;) {
        KeywordId id = HaveToken() ? CurrentKeyword() : 0;
        if (id == kKwInto) {
            if (!TableInto(layer ? &layer->into : &rq.into)) return 0;
        } else if (id == kKwOverwrite) {
            AdvanceToken();
            rq.overwrite = true;
        } else if (id == kKwWarnings) {
            AdvanceToken();
            rq.warnings = ParseOnOff(1) != 0;
        } else if (id == kKwPreserve) {
            // Read into fresh flags first, because the same clause serves either the whole import
            // or the current layer. Flags are only ever raised, so a second Preserve adds to the
            // first.
            int b = 0, d = 0;
            if (!PreserveClause(&b, &d)) return 0;
            if (layer) {
                if (b) layer->preserveBlocks = 1;
                if (d) layer->preserveData = 1;
            } else {
                blocks |= b;
                data |= d;
            }
        } else if (id == kKwCoordSys) {
            AdvanceToken();
            std::int16_t type = 0;
            // The parameters and bounds start cleared for each clause, and the request's system is
            // built only once the whole clause has parsed. coordSysSet records that a system was
            // given.
            ProjParams params;
            CSysParamsClear(&params);
            DRect bounds{0, 0, 0, 0};
            if (!ParseCoordSysClause(&type, &params, &bounds)) return 0;
            CSysInitWithBounds(&rq.coordSys, type, &params, &bounds);
            rq.coordSysSet = true;
        } else if (id == kKwAutoflip) {
            AdvanceToken();
            rq.autoflip = true;
        } else if (id == kKwTransform) {
            if (!ParseTransformClause(&rq.dxfRect, &rq.tableRect)) return 0;
            rq.transformSet = true;
        } else if (id == kKwRead) {
            AdvanceToken();
            // The word is tested without being consumed, so the single AdvanceToken below serves
            // both Integer and Float. Each clause sets one flag; a statement wanting both needs
            // two Read clauses.
            bool integer = TestKeyword(kKwInteger) != 0;
            if (!integer && !TestKeyword(kKwFloat)) {
                ReportExpected(kKwInteger);
                return 0;
            }
            AdvanceToken();
            if (!ExpectKeyword(kKwAs) || !ExpectKeyword(kKwDecimal)) return 0;
            (integer ? rq.integerAsDecimal : rq.floatAsDecimal) = true;
        } else if (id == kKwStore) {
            AdvanceToken();
            // Store takes one or more words in any order, so "Store Handles VisibleOnly" sets two
            // flags. The inner loop stops at the first other word, which the outer loop then reads
            // as a clause; Store with no word of its own is an error.
            bool any = false;
            for (;;) {
                if (TestKeyword(kKwHandles))
                    rq.storeHandles = true;
                else if (TestKeyword(kKwElevation))
                    rq.storeElevation = true;
                else if (TestKeyword(kKwVisibleonly))
                    rq.visibleOnly = true;
                else
                    break;
                AdvanceToken();
                any = true;
            }
            if (!any) {
                ReportExpected(kKwHandles);
                return 0;
            }
        } else if (id == kKwLayer) {
            AdvanceToken();
            MemHandle h = nullptr;
            if (!ParseStringExpr(&h)) return 0;
            rq.layers.push_back({TakeText(&h), "", -1, -1});
            // Taken again after each push_back, since growing the vector may move its entries and
            // leave an older pointer dangling.
            layer = &rq.layers.back();
        } else {
            break;
        }
    }
    rq.preserveBlocks = blocks != 0;
    rq.preserveData = data != 0;
    return DxfImport(rq);
}
