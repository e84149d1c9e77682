#pragma once
// Named numbers that steer grid interpolation: a map from upper-cased names
// (so any mix of cases is one parameter) to doubles, in byte order of the
// names. Plug-ins reach it only through its virtual operations.
#include <map>
#include <string>

#include "core/types.h"
#include "platform/grid/ovinterp.h"

class NamedParamList final : public NamedParamListBase {
  public:
    void Release() override;
    void Set(const char* name, double value) override;
    int Get(const char* name, double* value) override;
    int Enumerate(int restart, char* name, int size, double* value) override;
    int Count() override;
    int Remove(const char* name) override;

  private:
    std::map<std::string, double> values_;  // std::string orders bytes as unsigned, shorter first
    std::map<std::string, double>::iterator cursor_ = values_.end();
    bool started_ = false;
};

// A new empty list, or a copy of one; null when memory runs out.
NamedParamList* ParamListNew();
NamedParamList* ParamListCopy(NamedParamListBase* source);
// The same names with exactly equal values (two empty lists are equal).
Flag16 ParamListEqual(NamedParamListBase* a, NamedParamListBase* b);
// The named value times the factor; divided by it and rounded to a whole
// number. Nothing changes when the name is absent.
void ParamScaleBy(NamedParamListBase* list, const char* name, double factor);
void ParamDivideRound(NamedParamListBase* list, const char* name, double factor);
