#pragma once
// The window that shows the story's message text. A page is a text blob with
// the scenario's in-text commands embedded as queued records; the window runs
// them at their place while it lays the page out. Every page is laid out
// twice: a measuring pass that records one box per line, then a drawing pass
// that places each line by its box (ruby, lines of different heights and
// balloons that size themselves need the boxes first). The drawing pass goes
// into an off-screen page image that is laid onto the window, over time with
// a soft edge when the page has a text speed, else at once: a page looks the
// same at any speed, and so does one shown again after a load. A wait cursor
// follows the end of the finished page.
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "adv/text/MessageWindowHost.h"
#include "graphics/GradientTable.h"
#include "graphics/ImageSurface.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk {

// One line of the page: a rectangle while measuring, then x, y, width, height.
struct LineBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool hasRuby = false;
    // Across the line (y when horizontal, x when vertical), the part of the box the
    // reveal lays on: where neighbouring boxes overlap, each keeps its side of the middle.
    int32_t shownFrom = 0;
    int32_t shownTo = 0;
};

// A window rectangle the soft edge covered in the last frame, and where its
// saved pixels lie in the edge strip.
struct RevealEdgePiece {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t stripX = 0, stripY = 0;
};

class MessageTextWindow : public TextWindowPart {
public:
    enum Mode : uint8_t { kIdle = 0, kMeasuring = 1, kReplayImage = 2, kReplayDirect = 3 };
    enum RevealState : uint8_t { kNoReveal = 0, kRevealPending = 1, kRevealRunning = 2, kRevealFinish = 3 };
    static constexpr size_t kSpeakerBytes = 16;
    static constexpr size_t kVoiceBytes = 15;
    static constexpr int32_t kPlateMarginX = 8;
    static constexpr int32_t kPlateMarginY = 4;

    MessageTextWindow();
    ~MessageTextWindow() override;

    void SetVisible(bool visible) override;
    // The name plate moves with the window.
    void SetPosition(int32_t x, int32_t y) override;
    // The per-frame hook drives the reveal.
    int OnFrame(uint32_t now) override;
    void Release() override;
    int SetBackground(uint8_t style, uint32_t colour, uint8_t alpha, bool repaint) override;
    void ClearPage(bool repaint) override;
    // Measuring never fills a page; the drawing passes follow the boxes.
    bool NextLine() override;
    bool SetFrameGrid(int32_t left, int32_t top, int32_t tileWidth, int32_t tileHeight) override;
    // Also creates the name plate beside it, in the same list, with the
    // annotation (name) font and the window's frame picture.
    int Create(DrawList* list, int32_t priority, int32_t width, int32_t height, int32_t x, int32_t y, FontBase* main,
               FontBase* annotation, int32_t group) override;

    void SetOwner(MessageWindowHost* owner) { owner_ = owner; }
    MessageWindowHost* Owner() const { return owner_; }

