#pragma once
// The spatial extension's client library: fixed-size element lists, the
// geometry record with its items, texts and blobs of geometries, and the
// topology engine that runs one operation over a list of packs. Our own
// engine over GEOS; nothing of GEOS shows through this header.
#include <cstdint>

// ---- lists -----------------------------------------------------------------

struct NList;
NList* nlst_alloc(std::int32_t elementSize, std::int32_t firstCount, std::int32_t growth, int unused);
// Makes room for `more` further elements.
int nlst_adjust(NList* list, std::int32_t more, int unused);
std::int32_t nlst_tally(const NList* list);
void* nlst_index(NList* list, std::int32_t index);
// Appends a copy of one element; 0 when no memory.
int nlst_append(NList* list, const void* element);
// Calls fn for each element until one gives 0; answers 0 then, else 1.
int nlst_exec(NList* list, int (*fn)(void* element, void* data), void* data);
int nlst_get_many(NList* list, void* out, std::int32_t first, std::int32_t count);
int nlst_remove(NList* list, std::int32_t index);
void nlst_free(NList* list);

// ---- geometry records ------------------------------------------------------

// A coordinate triple is unset with x = y = -1e308 and z = -1,000,000.
constexpr double kJqUnsetXY = -1e308;
constexpr double kJqUnsetZ = -1000000.0;
struct JqCoord {
    double x, y, z;
};
bool JqCoordIsUnset(const JqCoord& c);
JqCoord JqUnsetCoord();

enum : std::int32_t { kJqItemPoint = 1, kJqItemCurve = 2, kJqItemPath = 3, kJqItemPolygon = 4 };

struct JqCurve {
    JqCoord unused;
    std::int32_t isRing;  // 1 for a region's ring
    std::int32_t zero;
    std::int32_t direction;  // 1 first to last, 0 last to first
    std::int32_t kind;       // 1 and 3 plain coordinates, 2 and 4 densified by the library
    NList* coords;           // JqCoord
    std::int64_t zero2;
    JqCoord envMin, envMax;
    NList* densified;  // JqCoord, filled by jqgeo_curve
};

struct JqPath {
    JqCoord unused;
    std::int32_t valid1, valid2;  // a hole is read only when both are non-zero
    std::int32_t direction;
    NList* curves;  // JqCurve
    NList* coords;  // JqCoord, filled by jqgeo_path
};

struct JqPolygon {
    JqCoord unused;
    std::int32_t one;
    JqPath outer;
    NList* holes;  // JqPath
};

struct JqItem {
    std::int32_t type;
    union {
        struct {
            JqCoord at;
            std::int32_t zero;
        } point;
        JqCurve curve;
        JqPath path;
        JqPolygon polygon;
    } u;
    JqCoord envMin, envMax;
};

struct JqGeometry {
    NList* items;  // JqItem
    JqCoord label;
    JqCoord second;
    JqCoord envMin, envMax;
    std::int32_t word104, word108, word112;
};

// Library-owned memory handed out (blobs, texts) is released with qv_free.
void qv_free(void* p);

int jqgeo_add_geometry_list(JqGeometry* g, const JqItem* item);
// Adds a curve item of `count` coordinates.
int jqgeo_util_add_new_curve(JqGeometry* g, int direction, const JqCoord* coords, std::int32_t count, int,
                             int, int);
int jqgeo_add_coord_list(NList* coords, const JqCoord* c);
NList* jqgeo_create_curve_list(const JqCurve* curve);
int jqgeo_add_path_list(NList* paths, const JqPath* path);
void jqgeo_free_curve(JqCurve* c);
void jqgeo_free_path(JqPath* p);
void jqgeo_free_geometry(JqGeometry* g);
int jqgeo_curve(JqCurve* c);
int jqgeo_path(JqPath* p);
void jqgeo_free_coord_list(NList** list);
// Sets the envelope and label point from the items; 1 when both are set.
int jqgeo_envelop_geometry(JqGeometry* g);
int jqgeo_prepare_geometry(JqGeometry* g);
// Texts are well-known text; blobs are well-known binary, little-endian.
int jqgeo_parse_geometry(const char* text, JqGeometry* g);
char* jqgeo_output_geometry(const JqGeometry* g);
void* jqgeo_cast_to_blob(const JqGeometry* g);
std::int32_t jqgeo_blob_get_size(const void* blob);
int jqgeo_cast_from_blob(const void* blob, JqGeometry* g);
int jqgeo_make_box(const JqCoord envelope[2], JqCoord corners[5]);
int jqgeo_make_polyline(const JqCoord* points, std::int32_t count, JqGeometry* g);
JqCurve* jqgeo_have_curve(JqGeometry* g);

