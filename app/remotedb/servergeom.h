#pragma once
// Pieces of the conversion of map objects to and from server geometry: the
// byte size of an object's blob, the writer of one polyline or region
// section, and a text object's server record. Coordinates leave and enter
// as coordinates of the table's coordinate system.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "geometry/mapobject.h"

// Byte size of the text record for a text of n characters.
constexpr std::int32_t ServerTextRecordSize(std::int32_t n) {
    return 155 + n;
}

Flag16 ObjServerBlobSize(const MapObject* o, std::int32_t* bytes);

// State of ServerSectionWriter: the output position advances past each section.
struct ServerSectionState {
    const CoordSysRec* cs;
    unsigned char* out;
    std::int16_t longCount;  // 32-bit node counts
};
// A section walk callback (ObjForEachSection): node count, hole count, then
// every node as two little-endian doubles x, y.
Flag16 ServerSectionWriter(const SectionRec* section, void* state);

// A text object into its server record (ServerTextRecordSize bytes; bytes 1
// to 32 belong to the record's owner and are not written). Another kind:
// byte 0 is set to 0, size 1, result 0.
Flag16 ObjToServerGeom(const CoordSysRec* cs, const MapObject* o, unsigned char* record, std::int32_t* size);

// The caller's style record for reading: the font a text starts from and the
// font byte that the record does not carry.
struct ServerTextStyle {
    FontStyle font;
    std::uint8_t fontByte;
};
// record points at byte 33 of a server record. The object takes the kind the
// record names; a text is filled from the record.
Flag16 ObjFromServerGeom(const unsigned char* record, const ServerTextStyle* style, const CoordSysRec* cs,
                         MapObject* o);

// The extension's blob of a search geometry (the client library's binary
// form) in a block the caller releases with std::free; coordinates are the
// system's. Texts have none. 0 when nothing came back.
Flag16 ObjectToServerBlob(const MapObject* o, const CoordSysRec* cs, void** blob, std::uint32_t* length);
// The object of an extension's blob (SQL Server's geometry column), in the
// table's coordinate system, with the styles of its kind; 0 (the object
// empty) when the blob is damaged or holds nothing the program draws.
Flag16 ServerBlobToObject(const void* blob, std::uint32_t length, const CoordSysRec* cs, MapObject* o,
                          const CurrentStylesRec* styles);
// The same from the client library's text form of a geometry.
Flag16 GeomTextToBlob(const char* text, void** blob, std::uint32_t* length);
// The client library's text of a search object (well-known text, in the
// coordinates of the system given); an object that has none (a text, no
// object) gives an empty text and 1. With a limit, a text of limit - 1
// characters or more is not given.
Flag16 SrvSearchObjectText(const MapObject* o, std::string* text, const CoordSysRec* cs, std::size_t limit);
// The transfer record of a geometry text, in the coordinates of the system
// given; *length is the record's bytes plus one, as the writer reports it.
// An empty text gives 1 and leaves both untouched; one that does not parse,
// or holds nothing the record carries, 0.
Flag16 GeomTextToTransfer(const char* text, const CoordSysRec* cs, std::vector<unsigned char>* record,
                          std::int32_t* length);
