/*
 * Keeps the text-input dialog's settings and result, and turns them into a panel. SetTexts stores
 * what later calls read, Place computes the rectangles from it, and MakePanel builds the controls
 * there. An OK click passes the edit's text through Ok into the stored result, which CopyText then
 * hands out in a bounded buffer.
 */
#include "adv/app/TextInputDialog.h"

#include <cstring>

#include "adv/app/TextInputText.h"
#include "platform/text/CodePage.h"

namespace pmk {

using platform::RECT;

namespace {

// "データ入力"
constexpr char kTemplateCaption[] = "\x83" "f\x81[\x83^\x93\xFC\x97\xCD";
constexpr int32_t kTemplateWidth = 260, kTemplateHeight = 84;
constexpr RECT kTemplatePrompt{8, 8, 252, 24};
constexpr RECT kTemplateEdit{8, 28, 252, 48};
constexpr RECT kTemplateOk{95, 54, 165, 76};
constexpr int32_t kSideMargins = 16;

}  // namespace

void TextInputDialog::SetTexts(const char* title, const char* prompt, uint8_t fullWidthOnly, uint8_t maxLength,
                               uint8_t openIme, int32_t width, int32_t x, int32_t y) {
    if (title) title_ = title;
    if (prompt) prompt_ = prompt;
    fullWidthOnly_ = fullWidthOnly;
    maxLength_ = maxLength;
    openIme_ = openIme;
    width_ = width;
    x_ = x;
    y_ = y;
}

std::string TextInputDialog::Caption() const { return title_.empty() ? kTemplateCaption : title_; }

TextInputLayout TextInputDialog::Place(const RECT* parentClient, int32_t fullScreenWidth,
                                       int32_t fullScreenHeight) const {
    TextInputLayout l;
    l.prompt = kTemplatePrompt;
    l.edit = kTemplateEdit;
    l.ok = kTemplateOk;
    int32_t width = kTemplateWidth;
    // Prompt and edit stretch to keep 8 pixels free on the right while the button keeps its 70 and
    // is centred again: a width of 400 puts their right edge at 392 and the button at 165 to 235.
    if (width_ > kSideMargins) {
        width = width_;
        l.prompt.right = l.prompt.left + width - kSideMargins;
        l.edit.right = l.edit.left + width - kSideMargins;
        const int32_t okWidth = kTemplateOk.right - kTemplateOk.left;
        l.ok.left = (width - okWidth) / 2;
        l.ok.right = l.ok.left + okWidth;
    }
    const RECT area = parentClient ? *parentClient : RECT{0, 0, fullScreenWidth, fullScreenHeight};
    int32_t left = 0, top = 0;
    // One negative coordinate centres both axes. In a 640 by 480 area starting at (100, 50), the
    // template size lands at (100 + 190, 50 + 198).
    if (x_ < 0 || y_ < 0) {
        left = area.left + (area.right - area.left - width) / 2;
        top = area.top + (area.bottom - area.top - kTemplateHeight) / 2;
    } else {
        left = area.left + x_;
        top = area.top + y_;
    }
    l.dialog = {left, top, left + width, top + kTemplateHeight};
    l.topmost = parentClient == nullptr;
    return l;
}

DialogPanel TextInputDialog::MakePanel(const char* defaultText, const RECT* parentClient, int32_t fullScreenWidth,
                                       int32_t fullScreenHeight) {
    const TextInputLayout l = Place(parentClient, fullScreenWidth, fullScreenHeight);
    std::vector<PanelItem> items;
    items.push_back({kInputPrompt, PanelItemKind::Text, l.prompt, prompt_});
    items.push_back({kInputEdit, PanelItemKind::Edit, l.edit, defaultText ? defaultText : ""});
    items.push_back({kInputOk, PanelItemKind::PushButton, l.ok, "OK"});
    // The callback holds this object, not a copy, so the full-width switch and length limit are
    // those in force at the click, while caption and placement are fixed here.
    return DialogPanel(Caption(), l.dialog, std::move(items),
                       [this](DialogPanel& panel, DialogPanel::Event event, int id) {
                           if (event != DialogPanel::Event::Command || id != kInputOk) return;
                           std::string typed;
                           const PanelItem* edit = panel.Find(kInputEdit);
                           // The edit holds Shift-JIS, which always has a UTF-8 form.
                           if (edit) platform::Cp932ToUtf8(edit->text, &typed);
                           // The result is stored before the panel ends, so it is ready once the
                           // end is seen.
                           Ok(typed);
                           panel.End(1);
                       });
}

void TextInputDialog::Ok(std::string_view typedUtf8) {
    result_ = TextInputResult(typedUtf8, fullWidthOnly_ != 0, maxLength_);
}

bool TextInputDialog::CopyText(char* buffer, size_t room) const {
    // A zero room must leave here, because room - 1 below would wrap to a huge limit.
    if (!buffer || room == 0) return false;
    // One byte is kept for the NUL: four bytes of room take one double-byte character, not two.
    const size_t n = WholeCharactersWithin(result_, room - 1);
    std::memcpy(buffer, result_.data(), n);
    buffer[n] = 0;
    return n != 0;
}

}  // namespace pmk
