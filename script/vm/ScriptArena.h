#pragma once
// Script memory: everything a compiled script may dereference lives in one
// 4 GiB reservation (plus a guard), and a script address is an offset from its
// base. Only [kLowest, End()) is accessible, End() being Top() rounded up to a
// page; every other page of the reservation has no access. Natives range-check
// against [kLowest, Top()), the interpreter against [kLowest, End()), and
// translated code lets the hardware check: a wild 32-bit value can neither
// reach engine memory nor touch anything the interpreter would refuse.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

namespace pmk {

class ScriptArena {
public:
    // Offsets below this are never handed out (null and small status codes).
    static constexpr uint32_t kLowest = 0x10000;
    // Allocations stay below the handle range (0x40000000 up), so an address
    // and a handle can never be mistaken for one another.
    static constexpr uint32_t kLimit = 0x40000000;
    // Natives are reached through pseudo-addresses in this never-committed range.
    static constexpr uint32_t kNativeBase = 0xFFF00000;
    static constexpr uint32_t kNativeStride = 4;

    ScriptArena();
    ~ScriptArena();
    ScriptArena(const ScriptArena&) = delete;
    ScriptArena& operator=(const ScriptArena&) = delete;

    // False when the reservation failed; every allocation then fails too.
    bool IsReady() const { return base_ != nullptr; }

    // A zero-filled block of size bytes (16-byte aligned), or 0 when the arena is full.
    uint32_t Allocate(uint32_t size);
    // Releases a block from Allocate; other values are ignored.
    void Free(uint32_t address);
    // Size of the live block starting at address, 0 when there is none.
    uint32_t BlockSize(uint32_t address) const;
    // Bytes from address to the end of the live block that holds it, 0 when
    // no block does: a native's write must stay inside one block.
    uint32_t BlockRoom(uint32_t address) const;

    // End of the allocated window.
    uint32_t Top() const { return top_; }
    // End of the accessible pages: Top() rounded up to a page.
    uint32_t End() const { return committed_; }
    // Bytes reserved from Base(): every 32-bit offset plus a 4-byte access fits.
    static constexpr size_t kReserve = (size_t{1} << 32) + 0x10000;
    // True when [address, address + size) lies inside the readable window.
    bool Valid(uint32_t address, uint32_t size) const {
        return address >= kLowest && size <= top_ - kLowest && address - kLowest <= top_ - kLowest - size;
    }
    // Unchecked: callers test Valid first.
    uint8_t* Ptr(uint32_t address) const { return base_ + address; }
    uint8_t* Base() const { return base_; }

    // Checked word access: false (and 0 read) outside the window.
    bool Read32(uint32_t address, int32_t& value) const {
        if (!Valid(address, 4)) {
            value = 0;
            return false;
        }
        std::memcpy(&value, base_ + address, 4);
        return true;
    }
    bool Write32(uint32_t address, int32_t value) {
        if (!Valid(address, 4)) return false;
        std::memcpy(base_ + address, &value, 4);
        return true;
    }
    // Length of the NUL-terminated string at address, searching at most max
    // bytes and never past the window; -1 when no NUL is found there.
    int64_t StringLength(uint32_t address, uint32_t max = UINT32_MAX) const {
        // Most strings natives see are short: look at their first bytes here.
        if (address >= kLowest && address < top_) {
            const uint32_t n = std::min({top_ - address, max, 16u});
            const uint8_t* p = base_ + address;
            for (uint32_t i = 0; i < n; ++i) {
                if (!p[i]) return i;
            }
            if (n < 16) return -1;
        }
        return LongStringLength(address, max);
    }
    // Copies a host string (with its NUL) into a new block; 0 when full.
    uint32_t CopyString(const char* text);

    // Native pseudo-address helpers.
    static uint32_t NativeAddress(uint32_t number) { return kNativeBase + number * kNativeStride; }
    static bool DecodeNative(uint32_t address, uint32_t& number) {
        uint32_t off = address - kNativeBase;
        if (address < kNativeBase || off % kNativeStride != 0) return false;
        number = off / kNativeStride;
        return true;
    }

private:
    bool Commit(uint32_t end);
    int64_t LongStringLength(uint32_t address, uint32_t max) const;

    uint8_t* base_ = nullptr;
    uint32_t top_ = kLowest;             // end of the bump region
    uint32_t committed_ = kLowest;       // end of the read-write pages
    std::map<uint32_t, uint32_t> used_;  // address -> size
    std::map<uint32_t, uint32_t> free_;  // address -> size, coalesced
};

}  // namespace pmk
