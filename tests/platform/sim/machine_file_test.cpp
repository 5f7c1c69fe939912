// The machine file: what a good one builds, and what a bad one is told.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel_disks.h"
#include "platform/ports.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"
#include "platform/sim/port_log/port_log.h"
#include "support/machine_run.h"

namespace {

// The examples of the machine file's manual page, kestrow-machine(5), the one
// description of the format: the text between each .EX and .EE, roff's
// escapes undone, in the page's order.
std::vector<std::string> ManPageExamples() {
  // The folder macro is a string literal, so the compiler joins it to the file name. A page that
  // cannot be opened is reported with EXPECT_TRUE, because gtest's ASSERT macros return without a
  // value and cannot be used in a function that returns one. The read loop then ends at once and
  // the caller gets an empty list, which it has to check before it indexes.
  std::ifstream page(KESTROW_MAN_DIR "/kestrow-machine.5");
  EXPECT_TRUE(page) << KESTROW_MAN_DIR "/kestrow-machine.5 cannot be read";
  std::vector<std::string> examples;
  bool inExample = false;
  for (std::string line; std::getline(page, line);) {
    // The markers are matched as whole lines and are themselves left out of the text. Each .EX
    // appends an empty string before inExample is set, so examples.back() below is always the
    // example being read, and lines between an .EE and the next .EX are dropped.
    if (line == ".EX") {
      examples.emplace_back();
      inExample = true;
    } else if (line == ".EE") {
      inExample = false;
    } else if (inExample) {
      // The backslash escape must come last. The page's \e- stands for a backslash and a hyphen;
      // if \e were undone first, the result \- would then be taken for an escaped hyphen and lose
      // its backslash. The search resumes at at + 1, just past the single character put in, so a
      // new backslash is not read as the start of another escape: \ee becomes \e and stays so.
      for (auto [roff, text] : {std::pair{"\\-", "-"}, {"\\(dq", "\""}, {"\\e", "\\"}})
        for (size_t at = line.find(roff); at != std::string::npos; at = line.find(roff, at + 1))
          line.replace(at, std::string(roff).size(), text);
      // getline takes the newline off, so it is put back here. An example of one line therefore
      // ends in a newline too, which the comparison with the page's error line counts on.
      examples.back() += line + "\n";
    }
  }
  return examples;
}

// The page's examples that are whole machine files (the others are a
// fragment or an error line).
std::vector<std::string> ManPageMachineFiles() {
  std::vector<std::string> files;
  // A whole machine file is told by its first character, the opening brace. The PCI fragment
  // starts with the key "pci" in quotes and the error line with the program's name, so both fall
  // out. The page's order is kept, and the tests below rely on it.
  for (const std::string& example : ManPageExamples())
    if (example.starts_with("{")) files.push_back(example);
  return files;
}

// The text of an IDENTIFY field as the drive delivers it, first character
// of each pair in the high byte.
std::string IdentifyText(const SimDrive& drive, int firstWord, int words) {
  // Two characters come from each word, so the text is always twice as long as the word count,
  // padding blanks included: 20 words give 40 characters. A word of 5349h gives 53h and then 49h,
  // "SI".
  std::string text;
  for (int w = firstWord; w < firstWord + words; ++w) {
    text.push_back(static_cast<char>(drive.Identify[w] >> 8));
    text.push_back(static_cast<char>(drive.Identify[w] & 0xFF));
  }
  return text;
}

// Loads the first machine file of the manual page and checks that each key it shows has reached
// the simulated machine. A change to that example on the page needs the same change to the values
// here.
TEST(MachineFile, ManPageExampleBuildsItsMachine) {
  const std::vector<std::string> files = ManPageMachineFiles();
  ASSERT_FALSE(files.empty());
  SimReset();
  std::string error;
  ASSERT_TRUE(LoadMachineText(files[0], error)) << error;
  EXPECT_EQ(Machine.Multiplex.Answers, (std::map<uint16_t, uint16_t>{{0x1687, 0x0000}}));
  EXPECT_TRUE(Machine.Pci.Bios.Present);
  SimDrive* drive = SimFindDrive(0x1F0, 0);
  // An ASSERT, since the lines below dereference the pointer and a null one would crash the test
  // program instead of failing this test. The same port with unit 1 must give null: the example
  // puts a master on the channel and no slave.
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(SimFindDrive(0x1F0, 1), nullptr);
  // The fields are compared at full width, so the blanks that fill them are checked as well: the
  // model's 16 characters and 24 blanks make the 40 of words 27 to 46, the serial number's 8 and
  // 12 make the 20 of words 10 to 19, and the firmware revision fills the 8 of words 23 to 26.
  EXPECT_EQ(IdentifyText(*drive, 27, 20), "SIMULATED DISK 1" + std::string(24, ' '));
  EXPECT_EQ(IdentifyText(*drive, 10, 10), "SIM00001" + std::string(12, ' '));
  EXPECT_EQ(IdentifyText(*drive, 23, 4), "1.0     ");
  EXPECT_EQ(drive->Identify[47], 0x8010);
  // Being able to do automatic offline tests and having them switched on are separate states. The
  // drive starts with the first true and the second false, which leaves a switch to ON something
  // to change.
  EXPECT_TRUE(drive->AutoOfflineCapable());
  EXPECT_FALSE(drive->AutoOfflineEnabled());
  EXPECT_EQ(drive->Setup.BusyTicks, 1u);
  // The size is asserted before Faults[0] is read. From counts occurrences of the command starting
  // at 1, so this fault strikes from the first one, and an Until of 0 stands for no upper end.
  ASSERT_EQ(drive->Setup.Faults.size(), 1u);
  EXPECT_EQ(drive->Setup.Faults[0].Command, SimAtaCommand::AutoOffline);
  EXPECT_EQ(drive->Setup.Faults[0].Result, SimFaultResult::Ignore);
  EXPECT_EQ(drive->Setup.Faults[0].From, 1u);
  EXPECT_EQ(drive->Setup.Faults[0].Until, 0u) << "no until: no end";
  EXPECT_EQ(Machine.Console.Cells[0][0].Attr, 7);
}

// Every whole machine file of the page through the whole dialogue, the
// first drive chosen and switched ON: the last line the page's reader sees.
TEST(MachineFile, ManPageMachineFilesRunOnTheSimulatedPc) {
  const std::vector<std::string> files = ManPageMachineFiles();
  // One outcome for each file, matched by position with the page's order. An example added to the
  // page or moved there needs its line added or moved here as well.
  const std::vector<std::string> lastLines = {
      "\\12\\Multi-task environment present !",  // the format's example, a DPMI host among its keys
      "\\12\\Multi-task environment present !",  // the DPMI host alone
      "\\12\\Switching failed.",                 // the switch the drive ignores
      "\\15\\Switching successfull.",            // the real drive's record
      "\\12\\Invalid selection !",               // the PC in AHCI mode: its drives are 5 and 6
  };
  // This has to stop the test when the counts differ: the loop runs over the files and uses the
  // same index for lastLines, so one file too many would read past the end of the outcomes.
  ASSERT_EQ(files.size(), lastLines.size()) << "each machine file of kestrow-machine(5) has its outcome here";
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    // The machine is built anew in each turn, so a switch made in one run does not carry over to
    // the next. The second argument is the test data's folder of drives. The keys are the same for
    // each file, although some of the dialogues end before they have used them.
    BuildMachine(files[i], KESTROW_TEST_DATA "/drives");
    const MachineRun run = RunProgram("1\r1");
    // The exit code is 0 for refusals and failed switches as well as for success, so it cannot
    // tell the outcomes apart; the last screen line does that. back() on an empty list is
    // undefined, hence the ASSERT between the two checks.
    EXPECT_EQ(run.ExitCode, 0);
    ASSERT_FALSE(run.Screen.empty());
    EXPECT_EQ(run.Screen.back(), lastLines[i]);
  }
}

