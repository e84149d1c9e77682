// The WFS filter's copy before the filter's own code exists: no filter can
// be made yet, so there is none to copy.
#include "gmlbridge/gmlbridge.h"

WFSFilter* WFSFilter::Create(const WFSFilter*) {
    return nullptr;
}
