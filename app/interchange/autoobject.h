#pragma once
// The automation object model behind the session-bus service: reference-
// counted objects with a member table each (the type library's entries),
// the live-object counters, the error hand-over from the error queue, the
// text conversions and the generic enumerator of every collection.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

class AutoObject;

// One argument or result of a member (the VARIANT of a call). An object
// result carries one reference for whoever receives it; a null object is an
// object kind with no pointer.
struct AutoVariant {
    enum Kind : std::uint8_t { kEmpty, kText, kInt32, kInt16, kDouble, kBool, kObject, kPoint };
    Kind kind = kEmpty;
    std::string text;
    std::int32_t n = 0;
    double d = 0;
    double d2 = 0;  // the second number of a point (two out-values)
    AutoObject* object = nullptr;

    static AutoVariant Text(std::string t);
    static AutoVariant Int32(std::int32_t v);
    static AutoVariant Int16(std::int16_t v);
    static AutoVariant Double(double v);
    static AutoVariant Bool(bool v);
    static AutoVariant Object(AutoObject* o);  // takes the reference over
    // 16-bit and 32-bit integers, as an index (VariantCopyInd and the type test).
    bool IsInteger() const { return kind == kInt32 || kind == kInt16; }
};
using AutoArgs = std::vector<AutoVariant>;

// Member kinds of the table.
enum : std::uint8_t { kAutoGet = 1, kAutoPut = 2, kAutoMethod = 3 };

// One entry of an interface: the name the bus uses, the dispatch id, the kind,
// the argument types and the result type (letters: s text, i 32-bit, n 16-bit,
// d double, b logical, o object, v any of them, p another program's object
// path; result 0 for none, P two doubles).
struct AutoMember {
    const char* name;
    std::int32_t dispid;
    std::uint8_t kind;
    const char* args;
    char result;
};

struct AutoInterface {
    const char* name;  // the interface's name on the bus, without the service prefix
    const AutoMember* members;
    int count;
};

// The members every collection has: Application, Parent, Count, Item, _NewEnum.
extern const AutoMember kAutoCollectionMembers[5];

// Results of a call, as the dispatch machinery gives them.
enum AutoStatus : int {
    kAutoOk = 0,
    kAutoMemberNotFound,
    kAutoTypeMismatch,
    kAutoBadParamCount,
    kAutoException,   // the member raised errors: code and text in AutoException
    kAutoUnexpected,  // the single-use object was already given out
    kAutoNoInterface,
};

struct AutoException {
    std::int32_t code = 0;
    std::string text;
};

class AutoObject {
  public:
    // A counted object adds one to the created counter now and one to the
    // destroyed counter in its destructor.
    explicit AutoObject(bool counted = true);
    virtual ~AutoObject();
    AutoObject(const AutoObject&) = delete;
    AutoObject& operator=(const AutoObject&) = delete;

    virtual std::int32_t AddRef();
    virtual std::int32_t Release();
    std::int32_t RefCount() const { return refs_; }

    virtual const AutoInterface& Interface() const = 0;
    // Checks the member index and the arguments (converting numbers among the
    // numeric kinds as dispatch does), then calls Member; objects whose members
    // hand queued errors over raise them here.
    virtual int Invoke(int member, AutoArgs& args, AutoVariant* result, AutoException* exception);
    // The member itself, arguments already checked.
    virtual int Member(int member, AutoArgs& args, AutoVariant* result) = 0;

  protected:
    // After the final Release has freed the object (AutomationQuitIfIdle for
    // the classes that call it).
    virtual bool QuitsWhenIdle() const { return true; }
    std::int32_t refs_ = 0;

  private:
    bool counted_;
};

// Told of every object that goes (the bus service unexports its path).
void AutoSetForgetHook(void (*forget)(AutoObject* object));

// Index of a member by name and kind in an interface; -1 when none.
int AutoFindMember(const AutoInterface& iface, const char* name, int kind);

// ---- process-wide state --------------------------------------------------------
std::int32_t AutoObjectsCreated();
std::int32_t AutoObjectsDestroyed();

// Last-error fields: the application object's and the map generator's.
struct AutoErrorFields {
    std::uint16_t code = 0;
    char message[2048] = {};
    bool raised = false;
};
AutoErrorFields* AutoAppErrors();
AutoErrorFields* AutoMapGenErrors();
// The error code clients see for a message: its number + 1000, held unsigned
// in 16 bits (messages go up to 65534), so the code and the bus error named
// after it are never negative.
std::uint16_t AutoErrorCodeOf(MessageId message);
// Takes over the queued errors into the fields (code of the first message,
// texts at most 2,048 characters, queue emptied), or clears the fields.
void AutoTakeOverErrors(AutoErrorFields* fields);

// Text of the program's character set as bus text (UTF-8), and back. The
// second keeps one shared buffer valid until its next call; null when it
// cannot be had.
std::string AnsiToBstr(const char* text);
const char* BstrToAnsi(const std::string& text);
#if ORV_TEST_HOOKS
std::size_t AutoConversionBufferSize();
#endif

// ---- generic enumerator ------------------------------------------------------
// The item function gives the object at a position with one reference, or null
// past the end.
using AutoItemFunction = AutoObject* (*)(AutoObject* context, std::int32_t position);

class AutoEnumVariant : public AutoObject {
  public:
    AutoEnumVariant(AutoObject* context, AutoItemFunction item, std::int32_t position = 0);
    ~AutoEnumVariant() override;
    const AutoInterface& Interface() const override;
    int Member(int member, AutoArgs& args, AutoVariant* result) override;
    // Up to count objects (each with one reference for the caller); kAutoOk
    // when all were fetched, 1 (S_FALSE) otherwise.
    int Next(std::int32_t count, std::vector<AutoObject*>* out);
    void Skip(std::int32_t n) { position_ += n; }
    void Reset() { position_ = 0; }
    AutoEnumVariant* Clone() const;

  private:
    AutoObject* context_;
    AutoItemFunction item_;
    std::int32_t position_;
};
// A new enumerator with one reference, or null when memory runs out.
AutoEnumVariant* AutoEnumVariantNew(AutoObject* context, AutoItemFunction item);

// ---- the application object's factory ----------------------------------------
// Single use: the first CreateInstance hands the application object out (its
// creation reference passes to the client); every later one gives kAutoUnexpected.
class AutoApplication;
int AutoClassFactoryCreateInstance(bool aggregate, AutoObject** out);
#if ORV_TEST_HOOKS
void AutoClassFactoryResetForTests();
#endif
bool AutoServerHandedOut();
