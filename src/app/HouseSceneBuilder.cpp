#include "app/HouseSceneBuilder.h"

#include "app/VirtualScreen.h"

#include "avatar/AuraEffect.h"
#include "avatar/AuraLight.h"
#include "avatar/AvatarActionController.h"
#include "avatar/AvatarCharacter.h"
#include "avatar/AvatarLipSync.h"
#include "avatar/AvatarMoodController.h"
#include "avatar/AvatarMovementController.h"
#include "avatar/AvatarParalangController.h"
#include "avatar/AvatarReferenceController.h"
#include "avatar/AvatarSmileController.h"
#include "avatar/AvatarSpeechController.h"
#include "avatar/SayBehaviour.h"
#include "avatar/WindZone.h"
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/GltfModel.h"
#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "engine/NavMeshAgent.h"
#include "engine/NavMeshBuildInput.h"
#include "engine/NavMeshSurface.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumi {

namespace {

struct Box {
    std::string name;
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.5f};
    float yaw = 0.0f;
};

struct Anchor {
    std::string name;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
};

// An object the house model draws, placed by the layout (toys, the cat).
struct Placed {
    std::string name;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    std::string tag = "Untagged";
};

// The house as its data file lays it out.
struct HouseLayout {
    std::string houseModel = "models/house.gltf", lumiModel = "models/lumi.gltf";
    glm::vec2 floorMin{-5.0f}, floorMax{5.0f};
    float floorY = 0.0f;
    std::string floorTag = "Ground";
    float wallHeight = 2.6f;
    float wallThickness = 0.2f;
    std::vector<Box> furniture;
    float agentRadius = 0.25f, agentHeight = 1.6f, agentSpeed = 1.6f, agentAcceleration = 8.0f,
          agentAngularSpeed = 360.0f;
    std::vector<Placed> objects;
    glm::vec3 lumiPosition{0.0f};
    float lumiYaw = 0.0f;
    std::string lumiHair;
    std::vector<Anchor> cameraAnchors;
    std::vector<Anchor> cameraViews;
    std::vector<Anchor> bodyCameraAnchors;
    std::vector<Anchor> walkingPoints, activitySpots, flyPositions, landPositions;
    std::optional<glm::vec3> flyAwayPos;
    float moodSmooth = 1.0f;
};

template <int N>
glm::vec<N, float> Vector(const engine::JsonValue& value) {
    const std::vector<float> numbers = value.Floats(N);
    glm::vec<N, float> v(0.0f);
    for (int i = 0; i < N; ++i) v[i] = numbers[i];
    return v;
}

std::vector<Anchor> Anchors(const engine::JsonValue& data, const char* key) {
    std::vector<Anchor> anchors;
    if (auto list = data.Find(key))
        for (const engine::JsonValue& entry : list->Items())
            anchors.push_back(
                {entry.Object().At("name").String(), Vector<3>(entry.At("position")), entry.FloatOr("yaw", 0.0f)});
    return anchors;
}

