#pragma once
// A whole DXF drawing read into memory through the group reader: the layer
// and line type tables, the blocks and the entities, each entity as its
// group pairs in file order (with the vertices of a polyline and the
// attributes of an insert beside it). The import converts it into objects.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DxfReader;

// One group of an entity: its code, its number and its text (texts only).
struct DxfItem {
    std::int32_t code;
    double real;
    std::int64_t integer;
    std::string text;
};

struct DxfEntity {
    std::string type;       // upper case
    std::int32_t line = 0;  // the line (ASCII) or group (binary) where it starts
    std::vector<DxfItem> items;
    std::vector<DxfEntity> children;  // VERTEX of POLYLINE, ATTRIB of INSERT

    const DxfItem* Find(int code, int nth = 0) const;
    double Real(int code, double fallback = 0) const;
    std::int64_t Int(int code, std::int64_t fallback = 0) const;
    std::string Text(int code, const char* fallback = "") const;
    bool Has(int code) const { return Find(code) != nullptr; }
};

struct DxfBlock {
    std::string name;
    double baseX = 0, baseY = 0;
    std::int32_t flags = 0;
    std::vector<DxfEntity> entities;
};

struct DxfLayerInfo {
    std::string name;
    std::int32_t colour = 7;  // negative: the layer is off
    std::int32_t trueColour = -1;
    std::int32_t flags = 0;  // 1 frozen
    std::string lineType;
};

// A line type's pattern class: 0 solid, 1 dotted, 2 dashed, 3 dash-dot.
struct DxfDrawing {
    std::string version;   // $ACADVER
    std::string codePage;  // $DWGCODEPAGE
    bool utf8 = false;     // texts are UTF-8 (AC1021 and later)
    std::vector<DxfLayerInfo> layers;
    std::map<std::string, int> lineTypes;    // upper-case name -> pattern class
    std::map<std::string, DxfBlock> blocks;  // upper-case name
    std::vector<DxfEntity> entities;
    std::int32_t entityCount = 0;  // every entity read, in blocks too

    const DxfLayerInfo* Layer(const std::string& name) const;
};

// Reads the rest of the file from where the reader stands. False when the
// file is damaged or cut short (the reader's status and line say how and
// where; a file without its end of file marker counts as cut short).
bool DxfDrawingRead(DxfReader* reader, DxfDrawing* drawing);
// A text of the drawing in the program's character set: the drawing's code
// page or UTF-8, with \U+XXXX escapes and %% codes turned into characters.
std::string DxfDrawingText(const DxfDrawing& drawing, const std::string& raw);
