/*
 * Lists the settings fields that may appear in the data file, and reads stored values back by
 * owner and field. The typed readers share one lookup and return the caller's fallback when the
 * value is absent or held as another type, so a read does not fail.
 */
#include "house/HouseSettings.h"

namespace lumi {

const std::map<std::string, std::map<std::string, HouseSettings::Kind>>& HouseSettings::Known() {
    using K = Kind;
    // A field is added here and also where its owner is built, since this table only names it and
    // gives its kind.
    static const std::map<std::string, std::map<std::string, Kind>> known = {
        {"RealCamera",
         {{"DistanceAway", K::Number},
          {"minDistance", K::Number},
          {"maxDistance", K::Number},
          {"DistanceUp", K::Number},
          {"MinDistnaceUp", K::Number},
          {"MaxDistnaceUp", K::Number},
          {"rotateAround", K::Number},
          {"CameraZoom", K::Number},
          {"CameraMaxZoom", K::Number},
          {"CameraMinZoom", K::Number},
          {"camRotateSpeed", K::Number},
          {"UpdownSpeed", K::Number},
          {"lookHeight", K::Number}}},
        {"LadyBugGen", {{"MaxLadyBug", K::Whole}, {"Bug_Generating_Cycle", K::Number}}},
        {"LadyBugController",
         {{"turnSpeed", K::Number},
          {"movingSpeed", K::Number},
          {"UpdateStandingCycle", K::Number}}},
        {"CatModelController", {{"event_cycle", K::Number}}},
        {"FaceCameraController",
         {{"smoothSpeed", K::Number}, {"camX", K::Number}, {"camY", K::Number}, {"camZ", K::Number}}},
        {"EventManager",
         {{"WalkingTimeCycle", K::Number}, {"eventTrigerCycle", K::Number}, {"isRandomActionMode", K::Switch}}},
    };
    return known;
}

// The pointer leads into values_ and is good only until that entry is changed or removed.
const HouseSettings::Value* HouseSettings::Find(std::string_view owner, std::string_view field) const {
    // The outer map compares with std::less<>, so a string_view is looked up without making a
    // string.
    auto o = values_.find(owner);
    if (o == values_.end()) return nullptr;
    // The inner map has the plain comparator, which cannot search by string_view, so its few
    // fields are walked instead.
    for (const auto& [name, value] : o->second)
        if (name == field) return &value;
    return nullptr;
}

bool HouseSettings::Has(std::string_view owner, std::string_view field) const { return Find(owner, field); }

float HouseSettings::Float(std::string_view owner, std::string_view field, float fallback) const {
    const Value* v = Find(owner, field);
    return v && std::holds_alternative<double>(*v) ? static_cast<float>(std::get<double>(*v)) : fallback;
}

int HouseSettings::Int(std::string_view owner, std::string_view field, int fallback) const {
    const Value* v = Find(owner, field);
    // Value has no integer type, so whole numbers are held as double too. The cast cuts toward
    // zero: 3.9 reads as 3.
    return v && std::holds_alternative<double>(*v) ? static_cast<int>(std::get<double>(*v)) : fallback;
}

bool HouseSettings::Bool(std::string_view owner, std::string_view field, bool fallback) const {
    const Value* v = Find(owner, field);
    return v && std::holds_alternative<bool>(*v) ? std::get<bool>(*v) : fallback;
}

std::string HouseSettings::Text(std::string_view owner, std::string_view field, std::string fallback) const {
    const Value* v = Find(owner, field);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : fallback;
}

}  // namespace lumi
