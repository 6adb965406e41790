/*
 * Turns pointer movement into a list of wheel slots and hands the spelled word to the controller.
 * Update converts the pointer to canvas units and drives Press, MoveTo and Release; these pass
 * their points to Touch, the one place where a letter is added or taken back. Changes of the
 * selection go through Changed, which refreshes the preview and tells the listener.
 */
#include "puzzle/LineDrawer.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "puzzle/MainController.h"
#include "puzzle/Utf16.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {
// Virtual-screen pixels (y down, origin top left) to canvas units (y up, origin centre).
glm::vec2 ToCanvas(glm::vec2 screen) { return {screen.x - 640.0f, 360.0f - screen.y}; }
}  // namespace

std::vector<glm::vec2> LineDrawer::LetterPositions() const {
    std::vector<glm::vec2> points;
    const MainController* main = controller.Get();
    const engine::RectTransform* centre = wheel.Get();
    if (!main || !centre) return points;
    const glm::vec2 origin = centre->WorldPosition();
    const float scale = centre->WorldScale().x;
    for (int k = 0; k < main->wheel().numLetters(); ++k)
        points.push_back(origin + main->wheel().SlotOffset(k, letterRadius) * scale);
    return points;
}

std::string LineDrawer::PreviewText() const {
    const MainController* main = controller.Get();
    if (!main) return {};
    std::u16string word;
    for (int slot : currentIndexes_) word += main->wheel().SlotLetter(slot);
    if (main->config.isWordRightToLeft) std::reverse(word.begin(), word.end());
    return Utf16::ToUtf8(word);
}

void LineDrawer::Changed() {
    // Cancel ends the drag before it calls this, so the last word stays in the preview after a
    // release.
    if (textPreview && isDragging_) textPreview->text = PreviewText();
    if (onSelection) onSelection();
}

void LineDrawer::Touch(glm::vec2 point) {
    const std::vector<glm::vec2> slots = LetterPositions();
    if (slots.empty()) return;
    int nearest = 0;
    for (int k = 1; k < static_cast<int>(slots.size()); ++k)
        if (glm::distance(point, slots[k]) < glm::distance(point, slots[nearest])) nearest = k;
    if (glm::distance(point, slots[nearest]) >= RADIUS) return;
    const std::size_t n = currentIndexes_.size();
    // With slots 2, 0, 3 selected, touching 0 drops 3. Touching 2, or staying on 3, changes
    // nothing, since a slot can be selected only once.
    if (n >= 2 && currentIndexes_[n - 2] == nearest) {
        currentIndexes_.pop_back();  // back onto the letter before the last
        Changed();
    } else if (std::find(currentIndexes_.begin(), currentIndexes_.end(), nearest) == currentIndexes_.end()) {
        currentIndexes_.push_back(nearest);
        Changed();
    }
}

void LineDrawer::Press(glm::vec2 point) {
    currentIndexes_.clear();
    isDragging_ = true;
    last_ = point;
    Changed();
    Touch(point);
}

void LineDrawer::MoveTo(glm::vec2 point) {
    if (!isDragging_) return;
    const float length = glm::distance(last_, point);
    // Each step is at most RADIUS / 4 = 6.5 units, so a move of 100 units makes 16 touches. The
    // minimum of one still touches when the pointer rests.
    const int steps = std::max(1, static_cast<int>(std::ceil(length / (RADIUS / 4.0f))));
    for (int i = 1; i <= steps; ++i) Touch(last_ + (point - last_) * (static_cast<float>(i) / steps));
    last_ = point;
}

void LineDrawer::Release(glm::vec2 point) {
    if (!isDragging_) return;
    MoveTo(point);
    // The word must be read before Cancel clears the selection, and the drag is over before the
    // controller reacts to the word.
    const std::string word = PreviewText();
    Cancel();
    if (MainController* main = controller.Get()) main->CheckAnswer(word);
}

void LineDrawer::Cancel() {
    isDragging_ = false;
    currentIndexes_.clear();
    Changed();
}

bool LineDrawer::OnLetter(glm::vec2 point) const {
    for (glm::vec2 slot : LetterPositions())
        if (glm::distance(point, slot) < RADIUS) return true;
    return false;
}

void LineDrawer::Update() {
    MainController* main = controller.Get();
    const engine::Input& input = engine::Engine::Current().GetInput();
    const glm::vec2 point = ToCanvas(input.pointerPosition());
    if (!main || !main->loaded() || (blocked && blocked())) {
        // A drag interrupted by a dialog or an unloaded level is dropped without checking its
        // word.
        if (isDragging_) Cancel();
        if (main && main->loaded() && onBlockedPress && input.GetKeyDown(engine::KeyCode::Mouse0) && OnLetter(point))
            onBlockedPress();
        return;
    }
    // Not part of the chain below, so a press can be followed by a move or a release in the same
    // frame.
    if (input.GetKeyDown(engine::KeyCode::Mouse0)) Press(point);
    if (input.GetKey(engine::KeyCode::Mouse0))
        MoveTo(point);
    else if (isDragging_)
        Release(point);
}

}  // namespace lumi
