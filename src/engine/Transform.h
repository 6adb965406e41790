#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace lumi::engine {

class GameObject;

// Position, rotation and scale of a scene object relative to its parent; world values are
// composed through the parent chain. The fields are assigned freely, so the composed world
// matrix and rotation are cached against the local values they were made from and the
// parent's cache version: a query over an unchanged chain compares instead of composing.
class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* gameObject() const { return owner_; }

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::mat4 LocalToWorld() const;
    glm::vec3 forward() const;  // +Z of this object in world space

    Transform* parent() const { return parent_; }
    // Keeps the world position and rotation when worldPositionStays is true.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    Transform* Root();
    // Finds a child by name, or by a path of names separated by "/".
    Transform* Find(const std::string& path) const;

private:
    friend class GameObject;
    friend class Engine;
    void DetachFromParent();
    // Brings the cached world values up to date and returns them.
    const glm::mat4& World() const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    // The cache; `version_` changes (to a number no transform had before) whenever the
    // world values do, so a child sees its parent moved by comparing one number.
    struct Cache {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        glm::mat4 local{1.0f};
        glm::mat4 world{1.0f};
        glm::quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
        std::uint64_t parentVersion = 0;
        std::uint64_t version = 0;  // 0: never made
    };
    mutable Cache cache_;
};

}  // namespace lumi::engine
