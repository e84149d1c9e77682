// Attributes: one fixed table of numbered rows, each answered by its own
// routine or kept in the instance's attribute store.
#include <cstring>
#include <unordered_map>

#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_print.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_sysmetrics.h"

namespace {
using Getter = PwlAttrValue (*)(PwlWindow* window, int32_t param);
using Setter = PwlAttrValue (*)(PwlWindow* window, int row, PwlAttrValue value);

// Marks a row that the program may not set.
PwlAttrValue ReadOnlyMark(PwlWindow*, int, PwlAttrValue) {
    // Only the address of this routine matters. pwl_attr_store and pwl_attr_row_access compare a
    // row's setter with it, and pwl_attr_store writes the slot itself instead of calling it.
    return 0;
}
const Setter kReadOnly = ReadOnlyMark;

PwlAttrValue pwl_attr_get_sys_metric(PwlWindow*, int32_t index) {
    return pwl_sys_metric(index);
}

PwlAttrValue GetWindowColor(PwlWindow*, int32_t) {
    uint32_t native = pwl_sys_window_color();  // 0x00BBGGRR
    // Swaps the red and blue bytes and leaves green in place: a native 0x00C08040 becomes
    // 0x004080C0.
    return static_cast<PwlAttrValue>(((native & 0xff) << 16) | (native & 0xff00) | ((native >> 16) & 0xff));
}

// Builds a fresh print record for each query, so reading two of these attributes does the work
// twice. If the record or its metrics cannot be had, the answer is 0.
PwlAttrValue pwl_attr_get_page_metric(PwlWindow*, int32_t id) {
    PwlPrintRecord* record = pwl_print_new_record();
    if (!record) return 0;
    PwlPageMetrics m{};
    PwlAttrValue value = 0;
    if (pwl_print_get_page_metrics(record, &m)) {
        // The table passes these rows their own attribute id as the parameter, so the cases are
        // attribute numbers.
        switch (id) {
            case 404:
                value = m.page_height;
                break;
            case 405:
                value = m.page_width;
                break;
            case 406:
                value = m.dpi_x;
                break;
            case 407:
                value = m.dpi_y;
                break;
            default:
                break;
        }
    }
    // Reached whether or not the metrics were found, so the record is released on both paths.
    pwl_print_free_record(record);
    return value;
}

PwlAttrValue GetWindowDc(PwlWindow* window, int32_t) {
    // Drawing goes through the layer's own calls; a native context is never lent out.
    if (window && pwl_win_is_valid(window)) pwl_alert_warning("Forbidden call to pwlw_get_hdc().");
    return 0;
}

PwlAttrValue GetNativeHandle(PwlWindow* window, int32_t) {
    return reinterpret_cast<PwlAttrValue>(window ? pwl_win_native_of(window) : nullptr);
}

// Override contexts of single windows, until the draw contexts carry them.
std::unordered_map<const PwlWindow*, PwlAttrValue>& DcOverrides() {
    // Keyed by window address. An entry must go when its window does, or a later window at the
    // same address would inherit the override; pwl_attr_window_gone does that.
    static std::unordered_map<const PwlWindow*, PwlAttrValue> map;
    return map;
}

PwlAttrValue GetDcOverride(PwlWindow* window, int32_t) {
    PwlInstance* inst = pwl_app_get_instance();
    // A null window means the override shared by the whole instance, which lives outside the map.
    if (!window) return inst ? inst->shared_dc : 0;
    if (!pwl_win_is_valid(window)) return 0;
    auto it = DcOverrides().find(window);
    return it == DcOverrides().end() ? 0 : it->second;
}
PwlAttrValue SetDcOverride(PwlWindow* window, int, PwlAttrValue value) {
    PwlInstance* inst = pwl_app_get_instance();
    if (!window) {
        if (inst) inst->shared_dc = value;
    } else if (pwl_win_is_valid(window)) {
        // Zero removes the entry instead of storing it. Reads give 0 either way, and the map holds
        // only windows with a real override.
        if (value)
            DcOverrides()[window] = value;
        else
            DcOverrides().erase(window);
    }
    return 0;
}

PwlAttrValue GetMenuCapacity(PwlWindow*, int32_t) {
    return pwl_menu_cache_capacity();
}
PwlAttrValue SetMenuCapacity(PwlWindow*, int, PwlAttrValue value) {
    pwl_menu_cache_set_capacity(static_cast<int>(value));
    return 0;
}
PwlAttrValue GetMenuCount(PwlWindow*, int32_t) {
    return pwl_menu_cache_count();
}

PwlAttrValue GetResModule(PwlWindow*, int32_t) {
    return reinterpret_cast<PwlAttrValue>(pwl_res_get_library());
}
PwlAttrValue SetResModule(PwlWindow*, int, PwlAttrValue value) {
    // The resource code and the instance each keep the module, so both are updated here to stay in
    // step.
    pwl_res_set_library(reinterpret_cast<void*>(value));
    if (PwlInstance* inst = pwl_app_get_instance()) inst->resource_module = reinterpret_cast<void*>(value);
    return 0;
}

// Instance words, addressed by attribute id.
PwlAttrValue* InstanceWord(int32_t id) {
    // Gives the address of the word so that GetWord and SetWord share one mapping. Without an
    // instance, or for another id, it gives null; reads then answer 0 and writes do nothing.
    PwlInstance* inst = pwl_app_get_instance();
    if (!inst) return nullptr;
    switch (id) {
        case 10027:
            return &inst->accelerators;
        case 10039:
            return &inst->attr_10039;
        case 10042:
            return &inst->attr_10042;
        case 10043:
            return &inst->attr_10043;
        case 10044:
            return &inst->attr_10044;
        case 10045:
            return &inst->attr_10045;
        default:
            return nullptr;
    }
}
PwlAttrValue GetWord(PwlWindow*, int32_t id) {
    PwlAttrValue* w = InstanceWord(id);
    return w ? *w : 0;
}
// Declared ahead of the table, which needs its address, while its body needs the finished table.
PwlAttrValue SetWord(PwlWindow*, int row, PwlAttrValue value);

PwlAttrValue SetExclusive(PwlWindow*, int row, PwlAttrValue value);

// A null getter or setter means the value lives in the attribute store slot with the same index as
// the row. The parameter is handed to the getter; SetWord looks it up in the table itself.
struct Row {
    int16_t id;
    Getter get;
    Setter set;
    int32_t param;
};

// Searched from the first row; the order is part of the layer's contract.
const Row kRows[kPwlAttrRowCount] = {
    {100, GetWindowColor, kReadOnly, 0},
    {200, nullptr, kReadOnly, 0},
    {201, nullptr, kReadOnly, 0},
    {202, nullptr, kReadOnly, 0},
    {203, pwl_attr_get_sys_metric, kReadOnly, kPwlSmHScrollHeight},
    {205, nullptr, kReadOnly, 0},
    {206, nullptr, kReadOnly, 0},
    {204, pwl_attr_get_sys_metric, kReadOnly, kPwlSmVScrollWidth},
    {505, pwl_attr_get_sys_metric, kReadOnly, kPwlSmDlgFrameHeight},
    {504, pwl_attr_get_sys_metric, kReadOnly, kPwlSmDlgFrameWidth},
    {700, nullptr, nullptr, 0},
    {501, pwl_attr_get_sys_metric, kReadOnly, kPwlSmFrameHeight},
    {500, pwl_attr_get_sys_metric, kReadOnly, kPwlSmFrameWidth},
    {408, nullptr, kReadOnly, 0},
    {409, nullptr, kReadOnly, 0},
    {703, nullptr, nullptr, 0},
    {705, nullptr, nullptr, 0},
    {503, pwl_attr_get_sys_metric, kReadOnly, kPwlSmBorderHeight},
    {502, pwl_attr_get_sys_metric, kReadOnly, kPwlSmBorderWidth},
    {101, nullptr, kReadOnly, 0},
    {102, pwl_attr_get_sys_metric, kReadOnly, kPwlSmMousePresent},
    {208, pwl_attr_get_sys_metric, kReadOnly, kPwlSmIconHeight},
    {207, pwl_attr_get_sys_metric, kReadOnly, kPwlSmIconWidth},
    {702, nullptr, nullptr, 0},
    {701, nullptr, nullptr, 0},
    {506, pwl_attr_get_sys_metric, kReadOnly, kPwlSmMenuHeight},
    {601, GetWindowDc, kReadOnly, 0},
    {602, GetNativeHandle, kReadOnly, 0},
    {103, nullptr, kReadOnly, 0},
    {404, pwl_attr_get_page_metric, kReadOnly, 404},
    {406, pwl_attr_get_page_metric, kReadOnly, 406},
    {407, pwl_attr_get_page_metric, kReadOnly, 407},
    {405, pwl_attr_get_page_metric, kReadOnly, 405},
    {400, pwl_attr_get_sys_metric, kReadOnly, kPwlSmScreenHeight},
    {402, nullptr, kReadOnly, 0},
    {403, nullptr, kReadOnly, 0},
    {401, pwl_attr_get_sys_metric, kReadOnly, kPwlSmScreenWidth},
    {300, nullptr, kReadOnly, 0},
    {704, nullptr, nullptr, 0},
    {301, nullptr, kReadOnly, 0},
    {507, pwl_attr_get_sys_metric, kReadOnly, kPwlSmCaptionHeight},
    {104, nullptr, kReadOnly, 0},
    {10000, nullptr, kReadOnly, 0},
    {10019, nullptr, nullptr, 0},
    {10004, nullptr, nullptr, 0},
    {10001, nullptr, kReadOnly, 0},
    {10003, nullptr, SetExclusive, 0},
    {10021, nullptr, kReadOnly, 0},
    {10020, nullptr, nullptr, 0},
    {10005, nullptr, nullptr, 0},
    {10006, nullptr, SetExclusive, 0},
    {10014, nullptr, nullptr, 0},
    {10008, nullptr, SetExclusive, 0},
    {10007, nullptr, nullptr, 0},
    {10009, nullptr, nullptr, 0},
    {10010, nullptr, nullptr, 0},
    {10011, nullptr, nullptr, 0},
    {10012, nullptr, nullptr, 0},
    {10013, nullptr, nullptr, 0},
    {10018, nullptr, nullptr, 0},
    {10002, nullptr, kReadOnly, 0},
    {10017, nullptr, nullptr, 0},
    {10015, nullptr, nullptr, 0},
    {10022, nullptr, nullptr, 0},
    {10016, nullptr, nullptr, 0},
    {10023, GetMenuCapacity, SetMenuCapacity, 0},
    {10024, GetMenuCount, kReadOnly, 0},
    {10025, nullptr, nullptr, 0},
    {10035, nullptr, nullptr, 0},
    {10026, GetDcOverride, SetDcOverride, 0},
    {10027, GetWord, SetWord, 10027},
    {10030, nullptr, nullptr, 0},
    {10031, nullptr, nullptr, 0},
    {10033, nullptr, nullptr, 0},
    {10034, nullptr, nullptr, 0},
    {10038, GetResModule, SetResModule, 0},
    {10039, GetWord, SetWord, 10039},
    {10042, GetWord, SetWord, 10042},
    {10028, nullptr, nullptr, 0},
    {10029, nullptr, nullptr, 0},
    {10040, nullptr, nullptr, 0},
    {10041, nullptr, nullptr, 0},
    {105, nullptr, nullptr, 0},
    {10050, nullptr, nullptr, 0},
    {10051, nullptr, nullptr, 0},
    {10052, nullptr, nullptr, 0},
    {10043, GetWord, SetWord, 10043},
    {10044, GetWord, SetWord, 10044},
    {10045, GetWord, SetWord, 10045},
    {10053, nullptr, nullptr, 0},
    {10055, nullptr, nullptr, 0},
    {10056, nullptr, nullptr, 0},
    {10057, nullptr, nullptr, 0},
    {10058, nullptr, nullptr, 0},
};

PwlAttrValue SetWord(PwlWindow*, int row, PwlAttrValue value) {
    // Setters receive a row index, not an id. The parameter of these rows repeats the id, so the
    // row of 10027 leads to the accelerators word.
    if (PwlAttrValue* w = InstanceWord(kRows[row].param)) *w = value;
    return 0;
}

// The store runs parallel to kRows, slot for row. Only negative rows are refused here, so an index
// must come from pwl_attr_row_index or be checked against kPwlAttrRowCount first.
PwlAttrValue* StoreSlot(int row) {
    PwlInstance* inst = pwl_app_get_instance();
    return inst && inst->attr_store && row >= 0 ? &inst->attr_store[row] : nullptr;
}

PwlAttrValue StoredValue(int32_t id) {
    // An unknown id gives row -1, which StoreSlot turns into null, so the answer is 0 and no error
    // is raised.
    PwlAttrValue* slot = StoreSlot(pwl_attr_row_index(id));
    return slot ? *slot : 0;
}

// The three modes of the task window exclude each other.
PwlAttrValue SetExclusive(PwlWindow*, int row, PwlAttrValue value) {
    int32_t id = kRows[row].id;
    // Switching a mode off cannot cause a conflict, so zero skips the checks.
    if (value) {
        // The current modes are read before the new value is stored. For example, setting
        // kPwlAttrDrawTaskMode to 1 while kPwlAttrMdiMode is nonzero raises
        // kPwlErrAttrSet10006With10003. If both other modes were on, only the first one tested
        // would be reported.
        bool mdi = StoredValue(kPwlAttrMdiMode) != 0;
        bool draw = StoredValue(kPwlAttrDrawTaskMode) != 0;
        bool none = StoredValue(kPwlAttrNoTaskWindow) != 0;
        switch (id) {
            case kPwlAttrMdiMode:
                if (draw)
                    pwl_err_raise(kPwlErrAttrSet10003With10006);
                else if (none)
                    pwl_err_raise(kPwlErrAttrSet10003With10008);
                break;
            case kPwlAttrDrawTaskMode:
                if (mdi)
                    pwl_err_raise(kPwlErrAttrSet10006With10003);
                else if (none)
                    pwl_err_raise(kPwlErrAttrSet10006With10008);
                break;
            case kPwlAttrNoTaskWindow:
                if (mdi)
                    pwl_err_raise(kPwlErrAttrSet10008With10003);
                else if (draw)
                    pwl_err_raise(kPwlErrAttrSet10008With10006);
                break;
            default:
                break;
        }
    }
    if (PwlAttrValue* slot = StoreSlot(row)) *slot = value;
    return 0;
}

PwlAttrValue GetRow(PwlWindow* window, int row) {
    const Row& r = kRows[row];
    // A getter takes precedence over the slot, so a value stored in the slot of such a row is not
    // seen by readers.
    if (r.get) return r.get(window, r.param);
    PwlAttrValue* slot = StoreSlot(row);
    return slot ? *slot : 0;
}
}  // namespace

