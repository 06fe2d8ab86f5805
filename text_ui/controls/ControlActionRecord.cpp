/*
 * Carries a button's enter, leave and click out to its container and to the script's flag cells.
 * MakeActionRecord folds the script's arguments into a record, and the notify functions read it
 * later and send their sounds through one shared helper. The record is optional: without one the
 * container's default sounds still play. The flag cells belong to the caller and must stay valid
 * as long as the record is in use.
 */
#include "text_ui/controls/ControlActionRecord.h"

#include <new>

#include "text_ui/controls/UiContainer.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

namespace {

const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// A number of 0 or more plays the record's own sound, by name if it has one; a negative number
// drops the name and plays the fallback.
void PlaySound(UiContainer* owner, const std::string& name, int32_t number, int32_t fallback) {
    if (!owner) return;
    if (number >= 0) {
        owner->PlayControlSound(OrNull(name), number, 0, 0);
    } else {
        owner->PlayControlSound(nullptr, fallback, 0, 0);
    }
}

}  // namespace

std::unique_ptr<ControlActionRecord> MakeActionRecord(const char* argument, int32_t value, const char* command,
                                                      int32_t* clickedFlag, int32_t* hoverFlag, int32_t* leaveFlag,
                                                      const char* clickSound, const char* enterSound,
                                                      const char* leaveSound, int32_t clickNumber, int32_t enterNumber,
                                                      int32_t leaveNumber) {
    try {
        auto r = std::make_unique<ControlActionRecord>();
        auto copy = [](const char* s) { return std::string(s ? s : ""); };
        r->argument = copy(argument);
        r->value = value;
        r->command = copy(command);
        r->clickedFlag = clickedFlag;
        r->hoverFlag = hoverFlag;
        r->leaveFlag = leaveFlag;
        r->clickSound = copy(clickSound);
        r->enterSound = copy(enterSound);
        r->leaveSound = copy(leaveSound);
        // A name wins over a number: a named sound with number 7 is stored as 0, an unnamed one
        // keeps 7, and an unnamed -1 later selects the fallback.
        r->clickNumber = r->clickSound.empty() ? clickNumber : 0;
        r->enterNumber = r->enterSound.empty() ? enterNumber : 0;
        r->leaveNumber = r->leaveSound.empty() ? leaveNumber : 0;
        return r;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void NotifyEnter(UiContainer* owner, ControlActionRecord* record) {
    if (!record) {
        PlaySound(owner, {}, -1, kSoundEnter);
        return;
    }
    if (record->hoverFlag) *record->hoverFlag = 1;
    if (record->leaveFlag) *record->leaveFlag = 0;
    PlaySound(owner, record->enterSound, record->enterNumber, kSoundEnter);
}

void NotifyLeave(UiContainer* owner, ControlActionRecord* record, bool withSound) {
    if (record) {
        if (record->hoverFlag) *record->hoverFlag = 0;
        if (record->leaveFlag) *record->leaveFlag = 1;
    }
    // The flags above change even for a silent leave.
    if (withSound) PlaySound(owner, record ? record->leaveSound : std::string(), record ? record->leaveNumber : -1,
                             kSoundLeave);
}

bool NotifyClick(UiElement& element, ControlActionRecord* record) {
    UiContainer* owner = element.GetOwner();
    if (!owner) return false;
    // 0 is a valid clicked value; a negative word leaves the container's value alone.
    if (element.GetUserWord() >= 0) owner->SetClickedValue(element.GetUserWord());
    if (!record) {
        owner->PlayControlSound(nullptr, kSoundClick, 0, 0);
        return true;
    }
    PlaySound(owner, record->clickSound, record->clickNumber, kSoundClick);
    if (record->clickedFlag) *record->clickedFlag = 1;
    // A record made just for sounds or flags runs no command. The clicked flag is already 1 when
    // the command runs.
    if (!record->command.empty() || !record->argument.empty() || record->value != 0) {
        owner->RunControlCommand(OrNull(record->command), OrNull(record->argument), record->value);
    }
    return true;
}

}  // namespace pmk
