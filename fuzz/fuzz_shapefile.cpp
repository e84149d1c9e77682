// Fuzzes shapefiles: the input holds the main file and the index (two
// 32-bit lengths, little-endian, then the .shp and .shx bytes) and, after
// them, the text of a .prj. A dBASE file of as many records as the index
// claims is made beside them; the shapefile is registered (with a CoordSys
// clause when there is no .prj), opened, every row and object read, and
// closed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fuzz/fuzzsupport.h"
#include "kestrel/runstate.h"

namespace {

// Splits each input into the files of a shapefile, adds a matching dBASE table, and drives
// registering and opening through Kestrel statements before walking the rows. The seeds come from
// the same layout in reverse: Parts makes record contents, Shapefile wraps them into main file and
// index, and Pack puts both behind their lengths. Sizes are checked before anything is written,
// and tables are closed at the end whether or not the statements worked.
bool Run(const std::string& text) {
    bool ok = RunStatements(text.c_str(), 0, 0, nullptr) != 0;
    // The result is taken first, then the error is cleared so it cannot affect later statements.
    ErrClear();
    return ok;
}

std::uint32_t Little(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutBig(std::string* s, std::size_t at, std::uint32_t v) {
    // Highest byte first: 9994 is 0x270A and is stored as 00 00 27 0A.
    for (int i = 0; i < 4; ++i) (*s)[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}
void PutLittle(std::string* s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) (*s)[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}
void AppendLittle(std::string* s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
void AppendDouble(std::string* s, double d) {
    char b[8];
    // Copies the host's own byte order, which matches the format's little-endian doubles on a
    // little-endian host.
    std::memcpy(b, &d, 8);
    s->append(b, 8);
}

// A dBASE III file of `rows` records of one numeric column.
std::string Dbase(std::uint32_t rows) {
    std::string d(32, '\0');
    d[0] = 3;
    d[1] = 124, d[2] = 1, d[3] = 1;
    PutLittle(&d, 4, rows);
    d[8] = 65, d[9] = 0;    // header: 32 + 32 + 1
    d[10] = 11, d[11] = 0;  // record: flag + 10
    std::string field(32, '\0');
    std::memcpy(field.data(), "ID", 2);
    field[11] = 'N';
    field[16] = 10;
    d += field;
    d.push_back('\r');
    for (std::uint32_t i = 0; i < rows; ++i) {
        char rec[12];
        // A blank flag and ten digits, with the terminator, fill the 12 bytes; 11 are appended, so
        // the terminator stays out of the record.
        std::snprintf(rec, sizeof rec, " %10u", i + 1);
        d.append(rec, 11);
    }
    d.push_back('\x1a');
    return d;
}

// The main file and index of a list of record contents (without their headers).
void Shapefile(int type, const std::vector<std::string>& records, std::string* shp, std::string* shx) {
    // Both files start with the same 100 bytes; they differ in the length at 24, which is filled
    // in once the contents are complete.
    std::string header(100, '\0');
    PutBig(&header, 0, 9994);
    PutLittle(&header, 28, 1000);
    PutLittle(&header, 32, static_cast<std::uint32_t>(type));
    *shp = header;
    *shx = header;
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::string entry(8, '\0');
        // Offsets count 16-bit words and are taken before the record is appended: the first is 100
        // / 2 = 50.
        PutBig(&entry, 0, static_cast<std::uint32_t>(shp->size() / 2));
        PutBig(&entry, 4, static_cast<std::uint32_t>(records[i].size() / 2));
        *shx += entry;
        std::string head(8, '\0');
        PutBig(&head, 0, static_cast<std::uint32_t>(i + 1));
        // The content length leaves out this 8-byte header, so a null shape of 4 bytes counts as
        // 2.
        PutBig(&head, 4, static_cast<std::uint32_t>(records[i].size() / 2));
        *shp += head + records[i];
    }
    PutBig(shp, 24, static_cast<std::uint32_t>(shp->size() / 2));
    PutBig(shx, 24, static_cast<std::uint32_t>(shx->size() / 2));
}

// A record of parts (x, y pairs) of the type, with Z and M ranges when it has them.
std::string Parts(int type, const std::vector<std::vector<double>>& parts) {
    std::string r;
    AppendLittle(&r, static_cast<std::uint32_t>(type));
    int n = 0;
    // Each point is two values, so the square's 10 numbers make 5 points.
    for (const auto& p : parts) n += static_cast<int>(p.size() / 2);
    // The bounding box is a fixed 0 to 100 on both axes, wide enough for the seed shapes, and is
    // not worked out from the points.
    for (double b : {0.0, 0.0, 100.0, 100.0}) AppendDouble(&r, b);
    AppendLittle(&r, static_cast<std::uint32_t>(parts.size()));
    AppendLittle(&r, static_cast<std::uint32_t>(n));
    int at = 0;
    for (const auto& p : parts) {
        // Each part is given by the index of its first point: two rings of 5 points give 0 and 5.
        AppendLittle(&r, static_cast<std::uint32_t>(at));
        at += static_cast<int>(p.size() / 2);
    }
    // A multipatch also has a type for each part, placed between the part starts and the points: 5
    // is a ring, 0 a triangle strip.
    if (type == 31)
        for (std::size_t i = 0; i < parts.size(); ++i) AppendLittle(&r, i == 0 ? 5 : 0);
    for (const auto& p : parts)
        for (double v : p) AppendDouble(&r, v);
    // Z types carry a Z block and an M block, M types one M block, the rest none. Each block is a
    // range of 0 to 9 and one value per point.
    bool z = type == 13 || type == 15 || type == 31, m = z || type == 23 || type == 25;
    for (int k = 0; k < (z ? 1 : 0) + (m ? 1 : 0); ++k) {
        AppendDouble(&r, 0);
        AppendDouble(&r, 9);
        for (int i = 0; i < n; ++i) AppendDouble(&r, i);
    }
    return r;
}

// The .prj text needs no length of its own: whatever follows the two files belongs to it.
std::string Pack(const std::string& shp, const std::string& shx, const std::string& prj) {
    std::string s;
    AppendLittle(&s, static_cast<std::uint32_t>(shp.size()));
    AppendLittle(&s, static_cast<std::uint32_t>(shx.size()));
    return s + shp + shx + prj;
}

void WriteSeeds() {
    const std::vector<std::vector<double>> square = {{0, 0, 0, 10, 10, 10, 10, 0, 0, 0}};
    // The outer ring runs clockwise and the inner one counter-clockwise, which is how a shapefile
    // marks a hole.
    const std::vector<std::vector<double>> holed = {{20, 0, 20, 10, 30, 10, 30, 0, 20, 0},
                                                    {22, 2, 28, 2, 28, 8, 22, 8, 22, 2}};
    // Four zero bytes are shape type 0, a record without geometry.
    std::string nullShape(4, '\0');
    for (int type : {3, 5, 8, 13, 15, 23, 25, 31}) {
        std::vector<std::string> records = {Parts(type, square), nullShape, Parts(type, holed)};
        if (type == 8 || type == 18 || type == 28) {
            // A multipoint has no part list.
            std::string r;
            AppendLittle(&r, 8);
            for (double b : {0.0, 0.0, 3.0, 3.0}) AppendDouble(&r, b);
            AppendLittle(&r, 3);
            for (double v : {1.0, 1.0, 2.0, 2.0, 3.0, 3.0}) AppendDouble(&r, v);
            records = {r, nullShape};
        }
        std::string shp, shx;
        Shapefile(type, records, &shp, &shx);
        FuzzWriteSeed(("type" + std::to_string(type)).c_str(), Pack(shp, shx, ""));
    }
    std::string point;
    AppendLittle(&point, 1);
    AppendDouble(&point, 400500);
    AppendDouble(&point, 300500);
    std::string shp, shx;
    Shapefile(1, {point, nullShape}, &shp, &shx);
    FuzzWriteSeed("points_prj",
                  Pack(shp, shx,
                       "PROJCS[\"British_National_Grid\",GEOGCS[\"GCS_OSGB_1936\",DATUM[\"D_OSGB_1936\","
                       "SPHEROID[\"Airy_1830\",6377563.396,299.3249646]],PRIMEM[\"Greenwich\",0.0],"
                       "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                       "PARAMETER[\"False_Easting\",400000.0],PARAMETER[\"False_Northing\",-100000.0],"
                       "PARAMETER[\"Central_Meridian\",-2.0],PARAMETER[\"Scale_Factor\",0.9996012717],"
                       "PARAMETER[\"Latitude_Of_Origin\",49.0],UNIT[\"Meter\",1.0]]"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        WriteSeeds();
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Returning -1 tells libFuzzer to keep the input out of the corpus.
    if (size < 8) return -1;
    // The sum is made in 64 bits, so two lengths near 4 GiB cannot wrap to a small total and pass
    // the test below.
    std::uint64_t shpSize = Little(data), shxSize = Little(data + 4);
    if (shpSize + shxSize > size - 8) return -1;
    FuzzInput scope;
    std::string run = FuzzFreshFolder("run");
    const std::uint8_t* p = data + 8;
    FuzzWriteFile(run + "/s.shp", p, shpSize);
    FuzzWriteFile(run + "/s.shx", p + shpSize, shxSize);
    std::size_t prjSize = size - 8 - shpSize - shxSize;
    if (prjSize > 0) FuzzWriteFile(run + "/s.prj", p + shpSize + shxSize, prjSize);
    // As many rows as the index's length claims (at most 10000).
    std::uint32_t rows = 0;
    // The length field takes bytes 24 to 27, so a shorter index cannot be asked for it and gets no
    // rows.
    if (shxSize >= 28) {
        const std::uint8_t* h = p + shpSize + 24;
        std::uint32_t words = static_cast<std::uint32_t>(h[0]) << 24 |
                              static_cast<std::uint32_t>(h[1]) << 16 | static_cast<std::uint32_t>(h[2]) << 8 |
                              h[3];
        // The header is 50 words and an entry 4, so a length of 58 gives 2 rows; under 50 the
        // subtraction would wrap, and rows stays 0.
        if (words >= 50) rows = (words - 50) / 4;
        if (rows > 10000) rows = 10000;
    }
    std::string dbf = Dbase(rows);
    FuzzWriteFile(run + "/s.dbf", dbf.data(), dbf.size());
    std::string clause =
        prjSize > 0 ? "" : " CoordSys NonEarth Units \"m\" Bounds (-100000, -100000) (100000, 100000)";
    // The walk needs the table open under the name S, so it is skipped when the statements fail.
    if (Run("Register Table \"" + run + "/s.shp\" Type SHAPEFILE" + clause + " Into \"" + run +
            "/s.tab\"\nOpen Table \"" + run + "/s.tab\" As S\n"))
        FuzzWalkTable("S", 2000);
    // Runs after a failure too, so no table stays open into the next input.
    FuzzCloseTables();
    return 0;
}
