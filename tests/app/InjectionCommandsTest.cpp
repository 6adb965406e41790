/*
 * Drives the whole app with injected taps, swipes, pinches and keys and with the /press, /screen
 * and /locate commands, then checks the printed lines, the engine's input and the widgets. A
 * command line is handled at once by the fixture's Run, but a gesture plays out over the frames
 * that follow, so tests call PlayOut before they look at its effect. Positions are pixels on a
 * 1280x720 screen with y growing downwards, and the lines of /screen are parsed back to find where
 * to tap. VirtualScreen and GesturePlayer are reached statically rather than through the fixture.
 */
#include "InjectedAppFixture.h"

#include "app/GesturePlayer.h"
#include "app/VirtualScreen.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/Scene.h"
#include "engine/SkinnedMeshRenderer.h"
#include "rewards/BonusController.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTree.h"

#include <cmath>
#include <optional>
#include <sstream>

using namespace lumi;

namespace {

// Whole pixels, with x and y at the top left corner. For the box 680 645 480 60 the centre is (680
// + 240, 645 + 30) = (920, 675).
struct ScreenBox {
    int x = 0, y = 0, w = 0, h = 0;
    glm::vec2 centre() const { return {x + w / 2, y + h / 2}; }
};

// The box /screen prints for the first widget of that kind and name.
std::optional<ScreenBox> BoxOf(const std::string& kind, const std::string& name) {
    // The closing space makes the name match whole, so asking for Send would not find SendField.
    // Comparing the prefix as one string also allows names with spaces, such as Scroll View.
    const std::string prefix = "[screen] " + kind + " " + name + " ";
    for (const std::string& line : InjectionCommands::ScreenLines()) {
        if (line.rfind(prefix, 0) != 0) continue;
        // Reads just the four numbers after the name. Quoted text that follows them on the line,
        // as for an input field, is left unread.
        std::istringstream in(line.substr(prefix.size()));
        ScreenBox box;
        in >> box.x >> box.y >> box.w >> box.h;
        return box;
    }
    return std::nullopt;
}

// Multiplies up the pinch of every frame it sees.
class PinchProbe : public engine::Component {
public:
    // A running product, because each frame reports only its own ratio: the ratios of all frames
    // multiplied together give the scale of the whole pinch. 1 is the neutral start, and a test
    // sets it back before each pinch.
    double total = 1.0;
    float last = 1.0f;

protected:
    void Update() override {
        last = engine::Engine::Current().GetInput().pinchScale();
        total *= last;
    }
};

class InjectionCommandsTest : public InjectedAppFixture {
protected:
    // Needs both the loaded house scene and a usable PlayButton, since /press refuses a button
    // that is not interactable. A scene or button that is not there yet counts as false, so this
    // can be polled from the first frame.
    bool HouseLoaded() {
        auto* house = app->Engine().Scenes().GetSceneByName(ApplicationManager::kHouseScene);
        auto* play = engine::EventSystem::FindWidget<engine::Button>("PlayButton");
        return house && house->isLoaded() && play && play->IsInteractable();
    }
    // Searches everything printed since the start, so once true it stays true.
    bool GreetingShown() { return Printed("[chat] Lumi: "); }
    // Steps until the injected gestures have all played, counting the frames.
    int PlayOut() {
        int frames = 0;
        // The limit ends the loop if a gesture never finishes: 10000 frames of 1/60 s are about
        // 167 s of engine time. A count that high then fails the tests that bound it.
        while (!GesturePlayer::Idle() && frames < 10000) {
            Frame();
            ++frames;
        }
        return frames;
    }
    // The coordinates are cut to whole numbers because /tap answers fractions with its usage.
    // PlayOut carries the tap through to its release, so the click has happened when this returns.
    void Tap(glm::vec2 point) {
        EXPECT_EQ(Run("/tap " + std::to_string(int(point.x)) + " " + std::to_string(int(point.y))), "");
        PlayOut();
    }
};

TEST_F(InjectionCommandsTest, PressPlayEntersTheHouseOnlyWhenItCanBeUsed) {
    ASSERT_TRUE(StepUntil([&] { return HouseLoaded(); }));
    auto* play = engine::EventSystem::FindWidget<engine::Button>("PlayButton");
    play->interactable = false;
    EXPECT_EQ(Run("/press Play"), "[notice] Play is not interactable\n");
    play->interactable = true;
    // The name runs to the end of the line, spaces included, and the notice repeats it in full.
    EXPECT_EQ(Run("/press Nobody Here"), "[notice] no visible button Nobody Here\n");
    EXPECT_EQ(Run("/press"), "[notice] usage: /press NAME\n");
    // None of the refused presses above may have switched the scene.
    EXPECT_FALSE(Printed("[scene] U_ElfHouse"));

    EXPECT_EQ(Run("/press Play"), "");
    ASSERT_TRUE(StepUntil([&] { return Printed("[scene] U_ElfHouse"); })) << output.str();
    // The menu's button went with the menu; the house panel opens 2 s after the switch.
    EXPECT_EQ(Run("/press PlayButton"), "[notice] no visible button PlayButton\n");
    app->Advance(2.5);
    EXPECT_TRUE(BoxOf("Button", "SendButton")) << ::testing::PrintToString(InjectionCommands::ScreenLines());
}

TEST_F(InjectionCommandsTest, TapsFocusTheFieldAndSendWhileKeysTypeAndSubmit) {
    ASSERT_TRUE(StepUntil([&] { return GreetingShown(); }));
    auto field = BoxOf("InputField", "SendField");
    auto send = BoxOf("Button", "SendButton");
    ASSERT_TRUE(field && send);

    // Gives the field the focus, without which the text and keys injected next would have no field
    // to go to.
    Tap(field->centre());
    VirtualScreen::Current().Text("h\xC3\xA9llo");
    VirtualScreen::Current().Key(engine::KeyCode::Backspace, true);
    VirtualScreen::Current().Key(engine::KeyCode::Backspace, false);
    VirtualScreen::Current().Text("o");
    // No frame has been stepped since the typing, so the input string still holds both pieces one
    // after the other, and the Backspace adds nothing to it. The field has applied the key:
    // "héllo" became "héll", and the second "o" made it "héllo" again.
    EXPECT_EQ(app->Engine().GetInput().inputString(), "h\xC3\xA9lloo");
    auto* typed = engine::EventSystem::FindWidget<engine::InputField>("SendField");
    EXPECT_EQ(typed->text(), "h\xC3\xA9llo");  // UTF-8 whole, the backspace took one character
    typed->SetTextWithoutNotify("hello there");
    Tap(send->centre());
    ASSERT_TRUE(StepUntil([&] { return Printed("[chat] You: hello there\n"); })) << output.str();

    // Typed without another tap: after the button was used the field must be empty and still take
    // text, or the line sent by Return would not read exactly like this.
    VirtualScreen::Current().Text("and again");
    VirtualScreen::Current().Key(engine::KeyCode::Return, true);
    ASSERT_TRUE(StepUntil([&] { return Printed("[chat] You: and again\n"); })) << output.str();
}

TEST_F(InjectionCommandsTest, SwipeDragsTheChatLogFrameByFrameWithoutClicking) {
    ASSERT_TRUE(StepUntil([&] { return GreetingShown(); }));
    // The daily bonus opens over the log once the house has loaded: put away first.
    ASSERT_TRUE(StepUntil([&] { return BonusController::Instance()->IsShown(); }));
    Run("/close");
    ASSERT_FALSE(BonusController::Instance()->IsShown());
    auto* chat = UIChatController::instance();
    ASSERT_TRUE(chat && chat->scrollRect && chat->contentTransform);
    // Makes the log longer than its view: twelve rows of 80 px are 960 px before any spacing,
    // against the 580 px used below as the height of the view.
    for (int i = 0; i < 12; ++i) {
        auto* row = engine::RectTransform::Create("Row" + std::to_string(i), chat->contentTransform.Get());
        row->sizeDelta = {560, 80};
        row->gameObject()->AddComponent<engine::Text>()->text = "line " + std::to_string(i);
    }
    // Lets the layout take in the new rows before the height of the content is read.
    Frames(2);
    engine::ScrollRect* scroll = chat->scrollRect.Get();
    scroll->inertia = false;  // the drag alone, without the glide after it
    // 1 is the top of the log, and the value falls towards 0 as the end comes into view.
    scroll->SetVerticalNormalizedPosition(1.0f);
    // The length of log that does not fit the view, which is the distance the normalized position
    // covers from 1 to 0. It must exceed the 300 px of the drag, or the log would stop at its end
    // and the expected position would be wrong. With a content of 960 px it is 380, and the drag
    // ends near 1 - 300 / 380 = 0.21.
    const float hidden = chat->contentTransform->rect().height - 580.0f;
    ASSERT_GT(hidden, 300.0f);

    auto view = BoxOf("ScrollRect", "Scroll View");
    ASSERT_TRUE(view);
    const int x = view->x + view->w / 2;
    // Three points and a duration: the finger goes up 300 px over 200 ms.
    EXPECT_EQ(
        Run("/swipe " + std::to_string(x) + " 550 " + std::to_string(x) + " 400 " + std::to_string(x) + " 250 200"),
        "");
    EXPECT_TRUE(app->Engine().GetInput().GetKey(engine::KeyCode::Mouse0));  // pressed before the first frame
    const int frames = PlayOut();
    EXPECT_GE(frames, 12);  // 200 ms of 60 fps frames, then the release
    EXPECT_LE(frames, 14);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 300.0f / hidden, 0.01f);
    // The release has to arrive too, or the finger would still be down when the next swipe begins.
    EXPECT_EQ(VirtualScreen::Current().fingersDown(), 0);

