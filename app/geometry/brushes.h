#pragma once
// The brush fill patterns that the style pickers offer.
int BrushPatternCount();
