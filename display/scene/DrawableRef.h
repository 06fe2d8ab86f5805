#pragma once
// Sprites and other drawables held by what moves them without owning them.
#include "framework/core/ObjectRef.h"

namespace pmk {

class Drawable;
using DrawableRef = ObjectRef<Drawable>;

}  // namespace pmk
