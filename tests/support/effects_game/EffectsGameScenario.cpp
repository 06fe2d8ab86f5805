// EFFECTS: one scenario in sections (shakes, grain and weather, background
// effects, sprite effects, transitions, sound, windows and waits). Every page
// is numbered and says what should be seen or heard while it waits.
#include "tests/support/effects_game/EffectsGameScenario.h"

#include <string>

#include "tests/support/ScenarioAssembler.h"
#include "tests/support/effects_game/EffectsGameLayout.h"
#include "tests/support/other_game/OtherGameScripts.h"
#include "tests/support/other_game/ScenarioOpcodes.h"

namespace pmk::testsupport::effectsgame {

namespace {

using namespace othergame::opcode;

// Spelled as Shift-JIS byte pairs, so the bytes reaching the script do not depend on the encoding
// this source file is saved in.
const std::string kAki = "\x83\x41\x83\x4c";  // アキ
const std::string kOpen = "\x81\x75";         // 「
const std::string kClose = "\x81\x76";        // 」

// Collects the whole scenario in one assembler and keeps the page count beside it. A page's label,
// its message number and its printed number all come from that count, so a page inserted in the
// middle renumbers those after it. Records that belong to no page go in through Do and land
// between the pages.
class Scenario {
public:
    ScenarioAssembler& Code() { return code_; }
    // Arguments are positional: Absent() holds the place of one left out in the middle, while
    // trailing ones can simply be dropped. Fractions are passed as text, as in Str("1.5").
    Scenario& Do(int32_t opcode, const std::vector<ScenarioValue>& args = {}) {
        code_.Record(opcode, args);
        return *this;
    }
    // A numbered page of up to three lines; a speaker's page is quoted, and may carry a voice.
    void Page(const std::string& first, const std::string& second = "", const std::string& third = "",
              const std::string& speaker = "", const std::string& voice = "") {
        // Must run before the number is built, because Begin moves the count on: the first page
        // gets label m0 and message number 0, but prints "#1".
        Begin(speaker, voice);
        const std::string number = "#" + std::to_string(pages_) + " ";
        // A spoken page opens its quote before the number, so the first line reads as bracket, "#n
        // ", text. The closing bracket follows whichever line turns out to be the last.
        code_.Text(speaker.empty() ? number + first : kOpen + number + first);
        // An empty line is skipped together with its line break, so a page without a second or
        // third line gets no blank row.
        for (const std::string* line : {&second, &third}) {
            if (line->empty()) continue;
            code_.Record(kLineBreak);
            code_.Text(*line);
        }
        if (!speaker.empty()) code_.Text(kClose);
        code_.Record(kPageEnd);
    }
    void ChoicePage(const std::string& text, const std::string& a, const std::string& b) {
        // Neither answer has a jump of its own here: both run on into the records that follow. The
        // choice records stand where another page has its page end.
        Begin("", "");
        code_.Text("#" + std::to_string(pages_) + " " + text);
        code_.Record(kChoices, {Absent(), Str(a), Str(b)});
        code_.Record(kChoiceWait);
    }
    // A page that ends by moving the current window along a path instead of a plain page end.
    void MotionPage(const std::string& first, const std::string& second, const std::string& path) {
        // The path text gives a step's time in milliseconds before the step, so "500 u" is half a
        // second up.
        Begin("", "");
        code_.Text("#" + std::to_string(pages_) + " " + first);
        code_.Record(kLineBreak);
        code_.Text(second);
        code_.Record(kWindowMotionPage, {Str(path), Absent(), Int(-1), Int(1)});
    }
    // Call it after the last page has been added, since the page count is handed over together
    // with the code.
    std::vector<uint8_t> Tob() { return othergame::PagedTob(code_, pages_); }
    int Pages() const { return pages_; }

private:
    // Starts a page: label, optional speaker, then the message start. The label comes after the Do
    // records that set up the page's effect, so entering the script at a label runs the speaker
    // and voice again but not that set-up.
    void Begin(const std::string& speaker, const std::string& voice) {
        code_.Label("m" + std::to_string(pages_));
        // A voice is written only as part of the speaker record; one given with an empty speaker
        // is dropped without notice.
        if (!speaker.empty()) {
            if (voice.empty()) {
                code_.Record(kSpeaker, {Str(speaker)});
            } else {
                code_.Record(kSpeaker, {Str(speaker), Str(voice)});
            }
        }
        code_.Record(kMessageStart, {Int(pages_)});
        ++pages_;
    }