HouseLayout LoadLayout() {
    const engine::JsonValue data = engine::JsonReader::LoadResource(HouseSceneBuilder::kLayoutPath).Root().Object();
    HouseLayout layout;
    if (auto models = data.Find("models")) {
        if (auto house = models->Object().Find("house")) layout.houseModel = house->String();
        if (auto lumi = models->Find("lumi")) layout.lumiModel = lumi->String();
    }
    const engine::JsonValue floor = data.At("floor").Object();
    if (auto tag = floor.Find("tag")) layout.floorTag = tag->String();
    layout.floorMin = Vector<2>(floor.At("min"));
    layout.floorMax = Vector<2>(floor.At("max"));
    layout.floorY = floor.FloatOr("y", 0.0f);
    if (layout.floorMin.x >= layout.floorMax.x || layout.floorMin.y >= layout.floorMax.y)
        floor.At("min").Fail("must lie below floor.max");
    layout.wallHeight = data.FloatOr("wallHeight", layout.wallHeight);
    layout.wallThickness = data.FloatOr("wallThickness", layout.wallThickness);
    if (auto furniture = data.Find("furniture")) {
        for (const engine::JsonValue& entry : furniture->Items()) {
            Box box;
            box.name = entry.Object().At("name").String();
            box.center = Vector<3>(entry.At("center"));
            box.halfExtents = Vector<3>(entry.At("halfExtents"));
            box.yaw = entry.FloatOr("yaw", 0.0f);
            layout.furniture.push_back(box);
        }
    }
    if (auto agent = data.Find("agent")) {
        layout.agentRadius = agent->FloatOr("radius", layout.agentRadius);
        layout.agentHeight = agent->FloatOr("height", layout.agentHeight);
        layout.agentSpeed = agent->FloatOr("speed", layout.agentSpeed);
        layout.agentAcceleration = agent->FloatOr("acceleration", layout.agentAcceleration);
        layout.agentAngularSpeed = agent->FloatOr("angularSpeed", layout.agentAngularSpeed);
    }
    if (auto objects = data.Find("objects")) {
        for (const engine::JsonValue& entry : objects->Items()) {
            Placed placed;
            placed.name = entry.Object().At("name").String();
            placed.position = Vector<3>(entry.At("position"));
            placed.yaw = entry.FloatOr("yaw", 0.0f);
            if (auto tag = entry.Find("tag")) placed.tag = tag->String();
            layout.objects.push_back(placed);
        }
    }
    const engine::JsonValue lumi = data.At("lumi").Object();
    layout.lumiPosition = Vector<3>(lumi.At("position"));
    layout.lumiYaw = lumi.FloatOr("yaw", 0.0f);
    if (auto hair = lumi.Find("hair")) layout.lumiHair = hair->String();
    layout.cameraAnchors = Anchors(data, "cameraAnchors");
    layout.cameraViews = Anchors(data, "cameraViews");
    layout.bodyCameraAnchors = Anchors(data, "bodyCameraAnchors");
    layout.walkingPoints = Anchors(data, "walkingPoints");
    layout.activitySpots = Anchors(data, "activitySpots");
    if (auto bugs = data.Find("ladyBugs")) {
        layout.flyPositions = Anchors(bugs->Object(), "flyPositions");
        layout.landPositions = Anchors(*bugs, "landPositions");
        if (auto away = bugs->Find("flyAwayPos")) layout.flyAwayPos = Vector<3>(*away);
    }
    if (auto mood = data.Find("mood")) layout.moodSmooth = mood->FloatOr("smooth", 1.0f);
    return layout;
}

