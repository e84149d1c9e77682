#pragma once
// Automation's data object of a window (DataObject of the application
// object): the formats the window offers and their bytes, rendered when asked.
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/autoobject.h"

struct MapDataObject;

class AutoDataObject : public AutoObject {
  public:
    explicit AutoDataObject(MapDataObject* data);
    ~AutoDataObject() override;
    const AutoInterface& Interface() const override;
    int Member(int member, AutoArgs& args, AutoVariant* result) override;

  private:
    MapDataObject* data_;
};

// The data object of a window by its id; null when there is no such window.
AutoDataObject* AutoDataObjectOfWindow(std::int32_t windowId);
// Bytes as base64 text (the bus carries the data as text).
std::string AutoBase64(const std::vector<unsigned char>& bytes);
