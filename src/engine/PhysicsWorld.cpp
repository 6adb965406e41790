/*
 * Mirrors the engine's colliders in a Bullet collision world, which answers ray and sphere queries
 * and tells which pairs touch. Add builds a shape and an object for a collider, Sync carries later
 * movement across, and Remove takes them out. Step syncs, lets the broadphase pair up boxes,
 * narrows the pairs with Dispatcher and Touching, then compares them with the previous step's list
 * to choose each report. Bullet holds bare pointers to what entries_ owns, so an object must leave
 * the world before its entry is freed.
 */
#include "engine/PhysicsWorld.h"

#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btAabbUtil2.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace lumi::engine {

namespace {

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bool IsTrigger(const btCollisionObject* object) {
    return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Mask and trigger filtering shared by the ray and the overlap queries.
bool Wanted(const btBroadphaseProxy* proxy, std::uint32_t mask, bool triggers) {
    // The group is the collider's layer bit, set in Add; a layer outside 0..31 gives group 0,
    // which matches no mask.
    if ((static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) return false;
    return triggers || !IsTrigger(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, std::uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), mask_(mask), triggers_(triggers) {}
    // Replaces Bullet's own group and mask test. Refusing a collider before its shape is tested
    // lets the ray go on to whatever lies behind it.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Wanted(proxy, mask_, triggers_); }
    std::uint32_t mask_;
    bool triggers_;
};

// The colliders whose boxes meet a query box, by mask.
struct Candidates : btBroadphaseAabbCallback {
    Candidates(std::uint32_t mask, bool triggers) : mask_(mask), triggers_(triggers) {}
    bool process(const btBroadphaseProxy* proxy) override {
        if (Wanted(proxy, mask_, triggers_)) found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*> found;
    std::uint32_t mask_;
    bool triggers_;
};

// Whether a sphere touches the shape, tested exactly in the shape's own frame.
bool SphereTouches(const btCollisionObject& object, const btVector3& center, float radius) {
    // Undoing the object's rotation and position leaves lengths unchanged, so `radius` needs no
    // conversion in the shape's frame.
    const btVector3 local = object.getWorldTransform().invXform(center);
    const btCollisionShape* shape = object.getCollisionShape();
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithoutMargin();
            // The clamp gives the box's nearest point to the centre. With half extents of 1 and a
            // centre at (3, 0, 0) it is (1, 0, 0), so a radius of 2 just touches; a centre inside
            // is at distance 0.
            const btVector3 nearest(std::clamp(local.x(), -half.x(), half.x()), std::clamp(local.y(), -half.y(), half.y()),
                                    std::clamp(local.z(), -half.z(), half.z()));
            return (local - nearest).length2() <= radius * radius;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const float reach = radius + static_cast<const btSphereShape*>(shape)->getRadius();
            return local.length2() <= reach * reach;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            const float half = capsule->getHalfHeight();
            const btVector3 nearest(0.0f, std::clamp(local.y(), -half, half), 0.0f);
            const float reach = radius + capsule->getRadius();
            return (local - nearest).length2() <= reach * reach;
        }
        default:
            return false;
    }
}

// Whether two convex shapes touch or overlap. Reports need no contact points nor depths, so a
// distance between the shapes' cores (a box, the segment of a capsule, the centre of a sphere)
// against the sum of their margins decides it; only a failed distance goes on to a depth.
bool Touching(const btCollisionObject& a, const btCollisionObject& b) {
    const auto* shapeA = static_cast<const btConvexShape*>(a.getCollisionShape());
    const auto* shapeB = static_cast<const btConvexShape*>(b.getCollisionShape());
    const btTransform& at = a.getWorldTransform();
    const btTransform& bt = b.getWorldTransform();
    btVector3 guess = at.getOrigin() - bt.getOrigin();
    if (guess.fuzzyZero()) guess.setValue(1.0f, 0.0f, 0.0f);
    btGjkEpaSolver2::sResults result;
    // Two spheres of radius 0.5 and 0.3 with centres 0.7 apart give a distance of 0.7 against
    // margins of 0.8, so they touch. Add gives boxes no margin, so their core is their full size.
    if (btGjkEpaSolver2::Distance(shapeA, at, shapeB, bt, guess, result))
        return result.distance <= shapeA->getMargin() + shapeB->getMargin();
    if (result.status == btGjkEpaSolver2::sResults::Penetrating) return true;
    return btGjkEpaSolver2::Penetration(shapeA, at, shapeB, bt, guess, result);
}

// Two still colliders never meet (a still one moved by code joins the world again), so the
// broadphase keeps no pair of them to be looked at and turned down every frame.
struct StillPairsNever : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        // Setting a filter callback replaces the pair cache's own group and mask test, so it is
        // repeated here.
        if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
            (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0)
            return false;
        // Add puts still colliders in ISLAND_SLEEPING, which isActive reports as false, and moving
        // ones in DISABLE_DEACTIVATION, which counts as active.
        return static_cast<const btCollisionObject*>(a->m_clientObject)->isActive() ||
               static_cast<const btCollisionObject*>(b->m_clientObject)->isActive();
    }
};
StillPairsNever stillPairsNever;

}  // namespace

