/*
 * Runs the whole program on a simulated PC and gathers what a test checks: exit code, screen rows
 * and stderr. BuildMachine must come before RunProgram, since it resets the simulation and would
 * drop earlier state; RunMachine does both in that order.
 */
#include "support/machine_run.h"

#include <gtest/gtest.h>

#include "dialogue/dialogue.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"
#include "support/keys.h"
#include "support/port_rules.h"
#include "support/run.h"
#include "support/screen.h"

void BuildMachine(const std::string& text, const std::string& folder) {
  SimReset();
  std::string error;
  EXPECT_TRUE(LoadMachineText(text, error, folder)) << error;
}

MachineRun RunProgram(std::string_view keys) {
  TypeKeys(keys);
  testing::internal::CaptureStderr();
  int code = 0;
  try {
    code = RunToExit([] { KestrowRun(); });
  } catch (...) {
    // Ends the capture before the exception goes on, as gtest allows only one stderr capture at a
    // time and the next run would abort.
    testing::internal::GetCapturedStderr();
    throw;
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(DescribeViolations(PortViolations()), "");
  return {code, ScreenUsedRows(), std::move(err)};
}

MachineRun RunMachine(const std::string& text, std::string_view keys) {
  BuildMachine(text);
  return RunProgram(keys);
}
