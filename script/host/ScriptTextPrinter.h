#pragma once
// The game script host's text printer: draws the current compiled message
// straight onto an image, a character or a run at a time (the script keeps
// the timing), whole, or one caption part at a time, and draws choice lines.
// Message-read and choice-taken marks go to the host's script VM.
//
// The bound target, sprite and font belong to the display; the printer keeps
// their script handles beside the pointers and treats a binding whose object
// has gone as absent, so a script that frees them first cannot make it draw
// into freed memory.
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/core/Rect.h"
#include "script/natives/ScriptStringCopy.h"
#include "text_ui/text/ScriptStringResolver.h"
#include "text_ui/text/TextPrinterBase.h"

namespace pmk {

class FontBase;
class ImageBase;
class ImageSurface;
class ScriptVm;
class Sprite;

class ScriptTextPrinter : public TextPrinterBase {
public:
    explicit ScriptTextPrinter(ScriptVm& vm);
    ~ScriptTextPrinter() override;

    // The VM's marks for (number & 0xFFFF); a non-zero kind selects the name table's last entry.
    bool IsMessageRead(uint8_t kind, uint32_t number) const;
    int MarkMessageRead(uint8_t kind, uint32_t number);
    bool IsMessageRead(uint8_t kind, int16_t number) override;
    void MarkMessageRead(uint8_t kind, int16_t number) override;
    // A new text puts the pen back at the start.
    void OnTextSet() override;

    void ResetPosition();
    int32_t GetX() const { return penX_; }
    int32_t GetY() const { return penY_; }

    // 0; 1 when target or font is null (the previous binding stays). owner is the
    // script object the target belongs to (null: the target itself). A non-zero
    // draw mode blends; centre puts each two-byte character in a square cell.
    int Setup(ImageSurface* target, Sprite* sprite, int32_t x, int32_t y, FontBase* font, uint8_t drawMode,
              uint8_t centre, int32_t spacing, ImageBase* owner = nullptr);
    // Caption part n in one string at (x, y); null target or font: the bound one, mode 255 the
    // bound mode. 0; 1 no target or font; 2 no such part; 3 the font failed. The pen stays.
    int DrawTextPart(int32_t x, int32_t y, int32_t part, ImageSurface* target, FontBase* font, uint8_t drawMode);
    // The next character (with run, up to and past the next control token), drawn; its token code,
    // 1 without a target or a text.
    int DrawNext(bool run);
    // Back to the start, then through n commands (-1: to the first page end), drawing what was
    // passed when asked. -1 without a text, or drawing without a target; else NextCommand's code.
    int Rewind(int32_t n, bool draw);
    // Everything read so far, again from the start; true when something was drawn.
    bool DrawAll();
    // 0; 1 when from is not below to.
    int DrawRange(const char* from, const char* to);
    // The readable text of the first stretch (up to '$', '&' or the end) into the buffer (when
    // given; cut to capacity with its NUL); the full count with the NUL, 0 without a text.
    int32_t MeasureText(char* buffer, size_t capacity, bool lineBreaks) const;
    // 0; 1 no target or font; 2 no such choice; 3 the font failed.
    int DrawChoiceText(int32_t n, int32_t x, int32_t y, ImageSurface* target, FontBase* font, uint8_t drawMode);
    bool SelectChoice(uint8_t n);
    // The selection byte; 0xFF without choices.
    uint8_t GetChoiceState() const;
    bool IsChoiceTaken(uint8_t n) const;
    bool SaveReadPosition();
    // False when another text is current; the pen stays.
    bool RestoreReadPosition();

    // The bindings, null when unbound or gone.
    ImageSurface* Target() const;
    Sprite* BoundSprite() const;
    FontBase* Font() const;
    uint8_t DrawMode() const { return drawMode_; }
    ScriptVm* Vm() const { return &vm_; }
    int32_t StartX() const { return startX_; }
    int32_t StartY() const { return startY_; }
    // A copy in script memory of choice n's text, owned by the printer (replaced by the next
    // call); 0 when there is no such choice.
    uint32_t ChoiceTextCopy(int32_t n);

private:
    // Substitutions read the host's script memory.
    class ArenaStrings final : public ScriptStringResolver {
    public:
        explicit ArenaStrings(ScriptVm& vm) : vm_(vm) {}
        std::optional<std::string_view> Resolve(uint8_t flag, uint32_t address) const override;

    private:
        ScriptVm& vm_;
    };

    // One string with the chosen routine; 0 ok, else the font's failure.
    static int DrawString(ImageSurface& target, FontBase& font, uint8_t mode, int32_t x, int32_t y, const char* text,
                          Rect* out, int32_t* endX);
    // One character or picture string at the pen; false when the font refused it.
    bool DrawUnit(ImageSurface& target, FontBase& font, const char* text, bool twoByte);
    int DrawOnce(const char* text, int32_t x, int32_t y, ImageSurface* target, FontBase* font, uint8_t drawMode);

    ScriptVm& vm_;
    ArenaStrings strings_;
    ImageSurface* target_ = nullptr;
    ImageBase* targetOwner_ = nullptr;
    int32_t targetHandle_ = 0;
    Sprite* sprite_ = nullptr;
    int32_t spriteHandle_ = 0;
    FontBase* font_ = nullptr;
    int32_t fontHandle_ = 0;
    uint8_t drawMode_ = 0;
    uint8_t centre_ = 0;
    int32_t spacing_ = 0;
    int32_t startX_ = 0;
    int32_t startY_ = 0;
    int32_t penX_ = 0;
    int32_t penY_ = 0;
    // The saved read position: the text by pointer and by the count of texts set, so a new
    // text at a reused address is not taken for the old one.
    const char* savedText_ = nullptr;
    uint32_t savedTextNumber_ = 0;
    int32_t savedOffset_ = 0;
    uint32_t textNumber_ = 0;
    int32_t drawnUnits_ = 0;
    ScriptStringCopy choiceCopy_;
};

extern ScriptTextPrinter* gScriptTextPrinter;

}  // namespace pmk
