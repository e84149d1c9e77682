#pragma once
// The running Kestrel applications and their global variables as automation
// objects. The objects are cached per application, and detached (answering
// null, 0 or nothing) once the application has ended.
#include <cstdint>
#include <utility>
#include <vector>

#include "interchange/autoobject.h"

class AutoApplication;
class AutoKSGlobals;

class AutoKSApplications : public AutoObject {
  public:
    explicit AutoKSApplications(AutoApplication* owner);
    std::int32_t AddRef() override;
    std::int32_t Release() override;
    const AutoInterface& Interface() const override;
    int Member(int member, AutoArgs& args, AutoVariant* result) override;

  private:
    AutoApplication* owner_;
};

class AutoKestrelApplication : public AutoObject {
  public:
    explicit AutoKestrelApplication(void* app);
    ~AutoKestrelApplication() override;
    const AutoInterface& Interface() const override;
    int Member(int member, AutoArgs& args, AutoVariant* result) override;
    void* app = nullptr;  // null once detached
    AutoKSGlobals* globals = nullptr;
};

class AutoKSGlobals : public AutoObject {
  public:
    explicit AutoKSGlobals(AutoKestrelApplication* owner);
    std::int32_t AddRef() override;
    std::int32_t Release() override;
    const AutoInterface& Interface() const override;
    int Member(int member, AutoArgs& args, AutoVariant* result) override;
    AutoKestrelApplication* owner;
};

class AutoKSGlobal : public AutoObject {
  public:
    AutoKSGlobal(void* app, int index, int type, const char* name);
    ~AutoKSGlobal() override;
    const AutoInterface& Interface() const override;
    int Member(int member, AutoArgs& args, AutoVariant* result) override;
    void* app;
    std::int16_t index;
    std::uint8_t type;
    char name[32];
};

// The application's automation object with a reference for the caller (made
// when it has none); null for a null application.
AutoKestrelApplication* AppAutomationObject(void* app);
// The global object of index (made when needed, named `name` or its declared name).
AutoKSGlobal* AppGlobalObject(void* app, int index, const char* name);
// The run time calls this when an application ends: its objects are detached.
void AppFreeAutomationObjects(void* app);
// The text of a global's type byte ("String", "Float", ... "unknown").
const char* AutoGlobalTypeText(int type);
