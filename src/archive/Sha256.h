// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 of a byte string: the content hash that names an archived inspection.
#pragma once

#include <string>
#include <string_view>

namespace zarn::archive {

// The digest as 64 lowercase hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

} // namespace zarn::archive
