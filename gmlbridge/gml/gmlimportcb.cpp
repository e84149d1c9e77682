// The import adaptor: typed values into host cells, geometry into the
// geometry record, the style texts of the row's code, then the host's Row.
// Everything a row's cells refer to lives in one data block of the adaptor,
// emptied after each row, so nothing of a row outlives its Row call.
#include "gmlbridge/gml/gmlimportcb.h"

#include <cstring>
#include <limits>
#include <new>

#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/geometry/geoobject.h"

namespace {

// Turns a feature's typed values into the host's cells, one row at a time. AddRow empties the data
// block, has ConvertRow fill cells and block, publishes the block to OVKSRowData for the length of
// the host's Row call, then clears the references and the block. Geometry cells refer to the block
// by position plus one instead of by address, because the block may move while it grows. A
// reference of 0 means nothing stored.
constexpr char kEmptyCellText[] = "";

// The block of the row the library is handing to the host, for OVKSRowData.
thread_local const std::vector<unsigned char, UtilAllocator<unsigned char>>* tRowData = nullptr;

void PutPointer(unsigned char* cell, const void* p) {
    OvksPutU64(cell, kOvksValuePos, reinterpret_cast<unsigned long long>(p));
}

}  // namespace

// Reference 1 is the block's first byte. The block is known only on the thread that is inside Row,
// and only until Row returns; at other times the answer is null.
const void* OVKSRowData(unsigned reference) {
    if (!tRowData || reference == 0 || reference > tRowData->size()) return nullptr;
    return tRowData->data() + (reference - 1);
}

GMLImportCB::GMLImportCB(OVKSGMLImportCB* host, OVKSAllType** row, long columns)
    : host_(host), row_(row), columns_(static_cast<std::int32_t>(columns)) {
    FillStyleTable(styles_);
}

GMLImportCB::~GMLImportCB() = default;

GMLImportCB* GMLImportCB::Create(OVKSGMLImportCB* host, OVKSAllType** row, long columns) {
    // Checked before the constructor narrows the count to 32 bits, which matters where long has
    // 64.
    if (columns < 0 || columns > std::numeric_limits<std::int32_t>::max()) return nullptr;
    // Filling the style table allocates, so the constructor can throw; the caller gets null then.
    try {
        return new GMLImportCB(host, row, columns);
    } catch (...) {
        return nullptr;
    }
}

bool GMLImportCB::Begin() {
    return host_ && host_->Begin();
}

bool GMLImportCB::End() {
    return host_ && host_->End();
}

bool GMLImportCB::Progress(int position) {
    return host_ && host_->Progress(position);
}

bool GMLImportCB::AddRow(GmlValue** values, TextPlacement* text, int styleCode, std::uint16_t orientation) {
    if (!host_ || !row_ || !values) return false;
    // Clearing a vector keeps its capacity, so later rows mostly reuse the memory of earlier ones.
    data_.clear();
    bool result = false;
    try {
        // The host sees only rows converted in full; one bad cell drops the whole row and gives
        // false.
        if (ConvertRow(values, row_, text, styleCode, orientation)) {
            // Published only after the conversion: the block no longer grows, so addresses from
            // OVKSRowData hold for the whole Row call.
            tRowData = &data_;
            result = host_->Row(row_);
            tRowData = nullptr;
        }
    } catch (...) {
        // Row may have thrown with the block still published; it is emptied below, so OVKSRowData
        // must forget it first.
        tRowData = nullptr;
        result = false;
    }
    // Runs on failure too, since cells converted before the bad one already hold references into
    // the block about to be emptied.
    for (std::int32_t i = 0; i < columns_; ++i)
        if (row_[i]) FreeHostValue(row_[i]);
    data_.clear();
    return result;
}

// Appends a copy and returns its reference, 0 when the block would outgrow 32-bit references. The
// block may move, so no address into it may be kept across a call.
std::uint32_t GMLImportCB::Store(const void* data, std::size_t size) {
    const std::size_t at = data_.size();
    if (at + size >= std::numeric_limits<std::uint32_t>::max()) return 0;
    // References stay 4-byte aligned so that the host may read points in place.
    const std::size_t aligned = (at + 3) & ~std::size_t{3};
    // With 5 bytes in the block, aligned is 8: resize zeroes the three between, the data starts at
    // 8 and the reference is 9.
    data_.resize(aligned + size);
    // An empty store still gets a reference other than 0, so callers don't mistake it for a
    // failure.
    if (size) std::memcpy(data_.data() + aligned, data, size);
    return static_cast<std::uint32_t>(aligned + 1);
}

// The terminator is stored too, so the host can read the text without a length.
std::uint32_t GMLImportCB::StoreText(const char* text) {
    return Store(text, std::strlen(text) + 1);
}

