#include "house/RemarkableFurniture.h"

namespace lumi {

std::string RemarkableFurniture::SelectDesciption() {
    SetInteractiveState(true);
    if (remarks.empty()) return {};
    const std::string& remark = remarks[next_ % remarks.size()];
    next_ = (next_ + 1) % remarks.size();
    return remark;
}

}  // namespace lumi
