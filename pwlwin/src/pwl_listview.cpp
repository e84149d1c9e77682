// List views: items in rows with texts in columns, addressed by control
// record and item index; and the image lists of list and tree views.
#include <string>
#include <vector>

#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_slist.h"
#include "pwlwin/src/pwl_views.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// The longest item the whole-list read takes, terminator included.
constexpr int kViewItemBuffer = 300;

// The kind is checked before the type is read, so only a record that passes pwl_win_check_kind as
// a control has its type compared.
bool isType(PwlWindow* w, int32_t type) {
    return pwl_win_check_kind(w, kPwlKindControl) && w->type == type;
}

bool isView(PwlWindow* w) {
    return isType(w, kPwlCtlListView) || isType(w, kPwlCtlTreeView);
}

// Hands the driver the address of v, so answers such as a rectangle come back in the caller's own
// struct. Nothing is checked here, although w->native is read, so every caller has to test the
// record first.
intptr_t op(PwlWindow* w, int code, PwlNativeView* v) {
    return pwl_drv()->control_op(w->native, code, reinterpret_cast<intptr_t>(v), 0, nullptr, 0);
}

// Builds a request with all other fields zero, so that a call sets just what it needs. The image
// starts at -1 because 0 is a usable image index. Calls that concern no single item pass -1 as the
// index.
PwlNativeView at(int32_t index, int32_t column = 0) {
    PwlNativeView v{};
    v.item = index;
    v.column = column;
    v.image = -1;
    return v;
}

// A call on a list view: the record checked, the native answer, -1 after a failure.
intptr_t call(PwlWindow* list, int code, PwlNativeView* v) {
    if (!isType(list, kPwlCtlListView)) {
        pwl_err_set_state(kPwlSoftBadLength);
        return -1;
    }
    intptr_t r = op(list, code, v);
    // A negative driver answer leaves the same soft state as a wrong record, so the state alone
    // does not tell the two apart.
    if (r < 0) pwl_err_set_state(kPwlSoftBadLength);
    return r;
}

// Only a negative answer is a failure; a driver answer of 0 still gives 1.
PwlFlag flag(intptr_t r) {
    return r < 0 ? 0 : 1;
}

}  // namespace

int32_t pwl_lview_count(PwlWindow* list) {
    PwlNativeView v = at(-1);
    return static_cast<int32_t>(call(list, PWLN_VW_COUNT, &v));
}

PwlFlag pwl_lview_clear(PwlWindow* list) {
    PwlNativeView v = at(-1);
    return flag(call(list, PWLN_VW_CLEAR, &v));
}

int32_t pwl_lview_insert(PwlWindow* list, int32_t index, const char* text, int32_t image) {
    // The text is tested before the record, so a null text leaves kPwlSoftBadArg even if the list
    // is wrong as well.
    if (!text) {
        pwl_err_set_state(kPwlSoftBadArg);
        return -1;
    }
    PwlNativeView v = at(index);
    v.text = text;
    v.image = image;
    return static_cast<int32_t>(call(list, PWLN_VW_INSERT, &v));
}

PwlFlag pwl_lview_delete(PwlWindow* list, int32_t index) {
    PwlNativeView v = at(index);
    return flag(call(list, PWLN_VW_DELETE, &v));
}

