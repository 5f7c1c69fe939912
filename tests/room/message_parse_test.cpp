// The collector's lines read back: both rsyslog file formats, each kind of
// message, the JSON escapes of quoted values, and the lines that are
// refused, each with its reason. A hostile drive or firmware text must stay
// inside its value, whatever it holds.
#include "room/message_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The message as one line of its fields, for comparing and for a failure's
// message: "TIME|HOST|MAC|IP|SERIAL|UUID|n/N|" then the drive's fields or
// the closing message's.
std::string Fields(const ParsedLine& parsed) {
  // A refused line has no message but a reason, shown behind a prefix, so one string comparison
  // covers both results.
  if (!parsed.Message) return "refused: " + parsed.Error;
  const RoomMessage& m = *parsed.Message;
  // These fields come with either kind of message. One that the line did not give shows as nothing
  // between two bars, so the tests also see what was left unset.
  std::string text = m.Time + "|" + m.Host + "|" + m.Pc.Mac + "|" + m.Pc.Ip + "|" + m.Pc.DmiSerial + "|" +
                     m.Pc.DmiUuid + "|" + std::to_string(m.Number) + "/" + std::to_string(m.Total) + "|";
  // The closing message returns here, so its text never shows the drive fields.
  if (m.Closing)
    return text + "end listed=" + std::to_string(m.Closing->Listed) + " worked=" + std::to_string(m.Closing->Worked) +
           " exit=" + std::to_string(m.Closing->ExitCode) + " unreached=" + m.Closing->Unreached;
  const DriveFields& d = m.Drive;
  // The state stands beside before and after because a survey's message gives a state only, and a
  // switched drive's message the other two.
  return text + "drive " + d.Address + "|" + d.Model + "|" + d.Serial + "|" + d.Before + "|" + d.After + "|" + d.State +
         "|" + d.Outcome;
}

struct Case {
  const char* Name;
  std::string Line;
  // In the form that Fields gives, a refusal included.
  std::string Expected;
};

// The PC's fields as a line carries them and, in the next constant, the same four values as Fields
// shows them, without keys and quotes; the two must change together.
const std::string PcPart =
    "mac=52:54:00:00:00:01 ip=10.0.2.15 dmi_serial=\"CZC1234XYZ\" dmi_uuid=\"1b4e28ba-2fa1-11d2-883f-0016d3cca427\"";
const std::string PcSeen = "52:54:00:00:00:01|10.0.2.15|CZC1234XYZ|1b4e28ba-2fa1-11d2-883f-0016d3cca427";
// Both headers end in a blank, so a test appends its fields directly. This one is 35 bytes long,
// and the byte number in one of the refusals below depends on that.
const std::string Traditional = "Dec 25 13:30:43 10.0.2.15 kestrow: ";
// The fraction and the numeric zone are kept in the time's text as they came; nothing is
// converted.
const std::string Rfc3339 = "2026-12-25T13:30:43.123456+00:00 10.0.2.15 kestrow: ";
// A drive's message with its model given as text, as the line has it.
std::string WithModel(const std::string& model) {
  // The model is passed with its own quotes, so a test can also leave one out or put a stray one
  // in. The outcome behind it shows whether the value ended where it should: one that ends too
  // early or too late disturbs that field.
  return Traditional + "msg=1/2 drive=01F0h/0 model=" + model + " outcome=refused";
}
std::string ModelSeen(const std::string& model) {
  // The five bars after the host enclose the four PC fields that WithModel leaves out, and the
  // five after the model enclose the serial, before, after and state.
  return "Dec 25 13:30:43|10.0.2.15|||||1/2|drive 01F0h/0|" + model + "|||||refused";
}

