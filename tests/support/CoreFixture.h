#pragma once

#include "engine/CaptureLogSink.h"
#include "engine/Engine.h"
#include "platform/services/Services.h"
#include "support/MemoryDevicePrefs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumi::testing {

// A fresh engine with in-memory prefs, a real player store over them, a saved-games folder
// in a temporary directory, logging push and recognizer backends, and a log capture.
class CoreFixture : public ::testing::Test {
protected:
    CoreFixture();
    ~CoreFixture() override;

    // Builds the services; call again after changing `cloudEnabled` or the prefs.
    void InstallServices();
    // Steps the engine for `seconds` of engine time at 60 frames a second.
    void Advance(double seconds) { engine->Run(seconds, 1.0f / 60.0f); }

    TempDir dir;
    bool cloudEnabled = true;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<platform::Services> services;
    platform::MemoryDevicePrefs* prefs = nullptr;
    std::shared_ptr<engine::CaptureLogSink> log = std::make_shared<engine::CaptureLogSink>();
};

}  // namespace lumi::testing