int pwl_attr_row_index(int32_t id) {
    // Every drawing call asks a few rows: the first row of each id, found once.
    static const std::unordered_map<int32_t, int> index = [] {
        std::unordered_map<int32_t, int> m;
        for (int i = 0; i < kPwlAttrRowCount; ++i) m.emplace(kRows[i].id, i);
        return m;
    }();
    const auto it = index.find(id);
    return it == index.end() ? -1 : it->second;
}

int pwl_attr_row_id(int row) {
    // No row has id 0, so 0 clearly marks an index out of range.
    return row >= 0 && row < kPwlAttrRowCount ? kRows[row].id : 0;
}

int pwl_attr_row_access(int row) {
    if (row < 0 || row >= kPwlAttrRowCount) return -1;
    const Row& r = kRows[row];
    // The read-only mark is itself a non-null setter, so it has to be tested before the general
    // setter case.
    if (r.set == kReadOnly) return r.get ? kPwlAttrAccessGetterReadOnly : kPwlAttrAccessStoredReadOnly;
    if (r.set) return r.get ? kPwlAttrAccessGetterSetter : kPwlAttrAccessStoredSetter;
    return kPwlAttrAccessStored;
}

// The common path of both set calls. An unknown id raises an error and changes nothing; otherwise
// the value goes to the row's slot or to its setter. The window matters only to setters.
PwlAttrValue pwl_attr_store(int32_t id, PwlWindow* window, PwlAttrValue value, int force) {
    int row = pwl_attr_row_index(id);
    if (row < 0) {
        pwl_err_raise(kPwlErrAttrUnknown);
        return 0;
    }
    const Row& r = kRows[row];
    // The force flag lifts only the read-only error. Rows with a real setter still go through it,
    // so the checks in SetExclusive apply to privileged writes too.
    if (r.set == kReadOnly && !force) pwl_err_raise(kPwlErrAttrReadOnly);
    if (!r.set || r.set == kReadOnly) {
        if (PwlAttrValue* slot = StoreSlot(row)) *slot = value;
        return 0;
    }
    return r.set(window, row, value);
}

