// Menus, cursors, mouse capture and timers.
#include "pwlwin/src/pwl_menu.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_resfile.h"
#include "pwlwin/src/pwl_winstate.h"

// Builds native menu bars from item trees or from a resource library's menus, and keeps a limited
// number of them alive at a time. A window's record holds the native bar and a map from item ids
// to native positions; the item calls go through forChange, which rebuilds an evicted bar before
// it is touched. Building a bar enters it in a cache, which may evict older bars: an evicted menu
// is rebuilt later from its resource id or from a tree read back out of the native menu. The rest
// handles pointer shapes, hiding and the wait pointer, mouse capture with its repeat timer, and a
// small table of window timers. All of it shares the state returned by pwl_ws() and reaches the
// system through the driver returned by pwl_drv().
struct PwlMenuMapEntry {
    int32_t id;
    PwlNmenu menu;
    // Zero-based place in `menu`, separators counted too, because fillNative advances it once for
    // each tree item.
    int32_t position;
};

// A link of the cache list. It exists while its record has a native bar in the cache; on eviction
// it is freed or reused for the incoming record.
struct PwlMenuCacheNode {
    PwlMenuRec* rec;
    PwlMenuCacheNode* prev;  // older
    PwlMenuCacheNode* next;  // newer
};

// One window's menu. It is either realised (`native` set) or evicted (`native` null), and in the
// second state `held` or `resource_id` says what to rebuild it from.
struct PwlMenuRec {
    uint16_t kind;
    // Null while the record is not in the cache.
    PwlMenuCacheNode* node;
    PwlWindow* owner;
    // Non-zero while the menu still equals its resource. forChange zeroes it for calls that alter
    // items, so that eviction saves the altered items instead of dropping them.
    int32_t resource_id;
    // The tree read back at eviction. The record owns it until realize has built a bar from it.
    PwlMenuItem* held;
    PwlNmenu native;
    // The bar of bare titles an evicted kPwlKindDetDoc window shows until its menu is realised
    // again.
    PwlNmenu placeholder;
    // Entries hold native handles, so the map is emptied whenever the native menu is destroyed.
    PwlMenuMapEntry* map;
    int32_t count, capacity;
    int32_t no_font;
    // Set once the application shows a font in the menu: only then are its
    // ids 32001 to 32032 font commands.
    int32_t font_menu;
    PwlFont font;
    PwlFont default_font;
};

