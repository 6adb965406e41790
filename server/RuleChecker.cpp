/*
 * Turns a rules folder into one sorted list of faults. Check reads the folder's texts, lets
 * RuleBook collect parse faults, adds the lint findings, then has the replies checked against the
 * names AppNames gathers from the resources folder. Failures to read either folder become entries
 * in the list too, so the faults found so far are still returned.
 */
#include "RuleChecker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace lumi::server {

ReplyMarkupChecker::Names RuleChecker::AppNames(const std::string& resourcesDir) {
    namespace fs = std::filesystem;
    const fs::path animationsFile = fs::path(resourcesDir) / "avatar" / "animations.json";
    std::ifstream in(animationsFile);
    if (!in) throw std::runtime_error(animationsFile.string() + ": cannot be read");
    // With exceptions turned off, bad syntax gives a discarded value, tested below.
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw std::runtime_error(animationsFile.string() + ": not JSON");
    ReplyMarkupChecker::Names names;
    try {
        for (const auto& state : json.at("states")) {
            const std::string name = state.at("name").get<std::string>();
            names.animations.insert(name);
            names.animationLayers.insert({name, state.at("layer").get<long>()});
        }
        for (const auto& emote : json.at("emoteMorphs")) names.emotes.insert(emote.get<std::string>());
    } catch (const nlohmann::json::exception& error) {
        // A missing key or wrong type throws a json exception, which is no std::runtime_error;
        // rethrown as one, it names the file and reaches Check's handler.
        throw std::runtime_error(animationsFile.string() + ": " + error.what());
    }
    const fs::path clips = fs::path(resourcesDir) / "para";
    std::error_code ec;
    // If the folder cannot be opened, ec is set and the loop runs zero times. The stem drops only
    // the last extension: "a.b.wav" gives "a.b".
    for (const auto& entry : fs::directory_iterator(clips, ec))
        if (entry.is_regular_file()) names.clips.insert(entry.path().stem().string());
    if (ec) throw std::runtime_error(clips.string() + ": " + ec.message());
    return names;
}

std::vector<RuleBook::Diagnostic> RuleChecker::Check(const std::string& rulesDir) {
    std::vector<RuleBook::Diagnostic> problems;
    std::vector<std::pair<std::string, std::string>> texts;
    try {
        texts = RuleBook::ReadFolder(rulesDir);
    } catch (const std::runtime_error& error) {
        return {{rulesDir, 0, error.what()}};
    }
    const RuleBook book = RuleBook::ReadTexts(texts, rulesDir, problems);
    const auto lint = book.Lint();
    problems.insert(problems.end(), lint.begin(), lint.end());
    // Worked out on the path text alone: "app/rules" gives "app/", and links are not followed.
    const std::string resources = (std::filesystem::path(rulesDir) / "..").lexically_normal().string();
    try {
        book.CheckReplies(ReplyMarkupChecker(AppNames(resources)), problems);
    } catch (const std::runtime_error& error) {
        problems.push_back({rulesDir, 0, std::string("the app's names cannot be read: ") + error.what()});
    }
    // The loader and the app's names may find the same fault; say it once.
    std::set<std::string> said;
    std::vector<RuleBook::Diagnostic> unique;
    for (auto& problem : problems)
        if (said.insert(problem.Text()).second) unique.push_back(std::move(problem));
    // Stable, so faults on the same line stay in the order they were found.
    std::stable_sort(unique.begin(), unique.end(),
                     [](const auto& a, const auto& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
    return unique;
}

}  // namespace lumi::server
