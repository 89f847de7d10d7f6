// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/NumberArgument.h"

#include "core/base/TextRoutines.h"

namespace zarn {

int parseNumberArgument(std::string_view option, std::string_view text, int min, int max) {
    // Digits only: no sign and no spaces on a command line.
    std::optional<int32_t> value;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos)
        value = text::strictInt(text);
    const bool ok = value && *value >= min && *value <= max;
    if (!ok)
        throw NumberArgumentError(std::string(option) + " needs a whole number from " +
                                  std::to_string(min) + " to " + std::to_string(max) + ", not \"" +
                                  std::string(text) + "\"");
    return *value;
}

} // namespace zarn
