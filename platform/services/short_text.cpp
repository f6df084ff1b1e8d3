/*
 * Turns a number into decimal text by collecting digits from the right and appending them in
 * reverse.
 */
#include "platform/services/short_text.h"

ShortText TwoDigitText(uint16_t number) {
  // Enough for the largest value, 65535.
  std::array<uint8_t, 5> digits{};
  std::size_t count = 0;
  do {
    digits[count++] = uint8_t('0' + number % 10);
    number /= 10;
  } while (number != 0);
  ShortText text;
  if (count == 1) text.Append('0');
  while (count > 0) text.Append(digits[--count]);
  return text;
}
