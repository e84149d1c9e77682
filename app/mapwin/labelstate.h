#pragma once
// The label settings of one layer (font, callout pen, expression, position,
// offset, flags, maximum, zoom visibility) and the per-table bookkeeping the
// labelling engine keeps between redraws: candidate rows, edited rows, the
// placed counters of the pass under way.
#include <climits>
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"
#include "geometry/styles.h"

struct LayerRec;
struct TableRec;
struct MapLabelEntry;

// Flag word bits.
enum : std::uint32_t {
    kLabelLineKindMask = 0x7,
    kLabelCustomFont = 0x8,
    kLabelParallel = 0x10,
    kLabelAuto = 0x20,
    kLabelNoOverlap = 0x40,
    kLabelNoDuplicates = 0x80,
    kLabelPartialSegments = 0x100,
};

// Status bits.
enum : std::uint32_t {
    kLabelStShallow = 0x1,
    kLabelStPassBegun = 0x2,
    kLabelStCollecting = 0x4,
    kLabelStPassCandidates = 0x8,
    kLabelStExprOwned = 0x10,
    kLabelStEditsSaved = 0x20,
    kLabelStFrameDiffers = 0x40,
    kLabelStRetest = 0x80,
};

// Pass kinds, the index of the candidate sets and placed counters.
enum : int { kLabelPassOutput = 0, kLabelPassFrame = 1, kLabelPassScreen = 2 };

// Longest label text kept, in bytes, without the terminating zero.
constexpr int kLabelTextMax = 255;

struct LabelTableEntry {
    TableRec* table;
    IdSet candidates[3];  // by pass kind
    IdSet editedRows;
    IdSetIter iter;
    std::int16_t restart;
};

struct LabelState {
    FontStyle font;
    PenStyle linePen;
    MemHandle boundExpr;  // ExprCode, bound to boundTable
    MemHandle expr;       // ExprCode as set
    TableRec* boundTable;
    std::uint32_t flags;
    std::int32_t maxLabels;
    double zoomMin, zoomMax;
    std::int16_t zoomUnits;
    std::uint16_t position;
    std::int16_t offset;
    std::int16_t visibility;
    LayerRec* owner;
    MemHandle entriesHandle;  // LabelTableEntry[entryCount]
    std::int32_t entryCount;
    std::int32_t entryLast;
    std::int32_t placed[3];  // by pass kind
    std::int32_t* placedCurrent;
    MapLabelEntry* findEntry;
    std::int32_t findMode;
    std::uint32_t status;
    // Per pass: an expression failure was reported already.
    std::int16_t evalReported;
};

// Lifetime.
LabelState* LabelStateCreate(LayerRec* owner);
void LabelStateFree(LabelState** state);
Flag16 LabelStateCopy(LabelState* dst, LabelState* src, int share);
Flag16 LayerLabelDefaults(LayerRec* layer);
// The application's default label font (set at start-up; Arial 9 otherwise).
void LabelSetDefaultFont(const FontStyle* font);
const FontStyle* LabelDefaultFont();

// Table entries.
LabelTableEntry* LabelStateEntries(const LabelState* state);
LabelTableEntry* LabelStateFindEntry(LabelState* state, const TableRec* table, int create);

// Field access.
Flag16 LabelStateSetLineKind(LabelState* s, int kind);
std::int16_t LabelStateGetLineKind(const LabelState* s);
Flag16 LabelStateSetPosition(LabelState* s, int position);
std::int16_t LabelStateGetPosition(const LabelState* s);
Flag16 LabelStateSetFont(LabelState* s, const FontStyle* font);
Flag16 LabelStateGetFont(const LabelState* s, FontStyle* out);
Flag16 LabelStateSetLinePen(LabelState* s, const PenStyle* pen);
Flag16 LabelStateGetLinePen(const LabelState* s, PenStyle* out);
Flag16 LabelStateSetParallel(LabelState* s, int on);  // -1 toggles
Flag16 LabelStateGetParallel(const LabelState* s);
Flag16 LabelStateSetVisibility(LabelState* s, int mode, double zoomMin, double zoomMax);
std::int16_t LabelStateGetVisibility(const LabelState* s, double* zoomMin, double* zoomMax);
Flag16 LabelStateSetAuto(LabelState* s, int on);
Flag16 LabelStateGetAuto(const LabelState* s);
Flag16 LabelStateSetNoOverlap(LabelState* s, int on);
Flag16 LabelStateGetNoOverlap(const LabelState* s);
Flag16 LabelStateSetNoDuplicates(LabelState* s, int on);
Flag16 LabelStateGetNoDuplicates(const LabelState* s);
Flag16 LabelStateSetOffset(LabelState* s, int offset);
std::int16_t LabelStateGetOffset(const LabelState* s);
Flag16 LabelStateSetMax(LabelState* s, std::int32_t maximum);
std::int32_t LabelStateGetMax(const LabelState* s);
Flag16 LabelStateSetPartialSegments(LabelState* s, int on);
Flag16 LabelStateGetPartialSegments(const LabelState* s);