TEST(RoomMessageParse, ReadsEachMessageInBothFileFormats) {
  // The cases differ in which fields are there. An unknown one, firmware=2, is passed over without
  // an error, and a missing one stays empty. The tag may carry a process number, and blanks may be
  // doubled before a day below 10 or between fields.
  const Case cases[] = {
      {"a drive switched, traditional format",
       Traditional + PcPart +
           " msg=1/3 drive=01F0h/0 model=\"QEMU HARDDISK\" serial=\"QM00001\" before=disabled after=enabled "
           "outcome=switched",
       "Dec 25 13:30:43|10.0.2.15|" + PcSeen + "|1/3|drive 01F0h/0|QEMU HARDDISK|QM00001|disabled|enabled||switched"},
      {"a survey's drive, omfile's default format",
       Rfc3339 + PcPart + " msg=2/3 drive=sda model=\"QEMU HARDDISK\" serial=\"QM00002\" state=enabled outcome=read",
       "2026-12-25T13:30:43.123456+00:00|10.0.2.15|" + PcSeen + "|2/3|drive sda|QEMU HARDDISK|QM00002|||enabled|read"},
      {"the closing message with unreached controllers",
       Rfc3339 + PcPart +
           " msg=3/3 run=end listed=2 worked=2 exit=160 unreached=\"SATA controller 00:1f.2; NVMe controller 00:04.0\"",
       "2026-12-25T13:30:43.123456+00:00|10.0.2.15|" + PcSeen +
           "|3/3|end listed=2 worked=2 exit=160 unreached=SATA controller 00:1f.2; NVMe controller 00:04.0"},
      {"the closing message of a PC without drives, fields it could not learn left out",
       "2026-12-25T13:30:43Z pc7 kestrow: mac=52:54:00:00:00:07 msg=1/1 run=end listed=0 worked=0 exit=163",
       "2026-12-25T13:30:43Z|pc7|52:54:00:00:00:07||||1/1|end listed=0 worked=0 exit=163 unreached="},
      {"a day below 10, a time zone west, a tag with a process number, a field not known",
       "Dec  5 01:02:03 host kestrow[812]: msg=1/2 drive=0170h/1 outcome=no-access firmware=2",
       "Dec  5 01:02:03|host|||||1/2|drive 0170h/1||||||no-access"},
      {"blanks between fields and at the end",
       "2026-01-05T01:02:03-05:00 host kestrow:  msg=1/1  run=end listed=0 worked=0 exit=163  ",
       "2026-01-05T01:02:03-05:00|host|||||1/1|end listed=0 worked=0 exit=163 unreached="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Fields(ParseRoomLine(c.Line)), c.Expected);
  }
}

