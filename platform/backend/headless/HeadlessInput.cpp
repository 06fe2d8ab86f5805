#include "platform/backend/headless/HeadlessInput.h"

#include "platform/backend/headless/HeadlessBackend.h"

namespace platform {

void HeadlessInput::Reset() {
    ResetInputSource();
    ResetCursorState();
}

}  // namespace platform
