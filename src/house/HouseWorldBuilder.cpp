/*
 * Builds the house scene from the data file in five steps: the room, the furniture with its
 * walking surface, the toys and spots, Lumi, and last the cameras and whatever ties the earlier
 * parts together. The steps share one BuildState, through which each passes on the objects that
 * later ones need, so their order matters. If the data cannot be loaded, the first step records
 * the failure, leaves a HouseShut in the scene and throws, and the remaining steps do nothing. A
 * missing model is milder: objects are still placed, with their colliders, but are not drawn.
 */
#include "house/HouseWorldBuilder.h"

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
#include "conversation/ChatFaceTexture.h"
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/GltfModel.h"
#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "engine/MeshRenderer.h"
#include "engine/NavMeshAgent.h"
#include "engine/NavMeshBuildInput.h"
#include "engine/NavMeshSurface.h"
#include "engine/PhysicsWorld.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "house/AvatarCameraController.h"
#include "house/CatModelController.h"
#include "house/FaceCameraController.h"
#include "house/HouseDataLoader.h"
#include "house/HouseLayers.h"
#include "house/HouseShut.h"
#include "house/HouseWorldEvents.h"
#include "house/LadyBugController.h"
#include "house/LadyBugGen.h"
#include "house/LookController.h"
#include "house/PathFollower.h"
#include "house/RealCamera.h"
#include "house/RemarkableFurniture.h"
#include "house/RoomParticleController.h"
#include "house/ScreenFader.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace lumi {