// The expression: set (taken over), bound for a table, as text, evaluated
// for the table's current row into a text of at most size - 1 bytes.
Flag16 LabelStateSetExpr(LabelState* s, TableRec* table, MemHandle expr);
Flag16 LabelStateGetBoundExpr(LabelState* s, TableRec* table, MemHandle* expr);
Flag16 LabelStateGetExprText(LabelState* s, TableRec* table, char* buffer, std::size_t size);
Flag16 LabelStateEvalText(LabelState* s, TableRec* table, char* buffer, std::size_t size);
// Whether labels show at the zoom (in mapUnits); a range in other linear
// units is converted into mapUnits once and kept so.
Flag16 LabelStateZoomVisible(double zoom, LabelState* s, int mapUnits);

// Cuts a text to at most maxBytes bytes at a character boundary of the
// system character set.
void LabelCutText(char* text, std::size_t maxBytes);

// Layer-level wrappers.
Flag16 LayerLabelSetLineKind(LayerRec* l, int kind);
Flag16 LayerLabelSetPosition(LayerRec* l, int position);
Flag16 LayerSetLabelFont(LayerRec* l, const FontStyle* font);
Flag16 LayerSetLabelLinePen(LayerRec* l, const PenStyle* pen);
Flag16 LayerLabelSetParallel(LayerRec* l, int on);
Flag16 LayerLabelSetAuto(LayerRec* l, int on);
Flag16 LayerLabelSetNoOverlap(LayerRec* l, int on);
Flag16 LayerLabelSetNoDuplicates(LayerRec* l, int on);
Flag16 LayerLabelSetMax(LayerRec* l, std::int32_t maximum);
Flag16 LayerLabelSetPartialSegments(LayerRec* l, int on);
Flag16 LayerLabelSetOffset(LayerRec* l, int offset);
Flag16 LayerLabelSetZoomRange(LayerRec* l, double zoomMin, double zoomMax);
Flag16 LayerLabelSetVisibility(LayerRec* l, int on);
Flag16 LayerSetLabelExpr(LayerRec* l, TableRec* table, MemHandle expr);
Flag16 LayerGetLabelExpr(LayerRec* l, TableRec* table, MemHandle* expr);
Flag16 LayerGetLabelExprText(LayerRec* l, char* buffer, std::size_t size);
std::int16_t LayerLabelGetLineKind(const LayerRec* l);
std::int16_t LayerLabelGetPosition(const LayerRec* l);
Flag16 LayerLabelGetParallel(const LayerRec* l);
Flag16 LayerGetLabelFont(const LayerRec* l, FontStyle* out);
Flag16 LayerGetLabelLinePen(const LayerRec* l, PenStyle* out);
Flag16 LayerLabelGetAuto(const LayerRec* l);
Flag16 LayerLabelGetNoOverlap(const LayerRec* l);
Flag16 LayerLabelGetNoDuplicates(const LayerRec* l);
std::int16_t LayerLabelGetOffset(const LayerRec* l);
std::int32_t LayerLabelGetMax(const LayerRec* l);
Flag16 LayerLabelGetPartialSegments(const LayerRec* l);
Flag16 LayerLabelZoomRange(const LayerRec* l, double* zoomMin, double* zoomMax);
Flag16 LayerLabelVisibilityOn(const LayerRec* l);
Flag16 LayerHasLabels(const LayerRec* l);
Flag16 LayerLabelVisible(LayerRec* l);

// Comparisons of two layers' settings (1 when equal).
Flag16 LayerLabelFontEqual(const LayerRec* a, const LayerRec* b);
Flag16 LayerLabelLinePenEqual(const LayerRec* a, const LayerRec* b);
Flag16 LayerLabelVisibilityEqual(const LayerRec* a, const LayerRec* b);
Flag16 LayerLabelOffsetEqual(const LayerRec* a, const LayerRec* b);
Flag16 LayerLabelMaxEqual(const LayerRec* a, const LayerRec* b);
Flag16 LayerLabelSettingsEqual(const LayerRec* a, const LayerRec* b);
