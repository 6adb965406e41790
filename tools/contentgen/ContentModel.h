#pragma once

#include "engine/Mesh.h"

#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

namespace lumi::contentgen {

// One generated glTF document: a node tree, its meshes, at most one skin and the animations.
struct ContentModel {
    struct Node {
        std::string name;
        int parent = -1;
        glm::vec3 translation{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        int mesh = -1;
        bool skinned = false;  // bound to the model's skin
    };
    struct Channel {
        int node = -1;
        bool translation = false;  // else rotation
        std::vector<float> times;
        std::vector<glm::vec4> values;  // xyz for translations, xyzw for rotations
    };
    struct Animation {
        std::string name;
        std::vector<Channel> channels;
    };

    std::vector<Node> nodes;
    std::vector<engine::Mesh> meshes;
    std::vector<int> joints;                     // node indices of the skin, in joint order
    std::vector<glm::mat4> inverseBindMatrices;  // one per joint
    std::vector<Animation> animations;

    int AddNode(const std::string& name, int parent, const glm::vec3& translation = glm::vec3(0.0f)) {
        nodes.push_back({name, parent, translation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), -1, false});
        return static_cast<int>(nodes.size()) - 1;
    }
    int NodeIndex(const std::string& name) const {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].name == name) return static_cast<int>(i);
        return -1;
    }
    glm::vec3 WorldPosition(int node) const {
        glm::vec3 p(0.0f);
        for (int n = node; n >= 0; n = nodes[static_cast<std::size_t>(n)].parent)
            p = nodes[static_cast<std::size_t>(n)].rotation * p + nodes[static_cast<std::size_t>(n)].translation;
        return p;
    }
};

}  // namespace lumi::contentgen
