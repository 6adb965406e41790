/*
 * Loads the stored id, or draws a new one and stores it. A stored text is used only if IsValid
 * accepts it; a file with other content is renamed, and the constructor then goes on as on a first
 * launch. id_ is set last, after the new id has been written.
 */
#include "platform/device/DeviceIdentifier.h"

#include "engine/Log.h"
#include "platform/device/AtomicFile.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace lumi::platform {

bool DeviceIdentifier::IsValid(std::string_view id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string DeviceIdentifier::MakeRandomId() {
    std::random_device device;
    constexpr char digits[] = "0123456789abcdef";
    std::string id;
    while (id.size() < 32) {
        // Each draw gives 32 bits, used four at a time as eight digits, so four draws fill the id.
        unsigned int bits = device();
        for (int i = 0; i < 8 && id.size() < 32; ++i, bits >>= 4) {
            id.push_back(digits[bits & 0xf]);
        }
    }
    return id;
}

DeviceIdentifier::DeviceIdentifier(const std::filesystem::path& dataDir) {
    std::filesystem::path file = dataDir / kFileName;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file ends in a newline, which would fail the length check in IsValid.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (in.good() || in.eof()) {
            if (IsValid(text)) {
                id_ = text;
                return;
            }
        }
        std::filesystem::path aside = file.string() + ".invalid";
        // Takes the first free name (".invalid", ".invalid-2", ".invalid-3"), so files set aside
        // earlier are kept.
        for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
            aside = file.string() + ".invalid-" + std::to_string(n);
        }
        std::filesystem::rename(file, aside, ec);
        // Going on would write the new id to the path that still holds the old file.
        if (ec) {
            throw std::system_error(ec, "Cannot move aside the unreadable device id file " + file.string());
        }
        engine::Log::Error("Device id file " + file.string() + " holds no valid id; moved it aside to " +
                           aside.string() + " and made a new id");
    }
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        throw std::system_error(ec, "Cannot create the data dir " + dataDir.string());
    }
    std::string id = MakeRandomId();
    AtomicFile::Write(file, id + "\n");
    id_ = std::move(id);
}

}  // namespace lumi::platform
