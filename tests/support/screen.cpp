/*
 * Renders the simulated console's two records: Cells, the screen as it stands, and Written, the
 * log of output. Markup does the rendering for both, while UsedColumns decides where a screen row
 * ends.
 */
#include "support/screen.h"

#include "platform/screen.h"
#include "platform/sim/model/sim_machine.h"

namespace {

// Columns 0 to the result minus one hold the row without trailing blanks.
int UsedColumns(int row) {
  // Only the character counts, so a coloured blank at the end is cut as well.
  int used = ScreenColumns;
  while (used > 0 && Machine.Console.Cells[row][used - 1].Char == ' ') --used;
  return used;
}

// Renders cells in markup: a code before each change of attribute from
// the one in force (plain at first), a backslash doubled.
std::string Markup(const SimCell* cells, size_t count, uint8_t plain) {
  std::string markup;
  // Changes only when a code is emitted: with plain 7, cells A in 7, B and C in 14 give "A\14\BC".
  uint8_t inForce = plain;
  for (size_t i = 0; i < count; ++i) {
    if (cells[i].Attr != inForce) {
      markup.append("\\").append(std::to_string(cells[i].Attr)).append("\\");
      inForce = cells[i].Attr;
    }
    if (cells[i].Char == '\\') {
      markup += "\\\\";
    } else {
      markup.push_back(static_cast<char>(cells[i].Char));
    }
  }
  return markup;
}

}  // namespace

std::string ScreenRow(int row, uint8_t plain) {
  return Markup(Machine.Console.Cells[row], static_cast<size_t>(UsedColumns(row)), plain);
}

std::string WrittenText(size_t first) {
  std::string text;
  const std::vector<SimCell>& written = Machine.Console.Written;
  for (size_t i = first; i < written.size(); ++i) text.push_back(static_cast<char>(written[i].Char));
  return text;
}

std::string WrittenMarkup(uint8_t plain, size_t first) {
  const std::vector<SimCell>& written = Machine.Console.Written;
  // Also keeps the unsigned subtraction below from wrapping when first lies past the end.
  if (first >= written.size()) return "";
  return Markup(written.data() + first, written.size() - first, plain);
}

std::vector<std::string> ScreenUsedRows(uint8_t plain) {
  // Blank rows are dropped from the bottom only: text on rows 0 and 2 gives three entries, the
  // middle one empty.
  int rows = ScreenRows;
  while (rows > 0 && UsedColumns(rows - 1) == 0) --rows;
  std::vector<std::string> result;
  for (int row = 0; row < rows; ++row) result.push_back(ScreenRow(row, plain));
  return result;
}

// Unlike in ScreenRow, a backslash stays single here.
std::string ScreenRowText(int row) {
  std::string text;
  int used = UsedColumns(row);
  for (int column = 0; column < used; ++column)
    text.push_back(static_cast<char>(Machine.Console.Cells[row][column].Char));
  return text;
}

std::string ScreenDump(uint8_t plain) {
  std::string dump;
  for (int row = 0; row < ScreenRows; ++row) {
    dump.append(row < 10 ? " " : "").append(std::to_string(row)).append("|").append(ScreenRow(row, plain)).append("\n");
  }
  return dump;
}

// Sets the cells directly, so the write log gains no entries.
void FillScreen(uint8_t attribute) {
  for (auto& row : Machine.Console.Cells) {
    for (SimCell& cell : row) cell = SimCell{' ', attribute};
  }
}
