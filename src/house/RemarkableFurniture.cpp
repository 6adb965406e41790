/*
 * Hands out remarks in rotation and gives way at start to another RemarkableObject on the same
 * object.
 */
#include "house/RemarkableFurniture.h"

#include "engine/GameObject.h"
#include "engine/Object.h"

namespace lumi {

void RemarkableFurniture::Start() {
    for (RemarkableObject* other : gameObject()->GetComponents<RemarkableObject>())
        if (other != this) {
            SetEnabled(false);
            engine::Object::Destroy(this);
            return;
        }
}

std::string RemarkableFurniture::SelectDesciption() {
    SetInteractiveState(true);
    if (remarks.empty()) return {};
    // The remainder is taken again here because the public list may have become shorter.
    const std::string& remark = remarks[next_ % remarks.size()];
    next_ = (next_ + 1) % remarks.size();
    return remark;
}

}  // namespace lumi