namespace {

constexpr int kMenuTextMax = 199;

// ---------------------------------------------------------------------------
// Trees.

PwlMenuItem* allocLevel(int count) {
    // One item more than asked for is allocated and zeroed: an item with id 0 ends a level, and
    // the walks over a tree rely on it.
    auto* level =
        static_cast<PwlMenuItem*>(pwl_heap_alloc(sizeof(PwlMenuItem) * static_cast<size_t>(count + 1)));
    if (level) std::memset(level, 0, sizeof(PwlMenuItem) * static_cast<size_t>(count + 1));
    return level;
}

// ---------------------------------------------------------------------------
// The id map.

bool mapAdd(PwlMenuRec* r, int32_t id, PwlNmenu menu, int32_t pos) {
    // The array grows by 50 entries at a time; the old map and capacity stay in the record when
    // growing fails, so mapFree still releases it.
    if (r->count == r->capacity) {
        int cap = r->capacity + 50;
        auto* grown = static_cast<PwlMenuMapEntry*>(
            pwl_heap_realloc(r->map, sizeof(PwlMenuMapEntry) * static_cast<size_t>(cap)));
        if (!grown) return false;
        r->map = grown;
        r->capacity = cap;
    }
    r->map[r->count++] = PwlMenuMapEntry{id, menu, pos};
    return true;
}

void mapFree(PwlMenuRec* r) {
    pwl_heap_free(r->map);
    r->map = nullptr;
    r->count = r->capacity = 0;
}

// The first entry with the id wins. Separators are mapped too, so when a parsed menu has several,
// their shared id 65535 finds the first one.
const PwlMenuMapEntry* mapFind(PwlMenuRec* r, int32_t id) {
    for (int i = 0; i < r->count; ++i)
        if (r->map[i].id == id) return &r->map[i];
    return nullptr;
}

// Gives a pop-up its id back when a native menu is read, since fillNative records that id in the
// map. -1 when nothing is mapped at that position.
int32_t mapIdAt(PwlMenuRec* r, PwlNmenu menu, int pos) {
    for (int i = 0; i < r->count; ++i)
        if (r->map[i].menu == menu && r->map[i].position == pos) return r->map[i].id;
    return -1;
}

// ---------------------------------------------------------------------------
// Texts.

// Prepares a tree text in place: "\a" right-aligns, "|" starts a new bar
// column, "\\" is a backslash and "\t" a tab.
void prepareText(PwlMenuItem* item, uint32_t* nativeFlags) {
    if (!item->text) return;  // the tree may be the caller's: nothing is written into it
    char* t = item->text;
    if (std::strlen(t) < 2) return;
    if (t[0] == '\\' && t[1] == 'a') {
        // The marker shrinks from two characters to one, so the rest moves left by one: "\aHelp"
        // becomes the character 8 followed by "Help".
        t[0] = 8;
        std::memmove(t + 1, t + 2, std::strlen(t + 2) + 1);
    } else if (t[0] == '|') {
        std::memmove(t, t + 1, std::strlen(t + 1) + 1);
        *nativeFlags |= PWLN_MF_MENUBARBREAK;
    }
    // The output can trail the input in the same buffer because a replacement is never longer than
    // what it replaces: the backslash and "t" of "Open\tCtrl+O" turn into one tab.
    char* out = t;
    for (const char* in = t; *in; ++in) {
        if (in[0] == '\\' && in[1] == '\\') {
            *out++ = '\\';
            ++in;
        } else if (in[0] == '\\' && in[1] == 't') {
            *out++ = '\t';
            ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = 0;
}

// Writes `text` to `out` with "&" before the first character that matches the mnemonic, ignoring
// case: "Save" with mnemonic 'V' gives "Sa&ve". A mnemonic of 0 counts as already marked, so
// nothing is inserted.
void markMnemonic(const char* text, int32_t mnemonic, char* out, size_t size) {
    size_t n = 0;
    bool marked = mnemonic == 0;
    // A pass can write two characters, the mark and the letter, and the terminator needs a third
    // place; text beyond that is cut off.
    for (const char* p = text; *p && n + 2 < size; ++p) {
        if (!marked && std::tolower(static_cast<unsigned char>(*p)) == std::tolower(mnemonic & 0xff)) {
            out[n++] = '&';
            marked = true;
        }
        out[n++] = *p;
    }
    out[n] = 0;
}

// ---------------------------------------------------------------------------
// Building native menus.

bool fillNative(PwlMenuRec* r, PwlNmenu menu, PwlMenuItem* level, int first) {
    PwlNativeDriver* d = pwl_drv();
    int pos = first;
    for (PwlMenuItem* it = level; it && it->id != 0; ++it, ++pos) {
        // Mapping comes before the insertion, and `pos` follows the native position because items
        // are appended to a menu that starts empty.
        if (!mapAdd(r, it->id, menu, pos)) {
            pwl_err_raise(33151);
            return false;
        }
        // State and type bits are stripped from the stored native flags, so that the tree's own
        // flags and its `sub` pointer alone decide them.
        uint32_t nf = static_cast<uint32_t>(it->native_flags) &
                      ~(PWLN_MF_GRAYED | PWLN_MF_CHECKED | PWLN_MF_POPUP | PWLN_MF_SEPARATOR);
        if (it->flags & kPwlMenuSeparator) {
            if (!d->menu_insert(menu, -1, nf | PWLN_MF_SEPARATOR, 0, nullptr, nullptr)) return false;
            continue;
        }
        if (it->flags & kPwlMenuChecked) nf |= PWLN_MF_CHECKED;
        if (!(it->flags & kPwlMenuEnabled)) nf |= PWLN_MF_GRAYED;
        prepareText(it, &nf);
        PwlNmenu sub = nullptr;
        if (it->sub) {
            nf |= PWLN_MF_POPUP;
            sub = d->menu_create(0);
            // The pop-up is filled before it is inserted. Until the insertion succeeds it belongs
            // to no menu, so both failure paths destroy it here.
            if (!sub || !fillNative(r, sub, it->sub, 0)) {
                d->menu_destroy(sub);
                return false;
            }
        }
        char text[kMenuTextMax + 1];
        markMnemonic(it->text ? it->text : "", it->mnemonic, text, sizeof text);
        if (!d->menu_insert(menu, -1, nf, static_cast<uint32_t>(it->id), text, sub)) {
            d->menu_destroy(sub);
            return false;
        }
    }
    return true;
}

// A menu title without its mnemonic mark, in lower case.
std::string plainTitle(const char* text) {
    std::string out;
    for (const char* p = text; *p && *p != '\t'; ++p)
        if (*p != '&') out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return out;
}

// Puts the shared window menu into a freshly built bar of the two MDI kinds. The pop-up is the
// same handle in each bar, which is why destroyNative has to take it out again.
void insertWindowMenu(PwlMenuRec* r) {
    PwlWinState& s = pwl_ws();
    if (!s.window_menu || !(r->kind & (kPwlKindMdiTask | kPwlKindMdiDoc))) return;
    PwlNativeDriver* d = pwl_drv();
    // Without a pop-up numbered 32700 the window menu goes to the end of the bar.
    int n = d->menu_count(r->native), at = n;
    // A bar with a window menu of its own keeps it alone.
    for (int pos = 0; pos < n; ++pos) {
        PwlNativeMenuItem item{};
        if (d->menu_item(r->native, pos, &item) && (item.flags & PWLN_MF_POPUP) &&
            plainTitle(item.text) == plainTitle(s.window_menu_title))
            return;
    }
    for (int pos = 0; pos < n; ++pos) {
        PwlNativeMenuItem item{};
        d->menu_item(r->native, pos, &item);
        int32_t id = static_cast<int32_t>(item.id);
        if (item.flags & PWLN_MF_POPUP) {
            PwlNativeMenuItem firstItem{};
            // A native pop-up reports no id of its own here, so the number is derived as one below
            // its first item, the rule the text parser uses: a first item 32701 makes it 32700,
            // and the window menu goes in front of it.
            id = d->menu_item(item.sub, 0, &firstItem) ? static_cast<int32_t>(firstItem.id) - 1 : -1;
        }
        if (id == 32700) {
            at = pos;
            break;
        }
    }
    d->menu_insert(r->native, at, PWLN_MF_POPUP, 0, s.window_menu_title, s.window_menu);
}

void cacheAdd(PwlMenuRec* r);

// Finds a ready-made tree first and falls back to the library's text form. The caller owns the
// result; build frees it once the native menu is filled.
PwlMenuItem* resourceTree(int32_t id) {
    if (PwlMenuItem* t = pwl_res_get_menu(id)) return t;
    int32_t size = pwl_res_size(kPwlResMenu, id, nullptr);
    if (size < 0) return nullptr;
    // The extra zero byte ends the text for the parser, as the load is told only the resource's
    // own size.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    if (pwl_res_load(kPwlResMenu, id, nullptr, text.data(), static_cast<size_t>(size)) < 0) return nullptr;
    return pwl_menu_parse_text(text.c_str());
}

// Creates the native bar of a record from a resource, or from `tree` when `resource_id` is 0. A
// null tree gives a bar without items of its own. On failure the record has neither a native menu
// nor a map.
bool build(PwlMenuRec* r, int32_t resource_id, PwlMenuItem* tree) {
    PwlNativeDriver* d = pwl_drv();
    PwlMenuItem* own = nullptr;
    if (resource_id) {
        own = resourceTree(resource_id);
        if (!own) {
            pwl_err_set_state(3);
            return false;
        }
        tree = own;
    }
    mapFree(r);
    r->native = d->menu_create(1);
    bool ok = r->native && fillNative(r, r->native, tree, 0);
    // The native menu has its own items by now; a tree the caller passed in stays the caller's.
    if (own) pwl_menu_free(own);
    if (!ok) {
        d->menu_destroy(r->native);
        r->native = nullptr;
        mapFree(r);
        pwl_err_set_state(3);
        return false;
    }
    insertWindowMenu(r);
    // Entered last, when the record is complete. This call can evict other windows' menus to make
    // room.
    cacheAdd(r);
    return true;
}

PwlMenuItem* treeFromNative(PwlMenuRec* r, PwlNmenu menu);

// Reads a native menu back into a tree that the caller frees. The map must still be filled, since
// the ids of pop-ups come from it. An empty menu gives null and a soft error state.
PwlMenuItem* itemsFromNative(PwlMenuRec* r, PwlNmenu menu) {
    PwlNativeDriver* d = pwl_drv();
    int n = d->menu_count(menu);
    if (n <= 0) {
        pwl_err_set_state(kPwlSoftNoStream);
        return nullptr;
    }
    // Sized for the full count; skipped pop-ups merely leave zeroed items behind the last one
    // used, and the first of them ends the level.
    PwlMenuItem* level = allocLevel(n);
    if (!level) {
        pwl_err_set_state(kPwlSoftNoMemory);
        return nullptr;
    }
    int k = 0;
    for (int pos = 0; pos < n; ++pos) {
        PwlNativeMenuItem item{};
        d->menu_item(menu, pos, &item);
        if (item.flags & PWLN_MF_POPUP) {
            // A pop-up is left out when its first item has id 32768, an id from 61440 up, or is
            // itself a pop-up.
            PwlNativeMenuItem firstItem{};
            if (d->menu_item(item.sub, 0, &firstItem) &&
                (firstItem.id == 32768 || firstItem.id >= 61440 || (firstItem.flags & PWLN_MF_POPUP)))
                continue;
            if (item.sub == pwl_ws().window_menu) continue;  // the window menu stays the instance's
        }
        PwlMenuItem& out = level[k++];
        if (item.flags & PWLN_MF_SEPARATOR) {
            out.id = 65535;
            out.flags = kPwlMenuSeparator;
            continue;
        }
        out.id = (item.flags & PWLN_MF_POPUP) ? mapIdAt(r, menu, pos) : static_cast<int32_t>(item.id);
        out.flags = kPwlMenuCheckable;
        if (item.flags & PWLN_MF_CHECKED) out.flags |= kPwlMenuChecked;
        if (!(item.flags & (PWLN_MF_GRAYED | PWLN_MF_DISABLED))) out.flags |= kPwlMenuEnabled;
        out.native_flags =
            static_cast<int32_t>(item.flags & ~(PWLN_MF_GRAYED | PWLN_MF_DISABLED | PWLN_MF_CHECKED |
                                                PWLN_MF_SEPARATOR | PWLN_MF_POPUP));
        std::string plain;
        for (const char* p = item.text; *p; ++p) {
            // The mark is dropped and the first marked letter becomes the mnemonic: "Sa&ve" gives
            // "Save" and 'v'. A "&" at the very end is kept as text.
            if (*p == '&' && p[1]) {
                ++p;
                if (!out.mnemonic) out.mnemonic = static_cast<unsigned char>(*p);
            }
            plain += *p;
        }
        out.text = pwl_heap_strdup(plain.c_str());
        if (!out.text) pwl_err_set_state(kPwlSoftNoMemory);
        if (item.flags & PWLN_MF_POPUP) out.sub = itemsFromNative(r, item.sub);
    }
    return level;
}

PwlMenuItem* treeFromNative(PwlMenuRec* r, PwlNmenu menu) {
    return itemsFromNative(r, menu);
}

// Destroys the native bar but keeps the record. Whatever is to be saved from the bar or the map
// must be read before this call.
void destroyNative(PwlMenuRec* r) {
    PwlNativeDriver* d = pwl_drv();
    if (!r->native) return;
    if (r->kind & (kPwlKindMdiTask | kPwlKindMdiDoc)) {
        // The window menu survives its bars.
        for (int pos = d->menu_count(r->native) - 1; pos >= 0; --pos) {
            PwlNativeMenuItem item{};
            if (d->menu_item(r->native, pos, &item) && item.sub && item.sub == pwl_ws().window_menu)
                d->menu_remove(r->native, pos);
        }
    }
    // Any window still showing the bar is cleared first, so none is left with a destroyed handle.
    for (PwlWindow* w = pwl_ws().head; w; w = w->next)
        if (w->native && d->window_get_menu(w->native) == r->native) d->window_set_menu(w->native, nullptr);
    d->menu_destroy(r->native);
    r->native = nullptr;
    mapFree(r);
}

// Evicted menus of dialog-based documents leave a bar of their titles.
void makePlaceholder(PwlMenuRec* r) {
    PwlNativeDriver* d = pwl_drv();
    PwlNmenu bar = d->menu_create(1);
    int n = d->menu_count(r->native);
    for (int pos = 0; pos < n; ++pos) {
        PwlNativeMenuItem item{};
        d->menu_item(r->native, pos, &item);
        // The pop-up flag is dropped and null passed as submenu, so titles stay visible but open
        // nothing. The ids come from the map, which therefore must not be freed yet.
        uint32_t id =
            (item.flags & PWLN_MF_POPUP) ? static_cast<uint32_t>(mapIdAt(r, r->native, pos)) : item.id;
        d->menu_insert(bar, -1, item.flags & ~PWLN_MF_POPUP, id, item.text, nullptr);
    }
    r->placeholder = bar;
    if (r->owner && r->owner->native) d->window_set_menu(r->owner->native, bar);
}

// Takes the native menu away and keeps what is needed to rebuild it. The order matters: the tree
// and the placeholder are both made from the native menu and its map, which destroyNative then
// discards.
int evict(PwlMenuRec* r) {
    if (r->native) {
        // An unchanged resource menu needs no copy, as it can be loaded again by its id.
        if (!r->resource_id) {
            pwl_menu_free(r->held);
            r->held = treeFromNative(r, r->native);
        }
        if (r->kind == kPwlKindDetDoc) makePlaceholder(r);
        destroyNative(r);
    }
    // The node itself is left to cacheAdd, which has unlinked it and will reuse or free it.
    r->node = nullptr;
    return 1;
}

// ---------------------------------------------------------------------------
// The menu cache: a list from the oldest to the newest node.

PwlMenuCacheNode* oldest() {
    PwlMenuCacheNode* n = pwl_ws().cache_newest;
    while (n && n->prev) n = n->prev;
    return n;
}

// Takes a node out of the list without freeing it; the caller decides what becomes of the memory.
void unlink(PwlMenuCacheNode* n) {
    PwlWinState& s = pwl_ws();
    if (n->prev) n->prev->next = n->next;
    if (n->next) n->next->prev = n->prev;
    if (s.cache_newest == n) s.cache_newest = n->prev;
    if (s.cache_shown == n) s.cache_shown = nullptr;
    n->prev = n->next = nullptr;
    --s.cache_count;
}

// Makes room by evicting from the oldest end, then adds the record as the newest. With capacity 3
// and nodes A, B, C where A is shown, A is passed over, B is evicted and its node carries the new
// record, leaving A, C and the new one.
void cacheAdd(PwlMenuRec* r) {
    PwlWinState& s = pwl_ws();
    PwlMenuCacheNode* reuse = nullptr;
    if (s.cache_count >= s.cache_capacity) {
        PwlMenuCacheNode* n = oldest();
        while (n && s.cache_count >= s.cache_capacity) {
            // Read before unlink, which clears the node's links.
            PwlMenuCacheNode* next = n->next;
            // The shown menu is not evicted, so the count can exceed the capacity: with capacity 1
            // and that one menu shown, adding another makes 2.
            if (n != s.cache_shown) {
                PwlMenuRec* victim = n->rec;
                unlink(n);
                evict(victim);
                // Several evictions can happen at once after the capacity was lowered; only the
                // last freed node is needed for the new record.
                if (reuse) pwl_heap_free(reuse);
                reuse = n;
            }
            n = next;
        }
    }
    PwlMenuCacheNode* node =
        reuse ? reuse : static_cast<PwlMenuCacheNode*>(pwl_heap_alloc(sizeof(PwlMenuCacheNode)));
    // Without a node the menu still works; it just takes no part in eviction.
    if (!node) return;
    node->rec = r;
    node->next = nullptr;
    node->prev = s.cache_newest;
    if (s.cache_newest) s.cache_newest->next = node;
    s.cache_newest = node;
    ++s.cache_count;
    r->node = node;
}

void cacheRemove(PwlMenuRec* r) {
    if (!r->node) return;
    PwlMenuCacheNode* n = r->node;
    unlink(n);
    pwl_heap_free(n);
    r->node = nullptr;
}

// Marks the record as the shown one, which protects it from eviction. Its place in the list does
// not change, so eviction goes by when a bar was built, not by when it was last shown.
void cacheTouch(PwlMenuRec* r) {
    if (r->node) pwl_ws().cache_shown = r->node;
}

// ---------------------------------------------------------------------------
// Records.

PwlMenuRec* recordNew(PwlWindow* owner, int32_t resource_id, PwlMenuItem* tree) {
    auto* r = static_cast<PwlMenuRec*>(pwl_heap_alloc(sizeof(PwlMenuRec)));
    if (!r) return nullptr;
    std::memset(r, 0, sizeof *r);
    r->kind = owner->kind;
    r->owner = owner;
    r->resource_id = resource_id;
    r->font.size = -1;
    if (!build(r, resource_id, tree)) {
        pwl_heap_free(r);
        return nullptr;
    }
    return r;
}

void recordFree(PwlMenuRec* r) {
    if (!r) return;
    PwlNativeDriver* d = pwl_drv();
    destroyNative(r);
    if (r->placeholder) {
        // A window still showing the placeholder is cleared before the bar is destroyed; a window
        // that already has another bar is left alone.
        if (r->owner && r->owner->native && d->window_get_menu(r->owner->native) == r->placeholder)
            d->window_set_menu(r->owner->native, nullptr);
        d->menu_destroy(r->placeholder);
    }
    pwl_menu_free(r->held);
    cacheRemove(r);
    pwl_heap_free(r);
}

// Brings back an evicted menu; a record that has its native menu returns at once.
bool realize(PwlMenuRec* r) {
    if (r->native) return true;
    PwlNativeDriver* d = pwl_drv();
    // A held tree takes precedence over the resource. If building fails the tree is kept, so a
    // later call can try again.
    if (!build(r, r->held ? 0 : r->resource_id, r->held)) return false;
    pwl_menu_free(r->held);
    r->held = nullptr;
    if (r->kind == kPwlKindDetDoc && r->owner && r->owner->native) {
        // The real bar replaces the placeholder on the window before the placeholder is destroyed.
        d->window_set_menu(r->owner->native, r->native);
        if (r->placeholder) d->menu_destroy(r->placeholder);
        r->placeholder = nullptr;
    }
    return true;
}

// The menu record an item call works on, realised; null after a report.
PwlMenuRec* forChange(PwlWindow* w, int32_t noMenu, int32_t noRealize, bool clearId) {
    if (!pwl_win_is_valid(w) || !w->menu) {
        pwl_err_raise(noMenu);
        return nullptr;
    }
    if (!realize(w->menu)) {
        pwl_err_raise(noRealize);
        return nullptr;
    }
    // The caller is about to alter the menu, so it no longer matches its resource. With the id
    // cleared, evict saves a tree and realize builds from that instead of the unaltered resource.
    if (clearId) w->menu->resource_id = 0;
    return w->menu;
}

}  // namespace

// ---------------------------------------------------------------------------
// The resource library's text form of menus.

PwlMenuItem* pwl_menu_parse_text(const char* text) {
    if (!text) return nullptr;
    struct Level {
        std::vector<PwlMenuItem> items;
        std::string title;
    };
    std::vector<Level> stack(1);
    // Copies the items bit by bit into a heap level with its terminator, so the texts and submenus
    // now belong to the new tree.
    auto finish = [](std::vector<PwlMenuItem>& items) {
        PwlMenuItem* level = allocLevel(static_cast<int>(items.size()));
        if (level && !items.empty()) std::memcpy(level, items.data(), sizeof(PwlMenuItem) * items.size());
        return level;
    };
    // Returns the next quoted string and moves the pointer past it. A missing closing quote ends
    // the string at the line's end.
    auto quoted = [](const char*& p) {
        std::string out;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
        while (*p && *p != '"' && *p != '\n') out += *p++;
        if (*p == '"') ++p;
        return out;
    };
    // Stores the text without its "&" marks and keeps the first marked character as the mnemonic,
    // the form in which markMnemonic expects them.
    auto withMnemonic = [](const std::string& t, PwlMenuItem& item) {
        std::string plain;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '&' && i + 1 < t.size()) {
                ++i;
                if (!item.mnemonic) item.mnemonic = static_cast<unsigned char>(t[i]);
            }
            plain += t[i];
        }
        item.text = pwl_heap_strdup(plain.c_str());
    };
    for (const char* p = text; *p;) {
        const char* eol = std::strchr(p, '\n');
        std::string line(p, eol ? static_cast<size_t>(eol - p) : std::strlen(p));
        p = eol ? eol + 1 : p + line.size();
        const char* l = line.c_str();
        while (*l == ' ' || *l == '\t') ++l;
        // Blank lines and lines starting with "#" are passed over.
        if (!*l || *l == '#' || *l == '\r') continue;
        if (!std::strncmp(l, "popup", 5)) {
            const char* q = l + 5;
            stack.push_back(Level{{}, quoted(q)});
        } else if (!std::strncmp(l, "item", 4)) {
            PwlMenuItem item{};
            char* after = nullptr;
            item.id = static_cast<int32_t>(std::strtol(l + 4, &after, 10));
            const char* q = after;
            withMnemonic(quoted(q), item);
            item.flags = kPwlMenuEnabled;
            // Only positive ids are taken; an id of 0 would end the level early.
            if (item.id > 0) stack.back().items.push_back(item);
        } else if (!std::strncmp(l, "separator", 9)) {
            PwlMenuItem item{};
            item.id = 65535;
            item.flags = kPwlMenuSeparator;
            stack.back().items.push_back(item);
        } else if (!std::strncmp(l, "end", 3) && stack.size() > 1) {
            Level done = std::move(stack.back());
            stack.pop_back();
            PwlMenuItem popup{};
            // A pop-up is numbered one below its first item.
            popup.id = done.items.empty() ? 65534 : done.items.front().id - 1;
            popup.flags = kPwlMenuEnabled;
            withMnemonic(done.title, popup);
            popup.sub = finish(done.items);
            stack.back().items.push_back(popup);
        }
    }
    while (stack.size() > 1) stack.pop_back();  // an unclosed pop-up is dropped
    if (stack[0].items.empty()) return nullptr;
    return finish(stack[0].items);
}

