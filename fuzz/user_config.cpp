// USER.CFG as a save folder holds it: four length-prefixed blocks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adv/app/AppConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> exact(data, data + size);
    pmk::EngineSettings engine;
    pmk::ScreenState screen;
    pmk::GameUserOptions game;
    std::string folder;
    const pmk::UserConfigRecords records{&engine, &screen, &game, &folder};
    pmk::ReadUserConfig(exact.data(), exact.size(), records);
    // The folder is a text: never longer than its block, never holding a NUL.
    if (folder.size() > size || folder.find('\0') != std::string::npos) __builtin_trap();
    // What is written reads back the same.
    const std::vector<uint8_t> written = pmk::UserConfigFile(records);
    pmk::EngineSettings engine2;
    pmk::ScreenState screen2;
    pmk::GameUserOptions game2;
    std::string folder2;
    pmk::ReadUserConfig(written.data(), written.size(), {&engine2, &screen2, &game2, &folder2});
    if (engine2.Bytes() != engine.Bytes() || screen2.Bytes() != screen.Bytes() || game2.Bytes() != game.Bytes() ||
        folder2 != folder)
        __builtin_trap();
    return 0;
}
