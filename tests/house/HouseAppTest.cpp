/*
 * Runs the whole app on a temporary copy of the resources and talks to it through typed commands,
 * checking the printed answers. A configure function builds the copy before the app starts and can
 * alter the house data on the way. One fixture uses the data as shipped; the other puts in a wrong
 * value to show that the house then stays shut.
 */
#include "app/InjectedAppFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

namespace lumi::testing {
namespace {

using Edit = std::function<void(nlohmann::ordered_json&)>;

// The whole app headless with its terminal, on a copy of the resources whose house data the
// test's fixture changes first.
InjectedAppFixture::Configure CopiedHouse(Edit edit) {
    // Runs later, when the fixture sets up the app, so it holds its own copy of edit.
    return [edit](AppOptions& options, const std::filesystem::path& dir) {
        const std::filesystem::path shipped = std::filesystem::path(LUMI_SOURCE_DIR) / "resources";
        const std::filesystem::path copy = dir / "resources";
        std::filesystem::create_directories(copy / "scenes");
        // Everything but scenes is linked rather than copied. The scenes folder is a real
        // directory, so writing the altered house there leaves the shipped file untouched.
        for (const auto& entry : std::filesystem::directory_iterator(shipped))
            if (entry.path().filename() != "scenes")
                std::filesystem::create_directory_symlink(entry.path(), copy / entry.path().filename());
        std::ifstream in(shipped / "scenes/U_ElfHouse.json");
        auto house = nlohmann::ordered_json::parse(in);
        // An empty function means no change, as HouseAppTest asks for; calling it would throw.
        if (edit) edit(house);
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the app reads it.
        std::ofstream(copy / "scenes/U_ElfHouse.json") << house.dump(2);
        options.dataDir = dir / "data";
        options.resourcesDir = copy;
    };
}

class HouseAppTest : public InjectedAppFixture {
protected:
    HouseAppTest() : InjectedAppFixture(CopiedHouse({})) {}
};

class BrokenHouseAppTest : public InjectedAppFixture {
protected:
    // A string where a whole number is expected is the only difference from the shipped house.
    BrokenHouseAppTest()
        : InjectedAppFixture(CopiedHouse([](auto& house) { house["settings"]["LadyBugGen"]["MaxLadyBug"] = "six"; })) {}
};

TEST_F(HouseAppTest, TheHouseCommandsWorkInTheHouseAndSayWhereElse) {
    for (const char* command : {"/objects", "/camera", "/bugs"})
        EXPECT_EQ(Run(command), std::string("[notice] ") + command + " works in the house: /play first\n");
    // Wrong arguments are reported before the place is checked: these commands are given outside
    // the house, yet the answer is the usage line.
    EXPECT_EQ(Run("/objects all"), "[notice] usage: /objects\n");
    EXPECT_EQ(Run("/bugs now"), "[notice] usage: /bugs\n");
    EXPECT_EQ(Run("/camera sofa bed"), "[notice] usage: /camera [VIEW]\n");
    Run("/play");
    ASSERT_TRUE(StepUntil([&] { return Printed("[scene] U_ElfHouse"); })) << output.str();

    const std::string objects = Run("/objects");
    // Values that depend on layout or view are matched loosely. An object ends with two whole
    // numbers, or with the word offscreen, as the trigger zone does below.
    EXPECT_TRUE(std::regex_search(objects, std::regex(R"(\[object\] JackInTheBoxDoll jack \S+ \S+ \S+ \d+ \d+\n)")))
        << objects;
    EXPECT_TRUE(std::regex_search(objects, std::regex(R"(\[object\] Floor ground 0 0 0 \d+ \d+\n)"))) << objects;
    EXPECT_TRUE(std::regex_search(objects, std::regex(R"(\[object\] CatCaressZone trigger \S+ \S+ \S+ offscreen\n)")));
    EXPECT_TRUE(objects.ends_with("[object] end\n"));

    // regex_match has to cover the entire output, so an extra line would fail here, unlike the
    // searches above.
    EXPECT_TRUE(std::regex_match(Run("/camera"),
                                 std::regex(R"(\[camera\] home yaw=\S+ up=0\.7 distance=1\.2 zoom=60\n)")));
    EXPECT_EQ(Run("/camera attic"), "[notice] no view attic; views: home sofa bed bookshelf window\n");
    // The command answers at once; arrival is printed only after further frames, which the next
    // step waits for.
    EXPECT_EQ(Run("/camera sofa"), "[camera] moving to sofa\n");
    ASSERT_TRUE(StepUntil([&] { return Printed("[camera] sofa\n"); }));
    EXPECT_TRUE(std::regex_match(Run("/bugs"), std::regex(R"(\[bug\] today 0 of 7 since .+, alive [0-2]\n)")));
}

TEST_F(BrokenHouseAppTest, ABrokenHouseFileKeepsTheHouseShut) {
    // The fault is announced before anyone types /play, and the command below repeats it.
    ASSERT_TRUE(StepUntil([&] { return Printed("[notice] the house cannot be loaded: "); })) << output.str();
    EXPECT_TRUE(Printed("scenes/U_ElfHouse.json: settings.LadyBugGen.MaxLadyBug:")) << output.str();
    const std::string play = Run("/play");
    EXPECT_NE(play.find("[notice] the house cannot be loaded: "), std::string::npos) << play;
    // Gives a wrongly accepted house time to appear before its absence is checked.
    Frames(120);
    EXPECT_FALSE(Printed("[scene] U_ElfHouse"));
}

}  // namespace
}  // namespace lumi::testing
