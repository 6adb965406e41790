#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Image.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <random>
#include <string>
#include <vector>

namespace lumi {

// The panel's background: two stacked pictures; every BackChangeCycle seconds the front one
// fades in over a second with a new picture from the shuffled list.
class PuzzleBackground : public engine::Component {
public:
    float BackChangeCycle = 7.0f;
    engine::Ref<engine::Image> back;
    engine::Ref<engine::Image> front;
    // A picture by sprite name, tinted with its colour.
    struct Picture {
        std::string sprite;
        glm::vec4 colour{1.0f};
    };
    std::vector<Picture> pictures;

protected:
    void Start() override;
    void Update() override;

private:
    void Reshuffle();
    static void Show(engine::Image& image, const Picture& picture, float alpha);

    double lastChange_ = 0.0;
    float fade_ = -1.0f;  // seconds into the fade; negative while none runs
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace lumi
