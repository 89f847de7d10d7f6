// SPDX-License-Identifier: GPL-3.0-or-later
// A library with a thread-local pointer, opened with dlopen as Qt opens its plugins, so that
// each thread's copy is a dynamic TLS block that glibc allocates on first use. Built without
// the sanitizer, as the system's libraries are.

// One pointer: the block is as small as libjpeg's thread-local flag.
static thread_local void* slot __attribute__((tls_model("global-dynamic"))) = nullptr;

// The calling thread's slot; its block is allocated on the first call.
extern "C" __attribute__((visibility("default"))) void** dtlsProbeSlot() {
    return &slot;
}
