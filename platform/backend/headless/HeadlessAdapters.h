#pragma once
// The display adapters DirectDraw reports, as tests describe them.
#include <vector>

#include "platform/ddraw/DirectDrawAdapter.h"

namespace platform {

// From now on DirectDrawEnumerateExA and Initialize see these adapters, in this order.
void SetDirectDrawAdapters(const std::vector<DirectDrawAdapterInfo>& adapters);
// Back to the desktop's adapters.
void ResetDirectDrawAdapters();

}  // namespace platform
