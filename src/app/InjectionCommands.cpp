/*
 * Turns typed commands into finger gestures on the virtual screen, and reports where widgets and
 * meshes lie on it. The tap, swipe, pinch and press commands check their input, print a notice and
 * stop if it is bad, and otherwise hand one gesture to GesturePlayer. ScreenLines and Locate go
 * the other way, from the live UI and scene to boxes, and Pixels turns those boxes into whole
 * pixels for printing. /press joins the two: it finds a widget's box, checks what lies at its
 * centre and taps there.
 */
#include "app/InjectionCommands.h"

#include "app/GesturePlayer.h"
#include "app/TerminalFrontEnd.h"
#include "app/VirtualScreen.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/SkinnedMeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiTree.h"

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace lumi {

namespace {

using engine::Rect;

// The pinch also uses the next id, 1002, so its two fingers stay distinct.
constexpr std::int64_t kInjectedFinger = 1001;

// Whole numbers only; none when any word is something else.
std::optional<std::vector<int>> Integers(const std::string& arguments) {
    std::istringstream in(arguments);
    std::vector<int> numbers;
    for (std::string word; in >> word;) {
        int value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // from_chars stops at the first character it cannot use, so the end must be checked too:
        // "12px" reads as 12 but is refused here. A number too large for int comes back as an
        // error.
        if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
        numbers.push_back(value);
    }
    // No words at all gives an empty list, not nullopt, so callers must check the count as well.
    return numbers;
}

// The notice for the first point outside the screen, or empty.
std::string Outside(const std::vector<glm::vec2>& points) {
    for (glm::vec2 p : points)
        if (!VirtualScreen::Contains(p))
            return "[notice] " + std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)) +
                   " is outside the screen (" + std::to_string(VirtualScreen::kWidth) + "x" +
                   std::to_string(VirtualScreen::kHeight) + ")";
    return {};
}

// Whole-pixel edges of a screen box cut to the screen; none when nothing is left.
std::optional<std::array<int, 4>> Pixels(const Rect& box) {
    const float left = std::max(box.x, 0.0f), top = std::max(box.y, 0.0f);
    const float right = std::min(box.x + box.width, static_cast<float>(VirtualScreen::kWidth));
    const float bottom = std::min(box.y + box.height, static_cast<float>(VirtualScreen::kHeight));
    // The edges are rounded first and the size taken from their difference, so boxes that share an
    // edge still meet. From 10.4 to 20.6 gives x 10 and width 11; from 10.1 to 10.4 both edges
    // round to 10 and the box counts as nothing.
    const int x = static_cast<int>(std::lround(left)), y = static_cast<int>(std::lround(top));
    const int w = static_cast<int>(std::lround(right)) - x, h = static_cast<int>(std::lround(bottom)) - y;
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::array<int, 4>{x, y, w, h};
}

std::string Numbers(const std::array<int, 4>& box) {
    return std::to_string(box[0]) + " " + std::to_string(box[1]) + " " + std::to_string(box[2]) + " " +
           std::to_string(box[3]);
}

// A path of one point with zero duration; the point is in virtual-screen pixels.
void Tap(glm::vec2 point) { GesturePlayer::Play({{{kInjectedFinger, {point}}}, 0.0f}); }

void TapCommand(TerminalFrontEnd& terminal, const std::string& arguments) {
    const auto numbers = Integers(arguments);
    if (!numbers || numbers->size() != 2) return terminal.Print("[notice] usage: /tap X Y");
    const glm::vec2 point((*numbers)[0], (*numbers)[1]);
    if (std::string notice = Outside({point}); !notice.empty()) return terminal.Print(notice);
    Tap(point);
}

