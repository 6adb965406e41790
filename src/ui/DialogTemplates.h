#pragma once

#include <string>

namespace lumi {

class DialogController;

// The looks and texts of the dialogs, from resources/ui/dialogs.json: one template per
// dialog type (title, message, named buttons; tabs, pages or the sound and music switches
// where the type has them), each made as the dialog kind that type behaves as.
struct DialogTemplates {
    static constexpr const char* kResource = "ui/dialogs.json";

    // Fills the controller's template table; a type missing from the file gets none (showing
    // it then does nothing). Throws engine::JsonError or engine::ResourceError for a file that
    // cannot be read as templates.
    static void Fill(DialogController& controller);
};

}  // namespace lumi