// The page's PCI function, a RAID controller, inside a machine file with a
// PCI BIOS; and the page's error line, word for word what the loader says.
TEST(MachineFile, ManPagePciFunctionAndErrorLine) {
  const std::vector<std::string> examples = ManPageExamples();
  // Looks an example up by its opening text, not by its number, so new examples elsewhere on the
  // page do no harm. If none fits, the test is marked as failed and an empty string is returned.
  // It is written as std::string() because both returns of a lambda without a declared type must
  // deduce the same one.
  auto example = [&](std::string_view start) {
    for (const std::string& e : examples)
      if (e.starts_with(start)) return e;
    ADD_FAILURE() << "kestrow-machine(5) has no example that starts with " << start;
    return std::string();
  };
  SimReset();
  std::string error;
  // The page's example is a bare "pci" member without braces around it, so it is set into an
  // object, after the PCI BIOS member and its comma, to make a complete machine file.
  ASSERT_TRUE(LoadMachineText(R"({ "pci_bios": { "last_bus": 0 }, )" + example("\"pci\"") + "}", error)) << error;
  const SimPciFunction& raid = Machine.Pci.At(0, 4, 0);
  // Configuration space is little-endian: the vendor ID 1095h is the low half of the first dword
  // and the device ID 3112h the high half. In a BAR, bit 0 set means I/O space, so C001h names
  // ports from C000h on, while FEB00000h has the bit clear and is a memory address.
  EXPECT_EQ(raid.Dword(0x00), 0x31121095u) << "device and vendor ID";
  EXPECT_EQ(raid.BarValue(0), 0xC001u);
  EXPECT_EQ(raid.BarValue(5), 0xFEB00000u);
  EXPECT_EQ(raid.Config[0x40], 0x12);

  const std::string line = example("kestrow-sim: disks.json: ");
  SimReset();
  // The second drive is the bad one, with unit 2 where 0 and 1 are allowed. The loader's message
  // starts at the place inside the file and holds neither the program's name nor the file's, so
  // both are put in front before it is compared with the page's line.
  EXPECT_FALSE(
      LoadMachineText(R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0 }, { "unit": 2 } ] } ] })", error));
  EXPECT_EQ("kestrow-sim: disks.json: " + error + "\n", line);
}

