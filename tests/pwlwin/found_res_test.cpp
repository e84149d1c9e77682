// Resources of the resource library, the resource stream, dialog units and
// the compiled-resource reader (fixtures made by tests/data/pwlwin/make_cres.py).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_resfile.h"
#include "pwlwin/src/pwl_slist.h"
#include "pwlwin/src/pwl_str.h"
#include "tests/pwlwin/found_support.h"
#include "tests/support/testsupport.h"

namespace {
// A resource source over a folder of raw resources NUMBER.bin, plus strings.
std::string gFolder;
// Strings served by id. The destructor of FolderSource empties the map, so each test fills it
// anew.
std::map<int, std::string> gStrings;
// Counts raw resources copied into a buffer. Size queries and the stream header leave it alone, so
// it shows how many blocks a read fetched.
int gRawLoads = 0;

// Returns the number of bytes stored or needed, and -1 for anything missing or refused. The two
// kinds treat a short buffer differently: a string is cut to fit, a raw resource is refused whole.
int32_t FolderProvider(int kind, int id, const char* name, void* buffer, size_t size) {
    if (name) return -1;
    if (kind == kPwlResString) {
        auto it = gStrings.find(id);
        if (it == gStrings.end() || !buffer || size == 0) return -1;
        // One byte is kept for the terminator: "three" in a buffer of 4 is stored as "thr" and
        // gives 3. The test for size 0 above keeps the subtraction from wrapping round.
        size_t n = std::min(it->second.size(), size - 1);
        std::memcpy(buffer, it->second.data(), n);
        static_cast<char*>(buffer)[n] = '\0';
        return static_cast<int32_t>(n);
    }
    if (kind != kPwlResRaw) return -1;
    std::ifstream in(gFolder + "/" + std::to_string(id) + ".bin", std::ios::binary);
    if (!in) return -1;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A null buffer asks for the size only, so it is answered before the load is counted.
    if (!buffer) return static_cast<int32_t>(bytes.size());
    // Refused before any byte is copied, so the caller's buffer stays as it was.
    if (bytes.size() > size) return -1;
    if (id != kPwlResStreamHeader) ++gRawLoads;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<int32_t>(bytes.size());
}

// Installs the folder provider for the scope.
struct FolderSource {
    // The provider in force before this scope, put back by the destructor.
    PwlResProvider old;
    explicit FolderSource(const std::string& folder) {
        gFolder = folder;
        gRawLoads = 0;
        old = pwl_res_set_provider(FolderProvider);
    }
    ~FolderSource() {
        // Closing comes before the provider is put back, so a stream opened from this folder does
        // not stay open under another provider.
        pwl_res_close();
        pwl_res_set_provider(old);
        gStrings.clear();
    }
};

TEST(PwlResources, StringsOfTheResourceLibrary) {
    FoundLayer layer;
    char buf[32];
    ASSERT_NE(pwl_res_get_string(30399, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "Orvane");
    EXPECT_LE(std::strlen(buf), 9u);  // the short title holds 9 characters
    // Bounded: the size counts the terminator.
    char small[5] = {'x', 'x', 'x', 'x', 'y'};
    // The soft error state outlives a call, so it is cleared first and the check below can only
    // see the code of this one.
    pwl_err_set_state(0);
    // Size 4 holds three characters and the terminator. The cut text is still returned, with the
    // bad length as a warning, and the 'y' behind it shows that nothing wrote past the size.
    EXPECT_STREQ(pwl_res_get_string(30399, small, 4), "Orv");
    EXPECT_EQ(small[4], 'y');
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadLength);
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_res_get_string(65000, buf, sizeof buf), nullptr);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftNotFound);
    EXPECT_EQ(pwl_res_get_string(30399, nullptr, 10), nullptr);
    // Every code the layer reports has a message text.
    for (int code :
         {30500, 34400, 34402, 34404, 34405, 34410, 34518, 34525, 34528, 52524, 52528, 60000, 60005, 60804})
        EXPECT_NE(pwl_res_get_string(code, buf, sizeof buf), nullptr) << code;
}

