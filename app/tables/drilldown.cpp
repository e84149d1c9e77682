// Drill-down component tables.
#include "tables/drilldown.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/support.h"
#include "core/utils.h"
#include "tables/metadata.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"

namespace {

// Both roots start with a backslash and end without one, because DrilldownKeyBelow puts the
// separator in: kManagerKey with "IsDLL" gives "\DDMap\HierarchyManager\IsDLL".
constexpr const char* kComponentsKey = "\\DDMap\\ComponentMaps";
constexpr const char* kManagerKey = "\\DDMap\\HierarchyManager";

// The key of `leaf` below one of the two roots above.
std::string DrilldownKeyBelow(const char* root, const std::string& leaf) {
    std::string key(root);
    key += '\\';
    key += leaf;
    return key;
}

// A column number from 1: a missing, unreadable or smaller value gives 1.
std::int32_t ColumnNumber(MetadataNode* node, const char* key) {
    char text[32];
    if (MetadataGet(node, key, text, sizeof text) <= 0) return 1;
    char* end = nullptr;
    // strtol stops at the first character that is no digit, so "12abc" gives 12, while "abc"
    // leaves end at text and gives 1, as do "0" and "-3". The upper bound keeps the cast from
    // cutting off bits where long has 64.
    long n = std::strtol(text, &end, 10);
    return end != text && n >= 1 && n <= 0x7fffffff ? static_cast<std::int32_t>(n) : 1;
}

void Text(MetadataNode* node, const char* key, char* out, int size) {
    // Emptied before the call and again after a negative result, so a failed read leaves an empty
    // string and no partial text; size must be at least 1.
    out[0] = '\0';
    if (MetadataGet(node, key, out, size) < 0) out[0] = '\0';
}

// A component opens hidden, as an Open Table of its file opens it: with the
// table extension, from the search path when it is found there, and what it
// reports is not shown. Within an open for text from outside it opens
// read-only and local-only, as that open does.
Flag16 OpenComponent(const char* file) {
    char path[kPathSize];
    if (!file[0] || std::strlen(file) >= sizeof path) return 0;
    StrCopyBounded(path, file, sizeof path);
    PathSetKindExtension(path, kFileKindTab);
    if (SearchPathRec* search = SearchPathLoad()) {
        char found[kPathSize];
        if (SearchPathFind(search, path, kFileKindTab, found, sizeof found))
            StrCopyBounded(path, found, sizeof path);
        SearchPathFree(search);
    }
    // The count is taken before the open so that errors are cleared only when none were pending;
    // otherwise the caller's earlier ones would be lost too.
    const int before = ErrCount();
    SetLastOpenedTable(nullptr);
    const Flag16 ok = OpenTableDefinitionSimple(path, "", 1, 0, 0, 0);
    if (before == 0) ErrClear();
    return ok;
}

}  // namespace

DrilldownRec* DrilldownOf(const TableRec* table) {
    return table ? static_cast<DrilldownRec*>(table->drilldown) : nullptr;
}

Flag16 DrilldownOpenComponents(TableRec* table) {
    if (!table) return 0;
    DrilldownFree(table);
    auto* rec = static_cast<DrilldownRec*>(std::calloc(1, sizeof(DrilldownRec)));
    if (!rec) return 0;
    // Attached before the steps that can fail, so after a return of 0 the table may still carry a
    // zeroed or partly filled record, which DrilldownFree releases.
    table->drilldown = rec;
    TableMetadataTree* tree = TableMetadata(table, 1);
    if (!tree) return 0;
    // The names first: each component's key is taken out of the tree as it is read.
    std::vector<std::string> names;
    MetadataNode* cursor = nullptr;
    if (MetadataFirstChild(tree, kComponentsKey, &cursor)) {
        char name[kMetaPathLimit + 1];
        while (cursor) {
            MetadataChildNext(&cursor, name, sizeof name, nullptr, 0);
            names.emplace_back(name);
        }
    }
    Flag16 result = 0;
    // Points at the link to fill next and moves on only when a component is accepted, so the list
    // keeps the order of the names and skipped ones leave no gap.
    DrilldownComponent** tail = &rec->components;
    for (const std::string& name : names) {
        std::string path = DrilldownKeyBelow(kComponentsKey, name);
        // The detached node belongs to this loop, so every way out of the pass below has to free
        // it.
        MetadataNode* node = MetadataDetachKey(tree, path.c_str());
        if (!node) continue;
        auto* c = static_cast<DrilldownComponent*>(std::calloc(1, sizeof(DrilldownComponent)));
        if (!c) {
            MetadataFree(node);
            break;
        }
        Text(node, "\\File", c->file, sizeof c->file);
        PathFixSeparators(c->file);
        PathTrimStemBlanks(c->file);
        result = OpenComponent(c->file);
        TableRec* opened = nullptr;
        if (result) {
            // The open returns only a flag, so the table record is looked up afterwards by the
            // alias made from the file name.
            char alias[64];
            PathToAlias(c->file, alias);
            if (!FindTableByNameEx(alias, nullptr, &opened, 1)) opened = nullptr;
        }
        if (!opened) {
            std::fputs("Couldn't open table ", stderr);
            CsWriteTerminal(stderr, c->file);
            std::fputc('\n', stderr);
            // Not linked into the list yet, so it can be freed without mending any pointer.
            std::free(c);
            MetadataFree(node);
            continue;
        }
        c->table = opened;
        Text(node, "\\LevelID", c->levelId, sizeof c->levelId);
        c->featureIdColumn = ColumnNumber(node, "\\FeatureIDCol");
        c->featureCaptionColumn = ColumnNumber(node, "\\FeatureCaptionCol");
        MetadataFree(node);
        *tail = c;
        tail = &c->next;
    }
    char flag[16];
    std::string key = DrilldownKeyBelow(kManagerKey, "IsDLL");
    Text(tree, key.c_str(), flag, sizeof flag);
    // A missing flag reads as an empty string and counts as 0, as does anything but "TRUE" in
    // either case.
    rec->managerIsLibrary = StrEqualNoCase(flag, "TRUE") ? 1 : 0;
    key = DrilldownKeyBelow(kManagerKey, "ID");
    Text(tree, key.c_str(), rec->managerId, sizeof rec->managerId);
    key = DrilldownKeyBelow(kManagerKey, "InitialLevel");
    Text(tree, key.c_str(), rec->currentLevel, sizeof rec->currentLevel);
    // The result is that of the last open: if the first of two components opens and the second
    // fails, this returns 0 although the first stays listed.
    return rec->components ? result : 0;
}

void DrilldownFree(TableRec* table) {
    DrilldownRec* rec = DrilldownOf(table);
    if (!rec) return;
    for (DrilldownComponent* c = rec->components; c;) {
        // Read before the free, since the link lies in the block being released.
        DrilldownComponent* next = c->next;
        std::free(c);
        c = next;
    }
    std::free(rec);
    // Cleared so that a second call finds no record and returns at once.
    table->drilldown = nullptr;
}

void TableOwnMetadataFree(TableRec* table) {
    // Only a first base that this table owns is touched; one whose owner is another table keeps
    // its metadata.
    if (!table || table->baseCount < 1 || !table->bases[0] || table->bases[0]->owner != table) return;
    MetadataFree(static_cast<TableMetadataTree*>(table->bases[0]->metadata));
    table->bases[0]->metadata = nullptr;
}

Flag16 TableLayerRecordSync(TableRec*, void*) {
    return 1;
}
