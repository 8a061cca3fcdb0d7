// Counts the heap allocations and releases that one thread makes while a counter is armed. The
// test program replaces the global operator new and delete with ones that pass through to malloc
// and free and count on the way; other threads, and this thread outside an armed stretch, are
// not counted.
#pragma once

#include <cstddef>

namespace druvel::test {

class AllocationCounter {
  public:
    AllocationCounter() = default;
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Counts what the calling thread allocates and frees until disarm().
    void arm();
    void disarm();

    std::size_t allocations() const { return allocations_; }
    std::size_t releases() const { return releases_; }

  private:
    std::size_t allocations_ = 0;
    std::size_t releases_ = 0;
    std::size_t allocations_at_arm_ = 0;
    std::size_t releases_at_arm_ = 0;
};

// While one exists, nothing this thread allocates or frees is counted: for test doubles whose own
// bookkeeping is not the code under test.
class NotCounted {
  public:
    NotCounted();
    ~NotCounted();
    NotCounted(const NotCounted&) = delete;
    NotCounted& operator=(const NotCounted&) = delete;

  private:
    bool was_counting_;
};

} // namespace druvel::test
