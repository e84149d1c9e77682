// List views and tree views: items put in and read back, sorted lists, the
// whole-list read at its length limit, selection, expansion, image lists,
// stale tree handles, and the notifications that reach the parent as control
// events.
#include <cstring>
#include <string>
#include <vector>

#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_slist.h"
#include "pwlwin/src/pwl_views.h"
#include "tests/pwlwin/bmp_support.h"
#include "tests/pwlwin/win_support.h"

namespace {

// What one notification said, copied while the event was handled.
struct Told {
    // The id and type come from the control event itself; the fields from code onwards come from
    // the notification record it carries.
    int32_t id;
    int32_t type;
    uint32_t code;
    int32_t item;
    PwlTreeItem handle, old_handle;
    uint32_t new_state, old_state;
    int32_t action, key;
    int16_t h, v;
    // Kept apart from text, which is "" both for a null text and for an empty one. A cancelled
    // label edit is recognised by has_text being false.
    bool has_text;
    std::string text;
    PwlAttrValue data;
};

// The log lives in one static shared by all tests of this file, so a test that reads it calls
// Listen() first and clears it again between steps.
std::vector<Told>& told() {
    static std::vector<Told> t;
    return t;
}

// Empties the log and installs a hook that records each control event carrying a notification.
// Call it after the view is filled and before the step under test, so that the log holds just what
// that step told. The hook captures nothing and writes through told(), so it depends on no local
// of the test.
void Listen() {
    told().clear();
    WinLog::hook() = [](PwlWindow*, PwlEvent* e) {
        if (e->kind != kPwlEvControl || !e->control.notify) return;
        const PwlNotify* n = e->control.notify;
        // The event repeats the code and the control of its notification. Comparing both copies
        // here means each test that listens checks this for each of its notifications.
        EXPECT_EQ(static_cast<uint32_t>(e->control.a), n->code);
        EXPECT_EQ(e->control.control, n->control);
        // The values follow the order of the fields in Told. The text is copied into a string, so
        // a test can read it after the handler has returned.
        told().push_back(Told{e->control.id, e->control.type, n->code, n->item, n->handle, n->old_handle,
                              n->new_state, n->old_state, n->action, n->key, n->h, n->v, n->text != nullptr,
                              n->text ? n->text : "", n->data});
    };
}

// The codes told, in order, leaving out key-downs the tests do not ask for.
std::vector<uint32_t> codes() {
    std::vector<uint32_t> out;
    for (const Told& t : told()) out.push_back(t.code);
    return out;
}

// Makes a view from a single control definition; word5 carries the id that pwl_ctl_get() finds it
// by. The rectangle runs top, left, bottom, right, so the view is 250 wide and 190 high. A native
// style of 0 means none was asked for, and the flag announcing one is then left out.
PwlWindow* makeView(PwlWindow* parent, int32_t type, int32_t id, uint32_t flags = 0, uint32_t style = 0) {
    PwlControlDef d{};
    d.type = type;
    d.rect = PwlRect{10, 10, 200, 260};
    d.word5 = id;
    d.flags = static_cast<int32_t>(flags | (style ? kPwlCtlNativeStyle : 0u));
    d.native_style = static_cast<int32_t>(style);
    return pwl_ctl_create_from_def(&d, parent, 0);
}

// Reads one column from top to bottom. A cell that can't be read becomes "<fail>" instead of being
// skipped, so the result keeps one entry per row and a mismatch shows where it happened.
std::vector<std::string> column(PwlWindow* list, int32_t c) {
    std::vector<std::string> out;
    char buffer[400];
    for (int32_t i = 0; i < pwl_lview_count(list); ++i)
        out.push_back(pwl_lview_get_text(list, i, c, buffer, sizeof buffer) ? buffer : "<fail>");
    return out;
}

// Two 8 x 8 images: a green frame (the top-left colour) around red, and blue
// with one green pixel.
uint32_t StripColour(int x, int y) {
    // Columns 0 to 7 are the first image and 8 to 15 the second. The lone green pixel at x = 12, y
    // = 3 is therefore pixel (4, 3) of the second image.
    if (x < 8) return (x == 0 || y == 0 || x == 7 || y == 7) ? 0x00ff00u : 0xff0000u;
    return (x == 12 && y == 3) ? 0x00ff00u : 0x0000ffu;
}

// Built once and then kept, so Provider can point at it on each call.
std::vector<unsigned char>& strip() {
    static std::vector<unsigned char> s = Bmp(16, 8, StripColour);
    return s;
}

// Serves id 700 as the strip and id 701 as four bytes that are no bitmap; other ids and kinds give
// -1. It is called in two steps: a null buffer asks for the size, then a buffer of at least that
// size receives the bytes. A buffer that is too small gets nothing and -1.
int32_t Provider(int kind, int id, const char*, void* buffer, size_t size) {
    if (kind != kPwlResBitmap) return -1;
    std::vector<unsigned char> bad = {'n', 'o', 'p', 'e'};
    const std::vector<unsigned char>* data = id == 700 ? &strip() : id == 701 ? &bad : nullptr;
    if (!data) return -1;
    if (!buffer) return static_cast<int32_t>(data->size());
    if (size < data->size()) return -1;
    std::memcpy(buffer, data->data(), data->size());
    return static_cast<int32_t>(data->size());
}

// Puts Provider in place and gives back the previous one on leaving the scope, also when an ASSERT
// ends the test early. Declared after the WinLayer, it is undone before the layer goes.
struct ProviderScope {
    PwlResProvider saved;
    ProviderScope() : saved(pwl_res_set_provider(Provider)) {}
    ~ProviderScope() { pwl_res_set_provider(saved); }
};

}  // namespace

