#pragma once
// Rectangle operations. A null rectangle is reported (6000x) and the call
// does nothing further.
#include "pwlwin/src/pwl.h"

PwlFlag pwl_rect_is_empty(const PwlRect* r);                                   // 179
void pwl_rect_offset(PwlRect* r, int dh, int dv);                              // 181
PwlFlag pwl_rect_contains(const PwlRect* r, PwlPoint p);                       // 182
PwlFlag pwl_rect_intersect(PwlRect* out, const PwlRect* a, const PwlRect* b);  // 183
void pwl_rect_set(PwlRect* r, int left, int top, int right, int bottom);       // 184
void pwl_rect_clear(PwlRect* r);                                               // 185