void SwipeCommand(TerminalFrontEnd& terminal, const std::string& arguments) {
    auto numbers = Integers(arguments);
    if (!numbers || numbers->size() < 4) return terminal.Print("[notice] usage: /swipe X1 Y1 X2 Y2 [X3 Y3 ...] [MS]");
    int milliseconds = InjectionCommands::kDefaultMilliseconds;
    // Points come in pairs, so an odd count means the last number is the duration: "10 20 30 40
    // 500" is two points over 500 ms. The check for four numbers above leaves at least two points
    // after the duration is taken off, since five less one is four.
    if (numbers->size() % 2 == 1) {
        milliseconds = numbers->back();
        numbers->pop_back();
        if (milliseconds < 0 || milliseconds > InjectionCommands::kMaxMilliseconds)
            return terminal.Print("[notice] a swipe lasts 0 to " + std::to_string(InjectionCommands::kMaxMilliseconds) +
                                  " ms, not " + std::to_string(milliseconds));
    }
    std::vector<glm::vec2> path;
    for (std::size_t i = 0; i + 1 < numbers->size(); i += 2) path.emplace_back((*numbers)[i], (*numbers)[i + 1]);
    // The whole path is checked before anything is played, so a swipe with one bad point sends no
    // input at all.
    if (std::string notice = Outside(path); !notice.empty()) return terminal.Print(notice);
    GesturePlayer::Play({{{kInjectedFinger, path}}, milliseconds / 1000.0f});
}

void PinchCommand(TerminalFrontEnd& terminal, const std::string& arguments) {
    const std::string word = TerminalFrontEnd::Trim(arguments);
    char* end = nullptr;
    // strtof also accepts "nan", "inf" and a number with text after it. The tests on end, isfinite
    // and the range refuse those, so "2x" prints the usage instead of pinching by 2.
    const float scale = std::strtof(word.c_str(), &end);
    if (word.empty() || *end || !std::isfinite(scale) || scale < InjectionCommands::kMinPinch ||
        scale > InjectionCommands::kMaxPinch)
        return terminal.Print("[notice] usage: /pinch SCALE (0.01 to 100)");
    // Both fingers stay on the screen at either end: they start far enough apart that the
    // closed pinch keeps a distance, and near enough that the open one still fits.
    constexpr float kRoom = VirtualScreen::kWidth * 0.5f - 20.0f;
    // A large scale shortens the start so that the end still fits: at 100 the fingers cannot start
    // more than kRoom / 100 from the centre, and so end at most kRoom away, 20 pixels inside the
    // edge. The divisor is at least 1, so a closing pinch does not start beyond kRoom.
    const float startHalf = std::min(150.0f, kRoom / std::max(scale, 1.0f));
    const float endHalf = startHalf * scale;
    const glm::vec2 centre(VirtualScreen::kWidth * 0.5f, VirtualScreen::kHeight * 0.5f);
    const glm::vec2 across(1.0f, 0.0f);
    GesturePlayer::Play({{{kInjectedFinger, {centre - across * startHalf, centre - across * endHalf}},
                          {kInjectedFinger + 1, {centre + across * startHalf, centre + across * endHalf}}},
                         InjectionCommands::kDefaultMilliseconds / 1000.0f});
}

// Climbs from the object itself to the root, so a hit on a button's label counts as a hit on the
// button. A null object gives false.
bool Inside(const engine::GameObject* object, const engine::GameObject& ancestor) {
    for (const engine::Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == &ancestor) return true;
    return false;
}

