#include "app/LumiApp.h"
#include "app/TerminalCommands.h"
#include "app/TerminalFrontEnd.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

namespace lumi::testing {
namespace {

// The whole app headless with its terminal, on a copy of the resources whose house data a
// test may change.
class HouseAppTest : public ::testing::Test {
protected:
    void Start(const std::function<void(nlohmann::ordered_json&)>& edit = {}) {
        const std::filesystem::path shipped = std::filesystem::path(LUMI_SOURCE_DIR) / "resources";
        const std::filesystem::path copy = dir.path() / "resources";
        std::filesystem::create_directories(copy / "scenes");
        for (const auto& entry : std::filesystem::directory_iterator(shipped))
            if (entry.path().filename() != "scenes")
                std::filesystem::create_directory_symlink(entry.path(), copy / entry.path().filename());
        std::ifstream in(shipped / "scenes/U_ElfHouse.json");
        auto house = nlohmann::ordered_json::parse(in);
        if (edit) edit(house);
        std::ofstream(copy / "scenes/U_ElfHouse.json") << house.dump(2);
        AppOptions options;
        options.dataDir = dir.path() / "data";
        options.resourcesDir = copy;
        options.headless = true;
        app = std::make_unique<LumiApp>(options);
        terminal = std::make_unique<TerminalFrontEnd>(*app, input, output);
        TerminalCommands::Install(*terminal, *app);
        app->Start();
    }
    void TearDown() override {
        terminal.reset();
        if (app) app->Stop();
    }
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app->Frame(1.0f / 60);
            std::this_thread::yield();
        }
        return true;
    }
    bool Printed(const std::string& text) const { return output.str().find(text) != std::string::npos; }
    std::string Run(const std::string& line) {
        const std::size_t from = output.str().size();
        terminal->HandleLine(line);
        return output.str().substr(from);
    }

    TempDir dir;
    std::istringstream input;
    std::ostringstream output;
    std::unique_ptr<LumiApp> app;
    std::unique_ptr<TerminalFrontEnd> terminal;
};

TEST_F(HouseAppTest, TheHouseCommandsWorkInTheHouseAndSayWhereElse) {
    Start();
    for (const char* command : {"/objects", "/camera", "/bugs"})
        EXPECT_EQ(Run(command), std::string("[notice] ") + command + " works in the house: /play first\n");
    Run("/play");
    ASSERT_TRUE(StepUntil([&] { return Printed("[scene] U_ElfHouse"); })) << output.str();

    const std::string objects = Run("/objects");
    EXPECT_TRUE(std::regex_search(objects, std::regex(R"(\[object\] JackInTheBoxDoll jack \S+ \S+ \S+ \d+ \d+\n)")))
        << objects;
    EXPECT_TRUE(std::regex_search(objects, std::regex(R"(\[object\] Floor ground 0 0 0 \d+ \d+\n)"))) << objects;
    EXPECT_TRUE(std::regex_search(objects, std::regex(R"(\[object\] CatCaressZone trigger \S+ \S+ \S+ offscreen\n)")));
    EXPECT_TRUE(objects.ends_with("[object] end\n"));

    EXPECT_TRUE(std::regex_match(Run("/camera"),
                                 std::regex(R"(\[camera\] home yaw=\S+ up=0\.7 distance=1\.2 zoom=60\n)")));
    EXPECT_EQ(Run("/camera attic"), "[notice] no view attic; views: home sofa bed bookshelf window\n");
    EXPECT_EQ(Run("/camera sofa"), "[camera] moving to sofa\n");
    ASSERT_TRUE(StepUntil([&] { return Printed("[camera] sofa\n"); }));
    EXPECT_TRUE(std::regex_match(Run("/bugs"), std::regex(R"(\[bug\] today 0 of 7 since .+, alive [0-2]\n)")));
}

TEST_F(HouseAppTest, ABrokenHouseFileKeepsTheHouseShut) {
    Start([](auto& house) { house["settings"]["LadyBugGen"]["MaxLadyBug"] = "six"; });
    ASSERT_TRUE(StepUntil([&] { return Printed("[notice] the house cannot be loaded: "); })) << output.str();
    EXPECT_TRUE(Printed("scenes/U_ElfHouse.json: settings.LadyBugGen.MaxLadyBug:")) << output.str();
    const std::string play = Run("/play");
    EXPECT_NE(play.find("[notice] the house cannot be loaded: "), std::string::npos) << play;
    for (int i = 0; i < 120; ++i) app->Frame(1.0f / 60);
    EXPECT_FALSE(Printed("[scene] U_ElfHouse"));
}

}  // namespace
}  // namespace lumi::testing
