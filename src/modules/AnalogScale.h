#pragma once
// Raw scales of the analog channels, where a screen or a rule needs a channel's whole range:
// an analog input reads 0..inputFullScale for a nominal full-scale signal (the simulator plays
// the same range); an analog output takes 0..outputFullScale (the stop values' limit).

#include "modules/StopValues.h"

namespace tarvek::analogscale {

constexpr int inputFullScale = 27648;
constexpr int outputFullScale = stopvalues::maxValue;

} // namespace tarvek::analogscale
