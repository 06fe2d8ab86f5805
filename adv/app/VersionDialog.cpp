/*
 * Builds the version dialog as a DialogPanel and does the work behind its controls.
 * MakeVersionPanel lays out the items and gives the panel one event handler, which fills the
 * report on Init and again when the detail box changes, and turns button commands into calls on
 * the host. Copy and Save both take the text held by the report item, so they follow the detail
 * level on view. The two option bytes belong to the caller and are written in place.
 */
#include "adv/app/VersionDialog.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/files/AtomicFile.h"

namespace pmk {

namespace {

// "「%s」システム情報.txt"
// "クリップボードにシステム情報をコピーしました。"
constexpr char kCopied[] = "\x83N\x83\x8A\x83" "b\x83v\x83{\x81[\x83h\x82\xC9\x83V\x83X\x83" "e\x83\x80\x8F\xEE\x95\xF1\x82\xF0\x83R\x83s\x81[\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";
// "メモリの確保に失敗しました。"
constexpr char kNoMemory[] = "\x83\x81\x83\x82\x83\x8A\x82\xCC\x8Am\x95\xDB\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";
// "システム情報をファイルに保存しました。"
constexpr char kSaved[] = "\x83V\x83X\x83" "e\x83\x80\x8F\xEE\x95\xF1\x82\xF0\x83t\x83@\x83" "C\x83\x8B\x82\xC9\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";
// "システム情報ファイルの作成に失敗しました。"
constexpr char kSaveFailed[] = "\x83V\x83X\x83" "e\x83\x80\x8F\xEE\x95\xF1\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8D\xEC\x90\xAC\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";
// "「Pellmark」のWebページを表示します。\nよろしいですか？"
constexpr char kAskWebPage[] = "\x81uPellmark\x81v\x82\xCCWeb\x83y\x81[\x83W\x82\xF0\x95\\\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x81" "B\x0A\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81H";
// "バージョン情報"
constexpr char kCaption[] = "\x83o\x81[\x83W\x83\x87\x83\x93\x8F\xEE\x95\xF1";
// "詳細な情報を取得する"
constexpr char kDetailed[] = "\x8F\xDA\x8D\xD7\x82\xC8\x8F\xEE\x95\xF1\x82\xF0\x8E\xE6\x93\xBE\x82\xB7\x82\xE9";
// "ＭＳ Ｐ明朝" for the version line, "ＭＳ ゴシック" for the report.
constexpr char kLabelFace[] = "\x82l\x82r \x82o\x96\xBE\x92\xA9";
constexpr char kReportFace[] = "\x82l\x82r \x83S\x83V\x83" "b\x83N";
// The report's light grey on dark teal.
constexpr int32_t kReportInk = 0xDDDDDD, kReportBack = 0x053535;
// The %s takes the game's name. The literal is broken before the e because a hex escape takes in
// the hex digits that follow it: \x83e would be read as one escape, not as a byte and a letter.
constexpr char kReportFileFormat[] = "\x81u%s\x81v\x83V\x83X\x83" "e\x83\x80\x8F\xEE\x95\xF1.txt";

}  // namespace

// The longest first part, "Version 255.255", is 15 characters, so it fits text and n is its true
// length. 1, 5 and 0x1A give "Version 1.051a ": the revision follows the minor number directly, in
// hex.
std::string VersionLabel(uint8_t major, uint8_t minor, uint8_t revision) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "Version %d.%02d", major, minor);
    std::string label(text, static_cast<size_t>(n));
    if (revision != 0) {
        std::snprintf(text, sizeof text, "%x ", revision);
        label += text;
    } else {
        label += ' ';
    }
    return label;
}

std::string SystemReportFileName(const std::string& appName) {
    std::string name;
    // Without a buffer snprintf only reports the length needed, not counting the terminator. The
    // string gets one byte more for that terminator, and pop_back removes it again.
    const int n = std::snprintf(nullptr, 0, kReportFileFormat, appName.c_str());
    name.resize(static_cast<size_t>(n) + 1);
    std::snprintf(name.data(), name.size(), kReportFileFormat, appName.c_str());
    name.pop_back();
    return name;
}

// Splits at the newlines and rewrites each ending. "a\r\nb\nc" becomes "a\r\nb\r\n": c has no
// newline after it and is dropped, and a report without a newline gives an empty text.
std::string SystemReportFileText(std::string_view report) {
    std::string out;
    out.reserve(report.size() + 64);
    size_t start = 0;
    for (;;) {
        const size_t end = report.find('\n', start);
        if (end == std::string_view::npos) break;  // the last line is left out
        size_t stop = end;
        // Taking off the \r keeps it from being doubled. The stop > start test keeps an empty line
        // from looking at the byte before its own start.
        if (stop > start && report[stop - 1] == '\r') --stop;
        out.append(report.substr(start, stop - start));
        out += "\r\n";
        start = end + 1;
    }
    return out;
}

