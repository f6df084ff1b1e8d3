#include "sound/sound_card.h"

#include "platform/core/port_bus.h"
#include "platform/services/program.h"
#include "platform/services/waits.h"

namespace {

SoundCard card;

constexpr uint8_t kDspReady = 0xAA;
constexpr uint8_t kSpeakerOnCommand = 0xD1;
constexpr uint8_t kTimeConstantCommand = 0x40;
constexpr uint8_t kSingleCycleOutputCommand = 0x14;

}  // namespace

bool ProbeSoundCard(uint16_t cardNumber) {
  const uint16_t offset = uint16_t(16 * cardNumber);
  card.resetPort = uint16_t(0x206 + offset);
  card.readDataPort = uint16_t(0x20A + offset);
  card.writePort = uint16_t(0x20C + offset);
  card.writeStatusPort = uint16_t(0x20C + offset);
  card.readStatusPort = uint16_t(0x20E + offset);

  PortOut(card.resetPort, 1);
  DelayMs(50);
  PortOut(card.resetPort, 0);
  DelayMs(50);
  // One status read and at most one data read: no retry, no polling.
  card.present =
      (PortIn(card.readStatusPort) & 0x80) != 0 && PortIn(card.readDataPort) == kDspReady;
  return card.present;
}

void WriteDsp(uint8_t value) {
  while ((PortIn(card.writeStatusPort) & 0x80) != 0) {
  }
  PortOut(card.writePort, value);
}

void SpeakerOn() { WriteDsp(kSpeakerOnCommand); }

void PlaySample(RealPointer buffer, uint16_t lengthBytes, uint16_t rateHz) {
  if (!card.present) return;
  SpeakerOn();
  const uint16_t count = uint16_t(lengthBytes - 1);
  // The controller takes a 16-bit address within a 64 KiB page and the page apart.
  const uint16_t addressWord = uint16_t(buffer.segment * 16 + buffer.offset);
  const uint8_t page = uint8_t((buffer.segment + buffer.offset / 16) / 0x1000);

  PortOut(0x0A, 0x05);  // mask channel 1
  PortOut(0x0C, 0x00);  // clear the byte-pointer flip-flop
  PortOut(0x0B, 0x49);  // single transfer, address increment, no auto-initialise, memory to device
  PortOut(0x02, uint8_t(addressWord & 0xFF));
  PortOut(0x02, uint8_t(addressWord >> 8));
  PortOut(0x83, page);
  PortOut(0x03, uint8_t(count & 0xFF));
  PortOut(0x03, uint8_t(count >> 8));
  PortOut(0x0A, 0x01);  // unmask channel 1

  WriteDsp(kTimeConstantCommand);
  // A rate of 0 stops here, in the division, with the run-time's division by zero: the speaker-on
  // command, the controller and the 40h command have gone out already.
  if (rateHz == 0) AutomaticStop(200, "PlaySample");
  const auto timeConstant = uint8_t((256 - 1000000 / rateHz) % 256);
  WriteDsp(timeConstant);
  WriteDsp(kSingleCycleOutputCommand);
  WriteDsp(uint8_t(count & 0xFF));
  WriteDsp(uint8_t(count >> 8));
}

const SoundCard& SoundCardState() { return card; }

void ResetSoundCard() { card = SoundCard{}; }
