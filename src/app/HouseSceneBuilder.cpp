#include "app/HouseSceneBuilder.h"

#include "engine/GameObject.h"

namespace lumi {

void HouseSceneBuilder::Build(engine::SceneBuildSteps& steps) {
    steps.Add([](engine::Scene&) { engine::GameObject::Create("House"); });
    steps.Add([](engine::Scene&) { engine::GameObject::Create("TopRoot")->SetActive(false); });
}

}  // namespace lumi