TEST(Views, ListItemsColumnsAndCellsReadBack) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("views", 10, 10, 400, 300);
    PwlWindow* list = makeView(doc, kPwlCtlListView, 5);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(pwl_win_get_type(list), kPwlCtlListView);
    EXPECT_EQ(pwl_ctl_get(doc, 5), list);

    // An empty list answers without failing.
    EXPECT_EQ(pwl_lview_count(list), 0);
    // The search starts after the given index, so -1 looks from the first item on.
    EXPECT_EQ(pwl_lview_next_selected(list, -1), -1);
    EXPECT_EQ(pwl_lview_find(list, "x"), -1);
    EXPECT_EQ(pwl_lview_column_count(list), 0);
    pwl_err_set_state(0);
    // No items gives an empty string list, not null; null is the answer of a failed read. Either
    // way a list that is returned belongs to the caller, who destroys it.
    PwlStringList* none = pwl_lview_get_all(list, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(texts(none).empty());
    pwl_slist_destroy(none);
    char buffer[64];
    EXPECT_FALSE(pwl_lview_get_text(list, 0, 0, buffer, sizeof buffer));
    EXPECT_FALSE(pwl_lview_delete(list, 0));

    EXPECT_EQ(pwl_lview_column_insert(list, 0, "Name", 120), 0);
    // A width of -1 leaves the width to the view; further down this column reads back with a width
    // above 0.
    EXPECT_EQ(pwl_lview_column_insert(list, 1, "Rows", -1), 1);
    // Each insert returns the index where the item landed. "roads" and "rivers" are appended at 0
    // and 1, then "cities" at 0 pushes them to 1 and 2, which is why the "120" set on row 1
    // belongs to "roads".
    EXPECT_EQ(pwl_lview_insert(list, -1, "roads", -1), 0);
    EXPECT_EQ(pwl_lview_insert(list, -1, "rivers", -1), 1);
    EXPECT_EQ(pwl_lview_insert(list, 0, "cities", -1), 0);
    EXPECT_EQ(pwl_lview_insert(list, 99, "towns", -1), 3);  // past the end appends
    EXPECT_TRUE(pwl_lview_set_text(list, 1, 1, "120"));
    // With two columns, 0 and 1 are the valid numbers, and setting a cell does not add a column.
    EXPECT_FALSE(pwl_lview_set_text(list, 1, 2, "no such column"));
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"cities", "roads", "rivers", "towns"}));
    EXPECT_EQ(column(list, 1), (std::vector<std::string>{"", "120", "", ""}));
    // The search ignores case but compares whole texts: "RIVERS" finds "rivers", while its
    // beginning "river" does not.
    EXPECT_EQ(pwl_lview_find(list, "RIVERS"), 2);
    EXPECT_EQ(pwl_lview_find(list, "river"), -1);

    // A column put in front moves the cells beside it along.
    EXPECT_EQ(pwl_lview_column_insert(list, 0, "Kind", 50), 0);
    EXPECT_EQ(pwl_lview_column_count(list), 3);
    EXPECT_EQ(column(list, 1), (std::vector<std::string>{"cities", "roads", "rivers", "towns"}));
    EXPECT_EQ(column(list, 2), (std::vector<std::string>{"", "120", "", ""}));
    char header[20];
    // The return value is the width and the title goes into the buffer. "Name" was column 0 and is
    // now column 1, with its 120 intact.
    EXPECT_EQ(pwl_lview_column_get(list, 1, header, sizeof header), 120);
    EXPECT_STREQ(header, "Name");
    EXPECT_TRUE(pwl_lview_column_set(list, 2, "Count"));
    EXPECT_FALSE(pwl_lview_column_set(list, 3, "none"));
    EXPECT_GT(pwl_lview_column_get(list, 2, header, sizeof header), 0);
    EXPECT_STREQ(header, "Count");

    EXPECT_TRUE(pwl_lview_delete(list, 0));
    EXPECT_EQ(pwl_lview_count(list), 3);
    // Row 0 is now "roads", since the rows below a deleted one move up. Its name is read from
    // column 1 because "Kind" took column 0.
    EXPECT_EQ(pwl_lview_get_text(list, 0, 1, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "roads");
    EXPECT_TRUE(pwl_lview_clear(list));
    EXPECT_EQ(pwl_lview_count(list), 0);

    // Calls on a control of another kind fail without harm.
    PwlRect r{220, 10, 240, 100};
    PwlWindow* button = pwl_ctl_create(kPwlCtlPushButton, &r, "OK", doc, 0, 0, 1);
    // The state is cleared first so that the code read below can only come from the failing
    // insert.
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_lview_insert(button, -1, "x", -1), -1);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadLength);
    // A failed tree insert returns 0, the value that is no handle, whereas a failed list insert
    // returns -1, since 0 is a valid row.
    EXPECT_EQ(pwl_tview_insert(list, 0, "x", -1, 0), 0);
    EXPECT_EQ(pwl_lview_insert(list, -1, nullptr, -1), -1);
    // The list-box calls on a list view, and the item operations of list boxes
    // sent to one, find no list of their kind.
    pwl_lview_insert(list, -1, "kept", -1);
    EXPECT_EQ(pwl_list_count(list), -1);
    EXPECT_FALSE(pwl_list_insert(list, 5, "x"));
    EXPECT_FALSE(pwl_list_get_text(list, 0, buffer, sizeof buffer));
    // These go straight to the native driver, past the checks of the calls above. The count
    // afterwards shows that neither the insert nor the delete code touched the one item there is.
    for (int code : {PWLN_CT_INSERT, PWLN_CT_TEXT, PWLN_CT_DOUBLE_CLICK, PWLN_CT_DELETE})
        EXPECT_EQ(pwl_native_driver()->control_op(list->native, code, 3, 0, buffer, sizeof buffer), -1);
    EXPECT_EQ(pwl_lview_count(list), 1);
}

