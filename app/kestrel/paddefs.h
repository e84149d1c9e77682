#pragma once
// What the frame's pad layer is handed to build or change a button pad: the
// settings of Create ButtonPad and Alter ButtonPad (frame/padstmts.h) and the
// buttons they add, and the tool button a loaded program with a tool handler
// gets on the standard pad (KestrelHooks::padAlter).
#include <cstdint>
#include <string>
#include <vector>

struct AppRec;

enum ButtonKind : std::int16_t {
    kButtonPush = 1,
    kButtonToggle = 2,
    kButtonTool = 4,
    kButtonSeparator = 8,
};

struct ButtonDef {
    std::int16_t command = -1;
    std::int32_t icon = 34;
    std::int16_t id = -1;
    std::int16_t kind = kButtonPush;
    std::int16_t enabled = 1;
    std::int16_t checked = 0;
    char help[128] = {};
    AppRec* owner = nullptr;
    std::int16_t tool = -1;
    std::int32_t word1 = 0;
    std::int32_t cursor = 0;
    void* cursorModule = nullptr;
    std::int16_t drawMode = 34;
    std::int16_t modifierKeys = 0;
    std::int32_t word2 = 0;
};

// Change flags of PadSettings.
enum : std::uint32_t {
    kPadChangeShow = 0x1,
    kPadChangeWidth = 0x4,
    kPadChangePosition = 0x8,
    kPadChangeDestroy = 0x10,
    kPadChangeTitle = 0x20,
    kPadChangeAdd = 0x40,
    kPadChangeRemove = 0x80,
    kPadChangeFixed = 0x100,
};

struct PadSettings {
    std::int16_t show = 0;  // 1 shown, 0 hidden
    std::int16_t removeById = 0;
    std::int16_t end = 0;
    std::int16_t fixed = 0;  // 1 docked, 0 floating
    double x = 0, y = 0;     // inches
    std::int16_t hasPosition = 0;
    std::int16_t width = 0;  // in buttons
    std::vector<std::int32_t> removeKeys;
    std::vector<ButtonDef> add;
    std::string title;
    std::int32_t dockRow = -1, dockCol = -1;
    std::uint32_t changes = 0;
};
