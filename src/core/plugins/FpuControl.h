#pragma once
// The x87 floating-point control word, which plug-ins expect set while they run.
#include <cstdint>

namespace lumivra {

// All exceptions masked, 64-bit precision, rounding to nearest.
constexpr std::uint16_t kPluginFpuControlWord = 0x133F;

// On machines without an x87 unit both do nothing (Get returns 0).
std::uint16_t GetFpuControlWord();
void SetFpuControlWord(std::uint16_t word);

// Sets a control word for its lifetime and puts the previous one back on every way out.
class TFpuControlScope {
public:
    explicit TFpuControlScope(std::uint16_t word) : FSaved(GetFpuControlWord()) { SetFpuControlWord(word); }
    ~TFpuControlScope() { SetFpuControlWord(FSaved); }
    TFpuControlScope(const TFpuControlScope&) = delete;
    TFpuControlScope& operator=(const TFpuControlScope&) = delete;

private:
    std::uint16_t FSaved;
};

} // namespace lumivra
