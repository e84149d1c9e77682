// MenuItemInfoByHandler and MenuItemInfoByID: what a program (or the
// embedded map server, which asks whether Previous View is usable) reads of
// an item of the frame's menus.
#include "frame/menufns.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/strings.h"
#include "frame/menus.h"
#include "kestrel/menustmt.h"
#include "kestrel/program.h"
#include "kestrel_lib/fnargs.h"
#include "res/msgids.h"

namespace {

// Answers both menu item functions with one routine, which tells them apart by the called
// function's id. The first argument becomes a command or an item ID, MenuItemInfoFind turns that
// into a menu and an index, and the second argument selects which property of the item is
// returned. Procedure names are first resolved to a command by MenuFnHandlerCommand.
constexpr int kMenuFnHandlerId = 2832;

// The command a procedure name stands for: the running program's procedure
// first, then every loaded program's. 0 after reporting an unknown name; a
// known procedure that no item calls gives command 0.
Flag16 MenuFnHandlerCommand(const char* text, std::int32_t* command) {
    // At most 32 characters of the name take part, counted before the blanks around it are
    // trimmed.
    char name[33];
    StrCopyBounded(name, text, sizeof name);
    std::string trimmed = name;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.erase(0, 1);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    *command = 0;
    // Kept apart from tryApp's result: a program may have the procedure without a command for it.
    // The search then goes on to the other programs, yet the name no longer counts as unknown.
    bool known = false;
    auto tryApp = [&](KsxApp* app) {
        std::uint32_t offset = 0;
        if (!app || !AppProcNameAt(app, trimmed.c_str(), &offset)) return false;
        known = true;
        int id = 0;
        if (!AppCommandFind(app, static_cast<std::intptr_t>(offset), &id)) return false;
        *command = id;
        return true;
    };
    // The first program that yields a command wins. The loop skips the running one because it was
    // already tried; with none running, tryApp fails on null and the loop covers all loaded
    // programs.
    if (!tryApp(RunningKsx()))
        for (KsxApp* app = FirstLoadedApp(); app; app = app->next)
            if (app != RunningKsx() && tryApp(app)) break;
    if (!known) {
        ReportError(kSevError, kMsgUnknownProcedure, trimmed.c_str());
        return 0;
    }
    return 1;
}

Flag16 BiMenuItemInfoFrame(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const bool byHandler = call.Id() == kMenuFnHandlerId;
    std::int32_t key = 0;
    std::string keyText;
    // A handler may also be given as a number, which is then taken as the command itself. The ID
    // function takes only a number.
    if (byHandler && ValueIsStringFamily(call.Arg(1)->type)) {
        const char* text = nullptr;
        if (!FnArgText(call, 1, &text)) return 0;
        if (!MenuFnHandlerCommand(text ? text : "", &key)) return 0;
        keyText = text ? text : "";
    } else {
        if (!FnArgInt(call, 1, &key)) return 0;
        keyText = std::to_string(key);
    }
    std::int16_t attribute = 0;
    if (!FnArgSmallInt(call, 2, &attribute)) return 0;
    // Command 0 is refused for handlers before the lookup, while an item ID of 0 is still looked
    // up. The item is found before the attribute is judged, so an unknown item is reported even
    // when the attribute is out of range too.
    MenuRec* menu = nullptr;
    int index = 0;
    // A procedure that no item calls has no command (0).
    if ((key == 0 && byHandler) || !MenuItemInfoFind(byHandler ? 1 : 2, key, &menu, &index) || !menu) {
        ReportError(kSevError, byHandler ? kMsgMenuHandlerUnknown : kMsgMenuItemIdUnknown, call.Name(),
                    keyText.c_str());
        return 0;
    }
    const MenuItemRec& item = menu->items[static_cast<std::size_t>(index)];
    ValueCell* out = call.Result();
    char text[257];
    switch (attribute) {
        case 1:
            return FnSetLogical(out, (item.flags & kMenuItemEnabled) != 0);
        case 2:
            return FnSetLogical(out, (item.flags & kMenuItemChecked) != 0);
        case 3:
            // An item that switches between two texts counts as checkable as well.
            return FnSetLogical(out, (item.flags & (kMenuItemCheckable | kMenuItemTwoText)) != 0);
        case 4:
            return FnSetLogical(out, (item.flags & kMenuItemTwoText) != 0);
        case 5:
            MenuItemInfoText(&item, text, 81);
            return FnSetText(out, text);
        case 6:
            MenuItemInfoById(&item, text, sizeof text);
            return FnSetText(out, text);
        case 7:
            // The second text is the current one only when the item has two texts and textChoice
            // is set; otherwise the first is returned, cut to fit 81 bytes.
            StrCopyBounded(text, (item.flags & kMenuItemTwoText) && item.textChoice ? item.text2 : item.text1,
                           81);
            return FnSetText(out, text);
        case 8:
            return FnSetInt(out, item.command);
        case 9:
            return FnSetInt(out, item.itemId);
        default:
            return FnOutOfRange(call, 2);
    }
}

}  // namespace

void MenuFunctionsInstall(int on) {
    BuiltinInstall("MenuItemInfoByHandler", on ? BiMenuItemInfoFrame : nullptr);
    BuiltinInstall("MenuItemInfoByID", on ? BiMenuItemInfoFrame : nullptr);
}
