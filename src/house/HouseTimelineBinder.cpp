/*
 * Connects a director's tracks to the house by giving the timeline reader two lookups, one for
 * objects by name and one for sounds, and logs each object name that came back unfound.
 */
#include "house/HouseTimelineBinder.h"

#include "avatar/AvatarParalangController.h"
#include "engine/Log.h"
#include "engine/PlayableDirector.h"
#include "engine/TimelineReader.h"
#include "house/HouseSceneSearch.h"

namespace lumi {

void HouseTimelineBinder::Bind(engine::PlayableDirector& director) {
    engine::GameObject* near = director.gameObject();
    const auto missing = engine::TimelineReader::Bind(
        director.tracks, [near](const std::string& name) { return HouseSceneSearch::Find(*near, name); },
        [](const std::string& name) -> std::shared_ptr<const engine::AudioClip> {
            // Without a paralanguage controller the sound resolves to null, and binding goes on
            // with the other tracks.
            auto* paralang = AvatarParalangController::Instance();
            return paralang ? paralang->LoadPharesSound(name) : nullptr;
        });
    for (const auto& name : missing)
        engine::Log::Warning("Timeline " + director.timelineName + ": no object '" + name +
                             "' in the house; its track does nothing");
}

}  // namespace lumi
