/*
 * Loads the full house scene from a temporary resources folder, so a test can change the house
 * data without touching the shipped file. LoadHouse builds that folder, moves the resource root to
 * it and loads the scene; the destructor moves the root back. Lines are collected from
 * construction on, and Printed and Count search them all.
 */
#include "house/HouseFixture.h"

#include "app/HouseSceneBuilder.h"
#include "core/ApplicationManager.h"
#include "engine/Resources.h"

#include <algorithm>
#include <fstream>

namespace lumi::testing {

HouseFixture::HouseFixture() {
    // The callback writes to `lines`, which is declared before `happenings` and therefore outlives
    // it.
    happenings = std::make_unique<HappeningLines>(engine->Events(), [this](const std::string& line) {
        lines.push_back(line);
    });
}

HouseFixture::~HouseFixture() { engine::Resources::SetRoot(std::filesystem::path(LUMI_SOURCE_DIR) / "resources"); }

void HouseFixture::LoadHouse(const std::function<void(nlohmann::ordered_json&)>& edit) {
    const std::filesystem::path shipped = std::filesystem::path(LUMI_SOURCE_DIR) / "resources";
    resources = dir.path() / "resources";
    std::filesystem::create_directories(resources / "scenes");
    // Everything but "scenes" is linked instead of copied. A linked "scenes" would send the write
    // below into the shipped house file.
    for (const auto& entry : std::filesystem::directory_iterator(shipped))
        if (entry.path().filename() != "scenes")
            std::filesystem::create_directory_symlink(entry.path(), resources / entry.path().filename());
    std::ifstream in(shipped / "scenes/U_ElfHouse.json");
    // ordered_json keeps the keys in file order, so the copy differs from the shipped data only by
    // the edit.
    nlohmann::ordered_json house = nlohmann::ordered_json::parse(in);
    // The default argument is an empty function, which would throw if called.
    if (edit) edit(house);
    std::ofstream(resources / "scenes/U_ElfHouse.json") << house.dump(2);
    engine::Resources::SetRoot(resources);
    engine->Scenes().RegisterScene(ApplicationManager::kHouseScene, HouseSceneBuilder::Build);
    engine->Scenes().LoadScene(ApplicationManager::kHouseScene);
    Frames(2);
}

void HouseFixture::Frames(int count) {
    for (int i = 0; i < count; ++i) engine->Step(1.0f / 60.0f);
}

bool HouseFixture::StepUntil(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0) + 1; ++i) {
        if (done()) return true;
        engine->Step(1.0f / 60.0f);
    }
    return done();
}

bool HouseFixture::Printed(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int HouseFixture::Count(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

}  // namespace lumi::testing
