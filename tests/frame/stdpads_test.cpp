// The standard pads of a started frame: the main, drawing and tools pads,
// docked at the top and shown, with the select and area-select tools, zoom,
// pan, info, label and ruler on the main pad and the drawing tools on the
// drawing pad, each button with a picture of the strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "draw/bitmap.h"
#include "frame/pads.h"
#include "frame_support.h"

namespace {

std::vector<int> Commands(const ButtonPadRec* p) {
    std::vector<int> out;
    for (const ButtonRec& b : p->buttons) out.push_back(b.command);
    return out;
}

TEST(StandardPads, TheFrameStartsWithItsPadsDockedAtTheTop) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    const ButtonImageSet* images = ButtonPadImages();
    struct Want {
        const char* name;
        int id;
        std::vector<int> commands;
    };
    const Want wants[] = {
        {"Main", 1, {1701, 1722, 1703, 1733, 1704, 1705, 1706, 1702, 1707, 1708, 1710}},
        {"Drawing", 2, {1711, 1712, 1713, 1714, 1715, 1716, 1717, 1718, 1709}},
        {"Tools", 3, {1737}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        ButtonPadRec* p = ButtonPadRecord(w.name, -1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->padId, w.id);
        EXPECT_EQ(ButtonPadRecord(nullptr, w.id), p);
        EXPECT_EQ(p->fixed, 1);
        EXPECT_EQ(p->shown, 1);
        EXPECT_EQ(p->dockRow, 0);
        std::vector<int> have = Commands(p);
        for (int c : w.commands) EXPECT_NE(std::find(have.begin(), have.end(), c), have.end()) << c;
        for (const ButtonRec& b : p->buttons) {
            EXPECT_GE(b.icon, 0);
            EXPECT_LT(b.icon, images->total) << "button " << b.command << " has no picture";
            EXPECT_NE(b.help[0], '\0');
            if (b.command >= 1701 && b.command <= 1737) {
                EXPECT_EQ(b.kind, kPadButtonTool) << b.command;
            }
        }
    }
    // Each pad has a place of its own in the bar.
    EXPECT_NE(ButtonPadRecord("Main", -1)->dockCol, ButtonPadRecord("Drawing", -1)->dockCol);
}

}  // namespace
