#include "Assignment.h"

#include <algorithm>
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

// The Hungarian method on some rows and columns of the table: those of one
// group that no allowed pair links to any other. Writes each row's column
// (or -1) into `result`.
void solveGroup(const std::vector<int>& rowsOf, const std::vector<int>& columnsOf, int rows, int columns,
                const std::vector<int64_t>& cost, std::vector<int>& result) {
  const int n = static_cast<int>(rowsOf.size());
  const int real = static_cast<int>(columnsOf.size());
  // Columns 1..real are the group's, then one "no pair" column per row; the
  // method counts rows and columns from 1 and uses column 0 as the root.
  const int width = real + n;
  const auto at = [&](int i, int j) -> Cost {
    if (j > real) return {1, 0, 0};
    const int row = rowsOf[i - 1], column = columnsOf[j - 1];
    const int64_t c = cost[static_cast<size_t>(row) * columns + column];
    if (c == kForbidden) return {1, 0, 0};
    return {0, c, static_cast<int64_t>(rows - row) * column};
  };

  std::vector<Cost> rowPotential(n + 1), columnPotential(width + 1);
  std::vector<int> rowOfColumn(width + 1, 0), previousColumn(width + 1, 0);
  std::vector<Cost> slack(width + 1);
  std::vector<bool> visited(width + 1);
  for (int i = 1; i <= n; ++i) {
    rowOfColumn[0] = i;
    int column = 0;
    std::fill(slack.begin(), slack.end(), kUnreached);
    std::fill(visited.begin(), visited.end(), false);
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

  for (int j = 1; j <= real; ++j) {
    const int i = rowOfColumn[j];
    if (i != 0 && at(i, j).unpaired == 0) result[rowsOf[i - 1]] = columnsOf[j - 1];
  }
}

// Follows parent links to the group's representative, shortening them.
int groupOf(std::vector<int>& parent, int node) {
  while (parent[node] != node) node = parent[node] = parent[parent[node]];
  return node;
}

}  // namespace

std::vector<int> assignRowsToColumns(const int rows, const int columns, const std::vector<int64_t>& cost) {
  if (rows < 0 || columns < 0 || cost.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns)) {
    throw std::invalid_argument("assignRowsToColumns: the cost matrix is not rows x columns");
  }
  // Rows and columns that no allowed pair links are independent: the three
  // criteria add up over groups, so each group is solved alone. Faces far
  // apart make groups of one row and one column, which keeps many people
  // cheap. Nodes: rows 0..rows-1, then columns.
  std::vector<int> parent(static_cast<size_t>(rows) + columns);
  for (size_t node = 0; node < parent.size(); ++node) parent[node] = static_cast<int>(node);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (cost[static_cast<size_t>(r) * columns + c] != kForbidden) {
        parent[groupOf(parent, r)] = groupOf(parent, rows + c);
      }
    }
  }
  std::vector<int> result(rows, -1);
  std::vector<bool> solved(parent.size(), false);
  std::vector<int> groupRows, groupColumns;
  for (int first = 0; first < rows; ++first) {
    const int group = groupOf(parent, first);
    if (solved[group]) continue;
    solved[group] = true;
    groupRows.clear();
    groupColumns.clear();
    for (int r = first; r < rows; ++r) {
      if (groupOf(parent, r) == group) groupRows.push_back(r);
    }
    for (int c = 0; c < columns; ++c) {
      if (groupOf(parent, rows + c) == group) groupColumns.push_back(c);
    }
    if (groupColumns.empty()) continue;  // a row with no allowed pair
    if (groupRows.size() == 1 && groupColumns.size() == 1) {
      result[first] = groupColumns[0];  // linked, so allowed: the only choice
    } else {
      solveGroup(groupRows, groupColumns, rows, columns, cost, result);
    }
  }
  return result;
}
