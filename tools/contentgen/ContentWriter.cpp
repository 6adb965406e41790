/*
 * Turns the animation set under the input folder into the avatar's model, and adds the generated
 * rooms, sprite and layout under the output folder. WriteAll reads the set, makes the folders,
 * lets the generators build in memory and the writers store the results. GltfWriter hands back the
 * names of the pictures it wrote, which are merged into the returned list without repeats. A
 * failure throws, so there is a list only when the writes went through.
 */
#include "ContentWriter.h"

#include "GltfWriter.h"
#include "LumiGenerator.h"
#include "RoomGenerator.h"
#include "SpriteGenerator.h"
#include "platform/speech/MouthMorphs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace lumi::contentgen {

namespace {

LumiGenerator::Input ReadAnimationSet(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    nlohmann::json data;
    try {
        data = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    LumiGenerator::Input input;
    // A missing key and a value of the wrong type both throw nlohmann exceptions here, which are
    // rethrown with the file's name in front.
    try {
        for (const auto& clip : data.at("clips")) input.clips.push_back({clip.at("name"), clip.at("length")});
        for (const auto& name : data.at("emoteMorphs")) input.emoteMorphs.push_back(name);
        for (const auto& ear : data.at("earMorphs")) input.earMorphs.push_back(ear.at("name"));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    // The mouth shapes come from the speech code's own table, not from the JSON, so BuildMorphs
    // must know these names too.
    for (auto mouth : platform::MouthMorphs::names) input.mouthMorphs.emplace_back(mouth);
    return input;
}

}  // namespace

std::vector<std::filesystem::path> ContentWriter::WriteAll(const std::filesystem::path& input,
                                                           const std::filesystem::path& output) {
    // Read before any folder is made, so a bad animation set leaves the output untouched.
    const LumiGenerator::Input animationSet = ReadAnimationSet(input / "avatar/animations.json");
    std::filesystem::create_directories(output / "models");
    std::filesystem::create_directories(output / "scenes");
    std::vector<std::filesystem::path> files = {"models/lumi.gltf",
                                                "models/lumi.bin",
                                                "models/house.gltf",
                                                "models/house.bin",
                                                "models/menu_backdrop.gltf",
                                                "models/menu_backdrop.bin",
                                                "scenes/U_ElfHouse.json",
                                                "models/lumi_test_piece.gltf",
                                                "models/lumi_test_piece.bin",
                                                "sprites/ruby.png"};
    // Pictures shared by two models are written by both, alike.
    auto pictures = [&](const std::vector<std::string>& names) {
        // Write returns bare names, so "models/" is put in front before the search as well as
        // before the insertion.
        for (const std::string& name : names)
            if (std::find(files.begin(), files.end(), "models/" + name) == files.end()) files.push_back("models/" + name);
    };
    pictures(GltfWriter::Write(LumiGenerator::Build(animationSet), output / "models/lumi.gltf"));
    pictures(GltfWriter::Write(LumiGenerator::TestPiece(), output / "models/lumi_test_piece.gltf"));
    std::filesystem::create_directories(output / "sprites");
    SpriteGenerator::WritePng(output / "sprites/ruby.png", SpriteGenerator::kRubySize, SpriteGenerator::kRubySize,
                              SpriteGenerator::Ruby());
    pictures(GltfWriter::Write(RoomGenerator::House(), output / "models/house.gltf"));
    pictures(GltfWriter::Write(RoomGenerator::MenuBackdrop(), output / "models/menu_backdrop.gltf"));
    const std::filesystem::path layout = output / "scenes/U_ElfHouse.json";
    std::ofstream out(layout, std::ios::binary | std::ios::trunc);
    out << RoomGenerator::HouseLayout().dump(2) << '\n';
    // A failed open, write or flush leaves the stream in a failed state, so this one check covers
    // the three.
    if (!out.flush()) throw std::runtime_error(layout.string() + ": cannot be written");
    return files;
}

}  // namespace lumi::contentgen