TEST(Views, SortedListsPutItemsInTheirPlace) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("views", 10, 10, 400, 300);
    // The indexes are those returned while inserting "beta", "Alpha", "Gamma" in turn, each asked
    // for at 0. Ascending: beta lands at 0, Alpha goes before it at 0, Gamma comes last at 2.
    // Descending: beta at 0, Alpha after it at 1, Gamma in front at 0. The order ignores case, or
    // "beta" would stand after "Gamma".
    struct Case {
        uint32_t style;
        std::vector<std::string> want;
        std::vector<int32_t> indexes;
    } cases[] = {
        {0x10, {"Alpha", "beta", "Gamma"}, {0, 0, 2}},
        {0x20, {"Gamma", "beta", "Alpha"}, {0, 1, 0}},
        {0, {"beta", "Alpha", "Gamma"}, {0, 1, 2}},
    };
    int id = 10;
    for (const Case& c : cases) {
        // Each case gets a view of its own, because the sort order is part of the style given at
        // creation.
        PwlWindow* list = makeView(doc, kPwlCtlListView, id++, 0, 0xD | c.style);
        ASSERT_NE(list, nullptr);
        std::vector<int32_t> got;
        for (const char* t : {"beta", "Alpha", "Gamma"}) got.push_back(pwl_lview_insert(list, 0, t, -1));
        // Three inserts at index 0 leave the items in reverse order of insertion.
        if (c.style == 0) {
            // An unsorted list keeps the asked places.
            EXPECT_EQ(got, (std::vector<int32_t>{0, 0, 0}));
            EXPECT_EQ(column(list, 0), (std::vector<std::string>{"Gamma", "Alpha", "beta"}));
            continue;
        }
        EXPECT_EQ(got, c.indexes) << c.style;
        EXPECT_EQ(column(list, 0), c.want) << c.style;
    }
}