// Builds the shared window pop-up from the named resource and writes its marked title to `title`,
// cut to `size`. The title is emptied first, so it is an empty string whenever the resource gives
// no pop-up.
PwlNmenu pwl_menu_load_window_menu(char* title, int size) {
    title[0] = 0;
    int32_t n = pwl_res_size(kPwlResMenu, 0, "pwl_WindowMenu");
    if (n < 0) return nullptr;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    if (pwl_res_load(kPwlResMenu, 0, "pwl_WindowMenu", text.data(), static_cast<size_t>(n)) < 0)
        return nullptr;
    PwlMenuItem* tree = pwl_menu_parse_text(text.c_str());
    // The first top-level item must be a pop-up; further ones are ignored.
    if (!tree || !tree[0].sub) {
        pwl_menu_free(tree);
        return nullptr;
    }
    char marked[kMenuTextMax + 1];
    markMnemonic(tree[0].text ? tree[0].text : "", tree[0].mnemonic, marked, sizeof marked);
    std::snprintf(title, static_cast<size_t>(size), "%s", marked);
    // fillNative needs a record to map into. The map is thrown away, so the window menu's commands
    // are not found by the item calls.
    PwlMenuRec scratch{};
    PwlNmenu pop = pwl_drv()->menu_create(0);
    fillNative(&scratch, pop, tree[0].sub, 0);
    mapFree(&scratch);
    pwl_menu_free(tree);
    return pop;
}

