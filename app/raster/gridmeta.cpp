// Readers of the metadata keys Create Grid writes into a grid's table.
#include "raster/gridmeta.h"

#include "core/basics.h"
#include "core/strings.h"
#include "core/utils.h"
#include "platform/grid/ovinterp.h"
#include "tables/metadata.h"

// Reads back what a grid table's metadata tells of its interpolation. Both readers return 0 when
// the table or the key is absent, so a caller can treat such a grid as having no recorded origin.
Flag16 GridLoadParameters(TableRec* table, NamedParamListBase* list) {
    if (!table || !list) return 0;
    MetadataNode* child = nullptr;
    TableMetadataTree* tree = TableMetadata(table, 0);
    if (!tree || !MetadataFirstChild(tree, "\\Interpolator\\Parameter", &child)) return 0;
    char name[256] = {}, value[256] = {};
    Flag16 loaded = 0;
    while (child && MetadataChildNext(&child, name, sizeof name, value, sizeof value) >= 0) {
        double v = 0;
        // An unnamed or non-numeric entry is skipped without ending the walk, and does not count
        // as loaded.
        if (!name[0] || !StrToDouble(value, &v)) continue;
        list->Set(name, v);
        loaded = 1;
    }
    return loaded;
}

Flag16 GridMetaInterpolatorName(TableRec* table, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    // Emptied before the lookup, so a failed call still leaves a valid string.
    buffer[0] = 0;
    char text[65] = {};
    if (!table || !TableMetadataGet(table, "\\Interpolator", sizeof text, text) || !text[0]) return 0;
    StrCopyBounded(buffer, text, size);
    return 1;
}
