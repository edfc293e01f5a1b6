#include "Assignment.h"

#include <limits>
#include <stdexcept>

namespace {

// The three criteria as one value, compared in order of priority. The
// Hungarian method only adds, subtracts and compares costs, so it works on
// these as on numbers.
struct Cost {
  int64_t unpaired = 0;
  int64_t total = 0;
  int64_t order = 0;

  Cost operator+(const Cost& o) const { return {unpaired + o.unpaired, total + o.total, order + o.order}; }
  Cost operator-(const Cost& o) const { return {unpaired - o.unpaired, total - o.total, order - o.order}; }
  Cost& operator+=(const Cost& o) { return *this = *this + o; }
  Cost& operator-=(const Cost& o) { return *this = *this - o; }
  bool operator<(const Cost& o) const {
    if (unpaired != o.unpaired) return unpaired < o.unpaired;
    if (total != o.total) return total < o.total;
    return order < o.order;
  }
};

// Above any reduced cost the method meets.
constexpr Cost kUnreached{std::numeric_limits<int64_t>::max() / 4, 0, 0};

}  // namespace

std::vector<int> assignRowsToColumns(const int rows, const int columns, const std::vector<int64_t>& cost) {
  if (rows < 0 || columns < 0 || cost.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns)) {
    throw std::invalid_argument("assignRowsToColumns: the cost matrix is not rows x columns");
  }
  // Columns 1..columns are the real ones, then one "no pair" column per row;
  // the method counts rows and columns from 1 and uses column 0 as the root.
  const int width = columns + rows;
  const auto at = [&](int row, int column) -> Cost {
    if (column > columns) return {1, 0, 0};
    const int64_t c = cost[static_cast<size_t>(row - 1) * columns + (column - 1)];
    if (c == kForbidden) return {1, 0, 0};
    return {0, c, static_cast<int64_t>(rows - (row - 1)) * (column - 1)};
  };

  std::vector<Cost> rowPotential(rows + 1), columnPotential(width + 1);
  std::vector<int> rowOfColumn(width + 1, 0), previousColumn(width + 1, 0);
  for (int row = 1; row <= rows; ++row) {
    rowOfColumn[0] = row;
    int column = 0;
    std::vector<Cost> slack(width + 1, kUnreached);
    std::vector<bool> visited(width + 1, false);
    do {
      visited[column] = true;
      const int from = rowOfColumn[column];
      Cost delta = kUnreached;
      int next = 0;
      for (int j = 1; j <= width; ++j) {
        if (visited[j]) continue;
        const Cost reduced = at(from, j) - rowPotential[from] - columnPotential[j];
        if (reduced < slack[j]) {
          slack[j] = reduced;
          previousColumn[j] = column;
        }
        if (slack[j] < delta) {
          delta = slack[j];
          next = j;
        }
      }
      for (int j = 0; j <= width; ++j) {
        if (visited[j]) {
          rowPotential[rowOfColumn[j]] += delta;
          columnPotential[j] -= delta;
        } else {
          slack[j] -= delta;
        }
      }
      column = next;
    } while (rowOfColumn[column] != 0);
    // Flip the augmenting path back to the root.
    do {
      const int before = previousColumn[column];
      rowOfColumn[column] = rowOfColumn[before];
      column = before;
    } while (column != 0);
  }

  std::vector<int> result(rows, -1);
  for (int j = 1; j <= columns; ++j) {
    const int row = rowOfColumn[j];
    if (row != 0 && cost[static_cast<size_t>(row - 1) * columns + (j - 1)] != kForbidden) result[row - 1] = j - 1;
  }
  return result;
}