TEST(Views, WholeListReadStopsAtThreeHundredCharacters) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("views", 10, 10, 400, 300);
    PwlWindow* list = makeView(doc, kPwlCtlListView, 5);
    // With the terminator, 299 characters fill exactly 300 bytes and 300 characters need 301, so
    // the two texts lie on either side of the limit.
    std::string fits(299, 'a'), tooLong(300, 'b');
    pwl_lview_column_insert(list, 0, "Name", 100);
    pwl_lview_insert(list, -1, "short", -1);
    pwl_lview_insert(list, -1, fits.c_str(), -1);
    pwl_err_set_state(5);  // a good read keeps the caller's state
    PwlStringList* all = pwl_lview_get_all(list, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(texts(all), (std::vector<std::string>{"short", fits}));
    int32_t data = -1;
    // Each entry of the list carries the row it was read from as its data, so the second entry has
    // 1.
    pwl_slist_get_at(all, 1, &data);
    EXPECT_EQ(data, 1);
    pwl_slist_destroy(all);
    EXPECT_EQ(pwl_err_get_state(), 5);

    pwl_lview_insert(list, -1, tooLong.c_str(), -1);
    pwl_err_set_state(0);
    // One text over the limit fails the whole read. The caller gets null and an error state, not a
    // list with a cut or missing entry.
    EXPECT_EQ(pwl_lview_get_all(list, 0), nullptr);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadLength);
    // One cell read: the text must fit with its terminator, and nothing half-read is left.
    char buffer[300];
    // Filled with 'x' so that the 0 found at the start after the failed read must have been
    // written by that read.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(pwl_lview_get_text(list, 2, 0, buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_TRUE(pwl_lview_get_text(list, 1, 0, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), fits);
    // One byte more than before is enough for the 300 characters: a single cell is limited by the
    // caller's buffer, not by the 300 of the whole-list read.
    char big[301];
    EXPECT_TRUE(pwl_lview_get_text(list, 2, 0, big, sizeof big));
    EXPECT_EQ(std::string(big), tooLong);
}

TEST(Views, ListSelectionIsToldLostFirstThenGained) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("views", 10, 10, 400, 300);
    PwlWindow* list = makeView(doc, kPwlCtlListView, 5);
    for (const char* t : {"a", "b", "c"}) pwl_lview_insert(list, -1, t, -1);
    // Listening starts once the items are in, so the counts below cover selection changes alone.
    Listen();
    EXPECT_TRUE(pwl_lview_select(list, 1, 1));
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].code, PWLN_LVN_ITEMCHANGED);
    EXPECT_EQ(told()[0].id, 5);
    EXPECT_EQ(told()[0].type, kPwlCtlListView);
    EXPECT_EQ(told()[0].item, 1);
    EXPECT_EQ(told()[0].new_state, PWLN_VS_SELECTED);
    // One selection: choosing another item takes it from the first.
    told().clear();
    pwl_lview_select(list, 2, 1);
    ASSERT_EQ(told().size(), 2u);
    // The two states give the direction of a change: item 1 goes from selected to 0, then item 2
    // from 0 to selected. A program that keeps one current item can drop the old one before it
    // takes the new one.
    EXPECT_EQ(told()[0].item, 1);
    EXPECT_EQ(told()[0].old_state, PWLN_VS_SELECTED);
    EXPECT_EQ(told()[0].new_state, 0u);
    EXPECT_EQ(told()[1].item, 2);
    EXPECT_EQ(told()[1].new_state, PWLN_VS_SELECTED);
    EXPECT_EQ(pwl_lview_next_selected(list, -1), 2);
    EXPECT_FALSE(pwl_lview_is_selected(list, 1));
    // Selecting what is selected tells nothing.
    told().clear();
    pwl_lview_select(list, 2, 1);
    EXPECT_TRUE(told().empty());
    // Deleting and clearing tell nothing either.
    pwl_lview_delete(list, 2);
    EXPECT_TRUE(told().empty());
    // The deleted item was the selected one. The selection goes with it and does not pass to a
    // neighbour.
    EXPECT_EQ(pwl_lview_next_selected(list, -1), -1);

    // Several selections.
    PwlWindow* multi = makeView(doc, kPwlCtlListView, 6, kPwlCtlMultiple);
    for (const char* t : {"a", "b", "c", "d"}) pwl_lview_insert(multi, -1, t, -1);
    pwl_lview_select(multi, 0, 1);
    pwl_lview_select(multi, 2, 1);
    // Feeding each result back in walks the whole selection: -1 gives 0, 0 gives 2, and 2 gives
    // -1, the end.
    EXPECT_EQ(pwl_lview_next_selected(multi, -1), 0);
    EXPECT_EQ(pwl_lview_next_selected(multi, 0), 2);
    EXPECT_EQ(pwl_lview_next_selected(multi, 2), -1);
    // Index -1 addresses all items at once, here to deselect them.
    pwl_lview_select(multi, -1, 0);
    EXPECT_EQ(pwl_lview_next_selected(multi, -1), -1);
    pwl_lview_clear(list);
}