    // Copies the blob and two NULs after it: 0; 1 null or empty.
    int SetText(const uint8_t* bytes, size_t length);
    // Drops the text (a running reveal is abandoned) and the names.
    void ClearText();
    // Names cut on a character boundary; null stores an empty name.
    void SetNameAndVoice(const char* name, const char* voice);
    // 0 done or reveal started; 1 no text or owner; 2 a reveal is pending or
    // running; 3 a command failed while measuring; -1 any other failure.
    int AdvanceText(bool clearPage);
    // A measuring pass over any blob at the cursor: -1 null blob; -2 a command
    // failed; 0 no character; else the line count, *out the union of the boxes.
    int MeasureText(std::span<const uint8_t> blob, Rect* out, bool execute, bool skipSpaces);
    // Prints the blob from (x, y) inside the text area: 0; 1 null blob; 2 a command failed.
    int PrintTextAt(std::span<const uint8_t> blob, int32_t x, int32_t y, bool execute, bool skipSpaces);
    bool MarkRubyStart();
    // 0; 1 no pass running; 2 no ruby font or text; 3 (vertical) or 4 an empty
    // base span; 5 the ruby text has no characters.
    int DrawRuby(const char* text, ImageSurface* target);
    // left >= 0 sets the clamp rectangle, -1 turns clamping off, any other negative keeps it.
    void SetAnchor(uint8_t mode, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetTextSpeed(int32_t msPerCharacter) { msPerCharacter_ = msPerCharacter; }
    void SetCurrent(bool current) { current_ = current; }

    // Reveal. 0; 1 not created; 2 a width below the font height; 3 gradient; 4 strip.
    // A negative width removes the soft edge.
    int SetRevealEdge(int32_t width);
    void UpdateReveal(uint32_t now);
    // A running reveal goes on as if it had started ms later (its clock was paused).
    void DelayReveal(uint32_t ms) { startTick_ += ms; }
    // True when a pending or running reveal was finished now.
    bool CompleteReveal();
    // Copies the next n pixels along the lines in full.
    void RevealSpan(int32_t n, int32_t x0, int32_t y0);

    // Wait cursor: 1 without an animation. The animation stays the caller's.
    int SetWaitCursor(WaitCursorAnimation* animation, bool followText);
    void ShowWaitCursor(bool show);
    void StopWaitCursor();

    Mode LayoutMode() const { return mode_; }
    uint8_t GetRevealState() const { return revealState_; }
    int32_t RevealDuration() const { return revealDuration_; }
    int32_t CharactersDrawn() const { return charactersDrawn_; }
    int32_t LineCount() const { return lineIndex_ + 1; }
    const LineBox& Box(int32_t i) const { return boxes_[static_cast<size_t>(i)]; }
    const ImageSurface& RevealImage() const { return offscreen_; }
    int32_t RevealOriginX() const { return startX_; }
    int32_t RevealOriginY() const { return startY_; }
    int32_t EdgePieceCount() const { return pieceCount_; }
    const RevealEdgePiece& EdgePiece(int32_t i) const { return pieces_[static_cast<size_t>(i)]; }
    int32_t EdgeWidth() const { return edge_; }
    bool HasText() const { return !blob_.empty(); }
    std::span<const uint8_t> Text() const { return blob_; }
    const std::string& Speaker() const { return speaker_; }
    const std::string& Voice() const { return voice_; }
    bool IsWaitCursorShown() const { return cursorShown_; }
    bool IsCurrent() const { return current_; }
    bool IsBalloon() const { return grid_ && FrameImage() != nullptr; }
    // The speaker's name on its own plate, its bottom on the window's top
    // edge at the window's left; shown while the window shows a named page.
    TextWindowPart& Plate() { return plate_; }
    bool IsPlateShown() const { return plateShown_ && plate_.IsVisible(); }
    uint8_t AnchorMode() const { return anchorMode_; }
    int32_t AnchorX() const { return anchorX_; }
    int32_t AnchorY() const { return anchorY_; }
    const Rect& ClampRect() const { return clamp_; }

private:
    void BeginMeasure();
    void ShowPlate();
    void HidePlate();
    // 0; -1 placed on a new line; 1 not measuring.
    int MeasureChar(const char* unit, size_t length);
    int EndMeasure(bool balloon, bool reveal);
    void EndReplay();
    // Puts the cursor and the line metrics at box `line` for a drawing pass.
    void PrepareLine(int32_t line);
    void GrowBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    Rect UnionOfBoxes() const;
    void PlaceBalloon();
    int32_t LineLength(const LineBox& b) const { return vertical_ ? b.bottom : b.right; }
    // Sets every box's shown part, so that no image pixel is blended twice.
    void SplitOverlappingLines();
    void RestoreEdgePieces();
    void DrawEdge(int32_t k);
    // Source-over with the source alpha scaled by gradient entries along the
    // line (null: 255 everywhere), from the off-screen image onto the window.
    void BlendFromImage(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy, const uint8_t* gradient);

    MessageWindowHost* owner_ = nullptr;  // not owned
    bool rubyOpen_ = false;
    int32_t rubyStart_ = 0;
    int32_t lastCharAlong_ = 0;  // the measuring pass's last character
    ImageSurface offscreen_;
    Mode mode_ = kIdle;
    int32_t lineIndex_ = 0;
    std::deque<LineBox> boxes_;  // only grows: no allocation per page once it holds enough lines
    int32_t startX_ = 0, startY_ = 0;
    int32_t padLeft_ = 0, padTop_ = 0;
    int32_t extentX_ = 0, extentY_ = 0;
    int32_t effectExtent_ = 0;
    int32_t replayIndex_ = 0;
    int32_t msPerCharacter_ = 0;
    int32_t revealDuration_ = 0;
    uint8_t revealState_ = kNoReveal;
    std::vector<uint8_t> blob_;  // the page and its two NULs
    int32_t charactersDrawn_ = 0;
    std::string speaker_, voice_;
    WaitCursorAnimation* cursor_ = nullptr;  // not owned
    bool followText_ = false;
    bool cursorShown_ = false;
    bool current_ = false;
    uint8_t anchorMode_ = 0;
    int32_t anchorX_ = 0, anchorY_ = 0;
    Rect clamp_{-1, 0, 0, 0};
    bool grid_ = false;
    std::array<int32_t, 4> gridArgs_{};
    TextWindowPart plate_;
    bool plateShown_ = false;  // the current page has a name on the plate
    uint32_t plateFrameSerial_ = 0;  // the window frame the plate copied

    GradientTable gradient_;
    ImageSurface strip_;
    int32_t edge_ = 0;
    std::array<RevealEdgePiece, 4> pieces_{};
    int32_t pieceCount_ = 0;
    uint32_t startTick_ = 0;
    int32_t totalLength_ = 0;
    int32_t lastProgress_ = 0;
    int32_t revealedLength_ = 0;
    int32_t currentLine_ = 0;
    int32_t offsetInLine_ = 0;
};

}  // namespace pmk
