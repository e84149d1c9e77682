#pragma once
// The block cache's geometry. The classic one (kCacheBlockCount blocks of
// kCacheBlockSize bytes, in core/file.h) and today's default; the settings
// "CacheBlocks" and "CacheBlockSize" choose at start-up. Only memory depends
// on them: the files' layout does not.
#include "core/types.h"

constexpr int kCacheDefaultBlockSize = 4096;
constexpr int kCacheDefaultBlocks = 16384;

// Writes back and rebuilds the cache with `blocks` blocks of `blockSize` bytes
// (a power of two from 512 to 65536); 0 when dirty blocks could not be written.
Flag16 FileCacheConfigure(int blocks, int blockSize);
int FileCacheBlockCount();
int FileCacheBlockSize();
