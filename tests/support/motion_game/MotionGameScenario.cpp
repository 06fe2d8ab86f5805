// MOTION: one scenario in sections (paths, draw order and pivots, picture
// changes, cross-fades, face parts, background paths, patterns and ripples).
// Every page is numbered and says what should be seen while it waits; three
// pages ask for a quick save and load and say what the load must bring back.
#include "tests/support/motion_game/MotionGameScenario.h"

#include <string>

#include "tests/support/ScenarioAssembler.h"
#include "tests/support/motion_game/MotionGameLayout.h"
#include "tests/support/other_game/OtherGameScripts.h"
#include "tests/support/other_game/ScenarioOpcodes.h"

namespace pmk::testsupport::motion_game {

namespace {

using namespace othergame::opcode;

// Records the script command by command: each helper appends to one assembler, so the call order
// in the section functions below is the order in which the story plays. The only other state is
// the page counter.
class Scenario {
public:
    Scenario& Do(int32_t opcode, const std::vector<ScenarioValue>& args = {}) {
        code_.Record(opcode, args);
        return *this;
    }
    // A numbered page of up to three lines.
    void Page(const std::string& first, const std::string& second = "", const std::string& third = "") {
        // Label, message number and the "#n" on screen all come from the same counter, which goes
        // up only at the end. The first page is therefore m0, message 0 and "#0"; inserting a page
        // renumbers those after it.
        code_.Label("m" + std::to_string(pages_));
        code_.Record(kMessageStart, {Int(pages_)});
        code_.Text("#" + std::to_string(pages_) + " " + first);
        for (const std::string* line : {&second, &third}) {
            // An empty line records neither break nor text, so a page with only a third line would
            // show it as its second.
            if (line->empty()) continue;
            code_.Record(kLineBreak);
            code_.Text(*line);
        }
        code_.Record(kPageEnd);
        ++pages_;
    }
    // Passes the page count along with the code, so it belongs after the last Page call.
    std::vector<uint8_t> Tob() { return othergame::PagedTob(code_, pages_); }
    int Pages() const { return pages_; }

