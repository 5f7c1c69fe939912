#pragma once
// The room's results: the collector's files (one a PC, as the manual's
// rsyslog lines make them) and, where given, the DHCP server's leases,
// read into one report: each PC's last run with its drives' outcomes and
// the messages that did not arrive, a count per outcome, and the PCs that
// took an address but sent nothing. Pure: the files come in as text.
//
// A PC is the MAC address its messages carry (a message without one is
// its file's). Its messages, in the order the files give them, fall into
// runs: a run ends with its closing message, and a message whose N differs
// from the run's or whose n the run has had already starts the next. The
// report shows the last run, and counts the earlier ones.
#include <optional>
#include <string>
#include <vector>

#include "room/leases.h"
#include "room/message_parse.h"

// A collector's file: its name, as the report shows it, and its text.
struct LogFile {
  std::string Name;
  std::string Text;
};

// The message of a run at one number below the closing message's: the
// drive's, or none where it did not arrive.
struct RunItem {
  int Number = 0;
  std::optional<DriveFields> Drive;
};

struct PcReport {
  // The MAC address, lower case; for messages without one, empty, and the
  // PC is its file's.
  std::string Mac;
  PcFields Pc;                           // from the last run's messages
  std::string File;                      // the file the last run's messages came from
  std::string LastTime;                  // the last run's last message's time, as the file has it
  int Total = 0;                         // N of the last run's msg=n/N
  std::vector<RunItem> Items;            // numbers 1 to N-1
  std::optional<ClosingFields> Closing;  // empty when it did not arrive
  int EarlierRuns = 0;

  // The last run's messages that did not arrive, the closing one included.
  int MissingMessages() const;
  // Every message arrived, every drive switched or was read, kestrow ended
  // with exit code 0.
  bool WentWell() const;
};

struct UnreadLine {
  std::string File;
  int Line = 0;  // from 1
  std::string Why;
};

struct OutcomeCount {
  std::string Outcome;
  int Drives = 0;
};

struct RoomReport {
  std::vector<PcReport> Pcs;  // by MAC address; PCs without one last, by file
  bool LeasesGiven = false;
  std::vector<Lease> Silent;  // a lease, and no message at all; by MAC address
  // The last runs' drives by outcome: the command-line mode's outcomes in
  // its order, then any other word by name; only outcomes that occur.
  std::vector<OutcomeCount> Outcomes;
  int MissingMessages = 0;
  std::vector<UnreadLine> Unread;  // lines that are not Kestrow's messages
};

// leases is empty without a lease file (proxy DHCP): the PCs known are
// then those with a message.
RoomReport BuildRoomReport(const std::vector<LogFile>& files, const std::optional<std::vector<Lease>>& leases);

// Whether the outcome word is one of a drive that did what was asked:
// switched, or read.
bool OutcomeWentWell(const std::string& outcome);
// Whether kestrow ended the run with exit code 0.
bool ClosingWentWell(const ClosingFields& closing);

// kestrow-room's exit codes.
constexpr int RoomAllWell = 0;
// A PC that took an address and sent nothing, a message that did not
// arrive, a line that could not be read, or no PC at all.
constexpr int RoomSomethingMissing = 1;
// Nothing missing, but a drive that was not switched or read, or a run
// that ended with an exit code other than 0.
constexpr int RoomNotAllWell = 3;
int RoomExitCode(const RoomReport& report);
