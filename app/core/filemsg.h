#pragma once
// Message numbers of the file services that have no number of their own elsewhere.
#include "core/types.h"

enum : MessageId {
    kMsgFileWriteBack = 19701,    // changes could not be written; kept for a later try
    kMsgFileTooLarge = 19702,     // larger than the layer's 32-bit positions
    kMsgPathTooLong = 19703,      // a path beyond 259 characters
    kMsgFileChangesLost = 19704,  // a released file's unwritten changes
    kMsgSettingsDamaged = 19705,  // the settings file could not be read
    kMsgTempNamesExhausted = 19706,
    kMsgCompoundDamaged = 19708,  // a structured-storage file that cannot be read
};
