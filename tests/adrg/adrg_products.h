#pragma once
// ASRP and USRP products of the tests' own, written with the ISO 8211 writer:
// the general information file, the image file of run-length coded tiles and
// the quality file with the colour table.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/iso8211writer.h"
#include "tests/support/progrun.h"

namespace adrgtest {

struct Product {
    std::string kind = "ASRP";  // or "USRP"
    int tileRows = 2, tileColumns = 2, tileWidth = 128, tileHeight = 128;
    int countBits = 8, valueBits = 8;  // PCB, PVB
    bool tileIndex = true;             // TIF "Y" and a TIM field
    std::vector<int> absentTiles;      // TSI 0
    // ASRP: the origin in seconds of arc and pixels per 360 degrees; USRP:
    // the origin in metres, the zone and the pixel sizes.
    double lso = 36000, pso = 180000;
    long arv = 36000 * 4, brv = 36000 * 4;
    int zone = 33;
    double lod = 10, lad = 10;
    std::string genName = "TESTPR01.GEN", imageName = "TESTPR01.IMG", qualityName = "TESTPR01.qal";
    // The colour codes of the picture's pixel (x, y).
    int (*code)(int x, int y) = nullptr;
};

// Packs runs of a tile row after row: a run may pass the end of a row (its
// rest carries into the next), and with four-bit counts each row starts at a
// byte, as the readers of these products decode them.
inline std::string EncodeTile(const Product& p, int tile) {
    const int tr = tile / p.tileColumns, tc = tile % p.tileColumns;
    const int w = p.tileWidth, h = p.tileHeight;
    auto pixel = [&](long i) {
        return p.code(tc * w + static_cast<int>(i % w), tr * h + static_cast<int>(i / w));
    };
    std::string out;
    int bits = 0;
    std::uint32_t acc = 0;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((v >> i) & 1u);
            if (++bits == 8) {
                out.push_back(static_cast<char>(acc));
                acc = 0;
                bits = 0;
            }
        }
    };
    auto align = [&] {
        while (bits) put(0, 1);
    };
    const int countWidth = p.countBits;
    const long maxRun = countWidth == 4 ? 15 : 255;
    long carry = 0;
    int alternate = 0;
    for (int y = 0; y < h; ++y) {
        long col = carry < w ? carry : w;
        if (carry >= w) {
            carry -= w;
        } else {
            carry = 0;
            while (col < w) {
                long i = static_cast<long>(y) * w + col;
                int v = p.valueBits ? pixel(i) : alternate;
                long run = 1;
                while (run < maxRun && i + run < static_cast<long>(w) * h &&
                       (p.valueBits ? pixel(i + run) == v : pixel(i + run) == pixel(i)))
                    ++run;
                put(static_cast<std::uint32_t>(run), countWidth);
                if (p.valueBits)
                    put(static_cast<std::uint32_t>(v), 8);
                else
                    alternate ^= 1;
                col += run;
            }
            if (col > w) carry = col - w;
        }
        if (countWidth == 4) align();
    }
    align();
    return out;
}

// Writes the three files into `folder`.
inline bool WriteProduct(const std::string& folder, const Product& p) {
    using namespace iso8211w;
    const bool usrp = p.kind == "USRP";
    char text[512];
    std::string genSub = usrp ? "STR!LSO!PSO!ZNA!LOD!LAD" : "STR!LSO!PSO!ARV!BRV";
    std::string genFmt = usrp ? "(I(1),A(12),A(12),I(3),R(6),R(6))" : "(I(1),A(12),A(12),I(8),I(8))";
    std::string ddr = Ddr(
        {{"001", "RECORD_ID_FIELD", "RTY!RID", "(A(3),A(2))"},
         {"DSI", "DATA_SET_ID_FIELD", "PRT!NAM", "(A(4),A(8))"},
         {"GEN", "GENERAL_INFORMATION_FIELD", genSub, genFmt},
         {"SPR", "DATA_SET_PARAMETERS_FIELD", "NFL!NFC!PNC!PNL!PCB!PVB!BAD!TIF", "(4I(6),2I(1),A(12),A(1))"},
         {"TIM", "TILE_INDEX_MAP_FIELD", "*TSI", "(I(8))"}});
    if (usrp)
        std::snprintf(text, sizeof text, "4%+012.2f%+012.2f%03d%6.2f%6.2f", p.lso, p.pso, p.zone, p.lod,
                      p.lad);
    else
        std::snprintf(text, sizeof text, "4%+012.2f%+012.2f%08ld%08ld", p.lso, p.pso, p.arv, p.brv);
    std::string gen = text;
    std::snprintf(text, sizeof text, "%06d%06d%06d%06d%d%d%-12s%s", p.tileRows, p.tileColumns, p.tileWidth,
                  p.tileHeight, p.countBits, p.valueBits, p.imageName.c_str(), p.tileIndex ? "Y" : "N");
    std::string spr = text;
    // The tiles, one after another; TSI is 1 + a tile's byte offset.
    std::string pixels, tim;
    const int tiles = p.tileRows * p.tileColumns;
    for (int t = 0; t < tiles; ++t) {
        bool absent = false;
        for (int a : p.absentTiles) absent = absent || a == t;
        std::snprintf(text, sizeof text, "%08zu", absent ? std::size_t{0} : pixels.size() + 1);
        tim += text;
        if (absent) continue;
        if (p.countBits == 0) {
            for (int y = 0; y < p.tileHeight; ++y)
                for (int x = 0; x < p.tileWidth; ++x)
                    pixels.push_back(static_cast<char>(p.code((t % p.tileColumns) * p.tileWidth + x,
                                                              (t / p.tileColumns) * p.tileHeight + y)));
        } else {
            pixels += EncodeTile(p, t);
        }
    }
    Fields fields = {{"001", "GIN01"}, {"DSI", p.kind + "TESTPR01"}, {"GEN", gen}, {"SPR", spr}};
    if (p.tileIndex) fields.push_back({"TIM", tim});
    if (!WriteTextFile(folder + "/" + p.genName, ddr + Dr({{"001", "DSS01"}}) + Dr(fields))) return false;
    std::string imageDdr =
        Ddr({{"001", "RECORD_ID_FIELD", "RTY!RID", "(A(3),A(2))"}, {"SCN", "PIXEL_FIELD", "*PIX", "(A(1))"}});
    if (!WriteTextFile(folder + "/" + p.imageName, imageDdr + Dr({{"001", "IMG01"}, {"SCN", pixels}})))
        return false;
    std::string qalDdr = Ddr({{"001", "RECORD_ID_FIELD", "RTY!RID", "(A(3),A(2))"},
                              {"COL", "COLOUR_CODE_ID_FIELD", "*CCD!NSR!NSG!NSB", "(4I(3))"}});
    const char* colours = "001255000000002000255000003000000255004255255000000255255255";
    return WriteTextFile(folder + "/" + p.qualityName, qalDdr + Dr({{"001", "QAL01"}, {"COL", colours}}));
}

}  // namespace adrgtest
