// What the style pickers and samples of the dialogs ask of the map's symbols:
// drawing one into a rectangle, the size of the vector and bitmap sets and
// whether they changed, and the bitmap symbols' list and names.
#include "mapwin/symbolsvc.h"

#include "dialogs/hooks.h"
#include "frame/winstmts.h"
#include "geometry/styles.h"
#include "mapwin/bmpsymbol.h"
#include "mapwin/symbol.h"
#include "mapwin/symbolfile.h"

namespace {

std::int32_t SymbolSetSize(int kind) {
    if (kind == kSymbolVector) return StyleFileFlag();
    if (kind == kSymbolBitmap) return SymbolBitmapCount();
    return 0;
}

Flag16 SymbolSetChangedTake(int kind) {
    if (kind == kSymbolBitmap) return SymbolBitmapsChangedTake();
    if (kind == kSymbolVector && GetStylePickerWord()) {
        // Reload Symbols asked for the vector grid to be made again.
        SetStylePickerWord(0);
        return 1;
    }
    return 0;
}

void SymbolBitmapsListAgain() {
    SymbolBitmapsReload(nullptr);
}

void SymbolBitmapNameOrShape(SymbolStyle* symbol, int toName) {
    if (!symbol || symbol->kind != kSymbolBitmap) return;
    if (toName)
        SymbolBitmapNameOfShape(symbol);
    else
        SymbolBitmapShapeOfName(symbol);
}

}  // namespace

void MapWinSymbolServicesInstall(int on) {
    DialogsHooks h = DialogsGetHooks();
    h.symbolDrawInRect = on ? DrawSymbolInRect : nullptr;
    h.symbolSetCount = on ? SymbolSetSize : nullptr;
    h.symbolSetChanged = on ? SymbolSetChangedTake : nullptr;
    h.symbolBitmapsReload = on ? SymbolBitmapsListAgain : nullptr;
    h.symbolBitmapName = on ? SymbolBitmapNameOrShape : nullptr;
    DialogsSetHooks(&h);
}
