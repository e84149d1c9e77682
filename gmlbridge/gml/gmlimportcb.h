#pragma once
// The readers' side of a GML import: the callback a reader hands each
// finished feature to, and the adaptor that turns the feature's typed values
// into the host's row (OVKSAllType cells) with the style texts of the
// feature's code, and calls the host.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/gml/gmlvalue.h"
#include "gmlbridge/gmlbridge.h"

class GeoObject;

// The style code of a row that gets no style texts (WFS features).
inline constexpr int NoStyleCode = 77;

// What a reader calls, in order: Begin, AddRow per feature, Progress as it
// reads, End. False from Begin cancels; false from Progress stops the parse.
class GmlImportCallback : public UtilHeapObject {
  public:
    virtual ~GmlImportCallback() = default;
    virtual bool Begin() = 0;
    virtual bool AddRow(GmlValue** values, TextPlacement* text, int styleCode, std::uint16_t orientation) = 0;
    virtual bool End() = 0;
    virtual bool Progress(int position) = 0;

  protected:
    std::uint32_t word_ = 0;
};

// The four style texts of a code: pen, brush, font name, symbol.
using GmlStyleEntry = std::array<UtilString, 4>;
using GmlStyleMap =
    std::map<int, GmlStyleEntry, std::less<int>, UtilAllocator<std::pair<const int, GmlStyleEntry>>>;
// The national agency's style table, codes 0 to 76 (an entry already present is overwritten).
void FillStyleTable(GmlStyleMap& map);

class GMLImportCB : public GmlImportCallback {
  public:
    // Null when the adaptor cannot be made.
    GML_EXPORT static GMLImportCB* Create(OVKSGMLImportCB* host, OVKSAllType** row, long columns);
    ~GMLImportCB() override;
    bool Begin() override;
    bool AddRow(GmlValue** values, TextPlacement* text, int styleCode, std::uint16_t orientation) override;
    bool End() override;
    bool Progress(int position) override;

    // The row's conversion, and the release of what it put into one cell.
    bool ConvertRow(GmlValue** values, OVKSAllType** row, TextPlacement* text, int code,
                    std::uint16_t orientation);
    bool ConvertValue(GmlValue* value, OVKSAllType* cell, TextPlacement* text, int code,
                      std::uint16_t orientation);
    bool ConvertGeometry(GeoObject* geometry, TextPlacement* text, OVKSAllType* cell);
    void FreeHostValue(OVKSAllType* cell);

    const GmlStyleMap& Styles() const { return styles_; }

  private:
    GMLImportCB(OVKSGMLImportCB* host, OVKSAllType** row, long columns);
    // Appends bytes to the row's data block: their reference (position + 1), 0 on failure.
    std::uint32_t Store(const void* data, std::size_t size);
    std::uint32_t StoreText(const char* text);

    OVKSGMLImportCB* host_ = nullptr;
    OVKSAllType** row_ = nullptr;
    std::int32_t columns_ = 0;
    GmlStyleMap styles_;
    std::vector<unsigned char, UtilAllocator<unsigned char>> data_;
};

extern "C" {
// The data of a reference of the row the library is handing to the host.
GML_EXPORT const void* OVKSRowData(unsigned reference);
}
