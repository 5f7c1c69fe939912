// Fuzzes kestrow-room's reading of a collector's file: the input is the
// file, and the same bytes serve as the lease file. Properties: no crash
// or sanitizer report; the text report is printable UTF-8 and line feeds,
// nothing a terminal could take for a control; the page holds no control
// byte and no element but its own, whatever the messages' texts are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/utf8.h"
#include "room/room_html.h"
#include "room/room_report.h"
#include "room/room_text.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Printable UTF-8 (no C0 or C1 control, no DEL) and line feeds.
void CheckPrintable(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t length = Utf8Sequence(text, i, code);
    Check(length != 0);
    Check(code == '\n' || (code >= 0x20 && code != 0x7F && !(code >= 0x80 && code <= 0x9F)));
    i += length;
  }
}

// Every "<" opens one of the page's own elements or the doctype.
void CheckElements(std::string_view html) {
  static const std::set<std::string_view> own = {"!DOCTYPE",
                                                 "html",
                                                 "head",
                                                 "meta",
                                                 "title",
                                                 "style",
                                                 "body",
                                                 "h1",
                                                 "h2",
                                                 "p",
                                                 "table",
                                                 "thead",
                                                 "tbody",
                                                 "tr",
                                                 "th",
                                                 "td"};
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    size_t start = at + 1;
    if (start < html.size() && html[start] == '/') ++start;
    const size_t end = html.find_first_of(" >", start);
    Check(end != std::string_view::npos && own.count(html.substr(start, end - start)) == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const RoomReport report = BuildRoomReport({{"fuzz.log", text}}, ReadLeases(text));
  CheckPrintable(RoomText(report));
  const std::string html = RoomHtml(report);
  CheckPrintable(html);
  CheckElements(html);
  RoomExitCode(report);
  return 0;
}
