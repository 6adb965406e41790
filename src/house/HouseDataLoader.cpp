/*
 * Turns the house's JSON into a HouseData in one pass and gives up at the first fault. Load and
 * Parse differ only in where the text comes from; both hand the root value to Read, which copies
 * one section after another. Small helpers check an object's keys before reading them and report a
 * fault on the JSON value where it was found. Rules that span sections wait for RequireObjects,
 * which must run last because it looks names up in the lists filled before it. That lookup,
 * HouseData::FindObject, is defined here too.
 */
#include "house/HouseDataLoader.h"

#include "engine/JsonReader.h"
#include "house/HouseLayers.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace lumi {

using engine::JsonValue;

// The first match wins, in the order furniture, objects, walls, so a piece of furniture hides a
// toy of the same name; duplicates are not refused on loading. Lumi is in none of these lists and
// is not found here. The pointer leads into the vectors, so it holds only while they are not
// changed.
const HouseData::Object* HouseData::FindObject(const std::string& name) const {
    for (const auto* list : {&furniture, &objects, &walls})
        for (const Object& object : *list) {
            if (object.name == name) return &object;
            // One level is enough for loaded data: Toy refuses the key "children" on a child.
            for (const Object& child : object.children)
                if (child.name == name) return &child;
        }
    return nullptr;
}

namespace {

// A key the reader does not know is a fault: a misspelt setting would otherwise be ignored.
void Only(const JsonValue& value, std::initializer_list<std::string_view> keys) {
    // The fault is raised on the member, not on the object around it, so that the error points at
    // the misspelt key.
    for (const auto& [key, member] : value.Object().Members())
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) member.Fail("unknown key");
}

template <int N>
glm::vec<N, float> Vector(const JsonValue& value) {
    // The loop below reads N numbers unchecked, so it relies on Floats to deliver that many or
    // fail.
    const std::vector<float> numbers = value.Floats(N);
    glm::vec<N, float> v(0.0f);
    for (int i = 0; i < N; ++i) v[i] = numbers[i];
    return v;
}

// Nothing is returned after Fail, so this relies on Fail throwing and never coming back.
int Layer(const JsonValue& value) {
    const std::string name = value.String();
    if (auto layer = HouseLayers::FromName(name)) return *layer;
    value.Fail("unknown layer \"" + name + "\"");
}

// Each shape reads only its own sizes and leaves the others at the defaults of HouseData::Shape.
// The key list is shared by the three shapes, so a "radius" on a box is accepted but not read.
HouseData::Shape Collider(const JsonValue& value) {
    Only(value, {"shape", "center", "halfExtents", "radius", "height"});
    HouseData::Shape shape;
    const JsonValue kind = value.At("shape");
    const std::string name = kind.String();
    if (auto center = value.Find("center")) shape.center = Vector<3>(*center);
    if (name == "box") {
        shape.shape = engine::Collider::Shape::Box;
        shape.halfExtents = Vector<3>(value.At("halfExtents"));
        // Vector takes no limits, unlike the Float calls for the other shapes, so the three sides
        // are checked by hand. Zero is refused as well: {0.5, 0, 0.5} fails.
        for (int i = 0; i < 3; ++i)
            if (shape.halfExtents[i] <= 0.0f) value.At("halfExtents").Fail("must be above 0");
    } else if (name == "sphere") {
        shape.shape = engine::Collider::Shape::Sphere;
        shape.radius = value.At("radius").Float(1e-3f, 100.0f);
    } else if (name == "capsule") {
        shape.shape = engine::Collider::Shape::Capsule;
        shape.radius = value.At("radius").Float(1e-3f, 100.0f);
        shape.height = value.At("height").Float(1e-3f, 100.0f);
    } else {
        kind.Fail("expected \"box\", \"sphere\" or \"capsule\"");
    }
    return shape;
}

