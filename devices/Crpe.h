#pragma once
// The parameter fields of one report, as the report utilities read them
// (Ucrpe_cpp_utils): whoever loads a report's definition fills the list.
// Indexed access checks its index and raises rtl::Exception, as a list of
// the original class library did.
#include <vector>

#include "devices/CrpeParamField.h"

class TCrpe {
public:
    std::vector<TCrpeParamField>& ParamFields() { return FParamFields; }
    const std::vector<TCrpeParamField>& ParamFields() const { return FParamFields; }
    const TCrpeParamField& ParamField(int index) const;

private:
    std::vector<TCrpeParamField> FParamFields;
};
