#pragma once
// What the version dialog (resource 105) does besides drawing: its version
// line, the system report's file and the question before the web page.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

}  // namespace pmk
