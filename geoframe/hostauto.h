#pragma once
// The server's one connection to the main program's automation application
// object: found through its class ids, the members it uses called by their
// dispatch ids, the code and text of the last error kept for the callers.
#include <cstdint>
#include <map>
#include <string>

class HostAutomation {
  public:
    HostAutomation();
    ~HostAutomation();

    int Connect();
    // Whether the last Connect gave up on a main program that did not answer in time.
    bool NoAnswer() const { return noAnswer_; }
    bool Attached() const { return !object_.empty(); }
    void ReleaseDispatch();

    void Do(const std::string& statement);
    // A map's stored workspace text: the main program runs it as window text only.
    void DoWindowText(const std::string& text);
    std::string Eval(const std::string& expression, bool show = true);
    std::string GetVersion();
    void SetVisible(bool visible);
    void RunMenuCommand(int command);
    // The path of the main program's data object of a window ("" on failure).
    std::string GetDataObject(std::uint32_t windowId);
    // The callback object: the path of an object of this program, or "" for none.
    void SetCallback(const std::string& callbackPath);
    static int IgnorableError(int code);
    void ShowLastError();

    int LastErrorCode() const { return lastCode_; }
    const std::string& LastErrorText() const { return lastText_; }

    // A data object's format, asked and taken (the bytes of global memory).
    bool DataObjectQuery(const std::string& dataObject, const std::string& format);
    bool DataObjectGet(const std::string& dataObject, const std::string& format, std::string* bytes);
    void DataObjectRelease(const std::string& dataObject);

  private:
    struct Member {
        std::string name;
        std::string iface;
        bool property = false;
    };
    enum Kind { kMethod, kGet, kPut };
    // Invokes a member by dispatch id; false when it raised. `keepMapped`
    // maps the code through IgnorableError.
    bool Invoke(std::int32_t dispid, Kind kind, const struct DbusValue* arg, std::string* result,
                bool keepMapped, bool show);
    bool Describe();
    std::string peer_;
    std::string object_;
    std::map<std::int32_t, Member> members_;
    int lastCode_ = 0;
    std::string lastText_;
    bool noAnswer_ = false;
};

extern HostAutomation theHost;

// Text between the server's 8-bit characters (Windows Latin 1) and the bus's UTF-8.
std::string GfToBus(const std::string& text);
std::string GfFromBus(const std::string& text);