    // The default is 300 ms; a swipe down brings the log back.
    EXPECT_EQ(Run("/swipe " + std::to_string(x) + " 250 " + std::to_string(x) + " 550"), "");
    // Four numbers make two points and leave none over for a duration, so the default applies: 300
    // ms at 60 frames a second are 18 frames, and the release comes on top.
    const int slower = PlayOut();
    EXPECT_GE(slower, 18);
    EXPECT_LE(slower, 20);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 0.01f);
}

TEST_F(InjectionCommandsTest, PinchAndWheelReportTheirRatios) {
    // Sits in the scene as an ordinary component, so it sees the same per-frame ratio as the app's
    // own code.
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<PinchProbe>();
    for (double scale : {2.0, 0.5, 8.0, 0.05}) {
        probe->total = 1.0;
        std::ostringstream line;
        line << "/pinch " << scale;
        EXPECT_EQ(Run(line.str()), "");
        const int frames = PlayOut();
        // The tolerance is a share of the scale, so small and large pinches are held to the same
        // precision: 0.000005 for 0.05 and 0.0008 for 8.
        EXPECT_NEAR(probe->total, scale, scale * 1e-4) << line.str();
        EXPECT_GE(frames, 18);
        EXPECT_EQ(VirtualScreen::Current().fingersDown(), 0);
    }
    VirtualScreen::Current().Wheel(1.0f);
    Frame();
    // One step of the wheel is a ratio of 1.05 and steps multiply, so two steps back give 1 /
    // 1.1025, about 0.907. The frame without a wheel must read 1 again, because a step counts for
    // a single frame.
    EXPECT_FLOAT_EQ(probe->last, 1.05f);
    VirtualScreen::Current().Wheel(-2.0f);
    Frame();
    EXPECT_FLOAT_EQ(probe->last, 1.0f / (1.05f * 1.05f));
    Frame();
    EXPECT_FLOAT_EQ(probe->last, 1.0f);
}

