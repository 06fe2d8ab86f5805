/*
 * Compares the Japanese system report, brief and detailed, with complete expected texts, and
 * checks the number formatters on their own. The fixture describes a rich machine and ties its
 * members into ReportSources; Report then runs BuildSystemReport into a sink and decodes the CP932
 * result. As sources points at several of those members, a test can change them in place and call
 * Report again. The sound devices sit in a global list instead, filled in SetUp and cleared in
 * TearDown.
 */
#include "framework/app/SystemReport.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/CodePage.h"
#include "tests/support/MachineFixtures.h"

namespace pmk {
namespace {

using namespace testsupport;

// A failed conversion marks the test as failed but does not stop it; whatever out holds is still
// returned and compared.
std::string Utf8(const std::string& cp932) {
    std::string out;
    EXPECT_TRUE(platform::Cp932ToUtf8(cp932, &out)) << "not CP932";
    return out;
}

// Replaces the clock measurement, so the expected text does not depend on the real processor. The
// fraction must vanish: 2400.4 is expected as 2.40GHz.
float Clock2400() { return 2400.4f; }

// sources points at product, display, monitors and cpu, which belong to the same fixture object
// and so live as long as it does. facts is not among them; it reaches the report through
// SystemInfo.
class SystemReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        FillRichMachine(facts);
        monitors = RichMonitors();
        FillRichDisplay(display);
        // With true the detailed report is expected to add its line about several sound devices,
        // while still naming only Speakers.
        FillSoundDevices(true);
        cpu = RichCpu();
        product = SampleProduct();
        sources.product = &product;
        sources.direct3DRequested = true;
        sources.display = &display;
        // Unlike the pointer fields, input is held as a copy, so a test that wants other input
        // must assign sources.input itself.
        sources.input = RichInput();
        sources.timing = {true, false};
        sources.monitors = &monitors;
        sources.cpu = &cpu;
        sources.baseFolder = "Z:\\game\\";
        sources.measureClock = &Clock2400;
    }
    void TearDown() override { gSoundDeviceList.clear(); }

    // Builds SystemInfo anew on every call, so that changes made to facts between two reports take
    // effect.
    std::string Report(bool detailed) {
        SystemInfo info(facts);
        StringSink sink;
        sink.text = "left over";  // the report starts from an empty text
        BuildSystemReport(info, sink, detailed, sources);
        return Utf8(sink.text);
    }

    FakeSystemFacts facts;
    std::vector<MonitorRecord> monitors;
    DisplayState display;
    CpuInfo cpu;
    ApplicationInfo product;
    ReportSources sources;
};

// Kept apart from kRichSystem because the brief report puts its CPU line between the two, while
// the detailed one joins them and describes the CPU in a section of its own.
const char* const kRichHeader =
    "「テスト」Version 1.02a\r\n"
    "(C) Pellmark\r\n"
    "http://example.invalid/\r\n"
    "\r\n"
    "------ システム ------\r\n"
    "OS              : Windows 7 Ultimate (6.01.7601 Service Pack 1) 日本語\r\n"
    "DirectX         : DirectX 9 (4.09.00.0904)\r\n";

// The amounts in use are worked out from total and free: 256.000 - 192.500 = 63.500 MB of video
// memory, and 32768 - 20480 = 12288 MB of page file.
const char* const kRichSystem =
    "メモリ          : 16384MB (6144MB 使用可能)\r\n"
    "ビデオメモリ    : 256.000 MB (63.500MB 使用中 / 192.500MB 使用可能)\r\n"
    "ページファイル  : 12288MB 使用中 / 20480MB 使用可能\r\n"
    "ディスプレイ    : 1920x1080 32bit 60Hz (Primary)\r\n"
    "                  1280x1024 32bit 75Hz\r\n"
    "画面更新方法    : DirectDraw\r\n"
    // The paths as the player finds them on this machine, not in the engine's drive form.
    "実行ファイル    : /game/GAME.EXE\r\n"
    "作業フォルダ    : /game/\r\n"
    "高分解能タイマー: 有効\r\n"
    "フレームスキップ: 無効\r\n"
    "\r\n";

