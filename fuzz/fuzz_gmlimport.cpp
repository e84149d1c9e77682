// Fuzzes the GML library's import of the national agency's topographic GML:
// the input is a file that the import object recognises (or refuses), whose
// tables it lists and describes, and every table of which it imports into
// host rows, read as the program reads them (texts, numbers, geometry parts
// and their points, style texts).
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/gmlfuzz.h"
#include "gmlbridge/gml/gmlimport.h"
#include "gmlbridge/gml/gmlimportcb.h"
#include "tests/gmlbridge/osgbfixture.h"

namespace {

// Reads every cell of each row the way the program's host does.
class GmlFuzzHost : public OVKSGMLImportCB {
  public:
    // The count must not exceed the number of cells in the rows passed to Row, which indexes up to
    // it without another check.
    explicit GmlFuzzHost(std::size_t columns) : columns_(columns) {}
    bool Begin() override { return true; }
    bool End() override { return true; }
    bool Progress(int) override { return true; }
    // Follows each cell as deep as its type allows: a text to its end, a geometry through its
    // style texts, parts and points. Cells of other types are passed over. It always returns true,
    // so the host itself never asks for a stop.
    bool Row(OVKSAllType** row) override {
        for (std::size_t i = 0; i < columns_; ++i) {
            const unsigned char* c = row[i]->bytes;
            if (c[kOvksTypePos] == kOvksText) {
                // Building a string reads up to the final zero, so a text without one is read past
                // its end here; a null text is skipped.
                if (const char* s = OvksCellText(row[i])) sum_ += std::string(s).size();
                continue;
            }
            // The type sits in a byte of the cell itself, so it is tested before any geometry
            // offset is read.
            if (c[kOvksTypePos] != kOvksGeometry) continue;
            for (unsigned pos :
                 {kHostGeoPenPos, kHostGeoBrushPos, kHostGeoFontPos, kHostGeoSymbolPos, kHostGeoTextPos})
                if (const auto* s = static_cast<const char*>(OVKSRowData(OvksGetU32(c, pos))))
                    sum_ += std::string(s).size();
            const auto* parts =
                static_cast<const unsigned char*>(OVKSRowData(OvksGetU32(c, kHostGeoPartsPos)));
            // Part records lie 12 bytes apart, so part 2 starts at byte 24. A null parts pointer
            // ends the loop at once, whatever the count says.
            for (unsigned k = 0; parts && k < OvksGetU32(c, kHostGeoPartCountPos); ++k) {
                const std::int32_t n = OvksGetI32(parts + 12 * k, kHostPartPointCountPos);
                const auto* p = static_cast<const std::int32_t*>(
                    OVKSRowData(OvksGetU32(parts + 12 * k, kHostPartPointsPos)));
                // Each point is two 32-bit integers, so 5 points read p[0] to p[9]. A null pointer
                // or a negative count reads nothing. The cast to unsigned keeps the sum free of
                // signed overflow.
                for (std::int32_t j = 0; p && j < 2 * n; ++j) sum_ += static_cast<unsigned>(p[j]);
            }
        }
        return true;
    }

  private:
    std::size_t columns_;
    std::size_t sum_ = 0;
};

// Lists the tables first, then for each one sizes the column data, fetches the description and
// imports the rows. The import object is released after the last table.
void ImportEveryTable(const std::string& path) {
    OVKSGMLImport* import = CreateOVKSGMLImport(path.c_str(), 1);
    if (!import) return;
    const char** names = nullptr;
    const int count = import->GetTables(&names);
    std::vector<std::string> tables;
    // Names are copied into strings, so the loop below does not depend on the import object's
    // array while further calls are made on it.
    for (int i = 0; names && i < count; ++i) tables.emplace_back(names[i]);
    for (const std::string& table : tables) {
        const int n = import->GetColumnCount(table.c_str());
        // A table with no columns, or a negative count, is skipped before n is used as a vector
        // size.
        if (n <= 0) continue;
        std::vector<OSGBColumnInfo> info(static_cast<std::size_t>(n));
        char authority[8] = {};
        int code = 0;
        import->GetTableInfo(table.c_str(), info.data(), authority, &code);
        std::vector<OVKSAllType> cells(info.size(), OVKSAllType{});
        std::vector<OVKSAllType*> row;
        // The row holds pointers into cells, so cells must not be resized from here until the
        // import returns.
        for (OVKSAllType& c : cells) row.push_back(&c);
        // Given the same count as the row array, which keeps Row within its bounds.
        GmlFuzzHost host(info.size());
        import->Import(table.c_str(), row.data(), &host);
    }
    DestroyOVKSGMLImport(import);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GmlFuzzStart();
    if (FuzzWantSeeds()) {
        using namespace osgbfixture;
        FuzzWriteSeed("standard", Standard());
        // A closed square 100 units a side: the fifth point repeats the first.
        const std::string square = "530000,180000 530100,180000 530100,180100 530000,180100 530000,180000";
        FuzzWriteSeed(
            "departed",
            Header() +
                "<osgb:departedMember><osgb:DepartedFeature fid=\"osgb1000000000000002\"><gml:boundedBy>"
                "<gml:Box><gml:coordinates>530000.00,180000.00 "
                "530010.00,180010.00</gml:coordinates></gml:Box>"
                "</gml:boundedBy><osgb:theme>Buildings</osgb:theme></osgb:DepartedFeature></"
                "osgb:departedMember>\n" +
                Footer());
        // The polygon has no coordinates of its own, only references to two line features. The
        // first runs from 530000,180000 by 530100,180000 to 530100,180100; the second, marked "-",
        // starts at the same corner, so it must be taken backwards to lead from 530100,180100 by
        // 530000,180100 to the start and close the ring.
        FuzzWriteSeed(
            "rings",
            Header() +
                "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb1000000000000001\"><osgb:polygon>"
                "<gml:Polygon srsName=\"osgb:BNG\"><gml:outerBoundaryIs><osgb:Ring>"
                "<osgb:ringMember orientation=\"+\" xlink:href=\"#osgb1000000000000010\"/>"
                "<osgb:ringMember orientation=\"-\" xlink:href=\"#osgb1000000000000011\"/></osgb:Ring>"
                "</gml:outerBoundaryIs></gml:Polygon></osgb:polygon></osgb:TopographicArea>"
                "</osgb:topographicMember>\n" +
                Line("1000000000000010", "Building", "530000,180000 530100,180000 530100,180100") +
                Line("1000000000000011", "Building", "530000,180000 530000,180100 530100,180100") + Footer());
        // Combines a multipolygon of a single member with a repeated theme element, so one feature
        // carries two theme values.
        FuzzWriteSeed("multipolygon",
                      Header() +
                          "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb1000000000000001\">"
                          "<osgb:theme>Land</osgb:theme><osgb:theme>Water</osgb:theme><osgb:polygon>"
                          "<gml:MultiPolygon><gml:polygonMember><gml:Polygon><gml:outerBoundaryIs>"
                          "<gml:LinearRing><gml:coordinates>" +
                          square +
                          "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon>"
                          "</gml:polygonMember></gml:MultiPolygon></osgb:polygon></osgb:TopographicArea>"
                          "</osgb:topographicMember>\n" +
                          Footer());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    const std::string path = FuzzDir() + "/input.gml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the import opens it. Each input overwrites the last one's file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
    ImportEveryTable(path);
    UtilErrorListClear();
    return 0;
}