    ScenarioAssembler code_;
    // Pages begun so far, which is also the zero-based number of the next one.
    int pages_ = 0;
};

// Puts a plain scene on the back and brings it in with the given transition record; waits for it.
void Transition(Scenario& s, const Background& next, int32_t opcode, const std::vector<ScenarioValue>& args,
                const std::string& what, const std::string& see) {
    // The 1 prepares the picture behind the current one, where sections that want it at once pass
    // 0. It has to come before the transition record, which needs a next picture to bring in.
    s.Do(kBackground, {Str(next.file), Int(1)});
    s.Do(opcode, args);
    s.Page(what, see);
    // The wait comes after the page, so the text can be read during the effect, and a quick click
    // still does not start the next step halfway through it.
    s.Do(kWaitTransition, {Int(1)});
}

// Sets the scene later sections build on: the blue background stays until the zoom, and the
// ellipse in place 0 until SpriteEffects changes it. Track 1 is the 440 Hz tune, kMusicHz[1].
void Opening(Scenario& s) {
    s.Do(kBackground, {Str(kBlue.file), Int(0)});
    s.Do(kSprite, {Int(0), Str("CH\\AKI.OZG"), Int(0), Int(0), Int(0), Int(0)});
    s.Do(kMusic, {Int(1), Int(0), Int(1)});
    s.Do(kSaveTitle, {Str("Effects")});
    s.Page("Blue background, white square top left,", "a pink ellipse in the middle.", "Music: a steady 440 Hz tone.");
    s.ChoicePage("Which way first? (both go on to the same pages)", "The shakes first", "The shakes anyway");
    s.Page("After the choice. Back-to-choice should return here.", "Nothing moves yet.");
}

void Shakes(Scenario& s) {
    // Random jolts bound to the background for two seconds; the sprite stays still.
    s.Do(kQuake, {Int(24), Int(12), Int(2000), Absent(), Int(0), Int(1), Int(0), Int(0)});
    s.Page("QUAKE: the blue background jolts for 2 s,", "20 px sideways, the ellipse does not move.");
    s.Do(kWaitBgQuake, {Int(0), Int(1)});
    // A sine swing of 6 half swings that dies away to nothing.
    s.Do(kQuakeWithSwing, {Int(0), Int(30), Int(6), Int(1500), Str("0.0"), Int(1), Int(1), Int(0), Int(0)});
    s.Page("QUAKE (swing): the background sways up and down", "6 times over 1.5 s, getting smaller, the gap",
           "it leaves is filled black.");
    s.Do(kWaitBgQuake, {Int(0), Int(1)});
    // Endless jolts in screen slot 0 until stopped.
    s.Do(kQuake, {Int(10), Int(10), Int(0), Absent(), Int(0), Int(1), Int(0)});
    s.Page("QUAKE (endless, screen slot 0): the background", "keeps trembling until the next click.");
    // Jolts of length 0 have no end to wait for, so they are stopped by slot number instead.
    s.Do(kStopScreenEffect, {Int(0), Int(1)});
    // The whole screen, sprites and window included.
    s.Do(kScreenQuake, {Int(16), Int(16), Int(1500), Absent(), Int(1)});
    s.Page("SCREEN QUAKE: the whole screen, window too,", "shakes for 1.5 s, black at the edges.");
    s.Do(kWaitTransition, {Int(1)});
    s.Page("Still again: blue background, pink ellipse.");
}

// Slots carry over from page to page: grain uses 0, snow and then paper 1, rain and then light 2.
// The second particle argument picks the kind: 0 paper, 1 light, 2 snow, 3 rain.
void Weather(Scenario& s) {
    s.Do(kNoise, {Int(0), Int(110), Int(1)});
    s.Page("NOISE: grey grain flickers over the picture", "(slot 0, about half see-through).");
    s.Do(kStopScreenEffect, {Int(0), Int(1)});
    s.Page("The grain is gone.");
    s.Do(kParticles, {Int(1), Int(2), Int(80), Int(1), Absent(), Int(1)});
    s.Page("SNOW: white flakes fall all over the screen.");
    s.Do(kParticles, {Int(2), Int(3), Int(60), Int(1), Str("1.5"), Int(1)});
    s.Page("RAIN too: thin blue-grey streaks fall fast", "through the snow.");
    s.Do(kStopScreenEffect, {Int(2), Int(1)});
    // Reusing slot 1 is what replaces the snow; in another slot the paper would fall along with
    // it.
    s.Do(kParticles, {Int(1), Int(0), Int(40), Int(1), Absent(), Int(1)});
    s.Page("The rain stopped at once; snow became PAPER:", "coloured scraps tumble down.");
    s.Do(kParticles, {Int(2), Int(1), Int(30), Int(0), Absent(), Int(1)});
    s.Page("LIGHT: yellow glows start to rise from the", "bottom edge among the paper.");
    s.Do(kScreenEffectCommand, {Int(2), Int(0), Int(0)});
    s.Page("The glows were hidden by a command (slot 2),", "paper still falls.");
    // Without the second argument the effect runs out gently; with 1, as for slot 2 below, it
    // stops at once.
    s.Do(kStopScreenEffect, {Int(1)});
    s.Do(kStopScreenEffect, {Int(2), Int(1)});
    s.Page("PAPER ends gently: no new scraps, the last", "ones fall out of the screen.");
    // Lets the last scraps leave the screen before the zoom begins.
    s.Do(kWaitScreenEffect, {Int(1), Int(1)});
}

void BackgroundEffects(Scenario& s) {
    // Aims at the centre of the white marker: it starts at 40, 40 and is 100 px wide and high, so
    // 40 + 50 = 90 both ways. This needs the blue background still in place.
    s.Do(kBgZoom, {Str("2.0"), Int(90), Int(90), Int(1500)});
    s.Page("BG ZOOM: the view zooms in 2x onto the white", "square top left over 1.5 s.");
    s.Do(kWaitBgEffect, {Int(0), Int(1)});
    s.Do(kBackground, {Str(kWide.file), Int(0)});
    // The picture is 2048 px wide on a 1024 px screen, so the pan covers 1024 px. Its bands are
    // 256 px each, four in view at a time: 1 to 4 at the start, 5 to 8 at the far end.
    s.Do(kBgPanime, {Str("r 2000 l"), Int(2000), Absent(), Absent(), Absent(), Absent(), Int(-1)});
    s.Page("BG PANIME: colour bands (1 to 8 bars on top)", "pan left to band 8 in 2 s, then back to band 1.");
    s.Do(kWaitBgEffect, {Int(0), Int(1)});
    s.Do(kBgLoop, {Int(1), Int(3000), Int(2)});
    s.Page("BG LOOP: the bands scroll sideways endlessly", "round, two turns of 3 s, then stop.");
    s.Do(kWaitBgEffect, {Int(0), Int(1)});
    s.Do(kBackground, {Str(kGreen.file), Int(0)});
    // The 4 s on the page are 500 ms rising, 3000 ms at full strength and 500 ms dying away.
    s.Do(kRaster, {Int(0), Int(16), Int(96), Int(1200), Absent(), Int(3000), Int(500), Int(500)});
    s.Page("RASTER: green background, its rows wave", "sideways (16 px) for about 4 s, then calm.");
    s.Do(kWaitBgEffect, {Int(0), Int(1)});
    s.Do(kRaster, {Int(1), Absent(), Int(576), Int(2000), Absent(), Int(0), Int(300), Int(300), Int(1)});
    s.Page("HAZE (screen slot 0, endless): the green", "background shimmers like heat. Stops on click.");
    // Stopped without the 1, so that the 300 ms fade-out can play under the next page.
    s.Do(kStopScreenEffect, {Int(0)});
    s.Page("Haze fades out over 0.3 s; plain green again.");
}

void BackgroundAnimation(Scenario& s) {
    s.Do(kBgAnime, {Str(kAnimeFile), Int(0), Int(0)});
    s.Do(kBgAnimePlay, {Int(0)});
    s.Page("BG ANIME: a 400 px square top left, red then green", "(0.4 s each), then blue and a yellow middle in turn",
           "(0.3 s each) until the next click; black around it.");
    // Leaves the loop at its next turn; the last frame stays.
    s.Do(kBgAnimeLeaveLoop, {Int(0)});
    // Works only after the leave-loop record: section 1 of the animation repeats, and waiting for
    // its end without that would hold the script here.
    s.Do(kWaitBgAnime, {Int(0), Int(0)});
    s.Page("The animation left its loop and stopped on a", "blue square with a yellow middle.");
    s.Do(kBgAnimeEnd, {Int(0)});
    s.Do(kBackground, {Str(kGreen.file), Int(0)});
    s.Page("The animation is gone: green background again.");
}

// Starts from the ellipse that Opening put in place 0 and alternates the two pictures there, so
// the steps depend on their order. Place 1 is borrowed for the looping sway and emptied again.
void SpriteEffects(Scenario& s) {
    s.Do(kSpCfade, {Int(0), Str("CH\\REN.OZG"), Absent(), Int(800)});
    s.Page("SP CFADE: the pink ellipse cross-fades into a", "cyan rectangle, centre, over 0.8 s.");
    s.Do(kWaitSpriteEffect, {Int(0), Absent(), Absent(), Int(1)});
    s.Do(kSpPanime, {Int(0), Str("l 600 r 600 c")});
    s.Page("SP PANIME: the rectangle slides left (0.5 s),", "right (0.6 s), and back to the centre.");
    s.Do(kWaitSpriteEffect, {Int(0), Absent(), Absent(), Int(1)});
    s.Do(kSprite, {Int(1), Str("CH\\AKI.OZG"), Int(0), Int(0), Int(0), Int(0)});
    s.Do(kSpPanime, {Int(1), Str("L20 <5 300 >10 300 <5"), Int(300), Absent(), Absent(), Int(1)});
    s.Page("SP PANIME (loop): a pink ellipse sways left and", "right over the rectangle until the next click.");
    s.Do(kStopSpriteEffect, {Int(1), Absent(), Absent(), Int(1)});
    // A sprite record with only a place number clears that place.
    s.Do(kSprite, {Int(1)});
    s.Do(kSpChange, {Int(0), Str("CH\\AKI.OZG"), Str("!u c"), Int(0), Int(700)});
    s.Page("SP CHANGE: the rectangle turns into the ellipse", "while it drops in from above the screen (0.7 s).");
    s.Do(kWaitSpriteEffect, {Int(0), Absent(), Absent(), Int(1)});
    s.Do(kSpriteCross, {Int(0), Str("CH\\REN.OZG"), Int(0), Int(600)});
    s.Page("SPRITE CHANGE (scene cross): the ellipse becomes", "the rectangle with a 0.6 s cross-fade.");
    s.Do(kWaitTransition, {Int(1)});
}

void Transitions(Scenario& s) {
    // Place 0 still holds the rectangle; it is removed so that only backgrounds change from here
    // on.
    s.Do(kClearSprites, {Int(1), Int(-1)});
    Transition(s, kBrown, kCross, {Int(800)}, "CROSS: fade to the brown background,",
               "square at the left middle, no sprite.");
    Transition(s, kBlue, kRule, {Int(1), Int(1000), Int(64)}, "RULE 1: blue wipes in from the left",
               "with a soft edge, 1 s.");
    // Needed between the two wipes: the rule picture is a ramp from dark left to bright right, and
    // mirroring it makes the same rule start at the right edge.
    s.Do(kRuleMirrorX, {Int(1)});
    Transition(s, kGreen, kRule, {Int(1), Absent(), Absent()}, "RULE 1 mirrored: green wipes in from the right.", "");
    Transition(s, kBrown, kTrans, {Int(3), Int(1200)}, "TRANS pattern 3: brown comes in by pattern 3,", "1.2 s.");
    Transition(s, kBlue, kTrans, {Int(40), Int(1200), Int(1)}, "TRANS pattern 40, run backwards: blue.", "");
    // Four parallel tables indexed by the transition's number, which is also sent to the script,
    // so their order must not change. Neighbouring backgrounds differ, also from the blue before
    // and the brown after, or a transition would show nothing. For i = 2 the record is 2, 1000, 0,
    // 32: MOSAIC to blue.
    const char* names[7] = {"ZOOMFLIP", "WAVE", "MOSAIC", "ROTAXIS", "ROTCENTER", "ADDSUB", "HBLUR"};
    const Background* next[7] = {&kGreen, &kBrown, &kBlue, &kGreen, &kBrown, &kBlue, &kGreen};
    const int32_t first[7] = {4, 0, 0, 0, 0, 1, 1};
    const int32_t second[7] = {0, 20, 32, 0, 0, 0, 24};
    for (int i = 0; i < 7; ++i) {
        // Compares addresses, which works because the table points at the shared constants. A
        // background other than green or brown is called blue.
        const std::string colour = next[i] == &kGreen ? "green" : next[i] == &kBrown ? "brown" : "blue";
        Transition(s, *next[i], kNamedTransition, {Int(i), Int(1000), Int(first[i]), Int(second[i])},
                   std::string(names[i]) + " (named transition " + std::to_string(i) + "):",
                   "the " + colour + " background comes in, 1 s.");
    }
    Transition(s, kBrown, kScroll, {Int(900), Int(2), Int(0)}, "SCROLL: brown slides in from the right.", "");
    Transition(s, kBlue, kRipple, {Int(1200)}, "RIPPLE: blue comes in through ripples, 1.2 s.", "");
    s.Do(kBackgroundCross, {Str(kGreen.file), Int(700)});
    s.Page("BG CROSS: fades to green in 0.7 s (one command).");
    s.Do(kWaitTransition, {Int(1)});
    // No wait record follows this or the next effect; their pages describe something already over.
    s.Do(kFlash, {Int(600), Int(0xFFFFFF)});
    s.Page("FLASH: the screen flashed white and came back", "to green before this page.");
    s.Do(kBgThroughColour, {Str(kBrown.file), Int(800), Int(0)});
    s.Page("THROUGH BLACK: green faded to black, then to", "brown, before this page.");
}

void Sounds(Scenario& s) {
    s.Do(kMusic, {Int(0), Int(500)});
    s.Do(kSoundEffect, {Str("SE\\BELL.OGG")});
    s.Page("SOUND: music faded out; a bell (880 Hz, 0.4 s)", "rang once.");
    s.Do(kSoundEffect, {Str("SE\\HUM.OGG"), Int(1), Int(0), Int(1)});
    s.Page("SOUND loop: a low hum (220 Hz) keeps going.");
    s.Do(kSoundFadeOut, {Int(1000), Int(1)});
    // Waits before the page, unlike most effects here, because the text speaks of the fade as
    // finished.
    s.Do(kWaitSoundFade, {Int(1), Int(1)});
    s.Page("The hum faded out over 1 s before this page.");
    s.Do(kSoundFadeIn, {Str("SE\\HUM.OGG"), Int(1500), Int(2)});
    s.Page("FADE IN: the hum rises over 1.5 s and stays.");
    // Also ends the hum left running on sound slot 2; otherwise it would play under the bell and
    // the voices.
    s.Do(kStopAllSounds);
    s.Do(kSoundEffect, {Str("SE\\BELL.OGG"), Int(3)});
    s.Do(kWaitSoundEnd, {Int(3), Int(1)});
    s.Page("All sounds stopped; one more bell rang and", "ended before this page.");
    s.Do(kVoice, {Str("AK_0001")});
    s.Page("VOICE command: a 660 Hz voice (0.7 s).");
    // The empty third line is only there to reach the speaker and voice parameters; Page skips it.
    s.Page("A voiced page: 990 Hz voice with it.", "The history shows a voice mark here.", "", kAki, "AK_0002");
    s.Do(kMusic, {Int(2), Int(0), Int(1)});
    s.Page("Music again: 554 Hz.");
}

void Windows(Scenario& s) {
    s.Do(kFadeWindows, {Int(0), Int(600)});
    s.Do(kPlainWait, {Int(800)});
    s.Do(kFadeWindows, {Int(1), Int(600)});
    s.Page("WINDOW FADE: the window faded out, 0.8 s", "passed, then it faded back in.");
    s.Do(kShowWindows, {Int(0)});
    s.Do(kClickableWait, {Int(1500)});
    s.Do(kShowWindows, {Int(1)});
    s.Page("HIDE: the window and bar vanished for 1.5 s", "(a click would cut it short).");
    s.MotionPage("WINDOW MOTION: this window glides to the top", "of the screen (0.5 s) and waits there.", "500 u");
    // Undoes the move of the page before, so the following pages have their window at the bottom
    // again.
    s.MotionPage("WINDOW MOTION back: this window glides down", "to the bottom again (0.5 s).", "500 d");
    s.Do(kClickableWait, {Int(1200)});
    // Follows the first wait directly: with a page between them, one click could not be shown to
    // skip both.
    s.Do(kClickableWait, {Int(1200)});
    s.Page("WAITS: two clickable 1.2 s waits ran before this", "page; one click during the first skips both.");
}

void Ending(Scenario& s) {
    s.Page("Try now: history (Insert / wheel up), system menu", "(right click), auto (A), skip (S), F9 / F10.");
    s.Page("Auto and skip run through these pages.", "Page two of three.");
    s.Page("Page three of three. Next click: the end.");
    // The show is ClosingShow in MAIN, run once this scenario ends; its two waits of 150 frames
    // make 5 s at 60 frames a second.
    s.Page("The end. After this click the script itself shows", "sprite fades, a reveal and a scrolling strip (5 s).");
}

}  // namespace

// Builds the scenario in playing order. The sections share one Scenario and rely on the
// background, sprites and sounds left by earlier ones, so moving one can make its page texts
// untrue. The name must stay the one MAIN starts, "EFFECTS".
std::vector<othergame::ScenarioFile> Scenarios() {
    Scenario s;
    Opening(s);
    Shakes(s);
    Weather(s);
    BackgroundEffects(s);
    BackgroundAnimation(s);
    SpriteEffects(s);
    Transitions(s);
    Sounds(s);
    Windows(s);
    Ending(s);
    return {{"EFFECTS", s.Tob(), static_cast<uint32_t>(s.Pages()), 1}};
}

}  // namespace pmk::testsupport::effectsgame