engine::GameObject* MakeBox(const std::string& name, const Box& box, engine::Transform* parent, const char* tag) {
    auto* object = engine::GameObject::Create(name);
    object->tag = tag;
    object->transform().SetParent(parent, false);
    object->transform().localPosition = box.center;
    object->transform().localRotation = glm::angleAxis(box.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    return object;
}

// Draws `object` with the house model's node of the same name, when the model has one.
void Dress(engine::GameObject* object, const engine::GltfModel* model) {
    if (!model) return;
    if (int node = model->FindNode(object->name); node >= 0) model->AttachTo(*object, node);
}

// A model that cannot be loaded leaves the house undrawn, not unbuilt: it still works, and
// the warning names the file and the fault.
std::shared_ptr<const engine::GltfModel> LoadModel(const std::string& path) {
    try {
        return engine::GltfModel::Load(path);
    } catch (const engine::ResourceError& e) {
        engine::Log::Warning(std::string("The house is built without its model: ") + e.what());
        return nullptr;
    }
}

std::vector<Box> Walls(const HouseLayout& layout) {
    float t = layout.wallThickness * 0.5f, h = layout.wallHeight * 0.5f;
    glm::vec2 mid = (layout.floorMin + layout.floorMax) * 0.5f;
    glm::vec2 half = (layout.floorMax - layout.floorMin) * 0.5f;
    float y = layout.floorY + h;
    return {
        {"WallNorth", {mid.x, y, layout.floorMax.y - t}, {half.x, h, t}, 0.0f},
        {"WallSouth", {mid.x, y, layout.floorMin.y + t}, {half.x, h, t}, 0.0f},
        {"WallEast", {layout.floorMax.x - t, y, mid.y}, {t, h, half.y}, 0.0f},
        {"WallWest", {layout.floorMin.x + t, y, mid.y}, {t, h, half.y}, 0.0f},
    };
}

engine::GameObject* MakeAnchor(const Anchor& anchor, engine::Transform* parent) {
    auto* object = engine::GameObject::Create(anchor.name);
    object->transform().SetParent(parent, false);
    object->transform().localPosition = anchor.position;
    object->transform().localRotation = glm::angleAxis(anchor.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    return object;
}

engine::GameObject* MakeGroup(const std::string& name, const std::vector<Anchor>& anchors, engine::Transform* parent) {
    auto* group = engine::GameObject::Create(name);
    group->transform().SetParent(parent, false);
    for (const Anchor& anchor : anchors) MakeAnchor(anchor, &group->transform());
    return group;
}

AuraEffect* MakeAura(const std::string& name, engine::Transform& parent) {
    auto* aura = engine::GameObject::Create(name);
    aura->transform().SetParent(&parent, false);
    auto* light = engine::GameObject::Create(name + "Light");
    light->transform().SetParent(&aura->transform(), false);
    light->transform().localPosition = {0.0f, 1.0f, 0.0f};
    light->AddComponent<AuraLight>();
    return aura->AddComponent<AuraEffect>();
}

struct BuildState {
    HouseLayout layout;
    std::shared_ptr<const engine::GltfModel> houseModel, lumiModel;
    engine::Ref<engine::GameObject> house;
    engine::Ref<engine::NavMeshSurface> surface;
    engine::Ref<WindZone> wind;
};

}  // namespace

void HouseSceneBuilder::operator()(engine::SceneBuildSteps& steps) const {
    auto state = std::make_shared<BuildState>();

    // Floor and walls.
    steps.Add([state](engine::Scene&) {
        state->layout = LoadLayout();
        const HouseLayout& layout = state->layout;
        state->houseModel = LoadModel(layout.houseModel);
        state->lumiModel = LoadModel(layout.lumiModel);
        const engine::GltfModel* model = state->houseModel.get();
        auto* house = engine::GameObject::Create("House");
        state->house = house;
        auto* floor = engine::GameObject::Create("Floor");
        floor->tag = layout.floorTag;
        floor->transform().SetParent(&house->transform(), false);
        glm::vec2 mid = (layout.floorMin + layout.floorMax) * 0.5f;
        floor->transform().localPosition = {mid.x, layout.floorY, mid.y};
        Dress(floor, model);
        for (const Box& wall : Walls(layout)) Dress(MakeBox(wall.name, wall, &house->transform(), "Wall"), model);
        auto* wind = engine::GameObject::Create("Wind");
        wind->transform().SetParent(&house->transform(), false);
        state->wind = wind->AddComponent<WindZone>();
    });

    // Furniture, then the walkable area baked around it and the walls.
    steps.Add([state](engine::Scene&) {
        const HouseLayout& layout = state->layout;
        auto* house = state->house.Get();
        auto* furniture = engine::GameObject::Create("Furniture");
        furniture->transform().SetParent(&house->transform(), false);
        engine::NavMeshBuildInput input;
        input.AddFloorRectangle(layout.floorMin, layout.floorMax, layout.floorY);
        input.agentRadius = layout.agentRadius;
        input.agentHeight = layout.agentHeight;
        for (const Box& box : layout.furniture) {
            Dress(MakeBox(box.name, box, &furniture->transform(), "Furniture"), state->houseModel.get());
            input.AddObstacle(box.center, box.halfExtents, box.yaw);
        }
        for (const Box& wall : Walls(layout)) input.AddObstacle(wall.center, wall.halfExtents, wall.yaw);
        auto* navigation = engine::GameObject::Create("NavMesh");
        navigation->transform().SetParent(&house->transform(), false);
        auto* surface = navigation->AddComponent<engine::NavMeshSurface>();
        surface->Bake(input);
        state->surface = surface;
    });

    // Toys and the cat, the spots Lumi goes to, the ladybugs' flight spots and the camera views.
    steps.Add([state](engine::Scene&) {
        const HouseLayout& layout = state->layout;
        const engine::GltfModel* model = state->houseModel.get();
        auto* house = &state->house->transform();
        for (const Placed& placed : layout.objects) {
            auto* object = engine::GameObject::Create(placed.name);
            object->tag = placed.tag;
            object->transform().SetParent(house, false);
            object->transform().localPosition = placed.position;
            object->transform().localRotation = glm::angleAxis(placed.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
            Dress(object, model);
        }
        MakeGroup("WalkingPoints", layout.walkingPoints, house);
        MakeGroup("ActivitySpots", layout.activitySpots, house);
        MakeGroup("FlyPosParent", layout.flyPositions, house);
        MakeGroup("LandPosParent", layout.landPositions, house);
        if (layout.flyAwayPos) MakeAnchor({"FlyAwayPos", *layout.flyAwayPos}, house);
        auto* views = MakeGroup("CameraViews", layout.cameraViews, house);
        const auto ring = model ? model->MeshOf("ViewRing") : nullptr;
        for (engine::Transform* view : views->transform().children()) {
            auto* object = engine::GameObject::Create("Ring");
            object->transform().SetParent(view, false);
            if (ring) object->AddComponent<engine::MeshRenderer>()->mesh = ring;
        }
    });

    // Lumi with her components, and the camera anchors.
    steps.Add([state](engine::Scene&) {
        const HouseLayout& layout = state->layout;
        auto* lumi = engine::GameObject::Create("Lumi");
        lumi->tag = "Player";
        lumi->transform().localPosition = layout.lumiPosition;
        lumi->transform().localRotation = glm::angleAxis(layout.lumiYaw, glm::vec3(0.0f, 1.0f, 0.0f));

        auto* animator = lumi->AddComponent<engine::Animator>();
        auto* character = lumi->AddComponent<AvatarCharacter>();
        if (state->lumiModel) character->WearModel(*state->lumiModel, layout.lumiHair);
        auto* lipSync = lumi->AddComponent<AvatarLipSync>();
        lipSync->character = character;
        auto* say = lumi->AddComponent<SayBehaviour>();
        auto* agent = lumi->AddComponent<engine::NavMeshAgent>();
        agent->surface = state->surface;
        agent->speed = layout.agentSpeed;
        agent->acceleration = layout.agentAcceleration;
        agent->angularSpeed = layout.agentAngularSpeed;
        agent->Warp(layout.lumiPosition);
        auto* speechSource = lumi->AddComponent<engine::AudioSource>();
        speechSource->channel = "speech";
        auto* musicSource = lumi->AddComponent<engine::AudioSource>();
        musicSource->channel = "music";
        musicSource->loop = true;

        auto* anchors = engine::GameObject::Create("CameraAnchors");
        engine::Ref<engine::GameObject> houseCamera;
        glm::vec3 cameraTarget = layout.lumiPosition + glm::vec3(0.0f, 1.2f, 0.0f);
        for (const Anchor& anchor : layout.cameraAnchors) {
            auto* object = MakeAnchor(anchor, &anchors->transform());
            if (anchor.name == "HouseCamera") houseCamera = object;
            if (anchor.name == "HouseCameraLookAt") cameraTarget = anchor.position;
        }
        // The view of the house until an orbiting camera takes over: from its anchor, at her
        // (or where the layout says to look, to keep her beside the chat panel).
        // Untagged, so a camera tagged "MainCamera" (that orbiting camera) comes first.
        if (auto* cameraObject = houseCamera.Get()) cameraObject->AddComponent<engine::Camera>()->LookAt(cameraTarget);

        auto* references = lumi->AddComponent<AvatarReferenceController>();
        references->avatarAnimator = animator;
        references->avatarCharacter = character;
        references->houseCamera = houseCamera;
        for (const Anchor& anchor : layout.bodyCameraAnchors) {
            auto* object = MakeAnchor(anchor, &lumi->transform());
            if (anchor.name == "BodyCamera_HeadPos")
                references->BodyCamera_HeadPos = object;
            else if (anchor.name == "BodyCamera_TopPos")
                references->BodyCamera_TopPos = object;
            else if (anchor.name == "BodyCamera_HandPos")
                references->BodyCamera_HandPos = object;
            else if (anchor.name == "BodyCamera_BottomPos")
                references->BodyCamera_BottomPos = object;
            else if (anchor.name == "BodyCamera_FootPos")
                references->BodyCamera_FootPos = object;
            else if (anchor.name == "BodyCamera_OriginalPos") {
                references->BodyCamera_OriginalPos = object;
                auto* bodyCamera = MakeAnchor({"BodyCamera", anchor.position}, &lumi->transform());
                references->BodyCameraObject = bodyCamera;
            }
        }

        auto* speech = lumi->AddComponent<AvatarSpeechController>();
        speech->SpeechSource = speechSource;
        speech->MusicSource = musicSource;
        speech->lipSync = lipSync;
        speech->sayBehaviour = say;
        lumi->AddComponent<AvatarParalangController>();
        lumi->AddComponent<AvatarActionController>();
        auto* mood = lumi->AddComponent<AvatarMoodController>();
        mood->effect1 = MakeAura("Aura1", lumi->transform());
        mood->effect2 = MakeAura("Aura2", lumi->transform());
        mood->wind = state->wind;
        mood->smooth = layout.moodSmooth;
        auto* movement = lumi->AddComponent<AvatarMovementController>();
        movement->avatar = lumi;
        movement->anim = animator;
        movement->avatarAgent = agent;
        auto* smile = lumi->AddComponent<AvatarSmileController>();
        smile->morphChracter = character;
    });

    // The house UI root, hidden until the switch into the house shows it.
    steps.Add([buildUi = buildUi_](engine::Scene& scene) {
        // A canvas of the landscape screen, so the house panels are drawn and take taps.
        auto* topRoot = engine::Canvas::Create("TopRoot", {VirtualScreen::kWidth, VirtualScreen::kHeight})
                            ->gameObject()
                            ->GetComponent<engine::RectTransform>();
        auto* chatPanel = engine::RectTransform::Create("ChatPanel", topRoot);
        chatPanel->gameObject()->SetActive(false);
        topRoot->gameObject()->SetActive(false);
        if (buildUi) buildUi(scene);
    });
}

}  // namespace lumi
