#pragma once
// What the layout and the drawing of built-in graphs share: the tiny span
// and window pixels turned into plot units through the graph's transform.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "docwins/graph.h"

constexpr double kGraphTiny = 0.00001;

inline bool GraphTiny(double v) {
    return std::fabs(v) < kGraphTiny;
}

inline std::int32_t GraphPlotX(const GraphRec* g, double pixels) {
    return XformViewDistXToData(static_cast<std::int16_t>(std::clamp(pixels, 0.0, 32000.0)), &g->xform);
}

inline std::int32_t GraphPlotY(const GraphRec* g, double pixels) {
    return XformViewDistYToData(static_cast<std::int16_t>(std::clamp(pixels, 0.0, 32000.0)), &g->xform);
}