// A drive given by nothing but its unit still has to be a working one, and this pins what it gets
// for the keys left out. The file also shows both ways to write a number: 368 is 170h, and the
// string "1h" is 1, the slave.
TEST(MachineFile, DefaultsOfAnUnsaidDrive) {
  SimReset();
  std::string error;
  ASSERT_TRUE(LoadMachineText(
      R"({ "startup_attribute": 30, "channels": [ { "base": 368, "drives": [ { "unit": "1h" } ] } ] })", error))
      << error;
  SimDrive* drive = SimFindDrive(0x170, 1);
  ASSERT_NE(drive, nullptr);
  // Text left out becomes blanks over the whole field, 40 for the model and 20 for the serial
  // number, and not NUL bytes.
  EXPECT_EQ(IdentifyText(*drive, 27, 20), std::string(40, ' '));
  EXPECT_EQ(IdentifyText(*drive, 10, 10), std::string(20, ' '));
  EXPECT_EQ(drive->Identify[47], 0x8010);
  EXPECT_TRUE(drive->SmartEnabled);
  EXPECT_TRUE(drive->AutoOfflineCapable());
  EXPECT_FALSE(drive->AutoOfflineEnabled());
  EXPECT_EQ(drive->Setup.BusyTicks, 0u);
  EXPECT_EQ(drive->Setup.BusyAtStartTicks, 0u);
  EXPECT_EQ(drive->Setup.IndexPulseEvery, 0u);
  EXPECT_EQ(Machine.Ata.FloatingBus, 0xFF);
  EXPECT_TRUE(drive->Setup.Faults.empty());
  EXPECT_FALSE(Machine.Pci.Bios.Present);
  EXPECT_TRUE(Machine.Multiplex.Answers.empty());
  // The bottom right cell of the 25 by 80 screen is checked, to show that the start-up attribute
  // 30 (1Eh) fills the screen to its end and not just the first cell.
  EXPECT_EQ(Machine.Console.Cells[24][79].Attr, 30);
}

