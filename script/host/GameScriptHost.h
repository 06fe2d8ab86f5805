#pragma once
// The one script host of the game: natives 3-808, the named effects and
// transitions of the script side, the random generator, the text printer
// and sound manager, the TGS frame, and the fields that the save and frame
// natives set. Tearing it down clears what scripts created in the UI, the
// part factory and script memory, in that order.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/ByteReader.h"
#include "framework/core/MersenneTwister.h"
#include "media/SoundManager.h"
#include "script/host/ScriptHostBase.h"
#include "script/host/SaveSlotFile.h"
#include "script/host/ScriptTextPrinter.h"
#include "script/tgs/TgsScriptVm.h"

namespace pmk {

class GameScriptHost;
class TimerTaskList;

class ImageBase;

// The scenario machine as the game layer's frame: the machine plus six
// parameters, and the run steps natives 791 and 793 drive. The game layer's
// frame implements every step.
class TgsFrameBase : public TgsScriptVm {
public:
    using TgsScriptVm::TgsScriptVm;
    int32_t parameters[6] = {};

    // 0, or non-zero when the screen cannot be built. canvas: the screen
    // canvas the script gave (a DcCanvas), or null for the frame's own.
    virtual int BuildScreen(ImageBase* canvas) = 0;
    // Puts the run's screen up: 0; -2 no screen; -1 the game ended meanwhile.
    virtual int BeginRun(bool resume) = 0;
    // The run's result: 0 end of scenario, -1 the game is ending, -2 no
    // script, -4 a bad record, 4 suspended, else a command's stop code.
    virtual int Interpret() = 0;
    // Takes the run's screen down and unloads the run's scripts.
    virtual void EndRun() = 0;
    // Draws the whole scene into the screen canvas's own picture, so it stays
    // on screen once EndRun took the scene down: 0, or 1 when there is no
    // screen to keep.
    virtual int SnapshotScreen() = 0;
    // A run stopped to be resumed later: the scene stays up.
    virtual void Suspend() = 0;
    // Applies the user settings to the running frame (its choice list,
    // message fonts and history size as the flags ask) and returns the
    // settings-changed byte as it was on entry.
    virtual int ApplyUserConfig(bool choiceList, bool fonts, bool historySize, bool onlyIfChanged,
                                bool clearChanged) = 0;

    // The frame's part of a saved game: its size, written at the end of out,
    // and read back. Load checks the whole part before it changes anything:
    // 0; 1 the machine's state; 2 the history; 3 a message not in the script's
    // table or a value out of range.
    virtual uint32_t GetFrameStateSize(bool history) = 0;
    virtual int SaveFrameState(std::vector<uint8_t>* out, bool history) = 0;
    virtual int LoadFrameState(ByteReader& in, bool keepHistory) = 0;
    // What a save shows of the frame: its title and the excerpt of the
    // current page (0; 1 no text; 2 nothing remains).
    virtual std::string SaveTitle() = 0;
    virtual int BuildTextExcerpt(std::string* out) = 0;
    // The save's thumbnail from the screen: 0; 1 no screen to take it from.
    virtual int RenderSaveThumbnail(SaveSlotHeader* header, bool withoutWindows) = 0;
};

// What the host reaches of the game application and of UI parts other
// layers own, while it is made, restarted and torn down.
class GameHostServices {
public:
    virtual ~GameHostServices() = default;
    // The frame native 791 makes (the game layer's TgsFrame).
    virtual std::unique_ptr<TgsFrameBase> MakeFrame(GameScriptHost& host) = 0;
    // The sound manager's fade list and the part factory's caret list.
    virtual TimerTaskList* FrameTaskList() = 0;
    virtual void ConfigurePartFactory() = 0;
    virtual void InitInGameDialog() = 0;
    virtual void HideInGameNotice() = 0;
    // Ends every pending vsync wait and coarse pacing of the application.
    virtual void EndPacingOverrides() = 0;
    // The frame natives' failure notices (OK box, stop icon).
    virtual void ShowFrameMessage(const char* text) = 0;
    // A scenario loaded, or a saved run came back with its own: the script got over any
    // failure noticed before it.
    virtual void ScenarioLoaded() {}
    // The application's end request (set by a return to the title).
    virtual bool EndRequested() = 0;
};

// The frame a host without a game makes: the base frame over the host's memory and files.
std::unique_ptr<TgsFrameBase> MakeBaseFrame(GameScriptHost& host);
// A frame native's failure notice as the application's OK box with the stop icon.
void ShowFrameMessageBox(const char* text);

// The host's sound manager: a back-pointer to the host, and the game's
// settings for its voices.
class GameSoundManager : public SoundManager {
public:
    explicit GameSoundManager(GameScriptHost* host) : host_(host) {}
    GameScriptHost* Host() const { return host_; }
    bool VoiceRepeatListed() const override;

private:
    GameScriptHost* host_;
};

extern SoundManager* gSoundManager;

class GameScriptHost : public ScriptHostBase {
public:
    // services: null for none (tests without a game around the host).
    explicit GameScriptHost(GameHostServices* services = nullptr);
    ~GameScriptHost() override;

