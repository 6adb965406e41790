/*
 * Plays the loaded house world and checks its camera, taps, ladybugs, views, cat, gaze and
 * furniture remarks. Tests load a temporary copy of the house, with settings edited where needed,
 * and drive it by touches, raised events or direct calls on the controllers. What takes time
 * happens only while a test steps frames, so such calls are followed by Frames, Advance or
 * StepUntil before the check. Results are read from the controllers' fields, the player store and
 * the collected lines.
 */
#include "app/HouseCommands.h"
#include "avatar/AvatarReferenceController.h"
#include "core/ApplicationManager.h"
#include "core/MenuEvents.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/NavMeshAgent.h"
#include "engine/PhysicsWorld.h"
#include "house/AvatarCameraController.h"
#include "house/CatModelController.h"
#include "house/GroundTapped.h"
#include "house/HouseFixture.h"
#include "house/LadyBugController.h"
#include "house/LadyBugGen.h"
#include "house/LookController.h"
#include "house/ObjectTapped.h"
#include "house/PathFollower.h"
#include "house/RealCamera.h"
#include "house/RemarkableFurniture.h"
#include "house/RoomParticleController.h"
#include "platform/device/LocalDateTime.h"
#include "platform/store/PlayerDataStore.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>

namespace lumi::testing {
namespace {

class HouseWorldTest : public HouseFixture {
protected:
    RealCamera& Camera() { return *RealCamera::Instance(); }
    // Plays a whole touch under one finger id, with a frame after each phase so that the game sees
    // them one by one. The moved phase is sent only when the release point differs, which is what
    // makes the touch a drag.
    void Tap(glm::vec2 at, glm::vec2 releaseAt) {
        auto& input = engine->GetInput();
        input.SetTouch(7, at, engine::Input::TouchPhase::Began);
        Frames(1);
        if (releaseAt != at) {
            input.SetTouch(7, releaseAt, engine::Input::TouchPhase::Moved);
            Frames(1);
        }
        input.SetTouch(7, releaseAt, engine::Input::TouchPhase::Ended);
        Frames(1);
    }
    int Coins() { return services->store->GetFunds("coins"); }
};

TEST_F(HouseWorldTest, TheOrbitWrapsZoomsWithinItsBoundsAndTurnsHerGaze) {
    LoadHouse();
    RealCamera& camera = Camera();
    // 361 comes back as 0, not as 1, while -10 comes back as 350: passing the top restarts the
    // turn, and passing below zero counts down from 360.
    for (auto [from, to] : {std::pair{361.0f, 0.0f}, std::pair{-10.0f, 350.0f}}) {
        camera.rotateAround = from;
        Frames(1);
        EXPECT_FLOAT_EQ(camera.rotateAround, to);
    }
    camera.CameraZoom = 60.0f;
    // A scale above 1 adds 20 * scale / 10, here 60 + 2.1 = 62.1.
    camera.OnPinch(TouchGestures::State::Executing, 1.05f);
    EXPECT_NEAR(camera.CameraZoom, 62.1f, 1e-4f);
    // A scale below 1 subtracts 20 / scale / 10, here about 2.105, so the zoom ends near 59.995.
    // The smaller the scale, the larger the step.
    camera.OnPinch(TouchGestures::State::Executing, 0.95f);
    EXPECT_NEAR(camera.CameraZoom, 62.1f - 20.0f / 0.95f / 10.0f, 1e-4f);
    // At scale 0.5 a pinch takes off 4, so a hundred of them would go 400 down without the lower
    // bound.
    for (int i = 0; i < 100; ++i) camera.OnPinch(TouchGestures::State::Executing, 0.5f);
    EXPECT_EQ(camera.CameraZoom, camera.CameraMinZoom);
    EXPECT_TRUE(Printed("[look] ShylyTarget 2")) << "very close: she looks away shyly";
    // Set by hand just before a pinch of scale 1, so that the gaze is chosen again and moves from
    // the shy target back to the camera.
    camera.CameraZoom = 29.0f;
    camera.OnPinch(TouchGestures::State::Executing, 1.0f);
    EXPECT_TRUE(Printed("[look] RealCamera 2"));
    // Each of these would add 6; the upper bound has to hold as the lower one did.
    for (int i = 0; i < 100; ++i) camera.OnPinch(TouchGestures::State::Executing, 3.0f);
    EXPECT_EQ(camera.CameraZoom, camera.CameraMaxZoom);
}

TEST_F(HouseWorldTest, AWallBetweenHerAndTheCameraPullsItInKeepingItsHeight) {
    LoadHouse();
    RealCamera& camera = Camera();
    camera.maxDistance = 3.0f;
    camera.DistanceAway = 3.0f;
    camera.rotateAround = 315.0f;  // behind her, through the south wall
    Frames(1);
    // The inner face of the wall, at z = -3.8. `camMask` is the point the orbit asks for, beyond
    // that face, and `camPosition` is where the camera really stands, half a unit inside the room
    // at z = -3.3.
    const float wallInside = -4.0f + 0.2f;
    EXPECT_LT(camera.camMask.z, wallInside);
    EXPECT_NEAR(camera.camPosition.z, wallInside + 0.5f, 1e-3f);
    // The pull moves the camera along z alone: x and height stay those of the wanted point.
    EXPECT_NEAR(camera.camPosition.x, camera.camMask.x, 1e-3f);
    EXPECT_FLOAT_EQ(camera.camPosition.y, camera.camMask.y);
}

TEST_F(HouseWorldTest, TapsReachTheFloorTheDollAndNothingElseAndADragIsNoTap) {
    LoadHouse();
    std::vector<std::string> tapped;
    int grounds = 0;
    auto objects = engine->Events().Subscribe<ObjectTapped>([&](const ObjectTapped& t) { tapped.push_back(t.name); });
    auto floor = engine->Events().Subscribe<GroundTapped>([&](const GroundTapped&) { ++grounds; });

    auto* doll = engine::GameObject::Find("JackInTheBoxDoll")->GetComponent<engine::Collider>();
    const auto at = HouseCommands::TapPoint(*doll);
    ASSERT_TRUE(at) << "the doll is in view from home";
    // One pixel is already enough to turn a tap into a drag.
    Tap(*at, *at + glm::ivec2(1, 0));
    EXPECT_TRUE(tapped.empty()) << "moved between press and release: a drag";
    Tap(*at, *at);
    // Comparing the whole list also shows that the drag before it added nothing.
    EXPECT_EQ(tapped, std::vector<std::string>{"JackInTheBoxDoll"});

    auto* floorCollider = engine::GameObject::Find("Floor")->GetComponent<engine::Collider>();
    const auto onFloor = HouseCommands::TapPoint(*floorCollider);
    ASSERT_TRUE(onFloor);
    Tap(*onFloor, *onFloor);
    EXPECT_EQ(grounds, 1);
    // Counted over all the lines since loading, so this also says that the tap on the doll made
    // her walk nowhere.
    EXPECT_EQ(Count("[walk] "), 1) << "she walks to the tapped point";

    // Looking at the sky, a tap meets nothing.
    const glm::vec3 eye = Camera().transform().position();
    // The slight sideways offset keeps the view direction from being exactly vertical.
    Camera().camera()->LookAt(eye + glm::vec3(0.01f, 10.0f, 0.0f));
    // Called directly, with no touch, because its return value tells whether the tap met
    // something.
    EXPECT_FALSE(Camera().TapAction({640, 360}));
    EXPECT_EQ(tapped.size(), 1u);
    EXPECT_EQ(grounds, 1);
}

TEST_F(HouseWorldTest, ACaughtLadybugPaysOnceAndTheWindowsLastCatchSendsTheOthersOff) {
    // The limit is passed, not met: with MaxLadyBug 1 the window closes at the second paid catch,
    // and with 0 at the first.
    LoadHouse([](auto& house) { house["settings"]["LadyBugGen"]["MaxLadyBug"] = 1; });
    LadyBugGen& gen = *LadyBugGen::Instance();
    LadyBugController* first = gen.Spawn();
    LadyBugController* second = gen.Spawn();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(gen.Spawn(), nullptr) << "two alive at most";
    const int before = Coins();
    // Read before the catch, since the expected sum and the printed line below both depend on it.
    const int bonus = first->bonus_gem_count;
    first->DeadBug();
    // A second call on the same bug must change nothing: no coins, no further "caught" line and no
    // second drop in the living count.
    first->DeadBug();
    EXPECT_EQ(Coins(), before + bonus) << "paid once";
    EXPECT_EQ(Count("[bug] caught "), 1);
    EXPECT_TRUE(Printed("[gems] +" + std::to_string(bonus) + " -> " + std::to_string(before + bonus)));
    // Two were spawned and one caught, so one place is free again and the third spawn can succeed.
    EXPECT_EQ(gen.curbugCount, 1);

    LadyBugController* third = gen.Spawn();
    ASSERT_NE(third, nullptr);
    third->DeadBug();  // the second and last paid catch of MaxLadyBug 1
    EXPECT_EQ(Count("[bug] caught "), 2);
    // `second` was never caught; the closing of the window put it into the dead state, so calling
    // DeadBug on it below must not pay.
    EXPECT_EQ(second->currentStatues, Bug_Statues::dead) << "sent off";
    second->DeadBug();
    EXPECT_EQ(Count("[bug] caught "), 2) << "sent off unpaid";
    EXPECT_EQ(gen.curbugCount, 0);
    // No bug is alive here, so it is the closed window that refuses the spawn and not the limit of
    // two.
    EXPECT_EQ(gen.Spawn(), nullptr);
    // Two catches are stored although three bugs died: a bug that is sent off does not count.
    EXPECT_EQ(services->store->GetPlayerDataInt(LadyBugGen::kCountKey), 2);
    // Leaving takes time, so the "gone" lines come later than the deaths, one for each of the
    // three bugs.
    ASSERT_TRUE(StepUntil([&] { return Count("[bug] gone ") == 3; }, 6.0));
}

TEST_F(HouseWorldTest, WithNoCatchesLeftTheDayStaysShutAfterARestart) {
    LoadHouse([](auto& house) {
        house["settings"]["LadyBugGen"]["MaxLadyBug"] = 0;
        // Short enough for about six cycles in the three seconds below, so it is the limit of two
        // living bugs that stops the spawning.
        house["settings"]["LadyBugGen"]["Bug_Generating_Cycle"] = 0.5;
    });
    Advance(3.0);
    EXPECT_EQ(Count("[bug] spawned "), 2) << "a spawn each cycle, two alive at most";
    LadyBugController* bug = LadyBugGen::Instance()->currentLadyBugList.front().Get();
    ASSERT_NE(bug, nullptr);
    bug->DeadBug();
    EXPECT_EQ(Count("[bug] caught "), 1);
    // About four more cycles with a place free; a spawn now would mean the closed window was
    // ignored.
    Advance(2.0);
    EXPECT_EQ(Count("[bug] spawned "), 2) << "the window's catches are made";
    // Loading the scene again builds a new generator, so the count it starts with has to come from
    // the player store.
    engine->Scenes().LoadScene(ApplicationManager::kHouseScene);
    Frames(2);
    EXPECT_EQ(LadyBugGen::Instance()->daybugCount, 1);
    EXPECT_EQ(LadyBugGen::Instance()->Spawn(), nullptr);
}

TEST_F(HouseWorldTest, TheDayWindowResetsAfterADayAndSurvivesBadTimes) {
    struct Case {
        const char* what;
        std::string stored;
        int count;  // after the start
    };
    // Stored times are written and read back with the same culture, since the text form of a date
    // depends on it.
    const auto& culture = services->culture;
    const auto now = platform::LocalDateTime::Now();
    const Case cases[] = {
        {"25 hours old", now.AddSeconds(-25 * 3600).Format(culture), 0},
        {"23 hours old", now.AddSeconds(-23 * 3600).Format(culture), 3},
        {"unreadable", "not a time", 0},
        {"in the future", now.AddDays(3).Format(culture), 3},
    };
    // Prepares the copied resources and registers the scene, so the loop below needs only to load
    // it again.
    LoadHouse();
    for (const Case& c : cases) {
        // Both values must be in the store before the scene loads, because the generator settles
        // its window when it starts. A count of 3 that survives means the window was kept, and 0
        // means that a new one was begun.
        services->store->SetPlayerData(LadyBugGen::kCountKey, 3);
        services->store->SetPlayerData(LadyBugGen::kWindowKey, c.stored);
        engine->Scenes().LoadScene(ApplicationManager::kHouseScene);
        Frames(2);
        LadyBugGen& gen = *LadyBugGen::Instance();
        EXPECT_EQ(gen.daybugCount, c.count) << c.what;
        EXPECT_EQ(services->store->GetPlayerDataInt(LadyBugGen::kCountKey), c.count) << c.what;
        // For the time three days ahead this means that the start was brought back to the present,
        // while its count of 3 stayed. Left in the future, the window would take four days to run
        // out instead of one.
        EXPECT_LE(gen.windowStart(), platform::LocalDateTime::Now()) << c.what;
        const auto stored =
            platform::LocalDateTime::Parse(services->store->GetPlayerDataString(LadyBugGen::kWindowKey), culture);
        EXPECT_TRUE(stored) << c.what << ": a readable window start is stored";
    }
}

TEST_F(HouseWorldTest, EverySpotReachesEveryOtherAndSurpriseGrowsNearHer) {
    LoadHouse();
    LadyBugGen& gen = *LadyBugGen::Instance();
    // Each spot faces its own way over a full turn, not a few degrees.
    float widest = 0.0f;
    // glm::angle gives the size of the rotation in radians, hence the conversion of the bound
    // below.
    for (const auto& spot : gen.FlyPosList) widest = std::max(widest, glm::angle(spot->transform().localRotation));
    EXPECT_GT(widest, glm::radians(20.0f));
    auto* object = engine::GameObject::Create("TestBug");
    auto* bug = object->AddComponent<LadyBugController>();
    // This bug is made by hand instead of by Spawn, so it gets its generator here.
    bug->generator = &gen;
    for (const auto& from : gen.FlyPosList)
        for (const auto& to : gen.FlyPosList) {
            if (from == to) continue;
            object->transform().SetPosition(from->transform().position());
            // Every flight starts with the same heading, about 172 degrees round, whichever way
            // the starting spot faces. Most flights thus begin with a turn.
            object->transform().SetRotation(glm::angleAxis(3.0f, glm::vec3(0, 1, 0)));
            bug->currentStatues = Bug_Statues::flying;
            bug->Fly(to.Get());
            float nearest = 1e9f;
            // Allows 600 frames, which is ten seconds, and stops as soon as the bug has come
            // within kArrival. The closest approach is kept, so a bug that circles its target
            // without reaching it fails.
            for (int i = 0; i < 600 && nearest >= LadyBugController::kArrival; ++i) {
                nearest = std::min(nearest, glm::distance(object->transform().position(), to->transform().position()));
                Frames(1);
            }
            EXPECT_LT(nearest, LadyBugController::kArrival) << from->name << " to " << to->name;
        }

    auto* lumi = engine::GameObject::Find("Lumi");
    // Surprise starts at 5 each time: two units beside her it rises by 90 to 95, and at four units
    // it stays 5.
    for (auto [distance, gain] : {std::pair{2.0f, 90.0f}, std::pair{4.0f, 0.0f}}) {
        object->transform().SetPosition(lumi->transform().position() + glm::vec3(distance, 1.0f, 0.0f));
        bug->currentStatues = Bug_Statues::standing;
        bug->bug_surprise_percentage = 5.0f;
        // The check is given 100, which is above even the raised value of 95, so it answers false
        // both times.
        EXPECT_FALSE(bug->StandingCheck(100.0f));
        EXPECT_NEAR(bug->bug_surprise_percentage, 5.0f + gain, 1e-3f) << distance;
    }
}

TEST_F(HouseWorldTest, ANewViewRequestRedirectsTheMoveAndOneRingIsLit) {
    LoadHouse();
    auto& views = *AvatarCameraController::Instance();
    EXPECT_EQ(views.CurrentView(), "home");
    EXPECT_TRUE(views.TransitionTo("sofa"));
    // Half a second leaves the camera still on its way, so the request for home meets a running
    // move.
    Advance(0.5);
    views.TransitionHome();
    Advance(1.2);
    EXPECT_EQ(views.CurrentView(), "home");
    // Printed compares whole lines, so "[camera] moving to sofa" does not count here. The arrival
    // line must never appear for a view that was given up.
    EXPECT_FALSE(Printed("[camera] sofa"));
    EXPECT_TRUE(Printed("[camera] moving to sofa"));
    EXPECT_TRUE(Printed("[camera] home"));
    int lit = 0;
    // `selected()` adds 1 for each lit ring. Two would mean that the ring of the abandoned view
    // was left on.
    for (auto* ring : engine->FindObjectsOfType<RoomParticleController>()) lit += ring->selected();
    EXPECT_EQ(lit, 1);
    // There is no view of this name, so the request is refused by its return value.
    EXPECT_FALSE(views.TransitionTo("attic"));

    // A tap on a view's marker goes there.
    auto* marker = engine::GameObject::Find("CameraView_Bed")->GetComponent<engine::Collider>();
    // Raised directly, as a tap on the marker would be reported, so the test does not depend on
    // the marker being in view.
    engine->Events().Raise(ObjectTapped{"CameraView_Bed", "ViewMarker", marker->WorldCenter()});
    Advance(1.2);
    EXPECT_EQ(views.CurrentView(), "bed");
    EXPECT_FALSE(marker->enabled()) << "the view the camera is at takes no tap";

    // The footer's home button takes it back.
    engine->Events().Raise(CameraHomeRequested{});
    Advance(1.2);
    EXPECT_EQ(views.CurrentView(), "home");
}

TEST_F(HouseWorldTest, TheCatKeepsStillWhileChattingAndAsksForACaressOnlyInItsCorner) {
    auto* app = ApplicationManager::Instance();  // there from the start, as in the app
    LoadHouse();
    auto* cat = engine::GameObject::Find("Cat");
    auto* controller = cat->GetComponent<CatModelController>();
    app->isAvatarChatting = true;
    // One frame lets the cat notice the chat before its position is taken as the resting place.
    Frames(1);
    const glm::vec3 stopped = cat->transform().position();
    Advance(6.0);
    // An exact comparison: even the smallest drift over six seconds would fail.
    EXPECT_EQ(cat->transform().position(), stopped);
    EXPECT_EQ(Count("[cat] "), 0);
    app->isAvatarChatting = false;

    // Called directly, so that no random waiting time decides when the cat acts.
    controller->DoRandomAction();
    EXPECT_EQ(Count("[cat] action "), 1) << "far from her: an action";
    auto* lumi = engine::GameObject::Find("Lumi");
    // Without this the cat would walk on along its path and leave the places set below.
    cat->GetComponent<PathFollower>()->SetEnabled(false);
    // Near her but out of the caress corner (whatever the floor's height): still an action.
    cat->transform().SetPosition({1.8f, 0.0f, 0.2f});
    // Warp puts her there at once, with no walk. She is 1.2 units from the cat, so nearness alone
    // is shown not to be enough.
    lumi->GetComponent<engine::NavMeshAgent>()->Warp({1.8f, 0.0f, -1.0f});
    Frames(2);
    controller->DoRandomAction();
    EXPECT_EQ(Count("[cat] action "), 2);
    EXPECT_EQ(Count("[cat] asks for a caress"), 0);
    cat->transform().SetPosition({-1.0f, 0.0f, 1.6f});
    // Now they are about 0.82 units apart and the cat stands in its corner, so both conditions
    // hold.
    lumi->GetComponent<engine::NavMeshAgent>()->Warp({-0.2f, 0.0f, 1.4f});
    Frames(2);
    controller->DoRandomAction();
    EXPECT_EQ(Count("[cat] asks for a caress"), 1);
}

TEST_F(HouseWorldTest, SheLooksAtWhatSheIsToldForItsTimeThenAroundWithHerHeadTrailing) {
    LoadHouse();
    auto* table = engine::GameObject::Find("Table");
    AvatarReferenceController::Instance()->SetLookTarget(table, 1.0f);
    EXPECT_EQ(lines.back(), "[look] Table 1");
    auto* gaze = engine::GameObject::Find("Lumi")->GetComponent<LookController>();
    const float before = glm::distance(gaze->headPoint(), table->transform().position());
    Frames(1);
    const float after = glm::distance(gaze->headPoint(), table->transform().position());
    // The gaze point closes in exponentially: one frame of 1/60 s leaves exp(-(1/60) /
    // kHeadLatency) of the distance. A head that jumped to the target would leave nothing.
    EXPECT_NEAR(after / before, std::exp(-1.0f / 60.0f / LookController::kHeadLatency), 0.02f);
    // Her head bone turns towards it (the table lies ahead of her, to her left and below).
    ASSERT_TRUE(gaze->head);
    // A third of a second, well inside the one second she was told to look, so the head is
    // measured while the table is still its target.
    Frames(20);
    const glm::vec3 facing = gaze->head->transform().rotation() * glm::vec3(0, 0, 1);
    const glm::vec3 toTable = glm::normalize(table->transform().position() - gaze->head->transform().position());
    // A dot product of 0.95 between unit vectors means within about 18 degrees.
    EXPECT_GT(glm::dot(facing, toTable), 0.95f);
    // Marks where the new lines begin, so an "[look] idle" printed earlier cannot satisfy the
    // search below.
    const std::size_t seen = lines.size();
    ASSERT_TRUE(StepUntil([&] { return gaze->idle(); }, 1.2));
    // Other lines (the start-up's own) may come meanwhile.
    EXPECT_NE(std::find(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end(), "[look] idle"), lines.end());
}

// Another kind of remark on the same object (as the house events give): only it speaks.
class OtherRemark : public RemarkableObject {
public:
    // Answers with one fixed text, which cannot be mistaken for the furniture's own remark "mine".
    std::string SelectDesciption() override {
        SetInteractiveState(true);
        return "the other remark";
    }
};

TEST_F(HouseWorldTest, FurnitureRemarksInTurnAndGiveWayToAnotherRemarkOnTheSameObject) {
    LoadHouse();
    auto* table = engine::GameObject::Find("Table")->GetComponent<RemarkableFurniture>();
    ASSERT_NE(table, nullptr);
    const auto remarks = table->remarks;
    // Taking turns needs at least two remarks; with one, the two calls below would give the same
    // text.
    ASSERT_GE(remarks.size(), 2u);
    // In turn: no remark again before the other.
    const std::string first = table->SelectDesciption(), second = table->SelectDesciption();
    EXPECT_NE(first, second);
    for (const std::string& said : {first, second})
        EXPECT_NE(std::find(remarks.begin(), remarks.end(), said), remarks.end()) << said;
    EXPECT_TRUE(table->InteractiveState());

    auto* both = engine::GameObject::Create("Both");
    both->AddComponent<RemarkableFurniture>()->remarks = {"mine"};
    both->AddComponent<OtherRemark>();
    // Gives the components their first frames, in which the furniture remark withdraws in favour
    // of the other one.
    Frames(2);
    // Asks for the common base type, so both kinds would be found if both were still there.
    const auto left = both->GetComponents<RemarkableObject>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->SelectDesciption(), "the other remark");
}

TEST_F(HouseWorldTest, ABrokenHouseDoesNotOpen) {
    // Adds a key that the settings do not know. A single one is enough to refuse the whole house,
    // so that a misspelt setting is noticed.
    LoadHouse([](auto& house) { house["settings"]["RealCamera"]["zoom"] = 3; });
    // She is missing altogether: a refused house is not left half built.
    EXPECT_EQ(engine::GameObject::Find("Lumi"), nullptr);
    ASSERT_EQ(Count("[notice] the house cannot be loaded: "), 1);
    EXPECT_NE(lines.back().find("settings.RealCamera.zoom"), std::string::npos) << lines.back();
}

}  // namespace
}  // namespace lumi::testing