bool GMLImportCB::ConvertRow(GmlValue** values, OVKSAllType** row, TextPlacement* text, int code,
                             std::uint16_t orientation) {
    for (std::int32_t i = 0; i < columns_; ++i)
        if (!row[i] || !values[i] || !ConvertValue(values[i], row[i], text, code, orientation)) return false;
    return true;
}

// Writes the cell's type byte and its value in the host's layout. An unknown value type gives
// false, which ends the whole row.
bool GMLImportCB::ConvertValue(GmlValue* value, OVKSAllType* cell, TextPlacement* text, int code,
                               std::uint16_t orientation) {
    unsigned char* c = cell->bytes;
    switch (value->GetType()) {
        case kGmlNone:
            c[kOvksTypePos] = kOvksNone;
            // The address of an empty text instead of null, so the host can read the cell like any
            // other text.
            PutPointer(c, kEmptyCellText);
            return true;
        case kGmlString: {
            c[kOvksTypePos] = kOvksText;
            const char* s = value->GetString(nullptr);
            // Text cells carry the address itself, not a reference into the block, so what
            // GetString returned has to stay readable until Row is done.
            PutPointer(c, s ? s : kEmptyCellText);
            return true;
        }
        case kGmlDecimal:
        case kGmlFloat: {
            // Starts at 0, which the cell keeps if the getter writes nothing; the cases below do
            // the same.
            double d = 0;
            value->GetDouble(&d, false, false);
            c[kOvksTypePos] = value->GetType() == kGmlDecimal ? kOvksDecimal : kOvksFloat;
            OvksPutF64(c, kOvksValuePos, d);
            return true;
        }
        case kGmlInteger: {
            std::int32_t v = 0;
            value->GetInteger(&v, false);
            c[kOvksTypePos] = kOvksInteger;
            // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF and reads back as -1 from
            // a signed field.
            OvksPutU32(c, kOvksValuePos, static_cast<unsigned>(v));
            return true;
        }
        case kGmlSmallInteger: {
            std::int16_t v = 0;
            value->GetSmallInteger(&v, false);
            c[kOvksTypePos] = kOvksSmallInteger;
            OvksPutU16(c, kOvksValuePos, static_cast<std::uint16_t>(v));
            return true;
        }
        case kGmlDate: {
            UtilDate d{};
            value->GetDate(&d);
            c[kOvksTypePos] = kOvksDate;
            // A date fills four bytes: the year in two, then month and day in one each.
            OvksPutU16(c, kOvksValuePos, static_cast<std::uint16_t>(d.year));
            OvksPutU8(c, kOvksValuePos + 2, d.month);
            OvksPutU8(c, kOvksValuePos + 3, d.day);
            return true;
        }
        case kGmlLogical: {
            std::uint8_t b = 0;
            value->GetLogical(&b);
            c[kOvksTypePos] = kOvksLogical;
            OvksPutU8(c, kOvksValuePos, b ? 1 : 0);
            return true;
        }
        case kGmlGeoObject: {
            c[kOvksTypePos] = kOvksGeometry;
            GeoObject* geometry = nullptr;
            value->GetGeoObject(&geometry, nullptr);
            if (!ConvertGeometry(geometry, text, cell)) return false;
            // Rows without a style also leave the symbol angle unwritten.
            if (code == NoStyleCode) return true;
            const auto found = styles_.find(code);
            // A code absent from the table fails the row; it does not fall back to an unstyled
            // one.
            if (found == styles_.end()) return false;
            // In the order of GmlStyleEntry (pen, brush, font, symbol), as the loop pairs both by
            // index.
            static constexpr unsigned kPos[4] = {kHostGeoPenPos, kHostGeoBrushPos, kHostGeoFontPos,
                                                 kHostGeoSymbolPos};
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t ref = StoreText(found->second[i].c_str());
                if (!ref) return false;
                OvksPutU32(c, kPos[i], ref);
            }
            OvksPutU16(c, kHostGeoSymbolAnglePos, orientation);
            return true;
        }
        default:
            return false;
    }
}

