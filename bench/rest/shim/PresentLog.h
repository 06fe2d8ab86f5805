#pragma once
// What the rest bench shares with the program it watches, through a mapped file: the pictures
// put on the screen, counted, and for the first of them when each went up and how bright it
// was, so that the bench can tell a fade's pictures apart and find the holes between them.
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct PresentLog {
    static constexpr long kEntries = 32768;  // nine minutes at 60 a second
    struct Entry {
        std::atomic<int64_t> ns;  // CLOCK_MONOTONIC (the bench's steady clock); 0 until written
        float brightness;         // mean of sampled channels, 0-255; below 0 when not known
    };
    std::atomic<long> count;
    Entry entries[kEntries];

    void Record(float brightness) {
        const long at = count.fetch_add(1);
        if (at < 0 || at >= kEntries) return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        entries[at].brightness = brightness;
        entries[at].ns.store(int64_t(now.tv_sec) * 1000000000 + now.tv_nsec, std::memory_order_release);
    }
};

// The mean of a 16x16 grid of points over a w x h part of 32-bit pixels (the three colour
// bytes of each); a fade from black is a share of its end picture's mean.
inline float MeanBrightness(const uint8_t* pixels, long pitch, int x0, int y0, int w, int h) {
    if (pixels == nullptr || w <= 0 || h <= 0) return -1;
    double sum = 0;
    for (int j = 0; j < 16; ++j) {
        const int y = y0 + (2 * j + 1) * h / 32;
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = pixels + ptrdiff_t(y) * pitch + ptrdiff_t(x0 + (2 * i + 1) * w / 32) * 4;
            sum += p[0] + p[1] + p[2];
        }
    }
    return float(sum / (16 * 16 * 3));
}