PwlAttrValue pwl_attr_get(PwlWindow* window, int32_t id) {
    return pwl_attr_get_internal(window, id);
}

PwlAttrValue pwl_attr_get_internal(PwlWindow* window, int32_t id) {
    int row = pwl_attr_row_index(id);
    if (row < 0) {
        pwl_err_raise(kPwlErrAttrUnknown);
        return 0;
    }
    // Before the store exists, rows without a getter answer 0 here, so early reads need no guard
    // of their own.
    return GetRow(window, row);
}

void pwl_attr_set(PwlWindow* window, int32_t id, PwlAttrValue value) {
    pwl_attr_store(id, window, value, 0);
}

void pwl_attr_set_privileged(PwlWindow* window, int32_t id, PwlAttrValue value) {
    pwl_attr_store(id, window, value, 1);
}

void pwl_attr_window_gone(const PwlWindow* window) {
    DcOverrides().erase(window);
}

// Needs an instance and returns 0 without one or when the store cannot be allocated. A second call
// keeps the existing store and writes the defaults again, leaving other stored values alone.
PwlFlag pwl_attr_init_defaults() {
    PwlInstance* inst = pwl_app_get_instance();
    if (!inst) return 0;
    if (!inst->attr_store) {
        inst->attr_store =
            static_cast<PwlAttrValue*>(pwl_mem_alloc_zeroed(sizeof(PwlAttrValue) * kPwlAttrRowCount));
        if (!inst->attr_store) {
            pwl_err_raise(kPwlErrAttrStore);
            return 0;
        }
    }
    // The conversion works in place on a pair of coordinates. Only the vertical results, v12 and
    // v9, are used afterwards.
    int16_t h12 = 0, v12 = 12, h9 = 0, v9 = 9;
    pwl_units_convert(&h12, &v12, 2, 0);
    pwl_units_convert(&h9, &v9, 2, 0);
    int32_t dpiX = 0, dpiY = 0;
    pwl_sys_screen_dpi(&dpiX, &dpiY);
    int32_t colours = pwl_sys_color_count();

    // Many of these rows are read-only to the program, so the defaults are written with the
    // privileged call.
    pwl_attr_set_privileged(nullptr, 200, v12);
    pwl_attr_set_privileged(nullptr, 201, v12);
    pwl_attr_set_privileged(nullptr, 202, v12);
    pwl_attr_set_privileged(nullptr, 205, v9);
    pwl_attr_set_privileged(nullptr, 206, v9);
    pwl_attr_set_privileged(nullptr, kPwlAttrDpiX, dpiX);
    pwl_attr_set_privileged(nullptr, kPwlAttrDpiY, dpiY);
    // Turns the colour count into a flag: 16 colours give 1, 2 give 0.
    pwl_attr_set_privileged(nullptr, 101, colours > 2 ? 1 : 0);
    // Rows 408 and 409 are sums worked out once; a frame of 4 and an arrow of 17 would store 21.
    // Rows such as 500 query the system on each read, so a later change of metrics shows there but
    // not here until this function runs again.
    pwl_attr_set_privileged(nullptr, 408,
                            pwl_sys_metric(kPwlSmFrameWidth) + pwl_sys_metric(kPwlSmHScrollArrowWidth));
    pwl_attr_set_privileged(nullptr, 409,
                            pwl_sys_metric(kPwlSmFrameHeight) + pwl_sys_metric(kPwlSmCaptionHeight));
    pwl_attr_set_privileged(nullptr, kPwlAttrLongTimerPeriod, 1000);
    pwl_attr_set_privileged(nullptr, 103, 1);
    pwl_attr_set_privileged(nullptr, 10022, 1);
    // This value lives in the instance, not in the store, so the zeroed allocation does not cover
    // it and it is reset explicitly.
    pwl_attr_set_privileged(nullptr, 10042, 0);
    pwl_attr_set_privileged(nullptr, kPwlAttrAccelerators, 0);
    return 1;
}

void pwl_attr_free_store() {
    PwlInstance* inst = pwl_app_get_instance();
    // Overrides live outside the instance, so they are dropped even when there is no instance or
    // store.
    DcOverrides().clear();
    if (!inst || !inst->attr_store) return;
    pwl_mem_free(inst->attr_store);
    // With the pointer cleared, later reads of stored rows answer 0, a second call frees nothing,
    // and pwl_attr_init_defaults can allocate a new store.
    inst->attr_store = nullptr;
}
