#pragma once
// Preference pages of the Options menu that work on a copy of their section
// and store it whole on OK: the system settings (section 0), the start-up settings (sections 0, 1 and
// 14), the map window defaults (section 4), the address number order (section 6) and the
// defaults of the windows' copy, print and export options (section 13).
#include <cstdint>

#include "core/types.h"

// 1 when closed with OK (the section stored).
Flag16 SystemPrefsDialog();
Flag16 StartupPrefsDialog();
Flag16 MapWindowPrefsDialog();
Flag16 AddressPrefsDialog();
Flag16 WindowDefaultsPrefsDialog();