TEST(Views, KeysDoubleClicksAndLabelEditsAreTold) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    ProviderScope provider;
    PwlWindow* doc = WinLayer::doc("views", 10, 10, 400, 300);
    PwlWindow* list = makeView(doc, kPwlCtlListView, 5);
    // The return value is the number of images: a strip 16 wide cut at width 8 gives 2. The images
    // are needed here so that each row has an icon to click on.
    ASSERT_EQ(pwl_view_set_images(list, 700, 8, 1), 2);
    pwl_lview_column_insert(list, 0, "Name", 150);
    pwl_lview_insert(list, -1, "first", 0);
    pwl_lview_insert(list, -1, "second", 1);
    Listen();
    // The key is fed to the native control as if typed. Delete is only reported and removes
    // nothing; the steps below still find both rows.
    pwl_native_driver()->control_op(list->native, PWLN_CT_KEY, PWLK_DELETE, 0, nullptr, 0);
    ASSERT_FALSE(told().empty());
    EXPECT_EQ(told()[0].code, PWLN_LVN_KEYDOWN);
    EXPECT_EQ(told()[0].key, static_cast<int32_t>(PWLK_DELETE));

    // A double click on the image and one on the label of the second item.
    for (int onImage : {1, 0}) {
        told().clear();
        ASSERT_TRUE(pwl_view_double_click(list, 1, onImage));
        const Told* click = nullptr;
        // The click is searched for by code and not by position, because the same double click
        // also selects the item and may tell that as well. The pointer stays good only while
        // nothing is added to the log.
        for (const Told& t : told())
            if (t.code == PWLN_NM_DBLCLK) click = &t;
        ASSERT_NE(click, nullptr) << onImage;
        EXPECT_EQ(click->item, 1);
        PwlRect icon{};
        // The third argument picks the icon part of the row. The click position is compared with
        // it in the same coordinates, h across and v down, with right and bottom lying outside.
        ASSERT_TRUE(pwl_lview_item_rect(list, 1, 1, &icon));
        EXPECT_GT(icon.right, icon.left);
        bool inIcon =
            click->h >= icon.left && click->h < icon.right && click->v >= icon.top && click->v < icon.bottom;
        EXPECT_EQ(inIcon, onImage == 1);
        EXPECT_EQ(pwl_lview_next_selected(list, -1), 1);  // the click selects as well
    }

    // A label edit tells its new text; the label stays until the program sets one.
    told().clear();
    ASSERT_TRUE(pwl_lview_edit_label(list, 0));
    // Ending the edit with a text accepts it, and the text is passed on exactly as given, blanks
    // at both ends included. Trimming or refusing it is up to the program.
    ASSERT_TRUE(pwl_view_end_edit(list, "  renamed "));
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].code, PWLN_LVN_ENDLABELEDIT);
    EXPECT_EQ(told()[0].item, 0);
    EXPECT_TRUE(told()[0].has_text);
    EXPECT_EQ(told()[0].text, "  renamed ");
    char text[40];
    pwl_lview_get_text(list, 0, 0, text, sizeof text);
    EXPECT_STREQ(text, "first");
    EXPECT_FALSE(pwl_view_end_edit(list, "again"));  // no edit under way
    // A cancelled edit tells no text.
    told().clear();
    // A null text ends the edit as cancelled. The notification still comes, so the program learns
    // that the edit is over.
    ASSERT_TRUE(pwl_lview_edit_label(list, 1));
    ASSERT_TRUE(pwl_view_end_edit(list, nullptr));
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].code, PWLN_LVN_ENDLABELEDIT);
    EXPECT_EQ(told()[0].item, 1);
    EXPECT_FALSE(told()[0].has_text);
}

