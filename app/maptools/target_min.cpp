/*
 * Answers every request for an editing target with a zero reference and a reported error.
 */
#include "maptools/target_min.h"

#include "core/errors.h"
#include "res/msgids.h"

Flag16 ToolTargetObjRef(std::int32_t window, MapObject* object, std::int32_t* ref) {
    (void)window;
    (void)object;
    if (ref) *ref = 0;
    ReportError(kSevError, kMsgNotAvailable, "Editing target");
    return 0;
}
