/*
 * Turns path corners from the navigation mesh into frame-by-frame movement. SetDestination stores
 * the corners still ahead, and Update consumes them from the front, moving the transform along
 * each leg. corners_ is the shared state: remainingDistance measures it, and that length drives
 * both braking and stopping. Reaching the end leaves the last corner in place, so only ResetPath,
 * directly or through Warp, empties the path.
 */
#include "engine/NavMeshAgent.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Transform.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace lumi::engine {
namespace {

bool Finite(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

const NavMesh* NavMeshAgent::Mesh() const {
    // A surface that is set but not baked gives null here; there is no fallback to the active one.
    const NavMeshSurface* holder = surface ? surface.Get() : NavMeshSurface::Active();
    if (!holder || !holder->navMesh().IsBaked()) return nullptr;
    return &holder->navMesh();
}

bool NavMeshAgent::CalculatePath(const glm::vec3& target, std::vector<glm::vec3>& corners) const {
    if (!Finite(target)) {
        Log::Warning("NavMeshAgent: destination is not a finite point; ignored");
        return false;
    }
    const NavMesh* mesh = Mesh();
    if (!mesh) return false;
    std::vector<glm::vec3> found = mesh->FindPath(transform().position(), target);
    if (found.empty()) return false;
    // Written only on success, so a failed call leaves the caller's corners as they were.
    corners = std::move(found);
    return true;
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
    std::vector<glm::vec3> found;
    if (!CalculatePath(target, found)) return false;
    destination_ = found.back();
    // The first corner is where the agent stands, snapped onto the mesh.
    if (found.size() > 1) found.erase(found.begin());
    // A lone corner is kept so hasPath() holds. currentSpeed_ is untouched, so a moving agent
    // changes route without losing pace.
    corners_ = std::move(found);
    return true;
}

void NavMeshAgent::ResetPath() {
    corners_.clear();
    velocity_ = glm::vec3(0.0f);
    currentSpeed_ = 0.0f;
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
    if (!Finite(position)) {
        Log::Warning("NavMeshAgent: warp position is not a finite point; ignored");
        return false;
    }
    const NavMesh* mesh = Mesh();
    if (!mesh) return false;
    const std::optional<glm::vec3> onMesh = mesh->ClosestPoint(position);
    if (!onMesh) return false;
    transform().SetPosition(*onMesh);
    ResetPath();
    return true;
}

float NavMeshAgent::remainingDistance() const {
    if (corners_.empty()) return 0.0f;
    float total = glm::distance(transform().position(), corners_.front());
    for (std::size_t i = 0; i + 1 < corners_.size(); ++i) total += glm::distance(corners_[i], corners_[i + 1]);
    return total;
}

void NavMeshAgent::TurnTowards(const glm::vec3& direction, float dt) {
    const glm::vec2 flat(direction.x, direction.z);
    const float rate = FiniteOrZero(angularSpeed);
    if (glm::length(flat) < 1e-5f || rate <= 0.0f) return;
    const glm::vec3 facing = transform().forward();
    const float current = std::atan2(facing.x, facing.z);
    float turn = std::atan2(flat.x, flat.y) - current;
    // From 170 to -170 degrees the raw difference is -340, which becomes +20.
    turn = std::remainder(turn, glm::two_pi<float>());  // the short way round
    const float most = glm::radians(rate) * dt;
    turn = std::clamp(turn, -most, most);
    // Sets a pure yaw, so pitch and roll are dropped.
    transform().SetRotation(glm::angleAxis(current + turn, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void NavMeshAgent::Update() {
    const float dt = Engine::Current().Time().deltaTime;
    if (dt <= 0.0f) return;
    const float pace = std::max(0.0f, FiniteOrZero(speed));
    const float stopAt = std::max(0.0f, FiniteOrZero(stoppingDistance));
    const float remaining = remainingDistance();
    // Past this test remaining exceeds stopAt, which keeps the square root below real and the step
    // positive.
    if (!hasPath() || isStopped || pace <= 0.0f || remaining <= std::max(stopAt, 1e-5f)) {
        velocity_ = glm::vec3(0.0f);
        currentSpeed_ = 0.0f;
        return;
    }

    const float accel = FiniteOrZero(acceleration);
    if (accel > 0.0f) {
        // Brakes so it comes to rest where it stops rather than overshooting.
        const float braking = std::sqrt(2.0f * accel * (remaining - stopAt));
        // From v² = 2ad: at 8 m/s² with 0.25 m left the limit is 2 m/s. Speeding up is gradual,
        // but a lower limit applies at once.
        const float wanted = std::min(pace, braking);
        currentSpeed_ = currentSpeed_ < wanted ? std::min(wanted, currentSpeed_ + accel * dt) : wanted;
    } else {
        currentSpeed_ = pace;
    }

    const glm::vec3 start = transform().position();
    glm::vec3 at = start;
    float step = std::min(currentSpeed_ * dt, remaining - stopAt);
    while (step > 0.0f) {
        const float leg = glm::distance(at, corners_.front());
        // One step may pass several corners, each leg using up part of it. Here leg is above zero,
        // so the division is sound.
        if (leg > step) {
            at += (corners_.front() - at) * (step / leg);
            break;
        }
        at = corners_.front();
        step -= leg;
        if (corners_.size() == 1) break;  // the last corner stays, so the path reads as reached
        corners_.erase(corners_.begin());
    }
    transform().SetPosition(at);
    velocity_ = (at - start) / dt;
    // front() exists because the last corner is never erased; standing on it gives a zero
    // direction, which TurnTowards ignores.
    if (updateRotation) TurnTowards(corners_.front() - at, dt);
}

}  // namespace lumi::engine
