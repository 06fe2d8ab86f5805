// The three scenarios (prologue, chapter with the choice, epilogue with the
// load it offers), their TOB files and TGS_INIT.DAT, written from the layouts.
#include "tests/support/other_game/OtherGameScenarios.h"

#include <string>
#include <utility>

#include "tests/support/ScenarioAssembler.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/other_game/OtherGameScripts.h"
#include "tests/support/other_game/ScenarioOpcodes.h"

namespace pmk::testsupport::othergame {

namespace {

using namespace othergame::opcode;

// Shift-JIS.
const std::string kAki = "\x83\x41\x83\x4c";  // アキ
// Each character takes two bytes, written as escapes so that the source file's own encoding has no
// effect on them.
const std::string kRen = "\x83\x8c\x83\x93";  // レン
const std::string kOpen = "\x81\x75";         // 「
const std::string kClose = "\x81\x76";        // 」

std::string Quote(const std::string& text) { return kOpen + text + kClose; }

// Builds one scenario; a page's message number is its position in the entry table.
class Scenario {
public:
    ScenarioAssembler& Code() { return code_; }

    // A speaker page: the speaker, the message start, the text, the page end. Loading resumes at the speaker.
    void Page(const std::string& speaker, const std::string& text, const std::string& secondLine = "") {
        Begin(speaker);
        code_.Text(text);
        // An empty second line leaves out the line break too, so the page stays a single line.
        if (!secondLine.empty()) {
            code_.Record(kLineBreak);
            code_.Text(secondLine);
        }
        code_.Record(kPageEnd);
    }
    // A page that ends in a choice instead of a click.
    void ChoicePage(const std::string& speaker, const std::string& text, const std::string& first,
                    const std::string& second) {
        // Shares Begin with Page, so a choice page takes a message number and an entry like any
        // other.
        Begin(speaker);
        code_.Text(text);
        code_.Record(kChoices, {Absent(), Str(first), Str(second)});
        // Stands where Page puts its page end.
        code_.Record(kChoiceWait);
    }
    void Sprite(int32_t index, const std::string& file, int32_t place) {
        code_.Record(kSprite, {Int(index), Str(file), Int(place), Int(0), Int(0), Int(0)});
    }
    // The same record as Sprite with the index alone: no file means the slot is emptied.
    void ClearSprite(int32_t index) { code_.Record(kSprite, {Int(index)}); }
    void Music(int32_t track) { code_.Record(kMusic, {Int(track), Int(0), Int(1)}); }
    // Goes to label when the last choice took its second item.
    void IfSecondChoice(const std::string& label) {
        // The first item falls through to the next record, so its branch is written straight after
        // this call.
        code_.Record(kJumpIfTrue, {Target(label)}, VarCondition(kChoice, 0));
    }
    // The same jump record without a condition, so it is taken whenever it is reached.
    void GoTo(const std::string& label) { code_.Record(kJumpIfTrue, {Target(label)}); }

    // Ends the command stream, so call it once, after the last record.
    std::vector<uint8_t> Tob() { return PagedTob(code_, pages_); }
    int Pages() const { return pages_; }

private:
    void Begin(const std::string& speaker) {
        // The label goes before the speaker record; placed after it, a page entered through the
        // entry table would miss its speaker.
        code_.Label("m" + std::to_string(pages_));
        if (!speaker.empty()) code_.Record(kSpeaker, {Str(speaker)});
        code_.Record(kMessageStart, {Int(pages_)});
        ++pages_;
    }

    ScenarioAssembler code_;
    // Both the count so far and the number the next page will get.
    int pages_ = 0;
};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // Lowest byte first: 500 is written as F4 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string BackgroundName(int i) {
    // The layout table uses forward slashes because the same names serve as paths on disk;
    // "BG/BG01.OZG" becomes "BG\BG01.OZG" for the script.
    std::string name = kBackgrounds[i].file;
    for (char& c : name) {
        if (c == '/') c = '\\';
    }
    return name;
}

}  // namespace

