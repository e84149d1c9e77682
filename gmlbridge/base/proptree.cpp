// The property tree, its child enumerator and its iterators.
#include "gmlbridge/base/proptree.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "gmlbridge/base/utiltext.h"

namespace {
// A path has to begin with a backslash. The backslash alone names the node on which the call is
// made.
bool ValidPath(const char* path) {
    return path && path[0] == '\\';
}

// The components of a path one after the other, each a run of characters
// between backslashes.
struct PathCursor {
    // Where the next search starts: after a call, the backslash or terminator that ended the last
    // component.
    const char* p;
    // Runs of backslashes count as one and trailing ones are ignored, so "\a\\b\" gives a, then b,
    // then false. The component is not terminated, so the caller must use the length.
    bool Next(const char** part, std::size_t* length) {
        while (*p == '\\') ++p;
        if (!*p) return false;
        *part = p;
        while (*p && *p != '\\') ++p;
        *length = static_cast<std::size_t>(p - *part);
        return true;
    }
};

bool NameIs(const UtilString& name, const char* part, std::size_t length) {
    // The lengths are compared first because part runs on into the rest of the path. Without that,
    // "ab" would match the start of "abc". Case is ignored.
    return name.size() == length && strncasecmp(name.c_str(), part, length) == 0;
}

void CopyOut(char* buffer, std::uint32_t size, const char* text) {
    // A null buffer or a size of 0 is passed over, which lets a caller ask for just one of two
    // texts.
    if (buffer && size) UtilStrCopyN(buffer, text, size);
}
}  // namespace

// ---- Nodes ----

PropertyNode::PropertyNode() = default;

// A node owns its children and also every sibling after it, so a node that is to go alone must
// first be cut from its chain, as Detach does.
PropertyNode::~PropertyNode() {
    // Siblings and children go without recursion and without a list of their
    // own: each child chain is put in front of the nodes still to go.
    PropertyNode* doomed = next_;
    if (child_) {
        PropertyNode* tail = child_;
        while (tail->next_) tail = tail->next_;
        // The end of the child chain is joined to the following siblings, which makes one list of
        // everything to delete.
        tail->next_ = doomed;
        doomed = child_;
    }
    // From here the local list alone owns these nodes.
    next_ = child_ = nullptr;
    while (doomed) {
        PropertyNode* n = doomed;
        // The successor is taken before the links of n are cleared. If B, C are waiting and B has
        // the child D, the list becomes D, C before B is deleted.
        doomed = n->next_;
        if (n->child_) {
            PropertyNode* tail = n->child_;
            while (tail->next_) tail = tail->next_;
            tail->next_ = doomed;
            doomed = n->child_;
        }
        // With both links cleared the destructor of n finds nothing to do, so the stack depth
        // stays the same however deep or long the tree is.
        n->next_ = n->child_ = nullptr;
        delete n;
    }
}

// Gives up one reference; the last one deletes the node with its children and the siblings after
// it.
void PropertyNode::Release() {
    if (--refs_ <= 0) delete this;
}

bool PropertyNode::IsEmpty() const {
    // Name and value do not count here, but a following sibling does.
    return !next_ && !child_;
}

// Finds the node at a path, along with its parent and the sibling before it, which Detach needs to
// unlink it. After a failure the two outputs may hold the last level that did match, so they mean
// something only with a non-null result.
PropertyNode* PropertyNode::Walk(const char* path, PropertyNode** parent, PropertyNode** previous) {
    if (parent) *parent = nullptr;
    if (previous) *previous = nullptr;
    if (!ValidPath(path)) return nullptr;
    // The node itself has no parent or previous sibling to report, so both outputs stay null.
    if (path[1] == '\0') return this;
    PathCursor cursor{path};
    const char* part;
    std::size_t length;
    PropertyNode* up = this;
    PropertyNode* found = nullptr;
    while (cursor.Next(&part, &length)) {
        PropertyNode* before = nullptr;
        found = nullptr;
        // Of siblings with the same name the first one wins; before trails one node behind n.
        for (PropertyNode* n = up->child_; n; before = n, n = n->next_) {
            if (NameIs(n->name_, part, length)) {
                found = n;
                break;
            }
        }
        if (!found) return nullptr;
        if (parent) *parent = up;
        if (previous) *previous = before;
        up = found;
    }
    return found;
}