TEST(Views, ImageListsFromBitmapResources) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    ProviderScope provider;
    PwlWindow* doc = WinLayer::doc("views", 10, 10, 400, 300);
    PwlWindow* list = makeView(doc, kPwlCtlListView, 5);
    PwlWindow* tree = makeView(doc, kPwlCtlTreeView, 6);
    // want is the number of images, or -1 where the call fails. The failing cases come first, and
    // the last two load the same strip without and with a transparent colour.
    struct Case {
        int32_t id, width;
        int16_t transparent;
        int32_t want;
    } cases[] = {
        {999, 8, 0, -1},   // no such resource
        {701, 8, 0, -1},   // not a picture
        {700, 0, 0, -1},   // no width
        {700, 17, 0, -1},  // wider than the strip
        {700, 8, 0, 2},   {700, 8, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pwl_view_set_images(list, c.id, c.width, c.transparent), c.want) << c.id << " " << c.width;
        if (c.want < 0) continue;
        // The second good case replaces the images of the first: the count is 2 again, not 4.
        EXPECT_EQ(pwl_view_image_count(list), c.want);
        // A pixel reads as opacity, red, green, blue from the top byte down, so opaque red is
        // 0xffff0000. The casts let the value be compared and shifted as unsigned.
        uint32_t corner = static_cast<uint32_t>(pwl_view_image_pixel(list, 0, 0, 0));
        uint32_t inside = static_cast<uint32_t>(pwl_view_image_pixel(list, 0, 3, 3));
        uint32_t greenInSecond = static_cast<uint32_t>(pwl_view_image_pixel(list, 1, 4, 3));
        EXPECT_EQ(inside, 0xffff0000u);
        // The corner of the second image stays opaque blue in both cases. The transparent colour
        // is thus taken once, from the top-left of the strip, and not from the corner of each
        // image.
        EXPECT_EQ(static_cast<uint32_t>(pwl_view_image_pixel(list, 1, 0, 0)), 0xff0000ffu);
        if (c.transparent) {
            EXPECT_EQ(corner >> 24, 0u);
            EXPECT_EQ(greenInSecond >> 24, 0u);  // the colour goes wherever it is
        } else {
            EXPECT_EQ(corner, 0xff00ff00u);
            EXPECT_EQ(greenInSecond, 0xff00ff00u);
        }
    }
    // The valid images are 0 and 1 and the valid columns 0 to 7, so both reads lie one past the
    // end.
    EXPECT_EQ(pwl_view_image_pixel(list, 2, 0, 0), -1);
    EXPECT_EQ(pwl_view_image_pixel(list, 0, 8, 0), -1);
    EXPECT_EQ(pwl_view_set_images(tree, 700, 8, 0), 2);
    PwlTreeItem item = pwl_tview_insert(tree, 0, "layer", 1, 0);
    EXPECT_EQ(pwl_tview_get_image(tree, item), 1);
    pwl_lview_insert(list, -1, "x", 1);
    EXPECT_EQ(pwl_lview_get_image(list, 0), 1);
    // -1 as image number takes the image away, and it is also what an item without one reads back.
    EXPECT_TRUE(pwl_lview_set_image(list, 0, -1));
    EXPECT_EQ(pwl_lview_get_image(list, 0), -1);
}

