/*
 * Parses the flags, reads the puzzle file as JSON, checks it unless told not to, and posts it with
 * the recipient and text to the admin interface. The first failure ends the command, so nothing is
 * sent unless the earlier steps passed. Failures after the parsing go through one lambda that
 * prints the reason and yields exit code 1.
 */
#include "PushCommand.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

#include "AdminClient.h"
#include "AdminToken.h"
#include "puzzle/PushedPuzzleCheck.h"

namespace lumi::server {

int PushCommand::Run(int argc, char** argv) {
    CLI::App app{"Send a word puzzle to the app through the push service"};
    app.name("lumi-server push");
    std::string pushServer, tokenFile, to = "*", body, puzzleFile;
    bool noCheck = false;
    app.add_option("--push-server", pushServer, "The push address, http://HOST:PORT/")->required();
    app.add_option("--token-file", tokenFile, "File holding the admin token")->required();
    app.add_option("--to", to, "An installation id, or * for every installation")->capture_default_str();
    app.add_option("--body", body, "The notification's text");
    app.add_option("--puzzle", puzzleFile, "JSON file with word, answer, valid_word, bonus_gem")->required();
    app.add_flag("--no-check", noCheck, "Send without checking the puzzle (the app still checks it)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help as a ParseError too, with exit code 0; exit() prints the help or
        // the message, and any other code becomes 2.
        return app.exit(error) == 0 ? 0 : 2;
    }
    auto refuse = [](const std::string& why) {
        std::cerr << "lumi-server push: refused: " << why << '\n';
        return 1;
    };
    std::ifstream in(puzzleFile);
    if (!in) return refuse("cannot read " + puzzleFile);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value instead of a throw, so an empty file
    // ends in the refusal below.
    const nlohmann::json puzzle = nlohmann::json::parse(text.str(), nullptr, false);
    if (puzzle.is_discarded() || !puzzle.is_object()) return refuse(puzzleFile + " is not a JSON object");
    if (!noCheck)
        if (const auto broken = PushedPuzzleCheck::Check(puzzle)) return refuse(*broken);
    try {
        const AdminClient client(pushServer, AdminToken::Read(tokenFile));
        const nlohmann::json request = {{"to", to}, {"body", body}, {"data", puzzle}};
        const AdminClient::Response response = client.Post("/admin/push", request.dump());
        // Parsed without throwing as well: an error answer that is not JSON is then shown as its
        // raw text.
        const nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
        if (response.status != 200) {
            const bool reason = answer.is_object() && answer.contains("error") && answer["error"].is_string();
            return refuse(std::to_string(response.status) + " " +
                          (reason ? answer["error"].get<std::string>() : response.body));
        }
        if (!answer.is_object() || !answer.contains("id")) return refuse("the push server answered " + response.body);
        // An answer without a recipients count prints 0.
        std::cout << answer["id"].get<std::string>() << " recipients " << answer.value("recipients", 0) << std::endl;
    } catch (const std::exception& error) {
        return refuse(error.what());
    }
    return 0;
}

}  // namespace lumi::server
