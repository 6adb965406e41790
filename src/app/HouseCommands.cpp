/*
 * Adds the terminal commands /objects, /camera and /bugs, which report on the house scene or move
 * its camera, and finds a screen pixel where a tap would reach a given collider. Install registers
 * the handlers; each checks its arguments first and then the scene through RequireHouse.
 * ObjectLines brings the physics world up to date and then asks TapPoint about each enabled
 * collider it lists.
 */
#include "app/HouseCommands.h"

#include "app/LumiApp.h"
#include "app/TerminalFrontEnd.h"
#include "app/VirtualScreen.h"
#include "avatar/NumberText.h"
#include "core/ApplicationManager.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PhysicsWorld.h"
#include "engine/ui/EventSystem.h"
#include "house/AvatarCameraController.h"
#include "house/LadyBugGen.h"
#include "house/RealCamera.h"
#include "platform/services/Services.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

// The camera is part of the test, so code behind it may use RealCamera::Instance() without a null
// check, as CameraCommand does.
bool InHouse() {
    auto* manager = ApplicationManager::Instance();
    return manager && manager->currentSceneName == ApplicationManager::kHouseScene && RealCamera::Instance();
}

// Prints the refusal itself; the caller only has to return.
bool RequireHouse(TerminalFrontEnd& terminal, const std::string& command) {
    if (InHouse()) return true;
    terminal.Print("[notice] " + command + " works in the house: /play first");
    return false;
}

// The first match wins: trigger, then name, then tag. A trigger tagged Cat is therefore "trigger",
// and an unknown tag ends as "furniture".
std::string Kind(const engine::Collider& collider) {
    const engine::GameObject& object = *collider.gameObject();
    if (collider.isTrigger) return "trigger";
    if (object.name == "JackInTheBox" || object.name == "JackInTheBoxDoll") return "jack";
    if (object.tag == "Ground") return "ground";
    if (object.tag == "Wall") return "wall";
    if (object.tag == "LadyBug") return "ladybug";
    if (object.tag == "Cat") return "cat";
    if (object.tag == "ViewMarker") return "view";
    if (object.tag == "Player") return "player";
    return "furniture";
}

void CameraCommand(TerminalFrontEnd& terminal, const std::string& arguments) {
    const std::string view = TerminalFrontEnd::Trim(arguments);
    // Runs after trimming, so outer spaces are fine but "a b" is refused, even outside the house.
    if (view.find_first_of(" \t") != std::string::npos) return terminal.Print("[notice] usage: /camera [VIEW]");
    if (!RequireHouse(terminal, "/camera")) return;
    auto* views = AvatarCameraController::Instance();
    if (view.empty()) {
        const RealCamera& camera = *RealCamera::Instance();
        terminal.Print("[camera] " + (views ? views->CurrentView() : std::string("home")) +
                       " yaw=" + NumberText(camera.rotateAround) + " up=" + NumberText(camera.DistanceUp) +
                       " distance=" + NumberText(camera.DistanceAway) + " zoom=" + NumberText(camera.CameraZoom));
        return;
    }
    // Without a view controller "home" is the only view named, and any request to move ends here.
    if (!views || !views->TransitionTo(view))
        terminal.Print("[notice] no view " + view + "; views: " + (views ? views->ViewNames() : std::string("home")));
}

void BugsCommand(TerminalFrontEnd& terminal) {
    if (!RequireHouse(terminal, "/bugs")) return;
    LadyBugGen* gen = LadyBugGen::Instance();
    if (!gen) return terminal.Print("[notice] no ladybugs in this house");
    terminal.Print("[bug] today " + std::to_string(gen->daybugCount) + " of " + std::to_string(gen->Cap()) + " since " +
                   gen->windowStart().Format(platform::Services::Current().culture) + ", alive " +
                   std::to_string(gen->curbugCount));
}

}  // namespace