namespace {

using engine::GameObject;
using engine::Transform;

// Kept as run state of the engine, so it outlasts the build and can be asked for later. Empty
// means that no load has failed since the last good one.
struct LoadStatus {
    std::optional<std::string> failure;
};

const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// Draws `object` with the house model's node of `node` (its own name by default), if any.
void Dress(GameObject* object, const engine::GltfModel* model, const std::string& node = {}) {
    // Callers pass the model on without looking, so this is where a house without its model is
    // dealt with.
    if (!model) return;
    // A negative index means the model has no such node, and the object then stays undrawn.
    if (int index = model->FindNode(node.empty() ? object->name : node); index >= 0) model->AttachTo(*object, index);
}

// A model that cannot be loaded leaves the house undrawn, not unbuilt: it still works, and
// the warning names the file and the fault.
std::shared_ptr<const engine::GltfModel> LoadModel(const std::string& path) {
    try {
        return engine::GltfModel::Load(path);
    } catch (const engine::ResourceError& e) {
        // Only a ResourceError is forgiven. Any other exception leaves the function and ends the
        // build step.
        engine::Log::Warning(std::string("The house is built without its model: ") + e.what());
        return nullptr;
    }
}

// The object's fields named in `settings.<owner>`, each where the file gives it.
void Apply(const HouseSettings& settings, const char* owner,
           std::initializer_list<std::pair<const char*, float*>> fields) {
    // The field's present value is the fallback, so a setting that the file leaves out keeps the
    // default its class gave it.
    for (const auto& [name, field] : fields) *field = settings.Float(owner, name, *field);
}

engine::Collider* AddCollider(GameObject* object, const HouseData::Shape& shape, bool trigger, bool moves) {
    auto* collider = object->AddComponent<engine::Collider>();
    collider->shape = shape.shape;
    collider->center = shape.center;
    collider->halfExtents = shape.halfExtents;
    collider->radius = shape.radius;
    collider->height = shape.height;
    collider->isTrigger = trigger;
    collider->moves = moves;
    // Comes after all the fields are written, so the collider never takes up a half-changed shape.
    collider->ShapeChanged();
    return collider;
}

// Creates one object of the data file under its parent, with position and yaw in the parent's
// space. The yaw goes to glm::angleAxis, so it is in radians.
GameObject* Place(const HouseData::Object& item, Transform* parent, const engine::GltfModel* model) {
    auto* object = GameObject::Create(item.name);
    object->tag = item.tag;
    object->layer = item.layer;
    object->transform().SetParent(parent, false);
    object->transform().localPosition = item.position;
    object->transform().localRotation = glm::angleAxis(item.yaw, kUp);
    if (item.collider) AddCollider(object, *item.collider, false, item.moves);
    // A template is not dressed here; the copies made from it are drawn through the generator's
    // dress function.
    if (!item.isTemplate) Dress(object, model);
    return object;
}

// The first object of that name at or below `root`, depth first.
GameObject* FindBelow(GameObject& root, const std::string& name) {
    if (root.name == name) return &root;
    for (Transform* child : root.transform().children())
        if (GameObject* found = FindBelow(*child->gameObject(), name)) return found;
    // Null when neither the root nor anything below it has the name, so callers must allow for
    // that.
    return nullptr;
}

// An anchor is a bare transform that marks a place and a heading: no collider, no mesh.
GameObject* MakeAnchor(const HouseData::Anchor& anchor, Transform* parent) {
    auto* object = GameObject::Create(anchor.name);
    object->transform().SetParent(parent, false);
    object->transform().localPosition = anchor.position;
    object->transform().localRotation = glm::angleAxis(anchor.yaw, kUp);
    return object;
}

// The anchors are made in list order under a group object that sits at the parent's origin, so
// their positions read as the parent's own coordinates.
GameObject* MakeGroup(const std::string& name, const std::vector<HouseData::Anchor>& anchors, Transform* parent) {
    auto* group = GameObject::Create(name);
    group->transform().SetParent(parent, false);
    for (const auto& anchor : anchors) MakeAnchor(anchor, &group->transform());
    return group;
}

// Makes an aura under the parent with its light one unit above it. The AuraEffect is added last,
// when the light child is already in place.
AuraEffect* MakeAura(const std::string& name, Transform& parent) {
    auto* aura = GameObject::Create(name);
    aura->transform().SetParent(&parent, false);
    auto* light = GameObject::Create(name + "Light");
    light->transform().SetParent(&aura->transform(), false);
    light->transform().localPosition = {0.0f, 1.0f, 0.0f};
    light->AddComponent<AuraLight>();
    return aura->AddComponent<AuraEffect>();
}

// What the steps hand to one another. The scene objects are held as Ref and the models as shared
// pointers, which keep a model alive as long as anyone still draws from it.
struct BuildState {
    // Stays false until the data has been read; the later steps look at it before touching
    // anything else here.
    bool loaded = false;
    HouseData data;
    std::shared_ptr<const engine::GltfModel> houseModel, lumiModel;
    engine::Ref<GameObject> house, lumi, chatFaceCamera, shylyTarget;
    engine::Ref<engine::NavMeshSurface> surface;
    engine::Ref<WindZone> wind;
    engine::Ref<engine::Collider> caressZone;
    std::vector<std::pair<std::string, engine::Ref<GameObject>>> views;
    engine::Ref<GameObject> flyParent, landParent, flyAway, bugTemplate, goldTemplate, cat;
};

// Must run first of the builders, since it loads both models and makes the house object that the
// others hang their parts on.
void BuildRoom(BuildState& state) {
    const HouseData& data = state.data;
    state.houseModel = LoadModel(data.houseModel);
    state.lumiModel = LoadModel(data.lumiModel);
    const engine::GltfModel* model = state.houseModel.get();
    auto* house = GameObject::Create("House");
    state.house = house;
    auto* floor = GameObject::Create("Floor");
    floor->tag = data.floorTag;
    floor->layer = data.floorLayer;
    floor->transform().SetParent(&house->transform(), false);
    // The floor's corners are x and z packed in a vec2, so y here is the world's z. Corners (-4,
    // -3) and (6, 5) give a middle of (1, 1) and halves of (5, 4). The box below is centred 0.05
    // down with a half height of 0.05, so it reaches from 0.1 under floorY up to floorY exactly.
    const glm::vec2 mid = (data.floorMin + data.floorMax) * 0.5f, half = (data.floorMax - data.floorMin) * 0.5f;
    floor->transform().localPosition = {mid.x, data.floorY, mid.y};
    // A slab under the floor's surface, so a tap's ray meets its top.
    AddCollider(floor, {engine::Collider::Shape::Box, {0.0f, -0.05f, 0.0f}, {half.x, 0.05f, half.y}, 0.5f, 1.0f}, false,
                false);
    Dress(floor, model);
    // Walls hang directly on the house, while the furniture gets a group of its own.
    for (const auto& wall : data.walls) Place(wall, &house->transform(), model);
    auto* wind = GameObject::Create("Wind");
    wind->transform().SetParent(&house->transform(), false);
    state.wind = wind->AddComponent<WindZone>();
}

// Places the furniture and, along the way, gathers the floor and all obstacles from which the
// walking surface is baked.
void BuildFurniture(BuildState& state) {
    const HouseData& data = state.data;
    auto* furniture = GameObject::Create("Furniture");
    furniture->transform().SetParent(&state.house->transform(), false);
    engine::NavMeshBuildInput input;
    input.AddFloorRectangle(data.floorMin, data.floorMax, data.floorY);
    // The agent's size goes into the bake, so a change to it in the data file changes where she
    // can walk.
    input.agentRadius = data.agentRadius;
    input.agentHeight = data.agentHeight;
    for (const auto& item : data.furniture) {
        auto* object = Place(item, &furniture->transform(), state.houseModel.get());
        // Only pieces with remarks get the component; the others are plain objects.
        if (!item.remarks.empty()) object->AddComponent<RemarkableFurniture>()->remarks = item.remarks;
        // Each piece needs a collider in the data, because its half extents are the size of the
        // obstacle. The yaw goes along, so a turned piece blocks the floor where it really stands.
        input.AddObstacle(item.position, item.collider->halfExtents, item.yaw);
    }
    // The walls were placed in the room step, but they have to be in the input as well or the
    // surface would run through them.
    for (const auto& wall : data.walls) input.AddObstacle(wall.position, wall.collider->halfExtents, wall.yaw);
    auto* navigation = GameObject::Create("NavMesh");
    navigation->transform().SetParent(&state.house->transform(), false);
    auto* surface = navigation->AddComponent<engine::NavMeshSurface>();
    // Bake only after every obstacle is in; one added to the input later would not be part of this
    // surface.
    surface->Bake(input);
    // BuildLumi gives this surface to her agent, which is why the furniture comes before her.
    state.surface = surface;
}

void BuildToysAndSpots(BuildState& state) {
    const HouseData& data = state.data;
    const engine::GltfModel* model = state.houseModel.get();
    Transform* house = &state.house->transform();
    for (const auto& item : data.objects) {
        GameObject* object = Place(item, house, model);
        // The cat is known by its tag, not its name. With several such objects, the last one is
        // kept.
        if (item.tag == "Cat") state.cat = object;
        for (const auto& child : item.children) {
            // The model draws the children with their parent (as objects of their names); they
            // take their tags and colliders here.
            Transform* drawn = object->transform().Find(child.name);
            GameObject* c = drawn ? drawn->gameObject() : GameObject::Create(child.name);
            c->tag = child.tag;
            c->layer = child.layer;
            // A child drawn by the model already hangs somewhere; this and the lines after it put
            // it at the place the data file gives, so both sorts of child end up alike.
            c->transform().SetParent(&object->transform(), false);
            c->transform().localPosition = child.position;
            c->transform().localRotation = glm::angleAxis(child.yaw, kUp);
            if (child.collider) AddCollider(c, *child.collider, false, false);
        }
        if (item.isTemplate) {
            // bugBonus needs an entry under the template's name. The name also decides the slot:
            // "GoldLadyBug" becomes the gold template, and any other template the ordinary one.
            object->AddComponent<LadyBugController>()->bonus_gem_count = data.bugBonus.at(item.name);
            // A template stays out of the world; spawned copies take its values.
            if (auto* collider = object->GetComponent<engine::Collider>()) collider->SetEnabled(false);
            // Switched off only after its component and collider are set up.
            object->SetActive(false);
            (item.name == "GoldLadyBug" ? state.goldTemplate : state.bugTemplate) = object;
        }
    }
    // This name is the default walkingPoints of the house events' settings, which refer to the
    // group by name; renaming it here alone would break that link.
    MakeGroup("WalkingPoints", data.walkingPoints, house);
    MakeGroup("ActivitySpots", data.activitySpots, house);
    // The fly and landing groups are kept in the state because the ladybug generator takes its
    // spots from them.
    state.flyParent = MakeGroup("FlyPosParent", data.flyPositions, house);
    state.landParent = MakeGroup("LandPosParent", data.landPositions, house);
    state.flyAway = MakeAnchor({"FlyAwayPos", data.flyAwayPos}, house);

    auto* zone = GameObject::Create("CatCaressZone");
    zone->transform().SetParent(house, false);
    zone->transform().localPosition = data.cat.caressCenter;
    // Taps skip this layer, so the invisible zone does not catch one meant for the cat or the
    // floor behind it.
    zone->layer = HouseLayers::kIgnoreRaycast;
    // The true makes it a trigger, unlike the solid colliders of the furniture.
    state.caressZone = AddCollider(
        zone, {engine::Collider::Shape::Box, glm::vec3(0.0f), data.cat.caressHalfExtents, 0.5f, 1.0f}, true, false);
    auto* catPath = GameObject::Create("CatPath");
    catPath->transform().SetParent(house, false);
    // The names count from 1, so path[0] becomes CatPath_1. The cat's follower takes its points
    // from the data itself, not from these objects.
    for (std::size_t i = 0; i < data.cat.path.size(); ++i)
        MakeAnchor({"CatPath_" + std::to_string(i + 1), data.cat.path[i]}, &catPath->transform());

    auto* views = GameObject::Create("CameraViews");
    views->transform().SetParent(house, false);
    // One mesh is looked up once and shared by all rings. Without a model, or without that node,
    // the rings exist but have no renderer.
    const auto ringMesh = model ? model->MeshOf("ViewRing") : nullptr;
    for (const auto& view : data.views) {
        auto* object = MakeAnchor({view.name, view.position, view.yaw}, &views->transform());
        object->tag = "ViewMarker";
        // The marker's collider is what a tap can hit; a view without one is still registered
        // below.
        if (view.marker) AddCollider(object, *view.marker, false, false);
        auto* ring = GameObject::Create("Ring");
        ring->transform().SetParent(&object->transform(), false);
        ring->AddComponent<RoomParticleController>();
        if (ringMesh) ring->AddComponent<engine::MeshRenderer>()->mesh = ringMesh;
        // Stored under view.view, not under the object's name; this is the key that is later
        // compared with "home".
        state.views.emplace_back(view.view, object);
    }
}

// Makes Lumi with her components and wires them to each other. She has no parent, so her local
// position is her world position. What needs the house camera is filled in by the next step.
void BuildLumi(BuildState& state) {
    const HouseData& data = state.data;
    auto* lumi = GameObject::Create("Lumi");
    state.lumi = lumi;
    lumi->tag = data.lumi.tag;
    lumi->layer = data.lumi.layer;
    lumi->transform().localPosition = data.lumi.position;
    lumi->transform().localRotation = glm::angleAxis(data.lumi.yaw, kUp);
    // Her collider is marked as moving, and the data file must give one.
    AddCollider(lumi, *data.lumi.collider, false, true);

    auto* animator = lumi->AddComponent<engine::Animator>();
    auto* character = lumi->AddComponent<AvatarCharacter>();
    // Without her model she still gets all components and can walk and speak, but wears nothing to
    // be seen.
    if (state.lumiModel) character->WearModel(*state.lumiModel, data.lumiHair);
    auto* lipSync = lumi->AddComponent<AvatarLipSync>();
    lipSync->character = character;
    auto* say = lumi->AddComponent<SayBehaviour>();
    auto* agent = lumi->AddComponent<engine::NavMeshAgent>();
    agent->surface = state.surface;
    agent->speed = data.agentSpeed;
    agent->acceleration = data.agentAcceleration;
    agent->angularSpeed = data.agentAngularSpeed;
    // Warp comes after the surface is set, as the agent needs one to be placed on.
    agent->Warp(data.lumi.position);
    auto* speechSource = lumi->AddComponent<engine::AudioSource>();
    // Speech and music have separate sources, so that one can play over the other. Only the music
    // loops.
    speechSource->channel = "speech";
    auto* musicSource = lumi->AddComponent<engine::AudioSource>();
    musicSource->channel = "music";
    musicSource->loop = true;

    auto* anchors = GameObject::Create("CameraAnchors");
    // These anchors are not below Lumi and do not move with her. The two picked out by name are
    // needed for the chat close-up and as a look target; if the file lacks one, its reference
    // stays empty.
    for (const auto& anchor : data.cameraAnchors) {
        auto* object = MakeAnchor(anchor, &anchors->transform());
        if (anchor.name == "ChatFaceCamera") state.chatFaceCamera = object;
        if (anchor.name == "ShylyTarget") state.shylyTarget = object;
    }

    auto* references = lumi->AddComponent<AvatarReferenceController>();
    references->avatarAnimator = animator;
    references->avatarCharacter = character;
    // Unlike the camera anchors above, these are her children and follow her. They are matched by
    // exact name, so an anchor with another name is created but not referred to.
    for (const auto& anchor : data.bodyCameraAnchors) {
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
            // BodyCamera is a second object that starts at the original position, so it can be
            // moved while BodyCamera_OriginalPos still marks the starting place.
            references->BodyCameraObject = MakeAnchor({"BodyCamera", anchor.position}, &lumi->transform());
        }
    }