// ---------------------------------------------------------------------------
// Exported menu calls.

void pwl_menu_free(PwlMenuItem* tree) {
    if (!tree) return;
    for (PwlMenuItem* it = tree; it->id != 0; ++it) {
        pwl_heap_free(it->text);
        pwl_menu_free(it->sub);
    }
    pwl_heap_free(tree);
}

PwlFlag pwl_menu_attach(PwlWindow* w, int32_t resource_id, const PwlMenuItem* tree) {
    // Exactly one source must be given. The comparison is true both when neither is set and when
    // both are, and either case is refused.
    if ((resource_id != 0) == (tree != nullptr)) {
        pwl_err_raise(34528);
        return 0;
    }
    PwlMenuRec* r = recordNew(w, resource_id, const_cast<PwlMenuItem*>(tree));
    if (!r) return 0;
    w->menu = r;
    return 1;
}

// Attaching only makes the record; the bar goes onto the native window here. Windows of other
// kinds get no bar themselves, as pwl_menu_show puts theirs on the task window.
void pwl_menu_after_create(PwlWindow* w) {
    if (!w->menu || !w->menu->native) return;
    if (w->kind & (kPwlKindTask | kPwlKindMdiTask | kPwlKindDrawTask | kPwlKindDetDoc))
        pwl_drv()->window_set_menu(w->native, w->menu->native);
}

