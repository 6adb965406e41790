#pragma once

#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "engine/Ref.h"

namespace lumi {

// The run's ApplicationManager as a frame-by-frame reader finds it: kept once found, and
// looked for again at most once a second while there is none (the search walks every
// component, too dear for every frame).
class ApplicationManagerRef {
public:
    ApplicationManager* Get() {
        if (ApplicationManager* app = app_.Get()) return app;
        const double now = engine::Engine::Current().Time().realtimeSinceStartup;
        if (searched_ && now - searchedAt_ < 1.0) return nullptr;
        app_ = engine::Engine::Current().FindObjectOfType<ApplicationManager>();
        searched_ = !app_;
        searchedAt_ = now;
        return app_.Get();
    }

private:
    engine::Ref<ApplicationManager> app_;
    bool searched_ = false;
    double searchedAt_ = 0.0;
};

}  // namespace lumi
