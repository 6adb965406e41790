#pragma once

#include "engine/Component.h"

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

private:
    std::map<std::string, float, std::less<>> morphs_;
};

}  // namespace lumi