void pwl_menu_show(PwlWindow* w) {
    if (!pwl_win_is_valid(w)) return;
    PwlNativeDriver* d = pwl_drv();
    if (w->kind == kPwlKindDetDoc) {
        if (w->menu && realize(w->menu)) {
            d->window_set_menu(w->native, w->menu->native);
            cacheTouch(w->menu);
        }
        return;
    }
    PwlWindow* task = pwl_task_window();
    // A window without a menu of its own brings back the task window's menu.
    PwlMenuRec* r = w->menu ? w->menu : (task ? task->menu : nullptr);
    if (!r || !task || !task->native || !realize(r)) return;
    if (d->window_get_menu(task->native) != r->native) {
        d->window_set_menu(task->native, r->native);
        d->menu_redraw(task->native);
    }
    cacheTouch(r);
}

// Frees the window's menu after taking its bar off the screen.
void pwl_menu_detach(PwlWindow* w) {
    PwlMenuRec* r = w->menu;
    if (!r) return;
    PwlNativeDriver* d = pwl_drv();
    PwlWindow* task = pwl_task_window();
    if (w->kind & (kPwlKindTask | kPwlKindDrawTask | kPwlKindDetDoc | kPwlKindMdiTask)) {
        if (w->native) d->window_set_menu(w->native, nullptr);
    } else if (task && task != w && task->native && r->native &&
               d->window_get_menu(task->native) == r->native) {
        // The window's menu is cleared before the task window's own bar is put back, so that the
        // bar about to be destroyed is no longer the one displayed.
        w->menu = nullptr;
        pwl_menu_show(task);
    }
    w->menu = nullptr;
    recordFree(r);
}