bool SaveSystemReport(const char* path, std::string_view report) {
    if (!path || !*path) return false;
    const std::string text = SystemReportFileText(report);
    return platform::WriteFileAtomically(path, text.data(), text.size());
}

bool ConfirmWebPage(uint8_t& confirmWebPage, const std::function<bool(uint8_t* dontAsk)>& ask) {
    if (confirmWebPage == 0) return true;
    uint8_t dontAsk = 0;
    const bool yes = ask(&dontAsk);
    // The box counts whichever answer was given: No with the box set returns false now, yet later
    // clicks return true without asking. dontAsk starts at 0, so an asker that leaves it alone
    // keeps the question.
    confirmWebPage = dontAsk ? 0 : 1;
    return yes;
}

DialogPanel MakeVersionPanel(const VersionInfo& info, uint8_t& detailed, uint8_t& confirmWebPage,
                             VersionDialogHost& host) {
    // The order matters: the picture and the two looks are set below by index 0, 1 and 2. The
    // report starts empty because Init fills it.
    std::vector<PanelItem> items = {
        {kVersionPicture, PanelItemKind::PushButton, {8, 8, 72, 72}, ""},
        {kVersionLabel, PanelItemKind::Text, {80, 8, 392, 28}, VersionLabel(info.major, info.minor, info.revision)},
        {kVersionReport, PanelItemKind::TextView, {8, 80, 392, 260}, ""},
        {kVersionDetailed, PanelItemKind::CheckBox, {8, 266, 200, 282}, kDetailed, true, detailed != 0},
        {kVersionCopy, PanelItemKind::PushButton, {8, 290, 108, 312}, "Copy"},
        {kVersionSave, PanelItemKind::PushButton, {116, 290, 216, 312}, "Save"},
        {kVersionOk, PanelItemKind::PushButton, {322, 290, 392, 312}, "OK"},
    };
    items[0].picture = info.icon;
    items[1].look = {kLabelFace, 16, true, true};
    items[2].look = {kReportFace, 12, false, false, kReportInk, kReportBack};
    // Goes back to the first line because the new report may be shorter than the old one, which
    // would leave the scroll position past its end.
    auto rebuild = [&host](DialogPanel& panel, bool detail) {
        if (PanelItem* report = panel.Find(kVersionReport)) {
            report->text = host.BuildReport(detail);
            report->firstLine = 0;
        }
    };
    // The handler runs long after this call, so it carries its own copy of the name. The two bytes
    // and the host it reaches by reference, and they must outlive the panel.
    const std::string appName = info.appName;
    return DialogPanel(
        kCaption, {0, 0, 400, 320}, std::move(items),
        [&detailed, &confirmWebPage, &host, rebuild, appName](DialogPanel& panel, DialogPanel::Event event, int id) {
            if (event == DialogPanel::Event::Init) {
                rebuild(panel, detailed != 0);
                // OK is the default button: Return closes the dialog, it does not open the page.
                panel.SetFocus(kVersionOk);
                return;
            }
            if (event == DialogPanel::Event::Close) {
                panel.End(0);
                return;
            }
            if (event != DialogPanel::Event::Command) return;
            const std::string report = panel.Find(kVersionReport) ? panel.Find(kVersionReport)->text : "";
            switch (id) {
            case kVersionOk: panel.End(1); break;
            case kVersionDetailed: {
                const PanelItem* box = panel.Find(kVersionDetailed);
                // The check box is the source and the caller's byte follows it, so the choice is
                // still there after the dialog ends.
                detailed = box && box->checked ? 1 : 0;
                rebuild(panel, detailed != 0);
                break;
            }
            case kVersionCopy: host.Notify(host.CopyToClipboard(report) ? kCopied : kNoMemory); break;
            case kVersionSave: {
                const std::string path = host.AskReportFile(SystemReportFileName(appName));
                if (path.empty()) break;  // cancelled: nothing written
                host.Notify(SaveSystemReport(path.c_str(), report) ? kSaved : kSaveFailed);
                break;
            }
            case kVersionPicture:
                if (!ConfirmWebPage(confirmWebPage,
                                    [&host](uint8_t* dontAsk) { return host.AskYesNoWithCheck(kAskWebPage, dontAsk); })) {
                    break;
                }
                host.OpenWebPage();
                // In full screen the dialog ends as well, with 0 as for the close box; otherwise
                // it stays open.
                if (host.FullScreen()) panel.End(0);
                break;
            default: break;
            }
        });
}

}  // namespace pmk
