#pragma once
// The property tree: a hierarchy of named text values addressed by paths of
// names between backslashes ("\Pen\Color"), with typed reads and writes
// through the text values. A tree is its root node, counted by references
// (Release frees it at 0); the nodes below are owned by their parents.
//
// Paths start with a backslash; runs of backslashes count as one, and names
// compare without regard to ASCII letter case (the first match in list
// order wins). "\" alone names the node itself; two or more backslashes and
// nothing else name no node, except for FindOrCreate (the node itself).
#include <cstdint>

#include "gmlbridge/base/heap.h"

class PropertyChildEnum;
class PropertyIterator;

class PropertyNode : public UtilHeapObject {
  public:
    PropertyNode();
    PropertyNode(const PropertyNode&) = delete;
    PropertyNode& operator=(const PropertyNode&) = delete;

    // The operations in the order of their slots.
    virtual void Release();
    // Deletes the node's chain of following siblings and its subtree too.
    virtual ~PropertyNode();
    virtual bool IsEmpty() const;
    virtual PropertyNode* GetNode(const char* path);
    virtual PropertyNode* FindNode(const char* path);
    virtual std::uint32_t GetValueLengthAt(const char* path);
    virtual std::uint32_t GetValueLength() const;
    virtual bool GetULong(std::uint32_t& value) const;
    virtual bool GetUInt(std::uint32_t& value) const;
    virtual bool GetBool(bool& value) const;
    virtual bool GetShort(std::int16_t& value) const;
    virtual bool GetInt(std::int32_t& value) const;
    virtual bool GetLong(std::int32_t& value) const;
    virtual bool GetDouble(double& value) const;
    virtual bool GetTextBuffer(char* buffer, std::uint32_t size) const;
    virtual bool GetTextString(UtilString& out) const;
    virtual const char* GetText() const;
    virtual bool GetULongAt(const char* path, std::uint32_t& value);
    virtual bool GetUIntAt(const char* path, std::uint32_t& value);
    virtual bool GetBoolAt(const char* path, bool& value);
    virtual bool GetShortAt(const char* path, std::int16_t& value);
    virtual bool GetIntAt(const char* path, std::int32_t& value);
    virtual bool GetLongAt(const char* path, std::int32_t& value);
    virtual bool GetDoubleAt(const char* path, double& value);
    virtual bool GetTextBufferAt(const char* path, char* buffer, std::uint32_t size);
    virtual bool GetTextStringAt(const char* path, UtilString& out);
    virtual const char* GetTextAt(const char* path);
    virtual bool SetULong(const std::uint32_t& value);
    virtual bool SetUInt(const std::uint32_t& value);
    virtual bool SetBool(bool value);
    virtual bool SetShort(std::int16_t value);
    virtual bool SetInt(std::int32_t value);
    virtual bool SetLong(std::int32_t value);
    // The general form ("%.*g", no grouping): 15 significant digits with
    // fullPrecision, else the automatic precision.
    virtual bool SetDouble(double value, bool fullPrecision);
    virtual bool SetText(const char* text);
    virtual bool SetULongAt(const char* path, const std::uint32_t& value);
    virtual bool SetUIntAt(const char* path, const std::uint32_t& value);
    virtual bool SetBoolAt(const char* path, bool value);
    virtual bool SetShortAt(const char* path, std::int16_t value);
    virtual bool SetIntAt(const char* path, std::int32_t value);
    virtual bool SetLongAt(const char* path, std::int32_t value);
    virtual bool SetDoubleAt(const char* path, double value, bool fullPrecision);
    virtual bool SetTextAt(const char* path, const char* text);
    virtual bool AppendTextAt(const char* path, const char* text);
    virtual bool AppendText(const char* text);
    virtual const char* GetName() const;
    virtual bool SetName(const char* text);
    // Puts every non-empty value of the other tree here, under the prefix.
    virtual bool MergeTree(const char* prefix, PropertyNode* other);
    virtual bool PutULongAt(const char* path, const std::uint32_t& value);
    virtual bool PutUIntAt(const char* path, const std::uint32_t& value);
    virtual bool PutBoolAt(const char* path, bool value);
    virtual bool PutShortAt(const char* path, std::int16_t value);
    virtual bool PutIntAt(const char* path, std::int32_t value);
    virtual bool PutLongAt(const char* path, std::int32_t value);
    virtual bool PutDoubleAt(const char* path, double value, bool fullPrecision);
    virtual bool PutTextAt(const char* path, const char* text);
    virtual PropertyNode* FindOrCreate(const char* path);
    virtual PropertyNode* GetNextSibling() const;
    virtual PropertyNode* GetFirstChild() const;
    virtual bool SetFirstChild(PropertyNode* node);
    virtual bool Remove(const char* path);
    virtual PropertyNode* Detach(const char* path);
    virtual PropertyChildEnum* EnumChildren(const char* path);
    virtual PropertyIterator* IterateDeep(const char* path);
    virtual PropertyIterator* IterateChildren(const char* path);

    std::int32_t References() const { return refs_; }
    void AddReference() { ++refs_; }

  private:
    friend class PropertyIterator;
    friend class PropertyChildEnum;
    PropertyNode* Walk(const char* path, PropertyNode** parent, PropertyNode** previous);
    bool Assign(UtilString& target, const char* text);

    std::int32_t refs_ = 1;
    PropertyNode* next_ = nullptr;
    PropertyNode* child_ = nullptr;
    UtilString name_;
    UtilString value_;
};

namespace PropertyTree {
// With a tree: one more reference to it; without: a new empty tree (null
// when memory runs out).
PropertyNode* Create(PropertyNode* existing);
}  // namespace PropertyTree

// The children of one node, in list order.
class PropertyChildEnum : public UtilHeapObject {
  public:
    explicit PropertyChildEnum(PropertyNode* first) : next_(first) {}
    virtual ~PropertyChildEnum() = default;
    // The next child, after its value and name are copied (bounded, zero-filled).
    virtual PropertyNode* Next(char* name, std::uint32_t nameSize, char* value, std::uint32_t valueSize);
    virtual PropertyNode* NextNode();

  private:
    PropertyNode* next_;
};

// The nodes of a tree whose values are not empty: the deep iterator walks a
// subtree after its children (children before their parent, the root last,
// at most nine levels below it); the flat one the root's children.
class PropertyIterator : public UtilHeapObject {
  public:
    PropertyIterator(PropertyNode* tree, const char* rootPath, bool deep);
    virtual ~PropertyIterator() = default;
    PropertyIterator(const PropertyIterator&) = delete;
    PropertyIterator& operator=(const PropertyIterator&) = delete;

    virtual PropertyNode* Next(UtilString& path, UtilString& value);
    virtual PropertyNode* NextToBuffers(char* path, std::uint32_t pathSize, char* value,
                                        std::uint32_t valueSize);
    virtual PropertyNode* Advance();
    virtual std::uint32_t GetValueSize() const;
    virtual bool GetPath(UtilString& path) const;
    virtual bool GetPathBuffer(std::uint32_t size, char* buffer) const;
    virtual bool GetValue(UtilString& value) const;
    virtual bool GetValueBuffer(std::uint32_t size, char* buffer) const;
    virtual bool ComposePath(UtilString& path, int firstLevel) const;
    virtual void Step();

  private:
    static constexpr int kDepth = 10;
    void Descend();
    bool deep_;
    UtilString rootPath_;
    int level_ = -1;
    PropertyNode* current_ = nullptr;
    PropertyNode* stack_[kDepth] = {};
};
