// Tagged files written by the handler's own writing side, reopened and read
// back, and checked byte by byte against the documented layout with the
// tests' writer's checksums: new files, tags appended and written over,
// deleted tags listed and merged, the first layout brought to the current
// header on disk; and the file helpers that writing stands on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_tagfile.h"
#include "tests/photo/photowriter.h"
#include "tests/support/testsupport.h"

namespace photo {

namespace {

// Shared by WriteBox, which adds to it, and WriteHost, which empties it when a test begins.
std::vector<std::string> gWriteBoxes;

std::int32_t WriteBox(const char* text, const char*, std::int32_t) {
    gWriteBoxes.push_back(text);
    return 1;
}

// A test declares one before it opens files, so that it begins with an empty list and the message
// file is loaded. An empty All() then means that no box has been raised since the list was last
// cleared.
struct WriteHost {
    WriteHost() {
        gWriteBoxes.clear();
        static const RasterHandlerHost host{sizeof(RasterHandlerHost), &WriteBox, nullptr, nullptr, nullptr};
        SetHost(&host);
        ErOpen(ORV_PHOTO_LIB_DIR "/photohandler.erm", kErrMessageStamp);
        SetModuleFolder(ORV_PHOTO_LIB_DIR "/photohandler.RHL", true);
    }
    ~WriteHost() { SetHost(nullptr); }
    std::string All() const {
        std::string s;
        for (const std::string& b : gWriteBoxes) s += b + "\n";
        return s;
    }
};

// Removes what an earlier run left under the name. The tests depend on it: kTagMustNotExist and
// the missing-file cases need the file to be absent.
std::string Here(const std::string& name) {
    const std::string path = std::filesystem::absolute(name).string();
    std::filesystem::remove(path);
    return path;
}

phw::Bytes Load(const std::string& path) {
    const std::string text = ReadTextFile(path);
    return phw::Bytes(text.begin(), text.end());
}

// Byte i is the low byte of seed + 7 * i, so neighbours differ and the sequence repeats only after
// 256 bytes; data that lands a few bytes off does not compare equal. Pattern(10, 90) begins 90,
// 97, 104.
phw::Bytes Pattern(std::size_t n, int seed) {
    phw::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return b;
}

// One tag of a current-layout file as the layout gives it: its header at
// data - 12 (length XOR the key, type, sub, the check, the data's CRC) and
// its data, the first 24 bytes XOR the scramble key.
struct RawTag {
    // Offset of the data in the file, the same position TagPosition gives; the header begins 12
    // bytes before it.
    std::uint64_t data;
    std::uint32_t length;
    std::uint8_t type, sub;
    bool checked;  // the header check and the data CRC hold
    phw::Bytes plain;
};

// Walks the file's bytes without TTagFile, so an error made alike by the handler's writing and
// reading would still show. It holds only for the layout with 12-byte tag headers. A length that
// runs past the end of the file stops the walk, and the tests notice by the number of tags.
std::vector<RawTag> RawTags(const phw::Bytes& f) {
    std::vector<RawTag> tags;
    const std::uint32_t key = phw::Get32(f, 20);
    const std::uint32_t second = key ^ phw::kScrambleConstant;
    std::uint8_t scramble[8];
    for (int i = 0; i < 4; ++i)
        scramble[i] = static_cast<std::uint8_t>(key >> (8 * i)),
        scramble[4 + i] = static_cast<std::uint8_t>(second >> (8 * i));
    // The first data lies after the 232-byte file header and one 12-byte tag header. The
    // comparisons allow equality because an empty last tag has its data position exactly at the
    // end of the file: with tags of 100, 10 and 0 bytes the positions are 244, 356 and 378, and
    // the file has 378 bytes.
    for (std::uint64_t at = 232 + 12; at <= phw::Get64(f, 24) && at <= f.size();) {
        const std::uint8_t* h = f.data() + at - 12;
        RawTag t{at, phw::Get32(f, at - 12) ^ key, h[4], h[5], false, {}};
        if (at + t.length > f.size()) break;
        t.plain.assign(f.begin() + static_cast<std::ptrdiff_t>(at),
                       f.begin() + static_cast<std::ptrdiff_t>(at + t.length));
        // XOR undoes itself, so applying the 8 key bytes again, cyclically over the first 24
        // bytes, gives the plain data. This has to come before the CRC, which is taken over the
        // plain bytes.
        for (std::size_t i = 0; i < t.plain.size() && i < 24; ++i) t.plain[i] ^= scramble[i % 8];
        // Empty tags and freed tags, type 255, carry 0 in place of a CRC.
        const std::uint32_t crc =
            t.length && t.type != 255 ? phw::StoreCrc(t.plain.data(), t.plain.size()) : 0;
        t.checked = phw::Get16(f, at - 6) == phw::Fold16(phw::StoreCrc(h, 6)) && phw::Get32(f, at - 4) == crc;
        tags.push_back(t);
        at += t.length + 12;
    }
    return tags;
}

// Reads the next data tag's whole data; empty when there is none.
phw::Bytes NextData(TTagFile& f, int* type) {
    *type = f.NextTag();
    // A negative type passes through with empty data. An empty tag gives empty data too, so only
    // the type tells the two apart.
    if (*type < 0) return {};
    phw::Bytes b(f.TagLength());
    if (f.Read(b.data(), f.TagLength()) != 0) *type = -9;
    return b;
}

}  // namespace

TEST(PhotoTagWrite, ANewFileTakesTagsThatReadBackAfterItIsReopened) {
    WriteHost host;
    const std::string path = Here("written.004");
    const phw::Bytes a = Pattern(100, 3), b = Pattern(10, 90);
    FileId identity{};
    {
        // The inner scope ends the writing session: the destructor closes the file before its
        // bytes are loaded below.
        TTagFile f(path.c_str(), kTagMustNotExist, nullptr, nullptr, kTagKindMapTiles, 0);
        ASSERT_TRUE(f.IsOpen()) << host.All();
        EXPECT_FALSE(f.ReadOnly());
        EXPECT_EQ(f.NewTag(1, 7), 1);
        EXPECT_EQ(f.TagPosition(), 232u + 12u);
        // One tag's data in two writes gives the same check as one.
        EXPECT_EQ(f.Write(a.data(), 20), 0);
        EXPECT_EQ(f.Write(a.data() + 20, 80), 0);
        EXPECT_EQ(f.NewTag(0, 0), 0);
        EXPECT_EQ(f.Write(b.data(), 10), 0);
        // A tag that gets no Write still has its header in the file, with length 0.
        EXPECT_EQ(f.NewTag(1, 2), 1);
        identity = f.GetIdentity();
    }
    EXPECT_EQ(host.All(), "");
    const phw::Bytes file = Load(path);
    ASSERT_EQ(file.size(), 232u + 12 + 100 + 12 + 10 + 12);
    // Two letters each, read as little-endian words: 0x5450 is "PT" and 0x544D is "MT", the map
    // tiles' mark where an image file has "IM".
    EXPECT_EQ(phw::Get16(file, 0), 0x5450);
    EXPECT_EQ(phw::Get16(file, 2), 0x544D);
    EXPECT_EQ(file[4], 3);
    EXPECT_EQ(phw::Get32(file, 8), phw::SealedCrc(file.data() + 12, 220)) << "the header's checksum";
    EXPECT_EQ(phw::Get32(file, 16), identity.time);
    // The tick doubles as the key: RawTags reads the same four bytes at 20 to take the XOR off
    // lengths and data.
    EXPECT_EQ(phw::Get32(file, 20), identity.tick);
    EXPECT_NE(identity.time, 0u);
    EXPECT_EQ(phw::Get64(file, 24), file.size()) << "the length ends at the last tag";
    EXPECT_EQ(phw::Get64(file, 32), ~std::uint64_t{0}) << "no deleted tags";
    EXPECT_EQ(phw::Get32(file, 112), 1u) << "one session wrote tag headers";
    const std::vector<RawTag> raw = RawTags(file);
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(raw[0].plain, a);
    EXPECT_EQ(raw[1].plain, b);
    EXPECT_EQ(raw[2].length, 0u);
    EXPECT_EQ(raw[0].sub, 7);
    for (const RawTag& t : raw) EXPECT_TRUE(t.checked) << t.data;
    // Scrambled in its first 24 bytes only.
    EXPECT_NE(file[244], a[0]);
    EXPECT_EQ(file[244 + 24], a[24]);

    TTagFile r(path.c_str(), kTagMustExist | kTagReadOnly, nullptr, &identity, kTagKindMapTiles, 0);
    ASSERT_TRUE(r.IsOpen()) << host.All();
    int type = 0;
    EXPECT_EQ(NextData(r, &type), a);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(r.TagSub(), 7);
    EXPECT_EQ(NextData(r, &type), b);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(NextData(r, &type), phw::Bytes());
    EXPECT_EQ(type, 1);
    EXPECT_EQ(r.NextTag(), -2);
    EXPECT_EQ(host.All(), "") << "every check held";
    EXPECT_EQ(r.NewTag(1, 0), -1) << "a read-only file takes no tags";
    EXPECT_EQ(LastErrorCode(), 0x3E1004Cu);
    // A read-only open of a missing file that need not exist makes it empty
    // and keeps a fresh header in memory.
    const std::string made = Here("made.004");
    TTagFile m(made.c_str(), kTagReadOnly, nullptr, nullptr, kTagKindMapTiles, 0);
    ASSERT_TRUE(m.IsOpen());
    EXPECT_EQ(m.FileLength(), 232u);
    EXPECT_EQ(m.NextTag(), -2);
    m.Close();
    // Close wrote nothing: the 232 bytes reported above existed in memory only.
    EXPECT_EQ(std::filesystem::file_size(made), 0u);
}

TEST(PhotoTagWrite, DataWrittenOverOrPastATagsEndKeepsItsCheck) {
    WriteHost host;
    const std::string path = Here("over.jim");
    const phw::Bytes a = Pattern(60, 1);
    {
        // Flags of 0 neither demand nor forbid an existing file; Here has removed it, so this
        // makes a new one.
        TTagFile f(path.c_str(), 0, nullptr, nullptr, kTagKindImage, 6);
        ASSERT_EQ(f.NewTag(1, 0), 1);
        ASSERT_EQ(f.Write(a.data(), 60), 0);
        ASSERT_EQ(f.NewTag(1, 0), 1);
        ASSERT_EQ(f.Write(a.data(), 30), 0);
    }
    phw::Bytes first = a, second(a.begin(), a.begin() + 30);
    {
        TTagFile f(path.c_str(), kTagMustExist, nullptr, nullptr, kTagKindImage, 6);
        ASSERT_TRUE(f.IsOpen()) << host.All();
        EXPECT_EQ(f.WriteCount(), 1u);
        ASSERT_EQ(f.NextTag(), 1);
        // A part in the middle, across the scrambled bytes' end.
        const phw::Bytes patch = Pattern(10, 200);
        // Bytes 18 to 27 are replaced: the first 6 fall in the scrambled part and the last 4
        // beyond it. The tag's CRC must then be made anew for all 60 bytes, of which this session
        // wrote only 10.
        f.SetDataOffset(18);
        EXPECT_EQ(f.Write(patch.data(), 10), 0);
        std::copy(patch.begin(), patch.end(), first.begin() + 18);
        // Past its end only the last tag may grow.
        f.SetDataOffset(55);
        // 55 + 10 is 65, past the tag's 60 bytes, where the second tag's header lies. The write is
        // refused whole, and the first tag's data stays as it was.
        EXPECT_EQ(f.Write(patch.data(), 10), -1);
        ASSERT_EQ(f.NextTag(), 1);
        f.SetDataOffset(30);
        // Nothing follows the second tag, so it grows from 30 to 40 bytes, and the length in its
        // header with it.
        EXPECT_EQ(f.Write(patch.data(), 10), 0);
        second.insert(second.end(), patch.begin(), patch.end());
    }
    EXPECT_EQ(ReadTextFile(path).size(), 232u + 12 + 60 + 12 + 40);
    TTagFile r(path.c_str(), kTagMustExist | kTagReadOnly, nullptr, nullptr, kTagKindImage, 6);
    EXPECT_EQ(r.WriteCount(), 2u) << "a second session wrote tag headers";
    int type = 0;
    EXPECT_EQ(NextData(r, &type), first);
    EXPECT_EQ(NextData(r, &type), second);
    EXPECT_EQ(type, 1);
    for (const RawTag& t : RawTags(Load(path))) EXPECT_TRUE(t.checked) << t.data;
}

TEST(PhotoTagWrite, DeletedTagsAreListedMergedAndTakenOffTheEndBeforeTheNextTag) {
    WriteHost host;
    const std::string path = Here("deleted.004");
    std::uint64_t at[4] = {};
    {
        TTagFile f(path.c_str(), kTagMustNotExist, nullptr, nullptr, kTagKindMapTiles, 0);
        const std::uint32_t sizes[4] = {30, 40, 50, 5};
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(f.NewTag(1, static_cast<std::uint8_t>(i)), 1);
            at[i] = f.TagPosition();
            const phw::Bytes d = Pattern(sizes[i], i);
            ASSERT_EQ(f.Write(d.data(), sizes[i]), 0);
        }
    }
    const std::size_t tagsEnd = ReadTextFile(path).size();
    {
        // The second and third tags, next to each other, are freed.
        TTagFile f(path.c_str(), kTagMustExist, nullptr, nullptr, kTagKindMapTiles, 0);
        ASSERT_EQ(f.SeekTag(at[1]), 1);
        EXPECT_EQ(f.DeleteTag(), 0);
        ASSERT_EQ(f.SeekTag(at[2]), 1);
        EXPECT_EQ(f.DeleteTag(), 0);
        ASSERT_EQ(f.DeletedTags().size(), 2u);
    }
    phw::Bytes file = Load(path);
    std::vector<RawTag> raw = RawTags(file);
    ASSERT_EQ(raw.size(), 4u) << "the merged free tag and the list";
    EXPECT_EQ(raw[1].type, 255);
    EXPECT_EQ(raw[1].data, at[1]);
    // The freed space takes in the header between the two tags, hence the 12.
    EXPECT_EQ(raw[1].length, 40u + 12 + 50) << "merged with the one after it";
    EXPECT_EQ(raw[3].type, 254);
    EXPECT_EQ(raw[3].data, tagsEnd + 12) << "the list is the last tag";
    EXPECT_EQ(phw::Get64(file, 32), raw[3].data);
    ASSERT_EQ(raw[3].plain.size(), 12u);
    EXPECT_EQ(phw::Get64(raw[3].plain, 0), at[1]);
    EXPECT_EQ(phw::Get32(raw[3].plain, 8), 102u);
    EXPECT_EQ(phw::Get32(file, 40), 102u) << "the largest merged length";
    for (const RawTag& t : raw) EXPECT_TRUE(t.checked) << t.data;
    {
        TTagFile r(path.c_str(), kTagMustExist | kTagReadOnly, nullptr, nullptr, kTagKindMapTiles, 0);
        EXPECT_EQ(r.NextTag(), 1);
        EXPECT_EQ(r.TagSub(), 0);
        EXPECT_EQ(r.NextTag(), 1) << "the free tag and the list are passed over";
        EXPECT_EQ(r.TagSub(), 3);
        EXPECT_EQ(r.NextTag(), -2);
    }
    {
        // A new tag goes where the list was, and the list after it.
        TTagFile f(path.c_str(), kTagMustExist, nullptr, nullptr, kTagKindMapTiles, 0);
        // The list gives up its place at the end to the new tag, is kept in memory meanwhile, and
        // is written behind it on closing. The 102 freed bytes are not used, though 8 would fit.
        ASSERT_EQ(f.NewTag(0, 9), 0);
        EXPECT_EQ(f.TagPosition(), tagsEnd + 12);
        ASSERT_EQ(f.DeletedTags().size(), 1u);
        EXPECT_EQ(f.DeletedTags()[0].length, 102u);
        const phw::Bytes d = Pattern(8, 50);
        ASSERT_EQ(f.Write(d.data(), 8), 0);
    }
    raw = RawTags(Load(path));
    ASSERT_EQ(raw.size(), 5u);
    EXPECT_EQ(raw[3].sub, 9);
    EXPECT_EQ(raw[4].type, 254);
    EXPECT_EQ(phw::Get64(raw[4].plain, 0), at[1]);
    EXPECT_EQ(host.All(), "");
}

