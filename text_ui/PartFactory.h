#pragma once
// Creates the UI parts scripts ask for and owns them until they are deleted.
// Every new part is drawn in the target layer's own draw list (or its overlay
// list), stamped with the current group id and given the defaults scripts
// set once for all later parts. A part whose creation fails is destroyed
// before the call returns and never listed.
#include <cstdint>
#include <list>
#include <memory>

#include "text_ui/controls/UiElement.h"

namespace pmk {

class DrawList;
class FontBase;
class ImageSurface;
class ImeContext;
class ImeModeIndicator;
class Layer;
class TextPrinterBase;
class TextWindowPart;
class TimerTaskList;
class ToggleButtonBase;

// Makes the message-window part, a text window that the script layer extends
// to print a printer's messages through tasks on the list; null out of memory.
using MessageWindowMaker = std::unique_ptr<TextWindowPart> (*)(TextPrinterBase* printer, TimerTaskList* tasks);

class PartFactory {
public:
    PartFactory();
    virtual ~PartFactory();
    PartFactory(const PartFactory&) = delete;
    PartFactory& operator=(const PartFactory&) = delete;

    // Each: 0 with the new part in *out; -2 out of memory; else the part's own creation code
    // (nothing listed, *out null).
    int CreateTextButton(UiElement** out, int32_t x, int32_t y, int32_t width, int32_t height, bool hasDisabledFrame,
                         const char* text, FontBase* font, int32_t priority);
    int CreateImageButtonFromFile(UiElement** out, int32_t x, int32_t y, const char* fileName, bool hasDisabledFrame,
                                  bool hasHoverFrame, int blendMode, int32_t alpha, int32_t keyX, int32_t keyY,
                                  int32_t priority);
    int CreateImageButtonFromSurface(UiElement** out, int32_t x, int32_t y, ImageSurface* image, bool hasDisabledFrame,
                                     bool hasHoverFrame, int blendMode, int32_t alpha, int32_t priority);
    int CreateCheckButtonFromFile(UiElement** out, int32_t x, int32_t y, const char* fileName, uint8_t type,
                                  bool hasDisabledFrames, ToggleButtonBase* leader, int blendMode, int32_t alpha,
                                  int32_t keyX, int32_t keyY, int32_t priority);
    int CreateCheckButtonFromSurface(UiElement** out, int32_t x, int32_t y, ImageSurface* image, uint8_t type,
                                     bool hasDisabledFrames, ToggleButtonBase* leader, int blendMode, int32_t alpha,
                                     int32_t priority);
    int CreateBar(UiElement** out, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour,
                  uint32_t colour2, uint32_t colour3, int32_t priority);
    int CreateEditBox(UiElement** out, int32_t x, int32_t y, FontBase* font, int32_t length, int32_t margin,
                      int32_t border, int32_t priority);
    int CreateEditBoxEx(UiElement** out, int32_t x, int32_t y, FontBase* font, int32_t lines, int32_t length,
                        int32_t margin, int32_t spacing, int32_t border, int32_t priority);
    int CreateScrollBar(UiElement** out, int32_t x, int32_t y, bool vertical, int32_t size, uint32_t faceColour,
                        uint32_t trackColour, uint32_t hoverColour, uint32_t pressedColour, uint32_t arrowColour,
                        int32_t priority);
    int CreateScrollBarFromImages(UiElement** out, int32_t x, int32_t y, int32_t thumbX, int32_t thumbY,
                                  const char* thumbFile, int32_t thumbStartCap, int32_t thumbEndCap,
                                  const char* trackFile, int32_t trackStartCap, int32_t trackEndCap,
                                  const char* arrow1File, const char* arrow2File, bool hasDisabledFrames, bool vertical,
                                  int blendMode, int32_t alpha, int32_t keyX, int32_t keyY, int32_t priority);
    // Frame images that fail to load leave the window without a frame: still 0.
    int CreateTextWindow(UiElement** out, int32_t x, int32_t y, int32_t width, int32_t height, FontBase* font,
                         FontBase* annotationFont, const char* frame1, const char* frame2, const char* frame3,
                         int32_t priority);
    // A text window made by the message-window maker, then as CreateTextWindow;
    // -2 also when no maker is installed.
    int CreateMessageWindowPart(UiElement** out, TextPrinterBase* printer, TimerTaskList* tasks, int32_t x, int32_t y,
                                int32_t width, int32_t height, FontBase* font, FontBase* annotationFont,
                                const char* frame1, const char* frame2, const char* frame3, int32_t priority);
    void SetMessageWindowMaker(MessageWindowMaker maker) { messageWindowMaker_ = maker; }
    int CreateTextView(UiElement** out, int32_t x, int32_t centreY, int32_t cellWidth, int32_t cellHeight,
                       int32_t rowGap, FontBase* font, int32_t priority);
    int CreateButtonItem(UiElement** out, int32_t x, int32_t y, int32_t width, int32_t height, int32_t cursorX,
                         int32_t cursorY, bool active, bool clickable);
    int CreateWidget(UiElement** out, FontBase* font, int32_t height, int32_t width, int32_t x, int32_t y,
                     const char* thumbFile, int32_t thumbStartCap, int32_t thumbEndCap, int32_t barLength, int32_t barX,
                     int32_t barY, int barBlend, const char* iconFile, int32_t rowGap, int32_t priority);
    int CreateRegionButtonGroup(UiElement** out, const char* mapFile, int32_t regionCount, int32_t x, int32_t y,
                                bool clickable);

