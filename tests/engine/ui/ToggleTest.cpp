/*
 * Checks single toggles and toggles that share a group. Listened makes a toggle whose change
 * events go into one shared list, which records values but not their sender. The group tests rely
 * on that order to show which toggle changed first.
 */
#include "UiFixture.h"

#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include <vector>

using namespace lumi::engine;

namespace {

struct ToggleTest : UiFixture {
    std::vector<bool> heard;
    Toggle* Listened(const std::string& name) {
        auto* toggle = Make<Toggle>(name);
        toggle->onValueChanged.Subscribe([this](bool on) { heard.push_back(on); });
        return toggle;
    }
};

TEST_F(ToggleTest, NotifiesOnChangeOnlyAndNotWithoutNotify) {
    Toggle* music = Listened("Music");
    music->SetIsOn(true);
    music->SetIsOn(true);
    music->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(music->isOn());
    EXPECT_TRUE(music->Click());
    EXPECT_TRUE(music->isOn());
    // The silent switch-off left no entry, so the click that follows adds a second true in a row.
    EXPECT_EQ(heard, (std::vector<bool>{true, true}));

    music->interactable = false;
    EXPECT_FALSE(music->Click());
    EXPECT_TRUE(music->isOn());
    music->SetIsOn(false);  // code may still set a toggle the user cannot
    EXPECT_EQ(heard, (std::vector<bool>{true, true, false}));
}

TEST_F(ToggleTest, GroupKeepsOneChoice) {
    auto* group = Make<ToggleGroup>("Quality");
    std::vector<Toggle*> levels;
    for (int i = 0; i < 3; ++i) {
        levels.push_back(Listened("Level" + std::to_string(i)));
        levels.back()->SetGroup(group);
    }
    levels[0]->SetIsOn(true);
    levels[2]->SetIsOn(true);
    EXPECT_FALSE(levels[0]->isOn());
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{levels[2]}));
    // The old choice reports false before the new one reports true.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));

    // The only choice cannot be clicked or set away...
    levels[2]->Click();
    levels[2]->SetIsOn(false);
    EXPECT_TRUE(levels[2]->isOn());
    // ...unless the group allows none.
    group->allowSwitchOff = true;
    levels[2]->Click();
    EXPECT_FALSE(group->AnyTogglesOn());

    heard.clear();
    levels[1]->SetIsOnWithoutNotify(true);
    levels[0]->SetIsOnWithoutNotify(true);
    // Silent setting still enforces the single choice: switching on level 0 turned level 1 off,
    // also without an event.
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{levels[0]}));
    EXPECT_TRUE(heard.empty());
}

TEST_F(ToggleTest, DestroyedMemberLeavesTheGroup) {
    auto* group = Make<ToggleGroup>("Group");
    Toggle* a = Listened("A");
    Toggle* b = Listened("B");
    a->SetGroup(group);
    b->SetGroup(group);
    // The toggle to be destroyed is the current choice, the very one the group would switch off
    // when b goes on.
    a->SetIsOn(true);
    Object::Destroy(a->gameObject());
    // The step lets the destruction take effect before the group is used again.
    engine.Step(1.0f / 60);
    b->SetIsOn(true);  // must not reach the destroyed toggle
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{b}));
}

}  // namespace
