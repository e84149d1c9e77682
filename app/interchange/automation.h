#pragma once
// The application object of the automation server, its lifetime, the
// program's ending when no client holds anything, and the calls back to the
// client's own object. The bus service (autobus.h) carries them.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "interchange/autoobject.h"

class AutoKSApplications;
class AutoMapGen;

class AutoApplication : public AutoObject {
  public:
    AutoApplication();
    ~AutoApplication() override;
    std::int32_t Release() override;
    const AutoInterface& Interface() const override;
    int Invoke(int member, AutoArgs& args, AutoVariant* result, AutoException* exception) override;
    int Member(int member, AutoArgs& args, AutoVariant* result) override;

    // Do and Eval as the members run them (each copies its text first).
    void Do(const std::string& command);
    // A window's workspace text from a document (not a trusted client's
    // statements): read whole first, then run as window text only.
    void DoWindowText(const std::string& text);
    // Gives 1 and the text, or 0 (errors taken over).
    Flag16 Eval(const std::string& expression, std::string* result);

    AutoKSApplications* applications = nullptr;
    AutoMapGen* mapGen = nullptr;
};

extern const AutoInterface kIOrvane;

// Builds the application object with one reference; null on failure (the
// interface description cannot be loaded, or memory runs out).
AutoApplication* AutoServerCreate();
void AutoServerDestroy(AutoApplication* object);
AutoApplication* AutoServerObject();
// The application object with a new reference, as a property's value (empty
// when there is none): what every object's Application property gives.
AutoVariant AutoServerObjectValue();
// The reference count while the object exists and was handed out, else 0.
std::int32_t AutoServerRefCount();

// Ends the serving loop when the created and destroyed counts are equal and
// the frame is hidden.
void AutomationQuitIfIdle();
bool AutomationQuitRequested();
void AutomationClearQuit();

// The interface description (the introspection document installed beside the
// program); 1 when it was read.
Flag16 RegisterTypeLibrary();
const std::string& AutomationTypeLibrary();

// ---- client callbacks ---------------------------------------------------------
// The client's object: its bus name and path (empty path: callbacks off).
void SetAutomationCallback(const char* busName, const char* path);
// Whether the client answers the two methods (its object's description was read).
void AutomationCallbackAnswers(bool statusText, bool windowChanged);
void AutomationSetStatusText(const char* text);
void AutomationNotifyWindow(std::int32_t window);
// The heartbeat: delivers the pending text and the changed windows.
void AutomationFlushCallbacks();
// Calls a method of the client's object by name with one text; 1 when sent.
Flag16 AutomationCallText(const char* method, const char* text);

// How callbacks leave the process (the bus service installs it; empty: dropped).
struct AutoCallbackSink {
    Flag16 (*callText)(const char* busName, const char* path, const char* method, const char* text);
    Flag16 (*callInt)(const char* busName, const char* path, const char* method, std::int32_t value);
    // Asks for the client object's description; the answer comes to AutomationCallbackAnswers.
    void (*lookUp)(const char* busName, const char* path);
};
void AutomationSetCallbackSink(const AutoCallbackSink* sink);

// The bus name of the client whose call runs now (empty outside a call).
const char* AutoCurrentCaller();
void AutoSetCurrentCaller(const char* name);

#if ORV_TEST_HOOKS
// Clears the callback state (tests).
void AutomationCallbacksReset();
#endif
