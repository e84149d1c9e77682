// The drawing tests' window: the window layer begun, a task window and one
// document window.
#include "tests/support/drawwindow.h"

#include <cstdlib>

#include "core/restext.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

// The window layer is given the addresses of all three, so they live on the heap until pwlwi_End()
// has run.
struct DrawTestWindowState {
    PwlStartupRecord record{};
    PwlAppConfig config{};
    PwlRect task{};
};

namespace {
// Answers 0 to every event, for the task window and the document window alike.
int32_t Handler(PwlWindow*, PwlEvent*) {
    return 0;
}
// Turns `f` back into the handler's type and the two integers back into its pointers; the
// signature here must stay that of Handler.
int32_t Dispatch(void* f, intptr_t a, intptr_t b) {
    return reinterpret_cast<int32_t (*)(PwlWindow*, PwlEvent*)>(f)(reinterpret_cast<PwlWindow*>(a),
                                                                   reinterpret_cast<PwlEvent*>(b));
}
void Error(int32_t) {}
// The window's own image, even while its drawing goes to an off-screen buffer.
PwlNdc Dc(PwlWindow* w) {
    // The override is lifted just for the lookup and then put back, so reading a pixel in mid-test
    // does not redirect the drawing that follows.
    PwlAttrValue saved = pwl_attr_get(w, kPwlAttrDcOverride);
    if (saved) pwl_attr_set(w, kPwlAttrDcOverride, 0);
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (saved) pwl_attr_set(w, kPwlAttrDcOverride, saved);
    return dc;
}
}  // namespace

// Any step that fails returns early, with `w` null and `ok` false; a test checks `ok` before it
// draws.
DrawTestWindow::DrawTestWindow(int width, int height) : state_(new DrawTestWindowState) {
    PwlStartupRecord& record = state_->record;
    record.version_block = &kPwlVersion;
    record.command_line = "orvanepro";
    record.show_state = 1;
    record.argument_count = 1;
    record.call_dispatch = &Dispatch;
    record.heap_free_fn = std::free;
    record.heap_alloc_fn = std::malloc;
    record.heap_realloc_fn = std::realloc;
    record.mem_free_fn = std::free;
    record.mem_alloc_fn = std::malloc;
    record.mem_realloc_fn = std::realloc;
    record.error_callback = &Error;
    record.resource_module = ResTextLibrary();
    if (!pwlwi_Begin(&record) || !pwl_app_init(&record)) return;
    // A task window large enough for the document window.
    state_->task = PwlRect{0, 0, static_cast<int16_t>(height + 200), static_cast<int16_t>(width + 200)};
    pwl_attr_set(nullptr, kPwlAttrTaskRect, reinterpret_cast<PwlAttrValue>(&state_->task));
    state_->config.app_name = "orvane";
    state_->config.task_title = "Orvane";
    void* handler = reinterpret_cast<void*>(&Handler);
    if (pwl_app_start(nullptr, handler, &state_->config) != 1) return;
    auto* task = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    // Rectangles go top, left, bottom, right: width 100 and height 50 give {10, 10, 60, 110},
    // inside a task window of {0, 0, 250, 300}.
    PwlRect r{10, 10, static_cast<int16_t>(10 + height), static_cast<int16_t>(10 + width)};
    w = pwl_win_create(kPwlTypeDocument, &r, "draw", 0, task, 0x83, 0xffffffffu, handler, 0);
    // Events waiting after the creation are handled before the white fill, which is the ground the
    // tests start from.
    for (int i = 0; i < 3; ++i) pwl_app_process_pending();
    ok = w != nullptr;
    fill(0xFFFFFF);
}

DrawTestWindow::~DrawTestWindow() {
    auto* task = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    if (pwl_win_is_valid(task)) {
        // An exception leaving a destructor would end the whole test run, so the unwinding stops
        // here.
        try {
            pwl_win_destroy(task);
        } catch (const PwlUnwind&) {
        }
    }
    pwlwi_End();
    delete state_;
}

// The driver's colour has red in its lowest byte, so the outer bytes swap and green stays:
// 0x00C0FF becomes 0xFFC000. A negative answer becomes -1, which no colour equals.
int64_t DrawTestWindow::px(int h, int v) const {
    int64_t n = pwl_gdi_drv()->get_pixel(Dc(w), h, v);
    if (n < 0) return -1;
    uint32_t c = static_cast<uint32_t>(n);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Covers 4000 by 4000 from the corner without asking for the window's size. The brush is made for
// this one call and has to be deleted after it.
void DrawTestWindow::fill(uint32_t rgb) const {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNobj b = d->create_brush(PWLN_BS_SOLID, 0, pwl_color_native(rgb), nullptr);
    d->fill_rect(Dc(w), 0, 0, 4000, 4000, b);
    d->delete_object(b);
}

void DrawTestWindow::size(int* width, int* height) const {
    *width = *height = 0;
    // Both sizes were set to zero first, so they hold a value even if the driver writes none.
    pwl_gdi_drv()->surface_size(Dc(w), width, height);
}

// Counts exact matches only, so blended edge pixels are left out. Positions outside the image read
// as -1 and add nothing, so a range larger than the window does no harm.
int DrawTestWindow::count(uint32_t rgb, int width, int height) const {
    int n = 0;
    for (int v = 0; v < height; ++v)
        for (int h = 0; h < width; ++h) n += px(h, v) == rgb;
    return n;
}
