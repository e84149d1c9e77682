// "Create" begins some thirty statements; the word after it chooses the handler.
#include "kestrel/createstmt.h"

#include "core/errors.h"
#include "kestrel/createtable.h"
#include "kestrel/dispatch.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/menustmt.h"
#include "kestrel/objectsstmt.h"
#include "kestrel/objstmt.h"
#include "kestrel/runstate.h"
#include "kestrel/selectstmt.h"
#include "kestrel/tablestmts.h"
#include "res/msgids.h"

namespace {

using CreateHandler = Flag16 (*)(KeywordId word);

// Grids are made by their owner above the language.
Flag16 CreateGridRoute(KeywordId) {
    // The hook is looked up at each call, so it may be set after start-up. Without one, the report
    // is followed by a step past "Grid", as for the other routes that have no handler.
    const KestrelHooks* up = KestrelGetHooks();
    if (!up->createGrid) {
        ReportError(kSevError, kMsgNotAvailable, "Create Grid");
        AdvanceToken();
        return 0;
    }
    return up->createGrid();
}

struct CreateRoute {
    KeywordId id;
    CreateHandler handler;  // null: installed from a layer above (CreateStatementInstall)
    const char* name;
};

// Keyword ids of the words after "create".
const CreateRoute kCreateRoutes[] = {
    {kKwIndex, CreateIndexStmt, "Create Index"},
    {kKwTable, CreateTableStmt, "Create Table"},
    {kKwView, CreateViewStmt, "Create View"},
    {kKwMenu, nullptr, "Create Menu"},
    {kKwGrid, CreateGridRoute, "Create Grid"},
    {kKwLine, CreateObjectStmt, "Create Line"},
    {kKwPoint, CreateObjectStmt, "Create Point"},
    {kKwPline, CreateObjectStmt, "Create Pline"},
    {kKwRegion, CreateObjectStmt, "Create Region"},
    {kKwArc, CreateObjectStmt, "Create Arc"},
    {kKwText, CreateObjectStmt, "Create Text"},
    {kKwRect, CreateObjectStmt, "Create Rect"},
    {kKwRoundRect, CreateObjectStmt, "Create RoundRect"},
    {kKwEllipse, CreateObjectStmt, "Create Ellipse"},
    {kKwFrame, CreateObjectStmt, "Create Frame"},
    {kKwMultipoint, CreateObjectStmt, "Create Multipoint"},
    {kKwCollection, CreateObjectStmt, "Create Collection"},
    {kKwRanges, nullptr, "Create Ranges"},
    {kKwMap, CreateMapStmt, "Create Map"},
    {kKwLegend, nullptr, "Create Legend"},
    {kKwObject, CreateObjectAsStatement, "Create Object"},
    {kKwReport, nullptr, "Create Report"},
    {kKwButtonPad, nullptr, "Create ButtonPad"},
    {kKwButtonPads, nullptr, "Create ButtonPads"},
    {kKwStyles, nullptr, "Create Styles"},
    {kKwRedistricter, nullptr, "Create Redistricter"},
    {kKwCartographic, nullptr, "Create Cartographic Legend"},
    {kKwMap3D, nullptr, "Create Map3D"},
    {kKwPrismMap, nullptr, "Create PrismMap"},
    {kKwCutter, CreateCutterStmt, "Create Cutter"},
};

// The handlers installed from above, by the index of their route.
Flag16 (*gInstalledCreate[sizeof kCreateRoutes / sizeof kCreateRoutes[0]])() = {};

}  // namespace

// The slot has the same index as the route. An installed handler goes before the route's own one,
// and installing null brings the route's own handler, if it has one, back into use. An unknown
// word changes nothing.
Flag16 CreateStatementInstall(KeywordId word, Flag16 (*handler)()) {
    for (std::size_t i = 0; i < sizeof kCreateRoutes / sizeof kCreateRoutes[0]; ++i)
        if (kCreateRoutes[i].id == word) {
            gInstalledCreate[i] = handler;
            return 1;
        }
    return 0;
}

// Entered on "create" and moves to the next word, which is still the current token when a handler
// starts. An installed handler takes no argument, while a built-in one gets the word, so that
// CreateObjectStmt can serve many routes and tell a line from an arc.
Flag16 CreateStatement() {
    AdvanceToken();
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    for (const CreateRoute& route : kCreateRoutes) {
        // A word of 0 stands for a missing token, so it must not match a route.
        if (route.id != word || !word) continue;
        // The distance from the start of the route table is the index of the slot; this holds
        // because both arrays have the same length.
        if (auto installed = gInstalledCreate[&route - kCreateRoutes]) return installed();
        if (!route.handler) {
            ReportError(kSevError, kMsgNotAvailable, route.name);
            AdvanceToken();
            return 0;
        }
        return route.handler(word);
    }
    // Stays empty when the statement ends right after "create", so the report then carries an
    // empty word.
    char text[64];
    text[0] = '\0';
    if (HaveToken()) TokenText(CurrentToken(), text, sizeof text);
    ReportError(kSevError, kMsgWordAfterKeyword, text, KeywordText(kKwCreate));
    return 0;
}