    // Restarts "MAIN" with the restart boot value (negated when positive is
    // false): 0; 1 "MAIN" failed to load.
    int RestartMain(bool positive);
    // The script-side effects and transitions, registered by name.
    void RegisterEffects();
    // The pop-up hints as the settings have them (APP_CFG.DAT's byte 16 and word at 20): shown
    // after the delay and kept until the hover ends. 0.
    int ApplyPopupHintSettings();
    // Native 12: the user settings onto the running frame, or without one
    // onto the given parts (script handles; textWindow -1 and 0 none), the
    // font (0: the default font) and the backlog. Returns the
    // settings-changed byte as it was on entry (the frame's answer when a
    // frame runs).
    int ApplyUserConfig(bool onlyIfChanged, bool clearChanged, int32_t textWindow, int32_t listPart, int32_t font,
                        bool applyFont, bool applyBacklog);

    void OnModuleUnload() override { SaveChoicesToBacklog(); }
    void OnReset() override { SaveChoicesToBacklog(); }
    void SaveChoicesToBacklog();

    // Native 791: a new frame (the previous one deleted) on the given screen
    // canvas (null: the frame's own) with the six parameters, its script
    // folder, init data and read log. 0; 2 the screen cannot be built; 3 the
    // init data is broken; -1 no frame was made. On failure there is no frame.
    int CreateFrame(ImageBase* canvas = nullptr);
    // Native 793: 1 no frame; 2 the script cannot be loaded; 1 the run ended
    // because the game is ending; else 0. The run's result goes into the
    // retTgsExp and retAppProc words.
    int RunFrame(int32_t loadFlag, const char* name);
    void DeleteFrame();
    TgsFrameBase* Frame() const { return frame_.get(); }

    ScriptTextPrinter& Printer() { return *printer_; }
    GameSoundManager& Sound() { return *sound_; }
    GameHostServices* Services() const { return services_; }
    // The Mersenne Twister of natives 86 and 87, made on first use.
    MersenneTwister& Twister();
    bool HasTwister() const { return twister_ != nullptr; }
    // An engine string or data block handed to the script: a copy in script
    // memory kept per (owner, key) and refreshed when the bytes change, so
    // earlier answers for other owners stay valid. 0 for null text or data,
    // or a full arena.
    uint32_t HandOutString(const void* owner, int key, const char* text) {
        return text ? HandOutBytes(owner, key, text, static_cast<uint32_t>(std::strlen(text) + 1)) : 0;
    }
    uint32_t HandOutBytes(const void* owner, int key, const void* data, uint32_t size);
    // Frees the copies handed out for an owner (every key, or one) when what they copied is gone.
    void DropHandedOut(const void* owner);
    void DropHandedOut(const void* owner, int key);

    // --- Saves. The options and automatic slot counters live in the
    // application's settings block; without one the defaults hold.
    SaveSlots Slots();
    // 0; 1 variables failed; 2 backlog failed; 3 frame state failed (out untouched).
    int BuildSaveState(std::vector<uint8_t>* out, bool withHistory);
    // All or nothing: 0; 1 null; 2 variables failed; 3 backlog or frame state
    // failed. A failure leaves the game as it was.
    int RestoreSaveState(std::span<const uint8_t> state);
    // 0; 1 no screen for the thumbnail; 5 the file cannot be written; 6 the
    // state cannot be built; -1 a negative slot of a kind without automatic slots.
    int WriteSaveFile(int kind, int slot);
    // ReadSaveFile's result; -1 no such file. A negative kind takes the path
    // from the program-wide message string.
    int LoadSaveFile(int kind, int slot);
    // 0; 1 open failed; 2 out of memory; 3 bad magic, sizes, checksum or
    // packing; 4 the state failed; 5 a format word other than 0.
    int ReadSaveFile(const std::string& path);
    int RememberState();
    // -1 none; else RestoreSaveState's result. The state is consumed either way.
    int RestoreRememberedState();
    void ForgetRememberedState() { remembered_.reset(); }
    bool HasRememberedState() const { return remembered_ != nullptr; }
    // The picture of the canvas native 41 named, for a save without a frame:
    // 0; 1 no such canvas; 3 the work image failed.
    int RenderCanvasThumbnail(SaveSlotHeader* header, bool withoutWindows);
    // The printer's current message as an excerpt (no frame): "【speaker】\r\n" and the text.
    std::string BuildPrinterExcerpt();

    // Fields the save and frame natives set.
    int32_t tgsParameters[6] = {};
    int32_t saveThumbnailSource = 0;
    uint32_t saveThumbnailName = 0;
    uint16_t restartBootValue = 1;
    uint32_t messageFlagVariable = 0;
    uint32_t saveTitle = 0;
    std::vector<uint8_t> saveBlock;

private:
    GameHostServices* services_;
    std::unique_ptr<GameSoundManager> sound_;
    std::unique_ptr<ScriptTextPrinter> printer_;
    std::unique_ptr<TgsFrameBase> frame_;
    std::unique_ptr<MersenneTwister> twister_;
    std::unique_ptr<std::vector<uint8_t>> remembered_;
    // Script addresses of the copies handed out, freed with the host.
    std::map<std::pair<const void*, int>, uint32_t> handedOut_;
};

int32_t Native_ApplyUserConfig(NativeArgs& args);   // 12
int32_t Native_SetRestartValues(NativeArgs& args);  // 39
int32_t Native_MarkVariable(NativeArgs& args);      // 40
int32_t Native_SetSaveThumbnail(NativeArgs& args);  // 41
int32_t Native_TgsInit(NativeArgs& args);           // 791
int32_t Native_TgsRelease(NativeArgs& args);        // 792
int32_t Native_TgsRun(NativeArgs& args);            // 793
int32_t Native_TgsSetParam(NativeArgs& args);       // 794

}  // namespace pmk
