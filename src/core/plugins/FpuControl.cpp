/*
 * Reads and sets the x87 control word with one inline instruction each on x86; elsewhere reading
 * gives 0 and setting does nothing.
 */
#include "core/plugins/FpuControl.h"

namespace lumivra {

#if defined(__i386__) || defined(__x86_64__)
std::uint16_t GetFpuControlWord() {
    std::uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}
void SetFpuControlWord(std::uint16_t word) {
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}
#else
std::uint16_t GetFpuControlWord() { return 0; }
void SetFpuControlWord(std::uint16_t) {}
#endif

} // namespace lumivra