TEST_F(InjectionCommandsTest, BadInputGetsItsNoticeAndInjectsNothing) {
    // The limits are exclusive: the last valid point is 1279 719. In /swipe an even count of
    // numbers is all points, so 2000 700 is refused as a third point, while with an odd count the
    // last number is the duration, as with -5. The first bad point is the one named, even when
    // those before it are valid.
    const std::pair<const char*, const char*> cases[] = {
        {"/tap 1280 0", "[notice] 1280 0 is outside the screen (1280x720)\n"},
        {"/tap 5 720", "[notice] 5 720 is outside the screen (1280x720)\n"},
        {"/tap -1 10", "[notice] -1 10 is outside the screen (1280x720)\n"},
        {"/tap 10", "[notice] usage: /tap X Y\n"},
        {"/tap 10 2.5", "[notice] usage: /tap X Y\n"},
        {"/tap 1 2 3", "[notice] usage: /tap X Y\n"},
        {"/swipe 0 0 10 10 2000 700", "[notice] 2000 700 is outside the screen (1280x720)\n"},
        {"/swipe 0 0 10", "[notice] usage: /swipe X1 Y1 X2 Y2 [X3 Y3 ...] [MS]\n"},
        {"/swipe 0 0 10 x", "[notice] usage: /swipe X1 Y1 X2 Y2 [X3 Y3 ...] [MS]\n"},
        {"/swipe 0 0 10 10 -5", "[notice] a swipe lasts 0 to 60000 ms, not -5\n"},
        {"/swipe 0 0 10 10 99999999", "[notice] a swipe lasts 0 to 60000 ms, not 99999999\n"},
        {"/pinch", "[notice] usage: /pinch SCALE (0.01 to 100)\n"},
        {"/pinch 0", "[notice] usage: /pinch SCALE (0.01 to 100)\n"},
        {"/pinch -2", "[notice] usage: /pinch SCALE (0.01 to 100)\n"},
        {"/pinch nan", "[notice] usage: /pinch SCALE (0.01 to 100)\n"},
        {"/pinch 2x", "[notice] usage: /pinch SCALE (0.01 to 100)\n"},
        {"/pinch 1000", "[notice] usage: /pinch SCALE (0.01 to 100)\n"},
        {"/press ChatPanel", "[notice] no visible button ChatPanel\n"},
        {"/locate Nobody", "[notice] Nobody is not on screen\n"},
        {"/locate", "[notice] usage: /locate NAME\n"},
    };
    // No frame is stepped between the command and the checks, so neither a gesture waiting to play
    // nor a finger put down at once could go unnoticed.
    for (const auto& [line, notice] : cases) {
        EXPECT_EQ(Run(line), notice) << line;
        EXPECT_TRUE(GesturePlayer::Idle()) << line;
        EXPECT_EQ(app->Engine().GetInput().touchCount(), 0) << line;
    }
}

