// The general information file of an ADRG, ASRP or USRP product, and the
// files beside it.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "handlers/adrg/adrgreader.h"

namespace {

// Tiles of a product are at most this many pixels a side, and the picture
// at most this many tiles: more is a damaged file, not a product.
constexpr std::int32_t kAdrgMaxTileSide = 4096;
// This also bounds the tile index: 1,048,576 entries of eight bytes are 8 MiB.
constexpr long long kAdrgMaxTiles = 1 << 20;
// In pixels, for the whole picture's width and height.
constexpr long long kAdrgMaxSide = 1 << 20;

// Only regular files count, so a folder with a fitting name is passed over.
bool AdrgExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The slash is kept so that a name can be appended directly: "a/b.gen" gives "a/". A path without
// a slash gives an empty folder, meaning the current one.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Reads forward from where the file stands and stops on the match, which callers then take from
// Current().
bool AdrgFindRecord(Iso8211File* file, const char* type) {
    while (file->ReadNextRecord()) {
        // Records without a record identifier are skipped.
        const Iso8211Field* id = file->Current().FindField("001");
        if (id && Iso8211Text(id, "RTY") == type) return true;
    }
    return false;
}

// A name with a slash is refused, which keeps the lookup inside the folder of `path`.
std::string AdrgBeside(const std::string& path, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    std::string folder = FolderOf(path);
    // The exact spelling wins, and the folder is searched only when it is missing.
    if (AdrgExists(folder + name)) return folder + name;
    // Products made on other systems name their files in another case.
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return {};
    std::string found;
    while (struct dirent* e = readdir(d))
        if (strcasecmp(e->d_name, name.c_str()) == 0 && AdrgExists(folder + e->d_name)) {
            // If several entries differ only in case, the first one readdir returns is taken.
            found = folder + e->d_name;
            break;
        }
    closedir(d);
    return found;
}

std::string AdrgQualityFile(const std::string& genPath) {
    std::size_t slash = genPath.rfind('/');
    std::string base = genPath.substr(slash == std::string::npos ? 0 : slash + 1);
    // Only the last dot counts, so "a.b.gen" leads to "a.b.qal".
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return AdrgBeside(genPath, base + ".qal");
}

// Each early return hands back an info whose valid flag is still false, though some of its fields
// may be filled in. Callers must test valid before using the rest.
AdrgGenInfo AdrgReadGenInfo(const char* path) {
    AdrgGenInfo info;
    Iso8211File file;
    if (!file.Open(path) || !AdrgFindRecord(&file, "GIN")) return info;
    const Iso8211Dr& r = file.Current();
    std::string product = Iso8211Text(r.FindField("DSI"), "PRT").substr(0, 4);
    // Any other product name is treated as ADRG here; AdrgIsFormat is where the name itself is
    // checked.
    info.family = product == "ASRP" || product == "USRP" ? kAdrgFamilyAsrpLike : kAdrgFamilyAdrg;
    info.usrp = product == "USRP";
    const Iso8211Field* gen = r.FindField("GEN");
    const Iso8211Field* spr = r.FindField("SPR");
    if (!gen || !spr) return info;
    info.structure = Iso8211Integer(gen, "STR");
    double lon = 0, lat = 0, lonStep = 0, latStep = 0;
    if (info.usrp) {
        lon = Iso8211TextReal(Iso8211Text(gen, "LSO"));
        lat = Iso8211TextReal(Iso8211Text(gen, "PSO"));
        info.zone = Iso8211Integer(gen, "ZNA");
        // USRP gives its pixel steps directly, in the same metres as its origin.
        latStep = Iso8211Real(gen, "LAD");
        lonStep = Iso8211Real(gen, "LOD");
    } else {
        if (info.family == kAdrgFamilyAdrg) {
            lon = Iso8211DegreesMinutesSeconds(Iso8211Text(gen, "LSO"));
            lat = Iso8211DegreesMinutesSeconds(Iso8211Text(gen, "PSO"));
        } else {
            // Seconds of arc.
            lon = Iso8211TextReal(Iso8211Text(gen, "LSO")) / 3600.0;
            lat = Iso8211TextReal(Iso8211Text(gen, "PSO")) / 3600.0;
        }
        const double arv = static_cast<double>(Iso8211Integer(gen, "ARV"));
        const double brv = static_cast<double>(Iso8211Integer(gen, "BRV"));
        // ARV and BRV count pixels round a full circle: 1,296,000 gives 360 / 1,296,000 degrees,
        // one second of arc a pixel. A count of zero or less leaves the step at 0, which the check
        // below refuses.
        if (arv > 0) lonStep = 360.0 / arv;
        if (brv > 0) latStep = 360.0 / brv;
    }
    const long long nfl = Iso8211Integer(spr, "NFL"), nfc = Iso8211Integer(spr, "NFC");
    const long long pnc = Iso8211Integer(spr, "PNC"), pnl = Iso8211Integer(spr, "PNL");
    info.imageName = Iso8211Text(spr, "BAD");
    while (!info.imageName.empty() && info.imageName.back() == ' ') info.imageName.pop_back();
    info.tileIndexed = !Iso8211Text(spr, "TIF").empty() && Iso8211Text(spr, "TIF")[0] == 'Y';
    if (info.family == kAdrgFamilyAsrpLike) {
        // ADRG keeps both at 0, as its planes are not run-length coded.
        info.countBits = static_cast<int>(Iso8211Integer(spr, "PCB"));
        info.valueBits = static_cast<int>(Iso8211Integer(spr, "PVB"));
    }
    // Sizes that no product has are a damaged file: the picture they would
    // make cannot be read, nor its tiles held.
    if (nfl <= 0 || nfc <= 0 || pnc <= 0 || pnl <= 0 || pnc > kAdrgMaxTileSide || pnl > kAdrgMaxTileSide ||
        nfl * nfc > kAdrgMaxTiles || nfc * pnc > kAdrgMaxSide || nfl * pnl > kAdrgMaxSide)
        return info;
    // Written as !(step > 0) so that a NaN step is refused along with zero and negative ones.
    if (!std::isfinite(lon) || !std::isfinite(lat) || !(lonStep > 0) || !(latStep > 0) ||
        !std::isfinite(lonStep) || !std::isfinite(latStep) || info.imageName.empty())
        return info;
    // The narrowing loses nothing, since the limits above have already been applied.
    info.tileRows = static_cast<std::int32_t>(nfl);
    info.tileColumns = static_cast<std::int32_t>(nfc);
    info.tileWidth = static_cast<std::int32_t>(pnc);
    info.tileHeight = static_cast<std::int32_t>(pnl);
    info.west = lon;
    info.north = lat;
    // Lines run southwards, so the height is subtracted: 2 tile rows of 128 lines at one second of
    // arc span 256 / 3600, about 0.071 degrees.
    info.south = info.north - latStep * static_cast<double>(pnl * nfl);
    info.east = info.west + lonStep * static_cast<double>(nfc * pnc);
    if (info.tileIndexed) {
        // One TSI a tile, row by row; tiles the field leaves out are absent.
        const Iso8211Field* tim = r.FindField("TIM");
        const long long tiles = nfl * nfc;
        // Zero marks an absent tile; the image reader treats entries of zero or less that way.
        info.tileIndex.assign(static_cast<std::size_t>(tiles), 0);
        // Without a TIM field nothing is given, and every tile stays absent.
        const int given = tim ? tim->repetitions : 0;
        for (long long t = 0; t < tiles && t < given; ++t)
            info.tileIndex[static_cast<std::size_t>(t)] = Iso8211Integer(tim, "TSI", static_cast<int>(t));
    }
    // Set last, once the sizes, the position and the index are all in place.
    info.valid = true;
    return info;
}
