// SPDX-License-Identifier: GPL-3.0-or-later
// AddressSanitizer's defaults for every program of a ZARN_SANITIZE build (cmake/ZarnTargets.cmake
// adds this file to each executable); ASAN_OPTIONS still overrides them.
//
// intercept_tls_get_addr=0: the runtime of GCC 12 (and clang before 17) watches __tls_get_addr
// to learn the bounds of each dynamic TLS block. A block that starts 16 bytes into a page is
// taken for one of glibc 2.19-2.24, whose bounds stood in the 16 bytes before it; since glibc
// 2.25 the block comes from malloc, and those bytes are the sanitizer's own chunk header. The
// leak scan then reads a range such as 0x1612-0x800002714 and its tracer dies at exit ("Tracer
// caught signal 11"). Where a block lands depends only on what was allocated before it: Qt's
// JPEG plugin loads libjpeg, whose thread-local SIMD flag is such a block. Nothing is lost
// without the interception: the blocks are heap chunks reachable from glibc's DTV, so the leak
// scan still reads them (tests/sanitizer).
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
