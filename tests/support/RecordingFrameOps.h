/*
 * Stands in for the frame operations in tests: it draws, plays and waits for nothing, and turns
 * calls into text that a test can compare. The int-returning operations pass their name and
 * arguments to Record, which appends the line to calls and takes the return value from the queue
 * kept in results under the same name. A test sets up answers with Answer and fills the public
 * state fields before running the code under test, then reads calls afterwards. The short state
 * queries near the end return those fields directly and leave no trace in the log. Operations
 * never update the fields, so a setter is visible only as a logged line.
 */
#pragma once
// The frame operations as a recording: each call becomes one line such as
// `SetBgImage("BG01",1)` (texts quoted, null as `null`), and each operation
// answers with the results queued for it (0 when none are left).
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adv/tgs/TgsFrameOps.h"

namespace pmk::testsupport {

// Because the methods are marked override, a signature that changes in TgsFrameOps stops this
// class from compiling instead of leaving a method that is no longer called through the interface.
// The log and the queues are used without a lock, so one instance belongs to one thread at a time.
// Nothing resets between uses; a fresh instance, or clearing the public members, starts a new
// recording.
class RecordingFrameOps : public TgsFrameOps {
public:
    // The address is logged as a plain number and nothing is stored at it. A test that needs a
    // choice outcome has to supply it another way, for example as a queued return value.
    int SetupChoiceList(int32_t set, int32_t resultAddress) override {
        return Record("SetupChoiceList", {set, resultAddress});
    }
    int BeginChoices(int32_t count) override { return Record("BeginChoices", {count}); }
    // The braces turn the mixed arguments into TgsOpValue items, so a text and a number can share
    // one list. The characters are copied into the line during the call, so the caller may reuse
    // its buffer afterwards.
    int AddChoice(const char* text, int32_t taken) override { return Record("AddChoice", {text, taken}); }
    // An empty list still gives the parentheses, so the line to expect is `EndChoices()` and not
    // the bare name.
    int EndChoices() override { return Record("EndChoices", {}); }
    int PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) override {
        return Record("PlayBgmNumber", {track, fadeMs, loop});
    }
    int StopBgm() override { return Record("StopBgm", {}); }
    // Returns at once, like the other wait operations here. A test that needs several rounds
    // queues one result per call: after Answer("WaitForClick", {1, 0}) the first call returns 1,
    // the second 0, and later ones 0 because the queue is empty.
    int WaitForClick(int32_t mode, int32_t pageEnd) override { return Record("WaitForClick", {mode, pageEnd}); }
    int WaitForChoice() override { return Record("WaitForChoice", {}); }
    int EndPageVoice(int32_t clicked) override { return Record("EndPageVoice", {clicked}); }
    int ResizeHistory(int32_t capacity) override { return Record("ResizeHistory", {capacity}); }
    int SetChoiceHighlight(int32_t shown) override { return Record("SetChoiceHighlight", {shown}); }
    int SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) override {
        return Record("SetFontEffect", {font, kind, shadowX, shadowY});
    }
    int SetFontGradient(int32_t font, int32_t on) override { return Record("SetFontGradient", {font, on}); }
    int SetFontStyle(int32_t font, int32_t antialias) override { return Record("SetFontStyle", {font, antialias}); }
    // The face comes second here but last in SetTextFont, and the log keeps each method's own
    // order: `RecreateFont(0,"F",24,1)` against `SetTextFont(24,1,"F")`. The call does not change
    // fontFace, fontHeight or fontBold, so the font queries keep returning what the test put
    // there.
    int RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) override {
        return Record("RecreateFont", {font, face, height, bold});
    }
    // Colours are logged in decimal like any other number: 0xFF0000 appears as
    // `SetTextColour(16711680)`.
    int SetTextColour(int32_t colour) override { return Record("SetTextColour", {colour}); }
    int SetEdgeColour(int32_t colour) override { return Record("SetEdgeColour", {colour}); }
    int SetTextFont(int32_t height, int32_t bold, const char* face) override {
        return Record("SetTextFont", {height, bold, face});
    }
    int SetTextFace(const char* face) override { return Record("SetTextFace", {face}); }
    int SetNameFace(const char* face) override { return Record("SetNameFace", {face}); }
    int SetTextHeight(int32_t height) override { return Record("SetTextHeight", {height}); }
    // The scene and group stand before toFront here, whereas SpCfade and SpChange log toFront
    // ahead of them. Expected lines have to follow the parameter order of the method concerned.
    int SetSpriteImage(int32_t index, const char* name, int32_t scene, int32_t group, int32_t toFront) override {
        return Record("SetSpriteImage", {index, name, scene, group, toFront});
    }
    int PlaceSprite(int32_t index, int32_t place, int32_t outside, int32_t scene, int32_t group) override {
        return Record("PlaceSprite", {index, place, outside, scene, group});
    }
    int SetBgColour(int32_t colour, int32_t scene) override { return Record("SetBgColour", {colour, scene}); }
    int ClearSprites(int32_t scene, int32_t group) override { return Record("ClearSprites", {scene, group}); }
    int Cross(int32_t time) override { return Record("Cross", {time}); }
    int SetBgImage(const char* name, int32_t scene) override { return Record("SetBgImage", {name, scene}); }
    int SetBgTone(int32_t tone, int32_t mirror1, int32_t mirror2, int32_t letterbox, int32_t scene) override {
        return Record("SetBgTone", {tone, mirror1, mirror2, letterbox, scene});
    }
    // Takes the same arguments as SetBgColour, so only the operation name tells the two apart in
    // the log, and each has its own answer queue.
    int SetBgColourValue(int32_t colour, int32_t scene) override { return Record("SetBgColourValue", {colour, scene}); }
    int SetBgFilter(int32_t level, int32_t scene) override { return Record("SetBgFilter", {level, scene}); }
    int SetBgOffset(int32_t x, int32_t y, int32_t scene) override { return Record("SetBgOffset", {x, y, scene}); }
    int FreezeBg(int32_t on, int32_t scene, int32_t withOverlay) override {
        return Record("FreezeBg", {on, scene, withOverlay});
    }
    int SetBgViewRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scene) override {
        return Record("SetBgViewRect", {x, y, w, h, scene});
    }
    // The zoom stays text and is not parsed, so "1.0" and "1.00" give different lines even though
    // they are equal as numbers.
    int ApplyBgZoom(int32_t x, int32_t y, const char* zoomText, int32_t scene) override {
        return Record("ApplyBgZoom", {x, y, zoomText, scene});
    }
    int ApplyBgRot(int32_t angle, const char* zoomText, int32_t x, int32_t y, int32_t scene) override {
        return Record("ApplyBgRot", {angle, zoomText, x, y, scene});
    }
    // The scene comes first here but last in ApplyBgZoom. The easing is a text and therefore
    // quoted, while BgBlur and BgBlurPath take it as a number and log it bare.
    int BgZoom(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* easing,
               int32_t duration) override {
        return Record("BgZoom", {scene, x, y, zoomText, easing, duration});
    }
    int BgRot(int32_t scene, int32_t angle, const char* zoomText, int32_t x, int32_t y, const char* easing,
              int32_t duration) override {
        return Record("BgRot", {scene, angle, zoomText, x, y, easing, duration});
    }
    int BgPanime(int32_t scene, const char* path, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t n) override {
        return Record("BgPanime", {scene, path, p2, p3, p4, p5, n});
    }
    int ApplyBgPanime(const char* path, int32_t scene) override { return Record("ApplyBgPanime", {path, scene}); }
    // The list must repeat the parameter order by hand. Most of the parameters are int32_t, so two
    // swapped entries would still compile and would only show up as a wrong line in the log.
    int BgBlur(int32_t scene, int32_t x, int32_t y, const char* startZoom, const char* startAngle, const char* endZoom,
               const char* endAngle, int32_t duration, int32_t opacity, int32_t easing, int32_t sourceImage,
               int32_t sourceOp16, int32_t sourceOp14, int32_t intoBackground, int32_t filter, int32_t firstDelay,
               int32_t keep, int32_t wait, int32_t skippable) override {
        return Record("BgBlur",
                      {scene, x, y, startZoom, startAngle, endZoom, endAngle, duration, opacity, easing, sourceImage,
                       sourceOp16, sourceOp14, intoBackground, filter, firstDelay, keep, wait, skippable});
    }
    // From duration to skippable the arguments run in the same order as in BgBlur; only the part
    // before them differs, with one text of points and a smooth value in place of the position,
    // zooms and angles.
    int BgBlurPath(int32_t scene, const char* points, int32_t smooth, int32_t duration, int32_t opacity, int32_t easing,
                   int32_t sourceImage, int32_t sourceOp16, int32_t sourceOp14, int32_t intoBackground, int32_t filter,
                   int32_t firstDelay, int32_t keep, int32_t wait, int32_t skippable) override {
        return Record("BgBlurPath", {scene, points, smooth, duration, opacity, easing, sourceImage, sourceOp16,
                                     sourceOp14, intoBackground, filter, firstDelay, keep, wait, skippable});
    }
    int ApplyBgBlurText(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* angleText) override {
        return Record("ApplyBgBlurText", {scene, x, y, zoomText, angleText});
    }
    int KillEffectSlot(int32_t slot) override { return Record("KillEffectSlot", {slot}); }
    int WaitEffectSlot(int32_t slot, int32_t skippable) override { return Record("WaitEffectSlot", {slot, skippable}); }
    int Noise(int32_t slot, int32_t a, int32_t b, int32_t c) override { return Record("Noise", {slot, a, b, c}); }
    int BgRaster(int32_t scene, int32_t variant, int32_t r2, int32_t r3, int32_t r4, int32_t n, int32_t r6, int32_t r7,
                 int32_t r8) override {
        return Record("BgRaster", {scene, variant, r2, r3, r4, n, r6, r7, r8});
    }
    int BgLoop(int32_t scene, int32_t l1, int32_t l2, int32_t n) override {
        return Record("BgLoop", {scene, l1, l2, n});
    }
    int BgCross(int32_t c0, int32_t n, int32_t c2, int32_t c3) override { return Record("BgCross", {c0, n, c2, c3}); }
    int ParticleEffect(int32_t slot, int32_t kind, int32_t e2, int32_t e3, const char* text, int32_t f1,
                       int32_t f2) override {
        return Record("ParticleEffect", {slot, kind, e2, e3, text, f1, f2});
    }
    // Only logs the command. It does not set screenEffectInUse, so a test that wants the slot to
    // be seen as busy afterwards must set that flag itself.
    int CommandScreenEffect(int32_t slot, int32_t b1, int32_t b2) override {
        return Record("CommandScreenEffect", {slot, b1, b2});
    }
    int StopScreenEffect(int32_t slot, int32_t atOnce) override { return Record("StopScreenEffect", {slot, atOnce}); }
    int WaitScreenEffect(int32_t slot, int32_t skippable) override {
        return Record("WaitScreenEffect", {slot, skippable});
    }
    int BgAnime(const char* name, int32_t section, int32_t record, int32_t scene) override {
        return Record("BgAnime", {name, section, record, scene});
    }
    int ControlBgAnime(int32_t scene, int32_t code, int32_t b, int32_t c) override {
        return Record("ControlBgAnime", {scene, code, b, c});
    }
    int WaitBgAnime(int32_t scene, int32_t skippable) override { return Record("WaitBgAnime", {scene, skippable}); }
    int SyncBgAnime(int32_t scene) override { return Record("SyncBgAnime", {scene}); }
    int LayerParts(const char* table, int32_t priority, int32_t scene, int32_t n, int32_t p4, int32_t p5,
                   int32_t p6) override {
        return Record("LayerParts", {table, priority, scene, n, p4, p5, p6});
    }
    int SetSpriteTone(int32_t index, int32_t tone, int32_t mirror1, int32_t mirror2, int32_t scene,
                      int32_t group) override {
        return Record("SetSpriteTone", {index, tone, mirror1, mirror2, scene, group});
    }
    int SetSpriteFilter(int32_t index, int32_t level, int32_t scene, int32_t group) override {
        return Record("SetSpriteFilter", {index, level, scene, group});
    }
    int MoveSprite(int32_t index, int32_t x, int32_t y, int32_t scene, int32_t group) override {
        return Record("MoveSprite", {index, x, y, scene, group});
    }
    int BringSpriteToFront(int32_t index, int32_t scene, int32_t group, int32_t direct) override {
        return Record("BringSpriteToFront", {index, scene, group, direct});
    }
    int SendSpriteToBack(int32_t index, int32_t scene, int32_t group, int32_t direct) override {
        return Record("SendSpriteToBack", {index, scene, group, direct});
    }
    int SpCfade(int32_t index, const char* name, int32_t place, int32_t time, int32_t toFront, int32_t scene,
                int32_t group) override {
        return Record("SpCfade", {index, name, place, time, toFront, scene, group});
    }
    int SpPanime(int32_t index, const char* path, int32_t p2, int32_t scene, int32_t group, int32_t loop) override {
        return Record("SpPanime", {index, path, p2, scene, group, loop});
    }
    int ApplySpPanime(int32_t index, const char* path, int32_t scene, int32_t group) override {
        return Record("ApplySpPanime", {index, path, scene, group});
    }
    int SpChange(int32_t index, const char* name, const char* path, int32_t c3, int32_t c4, int32_t toFront,
                 int32_t sizeMode, int32_t scene, int32_t group) override {
        return Record("SpChange", {index, name, path, c3, c4, toFront, sizeMode, scene, group});
    }
    int SpPartsFromTable(int32_t index, int32_t number, int32_t scene, int32_t group, int32_t keep) override {
        return Record("SpPartsFromTable", {index, number, scene, group, keep});
    }
    int StopSpriteEffect(int32_t index, int32_t scene, int32_t group, int32_t atOnce) override {
        return Record("StopSpriteEffect", {index, scene, group, atOnce});
    }
    int WaitSpriteEffect(int32_t index, int32_t skippable, int32_t scene, int32_t group) override {
        return Record("WaitSpriteEffect", {index, skippable, scene, group});
    }
    int CopySceneToBack() override { return Record("CopySceneToBack", {}); }
    int FinishTransition() override { return Record("FinishTransition", {}); }
    int WaitTransition(int32_t skippable) override { return Record("WaitTransition", {skippable}); }
    int Rule(int32_t number, int32_t time, int32_t softEdge) override {
        return Record("Rule", {number, time, softEdge});
    }
    int Trans(int32_t t0, int32_t time, int32_t preExchange) override {
        return Record("Trans", {t0, time, preExchange});
    }
    int IndexedTransition(int32_t index, int32_t time, int32_t i1, int32_t i2, int32_t i3) override {
        return Record("IndexedTransition", {index, time, i1, i2, i3});
    }
    int Scroll(int32_t time, int32_t s1, int32_t s2, int32_t s3) override {
        return Record("Scroll", {time, s1, s2, s3});
    }
    int Ripple(int32_t time, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6) override {
        return Record("Ripple", {time, r1, r2, r3, r4, r5, r6});
    }
    int ScreenQuake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t duration, int32_t endFactor,
                    int32_t fillBorders, int32_t typeFlag, int32_t boost) override {
        return Record("ScreenQuake",
                      {swing, amplitudeX, amplitudeY, duration, endFactor, fillBorders, typeFlag, boost});
    }
    // Differs from ScreenQuake in more than the scene: the fourth value is n and the tail holds
    // workImage, shakeCurrent and shakeNext, so expected lines cannot be copied from one to the
    // other.
    int Quake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t n, int32_t endFactor, int32_t workImage,
              int32_t shakeCurrent, int32_t shakeNext, int32_t scene, int32_t boost) override {
        return Record("Quake",
                      {swing, amplitudeX, amplitudeY, n, endFactor, workImage, shakeCurrent, shakeNext, scene, boost});
    }
    int KillBgSecondEffect(int32_t scene) override { return Record("KillBgSecondEffect", {scene}); }
    int WaitBgSecondEffect(int32_t scene, int32_t skippable) override {
        return Record("WaitBgSecondEffect", {scene, skippable});
    }
    int FlashToColour(int32_t time, int32_t colour) override { return Record("FlashToColour", {time, colour}); }
    int ChangeBgThroughColour(const char* name, int32_t time, int32_t colour) override {
        return Record("ChangeBgThroughColour", {name, time, colour});
    }
    int WaitBgmEnd(int32_t skippable) override { return Record("WaitBgmEnd", {skippable}); }
    // The number directly follows the name here. In FadeInSe the time stands between them, and
    // FadeOutSe also logs its time before the number.
    int PlaySe(const char* name, int32_t number, int32_t streamed, int32_t loop) override {
        return Record("PlaySe", {name, number, streamed, loop});
    }
    int StopSe(int32_t number) override { return Record("StopSe", {number}); }
    int StopChannel(int32_t channel) override { return Record("StopChannel", {channel}); }
    int StopAllSe() override { return Record("StopAllSe", {}); }
    int PreloadImage(const char* name) override { return Record("PreloadImage", {name}); }
    int WaitSeEnd(int32_t number, int32_t skippable, int32_t optionSkip) override {
        return Record("WaitSeEnd", {number, skippable, optionSkip});
    }
    int FadeInSe(const char* name, int32_t time, int32_t number, int32_t streamed) override {
        return Record("FadeInSe", {name, time, number, streamed});
    }
    int FadeOutSe(int32_t time, int32_t number) override { return Record("FadeOutSe", {time, number}); }
    int WaitSeFade(int32_t number, int32_t skippable, int32_t stopOnSkip, int32_t optionSkip) override {
        return Record("WaitSeFade", {number, skippable, stopOnSkip, optionSkip});
    }
    int WaitBgmFade(int32_t skippable) override { return Record("WaitBgmFade", {skippable}); }
    int PlayVoiceCommand(const char* name, int32_t loop) override { return Record("PlayVoiceCommand", {name, loop}); }
    int WindowPanime(const char* path, int32_t p1, int32_t window) override {
        return Record("WindowPanime", {path, p1, window});
    }
    int ApplyWindowPanime(const char* path, int32_t window) override {
        return Record("ApplyWindowPanime", {path, window});
    }
    int KillWindowMotion(int32_t window) override { return Record("KillWindowMotion", {window}); }
    int WaitWindowMotion(int32_t window, int32_t skippable) override {
        return Record("WaitWindowMotion", {window, skippable});
    }
    int StopSkip() override { return Record("StopSkip", {}); }
    int SetButtonState(int32_t button, int32_t state) override { return Record("SetButtonState", {button, state}); }
    int FlushText() override { return Record("FlushText", {}); }
    int NextLine() override { return Record("NextLine", {}); }
    // Although it reads like a query, this goes through Record: it leaves a line in calls, and its
    // value comes from the queue, so it is 0 unless the test has called Answer("GetTextSpeed",
    // ...).
    int GetTextSpeed() override { return Record("GetTextSpeed", {}); }
    int CompleteReveal(int32_t window) override { return Record("CompleteReveal", {window}); }
    int AdvancePageMark() override { return Record("AdvancePageMark", {}); }
    int WaitClickable(int32_t ms, int32_t clickable) override { return Record("WaitClickable", {ms, clickable}); }
    int WaitPlain(int32_t ms) override { return Record("WaitPlain", {ms}); }
    int SetCurrentWindowFlag(int32_t window, int32_t on) override {
        return Record("SetCurrentWindowFlag", {window, on});
    }
    int OpenHistoryPage() override { return Record("OpenHistoryPage", {}); }
    // Logs the flag before the window, the reverse of SetCurrentWindowFlag:
    // `SetWindowVisible(1,0)` means visible 1 for window 0. SetWindowsVisible is a separate
    // operation with its own queue.
    int SetWindowVisible(int32_t visible, int32_t window) override {
        return Record("SetWindowVisible", {visible, window});
    }
    int SetWindowLayout(int32_t mode, int32_t x, int32_t y, int32_t frameChoice, int32_t opacity,
                        int32_t window) override {
        return Record("SetWindowLayout", {mode, x, y, frameChoice, opacity, window});
    }
    int SetWindowAnchor(int32_t x, int32_t y, int32_t left) override { return Record("SetWindowAnchor", {x, y, left}); }
    int MarkRubyStart() override { return Record("MarkRubyStart", {}); }
    int DrawRuby(const char* text) override { return Record("DrawRuby", {text}); }
    int ClearWindow(int32_t window) override { return Record("ClearWindow", {window}); }
    int FadeWindows(int32_t show, int32_t duration, int32_t skippable) override {
        return Record("FadeWindows", {show, duration, skippable});
    }
    int SetWindowsVisible(int32_t visible, int32_t withBar) override {
        return Record("SetWindowsVisible", {visible, withBar});
    }
    // Returns a slot view rather than an int, so it cannot use Record and builds its line by hand
    // in the same format, for example `GetSpriteSlot(2,1,0)`. The same sprite value comes back
    // whatever index, scene and group are asked for, and results queued under this name are not
    // read.
    std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t index, int32_t scene, int32_t group) override {
        calls.push_back("GetSpriteSlot(" + std::to_string(index) + "," + std::to_string(scene) + "," +
                        std::to_string(group) + ")");
        return sprite;
    }
    // The range test comes first so that the array is not read outside its three entries: slots -1
    // and 3 both give false. The 3 must stay equal to the array's size.
    bool IsScreenEffectInUse(int32_t slot) override { return slot >= 0 && slot < 3 && screenEffectInUse[slot]; }
    int32_t RememberedBgmNumber() override { return rememberedBgm; }
    std::pair<int32_t, int32_t> LayoutAnchor() override { return layoutAnchor; }
    bool IsVerticalWindow() override { return vertical; }
    std::vector<std::string> InstalledFaces() override { return faces; }
    // The mask keeps the index within the two entries: 0 and 2 read entry 0, 1 and 3 read entry 1.
    // FontBold and FontHeight fold the number the same way.
    std::string FontFace(int font) override { return fontFace[font & 1]; }
    bool FontBold(int font) override { return fontBold[font & 1]; }
    int32_t FontHeight(int font) override { return fontHeight[font & 1]; }
    int32_t HistoryCapacity() override { return historyCapacity; }

    // Results an operation gives, in order.
    void Answer(const std::string& operation, std::initializer_list<int> values) {
        // Appends to what is already queued, so repeated calls for one operation add up. The
        // operation must be spelled exactly as the method passes it to Record; under another name
        // the values stay unread and the method returns 0.
        for (int v : values) results[operation].push_back(v);
    }

    // Holds the lines in call order across all logged operations, so a test can check how
    // different operations follow one another. Nothing here clears it.
    std::vector<std::string> calls;
    // Keyed by operation name, the front of each queue being the next result. A drained queue
    // keeps its key, so to check that the answers were used up, look at the queues' sizes and not
    // at whether the map is empty.
    std::map<std::string, std::deque<int>> results;
    // Empty until the test sets it, and GetSpriteSlot then returns no value.
    std::optional<TgsSpriteSlotView> sprite;
    bool screenEffectInUse[3] = {};
    // PlayBgmNumber and StopBgm leave this alone; a test changes it directly when the remembered
    // number should differ.
    int32_t rememberedBgm = 0;
    std::pair<int32_t, int32_t> layoutAnchor{0, 0};
    bool vertical = false;
    std::vector<std::string> faces;
    std::string fontFace[2];
    bool fontBold[2] = {};
    // Starting heights for fonts 0 and 1. Code that reads a height without the test having set one
    // sees 24 or 13, not 0.
    int32_t fontHeight[2] = {24, 13};
    // Independent of ResizeHistory, which only logs the requested capacity.
    int32_t historyCapacity = 0;

