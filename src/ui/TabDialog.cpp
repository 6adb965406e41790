/*
 * Turns a tab button's name into an index, shows the content at that index and hides the others.
 */
#include "ui/TabDialog.h"

#include "engine/GameObject.h"

namespace lumi {

void TabDialog::ChangeTab(int index) {
    if (index == currentTab_ || index < 0 || index >= static_cast<int>(contents.size())) return;
    PlayButton();
    currentTab_ = index;
    for (std::size_t i = 0; i < contents.size(); ++i)
        if (auto* content = contents[i].Get()) content->SetActive(static_cast<int>(i) == index);
}

void TabDialog::OnButton(const std::string& name) {
    // "tab2" gives 2; a bare "tab" goes on to Dialog.
    if (name.rfind("tab", 0) == 0 && name.size() > 3) return ChangeTab(std::stoi(name.substr(3)));
    Dialog::OnButton(name);
}

}  // namespace lumi
