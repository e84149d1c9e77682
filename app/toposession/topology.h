#pragma once
// Map objects and the spatial extension's geometry records, and the topology
// session through which set operations on objects run: two lists of input
// geometries, their statistics, captured styles, buffer and clean settings,
// and the runs of numbered operations with their results.
#include <cstdint>

#include "coordsys/coordsys.h"
#include "geometry/mapobject.h"
#include "platform/topology/qvx.h"

struct ProgressTask;
using StyleBlock = CurrentStylesRec;

// ---- geometry conversion ----------------------------------------------------

Flag16 ObjectToClientGeometry(const MapObject* o, const CoordSysRec* cs, JqGeometry* g);
Flag16 ClientGeometryToObject(JqGeometry* g, const CoordSysRec* cs, MapObject* o);
struct JqCounts {
    std::int32_t polygons, lines, points, coords;
};
Flag16 JqGeometryClassify(JqGeometry* g, std::int16_t* kind, JqCounts* counts);
void ApplyStyleBlock(MapObject* o, const StyleBlock* styles);
void ApplyStyleBlockByAttribute(MapObject* o, const StyleBlock* styles);
void JqEnvelopeFromRect(const IntRect* r, const CoordSysRec* cs, JqCoord env[2]);
void JqEnvelopeToRect(const JqCoord env[2], IntRect* r, const CoordSysRec* cs);

// ---- sessions -----------------------------------------------------------------

constexpr std::int32_t kTopoSessionMagic = 52858;
constexpr std::int32_t kTopoMaxCapacity = 5000;

struct TopoListStats {
    std::int32_t count;
    std::int32_t coords;
    std::int32_t parts;
    std::int16_t firstKind;
    std::int16_t allowMixed;
    std::int32_t mixed;
    IntRect bounds;
};

struct TopoBufferSettings {
    double distance;
    std::int32_t resolution;
    std::int16_t units;
    std::int16_t method;
};

struct TopoCleanSettings {
    std::int16_t enabled;
    double distanceA, distanceB;
    std::int16_t units;
    std::int16_t secondEnabled;
    double distanceC, distanceD;
    std::int16_t secondUnits;
    std::int16_t areaEnabled;
    double area;
    std::int16_t areaUnits;
    std::int16_t sameDistance;
};

struct TopoSession {
    std::int32_t magic;
    NList* items;  // TopoPack
    CoordSysRec coordSys;
    TopoListStats primary, secondary;
    std::int32_t maxEstimate;
    std::int32_t memoryBudget;
    std::int16_t allowNonAreaSecondary;
    StyleBlock styles;
    std::int16_t stylesCaptured, symbolCaptured, linePenCaptured, areaStyleCaptured;
    std::int16_t bufferMode, bufferByDeltas, buffersDiffer, objectWithoutBuffer, deltasSet;
    double firstDeltaX, firstDeltaY;
    double bufferDistance;
    std::int32_t bufferResolution;
    std::int16_t bufferUnits, bufferMethod;
    std::int16_t progressOn;
    ProgressTask* progressTask;
    double progressWeight;
    std::int32_t progressDone, progressTotal, progressSpan;
    std::int32_t capacity;
    std::int16_t hasReference;
    JqGeometry reference;
    std::int16_t reportErrors;
    TopoTolerances tolerances;
    std::int32_t curveResolution;
};

// The session a handle holds, or null for a null, freed or foreign handle.
TopoSession* TopoSessionOf(MemHandle* handle);
Flag16 TopoSessionOpen(MemHandle* handle, std::int16_t allowMixed, std::int16_t allowNonAreaSecondary,
                       const CoordSysRec* cs, std::int32_t capacity);
void TopoSessionClose(MemHandle* handle);
Flag16 TopoAddObject(MemHandle* handle, const MapObject* o, int list, std::int32_t role, std::int32_t id,
                     int packFlag, int cleanHoles, const TopoBufferSettings* buffer);
// The session takes the geometry over.
Flag16 TopoAddGeometry(MemHandle* handle, JqGeometry* g, int list, std::int32_t role, std::int32_t id,
                       int packFlag, const TopoBufferSettings* buffer);
void TopoSetTolerances(MemHandle* handle, double distance, std::int16_t units, std::int16_t method,
                       std::int32_t resolution, std::int16_t byDeltas, std::int16_t bufferMode);
Flag16 TopoSetCleanTolerances(MemHandle* handle, const TopoCleanSettings* settings);
void TopoSetCallback(MemHandle* handle, ProgressTask* task, std::int32_t total, std::int32_t span);
void TopoAddTotals(MemHandle* handle, const MapObject* o, std::int32_t total, std::int32_t span);
Flag16 TopoTakeItem(MemHandle* handle, std::int32_t index, int remove, MemHandle* object, std::int32_t* id,
                    std::int16_t* isSecondary);
Flag16 TopoRemovePrimary(MemHandle* handle);
void TopoClearGeometries(MemHandle* handle);
Flag16 TopoCheckGeometries(MemHandle* handle);
std::int32_t TopoGeometryCount(MemHandle* handle);
std::int32_t TopoPrimaryCount(MemHandle* handle);
std::int32_t TopoSecondaryCount(MemHandle* handle);
Flag16 TopoPrimaryOverlaps(MemHandle* handle, const IntRect* r);
Flag16 TopoSecondaryOverlaps(MemHandle* handle, const IntRect* r);
// Whether a geometry of `kind` may join a list (and whether the list becomes mixed).
Flag16 TopoResultKind(const IntRect* bounds, std::int16_t kind, TopoListStats* list, std::int32_t parts,
                      std::int32_t coords);

// ---- runs -----------------------------------------------------------------------

// One result's inputs: the operation and (role, id, third) triples.
struct TopoIds {
    std::int32_t operation;
    std::int32_t count;
    std::int32_t triples[1][3];  // count triples follow
};
// Gets (data, result, ids): the address of an object handle when objects are
// made, else the geometry; owns the ids (may be null) and a made object.
using TopoCallback = Flag16 (*)(void* data, void* result, TopoIds* ids);

Flag16 TopoRunRules(MemHandle* handle, std::int32_t operation, TopoCallback callback, void* data,
                    int makeObjects, std::int32_t counters[3]);
Flag16 TopoRunRulesWith(MemHandle* handle, std::int32_t operation, TopoCallback callback, void* data);
Flag16 TopoRunToObject(MemHandle* handle, std::int32_t operation, MemHandle* object, int emptyRegion);
Flag16 TopoRunTemp(MemHandle* handle, std::int32_t operation, MemHandle* second);
std::int32_t TopoResultCount(const TopoIds* ids);
Flag16 TopoResultIdAt(const TopoIds* ids, std::int32_t index, std::int32_t* role, std::int32_t* id,
                      std::int16_t* fromSecondary);
Flag16 TopoNextResultId(TopoIds** ids, std::int32_t* role, std::int32_t* id, std::int16_t* fromSecondary);
void TopoFreeIds(TopoIds** ids);
Flag16 TopoTakeFirstResult(void* data, void* result, TopoIds* ids);

// A cutting line turned into the first region it forms with a box around it and `rect`.
Flag16 LineSplit(const MapObject* line, IntRect* rect, const CoordSysRec* cs, MemHandle* out);
