// The game frame's part of a saved game: gathered from the scene, the
// windows and the history, and put back only once all of it has been read.
#include <algorithm>
#include <iterator>

#include "adv/tgs/FrameState.h"
#include "adv/tgs/GameTgsFrame.h"
#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "graphics/ImageSurface.h"
#include "platform/text/ShiftJis.h"
#include "resources/TransitionObject.h"

namespace pmk {

namespace {

constexpr int kFirstLoopChannel = 8;

// Groups in their saved order: base 10000, 20000, 30000.
constexpr int kSavedGroups[] = {1, 0, 2};

}  // namespace

int GameTgsFrame::BuildTextExcerpt(std::string* out) {
    const MessageTextWindow& w = windows_.Window(windowIndex >= 0 && windowIndex < 5 ? windowIndex : 0);
    if (!w.HasText()) return 1;
    std::string text;
    if (!w.Speaker().empty()) text = "\x81\x79" + w.Speaker() + "\x81\x7a\n";
    const std::span<const uint8_t> blob = w.Text();
    size_t i = 0;
    while (i < blob.size()) {
        if (blob[i] == 0) {
            // A queued command is skipped by its length, never past the page; other NULs end the page.
            if (i + 6 > blob.size() || blob[i + 1] != '[') break;
            uint32_t length = 0;
            for (size_t k = 0; k < 4; ++k) length |= static_cast<uint32_t>(blob[i + 2 + k]) << (8 * k);
            if (length < 4 || length > blob.size() - i - 2) break;
            i += 2 + length;
            continue;
        }
        if (blob[i] == 0x81 && i + 1 < blob.size() && blob[i + 1] == 0x40) {
            i += 2;
            continue;
        }
        const size_t n = platform::IsDBCSLeadByte(blob[i]) && i + 1 < blob.size() ? 2 : 1;
        text.append(reinterpret_cast<const char*>(blob.data() + i), n);
        i += n;
    }
    if (text.empty()) return 2;
    if (out) *out = std::move(text);
    return 0;
}

int GameTgsFrame::RenderSaveThumbnail(SaveSlotHeader* header, bool withoutWindows) {
    if (LoadPreparedThumbnail(scene_->Bg(0).name, header)) return 0;
    // While a scene change runs, the thumbnail shows the scene it leads to.
    Canvas* canvas = scene_->SceneCanvas(0);
    if (canvas && canvas->IsTransitioning() && canvas->GetTransition()->GetKind() < kTransitionSingle) {
        canvas = canvas->GetNextScene();
    }
    Layer* layer = canvas ? canvas->GetLayer() : nullptr;
    ImageSurface* target = layer ? layer->GetTarget() : nullptr;
    if (!target || target->GetWidth() <= 0 || target->GetHeight() <= 0) return 1;
    ImageSurface work;
    if (work.Create(target->GetWidth(), target->GetHeight(), 32, 0) != 0) return 1;
    if (layer->RenderTo(&work, 2, -1, !withoutWindows) != 0) return 1;
    ScaleIntoThumbnail(work, header);
    return 0;
}

FrameStateParts GameTgsFrame::GatherFrameState(bool history) {
    FrameStateParts p;
    TgsScene& scene = *scene_;
    FrameRunBlock& r = p.run;
    r.messageNumber = messageNumber;
    r.ruleMirrorH = scene.ruleMirror1 ? 1 : 0;
    r.ruleMirrorV = scene.ruleMirror2 ? 1 : 0;
    r.tintSwitch = scene.tintSwitch ? 1 : 0;
    r.quake = scene.QuakeRecord();
    r.windowIndex = windowIndex;
    r.bgmNumber = scene.bgmNumber;
    r.bgmOnce = scene.bgmLoops ? 0 : 1;
    r.seRotor = scene.SeRotor();
    for (int i = 0; i < 5; ++i) r.choiceMarks[i] = choiceMarks[i];
    r.choicePending = windows_.choicePending ? 1 : 0;
    r.pageWaiting = pageWaiting ? 1 : 0;
    r.voicedWindow = windows_.VoicedWindow();
    for (int i = 0; i < 3; ++i) r.effects[static_cast<size_t>(i)] = scene.ScreenRecord(i);

    p.bg[0] = scene.Bg(0);
    p.bg[1] = scene.Bg(1);
    SpriteSlotSaved* groups[] = {p.group10000.data(), p.group20000.data(), p.group30000.data()};
    for (int g = 0; g < 3; ++g) {
        for (int s = 0; s < 2; ++s) {
            int count = 0;
            SpriteSlotRecord** half = scene.GetSpriteGroup(kSavedGroups[g], s, &count, nullptr);
            for (int i = 0; i < count; ++i) groups[g][s * count + i] = *half[i];
        }
    }
    for (int i = 0; i < FrameStateParts::kWindows; ++i) p.windows[static_cast<size_t>(i)] = windows_.Slot(i);

    if (history && history_.Count() > 0) {
        p.hasHistory = true;
        history_.Save(&p.history, history_.FirstSequence(), history_.LastSequence());
    }
    for (int c = 0; c < FrameStateParts::kSoundLoops; ++c) {
        const int channel = kFirstLoopChannel + c;
        if (scene.LoopMarker(channel) != 0 && !scene.SoundRecordName(channel).empty()) {
            p.sounds[static_cast<size_t>(c)] = {scene.SoundRecordName(channel), scene.SoundStreamed(channel)};
        }
    }
    p.title = saveTitle;
    p.choice = choiceList_.Pending();
    for (int i = 0; i < FrameStateParts::kWindows; ++i) {
        const MessageTextWindow& w = windows_.Window(i);
        if (!w.HasText()) continue;
        FrameWindowText& t = p.texts[static_cast<size_t>(i)];
        std::span<const uint8_t> blob = w.Text();
        // Stored without the blob's two closing NULs.
        while (!blob.empty() && blob.back() == 0 && blob.size() + 2 > w.Text().size()) blob = blob.first(blob.size() - 1);
        t.blob.assign(blob.begin(), blob.end());
        t.speaker = w.Speaker();
        t.voice = w.Voice();
    }
    return p;
}

uint32_t GameTgsFrame::GetFrameStateSize(bool history) {
    return GetStateSize() + FrameStatePartsSize(GatherFrameState(history));
}

int GameTgsFrame::SaveFrameState(std::vector<uint8_t>* out, bool history) {
    std::vector<uint8_t> bytes;
    if (SaveState(&bytes) != 0) return 2;
    WriteFrameStateParts(GatherFrameState(history), &bytes);
    out->insert(out->end(), bytes.begin(), bytes.end());
    return 0;
}

int GameTgsFrame::LoadFrameState(ByteReader& in, bool keepHistory) {
    // The machine's state applies as it loads: keep what undoes it.
    std::vector<uint8_t> machine;
    const bool hadMachine = SaveState(&machine) == 0;
    auto undo = [&]() {
        if (!hadMachine) return;
        ByteReader back(machine.data(), machine.size());
        LoadState(&back);
    };
    if (LoadState(&in) != 0) return 1;
    FrameStateParts p;
    const int parsed = ParseFrameStateParts(in, &p);
    if (parsed != 0) {
        undo();
        return parsed;
    }
    uint32_t position = 0;
    if (p.run.messageNumber >= 0) {
        const int32_t entry = GetTableEntry(CurrentScript(), p.run.messageNumber);
        // An entry past the stream is refused here, where it is used, not when the script loads.
        if (entry < 0 || !CurrentScript() || static_cast<uint32_t>(entry) > CurrentScript()->CodeSize()) {
            undo();
            return 3;
        }
        position = CurrentScript()->CodeStart() + static_cast<uint32_t>(entry);
    } else if (CurrentScript()) {
        position = CurrentScript()->CodeStart();
    }
    ApplyFrameState(p, keepHistory);
    if (position) SetPosition(position);
    return 0;
}

void GameTgsFrame::ApplyFrameState(const FrameStateParts& p, bool keepHistory) {
    TgsScene& scene = *scene_;
    const FrameRunBlock& r = p.run;
    messageNumber = r.messageNumber;
    // The frame's switches are the ones every routed operation hands to the scene.
    ruleMirrorH = scene.ruleMirror1 = r.ruleMirrorH != 0;
    ruleMirrorV = scene.ruleMirror2 = r.ruleMirrorV != 0;
    tintSwitch = scene.tintSwitch = r.tintSwitch != 0;
    scene.SetQuakeRecord(r.quake);
    windowIndex = r.windowIndex;
    scene.bgmNumber = r.bgmNumber;
    scene.bgmLoops = r.bgmOnce == 0;
    scene.SetSeRotor(r.seRotor);
    for (int i = 0; i < 5; ++i) choiceMarks[i] = r.choiceMarks[i];
    windows_.choicePending = r.choicePending != 0;
    pageWaiting = r.pageWaiting != 0;
    for (int i = 0; i < 3; ++i) scene.ScreenRecord(i) = r.effects[static_cast<size_t>(i)];

    static_cast<BgSlotSaved&>(scene.Bg(0)) = p.bg[0];
    static_cast<BgSlotSaved&>(scene.Bg(1)) = p.bg[1];
    const SpriteSlotSaved* groups[] = {p.group10000.data(), p.group20000.data(), p.group30000.data()};
    for (int g = 0; g < 3; ++g) {
        for (int s = 0; s < 2; ++s) {
            int count = 0;
            SpriteSlotRecord** half = scene.GetSpriteGroup(kSavedGroups[g], s, &count, nullptr);
            for (int i = 0; i < count; ++i) static_cast<SpriteSlotSaved&>(*half[i]) = groups[g][s * count + i];
        }
    }
    for (int i = 0; i < FrameStateParts::kWindows; ++i) windows_.Slot(i) = p.windows[static_cast<size_t>(i)];

    if (p.hasHistory) {
        ByteReader h(p.history.data(), p.history.size());
        history_.Restore(h, keepHistory);
    } else {
        history_.Clear();
    }
    choiceList_.HistoryReplaced();
    for (int c = 0; c < FrameStateParts::kSoundLoops; ++c) {
        const FrameSoundLoop& s = p.sounds[static_cast<size_t>(c)];
        scene.SetSoundLoop(kFirstLoopChannel + c, s.name, s.loop);
    }
    saveTitle = p.title;
    // The pending choice and the windows' texts wait for the scene's rebuild.
    loadedTail_ = std::make_unique<FrameStateParts>(p);
}

}  // namespace pmk

