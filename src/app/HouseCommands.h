#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

namespace engine {
class Collider;
}

// The house world's commands:
//   /objects        one "[object] NAME KIND X Y Z SX SY" per object with a collider, then "[object] end"
//   /camera [VIEW]  the camera's targets, or a move to that view
//   /bugs           the ladybugs' day window
struct HouseCommands {
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);

    // The /objects lines of the house as it stands.
    static std::vector<std::string> ObjectLines();
    // A virtual-screen point, under no UI control, where a tap's ray meets this collider first.
    static std::optional<glm::ivec2> TapPoint(const engine::Collider& collider);
};

}  // namespace lumi