// Angles are taken over as they stand, in radians, and a missing yaw means 0. An empty list is no
// fault here; the lists that need a minimum or a certain name are checked in RequireObjects.
std::vector<HouseData::Anchor> Anchors(const JsonValue& list) {
    std::vector<HouseData::Anchor> anchors;
    for (const JsonValue& entry : list.Array().Items()) {
        Only(entry, {"name", "position", "yaw"});
        anchors.push_back({entry.At("name").NonEmptyString(), Vector<3>(entry.At("position")), entry.FloatOr("yaw", 0.0f)});
    }
    return anchors;
}

void Tagged(const JsonValue& entry, HouseData::Object& object) {
    object.tag = entry.At("tag").NonEmptyString();
    object.layer = Layer(entry.At("layer"));
}

// A child may have fewer keys than a toy at the top level: no "moves", "template" or "children".
// Since the check comes first, the recursion below ends after one level. The collider is required
// for both.
HouseData::Object Toy(const JsonValue& entry, bool child) {
    if (child)
        Only(entry, {"name", "position", "yaw", "tag", "layer", "collider"});
    else
        Only(entry, {"name", "position", "yaw", "tag", "layer", "collider", "moves", "template", "children"});
    HouseData::Object object;
    object.name = entry.At("name").NonEmptyString();
    object.position = Vector<3>(entry.At("position"));
    object.yaw = entry.FloatOr("yaw", 0.0f);
    Tagged(entry, object);
    object.collider = Collider(entry.At("collider"));
    if (auto moves = entry.Find("moves")) object.moves = moves->Bool();
    if (auto isTemplate = entry.Find("template")) object.isTemplate = isTemplate->Bool();
    if (auto children = entry.Find("children"))
        for (const JsonValue& c : children->Array().Items()) object.children.push_back(Toy(c, true));
    return object;
}

std::vector<std::string> Strings(const JsonValue& list) {
    std::vector<std::string> out;
    for (const JsonValue& item : list.Array().Items()) out.push_back(item.NonEmptyString());
    return out;
}

// Goes through the file's settings, not the known ones: an unknown owner or field fails, while a
// known one that is absent is simply not set. The kind registered in HouseSettings::Known decides
// how the value is read, so a new setting must be registered there first.
void Settings(const JsonValue& value, HouseSettings& settings) {
    const auto& known = HouseSettings::Known();
    for (const auto& [owner, fields] : value.Object().Members()) {
        auto kinds = known.find(owner);
        if (kinds == known.end()) fields.Fail("unknown key");
        for (const auto& [field, setting] : fields.Object().Members()) {
            auto kind = kinds->second.find(field);
            if (kind == kinds->second.end()) setting.Fail("unknown key");
            switch (kind->second) {
                case HouseSettings::Kind::Number: settings.Set(owner, field, setting.Number()); break;
                case HouseSettings::Kind::Whole:
                    // Whole numbers are stored as doubles like the Number kind; up to 1000000 a
                    // double holds them exactly.
                    settings.Set(owner, field, static_cast<double>(setting.Int(0, 1000000)));
                    break;
                case HouseSettings::Kind::Switch: settings.Set(owner, field, setting.Bool()); break;
                case HouseSettings::Kind::Text: settings.Set(owner, field, setting.String()); break;
            }
        }
    }
}

