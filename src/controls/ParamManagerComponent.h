#pragma once

class Parameter;

/** The parameter link of a widget: the editor finds the index of any widget's
    parameter through this interface. */
class ParamManagerComponent
{
public:
    virtual ~ParamManagerComponent() = default;

    /** Links the widget to a parameter (never null) and its index in the product's list. */
    virtual void attachParameter (Parameter* parameter, int index) = 0;

    Parameter* parameter = nullptr;
    int parameterIndex = -1;
};
