#pragma once

#include "avatar/AuraEffect.h"
#include "avatar/WindZone.h"
#include "core/Singleton.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace lumi {

// Lumi's mood as a coloured aura that glides towards the mood's colour, and a gust of wind
// that blows for the mood's time and falls back to a light breeze.
class AvatarMoodController : public Singleton<AvatarMoodController> {
public:
    engine::Ref<AuraEffect> effect1;
    engine::Ref<AuraEffect> effect2;
    engine::Ref<WindZone> wind;
    // Fraction of the remaining distance the colour covers per second.
    float smooth = 1.0f;
    float rValue = 0.0f;
    float gValue = 0.0f;
    float bValue = 0.0f;

    static constexpr float kBreeze = 0.1f;

    // Channels 0..255 (clamped); `a` is not used, the aura keeps its alpha.
    void SetNewMoodColor(int r, int g, int b, int a, float windForce, float windTime);
    // Main strength and turbulence windForce / 50 for `time` seconds, then the breeze.
    engine::Routine ShowWind(float windForce, float time);

protected:
    void Update() override;
};

}  // namespace lumi
