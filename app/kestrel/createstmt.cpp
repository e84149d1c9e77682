// "Create" begins some thirty statements; the word after it chooses the handler.
#include "kestrel/createstmt.h"

#include "core/errors.h"
#include "kestrel/createtable.h"
#include "kestrel/kwids.h"
#include "kestrel/objstmt.h"
#include "kestrel/runstate.h"
#include "kestrel/tablestmts.h"
#include "res/msgids.h"

namespace {

using CreateHandler = Flag16 (*)(KeywordId word);

struct CreateRoute {
    KeywordId id;
    CreateHandler handler;  // null: not in this build yet
    const char* name;
};

// Keyword ids of the words after "create".
enum : KeywordId {
    kCrIndex = 1071, kCrTable = 1089, kCrView = 1092, kCrMenu = 1097, kCrGrid = 1111, kCrLine = 1118,
    kCrPoint = 1324, kCrPline = 1325, kCrRegion = 1326, kCrArc = 1328, kCrText = 1329, kCrRect = 1330,
    kCrRoundRect = 1331, kCrEllipse = 1332, kCrFrame = 1371, kCrMultipoint = 2119, kCrCollection = 2120,
    kCrRanges = 1281, kCrMap = 1311, kCrLegend = 1335, kCrObject = 1353, kCrReport = 1406,
    kCrButtonPad = 1643, kCrButtonPads = 1654, kCrStyles = 1809, kCrRedistricter = 1822,
    kCrCartographic = 1919, kCrMap3D = 2075, kCrPrismMap = 2116, kCrCutter = 2125,
};

const CreateRoute kCreateRoutes[] = {
    {kCrIndex, CreateIndexStmt, "Create Index"},
    {kCrTable, CreateTableStmt, "Create Table"},
    {kCrView, nullptr, "Create View"},
    {kCrMenu, nullptr, "Create Menu"},
    {kCrGrid, nullptr, "Create Grid"},
    {kCrLine, CreateObjectStmt, "Create Line"},
    {kCrPoint, CreateObjectStmt, "Create Point"},
    {kCrPline, CreateObjectStmt, "Create Pline"},
    {kCrRegion, CreateObjectStmt, "Create Region"},
    {kCrArc, CreateObjectStmt, "Create Arc"},
    {kCrText, CreateObjectStmt, "Create Text"},
    {kCrRect, CreateObjectStmt, "Create Rect"},
    {kCrRoundRect, CreateObjectStmt, "Create RoundRect"},
    {kCrEllipse, CreateObjectStmt, "Create Ellipse"},
    {kCrFrame, CreateObjectStmt, "Create Frame"},
    {kCrMultipoint, CreateObjectStmt, "Create Multipoint"},
    {kCrCollection, CreateObjectStmt, "Create Collection"},
    {kCrRanges, nullptr, "Create Ranges"},
    {kCrMap, CreateMapStmt, "Create Map"},
    {kCrLegend, nullptr, "Create Legend"},
    {kCrObject, nullptr, "Create Object"},
    {kCrReport, nullptr, "Create Report"},
    {kCrButtonPad, nullptr, "Create ButtonPad"},
    {kCrButtonPads, nullptr, "Create ButtonPads"},
    {kCrStyles, nullptr, "Create Styles"},
    {kCrRedistricter, nullptr, "Create Redistricter"},
    {kCrCartographic, nullptr, "Create Cartographic Legend"},
    {kCrMap3D, nullptr, "Create Map3D"},
    {kCrPrismMap, nullptr, "Create PrismMap"},
    {kCrCutter, nullptr, "Create Cutter"},
};

}  // namespace

Flag16 CreateStatement() {
    AdvanceToken();
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    for (const CreateRoute& route : kCreateRoutes) {
        if (route.id != word || !word) continue;
        if (!route.handler) {
            ReportError(kSevError, kMsgNotAvailable, route.name);
            AdvanceToken();
            return 0;
        }
        return route.handler(word);
    }
    char text[64];
    text[0] = '\0';
    if (HaveToken()) TokenText(CurrentToken(), text, sizeof text);
    ReportError(kSevError, kMsgWordAfterKeyword, text, KeywordText(kIdCreate));
    return 0;
}
