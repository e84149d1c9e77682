#pragma once
// What the GML library's fuzz targets share: its heap, error list, texts
// (Lexibank from the program's library folder) and character sets, started
// once beside the program's runtime.
#include <string>

#include "core/platform.h"
#include "fuzz/fuzzsupport.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/heap.h"
#include "gmlbridge/base/utiltext.h"

inline void GmlFuzzStart() {
    FuzzStart();
    static cResourceDLL texts;
    texts.SetLibraryPath((std::string(ProgramLibraryFolder()) + "libLexibank.so").c_str());
    UtilSetTextSource(&texts);
    HeapManager::Create(0, nullptr);
    UtilErrorListCreate();
    UtilCharsetInit();
}
