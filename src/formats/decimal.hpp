// Decimal numbers written two digits at a time: the listing's numbers and
// XMLTV's times take "00" to "99" from this one table.
#pragma once

#include <cstdint>
#include <cstring>

namespace skedmill {

// "00" to "99", two characters each (no separators): the digits of `value`
// (below 100) are kDigitPairs[2 * value] and kDigitPairs[2 * value + 1].
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// Writes the two digits of `value` (below 100) at `out`; returns the byte after them.
inline char* put_two_digits(std::uint32_t value, char* out) {
    std::memcpy(out, kDigitPairs + 2 * value, 2);
    return out + 2;
}

}  // namespace skedmill
