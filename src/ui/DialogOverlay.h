#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"

namespace lumi {

class DialogController;

// The dim picture behind open dialogs (its object's Image): on while any dialog is open, off
// once the last one closed, and after a scene load that left no dialog open. It also keeps
// taps from reaching what lies under the dialogs.
class DialogOverlay : public engine::Component {
public:
    engine::Ref<DialogController> controller;

    bool IsOn() const { return on_; }

protected:
    void Start() override;

private:
    void Set(bool on);

    bool on_ = false;
    engine::Connection opened_;
    engine::Connection closed_;
    engine::Connection sceneLoaded_;
};

}  // namespace lumi
