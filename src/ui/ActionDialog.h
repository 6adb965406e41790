#pragma once

#include "ui/Dialog.h"

#include <functional>
#include <string>

namespace lumi {

// A dialog with one button that acts: it clicks, runs what the caller gave and closes.
class ActionDialog : public Dialog {
public:
    std::function<void()> onAction;

protected:
    explicit ActionDialog(std::string actionButton) : actionButton_(std::move(actionButton)) {}
    void OnButton(const std::string& name) override;

private:
    std::string actionButton_;
};

}  // namespace lumi
