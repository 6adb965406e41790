#include "avatar/AvatarCharacter.h"

#include "engine/Animator.h"
#include "engine/Log.h"
#include "platform/speech/MouthMorphs.h"

#include <cmath>

namespace lumi {

namespace {
std::vector<std::string> DefaultMorphNames() {
    std::vector<std::string> names = engine::Animator::DefaultLibrary()->MorphNames();
    for (auto mouth : platform::MouthMorphs::names) names.emplace_back(mouth);
    return names;
}
}  // namespace

AvatarCharacter::AvatarCharacter() : AvatarCharacter(DefaultMorphNames()) {}

AvatarCharacter::AvatarCharacter(const std::vector<std::string>& morphNames) {
    for (const auto& name : morphNames) morphs_.emplace(name, 0.0f);
}

bool AvatarCharacter::SetMorph(std::string_view name, float value) {
    auto it = morphs_.find(name);
    if (it == morphs_.end()) {
        engine::Log::Warning("Unknown morph '" + std::string(name) + "'");
        return false;
    }
    if (!std::isfinite(value)) {
        engine::Log::Warning("Morph '" + std::string(name) + "' refused a value that is not a number");
        return false;
    }
    it->second = value;
    return true;
}

float AvatarCharacter::GetMorph(std::string_view name) const {
    auto it = morphs_.find(name);
    return it == morphs_.end() ? 0.0f : it->second;
}

bool AvatarCharacter::HasMorph(std::string_view name) const { return morphs_.contains(name); }

}  // namespace lumi
