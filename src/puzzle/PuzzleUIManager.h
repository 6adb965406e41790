#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "puzzle/BoardKind.h"

#include <random>
#include <string>
#include <vector>

namespace lumi {

class LineDrawer;
class MainController;

// The puzzle panel over the house: opening it on either board, the switch between them, the
// close; the drawn board (title, grid, wheel, preview, buttons) and its dialogs (how to play,
// the win with Next and Menu, the extra words with their claim, pause). Put on an object that
// stays active, next to the MainController; the panel itself is a canvas it shows and hides.
class PuzzleUIManager : public engine::Component {
public:
    // An object with the level flow and this panel manager, in the scene being built.
    static PuzzleUIManager* Create();
    // Its names among the house's screens (the footer's buttons).
    static constexpr const char* kWordsScreen = "puzzle";
    static constexpr const char* kLinkScreen = "link-puzzle";
    // Builds the panel (hidden) on its own canvas in the object's scene.
    void Build();

    bool ShowWordPuzzle();      // the column board
    bool ShowWordLinkPuzzle();  // the crossword board
    bool Show(BoardKind board);
    // The other board, with the same level.
    bool ChageSkinButton();
    void ClosePuzzle();
    // Flies the reward's gem icons to the balance: hundreds, then tens, then ones, one every
    // 0.1 s. Only a show: the gems are stored before it starts.
    void IncreaseCoin(int count);
    // A pushed puzzle came: it goes on the board now unless a pushed one is being played.
    void OnPushedPuzzle();

    bool isOpen() const { return WordPuzzleShown || WordLinkPuzzleShown; }
    // One of its own dialogs, or a dialog of either dialog board, is open over the panel.
    bool DialogShowing() const;
    void ShowExtraDialog();
    void ShowPause();
    void CloseDialogs();

    bool WordPuzzleShown = false;
    bool WordLinkPuzzleShown = false;

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    MainController* Main() const;
    void Refresh();
    void RebuildBoard();
    void LayOutGrid();
    void ColourWheel();
    void ShowDialog(engine::RectTransform* dialog);
    void ShowToast(const std::string& text);
    void ShowCompliment();

    engine::Ref<engine::GameObject> canvas_;
    engine::Ref<engine::RectTransform> panel_;
    engine::Ref<engine::RectTransform> gridArea_;
    engine::Ref<engine::RectTransform> wheel_;
    engine::Ref<engine::Text> title_;
    engine::Ref<engine::Text> balance_;
    engine::Ref<engine::Text> preview_;
    engine::Ref<engine::Text> toast_;
    engine::Ref<engine::Text> compliment_;
    engine::Ref<engine::Button> pickButton_;
    engine::Ref<engine::RectTransform> winDialog_, extraDialog_, howToDialog_, pauseDialog_;
    engine::Ref<engine::Text> winLevel_, winReward_, extraText_;
    engine::Ref<engine::Image> extraBar_;
    engine::Ref<engine::Button> claimButton_;
    engine::Ref<LineDrawer> drawer_;
    std::vector<engine::Ref<engine::GameObject>> cells_;
    std::vector<engine::Ref<engine::GameObject>> slots_;
    std::vector<engine::Connection> connections_;
    std::mt19937 random_{std::random_device{}()};
    int builtFor_ = -1;  // the load the drawn board belongs to
    int loads_ = 0;
    float toastLeft_ = 0.0f, complimentLeft_ = 0.0f, previewLeft_ = 0.0f;
    bool dialogLastFrame_ = false;
};

}  // namespace lumi
