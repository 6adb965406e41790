#include "InjectedAppFixture.h"
#include "app/CaptionOverlay.h"
#include "app/InjectionCommands.h"
#include "app/VirtualScreen.h"
#include "conversation/ChatFaceTexture.h"
#include "core/SettingsEvents.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiTree.h"
#include "rewards/BonusController.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

using namespace lumi;
using engine::Rect;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Describe(const Rect& r) {
    return std::to_string(static_cast<int>(r.x)) + " " + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + " " + std::to_string(static_cast<int>(r.height));
}

// Whether the object sits in a scroll view's content, as the chat log's entries do (the bonus
// panel is drawn over the log on purpose).
bool Scrolled(const engine::GameObject& object) {
    for (const engine::Transform* t = object.transform().parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<engine::ScrollRect>()) return true;
    return false;
}

// The name of the root canvas a widget is drawn on.
std::string CanvasOf(const engine::GameObject& object) {
    const engine::Transform* t = &object.transform();
    while (t->parent()) t = t->parent();
    return t->gameObject()->name;
}

class StartLayoutTest : public InjectedAppFixture {
protected:
    struct Seen {
        std::string name;
        Rect box;  // screen pixels, top-left origin
    };
    // Every control the user can press now, off the canvases named in `except`.
    static std::vector<Seen> Controls(const std::vector<std::string>& except) {
        std::vector<Seen> controls;
        for (const engine::UiTree::Widget& w : engine::UiTree::VisibleWidgets()) {
            if (w.kind != "Button" && w.kind != "Toggle" && w.kind != "InputField") continue;
            if (std::find(except.begin(), except.end(), CanvasOf(*w.object)) != except.end()) continue;
            if (Scrolled(*w.object)) continue;
            controls.push_back({w.name, VirtualScreen::ToScreen(w.visibleRect)});
        }
        return controls;
    }
    static std::optional<Rect> Widget(const std::string& name) {
        for (const engine::UiTree::Widget& w : engine::UiTree::VisibleWidgets())
            if (w.name == name) return VirtualScreen::ToScreen(w.visibleRect);
        return std::nullopt;
    }
    static std::optional<Rect> Lumi() {
        const engine::GameObject* lumi = engine::GameObject::Find("Lumi");
        return lumi ? InjectionCommands::Locate(*lumi) : std::nullopt;
    }
    // `panel` is on screen and covers neither Lumi nor a control of the other canvases.
    static ::testing::AssertionResult ClearOfLumiAndControls(const std::string& panel,
                                                             const std::vector<std::string>& ownCanvases) {
        const auto box = Widget(panel);
        if (!box) return ::testing::AssertionFailure() << panel << " is not on screen";
        const auto lumi = Lumi();
        if (!lumi) return ::testing::AssertionFailure() << "Lumi is not on screen";
        if (Overlap(*box, *lumi))
            return ::testing::AssertionFailure() << panel << " " << Describe(*box) << " covers Lumi " << Describe(*lumi);
        for (const Seen& control : Controls(ownCanvases))
            if (Overlap(*box, control.box))
                return ::testing::AssertionFailure() << panel << " " << Describe(*box) << " covers " << control.name
                                                     << " " << Describe(control.box);
        return ::testing::AssertionSuccess();
    }
    bool BonusDrawn() { return Widget("DailyBonus").has_value(); }
};

