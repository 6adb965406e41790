#pragma once

#include "engine/Component.h"
#include "engine/GltfModel.h"
#include "engine/Ref.h"
#include "engine/SkinnedMeshRenderer.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumi {

// The avatar in the character system: its morph targets (blend shapes), set by name. Only
// the morphs the character has can be set; a name from outside that it lacks is refused with
// one warning per call, so a bad reply cannot grow the table.
class AvatarCharacter : public engine::Component {
public:
    // With no names given, the morphs of the avatar's animation set plus the mouth shapes.
    AvatarCharacter();
    explicit AvatarCharacter(const std::vector<std::string>& morphNames);

    // False, with a warning, for an unknown name or a value that is not a number.
    bool SetMorph(std::string_view name, float value);
    // 0 for an unknown name.
    float GetMorph(std::string_view name) const;
    bool HasMorph(std::string_view name) const;

    // Builds her body from `model` under this object: the skeleton, the skinned meshes (taken
    // into skinnedMeshes) and of the hair styles (nodes named "Hair_..."), only `hairStyle`, or the
    // first when it is empty or unknown. The objects made, by node index.
    std::vector<engine::GameObject*> WearModel(const engine::GltfModel& model, const std::string& hairStyle = {});

    // The meshes her morphs shape; each frame (LateUpdate, after everything that sets morphs)
    // every morph they share with the character is written to them as a 0..1 weight.
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> skinnedMeshes;

    // The one place the scales meet: the mouth shapes of the lip sync are 0..1 already, every
    // other morph (emotes, ears) is set in percent. Not clamped: the renderer clamps when it
    // draws, and the stored value stays as set.
    static float MorphWeight(std::string_view name, float value);

    void LateUpdate() override;

private:
    std::map<std::string, float, std::less<>> morphs_;
};

}  // namespace lumi
