// The named-parameter list of grid interpolation.
#include "raster/namedparams.h"

#include <cstring>
#include <new>

#include "core/strings.h"
#include "core/utils.h"

namespace {

// Stores interpolation parameters in a sorted map and compares, copies and scales whole lists
// through the abstract interface. Each lookup passes through this upper-casing, so names differing
// only in case meet in one entry, and a null name becomes the empty one. Enumeration keeps a
// single cursor inside the list, so copying or comparing a list moves the cursor of any walk under
// way on it.
std::string UpperName(const char* name) {
    std::string out = name ? name : "";
    for (char& c : out) c = static_cast<char>(ChrUpper(static_cast<unsigned char>(c)));
    return out;
}

// Longer names are cut to this size when lists are copied or compared.
constexpr int kParamBuffer = 256;

}  // namespace

// The list must come from new, as ParamListNew makes it, and is not to be touched afterwards.
void NamedParamList::Release() {
    delete this;
}

void NamedParamList::Set(const char* name, double value) {
    values_[UpperName(name)] = value;
}

// An absent name leaves value as it was, and value may be null to test for presence only.
int NamedParamList::Get(const char* name, double* value) {
    auto it = values_.find(UpperName(name));
    if (it == values_.end()) return 0;
    if (value) *value = it->second;
    return 1;
}

// The first call starts at the beginning even without restart. Once past the last entry it keeps
// answering 0 until restarted.
int NamedParamList::Enumerate(int restart, char* name, int size, double* value) {
    if (restart || !started_) {
        cursor_ = values_.begin();
        started_ = true;
    } else if (cursor_ != values_.end()) {
        ++cursor_;
    }
    if (cursor_ == values_.end()) return 0;
    if (name && size > 0) StrCopyBounded(name, cursor_->first.c_str(), static_cast<std::size_t>(size));
    if (value) *value = cursor_->second;
    return 1;
}

int NamedParamList::Count() {
    return static_cast<int>(values_.size());
}

int NamedParamList::Remove(const char* name) {
    const std::size_t removed = values_.erase(UpperName(name));
    // The cursor may stand on the erased entry, so it is dropped and the next Enumerate begins
    // again.
    cursor_ = values_.end();
    started_ = false;
    return removed == 1 ? 1 : 0;
}

NamedParamList* ParamListNew() {
    return new (std::nothrow) NamedParamList();
}

NamedParamList* ParamListCopy(NamedParamListBase* source) {
    NamedParamList* copy = ParamListNew();
    if (!copy || !source) return copy;
    char name[kParamBuffer];
    double value = 0;
    for (int more = source->Enumerate(1, name, sizeof name, &value); more;
         more = source->Enumerate(0, name, sizeof name, &value))
        copy->Set(name, value);
    return copy;
}

Flag16 ParamListEqual(NamedParamListBase* a, NamedParamListBase* b) {
    if (!a || !b) return a == b ? 1 : 0;
    // With equal counts, walking both sorted lists in step compares entry by entry.
    if (a->Count() != b->Count()) return 0;
    char na[kParamBuffer], nb[kParamBuffer];
    double va = 0, vb = 0;
    bool first = true;
    Flag16 equal = 1;
    for (int more = a->Enumerate(1, na, sizeof na, &va); more; more = a->Enumerate(0, na, sizeof na, &va)) {
        if (!b->Enumerate(first ? 1 : 0, nb, sizeof nb, &vb)) return 0;
        first = false;
        if (std::strcmp(na, nb) != 0 || va != vb) equal = 0;
    }
    return equal;
}

void ParamScaleBy(NamedParamListBase* list, const char* name, double factor) {
    double v = 0;
    if (list && list->Get(name, &v)) list->Set(name, v * factor);
}

// 100 divided by 30 is stored as 3; a factor of 0 leaves the value alone.
void ParamDivideRound(NamedParamListBase* list, const char* name, double factor) {
    double v = 0;
    if (list && list->Get(name, &v) && factor != 0)
        list->Set(name, static_cast<double>(RoundToInt(v / factor)));
}
