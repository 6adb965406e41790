#pragma once

#include "engine/Ref.h"
#include "ui/Dialog.h"

namespace lumi {

class SnapScrollRect;

// A dialog of pages (how to play): "previous" and "next" turn them, swipes and taps too.
class PagedDialog : public Dialog {
public:
    engine::Ref<SnapScrollRect> pages;

protected:
    void OnButton(const std::string& name) override;
};

}  // namespace lumi
