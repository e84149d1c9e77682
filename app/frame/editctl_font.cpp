// The program's fonts turned into the logical fonts its edit controls take.
#include "frame/editctl_font.h"

#include "draw/text.h"
#include "platform/native/native_draw.h"

// Asks the font code for the font as this window would draw it, carries the result field by field
// into the window layer's record and hands that to EditCtlSetLogFont.
void CtlApplyFont(PwlWindow* window, ProgEditCtl* control, const FontStyle* font) {
    if (!control || !font) return;
    DrawLogFont dl{};
    FontRecToLogFont(window, font, 0, &dl);
    PwlNativeLogFont lf{};
    lf.height = dl.height;
    lf.width = dl.width;
    lf.escapement = dl.escapement;
    lf.orientation = dl.orientation;
    lf.weight = dl.weight;
    lf.italic = dl.italic;
    lf.underline = dl.underline;
    lf.strike_out = dl.strikeOut;
    lf.charset = dl.charset;
    lf.out_precision = dl.outPrecision;
    lf.clip_precision = dl.clipPrecision;
    lf.quality = dl.quality;
    lf.pitch_family = dl.pitchFamily;
    // At most 31 characters are copied; lf starts zeroed, so a shorter name stays terminated.
    for (int i = 0; i < 31 && dl.face[i]; ++i) lf.face[i] = dl.face[i];
    EditCtlSetLogFont(control, &lf);
}
