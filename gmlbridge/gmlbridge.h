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