TEST(PhotoTagWrite, DeletedTagsNoHeaderNamesAreFoundByAWalkWhenAWritableFileCloses) {
    WriteHost host;
    phw::TagFileWriter w{phw::TagFileSpec{}};
    w.Add(0, 0, Pattern(76, 1));
    const std::uint64_t freed = w.Add(255, 0, Pattern(20, 2));
    w.Add(1, 0, Pattern(30, 3));
    phw::Bytes file = w.Finish();
    // All ones means no deleted tags; one less means that it is not known, so the freed tag of 20
    // bytes can be found only by going through the tags.
    phw::Put64(file, 32, ~std::uint64_t{0} - 1);  // the deleted tags unknown
    // Offset 32 lies within the 220 sealed bytes, so the checksum must be made again after the
    // change, or the header would not match it.
    phw::Put32(file, 8, phw::SealedCrc(file.data() + 12, 220));
    const std::string path = Here("unknown.jim");
    ASSERT_TRUE(phw::SaveFile(path, file));
    {
        TTagFile f(path.c_str(), kTagMustExist, nullptr, nullptr, kTagKindImage, 6);
        ASSERT_TRUE(f.IsOpen()) << host.All();
    }
    const phw::Bytes after = Load(path);
    const std::vector<RawTag> raw = RawTags(after);
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw[3].type, 254);
    EXPECT_EQ(phw::Get64(after, 32), raw[3].data);
    EXPECT_EQ(phw::Get64(raw[3].plain, 0), freed);
    EXPECT_EQ(phw::Get32(raw[3].plain, 8), 20u);
    // A file whose deleted tags are known is left as it was by a writable open.
    TTagFile again(path.c_str(), kTagMustExist, nullptr, nullptr, kTagKindImage, 6);
    // Closed before the comparison, as closing is the moment when a list would be written.
    again.Close();
    EXPECT_EQ(Load(path), after);
}

