#pragma once
// The Japanese grid table: shifts between the Tokyo datum and JGD2000 per
// third-level mesh, interpolated bilinearly, with a ring cache of meshes.
#include <cstdint>

#include "core/types.h"

struct DPoint;
struct JgdGridState;

// Where mesh shifts come from: the hidden "jgd2000.tab" table once loaded
// (tests give their own). lookup gives the latitude and longitude shifts in
// arc-seconds of a mesh code; false when the code is not in the table.
struct JgdMeshSource {
    void* context;
    Flag16 (*lookup)(void* context, std::int32_t meshCode, double* latShift, double* lonShift);
    void (*close)(void* context);
};

// Start-up: a state exists when the "JGD2000" setting (default 1) is nonzero
// and the support file is found; otherwise *out is null and the grid is never
// used. The state that opens becomes the active one.
Flag16 JgdGridOpen(JgdGridState** out);
// The same over a given source, already loaded (tests).
Flag16 JgdGridOpenWithSource(const JgdMeshSource* source, JgdGridState** out);
void JgdGridClose(JgdGridState* state);
JgdGridState* JgdGridActive();

// Loads the table on the first request; a failed load is not tried again.
Flag16 JgdGridLoad(JgdGridState* state);
Flag16 JgdGridLoadFailed(const JgdGridState* state);

// Tokyo to JGD2000 and back; false without a usable grid, outside longitude
// 120..154 / latitude 20..46, or when a mesh is missing.
Flag16 JgdToJgd2000(JgdGridState* state, const DPoint* in, DPoint* out);
Flag16 JgdToTokyo(JgdGridState* state, const DPoint* in, DPoint* out);

// Mesh code of the third-level mesh containing (longitude, latitude).
std::int32_t JgdMeshCode(double lon, double lat);
// Counters for tests: lookups served by the source rather than the cache.
long JgdSourceLookups(const JgdGridState* state);

// Opens the table file as a hidden table and gives its mesh source; false
// when the table engine cannot open or index it.
Flag16 JgdTableOpen(const char* path, JgdMeshSource* out);

struct DatumRec;
struct EllipsoidParams;
// The Japanese branch of DatumShift: when the active grid exists and the
// datums are JGD2000 (GRS 80 or WGS 84, zero shift) and Tokyo (either form),
// shifts every point (a point the grid cannot serve goes through the fixed
// Tokyo regional record) and gives 1; otherwise 0 and nothing is touched.
Flag16 DatumShiftJapaneseGrid(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll,
                              DPoint* out, const DatumRec* dst, const EllipsoidParams* dstEll,
                              std::uint32_t count);