void PressCommand(TerminalFrontEnd& terminal, const std::string& arguments) {
    const std::string name = TerminalFrontEnd::Trim(arguments);
    if (name.empty()) return terminal.Print("[notice] usage: /press NAME");
    // found points into this list, so the list has to stay alive and unchanged until the tap is
    // sent.
    const std::vector<engine::UiTree::Widget> widgets = engine::UiTree::VisibleWidgets();
    // By object name first, then by the label the user reads; the topmost one of that name.
    const engine::UiTree::Widget* found = nullptr;
    // The whole list is searched by name before any label is tried, so a widget named "Play" wins
    // over one that only reads "Play". Within a pass the search runs from the back and stops at
    // the first match.
    for (bool byLabel : {false, true}) {
        for (auto it = widgets.rbegin(); it != widgets.rend() && !found; ++it)
            if ((it->kind == "Button" || it->kind == "Toggle") && (byLabel ? it->text : it->name) == name) found = &*it;
        if (found) break;
    }
    const std::optional<std::array<int, 4>> box =
        found ? Pixels(VirtualScreen::ToScreen(found->visibleRect)) : std::nullopt;
    // Covers both a name that matched nothing and a widget whose visible part is cut or rounded to
    // nothing.
    if (!box) return terminal.Print("[notice] no visible button " + name);
    // The kind test above lets through buttons and toggles, so the control is looked up as one and
    // then as the other.
    const engine::Selectable* control = found->object->GetComponent<engine::Button>();
    if (!control) control = found->object->GetComponent<engine::Toggle>();
    if (!control || !control->IsInteractable()) return terminal.Print("[notice] " + name + " is not interactable");
    // Integer division keeps the centre on a whole pixel: x 10 with width 5 gives 12. The ray test
    // and the tap use this same point, so what is checked is what gets tapped.
    const glm::vec2 centre((*box)[0] + (*box)[2] / 2, (*box)[1] + (*box)[3] / 2);
    const std::vector<engine::Graphic*> hits = engine::EventSystem::RaycastAll(VirtualScreen::ToCanvas(centre));
    // Only the first hit counts. If it belongs to the widget or something under it, the tap goes
    // ahead; otherwise the notice names the object in the way.
    if (hits.empty() || !Inside(hits.front()->gameObject(), *found->object))
        return terminal.Print(
            "[notice] " + name + " is covered" +
            (hits.empty() ? std::string(": nothing there takes a tap") : " by " + hits.front()->gameObject()->name));
    Tap(centre);
}

void ScreenCommand(TerminalFrontEnd& terminal) {
    for (const std::string& line : InjectionCommands::ScreenLines()) terminal.Print(line);
}

void LocateCommand(TerminalFrontEnd& terminal, const std::string& arguments) {
    const std::string name = TerminalFrontEnd::Trim(arguments);
    if (name.empty()) return terminal.Print("[notice] usage: /locate NAME");
    const engine::GameObject* object = engine::GameObject::Find(name);
    // An unknown name, an object with nothing in view and a box smaller than a pixel all end in
    // the same notice.
    const std::optional<Rect> box = object ? InjectionCommands::Locate(*object) : std::nullopt;
    const std::optional<std::array<int, 4>> pixels = box ? Pixels(*box) : std::nullopt;
    if (!pixels) return terminal.Print("[notice] " + name + " is not on screen");
    terminal.Print("[locate] " + name + " " + Numbers(*pixels));
}

// Every renderer drawn at or under the object.
void CollectRenderers(const engine::GameObject& object, std::vector<const engine::MeshRenderer*>& out) {
    // Ends the whole branch: nothing below an inactive object is visited.
    if (!object.IsAlive() || !object.activeInHierarchy()) return;
    // DrawnBounds depends on this filter. It dereferences the mesh without a test, and a mesh with
    // no vertices would leave its box at infinity.
    for (const engine::MeshRenderer* renderer : object.GetComponents<engine::MeshRenderer>())
        if (renderer->enabled() && renderer->mesh && !renderer->mesh->positions.empty()) out.push_back(renderer);
    for (const engine::Transform* child : object.transform().children()) CollectRenderers(*child->gameObject(), out);
}