// A new user's start: the microphone question and the daily bonus panel leave Lumi in plain
// view, and every control usable, in the menu and in the house; the bonus waits behind a full
// panel and closes with /close and Escape.
TEST_F(StartLayoutTest, TheQuestionAndTheBonusPanelLeaveLumiAndTheControlsInView) {
    app->Engine().Events().Raise(MicrophoneQuestion{});
    auto* bonus = BonusController::Instance();
    ASSERT_NE(bonus, nullptr);
    ASSERT_TRUE(StepUntil([&] { return bonus->IsShown(); })) << output.str();
    Frames(20);  // the question's opening has played
    EXPECT_TRUE(ClearOfLumiAndControls("DialogYesNo", {"Dialogs", "WordLinkDialogs", "BonusScreen"}));
    EXPECT_TRUE(ClearOfLumiAndControls("DailyBonus", {"Dialogs", "WordLinkDialogs", "BonusScreen"}));
    EXPECT_THAT(Run("/dialog no"), HasSubstr("[dialog] closed YesNo"));

    // In the house, with the chat that opens by itself and with the footer and the action bar.
    Run("/play");
    ASSERT_TRUE(StepUntil([&] { return Printed("[menu] open chat\n"); })) << output.str();
    Frames(30);
    EXPECT_TRUE(ClearOfLumiAndControls("DailyBonus", {"BonusScreen"}));
    ASSERT_THAT(Run("/press CloseButton"), Not(HasSubstr("[notice]")));  // the chat's own close
    Frames(60);
    Run("/press ActionBarButton");
    Frames(30);
    ASSERT_TRUE(Widget("YogaButton").has_value()) << Run("/screen");
    EXPECT_TRUE(ClearOfLumiAndControls("DailyBonus", {"BonusScreen"}));

    // The settings fill the screen: the bonus waits behind them and is back once they close.
    Run("/footer settings");
    Frames(2);
    EXPECT_FALSE(BonusDrawn());
    EXPECT_THAT(Run("/close"), HasSubstr("[menu] closed"));
    Frames(2);
    EXPECT_TRUE(BonusDrawn());
    EXPECT_TRUE(bonus->IsShown());

    // In front, /close closes it, as Escape does; then the panels behind it.
    EXPECT_EQ(Run("/close"), "");
    Frames(2);
    EXPECT_FALSE(bonus->IsShown());
    EXPECT_FALSE(BonusDrawn());
    EXPECT_EQ(Run("/close"), "[notice] no panel is open\n");
}

TEST_F(StartLayoutTest, EscapeClosesTheBonusPanelInTheMenu) {
    auto* bonus = BonusController::Instance();
    ASSERT_TRUE(StepUntil([&] { return bonus->IsShown(); })) << output.str();
    Frames(2);
    VirtualScreen::Current().Key(engine::KeyCode::Escape, true);
    VirtualScreen::Current().Key(engine::KeyCode::Escape, false);
    Frames(2);
    EXPECT_FALSE(bonus->IsShown());
    EXPECT_FALSE(app->QuitRequested());
    EXPECT_EQ(Run("/close"), "[notice] no panel is open\n");
}

// The chat's close-up shows the Lumi of the scene in front, and only once a camera draws it.
TEST_F(StartLayoutTest, TheFacePictureIsTheLumiOfTheSceneInFrontAndNeverBlank) {
    const auto face = [] {
        for (const engine::UiTree::Widget& w : engine::UiTree::VisibleWidgets())
            if (w.name == "FaceCamera") return static_cast<const engine::Image*>(w.object->GetComponent<engine::Image>());
        return static_cast<const engine::Image*>(nullptr);
    };
    const auto drawingCamera = [](const std::shared_ptr<engine::RenderTexture>& picture) {
        for (engine::Camera* camera : engine::Engine::Current().FindObjectsOfType<engine::Camera>())
            if (camera->targetTexture == picture && camera->isActiveAndEnabled()) return camera;
        return static_cast<engine::Camera*>(nullptr);
    };
    Frames(2);
    // The very first frames, before the house has loaded behind the menu: the menu's Lumi.
    ASSERT_NE(face(), nullptr) << Run("/screen");
    EXPECT_EQ(face()->texture, ChatFaceTexture::Menu());
    engine::Camera* menuCamera = drawingCamera(ChatFaceTexture::Menu());
    ASSERT_NE(menuCamera, nullptr);
    EXPECT_EQ(CanvasOf(*menuCamera->gameObject()), "MenuStage");
    // With no camera drawing it the picture would be a blank square: it is not shown.
    menuCamera->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(face(), nullptr);
    menuCamera->SetEnabled(true);
    Frames(1);
    EXPECT_NE(face(), nullptr);

    Run("/play");
    ASSERT_TRUE(StepUntil([&] { return Printed("[menu] open chat\n"); })) << output.str();
    Frames(2);
    ASSERT_NE(face(), nullptr) << Run("/screen");
    EXPECT_EQ(face()->texture, ChatFaceTexture::Current());
    EXPECT_NE(drawingCamera(ChatFaceTexture::Current()), nullptr);
}