PropertyNode* PropertyNode::GetNode(const char* path) {
    return FindNode(path);
}

PropertyNode* PropertyNode::FindNode(const char* path) {
    return Walk(path, nullptr, nullptr);
}

std::uint32_t PropertyNode::GetValueLengthAt(const char* path) {
    PropertyNode* n = FindNode(path);
    // 0 stands for a missing node as well as for an empty value; GetTextAt tells the two apart.
    return n ? n->GetValueLength() : 0;
}

std::uint32_t PropertyNode::GetValueLength() const {
    // The length is in bytes without the terminator.
    return static_cast<std::uint32_t>(value_.size());
}

bool PropertyNode::GetULong(std::uint32_t& value) const {
    return UtilParseUnsigned(value_.c_str(), &value, nullptr, 10);
}

bool PropertyNode::GetUInt(std::uint32_t& value) const {
    return UtilParseUnsigned10(value_.c_str(), &value, nullptr);
}

// Accepts true and false in any case, then any integer, where nonzero is true, so "2" reads as
// true. Other text gives false and leaves value as it was.
bool PropertyNode::GetBool(bool& value) const {
    if (strcasecmp(value_.c_str(), "true") == 0) {
        value = true;
        return true;
    }
    if (strcasecmp(value_.c_str(), "false") == 0) {
        value = false;
        return true;
    }
    std::int32_t n = 0;
    if (!UtilParseInt32(value_.c_str(), &n, nullptr)) return false;
    value = n != 0;
    return true;
}

bool PropertyNode::GetShort(std::int16_t& value) const {
    std::int32_t n = 0;
    bool ok = UtilParseLongRange(value_.c_str(), &n, nullptr, -32768, 32767);
    // value is written whether or not the parse succeeded, so a default the caller put there does
    // not survive a failure.
    value = static_cast<std::int16_t>(n);
    return ok;
}

bool PropertyNode::GetInt(std::int32_t& value) const {
    return UtilParseInt32(value_.c_str(), &value, nullptr);
}

bool PropertyNode::GetLong(std::int32_t& value) const {
    return UtilParseInt32(value_.c_str(), &value, nullptr);
}

bool PropertyNode::GetDouble(double& value) const {
    return UtilParseDoubleLocale(value_.c_str(), &value, nullptr);
}

bool PropertyNode::GetTextBuffer(char* buffer, std::uint32_t size) const {
    // A null buffer or zero size copies nothing, and the result is still true.
    CopyOut(buffer, size, value_.c_str());
    return true;
}

bool PropertyNode::GetTextString(UtilString& out) const {
    // Assign is not a const member, hence the cast; it writes to out alone and leaves this node
    // unchanged.
    return const_cast<PropertyNode*>(this)->Assign(out, value_.c_str());
}

const char* PropertyNode::GetText() const {
    // The pointer is into the node's own string, so it lasts only until the value changes or the
    // node is deleted.
    return value_.c_str();
}

// The getters by path: a missing node gives false and leaves the caller's value untouched,
// otherwise the node's own getter decides.
#define ORV_PROPERTY_GET_AT(Name, Type)                         \
    bool PropertyNode::Name##At(const char* path, Type value) { \
        PropertyNode* n = FindNode(path);                       \
        return n && n->Name(value);                             \
    }
