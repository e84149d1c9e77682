/*
 * Serves what a window can offer as data to automation clients, as text: the format names, a yes
 * or no for one format, and a format's bytes in base64. AutoDataObjectOfWindow finds the window,
 * creates its data object and passes it to the wrapper, which owns it from then on and releases it
 * in its destructor.
 */
#include "interchange/autodataobj.h"

#include <new>

#include "interchange/dataobject.h"
#include "mapwin/mapfnswin.h"

namespace {

// The case numbers in Member are the row positions here, so rows and cases must move together, and
// the count in kIDataObject with them.
const AutoMember kIDataObjectMembers[] = {
    {"EnumFormatEtc", 0x60020000, kAutoMethod, "", 's'},
    {"QueryGetData", 0x60020001, kAutoMethod, "s", 'b'},
    {"GetData", 0x60020002, kAutoMethod, "s", 's'},
};
const AutoInterface kIDataObject = {"IDataObject", kIDataObjectMembers, 3};

}  // namespace

AutoDataObject::AutoDataObject(MapDataObject* data) : data_(data) {}

AutoDataObject::~AutoDataObject() {
    MapDataObjectRelease(data_);
}

const AutoInterface& AutoDataObject::Interface() const {
    return kIDataObject;
}

int AutoDataObject::Member(int member, AutoArgs& args, AutoVariant* result) {
    switch (member) {
        case 0: {
            std::string names;
            for (int i = 0; const char* f = MapDataObjectFormat(data_, i); ++i) {
                if (i) names += '\n';
                names += f;
            }
            *result = AutoVariant::Text(names);
            return kAutoOk;
        }
        case 1:
            *result = AutoVariant::Bool(MapDataObjectQueryGetData(data_, args[0].text.c_str()) != 0);
            return kAutoOk;
        case 2: {
            std::vector<unsigned char> bytes;
            // A format that can't be fetched is an error status for the client, not an empty text.
            if (!MapDataObjectGetData(data_, args[0].text.c_str(), &bytes)) return kAutoTypeMismatch;
            *result = AutoVariant::Text(AutoBase64(bytes));
            return kAutoOk;
        }
    }
    return kAutoMemberNotFound;
}

AutoDataObject* AutoDataObjectOfWindow(std::int32_t windowId) {
    PwlWindow* window = MapFnsRegistered(windowId);
    MapDataObject* data = window ? MapDataObjectCreate(window) : nullptr;
    if (!data) return nullptr;
    auto* object = new (std::nothrow) AutoDataObject(data);
    // The wrapper never came to own the data here, so it has to be released by hand.
    if (!object) {
        MapDataObjectRelease(data);
        return nullptr;
    }
    // The caller receives this one reference.
    object->AddRef();
    return object;
}

std::string AutoBase64(const std::vector<unsigned char>& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        // Bytes past the end count as 0 and their digits become '='. The single byte 77 gives
        // digits 19 and 16, so "TQ==".
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}
