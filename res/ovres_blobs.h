#pragma once
struct OvresBlob {
    int kind;          // native resource type number
    long id;           // -1 for a named resource
    const char* name;  // empty for a numbered one
    const char* bytes;
    unsigned length;
};
extern const OvresBlob kOvresBlobs[];
extern const unsigned kOvresBlobCount;
