#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <glm/vec2.hpp>

#include <functional>
#include <string>
#include <vector>

namespace lumi {

class MainController;

// Spells words on the wheel from the pointer, through the same touch path as every tap: a
// press starts a word, moving over a letter adds it, moving back onto the one before the last
// takes the last away, and the release checks the word. The pointer's way between two frames
// is followed in small steps, so a quick swipe selects every letter it passes over.
class LineDrawer : public engine::Component {
public:
    // Canvas units: how near the centre of a slot the pointer has to come.
    static constexpr float RADIUS = 26.0f;

    engine::Ref<MainController> controller;
    engine::Ref<engine::RectTransform> wheel;
    engine::Ref<engine::Text> textPreview;
    float letterRadius = 120.0f;
    // True while a dialog covers the board.
    std::function<bool()> blocked;
    // Told when a press lands on a letter while a dialog covers the board.
    std::function<void()> onBlockedPress;
    // Told when the selection changes (the wheel colours its letters).
    std::function<void()> onSelection;

    const std::vector<int>& currentIndexes() const { return currentIndexes_; }
    bool isDragging() const { return isDragging_; }
    // The word the selected slots spell.
    std::string PreviewText() const;
    // Slot centres in canvas units.
    std::vector<glm::vec2> LetterPositions() const;

    // Steps of the drag, also for tests without a front end.
    void Press(glm::vec2 canvasPoint);
    void MoveTo(glm::vec2 canvasPoint);
    void Release(glm::vec2 canvasPoint);
    void Cancel();

protected:
    void Update() override;

private:
    void Touch(glm::vec2 point);
    bool OnLetter(glm::vec2 point) const;
    void Changed();

    std::vector<int> currentIndexes_;
    bool isDragging_ = false;
    glm::vec2 last_{0.0f};
};

}  // namespace lumi