TEST(Views, TreeItemsUnderParentsAndStaleHandles) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("views", 10, 10, 400, 300);
    PwlWindow* tree = makeView(doc, kPwlCtlTreeView, 7);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(pwl_win_get_type(tree), kPwlCtlTreeView);
    EXPECT_EQ(pwl_tview_count(tree), 0);
    EXPECT_EQ(pwl_tview_get_selected(tree), 0);
    EXPECT_EQ(pwl_tview_relative(tree, 0, kPwlTreeRoot), 0);

    // Parent 0 puts an item at the top level, and the last argument is the program's own value for
    // it. New items go after their siblings, which gives Maps (World, Europe (Rivers)) followed by
    // Tables.
    PwlTreeItem maps = pwl_tview_insert(tree, 0, "Maps", -1, 11);
    PwlTreeItem world = pwl_tview_insert(tree, maps, "World", -1, 12);
    PwlTreeItem europe = pwl_tview_insert(tree, maps, "Europe", -1, 13);
    PwlTreeItem rivers = pwl_tview_insert(tree, europe, "Rivers", -1, 14);
    PwlTreeItem tables = pwl_tview_insert(tree, 0, "Tables", -1, 0);
    for (PwlTreeItem h : {maps, world, europe, rivers, tables}) EXPECT_NE(h, 0);
    EXPECT_EQ(pwl_tview_count(tree), 5);
    // Each row starts from one item and names one step. The answer 0 means there is nothing that
    // way, such as a sibling after the last item or a parent above the top level.
    struct Walk {
        PwlTreeItem from;
        int32_t which;
        PwlTreeItem want;
    } walks[] = {
        {0, kPwlTreeRoot, maps},          {maps, kPwlTreeNext, tables},
        {tables, kPwlTreeNext, 0},        {maps, kPwlTreeChild, world},
        {world, kPwlTreeNext, europe},    {europe, kPwlTreeChild, rivers},
        {rivers, kPwlTreeParent, europe}, {maps, kPwlTreeParent, 0},
        {rivers, kPwlTreeChild, 0},       {maps, 3, 0},
    };
    for (const Walk& w : walks) EXPECT_EQ(pwl_tview_relative(tree, w.from, w.which), w.want) << w.which;
    char text[40];
    ASSERT_TRUE(pwl_tview_get_text(tree, rivers, text, sizeof text));
    EXPECT_STREQ(text, "Rivers");
    EXPECT_FALSE(pwl_tview_get_text(tree, rivers, text, 6));  // "Rivers" and its terminator need 7
    PwlAttrValue data = 0;
    ASSERT_TRUE(pwl_tview_get_data(tree, europe, &data));
    EXPECT_EQ(data, 13);
    EXPECT_TRUE(pwl_tview_set_text(tree, world, "Earth"));
    pwl_tview_get_text(tree, world, text, sizeof text);
    EXPECT_STREQ(text, "Earth");

    // Selecting is told with the old and the new item; expanding here is not.
    Listen();
    ASSERT_TRUE(pwl_tview_select(tree, world));
    ASSERT_TRUE(pwl_tview_select(tree, rivers));
    ASSERT_EQ(told().size(), 2u);
    EXPECT_EQ(told()[0].code, PWLN_TVN_SELCHANGED);
    EXPECT_EQ(told()[0].handle, world);
    // Nothing was selected before, so the old handle is 0. The data told is that of the newly
    // selected item, here the 12 given to "World".
    EXPECT_EQ(told()[0].old_handle, 0);
    EXPECT_EQ(told()[0].data, 12);
    EXPECT_EQ(told()[1].handle, rivers);
    EXPECT_EQ(told()[1].old_handle, world);
    EXPECT_EQ(pwl_tview_get_selected(tree), rivers);
    // The selected item is shown: its parents opened, quietly.
    EXPECT_TRUE(pwl_tview_is_expanded(tree, europe));
    EXPECT_TRUE(pwl_tview_is_expanded(tree, maps));
    told().clear();
    EXPECT_TRUE(pwl_tview_expand(tree, maps, 1));
    EXPECT_TRUE(pwl_tview_is_expanded(tree, maps));
    EXPECT_TRUE(pwl_tview_expand(tree, maps, 0));
    EXPECT_FALSE(pwl_tview_is_expanded(tree, maps));
    EXPECT_TRUE(told().empty());

    // The user opens an item with the right arrow key: that is told.
    pwl_tview_expand(tree, europe, 0);
    // The key acts on the selected item and opens it only if it is closed, so Europe is closed and
    // selected first. The log is cleared after that, which keeps this selection out of the codes
    // below.
    pwl_tview_select(tree, europe);
    told().clear();
    pwl_native_driver()->control_op(tree->native, PWLN_CT_KEY, PWLK_RIGHT, 0, nullptr, 0);
    std::vector<uint32_t> got = codes();
    ASSERT_EQ(got.size(), 2u);
    // The key is told before the expansion it causes.
    EXPECT_EQ(got[0], PWLN_TVN_KEYDOWN);
    EXPECT_EQ(got[1], PWLN_TVN_ITEMEXPANDED);
    EXPECT_EQ(told()[1].handle, europe);
    EXPECT_EQ(told()[1].action, 2);
    EXPECT_TRUE(pwl_tview_is_expanded(tree, europe));

    // Deleting an item takes its children; their handles then find nothing.
    told().clear();
    EXPECT_TRUE(pwl_tview_delete(tree, europe));
    // Europe and Rivers are gone; Maps, World and Tables remain of the five.
    EXPECT_EQ(pwl_tview_count(tree), 3);
    for (PwlTreeItem gone : {europe, rivers}) {
        EXPECT_FALSE(pwl_tview_get_text(tree, gone, text, sizeof text));
        EXPECT_FALSE(pwl_tview_select(tree, gone));
        EXPECT_FALSE(pwl_tview_delete(tree, gone));
        // A stale parent makes the insert fail. It is not taken for parent 0, which would put the
        // orphan at the top level.
        EXPECT_EQ(pwl_tview_insert(tree, gone, "orphan", -1, 0), 0);
    }
    EXPECT_EQ(pwl_tview_relative(tree, world, kPwlTreeNext), 0);
    EXPECT_EQ(pwl_tview_count(tree), 3);
    EXPECT_TRUE(pwl_tview_clear(tree));
    EXPECT_EQ(pwl_tview_count(tree), 0);
    // Clearing makes handles stale just as deleting does.
    EXPECT_FALSE(pwl_tview_get_text(tree, maps, text, sizeof text));
    // A new item never gets the handle of one that went.
    PwlTreeItem fresh = pwl_tview_insert(tree, 0, "Fresh", -1, 0);
    for (PwlTreeItem old : {maps, world, europe, rivers, tables}) EXPECT_NE(fresh, old);
}

