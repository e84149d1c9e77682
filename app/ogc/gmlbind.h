#pragma once
// The program's binding of the GML library (libgmlbridge.so): loaded by path
// from the program's library folder at the first WFS, WMS or GML use, started
// (InitUtilities), and used only through its eleven bound names and the
// objects they make. A library that lacks one of the names is ended and
// unloaded, and every operation here then fails quietly (its caller reports
// in its own words); the next use tries the whole binding again.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "gmlbridge/gmlbridge.h"

// 1 when the library is bound (binding it now when needed), else 0.
Flag16 LoadGmlBridge();
// Ends the library and unloads it (the end of the program).
void GmlBridgeRelease();
// The clients' time-outs, in seconds: connect, send and receive.
struct GmlTimeouts {
    std::int32_t connect, send, receive;
};
GmlTimeouts WfsTimeouts();
GmlTimeouts WmsTimeouts();

// The one WMS and WFS client of the run, made at the first request (with the
// time-outs handed to it); null when the library cannot be bound or the
// client not made (the next request tries again).
WMSClient* GetWmsClient();
WFSClient* GetWfsClient();
// The clients destroyed by the shut-down (the library is bound for it if it was not).
void WmsClientDestroy();
void WfsClientDestroy();
// Both, WMS first: the shut-down's step.
void GmlClientsRelease();

// Drains the library's error list: with report, each error is queued through
// ReportError; without, appended to the client's error text. True when the
// library had errors to give.
bool WmsCollectErrors(int report);
bool WfsCollectErrors(int report);
const char* WmsErrorText();
const char* WfsErrorText();
// The WFS library's errors of the run so far, drained, as one text (empty
// when it had none).
std::string WfsLibraryErrors();
// The program's message for an error code of the library.
MessageId GmlErrorMessageId(int report, int code, int wfs);
void WmsErrorCollectText(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                         unsigned& length1);
void WfsErrorCollectText(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                         unsigned& length1);
void WmsErrorReport(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                    unsigned& length1);
void WfsErrorReport(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                    unsigned& length1);

void WfsDestroyGetFeatureXml(WFSGetFeatureXml*& document);
WFSFilter* WfsFilterCopy(const WFSFilter* source);
void WfsFilterDestroy(WFSFilter*& filter);
// The one import object of the GML import: the address of the variable that
// holds it, or null when the library is not bound or the import not made.
OVKSGMLImport** GmlImportCreate(const char* path);
void GmlImportDestroy(OVKSGMLImport** import);
// The resolver of a host row's data references while the library calls Row;
// null when the library is not bound or lacks it.
GmlRowDataFn GmlRowDataEntry();