// Writes the mark, the label section, the entry section and the stream in that order. The offsets
// are stored as given, so the caller has to supply them relative to what the reader expects.
std::vector<uint8_t> WriteTob1(const std::vector<std::pair<std::string, uint32_t>>& labels,
                               const std::vector<uint32_t>& entries, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> labelBytes;
    for (const auto& [name, offset] : labels) {
        // Counts the name, its closing zero and the four offset bytes, but not this byte itself:
        // "start" gives 5 + 5 = 10 and takes 11 bytes in all.
        labelBytes.push_back(static_cast<uint8_t>(name.size() + 5));
        labelBytes.insert(labelBytes.end(), name.begin(), name.end());
        labelBytes.push_back(0);
        PutU32(labelBytes, offset);
    }
    std::vector<uint8_t> out = {'T', 'O', 'B', '1'};
    // The size covers its own word and the count word as well, hence the 8. With "start" as the
    // only label it is 8 + 11 = 19.
    PutU32(out, static_cast<uint32_t>(8 + labelBytes.size()));
    PutU32(out, static_cast<uint32_t>(labels.size()));
    out.insert(out.end(), labelBytes.begin(), labelBytes.end());
    // Counted the same way: the prologue's three pages give 8 + 4 * 3 = 20.
    PutU32(out, static_cast<uint32_t>(8 + 4 * entries.size()));
    PutU32(out, static_cast<uint32_t>(entries.size()));
    for (uint32_t e : entries) PutU32(out, e);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<ScenarioFile> Scenarios() {
    std::vector<ScenarioFile> files;

    Scenario prologue;
    // The scene is set before the first page, so these records lie ahead of label "m0" and
    // entering at that page's entry does not run them.
    prologue.Code().Record(kBackground, {Str(BackgroundName(0)), Int(0)});
    prologue.Sprite(0, "CH\\AKI.OZG", 0);
    prologue.Music(1);
    prologue.Code().Record(kSaveTitle, {Str("Prologue")});
    prologue.Page(kAki, Quote("Prologue, page one."), "Aki stands in the middle.");
    prologue.Sprite(1, "CH\\REN.OZG", 2);
    prologue.Page(kRen, Quote("Prologue, page two."), "Ren comes in on the right.");
    prologue.Page("", "Prologue, page three. Nobody speaks.");
    files.push_back({"PROLOGUE", prologue.Tob(), static_cast<uint32_t>(prologue.Pages()), 0});

    Scenario chapter;
    chapter.Code().Record(kBackgroundCross, {Str(BackgroundName(1)), Int(500)});
    chapter.Code().Record(kWaitTransition, {Int(1)});
    chapter.Sprite(0, "CH\\AKI.OZG", 1);
    chapter.Sprite(1, "CH\\REN.OZG", 2);
    chapter.Music(2);
    chapter.Code().Record(kSaveTitle, {Str("Chapter")});
    chapter.Page(kAki, Quote("Chapter, page one."), "Aki on the left, Ren on the right.");
    chapter.ChoicePage(kRen, Quote("Which way do we go?"), "Left, with Aki", "Right, with Ren");
    // Both branches are always in the file, so their pages take numbers 2 and 3 whichever way the
    // player goes, and the shared last page is 4.
    chapter.IfSecondChoice("right");
    chapter.ClearSprite(1);
    chapter.Page(kAki, Quote("Left it is."), "Only Aki stays.");
    // Without this jump the left branch would run on into the right one.
    chapter.GoTo("merge");
    chapter.Code().Label("right");
    chapter.ClearSprite(0);
    chapter.Page(kRen, Quote("Right it is."), "Only Ren stays.");
    chapter.Code().Label("merge");
    chapter.Page("", "Chapter, last page. Both roads meet here.");
    // Counts all five pages, although one playthrough shows only four of them.
    files.push_back({"CHAPTER", chapter.Tob(), static_cast<uint32_t>(chapter.Pages()), 1});

    Scenario epilogue;
    epilogue.Code().Record(kBackground, {Str(BackgroundName(2)), Int(0)});
    epilogue.Sprite(0, "CH\\AKI.OZG", 0);
    epilogue.Music(3);
    epilogue.Code().Record(kSaveTitle, {Str("Epilogue")});
    epilogue.Page(kAki, Quote("Epilogue, page one."));
    epilogue.ChoicePage(kAki, Quote("Load the newest quick save?"), "Yes, load it", "No, finish");
    // The second item skips both the load request and the jump behind it, and lands on the closing
    // page.
    epilogue.IfSecondChoice("finish");
    {
        // Main-script code in the scenario: ask MAIN to load once this run has ended.
        SobAssembler ask;
        // Stores 1 in kWantLoad; 31 is the store operation that MainScriptBuilder uses too. MAIN
        // tests the variable when the run ends, clears it and loads, or goes on to the next
        // chapter if loading fails.
        ask.Op(31, {Val(1), VarRef(kWantLoad)});
        // Returns from the embedded code, so that the scenario goes on with the jump below.
        ask.Op(1);
        epilogue.Code().Script(ask);
    }
    // Passes over the closing page, so this run ends at once and MAIN can start the load.
    epilogue.GoTo("the_end");
    epilogue.Code().Label("finish");
    epilogue.Page(kAki, Quote("The end. Thank you for playing."));
    epilogue.Code().Label("the_end");
    files.push_back({"EPILOGUE", epilogue.Tob(), static_cast<uint32_t>(epilogue.Pages()), 1});
    return files;
}

std::vector<uint8_t> TgsInitFile(const std::vector<ScenarioFile>& scenarios) {
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(scenarios.size()));
    for (const ScenarioFile& s : scenarios) {
        // Includes the closing zero, so "CHAPTER" has length 8.
        out.push_back(static_cast<uint8_t>(s.name.size() + 1));
        out.insert(out.end(), s.name.begin(), s.name.end());
        out.push_back(0);
        PutU32(out, s.messages);
        PutU32(out, s.choices);
    }
    return out;
}

std::vector<uint8_t> PagedTob(ScenarioAssembler& code, int pages) {
    // The stream has to be ended before its bytes are taken, or the file would lack its end.
    code.End();
    const std::vector<uint8_t> stream = code.Code();
    std::vector<uint32_t> entries;
    // Needs a label for each number below pages. Message m is found at position m of the table,
    // which is why Begin numbers pages without gaps.
    for (int m = 0; m < pages; ++m) entries.push_back(code.Offset("m" + std::to_string(m)));
    return WriteTob1({{"start", 0}}, entries, stream);
}

}  // namespace pmk::testsupport::othergame