// The objects the house cannot work without, each named where it should be.
void RequireObjects(const JsonValue& root, const HouseData& data) {
    // The name is looked up in the whole house, but only furniture entries can carry remarks. A
    // "Table" listed under "objects" is therefore found and still fails, with 0 remarks where 2
    // are needed.
    for (const char* name : {"Table", "Sofa", "Bed", "Bookshelf", "Wardrobe"}) {
        const auto* object = data.FindObject(name);
        if (!object) root.At("furniture").Fail(std::string("missing \"") + name + "\"");
        if (object->remarks.size() < 2) root.At("furniture").Fail(std::string("\"") + name + "\" needs two remarks");
    }
    for (const char* name : {"JackInTheBox", "JackInTheBoxDoll", "LadyBug", "GoldLadyBug", "Cat"})
        if (!data.FindObject(name)) root.At("objects").Fail(std::string("missing \"") + name + "\"");
    // The result is dereferenced without a null check because the loop above has already failed
    // for a missing name; keep the two in this order.
    for (const char* name : {"LadyBug", "GoldLadyBug"})
        if (!data.FindObject(name)->isTemplate) root.At("objects").Fail(std::string("\"") + name + "\" is a template");
    auto needAnchor = [&](const std::vector<HouseData::Anchor>& anchors, const char* key, const char* name) {
        if (std::none_of(anchors.begin(), anchors.end(), [&](const auto& a) { return a.name == name; }))
            root.At(key).Fail(std::string("missing \"") + name + "\"");
    };
    for (const char* name : {"HouseCamera", "ShylyTarget", "ChatFaceCamera"}) needAnchor(data.cameraAnchors, "cameraAnchors", name);
    // The message is built from the limit: 3 walking points against a need of 4 give "needs 4 or
    // more points".
    auto atLeast = [&](std::size_t have, std::size_t need, const JsonValue& where, const char* what) {
        if (have < need) where.Fail("needs " + std::to_string(need) + " or more " + what);
    };
    atLeast(data.walkingPoints.size(), 4, root.At("walkingPoints"), "points");
    atLeast(data.flyPositions.size(), 4, root.At("ladyBugs").At("flyPositions"), "spots");
    atLeast(data.landPositions.size(), 3, root.At("ladyBugs").At("landPositions"), "spots");
    if (std::none_of(data.views.begin(), data.views.end(), [](const auto& v) { return v.view == "home"; }))
        root.At("cameraViews").Fail("missing the view \"home\"");
    atLeast(data.views.size(), 3, root.At("cameraViews"), "views (home and two others)");
    // A marker is optional while the views are read and demanded only here, where the message can
    // name the view. After loading, every view has one, "home" included.
    for (const auto& view : data.views)
        if (!view.marker) root.At("cameraViews").Fail("view \"" + view.view + "\" has no marker");
    // Only the presence of the name counts, so a bonus of 0 passes. Further templates in the file
    // are kept without complaint.
    for (const char* name : {"LadyBug", "GoldLadyBug"})
        if (!data.bugBonus.count(name)) root.At("ladyBugs").At("templates").Fail(std::string("missing \"") + name + "\"");
    if (data.cat.path.size() < 2) root.At("cat").At("path").Fail("needs two or more points");
}