TEST(Views, DialogTemplatesHoldBothViews) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    // The dialog comes first, then its two controls; the fourth entry stays zero and ends the
    // list.
    PwlControlDef defs[4] = {};
    defs[0].type = kPwlTypeModeless;
    defs[0].rect = PwlRect{20, 20, 160, 240};
    defs[0].title = const_cast<char*>("views");
    defs[0].units = 2;
    defs[1].type = kPwlCtlListView;
    defs[1].rect = PwlRect{5, 5, 80, 110};
    defs[1].units = 2;
    defs[1].word5 = 30;
    defs[1].flags = kPwlCtlMultiple;
    defs[2].type = kPwlCtlTreeView;
    defs[2].rect = PwlRect{5, 115, 80, 215};
    defs[2].units = 2;
    defs[2].word5 = 31;
    PwlWindow* dlg = pwl_dlg_create_from_def(defs, 0xffffffffu, WinHandler(), 0);
    ASSERT_NE(dlg, nullptr);
    PwlWindow* list = pwl_ctl_get(dlg, 30);
    PwlWindow* tree = pwl_ctl_get(dlg, 31);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(pwl_win_get_type(list), kPwlCtlListView);
    EXPECT_EQ(pwl_win_get_type(tree), kPwlCtlTreeView);
    for (const char* t : {"a", "b"}) pwl_lview_insert(list, -1, t, -1);
    Listen();
    pwl_lview_select(list, 0, 1);
    // The list got kPwlCtlMultiple from its template entry, so selecting item 1 takes nothing from
    // item 0 and tells one change, not two.
    pwl_lview_select(list, 1, 1);  // several selections: the first keeps its own
    EXPECT_EQ(pwl_lview_next_selected(list, 0), 1);
    PwlTreeItem item = pwl_tview_insert(tree, 0, "t", -1, 5);
    pwl_tview_select(tree, item);
    // Two changes from the list and then one from the tree; the id tells the parent which control
    // spoke.
    ASSERT_EQ(told().size(), 3u);
    EXPECT_EQ(told()[0].id, 30);
    EXPECT_EQ(told()[2].id, 31);
    EXPECT_EQ(told()[2].type, kPwlCtlTreeView);
    pwl_win_destroy(dlg);
}
