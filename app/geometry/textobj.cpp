#include "kestrel/textobj.h"

void TextObjScaleForCoordSys(IntRect* rect, std::int16_t angle, const CoordSysRec* coordSys) {
    (void)angle;
    (void)coordSys;
    RectNormalize(rect);
}
