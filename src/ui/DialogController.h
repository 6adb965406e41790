#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/ui/RectTransform.h"
#include "ui/Dialog.h"
#include "ui/DialogShow.h"
#include "ui/DialogType.h"

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lumi {

class OkDialog;
class YesNoDialog;

// Makes dialogs from its templates, keeps the stack of open ones and applies the show mode
// when a new one arrives while another is in front. The back key closes the dialog in front,
// and only that one; a press it took is not also a quit (BackKeyTaken). The puzzle's
// word-link board has a second controller of its own (Board::WordLink) with its own stack.
class DialogController : public engine::Component {
public:
    enum class Board { Main, WordLink };
    // Builds one dialog of a type under `parent`, hidden; none when the type has no template.
    using Template = std::function<Dialog*(engine::RectTransform& parent)>;

    // The controller of that board in this run, or null.
    static DialogController* instance(Board board = Board::Main);

    Board board = Board::Main;
    engine::Ref<Dialog> current;
    std::array<Template, DialogTypes::kCount> baseDialogs;
    engine::Event<> onDialogsOpened;
    engine::Event<> onDialogsClosed;
    // Open tracked dialogs, the front one last.
    std::vector<engine::Ref<Dialog>> dialogs;
    // Where new dialogs are placed (the controller's own object when unset).
    engine::Ref<engine::RectTransform> root;

    // A new dialog of that type, not shown yet; null without a template.
    Dialog* GetDialog(DialogType type);
    Dialog* ShowDialog(DialogType type, DialogShow option = DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
    // Shows `dialog` as `option` says; null when it was discarded (the dialog is gone then).
    Dialog* ShowDialog(Dialog* dialog, DialogShow option);
    YesNoDialog* ShowYesNoDialog(const std::string& title, const std::string& content, std::function<void()> onYes,
                                 std::function<void()> onNo,
                                 DialogShow option = DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
    OkDialog* ShowOkDialog(const std::string& title, const std::string& content, std::function<void()> onOk,
                           DialogShow option = DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
    void CloseCurrentDialog();
    void CloseDialog(DialogType type);
    bool IsDialogShowing() const { return static_cast<bool>(current); }
    bool IsDialogShowing(DialogType type) const { return current && current->dialogType == type; }
    // The back key went down this frame and closed a dialog: it must not act again.
    bool BackKeyTaken() const;
    // The board whose dialog is in front of all (its canvas drawn on top), or null.
    static DialogController* Front();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Track(Dialog& dialog);
    void Untracked(Dialog& dialog);
    void OnTrackedClosed(Dialog& dialog);
    void OnUntrackedClosed(Dialog& dialog);
    // The top of the stack comes back in front (or nothing is left open).
    void BringBackTop();
    void Remove(Dialog& dialog);

    std::map<const Dialog*, engine::Connection> watching_;
    std::optional<std::uint64_t> backKeyFrame_;
};

}  // namespace lumi
