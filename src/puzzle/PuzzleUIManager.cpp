/*
 * Builds the puzzle screen on one canvas and keeps it in step with the MainController on the same
 * game object, which holds the level being played. Awake registers the two screens, subscribes to
 * events and builds the widgets hidden; Show switches the canvas on and starts a board,
 * ClosePuzzle switches it off. A button calls the controller, the controller's onChanged runs
 * Refresh, and Refresh repaints from the controller and the stored balance. Show and ClosePuzzle
 * raise loads_, by which a delayed dialog sees that its moment has passed. Callbacks hold an
 * engine::Ref, since they may run after the panel is gone.
 */
#include "puzzle/PuzzleUIManager.h"

#include "core/ScreenRegistry.h"
#include "core/UIController.h"

#include "core/ApplicationManager.h"
#include "core/FirstSceneController.h"
#include "core/MusicRequested.h"
#include "core/PushedPuzzleArrived.h"
#include "core/SceneSwitched.h"
#include "core/Timer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/WidgetKind.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "puzzle/GridCellView.h"
#include "puzzle/LineDrawer.h"
#include "puzzle/MainController.h"
#include "puzzle/PushedPuzzleQueue.h"
#include "puzzle/PuzzleBackground.h"
#include "puzzle/PuzzleEvents.h"
#include "puzzle/PuzzleProgress.h"
#include "puzzle/Utf16.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>

