#pragma once
// The wards table the redistricting tests regroup.
#include <string>

// 30 squares in a grid of 6 by 5, in wards A, B and C by turn (the ward
// column first, where New Redistricting finds its district column), with a
// population and an area that differ per square.
inline std::string WardsStatements(const std::string& wardType = "Char(8)", bool withMap = true) {
    std::string s =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Create Table Wards (Ward " +
        wardType +
        ", Name Char(8), Pop Integer, Area Float) File \"wards.tab\"\n"
        "Create Map For Wards CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Dim o As Object\n";
    const bool text = wardType.rfind("Char", 0) == 0;
    for (int i = 0; i < 30; ++i) {
        const int x = 5 + (i % 6) * 15, y = 5 + (i / 6) * 15;
        s += "Create Region Into Variable o 1 4 (" + std::to_string(x) + ", " + std::to_string(y) + ") (" +
             std::to_string(x + 12) + ", " + std::to_string(y) + ") (" + std::to_string(x + 12) + ", " +
             std::to_string(y + 12) + ") (" + std::to_string(x) + ", " + std::to_string(y + 12) +
             ") Brush (2, 12632256, 16777215)\n";
        const std::string ward =
            text ? std::string("\"") + static_cast<char>('A' + i % 3) + "\"" : std::to_string(1 + i % 3);
        s += "Insert Into Wards (Name, Ward, Pop, Area, Obj) Values (\"w" + std::to_string(i) + "\", " +
             ward + ", " + std::to_string(i * 7 + 3) + ", " + std::to_string(1.25 + i * 0.5) + ", o)\n";
    }
    return s + "Commit Table Wards\n" + (withMap ? "Map From Wards\n" : "");
}