// The Bullet side of one collider. The object points to the shape and, through its user pointer,
// back to this entry, so the entry must keep its address while it is in the world.
struct PhysicsWorld::Entry {
    Ref<Collider> collider;
    Collider* raw = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    // An affine transform has 1 in its last element, so it never equals this zero matrix and the
    // first Sync, in Add, always places the object.
    glm::mat4 placed{0.0f};  // the transform it was last synced to
};

// Pairs are tested only when one side has something to report (a trigger, a contact
// listener) about the other's layer: Lumi standing on the floor costs nothing.
class PhysicsWorld::Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    // One side with something to report is enough to have the pair tested, so Report asks Listens
    // again for each side on its own.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        const Collider* ca = Of(a);
        const Collider* cb = Of(b);
        if (!ca || !cb || !btCollisionDispatcher::needsCollision(a, b)) return false;
        return Hears(*ca, *cb) || Hears(*cb, *ca);
    }

private:
    static const Collider* Of(const btCollisionObject* object) {
        const auto* entry = static_cast<const Entry*>(object->getUserPointer());
        return entry ? entry->collider.Get() : nullptr;
    }
    static bool Hears(const Collider& c, const Collider& other) {
        return (c.isTrigger || c.onContact || c.onTriggerEnter || c.onTriggerStay || c.onTriggerExit) &&
               PhysicsWorld::Listens(c, other);
    }
};

PhysicsWorld::PhysicsWorld()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<Dispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      world_(std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), configuration_.get())) {
    // Still colliders are re-boxed only when they are moved (see Sync).
    world_->setForceUpdateAllAabbs(false);
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(&stillPairsNever);
    if (Engine::HasCurrent()) stepping_ = Engine::Current().afterUpdates.Connect([this] { Step(); });
}

// Objects are taken out while the world and its broadphase still exist; the entries that own them
// are freed after the world that pointed to them.
PhysicsWorld::~PhysicsWorld() {
    for (auto& [id, entry] : entries_) world_->removeCollisionObject(entry->object.get());
    world_.reset();
    entries_.clear();
}

PhysicsWorld& PhysicsWorld::Current() { return Engine::Current().RunState<PhysicsWorld>(); }

