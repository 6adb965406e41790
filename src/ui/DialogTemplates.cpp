/*
 * Turns the dialog resource into one builder function per dialog type. Fill reads a type's entry
 * into a Layout and stores a closure that holds it; calling the closure runs Build, which makes a
 * fresh object tree under the given parent. Build places the panel and its texts, adds the dialog
 * component that suits the type, then the pages, tabs, switches and buttons, and returns the
 * dialog inactive. The entries are read in Fill, so one with a wrong shape fails there and not
 * when a dialog is first shown.
 */
#include "ui/DialogTemplates.h"

#include "core/SettingsController.h"
#include "core/SettingsEvents.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/JsonReader.h"
#include "engine/ui/ScrollRect.h"
#include "ui/DialogController.h"
#include "ui/ExtraWordDialog.h"
#include "ui/OkDialog.h"
#include "ui/PagedDialog.h"
#include "ui/PauseDialog.h"
#include "ui/QuitGameDialog.h"
#include "ui/RateDialog.h"
#include "ui/RewardedVideoDialog.h"
#include "ui/ScrollViewContent.h"
#include "ui/SnapScrollRect.h"
#include "ui/TabDialog.h"
#include "ui/Widgets.h"
#include "ui/WinDialog.h"

#include <memory>
#include <vector>