private:
    // One line per call; the answer queued for the operation (0 when none are left).
    int Record(const char* operation, std::initializer_list<TgsOpValue> args) {
        // Builds the whole line before anything is stored. With the operation "AddChoice" and the
        // arguments "Yes" and 0, it grows from `AddChoice(` to `AddChoice("Yes"` and ends as
        // `AddChoice("Yes",0)`.
        std::string line = operation;
        line += '(';
        bool first = true;
        for (const TgsOpValue& v : args) {
            // The comma goes before every item except the first, so one argument gives `(3)` and
            // none gives `()`, with no trailing comma to remove.
            if (!first) line += ',';
            first = false;
            // The kind is checked before the pointer, which keeps a number 0 and a null text
            // apart: the first is logged as `0`, the second as `null`.
            if (!v.isText) {
                line += std::to_string(v.value);
            } else if (v.text) {
                // The characters go in unchanged between the quotes, with no escaping, so an
                // expected line must contain exactly the same text. An empty text gives `""`.
                line += '"';
                line += v.text;
                line += '"';
            } else {
                // Reached for a null text, which must not be appended to a std::string. Without
                // quotes it also stays distinct from a real text that reads "null".
                line += "null";
            }
        }
        line += ')';
        // Logged before the answer is looked up, so a call with nothing queued is recorded as
        // well.
        calls.push_back(line);
        // find is used instead of the index operator so that an operation without answers does not
        // add an empty queue to results.
        auto it = results.find(operation);
        if (it == results.end() || it->second.empty()) return 0;
        // The value is copied out first because pop_front destroys the element. Each result
        // therefore serves one call: a queue of 5, 7 returns 5, then 7, then 0 from the check
        // above.
        const int r = it->second.front();
        it->second.pop_front();
        return r;
    }
};

}  // namespace pmk::testsupport