void pwl_menu_release_all() {
    for (PwlWindow* w = pwl_ws().head; w; w = w->next)
        if (w->kind & kPwlMaskCreated) pwl_menu_detach(w);
}

PwlNmenu pwl_menu_native_of(PwlWindow* w) {
    return pwl_win_is_valid(w) && w->menu ? w->menu->native : nullptr;
}

int pwl_menu_cache_capacity() {
    return pwl_ws().cache_capacity;
}
// Values below 1 become 1. Lowering the capacity evicts nothing at once; the next menu built
// brings the count down.
void pwl_menu_cache_set_capacity(int capacity) {
    pwl_ws().cache_capacity = capacity > 0 ? capacity : 1;
}
int pwl_menu_cache_count() {
    return pwl_ws().cache_count;
}

int32_t pwl_menu_set_checked(PwlWindow* w, int32_t id, int flag) {
    PwlMenuRec* r = forChange(w, 33005, 33007, true);
    if (!r) return 0;
    if (id == 32766) {
        pwl_err_raise(33006);
        return 0;
    }
    const PwlMenuMapEntry* e = mapFind(r, id);
    if (!e) {
        // An unknown id below 32000 is reported; from 32000 up the call just returns 0.
        if (id < 32000) pwl_err_raise(33008);
        return 0;
    }
    return pwl_drv()->menu_set_flags(e->menu, e->position, PWLN_MF_CHECKED,
                                     flag ? uint32_t{PWLN_MF_CHECKED} : 0u);
}

int32_t pwl_menu_set_enabled(PwlWindow* w, int32_t id, int flag) {
    PwlMenuRec* r = forChange(w, 33010, 33011, true);
    if (!r) return 0;
    // For this call 32766 stands for item 32000, while the calls for the check mark and the text
    // refuse it.
    if (id == 32766) id = 32000;
    const PwlMenuMapEntry* e = mapFind(r, id);
    if (!e) {
        if (id < 32000) pwl_err_raise(33012);
        return 0;
    }
    return pwl_drv()->menu_set_flags(e->menu, e->position, PWLN_MF_GRAYED | PWLN_MF_DISABLED,
                                     flag ? 0u : uint32_t{PWLN_MF_GRAYED});
}

int32_t pwl_menu_set_item_text(PwlWindow* w, int32_t id, char* text) {
    PwlMenuRec* r = forChange(w, 33017, 33019, true);
    if (!r) return 0;
    if (id == 32766) {
        pwl_err_raise(33018);
        return 0;
    }
    const PwlMenuMapEntry* e = mapFind(r, id);
    if (!e) {
        if (id < 32000) pwl_err_raise(33020);
        return 0;
    }
    if (!text) {
        pwl_err_raise(33021);
        return 0;
    }
    // Rewrites the caller's buffer: "~Save" becomes "&Save".
    for (char* p = text; *p; ++p)
        if (*p == '~') *p = '&';
    if (!pwl_drv()->menu_set_text(e->menu, e->position, text)) {
        pwl_err_raise(33021);
        return 0;
    }
    return 1;
}

// Returns a fresh copy of the menu as a tree. The record and its resource id are untouched, since
// reading changes nothing.
PwlMenuItem* pwl_menu_get(PwlWindow* w) {
    PwlMenuRec* r = forChange(w, 33030, 33031, false);
    if (!r) return nullptr;
    PwlMenuItem* t = treeFromNative(r, r->native);
    if (t && (r->kind & (kPwlKindMdiTask | kPwlKindMdiDoc))) {
        // Top-level items of the system's own pop-ups are dropped.
        PwlMenuItem* out = t;
        for (PwlMenuItem* it = t; it->id != 0; ++it) {
            // Works out the first item's id so that `first - 1` is the pop-up's number; for an
            // item without a submenu that is its own id. A submenu starting at 61441 gives 61440
            // and is dropped. Top-level separators, with id 65535, are dropped as well.
            int32_t first = it->id + 1;
            if (it->sub)
                for (PwlMenuItem* s = it->sub; s->id != 0; ++s)
                    if (!(s->flags & kPwlMenuSeparator)) {
                        first = s->id;
                        break;
                    }
            if (first - 1 == 32768 || first - 1 >= 61440) {
                pwl_heap_free(it->text);
                pwl_menu_free(it->sub);
                continue;
            }
            *out++ = *it;
        }
        *out = PwlMenuItem{};
    }
    return t;
}

// Replaces the menu by one built from `tree`, which stays the caller's. The new record is complete
// before the old one is given up, so a failed build leaves the window with its old menu.
void pwl_menu_set(PwlWindow* w, PwlMenuItem* tree) {
    PwlMenuRec* old = forChange(w, 33027, 33028, false);
    if (!old) return;
    if (!tree) {
        pwl_err_set_state(kPwlSoftBadLength);
        return;
    }
    PwlNativeDriver* d = pwl_drv();
    PwlWindow* task = pwl_task_window();
    // Both facts are taken before recordNew, because building the new menu can evict the old one
    // and clear its node and native handle.
    bool wasShown = old->node && old->node == pwl_ws().cache_shown;
    bool onTaskBar = task && task->native && d->window_get_menu(task->native) == old->native;
    PwlMenuRec* r = recordNew(w, 0, tree);
    if (!r) return;
    w->menu = r;
    if (r->native) {
        if (w->kind == kPwlKindDetDoc) {
            d->window_set_menu(w->native, r->native);
            if (wasShown) cacheTouch(r);
        } else if (onTaskBar) {
            d->window_set_menu(task->native, r->native);
            d->menu_redraw(task->native);
            cacheTouch(r);
        } else if (w->kind & (kPwlKindTask | kPwlKindMdiTask | kPwlKindDrawTask)) {
            d->window_set_menu(w->native, r->native);
        }
    }
    // Freed last: the windows already show the new bar, so destroying the old one does not leave
    // them bare.
    recordFree(old);
}

void pwl_menu_redraw(PwlWindow* w) {
    PwlMenuRec* r = forChange(w, 33014, 33101, false);
    if (!r) return;
    PwlWindow* task = pwl_task_window();
    PwlNativeDriver* d = pwl_drv();
    if (w->kind == kPwlKindDetDoc)
        d->menu_redraw(w->native);
    else if (task && task->native)
        d->menu_redraw(task->native);
}

