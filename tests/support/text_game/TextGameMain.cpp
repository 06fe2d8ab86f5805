// MAIN: no title screen; it opens the sound device and plays TEXTGAME, carries out
// what the run asks for (a chosen load, back to the last choice), and after
// the story prints a message of its own with the script text printer, then
// ends the program.
#include <string>

#include "tests/support/other_game/MainScriptBuilder.h"
#include "tests/support/other_game/NativeNumbers.h"
#include "tests/support/other_game/OtherGameScripts.h"
#include "tests/support/text_game/TextGameLayout.h"
#include "tests/support/text_game/TextGameScenario.h"

namespace pmk::testsupport::text_game {

namespace {

using othergame::A;
using othergame::kResult;
using othergame::T;
using othergame::V;

using namespace othergame::native;

// The printer's show borrows the other game's title and save-screen variables,
// which this game never uses otherwise.
constexpr uint32_t kShowCanvas = othergame::kCanvas, kFont = othergame::kItemNew, kPaper = othergame::kItemLoad,
                   kPaperSprite = othergame::kItemQuit, kToken = othergame::kMouseX;

// Where the printed paper sits on the screen, and where its pages start on it.
constexpr int32_t kPaperX = 62, kPaperY = 60, kPaperWidth = 900, kPaperHeight = 460;
constexpr int32_t kTextLeft = 20, kCaptionTop = 16, kPageOneTop = 70, kPageTwoTop = 250;

// A compiled message: kind 1, number 0x0101 (no zero byte before the text), a caption of two
// parts (speaker, title) and a body of two pages with a wait mark, line breaks, a command and "@@".
const std::string kMessage =
    "\x01\x01\x01"
    "#PRINTER\\The script prints this itself$"
    "Page one, a letter at a time (DrawNext, run flag 0).\\"
    "Line two after a backslash; a wait mark next:$"
    " 1.5 s later, on.\\"
    "A command <7>is not drawn between two spaces.&"
    "Page two, a run at a time (run flag 1): it starts\\"
    "again at the left, lower down; @@ prints one at-sign.\\"
    "Then the program ends by itself.";

void BindPrinter(othergame::MainScriptBuilder& s, int32_t top) {
    s.Native(kSetupTextPrinter, {V(kPaper), V(kPaperSprite), A(kTextLeft), A(top), V(kFont), A(0), A(0), A(1)},
             kResult);
}

// Reads the message token by token; runFlag 0 draws a letter per call, 1 a run up to the next code.
// Leaves at the page end (4) or the text end (5), or on anything unexpected.
void PrintPage(othergame::MainScriptBuilder& s, const std::string& name, int32_t runFlag) {
    s.Label(name);
    othergame::WaitFrames(s, name + "_pace", runFlag == 0 ? 3 : 40);
    s.Native(kDrawNextText, {A(runFlag)}, kToken);
    s.JumpIfEqual(kToken, 0, name);
    s.JumpIfEqual(kToken, 7, name);
    s.JumpIfEqual(kToken, 1, name + "_mark");
    s.Jump(name + "_out");
    s.Label(name + "_mark");
    othergame::WaitFrames(s, name + "_held", 90);
    s.Jump(name);
    s.Label(name + "_out");
}

// After the story: a paper of the script's own on a canvas of its own, printed page by page.
void PrinterShow(othergame::MainScriptBuilder& s) {
    s.Native(kCreateCanvas, {A(kScreenWidth), A(kScreenHeight), A(32), A(2)}, kShowCanvas);
    s.Native(kSetScreenCanvas, {V(kShowCanvas)}, kResult);
    s.Native(kSetLayerBackgroundColor, {V(kShowCanvas), A(0x203020), A(1)}, kResult);
    s.Native(kCreateGlyphFont, {T("\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"), A(26)},
             kFont);  // ＭＳ ゴシック
    s.Native(kSetFontColor, {V(kFont), A(255), A(250), A(200)}, kResult);
    s.Native(kCreateImage, {A(kPaperWidth), A(kPaperHeight), A(32), A(0)}, kPaper);
    s.Native(kCreateSprite, {V(kPaper), A(0xffff), A(0), A(0), A(0), A(0), A(0)}, kPaperSprite);
    s.Native(kDrawablePosition, {V(kPaperSprite), A(kPaperX), A(kPaperY)}, kResult);
    s.Native(kInsertDrawable, {V(kShowCanvas), V(kPaperSprite), A(100), A(0), A(0)}, kResult);
    BindPrinter(s, kPageOneTop);
    s.Native(kSetMessageText, {T(kMessage)}, kResult);
    // The speaker part of the caption, drawn whole at the top.
    s.Native(kDrawTextPart, {A(kTextLeft), A(kCaptionTop), A(1), A(0), A(0xff), A(0)}, kResult);
    PrintPage(s, "page_one", 0);
    s.JumpIfEqual(kToken, 5, "printed");
    othergame::WaitFrames(s, "between", 60);
    BindPrinter(s, kPageTwoTop);
    PrintPage(s, "page_two", 1);
    s.Label("printed");
    othergame::WaitFrames(s, "read_it", 180);
}

}  // namespace

std::vector<uint8_t> MainModule() {
    // Voices play on channel 6.
    return othergame::StoryMainModule("TEXTGAME", 12, [](othergame::MainScriptBuilder& s) {
        // The frame writes the read marks (TEXT_LOG.DAT) when it goes.
        s.Native(kTgsRelease, {}, kResult);
        PrinterShow(s);
    });
}

}  // namespace pmk::testsupport::text_game
