// SPDX-License-Identifier: GPL-3.0-or-later
// The leak scan at exit and a dynamic TLS block that starts 16 bytes into a page.
//
//   test_sanitizer_dtls PROBE        exits 0: the scan reads the block and finds no leak
//   test_sanitizer_dtls PROBE leak   the scan reports the 77 bytes this run drops
//
// The runtime of GCC 12 took such a block for one of an old glibc and read its bounds from the
// bytes before it, which are the sanitizer's own chunk header: the scan crashed at exit
// ("Tracer caught signal 11"). cmake/AsanDefaultOptions.cpp turns that guess off; these runs
// show that the scan survives the block, still reads it (the 99 bytes kept only in the block
// are no leak) and still reports a leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iterator>

namespace {

constexpr int Skipped = 77;
constexpr std::uintptr_t Page = 4096;

// Heap chunks of the block's size class, kept so that the next one follows them. A plain array:
// a container would allocate in the same class itself.
void* filler[4 * Page / sizeof(void*)];

[[gnu::noinline]] void dropBytes(std::size_t size) {
    [[maybe_unused]] void* volatile dropped = std::malloc(size);
    dropped = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROBE [leak]\n", argv[0]);
        return 2;
    }
    void* probe = dlopen(argv[1], RTLD_NOW);
    if (!probe) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using SlotFn = void** (*)();
    const auto probeSlot = reinterpret_cast<SlotFn>(dlsym(probe, "dtlsProbeSlot"));
    if (!probeSlot) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }

    // Chunks of a size class follow each other: take them until one ends 16 bytes before a
    // page, so that the block, the next chunk, starts 16 bytes into the next page.
    std::size_t taken = 0;
    while (taken < std::size(filler)) {
        void* p = std::malloc(sizeof(void*));
        filler[taken++] = p;
        if (reinterpret_cast<std::uintptr_t>(p) % Page == Page - 16)
            break;
    }
    void** slot = probeSlot();
    if (reinterpret_cast<std::uintptr_t>(slot) % Page != 16) {
        std::printf("the block is at %p, not 16 bytes into a page: nothing to show\n",
                    static_cast<void*>(slot));
        return Skipped;
    }
    for (std::size_t i = 0; i < taken; ++i)
        std::free(filler[i]);

    *slot = std::malloc(99); // reachable through the block alone
    std::memset(*slot, 0, 99);
    if (argc > 2 && std::strcmp(argv[2], "leak") == 0)
        dropBytes(77);
    return 0;
}