// The window's happenings box: where it covers no control and not Lumi, fewer or narrower
// lines where the screen is full, and not at all where nothing fits.
TEST_F(StartLayoutTest, TheHappeningsBoxCoversNoControlAndNotLumi) {
    CaptionOverlay overlay;
    const std::vector<std::string> lines = {
        "[chat] Lumi: Hello there! I am Lumi and this is my house. What is your name?",
        "[outfit] on elf.item.pants.Betty_Capris_Grace",
        "[bonus] day 1 offered 20",
        "[music] Menu",
        "[voice] permission denied",
        "[dialog] closed YesNo",
        "[dialog] overlay off",
        "[push] tag gems_current=0"};
    const auto check = [&](const char* where) {
        overlay.Show(lines);
        const auto box = overlay.Box();
        ASSERT_TRUE(box.has_value()) << where;
        for (const Seen& control : Controls({"Happenings"}))
            EXPECT_FALSE(Overlap(*box, control.box)) << where << ": " << Describe(*box) << " covers " << control.name;
        for (const engine::UiTree::Widget& w : engine::UiTree::VisibleWidgets())
            if (w.kind == "ScrollRect" && CanvasOf(*w.object) != "Happenings") {
                EXPECT_FALSE(Overlap(*box, VirtualScreen::ToScreen(w.visibleRect))) << where << ": " << w.name;
            }
        if (const auto lumi = Lumi()) EXPECT_FALSE(Overlap(*box, *lumi)) << where << ": covers Lumi";
        // It takes no taps: the controls stay the top hits.
        for (const engine::UiTree::Widget& w : engine::UiTree::VisibleWidgets())
            if (CanvasOf(*w.object) == "Happenings")
                if (const auto* graphic = w.object->GetComponent<engine::Graphic>())
                    EXPECT_FALSE(graphic->raycastTarget) << w.name;
    };
    Frames(2);
    check("menu");
    Run("/close");  // the bonus panel, once the house has loaded
    Run("/play");
    ASSERT_TRUE(StepUntil([&] { return Printed("[menu] open chat\n"); })) << output.str();
    Frames(30);
    check("house with the chat");
    overlay.Show({});
    EXPECT_FALSE(overlay.Box().has_value());
}

bool Under(const engine::GameObject& object, const engine::GameObject& ancestor) {
    for (const engine::Transform* t = &object.transform(); t; t = t->parent())
        if (t->gameObject() == &ancestor) return true;
    return false;
}

bool Interactable(const std::string& kind) { return kind == "Button" || kind == "Toggle" || kind == "InputField"; }

// `panel` is drawn whole: its controls lie wholly on screen and apart from one another, and
// nothing drawn after it (the house's switcher, action bar, tutorial hints) lies over any of it.
::testing::AssertionResult DrawnWhole(const std::string& panel) {
    const std::vector<engine::UiTree::Widget> widgets = engine::UiTree::VisibleWidgets();
    std::size_t at = 0;
    while (at < widgets.size() && widgets[at].name != panel) ++at;
    if (at == widgets.size()) return ::testing::AssertionFailure() << panel << " is not on screen";
    const engine::GameObject& own = *widgets[at].object;
    const Rect box = VirtualScreen::ToScreen(widgets[at].rect);
    const Rect screen{0, 0, 1280, 720};
    std::vector<const engine::UiTree::Widget*> controls;
    for (const engine::UiTree::Widget& w : widgets)
        if (Interactable(w.kind) && Under(*w.object, own) && !Scrolled(*w.object)) controls.push_back(&w);
    if (controls.empty()) return ::testing::AssertionFailure() << panel << " shows no control";
    for (const auto* control : controls) {
        const Rect r = VirtualScreen::ToScreen(control->rect);
        if (r.x < screen.x || r.y < screen.y || r.x + r.width > screen.width || r.y + r.height > screen.height ||
            Describe(VirtualScreen::ToScreen(control->visibleRect)) != Describe(r))
            return ::testing::AssertionFailure() << control->name << " " << Describe(r) << " is not wholly on screen";
        for (const auto* other : controls)
            if (other != control && Overlap(r, VirtualScreen::ToScreen(other->rect)))
                return ::testing::AssertionFailure() << control->name << " " << Describe(r) << " and " << other->name
                                                     << " overlap";
    }
    for (std::size_t i = at + 1; i < widgets.size(); ++i)
        if (!Under(*widgets[i].object, own) && Overlap(box, VirtualScreen::ToScreen(widgets[i].visibleRect)))
            return ::testing::AssertionFailure() << widgets[i].kind << " " << widgets[i].name << " "
                                                 << Describe(VirtualScreen::ToScreen(widgets[i].visibleRect))
                                                 << " is drawn over " << panel << " " << Describe(box);
    return ::testing::AssertionSuccess();
}

