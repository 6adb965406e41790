/*
 * Composes world values up the parent chain and turns world assignments back into local ones.
 * World does the central work: it refreshes the parent first, then composes again only if the
 * local fields or the parent's version differ from those the cache was made from. A parent pointer
 * and the parent's child list must agree, so SetParent and DetachFromParent change both sides
 * together.
 */
#include "engine/Transform.h"

#include "engine/GameObject.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

namespace lumi::engine {

namespace {

// One counter serves all transforms, so a cached parent version cannot match by chance after a
// move to another parent. The first number handed out is 1, which leaves 0 free to mean none.
std::atomic<std::uint64_t> lastVersion{0};

// Bit for bit: the cached values are exactly what composing these fields again would give.
template <typename T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

const glm::mat4& Transform::World() const {
    Cache& c = cache_;
    const bool localSame = c.version != 0 && Same(localPosition, c.position) && Same(localRotation, c.rotation) &&
                           Same(localScale, c.scale);
    if (!localSame) {
        c.position = localPosition;
        c.rotation = localRotation;
        c.scale = localScale;
        c.local = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                  glm::scale(glm::mat4(1.0f), localScale);
    }
    if (parent_) {
        const glm::mat4& above = parent_->World();
        // Read after the call to World above, which may raise it. With 7 cached, a parent still at
        // 7 has not moved and the stored matrix holds; a changed parent has a new number.
        const std::uint64_t aboveVersion = parent_->cache_.version;
        if (localSame && aboveVersion == c.parentVersion) return c.world;
        c.world = above * c.local;
        c.worldRotation = parent_->cache_.worldRotation * localRotation;
        c.parentVersion = aboveVersion;
    } else {
        // A parentVersion of 0 marks values made without a parent. After a detach the old number
        // is still there, so they are made again.
        if (localSame && c.parentVersion == 0) return c.world;
        c.world = c.local;
        c.worldRotation = localRotation;
        c.parentVersion = 0;
    }
    c.version = ++lastVersion;
    return c.world;
}

glm::mat4 Transform::LocalToWorld() const { return World(); }

glm::vec3 Transform::position() const {
    return parent_ ? glm::vec3(parent_->World() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

void Transform::SetPosition(const glm::vec3& world) {
    localPosition = parent_ ? glm::vec3(glm::inverse(parent_->World()) * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::rotation() const {
    if (!parent_) return localRotation;
    // Called to refresh the parent's cached worldRotation, which the next line reads.
    parent_->World();
    return parent_->cache_.worldRotation * localRotation;
}

void Transform::SetRotation(const glm::quat& world) {
    localRotation = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Taken before the link changes, since both are computed through the old parent. Scale is not
    // kept: a root object put under a parent scaled by 2 comes out twice as large.
    glm::vec3 worldPos = position();
    glm::quat worldRot = rotation();
    DetachFromParent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
    owner_->OnParentChanged();
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Looks at direct children for each part of the path, not through the whole subtree. With two
// children named "a", the path "a/b" goes on to the second when the first has no "b".
Transform* Transform::Find(const std::string& path) const {
    auto slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (Transform* child : children_) {
        if (child->owner_->name != head) continue;
        if (slash == std::string::npos) return child;
        if (Transform* found = child->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

}  // namespace lumi::engine