    // Scenario commands on sprite slots of group 0, scene 0.
    void Show(int32_t slot, const std::string& picture) {
        Do(kSprite, {Int(slot), Str(picture), Int(0), Int(0), Int(0), Int(0)});
    }
    // The path text carries its own timing, so the time argument stays absent; only the last
    // argument tells an endless path from a single run.
    void Path(int32_t slot, const std::string& path, bool loop = false) {
        Do(kSpPanime, {Int(slot), Str(path), Absent(), Int(0), Int(0), Int(loop ? 1 : 0)});
    }
    // Acts on slot 0, Mio's. Mode 0 switches the picture before the motion, 1 after it, 2
    // cross-fades during it; sizeMode 2 blends the two sizes and 0 leaves them alone. Callers keep
    // ms equal to the time of one path segment, as in "600 >8 <8" with 600.
    void Change(const std::string& picture, const std::string& path, int32_t mode, int32_t ms, int32_t sizeMode = 0) {
        Do(kSpChange, {Int(0), Str(picture), Str(path), Int(mode), Int(ms), Int(0), Int(sizeMode), Int(0), Int(0)});
    }
    // Recorded after a page, this holds the script until the slot's motion is over, so a quick
    // click cannot start the next step halfway through the last one.
    void WaitSprite(int32_t slot) { Do(kWaitSpriteEffect, {Int(slot), Int(0), Int(0), Int(1)}); }
    // The background path: screenSlot < 0 binds it to the background (runs once).
    void BgPath(const std::string& path, int32_t ms, bool workImage, bool snapshot, int32_t screenSlot) {
        Do(kBgPanime,
           {Str(path), Int(ms), Int(workImage ? 1 : 0), Int(snapshot ? 1 : 0), Int(0), Int(0), Int(screenSlot)});
    }

private:
    ScenarioAssembler code_;
    int pages_ = 0;
};

void Paths(Scenario& s) {
    s.Do(kBackground, {Str(kNavy.file), Int(0)});
    s.Show(0, kMio);
    s.Do(kSaveTitle, {Str("Motion")});
    s.Page("Navy sky with a light grid, white square top left.",
           "Mio (orange dress, round face) stands in the middle.");
    struct Step {
        const char* path;
        // Give all three entries, with "" for an unused one: a left-out entry would be a null
        // pointer, and Page's std::string parameters cannot be built from null.
        const char* lines[3];
    };
    // Distances count in steps of 25 px: <4 is 100 px left, >8 is 200 px right. A bare number sets
    // the milliseconds of the segments after it. Every path brings Mio back to the middle, since
    // the next one starts where she stands: the last goes -100, +200, -100, which adds up to 0.
    const Step steps[] = {
        {"l 800 r 800 c",
         {"PATH: Mio slides to the left quarter (0.5 s),", "then to the right quarter and back to the middle",
          "(0.8 s each), at an even speed."}},
        {"1000 A2 l A-2 r A c",
         {"EASING (1 s each): to the left starting slow, to the", "right starting fast, back to the middle",
          "slow, fast, slow."}},
        {"700 O0 O255 Z1.5 Z R0.25 R",
         {"FADE, ZOOM, TURN (0.7 s each): Mio fades out and in,", "grows 1.5x and back, turns a quarter turn about",
          "her feet and back."}},
        {"1500 >4$2 <4%1",
         {"SWAY: Mio goes 100 px right swinging 50 px to each", "side, then back bobbing 25 px up and down (1.5 s",
          "each); she ends exactly in the middle."}},
        {"800 P100,50 p0,0",
         {"P and p: Mio's top-left corner goes to (100, 50),", "on the white square, then she comes home",
          "(0.8 s each)."}},
        {"600 !l !r !u c",
         {"OFF SCREEN: out past the left edge, across unseen", "to past the right edge, up, then she glides in",
          "from the top right to the middle (0.6 s each)."}},
        {"t300,900 <4 >8 <4",
         {"RANDOM TIME: left 100, right 200, left 100 px,", "each move taking a random 0.3 to 0.9 s.", ""}},
    };
    for (const Step& step : steps) {
        s.Path(0, step.path);
        s.Page(step.lines[0], step.lines[1], step.lines[2]);
        s.WaitSprite(0);
    }
}

void Loop(Scenario& s) {
    // The four segments must add up to nothing or she would drift with each round: x runs -100, 0,
    // 100, 0 and y runs 100, 200, 100, 0 px above the start.
    s.Path(0, "S 600 <4-4 >4-4 >4+4 <4+4", true);
    s.Page("SPLINE LOOP: Mio circles on a smooth round path", "(100 px to each side, 200 px up) endlessly.");
    s.Page("SAVE TEST: press F9 (quick save) while she circles,", "then F10 (quick load): this page comes back and",
           "she goes on circling from the middle.");
    // The stop comes before the wait, so that she finishes her round and the next page finds her
    // at rest in the middle.
    s.Do(kStopSpriteEffect, {Int(0), Int(0), Int(0), Int(0)});
    s.WaitSprite(0);
    s.Page("LOOP ENDED: after her current round Mio stopped", "in the middle; nothing moves.");
}

void OrderAndPivots(Scenario& s) {
    s.Show(1, kBox);
    s.Page("BOX: a cyan box with a red arrow stands BEHIND Mio", "(she covers its middle).");
    struct Step {
        const char* path;
        const char* lines[3];
    };
    // Turns are fractions of a full circle, so R-0.125 is 45 degrees, and a bare R or Z goes back
    // to upright or full size. A leading z moves the pivot from the screen's bottom middle to the
    // box's own centre.
    const Step steps[] = {
        {"600 >8 F <8",
         {"FRONT: the box slides 200 px right, comes to the", "front and slides back OVER Mio (0.6 s each).", ""}},
        {"600 >8 B <8",
         {"BACK: the box slides right, goes behind Mio and", "slides back BEHIND her (0.6 s each).", ""}},
        {"1000 R-0.125 R",
         {"DEFAULT PIVOT: the box swings an eighth of a turn", "about the screen's bottom middle (a wide arc)",
          "and back (1 s each)."}},
        {"z 700 Z0.5 Z2 Z",
         {"ZOOM about its centre: the box shrinks to half,", "grows to double and returns (0.7 s each).", ""}},
        // Last: a path starts from the sprite's angle, and this one leaves a whole turn on it.
        {"z 1000 R1",
         {"PIVOT z: the box spins once round its own centre", "(1 s); the arrow points up again at the end.", ""}},
    };
    for (const Step& step : steps) {
        s.Path(1, step.path);
        s.Page(step.lines[0], step.lines[1], step.lines[2]);
        s.WaitSprite(1);
    }
    // Names slot 1 without a picture, which ends the box's part; the later sections work with Mio
    // alone.
    s.Do(kSprite, {Int(1)});
}

// Each change starts from the picture and place the one before left behind, so the steps cannot be
// reordered freely: orange, magenta, orange, small, orange, magenta, then the two cross-fades.
void Changes(Scenario& s) {
    s.Change(kMioAlt, "!u c", 0, 700);
    s.Page("CHANGE (switch first): Mio turns magenta at once,", "flies up out of the screen and drops back",
           "(0.7 s each).");
    s.WaitSprite(0);
    s.Change(kMio, "600 >8 <8", 1, 600);
    s.Page("CHANGE (move, then switch): the magenta Mio goes", "200 px right and back, and turns orange on arrival.");
    s.WaitSprite(0);
    s.Change(kMioSmall, "800 c", 0, 800, 2);
    s.Page("SIZE MATCH: Mio shrinks smoothly to half her size", "(0.8 s), feet staying on the ground in the middle.");
    s.WaitSprite(0);
    s.Change(kMio, "1000 <4 c", 2, 1000, 2);
    s.Page("SIZE MATCH, cross-fading: the small Mio grows back", "to full size while going 100 px left and back",
           "(1 s each).");
    s.WaitSprite(0);
    s.Change(kMioAlt, "1200 >4 c", 2, 1200);
    s.Page("CROSS CHANGE: orange fades into magenta while Mio", "goes 100 px right and back (1.2 s each); the grid",
           "never shows through her.");
    s.WaitSprite(0);
    // The third argument chooses the place: 1 fades the new picture in at the left quarter, -1
    // below keeps the place she already has.
    s.Do(kSpCfade, {Int(0), Str(kMio), Int(1), Int(800)});
    s.Page("CFADE to the left: the magenta Mio fades out in the", "middle while an orange one fades in at the left",
           "quarter (0.8 s).");
    s.WaitSprite(0);
    s.Do(kSpCfade, {Int(0), Str(kMioAlt), Int(-1), Int(800)});
    s.Page("CFADE in place: at the left quarter orange turns", "magenta (0.8 s); the grid never shows through her.");
    s.WaitSprite(0);
}

void Parts(Scenario& s) {
    // The cross-fades left a magenta Mio at the left quarter. Showing kMio afresh puts her in the
    // middle and, by the last letter of its name, selects the parts tables from 40 up.
    s.Show(0, kMio);
    // Part set 1 on base 40 gives table 41, and the 1 after it keeps it repeating; the call
    // further down plays table 42 once.
    s.Do(kSpParts, {Int(0), Int(1), Int(1), Int(0), Int(0)});
    s.Page("PARTS: Mio (middle, orange) blinks every 2 s, her", "mouth opens and shuts, a yellow spark circles her",
           "head, turning as it goes.");
    s.Page("SAVE TEST: F9 now, then F10: after the load this", "page comes back and the blinking, the mouth and",
           "the spark go on.");
    // No stop command is recorded here as there is in Loop: this wait is all that lies between the
    // running parts and the page that says they are gone.
    s.WaitSprite(0);
    s.Page("The parts are gone: eyes open, mouth shut, no spark.");
    s.Do(kSpParts, {Int(0), Int(2), Int(0), Int(0), Int(0)});
    s.Page("PARTS once: a red ! appears over her head (0.25 s),",
           "rises 60 px and fades out (0.75 s), then stays gone.");
    s.WaitSprite(0);
}

void BackgroundPaths(Scenario& s) {
    s.Do(kBackground, {Str(kBands.file), Int(0)});
    // The wide picture is 2048 px, so its middle puts x 512 at the left edge, where band 3 of the
    // 256 px bands begins. The signs act on the view: -4 looks 100 px higher, and the bands appear
    // to move down.
    s.BgPath("1000 A c -4 +4 l", 1000, true, false, -1);
    s.Page("BG PATH (work image): the bands pan to the middle", "(band 3 at the left), shift 100 px down and up",
           "again, and pan home (1 s each, eased).");
    s.Do(kWaitBgEffect, {Int(0), Int(1)});
    s.BgPath("800 >8 <8", 800, false, true, -1);
    s.Page("SNAPSHOT: the bands and Mio slide 200 px sideways", "together as one picture, and back (0.8 s each).");
    s.Do(kWaitBgEffect, {Int(0), Int(1)});
    // Bound to screen slot 0 instead of the background, the path repeats, so it is ended by
    // kStopScreenEffect and not by a wait.
    s.BgPath("1500 r l", 1500, false, false, 0);
    s.Page("BG LOOP (screen slot 0): the bands pan to band 8", "and back, endlessly (1.5 s each way).");
    s.Page("SAVE TEST: F9 now, then F10: after the load this", "page comes back and the bands keep panning.");
    s.Do(kStopScreenEffect, {Int(0), Int(1)});
    s.Page("Panning stopped; band 1 is at the left again.");
    s.Do(kBackground, {Str(kNavy.file), Int(0)});
    // One-way on purpose: a load that replayed the walk or put her back at its start would be
    // plain to see.
    s.Path(0, "3000 >10");
    s.Page("SAVE TEST 2: Mio walks 250 px right (3 s). Press F9", "while she walks, let her arrive, then F10: she must",
           "stand at the END of the walk, not walk again.");
    s.WaitSprite(0);
    // Z and R are written without a space, so zoom and lean share a single 1 s segment. She still
    // stands 250 px to the right here, as nothing has undone the walk.
    s.Path(0, "1000 Z1.3R0.0625");
    s.Page("SAVE TEST 3: Mio grows to 1.3x and leans 1/16 turn", "about her feet (1 s). F9, then F10: after the load",
           "she must still be big and leaning the same way.");
    s.WaitSprite(0);
    // Undoes what the two save tests left: size, angle and place, one after the other at 0.6 s
    // each.
    s.Path(0, "600 Z R c");
    s.Page("Mio is her own size again, upright, in the middle.");
    s.WaitSprite(0);
}

void Transitions(Scenario& s) {
    // Takes Mio away, so that the pages below compare nothing but backgrounds.
    s.Do(kClearSprites, {Int(0), Int(-1)});
    struct Step {
        int32_t pattern;
        const Background* next;
        const char* what;
    };
    // Moss, plum and navy take turns, starting from the navy left by the section before. A new row
    // must differ from both neighbours, or its transition would lead from a picture to itself and
    // show nothing.
    const Step steps[] = {
        {11, &kMoss, "a square grows from the centre"},
        {31, &kPlum, "a disc grows from the centre"},
        {16, &kNavy, "even rows from the left, odd from the right"},
        {35, &kMoss, "vertical blinds of 8 px open rightward"},
        {46, &kPlum, "1-pixel cells in spiral-out order"},
        {55, &kNavy, "4 x 2 cells fly in from an explosion"},
        {61, &kMoss, "a grid of 4 x 4 cells turns about the centre"},
        {68, &kPlum, "a coarse mosaic that grows fine"},
        {70, &kNavy, "the new picture in negative colours"},
        {75, &kMoss, "16 px bands step down from the top"},
        {80, &kPlum, "revealed from the left, edge smeared"},
        {83, &kNavy, "four blades sweep clockwise"},
        {86, &kMoss, "two halves slide in from top and bottom"},
    };
    for (const Step& step : steps) {
        // Compares addresses, so rows must point at the layout constants themselves; any
        // background other than moss or plum is announced as navy.
        const std::string colour = step.next == &kMoss ? "moss green" : step.next == &kPlum ? "plum" : "navy";
        // The 1, where the earlier sections pass 0, leaves the picture for the following kTrans or
        // kRipple to bring in, so this command must come first.
        s.Do(kBackground, {Str(step.next->file), Int(1)});
        s.Do(kTrans, {Int(step.pattern), Int(1200)});
        s.Page("TRANS " + std::to_string(step.pattern) + ": " + colour + " comes in (1.2 s):", step.what);
        s.Do(kWaitTransition, {Int(1)});
    }
    // The table ends on moss (13 rows in a cycle of three), so plum is again a visible change, and
    // navy after it.
    s.Do(kBackground, {Str(kPlum.file), Int(1)});
    s.Do(kRipple, {Int(1500), Str("3.0"), Int(200), Int(150), Int(64), Int(48), Str("2.0")});
    s.Page("RIPPLE from the top left (200, 150): waves, twice as",
           "wide as tall, run out while plum comes in (1.5 s).");
    s.Do(kWaitTransition, {Int(1)});
    s.Do(kBackground, {Str(kNavy.file), Int(1)});
    s.Do(kRipple, {Int(1200), Absent(), Int(900), Int(500), Int(128), Absent(), Absent()});
    s.Page("RIPPLE from the bottom right (900, 500): long", "round waves while navy comes in (1.2 s).");
    s.Do(kWaitTransition, {Int(1)});
}

}  // namespace

// The sections share one Scenario and lean on each other's end state: Loop needs Mio in the
// middle, Transitions a navy background. Together they make 52 pages, #0 to #51.
std::vector<othergame::ScenarioFile> Scenarios() {
    Scenario s;
    Paths(s);
    Loop(s);
    OrderAndPivots(s);
    Changes(s);
    Parts(s);
    BackgroundPaths(s);
    Transitions(s);
    s.Page("The end. After this click the script shows wipes,", "a turning dial, a star on a curve and the staff",
           "roll (about 20 s); then the game closes by itself.");
    // The name has to match the "MOTION" that MainModule asks for.
    return {{"MOTION", s.Tob(), static_cast<uint32_t>(s.Pages()), 0}};
}

}  // namespace pmk::testsupport::motion_game
