// TEXTGAME: one scenario in sections (the window and its text, several windows,
// voices and frames, fades and waits, hiding, auto, skip with a loop that
// makes pages read, choices, the history and the system menu). Every page is
// numbered and says what should be seen or heard while it waits.
#include "tests/support/text_game/TextGameScenario.h"

#include <string>

#include "tests/support/ScenarioAssembler.h"
#include "tests/support/other_game/OtherGameScripts.h"
#include "tests/support/other_game/ScenarioOpcodes.h"
#include "tests/support/text_game/TextGameLayout.h"

namespace pmk::testsupport::text_game {

namespace {

using namespace othergame::opcode;

// Shift-JIS.
const std::string kMio = "\x83\x7e\x83\x49";  // ミオ
// Open puts this bracket before a speaker's page and End puts the closing one after it, so page
// texts carry no quotes of their own.
const std::string kOpen = "\x81\x75";         // 「
const std::string kClose = "\x81\x76";        // 」
// Too long for the 16 bytes a speaker name keeps.
const std::string kLongName = "MIO-THE-STORYTELLER";

// Builds the scenario page by page; a page's message number is its position in the entry table.
class Scenario {
public:
    // Returns the scenario itself, so that records, texts and line breaks can be chained in the
    // order they are to run.
    Scenario& Do(int32_t opcode, const std::vector<ScenarioValue>& args = {}) {
        code_.Record(opcode, args);
        return *this;
    }
    Scenario& Label(const std::string& name) {
        code_.Label(name);
        return *this;
    }
    // Starts a numbered page; a speaker's page is quoted and may carry a voice.
    Scenario& Open(const std::string& speaker = "", const std::string& voice = "") {
        // The label stands before the speaker record, so that entering the page here also sets its
        // name and voice.
        code_.Label("m" + std::to_string(pages_));
        if (!speaker.empty()) {
            code_.Record(kSpeaker, voice.empty() ? std::vector<ScenarioValue>{Str(speaker)}
                                                 : std::vector<ScenarioValue>{Str(speaker), Str(voice)});
        }
        code_.Record(kMessageStart, {Int(pages_)});
        // Kept until End, which needs to know whether a closing bracket is due.
        quoted_ = !speaker.empty();
        // The number in the text is the message number and counts from 0: the navy page shows #0.
        // Some page texts quote others by number (page 7, page 10), so a page added before those
        // means changing the texts too.
        code_.Text((quoted_ ? kOpen : "") + "#" + std::to_string(pages_) + " ");
        ++pages_;
        return *this;
    }
    // A page spoken by whoever SPEAKER names: a text the page reads from script memory.
    Scenario& OpenSpokenBy(const ScenarioValue& speaker) {
        // Same steps as Open, but the name is worked out when the scenario runs, so it can't be
        // tested for empty here and the page is quoted in any case.
        code_.Label("m" + std::to_string(pages_));
        code_.Record(kSpeaker, {speaker});
        code_.Record(kMessageStart, {Int(pages_)});
        quoted_ = true;
        code_.Text(kOpen + "#" + std::to_string(pages_) + " ");
        ++pages_;
        return *this;
    }
    Scenario& Text(const std::string& text) {
        code_.Text(text);
        return *this;
    }
    Scenario& Break() { return Do(kLineBreak); }
    Scenario& Line(const std::string& text) { return Break().Text(text); }
    void End() {
        if (quoted_) code_.Text(kClose);
        code_.Record(kPageEnd);
    }
    // A whole page of lines.
    void Page(const std::vector<std::string>& lines, const std::string& speaker = "", const std::string& voice = "") {
        // The first line follows the number directly and the later ones get a break before them;
        // lines must hold at least one text.
        Open(speaker, voice).Text(lines.front());
        for (size_t i = 1; i < lines.size(); ++i) Line(lines[i]);
        End();
    }
    // A page that ends in a choice; the chosen index goes to the main script's choice variable.
    void ChoicePage(const std::string& text, const std::vector<std::string>& items) {
        // Opened without a speaker, so quoted_ is false and no closing bracket is owed; the page
        // finishes with the choice wait below instead of End.
        Open().Text(text);
        // The record has ten places: an absent first one, eight for items and the set number. Two
        // items give 1 + 2 values, six absent ones fill up to nine, and the number comes tenth.
        // More than eight items would push it out of its place.
        std::vector<ScenarioValue> args = {Absent()};
        for (const std::string& item : items) args.push_back(Str(item));
        while (args.size() < 9) args.push_back(Absent());
        // Choice sets are numbered from 0 in the order they are built; the final count goes into
        // the scenario's entry in Scenarios.
        args.push_back(Int(choiceSets_++));
        code_.Record(kChoices, args);
        code_.Record(kChoiceWait);
    }
    // The first item has index 0 and falls through to the next record; a later item jumps to the
    // label.
    void IfChoiceNot0(const std::string& label) {
        code_.Record(kJumpIfTrue, {Target(label)}, VarCondition(othergame::kChoice, 0));
    }
    // The same jump record without a condition, so it is taken each time.
    void GoTo(const std::string& label) { code_.Record(kJumpIfTrue, {Target(label)}); }

