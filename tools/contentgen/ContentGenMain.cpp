// lumi-contentgen [RESOURCES_DIR]: writes Lumi, the house and the menu backdrop as glTF, and
// the house layout, into the resources folder (the source tree's by default). Deterministic:
// the same sources always give the same bytes, so its output is committed.
#include "ClothingGenerator.h"
#include "ContentWriter.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
        std::cerr << "usage: lumi-contentgen [RESOURCES_DIR]\n";
        return argc > 2 ? 2 : 0;
    }
    const std::filesystem::path resources =
        argc == 2 ? std::filesystem::path(argv[1]) : std::filesystem::path(LUMI_SOURCE_DIR) / "resources";
    try {
        for (const auto& file : lumi::contentgen::ContentWriter::WriteAll(resources, resources))
            std::cout << "wrote " << (resources / file).string() << "\n";
        for (const auto& file : lumi::contentgen::ClothingGenerator::WriteAll(resources, resources))
            std::cout << "wrote " << (resources / file).string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "lumi-contentgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
