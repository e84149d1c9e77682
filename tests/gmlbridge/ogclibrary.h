#pragma once
// The built GML library loaded by name and started as the program starts it,
// with the clients' exported functions looked up, and the drained errors of
// its list: what the live WMS and WFS client tests share.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "gmlbridge/gmlbridge.h"
#include "tests/gmlbridge/gmltest.h"

struct OgcLibrary {
    void* raster = nullptr;
    void* module = nullptr;
    GmlUtilTermFn term = nullptr;
    GmlWmsCreateFn create = nullptr;
    GmlWmsDestroyFn destroy = nullptr;
    GmlRetrieveErrorsFn retrieve = nullptr;
    GmlSetRequestWaitFn setWait = nullptr;
    GmlWfsCreateFn wfsCreate = nullptr;
    GmlWfsDestroyFn wfsDestroy = nullptr;
    GmlRetrieveErrorsFn wfsRetrieve = nullptr;
    GmlFilterCreateFn filterCreate = nullptr;
    GmlFilterDestroyFn filterDestroy = nullptr;
    GmlGetFeatureXmlDestroyFn wfsDestroyDocument = nullptr;
    bool Load() {
        // The raster engine the program has loaded: the client's is found beside it. The
        // program keeps it loaded to its end (its one engine lives as long), and so does this.
        raster = dlopen(GmlLibraryPath("libOVRASTER.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        module = dlopen(GmlLibraryPath(kGmlBridgeLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) return false;
        auto init = reinterpret_cast<GmlInitUtilitiesFn>(dlsym(module, kGmlInitUtilitiesName));
        term = reinterpret_cast<GmlUtilTermFn>(dlsym(module, kGmlUtilTermName));
        create = reinterpret_cast<GmlWmsCreateFn>(dlsym(module, kGmlBoundNames[2]));
        destroy = reinterpret_cast<GmlWmsDestroyFn>(dlsym(module, kGmlBoundNames[3]));
        retrieve = reinterpret_cast<GmlRetrieveErrorsFn>(dlsym(module, kGmlBoundNames[4]));
        wfsCreate = reinterpret_cast<GmlWfsCreateFn>(dlsym(module, kGmlBoundNames[5]));
        wfsDestroy = reinterpret_cast<GmlWfsDestroyFn>(dlsym(module, kGmlBoundNames[6]));
        wfsRetrieve = reinterpret_cast<GmlRetrieveErrorsFn>(dlsym(module, kGmlBoundNames[7]));
        filterCreate = reinterpret_cast<GmlFilterCreateFn>(dlsym(module, kGmlBoundNames[9]));
        filterDestroy = reinterpret_cast<GmlFilterDestroyFn>(dlsym(module, kGmlBoundNames[10]));
        wfsDestroyDocument = reinterpret_cast<GmlGetFeatureXmlDestroyFn>(dlsym(module, kGmlBoundNames[8]));
        setWait = reinterpret_cast<GmlSetRequestWaitFn>(dlsym(module, kGmlSetRequestWaitName));
        return init && term && create && destroy && retrieve && wfsCreate && wfsDestroy && wfsRetrieve &&
               filterCreate && filterDestroy && wfsDestroyDocument && init(kGmlBridgeLibrary, false, nullptr);
    }
    void Unload() {
        if (term) term();
        if (module) dlclose(module);
        if (raster) dlclose(raster);
        *this = OgcLibrary{};
    }
};

struct DrainedError {
    int code;
    std::string insert0, insert1;
};
inline std::vector<DrainedError>& OgcDrained() {
    static std::vector<DrainedError> drained;
    return drained;
}
inline void OgcDrain(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                     unsigned& length1) {
    OgcDrained().push_back({code, std::string(insert0, length0), std::string(insert1, length1)});
}
inline bool OgcHasCode(const std::vector<DrainedError>& errors, int code) {
    for (const DrainedError& e : errors)
        if (e.code == code) return true;
    return false;
}