TEST_F(InjectionCommandsTest, ScreenListsVisibleWidgetsInDrawOrderWithTheirTextEscaped) {
    ASSERT_TRUE(StepUntil([&] { return GreetingShown(); }));
    auto* field = engine::EventSystem::FindWidget<engine::InputField>("SendField");
    ASSERT_TRUE(field);
    // Holds a quote, a line break and a backslash, the characters that must be escaped for the
    // widget to stay on one line of /screen with its text readable.
    field->SetTextWithoutNotify("say \"hi\"\nback\\slash");
    const std::string shown = Run("/screen");
    EXPECT_NE(shown.find("[screen] InputField SendField 680 645 480 60 \"say \\\"hi\\\"\\nback\\\\slash\"\n"),
              std::string::npos)
        << shown;
    // The panel first, the field and its text on it, the play button drawn after the panel.
    const std::size_t panel = shown.find("[screen] Image ChatPanel "), input = shown.find("InputField SendField"),
                      text = shown.find("[screen] Text Text "), play = shown.find("[screen] Button PlayButton ");
    // Only the last position is checked for being found, as npos is larger than any real position:
    // were one of the others missing, the chain of comparisons below would break.
    ASSERT_NE(play, std::string::npos) << shown;
    EXPECT_LT(panel, input);
    EXPECT_LT(input, text);
    EXPECT_LT(text, play);
    // A hidden panel is not listed; shown, it is.
    EXPECT_EQ(shown.find("ReconnectingPanel"), std::string::npos);
    UIChatController::instance()->ShowReconnectingMessage(true);
    EXPECT_NE(Run("/screen").find("[screen] Button CancelButton "), std::string::npos);
}