TEST(PhotoTagWrite, TheFirstLayoutOpenedForWritingGetsTheCurrentHeaderOnDisk) {
    WriteHost host;
    phw::TagFileSpec spec;
    spec.layout = 1, spec.kindVersion = 6;
    phw::TagFileWriter w(spec);
    const phw::Bytes a = Pattern(76, 4), b = Pattern(300, 5);
    // The first layout has a 28-byte file header and 6-byte tag headers, so the first data lies at
    // 34.
    EXPECT_EQ(w.Add(0, 0, a), 28u + 6u);
    w.Add(1, 3, b);
    const phw::Bytes old = w.Finish();
    const std::string path = Here("first.jim");
    ASSERT_TRUE(phw::SaveFile(path, old));
    {
        // When the copy it is made in cannot be had, the file is read as it is.
        const std::string blocked = path + ".~" + std::to_string(::getpid());
        // A directory under the name of the working copy makes the copying fail.
        ASSERT_TRUE(std::filesystem::create_directory(blocked));
        TTagFile f(path.c_str(), kTagMustExist, nullptr, nullptr, kTagKindImage, 6);
        ASSERT_TRUE(f.IsOpen());
        EXPECT_TRUE(f.ReadOnly());
        EXPECT_NE(host.All().find("Error Copying File"), std::string::npos) << host.All();
        EXPECT_EQ(f.NextTag(), 0);
        EXPECT_EQ(f.TagPosition(), 28u + 6u);
        f.Close();
        // The directory has to go, or the next open could not make its copy either. The boxes are
        // emptied below because the end of the test expects none.
        std::filesystem::remove(blocked);
        EXPECT_EQ(Load(path), old);
        gWriteBoxes.clear();
    }
    FileId identity{};
    {
        TTagFile f(path.c_str(), kTagMustExist, nullptr, nullptr, kTagKindImage, 6);
        ASSERT_TRUE(f.IsOpen()) << host.All();
        EXPECT_FALSE(f.ReadOnly());
        identity = f.GetIdentity();
        EXPECT_NE(identity.time, 0u) << "an identity that lasts";
        int type = 0;
        EXPECT_EQ(NextData(f, &type), a);
        EXPECT_EQ(f.TagPosition(), 232u + 6u) << "the tags 204 bytes on";
        EXPECT_EQ(NextData(f, &type), b);
        EXPECT_EQ(f.TagSub(), 3);
    }
    const phw::Bytes file = Load(path);
    ASSERT_EQ(file.size(), old.size() + 204);
    EXPECT_EQ(phw::Get16(file, 0), 0x5450);
    // With 6-byte tag headers RawTags does not apply here, so the tags are compared as a block
    // with the old bytes and read through TTagFile.
    EXPECT_EQ(file[4], 2) << "the second layout: tags keep their 6-byte headers";
    EXPECT_EQ(phw::Get64(file, 24), file.size());
    EXPECT_EQ(phw::Get32(file, 8), phw::SealedCrc(file.data() + 12, 220));
    EXPECT_TRUE(std::equal(old.begin() + 28, old.end(), file.begin() + 232)) << "the tags as they were";
    EXPECT_FALSE(std::filesystem::exists(path + ".~" + std::to_string(::getpid()))) << "no copy left";
    // The identity reported by the converting session is accepted by a later open, and the tick
    // read back equals it, so it was stored in the file.
    TTagFile r(path.c_str(), kTagMustExist | kTagReadOnly, nullptr, &identity, kTagKindImage, 6);
    ASSERT_TRUE(r.IsOpen()) << host.All();
    EXPECT_EQ(r.GetIdentity().tick, identity.tick);
    int type = 0;
    EXPECT_EQ(NextData(r, &type), a);
    EXPECT_EQ(NextData(r, &type), b);
    EXPECT_EQ(r.NextTag(), -2);
    EXPECT_EQ(host.All(), "");
}