// Returns the font inside the menu's record, so the pointer lasts no longer than the menu does;
// pwl_menu_set replaces the record. An evicted menu is not realised here, and as its map is empty
// it reports no font menu.
PwlFont* pwl_menu_font_of(PwlWindow* w, int* has_font_menu) {
    *has_font_menu = 0;
    if (!pwl_win_is_valid(w) || !w->menu) return nullptr;
    *has_font_menu = !w->menu->no_font && w->menu->font_menu && mapFind(w->menu, 32001) != nullptr;
    return &w->menu->font;
}

PwlFlag pwl_menu_item_greyed(PwlWindow* w, uint32_t id) {
    // Realised first, because an evicted menu has no map to find the item in.
    if (!pwl_win_is_valid(w) || !w->menu || !realize(w->menu)) return 0;
    const PwlMenuMapEntry* e = mapFind(w->menu, static_cast<int32_t>(id));
    if (!e) return 0;
    PwlNativeMenuItem item{};
    pwl_drv()->menu_item(e->menu, e->position, &item);
    return (item.flags & (PWLN_MF_GRAYED | PWLN_MF_DISABLED)) ? 1 : 0;
}

// Stores the font and sets the check marks and greying of items 32001 to 32032 to match it. Ids
// the menu lacks are passed over, except 32001, which must exist.
void pwl_menu_update_font(PwlWindow* w, const PwlFont* font) {
    PwlMenuRec* r = forChange(w, 33001, 33102, true);
    if (!r || !font) return;
    r->font = *font;
    PwlFont f = *font;
    // A negative size keeps only the given size and style and takes the other fields from
    // default_font.
    if (f.size < 0) {
        PwlFont desc = r->default_font;
        desc.size = f.size;
        desc.style = f.style;
        f = desc;
    }
    if (!mapFind(r, 32001)) {
        pwl_err_raise(33002);
        return;
    }
    r->font_menu = 1;
    PwlNativeDriver* d = pwl_drv();
    // Replaces the greyed, disabled and checked bits together, so no earlier state of the item
    // remains.
    auto set = [&](int32_t id, bool enabled, bool checked) {
        const PwlMenuMapEntry* e = mapFind(r, id);
        if (!e) return;
        d->menu_set_flags(
            e->menu, e->position, PWLN_MF_GRAYED | PWLN_MF_DISABLED | PWLN_MF_CHECKED,
            (enabled ? 0u : uint32_t{PWLN_MF_GRAYED}) | (checked ? uint32_t{PWLN_MF_CHECKED} : 0u));
    };
    if (f.family == 0) {
        // With family 0, items 32001 to 32023 are greyed, 32024 to 32032 are enabled, and only
        // 32032 is checked.
        for (int32_t id = 32001; id <= 32032; ++id) set(id, id > 32023, id == 32032);
        return;
    }
    // Indexed by id minus 32007: size 12 is entry 4 and checks item 32011. A size not listed, such
    // as 11, checks none of these items.
    static const int16_t sizes[] = {6, 8, 9, 10, 12, 14, 16, 18, 20, 24, 36, 48, 54, 60, 72};
    // With a negative size the items are enabled but none is checked.
    bool sized = f.size >= 0;
    for (int32_t id = 32001; id <= 32032; ++id) {
        bool checked = false;
        if (id == 32001)
            checked = !(f.style & 7);
        else if (id >= 32002 && id <= 32004)
            checked = f.style & (1 << (id - 32002));
        else if (id == 32005)
            checked = f.options & 2;
        else if (id == 32006)
            checked = !(f.options & 2);
        else if (id >= 32007 && id <= 32021)
            checked = f.size == sizes[id - 32007];
        else if (id == 32022)
            checked = f.options & 1;
        else if (id == 32023)
            checked = !(f.options & 1);
        else if (id == 32025)
            checked = f.family == 48 && f.charset == 255;
        else if (id == 32026)
            checked = f.family == 16 && f.charset == 255;
        else if (id == 32027)
            checked = f.family == 64 && f.charset == 255;
        else if (id == 32029)
            checked = f.family == 48 && f.charset == 0;
        else if (id == 32030)
            checked = f.family == 32 && f.charset == 0;
        else if (id == 32031)
            checked = f.family == 16 && f.charset == 0;
        set(id, true, checked && sized);
    }
}

// ---------------------------------------------------------------------------
// Cursors.

void pwl_cursor_apply(PwlWindow* w, int check) {
    if (!pwl_win_is_valid(w)) {
        if (check) pwl_err_raise(30902);
        return;
    }
    PwlNativeDriver* d = pwl_drv();
    d->cursor_set(w->native, w->cursor ? w->cursor : d->cursor_system(0));
}

namespace {

// A pointer picture of the resource library, made once a number and kept
// for the run; null when the library holds none of that number.
PwlNcursor ResourceCursor(PwlNativeDriver* d, int id) {
    struct Made {
        int id;
        PwlNcursor cursor;
    };
    static std::vector<Made> made;
    for (const Made& m : made)
        if (m.id == id) return m.cursor;
    std::vector<uint32_t> pixels(static_cast<size_t>(kPwlIconSide) * kPwlIconSide);
    int hx = 0, hy = 0;
    PwlNcursor c = nullptr;
    if (d->cursor_from_pixels && pwl_res_load_cursor(id, pixels.data(), &hx, &hy))
        c = d->cursor_from_pixels(pixels.data(), kPwlIconSide, kPwlIconSide, hx, hy);
    // A null result is remembered too, so a number the library lacks is looked up once and not on
    // each call.
    made.push_back({id, c});
    return c;
}

}  // namespace

void pwl_cursor_set(PwlWindow* w, int id) {
    if (!pwl_win_check_kind(w, kPwlMaskCreated)) {
        pwl_err_raise(kPwlErrCursorWindow);
        return;
    }
    PwlNativeDriver* d = pwl_drv();
    // The program's own pictures first; the toolkit's shapes stand in for the others.
    PwlNcursor c = id > 4 ? ResourceCursor(d, id) : nullptr;
    if (!c) c = d->cursor_system(id);
    if (!c && (id == 2 || id > 4)) {
        // Other ids are cursors of the resource library, which holds none the toolkit can show.
        pwl_err_raise(kPwlErrCursorLoad);
    }
    // Stored even when it is null; pwl_cursor_apply then falls back to system cursor 0.
    w->cursor = c;
    w->cursor_id = static_cast<int16_t>(id);
    PwlWinState& s = pwl_ws();
    // The pointer on screen is touched only when the id differs from the last one set here.
    if (id != s.current_cursor_id) {
        pwl_cursor_apply(w, 0);
        pwl_cursor_unobscure();
        s.current_cursor_id = id;
    }
}

