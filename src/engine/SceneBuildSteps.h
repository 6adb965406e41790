#pragma once

#include <functional>
#include <vector>

namespace lumi::engine {

class Scene;

// The steps a scene builder registers; a background load runs one step per frame, so its
// progress is real.
class SceneBuildSteps {
public:
    using Step = std::function<void(Scene&)>;
    void Add(Step step) { steps_.push_back(std::move(step)); }
    std::size_t Count() const { return steps_.size(); }
    const Step& At(std::size_t i) const { return steps_[i]; }

private:
    std::vector<Step> steps_;
};

using SceneBuilder = std::function<void(SceneBuildSteps&)>;

}  // namespace lumi::engine
