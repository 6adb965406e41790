#include "app/HouseSceneBuilder.h"

#include "app/VirtualScreen.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "house/HouseWorldBuilder.h"

namespace lumi {

void HouseSceneBuilder::operator()(engine::SceneBuildSteps& steps) const {
    HouseWorldBuilder::AddSteps(steps);

    // The house UI root, hidden until the switch into the house shows it.
    steps.Add([buildUi = buildUi_](engine::Scene& scene) {
        if (HouseWorldBuilder::LoadFailure()) return;
        // A canvas of the landscape screen, so the house panels are drawn and take taps.
        auto* topRoot = engine::Canvas::Create("TopRoot", {VirtualScreen::kWidth, VirtualScreen::kHeight})
                            ->gameObject()
                            ->GetComponent<engine::RectTransform>();
        auto* chatPanel = engine::RectTransform::Create("ChatPanel", topRoot);
        chatPanel->gameObject()->SetActive(false);
        topRoot->gameObject()->SetActive(false);
        if (buildUi) buildUi(scene);
    });
}

}  // namespace lumi
