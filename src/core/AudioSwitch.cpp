/*
 * Reads and sets the sound and music flags on a live ApplicationManager, falling back to "on" when
 * there is none.
 */
#include "core/AudioSwitch.h"

#include "core/ApplicationManager.h"
#include "engine/Engine.h"

namespace lumi {

namespace {
// Searches for the manager instead of asking the singleton for it, and gives null without an
// engine or during quitting. The setters then drop the change.
ApplicationManager* Manager() {
    if (!engine::Engine::HasCurrent() || ApplicationManager::applicationIsQuitting()) return nullptr;
    return engine::Engine::Current().FindObjectOfType<ApplicationManager>();
}
}  // namespace

bool AudioSwitch::SoundOn() {
    const ApplicationManager* manager = Manager();
    return !manager || manager->isSoundMutedPref;
}

bool AudioSwitch::MusicOn() {
    const ApplicationManager* manager = Manager();
    return !manager || manager->isMusicMutedPref;
}

void AudioSwitch::SetSound(bool on) {
    if (ApplicationManager* manager = Manager()) manager->isSoundMutedPref = on;
}

void AudioSwitch::SetMusic(bool on) {
    if (ApplicationManager* manager = Manager()) manager->isMusicMutedPref = on;
}

}  // namespace lumi