ORV_PROPERTY_GET_AT(GetULong, std::uint32_t&)
ORV_PROPERTY_GET_AT(GetUInt, std::uint32_t&)
ORV_PROPERTY_GET_AT(GetBool, bool&)
ORV_PROPERTY_GET_AT(GetShort, std::int16_t&)
ORV_PROPERTY_GET_AT(GetInt, std::int32_t&)
ORV_PROPERTY_GET_AT(GetLong, std::int32_t&)
ORV_PROPERTY_GET_AT(GetDouble, double&)
ORV_PROPERTY_GET_AT(GetTextString, UtilString&)
#undef ORV_PROPERTY_GET_AT

bool PropertyNode::GetTextBufferAt(const char* path, char* buffer, std::uint32_t size) {
    PropertyNode* n = FindNode(path);
    return n && n->GetTextBuffer(buffer, size);
}

const char* PropertyNode::GetTextAt(const char* path) {
    PropertyNode* n = FindNode(path);
    // Null means there is no such node, while a node without a value gives an empty text.
    return n ? n->GetText() : nullptr;
}

// The common end of the typed setters and SetName. Null is stored as empty text, and running out
// of memory becomes a false result instead of an exception.
bool PropertyNode::Assign(UtilString& target, const char* text) {
    try {
        target.assign(text ? text : "");
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool PropertyNode::SetULong(const std::uint32_t& value) {
    // The longest number has 10 digits, so it fits with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return SetText(text);
}

bool PropertyNode::SetUInt(const std::uint32_t& value) {
    return SetULong(value);
}

bool PropertyNode::SetBool(bool value) {
    return SetText(value ? "TRUE" : "FALSE");
}

bool PropertyNode::SetShort(std::int16_t value) {
    return SetLong(value);
}

bool PropertyNode::SetInt(std::int32_t value) {
    return SetLong(value);
}

bool PropertyNode::SetLong(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return SetText(text);
}

bool PropertyNode::SetDouble(double value, bool fullPrecision) {
    char text[60];
    UtilFormatDouble(value, text, sizeof text, false, fullPrecision ? 15 : -1, 3, -1);
    return SetText(text);
}

bool PropertyNode::SetText(const char* text) {
    return Assign(value_, text);
}

// The setters by path change only a node that is already there and give false otherwise; the Put
// operations create what is missing.
#define ORV_PROPERTY_SET_AT(Name, Type)                         \
    bool PropertyNode::Name##At(const char* path, Type value) { \
        PropertyNode* n = GetNode(path);                        \
        return n && n->Name(value);                             \
    }
ORV_PROPERTY_SET_AT(SetULong, const std::uint32_t&)
ORV_PROPERTY_SET_AT(SetUInt, const std::uint32_t&)
ORV_PROPERTY_SET_AT(SetBool, bool)
ORV_PROPERTY_SET_AT(SetShort, std::int16_t)
ORV_PROPERTY_SET_AT(SetInt, std::int32_t)
ORV_PROPERTY_SET_AT(SetLong, std::int32_t)
ORV_PROPERTY_SET_AT(SetText, const char*)
#undef ORV_PROPERTY_SET_AT

bool PropertyNode::SetDoubleAt(const char* path, double value, bool fullPrecision) {
    PropertyNode* n = GetNode(path);
    return n && n->SetDouble(value, fullPrecision);
}

bool PropertyNode::AppendTextAt(const char* path, const char* text) {
    PropertyNode* n = GetNode(path);
    return n && n->AppendText(text);
}

bool PropertyNode::AppendText(const char* text) {
    try {
        // A null text adds nothing and succeeds.
        value_.append(text ? text : "");
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const char* PropertyNode::GetName() const {
    return name_.c_str();
}

bool PropertyNode::SetName(const char* text) {
    return Assign(name_, text);
}

// Copies the values of the other tree under the prefix and overwrites those already there. The
// iterator passes over nodes with an empty value, so such a node is created only as a step on the
// way to one that has a value.
bool PropertyNode::MergeTree(const char* prefix, PropertyNode* other) {
    if (!other) return false;
    PropertyIterator* it = other->IterateDeep(nullptr);
    if (!it) return false;
    UtilString path, value;
    bool ok = true;
    try {
        while (it->Next(path, value)) {
            // The iterator's path starts with a backslash, so prefix "\a" and path "\b" join to
            // "\a\b" without a separator.
            UtilString full = prefix ? prefix : "";
            full += path;
            // The first failure ends the merge, and values already put stay.
            if (!PutTextAt(full.c_str(), value.c_str())) {
                ok = false;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Reached after success and failure alike, as the iterator belongs to this function.
    delete it;
    return ok;
}

// The Put operations differ from the setters above only in FindOrCreate, which builds the missing
// part of the path.
#define ORV_PROPERTY_PUT_AT(Name, Set, Type)                \
    bool PropertyNode::Name(const char* path, Type value) { \
        PropertyNode* n = FindOrCreate(path);               \
        return n && n->Set(value);                          \
    }
ORV_PROPERTY_PUT_AT(PutULongAt, SetULong, const std::uint32_t&)
ORV_PROPERTY_PUT_AT(PutUIntAt, SetUInt, const std::uint32_t&)
ORV_PROPERTY_PUT_AT(PutBoolAt, SetBool, bool)
ORV_PROPERTY_PUT_AT(PutShortAt, SetShort, std::int16_t)
ORV_PROPERTY_PUT_AT(PutIntAt, SetInt, std::int32_t)
ORV_PROPERTY_PUT_AT(PutLongAt, SetLong, std::int32_t)
ORV_PROPERTY_PUT_AT(PutTextAt, SetText, const char*)
#undef ORV_PROPERTY_PUT_AT

bool PropertyNode::PutDoubleAt(const char* path, double value, bool fullPrecision) {
    PropertyNode* n = FindOrCreate(path);
    return n && n->SetDouble(value, fullPrecision);
}

PropertyNode* PropertyNode::FindOrCreate(const char* path) {
    if (!ValidPath(path)) return nullptr;
    // An existing node is returned at once; only otherwise is the path walked again to add nodes.
    if (PropertyNode* n = GetNode(path)) return n;
    PathCursor cursor{path};
    const char* part;
    std::size_t length;
    PropertyNode* up = this;
    while (cursor.Next(&part, &length)) {
        PropertyNode* found = nullptr;
        // Keeps the end of the sibling chain, so a new node goes last and the children stay in
        // order of creation.
        PropertyNode* last = nullptr;
        for (PropertyNode* n = up->child_; n; last = n, n = n->next_) {
            if (NameIs(n->name_, part, length)) {
                found = n;
                break;
            }
        }
        if (!found) {
            found = new PropertyNode();
            if (!found) return nullptr;
            try {
                // The name is set before the node is linked, so a failure here never leaves a
                // nameless node in the tree. Ancestors created earlier in the same call do stay.
                found->name_.assign(part, length);
            } catch (const std::bad_alloc&) {
                delete found;
                return nullptr;
            }
            if (last)
                last->next_ = found;
            else
                up->child_ = found;
        }
        // The next component is looked up under this node. With only a present, "\a\b\c" passes a,
        // creates b under it and c under b.
        up = found;
    }
    return up;
}

PropertyNode* PropertyNode::GetNextSibling() const {
    return next_;
}

PropertyNode* PropertyNode::GetFirstChild() const {
    return child_;
}

// Takes ownership of node and replaces the whole child chain. The node must not be part of the old
// chain, which is deleted first; null just removes the children.
bool PropertyNode::SetFirstChild(PropertyNode* node) {
    if (child_) {
        PropertyNode* old = child_;
        child_ = nullptr;
        delete old;  // with its sibling chain
    }
    child_ = node;
    return true;
}

bool PropertyNode::Remove(const char* path) {
    if (!ValidPath(path)) return false;
    // False is given for a malformed path alone. If nothing is found, or the path is the single
    // backslash, Detach returns null, the delete does nothing and the result is true.
    delete Detach(path);
    return true;
}

// Takes a node with its children out of the tree and passes it to the caller, who then owns it.
// The starting node itself cannot be detached.
PropertyNode* PropertyNode::Detach(const char* path) {
    if (!ValidPath(path) || path[1] == '\0') return nullptr;
    PropertyNode* parent = nullptr;
    PropertyNode* previous = nullptr;
    PropertyNode* n = Walk(path, &parent, &previous);
    if (!n || !parent) return nullptr;
    // Without a previous sibling the node was the first child, so the parent's link is the one to
    // change.
    if (previous)
        previous->next_ = n->next_;
    else
        parent->child_ = n->next_;
    // The siblings after n still belong to the tree. Had n kept its link, deleting it would delete
    // them too.
    n->next_ = nullptr;
    return n;
}

PropertyChildEnum* PropertyNode::EnumChildren(const char* path) {
    PropertyNode* n = FindNode(path);
    // A missing node gives an enumerator with nothing in it, not a null pointer.
    return new PropertyChildEnum(n ? n->child_ : nullptr);
}

PropertyIterator* PropertyNode::IterateDeep(const char* path) {
    return new PropertyIterator(this, path, true);
}

PropertyIterator* PropertyNode::IterateChildren(const char* path) {
    return new PropertyIterator(this, path, false);
}

PropertyNode* PropertyTree::Create(PropertyNode* existing) {
    if (existing) {
        // An existing node is shared, not copied, and the added reference needs its own Release.
        existing->AddReference();
        return existing;
    }
    return new PropertyNode();
}

// ---- The child enumerator ----

PropertyNode* PropertyChildEnum::Next(char* name, std::uint32_t nameSize, char* value,
                                      std::uint32_t valueSize) {
    // At the end null is returned and neither buffer is written.
    PropertyNode* n = NextNode();
    if (!n) return nullptr;
    n->GetTextBuffer(value, valueSize);
    CopyOut(name, nameSize, n->GetName());
    return n;
}

PropertyNode* PropertyChildEnum::NextNode() {
    PropertyNode* n = next_;
    // The successor is read before n is handed out, so the caller may detach and delete n and
    // still go on enumerating.
    if (n) next_ = n->next_;
    return n;
}

// ---- The iterators ----

PropertyIterator::PropertyIterator(PropertyNode* tree, const char* rootPath, bool deep) : deep_(deep) {
    try {
        // Trailing backslashes are dropped so that the names added by ComposePath follow a single
        // separator; a lone backslash is kept.
        rootPath_ = rootPath ? rootPath : "\\";
        while (rootPath_.size() > 1 && rootPath_.back() == '\\') rootPath_.pop_back();
    } catch (const std::bad_alloc&) {
        return;
    }
    PropertyNode* root = tree ? tree->FindNode(rootPath_.c_str()) : nullptr;
    stack_[0] = root;
    if (!root) return;
    // Without depth, slot 0 walks along the children and the root itself is never given out. With
    // depth, slot 0 holds the root and the further slots the way down from it.
    if (!deep_) {
        if (root->child_) {
            stack_[0] = root->child_;
            level_ = 0;
        }
        return;
    }
    level_ = 0;
    // Starting at the bottom of the first branch makes children come before their parent.
    Descend();
}

// Down through first children, at most to the last level of the stack.
void PropertyIterator::Descend() {
    // Level kDepth - 1 is the last slot of the stack, so nodes deeper than that are not visited.
    while (stack_[level_]->child_ && level_ < kDepth - 1) {
        stack_[level_ + 1] = stack_[level_]->child_;
        ++level_;
    }
}

// Moves to the next position, or sets level_ to -1 at the end. The deep order for a root with
// children a and b, where a has the child x, is x, a, b, root.
void PropertyIterator::Step() {
    if (!deep_) {
        if (level_ >= 0 && stack_[0] && stack_[0]->next_)
            stack_[0] = stack_[0]->next_;
        else
            level_ = -1;
        return;
    }
    // Level 0 is the root, which comes last; its own siblings are outside the iteration.
    if (level_ == 0) {
        level_ = -1;
        return;
    }
    while (level_ >= 0) {
        PropertyNode* top = stack_[level_];
        // A sibling is entered at the bottom of its first branch. Only when no sibling is left
        // does the walk climb to the parent.
        if (level_ > 0 && top->next_) {
            stack_[level_] = top->next_;
            Descend();
            return;
        }
        --level_;
        // On the way up the walk stops at a parent only if it has a value; otherwise it goes on to
        // that parent's sibling.
        if (level_ >= 0 && !stack_[level_]->value_.empty()) return;
    }
}

PropertyNode* PropertyIterator::Advance() {
    if (!deep_) {
        if (level_ < 0 || !stack_[0]) return nullptr;
        // current_ is the node given out last, and the move past it waits until this call. It must
        // therefore still be in the tree now, unlike a node from the child enumerator. On the
        // first call it is null and the starting position itself is tested.
        if (current_) {
            Step();
            current_ = nullptr;
        }
        while (level_ >= 0) {
            if (!stack_[0]->value_.empty()) return current_ = stack_[0];
            Step();
        }
        return nullptr;
    }
    if (level_ < 0 || level_ >= kDepth) return nullptr;
    for (int i = 0; i <= level_; ++i)
        if (!stack_[i]) return nullptr;
    for (;;) {
        if (current_) {
            Step();
            current_ = nullptr;
            if (level_ < 0) return nullptr;
        }
        // Only nodes with a value are given out.
        if (!stack_[level_]->value_.empty()) return current_ = stack_[level_];
        Step();
        if (level_ < 0) return nullptr;
    }
}

PropertyNode* PropertyIterator::Next(UtilString& path, UtilString& value) {
    PropertyNode* n = Advance();
    if (n) {
        // Both strings are left as they were once the iteration has ended.
        GetValue(value);
        GetPath(path);
    }
    return n;
}

PropertyNode* PropertyIterator::NextToBuffers(char* path, std::uint32_t pathSize, char* value,
                                              std::uint32_t valueSize) {
    UtilString p, v;
    PropertyNode* n = nullptr;
    try {
        n = Next(p, v);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (n) {
        CopyOut(path, pathSize, p.c_str());
        CopyOut(value, valueSize, v.c_str());
    }
    return n;
}

std::uint32_t PropertyIterator::GetValueSize() const {
    // Room for the value and its terminator, or 0 when there is no current node.
    return current_ ? current_->GetValueLength() + 1 : 0;
}

bool PropertyIterator::GetPath(UtilString& path) const {
    // In a deep walk slot 0 is the root, whose name is already in the root path, so names start at
    // level 1. Otherwise slot 0 is a child and its name is needed.
    return ComposePath(path, deep_ ? 1 : 0);
}

bool PropertyIterator::GetPathBuffer(std::uint32_t size, char* buffer) const {
    UtilString p;
    if (!GetPath(p)) return false;
    CopyOut(buffer, size, p.c_str());
    return true;
}

bool PropertyIterator::GetValue(UtilString& value) const {
    // The string is emptied even when there is no current node and the result is false.
    value.clear();
    return current_ && current_->GetTextString(value);
}

bool PropertyIterator::GetValueBuffer(std::uint32_t size, char* buffer) const {
    UtilString v;
    if (!GetValue(v)) return false;
    CopyOut(buffer, size, v.c_str());
    return true;
}

bool PropertyIterator::ComposePath(UtilString& path, int firstLevel) const {
    path.clear();
    if (!current_) return false;
    try {
        path = rootPath_;
        // Root path "\cfg" with a and b below it gives "\cfg\a\b". From the root path "\" the
        // first separator is doubled, which PathCursor reads as one.
        for (int i = firstLevel; i <= level_; ++i) {
            path += '\\';
            path += stack_[i]->name_;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