// ---- topology engine -------------------------------------------------------

// The engine's input record.
struct TopoPack {
    std::int32_t role;
    std::int32_t id;
    std::int32_t listMarker;  // -1 primary, else the id (secondary)
    std::int32_t one;
    std::int32_t hasBuffer;
    double bufferDistance;
    double bufferDeltaX, bufferDeltaY;
    std::int32_t byDeltas;
    const JqGeometry* reference;
    std::int32_t referenceMode;  // 2 with a reference geometry
    std::int32_t moved;          // non-zero: the geometry is at movedGeometry
    std::int32_t packFlag;
    JqGeometry geometry;
    JqGeometry* movedGeometry;
};

struct TopoTolerances {
    double reserved0;
    double nodeSnap;    // 8
    double vertexSnap;  // 16
    double reserved24;
    double overshoot;     // 32
    double undershoot;    // 40
    double sliverArea;    // 48
    double defaultValue;  // 56: the engine's default distance
};

struct TopoRules;
// Result: (data, result geometry, id list of (role, id, third) triples) -> go on.
using TopoResultFn = int (*)(void* data, JqGeometry* result, NList* ids);
using TopoProgressFn = int (*)(void* session, const int* event);
using TopoErrorFn = int (*)(void* session, int code);
using TopoTrueFn = int (*)(void* data);

struct TopoRules {
    JqCoord envelope[2];
    std::int32_t dimension;  // 48: 0 mixed, 1 points, 2 lines, 3 areas
    std::int32_t function;   // 52
    std::int32_t s56, s60, s64, s72, s76, s80, s84, s88, s108, s124, s128;
    std::int32_t perObjectBuffer;  // 116
    double bufferDistance;         // 144
    double bufferDeltaX, bufferDeltaY;
    std::int32_t byDeltas;  // 168
    std::int32_t s172, s176, s180, s184;
    TopoTolerances tolerances;            // 216
    double negativeStep1, negativeStep2;  // 248, 256
    std::int32_t counter376, counter388, counter512;
    TopoResultFn result;  // 528
    void* resultData;
    TopoTrueFn alwaysTrue;  // 536
    void* alwaysTrueData;
    TopoProgressFn progress;  // 544
    void* progressData;
    TopoErrorFn error;  // 552
    void* errorData;
    std::int32_t s576;
    std::int32_t expectedParts;  // 580
};

// Engine error codes handed to the error callback.
enum : int {
    kTopoErrUnsupported = -11,
    kTopoErrNoMemory = -40,
    kTopoErrNotArea = -42,
    kTopoErrInvalid = -45,
    kTopoErrDegenerate = -46,
};

void qv_te_tol_init(TopoTolerances* t);
// Ends the engine's GEOS context (the next call makes a new one): a library
// that links the client calls it at its end, so nothing of it outlives an
// unload.
void qv_te_release();
void qv_te_pack_init(TopoPack* p);
int qv_te_append_item_to_list(NList** list, const TopoPack* pack, std::int32_t size);
void qv_te_spatialobject_init(JqGeometry* g, int unused);
int qv_te_rules_init(TopoRules* r);
int qv_te_rules_verify(TopoRules* r);
// Runs the rules' function over the packs of the list.
int qv_te_func_abstract(NList* packs, TopoRules* rules);
int qv_te_clean_all_poly_holes(JqGeometry* g, TopoRules* rules, std::int32_t* out);
int qv_te_cogo_int_lin_vec(const JqCoord* a, const JqCoord* b, const JqCoord* edgeStart,
                           const JqCoord* edgeEnd, JqCoord* out, int unused);
double qv_te_cogo_dist_2pts(const JqCoord* a, const JqCoord* b);