TEST(PwlResources, DataResourcesTheWindowSideReads) {
    FoundLayer layer;
    int32_t n = pwl_res_size(kPwlResMenu, 0, "pwl_WindowMenu");
    ASSERT_GT(n, 0);
    // Sized to exactly the bytes reported, with no room for a terminator, so the load must fit a
    // buffer of just that length.
    std::string menu(static_cast<size_t>(n), '\0');
    EXPECT_EQ(pwl_res_load(kPwlResMenu, 0, "pwl_WindowMenu", menu.data(), menu.size()), n);
    EXPECT_NE(menu.find("popup \"&Window\""), std::string::npos);
    EXPECT_NE(menu.find("item 32770 \"&Cascade\""), std::string::npos);
    // A buffer that cannot hold the resource is refused, not overrun.
    char tiny[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(pwl_res_load(kPwlResMenu, 0, "pwl_WindowMenu", tiny, sizeof tiny), -1);
    EXPECT_EQ(tiny[0], 'x');
    EXPECT_GT(pwl_res_size(kPwlResAccelerators, 9001, nullptr), 0);
    EXPECT_EQ(pwl_res_size(kPwlResAccelerators, 9002, nullptr), -1);
    EXPECT_EQ(pwl_res_size(kPwlResRaw, kPwlResStreamHeader, nullptr), -1);  // no compiled resources
}

TEST(PwlResources, StringRanges) {
    FoundLayer layer;
    // Declared after the layer and so destroyed before it: closing the resources and restoring the
    // provider happen while the layer is still running.
    FolderSource source(OrvTestData("pwlwin/cres/good"));
    gStrings = {{3, "three"}, {4, "four"}, {5, "five"}, {7, ""}};
    // The ends are given in descending order, yet position 0 holds string 3 and position 2 holds
    // string 5: the list always runs upwards.
    PwlStringList* l = pwl_res_get_string_list(5, 3);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(pwl_slist_count(l), 3);
    EXPECT_STREQ(pwl_slist_get_at(l, 0, nullptr), "three");
    EXPECT_STREQ(pwl_slist_get_at(l, 2, nullptr), "five");
    // The list belongs to the caller, who must destroy it.
    pwl_slist_destroy(l);
    pwl_err_set_state(0);
    // One gap in the range is enough to lose the whole list, although string 5 exists.
    EXPECT_EQ(pwl_res_get_string_list(5, 7), nullptr);  // 6 missing, 7 empty
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftNotFound);
    // A missing string with no buffer gives the default, and the instance keeps a copy.
    const char* def = "fallback";
    // Compares pointers, not texts: the caller gets back the very default it passed in.
    EXPECT_EQ(pwl_res_get_string_or(6, nullptr, 0, def), def);
    EXPECT_STREQ(pwl_app_get_instance()->default_text, "fallback");
    char buf[16];
    EXPECT_STREQ(pwl_res_get_string_or(4, buf, sizeof buf, def), "four");
}