// The brief form closes with on/off lines and gives no clock, cache, drive or process details. Its
// CPU line has the short name first and the full one in brackets, the reverse of the start-up log.
TEST_F(SystemReportTest, BriefReport) {
    const std::string expected = std::string(kRichHeader) +
                                 "CPU             : Core i7 [ Intel(R) Core(TM) i7 CPU ]\r\n" + kRichSystem +
                                 "------ デバイス ------\r\n"
                                 "ビデオカード    : Soft Adapter\r\n"
                                 "サウンドカード  : Speakers\r\n"
                                 "DirectDraw      : HAL\r\n"
                                 "Direct3D        : HAL\r\n"
                                 "VSync待ち描画   : 使用する\r\n"
                                 "DirectDraw Flip : 使用しない\r\n"
                                 "DirectSound     : 無効\r\n"
                                 "DirectInput     : 有効\r\n"
                                 "ジョイスティック: 有効\r\n"
                                 "MMX命令         : 有効\r\n"
                                 "SSE命令         : 有効\r\n";
    EXPECT_EQ(Report(false), expected);
}

// DirectSound is expected as 無効 (off) although Speakers is listed: the device list does not decide
// that state, and the fixture sets none. The clock, which the brief form omits, comes from
// measureClock here.
TEST_F(SystemReportTest, DetailedReport) {
    const std::string expected = std::string(kRichHeader) + kRichSystem +
                                 "------ フルスクリーンモード ------\r\n"
                                 "ディスプレイ      : Soft Monitor\r\n"
                                 "                    1024x768 32bit\r\n"
                                 "< DirectDraw >\r\n"
                                 "ビデオカード      : Soft Adapter\r\n"
                                 "ドライバファイル  : soft.drv\r\n"
                                 "ドライバ Version  : 6.14.10.4\r\n"
                                 "動作モード        : HAL\r\n"
                                 "ハードウェア拡縮  : 有効\r\n"
                                 "プライマリバッファ: VRAM / Caps[0x00004200]\r\n"
                                 "バックバッファ    : システムメモリ / Caps[0x00000804]\r\n"
                                 "ピクセル情報      : 32bit Type[0x0016] RGB888/00ff0000:0000ff00:000000ff\r\n"
                                 "VSync待ち描画     : 使用する\r\n"
                                 "DirectDraw Flip   : 使用しない\r\n"
                                 "------ Direct3D ------\r\n"
                                 "動作モード            : HAL\r\n"
                                 "αブレンディング      : 有効\r\n"
                                 "グーローαブレンド    : 有効\r\n"
                                 "αテスト              : 無効\r\n"
                                 "隠れサーフェスの除去  : 無効\r\n"
                                 "最大テクスチャステージ: 8\r\n"
                                 "最小テクスチャサイズ  : 1 x 1\r\n"
                                 "最大テクスチャサイズ  : 4096 x 4096\r\n"
                                 "テクスチャ能力        : 0x00000102\r\n"
                                 "テクスチャブレンド能力: 0x00ffffff\r\n"
                                 "転送元αブレンド能力  : 0x00001fff\r\n"
                                 "転送先αブレンド能力  : 0x00001fff\r\n"
                                 "テクスチャサイズ制限  : 幅と高さは2の二乗 / 特定条件下で制限なし\r\n"
                                 "<サポートテクスチャフォーマット>\r\n"
                                 "  16bpp   RGB    5,6,5\r\n"
                                 "  32bpp  ARGB  8,8,8,8\r\n"
                                 "\r\n"
                                 "------ CPU ------\r\n"
                                 "CPU情報    : Core i7 [ Intel(R) Core(TM) i7 CPU ]\r\n"
                                 "             Vender GenuineIntel / Type 0 / Family 6 / Model 26 / Stepping 5\r\n"
                                 "CPUクロック: 2.40GHz (8 CPU)\r\n"
                                 "キャッシュ : L1 C-Cache 32KB / L1 D-Cache 32KB / L2 Cache 256KB / L3 Cache 8192KB\r\n"
                                 "拡張機能   : FPU ○ / TSC ○ / CMOV ○\r\n"
                                 "             MMX ○ / SSE ○ / SSE2 ○ / SSE3 ○\r\n"
                                 "             MMX+ × / 3DNow! × / 3DNow!+ × / HTT ○\r\n"
                                 "\r\n"
                                 "----- DirectSound -----\r\n"
                                 "DirectSound状態 : 無効\r\n"
                                 "サウンドカード  : Speakers\r\n"
                                 "ドライバファイル: snd.drv\r\n"
                                 "※複数のサウンドデバイスが接続されています。\r\n"
                                 "\r\n"
                                 "----- 入力デバイス -----\r\n"
                                 "入力検知方式    : DirectInput\r\n"
                                 "キーボード      : 256 キー\r\n"
                                 "マウス          : 3 軸 / 5 ボタン\r\n"
                                 "ジョイスティック: No.0 / Pad / 2 軸 / 12 ボタン\r\n"
                                 "\r\n"
                                 "----- ドライブ情報 -----\r\n"
                                 " [A:\\] リムーバブルドライブ\r\n"
                                 " [c:\\]           1 /           9 MB (C:\\windows)\r\n"
                                 " [D:\\]       1,234 /       5,678 MB\r\n"
                                 " [E:\\]   1,234,567 /   2,000,000 MB\r\n"
                                 " [F:\\] CD/DVD-ROM ドライブ\r\n"
                                 " [G:\\] ネットワークドライブ\r\n"
                                 " [H:\\] RAM-DISK ドライブ\r\n"
                                 " [I:\\] 不明\r\n"
                                 "\r\n"
                                 "----- プロセス -----\r\n"
                                 "/bin/init\r\n"
                                 "/game/GAME.EXE\r\n";
    EXPECT_EQ(Report(true), expected);
}

