#pragma once
// What the version dialog (resource 105) does besides drawing: its version
// line, the system report's file and the question before the web page.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "adv/app/DialogPanel.h"

namespace pmk {

// "Version %d.%02d", then the revision as "%x " when it is not 0, else a space.
std::string VersionLabel(uint8_t major, uint8_t minor, uint8_t revision);
// "「%s」システム情報.txt" with the game's name (Shift-JIS).
std::string SystemReportFileName(const std::string& appName);
// The report as its file holds it: every line but the last, each whole, followed by "\r\n".
std::string SystemReportFileText(std::string_view report);
// Writes the report file through the atomic writer; false when it could not be written.
bool SaveSystemReport(const char* path, std::string_view report);

// The picture's click: with confirmWebPage set, asks with the Yes/No box and its check box (the
// asker returns yes and leaves the box's state in *dontAsk); confirmWebPage becomes the box's
// inverse. True when the page is to be opened.
bool ConfirmWebPage(uint8_t& confirmWebPage, const std::function<bool(uint8_t* dontAsk)>& ask);

inline constexpr int kVersionOk = 1;
inline constexpr int kVersionPicture = 1001;
inline constexpr int kVersionLabel = 1002;
inline constexpr int kVersionReport = 1003;
inline constexpr int kVersionDetailed = 1004;
inline constexpr int kVersionCopy = 1005;
inline constexpr int kVersionSave = 1006;

// What the version dialog needs of the game.
class VersionDialogHost {
public:
    virtual ~VersionDialogHost() = default;
    virtual std::string BuildReport(bool detailed) = 0;
    // The report to the clipboard; false when it could not be placed there.
    virtual bool CopyToClipboard(const std::string& cp932) = 0;
    // The save-file dialog ("ログを保存") with the initial name; "" when cancelled.
    virtual std::string AskReportFile(const std::string& initialName) = 0;
    // The OK box, its layout fitted to the text.
    virtual void Notify(const char* text) = 0;
    // The Yes/No box with its check box; the box's state goes into *dontAsk.
    virtual bool AskYesNoWithCheck(const char* text, uint8_t* dontAsk) = 0;
    virtual void OpenWebPage() = 0;
    virtual bool FullScreen() = 0;
};

struct VersionInfo {
    uint8_t major = 1, minor = 0, revision = 0;
    std::string appName;
    platform::IconImage icon;  // the game's, shown in the picture that opens the web page
};

// The dialog as a panel: the version line, the report (detailed by the box, which it keeps in
// detailed), copy, save and the picture's web page; OK and the close box end it. The panel
// keeps references to the bytes and the host.
DialogPanel MakeVersionPanel(const VersionInfo& info, uint8_t& detailed, uint8_t& confirmWebPage,
                             VersionDialogHost& host);

}  // namespace pmk
