#pragma once

#include "engine/Collider.h"
#include "house/HouseSettings.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumi {

// The house as its data file (resources/scenes/U_ElfHouse.json) describes it, checked.
struct HouseData {
    struct Shape {
        engine::Collider::Shape shape = engine::Collider::Shape::Box;
        glm::vec3 center{0.0f};
        glm::vec3 halfExtents{0.5f};
        float radius = 0.5f;
        float height = 1.0f;
    };
    struct Anchor {
        std::string name;
        glm::vec3 position{0.0f};
        float yaw = 0.0f;  // radians about the vertical
    };
    // A piece of the house with its collider: furniture (a box of its footprint) or a toy.
    struct Object {
        std::string name;
        glm::vec3 position{0.0f};
        float yaw = 0.0f;
        std::string tag = "Untagged";
        int layer = 0;
        std::optional<Shape> collider;
        bool moves = false;
        bool isTemplate = false;  // copied at run time, never shown itself
        std::vector<std::string> remarks;
        std::vector<Object> children;
    };
    struct View {
        std::string name;  // the object
        std::string view;  // what /camera calls it
        glm::vec3 position{0.0f};
        float yaw = 0.0f;
        std::optional<Shape> marker;
    };
    struct Cat {
        std::string walk, idle;
        std::vector<std::string> animationNames, sounds;
        float speed = 0.5f;
        std::vector<glm::vec3> path;
        glm::vec3 caressCenter{0.0f}, caressHalfExtents{0.5f};
    };

    std::string houseModel, lumiModel;
    glm::vec2 floorMin{-5.0f}, floorMax{5.0f};
    float floorY = 0.0f;
    std::string floorTag = "Ground";
    int floorLayer = 0;
    float wallHeight = 2.6f, wallThickness = 0.2f;
    std::string wallTag = "Wall";
    int wallLayer = 0;
    std::vector<Object> walls;  // made from the floor's edges
    std::vector<Object> furniture;
    std::vector<Object> objects;
    float agentRadius = 0.25f, agentHeight = 1.6f, agentSpeed = 1.6f, agentAcceleration = 8.0f,
          agentAngularSpeed = 360.0f;
    Object lumi;
    std::string lumiHair;
    std::vector<Anchor> cameraAnchors, bodyCameraAnchors, walkingPoints, activitySpots, flyPositions, landPositions;
    std::vector<View> views;
    glm::vec3 flyAwayPos{0.0f};
    std::map<std::string, int> bugBonus;  // template name -> bonus_gem_count
    Cat cat;
    float moodSmooth = 1.0f;
    HouseSettings settings;

    const Object* FindObject(const std::string& name) const;
};

}  // namespace lumi
