/*
 * Sends next and previous to the paged view; without one, they go to the base dialog.
 */
#include "ui/PagedDialog.h"

#include "ui/SnapScrollRect.h"

namespace lumi {

void PagedDialog::OnButton(const std::string& name) {
    auto* view = pages.Get();
    if (view && name == "next") return view->NextPage();
    if (view && name == "previous") return view->PreviousPage();
    Dialog::OnButton(name);
}

}  // namespace lumi
