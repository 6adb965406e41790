/*
 * Checks what building the house events does with a spoilt or a bare house file. A test first
 * writes its own copy of the shipped file into the temporary folder and points the resource root
 * at it, then loads a scene whose one build step is the events builder, so CopiedHouse must run
 * before Build. The outcome is read from the log, the raised notices and whether an EventManager
 * exists.
 */
#include "house/HouseEventsBuilder.h"

#include "engine/Resources.h"
#include "engine/Scene.h"
#include "house/EventManager.h"
#include "house/HouseEventHappenings.h"
#include "support/CoreFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace lumi;

namespace {

class HouseEventsBuilderTest : public lumi::testing::CoreFixture {
protected:
    // The root is shared by the whole process, so it is put back here, which also covers a test
    // that an ASSERT ended early.
    ~HouseEventsBuilderTest() override { engine::Resources::SetRoot(original); }

    // A resources folder holding only a house file: the shipped one, spoilt by `spoil`.
    void CopiedHouse(const std::function<void(nlohmann::json&)>& spoil) {
        // Read before SetRoot below, while the root still leads to the shipped file.
        auto house = nlohmann::json::parse(engine::Resources::LoadText("scenes/U_ElfHouse.json"));
        spoil(house);
        std::filesystem::create_directories(dir.path() / "res" / "scenes");
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // build reads it.
        std::ofstream(dir.path() / "res" / "scenes" / "U_ElfHouse.json") << house.dump();
        engine::Resources::SetRoot(dir.path() / "res");
    }
    void Build() {
        engine->Scenes().RegisterScene("House", [](engine::SceneBuildSteps& steps) {
            steps.Add([](engine::Scene& scene) { HouseEventsBuilder::Build(scene); });
        });
        engine->Scenes().LoadScene("House");
        engine->Step(1.0f / 60);
    }

    std::filesystem::path original = engine::Resources::Root();
};

TEST_F(HouseEventsBuilderTest, ABadHouseFileIsOneErrorNamingFileAndKeyAndNoEvents) {
    CopiedHouse([](nlohmann::json& h) { h["events"]["list"][2]["AnimationLayer"] = "top"; });
    std::vector<std::string> notices;
    // Subscribed before Build, because the notice is raised while the scene loads.
    auto listening =
        engine->Events().Subscribe<HouseEventNotice>([&](const HouseEventNotice& n) { notices.push_back(n.text); });
    Build();
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "scenes/U_ElfHouse.json: events.list[2].AnimationLayer"), 1);
    ASSERT_EQ(notices.size(), 1u);
    // With start position 0, rfind can match only at the very beginning, so a result of 0 means
    // the notice starts with this text.
    EXPECT_EQ(notices[0].rfind("the house events cannot be loaded: scenes/U_ElfHouse.json: events.list[2]", 0), 0u)
        << notices[0];
    EXPECT_FALSE(engine->FindObjectOfType<EventManager>());
}

TEST_F(HouseEventsBuilderTest, PlacesAndObjectsTheHouseLacksAreWarningsAndLeftOut) {
    CopiedHouse([](nlohmann::json&) {});
    Build();  // a house of its events alone: no spots, no furniture, no box, no UI root
    EXPECT_TRUE(engine->FindObjectOfType<EventManager>());
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "no object 'Table' to remark on"), 1);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "The house has no JackInTheBox"), 1);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "House event Yoga: no location object 'YogaSpot'"), 1);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, ""), 0);
}

}  // namespace