bool GMLImportCB::ConvertGeometry(GeoObject* geometry, TextPlacement* text, OVKSAllType* cell) {
    unsigned char* c = cell->bytes;
    // Cleared first, so that a kind without parts, or a failure halfway, leaves no reference from
    // an earlier row. The real ones are written only once their data is stored.
    OvksPutU32(c, kHostGeoTextPos, 0);
    OvksPutU32(c, kHostGeoPartCountPos, 0);
    OvksPutU32(c, kHostGeoPartsPos, 0);
    const GeoObjectType kind = geometry ? geometry->GetType() : kGeoNull;
    // Stores a geometry of a single part: the points, then a part record that refers to them, then
    // the cell's reference to the record. The points go first because the record needs their
    // reference.
    auto onePart = [&](const IntPoint* points, std::int32_t count) -> bool {
        const std::uint32_t pointsRef = Store(points, sizeof(IntPoint) * static_cast<std::size_t>(count));
        unsigned char part[kHostPartSize] = {};
        OvksPutU32(part, kHostPartPointCountPos, static_cast<unsigned>(count));
        OvksPutU32(part, kHostPartPointsPos, pointsRef);
        const std::uint32_t partRef = Store(part, sizeof part);
        if (!pointsRef || !partRef) return false;
        OvksPutU32(c, kHostGeoPartCountPos, 1);
        OvksPutU32(c, kHostGeoPartsPos, partRef);
        return true;
    };
    switch (kind) {
        case kGeoNull:
            c[kHostGeoKindPos] = kHostGeoNone;
            return true;
        case kGeoPoint: {
            IntPoint p{};
            geometry->GetPoint(&p);
            // A text placement turns the point into a text; the point itself still goes out as the
            // single part, giving the text its position.
            if (text && text->present) {
                c[kHostGeoKindPos] = kHostGeoText;
                OvksPutU16(c, kHostGeoFontStylePos, text->category == 4 ? 2 : 0);
                const unsigned colour = (text->category == 5 || text->category == 15) ? 0x0099FF
                                        : text->category == 8                         ? 0xFF00FF
                                                                                      : 0;
                OvksPutU32(c, kHostGeoTextColourPos, colour);
                if (text->text) {
                    const std::uint32_t ref = StoreText(text->text);
                    // The placement's string is used up here, and freed before the test so that a
                    // failed store releases it as well.
                    UtilFree(&text->text);
                    if (!ref) return false;
                    OvksPutU32(c, kHostGeoTextPos, ref);
                }
                OvksPutF64(c, kHostGeoTextHeightPos, text->height);
                OvksPutU16(c, kHostGeoTextAnglePos, static_cast<std::uint16_t>(text->angle));
                OvksPutU8(c, kHostGeoAnchorPos, text->anchor & 0xFF);
            } else {
                c[kHostGeoKindPos] = kHostGeoPoint;
            }
            return onePart(&p, 1);
        }
        case kGeoLine: {
            IntPoint ends[2] = {};
            geometry->GetLineStart(&ends[0]);
            geometry->GetLineEnd(&ends[1]);
            c[kHostGeoKindPos] = kHostGeoLine;
            return onePart(ends, 2);
        }
        case kGeoPline:
        case kGeoRegion: {
            c[kHostGeoKindPos] = kind == kGeoPline ? kHostGeoPolyline : kHostGeoRegion;
            const std::int16_t sections = geometry->GetSectionCount();
            // Without sections the kind stands alone, with a part count of 0, and the row is still
            // good.
            if (sections <= 0) return true;
            // The part table is built apart because each Store of nodes may move the block.
            // Appended in one piece afterwards, its records lie side by side for the host to
            // index.
            std::vector<unsigned char, UtilAllocator<unsigned char>> parts(kHostPartSize * sections);
            for (std::int16_t i = 0; i < sections; ++i) {
                const std::int32_t count = geometry->GetNodeCount(i);
                const std::uint32_t ref =
                    Store(geometry->GetSectionNodes(i), sizeof(IntPoint) * static_cast<std::size_t>(count));
                if (!ref) return false;
                unsigned char* part = parts.data() + kHostPartSize * i;
                OvksPutU32(part, kHostPartPointCountPos, static_cast<unsigned>(count));
                OvksPutU16(part, kHostPartHoleCountPos,
                           static_cast<std::uint16_t>(geometry->GetHoleCount(i)));
                OvksPutU32(part, kHostPartPointsPos, ref);
            }
            const std::uint32_t partsRef = Store(parts.data(), parts.size());
            if (!partsRef) return false;
            OvksPutU32(c, kHostGeoPartCountPos, static_cast<unsigned>(sections));
            OvksPutU32(c, kHostGeoPartsPos, partsRef);
            return true;
        }
        case kGeoText:
            c[kHostGeoKindPos] = kHostGeoText;
            return true;
        case kGeoMultipoint:
            c[kHostGeoKindPos] = kHostGeoMultipoint;
            return true;
        case kGeoCollection:
            c[kHostGeoKindPos] = kHostGeoCollection;
            return true;
        default:
            return false;
    }
}

// There is no memory to free per cell: references are mere positions, so zeroing them is the whole
// release. Cells of other types hold none.
void GMLImportCB::FreeHostValue(OVKSAllType* cell) {
    unsigned char* c = cell->bytes;
    if (c[kOvksTypePos] != kOvksGeometry) return;
    for (unsigned pos : {kHostGeoPenPos, kHostGeoBrushPos, kHostGeoFontPos, kHostGeoSymbolPos,
                         kHostGeoTextPos, kHostGeoPartsPos})
        OvksPutU32(c, pos, 0);
    OvksPutU32(c, kHostGeoPartCountPos, 0);
}