TEST(PwlResources, RawResourcesAndTheStream) {
    FoundLayer layer;
    FolderSource source(OrvTestData("pwlwin/cres/good"));
    char header[64] = {};
    // This call takes no buffer size, so the caller must provide enough room. It gives 1 or 0, not
    // a byte count.
    EXPECT_EQ(pwl_res_load_raw(kPwlResStreamHeader, header), 1);
    // The zeroed array supplies the terminator for this conversion. The 4011 is the stream length
    // that the seek from the end relies on below.
    EXPECT_EQ(std::string(header).substr(0, 5), "4011 ");
    EXPECT_EQ(pwl_res_load_raw(9999, header), 0);
    char small[4];
    // The bounded form refuses a header that does not fit in 4 bytes.
    EXPECT_EQ(pwl_res_load_raw_bounded(kPwlResStreamHeader, small, sizeof small), 0);

    PwlResourceStream* s = pwl_rstream_open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->block_size, 100);
    EXPECT_EQ(s->first_block, 20000);
    // Cleared after the open, so that only the loads of the next read are counted.
    gRawLoads = 0;
    char buf[250];
    // Bytes 0 to 249 touch three blocks of 100, the last one only by half, hence three loads.
    EXPECT_EQ(pwl_rstream_read(buf, 1, 250, s), 250u);
    EXPECT_EQ(gRawLoads, 3);
    EXPECT_EQ(s->position, 250u);
    // The cast keeps 0xDE from turning negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xDE);
    // The result counts elements, not bytes: two elements of ten move the position from 250 to
    // 270.
    EXPECT_EQ(pwl_rstream_read(buf, 10, 2, s), 2u);  // elements of ten bytes
    // Origin 1 is the current position: 270 - 20 = 250.
    pwl_rstream_seek(s, -20, 1);
    EXPECT_EQ(s->position, 250u);
    // Origin 2 is the end of the stream: 4011 - 11 = 4000.
    pwl_rstream_seek(s, -11, 2);
    EXPECT_EQ(s->position, 4000u);
    pwl_rstream_seek(s, 5, 9);  // unknown origin: unchanged
    EXPECT_EQ(s->position, 4000u);
    // Reading stops where the block resources end.
    EXPECT_EQ(pwl_rstream_read(buf, 1, 100, s), 11u);
    pwl_rstream_close(s);
}

// One conversion: the pair h, v in units "from" must become h2, v2 in units "to".
struct UnitCase {
    int16_t h, v;
    int from, to;
    int16_t h2, v2;
};

TEST(PwlResources, UnitConversion) {
    // The base is global state, and no layer is created here to set it, so the test sets it
    // itself. Unit 1 is then 8 by 16 pixels, and unit 2 a quarter of that width and an eighth of
    // that height: 100 by 48 pixels become 100 * 4 / 8 = 50 and 48 * 8 / 16 = 24.
    pwl_units_set_base(8, 16);
    const UnitCase cases[] = {
        {100, 48, 0, 2, 50, 24}, {50, 24, 2, 0, 100, 48}, {3, 3, 1, 0, 24, 48},
        {24, 48, 0, 1, 3, 3},    {4, 8, 2, 1, 1, 1},      {7, 9, 1, 1, 7, 9},
    };
    for (const UnitCase& c : cases) {
        int16_t h = c.h, v = c.v;
        pwl_units_convert(&h, &v, c.from, c.to);
        EXPECT_EQ(h, c.h2) << c.h << " " << c.from << "->" << c.to;
        EXPECT_EQ(v, c.v2);
    }
    int16_t v = 12;
    // Either coordinate may be left out with a null pointer. The other is still converted: 12 * 16
    // / 8 = 24.
    pwl_units_convert(nullptr, &v, 2, 0);
    EXPECT_EQ(v, 24);
}

// ---------------------------------------------------------------------------
// The compiled-resource reader.