// What a board and a drive do at the ports: the bus pulled down to 7Fh, a
// drive busy for its first ticks and pulsing IDX.
TEST(MachineFile, FloatingBusBusyAtStartAndIndexPulse) {
  SimReset();
  std::string error;
  ASSERT_TRUE(LoadMachineText(R"({ "floating_bus": "7Fh", "channels": [ { "base": "1F0h", "drives": [
      { "unit": 0, "busy_at_start_ticks": 1, "index_pulse_every": 2 } ] } ] })",
                              error))
      << error;
  std::vector<uint8_t> seen;
  // The status register is read 18 times, and the reads themselves move the simulated time on.
  // Reads 1 to 16 fall in the first tick, where the drive is busy (80h). Every second read adds
  // the index bit 02h, so the 16th gives 82h. With the 17th the busy time is over: it gives 50h,
  // ready and seek complete, and the 18th gives 52h, the same with the index bit.
  for (int i = 0; i < 18; ++i) seen.push_back(PortReadByte(0x1F7));
  EXPECT_EQ(seen.front(), 0x80);
  EXPECT_EQ(seen[15], 0x82) << "the 16th read, still in the first tick";
  EXPECT_EQ((std::vector<uint8_t>(seen.end() - 2, seen.end())), (std::vector<uint8_t>{0x50, 0x52}));
  // No channel of this file is at 170h, so its status port shows the bus's own value, 7Fh. The
  // data port of the drive that is there shows the same value in both bytes of the word, as no
  // command has given it data to deliver.
  EXPECT_EQ(PortReadByte(0x177), 0x7F);
  EXPECT_EQ(PortReadWord(0x1F0), 0x7F7F);
}

TEST(MachineFile, EveryByteOfATextField) {
  SimReset();
  std::string error;
  ASSERT_TRUE(LoadMachineText(R"({ "channels": [ { "base": "1F0h", "drives": [
      { "unit": 0, "serial": "\u0000\u001b\\\u007f\u00a0\u00ffz", "firmware": "12345678" } ] } ] })",
                              error))
      << error;
  SimDrive* drive = SimFindDrive(0x1F0, 0);
  ASSERT_NE(drive, nullptr);
  // The length 7 is given because the text starts with a NUL byte, where a plain C string would
  // end at once. The 13 blanks after it fill the field's 20 characters; the firmware's 8
  // characters fill theirs exactly and get none.
  EXPECT_EQ(IdentifyText(*drive, 10, 10), std::string("\x00\x1b\\\x7f\xa0\xffz", 7) + std::string(13, ' '));
  EXPECT_EQ(IdentifyText(*drive, 23, 4), "12345678");
}

