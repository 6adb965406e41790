/*
 * Passes a tap to the controller only while this box is still hidden.
 */
#include "puzzle/GridCellView.h"

#include "puzzle/MainController.h"

namespace lumi {

void GridCellView::OnPointerClick(glm::vec2) {
    if (MainController* main = controller.Get(); main && !main->grid().CellShown(line, index))
        main->OnCellClick(line, index);
}

}  // namespace lumi
