#include "support/screen.h"

#include "platform/screen.h"
#include "platform/sim/core/sim_machine.h"

namespace {

// Columns 0 to the result minus one hold the row without trailing blanks.
int UsedColumns(int row) {
  int used = ScreenColumns;
  while (used > 0 && Machine.Console.Cells[row][used - 1].Char == ' ') --used;
  return used;
}

}  // namespace

std::string ScreenRow(int row, uint8_t plain) {
  std::string markup;
  uint8_t inForce = plain;
  int used = UsedColumns(row);
  for (int column = 0; column < used; ++column) {
    const SimCell& cell = Machine.Console.Cells[row][column];
    if (cell.Attr != inForce) {
      markup += "\\" + std::to_string(cell.Attr) + "\\";
      inForce = cell.Attr;
    }
    if (cell.Char == '\\') {
      markup += "\\\\";
    } else {
      markup.push_back(static_cast<char>(cell.Char));
    }
  }
  return markup;
}

std::vector<std::string> ScreenUsedRows(uint8_t plain) {
  int rows = ScreenRows;
  while (rows > 0 && UsedColumns(rows - 1) == 0) --rows;
  std::vector<std::string> result;
  for (int row = 0; row < rows; ++row) result.push_back(ScreenRow(row, plain));
  return result;
}

std::string ScreenRowText(int row) {
  std::string text;
  int used = UsedColumns(row);
  for (int column = 0; column < used; ++column) text.push_back(static_cast<char>(Machine.Console.Cells[row][column].Char));
  return text;
}

std::string ScreenDump(uint8_t plain) {
  std::string dump;
  for (int row = 0; row < ScreenRows; ++row) {
    dump += (row < 10 ? " " : "") + std::to_string(row) + "|" + ScreenRow(row, plain) + "\n";
  }
  return dump;
}

void FillScreen(uint8_t attribute) {
  for (auto& row : Machine.Console.Cells) {
    for (SimCell& cell : row) cell = SimCell{' ', attribute};
  }
}