// A fault's command nested depth lists deep: [[[ ... ]]].
std::string DeepCommand(size_t depth) {
  // Seven lists and objects are already open where the command stands: the file, channels, a
  // channel, drives, a drive, faults and a fault. Depth 9 thus reaches level 16, the deepest
  // allowed, and gets the ordinary message about the command; depth 10 reaches level 17 and is
  // refused. The place named then has nine [0], since the tenth list is the first element of the
  // ninth.
  return R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "faults": [ { "command": )" +
         std::string(depth, '[') + std::string(depth, ']') + R"(, "result": "abort" } ] } ] } ] })";
}

// Each message is compared whole, so a change of wording or of the allowed keys has to be made
// here too. Where several rules are broken, the text expected fixes which is told: FFFCh is out of
// range before it is off the grid of 8, and 1F4h is off the grid before it overlaps 1F0h. The
// highest base is FFF8h, since its seventh following port is FFFFh. A control block usually lies
// 206h above its base, so C000h has its own at C206h, inside C200h to C207h.
TEST(MachineFile, BadFilesSayWhereAndWhat) {
  struct Case {
    std::string Text;
    std::string Error;
  } cases[] = {
      {R"([])", "the top level: must be a JSON object ({ ... })"},
      {R"({ "channel": [] })",
       R"(channel: unknown key; the keys allowed here are "channels", "drive_database", "floating_bus", "kernel_disks", "lockdown", "multiplex", "pci", "pci_bios", "startup_attribute")"},
      {R"({ "channels": [], "channels": [] })", "channels: is given twice in the same object; keep one"},
      {R"({ "kernel_disks": [ { "name": "sda", "pci": "0000:00:1f.2" } ] })",
       R"(kernel_disks[0].pci: "0000:00:1f.2" is not a PCI function; write bus:device.function in hexadecimal, like "00:1f.2")"},
      {R"({ "kernel_disks": [ { "name": "sda", "pci": "00:20.0" } ] })",
       R"(kernel_disks[0].pci: "00:20.0" is not a PCI function; write bus:device.function in hexadecimal, like "00:1f.2")"},
      {R"({ "kernel_disks": [ { "name": "sda", "pci": "00:1f.8" } ] })",
       R"(kernel_disks[0].pci: "00:1f.8" is not a PCI function; write bus:device.function in hexadecimal, like "00:1f.2")"},
      {R"({ "kernel_disks": [ { "name": "sda", "bus": "usb", "usb_id": "152d2338", "usb_revision": "0100h" } ] })",
       R"(kernel_disks[0].usb_id: "152d2338" is not a USB vendor:product; write four hexadecimal digits each, as lsusb does, like "152d:2338")"},
      {R"({ "kernel_disks": [ { "name": "sda", "bus": "usb", "usb_id": "152d:233g", "usb_revision": "0100h" } ] })",
       R"(kernel_disks[0].usb_id: "152d:233g" is not a USB vendor:product; write four hexadecimal digits each, as lsusb does, like "152d:2338")"},
      {R"({ "kernel_disks": [ { "name": "sda", "bus": "usb", "usb_id": "152d:2338" } ] })",
       R"(kernel_disks[0].usb_revision: is missing; a disk with "usb_id" gives its revision (bcdDevice) too, like "0100h")"},
      {R"({ "kernel_disks": [ { "name": "sda", "bus": "usb", "usb_revision": "0100h" } ] })",
       R"(kernel_disks[0].usb_id: is missing; a disk with "usb_revision" gives its vendor:product too, like "152d:2338")"},
      {R"({ "kernel_disks": [ { "name": "sda", "usb_id": "152d:2338", "usb_revision": "0100h" } ] })",
       R"(kernel_disks[0].usb_id: belongs to a disk on USB; give the disk "bus": "usb" too)"},
      {R"({ "kernel_disks": [ { "name": "sda", "bus": "usb", "usb_id": "152d:2338", "usb_revision": "10000h" } ] })",
       "kernel_disks[0].usb_revision: 65536 (10000h) is out of range; use a number from 0 to 65535 (0h to FFFFh)"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "smart": { "enabled": 1, "enabled": 0 } } ] } ] })",
       "channels[0].drives[0].smart.enabled: is given twice in the same object; keep one"},
      {R"({ "startup_attribute": 256 })",
       "startup_attribute: 256 (100h) is out of range; use a number from 0 to 255 (0h to FFh)"},
      {R"({ "startup_attribute": -1 })",
       "startup_attribute: -1 is out of range; use a number from 0 to 255 (0h to FFh)"},
      {R"({ "floating_bus": "100h" })",
       "floating_bus: 256 (100h) is out of range; use a number from 0 to 255 (0h to FFh)"},
      {R"({ "startup_attribute": 7.5 })",
       R"(startup_attribute: must be a JSON integer or a hexadecimal string with an h suffix, like "1F0h")"},
      {R"({ "lockdown": "yes" })",
       R"(lockdown: "yes" is not a lockdown mode; name one of "none", "integrity", "confidentiality")"},
      {R"({ "multiplex": { "1687": 0 } })",
       R"(multiplex.1687: "1687" is not a function number; write four hexadecimal digits with an h suffix, like "1687h")"},
      {R"({ "channels": [ { "drives": [] } ] })",
       R"(channels[0].base: is missing; give the command-block port, like "1F0h")"},
      {R"({ "channels": [ { "base": "1F0" } ] })",
       R"(channels[0].base: "1F0" is not a number; write a JSON integer or hexadecimal digits with an h suffix, like "1F0h")"},
      {R"({ "channels": [ { "base": "FFFCh" } ] })",
       "channels[0].base: 65532 (FFFCh) is out of range; use a number from 0 to 65528 (0h to FFF8h)"},
      {R"({ "channels": [ { "base": "1F0h" }, { "base": "1F0h" } ] })",
       "channels[1].base: 1F0h shares task-file ports with the channel at 1F0h; a channel occupies its base port and "
       "the seven after it"},
      // The program probes command blocks at multiples of 8 only; a block
      // off that grid would have its registers named by the wrong offset.
      {R"({ "channels": [ { "base": "1F0h" }, { "base": "1F4h" } ] })",
       R"(channels[1].base: 1F4h is not a multiple of 8; a command block starts at a multiple of 8, like "1F0h")"},
      {R"({ "channels": [ { "base": "C001h" } ] })",
       R"(channels[0].base: C001h is not a multiple of 8; a command block starts at a multiple of 8, like "1F0h")"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "model": "X" } ] } ] })",
       "channels[0].drives[0].unit: is missing; write 0 for the master or 1 for the slave"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 2 } ] } ] })",
       "channels[0].drives[0].unit: 2 (2h) is out of range; use a number from 0 to 1 (0h to 1h)"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 1 }, { "unit": 1 } ] } ] })",
       "channels[0].drives[1].unit: a second drive as slave on this channel; a channel holds one master (0) and one "
       "slave (1)"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "Model": "X" } ] } ] })",
       R"(channels[0].drives[0].Model: unknown key; the keys allowed here are "auto_offline", "busy_at_start_ticks", "busy_ticks", "capture", "faults", "firmware", "index_pulse_every", "model", "serial", "smart", "unit", "word47")"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "model": "A\u0100" } ] } ] })",
       R"(channels[0].drives[0].model: character U+0100 (character 2) is not a byte; use characters U+0000 to U+00FF only (\u0000 to \u00ff))"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "serial": "123456789012345678901" } ] } ] })",
       "channels[0].drives[0].serial: is 21 characters long; a drive holds at most 20"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "firmware": 1 } ] } ] })",
       "channels[0].drives[0].firmware: must be a JSON string"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "auto_offline": { "enabled": "yes" } } ] } ] })",
       "channels[0].drives[0].auto_offline.enabled: must be true or false"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "faults": [ { "command": "reset", "result": "abort" } ] } ] } ] })",
       R"(channels[0].drives[0].faults[0].command: "reset" is not a command a fault can strike; name one of "identify", "smart-enable", "smart-disable", "smart-read-thresholds", "smart-read-data", "auto-offline")"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "faults": [ { "command": "identify" } ] } ] } ] })",
       R"(channels[0].drives[0].faults[0].result: is missing; name one of "abort", "busy", "timeout", "error", "ignore", "vanish")"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "faults": [ { "command": "identify", "result": "abort", "from": 3, "until": 2 } ] } ] } ] })",
       R"(channels[0].drives[0].faults[0].until: 2 is before "from" (3); the fault would never strike)"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "faults": [ { "command": "identify", "result": "abort", "from": 0 } ] } ] } ] })",
       "channels[0].drives[0].faults[0].from: 0 (0h) is out of range; use a number from 1 to 4294967295 (1h to "
       "FFFFFFFFh)"},
      {R"({ "pci": {} })", "pci: must be a JSON list of PCI functions ([ ... ])"},
      // Numbers beyond a double, at their place.
      {R"({ "startup_attribute": 1e999 })",
       R"(startup_attribute: 1e999 is too large a number; write a JSON integer or a hexadecimal string with an h suffix, like "1F0h")"},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "bars": [ 0, -1E+400 ] } ] })",
       R"(pci[0].bars[1]: -1E+400 is too large a number; write a JSON integer or a hexadecimal string with an h suffix, like "1F0h")"},
      {"1e999",
       R"(the top level: 1e999 is too large a number; write a JSON integer or a hexadecimal string with an h suffix, like "1F0h")"},
      // The file's own text in a message, control bytes, DEL, C1 controls and
      // bytes that are not UTF-8 escaped: nothing of it acts on a terminal.
      {R"({ "\u001b]0;PWNED\u0007\u001b[2J": 1 })",
       R"(\x1b]0;PWNED\x07\x1b[2J: unknown key; the keys allowed here are "channels", "drive_database", "floating_bus", "kernel_disks", "lockdown", "multiplex", "pci", "pci_bios", "startup_attribute")"},
      {R"({ "channels": [ { "base": "1F0h", "\u009b2J\u007f\u00e9": 0 } ] })",
       R"(channels[0].\u009b2J\x7fé: unknown key; the keys allowed here are "base", "drives", "held_by_driver")"},
      {R"({ "\u001b": 1, "\u001b": 2 })", R"(\x1b: is given twice in the same object; keep one)"},
      {R"({ "startup_attribute": "\u001b[2J7h" })",
       R"(startup_attribute: "\x1b[2J7h" is not a number; write a JSON integer or hexadecimal digits with an h suffix, like "1F0h")"},
      {R"({ "multiplex": { "\u009b1687h": 0 } })",
       R"(multiplex.\u009b1687h: "\u009b1687h" is not a function number; write four hexadecimal digits with an h suffix, like "1687h")"},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "config": { "4\u001b0h": 0 } } ] })",
       R"(pci[0].config.4\x1b0h: "4\x1b0h" is not a number; write a JSON integer or hexadecimal digits with an h suffix, like "1F0h")"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "faults": [ { "command": "\u001b[2J", "result": "abort" } ] } ] } ] })",
       R"(channels[0].drives[0].faults[0].command: "\x1b[2J" is not a command a fault can strike; name one of "identify", "smart-enable", "smart-disable", "smart-read-thresholds", "smart-read-data", "auto-offline")"},
      {R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "faults": [ { "command": "identify", "result": { "\u001b": 1 } } ] } ] } ] })",
       R"(channels[0].drives[0].faults[0].result: a JSON object is not a fault; name one of "abort", "busy", "timeout", "error", "ignore", "vanish")"},
      // A value nested deep is named, not printed.
      {DeepCommand(9),
       R"(channels[0].drives[0].faults[0].command: a JSON list is not a command a fault can strike; name one of "identify", "smart-enable", "smart-disable", "smart-read-thresholds", "smart-read-data", "auto-offline")"},
      // Nesting without end is refused where it passes the limit, before it
      // costs memory: a file of brackets alone would take a hundred times
      // its size.
      {DeepCommand(10),
       "channels[0].drives[0].faults[0].command[0][0][0][0][0][0][0][0][0]: nested more than 16 lists and objects "
       "deep; no machine file needs that many, so look for a [ or { too many"},
      {std::string(100000, '['),
       "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]: nested more than 16 lists and objects deep; no machine file "
       "needs that many, so look for a [ or { too many"},
      // No port belongs to two blocks: a channel's control block inside a
      // command block that a PCI BAR names (its own, too), or a usual control
      // block inside one.
      {R"({ "pci": [ { "device": 4, "vendor_id": 1, "device_id": 1, "class": 1, "subclass": 5, "bars": ["C201h"] } ],
            "channels": [ { "base": "C000h" } ] })",
       "channels[0].base: C000h has its control block at C206h, inside the command block at C200h of the channel that "
       "BAR0 of bus 0, device 4, function 0 names; no port can belong to both, so move one of them"},
      {R"({ "pci": [ { "device": 4, "vendor_id": 1, "device_id": 1, "class": 1, "subclass": 4,
                       "bars": ["C201h", "C201h"] } ],
            "channels": [ { "base": "C200h" } ] })",
       "channels[0].base: C200h has its control block at C202h, inside the command block at C200h of the channel that "
       "BAR0 of bus 0, device 4, function 0 names; no port can belong to both, so move one of them"},
      {R"({ "pci": [ { "device": 4, "vendor_id": 1, "device_id": 1, "class": 1, "subclass": 4, "bars": [0, 0, "109h"] } ] })",
       "pci: BAR2 of bus 0, device 4, function 0 names a command block at 108h, which holds the control block at 10Eh "
       "of the usual channel at 100h; no port can belong to both, so move the BAR"},
      // What nlohmann quotes of the file ("last read") is escaped too.
      {"{ \"a\xff\": 1 }",
       R"(line 1, column 5: not valid JSON: syntax error while parsing object key - invalid string: ill-formed UTF-8 byte; last read: '"a\xff'; expected string literal)"},
      {"{ \"\xc2\x9b\x7f",
       R"(line 1, column 7: not valid JSON: syntax error while parsing object key - invalid string: missing closing quote; last read: '"\u009b\x7f'; expected string literal)"},
      // A syntax error after a duplicate is the one told.
      {R"({ "a": 1, "a": 2, })",
       "line 1, column 19: not valid JSON: syntax error while parsing object key - unexpected '}'; expected string "
       "literal"},
      // A NUL byte would end nlohmann's parse there, the rest unread.
      {std::string(R"({ "channels": [] })") + '\0' + "garbage",
       "line 1, column 19: a NUL byte (00h); a machine file is JSON text, which never holds one"},
      {std::string("{\n  \"channels\": [ ") + '\0' + " ]\n}",
       "line 2, column 17: a NUL byte (00h); a machine file is JSON text, which never holds one"},
  };
  for (const Case& c : cases) {
    // The trace is cut to 200 characters, because one case is 100000 brackets long and would bury
    // the failure message.
    SCOPED_TRACE(c.Text.substr(0, 200));
    // The machine is emptied and the error string is new in each turn, so neither channels nor a
    // message left by an earlier case can decide the checks below.
    SimReset();
    std::string error;
    // A good channel before the fault: nothing of the file may be built.
    std::string text = c.Text;
    EXPECT_FALSE(LoadMachineText(text, error));
    EXPECT_EQ(error, c.Error);
    EXPECT_TRUE(Machine.Ata.Channels.empty());
  }
}

