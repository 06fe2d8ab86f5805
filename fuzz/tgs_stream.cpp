// Any bytes as a scenario's code stream: interpreted record by record
// against recorded frame operations, with one script variable, for a
// bounded number of records and expression steps; then every queued record
// left in the text buffer is decoded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adv/tgs/TgsFrame.h"
#include "fuzz/ScriptFuzzCommon.h"
#include "tests/support/RecordingFrameOps.h"
#include "tests/support/ScreenlessTgsFrame.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Variables() {
    // "SOB1", one kind-0 variable of two words, no fixups.
    std::vector<uint8_t> v = {'S', 'O', 'B', '1'};
    Put32(v, 8);
    for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(i));
    Put32(v, 1);
    v.push_back(0);
    v.push_back(1);
    Put32(v, 0);
    Put32(v, 8);
    Put32(v, 0);
    Put32(v, 0);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::fuzz::MemoryScriptFiles files(true);
    std::vector<uint8_t> tob = {'T', 'O', 'B', '1'};
    Put32(tob, 8);
    Put32(tob, 0);
    Put32(tob, 8);
    Put32(tob, 0);
    tob.insert(tob.end(), data, data + size);
    files.files["SCRIPT\\F.TOB"] = tob;
    files.files["SCRIPT\\USER_VAR.SOB"] = Variables();
    // The name table: "F" and "B", with room for 64 message marks each.
    std::vector<uint8_t> names;
    Put32(names, 2);
    for (const char* n : {"F", "B"}) {
        names.push_back(2);
        names.push_back(static_cast<uint8_t>(n[0]));
        names.push_back(0);
        Put32(names, 64);
        Put32(names, 0);
    }
    files.files["SCRIPT\\TGS_INIT.DAT"] = names;
    files.files["SCRIPT\\B.TOB"] = {'T', 'O', 'B', '0', 8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};

    pmk::GameScriptHost host;
    host.SetFileAccess(&files);
    host.LoadProgram(nullptr, "SCRIPT\\USER_VAR.SOB", nullptr, false, false);
    pmk::testsupport::RecordingFrameOps ops;
    // No screen here: nothing to build, keep or give back.
    pmk::testsupport::ScreenlessTgsFrame frame(host, &ops);
    frame.SetScriptDirectory("SCRIPT");
    frame.LoadInitData("TGS_INIT.DAT");
    frame.SetRecordLimit(256);
    frame.ExecContext().SetStepLimit(4096);
    if (frame.LoadScript("F") != 0) return 0;
    frame.BeginRun(false);
    const int result = frame.Interpret();
    if (result == -2) __builtin_trap();
    // Queued records in the page text decode, or are refused, within the buffer.
    const std::vector<uint8_t> text = frame.TextBuffer();
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != 0 || text[i + 1] != '[') continue;
        size_t pos = i + 2;
        pmk::TgsQueuedCommand q;
        if (frame.DecodeQueuedCommand(&pos, &q) == 0) {
            if (pos > text.size()) __builtin_trap();
            frame.DispatchCommand(q.opcode, q.args);
            frame.ReleaseQueued(&q);
            i = pos - 1;
        }
    }
    return 0;
}
