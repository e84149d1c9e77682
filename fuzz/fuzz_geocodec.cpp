// Fuzzes the GML library's binary geometry codec: the input is a geometry
// record as a server or a table row gives it, decoded in a plane and in a
// longitude/latitude system; whatever comes back is encoded again, decoded
// again and walked by the geometry's own operations.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/gmlfuzz.h"
#include "gmlbridge/base/utilstyles.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/paramlist.h"
#include "gmlbridge/geometry/geocodec.h"
#include "gmlbridge/geometry/geoobjectimpl.h"

namespace {
// Decodes each input twice, once per coordinate system, and sends every object that decodes
// through a walk and then an encode and decode round trip. The two systems and the settings are
// built once by the initializer, shared by the codecs and kept for the life of the process. The
// same plane and settings serve the seed writer, which encodes hand-built objects through Record.
// Objects and codecs, by contrast, are made and deleted within each pass, so nothing decoded in
// one system reaches the other.
CoordSys* gCodecPlane = nullptr;
CoordSys* gCodecLonLat = nullptr;
cToolSettings* gCodecSettings = nullptr;

// The record of an object, for the seeds.
std::string Record(const GeoObject* o) {
    // The bytes are copied out before the codec is deleted, so the result does not depend on its
    // buffer. If there is no codec or the encoding fails, the result is an empty string.
    GeoBinaryCodec* c = GeoBinaryCodec::Create(gCodecPlane, gCodecSettings);
    std::string bytes;
    if (c && c->Encode(o)) {
        std::int32_t n = 0;
        const std::uint8_t* b = c->GetBuffer(&n);
        bytes.assign(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n));
    }
    delete c;
    return bytes;
}

// Builds one object of each of seven kinds and writes them as record0 (the region) to record6 (the
// arc), in the order they were pushed.
void WriteSeeds() {
    std::vector<GeoObject*> objects;
    const IntPoint ring[4] = {{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}};
    const IntPoint hole[3] = {{10000, 10000}, {20000, 10000}, {20000, 20000}};
    GeoObject* region = GeoObjectImpl::CreateOfType(kGeoRegion);
    region->InsertNodes(0, 0, ring, 4, false);
    // The second ring lies wholly inside the first: its corners run from 10000 to 20000 within a
    // square from 0 to 100000.
    region->InsertNodes(1, 0, hole, 3, true);
    objects.push_back(region);
    GeoObject* pline = GeoObjectImpl::CreateOfType(kGeoPline);
    pline->InsertNodes(0, 0, ring, 4, true);
    objects.push_back(pline);
    GeoObject* point = GeoObjectImpl::CreateOfType(kGeoPoint);
    point->SetPoint(&ring[2]);
    objects.push_back(point);
    GeoObject* multi = GeoObjectImpl::CreateOfType(kGeoMultipoint);
    multi->InsertNodes(0, 0, ring, 4, true);
    objects.push_back(multi);
    GeoObject* text = GeoObjectImpl::CreateOfType(kGeoText);
    text->SetText("Orvane");
    const IntRect frame{0, 0, 50000, 10000};
    text->SetTextFrame(&frame);
    text->GetOrCreateFont();
    objects.push_back(text);
    GeoObject* coll = GeoObjectImpl::CreateOfType(kGeoCollection);
    coll->AddPart(region, true);
    coll->AddPart(pline, true);
    coll->AddPart(multi, true);
    objects.push_back(coll);
    GeoObject* arc = GeoObjectImpl::CreateOfType(kGeoArc);
    arc->SetArcFrame(&frame);
    arc->SetEndAngle(900);
    objects.push_back(arc);
    int i = 0;
    for (GeoObject* o : objects) {
        const std::string r = Record(o);
        FuzzWriteSeed(("record" + std::to_string(i++)).c_str(), r);
        delete o;
    }
    // A legacy record: its type first, then its bounds.
    std::string legacy(37 + 16, '\0');
    // The other 52 of the 53 bytes stay zero.
    legacy[0] = static_cast<char>(kGeoPoint);
    FuzzWriteSeed("legacy", legacy);
}

// Runs the object's queries for their effects on memory and control flow alone; no result is
// checked. The centroid is fed back into ContainsPoint, so that test gets a point derived from the
// object itself.
void Walk(GeoObject* o) {
    IntRect b;
    o->GetBounds(&b);
    o->IsBlockConsistent();
    o->FitsHostLimits();
    IntPoint c;
    o->GetCentroid(&c);
    o->ContainsPoint(&c);
    std::int16_t mode = 1;
    o->GetArea(gCodecPlane, 21, kGeoMeasureFixMode, &mode);
    o->GetLength(gCodecPlane, 7, kGeoMeasureFixMode, &mode);
    char style[512];
    // The limit passed is 511, one less than the buffer holds.
    o->GetStyleText(style, sizeof style - 1);
    o->Recompute(true, false);
    // Asked again because Recompute may have changed the object: the first check sees it as
    // decoded, this one as recomputed.
    o->IsBlockConsistent();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GmlFuzzStart();
    gCodecPlane = CoordSysFromNumericList("2000,7,-1000,-1000,1000,1000", true);
    gCodecLonLat = CoordSysFromNumericList("1,104", true);
    gCodecSettings = cToolSettings::CreateImpl(kSymbolVector);
    // Tested only after the plane and settings exist, since Record needs both to encode the seeds.
    if (FuzzWantSeeds()) {
        WriteSeeds();
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    // Inputs over 1 MiB (1048576 bytes) are skipped, which also keeps the later cast of the size
    // to 32 bits in range.
    if (size > (1u << 20)) return 0;
    // An exact copy, so that a read past the record's end is seen.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
    if (!bytes) return 0;
    // Skipped for an empty input, whose data pointer may be null; one byte was still allocated, as
    // malloc(0) may return null and look like a failure.
    if (size) std::memcpy(bytes, data, size);
    for (const CoordSys* cs : {gCodecPlane, gCodecLonLat}) {
        GeoBinaryCodec* codec = GeoBinaryCodec::Create(cs, gCodecSettings);
        GeoObject* o = GeoObjectImpl::CreateOfType(kGeoNull);
        // The order matters: the record must be attached before it can be decoded, and a refusal
        // at either step leaves only the clean-up.
        if (codec && o && codec->Attach(bytes, static_cast<std::int32_t>(size)) && codec->Decode(o)) {
            Walk(o);
            GeoBinaryCodec* again = GeoBinaryCodec::Create(cs, gCodecSettings);
            GeoObject* back = GeoObjectImpl::CreateOfType(kGeoNull);
            if (again && back && again->Encode(o)) {
                std::int32_t n = 0;
                const std::uint8_t* b = again->GetBuffer(&n);
                GeoBinaryCodec* reader = GeoBinaryCodec::Create(cs, gCodecSettings);
                // The reader works on the buffer obtained from the second codec, so that codec is
                // deleted only after the reader is done.
                if (reader && reader->Attach(b, n)) reader->Decode(back);
                delete reader;
            }
            delete back;
            delete again;
        }
        delete o;
        delete codec;
    }
    std::free(bytes);
    // Cleared per input so that errors do not pile up from one run to the next.
    UtilErrorListClear();
    return 0;
}