// Each panel that opens over the house's always-on buttons, with the action bar's panel open
// and the tutorial's first hint showing beside it, and the menu's settings.
TEST_F(StartLayoutTest, EveryPanelIsDrawnWholeOverTheAlwaysOnButtons) {
    auto* bonus = BonusController::Instance();
    ASSERT_TRUE(StepUntil([&] { return bonus->IsShown(); })) << output.str();
    Run("/close");
    Run("/settings");
    Frames(30);
    EXPECT_TRUE(DrawnWhole("DialogSettings")) << Run("/screen");
    ASSERT_THAT(Run("/press Buttonclose"), Not(HasSubstr("[notice]")));
    Frames(30);

    Run("/play");
    ASSERT_TRUE(StepUntil([&] { return Printed("[menu] open chat\n"); })) << output.str();
    ASSERT_TRUE(StepUntil([&] { return Widget("TextPanelRect").has_value(); })) << Run("/screen");
    EXPECT_TRUE(DrawnWhole("ChatPanel")) << Run("/screen");
    Run("/close");
    ASSERT_THAT(Run("/press ActionBarButton"), Not(HasSubstr("[notice]")));
    Frames(30);
    ASSERT_TRUE(Widget("HiphopButton").has_value()) << Run("/screen");

    const struct {
        const char* before;  // what puts the house in the state the panel opens from
        const char* open;
        const char* panel;
        bool wholeScreen;  // also no two controls anywhere on the screen overlap
    } panels[] = {{"", "/footer settings", "SettingsPanel", true},
                  {"/footer chat", "/press HeadSettingsIcon", "SettingsPanel", true},
                  {"", "/footer chat", "ChatPanel", true},
                  {"", "/wardrobe tops", "WardrobePanel", true}};
    for (const auto& [before, open, panel, wholeScreen] : panels) {
        SCOPED_TRACE(std::string(before) + " " + open);
        if (*before) Run(before);
        Frames(30);
        ASSERT_THAT(Run(open), Not(HasSubstr("[notice]")));
        Frames(30);
        EXPECT_TRUE(DrawnWhole(panel)) << Run("/screen");
        if (wholeScreen) {
            const std::vector<Seen> controls = Controls({});
            for (const Seen& a : controls)
                for (const Seen& b : controls)
                    EXPECT_FALSE(&a != &b && Overlap(a.box, b.box)) << a.name << " " << Describe(a.box) << " and "
                                                                    << b.name << " " << Describe(b.box);
        }
        Run("/close");
        Frames(30);
    }
}

TEST(CaptionOverlaySpotTest, NearestTheBottomLeftCornerClearOfEveryBoxOrNone) {
    const glm::vec2 size{400, 150};
    // An empty screen: the bottom-left corner, inside the margins.
    const auto corner = CaptionOverlay::FreeSpot(size, {});
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(corner->x, 8.0f);
    EXPECT_EQ(corner->y + corner->height, 712.0f);
    // A footer along the bottom and a panel on the right: just above the footer, left of it.
    const std::vector<Rect> taken = {{0, 640, 1280, 80}, {670, 0, 610, 720}};
    const auto spot = CaptionOverlay::FreeSpot(size, taken);
    ASSERT_TRUE(spot.has_value());
    for (const Rect& r : taken) EXPECT_FALSE(Overlap(*spot, r)) << Describe(*spot);
    EXPECT_LE(spot->x, 20.0f);
    EXPECT_GE(spot->y + spot->height, 620.0f);
    // Too wide for the gap left: none.
    EXPECT_FALSE(CaptionOverlay::FreeSpot({700, 150}, taken).has_value());
    EXPECT_FALSE(CaptionOverlay::FreeSpot({1300, 10}, {}).has_value());
}

}  // namespace
