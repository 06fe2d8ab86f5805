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

class RecordingFrameOps : public TgsFrameOps {
public:
    int Call(TgsOp op, std::initializer_list<TgsOpValue> args) override {
        return Record(kTgsOpNames[static_cast<size_t>(op)], args);
    }
    int SetupChoiceList(int32_t set, int32_t resultAddress) override {
        return Record("SetupChoiceList", {set, resultAddress});
    }
    int BeginChoices(int32_t count) override { return Record("BeginChoices", {count}); }
    int AddChoice(const char* text, int32_t taken) override { return Record("AddChoice", {text, taken}); }
    int EndChoices() override { return Record("EndChoices", {}); }
    int PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) override { return Record("PlayBgmNumber", {track, fadeMs, loop}); }
    int StopBgm() override { return Record("StopBgm", {}); }
    int WaitForClick(int32_t mode, int32_t pageEnd) override { return Record("WaitForClick", {mode, pageEnd}); }
    int WaitForChoice() override { return Record("WaitForChoice", {}); }
    int EndPageVoice(int32_t clicked) override { return Record("EndPageVoice", {clicked}); }
    int ResizeHistory(int32_t capacity) override { return Record("ResizeHistory", {capacity}); }
    int SetChoiceHighlight(int32_t shown) override { return Record("SetChoiceHighlight", {shown}); }
    int SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) override { return Record("SetFontEffect", {font, kind, shadowX, shadowY}); }
    int SetFontGradient(int32_t font, int32_t on) override { return Record("SetFontGradient", {font, on}); }
    int SetFontStyle(int32_t font, int32_t antialias) override { return Record("SetFontStyle", {font, antialias}); }
    int RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) override { return Record("RecreateFont", {font, face, height, bold}); }
    int SetTextColour(int32_t colour) override { return Record("SetTextColour", {colour}); }
    int SetEdgeColour(int32_t colour) override { return Record("SetEdgeColour", {colour}); }
    int SetTextFont(int32_t height, int32_t bold, const char* face) override { return Record("SetTextFont", {height, bold, face}); }
    int SetTextFace(const char* face) override { return Record("SetTextFace", {face}); }
    int SetNameFace(const char* face) override { return Record("SetNameFace", {face}); }
    int SetTextHeight(int32_t height) override { return Record("SetTextHeight", {height}); }
    std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t index, int32_t scene, int32_t group) override {
        calls.push_back("GetSpriteSlot(" + std::to_string(index) + "," + std::to_string(scene) + "," +
                        std::to_string(group) + ")");
        return sprite;
    }
    bool IsScreenEffectInUse(int32_t slot) override { return slot >= 0 && slot < 3 && screenEffectInUse[slot]; }
    int32_t RememberedBgmNumber() override { return rememberedBgm; }
    std::pair<int32_t, int32_t> LayoutAnchor() override { return layoutAnchor; }
    bool IsVerticalWindow() override { return vertical; }
    std::vector<std::string> InstalledFaces() override { return faces; }
    std::string FontFace(int font) override { return fontFace[font & 1]; }
    bool FontBold(int font) override { return fontBold[font & 1]; }
    int32_t FontHeight(int font) override { return fontHeight[font & 1]; }
    int32_t HistoryCapacity() override { return historyCapacity; }

    // Results an operation gives, in order.
    void Answer(const std::string& operation, std::initializer_list<int> values) {
        for (int v : values) results[operation].push_back(v);
    }

    std::vector<std::string> calls;
    std::map<std::string, std::deque<int>> results;
    std::optional<TgsSpriteSlotView> sprite;
    bool screenEffectInUse[3] = {};
    int32_t rememberedBgm = 0;
    std::pair<int32_t, int32_t> layoutAnchor{0, 0};
    bool vertical = false;
    std::vector<std::string> faces;
    std::string fontFace[2];
    bool fontBold[2] = {};
    int32_t fontHeight[2] = {24, 13};
    int32_t historyCapacity = 0;

private:
    // One line per call; the answer queued for the operation (0 when none are left).
    int Record(const char* operation, std::initializer_list<TgsOpValue> args) {
        std::string line = operation;
        line += '(';
        bool first = true;
        for (const TgsOpValue& v : args) {
            if (!first) line += ',';
            first = false;
            if (!v.isText) {
                line += std::to_string(v.value);
            } else if (v.text) {
                line += '"';
                line += v.text;
                line += '"';
            } else {
                line += "null";
            }
        }
        line += ')';
        calls.push_back(line);
        auto it = results.find(operation);
        if (it == results.end() || it->second.empty()) return 0;
        const int r = it->second.front();
        it->second.pop_front();
        return r;
    }
};

}  // namespace pmk::testsupport
