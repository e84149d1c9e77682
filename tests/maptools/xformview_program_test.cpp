// A longitude/latitude table in a longitude/latitude window with the identity
// as its clause affine (square degree pixels) is drawn by the shipped program
// exactly as in a window whose affine differs from the identity by less than
// the coordinates can hold: the pictures are the same pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kFill{255, 204, 102};

// Jittered stars in a 12 x 8 grid over 0.3..10.3 E, 45.2..51.2 N.
std::string Regions() {
    std::string s = "Dim o As Object\n";
    int k = 0;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 12; ++col, ++k) {
            const double cx = 0.3 + col * 0.83 + 0.41, cy = 45.2 + row * 0.75 + 0.37;
            s += "Create Region Into Variable o 1 13";
            for (int i = 0; i <= 12; ++i) {
                const double a = 2 * M_PI * (i % 12) / 12;
                const double r = (i % 2 ? 0.18 : 0.36) * (1 + 0.07 * ((k * 7 + i * 3) % 5));
                s += " (" + std::to_string(cx + r * std::cos(a)) + ", " +
                     std::to_string(cy + r * std::sin(a)) + ")";
            }
            s += " Pen (1, 2, 0) Brush (2, 16764006, 16777215)\nInsert Into Stars (Obj) Values (o)\n";
        }
    return s;
}

std::string Export(const std::string& affine, const std::string& file) {
    return "Set Map CoordSys Earth Projection 1, 104 Affine Units \"degree\", " + affine +
           "\nSet Map Center (5.3, 48.2) Zoom 1100 Units \"km\"\n"
           "Save Window FrontWindow() As \"" +
           file + "\" Type \"PNG\" Width 8 Units \"in\" Height 5 Units \"in\" Resolution 96\n";
}

}  // namespace

TEST(LonLatAffineViewInProgram, IdentityAffineDrawsAsANearIdentityOne) {
    const std::string body =
        "Set CoordSys Earth Projection 1, 104\n"
        "Create Table Stars (ID Integer) File \"stars.tab\"\n"
        "Create Map For Stars CoordSys Earth Projection 1, 104\n" +
        Regions() +
        "Commit Table Stars\n"
        "Map From Stars\n"
        "Set Window FrontWindow() Width 8 Height 5 Units \"in\"\n" +
        Export("1, 0, 0, 0, 1, 0", "identity.png") +
        Export("1, 0, 0.0000000000000000001, 0, 1, 0", "near.png");
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult run = RunStatements(std::string(kWorkspaceHeader) + body, o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    Image identity, near;
    ASSERT_TRUE(identity.LoadPng(o.workDir + "/identity.png")) << run.Describe();
    ASSERT_TRUE(near.LoadPng(o.workDir + "/near.png")) << run.Describe();
    ASSERT_EQ(identity.width, 768);
    ASSERT_EQ(identity.height, 480);
    // The stars are drawn, filled and outlined.
    EXPECT_GT(CountColour(identity, kFill), 768 * 480 / 10);
    EXPECT_GT(CountColour(identity, Rgb{0, 0, 0}), 2000);
    EXPECT_EQ(CountDiffering(identity, near), 0);
}
