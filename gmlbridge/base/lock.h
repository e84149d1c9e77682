#pragma once
// A lock of the library that one thread may enter again while it holds it
// (a critical section): the shared EPSG and SRID registry is used under one.
#include <mutex>

#include "gmlbridge/base/heap.h"

class CriticalSectionLock : public UtilHeapObject {
  public:
    CriticalSectionLock() = default;
    virtual ~CriticalSectionLock() = default;
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }

  private:
    std::recursive_mutex mutex_;
};

// Holds a lock for the life of a scope.
class CriticalSectionHold {
  public:
    explicit CriticalSectionHold(CriticalSectionLock& lock) : lock_(lock) { lock_.Enter(); }
    ~CriticalSectionHold() { lock_.Leave(); }
    CriticalSectionHold(const CriticalSectionHold&) = delete;
    CriticalSectionHold& operator=(const CriticalSectionHold&) = delete;

  private:
    CriticalSectionLock& lock_;
};