// Every control on the landscape screen, readable, and the left of it free for Lumi.
void ExpectLandscape(const char* where) {
    // Without this, a screen that lacks the ChatPanel would pass, because the check of its left
    // edge would not have run.
    bool sawPanel = false;
    for (const engine::UiTree::Widget& widget : engine::UiTree::VisibleWidgets()) {
        bool scrolled = false;  // log entries scroll out of their view, which clips them
        // Starts at the parent, so the ScrollRect itself does not count as scrolled and is
        // measured whole.
        for (const engine::Transform* t = widget.object->transform().parent(); t; t = t->parent())
            if (t->gameObject()->GetComponent<engine::ScrollRect>()) scrolled = true;
        // Widgets outside a scroll view are measured by their full rectangle, so that one reaching
        // past the edge of the screen is caught instead of being judged by its clipped part.
        const engine::Rect box = VirtualScreen::ToScreen(scrolled ? widget.visibleRect : widget.rect);
        EXPECT_GE(box.x, 0.0f) << where << " " << widget.name;
        EXPECT_GE(box.y, 0.0f) << where << " " << widget.name;
        EXPECT_LE(box.x + box.width, 1280.0f) << where << " " << widget.name;
        EXPECT_LE(box.y + box.height, 720.0f) << where << " " << widget.name;
        if (auto* text = widget.object->GetComponent<engine::Text>()) EXPECT_GE(text->fontSize, 14) << widget.name;
        if (widget.name == "ChatPanel") {
            sawPanel = true;
            // 640 is the middle of the 1280 px screen, so the panel must stay within the right
            // half.
            EXPECT_GE(box.x, 640.0f) << where;
        }
    }
    EXPECT_TRUE(sawPanel) << where;
}

TEST_F(InjectionCommandsTest, MenuAndHousePanelsFitTheLandscapeScreen) {
    // Waits for both, since the greeting puts an entry in the log to be measured and the loaded
    // house makes Play usable.
    ASSERT_TRUE(StepUntil([&] { return GreetingShown() && HouseLoaded(); }));
    // Opened so that its controls are measured along with the rest, then hidden again before Play
    // is pressed.
    UIChatController::instance()->ShowReconnectingMessage(true);
    ExpectLandscape("menu");
    UIChatController::instance()->ShowReconnectingMessage(false);
    EXPECT_EQ(Run("/press Play"), "");
    ASSERT_TRUE(StepUntil([&] { return Printed("[scene] U_ElfHouse"); }));
    // Goes past the 2 s after the scene switch at which the house panel opens.
    app->Advance(2.5);
    ExpectLandscape("house");
    EXPECT_TRUE(BoxOf("Text", "MessageText"));  // the menu's log came along
}

TEST_F(InjectionCommandsTest, EscapeClosesTheTopPanelThroughItsOwnButton) {
    ASSERT_TRUE(StepUntil([&] { return GreetingShown(); }));
    auto* client = ChatScriptManager::Instance();
    ASSERT_TRUE(client);
    VirtualScreen::Current().Key(engine::KeyCode::Escape, true);
    EXPECT_FALSE(client->cancelReconnecting);  // nothing open offers a way out
    UIChatController::instance()->ShowReconnectingMessage(true);
    // Released first, so that the next press is a fresh key-down and not a key still held. Both
    // presses act at once, without a frame in between.
    VirtualScreen::Current().Key(engine::KeyCode::Escape, false);
    VirtualScreen::Current().Key(engine::KeyCode::Escape, true);
    EXPECT_TRUE(client->cancelReconnecting);
    // Closing a panel does not swallow the key: the engine's input still reports it as pressed.
    EXPECT_TRUE(app->Engine().GetInput().GetKeyDown(engine::KeyCode::Escape));
}

// The three bits of i choose the sign on each axis, so 0 to 7 give the eight corners: i = 5 is
// (half, -half, half). The single triangle 0, 1, 2 lies on the -Z face, the one towards the test
// cameras, and spans its full width and height.
std::shared_ptr<engine::Mesh> Cube(float half) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (int i = 0; i < 8; ++i)
        mesh->positions.emplace_back(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
    mesh->indices = {0, 1, 2};
    return mesh;
}

