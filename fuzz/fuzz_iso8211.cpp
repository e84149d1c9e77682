// Fuzzes the ISO 8211 reader of the ADRG handler: the input is a file of
// records, read whole record by record and, a second time, as bare
// directories, with the lookups the handler makes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "handlers/adrg/iso8211.h"
#include "tests/support/iso8211writer.h"

namespace {
// Writes each input to one fixed path, set at start-up, and reads it back through a single
// Iso8211File in two passes. After every record or directory that is read, LookUp asks the current
// one for a set of tags and labels. Limits on records and repetitions bound the work for each
// input.
std::string gIsoPath;

void LookUp(const Iso8211Dr& r) {
    for (const char* tag : {"001", "DSI", "GEN", "SPR", "TIM", "COL", "SCN"}) {
        const Iso8211Field* f = r.FindField(tag);
        if (!f) continue;
        // Goes one index beyond the repetitions present, but never above 2: one repetition gives 0
        // and 1, five give 0 to 2.
        for (int rep = 0; rep < 3 && rep < f->repetitions + 1; ++rep)
            for (const char* label : {"RTY", "PRT", "STR", "LSO", "TSI", "CCD", "LEN", "POS"}) {
                // Every text goes to the angle parser, whatever its label, so it also meets values
                // that are not angles.
                std::string t = Iso8211Text(f, label, rep);
                Iso8211DegreesMinutesSeconds(t);
            }
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    gIsoPath = FuzzDir() + "/input.gen";
    if (FuzzWantSeeds()) {
        using namespace iso8211w;
        std::string ddr = Ddr({{"001", "RECORD_ID", "RTY!RID", "(A(3),I(2))"},
                               {"GEN", "GENERAL", "STR!LSO!PSO!ARV!BRV", "(I(1),4A)"},
                               {"SPR", "RASTER", "NFL!NFC!PNC!PNL!BAD!TIF", "(4I(6),A,A(1))"},
                               {"TIM", "TILES", "*TSI", "(I(5))"},
                               {"COL", "COLOURS", "*CCD!NSR!NSG!NSB", "(4I(3))"}});
        FuzzWriteSeed("gen", ddr + Dr({{"001", "GIN01"},
                                       {"GEN", "3" + Units({"+0450000.00", "+450000.00", "360", "360"})},
                                       {"SPR", "000001000002000128000128" + Units({"IMG.IMG", "Y"})},
                                       {"TIM", "0000100002"}}));
        // The colour field splits into threes as two entries: 1 with 255, 0, 0 and 2 with 0, 255,
        // 0.
        FuzzWriteSeed("qal", ddr + Dr({{"001", "QAL01"}, {"COL", "001255000000002000255000"}}));
        // SCN has no entry in the shared descriptive record.
        FuzzWriteSeed("img", ddr + Dr({{"001", "IMG01"}, {"SCN", std::string(64, 'x')}}));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(gIsoPath.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    // Closed before reading, so that all bytes have reached the file.
    std::fclose(out);
    Iso8211File f;
    if (f.Open(gIsoPath.c_str())) {
        for (int i = 0; i < 64 && f.ReadNextRecord(); ++i) LookUp(f.Current());
    }
    // Opened anew for the directory pass, which stops after 8 reads rather than 64.
    if (f.Open(gIsoPath.c_str())) {
        for (int i = 0; i < 8 && f.ReadNextDirectory(); ++i) LookUp(f.Current());
    }
    f.Close();
    return 0;
}
