/*
 * Holds the avatar's morph values in a table whose names are fixed at construction, and copies
 * them to the body's meshes once a frame. SetMorph changes only the table; LateUpdate does the
 * copying, so several changes within a frame end in one write of the last value. WearModel
 * supplies the meshes that LateUpdate fills.
 */
#include "avatar/AvatarCharacter.h"

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/speech/MouthMorphs.h"

#include <algorithm>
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

// Every morph starts at 0, and a name given twice makes one entry, since emplace keeps the first.
AvatarCharacter::AvatarCharacter(const std::vector<std::string>& morphNames) {
    for (const auto& name : morphNames) morphs_.emplace(name, 0.0f);
}

bool AvatarCharacter::SetMorph(std::string_view name, float value) {
    auto it = morphs_.find(name);
    if (it == morphs_.end()) {
        engine::Log::Warning("Unknown morph '" + std::string(name) + "'");
        return false;
    }
    // Infinities are refused here as well as NaN, and the old value stays.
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

std::vector<engine::GameObject*> AvatarCharacter::WearModel(const engine::GltfModel& model,
                                                            const std::string& hairStyle) {
    std::vector<engine::GameObject*> made = model.Instantiate(&gameObject()->transform());
    std::vector<engine::GameObject*> hair;
    for (engine::GameObject* object : made)
        if (object && object->name.starts_with("Hair_")) hair.push_back(object);
    // With Hair_A and Hair_B in the model, asking for Hair_B shows just that one, while an unknown
    // name shows Hair_A, the first made. Without any hair nodes the loop below does not run, so
    // front() is never called on an empty list.
    const bool known = std::any_of(hair.begin(), hair.end(), [&](auto* h) { return h->name == hairStyle; });
    for (engine::GameObject* style : hair) style->SetActive(known ? style->name == hairStyle : style == hair.front());
    for (engine::GameObject* object : made)
        if (object)
            if (auto* renderer = object->GetComponent<engine::SkinnedMeshRenderer>())
                skinnedMeshes.emplace_back(renderer);
    return made;
}

// An emote set to 50 becomes a weight of 0.5, while a mouth shape set to 0.5 stays 0.5.
float AvatarCharacter::MorphWeight(std::string_view name, float value) {
    for (auto mouth : platform::MouthMorphs::names)
        if (mouth == name) return value;
    return value / 100.0f;
}

void AvatarCharacter::LateUpdate() {
    for (const auto& ref : skinnedMeshes) {
        engine::SkinnedMeshRenderer* renderer = ref.Get();
        if (!renderer || !renderer->mesh) continue;
        const auto& targets = renderer->mesh->morphs;
        // Sized to the mesh's targets so index i matches in both lists. A target the character has
        // no morph for keeps the weight it already had.
        renderer->morphWeights.resize(targets.size(), 0.0f);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            auto it = morphs_.find(targets[i].name);
            if (it != morphs_.end()) renderer->morphWeights[i] = MorphWeight(it->first, it->second);
        }
    }
}

}  // namespace lumi