TEST(PhotoFileWrite, TailShiftsPartWritesCopiesMovesAndDeletes) {
    WriteHost host;
    // A tail longer than two pieces of the shift's buffer.
    const phw::Bytes big = Pattern(1200000, 11);
    const std::string path = Here("shift.bin");
    ASSERT_TRUE(phw::SaveFile(path, big));
    // Moves everything from offset 100 on by 5000 bytes. 5000 is no multiple of 256, the pattern's
    // period, so data left unmoved cannot pass for moved data. What the gap holds afterwards is
    // not checked.
    ShiftFileTail(path.c_str(), 100, 5000);
    phw::Bytes shifted = Load(path);
    ASSERT_EQ(shifted.size(), big.size() + 5000);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 100, shifted.begin()));
    EXPECT_TRUE(std::equal(big.begin() + 100, big.end(), shifted.begin() + 5100));
    // At or beyond the end nothing moves.
    ShiftFileTail(path.c_str(), shifted.size(), 10);
    EXPECT_EQ(Load(path).size(), shifted.size());
    try {
        ShiftFileTail(Here("missing.bin").c_str(), 0, 1);
        ADD_FAILURE() << "a missing file is not shifted";
    } catch (const Ex& e) {
        EXPECT_EQ(e.Key(), kExCantOpenFile);
    }

    // A part written into a file made for it, the gap before it zero.
    const std::string part = Here("part.bin");
    const phw::Bytes six = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(WriteFilePart(part.c_str(), six.data(), 10, 6));
    phw::Bytes got = Load(part);
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got[9], 0);
    EXPECT_EQ(got[15], 6);
    // Writing at the front leaves the rest alone: the size stays 16.
    EXPECT_TRUE(WriteFilePart(part.c_str(), six.data(), 0, 2));
    EXPECT_EQ(Load(part)[1], 2);
    EXPECT_EQ(Load(part).size(), 16u);
    EXPECT_TRUE(WriteFilePart(Here("nothing.bin").c_str(), six.data(), 0, 0));
    {
        TFileMapping view;
        // The last two arguments are size and offset: 20 bytes from 0 do not fit in a file of 16,
        // and a read-only view is refused.
        EXPECT_EQ(view.Open(part.c_str(), false, 0, kOpenExisting, 20, 0), nullptr) << "no view past the end";
        // From offset 8 the file has 8 bytes left; with the 4 asked for the view has 12, and the
        // file grows to 20. So p[11] is byte 19 of the file.
        auto* p = static_cast<std::uint8_t*>(view.Open(part.c_str(), true, 2, kOpenExisting, 4, 8));
        ASSERT_NE(p, nullptr) << "the size added to the rest of the file";
        EXPECT_EQ(view.Size(), 12u);
        p[11] = 77;
    }
    EXPECT_EQ(Load(part).size(), 20u);
    EXPECT_EQ(Load(part)[19], 77);

    const std::string copy = Here("copy.bin"), moved = Here("moved.bin");
    EXPECT_EQ(CopyFileArchive(part.c_str(), copy.c_str()), 0);
    EXPECT_EQ(Load(copy), Load(part));
    ::chmod(part.c_str(), 0444);
    EXPECT_EQ(CopyFileArchive(part.c_str(), copy.c_str()), 0) << "the target replaced";
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u) << "the copy is not read-only";
    // Called with false while moved.bin is missing, and with true further down once it exists and
    // its content is to be replaced.
    EXPECT_EQ(MoveOrCopy(copy.c_str(), moved.c_str(), false), 0);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(Load(moved), Load(part));
    ASSERT_TRUE(phw::SaveFile(copy, six));
    EXPECT_EQ(MoveOrCopy(copy.c_str(), moved.c_str(), true), 0);
    EXPECT_EQ(Load(moved), six);
    EXPECT_EQ(DeleteIfExists(moved.c_str()), 1);
    EXPECT_EQ(DeleteIfExists(moved.c_str()), 0);
    EXPECT_EQ(CopyFileArchive(moved.c_str(), copy.c_str()), -1) << "no source";
}

}  // namespace photo
