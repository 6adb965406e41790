#pragma once

#include "engine/Ref.h"
#include "ui/Dialog.h"

#include <vector>

namespace lumi {

// A dialog of tabs: the buttons "tab0", "tab1", ... choose which content shows.
class TabDialog : public Dialog {
public:
    std::vector<engine::Ref<engine::GameObject>> contents;

    int CurrentTab() const { return currentTab_; }
    // Choosing the tab already shown does nothing.
    void ChangeTab(int index);

protected:
    void OnButton(const std::string& name) override;

private:
    int currentTab_ = 0;
};

}  // namespace lumi
