/*
 * Builds the house with a fake speech service and gives the avatar tests their handles and
 * helpers. The constructor's order matters: the fake and the line recorder go in before the scene
 * loads, and the controllers are looked up after it. The helpers step engine time at 60 frames a
 * second and filter the recorded lines and warnings.
 */
#include "avatar/AvatarFixture.h"

#include "app/HappeningLines.h"
#include "app/HouseSceneBuilder.h"
#include "avatar/RemarkableObject.h"
#include "core/ApplicationManager.h"
#include "engine/Collider.h"
#include "engine/Scene.h"

namespace lumi::testing {

AvatarFixture::AvatarFixture() {
    auto fake = std::make_unique<FakeTextToSpeech>(engine::MainThreadQueue::PosterFor(engine->MainThread()));
    // The raw pointer is taken before the move, because the services own the fake from the next
    // line on.
    tts = fake.get();
    services->tts = std::move(fake);
    // Connected before the scene is loaded, so events raised during loading are recorded as well.
    lines = std::make_unique<HappeningLines>(engine->Events(),
                                             [this](const std::string& line) { happenings.push_back(line); });
    engine->Scenes().RegisterScene(ApplicationManager::kHouseScene, HouseSceneBuilder::Build);
    engine->Scenes().LoadScene(ApplicationManager::kHouseScene);
    // The house's furniture keeps quiet (out of the collision world's reach): the tests bring
    // their own remarkable objects and count her words.
    for (auto* remarkable : engine->FindObjectsOfType<RemarkableObject>())
        if (auto* body = remarkable->gameObject()->GetComponent<engine::Collider>()) body->SetEnabled(false);
    // The first frame runs only after the furniture's colliders are off, so none of it can draw a
    // remark.
    engine->Step(1.0f / 60.0f);
    lumi = engine::GameObject::Find("Lumi");
    speech = AvatarSpeechController::Instance();
    action = AvatarActionController::Instance();
    mood = AvatarMoodController::Instance();
    movement = AvatarMovementController::Instance();
}

bool AvatarFixture::StepUntil(const std::function<bool()>& done, double seconds) {
    // Counts engine time, not real time: 5 s allows 301 steps, one more than 5 * 60.
    for (int frame = 0; frame < static_cast<int>(seconds * 60.0) + 1; ++frame) {
        if (done()) return true;
        engine->Step(1.0f / 60.0f);
    }
    // The loop tests before each step, so the result of the last step is still to be checked.
    return done();
}

void AvatarFixture::Frames(int count) {
    for (int i = 0; i < count; ++i) engine->Step(1.0f / 60.0f);
}

std::vector<std::string> AvatarFixture::Reported(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& line : happenings)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

int AvatarFixture::WarningsContaining(const std::string& text) const {
    return log->Count(engine::LogLevel::Warning, text);
}

}  // namespace lumi::testing
