/*
 * Looks up the RectTransform on each call; callers such as the hit test check for null.
 */
#include "engine/ui/Graphic.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace lumi::engine {

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

}  // namespace lumi::engine