    // Needs the two sources, the lip sync and the say behaviour made above, so it comes after
    // them.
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
    // The wind was made with the room; this is the link by which her mood can reach it.
    mood->wind = state.wind;
    mood->smooth = data.moodSmooth;
    auto* movement = lumi->AddComponent<AvatarMovementController>();
    movement->avatar = lumi;
    movement->anim = animator;
    movement->avatarAgent = agent;
    auto* smile = lumi->AddComponent<AvatarSmileController>();
    smile->morphChracter = character;
    auto* look = lumi->AddComponent<LookController>();
    // Searches her hierarchy as it stands now, so whatever creates the head and eyes has to come
    // before this. A part not found is left null.
    look->head = FindBelow(*lumi, "Head");
    look->leftEye = FindBelow(*lumi, "Eye_L");
    look->rightEye = FindBelow(*lumi, "Eye_R");
}

// Joins up what the earlier steps made: the cameras with Lumi, the views with their controller,
// the templates with the generator and the cat with its path. It runs last because it reads
// results of all of them.
void BuildCameraAndToys(BuildState& state) {
    const HouseData& data = state.data;
    const HouseSettings& s = data.settings;
    GameObject* lumi = state.lumi.Get();

    // The orbiting house camera (the main one while the house is shown), and what she looks
    // at to face the viewer.
    auto* cameraObject = GameObject::Create("RealCamera");
    cameraObject->AddComponent<engine::Camera>();
    auto* fader = cameraObject->AddComponent<ScreenFader>();
    auto* camera = cameraObject->AddComponent<RealCamera>();
    // The names in quotes must match the fields in HouseSettings::Known letter for letter, odd
    // spellings included; a name that differs would quietly keep its default.
    Apply(s, "RealCamera",
          {{"DistanceAway", &camera->DistanceAway},
           {"minDistance", &camera->minDistance},
           {"maxDistance", &camera->maxDistance},
           {"DistanceUp", &camera->DistanceUp},
           {"MinDistnaceUp", &camera->MinDistnaceUp},
           {"MaxDistnaceUp", &camera->MaxDistnaceUp},
           {"rotateAround", &camera->rotateAround},
           {"CameraZoom", &camera->CameraZoom},
           {"CameraMaxZoom", &camera->CameraMaxZoom},
           {"CameraMinZoom", &camera->CameraMinZoom},
           {"camRotateSpeed", &camera->camRotateSpeed},
           {"UpdownSpeed", &camera->UpdownSpeed},
           {"lookHeight", &camera->lookHeight}});
    camera->target = lumi;
    camera->shylyTarget = state.shylyTarget;
    // A mask with just the occlusion layer's bit, so furniture or walls on other layers do not
    // count as blocking the view.
    camera->CamOcclusion = engine::PhysicsWorld::LayerBit(HouseLayers::kOcclusion);
    // The LookController was added in BuildLumi, so the gaze works only with that step done.
    camera->gazeController = lumi->GetComponent<LookController>();
    // The starting place, one unit to the side, one in front and 1.5 up: with Lumi at (2, 0, 3)
    // the camera begins at (3, 1.5, 4).
    camera->transform().SetPosition(lumi->transform().position() + glm::vec3(1.0f, 1.5f, 1.0f));

    auto* references = lumi->GetComponent<AvatarReferenceController>();
    references->houseCamera = cameraObject;
    // The functions below may be called long after this step. They hold a Ref and ask it each
    // time, so once the camera is gone a look request does nothing.
    engine::Ref<RealCamera> cameraRef(camera);
    references->setLookTarget = [cameraRef](GameObject* target, float seconds) {
        if (auto* c = cameraRef.Get()) c->SetLookTarget(target, seconds);
    };
    references->cameraZoom = [cameraRef] {
        auto* c = cameraRef.Get();
        // With no camera left, 50 stands in as the zoom.
        return c ? c->CameraZoom : 50.0f;
    };
    // The chat panel's close-up follows her face; she looks into it while chatting.
    if (GameObject* face = state.chatFaceCamera.Get()) {
        // This part depends on the ChatFaceCamera anchor. Without it there is no close-up, and
        // lookFaceCamera is left unset.
        auto* follow = face->AddComponent<FaceCameraController>();
        auto* closeUp = face->AddComponent<engine::Camera>();
        // With a target texture the camera draws into the chat panel's picture and not onto the
        // screen.
        closeUp->targetTexture = ChatFaceTexture::Current();
        closeUp->fieldOfView = 35.0f;
        follow->TargetObject = lumi;
        follow->TargetBaseObject = lumi;
        // Set before Apply, so it acts as the default and a camY in the data file replaces it.
        follow->camY = -1.4f;  // her face, 1.4 m above her feet
        Apply(s, "FaceCameraController",
              {{"smoothSpeed", &follow->smoothSpeed},
               {"camX", &follow->camX},
               {"camY", &follow->camY},
               {"camZ", &follow->camZ}});
        engine::Ref<GameObject> faceRef(face);
        references->lookFaceCamera = [cameraRef, faceRef](float seconds) {
            if (auto* c = cameraRef.Get()) c->SetLookTarget(faceRef.Get(), seconds);
        };
    }

    auto* viewsObject = GameObject::Create("AvatarCameraController");
    auto* views = viewsObject->AddComponent<AvatarCameraController>();
    views->playerCamera = camera;
    views->fader = fader;
    // The "home" view is registered like the others and also kept as the place to return to.
    for (const auto& [name, target] : state.views) {
        views->views.push_back({name, target});
        if (name == "home") views->homeLocation = target;
    }

    auto* bugsObject = GameObject::Create("LadyBugGen");
    auto* bugs = bugsObject->AddComponent<LadyBugGen>();
    // Flying spots go in first and landing spots after them: with 5 and 3 of them the list has 8
    // entries, and landing starts at index 5.
    for (GameObject* group : {state.flyParent.Get(), state.landParent.Get()})
        for (Transform* spot : group->transform().children()) bugs->FlyPosList.push_back(spot->gameObject());
    bugs->FlyPosParent = state.flyParent;
    bugs->LandPosParent = state.landParent;
    bugs->FlyAwayPos = state.flyAway;
    bugs->LadyBugTemplate = state.bugTemplate;
    bugs->Gold_LadyBugTemplate = state.goldTemplate;
    // Both reads pass the component's own value as the fallback, so its defaults stand unless the
    // file gives others.
    bugs->MaxLadyBug = s.Int("LadyBugGen", "MaxLadyBug", bugs->MaxLadyBug);
    bugs->Bug_Generating_Cycle = s.Float("LadyBugGen", "Bug_Generating_Cycle", bugs->Bug_Generating_Cycle);
    // The settings go on the templates, since spawned copies take their values. The house may lack
    // either template, and that one is then passed over.
    for (GameObject* pattern : {state.bugTemplate.Get(), state.goldTemplate.Get()})
        if (auto* bug = pattern ? pattern->GetComponent<LadyBugController>() : nullptr) {
            Apply(s, "LadyBugController",
                  {{"turnSpeed", &bug->turnSpeed},
                   {"movingSpeed", &bug->movingSpeed},
                   {"UpdateStandingCycle", &bug->UpdateStandingCycle}});
        }
    // The function below keeps its own share of the model, because bugs are spawned after the
    // build state may be gone.
    std::shared_ptr<const engine::GltfModel> model = state.houseModel;
    // kind is the node to draw, as a spawned copy may have a name that the model does not know; an
    // empty kind falls back to the bug's name.
    bugs->dress = [model](GameObject& bug, const std::string& kind) { Dress(&bug, model.get(), kind); };

    // A house without a cat is allowed; its zone and path objects were made all the same and are
    // then simply not used here.
    if (GameObject* cat = state.cat.Get()) {
        auto* follower = cat->AddComponent<PathFollower>();
        // The follower gets its route and speed before the controller is handed the follower
        // further down.
        follower->points = data.cat.path;
        follower->speed = data.cat.speed;
        cat->AddComponent<engine::AudioSource>()->channel = "sound";
        auto* controller = cat->AddComponent<CatModelController>();
        controller->animationNames = data.cat.animationNames;
        controller->catClips = data.cat.sounds;
        controller->walkState = data.cat.walk;
        controller->idleState = data.cat.idle;
        controller->event_cycle = s.Float("CatModelController", "event_cycle", controller->event_cycle);
        controller->path = follower;
        // The zone was made in BuildToysAndSpots, and here the cat learns which collider it is.
        controller->caressZone = state.caressZone;
        controller->lumi = lumi;
    }
}

}  // namespace

