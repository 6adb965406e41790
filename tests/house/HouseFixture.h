#pragma once

#include "app/HappeningLines.h"
#include "support/CoreFixture.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumi::testing {

// The house scene loaded from a copy of the shipped resources whose house data a test may
// change first, with every typed happening collected as its terminal line.
class HouseFixture : public CoreFixture {
protected:
    HouseFixture();
    ~HouseFixture() override;

    // Copies the resources (the house data through `edit`) and loads the house from the copy.
    void LoadHouse(const std::function<void(nlohmann::ordered_json&)>& edit = {});
    void Frames(int count);
    bool StepUntil(const std::function<bool()>& done, double seconds);
    bool Printed(const std::string& line) const;
    int Count(const std::string& prefix) const;

    std::filesystem::path resources;
    std::vector<std::string> lines;
    std::unique_ptr<HappeningLines> happenings;
};

}  // namespace lumi::testing
