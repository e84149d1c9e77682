// The current text style, set by a style change of the default handler. Apart
// from the window layer's headers, whose point and rectangle names the map
// object headers share.
#include "commands/defhandler.h"
#include "geometry/mapobject.h"

void CurrentFontSet(const FontStyle& font) {
    CurrentStyles.font = font;
}
