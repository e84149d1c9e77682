#pragma once
// The settings store that stands in for the registry: one text file of keys and
// values, read on demand and written atomically (new file, then rename).
//
// File: $ORVANE_REGISTRY, else $XDG_CONFIG_HOME/orvane/settings.reg, else
// ~/.config/orvane/settings.reg. Format, one entry a line:
//   [ROOT\Sub\Key]
//   "Name"=dword:0000002a        "Name"="text"        "Name"=hex:01,02
// Key paths and value names compare without regard to case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum RegValueType : int { kRegNone = 0, kRegText = 1, kRegBinary = 3, kRegDword = 4 };

struct RegValue {
    RegValueType type = kRegNone;
    std::string data;  // text without its zero, raw bytes, or the 4 bytes of a dword
};

// The path of the settings file in use.
std::string RegStorePath();
// 1 and the value when the key holds it.
int RegStoreGet(const std::string& key, const std::string& name, RegValue* out);
// 1 when the key exists.
int RegStoreKeyExists(const std::string& key);
// Changes are written to the file at once; 0 when the file could not be
// written or was damaged when read (a damaged file is never overwritten).
int RegStoreSet(const std::string& key, const std::string& name, const RegValue& value);
int RegStoreCreateKey(const std::string& key);
int RegStoreDeleteValue(const std::string& key, const std::string& name);
int RegStoreDeleteKey(const std::string& key);
// Whether the file was damaged at its last reading (line number, 0 if sound).
int RegStoreDamagedLine();
// Forget what was read; the next access reads the file again.
void RegStoreReset();
// Test hook: make the next n writes of the file fail.
void RegStoreFailNextWrites(int n);
// Called once per damaged reading, with the path and the line (set by the core).
void RegStoreSetDamageReporter(void (*report)(const char* path, int line));