TEST_F(InjectionCommandsTest, LocateProjectsTheDrawnMeshesThroughTheMainCamera) {
    auto* camera = engine::GameObject::Create("Eye");
    // The tag is what makes this the main camera, the one /locate projects through.
    camera->tag = "MainCamera";
    camera->transform().localPosition = {0.0f, 0.0f, -5.0f};  // looking along +Z at the origin
    camera->AddComponent<engine::Camera>();
    auto* group = engine::GameObject::Create("Group");
    auto* cube = engine::GameObject::Create("Cube");
    cube->transform().SetParent(&group->transform(), false);
    auto* renderer = cube->AddComponent<engine::MeshRenderer>();
    // Edges are rounded to whole pixels before the size is taken. 138.6 px around the centre (640,
    // 360) run from 570.7 to 709.3 across, so 571 to 709, which gives 138 and not 139.
    renderer->mesh = Cube(0.5f);

    // The near face, 4.5 m away at 60 degrees, is 138.6 px tall and wide around the centre.
    EXPECT_EQ(Run("/locate Cube"), "[locate] Cube 571 291 138 138\n");
    // The group draws nothing itself: its box comes from the meshes of its children, here the one
    // cube.
    EXPECT_EQ(Run("/locate Group"), "[locate] Group 571 291 138 138\n");

    group->transform().localPosition = {20.0f, 0.0f, 0.0f};  // beside the view
    EXPECT_EQ(Run("/locate Group"), "[notice] Group is not on screen\n");
    group->transform().localPosition = {0.0f, 0.0f, -10.0f};  // behind the camera
    EXPECT_EQ(Run("/locate Group"), "[notice] Group is not on screen\n");
    // Around the camera: cut where it crosses behind, it fills the screen.
    group->transform().localPosition = {0.0f, 0.0f, -5.0f};
    renderer->mesh = Cube(2.0f);
    EXPECT_EQ(Run("/locate Cube"), "[locate] Cube 0 0 1280 720\n");
    // The object still exists in the scene, but only what is drawn counts towards its box.
    renderer->SetEnabled(false);
    EXPECT_EQ(Run("/locate Cube"), "[notice] Cube is not on screen\n");
}

TEST_F(InjectionCommandsTest, LocateFollowsTheBonesAndClampedMorphsOfASkinnedMesh) {
    auto* camera = engine::GameObject::Create("Eye");
    camera->tag = "MainCamera";
    camera->transform().localPosition = {0.0f, 0.0f, -5.0f};
    camera->AddComponent<engine::Camera>();
    auto* bone = engine::GameObject::Create("Bone");
    auto* doll = engine::GameObject::Create("Doll");
    auto* skin = doll->AddComponent<engine::SkinnedMeshRenderer>();
    auto mesh = Cube(0.5f);
    // Every vertex hangs on joint 0 with full weight, so the whole cube moves rigidly with the one
    // bone.
    mesh->joints.assign(mesh->positions.size(), glm::uvec4(0));
    mesh->weights.assign(mesh->positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    mesh->morphs.push_back({"away", std::vector<glm::vec3>(mesh->positions.size(), glm::vec3(0.0f, 0.0f, 5.0f)), {}});
    skin->mesh = mesh;
    skin->bones = {bone};
    // The identity means the mesh was bound with its bone at the origin, so where the bone stands
    // is exactly how far the cube is moved.
    skin->inverseBindMatrices = {glm::mat4(1.0f)};
    EXPECT_EQ(Run("/locate Doll"), "[locate] Doll 571 291 138 138\n");

    // The bone carries the cube 5 m further off: the near face is 9.5 m away, 65.6 px across.
    bone->transform().localPosition = {0.0f, 0.0f, 5.0f};
    // 65.6 px around the centre run from 607.2 to 672.8 across. Rounded, that is 607 to 673, hence
    // 66.
    EXPECT_EQ(Run("/locate Doll"), "[locate] Doll 607 327 66 66\n");
    // A morph does the same, drawn at most at full weight however high it is set.
    bone->transform().localPosition = {0.0f, 0.0f, 0.0f};
    // The bone is back at the origin, so the morph alone has to account for the 5 m, and the box
    // must equal the one above.
    ASSERT_TRUE(skin->SetMorphWeight("away", 5000.0f));
    EXPECT_EQ(Run("/locate Doll"), "[locate] Doll 607 327 66 66\n");
}

}  // namespace
