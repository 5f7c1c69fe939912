#pragma once
// Text in runs, each in its own attribute: the lines built from pieces (a
// drive's label, a verdict) go run by run to the console or to output that
// is not the console, and no run is ever read as colour markup.
#include <cstdint>
#include <string_view>

class TextRuns {
 public:
  // A run of code-page-437 text in attr; an empty one adds nothing.
  virtual void Add(uint8_t attr, std::string_view cp437) = 0;

 protected:
  ~TextRuns() = default;
};

// Writes each run on the console at the cursor, as WritePlainText does:
// TextAttr is left as it was.
class ConsoleRuns final : public TextRuns {
 public:
  void Add(uint8_t attr, std::string_view cp437) override;
};
