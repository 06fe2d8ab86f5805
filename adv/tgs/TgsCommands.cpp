// The command table, opcodes 12-129: each handler converts its record's
// arguments (defaults for the absent ones) and calls frame operations.
#include <array>
#include <cstring>

#include "adv/tgs/TgsFrame.h"
#include "framework/core/Saturate.h"

namespace pmk {

namespace {

using A = const TgsArgs&;

// Tells a Shift-JIS lead byte: 0x83 starts a two-byte character, while 0xB1, between the two
// ranges, is a single-byte katakana. CutOnCharacter and FindInstalledFace step through text with
// it so that a pair stays together.
bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// -1 when the operation reports the game is ending, else 0.
int EndingOnly(int r) { return r < 0 ? -1 : 0; }

// A chained wait: skipped (ending the awaited thing at once) while a chain
// runs and the command may be skipped; otherwise it waits and starts a chain
// when the wait was cut short.
template <class AtOnce, class Wait>
int Chained(TgsFrame& f, bool skippable, AtOnce atOnce, Wait wait) {
    // A wait that was cut short sets waitChain to 1, and skippable waits that follow directly are
    // then finished at once. The increment is more than a count: the interpreter clears the chain
    // after a table command that left waitChain as it was, so raising it keeps the chain alive.
    if (skippable && f.waitChain != 0) {
        atOnce();
        ++f.waitChain;
        return 0;
    }
    const int r = wait();
    // A negative result ends the run. Result 1, the wait being cut short, starts a chain; other
    // results set the chain back to 0 and the scenario goes on.
    if (r < 0) return -1;
    f.waitChain = r == 1 ? 1 : 0;
    return 0;
}

// Commands that act at their place in the text: queued by the interpreter,
// run when the message window reaches them.
bool Queue(TgsFrame& f, A a, int* result) {
    // During a dispatch the page is being laid out and the handler must do its real work, so
    // nothing is queued. Outside one the record goes into the page's text and true tells the
    // handler to return *result at once. A handler that uses this therefore runs twice for a
    // record: first to queue, later to act.
    if (f.InDispatch()) return false;
    // Only a full page refuses it: the command goes with the rest of the page.
    if (f.QueueCommand(f.CurrentOpcode(), a.All()) != 0) f.LeaveOutOfPage();
    *result = 0;
    return true;
}

// Stands in the table for numbers without a handler of their own, such as 15, so that a lookup
// there still finds something to call.
int Nop(TgsFrame&, A) { return 0; }

int MessageStart(TgsFrame& f, A a) {
    // The number is stored before the message is shown, because the page end and the choice list
    // read it later to mark the message as read. A negative number means that there is no message
    // to mark.
    f.messageNumber = a.Int(0);
    f.messageRead = f.IsMessageRead(static_cast<uint32_t>(a.Int(0)));
    // An unread message stops skipping when the setting asks for it and puts button 5 in state 0.
    // skipButtonEnabled remembers this, so the next message that passes puts the button back once,
    // and later ones leave it alone.
    if (!f.messageRead && f.StopsSkipAtUnread()) {
        f.Ops().StopSkip();
        f.Ops().SetButtonState(5, 0);
        f.skipButtonEnabled = false;
    } else if (!f.skipButtonEnabled) {
        f.Ops().SetButtonState(5, 1);
        f.skipButtonEnabled = true;
    }
    return 0;
}

int Choices(TgsFrame& f, A a) {
    // choiceFlush is on while the page before the choices is flushed and waited for. Each way out
    // of this part must turn it off again, the early return included.
    f.choiceFlush = true;
    // A resumed run leaves out the flush and goes straight to the wait, whose mode 0 makes one
    // pass without waiting. A result other than 0 (the game is ending, or a pending action) is
    // returned before the choice list is set up.
    if (f.resumed || f.Ops().FlushText() == 0) {
        const int r = f.Ops().WaitForClick(0, 1);
        if (r != 0) {
            f.choiceFlush = false;
            return r;
        }
    } else if (f.messageNumber >= 0) {
        f.MarkMessageRead(static_cast<uint32_t>(f.messageNumber));
    }
    f.choiceFlush = false;
    f.Ops().SetupChoiceList(a.Int(9), f.parameters[0]);
    // Texts 1 to 8 are the choices, and the first absent one ends the list: with 1, 2 and 4 given,
    // the count is 2 and text 4 is left out.
    int count = 0;
    while (count < 8 && a.Given(static_cast<size_t>(count) + 1)) ++count;
    f.choiceCount = count;
    f.Ops().BeginChoices(count);
    for (int j = 0; j < count; ++j) {
        // There are five marks for up to eight choices, so j is tested before the array is read,
        // and the choices at 5 to 7 go in unmarked.
        const bool marked = j < 5 && f.choiceMarks[j] != 0;
        f.Ops().AddChoice(a.Text(static_cast<size_t>(j) + 1), marked ? 1 : 0);
    }
    f.Ops().EndChoices();
    // The marks set by earlier MarkChoice commands hold for one list. Without this, the next list
    // would show them again.
    std::memset(f.choiceMarks, 0, sizeof f.choiceMarks);
    return 0;
}

int LineBreak(TgsFrame& f, A a) {
    int r = 0;
    if (Queue(f, a, &r)) return r;
    // While history pages render, the line break goes to the history's window (the
    // windows route it there), so a page's lines stay apart in the history as well.
    f.Ops().NextLine();
    return 0;
}

int PageEnd(TgsFrame& f, A) {
    int pageEnd = 0;
    if (f.resumed) {
        // After a resume the text is not flushed again; the stored pageWaiting says whether the
        // wait counts as a page end. Otherwise that is so when the flush returned 0.
        pageEnd = f.pageWaiting ? 1 : 0;
    } else {
        // At text speed 0 with a history page open, what is still being revealed is completed
        // before the new text is flushed.
        if (f.historyPageOpen && f.Ops().GetTextSpeed() == 0) f.Ops().CompleteReveal(-2);
        pageEnd = f.Ops().FlushText() == 0 ? 1 : 0;
    }
    const int r = f.Ops().WaitForClick(2, pageEnd);
    // The page mark moves on after a wait that ended normally. When the run ends here for a load
    // or for the title, the mark stays where it was.
    if (r != 0) return r;
    f.Ops().AdvancePageMark();
    return 0;
}

int ChoiceWait(TgsFrame& f, A) {
    // Outside a resumed run there is nothing to wait for while text is still unflushed or when
    // Choices set up an empty list. choiceCount comes from the last Choices command.
    if (!f.resumed && (!f.TextBuffer().empty() || f.choiceCount == 0)) return 0;
    f.choiceFlush = true;
    const int r = f.Ops().WaitForChoice();
    // Cleared before the result is looked at, so a pending action or the end of the game doesn't
    // leave the flag on.
    f.choiceFlush = false;
    if (r != 0) return r;
    f.Ops().AdvancePageMark();
    return 0;
}

int SaveTitle(TgsFrame& f, A a) {
    f.saveTitle = CutOnCharacter(a.Text(0), TgsFrame::kSaveTitleBytes);
    return 0;
}

int MarkChoice(TgsFrame& f, A a) {
    // Stores the mark for the next Choices command, which reads and then clears it. Numbers
    // outside 0 to 4 are ignored and touch no memory.
    if (a.Int(0) >= 0 && a.Int(0) <= 4) f.choiceMarks[a.Int(0)] = 1;
    return 0;
}

int ClickableWait(TgsFrame& f, A a) {
    // There is nothing to bring to an end here, so in a running chain the wait is just passed
    // over.
    return Chained(f, true, [] {}, [&] { return f.Ops().WaitClickable(a.Int(0), 1); });
}

int PlainWait(TgsFrame& f, A a) {
    // Skipping is stopped first so that it can't shorten this wait. The wait also stays out of
    // Chained: a chain does not pass over it, and since waitChain is left as it was, the
    // interpreter ends the chain after it.
    f.Ops().StopSkip();
    return f.Ops().WaitPlain(a.Int(0)) < 0 ? -1 : 0;
}

int SelectWindow(TgsFrame& f, A a) {
    const int32_t w = a.Int(0);
    // Checked before the current window's flag is cleared, so a number outside 0 to 4 leaves the
    // selection as it was.
    if (w < 0 || w > 4) return 0;
    f.Ops().SetCurrentWindowFlag(f.windowIndex, 0);
    // Waiting text belongs to the window that is current now, so it is flushed before windowIndex
    // changes; afterwards it would go to the new window. A new history page is opened when the
    // window really changes.
    if (!f.TextBuffer().empty()) {
        f.messageRead = false;
        if (w != f.windowIndex) f.Ops().OpenHistoryPage();
        f.Ops().FlushText();
        f.Ops().SetWindowVisible(1, -1);
    }
    f.windowIndex = w;
    f.Ops().CompleteReveal(w);
    f.Ops().SetCurrentWindowFlag(w, 1);
    return 0;
}

int WindowLayout(TgsFrame& f, A a) {
    f.Ops().SetWindowLayout(a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5));
    return 0;
}

int AnchorWindow(TgsFrame& f, A a) {
    int32_t x = 0, y = 0;
    // A negative sprite number places the window relative to the layout anchor; otherwise it is
    // relative to a sprite, and a missing slot or a sprite without an image leaves the anchor
    // unchanged.
    if (a.Int(0) < 0) {
        const auto anchor = f.Ops().LayoutAnchor();
        // The sum is made in 64 bits because the script chooses the offset: 2147483647 plus 10
        // would overflow a 32-bit integer before it could be saturated.
        x = SaturateToInt32(int64_t{a.Int(1)} + anchor.first);
        y = SaturateToInt32(int64_t{a.Int(2)} + anchor.second);
    } else {
        const auto slot = f.Ops().GetSpriteSlot(a.Int(0), 0, a.Int(3));
        if (!slot || !slot->hasImage) return 0;
        // The offset counts from the sprite's position less its origin: offset 20, position 500
        // and origin 100 give 420. With a parts anchor of 30, 130 more is added in x, giving 550;
        // y gets the anchor's value without the extra 100.
        int64_t wideX = int64_t{a.Int(1)} + slot->x - slot->originX;
        int64_t wideY = int64_t{a.Int(2)} + slot->y - slot->originY;
        if (slot->partsAnchor) {
            wideX += int64_t{slot->partsAnchor->first} + 100;
            wideY += slot->partsAnchor->second;
        }
        x = SaturateToInt32(wideX);
        y = SaturateToInt32(wideY);
    }
    f.Ops().SetWindowAnchor(x, y, -2);
    return 0;
}

int SpeakerVoice(TgsFrame& f, A a) {
    // Both texts are replaced together, and an absent one becomes empty, so neither the speaker
    // nor the voice of an earlier command stays behind.
    f.speaker = CutOnCharacter(a.Text(0), TgsFrame::kSpeakerBytes);
    f.voice = CutOnCharacter(a.Text(1), TgsFrame::kVoiceBytes);
    return 0;
}

int RubyStart(TgsFrame& f, A a) {
    int r = 0;
    if (Queue(f, a, &r)) return r;
    f.Ops().MarkRubyStart();
    return 0;
}

int RubyText(TgsFrame& f, A a) {
    int r = 0;
    if (Queue(f, a, &r)) return r;
    f.Ops().DrawRuby(a.Text(0));
    return 0;
}

int FontChange(TgsFrame& f, A a) {
    int r = 0;
    if (Queue(f, a, &r)) return r;
    // 1 stands for a changed size or colour. The branch that also changes the face raises it to 2.
    f.fontRefresh = 1;
    const bool sized = a.Given(0);
    // An absent size gives 0, which is not used since sized is false. A given size below 1 means
    // 24: 0 becomes 24, and 30 stays 30.
    const int32_t size = !sized ? 0 : (a.Int(0) < 1 ? 24 : a.Int(0));
    if (a.Given(1)) f.Ops().SetTextColour(a.Int(1) == -1 ? 0xFFFFFF : a.Int(1));
    // A given -1 asks for the default colour. For the edge that depends on the target: 0 in the
    // message window, 0x224BB3 while history pages render.
    if (a.Given(2)) f.Ops().SetEdgeColour(a.Int(2) == -1 ? (f.historyRendering ? 0x224BB3 : 0) : a.Int(2));
    const char* list = a.Text(3);
    // The face is left alone while history pages render, but a given size still takes effect there
    // through the last branch. The name "user" stands for the player's own message font.
    if (a.Given(3) && !f.historyRendering) {
        f.fontRefresh = 2;
        if (list && std::strcmp(list, "user") == 0) list = f.messageFontName.c_str();
        std::string face;
        FindInstalledFace(&face, list, f.Ops().IsVerticalWindow(), f.Ops().InstalledFaces());
        if (sized) {
            f.Ops().SetTextFont(size, f.textFontBold, face.c_str());
        } else {
            f.Ops().SetTextFace(face.c_str());
        }
        f.Ops().SetNameFace(face.c_str());
    } else if (sized) {
        f.Ops().SetTextHeight(size);
    }
    return 0;
}

int WindowMotionPageEnd(TgsFrame& f, A a) {
    bool flushed = false;
    if (!f.resumed) {
        // With argument 3 set, the command also ends the page: the text is flushed here and waited
        // for below. Without it the message is marked as read and the scenario goes on while the
        // window moves.
        if (a.Int(3) != 0) {
            if (f.historyPageOpen && f.Ops().GetTextSpeed() == 0) f.Ops().CompleteReveal(-2);
            flushed = f.Ops().FlushText() == 0;
        } else if (f.messageNumber >= 0) {
            f.MarkMessageRead(static_cast<uint32_t>(f.messageNumber));
        }
    }
    // Started after the flush and before the wait, so that the motion plays while the player
    // reads. A resumed run starts it again and then waits, even though it flushed nothing.
    f.Ops().WindowPanime(a.Text(0), a.Int(1, 500), a.Int(2));
    if (f.resumed || flushed) {
        const int r = f.Ops().WaitForClick(2, 1);
        if (r != 0) return r;
        f.Ops().AdvancePageMark();
    }
    return 0;
}

// A sprite shown with an optional place: a negative place keeps the
// sprite's position, or puts a new one at place 0.
int ShowSprite(TgsFrame& f, int32_t index, const char* name, int32_t place, int32_t scene, int32_t group, int32_t toFront) {
    // The slot is looked up before the image is set, while its character still tells whether the
    // sprite is new. For place -1, a sprite in use keeps -1 and isn't placed below, and a new one
    // gets 0.
    if (place < 0) {
        const auto slot = f.Ops().GetSpriteSlot(index, scene, group);
        if (!slot) return 1;
        if (slot->character == -1) place = 0;
    }
    const int r = f.Ops().SetSpriteImage(index, name, scene, group, toFront);
    if (r <= 0 && place >= 0 && name) f.Ops().PlaceSprite(index, place, 0, scene, group);
    return 0;
}

// Kind is the opcode. The background, tone and cleared sprites are prepared on scene 1, and the
// transition comes last because it brings in what was prepared.
int SceneChange(TgsFrame& f, A a, int kind) {
    if (kind == 102 || kind == 103) {
        f.Ops().SetBgColour(kind == 102 ? 0 : 0xFFFFFF, 1);
        f.Ops().ClearSprites(1, -1);
        f.Ops().Cross(a.Int(0));
        return 0;
    }
    // If the image can't be set, the command ends here, before the sprites are cleared or a
    // transition starts.
    if (f.Ops().SetBgImage(a.Text(0), 1) != 0) return 0;
    // Kind 104 has one transition argument, so its tone starts at argument 2. Kinds 105 and 106
    // have three, so theirs starts at 4.
    if (kind == 104) {
        f.Ops().SetBgTone(a.Int(2), a.Int(3), a.Int(4), a.Int(5), 1);
        f.Ops().ClearSprites(1, -1);
        f.Ops().Cross(a.Int(1));
    } else {
        f.Ops().SetBgTone(a.Int(4), a.Int(5), a.Int(6), a.Int(7), 1);
        f.Ops().ClearSprites(1, -1);
        kind == 105 ? f.Ops().Rule(a.Int(1), a.Int(2), a.Int(3)) : f.Ops().Trans(a.Int(1), a.Int(2), a.Int(3));
    }
    return 0;
}

// Maps the script's number to a channel: a negative one names the channel directly, so -3 gives 3,
// and the others start at 8, so 0 gives 8 and 2 gives 10.
int32_t SoundChannel(int32_t a0) { return a0 < 0 ? -a0 : a0 + 8; }

// Wraps a body in a lambda without captures, which converts to the plain function pointer the
// table holds. Commas in the body must stand inside parentheses, or the preprocessor splits it
// into several arguments.
#define H(body) [](TgsFrame & f, A a) -> int { (void)f; (void)a; body }
// For operations whose result doesn't matter to the run: it is dropped and 0 returned, so the
// scenario goes on whatever the operation reports.
#define CALL(name, ...)               \
    H(f.Ops().name(__VA_ARGS__);      \
      return 0;)

std::array<TgsFrame::Handler, TgsFrame::kCommandCount> BuildTable() {
    std::array<TgsFrame::Handler, TgsFrame::kCommandCount> t{};
    // Filled first, so that a number not assigned below still has a handler. The index is the
    // opcode, and moving an entry changes what existing scenarios do.
    t.fill(&Nop);
    t[12] = &MessageStart;
    t[13] = &Choices;
    t[14] = &LineBreak;
    t[16] = &PageEnd;
    t[17] = &ChoiceWait;
    t[18] = &SaveTitle;
    t[19] = &MarkChoice;
    t[20] = &ClickableWait;
    t[21] = &PlainWait;
    t[22] = &SelectWindow;
    t[23] = &WindowLayout;
    t[24] = &AnchorWindow;
    t[25] = &SpeakerVoice;
    t[26] = &RubyStart;
    t[27] = &RubyText;
    t[28] = &FontChange;
    t[29] = CALL(SetWindowVisible, a.Flag(0), a.Int(1));
    t[30] = CALL(ClearWindow, a.Int(0));
    t[31] = &WindowMotionPageEnd;
    t[32] = CALL(ApplyWindowPanime, a.Text(0), a.Int(1));
    t[33] = H(return Chained(
        f, a.Int(1) != 0, [&] { f.Ops().KillWindowMotion(a.Int(0)); },
        [&] { return f.Ops().WaitWindowMotion(a.Int(0), a.Flag(1)); }););
    t[34] = CALL(KillWindowMotion, a.Int(0));

    t[35] = CALL(SetBgImage, a.Text(0), a.Int(1));
    t[36] = CALL(SetBgColour, a.Int(0), a.Int(1));
    t[37] = CALL(SetBgColourValue, a.Int(0), a.Int(1));
    t[38] = CALL(SetBgTone, a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4));
    t[39] = CALL(SetBgFilter, a.Int(0), a.Int(1));
    t[40] = CALL(SetBgOffset, a.Int(0), a.Int(1), a.Int(2));
    t[41] = CALL(FreezeBg, 1, a.Int(0), a.Flag(1));
    t[42] = CALL(FreezeBg, 0, a.Int(0), 0);
    t[43] = CALL(SetBgViewRect, a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4));
    t[44] = CALL(ApplyBgZoom, a.Int(1, 512), a.Int(2, 288), a.Text(0), a.Int(3));
    t[45] = CALL(ApplyBgRot, a.Int(0), a.Text(1), a.Int(2), a.Int(3), a.Int(4));
    t[46] = CALL(BgZoom, a.Int(5), a.Int(1, 512), a.Int(2, 288), a.Text(0), a.Text(4), a.Int(3, 1000));
    t[47] = CALL(BgRot, a.Int(6), a.Int(0), a.Text(1), a.Int(2), a.Int(3), a.Text(5), a.Int(4, 1000));
    t[48] = CALL(BgPanime, a.Int(5), a.Text(0), a.Int(1, 1000), a.Int(2), a.Flag(3), a.Flag(4), a.Int(6));
    t[49] = CALL(ApplyBgPanime, a.Text(0), a.Int(1));
    // The start and end zoom and angle are texts, as the effect reads them.
    t[50] = CALL(BgBlur, a.Int(10), a.Int(0, 512), a.Int(1, 288), a.Text(2), a.Text(3), a.Text(4), a.Text(5),
                 a.Int(6, 1000), a.Int(7), a.Word(8), 0, 0, 0, 0, a.Int(9), 0, 1, 0, 1);
    t[51] = CALL(BgBlurPath, a.Int(6), a.Text(0), a.Flag(1), a.Int(2, 1000), a.Int(3), a.Word(4), 0, 0, 0, 0, a.Int(5),
                 0, 1, 0, 1);
    t[52] = CALL(BgBlur, a.Int(13), a.Int(0, 512), a.Int(1, 288), a.Text(2), a.Text(3), a.Text(4), a.Text(5),
                 a.Int(6, 1000), a.Int(7), a.Word(8), 0, a.Flag(9), a.Flag(10), 1, a.Int(11), a.Int(12), 0, a.Flag(14),
                 a.Flag(15));
    // The same call as 52 with one word in front, passed where 52 passes 0. The arguments after it
    // move up by one, so the first coordinate is argument 1 instead of 0. 55 stands to 54 in the
    // same way.
    t[53] = CALL(BgBlur, a.Int(14), a.Int(1, 512), a.Int(2, 288), a.Text(3), a.Text(4), a.Text(5), a.Text(6),
                 a.Int(7, 1000), a.Int(8), a.Word(9), a.Word(0), a.Flag(10), a.Flag(11), 1, a.Int(12), a.Int(13), 0,
                 a.Flag(15), a.Flag(16));
    t[54] = CALL(BgBlurPath, a.Int(9), a.Text(0), a.Flag(1), a.Int(2, 1000), a.Int(3), a.Word(4), 0, a.Flag(5),
                 a.Flag(6), 1, a.Int(7), a.Int(8), 0, a.Flag(10), a.Flag(11));
    t[55] = CALL(BgBlurPath, a.Int(10), a.Text(1), a.Flag(2), a.Int(3, 1000), a.Int(4), a.Word(5), a.Word(0), a.Flag(6),
                 a.Flag(7), 1, a.Int(8), a.Int(9), 0, a.Flag(11), a.Flag(12));
    t[56] = CALL(ApplyBgBlurText, a.Int(4), a.Int(0, 512), a.Int(1, 288), a.Text(2), a.Text(3));
    // There are two slots: 0 selects the first and other values the second, so a script can't name
    // a slot outside them. 58 maps its argument alike.
    t[57] = H(const int32_t slot = a.Int(0) == 0 ? 0 : 1; return Chained(
        f, a.Int(1) != 0, [&] { f.Ops().KillEffectSlot(slot); },
        [&] { return f.Ops().WaitEffectSlot(slot, a.Flag(1)); }););
    t[58] = CALL(KillEffectSlot, a.Int(0) == 0 ? 0 : 1);
    t[59] = CALL(Noise, a.Int(0), a.Int(1), a.Flag(2), a.Flag(3));
    t[60] = CALL(BgRaster, a.Int(4), a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(5), a.Int(6), a.Int(7),
                 a.Flag(8));
    t[61] = CALL(BgLoop, a.Int(3), a.Int(0), a.Int(1), a.Int(2));
    t[62] = CALL(LayerParts, a.Text(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Flag(5), a.Flag(6));
    t[63] = CALL(BgCross, a.Int(0, 2000), a.Int(1), a.Int(2), a.Int(3));
    t[64] = CALL(ParticleEffect, a.Int(0), a.Int(1), a.Int(2), a.Flag(3), a.Text(4), a.Flag(5), a.Flag(6));
    t[65] = CALL(CommandScreenEffect, a.Int(0), a.Flag(1), a.Flag(2));
    t[66] = CALL(StopScreenEffect, a.Int(0), a.Int(1));
    t[67] = H(return Chained(
        f, a.Int(1) != 0, [&] { f.Ops().StopScreenEffect(a.Int(0), 1); },
        [&] {
            const int32_t slot = a.Int(0);
            if (slot < 0 || slot > 2) return 0;
            // An effect that reports itself in use is stopped at once instead of being waited for.
            // The 0 returned here, as for a slot outside 0 to 2, starts no chain.
            if (f.Ops().IsScreenEffectInUse(slot)) {
                f.Ops().StopScreenEffect(slot, 1);
                return 0;
            }
            return f.Ops().WaitScreenEffect(slot, a.Flag(1));
        }););
    t[68] = CALL(BgAnime, a.Text(0), a.Int(1), 0, a.Int(2));
    t[69] = CALL(BgAnime, static_cast<const char*>(nullptr), 0, 0, a.Int(0));
    t[70] = CALL(ControlBgAnime, a.Int(0), 1, 0, 0);
    t[71] = H(return EndingOnly(f.Ops().SyncBgAnime(a.Int(0))););
    t[72] = CALL(ControlBgAnime, a.Int(0), 5, 0, 0);
    t[73] = H(return Chained(
        f, a.Int(1) != 0, [&] { f.Ops().ControlBgAnime(a.Int(0), 4, 0, 0); },
        [&] { return f.Ops().WaitBgAnime(a.Int(0), a.Flag(1)); }););
    t[74] = H(f.tintSwitch = a.Flag(0) != 0; return 0;);
    // Arguments 4 and 5 change places on the way: the group is argument 5 and toFront is argument
    // 4. A missing slot doesn't end the run, since the result is dropped.
    t[75] = H(ShowSprite(f, a.Int(0), a.Text(1), a.Int(2), a.Flag(3), a.Int(5), a.Flag(4)); return 0;);
    t[76] = CALL(SetSpriteTone, a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5));
    t[77] = CALL(SetSpriteFilter, a.Int(0), a.Int(1), a.Int(2), a.Int(3));
    t[78] = CALL(PlaceSprite, a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4));
    t[79] = CALL(MoveSprite, a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4));
    t[80] = CALL(BringSpriteToFront, a.Int(0), a.Int(1), a.Int(2), 1);
    t[81] = CALL(SendSpriteToBack, a.Int(0), a.Int(1), a.Int(2), 1);
    t[82] = CALL(ClearSprites, a.Int(0), a.Int(1));
    t[83] = CALL(SpCfade, a.Int(0), a.Text(1), a.Int(2), a.Int(3, 300), a.Flag(4), a.Int(5), a.Int(6));
    t[84] = CALL(SpPanime, a.Int(0), a.Text(1), a.Int(2, 500), a.Int(3), a.Int(4), a.Flag(5));
    t[85] = CALL(ApplySpPanime, a.Int(0), a.Text(1), a.Int(2), a.Int(3));
    t[86] = CALL(SpChange, a.Int(0), a.Text(1), a.Text(2), a.Int(3), a.Int(4, 500), a.Flag(5), a.Int(6), a.Int(7),
                 a.Int(8));
    t[87] = CALL(SpPartsFromTable, a.Int(0), a.Int(1), a.Int(3), a.Int(4), a.Flag(2));
    t[88] = H(return Chained(
        f, a.Int(3) != 0, [&] { f.Ops().StopSpriteEffect(a.Int(0), a.Int(1), a.Int(2), 1); },
        [&] { return f.Ops().WaitSpriteEffect(a.Int(0), a.Flag(3), a.Int(1), a.Int(2)); }););
    t[89] = CALL(StopSpriteEffect, a.Int(0), a.Int(1), a.Int(2), a.Int(3));
    t[90] = CALL(PreloadImage, a.Text(0));
    // Changing the mirroring also sets ruleNumber to -1, so a number remembered under the old
    // mirroring doesn't outlive it. 92 does the same for the other direction.
    t[91] = H(f.ruleMirrorH = a.Flag(0) != 0; f.ruleNumber = -1; return 0;);
    t[92] = H(f.ruleMirrorV = a.Flag(0) != 0; f.ruleNumber = -1; return 0;);
    t[93] = CALL(CopySceneToBack);
    t[94] = H(return Chained(
        f, a.Int(0) != 0, [&] { f.Ops().FinishTransition(); },
        [&] { return f.Ops().WaitTransition(a.Flag(0)); }););
    t[95] = CALL(FinishTransition);
    t[96] = CALL(Cross, a.Int(0));
    t[97] = CALL(Rule, a.Int(0), a.Int(1), a.Int(2));
    t[98] = CALL(Trans, a.Int(0), a.Int(1), a.Int(2));
    t[99] = CALL(IndexedTransition, a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4));
    t[100] = CALL(Scroll, a.Int(0), a.Int(1), a.Int(2), a.Int(3));
    t[101] = CALL(Ripple, a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5), a.Int(6));
    t[102] = H(return SceneChange(f, a, 102););
    t[103] = H(return SceneChange(f, a, 103););
    t[104] = H(return SceneChange(f, a, 104););
    t[105] = H(return SceneChange(f, a, 105););
    t[106] = H(return SceneChange(f, a, 106););
    // The scene is copied to the back first, the sprite is changed there, and the cross then shows
    // it; copying later would overwrite the change. A negative place follows the same rule as in
    // ShowSprite.
    t[107] = H(
        f.Ops().CopySceneToBack(); int32_t place = a.Int(2); if (place < 0) {
            const auto slot = f.Ops().GetSpriteSlot(a.Int(0), 1, a.Int(5));
            if (!slot) return 0;
            if (slot->character == -1) place = 0;
        } if (f.Ops().SetSpriteImage(a.Int(0), a.Text(1), 1, a.Int(5), a.Flag(4)) <= 0 &&
              place >= 0 && a.Text(1)) f.Ops().PlaceSprite(a.Int(0), place, 0, 1, a.Int(5));
        f.Ops().Cross(a.Int(3, 300)); return 0;);
    t[108] = H(f.Ops().CopySceneToBack(); f.Ops().ClearSprites(1, a.Int(3));
               if (a.Int(1) < 0) f.Ops().Cross(a.Int(0, 300));
               else f.Ops().Rule(a.Int(1), a.Int(0, 300), a.Int(2));
               return 0;);
    t[109] = CALL(ScreenQuake, 0, a.Int(0), a.Int(1), a.Int(2), a.Word(3), a.Flag(4), a.Flag(5), 0);
    // Takes the value that 109 fixes at 0 from argument 2, so the arguments after that move up by
    // one. 112 stands to 111 in the same way.
    t[110] = CALL(ScreenQuake, a.Int(2), a.Int(0), a.Int(1), a.Int(3), a.Word(4), a.Flag(5), a.Flag(6), 0);
    t[111] = CALL(Quake, 0, a.Int(0), a.Int(1), a.Int(2), a.Word(3), a.Int(4), a.Flag(5), a.Flag(6), a.Int(7), 0);
    t[112] =
        CALL(Quake, a.Int(2), a.Int(0), a.Int(1), a.Int(3), a.Word(4), a.Int(5), a.Flag(6), a.Flag(7), a.Int(8), 0);
    t[113] = H(return Chained(
        f, a.Int(1) != 0, [&] { f.Ops().KillBgSecondEffect(a.Flag(0)); },
        [&] { return f.Ops().WaitBgSecondEffect(a.Flag(0), a.Flag(1)); }););
    t[114] = CALL(KillBgSecondEffect, a.Flag(0));
    // A negative result ends the run. Positive ones are turned into 0, because the interpreter
    // would otherwise take them for a reason to stop.
    t[115] = H(return EndingOnly(f.Ops().FlashToColour(a.Int(0), a.Int(1))););
    t[116] = H(return EndingOnly(f.Ops().ChangeBgThroughColour(a.Text(0), a.Int(1), a.Int(2))););
    t[117] = H(return EndingOnly(f.Ops().FadeWindows(a.Flag(0), a.Int(1, 300), a.Flag(2))););
    t[118] = CALL(SetWindowsVisible, a.Flag(0), 1);
    t[119] = H(f.bgmNumber = a.Int(0); f.Ops().PlayBgmNumber(a.Int(0), a.Int(1), a.Flag(2)); return 0;);
    t[120] = H(return Chained(
        f, a.Int(0) != 0,
        [&] {
            // In a running chain the music is stopped if the remembered number is 0. With another
            // number remembered, the wait is passed over and the music goes on.
            if (f.Ops().RememberedBgmNumber() == 0) f.Ops().StopBgm();
        },
        [&] { return f.Ops().WaitBgmFade(a.Flag(0)); }););
    t[121] = H(return Chained(
        f, a.Int(0) != 0,
        [&] {
            // Passing over the wait for the music's end has to leave the state as if it had ended,
            // so the number is cleared along with the playback.
            f.bgmNumber = 0;
            f.Ops().PlayBgmNumber(0, 0, 1);
        },
        [&] { return f.Ops().WaitBgmEnd(a.Flag(0)); }););
    t[122] = CALL(PlaySe, a.Text(0), a.Int(1), a.Flag(2), a.Flag(3));
    t[123] = CALL(FadeInSe, a.Text(0), a.Int(1), a.Int(2), a.Flag(3));
    t[124] = CALL(FadeOutSe, a.Int(0), a.Int(1));
    t[125] = CALL(StopSe, a.Int(0));
    t[126] = CALL(StopAllSe);
    t[127] = H(return Chained(
        f, a.Int(3) != 0,
        [&] {
            // In a chain the channel is stopped when argument 1 is set; otherwise the sound plays
            // on and just the wait is left out.
            if (a.Int(1) != 0) f.Ops().StopChannel(SoundChannel(a.Int(0)));
        },
        [&] { return f.Ops().WaitSeFade(a.Int(0), a.Int(3), a.Flag(1), a.Flag(2)); }););
    t[128] = H(return Chained(
        f, a.Int(2) != 0, [&] { f.Ops().StopChannel(SoundChannel(a.Int(0))); },
        [&] { return f.Ops().WaitSeEnd(a.Int(0), a.Flag(2), a.Flag(1)); }););
    // The page's voice is ended before the new one starts; in the other order, ending it would act
    // on the voice just begun.
    t[129] = H(f.Ops().EndPageVoice(1); f.Ops().PlayVoiceCommand(a.Text(0), a.Flag(1)); return 0;);
    return t;
}

