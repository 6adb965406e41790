#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "platform/store/PlayerDataStore.h"
#include "puzzle/LineDrawer.h"
#include "puzzle/MainController.h"
#include "puzzle/PuzzleEvents.h"
#include "support/CoreFixture.h"

#include <gtest/gtest.h>

namespace lumi {
namespace {

// The drag on the wheel of the largest level (seven letters), centred at the canvas origin.
class LineDrawerTest : public testing::CoreFixture {
protected:
    LineDrawerTest() {
        services->store->SetPlayerData("current_world", 4);
        services->store->SetPlayerData("current_subworld", 4);
        services->store->SetPlayerData("current_level", 56);
        auto* object = engine::GameObject::Create("Puzzle");
        main = object->AddComponent<MainController>();
        main->RestartPuzzle(BoardKind::Columns);
        drawer = object->AddComponent<LineDrawer>();
        drawer->controller = main;
        drawer->wheel = engine::RectTransform::Create("Wheel");
        slots = drawer->LetterPositions();
        checked = engine->Events().Subscribe<PuzzleWordChecked>(
            [this](const PuzzleWordChecked& e) { words.push_back(e.word + " " + e.result); });
    }
    // The slot showing that letter (upper case).
    glm::vec2 Slot(char letter) {
        for (int k = 0; k < main->wheel().numLetters(); ++k)
            if (main->wheel().SlotLetter(k) == static_cast<char16_t>(letter)) return slots[static_cast<std::size_t>(k)];
        ADD_FAILURE() << letter;
        return {};
    }

    MainController* main = nullptr;
    LineDrawer* drawer = nullptr;
    std::vector<glm::vec2> slots;
    std::vector<std::string> words;
    engine::Connection checked;
};

TEST_F(LineDrawerTest, BackOntoTheLetterBeforeTheLastTakesTheLastAwayAndOtherSelectedLettersDoNothing) {
    drawer->Press(Slot('R'));
    drawer->MoveTo(Slot('E'));
    drawer->MoveTo(Slot('S'));
    EXPECT_EQ(drawer->PreviewText(), "RES");
    drawer->MoveTo(Slot('E'));
    EXPECT_EQ(drawer->PreviewText(), "RE");
    drawer->MoveTo(Slot('R'));  // the letter before the last again: back to the first
    EXPECT_EQ(drawer->PreviewText(), "R");
    drawer->MoveTo(Slot('E'));
    drawer->MoveTo(Slot('S'));
    drawer->MoveTo(Slot('T'));
    drawer->MoveTo(Slot('R'));  // selected, but not the one before the last
    EXPECT_EQ(drawer->PreviewText(), "REST");
    drawer->Release(Slot('T'));
    EXPECT_EQ(words, std::vector<std::string>{"rest found"});
    EXPECT_TRUE(drawer->currentIndexes().empty());
}

TEST_F(LineDrawerTest, OneLongStepBetweenFramesStillSelectsWhatItPassesOverAndNothingBeside) {
    // From one slot to the slot across the wheel, the line passes no other letter's centre
    // within reach; to a neighbour, it selects exactly the neighbour.
    drawer->Press(slots[0]);
    drawer->MoveTo(slots[1]);
    EXPECT_EQ(drawer->currentIndexes(), (std::vector<int>{0, 1}));
    drawer->MoveTo(slots[3]);
    EXPECT_EQ(drawer->currentIndexes(), (std::vector<int>{0, 1, 3}));
    drawer->Release(slots[3]);
    // A press away from every letter spells nothing and checks nothing.
    drawer->Press({500, 300});
    drawer->Release({500, 300});
    EXPECT_EQ(words.size(), 1u);
}

}  // namespace
}  // namespace lumi
