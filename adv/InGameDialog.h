#pragma once
// The game's in-game message box and notice line. Two program-wide objects,
// 0 and 1 (native 57 hands scripts their handles). Until the game layer
// draws them, they keep only their notice text and whether they are set up.
#include <cstdint>
#include <string>

namespace pmk {

class InGameDialog {
public:
    InGameDialog() = default;
    virtual ~InGameDialog();
    InGameDialog(const InGameDialog&) = delete;
    InGameDialog& operator=(const InGameDialog&) = delete;

    // Fonts and frame images come with the drawing; here it only marks the dialog ready.
    void Init() { initialised_ = true; }
    void ShowNotice(const char* text) { notice_ = text ? text : ""; }
    void HideNotice() { notice_.clear(); }
    // Without a canvas to draw on: -2, as the dialog answers when it has no layer.
    int Show(uint32_t flags, const char* text, int32_t x, int32_t y, int32_t a5, void* canvas) { return -2; }

    bool IsInitialised() const { return initialised_; }
    const std::string& Notice() const { return notice_; }

private:
    bool initialised_ = false;
    std::string notice_;
};

// Dialogs 0 and 1; null for other numbers.
InGameDialog* GetInGameDialog(int n);

}  // namespace pmk