int pwl_cursor_get(PwlWindow* w) {
    if (!pwl_win_check_kind(w, kPwlMaskCreated)) {
        pwl_err_raise(34510);
        return 0;
    }
    return w->cursor_id;
}

// Hides the pointer while it rests over one of the program's windows or the MDI client area.
// Without a mouse, or when already hidden, nothing happens.
void pwl_cursor_obscure() {
    PwlWinState& s = pwl_ws();
    PwlNativeDriver* d = pwl_drv();
    if (s.obscured || !d->metric(PWLN_SM_MOUSEPRESENT)) return;
    PwlNwnd under = d->window_at_cursor();
    if (!under || (!pwl_win_from_native(under) && under != s.mdi_client)) return;
    // The driver's show call returns the new display count, so one show less 1 gives the present
    // count, and the hide after it undoes the show. From a count of 0: show gives 1, 0 is saved,
    // hide gives 0, and the loop hides once more to reach -1.
    s.obscure_count = d->cursor_show(1) - 1;
    d->cursor_show(0);
    while (d->cursor_show(0) >= 0) {
    }
    s.obscured = 1;
    s.obscure_window = under;
    d->cursor_pos(&s.obscure_x, &s.obscure_y);
}

// Shows the pointer again once it has moved or another window lies under it; until then the call
// changes nothing.
void pwl_cursor_unobscure() {
    PwlWinState& s = pwl_ws();
    if (!s.obscured) return;
    PwlNativeDriver* d = pwl_drv();
    int x = 0, y = 0;
    d->cursor_pos(&x, &y);
    if (x == s.obscure_x && y == s.obscure_y && d->window_at_cursor() == s.obscure_window) return;
    // Raises the count back to the saved value: from -1 with 0 saved, a single show is enough.
    while (d->cursor_show(1) < s.obscure_count) {
    }
    s.obscured = 0;
}

// Shows system cursor 4 until pwl_cursor_end_wait. A further call while one is pending does
// nothing, and the attribute can turn the wait pointer off altogether.
void pwl_cursor_set_wait() {
    PwlWinState& s = pwl_ws();
    if (pwl_attr_get_internal(nullptr, kPwlAttrNoWaitCursor) || s.wait_pending) return;
    PwlNativeDriver* d = pwl_drv();
    d->cursor_set(nullptr, d->cursor_system(4));
    // What is put back later is system cursor 0, not the shape that was showing before.
    s.wait_saved = d->cursor_system(0);
    s.wait_pending = 1;
    pwl_queue_post(s.utility, 2035, 0, 0, 0);
}

void pwl_cursor_end_wait() {
    PwlWinState& s = pwl_ws();
    if (!s.wait_pending) return;
    pwl_drv()->cursor_set(nullptr, s.wait_saved);
    s.wait_saved = nullptr;
    s.wait_pending = 0;
}

// ---------------------------------------------------------------------------
// Capture and timers.

void pwl_mouse_capture(PwlWindow* w) {
    if (!pwl_win_is_valid(w)) {
        pwl_err_raise(30903);
        return;
    }
    PwlWinState& s = pwl_ws();
    PwlNativeDriver* d = pwl_drv();
    // Timer 1 ticks every 50 ms during the capture. pwl_timer_create hands out ids from 2 up, so
    // the two do not collide.
    s.repeat_timer = d->set_timer(w->native, 1, 50);
    s.capture_flag = 1;
    s.captured = w->native;
    d->capture(w->native);
    pwl_cursor_apply(w, 1);
    pwl_cursor_unobscure();
}

void pwl_mouse_release() {
    PwlWinState& s = pwl_ws();
    PwlNativeDriver* d = pwl_drv();
    d->release_capture();
    // Needs the captured window, so the state is cleared only after the timer is stopped.
    if (s.repeat_timer && s.captured) d->kill_timer(s.captured, 1);
    s.repeat_timer = 0;
    s.capture_flag = 0;
    s.captured = nullptr;
}

// Takes the lowest free id from 2 to 16, which allows 15 timers at once across the program's
// windows. Returns -1 for a bad window, a negative interval, a full table or a refusal by the
// driver.
int32_t pwl_timer_create(PwlWindow* w, int32_t interval_ms) {
    if (!pwl_win_is_valid(w) || !w->native || interval_ms < 0) return -1;
    PwlWinState& s = pwl_ws();
    int id = 2;
    while (id <= 16 && s.timers[id].native) ++id;
    if (id > 16) return -1;
    uint32_t period = static_cast<uint32_t>(interval_ms);
    // Periods from 65536 ms up are not given to the driver; it gets the low 16 bits of the
    // long-timer attribute instead. For 100000 ms the table still records 100000, along with the
    // starting tick.
    if (period >= 65536)
        period = static_cast<uint32_t>(pwl_attr_get_internal(nullptr, kPwlAttrLongTimerPeriod)) & 0xffff;
    PwlNativeDriver* d = pwl_drv();
    if (!d->set_timer(w->native, id, period)) return -1;
    uint32_t now = d->tick_count();
    s.timers[id] = PwlTimerEntry{w->native, static_cast<uint32_t>(interval_ms), now};
    s.last_delivery[id] = now;
    return id;
}

// Clearing the entry makes the id free for the next timer. Id 1 is refused, as it belongs to the
// mouse capture.
PwlFlag pwl_timer_kill(int32_t id) {
    if (id < 2 || id > 16) return 0;
    PwlWinState& s = pwl_ws();
    if (!s.timers[id].native) return 0;
    pwl_drv()->kill_timer(s.timers[id].native, id);
    s.timers[id] = PwlTimerEntry{};
    return 1;
}

void pwl_timer_kill_window(PwlNwnd native) {
    PwlWinState& s = pwl_ws();
    for (int id = 2; id <= 16; ++id)
        if (s.timers[id].native == native) pwl_timer_kill(id);
}

// Timer period for tests and the program: the interval recorded for an id.
uint32_t pwl_timer_interval(int32_t id) {
    return id >= 2 && id <= 16 ? pwl_ws().timers[id].interval : 0;
}
