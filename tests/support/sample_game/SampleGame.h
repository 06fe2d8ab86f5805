#pragma once
// The sample game: a small story of our own, every file of it made here from
// the fixture writers (pictures drawn by code, sound encoded here, scripts
// assembled), so the engine can be played and tested end to end.
#include <cstdint>
#include <string>
#include <vector>

namespace pmk::testsupport {

// What the play-through needs to know of the game it wrote.
struct SampleGameFacts {
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 576;
    // The title picture, drawn in full by the title scenario.
    static constexpr const char* kTitlePicture = "BG/TITLE.OZG";
    // How long the first scene takes to cross over from black to its background.
    static constexpr int kSceneFadeMs = 800;
    // The main script's int every choice leaves its answer in (the frame's
    // parameter 0): the title's (0 start, 1 continue, 2 quit), the scene's branch.
    static constexpr uint32_t kChoiceVariable = 0;
    // The ints the frame shares with the save and load screen: its mode word (1 save,
    // 0 load; the settings screen's pair of words after it) and its result (2: load the named file).
    static constexpr uint32_t kSaveLoadModeVariable = 2;
    static constexpr uint32_t kSaveLoadResultVariable = 3;
    // Set by the main script before the title: non-zero while there is no quick save of slot 0
    // for "つづきから" to continue from: the title shows that row as taken, and says so when it is picked.
    static constexpr uint32_t kNoSaveVariable = 4;
    // The screen's slots, of the kind its files are named with ("DATA00nn.SAV").
    static constexpr int kSaveSlots = 3;
    static constexpr int kSaveKind = 0;
    // The save and load screen's layout (client pixels): slot i's button at
    // (kSlotX, kSlotY + i * kSlotStep), its save's thumbnail at (kThumbX, kThumbY) in it.
    struct SaveScreen {
        static constexpr int kBaseX = 212, kBaseY = 60, kBaseWidth = 600, kBaseHeight = 440;
        static constexpr int kSlotX = 252, kSlotY = 90, kSlotStep = 110, kSlotWidth = 520, kSlotHeight = 80;
        static constexpr int kThumbX = 12, kThumbY = 12, kThumbWidth = 98, kThumbHeight = 55;
        static constexpr int kReturnX = 676, kReturnY = 440, kReturnWord = 3;
        static constexpr int kPartGroup = 2000, kPartPriority = 800, kBasePriority = 850;
    };
    // The settings screen's layout: slider i (music, sound, voice volume, text speed) at
    // (kSliderX, kSliderY + i * kSliderStep), kSliderLength long; a click on its track puts the
    // thumb (kThumbSpan of the range) there. Volumes run 0 to kVolumeTop, the text speed (ms per
    // character) 0 to kSpeedTop.
    struct ConfigScreen {
        static constexpr int kBaseX = 212, kBaseY = 60, kBaseWidth = 600, kBaseHeight = 440;
        static constexpr int kSliders = 4;
        static constexpr int kSliderX = 352, kSliderY = 130, kSliderStep = 80, kSliderLength = 400;
        static constexpr int kSliderThickness = 16, kThumbSpan = 32, kVolumeTop = 256, kSpeedTop = 100;
        static constexpr int kFirstSliderWord = 10, kReturnX = 676, kReturnY = 440, kReturnWord = 99;
        static constexpr int kPartGroup = 2001, kPartPriority = 800, kBasePriority = 850;
    };
    static constexpr int kBgmTrack = 1;
    static constexpr int kVoiceChannel = 6;
    // How long the title waits for a click before it goes on by itself.
    static constexpr int kTitleWaitMs = 5000;
    // The colour of the labels on the dialogs' buttons (0xAARRGGBB).
    static constexpr uint32_t kButtonLabel = 0xFFFFF0A0;
};

// Every file of the game below hostFolder (made when missing), by path
// relative to the folder ('/' separated).
struct SampleGameFile {
    std::string path;
    std::vector<uint8_t> bytes;
};
// saveFolderKind as QL_APP.SYS stores it: 1 keeps the saves in the game's own
// SAVEDATA (tests), 0 in the player's documents folder (what players are given).
// animatedCursor: the wait cursor's steps differ, as a real game's do. width and height: the
// screen the game is drawn at (its window, canvases and whole-screen pictures; the layout stays
// the one of SampleGameFacts, in the top left corner).
std::vector<SampleGameFile> SampleGameFiles(uint8_t saveFolderKind = 1, bool animatedCursor = false,
                                            int width = SampleGameFacts::kWidth, int height = SampleGameFacts::kHeight);

// Writes the files into hostFolder, making the folders they need: false when one cannot be written.
bool WriteGameFiles(const std::string& hostFolder, const std::vector<SampleGameFile>& files);

// Writes the game into hostFolder: false when a file cannot be written.
bool WriteSampleGame(const std::string& hostFolder, uint8_t saveFolderKind = 1, bool animatedCursor = false,
                     int width = SampleGameFacts::kWidth, int height = SampleGameFacts::kHeight);

// The title picture's pixels (0xAARRGGBB, rows top-down) as the game stores it.
std::vector<uint32_t> SampleTitlePixels(int width = SampleGameFacts::kWidth, int height = SampleGameFacts::kHeight);
// The first scene's background (BG/BG01.OZG), which the scene crosses over to from the title.
std::vector<uint32_t> SampleSceneBackgroundPixels(int width = SampleGameFacts::kWidth,
                                                  int height = SampleGameFacts::kHeight);

}  // namespace pmk::testsupport