// Whatever a drive or a firmware puts in its texts stays inside the value:
// quotes and backslashes escaped, control bytes and other characters as
// \u escapes, and a whole second message inside the quotes is text.
TEST(RoomMessageParse, HostileQuotedTextsStayInsideTheirValue) {
  // WithModel adds outcome=refused, so a forged outcome=switched would show if it left the quotes.
  // The expected control characters are built with their length, 11, because they begin with a
  // zero byte, at which a plain literal would end. The pair d83d de00 is one character: 0x10000 +
  // 0x3d * 0x400 + 0x200 = 0x1f600, in UTF-8 f0 9f 98 80. The raw byte ff is not valid UTF-8 and
  // still comes through unchanged.
  const Case cases[] = {
      {"quotes and backslashes", WithModel(R"("say \"hi\" C:\\ \/")"), ModelSeen(R"(say "hi" C:\ /)")},
      {"a forged second message inside the quotes",
       WithModel(R"("X\" msg=2/2 run=end listed=1 worked=1 exit=0 drive=0170h/0 outcome=switched")"),
       ModelSeen(R"(X" msg=2/2 run=end listed=1 worked=1 exit=0 drive=0170h/0 outcome=switched)")},
      {"a forged line break and syslog header",
       WithModel(R"("A\nDec 25 13:30:44 10.0.2.15 kestrow: msg=2/2 run=end listed=1 worked=1 exit=0")"),
       ModelSeen("A\nDec 25 13:30:44 10.0.2.15 kestrow: msg=2/2 run=end listed=1 worked=1 exit=0")},
      {"control characters, an escape sequence, DEL",
       WithModel(R"("\u0000\u0001\u001b[2J\b\f\r\t\u007f")"),
       ModelSeen(std::string("\0\x01\x1b[2J\b\f\r\t\x7f", 11))},
      {"characters beyond ASCII and a surrogate pair, escaped and raw",
       WithModel("\"\\u00e9\\u00E9\\ud83d\\ude00 \xc3\xa9 \xff\""),
       ModelSeen("\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80 \xc3\xa9 \xff")},
      {"markup", WithModel(R"("<script>alert(1)</script>")"), ModelSeen("<script>alert(1)</script>")},
      {"an empty text", WithModel(R"("")"), ModelSeen("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Fields(ParseRoomLine(c.Line)), c.Expected);
  }
}

TEST(RoomMessageParse, RefusesWhatIsNotKestrowsMessageAndSaysWhy) {
  // This tail and the next begin with a blank, so they go right behind msg=n/N. Each is well
  // formed in itself, so the refusal comes from what the case puts around it.
  const std::string drive = " drive=01F0h/0 outcome=switched";
  const std::string end = " run=end listed=1 worked=1 exit=0";
  // Some values sit at an edge. The word hello starts after the 35 bytes of the header, so at byte
  // 36 counted from 1. 4294967297 is 2^32 + 1 and would turn into 1 in 32 bits, a count in range;
  // 256 would turn into 0 in 8 bits, the exit code of a good run. In the forged field, the
  // unescaped quote ends the model at x, outcome=switched is read as a field, and the outcome that
  // WithModel adds is then the second.
  const Case cases[] = {
      {"no time stamp",
       "kestrow: msg=1/2" + drive,
       "refused: no time stamp at the start (\"Dec 25 13:30:43\" or \"2026-12-25T13:30:43Z\")"},
      {"a month in digits",
       "12 25 13:30:43 host kestrow: msg=1/2" + drive,
       "refused: no time stamp at the start (\"Dec 25 13:30:43\" or \"2026-12-25T13:30:43Z\")"},
      {"a time stamp without its zone",
       "2026-12-25T13:30:43 host kestrow: msg=1/2" + drive,
       "refused: no time stamp at the start (\"Dec 25 13:30:43\" or \"2026-12-25T13:30:43Z\")"},
      {"no host", "Dec 25 13:30:43 ", "refused: no host after the time stamp"},
      {"another program",
       "Dec 25 13:30:43 host sshd[99]: Accepted publickey",
       "refused: not a message of kestrow (no \"kestrow:\" after the host)"},
      {"a longer tag",
       "Dec 25 13:30:43 host kestrow2: msg=1/2" + drive,
       "refused: not a message of kestrow (no \"kestrow:\" after the host)"},
      {"not key=value", Traditional + "hello world", "refused: not a key=value field at byte 36 of the line"},
      {"no closing quote", WithModel(R"("QEMU)"), "refused: the value of model: no closing double quote"},
      {"a backslash at the end",
       Traditional + "msg=1/2" + drive + R"( model="QEMU\)",
       "refused: the value of model: no closing double quote"},
      {"an unknown escape", WithModel(R"("a\qb")"), "refused: the value of model: an unknown escape \\q"},
      {"a short \\u escape",
       WithModel(R"("\u00g1")"),
       "refused: the value of model: a \\u escape without four hex digits"},
      {"half a surrogate pair",
       WithModel(R"("\ud83d")"),
       "refused: the value of model: a \\u escape that is the first half of a surrogate pair alone"},
      {"the other half alone",
       WithModel(R"("\ude00")"),
       "refused: the value of model: a \\u escape that is the second half of a surrogate pair alone"},
      {"a raw control byte inside the quotes",
       WithModel("\"a\x1b[2Jb\""),
       "refused: the value of model: a control byte inside the quotes that is not escaped"},
      {"a quote left unescaped", WithModel(R"("a"b")"), "refused: the value of model runs into other text"},
      {"a quote in a plain value",
       Traditional + "msg=1/2 drive=01F0h/0 outcome=swi\"tched\"",
       "refused: the value of outcome runs into other text"},
      {"a field twice, as an unescaped quote forges it",
       WithModel(R"("x" outcome=switched)"),
       "refused: the field outcome stands twice"},
      {"a field twice",
       Traditional + "msg=1/2" + drive + " outcome=refused",
       "refused: the field outcome stands twice"},
      {"no numbering", Traditional + "mac=52:54:00:00:00:01" + drive, "refused: no msg=n/N field"},
      {"number 0", Traditional + "msg=0/2" + drive, "refused: msg= is not n/N with 1 <= n <= N <= 999"},
      {"a number past the count", Traditional + "msg=3/2" + drive, "refused: msg= is not n/N with 1 <= n <= N <= 999"},
      {"no count", Traditional + "msg=1" + drive, "refused: msg= is not n/N with 1 <= n <= N <= 999"},
      {"a sign", Traditional + "msg=+1/2" + drive, "refused: msg= is not n/N with 1 <= n <= N <= 999"},
      {"a count past any run's",
       Traditional + "msg=1/1000" + drive,
       "refused: msg= is not n/N with 1 <= n <= N <= 999"},
      {"a number too large",
       Traditional + "msg=1/4294967297" + drive,
       "refused: msg= is not n/N with 1 <= n <= N <= 999"},
      {"a drive's message in the closing message's place",
       Traditional + "msg=2/2" + drive,
       "refused: a drive's message numbered as the closing one (msg=N/N)"},
      {"neither a drive nor the run's end",
       Traditional + "msg=1/2 drive=01F0h/0",
       "refused: neither run=end nor a drive's drive= and outcome="},
      {"run= not end", Traditional + "msg=2/2 run=start", "refused: run= is not run=end"},
      {"the closing message before the last",
       Traditional + "msg=1/2" + end,
       "refused: the closing message is not the run's last (msg=N/N)"},
      {"the closing message without its exit code",
       Traditional + "msg=2/2 run=end listed=1 worked=1",
       "refused: the closing message has no exit="},
      {"an exit code past 255",
       Traditional + "msg=2/2 run=end listed=1 worked=1 exit=256",
       "refused: exit= is not a number from 0 to 255"},
      {"a count that is not a number",
       Traditional + "msg=2/2 run=end listed=one worked=1 exit=0",
       "refused: listed= is not a number from 0 to 999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The reason is compared to the letter, so a change of wording in the parser needs the same
    // change here.
    EXPECT_EQ(Fields(ParseRoomLine(c.Line)), c.Expected);
  }
}

}  // namespace
