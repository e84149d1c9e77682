#pragma once
// Table metadata: a tree of text values addressed by key paths such as
// "\IsReadOnly" or "\DDMap\HierarchyManager", kept in the metadata section of
// a table definition file.
#include "core/types.h"

constexpr int kMetaPathLimit = 240;  // key paths are shorter than this
constexpr int kMetaPartLimit = 239;  // characters in one stored value part
constexpr int kMetaTraverseDepth = 9;

struct MetadataNode {
    MetadataNode* next;   // next sibling
    MetadataNode* child;  // first child
    char* name;           // one path segment, spelled as first created
    MemHandle nameHandle;
    MemHandle value;  // text, parts joined by line feeds; null when none
    int valueLength;  // stored characters, separators included
};
using TableMetadataTree = MetadataNode;

struct MetadataTraversal {
    int kind;  // 1 hierarchical, 2 flat
    char basePath[kMetaPathLimit + 1];
    std::int16_t depth;  // -1 when the traversal is over
    MetadataNode* stack[kMetaTraverseDepth + 2];
    MetadataNode* current;
    char currentPath[kMetaPathLimit * 2 + 16];  // key path of the current node
};

TableMetadataTree* MetadataNew();
void MetadataFree(MetadataNode* node);
Flag16 MetadataIsEmpty(const TableMetadataTree* tree);
MetadataNode* MetadataFindKey(TableMetadataTree* tree, const char* path);
Flag16 MetadataSet(TableMetadataTree* tree, const char* path, const char* value);
Flag16 MetadataSetValue(TableMetadataTree* tree, const char* path, const char* value);
Flag16 MetadataAppendValue(TableMetadataTree* tree, const char* path, const char* part);
int MetadataGet(TableMetadataTree* tree, const char* path, char* out, int size);
int MetadataValueSize(TableMetadataTree* tree, const char* path);
int MetadataNodeValue(const MetadataNode* node, char* out, int size);
MetadataNode* MetadataDetachKey(TableMetadataTree* tree, const char* path);
Flag16 MetadataFirstChild(TableMetadataTree* tree, const char* path, MetadataNode** child);
int MetadataChildNext(MetadataNode** cursor, char* nameOut, int nameSize, char* valueOut, int valueSize);
Flag16 MetadataIsReadOnly(TableMetadataTree* tree);
Flag16 MetadataIsSeamless(TableMetadataTree* tree);
Flag16 MetadataIsDrilldown(TableMetadataTree* tree);
Flag16 MetadataSuspendWrite(TableMetadataTree* tree);
Flag16 MetadataResumeWrite(TableMetadataTree* tree);

// Section text. The reader is positioned after the "begin_metadata" line.
Flag16 MetadataParseSection(TableMetadataTree* tree, FileHandle file);
Flag16 WriteMetadataBlock(TableMetadataTree* tree, FileHandle file);
Flag16 WriteMetadataSection(const MetadataNode* node, FileHandle file, const char* parentPath);

// Traversals over a tree (the table-level starts find the table's tree first).
Flag16 MetadataTreeTraverseStart(TableMetadataTree* tree, const char* path, MetadataTraversal* traversal);
Flag16 MetadataTreeTraverseStartFlat(TableMetadataTree* tree, const char* path, MetadataTraversal* traversal);
Flag16 MetadataTraverseAdvance(MetadataTraversal* traversal);
Flag16 MetadataEnumKey(const MetadataTraversal* traversal, int size, char* out);
int MetadataEnumValueSize(const MetadataTraversal* traversal);
int MetadataEnumValue(const MetadataTraversal* traversal, int size, char* out);

// Table level: a table answers the tree of its first base table while it is
// live; setters save the table's definition file.
struct TableRec;
TableMetadataTree* TableMetadata(TableRec* table, int report);
Flag16 TableMetadataGet(TableRec* table, const char* path, int size, char* out);
int TableMetadataValueSize(TableRec* table, const char* path);
Flag16 TableMetadataWritable(TableRec* table);
Flag16 TableMetadataSetAndSave(TableRec* table, const char* path, const char* value);
Flag16 MetadataClearValue(TableRec* table, const char* path, int* hadValue);
Flag16 MetadataStmtDropKey(TableRec* table, const char* path);
Flag16 MetadataTraverseStart(TableRec* table, const char* path, MetadataTraversal* traversal);
Flag16 MetadataTraverseStartFlat(TableRec* table, const char* path, MetadataTraversal* traversal);

// Line sources and sinks, so that the section can be read and written without
// a file (the definition writer builds its text in memory too).
struct MetadataLineIO {
    // Reads the next line into buffer (without its line end); false at the end.
    bool (*readLine)(void* ctx, char* buffer, int size);
    // Writes text followed by a line end; false on failure.
    bool (*writeLine)(void* ctx, const char* text);
    void* ctx;
};
Flag16 MetadataParseSectionIO(TableMetadataTree* tree, const MetadataLineIO& io);
Flag16 WriteMetadataBlockIO(TableMetadataTree* tree, const MetadataLineIO& io);
