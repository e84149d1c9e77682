// The themes as far as map drawing needs them: a theme's kind, table and
// expression, its entries and the dot-density settings. Theme statements,
// classification and legends come with the theme subsystem.
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "kestrel/expr.h"
#include "res/msgids.h"
#include "themes/theme.h"

// Creates a theme record, evaluates its expression and finds the entry a value falls in. ThmNew
// compiles and binds the expression, ThmAddEntry appends entries, and the value that ThmEvalRow
// yields is what ThmFindEntry takes. Entries are searched in the order they were added, so that
// order decides the result. ThmFree releases the whole record.
ThemeRec* ThmNew(std::int32_t kind, TableRec* table, const char* exprText) {
    auto* t = static_cast<ThemeRec*>(std::calloc(1, sizeof(ThemeRec)));
    if (!t) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    t->kind = kind;
    t->table = table;
    t->dotSize = 2;
    t->dotStyle = 1;
    if (exprText && *exprText) {
        TableRec* tables[1] = {table};
        // Compiling comes first because binding works on the compiled code. If either step fails,
        // ThmFree can take the half-built record, since calloc left its unset fields zero.
        if (!CompileExpressionText(exprText, &t->expr, nullptr) ||
            !BindExpressionNames(table ? 1 : 0, tables, &t->expr)) {
            ThmFree(&t);
            return nullptr;
        }
    }
    return t;
}

// Nulls the caller's pointer, so a second call does nothing. The table is left alone.
void ThmFree(ThemeRec** theme) {
    if (!theme || !*theme) return;
    ThemeRec* t = *theme;
    if (t->expr) FreeExprCode(&t->expr);
    if (t->rows) FreeHandle(&t->rows);
    FreeValue(&t->ignoredValue);
    std::free(t->entries);
    std::free(t);
    *theme = nullptr;
}

Flag16 ThmAddEntry(ThemeRec* theme, const ThemeEntry* entry) {
    if (!theme || !entry) return 0;
    // The array may move, so entry pointers held from before this call go stale. On failure the
    // old array and its count stay valid.
    void* grown =
        std::realloc(theme->entries, sizeof(ThemeEntry) * static_cast<std::size_t>(theme->entryCount + 1));
    if (!grown) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    theme->entries = static_cast<ThemeEntry*>(grown);
    theme->entries[theme->entryCount++] = *entry;
    return 1;
}

std::int32_t ThmGetKind(const ThemeRec* theme) {
    return theme ? theme->kind : -1;
}

TableRec* ThmGetTable(const ThemeRec* theme) {
    return theme ? theme->table : nullptr;
}

Flag16 ThmEvalRow(const ThemeRec* theme, ValueCell* value) {
    if (!theme || !value || !theme->expr) return 0;
    return EvaluateExpression(theme->expr, value);
}

// Returns the index of the first match, or -1 when nothing matches or the value cannot be
// converted.
std::int32_t ThmFindEntry(const ThemeRec* theme, const ValueCell* value, int linear) {
    if (!theme || !value || theme->entryCount <= 0) return -1;
    if (linear || theme->kind == kThmValues) {
        char text[256] = {};
        if (!ValueToText(value, text, sizeof text, -1, 0)) return -1;
        for (std::int32_t i = 0; i < theme->entryCount; ++i)
            if (StrEqualNoCase(theme->entries[i].text, text)) return i;
        return -1;
    }
    double x = 0;
    if (!ValueToDouble(value, &x)) return -1;
    for (std::int32_t i = 0; i < theme->entryCount; ++i) {
        const ThemeEntry& e = theme->entries[i];
        bool last = i == theme->entryCount - 1;
        // The upper bound belongs to the next range, except in the last one. With ranges 0 to 10
        // and 10 to 20, the value 10 falls in entry 1, and so does 20.
        if (x >= e.low && (x < e.high || (last && x <= e.high))) return i;
    }
    return -1;
}

double ThmDensityDotValue(const ThemeRec* theme) {
    return theme ? theme->dotValue : 0;
}
std::int16_t ThmDensityDotSize(const ThemeRec* theme) {
    return theme ? theme->dotSize : 0;
}
std::int16_t ThmDensityDotStyle(const ThemeRec* theme) {
    return theme ? theme->dotStyle : 0;
}
std::uint32_t ThmDensityDotColor(const ThemeRec* theme) {
    return theme ? theme->dotColour : 0;
}