// Replaces the rich machine from SetUp with a bare one. The pointers in sources stay valid,
// because only the contents of the members change. A line without a value is either dropped or
// given a fallback text, and the checks below tell which.
TEST_F(SystemReportTest, MissingSourcesGiveTheirFallbackTexts) {
    FillBareMachine(facts);
    facts.directX = "";
    monitors.clear();
    display = DisplayState{};
    gSoundDeviceList.clear();
    // A lone entry of this kind does not count as a sound card: the brief report prints 不明
    // (unknown), and the detailed one goes from the DirectSound state straight to the input
    // section.
    gSoundDeviceList.push_back({platform::GUID{}, nullptr, "Primary Sound Driver", ""});
    cpu = BareCpu();
    sources.input = InputSummary{};
    sources.input.kind = kInputMessages;
    // A measured 0 means an unknown clock and must appear as ？？MHz, not as 0MHz.
    sources.measureClock = [] { return 0.0f; };

    const std::string brief = Report(false);
    EXPECT_NE(brief.find("DirectX         : Unknown\r\nCPU             : K6-2\r\n"), std::string::npos);
    // With no monitor records the size comes from SystemInfo, without a refresh rate. The program
    // path follows at once, so the line on the screen update method is left out too.
    EXPECT_NE(brief.find("ディスプレイ    : 1024x768 32bit\r\n実行ファイル"), std::string::npos);
    EXPECT_EQ(brief.find("ビデオメモリ"), std::string::npos);
    // The sound card is the first line of the device section, which shows that the video card line
    // is dropped and not printed empty.
    EXPECT_NE(brief.find("------ デバイス ------\r\nサウンドカード  : 不明\r\nDirectDraw      : 未初期化\r\n"),
              std::string::npos);

    const std::string detailed = Report(true);
    // One line about GDI is all that the display section holds, and the CPU section follows
    // directly. No Direct3D part appears, although direct3DRequested is still true from SetUp.
    EXPECT_NE(detailed.find("------ ウィンドウモード ------\r\nGDI描画\r\n\r\n------ CPU ------"), std::string::npos);
    EXPECT_NE(detailed.find("CPUクロック: ？？MHz (1 CPU)\r\nキャッシュ : L1 T-Cache 12KμOPs\r\n"), std::string::npos);
    EXPECT_NE(detailed.find("DirectSound状態 : 無効\r\n\r\n----- 入力デバイス -----\r\n入力検知方式    : Window "
                            "Message\r\nジョイスティック: 無効\r\n"),
              std::string::npos);
    // When no process list can be had, the heading is followed by a message that the snapshot
    // failed.
    EXPECT_NE(detailed.find("----- プロセス -----\r\nスナップショットの作成に失敗\r\n"), std::string::npos);

    // An empty list gives the same 不明 as the lone entry above. The brief report shows no clock,
    // and it has to accept a null measureClock.
    gSoundDeviceList.clear();
    sources.measureClock = nullptr;
    EXPECT_NE(Report(false).find("サウンドカード  : 不明"), std::string::npos);
}