TEST(PwlCompiledResources, MenuTreeAndItsTexts) {
    FoundLayer layer;
    FolderSource source(OrvTestData("pwlwin/cres/good"));
    // The open reads through the provider in force, so the folder source has to be installed
    // first.
    ASSERT_EQ(pwl_res_open(""), 1);
    // The result is an array of items closed by an entry with id 0, here m[2]. Each sub-menu is an
    // array of the same form.
    PwlMenuItem* m = pwl_res_get_menu(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0].id, 100);
    EXPECT_STREQ(m[0].text, "&File");
    EXPECT_EQ(m[0].mnemonic, 'F');
    EXPECT_EQ(m[0].flags, kPwlMenuEnabled);
    ASSERT_NE(m[0].sub, nullptr);
    struct ItemCase {
        int id;
        const char* text;
        int flags;
    } items[] = {{101, "&Open", kPwlMenuEnabled},
                 {102, "Close", 0},
                 {103, "", kPwlMenuEnabled | kPwlMenuSeparator},
                 {104, "Auto", kPwlMenuEnabled | kPwlMenuChecked | kPwlMenuCheckable},
                 {0, nullptr, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m[0].sub[i].id, items[i].id);
        // The closing entry has no text to compare, only its id and flags.
        if (items[i].text) {
            EXPECT_STREQ(m[0].sub[i].text, items[i].text);
        }
        EXPECT_EQ(m[0].sub[i].flags, items[i].flags) << items[i].id;
    }
    EXPECT_EQ(m[1].id, 200);
    EXPECT_EQ(m[2].id, 0);
    // One call for the top array. The sub-menu is not freed separately and must not be used
    // afterwards.
    pwl_res_free_menu(m);

    // Takes over the heap string: copies it, frees it and returns the copy, so the checks below
    // leak nothing. Null turns into "(null)", which makes a missing text comparable.
    auto text = [](char* t) {
        std::string s = t ? t : "(null)";
        pwl_heap_free(t);
        return s;
    };
    // The arguments are the menu, the item id and the number of the text within the item.
    EXPECT_EQ(text(pwl_res_get_menu_string(1, 101, 3)), "open tip");
    EXPECT_EQ(text(pwl_res_get_menu_string(1, 100, 1)), "file help");
    EXPECT_EQ(text(pwl_res_get_menu_string(1, 200, 3)), "help tip");  // after a sub-level
    // A text number the item lacks and an item the menu lacks both give null.
    EXPECT_EQ(text(pwl_res_get_menu_string(1, 101, 9)), "(null)");
    EXPECT_EQ(text(pwl_res_get_menu_string(1, 555, 3)), "(null)");
}

TEST(PwlCompiledResources, DialogAndWindowDefinitions) {
    FoundLayer layer;
    FolderSource source(OrvTestData("pwlwin/cres/good"));
    ASSERT_EQ(pwl_res_open(""), 1);
    // Entry 0 describes the dialog itself and the controls follow. An entry of type 0 ends the
    // array, here d[4].
    PwlControlDef* d = pwl_res_get_dlg_defs(5);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[0].type, 8);
    EXPECT_EQ(d[0].rect.top, 20);
    EXPECT_EQ(d[0].rect.left, 10);
    EXPECT_EQ(d[0].rect.bottom, 120);
    EXPECT_EQ(d[0].rect.right, 210);
    EXPECT_STREQ(d[0].title, "Options");
    EXPECT_EQ(d[0].units, 2);
    EXPECT_EQ(d[0].word5, 0x3);  // dialog flags 1 and 2 swap places
    EXPECT_EQ(d[1].type, 10);
    EXPECT_EQ(d[1].word5, 7);
    EXPECT_EQ(d[1].flags, 0x1 | 0x80);
    EXPECT_EQ(d[1].units, 0);  // units 3 read as pixels
    EXPECT_EQ(d[2].type, 23);
    EXPECT_EQ(d[2].font.family, 8);
    EXPECT_EQ(d[2].font.style, 0x3);
    EXPECT_EQ(d[2].font.point_size, 12);
    EXPECT_EQ(d[2].word5, 0x0001);
    // Two 16-bit values share one field, 5 in the low half and 6 in the high half.
    EXPECT_EQ(d[2].font_extra, 5 | (6 << 16));
    EXPECT_EQ(d[2].font_control_id, 9);
    EXPECT_EQ(d[3].type, 24);
    EXPECT_EQ(d[3].word5, 11);
    EXPECT_EQ(d[3].icon_id, 300);
    EXPECT_EQ(d[3].flags, 0x4);
    EXPECT_EQ(d[4].type, 0);
    pwl_res_free_defs(d);

    // Windows and dialogs are numbered separately: this 5 is a different resource from dialog 5
    // above.
    PwlControlDef* w = pwl_res_get_win_defs(5);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0].type, 1);
    EXPECT_EQ(w[0].word5, 9001);
    EXPECT_EQ(w[0].menu, nullptr);
    EXPECT_EQ(w[0].flags, 0x800 | 0x1);
    EXPECT_EQ(w[1].type, 16);
    EXPECT_EQ(w[1].flags, 0x4000);
    EXPECT_EQ(w[1].units, 1);
    pwl_res_free_defs(w);

    auto text = [](char* t) {
        std::string s = t ? t : "(null)";
        pwl_heap_free(t);
        return s;
    };
    // The middle argument is the control id, which the definitions carry in word5, such as 7 for
    // d[1]. Id 0 selects the dialog or window itself.
    EXPECT_EQ(text(pwl_res_get_dlg_string(5, 7, 3)), "ok tip");
    EXPECT_EQ(text(pwl_res_get_dlg_string(5, 7, 4)), "other");
    EXPECT_EQ(text(pwl_res_get_dlg_string(5, 0, 3)), "dialog tip");
    EXPECT_EQ(text(pwl_res_get_dlg_string(5, 11, 3)), "icon tip");  // past the font block
    EXPECT_EQ(text(pwl_res_get_win_string(5, 3, 2)), "label tip");
    EXPECT_EQ(text(pwl_res_get_win_string(5, 0, 2)), "main tip");
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_res_get_dlg_defs(6), nullptr);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftNotFound);
}

