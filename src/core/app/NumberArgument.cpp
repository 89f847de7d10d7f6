// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/NumberArgument.h"

#include "core/app/CommandOptions.h"
#include "core/base/TextRoutines.h"

namespace zarn {

// Both bounds are inclusive: with 0..1000, "1000" gives 1000 and "1001" gives nothing. An empty
// text is refused before any parsing.
std::optional<int> numberArgument(std::string_view text, int min, int max) {
    // Digits only: no sign and no spaces on a command line.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // The digit check above has already refused signs and spaces. What is left to refuse here is a
    // failed conversion by strictInt or a value outside min..max.
    const auto value = text::strictInt(text);
    if (!value || *value < min || *value > max)
        return std::nullopt;
    return *value;
}

int parseNumberArgument(std::string_view option, std::string_view text, int min, int max) {
    const auto value = numberArgument(text, min, max);
    if (!value)
        throw NumberArgumentError(std::string(option) + " needs a whole number from " +
                                  std::to_string(min) + " to " + std::to_string(max) + ", not \"" +
                                  shownArgument(text) + "\"");
    return *value;
}

} // namespace zarn