namespace lumi {

using engine::RectTransform;

namespace {

constexpr glm::vec2 kDialogSize{720, 460};

// The second string depends on the list: a caption for buttons and toggles, but for tabs the text
// shown below, where the name itself is the caption.
struct Named {
    std::string name;
    std::string label;
};

struct Layout {
    std::string title;
    std::string message;
    std::vector<Named> buttons;
    std::vector<Named> toggles;  // name, label
    std::vector<Named> tabs;     // name, text
    std::vector<std::string> pages;
};

// A missing key gives an empty list, and Build then leaves that part out. Within an item both
// strings are looked up with At, and the name may not be empty, as it becomes part of object names
// or picks the action.
std::vector<Named> ReadNamed(const engine::JsonValue& owner, std::string_view key, std::string_view second) {
    std::vector<Named> out;
    if (auto list = owner.Find(key))
        for (const engine::JsonValue& item : list->Items())
            out.push_back({item.At("name").NonEmptyString(), item.At(second).String()});
    return out;
}

Layout Read(const engine::JsonValue& value) {
    Layout layout;
    layout.title = value.StringOr("title", "");
    layout.message = value.StringOr("message", "");
    layout.buttons = ReadNamed(value, "buttons", "label");
    layout.toggles = ReadNamed(value, "toggles", "label");
    layout.tabs = ReadNamed(value, "tabs", "text");
    if (auto pages = value.Find("pages"))
        for (const engine::JsonValue& page : pages->Items()) layout.pages.push_back(page.String());
    return layout;
}

// Several types share a kind where only their texts and buttons differ. Settings is a plain
// Dialog, since its switches are wired by AddAudioToggles and need no handling of their own. The
// return after the switch serves a value outside the enumerators.
Dialog* MakeKind(DialogType type, engine::GameObject& object) {
    switch (type) {
        case DialogType::PromoteQuit:
        case DialogType::QuitGame:
            return object.AddComponent<QuitGameDialog>();
        case DialogType::YesNo:
            return object.AddComponent<YesNoDialog>();
        case DialogType::RateGame:
            return object.AddComponent<RateDialog>();
        case DialogType::PromotePopup:
        case DialogType::Ok:
        case DialogType::InviteFriends:
            return object.AddComponent<OkDialog>();
        case DialogType::Pause:
            return object.AddComponent<PauseDialog>();
        case DialogType::Shop:
            return object.AddComponent<TabDialog>();
        case DialogType::HowtoPlay:
            return object.AddComponent<PagedDialog>();
        case DialogType::ExtraWord:
            return object.AddComponent<ExtraWordDialog>();
        case DialogType::Win:
            return object.AddComponent<WinDialog>();
        case DialogType::RewardedVideo:
            return object.AddComponent<RewardedVideoDialog>();
        case DialogType::Settings:
            return object.AddComponent<Dialog>();
    }
    return object.AddComponent<Dialog>();
}

// The how-to-play pages: a horizontal paged view with one indicator per page.
SnapScrollRect* AddPages(RectTransform& box, const std::vector<std::string>& texts) {
    auto* view = Widgets::Place("Pages", &box, {0, 10}, {600, 200});
    Widgets::Backdrop(*view, {1.0f, 1.0f, 1.0f, 1.0f});
    // The strip is 600 wide per page, so three pages make 1800. Anchoring and pivoting it at the
    // left middle lines its left edge up with the view's, which puts the first page in sight.
    auto* content = Widgets::Place("Content", view, {0, 0}, {600.0f * static_cast<float>(texts.size()), 200});
    content->anchorMin = content->anchorMax = {0.0f, 0.5f};
    content->pivot = {0.0f, 0.5f};
    // Clear, but it takes the taps that turn to the page tapped.
    Widgets::Backdrop(*content, {1.0f, 1.0f, 1.0f, 0.0f});
    // Pages are placed from the strip's left edge at half a page plus whole pages: 300, 900 and
    // 1500 for three.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* page = Widgets::Place("Page" + std::to_string(i + 1), content,
                                    {300.0f + 600.0f * static_cast<float>(i), 0}, {600, 200});
        page->anchorMin = page->anchorMax = {0.0f, 0.5f};
        Widgets::Label("Text", page, {0, 0}, {560, 180}, texts[i], 22);
    }
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    scroll->vertical = false;
    auto* snap = view->gameObject()->AddComponent<SnapScrollRect>();
    snap->viewName = "HowtoPlay";
    snap->scroll = scroll;
    auto* tapped = content->gameObject()->AddComponent<ScrollViewContent>();
    tapped->snapScroll = snap;
    // Must equal the number of pages placed above: a tap is matched to a page by dividing the
    // strip's width by this count.
    tapped->numItems = static_cast<int>(texts.size());
    // Centres the dots 24 apart on the box: three pages start at -24 and give -24, 0 and 24. Build
    // calls this with at least one text, so size() - 1 cannot wrap around.
    const float first = -12.0f * static_cast<float>(texts.size() - 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* dot = Widgets::Place("Indicator" + std::to_string(i + 1), &box,
                                   {first + 24.0f * static_cast<float>(i), -105}, {16, 16});
        Widgets::Backdrop(*dot, {0.85f, 0.8f, 0.75f, 1.0f});
        auto* lit = Widgets::Place("On", dot, {0, 0}, {16, 16});
        Widgets::Backdrop(*lit, {0.95f, 0.55f, 0.2f, 1.0f});
        // Only the first dot starts lit. Indicators are added in page order, so an index means the
        // same in both.
        lit->gameObject()->SetActive(i == 0);
        snap->indicators.emplace_back(lit->gameObject());
    }
    snap->tabName = Widgets::Label("PageNumber", &box, {250, -105}, {100, 30}, "1", 16);
    return snap;
}

// The tabs of the shop: a button per tab across the top, its text below.
void AddTabs(RectTransform& box, TabDialog& dialog, const std::vector<Named>& tabs) {
    // Tabs stand 200 apart around the middle: three start at -200 and give -200, 0 and 200. The
    // list is not empty here, as Build checks it first.
    const float first = -100.0f * static_cast<float>(tabs.size() - 1);
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // The button's name comes from the tab's position (tab0, tab1), not from its own name;
        // contents is filled in the same order, so the number is also the index of the text to
        // show.
        const std::string name = "tab" + std::to_string(i);
        dialog.AddButton(name, Widgets::MakeButton("Tab" + tabs[i].name, &box,
                                                   {first + 200.0f * static_cast<float>(i), 110}, {180, 50},
                                                   tabs[i].name, 20));
        auto* content = Widgets::Label("TabContent" + tabs[i].name, &box, {0, 10}, {600, 140}, tabs[i].label, 20);
        content->gameObject()->SetActive(i == 0);
        dialog.contents.emplace_back(content->gameObject());
    }
}