    // Call this after the last section: it passes on the page count, which has to match the labels
    // m0, m1 and so on that the pages left in the code.
    std::vector<uint8_t> Tob() { return othergame::PagedTob(code_, pages_); }
    int Pages() const { return pages_; }
    int ChoiceSets() const { return choiceSets_; }

private:
    ScenarioAssembler code_;
    // Counts pages as they are built, not as they are shown: a page inside a loop keeps one number
    // however often it runs.
    int pages_ = 0;
    int choiceSets_ = 0;
    bool quoted_ = false;
};

// Window layout record: anchor mode, x, y, frame choice, opacity, window.
std::vector<ScenarioValue> Layout(int32_t mode, int32_t x, int32_t y, int32_t frame, int32_t opacity, int32_t window) {
    return {Int(mode), Int(x), Int(y), Int(frame), Int(opacity), Int(window)};
}

// Pages 0 to 6, with the scene set up first so that the opening page can describe it.
void TheWindow(Scenario& s) {
    s.Do(kBackground, {Str(kNavy.file), Int(0)});
    s.Do(kSprite, {Int(0), Str(kMioFile), Int(0), Int(0), Int(0), Int(0)});
    s.Do(kMusic, {Int(1), Int(0), Int(1)});
    s.Do(kSaveTitle, {Str("Text")});
    // The 40 ms is kUnreadMsPerChar written out by hand; a change of that constant has to be made
    // here as well.
    s.Page({"Navy background, white square top left, an orange ellipse.",
            "These letters appear one by one (40 ms each) with a soft edge;",
            "then a small white blinking block waits after the last letter."});
    s.Page({"Mio speaks (the history shows her name above this page).",
            "Click while letters still appear: the page completes at once",
            "and the blinking block shows; the next click turns the page."},
           kMio);
    // The two literals join into one string, hence one line without a break; a comma between them
    // would make two lines and spoil the test.
    s.Page(
        {"This single line is long and has no line break in it, so the window breaks it by itself (anywhere, even "
         "inside a word); no letter may be lost."});
    s.Page({"A tall page of eight lines; the window grows upwards.", "line 2", "line 3", "line 4", "line 5", "line 6",
            "line 7", "line 8: the last line sits just above the button bar."});
    // Built by hand instead of with Page, because the font records have to sit between pieces of
    // text on the same line.
    s.Open().Text("Inline font: normal, ");
    s.Do(kFontChange, {Int(36), Int(0xFF5050)});
    s.Text("BIG RED");
    s.Do(kFontChange, {Int(24), Int(0x60FF60)});
    s.Text(" then green at normal size,");
    s.Break();
    s.Text("and on this line ");
    // An absent size leaves the 24 set before, and colour -1 goes back to the window's own white.
    s.Do(kFontChange, {Absent(), Int(-1)});
    s.Text("white again (the changes last to the page end).");
    s.End();
    s.Open().Text("Ruby: ");
    // Marks where the base text begins; the ruby record after the words then covers both of them.
    s.Do(kRubyStart);
    s.Text("SMALL WORDS");
    s.Do(kRubyText, {Str("ruby over two words")});
    s.Text(" carry small text above them;");
    s.Break();
    s.Text("the last letter here has its own ruby: X");
    // No ruby start comes before this one, so the ruby belongs to the single letter X just before
    // it.
    s.Do(kRubyText, {Str("ex")});
    s.Text(" (centred over the X).");
    s.End();
    s.Page({"Codes in text: mail@@example.org shows ONE at-sign;", "A[B (a bracket between A and B) shows as AB."});
}

void SeveralWindows(Scenario& s) {
    // Window 1 at the top left, blue frame, solid; window 0 cleared and hidden meanwhile.
    s.Do(kClearWindow, {Int(0)});
    s.Do(kWindowVisible, {Int(0), Int(0)});
    s.Do(kSelectWindow, {Int(1)});
    // Mode 1 places the window by its left and top edges; frame 3 is the blue one and 255 is full
    // opacity.
    s.Do(kWindowLayout, Layout(1, 40, 60, 3, 255, 1));
    s.Page({"This page is in WINDOW 1: its left edge at x 40, its top at y 60,",
            "a blue frame, a solid background. The bottom window is gone."});
    s.Do(kSelectWindow, {Int(0)});
    s.Do(kWindowLayout, Layout(0, -1, -1, 2, 60, 0));
    s.Page({"Back in WINDOW 0 at the bottom: green frame, background almost",
            "see-through (opacity 60). Window 1 still shows page 7 at the top."});
    // Window 1 is cleared after page 8, not before, since that page says page 7 can still be seen
    // at the top.
    s.Do(kClearWindow, {Int(1)});
    s.Do(kWindowVisible, {Int(0), Int(1)});
    // Frame -1 hands the choice of frame back to the voice and opacity -1 restores the default.
    // Without this the green frame 2 would stay and the red frame in the next section would not
    // appear.
    s.Do(kWindowLayout, Layout(0, -1, -1, -1, -1, 0));
    s.Page({"Window 1 is gone. This window has its white frame and its",
            "default background again (frame chosen by voice: no voice, frame 0)."});
}

void Voices(Scenario& s) {
    // The prefix MI_ ties the voice to speaker 0, and MI_0001 is the first tone of kVoiceHz, 523
    // Hz.
    s.Page({"A voiced page: a 523 Hz tone plays once.", "The frame turns red (speaker 0 gives frame 1)."}, kMio,
           "MI_0001");
    // The scene changes between two voiced pages, so that their history entries have different
    // backgrounds to show.
    s.Do(kBackground, {Str(kOlive.file), Int(0)});
    s.Page({"Olive background now; a 784 Hz tone plays.", "In the history, this page's blue bar shows olive,",
            "page 10's bar shows navy behind the text."},
           kMio, "MI_0002");
    s.Do(kBackground, {Str(kPlum.file), Int(0)});
    // A sprite record with just the place number takes the picture away.
    s.Do(kSprite, {Int(0)});
    s.Page({"Plum background, the ellipse is gone, no voice: white frame.",
            "The history shows this speaker's name cut to 16 bytes:", "MIO-THE-STORYTEL"},
           kLongName);
}

// The player's name as a game keeps the name typed at its start: a text in script memory, which
// the page takes by its address, for the name plate and inside the text.
void TheTypedName(Scenario& s) {
    // A small script with its own data: it hands over the address of the text KEI and ends. The
    // page uses it twice, for the name plate and for the inserted text, so both show the same
    // name.
    SobAssembler name;
    name.Op(31, {Ref("name"), HostRef(0)}).Op(1).String("name", "KEI");
    s.OpenSpokenBy(Expr(name)).Text("The player speaks: the name plate shows KEI,");
    s.Break().Text("and so does this line: Welcome, ");
    s.Do(kInsertText, {Expr(name)});
    s.Text("-kun.");
    s.End();
}

void FadesAndWaits(Scenario& s) {
    // A clickable wait, so that skip runs on through here.
    s.Do(kFadeWindows, {Int(0), Int(600)});
    s.Do(kClickableWait, {Int(800)});
    // The fade-in has to come before the next page, or its text would be written to a faded
    // window.
    s.Do(kFadeWindows, {Int(1), Int(600)});
    s.Page({"Before this page the window faded out (0.6 s), 0.8 s passed,", "and it faded back in (0.6 s)."});
    s.Page(
        {"After this click: a PLAIN 2 s wait (clicks do nothing, and it", "switches skip off), then the next page."});
    s.Do(kPlainWait, {Int(2000)});
    s.Page({"The plain wait is over. After this click: a CLICKABLE 3 s wait;", "a click ends it early."});
    s.Do(kClickableWait, {Int(3000)});
    s.Page({"Waits done. After this click the window and the bar hide", "for 1.5 s by themselves, then come back."});
    // Hides the windows and the bar; the matching record with 1 after the wait brings them back
    // for the next page.
    s.Do(kShowWindows, {Int(0)});
    s.Do(kClickableWait, {Int(1500)});
    s.Do(kShowWindows, {Int(1)});
    s.Page({"HIDE it yourself: the 10th bar button (or Space, or the menu's",
            "hide entry); any click brings it back to this page."});
}

void AutoAndSkip(Scenario& s) {
    s.Page({"AUTO: click the 7th bar button (or A). The blinking block turns",
            "orange; the next pages turn by themselves 1.5 s after each ends."});
    // The 1.5 s here is kAutoWaitMs, again written out by hand.
    s.Page({"Auto page 1 of 3: letters appear, then 1.5 s, then the next page."});
    s.Page({"Auto page 2 of 3."});
    s.Page({"Auto page 3 of 3. Click auto again to stop it here."});
    s.Page({"SKIP: the 6th bar button is grey on pages not read before.",
            "The next three pages come round twice; the second time they are",
            "read: the skip button is lit, one click on it runs to the choice."});
    // Jumping back here runs the same three pages with the same message numbers, 24 to 26, so on
    // the second round they count as read and skip can pass them.
    s.Label("loop");
    s.Page({"Loop page 1 of 3 (slow letters the first time, at once the second)."});
    s.Page({"Loop page 2 of 3."});
    s.Page({"Loop page 3 of 3."});
    s.ChoicePage("Round the loop again, or go on?", {"Again (then try skip)", "Go on"});
    // Again is index 0, so it falls through to the jump back to the loop; Go on is index 1 and
    // leaves. Swapping the items would swap their effects.
    s.IfChoiceNot0("go_on");
    s.GoTo("loop");
    s.Label("go_on");
}

void RoadsHistoryMenu(Scenario& s) {
    // One road stays unread after a first run, which gives skip a page to stop at on the next
    // start.
    s.ChoicePage("Choose a road. On the next start choose the other: skip stops at its page.", {"Road A", "Road B"});
    s.IfChoiceNot0("road_b");
    s.Page({"Road A. The back-to-choice button (3rd) asks, then returns", "to the road choice."});
    // Keeps Road A from running on into Road B's page.
    s.GoTo("roads_meet");
    s.Label("road_b");
    s.Page({"Road B. The back-to-choice button (3rd) asks, then returns", "to the road choice."});
    s.Label("roads_meet");
    s.Page({"HISTORY: the 8th bar button, Insert or the wheel. Scroll with the",
            "wheel, Page Up/Down, Home/End; a blue bar replays its voice and",
            "shows that page's scene; the right button or Esc leaves."});
    s.Page({"SYSTEM MENU: right click. Its entries: auto, skip, back to choice,",
            "history, hide, save, load, settings (changes nothing), title (grey),", "quit (asks first)."});
    // Index 1 is the second item, Two. The mark has to be set before the choices are shown.
    s.Do(kMarkChoice, {Int(1)});
    // No jump follows: whichever item is taken, the story goes on with the next page.
    s.ChoicePage("Three choices; the scenario marked Two as taken, so it looks so.", {"One", "Two", "Three"});
    s.Page({"A last voice: 1046 Hz."}, kMio, "MI_0003");
    s.Page({"The end of the story. After this click the script prints text",
            "of its own (about 10 s), then the program ends by itself."});
}

}  // namespace

std::vector<othergame::ScenarioFile> Scenarios() {
    Scenario s;
    // The order of the sections fixes the page numbers, and window layout, background and sprite
    // carry over from one to the next.
    TheWindow(s);
    SeveralWindows(s);
    Voices(s);
    TheTypedName(s);
    FadesAndWaits(s);
    AutoAndSkip(s);
    RoadsHistoryMenu(s);
    return {{"TEXTGAME", s.Tob(), static_cast<uint32_t>(s.Pages()), static_cast<uint32_t>(s.ChoiceSets())}};
}

}  // namespace pmk::testsupport::text_game