    // The layer's own and overlay lists; null clears all three.
    void SetTarget(Layer* layer);
    // 0; 1 null; 2 not listed (nothing is touched).
    int DeletePart(UiElement* part);
    // invert: every part whose group differs.
    void DeletePartsByGroup(int32_t group, bool invert);
    void DeleteAllParts();
    // 0; 1 no target; else the indicator's creation code. The same font only moves it.
    int CreateImeIndicator(FontBase* font, int32_t x, int32_t y);
    void DestroyImeIndicator();

    bool IsListed(const UiElement* part) const;
    int32_t Count() const { return static_cast<int32_t>(parts_.size()); }
    UiElement* PartAt(int32_t n) const;
    Layer* GetTarget() const { return target_; }
    ImeModeIndicator* GetImeIndicator() const { return indicator_.get(); }

    // Defaults for later parts.
    void SetGroupId(int32_t id) { groupId_ = id; }
    int32_t GetGroupId() const { return groupId_; }
    void SetUseSecondList(bool use) { useSecondList_ = use; }
    bool GetUseSecondList() const { return useSecondList_; }
    void SetCaretTaskList(TimerTaskList* list) { caretTasks_ = list; }
    TimerTaskList* GetCaretTaskList() const { return caretTasks_; }
    void SetImeContext(ImeContext* ime) { ime_ = ime; }
    ImeContext* GetImeContext() const { return ime_; }
    void SetButtonColours(uint32_t face, uint32_t tint) {
        buttonFace_ = face;
        buttonTint_ = tint;
    }
    void SetEditBoxDefaults(int32_t maxLength, uint32_t background, uint32_t text, bool imeAllowed) {
        editMaxLength_ = maxLength;
        editBackground_ = background;
        editText_ = text;
        editImeAllowed_ = imeAllowed;
    }
    bool GetEditImeAllowed() const { return editImeAllowed_; }
    void SetEditBoxCompositionStyle(int32_t length, uint32_t colourA, uint32_t colourB) {
        compositionLength_ = length;
        compositionA_ = colourA;
        compositionB_ = colourB;
    }
    void SetPageActions(uint8_t back, uint8_t forward) {
        pageBack_ = back;
        pageForward_ = forward;
    }
    void SetScrollDefaults(uint8_t jumpMode, int32_t step) {
        jumpMode_ = jumpMode;
        scrollStep_ = step;
    }
    void SetWidgetDefaults(uint32_t background, uint32_t hoverFrame, uint32_t selection, uint8_t defaultFlag) {
        widgetBackground_ = background;
        widgetHover_ = hoverFrame;
        widgetSelection_ = selection;
        widgetFlag_ = defaultFlag;
    }

private:
    int MakeEditBox(UiElement** out, int32_t x, int32_t y, FontBase* font, bool multiLine, int32_t lines,
                    int32_t length, int32_t margin, int32_t spacing, int32_t border, int32_t priority);
    int FinishTextWindow(UiElement** out, std::unique_ptr<TextWindowPart> part, int32_t x, int32_t y, int32_t width,
                         int32_t height, FontBase* font, FontBase* annotationFont, const char* frame1,
                         const char* frame2, const char* frame3, int32_t priority);
    DrawList* ChosenList() const { return useSecondList_ ? secondList_ : primaryList_; }
    // Lists a created part, or destroys it and passes its code on.
    template <typename T>
    int Finish(UiElement** out, std::unique_ptr<T> part, int code);

    std::list<std::unique_ptr<UiElement>> parts_;  // creation order
    Layer* target_ = nullptr;
    DrawList* primaryList_ = nullptr;
    DrawList* secondList_ = nullptr;
    TimerTaskList* caretTasks_ = nullptr;
    ImeContext* ime_ = nullptr;
    MessageWindowMaker messageWindowMaker_ = nullptr;
    std::unique_ptr<ImeModeIndicator> indicator_;
    int32_t groupId_ = 0;
    bool useSecondList_ = false;
    uint32_t buttonFace_ = 0x00D4D0C8;
    uint32_t buttonTint_ = 0x400080FF;
    int32_t editMaxLength_ = 255;
    uint32_t editBackground_ = 0xC0C0DCC0;
    uint32_t editText_ = 0;
    bool editImeAllowed_ = false;
    int32_t compositionLength_ = 0;
    uint32_t compositionA_ = 0xFFFFFFFFu;
    uint32_t compositionB_ = 0xFFFFFFFFu;
    uint8_t pageBack_ = 18;
    uint8_t pageForward_ = 19;
    uint8_t jumpMode_ = 0;
    int32_t scrollStep_ = 0;
    uint32_t widgetBackground_ = 0xC0C0DCC0;
    uint32_t widgetHover_ = 0xFFFF9CBF;
    uint32_t widgetSelection_ = 0xC00B2BD7;
    uint8_t widgetFlag_ = 1;
};

}  // namespace pmk