// The sound and music switches, showing and setting the stored switch.
void AddAudioToggles(RectTransform& box, const std::vector<Named>& toggles) {
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        // Any name other than "sound" is taken as the music switch.
        const bool sound = toggles[i].name == "sound";
        auto* toggle = Widgets::MakeToggle(sound ? "ButtonSoundToggle" : "ButtonMusicToggle", &box,
                                           {0, 60 - 80.0f * static_cast<float>(i)}, {300, 60}, toggles[i].label, 22);
        auto* settings = SettingsController::Instance();
        // Set before the handler below is subscribed, so showing the stored value does not run it.
        if (settings) toggle->SetIsOn(sound ? settings->Sound() : settings->Music());
        toggle->onValueChanged.Subscribe([sound](bool on) {
            // Looked up again at each change instead of captured, as the controller may be gone by
            // then. A value equal to the stored one is not written again.
            auto* s = SettingsController::Instance();
            if (!s || (sound ? s->Sound() : s->Music()) == on) return;
            sound ? s->SetSound(on) : s->SetMusic(on);
        });
    }
}

Dialog* Build(DialogType type, const Layout& layout, RectTransform& parent) {
    auto* box = Widgets::Place("Dialog" + std::string(DialogTypes::Name(type)), &parent, {0, 0}, kDialogSize);
    Widgets::Backdrop(*box, Widgets::kPanelColour);
    auto* titleText = Widgets::Label("Title", box, {0, 180}, {660, 56}, layout.title, 30);
    auto* messageText = Widgets::Label("Message", box, {0, 50}, {640, 160}, layout.message, 22);
    Dialog* dialog = MakeKind(type, *box->gameObject());
    dialog->title = titleText;
    dialog->message = messageText;
    // Pages and tabs need both the data and the matching dialog kind; given to another type they
    // are ignored. Toggles are added for whichever type lists them.
    if (!layout.pages.empty())
        if (auto* paged = dynamic_cast<PagedDialog*>(dialog)) paged->pages = AddPages(*box, layout.pages);
    if (!layout.tabs.empty())
        if (auto* tabbed = dynamic_cast<TabDialog*>(dialog)) AddTabs(*box, *tabbed, layout.tabs);
    if (!layout.toggles.empty()) AddAudioToggles(*box, layout.toggles);
    // Buttons share 680 but take at most 200 each: three get 200, four get 170, and each is drawn
    // 12 narrower to leave a gap. The max avoids a division by zero when there are no buttons.
    const float width = std::min(200.0f, 680.0f / static_cast<float>(std::max<std::size_t>(1, layout.buttons.size())));
    // Centres the row: four buttons of 170 start at -255. Without buttons the value goes unused,
    // since the loop does not run.
    const float first = -0.5f * width * static_cast<float>(layout.buttons.size() - 1);
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        const Named& b = layout.buttons[i];
        dialog->AddButton(b.name, Widgets::MakeButton("Button" + b.name, box,
                                                      {first + width * static_cast<float>(i), -170},
                                                      {width - 12.0f, 60}, b.label, 20));
    }
    box->gameObject()->SetActive(false);
    return dialog;
}

}  // namespace

void DialogTemplates::Fill(DialogController& controller) {
    const engine::JsonReader reader = engine::JsonReader::LoadResource(kResource);
    const engine::JsonValue root = reader.Root();
    for (DialogType type : DialogTypes::All()) {
        auto found = root.Find(DialogTypes::Name(type));
        auto& slot = controller.baseDialogs.at(static_cast<std::size_t>(type));
        // The slot is cleared rather than skipped, so filling a controller again leaves no
        // template from before.
        if (!found) {
            slot = {};
            continue;
        }
        // Copies of the template share this one read-only layout, which lives as long as the last
        // of them; the reader and its values are not needed after Fill returns.
        auto layout = std::make_shared<const Layout>(Read(*found));
        slot = [type, layout](RectTransform& parent) { return Build(type, *layout, parent); };
    }
}

}  // namespace lumi
