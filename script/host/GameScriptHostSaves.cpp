// The game's saves: the state of a game (variables, history, the remembered
// choice point and the frame's part) in and out of slot files.
#include <cstring>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "graphics/ImageSurface.h"
#include "platform/files/AtomicFile.h"
#include "resources/ImageBase.h"
#include "resources/TransitionObject.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/SaveNatives.h"
#include "script/natives/ScriptHandleTable.h"

namespace pmk {

namespace {

constexpr size_t kSaveHistory = 30;
constexpr size_t kSaveTextAsComment = 180;
constexpr size_t kThumbnailWithoutWindows = 183;

uint8_t* SettingsBlock() { return gAppNativeServices ? gAppNativeServices->SettingsBlock() : nullptr; }

uint8_t Setting(size_t offset, uint8_t fallback) {
    const uint8_t* block = SettingsBlock();
    return block ? block[offset] : fallback;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

int GameScriptHost::RenderCanvasThumbnail(SaveSlotHeader* header, bool withoutWindows) {
    auto* canvas = dynamic_cast<Canvas*>(ScriptHandles().Resolve<ImageBase>(saveThumbnailSource));
    // While a scene change runs, the thumbnail shows the scene it leads to.
    if (canvas && canvas->IsTransitioning() && canvas->GetTransition()->GetKind() < kTransitionSingle) {
        canvas = canvas->GetNextScene();
    }
    Layer* layer = canvas ? canvas->GetLayer() : nullptr;
    ImageSurface* target = layer ? layer->GetTarget() : nullptr;
    if (!target || target->GetWidth() <= 0 || target->GetHeight() <= 0) return 1;
    if (saveThumbnailName != 0 && Arena().StringLength(saveThumbnailName, 260) > 0 &&
        LoadPreparedThumbnail(reinterpret_cast<const char*>(Arena().Ptr(saveThumbnailName)), header)) {
        return 0;
    }
    ImageSurface work;
    if (work.Create(target->GetWidth(), target->GetHeight(), 32, 0) != 0) return 3;
    if (layer->RenderTo(&work, 2, -1, !withoutWindows) != 0) return 3;
    ScaleIntoThumbnail(work, header);
    return 0;
}

SaveSlots GameScriptHost::Slots() { return SaveSlots(SaveFolder(), SettingsBlock()); }

int GameScriptHost::BuildSaveState(std::vector<uint8_t>* out, bool withHistory) {
    if (!out) return 1;
    const bool history = withHistory && Setting(kSaveHistory, 1) != 0;
    std::vector<uint8_t> state;
    if (SaveVariables(&state, 0, false) != 0) return 1;
    state.push_back(history ? 1 : 0);
    if (history) {
        printer_->Save(state);
        const uint32_t length = remembered_ ? static_cast<uint32_t>(remembered_->size()) : 0;
        PutU32(state, length);
        if (length) state.insert(state.end(), remembered_->begin(), remembered_->end());
    }
    if (frame_ && frame_->SaveFrameState(&state, history) != 0) return 3;
    *out = std::move(state);
    return 0;
}

int GameScriptHost::RestoreSaveState(std::span<const uint8_t> state) {
    if (!state.data()) return 1;
    const bool keep = Setting(kSaveHistory, 1) != 0;
    // Loading applies the parts as they are read, so what a later part's
    // failure must undo is kept first.
    std::vector<uint8_t> variables, backlog;
    SaveVariables(&variables, 0, false);
    printer_->Save(backlog);
    auto undo = [&]() {
        ByteReader v(variables.data(), variables.size());
        LoadVariables(v);
        ByteReader b(backlog.data(), backlog.size());
        printer_->Load(&b, true);
    };

    ByteReader in(state.data(), state.size());
    if (LoadVariables(in) != 0) {
        undo();
        return 2;
    }
    const uint8_t history = in.U8();
    std::unique_ptr<std::vector<uint8_t>> remembered;
    bool ok = in.Ok() && history <= 1;
    if (ok && history == 1) {
        ok = printer_->Load(&in, keep) == 0;
        const uint32_t length = ok ? in.U32() : 0;
        const uint8_t* bytes = ok ? in.Span(length) : nullptr;
        ok = ok && bytes != nullptr;
        if (ok && length) remembered = std::make_unique<std::vector<uint8_t>>(bytes, bytes + length);
    }
    if (ok && frame_) ok = frame_->LoadFrameState(in, keep) == 0;
    if (!ok) {
        undo();
        return 3;
    }
    printer_->Clear();
    remembered_ = std::move(remembered);
    // The saved run's scenario came back from its file: a failed load before it no longer ends the game.
    if (frame_ && frame_->CurrentScript() && services_) services_->ScenarioLoaded();
    return 0;
}

int GameScriptHost::WriteSaveFile(int kind, int slot) {
    if (slot < 0 && kind != 10 && kind != 11) return -1;
    SaveSlots slots = Slots();
    SaveSlotHeader header;
    std::string excerpt;
    if (frame_) {
        if (frame_->RenderSaveThumbnail(&header, Setting(kThumbnailWithoutWindows, 1) != 0) != 0) return 1;
        header.title = frame_->SaveTitle();
        if (Setting(kSaveTextAsComment, 0) != 0) frame_->BuildTextExcerpt(&excerpt);
    } else {
        // The thumbnail of a save without a frame comes from the canvas native 41 named.
        const int r = RenderCanvasThumbnail(&header, Setting(kThumbnailWithoutWindows, 1) != 0);
        if (r != 0) return r;
        if (saveTitle != 0 && Arena().StringLength(saveTitle, 41) >= 0) {
            header.title = reinterpret_cast<const char*>(Arena().Ptr(saveTitle));
        }
        if (Setting(kSaveTextAsComment, 0) != 0) excerpt = BuildPrinterExcerpt();
    }
    if (header.title.size() > SaveSlotHeader::kMaxTitle) header.title.resize(SaveSlotHeader::kMaxTitle);
    header.excerpt = CutSaveExcerpt(excerpt.c_str());

    std::vector<uint8_t> state;
    if (BuildSaveState(&state, true) != 0) return 6;
    const bool automatic = slot < 0;
    if (automatic) header.sequence = slots.NextSequence(kind);
    slot = slots.SlotFor(kind, slot);
    const std::vector<uint8_t> file = BuildSaveFile(header, state);
    // The old slot file stays whole until the new one is complete.
    if (!platform::WriteFileAtomically(slots.Path(kind, slot).c_str(), file.data(), file.size())) return 5;
    // Only a save whole on disk moves the counter, so "the newest automatic save" is always one
    // that was written; the settings go to disk at once, not at the next save or the exit.
    if (slots.CommitWritten(kind, slot, automatic) && gAppNativeServices) gAppNativeServices->WriteSettingsBlock();
    return 0;
}

int GameScriptHost::LoadSaveFile(int kind, int slot) {
    std::string path;
    if (kind < 0) {
        path = GlobalMessageString();
        if (path.empty() || !SaveFileExists(path)) return -1;
    } else if (Slots().MakeSaveFileName(&path, kind, slot) != 0) {
        return -1;
    }
    return ReadSaveFile(path);
}

int GameScriptHost::ReadSaveFile(const std::string& path) {
    std::vector<uint8_t> file;
    const int read = ReadWholeSaveFile(path, &file);
    if (read != 0) return read == 2 ? 3 : 1;
    std::vector<uint8_t> state;
    const int parsed = ParseSaveFile(file, nullptr, &state);
    if (parsed != 0) return parsed;
    return RestoreSaveState(state) == 0 ? 0 : 4;
}

int GameScriptHost::RememberState() {
    std::vector<uint8_t> state;
    const int r = BuildSaveState(&state, false);
    if (r != 0) return r;
    remembered_ = std::make_unique<std::vector<uint8_t>>(std::move(state));
    return 0;
}

int GameScriptHost::RestoreRememberedState() {
    if (!remembered_) return -1;
    const std::unique_ptr<std::vector<uint8_t>> state = std::move(remembered_);
    return RestoreSaveState(*state);
}

std::string GameScriptHost::BuildPrinterExcerpt() {
    std::string out;
    if (const char* caption = printer_->Caption(); caption && *caption) {
        // The speaker is the caption's first part.
        const char* end = std::strchr(caption, '\\');
        out = "\x81\x79" + std::string(caption, end ? static_cast<size_t>(end - caption) : std::strlen(caption)) +
              "\x81\x7a\r\n";
    }
    char text[512];
    if (printer_->MeasureText(text, sizeof text, true) > 0) out += text;
    return out;
}

}  // namespace pmk