// Gives the message of the failed load, or nullopt after a good one. It returns a copy, so a later
// load does not change what the caller holds.
std::optional<std::string> HouseWorldBuilder::LoadFailure() {
    return engine::Engine::Current().RunState<LoadStatus>().failure;
}

// Only queues the work: nothing is loaded or built until the steps are run. The closures share the
// state, which lives until the last of them is gone.
void HouseWorldBuilder::AddSteps(engine::SceneBuildSteps& steps) {
    auto state = std::make_shared<BuildState>();
    steps.Add([state](engine::Scene&) {
        auto& status = engine::Engine::Current().RunState<LoadStatus>();
        try {
            state->data = HouseDataLoader::Load();
        } catch (const std::exception& e) {
            // Recorded before the event is raised, so a listener that asks LoadFailure gets the
            // reason.
            status.failure = e.what();
            GameObject::Create("HouseShut")->AddComponent<HouseShut>();
            engine::Engine::Current().Events().Raise(HouseLoadFailed{e.what()});
            // Passes the exception on to whoever runs the steps. loaded is still false at this
            // point, so later steps do nothing if they are run anyway.
            throw;
        }
        // Clears the message of an earlier attempt; otherwise a house that opened on the second
        // try would still count as failed.
        status.failure.reset();
        state->loaded = true;
        BuildRoom(*state);
    });
    // Wraps a builder so that loaded is tested when the step runs. Testing it here would always
    // find false, as the load has not happened yet.
    auto when = [state](void (*build)(BuildState&)) {
        return [state, build](engine::Scene&) {
            if (state->loaded) build(*state);
        };
    };
    // The order is fixed: Lumi needs the surface from the furniture step, and the last step needs
    // the views, templates and cat as well as Lumi herself.
    steps.Add(when(BuildFurniture));
    steps.Add(when(BuildToysAndSpots));
    steps.Add(when(BuildLumi));
    steps.Add(when(BuildCameraAndToys));
}

}  // namespace lumi