// Fixes the size, scale, layer bit and `moves` in Bullet as they are now. Sync later carries over
// just position and rotation, so a change to the others reaches Bullet when the collider is
// removed and added again.
void PhysicsWorld::Add(Collider& collider) {
    auto entry = std::make_unique<Entry>();
    entry->collider = &collider;
    entry->raw = &collider;
    const glm::mat4 world = collider.transform().LocalToWorld();
    const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                          glm::length(glm::vec3(world[2])));
    const float largest = std::max({scale.x, scale.y, scale.z});
    switch (collider.shape) {
        case Collider::Shape::Box:
            // Half extents are in world size: 0.5 at scale 2 becomes 1. The floor of 1e-4 keeps a
            // flat or zero-scaled box from losing a dimension.
            entry->shape = std::make_unique<btBoxShape>(Bt(glm::max(collider.halfExtents * scale, glm::vec3(1e-4f))));
            break;
        case Collider::Shape::Sphere:
            entry->shape = std::make_unique<btSphereShape>(std::max(collider.radius * largest, 1e-4f));
            break;
        case Collider::Shape::Capsule: {
            const float radius = std::max(collider.radius * std::max(scale.x, scale.z), 1e-4f);
            // `height` runs from tip to tip, while Bullet wants the part between the two caps:
            // height 2 with radius 0.5 leaves 1. A height below twice the radius leaves 0, which
            // is a sphere.
            const float cylinder = std::max(collider.height * scale.y - 2.0f * radius, 0.0f);
            entry->shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            break;
        }
    }
    // Bullet's margin would make boxes look larger to rays and overlaps than they are.
    if (collider.shape == Collider::Shape::Box) entry->shape->setMargin(0.0f);
    entry->object = std::make_unique<btCollisionObject>();
    entry->object->setCollisionShape(entry->shape.get());
    entry->object->setUserIndex(0);
    entry->object->setUserPointer(entry.get());
    if (collider.isTrigger)
        entry->object->setCollisionFlags(entry->object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Two still colliders are never tested against each other.
    entry->object->setActivationState(collider.moves ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    const int group = static_cast<int>(LayerBit(collider.gameObject()->layer));
    // Flags, activation state and user pointer are set before this call because the broadphase can
    // ask stillPairsNever about the object as it joins. Sync comes after it, since it updates the
    // box the broadphase holds. The mask of -1 accepts every group.
    world_->addCollisionObject(entry->object.get(), group, -1);
    Sync(*entry);
    if (collider.moves) moving_.push_back(entry.get());
    entries_[collider.Id()] = std::move(entry);
}

void PhysicsWorld::Remove(Collider& collider) {
    auto found = entries_.find(collider.Id());
    if (found == entries_.end()) return;
    world_->removeCollisionObject(found->second->object.get());
    // moving_ holds bare pointers, so it lets go before the entry is freed below.
    std::erase(moving_, found->second.get());
    entries_.erase(found);
    // With its pairs forgotten, a removed collider brings no exit report in later steps, and
    // touching again after being added back counts as a new touch.
    std::erase_if(touching_, [id = collider.Id()](const Pair& p) { return p.first == id || p.second == id; });
}

void PhysicsWorld::Sync(Entry& entry) {
    Collider* collider = entry.collider.Get();
    if (!collider) return;
    const glm::mat4 world = collider->transform().LocalToWorld();
    if (world == entry.placed) return;
    entry.placed = world;
    // The matrix scales and turns the offset too: centre (0, 1, 0) on an unrotated object at (10,
    // 0, 0) with scale 2 lands at (10, 2, 0).
    const glm::vec3 position = glm::vec3(world * glm::vec4(collider->center, 1.0f));
    const glm::quat rotation = glm::normalize(collider->transform().rotation());
    btTransform placed;
    placed.setOrigin(Bt(position));
    placed.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
    entry.object->setWorldTransform(placed);
    world_->updateSingleAabb(entry.object.get());
}

void PhysicsWorld::SyncTransforms() {
    for (Entry* entry : moving_) Sync(*entry);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, std::uint32_t layerMask, bool hitTriggers) {
    const float length = glm::length(direction);
    // The negated comparisons turn NaN away as well as zero; an infinite distance is refused
    // because the ray needs an end point.
    if (!(length > 0.0f) || !(maxDistance > 0.0f) || !std::isfinite(maxDistance)) return std::nullopt;
    const glm::vec3 to = origin + direction / length * maxDistance;
    RayCallback callback(Bt(origin), Bt(to), layerMask, hitTriggers);
    world_->rayTest(Bt(origin), Bt(to), callback);
    if (!callback.hasHit()) return std::nullopt;
    const auto* entry = static_cast<const Entry*>(callback.m_collisionObject->getUserPointer());
    Collider* collider = entry ? entry->collider.Get() : nullptr;
    if (!collider) return std::nullopt;
    // The fraction runs from 0 to 1 along a ray of length `maxDistance`: 0.25 of 10 is 2.5,
    // whatever the length of `direction`.
    return RaycastHit{collider, Glm(callback.m_hitPointWorld), glm::normalize(Glm(callback.m_hitNormalWorld)),
                      callback.m_closestHitFraction * maxDistance};
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                                   bool includeTriggers) {
    std::vector<Collider*> found;
    if (!(radius > 0.0f) || !std::isfinite(radius)) return found;
    SyncTransforms();
    Candidates candidates(layerMask, includeTriggers);
    candidates.found.reserve(entries_.size());
    const btVector3 reach(radius, radius, radius);
    // A cheap first pass: the cube around the sphere also meets colliders near its corners, which
    // SphereTouches turns down below.
    broadphase_->aabbTest(Bt(center) - reach, Bt(center) + reach, candidates);
    std::vector<std::pair<float, Collider*>> byDistance;
    byDistance.reserve(candidates.found.size());
    for (const btCollisionObject* object : candidates.found) {
        if (!SphereTouches(*object, Bt(center), radius)) continue;
        const auto* entry = static_cast<const Entry*>(object->getUserPointer());
        // The distance is to the collider's centre, not its surface, so a wide floor underfoot can
        // come after a small box further off.
        if (Collider* collider = entry ? entry->collider.Get() : nullptr)
            byDistance.emplace_back(glm::distance(collider->WorldCenter(), center), collider);
    }
    std::sort(byDistance.begin(), byDistance.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.reserve(byDistance.size());
    for (const auto& [distance, collider] : byDistance) found.push_back(collider);
    return found;
}

bool PhysicsWorld::Listens(const Collider& c, const Collider& other) {
    const GameObject* object = other.gameObject();
    return object && (c.listensTo & LayerBit(object->layer)) != 0;
}

// `phase` is 0 for a pair that began to touch, 1 for one still touching and 2 for one that parted.
// If either side is a trigger, both sides get trigger callbacks; otherwise onContact is called at
// phase 0 and the later phases report nothing.
void PhysicsWorld::Report(Collider& a, Collider& b, int phase) {
    const bool trigger = a.isTrigger || b.isTrigger;
    // `owner`'s callback, about `other`, when it listens to other's layer.
    auto call = [](Collider& owner, const std::function<void(Collider&)>& callback, Collider& other) {
        if (!callback || !Listens(owner, other)) return;
        // A callback that throws a standard exception loses just its own report; the other side
        // and the remaining pairs still get theirs.
        try {
            callback(other);
        } catch (const std::exception& e) {
            Log::Error(std::string("A collision report failed: ") + e.what());
        }
    };
    if (trigger) {
        auto pick = [phase](Collider& c) -> const std::function<void(Collider&)>& {
            return phase == 0 ? c.onTriggerEnter : phase == 1 ? c.onTriggerStay : c.onTriggerExit;
        };
        call(a, pick(a), b);
        call(b, pick(b), a);
    } else if (phase == 0) {
        call(a, a.onContact, b);
        call(b, b.onContact, a);
    }
}

void PhysicsWorld::Step() {
    if (entries_.empty()) return;
    // Moved colliders were re-boxed by the sync; the broadphase pairs boxes that meet, and
    // each pair that has something to report is tested exactly.
    SyncTransforms();
    broadphase_->calculateOverlappingPairs(dispatcher_.get());
    std::vector<Pair> now;
    btBroadphasePairArray& pairs = broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphaseProxy* proxyA = pairs[i].m_pProxy0;
        const btBroadphaseProxy* proxyB = pairs[i].m_pProxy1;
        // The broadphase drops pairs whose boxes parted over a few frames, not at once.
        if (!TestAabbAgainstAabb2(proxyA->m_aabbMin, proxyA->m_aabbMax, proxyB->m_aabbMin, proxyB->m_aabbMax)) continue;
        const auto* objectA = static_cast<const btCollisionObject*>(proxyA->m_clientObject);
        const auto* objectB = static_cast<const btCollisionObject*>(proxyB->m_clientObject);
        if (!dispatcher_->needsCollision(objectA, objectB) || !Touching(*objectA, *objectB)) continue;
        const auto* a = static_cast<const Entry*>(objectA->getUserPointer());
        const auto* b = static_cast<const Entry*>(objectB->getUserPointer());
        if (!a || !b || !a->collider || !b->collider) continue;
        const std::uint64_t ia = a->raw->Id(), ib = b->raw->Id();
        // Smaller id first, so colliders 7 and 3 are the pair (3, 7) in every step, whichever way
        // round the broadphase lists them; the comparison with the previous step depends on it.
        now.emplace_back(std::min(ia, ib), std::max(ia, ib));
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    // Reports may add or remove colliders: look each one up again as it is reported.
    auto collider = [this](std::uint64_t id) -> Collider* {
        auto found = entries_.find(id);
        return found == entries_.end() ? nullptr : found->second->collider.Get();
    };
    // touching_ takes a copy before any report runs, because a callback that leads to Remove edits
    // it while the loops go over the local lists. With (1, 2) and (1, 3) before and (1, 3) and (2,
    // 4) now, (1, 3) stays, (2, 4) enters and (1, 2) leaves.
    const std::vector<Pair> before = std::exchange(touching_, now);
    auto was = [&before](const Pair& pair) { return std::binary_search(before.begin(), before.end(), pair); };
    auto is = [&now](const Pair& pair) { return std::binary_search(now.begin(), now.end(), pair); };
    for (const Pair& pair : now) {
        Collider* a = collider(pair.first);
        Collider* b = collider(pair.second);
        if (a && b) Report(*a, *b, was(pair) ? 1 : 0);
    }
    for (const Pair& pair : before) {
        if (is(pair)) continue;
        Collider* a = collider(pair.first);
        Collider* b = collider(pair.second);
        if (a && b) Report(*a, *b, 2);
    }
}

}  // namespace lumi::engine