namespace pmk {

int GameTgsFrame::RebuildScene() {
    const std::unique_ptr<FrameStateParts> loaded = std::move(loadedTail_);
    if (!loaded) return 0;
    TgsScene& scene = *scene_;
    // Anything that moves on its own is shown at once rather than faded in.
    bool fade = windows_.Settings().option0_0 == 0;
    RebuildSprites(&fade);
    RebuildBackgrounds(&fade);
    // The records were freed as the backgrounds were set up: the saved ones start again.
    for (int slot = 0; slot < TgsScene::kScreenSlots; ++slot) {
        if (RestartScreenEffect(slot, loaded->run.effects[static_cast<size_t>(slot)])) fade = false;
    }
    for (int c = 0; c < FrameStateParts::kSoundLoops; ++c) {
        const FrameSoundLoop& loop = loaded->sounds[static_cast<size_t>(c)];
        if (!loop.name.empty()) scene.PlaySe(loop.name.c_str(), c, loop.loop != 0, true);
    }
    // Going back to the last choice is possible again.
    if (Host().HasRememberedState()) windows_.SetButtonState(2, 1);
    const ScreenQuakeRecord quake = loaded->run.quake;
    if (quake.active == 1 &&
        scene.ScreenQuake(quake.q0, quake.q1, quake.q2, 0, 0, quake.q5, quake.typeFlag != 0, false) == 0) {
        fade = false;
    }
    // A choice the save was waiting on is up again, its pick going to the history's list.
    if (loaded->choice) choiceList_.Rebuild(*loaded->choice);
    RebuildWindows(*loaded);
    // A save without music stops what plays now.
    router.PlayBgmNumber(scene.bgmNumber, fade ? 1000 : 0, scene.bgmLoops ? 1 : 0);
    if (windows_.Settings().option0_9 == 0) windows_.SetSystemBarVisible(true);
    if (!fade) return 0;
    // The load's notice waits for the picture: it goes on once the fade is over.
    if (dialog_) dialog_->PauseNotice();
    const int faded = scene.FadeInScreen(kLoadFadeMs);
    if (dialog_) dialog_->ResumeNotice();
    return faded == -1 ? -1 : 0;
}

void GameTgsFrame::RebuildSprites(bool* fade) {
    TgsScene& scene = *scene_;
    // Tones are applied as stored, not tinted again.
    const bool tint = scene.tintSwitch;
    scene.tintSwitch = false;
    for (int group : {0, 1, 2}) {
        for (int s = 0; s < 2; ++s) {
            int count = 0;
            SpriteSlotRecord** half = scene.GetSpriteGroup(group, s, &count, nullptr);
            for (int i = 0; i < count; ++i) {
                SpriteSlotRecord& r = *half[i];
                if (r.character == -1) continue;
                // Tone and mirrors toggle: cleared first so they apply once. Loading
                // and toning end the slot's effect, which forgets what was pending.
                const uint8_t tone = r.tone, mirror1 = r.mirror1, mirror2 = r.mirror2, filter = r.filterLevel;
                const int32_t pending = r.pendingKind, argument = r.pendingArgument;
                r.tone = r.mirror1 = r.mirror2 = r.filterLevel = 0;
                scene.LoadSpriteImage(group, i, s, false);
                if (!r.sprite) continue;
                if (tone || mirror1 || mirror2) scene.SetSpriteTone(i, tone, mirror1 != 0, mirror2 != 0, s, group);
                if (filter) scene.SetSpriteFilter(i, filter, s, group);
                r.sprite->SetAlpha(r.alpha);
                if (r.zoom != 0.0F) {
                    r.sprite->SetPivot(5, r.pivotX, r.pivotY);
                    r.sprite->SetRotation(r.angle, r.zoom);
                }
                if (pending == 1) {
                    // The path text stays in the record, which outlives the effect.
                    scene.SpPanime(i, r.pendingText, argument, s, group, true);
                    *fade = false;
                } else if (pending == 2) {
                    scene.SpPartsFromTable(i, argument, s, group, true);
                    *fade = false;
                }
            }
        }
    }
    scene.tintSwitch = tint;
}

void GameTgsFrame::RebuildBackgrounds(bool* fade) {
    TgsScene& scene = *scene_;
    for (int s = 0; s < 2; ++s) {
        BgSlotRecord& bg = scene.Bg(s);
        // Setting the picture up resets the look and the view: taken first.
        const BgSlotSaved saved = bg;
        bg.tone = bg.mirror1 = bg.mirror2 = bg.letterbox = bg.filterLevel = 0;
        const bool anime = saved.animeName[0] != 0;
        if (anime) scene.BgAnime(saved.animeName, saved.animeSection, saved.animeRecord, s);
        if (saved.name[0] != 0) {
            scene.LoadBgImage(s);
        } else if (!anime || saved.animeMode != 1) {
            scene.SetBgColour(saved.colour, s);
            if (s == 0 && (saved.colour & 0xFFFFFF) == 0 && !HasSprite(0)) *fade = false;
        }
        if (anime && saved.animeMode == 1) {
            // Playing empties the background; the saved offsets stay.
            scene.ControlBgAnime(s, 1, 0, 0);
            bg.offsetX = saved.offsetX;
            bg.offsetY = saved.offsetY;
            if (s == 0) *fade = false;
        }
        if (saved.filterLevel) scene.SetBgFilter(saved.filterLevel, s);
        if (saved.tone || saved.mirror1 || saved.mirror2 || saved.letterbox) {
            scene.SetBgTone(saved.tone, saved.mirror1 != 0, saved.mirror2 != 0, saved.letterbox != 0, s);
        }
        // Frozen before the view comes back: the view then moves the frozen
        // picture, sprites and all, as it did when it was set after the freeze.
        if (saved.frozen) scene.FreezeBg(true, s, false);
        RestoreBgView(s, saved);
    }
}

void GameTgsFrame::RestoreBgView(int s, const BgSlotSaved& saved) {
    TgsScene& scene = *scene_;
    BgSlotRecord& bg = scene.Bg(s);
    Layer* layer = scene.SceneLayer(s);
    bg.offsetX = saved.offsetX;
    bg.offsetY = saved.offsetY;
    bg.zoom = saved.zoom;
    bg.angle = saved.angle;
    std::copy(std::begin(saved.view), std::end(saved.view), std::begin(bg.view));
    if (!layer) return;
    if (saved.view[0] >= 0) {
        const Rect view{saved.view[0], saved.view[1], saved.view[2], saved.view[3]};
        layer->SetBackgroundStretch(0, 0, TgsScene::kScreenWidth, TgsScene::kScreenHeight, &view);
    } else if (saved.zoom != 0.0F) {
        layer->SetBackgroundRotation(saved.offsetX, saved.offsetY, saved.angle, saved.zoom);
    } else if (layer->SetBackgroundOffset(saved.offsetX, saved.offsetY)) {
        layer->InvalidateAll();
    }
}

bool GameTgsFrame::HasSprite(int s) {
    for (int group : {0, 1, 2}) {
        int count = 0;
        SpriteSlotRecord** half = scene_->GetSpriteGroup(group, s, &count, nullptr);
        for (int i = 0; i < count; ++i) {
            if (half[i]->sprite) return true;
        }
    }
    return false;
}

bool GameTgsFrame::RestartScreenEffect(int slot, const ScreenEffectRecord& r) {
    TgsScene& scene = *scene_;
    const int32_t* a = r.args;
    const char* text = r.text[0] != 0 ? r.text : nullptr;
    int result = 1;
    switch (r.kind) {
    case 1: result = scene.Noise(slot, a[0], a[1], a[2]); break;
    case 2: result = scene.BgPanime(a[0], r.text, a[1], a[2], a[3], 0, slot); break;
    case 3: result = scene.Quake(a[0], a[1], a[2], -slot, 0, a[3], a[4], a[5], 0, 0); break;
    case 4:
    case 5:
    case 6: result = scene.BgRaster(a[0], r.kind - 4, a[1], a[2], a[3], -slot, 0, a[4], a[5]); break;
    case 7: result = scene.BgLoop(a[0], a[1], a[2], -slot); break;
    case 8: result = scene.LayerParts(r.text, a[0], a[3], slot, a[1], a[2], a[4]); break;
    case 9: result = scene.BgCross(a[0], -slot, a[1], a[2]); break;
    case 10:
    case 11:
    case 12:
    case 13: result = scene.ParticleEffect(slot, r.kind - 10, a[0], 1, text, a[1], a[2]); break;
    default: return false;
    }
    // Recorded but not running (effects off): nothing moves.
    return result == 0 && scene.ScreenSlot(slot);
}

void GameTgsFrame::RebuildWindows(const FrameStateParts& loaded) {
    const bool waiting = pageWaiting && !windows_.choicePending;
    const int current = windowIndex >= 0 && windowIndex < MessageWindowFrame::kWindowCount ? windowIndex : 0;
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        WindowSlotRecord& slot = windows_.Slot(i);
        MessageTextWindow& w = windows_.Window(i);
        // New windows show the first frame image.
        slot.drawnFrame = 0;
        w.SetAnchor(slot.anchorMode, slot.anchorX, slot.anchorY, -2, 0, 0, 0);
        windows_.SetWindowLayout(-1, -1, -1, slot.frameChoice >= 0 ? slot.frameChoice : -2, slot.opacity, i);
        const FrameWindowText& t = loaded.texts[static_cast<size_t>(i)];
        if (t.blob.empty()) {
            windows_.SetWindowVisible(false, i);
            continue;
        }
        w.SetText(t.blob.data(), t.blob.size());
        w.SetNameAndVoice(t.speaker.c_str(), t.voice.c_str());
        if (slot.frameChoice == -1) windows_.DrawVoiceFrame(i, t.voice.c_str());
        if (pageWaiting && i == loaded.run.voicedWindow) windows_.RestoreVoicedPage(i);
        // The page is laid out and drawn at once: a loaded text is not revealed again.
        w.SetTextSpeed(0);
        w.AdvanceText(true);
        windows_.CompleteReveal(i);
        if (waiting && i == current) w.ShowWaitCursor(true);
        if (slot.endZoom != 0.0F) {
            w.GetSprite().SetPivot(5, slot.pivotX, slot.pivotY);
            w.GetSprite().SetRotation(slot.endAngle, slot.endZoom);
        }
        windows_.SetWindowVisible(slot.visible != 0, i);
    }
}

}  // namespace pmk
