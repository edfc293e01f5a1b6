#pragma once

#include <cstdint>
#include <vector>

// Pairs rows with columns, each at most once, by exact integer costs.
//
// `cost` has rows x columns entries, row-major: the cost of pairing that row
// with that column (0 or more), or kForbidden where they may not be paired.
// Of all pairings the chosen one has, in this order of priority:
//   1. the most pairs;
//   2. the least total cost;
//   3. the least sum of (rows - row) * column over its pairs: among equal
//      totals, earlier rows take earlier columns (two rows that could swap
//      their columns at no cost keep the order of both lists).
// Integer costs add up exactly, so equal totals are equal and the choice is
// the same on every machine.
//
// Kuhn-Munkres (the Hungarian method, with shortest augmenting paths) on the
// three criteria as one lexicographic cost; every row also has a column of
// its own that means "no pair", so rows may outnumber columns. It runs on
// each group of rows and columns that allowed pairs link, alone:
// O(r^2 * (r + c)) for a group of r rows and c columns. What the three
// criteria leave equal, the method's fixed order of search settles, the
// same way on every run.
//
// Returns, for each row, its column, or -1 for none.
std::vector<int> assignRowsToColumns(int rows, int columns, const std::vector<int64_t>& cost);

// The cost of a pair that may not be made.
constexpr int64_t kForbidden = -1;
