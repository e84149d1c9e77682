#include "geometry/brushes.h"

// Patterns 1 (none) and 2 (solid), the six hatches and the bitmap patterns
// of the resource library, up to 71.
int BrushPatternCount() {
    return 71;
}
