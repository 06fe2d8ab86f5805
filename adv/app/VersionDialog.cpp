#include "adv/app/VersionDialog.h"

#include <cstdio>

#include "platform/files/AtomicFile.h"

namespace pmk {

namespace {

// "「%s」システム情報.txt"
constexpr char kReportFileFormat[] = "\x81u%s\x81v\x83V\x83X\x83" "e\x83\x80\x8F\xEE\x95\xF1.txt";

}  // namespace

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
    const int n = std::snprintf(nullptr, 0, kReportFileFormat, appName.c_str());
    name.resize(static_cast<size_t>(n) + 1);
    std::snprintf(name.data(), name.size(), kReportFileFormat, appName.c_str());
    name.pop_back();
    return name;
}

std::string SystemReportFileText(std::string_view report) {
    std::string out;
    out.reserve(report.size() + 64);
    size_t start = 0;
    for (;;) {
        const size_t end = report.find('\n', start);
        if (end == std::string_view::npos) break;  // the last line is left out
        size_t stop = end;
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
    confirmWebPage = dontAsk ? 0 : 1;
    return yes;
}

}  // namespace pmk