// Clip-space points of a box's corners, cut where its edges cross behind the camera.
void AddVisibleCorners(const glm::mat4& toClip, glm::vec3 low, glm::vec3 high, std::vector<glm::vec4>& out) {
    // Points are kept at or above this w, so the division by w in Locate stays finite and keeps
    // its sign.
    constexpr float kNear = 1e-4f;
    glm::vec4 corners[8];
    // The three low bits of i choose the side on x, y and z: i = 5 is high x, low y, high z.
    for (int i = 0; i < 8; ++i)
        corners[i] = toClip * glm::vec4(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z, 1.0f);
    for (const glm::vec4& corner : corners)
        if (corner.w > kNear) out.push_back(corner);
    for (int a = 0; a < 8; ++a)
        for (int bit : {1, 2, 4}) {
            // Setting one clear bit leads to the neighbour along one edge. A bit already set gives
            // b == a and is skipped, so each of the twelve edges is handled once.
            const int b = a | bit;
            if (b == a) continue;
            const glm::vec4 &p = corners[a], &q = corners[b];
            if ((p.w > kNear) == (q.w > kNear)) continue;
            // Finds where the edge reaches w = kNear: from w 3 to w -1, t is about 0.75. The ends
            // lie on different sides of kNear, so the divisor is not zero. Without these points, a
            // box reaching behind the camera would lose the part between its last visible corner
            // and the screen's edge.
            const float t = (kNear - p.w) / (q.w - p.w);
            out.push_back(p + (q - p) * t);
        }
}

// The box of the mesh as drawn, in its renderer's space: a skinned mesh bent by its bones
// and shaped by its morphs as they are now, any other as it stands.
std::pair<glm::vec3, glm::vec3> DrawnBounds(const engine::MeshRenderer& renderer) {
    const engine::Mesh& mesh = *renderer.mesh;
    std::vector<glm::mat4> skin;
    const auto* skinned = dynamic_cast<const engine::SkinnedMeshRenderer*>(&renderer);
    // The loops below index these arrays by bone and by vertex, so their sizes must agree. A mesh
    // that fails this keeps its unbent vertices, with morphs still applied if its renderer is a
    // skinned one.
    const bool skinnable = skinned && !skinned->bones.empty() &&
                           skinned->inverseBindMatrices.size() == skinned->bones.size() &&
                           mesh.joints.size() == mesh.positions.size() && mesh.weights.size() == mesh.positions.size();
    if (skinnable) {
        // The bones lead to world space, but Locate applies the renderer's own LocalToWorld to the
        // result. This inverse cancels it, so that the transform is not counted twice.
        const glm::mat4 toRenderer = glm::inverse(renderer.transform().LocalToWorld());
        for (std::size_t j = 0; j < skinned->bones.size(); ++j) {
            const engine::GameObject* bone = skinned->bones[j].Get();
            // A bone that is gone leaves its vertices where they were bound.
            skin.push_back(bone ? toRenderer * bone->transform().LocalToWorld() * skinned->inverseBindMatrices[j]
                                : glm::mat4(1.0f));
        }
    }
    // Starts inside out, so the first vertex sets both corners.
    glm::vec3 low(INFINITY), high(-INFINITY);
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        // Morphs shift the vertex before the bones bend it, because the deltas belong to the
        // unbent shape. Morphs without a weight and weights without a morph are ignored.
        glm::vec3 p = mesh.positions[v];
        if (skinned)
            for (std::size_t m = 0; m < mesh.morphs.size() && m < skinned->morphWeights.size(); ++m)
                if (v < mesh.morphs[m].positionDeltas.size())
                    p += mesh.morphs[m].positionDeltas[v] * std::clamp(skinned->morphWeights[m], 0.0f, 1.0f);
        if (skinnable) {
            glm::vec4 bent(0.0f);
            float total = 0.0f;
            for (int k = 0; k < 4; ++k) {
                const float w = mesh.weights[v][k];
                const std::size_t joint = mesh.joints[v][k];
                if (w <= 0.0f || joint >= skin.size()) continue;
                bent += w * (skin[joint] * glm::vec4(p, 1.0f));
                total += w;
            }
            // Dividing by the weight actually used makes up for skipped joints: with 0.5 and 0.25
            // used and 0.25 skipped, the sum is scaled back from 0.75 to 1. Without it the vertex
            // would be drawn towards the renderer's origin. With no usable weight the vertex stays
            // unbent.
            if (total > 0.0f) p = glm::vec3(bent) / total;
        }
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    return {low, high};
}

}  // namespace

