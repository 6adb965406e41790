/*
 * Sets up a house scene with its events for tests and gives them ways to step time, click buttons
 * and search the printed lines. The constructor swaps in the fake speech backend and reads the
 * event sections; LoadHouse then builds the scene from those sections and fills the controller
 * pointers, which stay null until then. Lines gather in `happenings` from construction on, so they
 * include what the start-up prints.
 */
#include "house/HouseEventsFixture.h"

#include "app/HouseSceneBuilder.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "house/HouseEventsBuilder.h"
#include "house/HouseSceneSearch.h"

namespace lumi::testing {

HouseEventsFixture::HouseEventsFixture() {
    auto fake = std::make_unique<FakeTextToSpeech>(engine::MainThreadQueue::PosterFor(engine->MainThread()));
    // The services own the fake after the move; `tts` is a plain pointer for tests to look
    // through, so it has to be taken first.
    tts = fake.get();
    services->tts = std::move(fake);
    prefs->SetInt("INSTALL_INIT", 1);  // the tutorial is its own test's
    // The callback writes to `happenings` through `this`. Members are destroyed in reverse order
    // of declaration, so `lines` goes before the vector it fills.
    lines = std::make_unique<HappeningLines>(engine->Events(),
                                             [this](const std::string& line) { happenings.push_back(line); });
    sections = HouseEventsReader::Load();
}

void HouseEventsFixture::LoadHouse() {
    // The inner lambda reads `sections` when the scene is built, not when it is registered, so a
    // test's edits made before LoadHouse take effect.
    engine->Scenes().RegisterScene(ApplicationManager::kHouseScene, HouseSceneBuilder([this](engine::Scene& scene) {
                                       HouseEventsBuilder::Build(scene, sections);
                                   }));
    engine->Scenes().LoadScene(ApplicationManager::kHouseScene);
    app = ApplicationManager::Instance();
    app->currentSceneName = ApplicationManager::kHouseScene;
    engine->Step(1.0f / 60.0f);
    for (engine::GameObject* object : engine->Scenes().GetActiveScene()->Objects())
        if (object->name == "TopRoot") object->SetActive(true);
    engine->Step(1.0f / 60.0f);
    lumi = engine::GameObject::Find("Lumi");
    manager = EventManager::Instance();
    movement = AvatarMovementController::Instance();
    action = AvatarActionController::Instance();
    speech = AvatarSpeechController::Instance();
}

void HouseEventsFixture::Frames(int count) {
    for (int i = 0; i < count; ++i) engine->Step(1.0f / 60.0f);
}

bool HouseEventsFixture::StepUntil(const std::function<bool()>& done, double seconds) {
    // 0.2 s gives 12 + 1 = 13 steps, with `done` asked before each one and once more after the
    // last.
    for (int frame = 0; frame < static_cast<int>(seconds * 60.0) + 1; ++frame) {
        if (done()) return true;
        engine->Step(1.0f / 60.0f);
    }
    return done();
}

std::vector<std::string> HouseEventsFixture::Reported(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : happenings)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

int HouseEventsFixture::Where(const std::string& text) const {
    for (std::size_t i = 0; i < happenings.size(); ++i)
        if (happenings[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

void HouseEventsFixture::ClickButton(const std::string& name) {
    engine::GameObject* object = HouseSceneSearch::Find(*lumi, name);
    // A failed ASSERT leaves this helper only; the calling test goes on with the failure recorded.
    ASSERT_TRUE(object) << name;
    ASSERT_TRUE(object->GetComponent<engine::Button>()->Click()) << name << " refused the click";
}

InteractableBase* HouseEventsFixture::Event(const std::string& eventName) const {
    for (auto* event : engine->FindObjectsOfType<InteractableBase>())
        if (event->EventName == eventName) return event;
    return nullptr;
}

}  // namespace lumi::testing
