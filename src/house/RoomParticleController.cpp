#include "house/RoomParticleController.h"

namespace lumi {

void RoomParticleController::Toggle(bool isSelected) { selected_ = isSelected; }

}  // namespace lumi
