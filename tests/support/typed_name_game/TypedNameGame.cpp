#include "tests/support/typed_name_game/TypedNameGame.h"

#include <stdexcept>
#include <vector>

#include "tests/support/ScenarioAssembler.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TobWriter.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk::testsupport {
namespace {

std::vector<uint8_t> MainModule() {
    SobAssembler a;
    // The name's buffer: 16 bytes of script memory, empty.
    a.Op(5, {NativeRef(76), Ref("nameSize"), Ref("r")})
        .Op(32, {Ref("r"), Ref("nameArg")})
        .Op(32, {Ref("r"), Ref("boxText")})
        .Op(32, {Ref("r"), Ref("folderName")})
        .Op(5, {NativeRef(719), Ref("attach"), Ref("r")})
        .Op(5, {NativeRef(241), Ref("noArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("screen")})
        .Op(5, {NativeRef(239), Ref("canvasArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("next")})
        .Op(5, {NativeRef(253), Ref("sceneCanvases"), Ref("r")})
        .Op(5, {NativeRef(791), Ref("initArgs"), Ref("r")})
        .Op(5, {NativeRef(793), Ref("runArgs"), Ref("r")})
        .Op(5, {NativeRef(792), Ref("noArgs"), Ref("r")})
        .Op(5, {NativeRef(73), Ref("inputArgs"), Ref("r")})
        // The answer picks the box: 0 an OK box, 1 a Yes/No one.
        .Op(32, {Ref("r"), Ref("style")})
        .Op(5, {NativeRef(162), Ref("folderArgs"), Ref("r")})
        .Op(5, {NativeRef(799), Ref("boxArgs"), Ref("r")})
        .Op(1)
        .Data("attach", {Val(1)})
        .Data("noArgs", {Val(0)})
        .Data("canvasArgs", {Val(SampleGameFacts::kWidth), Val(SampleGameFacts::kHeight), Val(32), Val(1)})
        .Data("sceneCanvases", {Named(Val(0), "screen"), Named(Val(0), "next")})
        .Data("initArgs", {Val(0), Val(0), Val(0)})
        .Data("runArgs", {Val(0), Ref("scenarioName")})
        .Data("nameSize", {Val(16)})
        // The native answers in its first argument slot: each call has slots of its own.
        .Data("inputArgs", {Named(Val(0), "nameArg")})
        .Data("folderArgs", {Named(Val(0), "folderName")})
        .Data("boxArgs", {Named(Val(-1), "style"), Ref("boxCaption"), Named(Val(0), "boxText")})
        .Data("r", {Val(0)})
        .String("scenarioName", "NAME")
        .String("boxCaption", TypedNameGameFacts::kBoxCaption);
    return a.Module();
}

std::vector<uint8_t> NameScenario(int32_t typingWaitMs) {
    ScenarioAssembler s;
    s.Record(104, {Str("BG/BG01.OZG"), Int(0)}).Record(94, {Int(0)});
    // Waits that keys do not cut short, the player typing in them; short ones, so that a play on
    // the play clock moves it in steps.
    constexpr int32_t kStepMs = 100;
    for (int32_t waited = 0; waited < typingWaitMs; waited += kStepMs) s.Record(21, {Int(kStepMs)});
    s.End();
    TobSpec spec;
    spec.labels = {{"START", 0}};
    spec.code = s.Code();
    return WriteTob(spec).bytes;
}

}  // namespace

bool WriteTypedNameGame(const std::string& folder, uint8_t runMode, int32_t typingWaitMs) {
    std::vector<SampleGameFile> files = SampleGameFiles();
    std::vector<uint8_t> engine(23, 1);
    engine[0] = runMode;
    engine[5] = 2;  // a screen canvas with layers
    for (SampleGameFile& f : files) {
        if (f.path == "SCRIPT/MAIN.SOB") f.bytes = MainModule();
        if (f.path == "SCRIPT/TGS_INIT.DAT") f.bytes = WriteTgsInit({{"NAME", 1200, 1}}).bytes;
        if (f.path == "USER.CFG") f.bytes = UserConfigFile(engine, 2);
    }
    files.push_back({"SCRIPT/NAME.TOB", NameScenario(typingWaitMs)});
    return WriteGameFiles(folder, files);
}

void WriteTypedNameGameForPlay(const std::string& folder) {
    if (!WriteTypedNameGame(folder, 0, 10000)) throw std::runtime_error("could not write the game into " + folder);
}

}  // namespace pmk::testsupport
