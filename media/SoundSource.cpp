#include "media/SoundSource.h"

namespace pmk {

SoundSource* gSoundSource = nullptr;

}  // namespace pmk