namespace lumi {

using engine::Button;
using engine::RectTransform;

namespace {

// Above the house panels, below nothing the house shows.
constexpr int kSortingOrder = 20;
// Places are measured from the panel's middle. The grid area reaches from y 300 down to -20 and
// the wheel from -75 down to -355; the preview, 40 high at -45, fills the strip between them, so
// moving one means checking the other two.
constexpr glm::vec2 kGridCentre{0, 140};
constexpr glm::vec2 kGridSize{1000, 320};
constexpr glm::vec2 kWheelCentre{0, -215};
// Used for the wheel's disc, for placing the letters and for the LineDrawer, so what is seen and
// what is touched agree. The disc is 2 * 105 + 70 = 280 across.
constexpr float kLetterRadius = 105.0f;
// The box colours; Refresh picks between the two by the cell's shown flag.
constexpr glm::vec4 kHidden{0.93f, 0.9f, 0.85f, 1.0f};
constexpr glm::vec4 kShown{1.0f, 0.85f, 0.45f, 1.0f};
constexpr glm::vec4 kSlot{1.0f, 1.0f, 1.0f, 0.95f};
constexpr glm::vec4 kSelected{0.55f, 0.8f, 1.0f, 1.0f};
constexpr glm::vec4 kInk{0.2f, 0.12f, 0.06f, 1.0f};

using engine::UiBuild;

RectTransform* Place(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size) {
    return UiBuild::Place(name, parent, position, size);
}

engine::Image* Fill(RectTransform& box, glm::vec4 colour, const std::string& sprite = {}) {
    return UiBuild::Fill(box, colour, sprite);
}

// Dark on the light panel, and never in the way of a tap.
engine::Text* Label(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size,
                    const std::string& text, int fontSize) {
    auto* label = UiBuild::Label(name, parent, position, size, text, fontSize);
    label->color = kInk;
    label->raycastTarget = false;
    return label;
}

Button* MakeButton(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size,
                   const std::string& text) {
    return UiBuild::MakeButton(name, parent, position, size, text, 20);
}

// Looks the panel up at the moment of the tap, so a button that outlives the panel does nothing.
// The action gets a live panel by reference.
template <typename F>
void OnClick(Button* button, engine::Ref<PuzzleUIManager> self, F action) {
    button->onClick.Subscribe([self, action] {
        if (PuzzleUIManager* ui = self.Get()) action(*ui);
    });
}

// A dialog starts hidden and is made visible by ShowDialog only; a new one must also be added to
// the lists in DialogShowing and CloseDialogs, or it would neither block the wheel nor close.
RectTransform* Dialog(const std::string& name, RectTransform* parent, glm::vec2 size) {
    auto* dialog = Place(name, parent, {0, 0}, size);
    Fill(*dialog, {0.25f, 0.2f, 0.35f, 0.97f});
    dialog->gameObject()->SetActive(false);
    return dialog;
}

// Refs whose object is already gone are skipped. The list ends empty, so the next build starts
// again at index 0.
void Remove(std::vector<engine::Ref<engine::GameObject>>& objects) {
    for (auto& ref : objects)
        if (engine::GameObject* object = ref.Get()) {
            object->SetActive(false);  // gone from the screen now, destroyed at the frame's end
            engine::Object::Destroy(object);
        }
    objects.clear();
}

}  // namespace

// Null when the object carries no controller. Create adds the controller before this component, so
// Awake can already connect to its signals.
MainController* PuzzleUIManager::Main() const { return gameObject()->GetComponent<MainController>(); }

// Takes back the two names registered in Awake, so the registry does not keep offering a panel
// that no longer exists.
void PuzzleUIManager::OnDestroy() {
    ScreenRegistry::Current().Unregister(kWordsScreen);
    ScreenRegistry::Current().Unregister(kLinkScreen);
}

void PuzzleUIManager::Awake() {
    engine::Ref<PuzzleUIManager> self(this);
    // The footer's two puzzle buttons and /close reach the panel by these names.
    auto close = [self] {
        // One closer serves both names, because ClosePuzzle shuts the panel whichever board is on
        // it.
        if (PuzzleUIManager* ui = self.Get()) ui->ClosePuzzle();
    };
    ScreenRegistry::Current().Register(
        kWordsScreen,
        [self] {
            if (PuzzleUIManager* ui = self.Get()) ui->Show(BoardKind::Columns);
        },
        close);
    ScreenRegistry::Current().Register(
        kLinkScreen,
        [self] {
            if (PuzzleUIManager* ui = self.Get()) ui->Show(BoardKind::Crossword);
        },
        close);
    auto& events = engine::Engine::Current().Events();
    connections_.push_back(events.Subscribe<PushedPuzzleArrived>([self](const PushedPuzzleArrived&) {
        if (PuzzleUIManager* ui = self.Get()) ui->OnPushedPuzzle();
    }));
    // A puzzle pushed while the user was in the menu waits for the house, and opens a second
    // after the house has been entered.
    connections_.push_back(events.Subscribe<SceneSwitched>([self](const SceneSwitched& e) {
        PuzzleUIManager* ui = self.Get();
        // Entering a scene other than the house starts no timer.
        if (e.name != ApplicationManager::kHouseScene || !ui) return;
        Timer::Schedule(ui, 1.0f, [self] {
            // Tested again after the second has passed: a puzzle the user opened meanwhile is left
            // alone.
            if (PuzzleUIManager* later = self.Get(); later && !later->isOpen()) later->OnPushedPuzzle();
        });
    }));
    if (MainController* main = Main()) {
        connections_.push_back(main->onChanged.Connect([self] {
            if (PuzzleUIManager* ui = self.Get()) ui->Refresh();
        }));
        connections_.push_back(main->onWon.Connect([self] {
            PuzzleUIManager* ui = self.Get();
            if (!ui) return;
            // Both counters are noted at the win and compared a second later. If the panel is
            // closed and reopened in that second, loads_ goes from 3 to 5 and the win dialog does
            // not drop onto the fresh board; a new level loaded by the controller shows in
            // loadCount in the same way.
            const int load = ui->loads_;
            const int level = ui->Main()->loadCount();
            Timer::Schedule(ui, 1.0f, [self, load, level] {
                PuzzleUIManager* later = self.Get();
                MainController* main = later ? later->Main() : nullptr;
                if (!later || !main || load != later->loads_ || level != main->loadCount() || !later->isOpen() ||
                    !main->isGameComplete())
                    return;
                later->winLevel_->text = main->isBonus() ? "Bonus Level " : main->title();
                later->winReward_->text = "x   " + std::to_string(main->reward());
                later->ShowDialog(later->winDialog_.Get());
            });
        }));
        connections_.push_back(main->onRevealLine.Connect([self](int line) {
            PuzzleUIManager* ui = self.Get();
            MainController* m = ui ? ui->Main() : nullptr;
            if (!m) return;
            const int lines = static_cast<int>(m->grid().lines().size());
            if ((m->board() == BoardKind::Columns && line == lines - 1) || (m->grid().Complete() && lines >= 6))
                ui->ShowCompliment();
        }));
    }
    connections_.push_back(events.Subscribe<PuzzleSolved>([self](const PuzzleSolved& e) {
        if (PuzzleUIManager* ui = self.Get()) ui->IncreaseCoin(e.reward);
    }));
    connections_.push_back(events.Subscribe<PuzzleExtraClaimed>([self](const PuzzleExtraClaimed& e) {
        if (PuzzleUIManager* ui = self.Get()) ui->IncreaseCoin(e.gems);
    }));
    // The preview keeps the word a moment in the colour of its answer, then fades.
    connections_.push_back(events.Subscribe<PuzzleWordChecked>([self](const PuzzleWordChecked& e) {
        PuzzleUIManager* ui = self.Get();
        if (!ui || !ui->isOpen() || !ui->preview_) return;
        // A result that is not in this table leaves the preview in its present colour.
        static const std::map<std::string, glm::vec4> colours = {{"found", {0.1f, 0.55f, 0.2f, 1}},
                                                                 {"extra", {0.15f, 0.35f, 0.8f, 1}},
                                                                 {"already", {0.6f, 0.45f, 0.1f, 1}},
                                                                 {"wrong", {0.75f, 0.15f, 0.1f, 1}}};
        std::string upper = e.word;
        // The cast matters: toupper is undefined for a negative char, which the bytes of a
        // non-ASCII UTF-8 letter can be.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ui->preview_->text = upper;
        if (auto it = colours.find(e.result); it != colours.end()) ui->preview_->color = it->second;
        // Update counts this down and then clears the word; a new swipe cuts it short.
        ui->previewLeft_ = 0.4f;
        if (e.result == "already") ui->ShowToast("Already found");
        if (e.result == "extra") ui->ShowToast("Extra word!");
    }));
    connections_.push_back(events.Subscribe<PuzzlePickChanged>([self](const PuzzlePickChanged& e) {
        PuzzleUIManager* ui = self.Get();
        // Tapping Pick while it is already on repeats the hint, so the button never seems dead.
        if (ui && ui->isOpen() &&
            (e.kind == PuzzlePickChanged::Kind::On || e.kind == PuzzlePickChanged::Kind::AlreadyOn))
            ui->ShowToast("Tap on a box to open it");
    }));
    Build();
}

// The controller goes on first, because Awake of the second component looks for it on the same
// object.
PuzzleUIManager* PuzzleUIManager::Create() {
    auto* object = engine::GameObject::Create("PuzzleController");
    object->AddComponent<MainController>();
    return object->AddComponent<PuzzleUIManager>();
}

void PuzzleUIManager::Build() {
    // A second call would stack another canvas over the first, so an existing one ends it here.
    if (canvas_) return;
    engine::Ref<PuzzleUIManager> self(this);
    auto* canvas = engine::Canvas::Create("PuzzleCanvas", {1280, 720}, kSortingOrder);
    canvas_ = canvas->gameObject();
    auto* root = canvas->gameObject()->GetComponent<RectTransform>();
    auto* panel = Place("PuzzlePanel", root, {0, 0}, {1280, 720});
    panel_ = panel;
    // Two stacked pictures that take turns; the panel catches every tap meant for the house.
    auto* back = Fill(*Place("puzzle.background", panel, {0, 0}, {1280, 720}), {1, 1, 1, 1});
    // Starts fully transparent and lets taps through to the back picture, which is the one that
    // catches them.
    auto* front = Fill(*Place("puzzle.background.front", panel, {0, 0}, {1280, 720}), {1, 1, 1, 0});
    front->raycastTarget = false;
    auto* background = panel->gameObject()->AddComponent<PuzzleBackground>();
    background->back = back;
    background->front = front;
    background->pictures = {{"puzzle_bg_1", {0.62f, 0.78f, 0.95f, 1}},
                            {"puzzle_bg_2", {0.95f, 0.78f, 0.62f, 1}},
                            {"puzzle_bg_3", {0.7f, 0.9f, 0.7f, 1}},
                            {"puzzle_bg_4", {0.85f, 0.75f, 0.95f, 1}}};

    title_ = Label("puzzle.title", panel, {0, 325}, {700, 50}, "", 30);
    balance_ = Label("puzzle.balance", panel, {-520, 325}, {220, 44}, "", 24);
    // The grid and wheel containers are made before the dialogs. Boxes and letters are added
    // inside them later, on each rebuild, and so stay beneath an open dialog.
    auto* grid = Place("puzzle.grid", panel, kGridCentre, kGridSize);
    gridArea_ = grid;
    preview_ = Label("puzzle.preview", panel, {0, -45}, {420, 40}, "", 30);
    auto* wheel = Place("puzzle.wheel", panel, kWheelCentre, {2 * kLetterRadius + 70, 2 * kLetterRadius + 70});
    Fill(*wheel, {1.0f, 1.0f, 1.0f, 0.35f}, "wheel");
    wheel_ = wheel;

    OnClick(MakeButton("puzzle.hint", panel, {-500, -150}, {170, 60}, "Hint"), self,
            [](PuzzleUIManager& ui) { ui.Main()->HintClick(); });
    // Kept in a member because Update shows it for the Crossword board only.
    pickButton_ = MakeButton("puzzle.pick", panel, {-500, -230}, {170, 60}, "Pick");
    OnClick(pickButton_.Get(), self, [](PuzzleUIManager& ui) { ui.Main()->PickBoxClick(); });
    OnClick(MakeButton("puzzle.shuffle", panel, {-500, -310}, {170, 60}, "Shuffle"), self,
            [](PuzzleUIManager& ui) { ui.Main()->Shuffle(); });
    OnClick(MakeButton("puzzle.board", panel, {500, -150}, {170, 60}, "Board"), self,
            [](PuzzleUIManager& ui) { ui.ChageSkinButton(); });
    OnClick(MakeButton("puzzle.extra", panel, {500, -230}, {170, 60}, "Extra"), self,
            [](PuzzleUIManager& ui) { ui.ShowExtraDialog(); });
    OnClick(MakeButton("puzzle.close", panel, {580, 325}, {90, 50}, "Close"), self,
            [](PuzzleUIManager& ui) { ui.ClosePuzzle(); });

    toast_ = Label("puzzle.toast", panel, {0, -20}, {600, 40}, "", 24);
    toast_->gameObject()->SetActive(false);
    compliment_ = Label("puzzle.compliment", panel, {0, 20}, {600, 60}, "", 40);
    compliment_->gameObject()->SetActive(false);

    // Dialogs, drawn over the board.
    // Dialogs keep their buttons off the wheel's letters, so a tap on a button is never a
    // letter's.
    howToDialog_ = Dialog("puzzle.howto", panel, {640, 220});
    Label("Text", howToDialog_.Get(), {0, 30}, {600, 140},
          "Swipe over the letters of the wheel to spell a word, then let go. Every word of the board "
          "opens its boxes; other real words are extra words.",
          22);
    OnClick(MakeButton("CloseButton", howToDialog_.Get(), {0, -60}, {160, 56}, "OK"), self,
            [](PuzzleUIManager& ui) { ui.CloseDialogs(); });

    winDialog_ = Dialog("puzzle.win", panel, {520, 320});
    winLevel_ = Label("puzzle.win.level", winDialog_.Get(), {0, 100}, {480, 50}, "", 28);
    winReward_ = Label("puzzle.win.reward", winDialog_.Get(), {0, 30}, {480, 50}, "", 28);
    OnClick(MakeButton("puzzle.next", winDialog_.Get(), {-110, -100}, {180, 60}, "Next"), self,
            [](PuzzleUIManager& ui) {
                // The dialog goes first, since the wheel is blocked for as long as DialogShowing
                // is true.
                ui.CloseDialogs();
                ui.Main()->GotoNextLevel();
            });
    OnClick(MakeButton("puzzle.menu", winDialog_.Get(), {110, -100}, {180, 60}, "Menu"), self,
            [](PuzzleUIManager& ui) { ui.ClosePuzzle(); });

    extraDialog_ = Dialog("puzzle.extras", panel, {520, 300});
    extraText_ = Label("puzzle.extras.progress", extraDialog_.Get(), {0, 90}, {480, 50}, "", 28);
    auto* bar = Place("puzzle.extras.bar", extraDialog_.Get(), {0, 30}, {400, 30});
    extraBar_ = Fill(*bar, {0.5f, 0.85f, 0.5f, 1.0f});
    // The bar must be of the Filled type for SetFillAmount in ShowExtraDialog to show as a length.
    extraBar_->type = engine::Image::Type::Filled;
    extraBar_->fillMethod = engine::Image::FillMethod::Horizontal;
    claimButton_ = MakeButton("puzzle.claim", extraDialog_.Get(), {-110, -90}, {180, 60}, "Claim");
    OnClick(claimButton_.Get(), self, [](PuzzleUIManager& ui) {
        // Opening the dialog again after the claim rereads the stored progress, so the numbers,
        // the bar and the Claim button match what is left.
        ui.Main()->ClaimExtras();
        ui.ShowExtraDialog();
    });
    OnClick(MakeButton("CloseButton", extraDialog_.Get(), {110, -90}, {180, 60}, "Close"), self,
            [](PuzzleUIManager& ui) { ui.CloseDialogs(); });

    pauseDialog_ = Dialog("puzzle.pause", panel, {420, 420});
    Label("Text", pauseDialog_.Get(), {0, 190}, {380, 40}, "Paused", 30);
    OnClick(MakeButton("CloseButton", pauseDialog_.Get(), {0, 140}, {260, 56}, "Continue"), self,
            [](PuzzleUIManager& ui) { ui.CloseDialogs(); });
    OnClick(MakeButton("puzzle.pause.menu", pauseDialog_.Get(), {0, 70}, {260, 56}, "Menu"), self,
            [](PuzzleUIManager& ui) { ui.ClosePuzzle(); });
    // ShowDialog closes the pause dialog before opening this one, so OK leads back to the board
    // and not to the pause menu.
    OnClick(MakeButton("puzzle.pause.howto", pauseDialog_.Get(), {0, 0}, {260, 56}, "How to play"), self,
            [](PuzzleUIManager& ui) { ui.ShowDialog(ui.howToDialog_.Get()); });
    OnClick(MakeButton("puzzle.pause.quit", pauseDialog_.Get(), {0, -70}, {260, 56}, "Quit"), self,
            [](PuzzleUIManager&) { engine::Engine::Current().RequestQuit(); });

    // The drawer turns a swipe over the wheel into a word for the controller. It shares the
    // preview label with this class: during a drag the label is the drawer's, afterwards the
    // answer's colour and its countdown apply.
    auto* drawer = panel->gameObject()->AddComponent<LineDrawer>();
    drawer->controller = Main();
    drawer->wheel = wheel;
    drawer->textPreview = preview_;
    drawer->letterRadius = kLetterRadius;
    // Asked through the Ref; with the panel gone the wheel counts as blocked.
    drawer->blocked = [self] {
        PuzzleUIManager* ui = self.Get();
        return !ui || ui->DialogShowing();
    };
    drawer->onBlockedPress = [] {
        engine::Engine::Current().Events().Raise(PuzzleNotice{"a dialog covers the wheel: close it first"});
    };
    drawer->onSelection = [self] {
        if (PuzzleUIManager* ui = self.Get()) ui->ColourWheel();
    };
    drawer_ = drawer;
    // Built but unseen until Show switches it on.
    canvas->gameObject()->SetActive(false);
}

// Opening this board also ends the wait for the tutorial, and the flag is cleared even if Show
// then fails. The Crossword entry leaves it as it is.
bool PuzzleUIManager::ShowWordPuzzle() {
    if (auto* manager = ApplicationManager::Instance(); manager && manager->NeedTutorial) manager->NeedTutorial = false;
    return Show(BoardKind::Columns);
}

bool PuzzleUIManager::ShowWordLinkPuzzle() { return Show(BoardKind::Crossword); }

// Opens the panel, or changes the board when it is open already. Returns whether the controller
// loaded a level; false also when the controller or the canvas is missing, in which case nothing
// has been changed. When no level loads, the panel still stays open, and Refresh has a title for
// that state.
bool PuzzleUIManager::Show(BoardKind board) {
    MainController* main = Main();
    if (!main || !canvas_) return false;
    // Opened by its own command, it still takes the front of the house's panels.
    if (auto* ui = UIController::instance(); ui && !isOpen())
        ui->OpenedUI(board == BoardKind::Columns ? kWordsScreen : kLinkScreen);
    CloseDialogs();
    canvas_->SetActive(true);
    // Exactly one of the two flags is true while the panel is open; ChageSkinButton reads the
    // first to find the other board.
    WordPuzzleShown = board == BoardKind::Columns;
    WordLinkPuzzleShown = board == BoardKind::Crossword;
    if (auto* manager = ApplicationManager::Instance()) {
        // ClosePuzzle sets both back, so a new way of closing the panel must go through it or the
        // house stays frozen.
        manager->isAvatarPuzzle = true;
        manager->isFrozen = true;
    }
    engine::Engine::Current().Events().Raise(MusicRequested{"puzzle"});
    // Makes dialogs still waiting on a timer stale before the new board starts.
    ++loads_;
    const bool loaded = main->RestartPuzzle(board);
    // The rules are shown on the first level alone, half a second after it opens. The timer checks
    // again, so closing the panel, switching boards or opening a dialog in that time keeps them
    // away.
    if (loaded && main->firstLevel() && !main->isGameComplete()) {
        engine::Ref<PuzzleUIManager> self(this);
        const int load = loads_;
        Timer::Schedule(this, 0.5f, [self, load] {
            PuzzleUIManager* ui = self.Get();
            if (ui && ui->loads_ == load && ui->isOpen() && !ui->DialogShowing())
                ui->ShowDialog(ui->howToDialog_.Get());
        });
    }
    return loaded;
}

// Goes through Show, so the board is restarted in the other kind. Returns false on a closed panel.
bool PuzzleUIManager::ChageSkinButton() {
    if (!isOpen()) return false;
    return Show(WordPuzzleShown ? BoardKind::Crossword : BoardKind::Columns);
}

// May be called on a closed panel: the flags are reset again, but the music, the PuzzleClosed
// event and the UIController are left alone, so listeners hear of one closing once.
void PuzzleUIManager::ClosePuzzle() {
    // Read before the canvas goes off, as the answer decides below whether anyone is told.
    const bool wasOpen = isOpen();
    CloseDialogs();
    if (drawer_) drawer_->Cancel();
    if (canvas_) canvas_->SetActive(false);
    WordPuzzleShown = WordLinkPuzzleShown = false;
    ++loads_;
    if (auto* manager = ApplicationManager::Instance()) {
        manager->isAvatarPuzzle = false;
        manager->isFrozen = false;
    }
    if (!wasOpen) return;
    engine::Engine::Current().Events().Raise(MusicRequested{""});
    engine::Engine::Current().Events().Raise(PuzzleClosed{});
    if (auto* ui = UIController::instance()) {
        // Both names are reported because the board can change while the panel is open, and Show
        // calls OpenedUI only when it was closed. Opened as words and switched to the link board,
        // it is still the words screen that was announced.
        ui->ClosedUI(kWordsScreen);
        ui->ClosedUI(kLinkScreen);
    }
}

// Opens the panel for a waiting pushed puzzle, if the queue has one to give when asked with the
// test for ids already paid. It is safe to call at any time: each condition that fails simply
// returns.
void PuzzleUIManager::OnPushedPuzzle() {
    if (PushedPuzzleQueue(*platform::Services::Current().prefs).Front([](const std::string& id) {
            return PuzzleProgress(*platform::Services::Current().store, *platform::Services::Current().prefs)
                .PushPaid(id);
        }) == std::nullopt)
        return;
    auto* manager = ApplicationManager::Instance();
    // Outside the house nothing opens; the SceneSwitched handler tries again a second after the
    // house is entered.
    if (!manager || manager->currentSceneName != ApplicationManager::kHouseScene) return;
    MainController* main = Main();
    if (!main) return;
    // The one on the board is played first; the new one waits behind it in the queue.
    if (isOpen() && main->loaded() && main->isBonus() && !main->isGameComplete()) return;
    // An open panel keeps its board kind; a closed one takes the kind stored in the progress.
    const BoardKind board =
        isOpen() ? main->board()
                 : PuzzleProgress(*platform::Services::Current().store, *platform::Services::Current().prefs).Board();
    Show(board);
}

// Only the picture of the payment: gems fly from the panel's middle to the balance label. The
// amount itself is read from the store in Refresh, so skipping the flight on a closed panel loses
// nothing.
void PuzzleUIManager::IncreaseCoin(int count) {
    if (!isOpen() || count <= 0 || !panel_ || !balance_) return;
    const glm::vec2 start = panel_->WorldPosition() + glm::vec2(0, 30);
    const glm::vec2 end = balance_->rectTransform()->WorldPosition();
    const glm::vec2 along = end - start;
    // The direction at right angles to the flight, of length 1. It needs start and end to be
    // apart, or normalize would divide by zero.
    const glm::vec2 across = glm::normalize(glm::vec2(-along.y, along.x));
    // How far the curve's control point is pushed aside. A quadratic curve gives that point half
    // the weight at its middle, so a gem strays at most 75 units from the straight line.
    std::uniform_real_distribution<float> aside(-150.0f, 150.0f);
    // One icon for each hundred, ten and one: 230 gives 2 + 3 + 0 = 5 icons. The hundreds are not
    // capped by themselves, so 7800 would give 78 and is cut to 60.
    const int hundreds = count / 100, tens = (count % 100) / 10, ones = count % 10;
    const int icons = std::min(hundreds + tens + ones, 60);  // a long flight shows its first icons
    for (int i = 0; i < icons; ++i) {
        // Place takes a position inside the parent, so the panel's own world position is taken
        // off.
        auto* gem = Place("puzzle.gem", panel_.Get(), start - panel_->WorldPosition(), {36, 36});
        // Unseen until its turn to fly comes.
        engine::Image* icon = Fill(*gem, {0.85f, 0.1f, 0.25f, 0.0f}, "ruby");
        icon->raycastTarget = false;
        gem->transform().localScale = glm::vec3(0.5f);
        const glm::vec2 control = (start + end) * 0.5f + across * aside(random_);
        engine::Ref<RectTransform> moving(gem);
        engine::Ref<engine::Image> shown(icon);
        // The tween belongs to the panel, not to the gem, so each step has to check that the gem
        // is still there.
        engine::Tween::Value(
            *panel_->gameObject(), 0.0f, 1.0f, 0.7f,
            [moving, shown, start, control, end](float t) {
                RectTransform* g = moving.Get();
                if (!g) return;
                if (engine::Image* image = shown.Get()) image->color.a = 1.0f;
                // A quadratic Bezier curve through start, control and end.
                g->SetWorldPosition((1 - t) * (1 - t) * start + 2 * (1 - t) * t * control + t * t * end);
                // Grows from 0.5 to 0.7 over the first 43% of the flight, about 0.3 of its 0.7
                // seconds, then keeps its size.
                g->transform().localScale = glm::vec3(0.5f + 0.2f * std::min(1.0f, t / 0.43f));
            })
            ->SetDelay(0.1f * static_cast<float>(i))
            ->OnComplete([moving] {
                if (RectTransform* g = moving.Get()) engine::Object::Destroy(g->gameObject());
            });
    }
}

bool PuzzleUIManager::DialogShowing() const {
    for (const auto* dialog : {&winDialog_, &extraDialog_, &howToDialog_, &pauseDialog_})
        if (dialog->Get() && dialog->Get()->gameObject()->activeSelf()) return true;
    // The dialog boards' canvases (the gem shop's among them) cover the panel as well.
    return FirstSceneController::IsDialogShowing();
}

// At most one of the panel's own dialogs is open at a time, so the others close first. A swipe in
// progress is cancelled, as its wheel is about to be covered. Null just closes what is open.
void PuzzleUIManager::ShowDialog(RectTransform* dialog) {
    CloseDialogs();
    if (drawer_) drawer_->Cancel();
    if (dialog) dialog->gameObject()->SetActive(true);
}

// Closes this panel's four dialogs only. One reported by FirstSceneController stays, and
// DialogShowing can still be true afterwards.
void PuzzleUIManager::CloseDialogs() {
    for (auto* dialog : {&winDialog_, &extraDialog_, &howToDialog_, &pauseDialog_})
        if (dialog->Get()) dialog->Get()->gameObject()->SetActive(false);
}

void PuzzleUIManager::ShowExtraDialog() {
    MainController* main = Main();
    if (!main || !isOpen()) return;
    const int target = main->config.extraWordTarget;
    const int current = platform::Services::Current().store->GetPlayerDataInt("extra_progress");
    extraText_->text = std::to_string(current) + "/" + std::to_string(target);
    // The test avoids dividing by zero, and the cast keeps the division from being whole-numbered:
    // 7 of 10 fills 0.7, while 23 of 10 is held at 1.
    if (target > 0) extraBar_->SetFillAmount(std::clamp(static_cast<float>(current) / target, 0.0f, 1.0f));
    // Claim is offered once a full target is there; surplus words count towards the next one.
    claimButton_->gameObject()->SetActive(current >= target);
    ShowDialog(extraDialog_.Get());
}

void PuzzleUIManager::ShowPause() {
    if (isOpen() && !DialogShowing()) ShowDialog(pauseDialog_.Get());
}

// A new toast replaces the one showing and starts its two seconds afresh; Update hides it.
void PuzzleUIManager::ShowToast(const std::string& text) {
    toast_->text = text;
    toast_->gameObject()->SetActive(true);
    toastLeft_ = 2.0f;
}

void PuzzleUIManager::ShowCompliment() {
    static const char* const kWords[] = {"Great!", "Awesome!", "Excellent!", "Amazing!"};
    // The frame number serves as a cheap random pick: frame 1002 gives 1002 % 4 = 2, "Excellent!".
    compliment_->text = kWords[engine::Engine::Current().Time().frameCount % 4];
    compliment_->gameObject()->SetActive(true);
    complimentLeft_ = 1.5f;
}

void PuzzleUIManager::Update() {
    const float dt = engine::Engine::Current().Time().deltaTime;
    // The time is taken off only while some is left, so the label is hidden once, in the frame
    // where the count crosses zero.
    if (toastLeft_ > 0.0f && (toastLeft_ -= dt) <= 0.0f) toast_->gameObject()->SetActive(false);
    if (complimentLeft_ > 0.0f && (complimentLeft_ -= dt) <= 0.0f) compliment_->gameObject()->SetActive(false);
    // During a swipe the preview shows the word being spelled. Ending the countdown here, before
    // it is tested below, keeps the previous answer's timer from wiping that word.
    if (drawer_ && drawer_->isDragging()) {
        preview_->color = kInk;
        previewLeft_ = 0.0f;
    }
    // The bubble fits its word, so the word stands over the middle of the wheel.
    if (preview_) preview_->rectTransform()->sizeDelta.x = preview_->preferredWidth() + 50.0f;
    if (previewLeft_ > 0.0f && (previewLeft_ -= dt) <= 0.0f) {
        preview_->text.clear();
        preview_->color = kInk;
    }
    // The back key pauses; the key that just closed a dialog does not open another.
    const bool dialog = DialogShowing();
    // If Escape closes a dialog earlier in this frame, dialog is false but dialogLastFrame_ is
    // still true, so no pause opens; from the next frame on the key pauses again.
    if (isOpen() && !dialog && !dialogLastFrame_ &&
        engine::Engine::Current().GetInput().GetKeyDown(engine::KeyCode::Escape))
        ShowPause();
    // Asked anew and not copied from above, because ShowPause may just have opened one.
    dialogLastFrame_ = DialogShowing();
    if (MainController* main = Main(); isOpen() && main && pickButton_)
        pickButton_->gameObject()->SetActive(main->board() == BoardKind::Crossword);
}

// Runs on the controller's onChanged. Most changes need only new colours and letters on the
// existing objects, so those are rebuilt only when they no longer fit the level.
void PuzzleUIManager::Refresh() {
    MainController* main = Main();
    if (!main || !canvas_) return;
    // The load count catches a new level that happens to have as many boxes and letters as the old
    // one; the two sizes catch lists that do not match the present grid or wheel.
    if (builtFor_ != main->loadCount() || cells_.size() != main->grid().cells().size() ||
        slots_.size() != static_cast<std::size_t>(main->wheel().numLetters()))
        RebuildBoard();
    title_->text = main->loaded() ? main->title() : "All levels solved";
    balance_->text = std::to_string(platform::Services::Current().store->GetFunds("coins")) + " gems";
    const auto& cells = main->grid().cells();
    // The index is the link: cells_[i] shows the grid's cell i, in the order LayOutGrid made them.
    for (std::size_t i = 0; i < cells_.size() && i < cells.size(); ++i) {
        engine::GameObject* cell = cells_[i].Get();
        if (!cell) continue;
        cell->GetComponent<engine::Image>()->color = cells[i].shown ? kShown : kHidden;
        // The letter is written even in a closed box, and only its visibility follows the shown
        // flag.
        if (auto* letter = cell->transform().Find("Letter")) {
            letter->gameObject()->GetComponent<engine::Text>()->text =
                Utf16::ToUtf8(std::u16string(1, cells[i].letter));
            letter->gameObject()->SetActive(cells[i].shown);
        }
    }
    // Slot k stays in its place and takes the letter the wheel now has there.
    for (int k = 0; k < static_cast<int>(slots_.size()); ++k)
        if (engine::GameObject* slot = slots_[static_cast<std::size_t>(k)].Get())
            slot->GetComponent<engine::Text>()->text = Utf16::ToUtf8(std::u16string(1, main->wheel().SlotLetter(k)));
    ColourWheel();
}

// Paints all slots plain and then the swiped ones, so a letter the swipe has backed off loses its
// colour. Called by the drawer when the selection changes and at the end of Refresh.
void PuzzleUIManager::ColourWheel() {
    if (!drawer_) return;
    for (auto& slot : slots_)
        if (slot) slot->GetComponent<engine::Image>()->color = kSlot;
    // An index without a slot is passed over.
    for (int k : drawer_->currentIndexes())
        if (static_cast<std::size_t>(k) < slots_.size() && slots_[static_cast<std::size_t>(k)])
            slots_[static_cast<std::size_t>(k)]->GetComponent<engine::Image>()->color = kSelected;
}

// Takes the old boxes and letters away first, then makes new ones; with no level loaded it stops
// there and the board stays empty. Texts in the grid are filled in by Refresh, which calls this.
void PuzzleUIManager::RebuildBoard() {
    Remove(cells_);
    Remove(slots_);
    MainController* main = Main();
    builtFor_ = main->loadCount();
    if (!main->loaded()) return;
    for (int k = 0; k < main->wheel().numLetters(); ++k) {
        auto* slot =
            Place("wheel." + std::to_string(k), wheel_.Get(), main->wheel().SlotOffset(k, kLetterRadius), {56, 56});
        Fill(*slot, kSlot, "letter");
        // The text sits on the same object as the slot's image, where Refresh and ColourWheel look
        // for them. A grid box differs: its letter is a child named "Letter".
        auto* text = slot->gameObject()->AddComponent<engine::Text>();
        text->fontSize = main->config.fontSizeInDiskMainScene;
        text->color = kInk;
        slot->gameObject()->AddComponent<engine::WidgetKind>()->kind = "letter";
        slots_.emplace_back(slot->gameObject());
    }
    LayOutGrid();
}

void PuzzleUIManager::LayOutGrid() {
    MainController* main = Main();
    const AnswerGrid& grid = main->grid();
    const auto& lines = grid.lines();
    std::vector<glm::vec2> at(grid.cells().size());
    float cellSize = 60.0f;
    if (grid.kind() == BoardKind::Crossword) {
        // Starting from the opposite extremes lets the first cell set all four bounds.
        int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
        for (const auto& cell : grid.cells()) {
            minX = std::min(minX, cell.position.x);
            maxX = std::max(maxX, cell.position.x);
            minY = std::min(minY, cell.position.y);
            maxY = std::max(maxY, cell.position.y);
        }
        const float columns = static_cast<float>(maxX - minX + 1), rows = static_cast<float>(maxY - minY + 1);
        // The tightest of three limits wins. With 10 columns and 8 rows, the width allows 1000 /
        // 10.8 = 92.6 and the height 320 / 8.64 = 37.04, so boxes are 37.04 wide and stand 40
        // apart.
        cellSize = std::min({60.0f, kGridSize.x / (columns * 1.08f), kGridSize.y / (rows * 1.08f)});
        // Centres the used part of the grid, whatever its coordinates start at. For x from 0 to 9
        // the middle is 4.5, so with steps of 40 the first column lands at -180.
        const glm::vec2 middle((minX + maxX) * 0.5f, (minY + maxY) * 0.5f);
        for (std::size_t i = 0; i < grid.cells().size(); ++i)
            at[i] = (glm::vec2(grid.cells()[i].position.x, grid.cells()[i].position.y) - middle) * cellSize * 1.08f;
    } else {
        const int n = static_cast<int>(lines.size());
        // Up to 4 lines stand in one column, 5 to 10 in two, more in three.
        const int columns = n < 5 ? 1 : (n > 10 ? 3 : 2);
        // Rounds up, so that the columns hold all the lines: 7 lines in 2 columns make (7 + 1) / 2
        // = 4 rows, filled 4 and 3.
        const int rows = (n + columns - 1) / columns;
        // The longest word of each column. Lines fill a column from top to bottom before the next,
        // so i / rows is the column of line i.
        std::vector<int> widths(static_cast<std::size_t>(columns), 0);
        for (int i = 0; i < n; ++i)
            widths[static_cast<std::size_t>(i / rows)] =
                std::max(widths[static_cast<std::size_t>(i / rows)],
                         static_cast<int>(lines[static_cast<std::size_t>(i)].cells.size()));
        // The whole width counted in box sizes, with 0.4 of a box between columns. Longest words
        // of 5 and 4 give 5.4 + 4.32 + 0.4 = 10.12; with 4 rows the 60 limit applies, and the left
        // edge is -10.12 * 60 / 2 = -303.6.
        float units = 0.0f;
        for (int w : widths) units += w * 1.08f;
        units += (columns - 1) * 0.4f;
        cellSize = std::min({60.0f, kGridSize.x / units, kGridSize.y / (rows * 1.08f)});
        float left = -units * cellSize * 0.5f;
        for (int c = 0; c < columns; ++c) {
            // The second test ends the last column early when the lines run out.
            for (int r = 0; r < rows && c * rows + r < n; ++r) {
                const auto& line = lines[static_cast<std::size_t>(c * rows + r)];
                const float width = line.cells.size() * cellSize * 1.08f;
                // One column centres each line; several keep each column's lines flush left.
                const float x0 = columns == 1 ? -width * 0.5f : left;
                // Row 0 is on top: with 4 rows of 60 the centres run from 97.2 down to -97.2.
                const float y = ((rows - 1) * 0.5f - r) * cellSize * 1.08f;
                for (std::size_t k = 0; k < line.cells.size(); ++k)
                    at[static_cast<std::size_t>(line.cells[k])] = {x0 + (k + 0.5f) * cellSize * 1.08f, y};
            }
            // Moves on by this column's longest word and the gap: -303.6 + (5.4 + 0.4) * 60 =
            // 44.4.
            left += (widths[static_cast<std::size_t>(c)] * 1.08f + 0.4f) * cellSize;
        }
    }
    // Each box remembers the first line through it, for the pick box's tap.
    std::vector<std::pair<int, int>> owner(grid.cells().size(), {-1, -1});
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t k = 0; k < lines[l].cells.size(); ++k)
            if (owner[static_cast<std::size_t>(lines[l].cells[k])].first < 0)
                owner[static_cast<std::size_t>(lines[l].cells[k])] = {static_cast<int>(l), static_cast<int>(k)};
    // Made in the order of grid.cells(), which Refresh relies on to match boxes and cells.
    for (std::size_t i = 0; i < grid.cells().size(); ++i) {
        auto* cell = Place("grid." + std::to_string(i), gridArea_.Get(), at[i], {cellSize, cellSize});
        Fill(*cell, kHidden, "box");
        // The letter is 60% of the box and at least 8: a box of 37.04 gives 22.
        auto* letter =
            Label("Letter", cell, {0, 0}, {cellSize, cellSize}, "", std::max(8, static_cast<int>(cellSize * 0.6f)));
        // The cap comes last, so it wins over the minimum of 8.
        letter->fontSize = std::min(letter->fontSize, main->config.fontSizeInCellMainScene * 2);
        auto* view = cell->gameObject()->AddComponent<GridCellView>();
        view->controller = main;
        view->line = owner[i].first;
        view->index = owner[i].second;
        cells_.emplace_back(cell->gameObject());
    }
}

}  // namespace lumi
