#pragma once

#include "params/ParamList.h"

// The product's parameter list. The preset store (preset slots, A/B states and
// the user presets in the product settings file) belongs here as well and is
// added together with the state records.
class ParamManager : public ParamList
{
public:
    explicit ParamManager (int count);
    ~ParamManager() override;
};