#undef CALL
#undef H

}  // namespace

// Cuts to at most max bytes without splitting a two-byte character: three such characters with max
// 5 give 4 bytes. A null text gives an empty string, and a lead byte at the very end counts as one
// byte, so the scan doesn't pass the terminator.
std::string CutOnCharacter(const char* text, size_t max) {
    if (!text) return {};
    const size_t n = std::strlen(text);
    size_t i = 0;
    while (i < n) {
        const size_t step = (IsLead(static_cast<uint8_t>(text[i])) && i + 1 < n) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return std::string(text, i);
}

// Takes the first name in a comma-separated list that is installed. The result is 1 for a null
// list and 2 for a name over 32 bytes, which ends the search even if a later name would fit. 0 is
// also returned when nothing matched; *out is then empty, so a caller must look at it.
int FindInstalledFace(std::string* out, const char* list, bool vertical, const std::vector<std::string>& installed) {
    out->clear();
    if (!list) return 1;
    const size_t n = std::strlen(list);
    size_t i = 0;
    // The bound lets i equal n, for the empty name after a closing comma. For "A,B" the name B
    // ends at 3, the step over the comma makes i 4, and the loop stops.
    while (i <= n) {
        std::string name;
        while (i < n && list[i] != ',') {
            const size_t step = (IsLead(static_cast<uint8_t>(list[i])) && i + 1 < n) ? 2 : 1;
            name.append(list + i, step);
            i += step;
        }
        if (name.size() > 32) return 2;
        ++i;  // the comma
        while (i < n && list[i] == ' ') ++i;
        // Compared without a leading '@', which marks a vertical face. The mark is put back
        // according to the window, so "@X" in the list gives "X" for a horizontal one.
        const std::string bare = (!name.empty() && name[0] == '@') ? name.substr(1) : name;
        for (const std::string& face : installed) {
            if (!bare.empty() && face == bare) {
                *out = vertical ? "@" + bare : bare;
                return 0;
            }
        }
        if (i > n) break;
    }
    return 0;
}

void RegisterTgsCommands(TgsFrame& frame) {
    // Built once and shared by the frames. RegisterCommand appends, so this must run on a frame
    // with no commands yet; then a handler's position is its opcode.
    static const std::array<TgsFrame::Handler, TgsFrame::kCommandCount> table = BuildTable();
    for (TgsFrame::Handler h : table) frame.RegisterCommand(h);
}

}  // namespace pmk