// Answers 1 only if the whole text and its terminator fit. A text of 9 characters needs a size of
// 10: with a size of 9 the driver's length 9 meets n >= size and the call fails.
PwlFlag pwl_lview_get_text(PwlWindow* list, int32_t index, int32_t column, char* buffer, int32_t size) {
    if (!buffer || size <= 0) {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    PwlNativeView v = at(index, column);
    v.out = buffer;
    v.size = size;
    intptr_t n = call(list, PWLN_VW_GET_TEXT, &v);
    // The soft state was already set in call. The buffer is not cleared on this path, so its
    // content means nothing after a 0.
    if (n < 0) return 0;
    if (n >= size) {
        // The text does not fit with its terminator: nothing half-read is handed on.
        buffer[0] = 0;
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    return 1;
}

PwlFlag pwl_lview_set_text(PwlWindow* list, int32_t index, int32_t column, const char* text) {
    if (!text) {
        pwl_err_set_state(kPwlSoftBadArg);
        return 0;
    }
    PwlNativeView v = at(index, column);
    v.text = text;
    return flag(call(list, PWLN_VW_SET_TEXT, &v));
}

// Reads one column of all items into a new string list that the caller owns. It is all or nothing:
// one failing item discards the list, while a view without items gives an empty list and not null.
PwlStringList* pwl_lview_get_all(PwlWindow* list, int32_t column) {
    int32_t remembered = pwl_err_get_state();
    // The state is cleared so that the test after the loop sees only errors from this read. The
    // remembered value returns on success alone; after a failure the new state stays for the
    // caller.
    pwl_err_set_state(kPwlSoftNone);
    int32_t n = pwl_lview_count(list);
    if (n < 0) return nullptr;
    PwlStringList* out = pwl_slist_create();
    if (!out) return nullptr;
    char* buffer = static_cast<char*>(pwl_mem_alloc(kViewItemBuffer));
    if (!buffer) {
        pwl_slist_destroy(out);
        pwl_err_set_state(kPwlSoftNoMemory);
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i) {
        // The item index is stored along with the text. A text of 299 characters still fits the
        // buffer; one of 300 makes pwl_lview_get_text fail and so ends the whole read.
        if (!pwl_lview_get_text(list, i, column, buffer, kViewItemBuffer) ||
            !pwl_slist_add(out, nullptr, buffer, i)) {
            // pwl_lview_get_text sets a state whenever it fails, so a state that is still clear
            // here points to the add, which is reported as lack of memory.
            if (pwl_err_get_state() == kPwlSoftNone) pwl_err_set_state(kPwlSoftNoMemory);
            break;
        }
    }
    pwl_mem_free(buffer);
    if (pwl_err_get_state() != kPwlSoftNone) {
        pwl_slist_destroy(out);
        return nullptr;
    }
    pwl_err_set_state(remembered);
    return out;
}

// The mask names the bits to change and the state gives their new values. Selecting item 3 sends
// the selected and focused bits in both. Clearing it sends only the selected bit in the mask with
// a state of 0, so the focus is left alone. A negative index does not ask for the focus either.
PwlFlag pwl_lview_select(PwlWindow* list, int32_t index, int16_t flag_) {
    PwlNativeView v = at(index);
    v.mask = kPwlViewSelected | (flag_ && index >= 0 ? kPwlViewFocused : 0u);
    v.state = flag_ ? v.mask : 0u;
    return flag(call(list, PWLN_VW_SET_STATE, &v));
}

PwlFlag pwl_lview_is_selected(PwlWindow* list, int32_t index) {
    PwlNativeView v = at(index);
    intptr_t s = call(list, PWLN_VW_GET_STATE, &v);
    // The sign is tested first because -1 has all its bits set and would otherwise pass the test
    // for the selected bit.
    return s > 0 && (s & kPwlViewSelected) ? 1 : 0;
}

// Goes to op directly, so a negative driver answer reaches the caller without setting the soft
// state; only a wrong record sets it.
int32_t pwl_lview_next_selected(PwlWindow* list, int32_t after) {
    if (!isType(list, kPwlCtlListView)) {
        pwl_err_set_state(kPwlSoftBadLength);
        return -1;
    }
    PwlNativeView v = at(after);
    return static_cast<int32_t>(op(list, PWLN_VW_NEXT_SELECTED, &v));
}

// A null text, a wrong record and a negative driver answer all come back as a negative number, and
// none of them touches the soft state.
int32_t pwl_lview_find(PwlWindow* list, const char* text) {
    if (!text || !isType(list, kPwlCtlListView)) return -1;
    PwlNativeView v = at(-1);
    v.text = text;
    return static_cast<int32_t>(op(list, PWLN_VW_FIND, &v));
}

int32_t pwl_lview_get_image(PwlWindow* list, int32_t index) {
    PwlNativeView v = at(index);
    return static_cast<int32_t>(call(list, PWLN_VW_GET_IMAGE, &v));
}

PwlFlag pwl_lview_set_image(PwlWindow* list, int32_t index, int32_t image) {
    PwlNativeView v = at(index);
    v.image = image;
    return flag(call(list, PWLN_VW_SET_IMAGE, &v));
}

int32_t pwl_lview_column_count(PwlWindow* list) {
    PwlNativeView v = at(-1);
    return static_cast<int32_t>(call(list, PWLN_VW_COLUMN_COUNT, &v));
}

// Unlike pwl_lview_column_insert, this bypasses call: when the driver refuses the title the result
// is 0, but the soft state keeps its old value.
PwlFlag pwl_lview_column_set(PwlWindow* list, int32_t column, const char* text) {
    if (!isType(list, kPwlCtlListView)) {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    PwlNativeView v = at(-1, column);
    v.text = text ? text : "";
    return op(list, PWLN_VW_COLUMN_SET, &v) < 0 ? 0 : 1;
}

int32_t pwl_lview_column_insert(PwlWindow* list, int32_t column, const char* text, int32_t width) {
    PwlNativeView v = at(-1, column);
    v.text = text ? text : "";
    v.w = width;
    return static_cast<int32_t>(call(list, PWLN_VW_COLUMN_INSERT, &v));
}

// Without a buffer the size is forced to 0, whatever the caller passed, so the driver is never
// told of room behind a null pointer. Its number is returned unchanged.
int32_t pwl_lview_column_get(PwlWindow* list, int32_t column, char* buffer, int32_t size) {
    PwlNativeView v = at(-1, column);
    v.out = buffer;
    v.size = buffer ? size : 0;
    return static_cast<int32_t>(call(list, PWLN_VW_COLUMN_GET, &v));
}

int32_t pwl_lview_client_width(PwlWindow* list) {
    PwlNativeView v = at(-1);
    return static_cast<int32_t>(call(list, PWLN_VW_CLIENT_WIDTH, &v));
}

// Shared by list and tree views: the caller has already put the index or the handle into v. The
// column field carries the part for this request, and rect is written only after the driver has
// succeeded.
static PwlFlag itemRect(PwlWindow* view, PwlNativeView* v, int32_t part, PwlRect* rect) {
    if (!rect || !isView(view)) return 0;
    v->column = part;
    if (op(view, PWLN_VW_ITEM_RECT, v) < 0) return 0;
    // The driver gives an origin and a size, the caller wants edges: x 10 with w 50 becomes left
    // 10 and right 60.
    rect->left = static_cast<int16_t>(v->x);
    rect->top = static_cast<int16_t>(v->y);
    rect->right = static_cast<int16_t>(v->x + v->w);
    rect->bottom = static_cast<int16_t>(v->y + v->h);
    return 1;
}

PwlFlag pwl_lview_item_rect(PwlWindow* list, int32_t index, int32_t part, PwlRect* rect) {
    if (!isType(list, kPwlCtlListView)) return 0;
    PwlNativeView v = at(index);
    return itemRect(list, &v, part, rect);
}

PwlFlag pwl_tview_item_rect(PwlWindow* tree, PwlTreeItem item, int32_t part, PwlRect* rect) {
    if (!isType(tree, kPwlCtlTreeView)) return 0;
    // A tree item is named by its handle, so the index stays at -1.
    PwlNativeView v = at(-1);
    v.handle = item;
    return itemRect(tree, &v, part, rect);
}

PwlFlag pwl_lview_edit_label(PwlWindow* list, int32_t index) {
    PwlNativeView v = at(index);
    return flag(call(list, PWLN_VW_EDIT_LABEL, &v));
}

// The result is dropped, yet a failure still shows in the soft state because call sets it.
void pwl_lview_update(PwlWindow* list) {
    PwlNativeView v = at(-1);
    call(list, PWLN_VW_UPDATE, &v);
}

// ---------------------------------------------------------------------------
// Image lists.

int32_t pwl_view_set_images(PwlWindow* view, int32_t bitmap_id, int32_t width, int16_t transparent) {
    if (!isView(view) || width <= 0) {
        pwl_err_set_state(kPwlSoftBadLength);
        return -1;
    }
    int32_t size = pwl_res_size(kPwlResBitmap, bitmap_id, nullptr);
    // A bitmap of zero length is treated like one that is not there.
    if (size <= 0) {
        pwl_err_set_state(kPwlSoftNotFound);
        return -1;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    // A load that returns any other length than the announced one is refused, so the driver never
    // gets a partly filled bitmap.
    if (pwl_res_load(kPwlResBitmap, bitmap_id, nullptr, bytes.data(), bytes.size()) != size) {
        pwl_err_set_state(kPwlSoftNotFound);
        return -1;
    }
    PwlNativeView v = at(-1);
    // The vector owns the bytes and frees them on return, so the driver must be done with them
    // when op comes back.
    v.bytes = bytes.data();
    v.byte_count = size;
    v.w = width;
    v.state = transparent ? 1u : 0u;
    intptr_t n = op(view, PWLN_VW_SET_IMAGES, &v);
    if (n < 0) pwl_err_set_state(kPwlSoftBadLength);
    return static_cast<int32_t>(n);
}

// The pixels and both dimensions go to the driver unchecked; the caller vouches for them. A wrong
// record gives -1 without a soft state, a driver failure sets one.
int32_t pwl_view_add_image(PwlWindow* view, const uint32_t* pixels, int32_t width, int32_t height) {
    if (!isView(view)) return -1;
    PwlNativeView v = at(-1);
    v.bytes = pixels;
    v.w = width;
    v.h = height;
    const intptr_t n = op(view, PWLN_VW_ADD_IMAGE, &v);
    if (n < 0) pwl_err_set_state(kPwlSoftBadLength);
    return static_cast<int32_t>(n);
}

int32_t pwl_view_image_count(PwlWindow* view) {
    if (!isView(view)) return -1;
    PwlNativeView v = at(-1);
    return static_cast<int32_t>(op(view, PWLN_VW_IMAGE_COUNT, &v));
}

// The 64-bit result has room for a full 32-bit pixel beside the -1 that stands for a wrong record.
int64_t pwl_view_image_pixel(PwlWindow* view, int32_t image, int32_t x, int32_t y) {
    if (!isView(view)) return -1;
    PwlNativeView v = at(-1);
    v.image = image;
    v.x = x;
    v.y = y;
    return static_cast<int64_t>(op(view, PWLN_VW_IMAGE_PIXEL, &v));
}

#if ORV_TEST_HOOKS
PwlFlag pwl_view_double_click(PwlWindow* view, intptr_t item, int on_image) {
    if (!isView(view)) return 0;
    // The value travels both as index and as handle, since list views name items by index and tree
    // views by handle. The column tells whether the click is on the image.
    PwlNativeView v = at(static_cast<int32_t>(item), on_image ? 1 : 0);
    v.handle = item;
    return op(view, PWLN_VW_DOUBLE_CLICK, &v) < 0 ? 0 : 1;
}

PwlFlag pwl_view_end_edit(PwlWindow* view, const char* text) {
    if (!isView(view)) return 0;
    PwlNativeView v = at(-1);
    v.text = text;
    return op(view, PWLN_VW_END_EDIT, &v) < 0 ? 0 : 1;
}
#endif
