#pragma once

// Counts a program's heap allocations. Linking AllocationCounter.cpp into a
// program replaces every global allocation function (plain, nothrow, array,
// aligned, and each matching delete, sized or not) with ones that count each
// allocation and take memory from malloc (aligned_alloc for the aligned
// forms) and give it back with free, so that whichever form frees a block,
// the sanitizers see one allocator. One such file per program: nothing else
// in it may replace them.

// Allocations made through any form of operator new since the program
// started, on every thread.
long allocationCount();

// Allocations made while `work` runs.
template <typename Work>
long allocationsOf(Work&& work) {
  const long before = allocationCount();
  work();
  return allocationCount() - before;
}
