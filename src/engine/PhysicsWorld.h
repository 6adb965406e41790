#pragma once

#include "engine/Connection.h"
#include "engine/RaycastHit.h"
#include "engine/Ref.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class btCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btCollisionWorld;
class btCollisionObject;
class btCollisionShape;

namespace lumi::engine {

class Collider;

// The collision world of one run (Bullet): every enabled collider, queries over them, and the
// trigger and contact reports, made each frame after the Updates. Layers are bits of a mask:
// a collider on layer L is seen by a query whose mask has bit L.
class PhysicsWorld {
public:
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the current engine (made on first use, stepped with its frames).
    static PhysicsWorld& Current();
    static std::uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

    // The first collider along the ray within `maxDistance` whose layer is in the mask;
    // triggers only when asked. `direction` need not be of unit length.
    std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                      std::uint32_t layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
    // The colliders touching the sphere, nearest centre first, as the objects stand now.
    std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask = kAllLayers,
                                         bool includeTriggers = false);

    // Moves every moving collider to its object's transform (a still one is placed when it
    // joins, and again by Collider::ShapeChanged); ray casts see the world as of the last sync
    // (the frame's step syncs first), so a caller that moved objects this frame syncs.
    void SyncTransforms();
    // Sync, then the frame's trigger and contact reports.
    void Step();
    std::size_t ColliderCount() const { return entries_.size(); }

    // Called by colliders.
    std::uint64_t NextId() { return ++lastId_; }
    void Add(Collider& collider);
    void Remove(Collider& collider);

private:
    struct Entry;
    class Dispatcher;
    using Pair = std::pair<std::uint64_t, std::uint64_t>;
    static void Report(Collider& a, Collider& b, int phase);
    // Whether `c`'s reports are about colliders on `other`'s layer.
    static bool Listens(const Collider& c, const Collider& other);
    void Sync(Entry& entry);

    std::unique_ptr<btCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btCollisionWorld> world_;
    std::unordered_map<std::uint64_t, std::unique_ptr<Entry>> entries_;
    std::vector<Entry*> moving_;  // the entries of colliders that move
    std::vector<Pair> touching_;  // sorted
    std::uint64_t lastId_ = 0;
    Connection stepping_;
};

}  // namespace lumi::engine