// Tries the centre, then a grid around it from near to far, then the whole screen, and returns the
// first pixel that passes every test. Triggers have no tap point.
std::optional<glm::ivec2> HouseCommands::TapPoint(const engine::Collider& collider) {
    RealCamera* camera = RealCamera::Instance();
    if (!camera || collider.isTrigger) return std::nullopt;
    auto& world = engine::PhysicsWorld::Current();
    const glm::vec3 center = collider.WorldCenter();
    // The shape's reach around its centre, sampled on a grid of screen points from the middle out.
    float reach = collider.radius;
    // Half the box's diagonal covers it in any rotation: half extents (3, 4, 0) give 5.
    if (collider.shape == engine::Collider::Shape::Box) reach = glm::length(collider.halfExtents);
    if (collider.shape == engine::Collider::Shape::Capsule) reach = std::max(collider.radius, collider.height * 0.5f);
    const auto middle = camera->ToScreen(center);
    std::vector<glm::vec2> points;
    if (middle) points.push_back(*middle);
    // Inverted bounds stay inverted if no corner projects, which makes the check below skip the
    // grid.
    glm::vec2 low(INFINITY), high(-INFINITY);
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs; i = 5 gives +, -, +.
        const glm::vec3 corner =
            center + glm::vec3(i & 1 ? reach : -reach, i & 2 ? reach : -reach, i & 4 ? reach : -reach);
        if (auto p = camera->ToScreen(corner)) {
            low = glm::min(low, *p);
            high = glm::max(high, *p);
        }
    }
    if (low.x <= high.x) {
        constexpr int kSteps = 12;
        for (int y = 0; y <= kSteps; ++y)
            for (int x = 0; x <= kSteps; ++x)
                points.push_back(low + (high - low) * glm::vec2(x, y) / static_cast<float>(kSteps));
        const glm::vec2 m = middle.value_or((low + high) * 0.5f);
        // The projected centre, if present, stays first and out of the sort.
        std::stable_sort(points.begin() + (middle ? 1 : 0), points.end(),
                         [&](glm::vec2 a, glm::vec2 b) { return glm::distance(a, m) < glm::distance(b, m); });
    }
    // Then the whole screen, for a large object seen from inside (the floor, a wall).
    constexpr int kGrid = 24;
    for (int y = kGrid / 2; y < VirtualScreen::kHeight; y += kGrid)
        for (int x = kGrid / 2; x < VirtualScreen::kWidth; x += kGrid) points.emplace_back(x, y);
    for (glm::vec2 p : points) {
        // Rounding comes before the tests, so the pixel returned is the very one tested.
        const glm::ivec2 pixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
        if (!VirtualScreen::Contains(glm::vec2(pixel))) continue;
        if (engine::EventSystem::IsPointerOverUi(VirtualScreen::ToCanvas(glm::vec2(pixel)))) continue;
        const auto [origin, direction] = camera->ScreenRay(glm::vec2(pixel));
        const auto hit = world.Raycast(origin, direction, RealCamera::kTapDistance);
        // Another collider hit by the ray rules the pixel out.
        if (hit && hit->collider == &collider) return pixel;
    }
    return std::nullopt;
}

std::vector<std::string> HouseCommands::ObjectLines() {
    std::vector<std::string> lines;
    // TapPoint casts rays, so colliders must first match their objects' current transforms.
    engine::PhysicsWorld::Current().SyncTransforms();
    for (engine::Collider* collider : engine::Engine::Current().FindObjectsOfType<engine::Collider>()) {
        // Disabled view markers are still listed, but print as "offscreen".
        if (!collider->enabled() && collider->gameObject()->tag != "ViewMarker") continue;
        const glm::vec3 at = collider->transform().position();
        const auto point = collider->enabled() ? TapPoint(*collider) : std::nullopt;
        lines.push_back("[object] " + collider->gameObject()->name + " " + Kind(*collider) + " " + NumberText(at.x) +
                        " " + NumberText(at.y) + " " + NumberText(at.z) + " " +
                        (point ? std::to_string(point->x) + " " + std::to_string(point->y) : std::string("offscreen")));
    }
    // Marks the end of the list, even when it has no objects.
    lines.push_back("[object] end");
    return lines;
}

// The handlers hold the terminal by reference, so it must outlive them.
void HouseCommands::Install(TerminalFrontEnd& terminal, LumiApp&) {
    terminal.AddCommand("/objects", [&terminal](const std::string& a) {
        if (!TerminalFrontEnd::Trim(a).empty()) return terminal.Print("[notice] usage: /objects");
        if (!RequireHouse(terminal, "/objects")) return;
        for (const std::string& line : ObjectLines()) terminal.Print(line);
    });
    terminal.AddCommand("/camera", [&terminal](const std::string& a) { CameraCommand(terminal, a); });
    terminal.AddCommand("/bugs", [&terminal](const std::string& a) {
        if (!TerminalFrontEnd::Trim(a).empty()) return terminal.Print("[notice] usage: /bugs");
        BugsCommand(terminal);
    });
}

}  // namespace lumi