// A disk on USB names its USB device as sysfs does, so that a bridge can
// be looked up in the drive database.
TEST(MachineFile, AUsbDisksDevice) {
  SimReset();
  std::string error;
  // The disks cover the ways an ID may be given: none on a disk without a bus, upper-case digits,
  // a revision as a hexadecimal string or as a plain integer, and a USB disk without any ID, which
  // is allowed as long as both keys are absent.
  ASSERT_TRUE(LoadMachineText(R"({ "kernel_disks": [
      { "name": "sda" },
      { "name": "sdb", "bus": "usb", "usb_id": "152D:2338", "usb_revision": "0100h" },
      { "name": "sdc", "bus": "usb", "usb_id": "0402:5621", "usb_revision": 1 },
      { "name": "sdd", "bus": "usb" } ] })",
                              error))
      << error;
  KernelDisk disks[4];
  ASSERT_EQ(KernelDisksFind(disks, 4), 4);
  const struct {
    bool Known;
    uint16_t Vendor, Product, Revision;
  } expected[] = {{false, 0, 0, 0}, {true, 0x152d, 0x2338, 0x0100}, {true, 0x0402, 0x5621, 0x0001}, {false, 0, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(disks[i].Name);
    // The numbers are compared for disks without a known ID as well, so those must hand out zeros
    // and not whatever the array held before.
    EXPECT_EQ(disks[i].UsbIdKnown, expected[i].Known);
    EXPECT_EQ(disks[i].UsbVendor, expected[i].Vendor);
    EXPECT_EQ(disks[i].UsbProduct, expected[i].Product);
    EXPECT_EQ(disks[i].UsbRevision, expected[i].Revision);
  }
}

