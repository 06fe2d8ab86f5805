#pragma once
// The drawn text input: a framed box image in a draw list, a blinking caret
// rectangle, and, with an input-method context, a strip that shows the
// composition at the caret with the clause being converted highlighted.
#include <cstdint>
#include <memory>
#include <string>

#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "framework/core/TaskBase.h"
#include "graphics/ImageSurface.h"
#include "text_ui/controls/TextInputBase.h"

namespace pmk {

class DrawList;
class TimerTaskList;

// Flips the caret's visibility each time it runs while enabled.
class EditBoxListener : public TaskBase {
public:
    explicit EditBoxListener(RectItem* caret) : caret_(caret) {}
    int Update(uint32_t now) override;
    void Finish() override {}
    void SetEnabled(bool enabled) { enabled_ = enabled; }

private:
    RectItem* caret_;
    bool enabled_ = false;
};

class EditBoxControl : public TextInputBase {
public:
    static constexpr uint32_t kBlinkMs = 500;

    EditBoxControl() = default;
    ~EditBoxControl() override;

    int GetX() const override { return sprite_.GetX(); }
    int GetY() const override { return sprite_.GetY(); }
    bool IsVisible() const override { return sprite_.IsVisible(); }
    void SetAlpha(int32_t alpha) override { sprite_.SetAlpha(static_cast<uint8_t>(alpha)); }
    int GetAlpha() const override { return sprite_.GetAlpha(); }
    int GetPriority() const override { return priority_; }
    void SetPosition(int32_t x, int32_t y) override { sprite_.SetPosition(x, y); }
    void SetVisible(bool visible) override;
    // 0, or 1 without draw list.
    int SetPriority(int32_t priority, int32_t group, bool keepIfSame) override;

    void Destroy() override;
    void Redraw() override;
    void UpdateComposition() override;
    void HideComposition() override;
    void PlaceCaret() override;
    void ShowCaret() override;
    void HideCaret() override;

    // 0; 1 no draw list, no glyph font, length < 1 or no text area; 2 the image
    // cannot be created; 3 the caret task cannot be added; 4 the composition
    // image cannot be created; -1 other failure. A failure destroys what was built.
    virtual int CreateMultiLine(DrawList* list, int32_t priority, TimerTaskList* caretTasks, ImeContext* ime,
                                FontBase* font, int32_t lines, int32_t length, char* buffer, int32_t x, int32_t y,
                                int32_t margin, int32_t spacing, int32_t border, int32_t group);
    virtual int Create(DrawList* list, int32_t priority, TimerTaskList* caretTasks, ImeContext* ime, FontBase* font,
                       int32_t length, char* buffer, int32_t x, int32_t y, int32_t margin, int32_t border,
                       int32_t group);

    const ImageSurface& GetImage() const { return image_; }
    const Sprite& GetSprite() const { return sprite_; }
    const RectItem& GetCaretItem() const { return caret_; }
    const Sprite* GetCompositionSprite() const { return compositionSprite_.get(); }
    const ImageSurface* GetCompositionImage() const { return compositionImage_.get(); }
    const EditBoxListener* GetCaretTask() const { return caretTask_; }

private:
    int Build(DrawList* list, int32_t priority, TimerTaskList* caretTasks, ImeContext* ime, FontBase* font,
              int32_t lines, int32_t length, char* buffer, int32_t x, int32_t y, int32_t margin, int32_t spacing,
              int32_t border, int32_t group);
    // The caret's screen position.
    void CaretPoint(int32_t* x, int32_t* y) const;
    void DrawComposition(const char* text, int32_t start, int32_t end);

    DrawList* drawList_ = nullptr;
    int32_t priority_ = 0;
    TimerTaskList* caretTasks_ = nullptr;
    EditBoxListener* caretTask_ = nullptr;  // owned by the task list
    ImageSurface image_;
    Sprite sprite_;
    RectItem caret_;
    std::unique_ptr<ImageSurface> compositionImage_;
    std::unique_ptr<Sprite> compositionSprite_;
    std::string composition_;  // the composition last fetched
};

}  // namespace pmk
