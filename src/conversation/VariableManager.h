#pragma once

#include "engine/Component.h"

#include <functional>
#include <string>

namespace lumi {

// A few avatar variables (worn clothing, location, gem count) sent to the conversation
// server as one raw message.
class VariableManager : public engine::Component {
public:
    std::string clothing_top;
    std::string clothing_bottom;
    std::string location;  // set in the scene; empty when not set
    int gemCount = 0;

    // Where the gem count comes from; the gem counter sets it, else the "coins" funds are read.
    std::function<int()> gemBalance;

    void GetValues();
    // Sends ValuesText(); a notice says once the exchange is over whether it went.
    void PostValues();
    // "{clothing_top: ..., clothing_bottom: ..., location: ..., gemCount: N}"
    std::string ValuesText() const;
};

}  // namespace lumi
