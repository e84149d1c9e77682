#pragma once
// Compound (structured-storage) files as the containers keep them: a tree of
// storages, each with its class id, named streams and sub-storages, read and
// written whole through libgsf. A file is written beside its old self and
// renamed over it, so a failed save leaves what was there.
#include <map>
#include <string>

struct EmbedStorage {
    std::string classId;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", or empty
    std::map<std::string, std::string> streams;
    std::map<std::string, EmbedStorage> storages;
};

// 1 when the file was read whole; 0 with the reason in `why`.
int EmbedStorageLoad(const std::string& path, EmbedStorage* out, std::string* why);
int EmbedStorageSave(const std::string& path, const EmbedStorage& in, std::string* why);

// Class ids between their text and the 16 bytes a storage entry holds.
bool EmbedClassIdToBytes(const std::string& text, unsigned char bytes[16]);
std::string EmbedClassIdFromBytes(const unsigned char bytes[16]);