// From 1000 MHz on, the clock is shown in GHz with two decimals, cut and not rounded: 3999 gives
// 3.99GHz, not 4.00GHz. 999 stays in MHz, and 0 stands for unknown.
TEST(SystemReportFormats, CpuClock) {
    struct Case {
        uint32_t mhz;
        const char* text;
    } cases[] = {{2400, "2.40GHz"}, {933, "933MHz"},   {0, "？？MHz"},
                 {1000, "1.00GHz"}, {3999, "3.99GHz"}, {999, "999MHz"}};
    for (const Case& c : cases) EXPECT_EQ(FormatCpuClock(c.mhz), c.text) << c.mhz;
}

// The number is padded on the left to 11 characters, commas included, so that the columns line up:
// 7,654,321 takes nine and gets two spaces. The flag picks the ending, a slash after the free
// amount or MB after the total.
TEST(SystemReportFormats, DriveMegabytesAreGroupedAndRightAligned) {
    struct Case {
        uint64_t megabytes;
        const char* free;
        const char* total;
    } cases[] = {
        {0, "          0 / ", "          0 MB"},
        {7, "          7 / ", "          7 MB"},
        {1000, "      1,000 / ", "      1,000 MB"},
        {4321, "      4,321 / ", "      4,321 MB"},
        {7654321, "  7,654,321 / ", "  7,654,321 MB"},
        {1000000, "  1,000,000 / ", "  1,000,000 MB"},
        // Eight terabytes: shifted in 64 bits, not cut to 32 before.
        {8u << 20, "  8,388,608 / ", "  8,388,608 MB"},
    };
    for (const Case& c : cases) {
        // The extra 12345 bytes are less than one megabyte and must disappear, because the amount
        // is rounded down.
        EXPECT_EQ(FormatDriveMegabytes(c.megabytes * kMiB + 12345, false), c.free) << c.megabytes;
        EXPECT_EQ(FormatDriveMegabytes(c.megabytes * kMiB, true), c.total) << c.megabytes;
    }
}

// The minor version is padded to two digits, and the revision follows without a separator in
// lower-case hex; a revision of 0 adds nothing. So 2, 5 and 0x1F become 2.051f.
TEST(SystemReportFormats, ProductVersionShowsTheRevisionInHex) {
    ApplicationInfo p;
    p.versionMajor = 2;
    p.versionMinor = 5;
    p.versionRevision = 0;
    EXPECT_EQ(FormatProductVersion(p), "2.05");
    p.versionRevision = 0x1F;
    EXPECT_EQ(FormatProductVersion(p), "2.051f");
}

}  // namespace
}  // namespace pmk