// Goes through the visible widgets in the order UiTree gives them. A widget left with no whole
// pixel on the screen gets no line.
std::vector<std::string> InjectionCommands::ScreenLines() {
    std::vector<std::string> lines;
    for (const engine::UiTree::Widget& widget : engine::UiTree::VisibleWidgets()) {
        const std::optional<std::array<int, 4>> box = Pixels(VirtualScreen::ToScreen(widget.visibleRect));
        if (!box) continue;
        lines.push_back("[screen] " + widget.kind + " " + widget.name + " " + Numbers(*box) + " " +
                        engine::UiTree::Quote(widget.text));
    }
    return lines;
}

// Projects the corners of each drawn mesh's box rather than its vertices, so the result encloses
// the meshes but can be larger than their outline, most of all for a turned object.
std::optional<Rect> InjectionCommands::Locate(const engine::GameObject& object) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return std::nullopt;
    // The aspect ratio is that of the virtual screen, so the box does not depend on the size of a
    // real window.
    const glm::mat4 viewProjection =
        camera->ProjectionMatrix(static_cast<float>(VirtualScreen::kWidth) / VirtualScreen::kHeight) *
        camera->ViewMatrix();
    std::vector<const engine::MeshRenderer*> renderers;
    CollectRenderers(object, renderers);
    std::vector<glm::vec4> points;
    for (const engine::MeshRenderer* renderer : renderers) {
        const auto [low, high] = DrawnBounds(*renderer);
        AddVisibleCorners(viewProjection * renderer->transform().LocalToWorld(), low, high, points);
    }
    // Empty when nothing under the object is drawn, or when all of it lies behind the camera.
    if (points.empty()) return std::nullopt;
    glm::vec2 low(INFINITY), high(-INFINITY);
    for (const glm::vec4& p : points) {
        const glm::vec2 ndc(p.x / p.w, p.y / p.w);
        // Normalised coordinates run from -1 to 1 with y up, while the screen's y runs down, so y
        // is flipped: (-1, 1) becomes the top-left corner 0, 0 and (0, 0) the middle of the
        // screen.
        const glm::vec2 screen((ndc.x * 0.5f + 0.5f) * VirtualScreen::kWidth,
                               (0.5f - ndc.y * 0.5f) * VirtualScreen::kHeight);
        low = glm::min(low, screen);
        high = glm::max(high, screen);
    }
    const float left = std::max(low.x, 0.0f), top = std::max(low.y, 0.0f);
    const float right = std::min(high.x, static_cast<float>(VirtualScreen::kWidth));
    const float bottom = std::min(high.y, static_cast<float>(VirtualScreen::kHeight));
    // A box wholly off one side turns inside out when cut: x from -50 to -10 gives left 0 and
    // right -10, so it is reported as none.
    if (!(right > left && bottom > top)) return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

// The handlers keep a reference to the terminal, which must outlive them. /screen ignores whatever
// follows it.
void InjectionCommands::Install(TerminalFrontEnd& terminal) {
    terminal.AddCommand("/tap", [&terminal](const std::string& a) { TapCommand(terminal, a); });
    terminal.AddCommand("/swipe", [&terminal](const std::string& a) { SwipeCommand(terminal, a); });
    terminal.AddCommand("/pinch", [&terminal](const std::string& a) { PinchCommand(terminal, a); });
    terminal.AddCommand("/press", [&terminal](const std::string& a) { PressCommand(terminal, a); });
    terminal.AddCommand("/screen", [&terminal](const std::string&) { ScreenCommand(terminal); });
    terminal.AddCommand("/locate", [&terminal](const std::string& a) { LocateCommand(terminal, a); });
}

}  // namespace lumi
