/*
 * Passes non-empty runs on as plain text, cut at 255 bytes.
 */
#include "console/text_runs.h"

#include "console/markup.h"
#include "console/short_string.h"

void ConsoleRuns::Add(uint8_t attr, std::string_view cp437) {
  if (!cp437.empty()) WritePlainText(ShortString(cp437.data(), cp437.size()), attr);
}