// The fault sits in the last drive of the last channel, after a start-up attribute, a multiplex
// answer, a PCI BIOS and a good channel. The loader must therefore check the whole file before it
// changes the machine, or some of these would be left behind.
TEST(MachineFile, NothingIsBuiltFromAFileThatFailsLate) {
  SimReset();
  std::string error;
  EXPECT_FALSE(LoadMachineText(R"({ "startup_attribute": 30, "multiplex": { "1687h": 0 }, "pci_bios": { "last_bus": 0 },
      "channels": [ { "base": "1F0h", "drives": [ { "unit": 0 } ] }, { "base": "170h", "drives": [ { "unit": 5 } ] } ] })",
                               error));
  EXPECT_EQ(error, "channels[1].drives[0].unit: 5 (5h) is out of range; use a number from 0 to 1 (0h to 1h)");
  EXPECT_TRUE(Machine.Ata.Channels.empty());
  EXPECT_TRUE(Machine.Multiplex.Answers.empty());
  EXPECT_FALSE(Machine.Pci.Bios.Present);
  // The file asks for attribute 30, so a 7 here shows that the screen still is as SimReset left
  // it.
  EXPECT_EQ(Machine.Console.Cells[0][0].Attr, 7);
}

TEST(MachineFile, SyntaxErrorsNameTheLine) {
  SimReset();
  std::string error;
  EXPECT_FALSE(LoadMachineText("{\n  \"channels\": [ }\n", error));
  // rfind with position 0 matches at the start of the text or not at all, so this tests a prefix
  // and leaves the rest of the parser's wording open. Lines and columns count from 1: the stray
  // brace follows 16 characters on the second line, which makes it column 17.
  EXPECT_EQ(error.rfind("line 2, column 17: not valid JSON: syntax error while parsing value", 0), 0u) << error;
}

}  // namespace
