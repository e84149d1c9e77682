// Readers of the metadata keys Create Grid writes into a grid's table.
#include "raster/gridmeta.h"

#include <string>

#include "core/basics.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "platform/grid/ovinterp.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/tablerec.h"

// Reads back what a grid's table records of its making, and builds the default name for a grid
// made from a table. The functions share no state. Both that return text empty the caller's buffer
// before they test anything else, so a 0 from a usable buffer leaves an empty string and not old
// text.
Flag16 GridLoadParameters(TableRec* table, NamedParamListBase* list) {
    if (!table || !list) return 0;
    MetadataNode* child = nullptr;
    TableMetadataTree* tree = TableMetadata(table, 0);
    if (!tree || !MetadataFirstChild(tree, "\\Interpolator\\Parameter", &child)) return 0;
    char name[256] = {}, value[256] = {};
    Flag16 loaded = 0;
    while (child && MetadataChildNext(&child, name, sizeof name, value, sizeof value) >= 0) {
        double v = 0;
        // An entry without a name or with a value that is no number is passed over, and the ones
        // after it still load.
        if (!name[0] || !StrToDouble(value, &v)) continue;
        list->Set(name, v);
        loaded = 1;
    }
    return loaded;
}

Flag16 GridMetaInterpolatorName(TableRec* table, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    char text[65] = {};
    if (!table || !TableMetadataGet(table, "\\Interpolator", sizeof text, text) || !text[0]) return 0;
    StrCopyBounded(buffer, text, size);
    return 1;
}

Flag16 GridDefaultTableName(const TableRec* table, const char* suffix, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    if (!table) return 0;
    char alias[32] = {};
    StrCopyBounded(alias, table->alias, sizeof alias);
    const std::string name = MessageFill(LoadResString(kStrThemeTitle), {alias, suffix ? suffix : ""});
    StrCopyBounded(buffer, name.c_str(), size);
    return 1;
}