// The order matters in two places: the floor and the wall sizes must be known before the walls are
// made, and RequireObjects needs everything else in place. A fault throws out of here, so a caller
// never gets a half-filled HouseData.
HouseData Read(const JsonValue& root) {
    // The house events' own sections are read by their loader.
    Only(root, {"name", "models", "floor", "wallHeight", "wallThickness", "walls", "furniture", "objects", "agent",
                "lumi", "cameraAnchors", "cameraViews", "bodyCameraAnchors", "walkingPoints", "activitySpots",
                "ladyBugs", "cat", "mood", "settings", "events", "timelines", "tutorial"});
    HouseData data;
    // Where the room and she are come first: without them nothing else can be placed.
    const JsonValue floor = root.At("floor");
    Only(floor, {"min", "max", "y", "tag", "layer"});
    data.floorMin = Vector<2>(floor.At("min"));
    data.floorMax = Vector<2>(floor.At("max"));
    data.floorY = floor.FloatOr("y", 0.0f);
    // The y of these two-part vectors is the world's z. Equal edges are refused too, since the
    // walls take their half lengths from the difference and do not pass through the check in
    // Collider.
    if (data.floorMin.x >= data.floorMax.x || data.floorMin.y >= data.floorMax.y)
        floor.At("min").Fail("must lie below floor.max");
    const JsonValue lumi = root.At("lumi");
    Only(lumi, {"position", "yaw", "hair", "tag", "layer", "collider"});
    // The name is fixed here, and "name" is not an accepted key of this section. The rest of her
    // entry is read further down.
    data.lumi.name = "Lumi";
    data.lumi.position = Vector<3>(lumi.At("position"));

    const JsonValue models = root.At("models");
    Only(models, {"house", "lumi"});
    data.houseModel = models.At("house").NonEmptyString();
    data.lumiModel = models.At("lumi").NonEmptyString();

    data.floorTag = floor.At("tag").NonEmptyString();
    data.floorLayer = Layer(floor.At("layer"));
    data.wallHeight = root.At("wallHeight").Float(0.1f, 100.0f);
    data.wallThickness = root.At("wallThickness").Float(0.01f, 10.0f);
    const JsonValue walls = root.At("walls");
    Only(walls, {"tag", "layer"});
    data.wallTag = walls.At("tag").NonEmptyString();
    data.wallLayer = Layer(walls.At("layer"));
    {
        // These are half sizes, and y is the height of a wall's centre. With a floor from -5 to 5
        // at height 0, walls 2.6 high and 0.2 thick, t is 0.1 and both h and y are 1.3. WallNorth
        // is then centred at (0, 1.3, 4.9) with half extents (5, 1.3, 0.1), so it fills z from 4.8
        // to 5.
        const float t = data.wallThickness * 0.5f, h = data.wallHeight * 0.5f, y = data.floorY + h;
        const glm::vec2 mid = (data.floorMin + data.floorMax) * 0.5f, half = (data.floorMax - data.floorMin) * 0.5f;
        // Each centre is moved inwards by t, so the outer faces lie on the floor's edges and the
        // walls take their thickness from the room. Each wall runs the full length of its side, so
        // neighbours overlap in the corners.
        const std::pair<const char*, std::pair<glm::vec3, glm::vec3>> sides[] = {
            {"WallNorth", {{mid.x, y, data.floorMax.y - t}, {half.x, h, t}}},
            {"WallSouth", {{mid.x, y, data.floorMin.y + t}, {half.x, h, t}}},
            {"WallEast", {{data.floorMax.x - t, y, mid.y}, {t, h, half.y}}},
            {"WallWest", {{data.floorMin.x + t, y, mid.y}, {t, h, half.y}}}};
        for (const auto& [name, box] : sides) {
            HouseData::Object wall;
            wall.name = name;
            wall.position = box.first;
            wall.tag = data.wallTag;
            wall.layer = data.wallLayer;
            // The position is already the middle of the wall, so the box's own centre stays zero.
            // The last two values are the radius and height, which a box does not use.
            wall.collider = HouseData::Shape{engine::Collider::Shape::Box, glm::vec3(0.0f), box.second, 0.5f, 1.0f};
            data.walls.push_back(wall);
        }
    }

    for (const JsonValue& entry : root.At("furniture").Array().Items()) {
        Only(entry, {"name", "center", "halfExtents", "yaw", "tag", "layer", "remarks"});
        HouseData::Object item;
        item.name = entry.At("name").NonEmptyString();
        item.position = Vector<3>(entry.At("center"));
        item.yaw = entry.FloatOr("yaw", 0.0f);
        Tagged(entry, item);
        // The shape is a box by default, and its centre stays zero because the entry's "center"
        // has become the position.
        HouseData::Shape box;
        box.halfExtents = Vector<3>(entry.At("halfExtents"));
        item.collider = box;
        if (auto remarks = entry.Find("remarks")) item.remarks = Strings(*remarks);
        data.furniture.push_back(item);
    }
    for (const JsonValue& entry : root.At("objects").Array().Items()) data.objects.push_back(Toy(entry, false));

    const JsonValue agent = root.At("agent");
    Only(agent, {"radius", "height", "speed", "acceleration", "angularSpeed"});
    // The current value serves as the fallback, so the defaults live only in HouseData: without
    // "radius" the agent keeps 0.25. The section itself must be present.
    data.agentRadius = agent.FloatOr("radius", data.agentRadius);
    data.agentHeight = agent.FloatOr("height", data.agentHeight);
    data.agentSpeed = agent.FloatOr("speed", data.agentSpeed);
    data.agentAcceleration = agent.FloatOr("acceleration", data.agentAcceleration);
    data.agentAngularSpeed = agent.FloatOr("angularSpeed", data.agentAngularSpeed);

    data.lumi.yaw = lumi.FloatOr("yaw", 0.0f);
    data.lumiHair = lumi.StringOr("hair", "");
    Tagged(lumi, data.lumi);
    data.lumi.collider = Collider(lumi.At("collider"));
    // Not a key in the file: she is always marked as moving.
    data.lumi.moves = true;

    data.cameraAnchors = Anchors(root.At("cameraAnchors"));
    data.bodyCameraAnchors = Anchors(root.At("bodyCameraAnchors"));
    data.walkingPoints = Anchors(root.At("walkingPoints"));
    data.activitySpots = Anchors(root.At("activitySpots"));
    for (const JsonValue& entry : root.At("cameraViews").Array().Items()) {
        Only(entry, {"name", "view", "position", "yaw", "marker"});
        HouseData::View view;
        view.name = entry.At("name").NonEmptyString();
        view.view = entry.At("view").NonEmptyString();
        view.position = Vector<3>(entry.At("position"));
        view.yaw = entry.FloatOr("yaw", 0.0f);
        if (auto marker = entry.Find("marker")) view.marker = Collider(*marker);
        data.views.push_back(view);
    }

    const JsonValue bugs = root.At("ladyBugs");
    Only(bugs, {"flyPositions", "landPositions", "flyAwayPos", "templates"});
    data.flyPositions = Anchors(bugs.At("flyPositions"));
    data.landPositions = Anchors(bugs.At("landPositions"));
    data.flyAwayPos = Vector<3>(bugs.At("flyAwayPos"));
    for (const auto& [name, entry] : bugs.At("templates").Object().Members()) {
        Only(entry, {"bonus_gem_count"});
        data.bugBonus[name] = entry.At("bonus_gem_count").Int(0, 100000);
    }

    const JsonValue cat = root.At("cat");
    Only(cat, {"walk", "idle", "animationNames", "sounds", "speed", "path", "caressZone"});
    data.cat.walk = cat.At("walk").NonEmptyString();
    data.cat.idle = cat.At("idle").NonEmptyString();
    data.cat.animationNames = Strings(cat.At("animationNames"));
    data.cat.sounds = Strings(cat.At("sounds"));
    data.cat.speed = cat.At("speed").Float(0.01f, 10.0f);
    // Path points are bare triples without a name or yaw, so Anchors does not fit. RequireObjects
    // asks for at least two.
    for (const JsonValue& point : cat.At("path").Array().Items()) data.cat.path.push_back(Vector<3>(point));
    const JsonValue zone = cat.At("caressZone");
    Only(zone, {"center", "halfExtents"});
    data.cat.caressCenter = Vector<3>(zone.At("center"));
    data.cat.caressHalfExtents = Vector<3>(zone.At("halfExtents"));

    if (auto mood = root.Find("mood")) {
        Only(*mood, {"smooth"});
        data.moodSmooth = mood->FloatOr("smooth", 1.0f);
    }
    Settings(root.At("settings"), data.settings);
    RequireObjects(root, data);
    return data;
}

}  // namespace

HouseData HouseDataLoader::Load(std::string_view relativePath) {
    // The reader is a temporary that lives until Read has returned; the result holds copies and
    // keeps no JSON value.
    return Read(engine::JsonReader::LoadResource(relativePath).Root());
}

HouseData HouseDataLoader::Parse(std::string_view text, std::string source) {
    return Read(engine::JsonReader::Parse(text, std::move(source)).Root());
}

}  // namespace lumi
