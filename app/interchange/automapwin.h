#pragma once
// The map window as automation reaches it: fills the map entries of the
// interchange hooks (and the front window, when nothing else answers it).
void InterchangeMapHooksInstall();
void InterchangeMapHooksRemove();
