#pragma once
// Holds the input method context of one window for an edit box, which draws
// the composition string itself.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/Ime.h"

namespace pmk {

class ImeContext {
public:
    ImeContext() = default;
    ~ImeContext() { Release(); }
    ImeContext(const ImeContext&) = delete;
    ImeContext& operator=(const ImeContext&) = delete;

    // Frees both texts and gives the context back.
    void Release();
    // Release, then takes the window's context (none for a null window). Always true.
    bool Attach(platform::HWND window);
    // 0, 1 no context, 2 refused.
    int SetOpen(bool open);
    bool IsOpen() const;
    bool GetConversionStatus(uint32_t* conversion, uint32_t* sentence) const;
    // The composition when it changed since the last call; null when it is
    // unchanged or there is none. Owned by the context.
    const char* FetchComposition();
    // The end of the first clause, 0 when unknown.
    int GetFirstClauseEnd() const;
    int GetCursorPosition() const;
    int GetDeltaStart() const;
    void SetCandidatePosition(int32_t x, int32_t y) {
        candidateX_ = x;
        candidateY_ = y;
    }
    int32_t CandidateX() const { return candidateX_; }
    int32_t CandidateY() const { return candidateY_; }
    void SetCandidateListOpen(bool open) { candidateListOpen_ = open; }
    bool CandidateListOpen() const { return candidateListOpen_; }

    platform::HWND GetWindow() const { return window_; }
    platform::HIMC GetContext() const { return context_; }

private:
    platform::HWND window_ = nullptr;
    platform::HIMC context_ = nullptr;
    std::unique_ptr<std::string> spare_;
    std::unique_ptr<std::string> composition_;
    bool candidateListOpen_ = false;
    int32_t candidateX_ = 0;
    int32_t candidateY_ = 0;
};

}  // namespace pmk
