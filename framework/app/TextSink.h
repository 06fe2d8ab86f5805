#pragma once
// Where the start-up log and the system report put their text: pieces of CP932
// in order. Formats are written in UTF-8 and converted once, before the CP932
// arguments go in, so a CP932 title or path is never converted twice.
#include <cstdarg>
#include <string>
#include <string_view>

namespace pmk {

class FileInterface;

class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void Append(std::string_view cp932) = 0;
    // Drops what was appended, where the sink can.
    virtual void Clear() {}

    // printf with a UTF-8 format; %s arguments are CP932.
    void Printf(const char* utf8Format, ...) __attribute__((format(printf, 2, 3)));
    void VPrintf(const char* utf8Format, va_list args);
};

class StringSink : public TextSink {
public:
    void Append(std::string_view cp932) override { text.append(cp932); }
    void Clear() override { text.clear(); }
    std::string text;
};

// Appends straight to an open file, so whatever was written stays when a later step fails.
class FileSink : public TextSink {
public:
    explicit FileSink(FileInterface& file) : file_(file) {}
    void Append(std::string_view cp932) override;

private:
    FileInterface& file_;
};

// UTF-8 to CP932 with '?' for each character CP932 lacks (and each byte that is not UTF-8).
std::string ToCp932(std::string_view utf8);

}  // namespace pmk
