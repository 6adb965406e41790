#pragma once

#include "ui/YesNoDialog.h"

namespace lumi {

// "Rate the game?": a plain yes/no question whose callbacks the caller gives.
class RateDialog : public YesNoDialog {};

}  // namespace lumi