TEST(PwlCompiledResources, IndexPages) {
    FoundLayer layer;
    FolderSource source(OrvTestData("pwlwin/cres/good"));
    ASSERT_EQ(pwl_res_open(""), 1);
    // Opening loads no index page. The page count becomes known with the first lookup.
    EXPECT_EQ(pwl_res_page_count(), 0);
    PwlMenuItem* m = pwl_res_get_menu(1296);
    EXPECT_EQ(pwl_res_page_count(), 2);
    EXPECT_EQ(pwl_res_loaded_page(), 1);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m[0].text, "Last");
    pwl_res_free_menu(m);
    // This id lies on the other page, so page 0 takes the place of page 1 as the loaded one.
    m = pwl_res_get_menu(1000);
    EXPECT_EQ(pwl_res_loaded_page(), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m[0].text, "Filler");
    pwl_res_free_menu(m);
}

TEST(PwlCompiledResources, StreamsThatCannotBeUsed) {
    FoundLayer layer;
    {
        // The inner scopes make each source close and withdraw before the next is installed, under
        // one layer.
        FolderSource source(OrvTestData("pwlwin/cres/v2"));
        EXPECT_EQ(pwl_res_open(""), 0);
        EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
        // After a failed open, lookups give null instead of reading on.
        EXPECT_EQ(pwl_res_get_menu(1), nullptr);
    }
    {
        // With no folder the provider answers -1 to every request, so the header itself is
        // missing. That is reported differently from a header that is present but refused.
        FolderSource source(OrvTestData("pwlwin/no-such-folder"));
        EXPECT_EQ(pwl_res_open(""), 0);
        EXPECT_EQ(pwl_err_get_state(), kPwlSoftNoStream);
        EXPECT_EQ(pwl_res_is_open(), 0);
        EXPECT_EQ(pwl_res_get_menu(1), nullptr);
        EXPECT_EQ(pwl_res_get_dlg_defs(5), nullptr);
        EXPECT_EQ(pwl_res_get_win_string(5, 0, 2), nullptr);
    }
}

TEST(PwlCompiledResources, FieldProgramErrors) {
    FoundLayer layer;
    FolderSource source(OrvTestData("pwlwin/cres/good"));
    ASSERT_EQ(pwl_res_open(""), 1);
    char dest[16] = {};
    // A field program is a list of number pairs, and the pair 8, 0 closes each one used here.
    const int unsupported[] = {4, 0, 8, 0};
    EXPECT_EQ(pwl_res_read_fields(unsupported, dest), 0);
    const int unknown[] = {9, 0, 8, 0};
    EXPECT_EQ(pwl_res_read_fields(unknown, dest), 0);
    // The codes must match in order and number, so this also shows that the open above reported
    // nothing.
    EXPECT_EQ(FoundLayer::take(), (std::vector<int32_t>{52528, 52524}));
    const int skipOnly[] = {5, 4, 8, 0};
    EXPECT_EQ(pwl_res_read_fields(skipOnly, dest), 1);
}
}  // namespace
