/*
 * Owns the two program-wide dialogs and revokes a dialog's object handle when it is destroyed.
 */
#include "adv/InGameDialog.h"

#include "framework/core/ObjectRevocation.h"

namespace pmk {

namespace {
InGameDialog gInGameDialogs[2];
}  // namespace

InGameDialog::~InGameDialog() { RevokeObjectHandle(this); }

InGameDialog* GetInGameDialog(int n) { return n == 0 || n == 1 ? &gInGameDialogs[n] : nullptr; }

}  // namespace pmk
