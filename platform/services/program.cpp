/*
 * Runs one program from a reset machine to its exit code. ExitProgram and AutomaticStop throw a
 * ProgramExit that unwinds to RunProgram, which notes how the run ended, runs the exit procedures
 * and shuts the devices down. Options, exit procedures and the ending are globals, so one program
 * runs at a time.
 */
#include "platform/services/program.h"

#include <cstdio>
#include <vector>

#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/core/port_bus.h"
#include "platform/devices/devices.h"
#include "platform/services/bios_keyboard.h"
#include "platform/services/console.h"
#include "platform/services/files.h"
#include "platform/services/heap.h"
#include "platform/services/random.h"
#include "platform/services/timer.h"

namespace {

struct ProgramState {
  ProgramOptions options;
  std::vector<ExitProcedure> exitProcedures;
};

ProgramState program;
ProgramEnding ending;

void RunExitProcedures() {
  // An exit procedure that itself ends the program stops only its own work.
  while (!program.exitProcedures.empty()) {
    const ExitProcedure procedure = program.exitProcedures.back();
    // Taken off before the call, so a procedure that throws is not run again and the loop comes to
    // an end.
    program.exitProcedures.pop_back();
    try {
      procedure();
    } catch (const ProgramExit&) {
    }
  }
}

}  // namespace

int RunProgram(Host& host, ProgramEntry entry, const ProgramOptions& options) {
  // Set before the resets, so that CurrentProgramOptions already answers for this run.
  program = ProgramState{options, {}};
  ResetMemory();
  ResetHeap();
  DetachAllPorts();
  StartMachine(host);
  SetMachineRecorder(options.recorder);
  ResetDevices();
  ResetKeyboard();
  ResetTimer();
  ResetFiles();
  RemoveLeftoverNewFiles();
  SeedRandom(0);

  ClearConsoleScreen();
  ending = ProgramEnding{};

  int exitCode = 0;
  try {
    entry();
    ending.returned = true;
  } catch (const ProgramExit& exit) {
    exitCode = exit.exitCode;
    ending.exit = exit;
  }
  // Read before the exit procedures, which could still change the screen or ask for a key.
  ending.keyboardAsked = KeyboardWasAsked();
  ending.screenText = ConsoleScreenText();
  RunExitProcedures();
  ResetFiles();
  // The exit code is settled by now, so an exit thrown while shutting down is dropped.
  try {
    ShutDownDevices();
  } catch (const ProgramExit&) {
  }
  return exitCode;
}

void ExitProgram(uint8_t exitCode) { throw ProgramExit{exitCode, ProgramExit::Way::kExitProgram}; }

void AutomaticStop(uint16_t errorNumber, const char* place) {
  char line[96];
  // Padded to three digits, so error 2 shows as 002; a long place is cut to fit.
  std::snprintf(line, sizeof line, "Runtime error %03u at %s.", unsigned(errorNumber), place);
  ConsoleWrite(ShortText(line));
  ConsoleEndLine();
  throw ProgramExit{errorNumber, ProgramExit::Way::kAutomaticStop};
}

void AddExitProcedure(ExitProcedure procedure) {
  for (ExitProcedure known : program.exitProcedures) {
    // A known procedure keeps its earlier place in the order.
    if (known == procedure) return;
  }
  program.exitProcedures.push_back(procedure);
}

const ProgramOptions& CurrentProgramOptions() { return program.options; }

const ProgramEnding& LastProgramEnding() { return ending; }

bool IsStop(const ProgramEnding& end) {
  if (end.returned) return false;
  switch (end.exit.way) {
    case ProgramExit::Way::kAutomaticStop: return true;
    case ProgramExit::Way::kExitProgram: return !end.keyboardAsked;
    case ProgramExit::Way::kBreakKey: return false;
  }
  return false;
}
