#pragma once
// What the program knows of the GML library: the names it looks up after
// loading libgmlbridge.so from its own library folder, and the types of
// those entries. The program includes this header only (and links nothing of
// the library); the library's own code includes it too, so both sides share
// one declaration of each type.

// The library's file and the name it is known by to itself.
inline constexpr char kGmlBridgeLibrary[] = "libgmlbridge.so";

// The start and end of the library (the loader's attach and detach): the
// program calls InitUtilities right after loading the library and UtilTerm
// right before unloading it. A false start means the library must not be used.
using GmlSharingRetryFn = bool (*)(const char* path, int attempt);
using GmlInitUtilitiesFn = bool (*)(const char* moduleName, bool closeAtOnce, GmlSharingRetryFn retry);
using GmlUtilTermFn = void (*)();
inline constexpr char kGmlInitUtilitiesName[] = "InitUtilities";
inline constexpr char kGmlUtilTermName[] = "UtilTerm";

// Draining the library's error list: the report call-back takes all messages
// as one text; the retrieve call-back takes each error's code and its two
// insert texts, which are not terminated (their lengths say where they end).
using UtilErrorReportCallback = void (*)(const char* text);
using UtilErrorRetrieveCallback = void (*)(int& code, const char*& insert0, unsigned& length0,
                                           const char*& insert1, unsigned& length1);

// The library's exported names carry this mark; everything else stays inside.
#define GML_EXPORT __attribute__((visibility("default")))

// The eleven names the program binds after the start, all of them or the
// library is not used. The classes are the library's (declared where the
// library defines them); the program knows them only as these entries and
// the objects they make. Class members are looked up by their mangled names,
// which these declarations of the library's give:
//   OVKSGMLImport* CreateOVKSGMLImport(const char* path, int importType)   (C)
//   void DestroyOVKSGMLImport(OVKSGMLImport* import)                        (C)
//   static WMSClient* WMSClient::Create(const char* imageExtensions)
//   static void WMSClient::Destroy(WMSClient*& client)
//   static bool WMSClient::RetrieveErrors(UtilErrorRetrieveCallback callback)
//   static WFSClient* WFSClient::Create()
//   static void WFSClient::Destroy(WFSClient*& client)
//   static bool WFSClient::RetrieveErrors(UtilErrorRetrieveCallback callback)
//   static void WFSGetFeatureXml::Destroy(WFSGetFeatureXml*& document)
//   static WFSFilter* WFSFilter::Create(const WFSFilter* source)
//   static void WFSFilter::Destroy(WFSFilter*& filter)
class OVKSGMLImport;
class WMSClient;
class WFSClient;
class WFSGetFeatureXml;
class WFSFilter;
inline constexpr const char* kGmlBoundNames[11] = {
    "CreateOVKSGMLImport",
    "DestroyOVKSGMLImport",
    "_ZN9WMSClient6CreateEPKc",
    "_ZN9WMSClient7DestroyERPS_",
    "_ZN9WMSClient14RetrieveErrorsEPFvRiRPKcRjS3_S4_E",
    "_ZN9WFSClient6CreateEv",
    "_ZN9WFSClient7DestroyERPS_",
    "_ZN9WFSClient14RetrieveErrorsEPFvRiRPKcRjS3_S4_E",
    "_ZN16WFSGetFeatureXml7DestroyERPS_",
    "_ZN9WFSFilter6CreateEPKS_",
    "_ZN9WFSFilter7DestroyERPS_",
};
using GmlImportCreateFn = OVKSGMLImport* (*)(const char* path, int importType);
using GmlImportDestroyFn = void (*)(OVKSGMLImport* import);
using GmlWmsCreateFn = WMSClient* (*)(const char* imageExtensions);
using GmlWmsDestroyFn = void (*)(WMSClient*& client);
using GmlWfsCreateFn = WFSClient* (*)();
using GmlWfsDestroyFn = void (*)(WFSClient*& client);
using GmlRetrieveErrorsFn = bool (*)(UtilErrorRetrieveCallback callback);
using GmlGetFeatureXmlDestroyFn = void (*)(WFSGetFeatureXml*& document);
using GmlFilterCreateFn = WFSFilter* (*)(const WFSFilter* source);
using GmlFilterDestroyFn = void (*)(WFSFilter*& filter);
